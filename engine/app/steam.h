// The game's Steam layer: start-up, achievements and the per-frame callback pump, on the
// Steam calls of the platform layer (a local stand-in, engine/platform/steam_api.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/platform/steam_api.h"

// 1 when Steam is up, 0 after the failure box has been shown.
int SetUpSteam(const char* commandLine);

// ---- The game's Steam layer --------------------------------------------------

struct AchievementRow {
    int32_t id;
    const char* apiName;
    char name[128];
    char desc[256];
    uint8_t achieved;
    int32_t icon;
};
constexpr int kAchievementCount = 16;
static_assert(kAchievementCount == kSteamLocalAchievementCount, "one row per achievement Steam knows");
extern AchievementRow achievementTable[kAchievementCount];

class CSteamAchievements {
  public:
    CSteamAchievements(AchievementRow* table, int rowCount);
    void OnUserStatsReceived(UserStatsReceived_t* record);
    void OnUserStatsStored(UserStatsStored_t* record);
    void OnAchievementStored(UserAchievementStored_t* record);

    uint64_t gameId;
    AchievementRow* table;
    int32_t rowCount;
    uint8_t statsReceived = 0;
    CCallback<CSteamAchievements, UserStatsReceived_t> userStatsReceived;
    CCallback<CSteamAchievements, UserStatsStored_t> userStatsStored;
    CCallback<CSteamAchievements, UserAchievementStored_t> achievementStored;
};

extern uint8_t steamReady;
extern uint64_t steamUserId;
extern CSteamAchievements* steamAchievements;

// 0 success, 1 failure (after the "ERR : Steam INIT" box when Steam itself
// would not start).
int StartSteam(const char* commandLine);
// Steam's warnings go to the debug output.
void SteamWarningHook(int severity, const char* text);
// Called once a frame by the frame loop: runs the callbacks while Steam is up.
void RunSteamCallbacks();
// Shuts Steam down and frees the achievements object. The program's shut-down runs it as the
// destroy step of the kRankSteam global object, so Steam goes down before what started
// earlier (the archive, the display).
void ShutDownSteam();

// Message boxes and debug output go through hooks so tests can watch them.
// By default boxes are the engine's system message boxes and debug output
// goes to standard error when MG_DEBUG_OUTPUT is set.
using SteamMessageBoxFunc = void (*)(const char* text, const char* caption);
using SteamDebugOutputFunc = void (*)(const char* text);
void SetSteamMessageBoxHook(SteamMessageBoxFunc hook);
void SetSteamDebugOutputHook(SteamDebugOutputFunc hook);
