// Battle log timers, the line ring, banners with their fall-back, cuts, the freeze count and the
// EndFrame hook; no pixels are checked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/ui/battle_log.h"
#include "ui_test_env.h"

namespace {

class BattleLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        uitest::ResetUi();
        ASSERT_EQ(battleLog.ReserveBuffers(), 0);
        battleLog.Clear();
        battleLog.freezeDepth = 0;
    }
    void TearDown() override {
        battleLog.Clear();
        battleLog.freezeDepth = 0;
    }
};

TEST_F(BattleLogTest, ATwentyByteLineAtSpeedTwoIsGoneAfterFiftyNineFrames) {
    battleLog.ringCursor = 3;
    EXPECT_EQ(battleLog.Add("twenty bytes exactly"), 4);
    EXPECT_EQ(battleLog.Geometry(3)->timer, 118);
    for (int f = 0; f < 58; ++f)
        battleLog.Draw(2);
    EXPECT_EQ(battleLog.Geometry(3)->timer, 2);
    EXPECT_EQ(battleLog.ringCursor, 4) << "still shown, the cursor stays";
    battleLog.Draw(2);
    EXPECT_EQ(battleLog.Geometry(3)->timer, 0);
    battleLog.Draw(2);
    EXPECT_EQ(battleLog.ringCursor, 0) << "nothing shown any more: the ring starts over";
}

TEST_F(BattleLogTest, CtrlHoldsLinesAndBannersWhereTheyAre) {
    battleLog.Add("line");
    battleLog.AddBanner("banner", -1, false);
    inputState.heldInput = kInCtrl;
    for (int f = 0; f < 5; ++f)
        battleLog.Draw(1);
    EXPECT_EQ(battleLog.Geometry(0)->timer, battleLog.Geometry(0)->start);
    EXPECT_EQ(battleLog.banners[0].animation, 9);
    EXPECT_EQ(battleLog.ringCursor, 1) << "the ring is not reset while Ctrl holds";
    inputState.heldInput = 0;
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
    battleLog.ringCursor = 99; // owners write the cursor directly
    battleLog.Add("safe");
    EXPECT_STREQ(battleLog.Line(0), "safe");
}

TEST_F(BattleLogTest, BannersRestartTheSameTextAndFallBackToALineWhenAllAreBusy) {
    battleLog.AddBanner("first", 30, false);
    battleLog.AddBanner("second", -1, false);
    battleLog.AddBanner("third, the longest one", -1, false);
    battleLog.banners[0].timer = 5;
    battleLog.AddBanner("first", -1, false);
    EXPECT_EQ(battleLog.banners[0].timer, 9 * 5 / 2 + 10) << "the same text restarts its banner";
    EXPECT_EQ(battleLog.banners[0].animation, 9);

    battleLog.AddBanner("fourth", -1, true);
    EXPECT_STREQ(battleLog.Line(0), "fourth") << "all busy: a line instead";
    EXPECT_EQ(battleLog.ringCursor, 1);

    battleLog.banners[1].timer = 3; // the least time left
    battleLog.AddBanner("fifth", -1, false);
    EXPECT_STREQ(battleLog.banners[1].text, "fifth");
    EXPECT_STREQ(battleLog.banners[0].text, "first");

    EXPECT_EQ(battleLog.pendingSound, 30);
    battleLog.Draw(1);
    EXPECT_EQ(uitest::Sounds(), std::vector<int>{30}) << "played once by the next draw";
    battleLog.Draw(1);
    EXPECT_EQ(uitest::Sounds().size(), 1u);
}

TEST_F(BattleLogTest, LongTextsAreCutTo255BytesWithoutSplittingAPair) {
    const std::string plain(300, 'a');
    battleLog.Add(plain.c_str());
    EXPECT_EQ(std::strlen(battleLog.Line(0)), 255u);
    battleLog.AddBanner(plain.c_str(), -1, false);
    EXPECT_EQ(std::strlen(battleLog.banners[0].text), 255u);
    EXPECT_EQ(battleLog.banners[0].timer, 9 * 255 / 2 + 10);

    const std::string pair = std::string(254, 'a') + "\x82\xa0" + "tail";
    battleLog.Add(pair.c_str());
    EXPECT_EQ(std::strlen(battleLog.Line(1)), 254u) << "the pair across the cut is left out whole";
    battleLog.AddBanner(pair.c_str(), -1, false);
    EXPECT_EQ(std::strlen(battleLog.banners[1].text), 254u);
}

TEST_F(BattleLogTest, NestedFreezesKeepTheLogFrozenUntilTheOutermostEnds) {
    battleLog.Add("line");
    {
        BattleLogFreeze outer;
        { BattleLogFreeze inner; }
        battleLog.Clear(); // clearing does not end a freeze in progress
        battleLog.Add("line");
        battleLog.Draw(1);
        EXPECT_EQ(battleLog.Geometry(0)->timer, battleLog.Geometry(0)->start) << "still frozen";
        battleLog.flags = 0; // the owners' bit is apart from the count
        EXPECT_TRUE(battleLog.Frozen());
    }
    EXPECT_FALSE(battleLog.Frozen());
    battleLog.flags = kBattleLogFrozen;
    EXPECT_TRUE(battleLog.Frozen());
    battleLog.Unfreeze(); // an unmatched end never wraps the count
    EXPECT_EQ(battleLog.freezeDepth, 0u);
}

TEST_F(BattleLogTest, EndFrameDrawsTheLogAndStartUpReservesItsBuffers) {
    battleLog.lines.Release();
    battleLog.geometry.Release();
    EXPECT_EQ(battleLog.Add("nowhere to go"), 0) << "no buffers: nothing happens";
    battleLog.Draw(1);

    ClearRenderStartupSteps();
    InstallBattleLog();
    ASSERT_EQ(InitRenderTables(), 0);
    ASSERT_TRUE(battleLog.HasBuffers());
    frameHooks.addBattleLogLine("from the frame");
    EXPECT_STREQ(battleLog.Line(0), "from the frame");
    const int16_t start = battleLog.Geometry(0)->timer;
    ASSERT_EQ(EndFrame(0), 0);
    EXPECT_EQ(battleLog.Geometry(0)->timer, start - 1);
    ClearRenderStartupSteps();
}

} // namespace
