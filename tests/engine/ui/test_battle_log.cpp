// Battle log timers, the line ring, banners with their fall-back, cuts, the freeze count, the
// EndFrame hook, and the pixels of a sliding line and a growing banner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/ui/battle_log.h"
#include "ui_test_env.h"

namespace {

// Each test starts from an empty log with buffers reserved and no freeze held. The origin is read
// before ResetUi runs and written back in TearDown, because the pixel tests move it and later
// tests in the run share the same global log.
class BattleLogTest : public ::testing::Test {
  protected:
    // An ASSERT failing here stops the test before its body runs, since gtest skips the body after
    // a fatal failure in SetUp.
    void SetUp() override {
        originX_ = battleLog.originX;
        originY_ = battleLog.originY;
        uitest::ResetUi();
        ASSERT_EQ(battleLog.ReserveBuffers(), 0);
        battleLog.Clear();
        // The count is zeroed directly because Clear does not end a freeze in progress, as
        // NestedFreezes shows.
        battleLog.freezeDepth = 0;
    }
    // Lines, freezes and the origin are put back so that nothing one test leaves behind reaches
    // the next test that uses battleLog.
    void TearDown() override {
        battleLog.Clear();
        battleLog.freezeDepth = 0;
        battleLog.originX = originX_;
        battleLog.originY = originY_;
    }

  private:
    // The origin as it was before the test, restored in TearDown.
    int16_t originX_ = 0, originY_ = 0;
};

TEST_F(BattleLogTest, ATwentyByteLineAtSpeedTwoIsGoneAfterFiftyNineFrames) {
    // Add writes into the slot under the cursor and returns the advanced cursor, here 3 becomes 4.
    battleLog.ringCursor = 3;
    EXPECT_EQ(battleLog.Add("twenty bytes exactly"), 4);
    // This line's timer starts at 118. Each Draw(2) takes 2 off, so 58 draws leave 118 - 116 = 2
    // and the 59th reaches 0.
    EXPECT_EQ(battleLog.Geometry(3)->timer, 118);
    for (int f = 0; f < 58; ++f)
        battleLog.Draw(2);
    EXPECT_EQ(battleLog.Geometry(3)->timer, 2);
    EXPECT_EQ(battleLog.ringCursor, 4) << "still shown, the cursor stays";
    battleLog.Draw(2);
    EXPECT_EQ(battleLog.Geometry(3)->timer, 0);
    // Once a draw finds no line with time left, it sets the cursor back to 0.
    battleLog.Draw(2);
    EXPECT_EQ(battleLog.ringCursor, 0) << "nothing shown any more: the ring starts over";
}

TEST_F(BattleLogTest, CtrlHoldsLinesAndBannersWhereTheyAre) {
    battleLog.Add("line");
    battleLog.AddBanner("banner", -1, false);
    // With Ctrl in heldInput, five draws leave the line's timer at its start value and the
    // banner's animation at 9.
    inputState.heldInput = kInCtrl;
    for (int f = 0; f < 5; ++f)
        battleLog.Draw(1);
    EXPECT_EQ(battleLog.Geometry(0)->timer, battleLog.Geometry(0)->start);
    EXPECT_EQ(battleLog.banners[0].animation, 9);
    EXPECT_EQ(battleLog.ringCursor, 1) << "the ring is not reset while Ctrl holds";
    inputState.heldInput = 0;
    // After release, each draw takes one off the animation: 9 - 8 = 1. Only then does the banner's
    // timer begin to count down.
    for (int f = 0; f < 8; ++f)
        battleLog.Draw(1);
    EXPECT_EQ(battleLog.banners[0].animation, 1) << "eight frames of growing";
    const uint16_t timer = battleLog.banners[0].timer;
    battleLog.Draw(1);
    EXPECT_EQ(battleLog.banners[0].timer, timer - 1) << "then the timer runs, one a frame";
}

TEST_F(BattleLogTest, TheFifteenthLineOverwritesSlotZero) {
    for (int i = 0; i < 15; ++i)
        battleLog.Add(("line " + std::to_string(i)).c_str());
    EXPECT_STREQ(battleLog.Line(0), "line 14");
    EXPECT_STREQ(battleLog.Line(13), "line 13");
    EXPECT_EQ(battleLog.ringCursor, 1);
    battleLog.ringCursor = 13;
    battleLog.Add(nullptr);
    EXPECT_STREQ(battleLog.Line(13), "line 13") << "null keeps the slot's text and restarts it";
    // A cursor past the ring is taken as slot 0, so "safe" lands there.
    battleLog.ringCursor = 99; // owners write the cursor directly
    battleLog.Add("safe");
    EXPECT_STREQ(battleLog.Line(0), "safe");
}

TEST_F(BattleLogTest, BannersRestartTheSameTextAndFallBackToALineWhenAllAreBusy) {
    // The second argument 30 is queued as pendingSound and checked at the end of the test.
    battleLog.AddBanner("first", 30, false);
    battleLog.AddBanner("second", -1, false);
    battleLog.AddBanner("third, the longest one", -1, false);
    battleLog.banners[0].timer = 5;
    battleLog.AddBanner("first", -1, false);
    // A banner's timer is 9 * length / 2 + 10. For "first" that is 45 / 2 + 10 = 32, which
    // replaces the 5 set just above. The animation also goes back to 9.
    EXPECT_EQ(battleLog.banners[0].timer, 9 * 5 / 2 + 10) << "the same text restarts its banner";
    EXPECT_EQ(battleLog.banners[0].animation, 9);

    // All three banners are still showing. With the last argument true, the text goes to the line
    // ring at the cursor instead.
    battleLog.AddBanner("fourth", -1, true);
    EXPECT_STREQ(battleLog.Line(0), "fourth") << "all busy: a line instead";
    EXPECT_EQ(battleLog.ringCursor, 1);

    // With the last argument false, the banner with the least time left gives way. Slot 1, at 3,
    // is taken over while slot 0 keeps "first".
    battleLog.banners[1].timer = 3; // the least time left
    battleLog.AddBanner("fifth", -1, false);
    EXPECT_STREQ(battleLog.banners[1].text, "fifth");
    EXPECT_STREQ(battleLog.banners[0].text, "first");

    EXPECT_EQ(battleLog.pendingSound, 30);
    // The next draw plays the pending sound once and clears it, so a second draw adds nothing.
    battleLog.Draw(1);
    EXPECT_EQ(uitest::Sounds(), std::vector<int>{30}) << "played once by the next draw";
    battleLog.Draw(1);
    EXPECT_EQ(uitest::Sounds().size(), 1u);
}

TEST_F(BattleLogTest, LongTextsAreCutTo255BytesWithoutSplittingAPair) {
    const std::string plain(300, 'a');
    // Both lines and banners keep at most 255 bytes of a longer text.
    battleLog.Add(plain.c_str());
    EXPECT_EQ(std::strlen(battleLog.Line(0)), 255u);
    battleLog.AddBanner(plain.c_str(), -1, false);
    EXPECT_EQ(std::strlen(battleLog.banners[0].text), 255u);
    // The banner timer uses the cut length: 9 * 255 / 2 + 10 = 1147 + 10 = 1157.
    EXPECT_EQ(battleLog.banners[0].timer, 9 * 255 / 2 + 10);

    // The two-byte pair would fill bytes 254 and 255, one past the limit. The cut therefore falls
    // before the pair and keeps 254 bytes.
    const std::string pair = std::string(254, 'a').append("\x82\xa0" "tail");
    battleLog.Add(pair.c_str());
    EXPECT_EQ(std::strlen(battleLog.Line(1)), 254u) << "the pair across the cut is left out whole";
    battleLog.AddBanner(pair.c_str(), -1, false);
    EXPECT_EQ(std::strlen(battleLog.banners[1].text), 254u);
}

TEST_F(BattleLogTest, NestedFreezesKeepTheLogFrozenUntilTheOutermostEnds) {
    battleLog.Add("line");
    {
        // Each BattleLogFreeze adds one to freezeDepth and takes it off on leaving scope. The log
        // stays frozen until the count is back at 0.
        BattleLogFreeze outer;
        { BattleLogFreeze inner; }
        battleLog.Clear(); // clearing does not end a freeze in progress
        battleLog.Add("line");
        battleLog.Draw(1);
        EXPECT_EQ(battleLog.Geometry(0)->timer, battleLog.Geometry(0)->start) << "still frozen";
        // Frozen() holds while either the count or the kBattleLogFrozen flag bit is set. Clearing
        // the flags here does not undo the count.
        battleLog.flags = 0; // the owners' bit is apart from the count
        EXPECT_TRUE(battleLog.Frozen());
    }
    EXPECT_FALSE(battleLog.Frozen());
    battleLog.flags = kBattleLogFrozen;
    EXPECT_TRUE(battleLog.Frozen());
    // Unfreeze at depth 0 leaves the count at 0 rather than wrapping it round to the top of its
    // unsigned range.
    battleLog.Unfreeze(); // an unmatched end never wraps the count
    EXPECT_EQ(battleLog.freezeDepth, 0u);
}

TEST_F(BattleLogTest, EndFrameDrawsTheLogAndStartUpReservesItsBuffers) {
    // With both buffers released, Add returns 0 and Draw does nothing.
    battleLog.lines.Release();
    battleLog.geometry.Release();
    EXPECT_EQ(battleLog.Add("nowhere to go"), 0) << "no buffers: nothing happens";
    battleLog.Draw(1);

    ClearRenderStartupSteps();
    // InstallBattleLog registers a startup step. InitRenderTables runs that step, which reserves
    // the buffers again and wires the frame hooks.
    InstallBattleLog();
    ASSERT_EQ(InitRenderTables(), 0);
    ASSERT_TRUE(battleLog.HasBuffers());
    frameHooks.addBattleLogLine("from the frame");
    EXPECT_STREQ(battleLog.Line(0), "from the frame");
    const int16_t start = battleLog.Geometry(0)->timer;
    // EndFrame draws the log once at speed 1, taking one off the new line's timer.
    ASSERT_EQ(EndFrame(0), 0);
    EXPECT_EQ(battleLog.Geometry(0)->timer, start - 1);
    // The step is removed so later tests' InitRenderTables do not pick it up.
    ClearRenderStartupSteps();
}

// The backdrop is filled over the whole screen before the last draw, so any pixel the log leaves
// untouched keeps exactly this value.
constexpr uint16_t kLogBackdrop = 0x5294; // (20, 20, 20)

// The screen is stored row by row, kScreenWidth pixels a row. Callers keep x and y on the screen.
uint16_t LogScreenAt(int x, int y) {
    return screenPixels[size_t(y) * kScreenWidth + x];
}

void FillLogScreen() {
    std::fill_n(screenPixels, size_t(kScreenWidth) * kScreenHeight, kLogBackdrop);
}

TEST_F(BattleLogTest, ALineSlidesInSixteenPixelsAUnitAndStopsAtTheOrigin) {
    // Slot 1 with the origin at (300, 50): the line's top is 50 + 28. "sliding" has 7 bytes: it
    // starts with 68 + 17 = 85 units, and after u units it stands at min(16 u + 300 - 200, 300).
    struct Case {
        // x is the line's expected left edge after speed × frames units. 1 × 1 gives 16 + 100 =
        // 116, 2 × 3 gives 96 + 100 = 196, and 1 × 12 gives 292. 1 × 20 would give 420, so it is
        // held at 300.
        int speed, frames, x;
    } cases[] = {{1, 1, 116}, {2, 3, 196}, {1, 12, 292}, {1, 20, 300}};
    // The expected colours are table lookups of the backdrop: the shadow is shade 4, the line's
    // body is the HUD blue tint, and where both apply the tint goes over the shadow.
    const uint16_t c = kLogBackdrop, shadow = shadeTables[4][c], blue = hudBlueTable[c];
    const uint16_t both = hudBlueTable[shadow];
    for (const Case& k : cases) {
        SCOPED_TRACE("speed " + std::to_string(k.speed) + ", " + std::to_string(k.frames) + " frames");
        battleLog.Clear();
        battleLog.originX = 300;
        battleLog.originY = 50;
        battleLog.ringCursor = 1;
        battleLog.Add("sliding");
        const int w = pfFonts[0].MeasureLine("sliding") + 28;
        ASSERT_EQ(battleLog.Geometry(1)->width, w);
        // All frames but the last run over whatever is on screen. Only the last draw, made over a
        // plain backdrop, is examined.
        for (int f = 1; f < k.frames; ++f)
            battleLog.Draw(k.speed);
        FillLogScreen(); // the last frame over a plain screen
        battleLog.Draw(k.speed);
        // The line in slot 1 has its top at originY + 28 = 78.
        const int x = k.x, y = 78;
        struct Pixel {
            int dx, dy;
            uint16_t want;
            const char* what;
        } pixels[] = {
            {-1, 10, c, "left of the line"},
            {0, 1, blue, "the line's first column, above its shadow"},
            {10, 10, both, "shadow, then the blue tint"},
            {w - 1, 1, blue, "the line's last column"},
            {w, 1, c, "right of the line, above its shadow"},
            {w + 1, 10, shadow, "the shadow's last column"},
            {w + 2, 10, c, "right of the shadow"},
            {10, 24, 0x6f84, "the underline"},
            {w - 1, 24, 0x6f84, "the underline's last pixel"},
            {1, 25, c, "below the line, left of its shadow"},
            {10, 25, shadow, "the shadow's last row"},
            {10, 26, c, "below the shadow"},
            {10, -1, c, "above the line"},
        };
        for (const Pixel& p : pixels)
            EXPECT_EQ(LogScreenAt(x + p.dx, y + p.dy), p.want) << p.what;
        // The text area is every pixel inside the tinted, shadowed body that is not plain "both".
        // At least one must differ for the text to have been drawn.
        int ink = 0;
        for (int ty = y + 4; ty < y + 24; ++ty)
            for (int tx = x + 22; tx < x + w - 6; ++tx)
                ink += LogScreenAt(tx, ty) != both;
        EXPECT_GT(ink, 0) << "the text from (x + 22, y + 4)";
    }
}

TEST_F(BattleLogTest, ABannerGrowsFromANinthOfItsWidthAndShowsItsTextOnceGrown) {
    // Each frame of growing takes one off the animation a and draws the band w - a * w / 9 wide,
    // centred, with text only once a is below 2 (the eighth frame); from then on it is drawn whole.
    const char* text = "A banner for the test";
    struct Case {
        // animation counts down from 9 by one per draw and stops at 1. ninthsOff is how many
        // ninths of the width are still missing. At 8 draws it matches animation; by 12 draws it
        // is 0 and the band is whole.
        int frames, animation, ninthsOff;
        bool text;
    } cases[] = {{1, 8, 8, false}, {4, 5, 5, false}, {7, 2, 2, false}, {8, 1, 1, true}, {12, 1, 0, true}};
    // The band's inside is the backdrop darkened by shade table 3.
    const uint16_t c = kLogBackdrop, dark = shadeTables[3][c];
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.frames) + " frames");
        battleLog.Clear();
        battleLog.AddBanner("first", -1, false);
        battleLog.AddBanner(text, -1, false);
        // A banner is its measured text plus 40 pixels wide.
        const int w = pfFonts[0].MeasureLine(text) + 40;
        ASSERT_EQ(battleLog.banners[1].width, w);
        for (int f = 1; f < k.frames; ++f)
            battleLog.Draw(1);
        FillLogScreen();
        battleLog.Draw(1);
        ASSERT_EQ(battleLog.banners[1].animation, k.animation);
        // Example: after 4 draws, 5 * w / 9 is taken off, and what remains is centred on the
        // screen.
        const int bw = w - k.ninthsOff * w / 9;
        // The second banner sits at y 401, and the first sits 34 rows above it at 367.
        const int x = (kScreenWidth - bw) / 2, y = 401; // the second banner
        // Row y + 26, the band's last, lies below the corner pictures drawn from y - 6.
        EXPECT_EQ(LogScreenAt(x - 1, y + 26), c) << "left of the band";
        EXPECT_EQ(LogScreenAt(x, y + 26), dark) << "the band's first column";
        EXPECT_EQ(LogScreenAt(x + bw - 1, y + 26), dark) << "the band's last column";
        EXPECT_EQ(LogScreenAt(x + bw, y + 26), c) << "right of the band";
        EXPECT_EQ(LogScreenAt(480, y + 27), c) << "below the band";
        // The line checks sample x + 40 and x + bw - 9. They are made only when the band is wide
        // enough for those columns to fall between the corner pictures.
        if (bw > 60) {
            // Between the corner pictures: the two lines and the darkened inside.
            EXPECT_EQ(LogScreenAt(x + 40, y + 1), 0x3def) << "the top line";
            EXPECT_EQ(LogScreenAt(x + bw - 9, y + 1), 0x3def) << "the top line";
            EXPECT_EQ(LogScreenAt(x + 40, y + 25), 0x3def) << "the bottom line";
            EXPECT_EQ(LogScreenAt(x + 40, y + 2), dark);
            EXPECT_EQ(LogScreenAt(x + 40, y + 24), dark);
        }
        // Ink is any pixel in the band's inside, past the corner pictures, that is not the
        // darkened backdrop.
        int ink = 0;
        for (int ty = y + 3; ty < y + 24; ++ty)
            for (int tx = std::max(x + 40, 0); tx < x + bw - 8; ++tx)
                ink += LogScreenAt(tx, ty) != dark;
        if (k.text)
            EXPECT_GT(ink, 0) << "the text, centred on x 480 from y + 5";
        else
            EXPECT_EQ(ink, 0) << "no text while the band grows";
        // The first banner, at y 367, grows alike.
        const int w0 = pfFonts[0].MeasureLine("first") + 40;
        // The first banner shrinks by the same ninths of its own, narrower width.
        const int bw0 = w0 - k.ninthsOff * w0 / 9;
        EXPECT_EQ(LogScreenAt((kScreenWidth - bw0) / 2, 367 + 26), dark);
        EXPECT_EQ(LogScreenAt((kScreenWidth - bw0) / 2 - 1, 367 + 26), c);
    }
}

} // namespace
