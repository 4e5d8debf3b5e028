/*
 * Runs the start-up entry point WinMain in-process on the headless platform. Data loading, the
 * scene cycle and shut-down are replaced by lambdas placed in the global hook tables. The tests
 * check the order those hooks are called in, the answer to the window question, what the exit hook
 * does, and that the run leaves no extra thread behind. Answers, key presses and the window close
 * come from a headless script, keyed by frame number. The fixture resets the platform, the call
 * log and every hook table first, so no hook carries over between tests; only global-object
 * registrations last for the whole process.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <string>
#include <vector>

#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/platform/headless.h"
#include "engine/platform/platform.h"
#include "engine/app/runtime.h"
#include "engine/app/startup.h"

namespace {

// Counts the entries of /proc/self/task, one per thread of this process, skipping the dot entries;
// it returns 0 when that directory cannot be opened.
int ThreadCount() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// The fake hooks append to this log in call order; SetUp clears it and the tests compare it whole.
std::vector<std::string> calls;

// A scene cycle whose every hook is set: scenes that fail at once over a fresh campaign.
GameLoopHooks CompleteFakeLoop() {
    // Every hook is filled so the scene cycle finds none empty; each test then overrides only the
    // hooks whose calls it logs.
    GameLoopHooks h;
    h.runTitle = [] { return -1; };
    h.loadCommonPictures = [] { return 0; };
    h.runBasePhase = [](int) { return -1; };
    h.runAreaMap = [] { return -1; };
    h.runFieldBattle = [](int) { return -1; };
    h.sceneMode = [] { return int32_t{0}; };
    h.areaMapResult = [] { return int32_t{6}; };
    h.turnNumber = [] { return uint32_t{0}; };
    h.setTurnNumber = [](uint32_t) {};
    h.setResumeBit = [](int) {};
    return h;
}

class StartupTest : public ::testing::Test {
  protected:
    // The failure-table test also calls this by hand between cases, so it must reset every global
    // a case can change; text entry goes back to 1 so a run that reaches shut-down is seen turning
    // it to 0.
    void SetUp() override {
        HeadlessReset();
        calls.clear();
        startupHooks = StartupHooks{};
        gameLoopHooks = GameLoopHooks{};
        frameHooks = FrameHooks{};
        exitHook = nullptr;
        textInputEnabled = 1;
        framePeriodUs = 0;
        options = OptionsRecord{};
    }
    // Only the hook tables are cleared here, so no lambda from this file stays installed for later
    // tests in the same binary.
    void TearDown() override {
        startupHooks = StartupHooks{};
        gameLoopHooks = GameLoopHooks{};
    }
};

TEST_F(StartupTest, ScriptedRunEndsInOrderAndLeavesNoThread) {
    // Taken before WinMain, so the last check shows that every thread the run started has ended.
    const int threadsBefore = ThreadCount();
    // Frame 0 answers the window question yes, which the later fullScreen check expects to be 1;
    // frames 3 and 4 press and release Enter for the fake title; frame 8 closes the window.
    ASSERT_EQ(HeadlessLoadScript("@0 answer yes\n@3 key enter down\n@4 key enter up\n@8 close\n"), 0);
    startupHooks.loadSystemData = [] {
        calls.push_back("system data");
        // The frame period must already be set by the time system data loads, so the check runs
        // inside the hook.
        EXPECT_EQ(framePeriodUs, 32258);
        return 0;
    };
    startupHooks.initRenderTables = [] {
        calls.push_back("render tables");
        return 0;
    };
    startupHooks.stopFieldWorkers = [] {
        EXPECT_EQ(textInputEnabled, 0) << "the exit hook runs first";
        calls.push_back("field workers");
    };
    startupHooks.stopOnlineWorker = [] { calls.push_back("online worker"); };
    startupHooks.setSceneMode = [](int32_t mode) { calls.push_back("scene " + std::to_string(mode)); };
    startupHooks.loadOptions = [] {
        calls.push_back("options");
        // Filling the options with their defaults here is what the later check of options.flags
        // against kDefaultOptionFlags relies on.
        options = DefaultOptions();
    };
    gameLoopHooks = CompleteFakeLoop();
    gameLoopHooks.runTitle = [] {
        calls.push_back("title");
        // A title that waits for the player's Enter.
        const int r = RunFrameLoop(
            [](int frame) { return frame > 0 && (inputState.pressedInput & kInEnter) ? 1 : 0; }, 30);
        return r == -1 ? -1 : 0;
    };
    // Logs the resume argument: after the title returns 0 the cycle calls the base phase with 1,
    // and the -1 returned here ends the cycle, so shut-down follows.
    gameLoopHooks.runBasePhase = [](int resume) {
        calls.push_back("base " + std::to_string(resume));
        return -1;
    };

    EXPECT_EQ(WinMain(""), 0);
    EXPECT_EQ(fullScreen, 1);
    // The expected order is: scene mode 0 first, options before system data and render tables,
    // then the title, one base phase, and the two worker stops at shut-down with field workers
    // before the online worker.
    EXPECT_EQ(calls, (std::vector<std::string>{"scene 0", "options", "system data", "render tables", "title",
                                               "base 1", "field workers", "online worker"}));
    EXPECT_EQ(options.flags, kDefaultOptionFlags);
    EXPECT_EQ(textInputEnabled, 0);
    EXPECT_FALSE(KitRunning());
    EXPECT_FALSE(HeadlessPresentHashes().empty());
    // The window question is the last box shown; its caption and text are compared exactly.
    auto boxes = HeadlessMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "MorvelGrisk3 - Window Setting -");
    EXPECT_EQ(boxes.back().text, "Full Screen?\n(NO = Window Mode)");
    EXPECT_EQ(ThreadCount(), threadsBefore);
}

TEST_F(StartupTest, WindowQuestionDefaultsToWindowMode) {
    // The script answers nothing, so the window question keeps its default answer, No, which gives
    // window mode.
    ASSERT_EQ(HeadlessLoadScript("@1 close\n"), 0);
    EXPECT_EQ(WinMain(""), 0);
    EXPECT_EQ(fullScreen, 0);
    EXPECT_EQ(HeadlessMessageBoxes().back().answer, BoxAnswer::No);
}

TEST_F(StartupTest, FailuresEndTheRunAsTheyShould) {
    // A null startupData or systemData leaves that hook empty; expected is WinMain's return value,
    // and reachesShutdown says whether stopFieldWorkers and the exit hook must run.
    struct Case {
        const char* name;
        int (*startupData)();
        int (*systemData)();
        int expected;
        bool reachesShutdown;
    };
    // A failing start-up data load returns -1 before any shut-down step. A failing system data
    // load still returns 0 through the orderly shut-down. In neither case does "title" reach the
    // log.
    const Case cases[] = {
        {"start-up data fails", [] { return -1; }, nullptr, -1, false},
        {"system data fails", nullptr, [] { return -1; }, 0, true},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(HeadlessLoadScript("@50 close\n"), 0);
        startupHooks.loadStartupData = c.startupData;
        startupHooks.loadSystemData = c.systemData;
        startupHooks.stopFieldWorkers = [] { calls.push_back("field workers"); };
        gameLoopHooks = CompleteFakeLoop();
        gameLoopHooks.runTitle = [] {
            calls.push_back("title");
            return -1;
        };
        EXPECT_EQ(WinMain(""), c.expected) << c.name;
        EXPECT_EQ(calls,
                  c.reachesShutdown ? std::vector<std::string>{"field workers"} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(textInputEnabled, c.reachesShutdown ? 0 : 1)
            << c.name << ": the exit hook runs only at shut-down";
        // Even a start-up that stops early gives the window and the audio back.
        EXPECT_FALSE(KitRunning()) << c.name;
    }
}

TEST_F(StartupTest, GlobalObjectsAreMadeByRankAndDestroyedInReverse) {
    // Static because the capture-less lambdas registered below can only reach static storage, and
    // they may run again in a later repeat of this test.
    static std::vector<std::string> order;
    order.clear();
    // Registrations last for the process: a repeated run of this test registers nothing more.
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterGlobalObject(
            kRankSteam, [] { order.push_back("make steam"); }, [] { order.push_back("destroy steam"); });
        RegisterGlobalObject(
            kRankBattleObjects, [] { order.push_back("make battle"); },
            [] { order.push_back("destroy battle"); });
        RegisterGlobalObject(
            kRankArchive, [] { order.push_back("make archive"); },
            [] { order.push_back("destroy archive"); });
    }
    InitGlobalObjects();
    InitGlobalObjects(); // made once
    ShutdownGlobalObjects();
    ShutdownGlobalObjects(); // destroyed once
    // They were registered as steam, battle, archive but are made as battle, archive, steam:
    // making follows rank, not registration order, and destroying is the exact reverse.
    EXPECT_EQ(order, (std::vector<std::string>{"make battle", "make archive", "make steam", "destroy steam",
                                               "destroy archive", "destroy battle"}));
}

TEST_F(StartupTest, ExitHookResetsInputAndStopsTextEntry) {
    // Static for the same reason: the capture-less clearSceneCommand lambda can only reach static
    // storage.
    static int cleared = 0;
    cleared = 0;
    frameHooks.clearSceneCommand = [] { ++cleared; };
    // One call must both clear the scene command exactly once through the frame hook and turn text
    // entry off.
    OnGameExit(0);
    EXPECT_EQ(textInputEnabled, 0);
    EXPECT_EQ(cleared, 1);
}

} // namespace
