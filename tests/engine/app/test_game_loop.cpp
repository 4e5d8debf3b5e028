/*
 * Runs RunGameLoop against fake scene hooks and checks, from a log, the order in which it calls
 * them. Every scene hook goes through Step, which logs the call and returns 0 until a preset
 * number of successes is used up, then -1. That -1 is how each run ends. The fakes read their
 * results from the shared FakeGame and the engine's sessionFlags. Further tests check that
 * MissingGameLoopHooks and MissingEngineHooks list unset hooks by name, and that RunGameLoop runs
 * nothing when a hook is unset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/runtime.h"
#include "engine/app/startup.h"

namespace {

// Fake scenes: each call is logged; scripted results end the run.
struct FakeGame {
    // Every scene call and turn change in order, including the failing last call.
    std::vector<std::string> log;
    int32_t sceneMode = 0;
    int32_t areaResult = 6;
    uint32_t turn = 0;
    // Mirrors the resume bit the loop sets through setResumeBit.
    int resume = 0;
    int callsLeft = 0;                // scene calls that succeed; the next one returns -1
    std::string titleAfter;           // name of a scene that sets the return-to-title bit (once)
    std::vector<int32_t> areaResults; // successive area map results
};
FakeGame game;

int Step(const std::string& name) {
    game.log.push_back(name);
    // The call is logged even when it fails, so the last log entry is the call that ended the run.
    if (game.callsLeft-- <= 0) return -1;
    if (name == game.titleAfter) {
        sessionFlags |= kSessionReturnToTitle;
        // Cleared so the bit is set only once and the following pass can go on normally.
        game.titleAfter.clear();
    }
    return 0;
}

GameLoopHooks FakeHooks() {
    GameLoopHooks h;
    h.runTitle = [] {
        // The loop must clear the return-to-title bit before it calls the title again, or this
        // check fails the test.
        EXPECT_EQ(sessionFlags & kSessionReturnToTitle, 0u) << "the bit is cleared before the title runs";
        return Step("title");
    };
    h.loadCommonPictures = [] { return 0; };
    h.runBasePhase = [](int resume) {
        // The resume argument must match the bit the loop set just before.
        EXPECT_EQ(resume, game.resume);
        return Step(resume ? "base(resume)" : "base");
    };
    h.runAreaMap = [] {
        // Results are used front first; once the list is empty the last result stays, 6 by
        // default.
        if (!game.areaResults.empty()) {
            game.areaResult = game.areaResults.front();
            game.areaResults.erase(game.areaResults.begin());
        }
        return Step(game.resume ? "area(resume)" : "area");
    };
    h.runFieldBattle = [](int hub) {
        // The logged name records both the hub argument and the resume bit.
        return Step(std::string(hub ? "field(hub)" : "field") + (game.resume ? "(resume)" : ""));
    };
    h.sceneMode = [] { return game.sceneMode; };
    h.areaMapResult = [] { return game.areaResult; };
    h.turnNumber = [] { return game.turn; };
    h.setTurnNumber = [](uint32_t t) {
        game.turn = t;
        game.log.push_back("turn " + std::to_string(t));
    };
    h.setResumeBit = [](int on) { game.resume = on; };
    return h;
}

// Resets the fake state and sessionFlags, runs one loop and returns its log; -1 is expected
// because a run only ends when its calls run out.
std::vector<std::string> RunCycle(int32_t sceneMode, int calls, std::vector<int32_t> areaResults = {},
                                  const std::string& titleAfter = "", uint32_t turn = 0) {
    game = FakeGame{};
    game.sceneMode = sceneMode;
    game.callsLeft = calls;
    game.areaResults = std::move(areaResults);
    game.titleAfter = titleAfter;
    game.turn = turn;
    sessionFlags = 0;
    EXPECT_EQ(RunGameLoop(FakeHooks()), -1);
    return game.log;
}

using Log = std::vector<std::string>;

TEST(GameLoopTest, ResumesByTheSavedScene) {
    struct Case {
        int32_t sceneMode;
        Log expected;
    };
    // Modes 0, 1 and 5 resume the base, 2 the area map, 3 the field and 4 the hub field. After the
    // resumed scene a turn passes, and base and area follow without the resume bit. Three calls
    // succeed, so the fourth scene call ends each run.
    const Case cases[] = {
        {0, {"title", "base(resume)", "area", "turn 1", "base"}},
        {1, {"title", "base(resume)", "area", "turn 1", "base"}},
        {5, {"title", "base(resume)", "area", "turn 1", "base"}},
        {2, {"title", "area(resume)", "turn 1", "base", "area"}},
        {3, {"title", "field(resume)", "turn 1", "base", "area"}},
        {4, {"title", "field(hub)(resume)", "turn 1", "base", "area"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunCycle(c.sceneMode, 3), c.expected) << "scene " << c.sceneMode;
}

TEST(GameLoopTest, AreaMapResultChoosesBattleOrBase) {
    // 1: a stage was chosen, so the field runs; 6 (or anything else): back to the base.
    EXPECT_EQ(RunCycle(1, 8, {1, 6, 3}), (Log{"title", "base(resume)", "area", "field", "turn 1", "base",
                                              "area", "turn 2", "base", "area", "turn 3", "base"}));
}

TEST(GameLoopTest, ReturnToTitleSkipsTheTurn) {
    // After the bit is set, the title runs again and the saved scene resumes, with no turn in
    // between.
    EXPECT_EQ(RunCycle(1, 4, {}, "area"), (Log{"title", "base(resume)", "area", "title", "base(resume)"}));
    EXPECT_EQ(RunCycle(1, 3, {}, "base(resume)"), (Log{"title", "base(resume)", "title", "base(resume)"}));
    EXPECT_EQ(RunCycle(3, 3, {}, "field(resume)"), (Log{"title", "field(resume)", "title", "field(resume)"}));
    // The title run cleared the bit, so none is left set after the runs.
    EXPECT_EQ(sessionFlags & kSessionReturnToTitle, 0u);
}

TEST(GameLoopTest, TurnCounterStopsAtItsLastValue) {
    // Starting at 0xFFFFFFFE, the one turn that completes reaches 4294967295 before the failing
    // area call.
    Log log = RunCycle(1, 4, {}, "", 0xFFFFFFFEu);
    EXPECT_EQ(log, (Log{"title", "base(resume)", "area", "turn 4294967295", "base", "area"}));
    EXPECT_EQ(game.turn, 0xFFFFFFFFu);
}

TEST(GameLoopTest, MinusOneFromAnySceneGoesStraightUp) {
    // With no successful calls, the title itself fails and nothing else runs.
    EXPECT_EQ(RunCycle(1, 0), Log{"title"});
    EXPECT_EQ(RunCycle(1, 1), (Log{"title", "base(resume)"}));
    EXPECT_EQ(RunCycle(2, 1), (Log{"title", "area(resume)"}));
    EXPECT_EQ(RunCycle(4, 1), (Log{"title", "field(hub)(resume)"}));
    // A failed load of the shared pictures ends the loop too.
    GameLoopHooks h = FakeHooks();
    game = FakeGame{};
    game.callsLeft = 10;
    // The shared pictures load after the title: the title is logged, but no scene follows the
    // failed load.
    h.loadCommonPictures = [] { return -1; };
    EXPECT_EQ(RunGameLoop(h), -1);
    EXPECT_EQ(game.log, Log{"title"});
}

// Without stand-ins, a hook the game left unset stops the cycle before any scene runs, and
// the message names it.
TEST(GameLoopTest, AnUnsetHookRunsNothingAndIsNamed) {
    const struct {
        const char* name;
        void (*unset)(GameLoopHooks&);
    } cases[] = {
        {"gameLoopHooks.runTitle", [](GameLoopHooks& h) { h.runTitle = nullptr; }},
        {"gameLoopHooks.runFieldBattle", [](GameLoopHooks& h) { h.runFieldBattle = nullptr; }},
        {"gameLoopHooks.sceneMode", [](GameLoopHooks& h) { h.sceneMode = nullptr; }},
        {"gameLoopHooks.areaMapResult", [](GameLoopHooks& h) { h.areaMapResult = nullptr; }},
        {"gameLoopHooks.turnNumber", [](GameLoopHooks& h) { h.turnNumber = nullptr; }},
        {"gameLoopHooks.setTurnNumber", [](GameLoopHooks& h) { h.setTurnNumber = nullptr; }},
        {"gameLoopHooks.setResumeBit", [](GameLoopHooks& h) { h.setResumeBit = nullptr; }},
    };
    // With every hook set, nothing is listed.
    EXPECT_TRUE(MissingGameLoopHooks(FakeHooks()).empty());
    for (const auto& c : cases) {
        GameLoopHooks h = FakeHooks();
        c.unset(h);
        EXPECT_EQ(MissingGameLoopHooks(h), std::vector<std::string>{c.name});
        game = FakeGame{};
        game.callsLeft = 10;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RunGameLoop(h), -1) << c.name;
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Nothing is logged, so the hook check comes before the title.
        EXPECT_TRUE(game.log.empty()) << c.name;
        EXPECT_NE(err.find(c.name), std::string::npos) << err;
    }
    // An empty GameLoopHooks lists all ten hooks that FakeHooks fills.
    EXPECT_EQ(MissingGameLoopHooks(GameLoopHooks{}).size(), 10u);
}

// The executable's start-up check lists every engine hook the game has left unset.
TEST(GameLoopTest, StartUpCheckNamesEveryUnsetEngineHook) {
    // These hook sets are process-wide, so they are saved here and put back at the end; only
    // EXPECT checks run in between, so the restore is always reached.
    const StartupHooks savedStartup = startupHooks;
    const GameLoopHooks savedLoop = gameLoopHooks;
    const FrameHooks savedFrame = frameHooks;
    const auto savedCursor = cursorDrawHook;
    startupHooks = StartupHooks{};
    gameLoopHooks = FakeHooks();
    frameHooks = FrameHooks{};
    cursorDrawHook = nullptr;
    const std::vector<std::string> all = MissingEngineHooks();
    for (const char* name : {"startupHooks.loadOptions", "startupHooks.setSceneMode",
                             "startupHooks.stopFieldWorkers", "startupHooks.stopOnlineWorker",
                             "frameHooks.clearSceneCommand", "frameHooks.playSystemSound", "cursorDrawHook"})
        EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
    // Nine startup hooks, three frame hooks and the cursor hook make 13, since gameLoopHooks is
    // fully set.
    EXPECT_EQ(all.size(), 13u);

    // Filled in, nothing is missing; the battle log's hooks may stay unset.
    startupHooks.loadStartupData = [] { return 0; };
    startupHooks.drawLogo = [] {};
    startupHooks.loadOptions = [] {};
    startupHooks.loadSystemData = [] { return 0; };
    startupHooks.initRenderTables = [] { return 0; };
    startupHooks.setSceneMode = [](int32_t) {};
    startupHooks.resetSoundSlots = [] {};
    startupHooks.stopFieldWorkers = [] {};
    startupHooks.stopOnlineWorker = [] {};
    frameHooks.playSystemSound = [](int) {};
    frameHooks.runSteamCallbacks = [] {};
    frameHooks.clearSceneCommand = [] {};
    cursorDrawHook = [](const CursorDrawCall&) {};
    EXPECT_TRUE(MissingEngineHooks().empty());
    // Unsetting one game loop hook shows that MissingEngineHooks includes the game loop check as
    // well.
    gameLoopHooks.setResumeBit = nullptr;
    EXPECT_EQ(MissingEngineHooks(), std::vector<std::string>{"gameLoopHooks.setResumeBit"});

    startupHooks = savedStartup;
    gameLoopHooks = savedLoop;
    frameHooks = savedFrame;
    cursorDrawHook = savedCursor;
}

} // namespace
