// The local stand-in for the Steam client the game talks to. There is no Steam client on this
// platform, so these calls go to a small local service: start-up and log-on succeed, statistics
// requests are answered through the callback pump only (never inside the request), and
// achievements are kept in a small file beside the executable. Switches let tests make each
// step fail.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The achievements the stand-in knows, "ACH01" .. "ACH16".
constexpr int kSteamLocalAchievementCount = 16;

struct SteamLocalSwitches {
    bool failInit = false;
    bool notLoggedOn = false;
    bool failController = false;
    bool failRequestStats = false; // RequestCurrentStats returns false
    int statsReceivedResult = kResultOk;
    bool failStore = false; // StoreStats returns false, writes nothing
};
void SetSteamLocalSwitches(const SteamLocalSwitches& switches);
// Folder of the achievements file (the executable's folder unless set; null goes back to that).
void SetSteamLocalFolder(const char* folder);
// The application id the stand-in reports.
constexpr uint32_t kSteamLocalAppId = 1234560;
// Queues a raw callback record, as another game's or a damaged one would be.
void PostSteamCallback(int callbackId, const void* record, size_t size);
