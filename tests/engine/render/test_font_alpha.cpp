// Latin text, numbers, the start-up width measuring and the gauges, over tiny
// sheets made here: every frame a bar whose colour names the frame.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/render/alpha_font.h"
#include "engine/render/gauges.h"
#include "tools/mkdata/image_encode.h"

namespace {

constexpr int kAlphaW = 120;
constexpr int kAlphaH = 40;
constexpr uint16_t kBack = 0x0001;

// Palette index i is the 15-bit colour i (red and green bits), so a pixel
// tells which index drew it.
V12Palette IndexPalette() {
    V12Palette p{};
    for (int i = 0; i < 256; ++i) {
        p[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(((i >> 5) & 31) << 3);
        p[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>((i & 31) << 3);
    }
    return p;
}
uint16_t IndexColour(int i) {
    return static_cast<uint16_t>((((i >> 5) & 31) << 10) | ((i & 31) << 5));
}

// frames[i]: a box of w by h with a bar of barWidth(i) columns on rows barTop..h-1
// in colour index(i).
template <class Width, class Index>
void LoadBars(CV12HF& sheet, int frames, int w, int h, int barTop, Width barWidth, Index index) {
    V12Sheet s;
    s.palettes.push_back(IndexPalette());
    for (int i = 0; i < frames; ++i) {
        V12Frame f;
        f.width = w;
        f.height = h;
        f.pixels.assign(static_cast<size_t>(w * h), -1);
        for (int y = barTop; y < h; ++y)
            for (int x = 0; x < barWidth(i); ++x)
                f.pixels[static_cast<size_t>(y * w + x)] = static_cast<int16_t>(index(i));
        s.frames.push_back(std::move(f));
    }
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(EncodeV12(s, file, &error)) << error;
    ASSERT_EQ(sheet.LoadFromMemory(file.data(), file.size(), &error), 0) << error;
}

int AlphaBar(int glyph) {
    return 3 + glyph % 4;
} // measured width = bar - 1

struct FontTest : ::testing::Test {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(kAlphaW * kAlphaH, kBack);
    SurfaceView view{pixels.data(), 0, 0, kAlphaW, kAlphaH, kAlphaW * 2};

    void SetUp() override {
        for (int f = 0; f < kAlphaFontCount; ++f)
            LoadBars(alphaFonts[f], kAlphaGlyphCount, 8, 12, 4, AlphaBar, [](int i) { return i + 1; });
        // Number frames: style s, glyph g: a 2-pixel bar in colour 100 + g.
        LoadBars(
            numberFont, kNumberStyleCount * 12, 26, 6, 0, [](int) { return 2; },
            [](int i) { return 100 + i % 12; });
        LoadBars(
            kanaFont, kKanaWidthCount, 10, 4, 0, [](int i) { return 1 + i % 9; }, [](int) { return 1; });
        for (int f = 0; f < kAlphaFontCount; ++f)
            ASSERT_EQ(MeasureGlyphWidths(alphaFonts[f], alphaGlyphWidths[f], kAlphaWidthCount, 0), 0);
        numberStyle = 0;
        numberDigitDy = 0;
    }
    void TearDown() override {
        for (auto& f : alphaFonts)
            f.Release();
        numberFont.Release();
        kanaFont.Release();
        numberStyle = 0;
        numberDigitDy = 0;
    }
    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y * kAlphaW + x)]; }
};

TEST_F(FontTest, GlyphWidthsAreTheRightmostUsedColumnPlusExtra) {
    uint8_t widths[kAlphaWidthCount] = {};
    ASSERT_EQ(MeasureGlyphWidths(alphaFonts[0], widths, kAlphaWidthCount, 2), 0);
    for (int i = 0; i < kAlphaGlyphCount; ++i)
        EXPECT_EQ(widths[i], AlphaBar(i) - 1 + 2) << i;
    EXPECT_EQ(widths[69], 0); // past the frames nothing is written
    // A short output table is never overrun.
    uint8_t small[4] = {};
    ASSERT_EQ(MeasureGlyphWidths(alphaFonts[0], small, 3, 0), 0);
    EXPECT_EQ(small[3], 0);
    CV12HF empty;
    EXPECT_EQ(MeasureGlyphWidths(empty, widths, kAlphaWidthCount, 0), -1);
}

TEST_F(FontTest, AnEmptyFrameMeasuresAsExtraLessOneAsAByte) {
    // Frames 1 and 2 hold no ink at all.
    CV12HF sheet;
    LoadBars(sheet, 3, 8, 12, 4, [](int i) { return i == 0 ? 5 : 0; }, [](int) { return 7; });
    const struct {
        int extra;
        uint8_t full, empty;
    } cases[] = {{0, 4, 255}, {2, 6, 1}, {1, 5, 0}};
    for (const auto& c : cases) {
        uint8_t widths[3] = {9, 9, 9};
        ASSERT_EQ(MeasureGlyphWidths(sheet, widths, 3, c.extra), 0);
        EXPECT_EQ(widths[0], c.full) << "extra " << c.extra;
        EXPECT_EQ(widths[1], c.empty) << "extra " << c.extra;
        EXPECT_EQ(widths[2], c.empty) << "extra " << c.extra;
    }
}

TEST_F(FontTest, StartupMeasuringAppliesItsAdjustments) {
    ASSERT_EQ(MeasureFontGlyphWidths(), 0);
    EXPECT_EQ(kanaGlyphWidths[0], 1);  // bar 1: column 0, + 1
    EXPECT_EQ(kanaGlyphWidths[8], 9);  // bar 9: column 8, + 1
    EXPECT_EQ(kanaGlyphWidths[84], 3); // bar 4: 3 + 1 - 1
    EXPECT_EQ(kanaGlyphWidths[63], 10);
    EXPECT_EQ(kanaGlyphWidths[86], 14);
    EXPECT_EQ(alphaGlyphWidths[0][1], 3);
    EXPECT_EQ(alphaGlyphWidths[3][1], 5); // extra 2
    EXPECT_EQ(alphaGlyphWidths[2][1], 4); // font 2 + 1
    EXPECT_EQ(alphaGlyphWidths[4][65], AlphaBar(65) - 1 + 2);
    // A font that cannot be measured skips the Latin adjustments.
    alphaFonts[5].Release();
    EXPECT_EQ(MeasureFontGlyphWidths(), -1);
    EXPECT_EQ(alphaGlyphWidths[2][1], 3);
}

TEST_F(FontTest, AlphaTextAdvances) {
    struct Case {
        const char* text;
        int align, x, result;
    };
    // A (glyph 0) measures 2, B 3, C 4, a (26) 4, "1" advances 9 in style 0,
    // " " is half of glyph 35's 5; "AB" measures 1.
    const Case cases[] = {
        {"AB", 0, 10, 10 - 2 + 2 - 2 + 3},
        {"A1B", 0, 10, 10 - 2 + 2 + 9 - 2 + 1 + 3},
        {"A B", 0, 10, 10 - 2 + 2 + 2 - 2 + 3},
        {"!", 0, 10, 10 + AlphaBar(52) - 1},
        {"A#~\x82", 0, 10, 10}, // unknown bytes are skipped
        {"AB", 1, 40, 41},      // centred on the measured width 1
        {"AB", 2, 40, 39},      // right-aligned: returns the start
        {"", 0, 5, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawAlphaText(view, view, c.x, 20, c.text, 0, c.align), c.result)
            << c.text << " " << c.align;
        if (c.align == 0) {
            EXPECT_EQ(MeasureAlphaText(c.text, 0), c.result - c.x) << c.text;
        }
    }
    EXPECT_EQ(DrawAlphaText(view, view, 7, 20, "AB", 13), 7); // no such font
    EXPECT_EQ(DrawAlphaText(view, view, 7, 20, "AB", -1), 7);
}

TEST_F(FontTest, AlphaTextPixels) {
    numberStyle = 1;
    numberDigitDy = 3;
    // "A1B": A at 8, the digit from the number font at 10, B at 10 + 8 - 2 + 1.
    DrawAlphaText(view, view, 10, 20, "A1B", 0);
    EXPECT_EQ(At(8, 20), IndexColour(1)); // A's bar starts at box row 4 = y - 4 + 4
    EXPECT_EQ(At(7, 20), kBack);
    EXPECT_EQ(At(10, 23), IndexColour(101)); // style 1 digit 1, lowered by 3
    EXPECT_EQ(At(17, 20), IndexColour(2));   // B
    EXPECT_EQ(At(16, 20), kBack);
}

TEST_F(FontTest, NumbersUseFixedAdvancesAndSigns) {
    struct Case {
        int value, style, align;
        bool plus;
        int x, result;
        std::vector<int> glyphs; // drawn from the start, one per advance
    };
    const Case cases[] = {
        {-5, 0, 0, true, 10, 28, {11, 5}}, {0, 0, 0, true, 10, 28, {10, 0}},
        {42, 6, 0, false, 10, 22, {4, 2}}, {123, 13, 1, false, 60, 60 - 39 + 78, {1, 2, 3}},
        {7, 3, 2, false, 50, 41, {7}},     {INT_MIN, 0, 0, false, 0, 99, {11, 2, 1, 4, 7, 4, 8, 3, 6, 4, 8}},
        {5, 99, 0, false, 0, 8, {5}}, // styles past the table hold at the last
    };
    for (const Case& c : cases) {
        std::fill(pixels.begin(), pixels.end(), kBack);
        EXPECT_EQ(DrawNumber(view, view, c.x, 0, c.value, c.style, c.align, c.plus), c.result) << c.value;
        const int style = std::min(c.style, kNumberStyleCount - 1);
        const int adv = numberAdvances[style];
        const int width = adv * static_cast<int>(c.glyphs.size());
        int start = c.align == 1 ? c.x - width / 2 : c.align == 2 ? c.x - width : c.x;
        for (size_t i = 0; i < c.glyphs.size(); ++i) {
            const int px = start + static_cast<int>(i) * adv;
            ASSERT_LT(px, kAlphaW);
            EXPECT_EQ(At(px, 0), IndexColour(100 + c.glyphs[i])) << c.value << " #" << i;
        }
    }
}

TEST_F(FontTest, DecimalPutsThePointBetweenTheParts) {
    const int end = DrawDecimal(view, view, 40, 10, 12, 5);
    // "12" right-aligned ending at 40 with 9-pixel steps.
    EXPECT_EQ(At(22, 10), IndexColour(101));
    EXPECT_EQ(At(31, 10), IndexColour(102));
    // "." (glyph 65) from font 1 at (39, 13): its bar from box row 4.
    EXPECT_EQ(At(39, 17), IndexColour(66));
    const int fractionX = 39 + alphaGlyphWidths[1][65];
    EXPECT_EQ(At(fractionX, 10), IndexColour(105));
    EXPECT_EQ(end, fractionX + 9);
}

TEST_F(FontTest, FramedGauge) {
    struct Case {
        int value, max, colour, frame;
        int filled; // columns in colour; -1: nothing drawn at all
    };
    const Case cases[] = {
        {0, 100, 0x7c00, -1, 0},
        {50, 100, 0x7c00, -1, 25},
        {100, 100, 0x7c00, -1, 50},
        {150, 100, 0x7c00, -1, 50},               // held at max
        {-20, 100, 0x7c00, -1, 0},                // held at 0
        {2000000000, 2000000000, 0x7c00, -1, 50}, // value x width would pass 32 bits
        {1999999999, 2000000000, 0x7c00, -1, 49},
        {5, 0, 0x7c00, -1, -1},
        {5, -3, 0x7c00, -1, -1},
    };
    const GaugeRect r{10, 10, 50, 6};
    for (const Case& c : cases) {
        std::fill(pixels.begin(), pixels.end(), kBack);
        DrawFramedGauge(view, view, r, c.value, c.max, c.colour, c.frame);
        for (int x = 10; x < 60; ++x) {
            const uint16_t want = c.filled < 0 ? kBack : x - 10 < c.filled ? 0x7c00 : 0x0821;
            ASSERT_EQ(At(x, 12), want) << c.value << "/" << c.max << " at " << x;
        }
        EXPECT_EQ(At(9, 12), kBack);
        EXPECT_EQ(At(60, 12), kBack);
    }
    // No fill colour leaves the filled part alone; the frame lies one pixel outside.
    std::fill(pixels.begin(), pixels.end(), kBack);
    DrawFramedGauge(view, view, r, 20, 100, -1, 0x001f);
    EXPECT_EQ(At(10, 12), kBack);
    EXPECT_EQ(At(20, 12), 0x0821);
    EXPECT_EQ(At(9, 9), 0x001f);
    EXPECT_EQ(At(60, 16), 0x001f);
    EXPECT_EQ(At(30, 9), 0x001f);
    EXPECT_EQ(At(30, 10), 0x0821);
}

TEST_F(FontTest, LossGauges) {
    const GaugeRect r{10, 10, 50, 20};
    struct Case {
        int value, max, kept; // kept -1: nothing drawn
    };
    const Case horizontal[] = {{1, 1000, 1},     {0, 1000, 0}, {500, 1000, 25}, {1000, 1000, -1},
                               {1200, 1000, -1}, {5, 0, -1},   {-5, 10, 0}};
    for (const Case& c : horizontal) {
        std::fill(pixels.begin(), pixels.end(), kBack);
        DrawGaugeLoss(view, view, r, c.value, c.max, 0x03e0);
        for (int x = 10; x < 60; ++x) {
            const uint16_t want = c.kept < 0 || x - 10 < c.kept ? kBack : 0x03e0;
            ASSERT_EQ(At(x, 15), want) << c.value << "/" << c.max << " at " << x;
        }
        // Nothing outside the bar, whatever the value.
        EXPECT_EQ(At(9, 15), kBack) << c.value << "/" << c.max;
        EXPECT_EQ(At(60, 15), kBack) << c.value << "/" << c.max;
    }
    const Case vertical[] = {{1, 1000, 1},     {0, 1000, 0}, {500, 1000, 10},
                             {1000, 1000, -1}, {3, 0, -1},   {-5, 10, 0}};
    for (const Case& c : vertical) {
        std::fill(pixels.begin(), pixels.end(), kBack);
        DrawGaugeVertical(view, view, r, c.value, c.max);
        for (int y = 10; y < 30; ++y) {
            const uint16_t want = c.kept < 0 || 30 - y <= c.kept ? kBack : 0x0822;
            ASSERT_EQ(At(20, y), want) << c.value << "/" << c.max << " at row " << y;
        }
        EXPECT_EQ(At(20, 9), kBack) << c.value << "/" << c.max;
        EXPECT_EQ(At(20, 30), kBack) << c.value << "/" << c.max;
    }
}

} // namespace
