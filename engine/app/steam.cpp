// The game's Steam layer.
#include "engine/app/steam.h"

#include "engine/app/system_message.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

// steamReady gates the later Steam calls here; steamAchievements is made by SetUpSteam and deleted
// by ShutDownSteam.
uint8_t steamReady = 0;
uint64_t steamUserId = 0;
CSteamAchievements* steamAchievements = nullptr;

// Rows are looked up by their API names, so these must be the names the achievements are
// registered under ("ACH01" for mission 0 .. "ACH16" for mission 15), the same names the
// treasure missions set; plain numbers would find none of them.
AchievementRow achievementTable[kAchievementCount] = {
    {0, "ACH01", "", "", 0, 0},  {1, "ACH02", "", "", 0, 0},  {2, "ACH03", "", "", 0, 0},
    {3, "ACH04", "", "", 0, 0},  {4, "ACH05", "", "", 0, 0},  {5, "ACH06", "", "", 0, 0},
    {6, "ACH07", "", "", 0, 0},  {7, "ACH08", "", "", 0, 0},  {8, "ACH09", "", "", 0, 0},
    {9, "ACH10", "", "", 0, 0},  {10, "ACH11", "", "", 0, 0}, {11, "ACH12", "", "", 0, 0},
    {12, "ACH13", "", "", 0, 0}, {13, "ACH14", "", "", 0, 0}, {14, "ACH15", "", "", 0, 0},
    {15, "ACH16", "", "", 0, 0},
};

namespace {

// The failure boxes are real message boxes (the platform layer also logs them when headless).
void DefaultMessageBox(const char* text, const char* caption) {
    SystemMessageBox(0, text, caption);
}

void DefaultDebugOutput(const char* text) {
    // The variable is read once, on the first call, and any value, even an empty one, turns output
    // on.
    static const bool enabled = std::getenv("MG_DEBUG_OUTPUT") != nullptr;
    if (enabled) std::fputs(text, stderr);
}

// The hooks sit in atomics, so a store on one thread and a load on another do not race.
std::atomic<SteamMessageBoxFunc> messageBoxHook{DefaultMessageBox};
std::atomic<SteamDebugOutputFunc> debugOutputHook{DefaultDebugOutput};

void ShowBox(const char* text) {
    messageBoxHook.load()(text, "MorvelGrisk3");
}

// The text is formatted into 512 bytes; longer messages are cut off and still end with a null.
void DebugOutput(const char* format, ...) {
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    debugOutputHook.load()(buf);
}

} // namespace

void SetSteamMessageBoxHook(SteamMessageBoxFunc hook) {
    // A null hook restores the default, so a load never finds null.
    messageBoxHook.store(hook ? hook : DefaultMessageBox);
}
void SetSteamDebugOutputHook(SteamDebugOutputFunc hook) {
    debugOutputHook.store(hook ? hook : DefaultDebugOutput);
}

// gameId is the app id, or 0 when SteamUtils is missing. The three callback members bind to this
// object's handlers, and each handler drops records for other game ids.
CSteamAchievements::CSteamAchievements(AchievementRow* rows, int count)
    : gameId(SteamUtils() ? uint64_t(SteamUtils()->GetAppID()) : 0), table(rows), rowCount(count),
      userStatsReceived(this, &CSteamAchievements::OnUserStatsReceived),
      userStatsStored(this, &CSteamAchievements::OnUserStatsStored),
      achievementStored(this, &CSteamAchievements::OnAchievementStored) {}

void CSteamAchievements::OnUserStatsReceived(UserStatsReceived_t* record) {
    if (!record || record->gameId != gameId) return;
    // A failed request is only logged; statsReceived stays as it was and the rows keep their old
    // values.
    if (record->result != kResultOk) {
        DebugOutput("RequestStats - failed, %d\n", record->result);
        return;
    }
    DebugOutput("Received stats and achievements from Steam\n");
    statsReceived = 1;
    CSteamUserStatsApi* stats = SteamUserStats();
    if (!stats) return;
    for (int i = 0; i < rowCount; ++i) {
        AchievementRow& row = table[i];
        bool achieved = false;
        // achieved changes only when the lookup succeeds; name and desc are cut to fit their
        // buffers through %s.
        if (stats->GetAchievement(row.apiName, &achieved)) row.achieved = achieved ? 1 : 0;
        std::snprintf(row.name, sizeof row.name, "%s",
                      stats->GetAchievementDisplayAttribute(row.apiName, "name"));
        std::snprintf(row.desc, sizeof row.desc, "%s",
                      stats->GetAchievementDisplayAttribute(row.apiName, "desc"));
    }
}

void CSteamAchievements::OnUserStatsStored(UserStatsStored_t* record) {
    if (!record || record->gameId != gameId) return;
    if (record->result == kResultOk)
        DebugOutput("Stored stats for Steam\n");
    else
        DebugOutput("StatsStored - failed, %d\n", record->result);
}

void CSteamAchievements::OnAchievementStored(UserAchievementStored_t* record) {
    if (!record || record->gameId != gameId) return;
    DebugOutput("Stored Achievement for Steam\n");
}

int StartSteam(const char*) {
    if (!SteamAPI_Init()) {
        ShowBox("ERR : Steam INIT");
        return 1;
    }
    // The warning hook routes Steam's warnings into the debug output.
    SteamClient()->SetWarningMessageHook(SteamWarningHook);
    // A half-started Steam is shut down again rather than left running
    // without anyone to stop it.
    if (!SteamUser()->BLoggedOn()) {
        SteamAPI_Shutdown();
        return 1;
    }
    char cwd[1024];
    // A failed getcwd leaves an empty folder, so the file is looked for at /controller.vdf.
    if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    std::string path = std::string(cwd) + "/controller.vdf";
    // The controller file comes from the working folder, not from exeDir.
    if (!SteamController()->Init(path.c_str())) {
        SteamAPI_Shutdown();
        return 1;
    }
    return 0;
}

int SetUpSteam(const char* commandLine) {
    // Returns 1 both when Steam is already up and after a successful start. It returns 0 only on
    // failure, after a second box when init itself failed.
    if (steamReady) return 1;
    // There are no structured exceptions to translate here, so no crash-dump writer is
    // installed: crashes leave the usual core dump.
    if (StartSteam(commandLine) != 0) {
        ShowBox("Steam Error");
        return 0;
    }
    steamReady = 1;
    steamAchievements = new CSteamAchievements(achievementTable, kAchievementCount);
    // Stats are requested only for a logged-on user, and the reply arrives through
    // OnUserStatsReceived when the callbacks run.
    if (SteamUserStats() && SteamUser() && SteamUser()->BLoggedOn()) SteamUserStats()->RequestCurrentStats();
    steamUserId = SteamUser()->GetSteamID();
    return 1;
}

void SteamWarningHook(int, const char* text) {
    // The severity is ignored, and a null text becomes empty.
    debugOutputHook.load()(text ? text : "");
}

void RunSteamCallbacks() {
    // Before Steam is ready this does nothing.
    if (steamReady) SteamAPI_RunCallbacks();
}

void ShutDownSteam() {
    // The controller shuts down before the API, and clearing steamReady makes a second call return
    // at once.
    if (!steamReady) return;
    if (CSteamControllerApi* c = SteamController()) c->Shutdown();
    SteamAPI_Shutdown();
    steamReady = 0;
    if (steamAchievements) {
        delete steamAchievements; // its callbacks unregister themselves
        steamAchievements = nullptr;
    }
}
