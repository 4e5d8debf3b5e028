// The Steam layer on the local stand-in: start-up failures, the callback
// pump, stored achievements and failed stores.
#include "engine/app/steam.h"

#include "engine/platform/headless.h"
#include "engine/platform/platform.h"
#include "engine/sound/sound.h"
#include "engine/app/startup.h"
#include "engine/app/user_paths.h"
#include "engine/engine_test_env.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Texts of the message boxes the Steam layer shows through CaptureBox. debugText gathers its debug
// output, and both are cleared per test.
std::vector<std::string> boxes;
std::string debugText;

// Every box must carry the program's caption, and only its text is kept for comparison.
void CaptureBox(const char* text, const char* caption) {
    EXPECT_STREQ(caption, "MorvelGrisk3");
    boxes.push_back(text);
}
void CaptureDebug(const char* text) {
    debugText += text;
}

class SteamLayer : public testing::Test {
  protected:
    // The folder is rebuilt empty through the shell and the switches are cleared, so setup
    // succeeds unless a test sets them. The achievement rows are zeroed so names and achieved
    // flags can only come from stats arriving in the test itself.
    void SetUp() override {
        folder_ =
            testing::TempDir() + "steam_" + testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + folder_ + "' && mkdir -p '" + folder_ + "'").c_str());
        SetSteamLocalFolder(folder_.c_str());
        SetSteamLocalSwitches({});
        SetSteamMessageBoxHook(CaptureBox);
        SetSteamDebugOutputHook(CaptureDebug);
        boxes.clear();
        debugText.clear();
        for (auto& row : achievementTable) {
            row.achieved = 0;
            row.name[0] = row.desc[0] = '\0';
        }
    }
    // Shutting down first, then removing the hooks and folder, leaves later tests with the layer's
    // defaults.
    void TearDown() override {
        ShutDownSteam();
        SetSteamLocalSwitches({});
        SetSteamMessageBoxHook(nullptr);
        SetSteamDebugOutputHook(nullptr);
        SetSteamLocalFolder(nullptr);
    }
    // Shuts down and starts again, as a new run of the program would.
    void Restart() {
        ShutDownSteam();
        ASSERT_EQ(SetUpSteam(""), 1);
        // The pump delivers the stats, which reload the achievement table from the file.
        RunSteamCallbacks();
    }
    std::string FileText() {
        std::ifstream in(folder_ + "/steam_achievements.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string folder_;
};

// Each switch makes SetUpSteam return 0 with its own boxes: a failed init shows two, while not
// logged on and a refused controller show one each. Afterwards steamReady is 0 and no user, stats
// or achievements object remains. A clean start then returns 1 with a nonzero user id and a 16-row
// achievement object for kSteamLocalAppId.
TEST_F(SteamLayer, StartUpFailuresShowTheBoxesAndReturnZero) {
    struct FailCase {
        const char* name;
        SteamLocalSwitches switches;
        std::vector<std::string> wantBoxes;
    };
    SteamLocalSwitches init, logon, controller;
    init.failInit = true;
    logon.notLoggedOn = true;
    controller.failController = true;
    const FailCase cases[] = {
        {"no Steam", init, {"ERR : Steam INIT", "Steam Error"}},
        {"not logged on", logon, {"Steam Error"}},
        {"controller refused", controller, {"Steam Error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        SetSteamLocalSwitches(c.switches);
        EXPECT_EQ(SetUpSteam(""), 0);
        EXPECT_EQ(boxes, c.wantBoxes);
        EXPECT_EQ(steamReady, 0);
        EXPECT_EQ(steamAchievements, nullptr);
        // Nothing is left half-started.
        EXPECT_EQ(SteamUser(), nullptr);
        EXPECT_EQ(SteamUserStats(), nullptr);
    }
    SetSteamLocalSwitches({});
    boxes.clear();
    EXPECT_EQ(SetUpSteam(""), 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(steamReady, 1);
    EXPECT_NE(steamUserId, 0u);
    ASSERT_NE(steamAchievements, nullptr);
    EXPECT_EQ(steamAchievements->gameId, kSteamLocalAppId);
    EXPECT_EQ(steamAchievements->rowCount, 16);
}

// Starting Steam installs no crash handler of its own: a crash keeps the system's core dump (or
// the sanitizer's report) rather than going through a stand-in that would hide where it happened.
TEST_F(SteamLayer, StartingLeavesTheCrashSignalsAndTerminateAlone) {
    const int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    struct sigaction before[std::size(crashSignals)];
    for (size_t i = 0; i < std::size(crashSignals); ++i)
        ASSERT_EQ(sigaction(crashSignals[i], nullptr, &before[i]), 0);
    const std::terminate_handler terminateBefore = std::get_terminate();
    ASSERT_EQ(SetUpSteam(""), 1);
    for (size_t i = 0; i < std::size(crashSignals); ++i) {
        SCOPED_TRACE(crashSignals[i]);
        struct sigaction after {};
        ASSERT_EQ(sigaction(crashSignals[i], nullptr, &after), 0);
        // Whether sa_sigaction or sa_handler holds the handler depends on SA_SIGINFO, so the flag
        // is compared first and then the member it selects.
        EXPECT_EQ(after.sa_flags & SA_SIGINFO, before[i].sa_flags & SA_SIGINFO);
        if (after.sa_flags & SA_SIGINFO) {
            EXPECT_EQ(after.sa_sigaction, before[i].sa_sigaction);
        } else {
            EXPECT_EQ(after.sa_handler, before[i].sa_handler);
        }
    }
    EXPECT_EQ(std::get_terminate(), terminateBefore);
}

// SetUpSteam only requests the stats. The reply lands on the first RunSteamCallbacks, which sets
// statsReceived, logs one line and fills names and descriptions, and a second pump finds nothing
// queued.
TEST_F(SteamLayer, StatsArriveOnlyThroughThePump) {
    ASSERT_EQ(SetUpSteam(""), 1);
    EXPECT_EQ(steamAchievements->statsReceived, 0);
    EXPECT_STREQ(achievementTable[0].name, "");
    RunSteamCallbacks();
    EXPECT_EQ(steamAchievements->statsReceived, 1);
    EXPECT_EQ(debugText, "Received stats and achievements from Steam\n");
    EXPECT_STREQ(achievementTable[0].name, "Treasure Mission 1");
    EXPECT_STREQ(achievementTable[15].desc, "Complete treasure mission 16.");
    // The request is answered once.
    debugText.clear();
    RunSteamCallbacks();
    EXPECT_EQ(debugText, "");
}

TEST_F(SteamLayer, CallbacksForAnotherGameAreIgnored) {
    SteamLocalSwitches sw;
    sw.failRequestStats = true; // no genuine reply in the queue
    SetSteamLocalSwitches(sw);
    ASSERT_EQ(SetUpSteam(""), 1);
    // Records for game ids kSteamLocalAppId + 1 and 7 are posted for each of the three callback
    // kinds. The pump drops them all without a log line, and only the record for kSteamLocalAppId
    // sets statsReceived.
    UserStatsReceived_t foreign{kSteamLocalAppId + 1, kResultOk, 1};
    UserStatsStored_t foreignStored{kSteamLocalAppId + 1, kResultOk};
    UserAchievementStored_t foreignAch{};
    foreignAch.gameId = 7;
    PostSteamCallback(UserStatsReceived_t::kCallbackId, &foreign, sizeof foreign);
    PostSteamCallback(UserStatsStored_t::kCallbackId, &foreignStored, sizeof foreignStored);
    PostSteamCallback(UserAchievementStored_t::kCallbackId, &foreignAch, sizeof foreignAch);
    RunSteamCallbacks();
    EXPECT_EQ(steamAchievements->statsReceived, 0);
    EXPECT_EQ(debugText, "");
    UserStatsReceived_t ours{kSteamLocalAppId, kResultOk, 1};
    PostSteamCallback(UserStatsReceived_t::kCallbackId, &ours, sizeof ours);
    RunSteamCallbacks();
    EXPECT_EQ(steamAchievements->statsReceived, 1);
}

// A failed stats reply is only logged, with its result value. statsReceived stays 0, and without
// stats both SetAchievement and StoreStats return false.
TEST_F(SteamLayer, FailedStatsRequestOnlyLogs) {
    SteamLocalSwitches sw;
    sw.statsReceivedResult = kResultFail;
    SetSteamLocalSwitches(sw);
    ASSERT_EQ(SetUpSteam(""), 1);
    RunSteamCallbacks();
    EXPECT_EQ(steamAchievements->statsReceived, 0);
    EXPECT_EQ(debugText, "RequestStats - failed, 2\n");
    EXPECT_FALSE(SteamUserStats()->SetAchievement("ACH01"));
    EXPECT_FALSE(SteamUserStats()->StoreStats());
}

// ACHnn sets row nn - 1, as the check after the restart shows, so ACH17 and a null name are
// refused. StoreStats writes the file at once, but its callbacks wait for the pump: one stats
// line, then one line per newly stored achievement. After a restart the file marks exactly rows 2
// and 15.
TEST_F(SteamLayer, StoredAchievementsSurviveARestart) {
    ASSERT_EQ(SetUpSteam(""), 1);
    RunSteamCallbacks();
    CSteamUserStatsApi* stats = SteamUserStats();
    EXPECT_FALSE(stats->SetAchievement("ACH17"));
    EXPECT_FALSE(stats->SetAchievement(nullptr));
    ASSERT_TRUE(stats->SetAchievement("ACH03"));
    ASSERT_TRUE(stats->SetAchievement("ACH16"));
    debugText.clear();
    ASSERT_TRUE(stats->StoreStats());
    EXPECT_EQ(debugText, ""); // stored callbacks wait for the pump
    RunSteamCallbacks();
    EXPECT_EQ(debugText,
              "Stored stats for Steam\nStored Achievement for Steam\nStored Achievement for Steam\n");
    // Storing again reports the stats but no newly stored achievement.
    debugText.clear();
    ASSERT_TRUE(stats->StoreStats());
    RunSteamCallbacks();
    EXPECT_EQ(debugText, "Stored stats for Steam\n");

    Restart();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(achievementTable[i].achieved, (i == 2 || i == 15) ? 1 : 0) << i;
    bool got = false;
    EXPECT_TRUE(SteamUserStats()->GetAchievement("ACH03", &got));
    EXPECT_TRUE(got);
    EXPECT_NE(FileText().find("ACH03 1\n"), std::string::npos);
}

// The store of ACH01 leaves its callbacks queued. failStore then makes the next StoreStats return
// false and queue nothing, so the pump shows only the earlier lines and the file is unchanged. A
// folder whose parents do not exist fails the store too. After a restart ACH01 (row 0) is set and
// ACH05 (row 4) is not.
TEST_F(SteamLayer, FailedStoreLeavesNothingStored) {
    ASSERT_EQ(SetUpSteam(""), 1);
    RunSteamCallbacks();
    ASSERT_TRUE(SteamUserStats()->SetAchievement("ACH01"));
    ASSERT_TRUE(SteamUserStats()->StoreStats());
    std::string before = FileText();

    SteamLocalSwitches sw;
    sw.failStore = true;
    SetSteamLocalSwitches(sw);
    ASSERT_TRUE(SteamUserStats()->SetAchievement("ACH05"));
    debugText.clear();
    EXPECT_FALSE(SteamUserStats()->StoreStats());
    RunSteamCallbacks();
    EXPECT_EQ(debugText, "Stored stats for Steam\nStored Achievement for Steam\n"); // the earlier store only
    EXPECT_EQ(FileText(), before);

    // A folder that cannot be written fails the same way.
    SetSteamLocalSwitches({});
    SetSteamLocalFolder((folder_ + "/missing/deeper").c_str());
    EXPECT_FALSE(SteamUserStats()->StoreStats());
    SetSteamLocalFolder(folder_.c_str());

    Restart();
    EXPECT_EQ(achievementTable[0].achieved, 1);
    EXPECT_EQ(achievementTable[4].achieved, 0);
}

TEST_F(SteamLayer, AchievementsLiveBesideTheExecutable) {
    // A null folder makes the layer use the executable's own folder. The file is removed before
    // and after so no other run sees it.
    SetSteamLocalFolder(nullptr);
    const std::string exe = PlatformExecutablePath();
    const std::string path = exe.substr(0, exe.rfind('/')) + "/steam_achievements.txt";
    std::remove(path.c_str());
    ASSERT_EQ(SetUpSteam(""), 1);
    RunSteamCallbacks();
    ASSERT_TRUE(SteamUserStats()->SetAchievement("ACH09"));
    ASSERT_TRUE(SteamUserStats()->StoreStats());
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("ACH09 1\n"), std::string::npos);
    std::remove(path.c_str());
}

TEST_F(SteamLayer, AnAchievementFileThatIsNoPlainFileFailsTheStatsWithoutBlocking) {
    // A FIFO takes the place of the file. The stats must fail with a log line, and the test
    // finishing at all shows the read did not wait for a writer.
    ASSERT_EQ(::mkfifo((folder_ + "/steam_achievements.txt").c_str(), 0600), 0);
    ASSERT_EQ(SetUpSteam(""), 1);
    RunSteamCallbacks();
    EXPECT_EQ(steamAchievements->statsReceived, 0);
    EXPECT_NE(debugText.find("RequestStats - failed"), std::string::npos) << debugText;
}

// Steam starts after the other global objects (the archive among them), so the program's end
// shuts it down before them.
TEST_F(SteamLayer, ShutDownComesBeforeTheObjectsMadeEarlier) {
    // Static so the capture-free lambda can reach it. It stays -1 unless the archive's shutdown
    // runs, and then records whether the Steam layer was still up.
    static int steamAtArchiveEnd = -1;
    RegisterGlobalObject(kRankArchive, nullptr, [] { steamAtArchiveEnd = steamReady; });
    InitGlobalObjects();
    ASSERT_EQ(SetUpSteam(""), 1);
    ShutdownGlobalObjects();
    EXPECT_EQ(steamReady, 0);
    EXPECT_EQ(steamAtArchiveEnd, 0) << "Steam was still up when the archive closed";
}

TEST_F(SteamLayer, DamagedAchievementFileKeepsOnlyWhatItNames) {
    {
        std::ofstream out(folder_ + "/steam_achievements.txt");
        // Only a known name followed by 1 sets a row: ACH02, and ACH07 despite its trailing word.
        // ACH04 0, ACH99, the garbage line and the control bytes set nothing.
        out << "ACH02 1\ngarbage line\nACH99 1\n\x01\x02\x03\nACH04 0\nACH07 1 extra\n";
    }
    ASSERT_EQ(SetUpSteam(""), 1);
    RunSteamCallbacks();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(achievementTable[i].achieved, (i == 1 || i == 6) ? 1 : 0) << i;
}

struct Counter {
    int calls = 0;
    // Adding the record's result shows both that the handler ran and which record it got.
    void On(UserStatsStored_t* r) { calls += r->result; }
};

TEST_F(SteamLayer, CallbacksUnregisterWhenDestroyedAndShutDownClearsEverything) {
    ASSERT_EQ(SetUpSteam(""), 1);
    Counter counter;
    // A result of 5 makes each delivery add 5 to calls.
    UserStatsStored_t rec{kSteamLocalAppId, 5};
    {
        // Construction registers the callback under id 1102, the id the record is posted with.
        // Leaving the scope unregisters it, so the second post reaches nobody and calls stays 5.
        CCallback<Counter, UserStatsStored_t> cb(&counter, &Counter::On);
        EXPECT_EQ(cb.registrationFlags & CCallbackBase::kRegistered, CCallbackBase::kRegistered);
        EXPECT_EQ(cb.callbackId, 1102);
        PostSteamCallback(1102, &rec, sizeof rec);
        RunSteamCallbacks();
        EXPECT_EQ(counter.calls, 5);
    }
    PostSteamCallback(1102, &rec, sizeof rec);
    RunSteamCallbacks();
    EXPECT_EQ(counter.calls, 5);

    // Shutdown clears the ready flag, the achievements object and the stats interface. A pump or a
    // second shutdown afterwards does nothing.
    ShutDownSteam();
    EXPECT_EQ(steamReady, 0);
    EXPECT_EQ(steamAchievements, nullptr);
    EXPECT_EQ(SteamUserStats(), nullptr);
    RunSteamCallbacks(); // nothing to do, nothing breaks
    ShutDownSteam();
}

// EndFrame delivers callbacks only after InstallSoundHooks has set the frame hooks, and the same
// call sets startupHooks.resetSoundSlots. Both are reset at the end so later tests start unhooked.
TEST_F(SteamLayer, TheFrameLoopPumpsTheCallbacksOnceHooked) {
    ResetEngineForTest();
    ASSERT_EQ(SetUpSteam(""), 1);
    EndFrame(0); // not hooked yet: nothing delivered
    EXPECT_EQ(steamAchievements->statsReceived, 0);
    InstallSoundHooks();
    EndFrame(0);
    EXPECT_EQ(steamAchievements->statsReceived, 1);
    EXPECT_EQ(startupHooks.resetSoundSlots, &InitSoundSlots);
    frameHooks = FrameHooks{};
    startupHooks.resetSoundSlots = nullptr;
}

TEST_F(SteamLayer, WarningsGoToTheDebugOutput) {
    // SteamWarningHook passes its text to the debug output unchanged.
    SteamWarningHook(1, "careful\n");
    EXPECT_EQ(debugText, "careful\n");
}

} // namespace

namespace {

// With no box hook, a failed start goes to the platform's message box, which the headless layer
// records. HeadlessReset empties that record first, and both boxes carry the same caption the hook
// checks.
TEST_F(SteamLayer, WithoutAHookTheFailureIsARealMessageBox) {
    SetSteamMessageBoxHook(nullptr);
    HeadlessReset();
    SteamLocalSwitches init;
    init.failInit = true;
    SetSteamLocalSwitches(init);
    EXPECT_EQ(SetUpSteam(""), 0);
    const auto shown = HeadlessMessageBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "ERR : Steam INIT");
    EXPECT_EQ(shown[0].caption, "MorvelGrisk3");
    EXPECT_EQ(shown[1].text, "Steam Error");
    EXPECT_EQ(shown[1].caption, "MorvelGrisk3");
}

} // namespace
