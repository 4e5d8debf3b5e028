// Steam: start-up, achievements and the per-frame callback pump.
//
// There is no Steam client on this platform, so the calls the game makes go
// to a small local stand-in kept in this file: start-up and log-on succeed,
// statistics requests are answered through the callback pump only (never
// inside the request), and achievements are kept in a small file beside the
// executable. Switches let tests make each step fail.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 when Steam is up, 0 after the failure box has been shown.
int SetUpSteam(const char* commandLine);

// ---- Callback records --------------------------------------------------------

constexpr int kResultOk = 1;
constexpr int kResultFail = 2;

struct UserStatsReceived_t {
    static constexpr int kCallbackId = 1101;
    uint64_t gameId;
    int32_t result;
    uint64_t userId;
};

struct UserStatsStored_t {
    static constexpr int kCallbackId = 1102;
    uint64_t gameId;
    int32_t result;
};

struct UserAchievementStored_t {
    static constexpr int kCallbackId = 1103;
    uint64_t gameId;
    uint8_t groupAchievement;
    char achievementName[128];
    uint32_t currentProgress;
    uint32_t maxProgress;
};

// A registered callback: its layout follows the pump's needs (what to call,
// for which record id, whether it is registered).
class CCallbackBase {
  public:
    static constexpr uint8_t kRegistered = 0x01;
    virtual ~CCallbackBase() = default;
    virtual void Run(void* record) = 0;
    uint8_t registrationFlags = 0;
    int callbackId = 0;
};

void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);

// A callback bound to a member function of an object; registered when made,
// unregistered when destroyed.
template <class T, class Record> class CCallback : public CCallbackBase {
  public:
    using Func = void (T::*)(Record*);
    CCallback(T* object, Func func) : object_(object), func_(func) {
        SteamAPI_RegisterCallback(this, Record::kCallbackId);
    }
    ~CCallback() override {
        if (registrationFlags & kRegistered) SteamAPI_UnregisterCallback(this);
    }
    CCallback(const CCallback&) = delete;
    CCallback& operator=(const CCallback&) = delete;
    void Run(void* record) override { (object_->*func_)(static_cast<Record*>(record)); }

  private:
    T* object_;
    Func func_;
};

// ---- The Steam calls ---------------------------------------------------------

using SteamWarningHookFunc = void (*)(int severity, const char* text);

bool SteamAPI_Init();
void SteamAPI_Shutdown();
// Delivers the queued callback records, on the calling thread.
void SteamAPI_RunCallbacks();
void SteamAPI_SetMiniDumpComment(const char* comment);
void SteamAPI_WriteMiniDump(uint32_t exceptionCode, void* exceptionInfo, uint32_t buildId);

class CSteamClientApi {
  public:
    void SetWarningMessageHook(SteamWarningHookFunc hook);
};
class CSteamUserApi {
  public:
    bool BLoggedOn();
    uint64_t GetSteamID();
};
class CSteamUserStatsApi {
  public:
    // Queues a UserStatsReceived_t for the pump; false when not sent.
    bool RequestCurrentStats();
    // False for an unknown name or before the statistics have arrived.
    bool GetAchievement(const char* name, bool* achieved);
    // "name" or "desc"; "" for anything unknown.
    const char* GetAchievementDisplayAttribute(const char* name, const char* key);
    bool SetAchievement(const char* name);
    // Writes the achievements and queues the stored callbacks; false and
    // nothing written when the store fails.
    bool StoreStats();
};
class CSteamUtilsApi {
  public:
    uint32_t GetAppID();
};
class CSteamControllerApi {
  public:
    bool Init(const char* configPath);
    bool Shutdown();
};

// Null while Steam is not running.
CSteamClientApi* SteamClient();
CSteamUserApi* SteamUser();
CSteamUserStatsApi* SteamUserStats();
CSteamUtilsApi* SteamUtils();
CSteamControllerApi* SteamController();

// ---- The local stand-in's controls -------------------------------------------

struct SteamLocalSwitches {
    bool failInit = false;
    bool notLoggedOn = false;
    bool failController = false;
    bool failRequestStats = false; // RequestCurrentStats returns false
    int statsReceivedResult = kResultOk;
    bool failStore = false; // StoreStats returns false, writes nothing
};
void SetSteamLocalSwitches(const SteamLocalSwitches& switches);
// Folder of the achievements file (the executable's folder unless set).
void SetSteamLocalFolder(const char* folder);
// The application id the stand-in reports.
constexpr uint32_t kSteamLocalAppId = 1234560;
// Queues a raw callback record, as another game's or a damaged one would be.
void PostSteamCallback(int callbackId, const void* record, size_t size);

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
// Crash-dump writer: a comment, then the dump.
void WriteSteamMiniDump(uint32_t exceptionCode, void* exceptionPointers);
// Steam's warnings go to the debug output.
void SteamWarningHook(int severity, const char* text);
// Called once a frame by the frame loop: runs the callbacks while Steam is up.
void RunSteamCallbacks();
// Shuts Steam down and frees the achievements object (also done at exit).
void ShutDownSteam();

// Message boxes and debug output go through hooks so tests can watch them.
// By default boxes are the engine's system message boxes and debug output
// goes to standard error when MG_DEBUG_OUTPUT is set.
using SteamMessageBoxFunc = void (*)(const char* text, const char* caption);
using SteamDebugOutputFunc = void (*)(const char* text);
void SetSteamMessageBoxHook(SteamMessageBoxFunc hook);
void SetSteamDebugOutputHook(SteamDebugOutputFunc hook);
