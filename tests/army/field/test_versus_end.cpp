// The end of a versus battle: the caption naming the winner, and the "Winner" box in the
// winning side's corner above each of its platoons' members.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "army/field/battle_scene_fixture.h"
#include "army/field/field_tick.h"
#include "engine/platform/headless.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/ui/boxes.h"
#include "engine/ui/ui_test_env.h"
#include "script_lines.h"

namespace versus_end_test {

constexpr uint16_t kBack = 0x4210;
constexpr char kShortName[] = "Al";
constexpr char kLongName[] = "Wolfgang Wolfram";

// The box of the pixels where two pictures of the screen differ, within rows [y0, y1).
struct Ink {
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
    bool Empty() const { return x1 < 0; }
    int Width() const { return x1 - x0 + 1; }
    int Centre2() const { return x0 + x1; } // twice the centre
};
Ink InkBetween(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int y0 = 0, int y1 = 540) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < 960; ++x)
            if (a[y * 960 + x] != b[y * 960 + x]) {
                ink.x0 = std::min(ink.x0, x);
                ink.x1 = std::max(ink.x1, x);
                ink.y0 = std::min(ink.y0, y);
                ink.y1 = std::max(ink.y1, y);
            }
    return ink;
}

struct Page {
    std::vector<uint16_t> px = std::vector<uint16_t>(960 * 540, kBack);
    SurfaceView View() { return SurfaceView{px.data(), 0, 0, 960, 540, 1920}; }
};

class VersusWinnerPages : public ::testing::Test {
  protected:
    void SetUp() override {
        uitest::ResetUi();
        std::memset(&versusState, 0, sizeof versusState);
        versusState.flags = kVersusBattle;
        std::strcpy(versusState.side[0].name, kShortName);
        std::strcpy(versusState.side[1].name, kLongName);
    }
    void TearDown() override { versusState = VersusState{}; }
};

// The caption shows "Winner" and, below it, the winning side's name, both centred on the screen.
TEST_F(VersusWinnerPages, CaptionNamesTheWinningSide) {
    Page band;
    DrawCaptionBand(band.View(), 0, 110, nullptr, 1);
    const int winnerWidth = MeasureAlphaText("Winner", 10);
    for (int winner = 0; winner < 2; ++winner) {
        SCOPED_TRACE(winner);
        const std::string name = versusState.side[winner].name;
        const std::string loser = versusState.side[1 - winner].name;
        Page full, unnamed;
        DrawVersusWinnerCaption(full.View(), winner);
        versusState.side[winner].name[0] = '\0';
        DrawVersusWinnerCaption(unnamed.View(), winner);
        std::strcpy(versusState.side[winner].name, name.c_str());

        const Ink heading = InkBetween(unnamed.px, band.px);
        ASSERT_FALSE(heading.Empty());
        EXPECT_NEAR(heading.Centre2(), 960, 3);
        EXPECT_NEAR(heading.Width(), winnerWidth, 6);
        EXPECT_GE(heading.y0, 225);
        EXPECT_LT(heading.y1, 287);

        const Ink named = InkBetween(full.px, unnamed.px);
        ASSERT_FALSE(named.Empty());
        EXPECT_NEAR(named.Centre2(), 960, 3);
        EXPECT_NEAR(named.Width(), pfFonts[0].MeasureLine(name.c_str()), 6);
        EXPECT_GT(std::abs(named.Width() - pfFonts[0].MeasureLine(loser.c_str())), 20);
        EXPECT_GE(named.y0, 287);
        EXPECT_LE(named.y1, 287 + pfFonts[0].lineHeight + 1);
    }
}

// The box of the side that won: on the left in side 0's green, on the right in side 1's red, with
// "Winner" centred in it; the other corner is left alone.
TEST_F(VersusWinnerPages, BoxStandsInTheWinnersCorner) {
    const int winnerWidth = MeasureAlphaText("Winner", 10);
    struct Case {
        int winner, x, otherX;
        uint16_t border;
    } cases[] = {{0, 56, 716, 7011}, {1, 716, 56, 27683}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winner);
        Page page, box;
        DrawVersusWinnerBox(page.View(), c.winner);
        DrawFrameBox(box.View(), c.x, 36, 188, 56, c.border, 4161, false);
        const Ink text = InkBetween(page.px, box.px);
        ASSERT_FALSE(text.Empty());
        EXPECT_NEAR(text.Centre2(), 2 * (c.x + 94), 3);
        EXPECT_NEAR(text.Width(), winnerWidth, 6);
        EXPECT_GE(text.y0, 36);
        EXPECT_LT(text.y1, 92);
        // The border's colour marks the side.
        const uint16_t edge = page.px[64 * 960 + c.x];
        const int red = edge >> 10 & 31, green = edge >> 5 & 31;
        EXPECT_GT(c.winner ? red : green, 20);
        EXPECT_LT(c.winner ? green : red, 11);
        for (int x = c.otherX - 4; x < c.otherX + 192; ++x)
            ASSERT_EQ(page.px[64 * 960 + x], kBack) << x;
    }
}

// The whole end on a drawn field: each of the winner's platoons is shown under the box of the
// winning side; a platoon-file match goes back to the arena, a ladder match shows the results.
std::vector<int> boxSides; // the corner holding the box, each time a platoon was shown

class VersusEndOnTheField : public field_test::BattleScene {
  protected:
    void SetUp() override {
        uitest::ResetUi();
        BattleScene::SetUp();
        savedHooks_ = areaEndHooks;
        areaEndHooks = AreaEndHooks{};
        areaEndHooks.showSquadMembers = [](CPlaNode*, int, int, int) {
            // Side 0's green in the left corner, side 1's red in the right one.
            const uint16_t left = screenPixels[64 * 960 + 56], right = screenPixels[64 * 960 + 716];
            const bool green = (left >> 5 & 31) > 20 && (left >> 10 & 31) < 11;
            const bool red = (right >> 10 & 31) > 20 && (right >> 5 & 31) < 11;
            boxSides.push_back(green && !red ? 0 : red && !green ? 1 : -1);
            return 0;
        };
        boxSides.clear();
        for (int i = 0; i < 4; ++i) {
            CPlaNode& n = gameState.plaNodeTable[20 + i];
            n.index = static_cast<uint16_t>(20 + i);
        }
        versusState.flags = kVersusBattle;
        versusState.firstPlatoon[0] = &gameState.plaNodeTable[20];
        versusState.firstPlatoon[1] = &gameState.plaNodeTable[21];
        versusState.secondPlatoon[0] = &gameState.plaNodeTable[22];
        versusState.secondPlatoon[1] = &gameState.plaNodeTable[23];
        std::strcpy(versusState.side[0].name, kShortName);
        std::strcpy(versusState.side[1].name, kLongName);
    }
    void TearDown() override {
        areaEndHooks = savedHooks_;
        versusState = VersusState{};
        BattleScene::TearDown();
    }
    AreaEndHooks savedHooks_;
};

TEST_F(VersusEndOnTheField, EachWinningPlatoonIsShownUnderTheWinnersBox) {
    struct Case {
        int winner;
        uint8_t kind, platoons;
        int result;
    } cases[] = {{0, 1, 1, 2}, {1, 4, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.winner);
        uitest::ResetUi();
        fieldState.flags &= ~(kFieldAreaOver | kFieldResultsShown);
        versusState.kind = c.kind;
        versusState.platoonsPerSide = c.platoons;
        sideForce[c.winner] = 100;
        sideForce[1 - c.winner] = 0;
        boxSides.clear();
        const int now = static_cast<int>(HeadlessPumpCount());
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(scriptlines::Press(now + 100, "button left") +
                                         scriptlines::At(now + 400, "close"),
                                     &error),
                  0)
            << error;
        EXPECT_EQ(RunVersusEnd(), c.result);
        EXPECT_EQ(boxSides, std::vector<int>(c.platoons, c.winner));
    }
}

} // namespace versus_end_test
