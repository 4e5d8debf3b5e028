// The field loop's frames run against the headless backend with a scripted field tick.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../rules_fixture.h"
#include "army/field/field_loop.h"
#include "army/field/field_scene_hooks.h"
#include "army/field/field_state.h"
#include "engine/app/clocks.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/platform/headless.h"
#include "engine/ui/message_box.h"
#include "engine/ui/ui_test_env.h"

namespace {

std::vector<int> tickResults; // what each tick returns, in turn (0 when used up)
int ticksRun = 0;
int scenesDrawn = 0;
std::vector<int> knockedOut;

int ScriptedTick() {
    ++fieldTickCount;
    const int r = ticksRun < static_cast<int>(tickResults.size()) ? tickResults[ticksRun] : 0;
    ++ticksRun;
    return r;
}

class FieldFrame : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        uitest::ResetUi();
        std::memset(&fieldState, 0, sizeof fieldState);
        std::memset(&versusState, 0, sizeof versusState);
        fieldState.ambientKind = 255;
        fieldTickCount = 0;
        hintFlags = 0;
        tickResults.clear();
        ticksRun = 0;
        scenesDrawn = 0;
        knockedOut.clear();
        savedHooks = fieldSceneHooks;
        fieldSceneHooks.drawScene = [](const SurfaceView&, int) { ++scenesDrawn; };
        fieldSceneHooks.knockOutSquad = [](int squad) {
            knockedOut.push_back(squad);
            return 0;
        };
    }
    void TearDown() override {
        fieldSceneHooks = savedHooks;
        RulesTest::TearDown();
    }
    // One frame with the given keys held and measured rate.
    static int Frame(uint32_t held, uint8_t flags, int fps) {
        inputState.heldInput = held;
        inputState.inputFlags = flags;
        measuredFps = static_cast<uint16_t>(fps);
        return RunFieldFrame(ScriptedTick);
    }
    FieldSceneHooks savedHooks;
};

TEST_F(FieldFrame, TicksPerFrameByKeysAndRate) {
    struct Case {
        uint32_t held;
        uint8_t flags;
        int fps, ticks;
        bool hint;
    } cases[] = {
        {0, 0, 60, 1, false},
        {kInShift, 0, 60, 2, true},
        {kInShift, kDoubleClick, 60, 3, true},
        {kInShift, kDoubleClick, 20, 4, true},
        {kInShift, kDoubleClick, 10, 5, true},
        {0, 0, 20, 2, false},
    };
    for (const Case& c : cases) {
        ticksRun = 0;
        hintFlags = 0;
        ASSERT_EQ(Frame(c.held, c.flags, c.fps), 0);
        EXPECT_EQ(ticksRun, c.ticks) << c.fps;
        EXPECT_EQ((hintFlags & kHintFastTicks) != 0, c.hint) << c.fps;
    }
    EXPECT_EQ(scenesDrawn, 6);
}

TEST_F(FieldFrame, RedrawRequestEndsTheTicksAndTheBattleEndsOnOne) {
    tickResults = {0, 2, 0};
    ASSERT_EQ(Frame(kInShift, kDoubleClick, 60), 0);
    EXPECT_EQ(ticksRun, 2);
    tickResults = {1};
    ticksRun = 0;
    EXPECT_EQ(Frame(0, 0, 60), 1);
    tickResults = {-1};
    ticksRun = 0;
    EXPECT_EQ(Frame(0, 0, 60), -1);
}

TEST_F(FieldFrame, CtrlFreezesTheBattleButDrawsTheScreen) {
    const uint32_t frames = frameCounter;
    soundRequests[0] = 0x1234;
    ASSERT_EQ(Frame(kInCtrl, 0, 60), 0);
    EXPECT_EQ(ticksRun, 0);
    EXPECT_EQ(scenesDrawn, 1);
    EXPECT_EQ(frameCounter, frames); // the frame does not count
    EXPECT_EQ(soundRequests[0], 0x1234u);
    ASSERT_EQ(Frame(0, 0, 60), 0);
    EXPECT_EQ(ticksRun, 1);
    EXPECT_EQ(frameCounter, frames + 1);
    EXPECT_EQ(soundRequests[0], 0u);
}

TEST_F(FieldFrame, VersusTimeOutKnocksOutTheWeakerSideOnce) {
    CPlaNode a{}, b{};
    a.index = 11;
    b.index = 12;
    versusState.flags = kVersusBattle;
    versusState.firstPlatoon[0] = &a;
    versusState.firstPlatoon[1] = &b;
    versusState.side[0] = VersusSide{{}, 100, 80, 80, 0, 0};
    versusState.side[1] = VersusSide{{}, 100, 80, 80, 0, 0};
    fieldTickCount = 1199;
    ASSERT_EQ(Frame(0, 0, 60), 0); // tick 1200 runs in this frame
    EXPECT_EQ(knockedOut, std::vector<int>{12});
    ASSERT_EQ(Frame(kInCtrl, 0, 60), 0); // paused: no second knock-out
    ASSERT_EQ(Frame(kInCtrl, 0, 60), 0);
    EXPECT_EQ(knockedOut.size(), 1u);
    versusState = VersusState{};
}

TEST_F(FieldFrame, IdleFramesSkipPausedFramesAndRestoreThePeriod) {
    const int64_t period = framePeriodUs;
    ASSERT_EQ(RunIdleFrames(3, 30), 0);
    EXPECT_EQ(scenesDrawn, 3);
    EXPECT_EQ(ticksRun, 0);
    EXPECT_EQ(framePeriodUs, period);
    EXPECT_EQ(measuredFps, 60);
}

} // namespace

namespace {

std::vector<int> missions;
int results = 0;

class BattleEnd : public FieldFrame {
  protected:
    void SetUp() override {
        FieldFrame::SetUp();
        missions.clear();
        results = 0;
        savedUnlock = unlockTreasureMissionHook;
        unlockTreasureMissionHook = [](int mission, int) {
            missions.push_back(mission);
            return 1;
        };
        fieldSceneHooks.runBattleResult = [] {
            ++results;
            return 0;
        };
        sessionFlags = 0;
    }
    void TearDown() override {
        unlockTreasureMissionHook = savedUnlock;
        RestoreGameTables();
        FieldFrame::TearDown();
    }
    int (*savedUnlock)(int, int) = nullptr;
};

TEST_F(BattleEnd, StageOneBeforeItsFirstClearIsGameOver) {
    gameState.currentStage = 1;
    std::string error;
    ASSERT_EQ(HeadlessLoadScript("@30 button left down\n@32 button left up\n@400 close\n", &error), 0)
        << error;
    EXPECT_EQ(FinishFieldBattle(), 0);
    EXPECT_NE(sessionFlags & kSessionReturnToTitle, 0u);
    EXPECT_EQ(results, 0);

    // Once cleared, leaving stage 1 goes to the result.
    sessionFlags = 0;
    gameState.stageProgress[1].flags |= kStageCleared;
    EXPECT_EQ(FinishFieldBattle(), 0);
    EXPECT_EQ(sessionFlags & kSessionReturnToTitle, 0u);
    EXPECT_EQ(results, 1);
}

TEST_F(BattleEnd, ClearedStagesUnlockTheirMissionsBeforeTheResult) {
    gameState.currentStage = 6;
    stageTable[6].areaCount = 3;
    gameState.areaNumber = 3;
    fieldState.flags = kFieldAreaOver | kFieldMission6Pending;
    EXPECT_EQ(FinishFieldBattle(), 0);
    EXPECT_EQ(missions, (std::vector<int>{6, 11}));
    EXPECT_EQ(results, 1);
    EXPECT_EQ(fieldState.flags & kFieldMission6Pending, 0u);

    // An earlier area over: no mission.
    missions.clear();
    gameState.areaNumber = 2;
    EXPECT_EQ(FinishFieldBattle(), 0);
    EXPECT_TRUE(missions.empty());
    EXPECT_EQ(results, 2);
}

TEST_F(BattleEnd, VersusKindsAndTheLadderMission) {
    versusState.flags = kVersusBattle;
    versusState.kind = 4;
    EXPECT_EQ(FinishFieldBattle(), 0);
    EXPECT_EQ(results, 0);
    versusState.kind = 1;
    EXPECT_EQ(FinishFieldBattle(), 0);
    EXPECT_EQ(missions, std::vector<int>{5});
    versusState.flags |= kVersusSide1Won;
    EXPECT_EQ(FinishFieldBattle(), 0);
    EXPECT_EQ(missions.size(), 1u);
    EXPECT_EQ(results, 2);
    versusState = VersusState{};
}

} // namespace
