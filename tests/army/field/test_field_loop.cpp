// The field loop's frames run against the headless backend with a scripted field tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "../rules_fixture.h"
#include "field_fixture.h"
#include "fnv_hash.h"
#include "army/field/area_setup.h"
#include "army/formation.h"
#include "army/field/battle.h"
#include "army/field/field_loop.h"
#include "army/field/field_objects.h"
#include "army/field/field_reset.h"
#include "army/field/field_workers.h"
#include "army/field/route_search.h"
#include "army/new_game.h"
#include "army/stage_grid.h"
#include "army/terrain/area_colours.h"
#include "army/terrain/area_tint.h"
#include "army/terrain/terrain.h"
#include "army/field/field_scene_hooks.h"
#include "army/field/field_state.h"
#include "army/field/field_tick.h"
#include "army/items.h"
#include "army/terrain/field_grid.h"
#include "engine/app/clocks.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "army/game_tables.h"
#include "army/skills.h"
#include "engine/ui/battle_log.h"
#include "engine/app/options.h"
#include "engine/app/user_paths.h"
#include "engine/platform/audio.h"
#include "engine/platform/headless.h"
#include "engine/sound/sound.h"
#include "engine/render/screen_image.h"
#include "engine/ui/message_box.h"
#include "tools/mkdata/sound_gen.h"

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
        ResetFieldFrame();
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

// A frame runs one tick, one more while Shift is held and one more while the double-click latch
// is on (the keys' extra ticks mark the hint counter), one more below 25 measured frames a second
// and another below 11 (the meter then starts again), and draws the scene once.
TEST_F(FieldFrame, TicksPerFrameByKeysAndRate) {
    struct Case {
        bool shift, latch;
        int fps, ticks;
        bool slow, hint;
    } cases[] = {
        {false, false, 60, 1, false, false}, {true, false, 60, 2, false, true},
        {false, true, 60, 2, false, true},   {true, true, 60, 3, false, true},
        {true, true, 25, 3, false, true},    {false, false, 20, 2, true, false},
        {true, true, 20, 4, true, true},     {false, false, 11, 2, true, false},
        {false, false, 10, 3, true, false},  {true, true, 10, 5, true, true},
    };
    int frames = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + (c.shift ? " Shift" : "") + (c.latch ? " latch" : ""));
        bool slow = !c.slow;
        EXPECT_EQ(FieldTicksThisFrame(c.shift, c.latch, c.fps, &slow), c.ticks);
        EXPECT_EQ(slow, c.slow);
        ticksRun = 0;
        hintFlags = 0;
        ASSERT_EQ(Frame(c.shift ? kInShift : 0u, c.latch ? kDoubleClick : 0, c.fps), 0);
        ++frames;
        EXPECT_EQ(ticksRun, c.ticks);
        EXPECT_EQ((hintFlags & kHintFastTicks) != 0, c.hint);
        EXPECT_EQ(scenesDrawn, frames);
    }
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

// A versus battle still open at tick 1200 is decided by the smaller HP total, side 1 losing a tie:
// the banner of text 614 shows and the frame knocks out the loser's first and second platoons.
// It is decided once a tick, never while paused, not once a side is already out or the area is
// over, and the next battle counts its ticks from 0 again.
TEST_F(FieldFrame, VersusTimeOutKnocksOutTheWeakerSideOnce) {
    EXPECT_EQ(VersusTimeLoser(10, 20), 0);
    EXPECT_EQ(VersusTimeLoser(20, 10), 1);
    EXPECT_EQ(VersusTimeLoser(15, 15), 1);

    auto begin = [](int hp0, int hp1) {
        versusState.flags = kVersusBattle;
        versusState.side[0] = VersusSide{{}, 100, hp0, hp0, 50, 50};
        versusState.side[1] = VersusSide{{}, 100, hp1, hp1, 50, 50};
    };
    struct Step {
        const char* what;
        uint32_t tick;
        bool paused;
        int hp0, hp1;
        bool over, nextBattle;
        int loser;
        size_t banners;
    } steps[] = {
        {"before the time is up", 1199, false, 50, 50, false, false, -1, 0},
        {"paused when the time is up", 1200, true, 50, 50, false, false, -1, 0},
        {"a tie: side 1 loses", 1200, false, 50, 50, false, false, 1, 1},
        {"no tick since: not again", 1200, false, 50, 50, false, false, -1, 1},
        {"side 0 weaker", 1201, false, 50, 60, false, false, 0, 2},
        {"a side already out", 1202, false, 0, 60, false, false, -1, 2},
        {"the area over", 1203, false, 5, 60, true, false, -1, 2},
        {"later on", 1300, false, 5, 60, false, false, 0, 3},
        {"the next battle at the same tick", 1300, false, 50, 40, false, true, 1, 4},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        if (st.nextBattle) ClearSessionState();
        begin(st.hp0, st.hp1);
        fieldState.flags = st.over ? kFieldAreaOver : 0u;
        fieldTickCount = st.tick;
        EXPECT_EQ(RunVersusCountdown(st.paused), st.loser);
        EXPECT_EQ(hookLog.banners.size(), st.banners);
    }
    EXPECT_TRUE(knockedOut.empty()) << "the countdown itself knocks nobody out";

    // In the frame: tick 1200 runs and decides; paused frames after it decide nothing more.
    ClearSessionState();
    fieldState.flags = 0;
    hookLog.banners.clear();
    CPlaNode first0{}, first1{}, second0{}, second1{};
    first0.index = 11;
    first1.index = 12;
    second0.index = 13;
    second1.index = 14;
    begin(80, 80);
    versusState.firstPlatoon[0] = &first0;
    versusState.firstPlatoon[1] = &first1;
    versusState.secondPlatoon[0] = &second0;
    versusState.secondPlatoon[1] = &second1;
    fieldTickCount = 1199;
    ASSERT_EQ(Frame(0, 0, 60), 0);
    EXPECT_EQ(knockedOut, (std::vector<int>{12, 14}));
    EXPECT_EQ(hookLog.banners.size(), 1u);
    ASSERT_EQ(Frame(kInCtrl, 0, 60), 0);
    ASSERT_EQ(Frame(kInCtrl, 0, 60), 0);
    EXPECT_EQ(knockedOut, (std::vector<int>{12, 14}));
    EXPECT_EQ(hookLog.banners.size(), 1u);
    versusState = VersusState{};
    fieldTickCount = 0;
}

// While Ctrl holds the battle the countdown's number stays on the screen as it was; the time-out
// waits for the battle to go on.
TEST_F(FieldFrame, VersusCountdownStaysDrawnDuringAPause) {
    versusState.flags = kVersusBattle;
    versusState.side[0] = VersusSide{{}, 100, 80, 80, 0, 0};
    versusState.side[1] = VersusSide{{}, 100, 80, 80, 0, 0};
    auto drawn = [](bool paused) {
        std::fill(std::begin(screenPixels), std::end(screenPixels), uint16_t{0x1234});
        EXPECT_EQ(RunVersusCountdown(paused), -1);
        return Fnv(screenPixels, sizeof screenPixels);
    };
    std::fill(std::begin(screenPixels), std::end(screenPixels), uint16_t{0x1234});
    const uint64_t blank = Fnv(screenPixels, sizeof screenPixels);
    fieldTickCount = 1000; // 7 to go
    const uint64_t running = drawn(false);
    EXPECT_NE(running, blank);
    EXPECT_EQ(drawn(true), running);
    fieldTickCount = 1200;
    EXPECT_EQ(drawn(true), blank); // no number once the time is up, and no decision
    EXPECT_TRUE(knockedOut.empty());
    versusState = VersusState{};
}

// A stage's first area numbers the battle statistics afresh: hero 1 slot 0, hero 2 slot 1, then
// the members of the field platoon's first four squads from 2 in squad order; in a versus battle
// from 0 over side 0's platoons and then side 1's, each side's second platoon only with two a
// side. A later area keeps the numbers and the statistics gathered so far.
TEST_F(FieldFrame, AStagesFirstAreaNumbersTheStatisticsSlots) {
    constexpr uint8_t kUntouched = 77;
    struct Case {
        const char* what;
        bool versus;
        int platoonsPerSide, area;
        std::vector<std::pair<int, int>> slots; // unit, its slot afterwards
        bool statsCleared;
    } cases[] = {
        {"a stage's first area",
         false,
         0,
         1,
         {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, kUntouched}},
         true},
        {"a later area", false, 0, 2, {{1, kUntouched}, {3, kUntouched}, {6, kUntouched}}, false},
        {"versus, one platoon a side",
         true,
         1,
         1,
         {{10, 0}, {11, 1}, {12, 2}, {14, 3}, {13, kUntouched}, {15, kUntouched}, {16, kUntouched}},
         true},
        {"versus, two platoons a side",
         true,
         2,
         1,
         {{10, 0}, {11, 1}, {12, 2}, {13, 3}, {14, 4}, {15, 5}, {16, 6}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&gameState, 0, sizeof gameState);
        std::memset(&versusState, 0, sizeof versusState);
        ASSERT_GT(ResetFormation(), 0);
        sideRoots[0] = 1;
        sideRoots[1] = 2;
        auto unitIn = [](int node, int slot) {
            CChr& u = MakeUnit(slot);
            u.statsSlot = kUntouched;
            ASSERT_GE(AttachUnitToNode(node, &u), 0);
        };
        if (!c.versus) {
            const CPlaNode* parent = NodeAt(GetPlayerSquadParent());
            ASSERT_NE(parent, nullptr);
            ASSERT_NE(parent->children[4], 0) << "a fifth squad, which is not numbered";
            const int squad[5] = {parent->children[0], parent->children[1], parent->children[2],
                                  parent->children[3], parent->children[4]};
            unitIn(squad[0], 1);
            unitIn(squad[0], 3);
            unitIn(squad[1], 2);
            unitIn(squad[1], 4);
            unitIn(squad[1], 5);
            unitIn(squad[3], 6); // the third squad is empty
            unitIn(squad[4], 7);
        } else {
            versusState.flags = kVersusBattle;
            versusState.platoonsPerSide = static_cast<uint8_t>(c.platoonsPerSide);
            // Side 0: a platoon of two squads, then a squad as its second platoon; side 1: a
            // squad, then a platoon of one squad.
            const int p0 = AllocNode(0, 0, kSquadLevel - 1);
            const int s0 = AllocNode(p0, 0, kSquadLevel), s1 = AllocNode(p0, 0, kSquadLevel);
            const int q0 = AllocNode(0, 0, kSquadLevel);
            const int p1 = AllocNode(0, 0, kSquadLevel);
            const int q1 = AllocNode(0, 0, kSquadLevel - 1), t1 = AllocNode(q1, 0, kSquadLevel);
            for (int n : {p0, s0, s1, q0, p1, q1, t1})
                ASSERT_NE(n, 0);
            unitIn(s0, 10);
            unitIn(s0, 11);
            unitIn(s1, 12);
            unitIn(q0, 13);
            unitIn(p1, 14);
            unitIn(t1, 15);
            unitIn(t1, 16);
            versusState.firstPlatoon[0] = NodeAt(p0);
            versusState.secondPlatoon[0] = NodeAt(q0);
            versusState.firstPlatoon[1] = NodeAt(p1);
            versusState.secondPlatoon[1] = NodeAt(q1);
        }
        gameState.areaNumber = static_cast<uint8_t>(c.area);
        gameState.damageStats[3].dealt = 5;
        BeginFieldBattle();
        for (const auto& [unit, slot] : c.slots)
            EXPECT_EQ(gameState.chrTable[unit].statsSlot, slot) << "unit " << unit;
        EXPECT_EQ(gameState.damageStats[3].dealt, c.statsCleared ? 0u : 5u);
    }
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
    // Whether a hero fell or the player left, and whether the area was over or not, the page
    // "- GAME  OVER -" waits for its click and the game goes back to the title.
    struct Case {
        const char* what;
        bool areaOver;
        bool heroDown;
    } cases[] = {
        {"a hero fell during the battle", false, true},
        {"the player left a running area", false, false},
        {"the player left after the area was won", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sessionFlags = 0;
        fieldState.flags = c.areaOver ? kFieldAreaOver : 0u;
        gameState.chrTable[1].hp = c.heroDown ? 0 : 10;
        const int now = static_cast<int>(HeadlessPumpCount());
        std::string error;
        ASSERT_EQ(HeadlessLoadScript("@" + std::to_string(now + 30) + " button left down\n@" +
                                         std::to_string(now + 32) + " button left up\n@" +
                                         std::to_string(now + 400) + " close\n",
                                     &error),
                  0)
            << error;
        // A banner still up when the battle ends must not come back over the pages after it.
        battleLog.AddBanner("Left over", -1, false);
        EXPECT_EQ(FinishFieldBattle(), 0);
        EXPECT_GE(static_cast<int>(HeadlessPumpCount()), now + 32) << "the page waits for its click";
        EXPECT_NE(sessionFlags & kSessionReturnToTitle, 0u);
        EXPECT_EQ(results, 0);
        EXPECT_TRUE(missions.empty());
        for (const BattleBanner& banner : battleLog.banners) {
            EXPECT_EQ(banner.text[0], 0);
            EXPECT_EQ(banner.timer, 0);
        }
    }
    fieldState.flags = 0;
    gameState.chrTable[1].hp = 0;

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

std::vector<int> messagesShown;

// Asking to leave the finished last field of stage 2 while an item box, or a treasure that a
// soldier on the field can break, still stands keeps the army there with message 653; every
// other case goes on to the usual prompt, whose dialog meets the closing window here.
TEST_F(BattleEnd, LeavingStageTwoWithItemsOnTheFieldIsRefused) {
    constexpr int kNoObject = 0;
    struct Case {
        const char* what;
        int stage;
        bool areaOver;
        int reason;
        int kind; // the object standing on the field, or kNoObject
        bool removed;
        bool held;
        int breaker = 1; // 1 a deployed soldier carries "Orb break", 0 none, 2 one that has fallen
    } cases[] = {
        {"treasure a soldier can break", 2, true, 0, kObjectTreasure, false, true},
        {"treasure no one can break", 2, true, 0, kObjectTreasure, false, false, 0},
        {"treasure whose breaker fell", 2, true, 0, kObjectTreasure, false, false, 2},
        {"item box", 2, true, 0, kObjectItemBox, false, true},
        {"item box, no breaker", 2, true, 0, kObjectItemBox, false, true, 0},
        {"only the exit", 2, true, 0, kObjectExit, false, false},
        {"box already broken", 2, true, 0, kObjectItemBox, true, false},
        {"empty field", 2, true, 0, kNoObject, false, false},
        {"area still running", 2, false, 0, kObjectItemBox, false, false},
        {"other stage", 3, true, 0, kObjectItemBox, false, false},
        {"stage 1", 1, true, 0, kObjectTreasure, false, false},
        {"hero fell", 2, true, 1, kObjectItemBox, false, false},
        {"first clear", 2, true, 2, kObjectItemBox, false, false},
        {"cleared again", 2, true, 3, kObjectTreasure, false, false},
    };
    fieldSceneHooks.showMessage = [](int id, int shade, int dx, int dy) {
        EXPECT_EQ(shade, 3);
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
        messagesShown.push_back(id);
        return 0;
    };
    InitFieldMapSize();
    std::string error;
    ASSERT_EQ(HeadlessLoadScript("@1 close\n", &error), 0) << error;
    for (const Case& c : cases) {
        ClearFieldObjects();
        PlaceFieldObject(kObjectExit, 0, 20, 20);
        if (c.kind != kNoObject) {
            const int slot = PlaceFieldObject(c.kind, 7, 30, 30);
            ASSERT_GT(slot, 0) << c.what;
            if (c.removed) RemoveFieldObject(slot);
        }
        gameState.currentStage = static_cast<uint16_t>(c.stage);
        fieldState.flags = c.areaOver ? static_cast<uint32_t>(kFieldAreaOver) : 0u;
        CChr& soldier = gameState.chrTable[3];
        soldier = CChr{};
        gameState.itemTable[1] = CItem{};
        if (c.breaker) {
            soldier.index = 3;
            soldier.type = 1;
            soldier.hp = c.breaker == 1 ? 10 : 0;
            soldier.flags = kChrDeployed;
            soldier.weapon = 1;
            gameState.itemTable[1].flags = kItemInUse;
            gameState.itemTable[1].ability = kAbilityOrbBreak;
        }
        messagesShown.clear();
        scenesDrawn = 0;
        const int r = LeaveFieldPrompt(c.reason);
        if (c.held) {
            EXPECT_EQ(r, 0) << c.what;
            EXPECT_EQ(messagesShown, std::vector<int>{653}) << c.what;
            EXPECT_EQ(scenesDrawn, 1) << c.what;
        } else {
            EXPECT_TRUE(messagesShown.empty()) << c.what;
            EXPECT_EQ(r, c.reason == 3 ? 0 : -1) << c.what;
        }
    }
    gameState.chrTable[3] = CChr{};
    gameState.itemTable[1] = CItem{};
    ClearFieldObjects();
}

} // namespace

namespace {

struct LoopAreaPrint {
    uint64_t heights;
    std::vector<std::array<int, 5>> enemies; // type, level, cell x, cell y, node
};

class AreaStart : public FieldFrame {
  protected:
    void SetUp() override {
        FieldFrame::SetUp();
        savedReset = resetFieldStateHook;
        resetFieldStateHook = ResetFieldState;
        InstallFieldObjects();
        ASSERT_EQ(StartNewGame(), 0);
        gameState.currentStage = 2;
        gameState.areaNumber = 1;
        gameState.areaSeed = 4321;
    }
    void TearDown() override {
        StopFieldWorkers();
        routeSearch.Stop();
        resetFieldStateHook = savedReset;
        FieldFrame::TearDown();
    }
    static LoopAreaPrint Print() {
        LoopAreaPrint p{Fnv(terrain.Heights(), sizeof(int16_t) * static_cast<size_t>(terrain.cellCount)), {}};
        for (int i = kFirstEnemyUnit; i <= kLastEnemyUnit; ++i) {
            const CChr& c = gameState.chrTable[i];
            if (c.index)
                p.enemies.push_back(
                    {c.type, c.level, static_cast<int>(c.x) / 16, static_cast<int>(c.y) / 16, c.node});
        }
        return p;
    }
    int (*savedReset)() = nullptr;
};

TEST_F(AreaStart, SetsUpTheAreaTheSameWayForTheSameSeeds) {
    ASSERT_EQ(StartArea(0), 0);
    const LoopAreaPrint a = Print();
    EXPECT_FALSE(a.enemies.empty());
    EXPECT_TRUE(battleObject.fieldWorker.Running()); // the ambient thread
    EXPECT_NE(routeSearch.flags.load() & CRouteSearch::kResidentRuns, 0u);
    EXPECT_NE(gameState.chrTable[1].flags & kChrDeployed, 0u);
    // Every enemy type of the area has its sheet.
    for (const EnemyEntry& e : stageEnemyList) {
        if (e.type >= 10) {
            EXPECT_GT(monsterSheets[e.type - 10].FrameCount(), 0) << e.type;
        }
    }
    EXPECT_EQ(fieldState.mapSeed, 4321 + 100);
    EXPECT_EQ(fieldState.enemySeed, GetStage(2).stageSeed + 50);

    StopFieldWorkers();
    ASSERT_EQ(StartArea(0), 0);
    const LoopAreaPrint b = Print();
    EXPECT_EQ(a.heights, b.heights);
    EXPECT_EQ(a.enemies, b.enemies);
}

// The main thread's generators carry on from where the area's generation left them: what the
// rules draw after an area has started depends on the area's seeds, not on the clock the area
// was started at nor on what was drawn before it.
RandState areaStartRules, areaStartMap;
bool areaStartSeen = false;

TEST_F(AreaStart, TheGeneratorsCarryOnFromTheAreasGeneration) {
    // The first scene drawn once the area is built: the main generators as the area starts.
    fieldSceneHooks.drawScene = [](const SurfaceView&, int) {
        if (!areaStartSeen) {
            areaStartRules = randState;
            areaStartMap = randState2;
            areaStartSeen = true;
        }
    };
    auto same = [](const RandState& a, const RandState& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    };
    for (uint32_t k : {1u, 2u}) {
        SCOPED_TRACE(k);
        randState = RandState{11u * k, 12u * k, 13u * k, 14u * k};
        randState2 = RandState{21u * k, 22u * k, 23u * k, 24u * k};
        HeadlessSetClockUs(HeadlessClockUs() + int64_t(k) * 3'217'000); // another millisecond
        areaStartSeen = false;
        ASSERT_EQ(StartArea(0), 0);
        ASSERT_TRUE(areaStartSeen);
        StopFieldWorkers();
        routeSearch.Stop();
        // The same area built again here, on this thread, from the area's seeds: the generators
        // end where they stood when the area began (the rules one after the wind's draws).
        const uint32_t mapSeed = uint32_t(fieldState.mapSeed), enemySeed = uint32_t(fieldState.enemySeed);
        ReleaseAllEnemies();
        ASSERT_EQ(ResetFieldState(), 0);
        GenerateAreaMap(mapSeed, enemySeed, 0);
        for (int draw = 0; draw < 3; ++draw) // the area's wind: its side, then two strengths
            RandNext(randState);
        EXPECT_TRUE(same(areaStartRules, randState));
        EXPECT_TRUE(same(areaStartMap, randState2));
    }
}

// The hero squads are marked as fighting when the area deploys them, so the battle result shows
// their experience panels; the squads left at home are not.
TEST_F(AreaStart, MarksTheDeployedHeroSquadsAsFighting) {
    const CPlaNode* parent = LiveNodeAt(GetPlayerSquadParent());
    ASSERT_NE(parent, nullptr);
    for (int i = 0; i < kNodeMaxChildren; ++i)
        if (CPlaNode* squad = LiveNodeAt(parent->children[i])) squad->order &= ~kNodeOrderFought;
    ASSERT_EQ(StartArea(0), 0);
    int marked = 0;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        const CPlaNode* squad = LiveNodeAt(parent->children[i]);
        if (!squad) continue;
        const bool hero = squad->index == gameState.heroSquads[0] || squad->index == gameState.heroSquads[1];
        EXPECT_EQ((squad->order & kNodeOrderFought) != 0, hero) << "squad " << squad->index;
        marked += (squad->order & kNodeOrderFought) ? 1 : 0;
    }
    EXPECT_EQ(marked, 2);
}

// With both heroes up, the controlled hero standing at the gate is asked where to go; "go on"
// sets up the next area and the tick asks for a redraw (2).
TEST_F(AreaStart, TheGateWithBothHeroesUpGoesOnToTheNextArea) {
    // The next area is saved on the way: keep the save out of the program's folder.
    struct SaveFolder {
        const std::string kept = exeDir;
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("mg_gate_" + std::to_string(::getpid()));
        SaveFolder() { std::filesystem::create_directories(path); }
        ~SaveFolder() {
            SetExeFolder(kept.c_str());
            std::filesystem::remove_all(path);
        }
    } folder;
    ASSERT_EQ(SetExeFolder(folder.path.c_str()), 0);
    ASSERT_EQ(StartArea(0), 0);
    CChr& hero = gameState.chrTable[1];
    ASSERT_GT(hero.hp, 0);
    ASSERT_GT(gameState.chrTable[2].hp, 0);
    const int cx = static_cast<int>(hero.x) / 16, cy = static_cast<int>(hero.y) / 16;
    const int gate = PlaceFieldObject(kObjectGate, 0, cx, cy - 1); // its foot 20 to 36 pixels up
    ASSERT_GT(gate, 0);
    hero.speed = 0;
    hero.actionDelay = 0;
    fieldState.flags |= kFieldHeroMoved;
    // The tick counts itself first; the gate's slot parity is then visited.
    fieldTickCount = (gate & 1) ? 1u : 0u;
    // Enter closes the gate's message, brings the cursor to "go on" and takes it (the script
    // counts the pumps since the window opened).
    const uint32_t now = HeadlessPumpCount();
    std::string script;
    for (uint32_t at = now + 5; at <= now + 400; at += 10)
        script +=
            "@" + std::to_string(at) + " key enter down\n@" + std::to_string(at + 3) + " key enter up\n";
    std::string error;
    ASSERT_EQ(HeadlessLoadScript(script + "@" + std::to_string(now + 5000) + " key f12 up\n", &error), 0)
        << error;

    EXPECT_EQ(FieldTick(), 2);
    EXPECT_EQ(gameState.areaNumber, 2);
    EXPECT_EQ(fieldState.mapSeed, 4321 + 200) << "the next area was set up";
    EXPECT_TRUE(std::filesystem::exists(folder.path / "save_mg3_1.dat"));
}

// The battle log's lines for a test that reads them, released again when the program had none.
struct LogLines {
    const bool had = battleLog.HasBuffers();
    LogLines() {
        if (!had) {
            EXPECT_EQ(battleLog.ReserveBuffers(), 0);
        }
    }
    ~LogLines() {
        if (had) return;
        battleLog.lines.Release();
        battleLog.geometry.Release();
    }
};

// Whether a line of the battle log reads `text`.
bool LogHolds(const std::string& text) {
    if (!battleLog.HasBuffers()) return false;
    for (int i = 0; i < battleLog.lineCount; ++i)
        if (battleLog.Line(i) == text) return true;
    return false;
}

// A hero squad member carrying a weapon with the magic map reveals the whole field as the area
// starts, and the log says so.
TEST_F(AreaStart, AMagicMapInAHeroSquadRevealsTheField) {
    const LogLines log;
    for (const bool magicMap : {false, true}) {
        SCOPED_TRACE(magicMap);
        CChr& hero = gameState.chrTable[2];
        ASSERT_NE(hero.weapon, 0);
        gameState.itemTable[hero.weapon].ability = magicMap ? kAbilityMagicMap : 0;
        ASSERT_EQ(StartArea(0), 0);
        EXPECT_EQ((fieldState.flags & kFieldMapRevealed) != 0, magicMap);
        const bool allSeen = std::all_of(std::begin(fieldGrid), std::end(fieldGrid), [](const FieldCell& c) {
            return (c.flags & kCellFogMask) == kCellFogMask;
        });
        EXPECT_EQ(allSeen, magicMap);
        EXPECT_EQ(LogHolds("T609"), magicMap);
        StopFieldWorkers();
    }
}

// The heroes' squads use their start-of-area skills slot by slot; each slot that acted is told in
// the log: by a plain line up to turn 10, after it by the slot's number.
TEST_F(AreaStart, StartOfAreaSkillsAreToldInTheLog) {
    int skill = 0; // a skill used at the start of an area that powers its user up
    for (int k = 1; k < kSkillCount && skill == 0; ++k)
        if ((GetSkill(k).triggerFlags & (kTrigActive | kTrigSquadWide)) == kTrigActive &&
            GetSkill(k).spCost > 0 && k != kSkillShineKiss)
            skill = k;
    ASSERT_NE(skill, 0);
    const uint32_t language = OptionsLanguage();
    const LogLines log;
    struct Case {
        const char* what;
        uint32_t turn;
        bool japanese;
        int slot; // the hero's skill slot, -1 none
        const char* line;
    } cases[] = {
        {"turn 3", 3, false, 0, "T606"},
        {"turn 10", 10, false, 0, "T606"},
        {"turn 11", 11, false, 0, "$0Skill1$- : Force Boost!"},
        {"turn 11 in Japanese, second slot", 11, true, 1, "$0Skill2$- : Force UP!"},
        {"no skill", 11, false, -1, nullptr},
    };
    for (const Case& c : cases) {
        SetOptionsLanguage(static_cast<uint32_t>(c.japanese ? Language::Japanese : Language::English));
        gameState.turnNumber = c.turn;
        CChr& hero = gameState.chrTable[1];
        for (int i = 0; i < 3; ++i)
            hero.skillId[i] = 0;
        if (c.slot >= 0) {
            GiveSkill(hero, c.slot, skill, 1);
            hero.sp = hero.maxSp = 99;
        }
        battleLog.Clear();
        ASSERT_EQ(StartArea(0), 0) << c.what;
        for (const char* line : {"T606", "$0Skill1$- : Force Boost!", "$0Skill2$- : Force UP!"})
            EXPECT_EQ(LogHolds(line), c.line && std::string(line) == c.line) << c.what << ": " << line;
        if (c.slot >= 0) {
            EXPECT_LT(hero.sp, 99) << c.what << ": the skill was paid for";
        }
        StopFieldWorkers();
    }
    SetOptionsLanguage(language);
}

TEST_F(AreaStart, AMissingFloorPictureFailsTheArea) {
    stageTable[2].floorType = 1;
    stageTable[2].floorPicture = 99; // no such picture in the data
    EXPECT_EQ(StartArea(0), -1);
}

// Sound slots loaded with short tones for a test, each telling its slot by its handle in the
// headless back end's record of what was played; the slots get their own sounds back afterwards.
class AreaSoundSlots {
  public:
    explicit AreaSoundSlots(std::initializer_list<int> slots) : keptFlags_(options.flags) {
        options.flags |= kOptionSoundEffects;
        ToneSpec tone;
        tone.frames = 200;
        const std::vector<uint8_t> wav = MakeWavSound(tone);
        for (int slot : slots) {
            const int handle =
                LoadSoundFromMemory(wav.data(), wav.size(), false, "slot " + std::to_string(slot));
            EXPECT_GT(handle, 0) << slot;
            loaded_.push_back({slot, handle, soundHandles[slot].exchange(handle)});
        }
        TakeAudioEvents();
    }
    ~AreaSoundSlots() {
        for (const Loaded& l : loaded_) {
            soundHandles[l.slot].store(l.kept);
            DeleteSoundHandle(l.handle);
        }
        options.flags = keptFlags_;
    }
    // The slots played since the last call, in order.
    std::vector<int> Played() {
        std::vector<int> slots;
        for (const AudioEvent& e : TakeAudioEvents())
            if (e.kind == AudioEvent::Play)
                for (const Loaded& l : loaded_)
                    if (l.handle == e.handle) slots.push_back(l.slot);
        return slots;
    }

  private:
    struct Loaded {
        int slot, handle, kept;
    };
    std::vector<Loaded> loaded_;
    uint32_t keptFlags_;
};

// The boss intro's click wait: the frames it ran, and the frame a click ended it on (0: it ran
// out of frames instead).
struct BossClickTrace {
    int frames = 0;
    int clickedOn = 0;
};
BossClickTrace bossClick;

int BossClickFrame(int) {
    ++bossClick.frames;
    if (inputState.pressedInput & kInClick) {
        bossClick.clickedOn = bossClick.frames;
        return 1;
    }
    return bossClick.frames >= 3000 ? 1 : 0;
}

// The boss intro comes in a boss stage's last area (never stage 1's), in the score-attack world
// or while the boss is unbeaten; it sounds by the area code and waits for a click, leaving its
// page as the backdrop of later popups.
TEST_F(AreaStart, TheBossIntroComesInABossStagesLastAreaWhileItsBossStands) {
    const uint16_t ownCode = GetStage(2).areaCode;
    ASSERT_NE(ownCode, 58);
    ASSERT_NE(ownCode, 63);
    struct Row {
        const char* name;
        int stage, kind, areaCount;
        uint16_t areaCode;
        bool beaten;
        std::vector<int> sounds; // of slots 9, 10, 68 and 84; 84 or 10 and 68 are the boss's
    };
    const Row rows[] = {
        {"the last area, the boss unbeaten", 2, 2, 1, ownCode, false, {9, 84}},
        {"the boss beaten", 2, 2, 1, ownCode, true, {9}},
        {"the score-attack world, the boss beaten", 2, 2, 1, kScoreAttackArea, true, {9, 84}},
        {"area code 58", 2, 2, 1, 58, false, {9, 10, 68}},
        {"not the last area", 2, 2, 2, ownCode, false, {9}},
        {"no boss stage", 2, 0, 1, ownCode, false, {9}},
        {"stage 1", 1, 2, 1, ownCode, false, {9}},
    };
    // The score-attack world's area picks colour sets of its own: the next test has these.
    struct KeptColours {
        const int ground = groundColourSet, cliff = cliffColourSet, patch = patchColourSet;
        const int divisor = heightDivisor;
        const int16_t minHeight = terrain.minHeight;
        ~KeptColours() {
            groundColourSet = ground;
            cliffColourSet = cliff;
            patchColourSet = patch;
            heightDivisor = divisor;
            terrain.minHeight = minHeight;
        }
    } keptColours;
    AreaSoundSlots sounds({9, 10, 68, 84});
    SurfaceView backdrop{};
    fieldSceneHooks.backdropView = &backdrop;
    fieldSceneHooks.waitClickFrame = BossClickFrame;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const StageRow kept = stageTable[row.stage];
        StageRow& stage = stageTable[row.stage];
        stage.kind = static_cast<uint8_t>(row.kind);
        stage.areaCount = static_cast<uint8_t>(row.areaCount);
        stage.areaCode = row.areaCode;
        gameState.currentStage = static_cast<uint16_t>(row.stage);
        gameState.areaNumber = 1;
        gameState.stageProgress[row.stage].flags = row.beaten ? kStageBossBeaten : 0;
        backdrop = SurfaceView{};
        bossClick = BossClickTrace{};
        // Clicks now and then from the start, the window open past them.
        const uint32_t now = HeadlessPumpCount();
        std::string script;
        for (uint32_t at = now + 10; at < now + 4000; at += 50)
            script += "@" + std::to_string(at) + " button left down\n@" + std::to_string(at + 2) +
                      " button left up\n";
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(script + "@" + std::to_string(now + 20000) + " key f12 up\n", &error), 0)
            << error;
        sounds.Played();
        ASSERT_EQ(StartArea(0), 0);
        const bool shown = row.sounds.size() > 1;
        EXPECT_EQ(sounds.Played(), row.sounds);
        EXPECT_EQ(bossClick.frames > 0, shown);
        if (shown) {
            EXPECT_GT(bossClick.frames, 1) << "the page waits";
            EXPECT_EQ(bossClick.clickedOn, bossClick.frames) << "a click ends it";
            EXPECT_EQ(backdrop.pixels, savedScreen.pixels) << "its page stays behind later popups";
        } else {
            EXPECT_EQ(backdrop.pixels, nullptr);
        }
        StopFieldWorkers();
        stage = kept;
    }
}

// After the stage intro the set-up waits until a second has passed since it, but no longer once
// a mouse button, Enter or Esc is held.
TEST_F(AreaStart, TheIntroStaysASecondUnlessAButtonEnterOrEscIsHeld) {
    struct Row {
        const char* held; // held from a little after the intro's fade on, none
        bool waits;
    };
    const Row rows[] = {
        {nullptr, true},      {"button left", false}, {"button right", false},
        {"key enter", false}, {"key esc", false},     {"key space", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.held ? row.held : "nothing held");
        // The intro's fade takes 14 frames and waits out anything held at its end: the press comes
        // after it, and is let go before the fade into the field waits for that.
        const uint32_t now = HeadlessPumpCount();
        std::string script;
        if (row.held)
            script = "@" + std::to_string(now + 40) + " " + row.held + " down\n@" + std::to_string(now + 70) +
                     " " + row.held + " up\n";
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(script + "@" + std::to_string(now + 20000) + " key f12 up\n", &error), 0)
            << error;
        // The wait pumps the window without presenting a frame, each pump 1 ms on the clock; the
        // set-up's other frames are presented.
        const auto unpresented = [] { return HeadlessPumpCount() - HeadlessPresentHashes().size(); };
        const size_t before = unpresented();
        const int64_t clock = HeadlessClockUs();
        ASSERT_EQ(StartArea(0), 0);
        const size_t pumps = unpresented() - before;
        if (row.waits) {
            EXPECT_GE(pumps, 1000u);
            EXPECT_LE(pumps, 1010u) << "a second, not more";
            EXPECT_GE(HeadlessClockUs() - clock, 1000000);
        } else {
            EXPECT_LT(pumps, 100u);
        }
        StopFieldWorkers();
    }
}

TEST_F(AreaStart, ClosingTheWindowDuringTheSetUpFailsIt) {
    std::string error;
    ASSERT_EQ(HeadlessLoadScript("@1 close\n", &error), 0) << error;
    EXPECT_EQ(StartArea(0), -1);
}

// Without memory for the terrain's colour table the map stays uncoloured, but the area is still
// set up and played: the heroes stand on it and its workers run. The next area has its colours.
TEST_F(AreaStart, AColourTableThatCannotBeMadeLeavesTheMapUncolouredAndPlayable) {
    terrain.colourTable.Free(); // the next area allocates it again
    FailNextColourTables(1);
    EXPECT_EQ(StartArea(0), 0);
    FailNextColourTables(0);
    EXPECT_EQ(terrain.colourTable.pixels, nullptr);
    EXPECT_NE(gameState.chrTable[1].flags & kChrDeployed, 0u);
    EXPECT_TRUE(battleObject.fieldWorker.Running());
    EXPECT_NE(routeSearch.flags.load() & CRouteSearch::kResidentRuns, 0u);

    StopFieldWorkers();
    ASSERT_EQ(StartArea(0), 0);
    EXPECT_NE(terrain.colourTable.pixels, nullptr);
}

} // namespace

namespace {

class FieldBattle : public AreaStart {};

int stageOnePage = 0;
std::string stageOnePageTitle;

// From the second turn on, the first area of stage 1 offers the goddess's word; its page comes
// with the title line the area map shows it with.
TEST_F(FieldBattle, StageOneMessagePageKeepsItsTitle) {
    gameState.currentStage = 1;
    gameState.areaNumber = 1;
    gameState.turnNumber = 2;
    stageOnePage = 0;
    stageOnePageTitle.clear();
    fieldSceneHooks.showMessagePage = [](int id, const char* title, int, bool, bool, int) {
        stageOnePage = id;
        stageOnePageTitle = title ? title : "(none)";
        return -1; // the window closes on the page
    };
    std::string error;
    ASSERT_EQ(HeadlessLoadScript("@40 key enter down\n@42 key enter up\n@600 close\n", &error), 0) << error;
    EXPECT_EQ(RunFieldLoop(0, 0), -1);
    EXPECT_EQ(stageOnePage, 41);
    EXPECT_EQ(stageOnePageTitle, kStageOnePageTitle);
}

// Stage 1 from its start: the field loads, sets up the area and runs ticks frame after frame
// until the window closes.
TEST_F(FieldBattle, StageOneRunsTicksUntilTheWindowCloses) {
    gameState.currentStage = 1;
    gameState.areaNumber = 1;
    gameState.turnNumber = 1;
    std::string error;
    ASSERT_EQ(HeadlessLoadScript("@2500 close\n", &error), 0) << error;
    EXPECT_EQ(RunFieldBattle(0), -1);
    EXPECT_GT(fieldTickCount, 50u);
    EXPECT_EQ(gameState.sceneMode, 3);
    EXPECT_FALSE(battleObject.fieldWorker.Running()); // the workers were stopped on the way out
    EXPECT_FALSE(terrain.WorkerRunning(0));
}

} // namespace
