// The colour and trigonometry tables built at start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/render/surface.h"

namespace {

int R5(uint32_t p) {
    return (p >> 10) & 31;
}
int G5(uint32_t p) {
    return (p >> 5) & 31;
}
int B5(uint32_t p) {
    return p & 31;
}
uint16_t Rgb5(int r, int g, int b) {
    return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}

class RenderTables : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        BuildShadeTables();
        BuildTrigTables();
        BuildHudTables();
        BuildBrightTables();
    }
};

TEST_F(RenderTables, ShadeTablesKeepEighthsOfEachChannel) {
    EXPECT_EQ(shadeTables[6][0x7fff], 0x6f7b);
    EXPECT_EQ(shadeTables[0][0x7fff], 0x0c63);
    EXPECT_EQ(shadeTables[3][0], 0);
    for (int i = 0; i < kShadeTableCount; ++i)
        for (uint32_t c = 0; c < 32768; ++c)
            ASSERT_EQ(shadeTables[i][c], Rgb5(R5(c) * (i + 1) / 8, G5(c) * (i + 1) / 8, B5(c) * (i + 1) / 8))
                << i << " " << c;
    // Worked out by hand: (31, 31, 31) at 7/8 is (27, 27, 27) = 0x6f7b; (20, 10, 5) at 3/8 is
    // (7, 3, 1) = 0x1c61; at 1/8, (7, 7, 7) goes to black.
    EXPECT_EQ(shadeTables[2][Rgb5(20, 10, 5)], 0x1c61);
    EXPECT_EQ(shadeTables[0][Rgb5(7, 7, 7)], 0);
}

TEST_F(RenderTables, BrightTablesUseExactTenths) {
    // Telling rows: k adds (k, 12k/10, 4 + 14k/10) to the 8-bit channels, cut at 255.
    struct Row {
        int k, r, g, b;
    } rows[] = {{0, 0, 0, 4}, {5, 5, 6, 11}, {20, 20, 24, 32}, {45, 45, 54, 67}, {60, 60, 72, 88}};
    for (const Row& row : rows)
        for (uint32_t c : {0u, 0x7fffu, 0x2108u, 0x3defu, 0x001fu, 0x5294u}) {
            const uint16_t want =
                Rgb5(std::min(R5(c) * 8 + row.r, 255) >> 3, std::min(G5(c) * 8 + row.g, 255) >> 3,
                     std::min(B5(c) * 8 + row.b, 255) >> 3);
            EXPECT_EQ(brightTables[row.k][c], want) << "k " << row.k << " colour " << c;
        }
    // Black keeps blue 0 at k = 0 (4 >> 3), but k = 20 reaches blue 4 exactly (4 + 28 = 32),
    // where a product rounded below 28 would leave 3.
    EXPECT_EQ(brightTables[0][0], 0);
    EXPECT_EQ(brightTables[0][0x001f], 0x001f);
    EXPECT_EQ(brightTables[20][0], Rgb5(2, 3, 4));
    EXPECT_EQ(brightTables[60][0], Rgb5(7, 9, 11));
    for (int k = 0; k < kBrightTableCount; ++k)
        for (uint32_t c = 0; c < 32768; ++c)
            ASSERT_EQ(brightTables[k][c],
                      Rgb5(std::min(R5(c) * 8 + k, 255) >> 3, std::min(G5(c) * 8 + 12 * k / 10, 255) >> 3,
                           std::min(B5(c) * 8 + 4 + 14 * k / 10, 255) >> 3));
    // By hand: grey (16, 16, 16) is 128 in 8 bits; k 45 adds 45, 54 and 67: (173, 182, 195)
    // >> 3 = (21, 22, 24) = 0x56d8. White stays white.
    EXPECT_EQ(brightTables[45][Rgb5(16, 16, 16)], 0x56d8);
    EXPECT_EQ(brightTables[60][0x7fff], 0x7fff);
}

TEST_F(RenderTables, HudTablesKeep102Of256) {
    auto blend = [](int c, int t) { return (c * 154 + t * 8 * 102) >> 11; };
    for (uint32_t c = 0; c < 32768; ++c) {
        ASSERT_EQ(hudRedTable[c], Rgb5(blend(246, R5(c)), blend(32, G5(c)), blend(18, B5(c)))) << c;
        ASSERT_EQ(hudBlueTable[c], Rgb5(blend(32, R5(c)), blend(48, G5(c)), blend(255, B5(c)))) << c;
    }
    // By hand, (c * 154 + t * 816) >> 11 per channel: black under red is (246, 32, 18) * 154
    // >> 11 = (18, 2, 1) = 0x4841; white (t = 31, + 25296) under red is (30, 14, 13)
    // = 0x79cd; white under blue is (4928 + 25296, 7392 + 25296, 39270 + 25296) >> 11
    // = (14, 15, 31) = 0x39ff.
    EXPECT_EQ(hudRedTable[0], 0x4841);
    EXPECT_EQ(hudRedTable[0x7fff], 0x79cd);
    EXPECT_EQ(hudBlueTable[0x7fff], 0x39ff);
}

TEST_F(RenderTables, TrigTablesStepByHundredths) {
    EXPECT_EQ(cosTable[0], 1.0f);
    EXPECT_EQ(sinTable[0], 0.0f);
    EXPECT_LT(sinTable[157], 1.0f);
    EXPECT_GT(sinTable[157], 0.9999f);
    for (int i = 0; i < kTrigTableSize; ++i) {
        const double a = static_cast<float>(i) / 100.0f;
        ASSERT_EQ(sinTable[i], static_cast<float>(std::sin(a))) << i;
        ASSERT_EQ(cosTable[i], static_cast<float>(std::cos(a))) << i;
    }
}

TEST(TintPalette, MovesBrightColoursFurtherTowardTheTint) {
    uint16_t colours[256] = {};
    colours[0] = 0;
    colours[1] = 0x7fff;
    colours[2] = 0x0001; // one faint channel: m = 8, f = 3
    colours[3] = Rgb5(8, 4, 2);
    TintPalette(colours, 0x5fe0, 70);
    EXPECT_EQ(colours[0], 0);
    // White: f = 97, t = 6790, p = 68: 248 * 0.32 + (184, 248, 0) * 0.68 = (204.48, 248, 79.36).
    EXPECT_EQ(colours[1], Rgb5(25, 31, 9));
    // m = 8: f = 3, t = 210, p = 3: (5.52, 7.44, 7.76), all below 8.
    EXPECT_EQ(colours[2], 0);
    // m = 64: f = 25, t = 1750, p = 18: (64, 32, 16) * 0.82 + (184, 248, 0) * 0.18 = (85.6, 70.88, 13.12).
    EXPECT_EQ(colours[3], Rgb5(10, 8, 1));
}

TEST(TintPalette, PercentRoundsUpUnlessTheRemainderIsBelowFive) {
    // m = 24 (red 3): f = 9; strength 50: t = 450, remainder 50 -> p = 5.
    // strength 20: t = 180 -> p = 2; strength 100: t = 900, remainder 0 -> p = 9.
    // Toward white, red is 24 + 224 p / 100 and green and blue 248 p / 100.
    struct Case {
        int strength;
        uint16_t want;
    } cases[] = {{50, Rgb5(4, 1, 1)},  // (35.2, 12.4, 12.4)
                 {20, Rgb5(3, 0, 0)},  // (28.48, 4.96, 4.96)
                 {100, Rgb5(5, 2, 2)}, // (44.16, 22.32, 22.32)
                 {0, Rgb5(3, 0, 0)}};
    for (const Case& c : cases) {
        uint16_t colours[256] = {};
        colours[0] = Rgb5(3, 0, 0);
        TintPalette(colours, 0x7fff, c.strength);
        EXPECT_EQ(colours[0], c.want) << c.strength;
    }
}

TEST(TintPalette, MixesInSinglePrecisionThroughTheColourMix) {
    // The colour keeps 1 - x and the mix gives the tint 1 - (1 - x), both in single precision:
    // where the exact sum is a multiple of 8 the float one falls just below it and loses one
    // 5-bit step that whole-number arithmetic would keep.
    struct Case {
        uint16_t colour, tint;
        int strength;
        uint16_t want;
    } cases[] = {
        // m = 72, f = 28, t = 1960 -> p = 20: green 160 * (1 - 0.8f) = 31.99999 -> 3 (not 4);
        // red 16 * 0.2 = 3.2 -> 0; blue 72 * 0.8 + 248 * 0.2 = 107.2 -> 13.
        {0x0009, 0x0a9f, 70, Rgb5(0, 3, 13)},
        // m = 56, f = 21, t = 1470 -> p = 15: red 24 * 0.85 + 184 * 0.15 = 47.99999 -> 5 (not 6);
        // green 248 * 0.15 = 37.2 -> 4; blue 56 * 0.85 = 47.6 -> 5.
        {0x0c07, 0x5fe0, 70, Rgb5(5, 4, 5)},
        // m = 216, f = 84, t = 6720 -> p = 68: blue 216 * 0.32 + 16 * 0.68 = 79.99999 -> 9 (not 10);
        // red 248 * 0.68 = 168.64 -> 21; green 8 * 0.68 = 5.44 -> 0.
        {0x001b, 0x7c22, 80, Rgb5(21, 0, 9)},
    };
    for (const Case& c : cases) {
        uint16_t colours[256] = {};
        colours[0] = c.colour;
        TintPalette(colours, c.tint, c.strength);
        EXPECT_EQ(colours[0], c.want) << std::hex << c.colour << " toward " << c.tint;
    }
}

// The font palettes are the program's own: the text tests draw with the ones the built data set's
// fonts made. A test that builds palettes of its own puts those back, and the fonts' sheet
// palettes registered again.
class FontPalettes : public ::testing::Test {
  protected:
    void SetUp() override { std::memcpy(saved_, fontPalettes, sizeof saved_); }
    void TearDown() override {
        std::memcpy(fontPalettes, saved_, sizeof saved_);
        RegisterFontSheetPalettes();
    }

  private:
    uint16_t saved_[kFontCount][kFontPaletteCount][256];
};

TEST_F(FontPalettes, TintedCopiesAndAFlatShadow) {
    uint16_t sheet[256];
    for (int i = 0; i < 256; ++i)
        sheet[i] = static_cast<uint16_t>(i * 128);
    BuildFontPalettes(1, sheet);
    const int strengths[7] = {70, 80, 70, 70, 70, 70, 50};
    const uint16_t tints[7] = {0x5fe0, 0x7c22, 0x0362, 0x0a9f, 0x50ff, 0x7d61, 0x358d};
    for (int p = 0; p < 7; ++p) {
        uint16_t want[256];
        std::memcpy(want, sheet, sizeof want);
        TintPalette(want, tints[p], strengths[p]);
        EXPECT_EQ(std::memcmp(fontPalettes[1][p], want, sizeof want), 0) << p;
    }
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(fontPalettes[1][7][i], 0x1064);
}

int hookCalls = 0;
int HookOk() {
    return ++hookCalls, 0;
}
int HookFails() {
    return ++hookCalls, -1;
}

class RenderStartup : public FontPalettes {};

TEST_F(RenderStartup, InitRenderTablesAllocatesTheSurfacesAndRunsTheSteps) {
    hookCalls = 0;
    ClearRenderStartupSteps();
    AddRenderStartupStep(&HookOk);
    AddRenderStartupStep(&HookFails);
    AddRenderStartupStep(&HookOk); // already there: keeps its first place
    EXPECT_EQ(InitRenderTables(), -1);
    EXPECT_EQ(hookCalls, 2); // in order, stopping at the failure
    ClearRenderStartupSteps();
    AddRenderStartupStep(&HookOk);
    uint16_t sheet[256] = {};
    sheet[5] = 0x7fff;
    SetFontSheetPalette(0, sheet);
    sheet[5] = 0; // the palette was copied: the sheet may change or go afterwards
    ASSERT_EQ(InitRenderTables(), 0);
    EXPECT_EQ(workSurface.width, 960);
    EXPECT_EQ(savedScreen.height, 540);
    EXPECT_EQ(savedScreen.pitch, 1920);
    EXPECT_EQ(shadeTables[6][0x7fff], 0x6f7b);
    EXPECT_EQ(fontPalettes[0][7][0], 0x1064);
    EXPECT_NE(fontPalettes[0][0][5], 0x7fff); // tinted
    EXPECT_NE(fontPalettes[0][0][5], 0);      // from the white registered, not the sheet now
    EXPECT_EQ(fontPalettes[0][0][0], 0);
    ClearRenderStartupSteps();
    SetFontSheetPalette(0, nullptr);
}

} // namespace
