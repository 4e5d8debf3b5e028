// The local Steam stand-in.
#include "engine/platform/steam_api.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/atomic_file.h"
#include "engine/platform/platform.h"
#include "engine/platform/regular_file.h"

namespace {

// Both flags start equal after a load. SetAchievement raises only achieved, and StoreStats posts a
// UserAchievementStored_t for each entry where achieved is true and stored is still false.
struct LocalAchievement {
    // Points into kApiNames, which outlives every entry, so the name is never copied or freed.
    const char* apiName;
    bool stored = false;   // as kept in the file
    bool achieved = false; // as set in this session
};

// The bytes are a copy of the posted record, so the poster's object may go away before
// SteamAPI_RunCallbacks delivers it by id.
struct PendingCallback {
    int id;
    std::vector<uint8_t> record;
};

// Every call below takes mutex before touching these members. The accessors such as SteamClient()
// read only running, which is atomic for that reason.
struct LocalSteam {
    std::recursive_mutex mutex;
    std::atomic<bool> running{false};
    // Set only by a RequestCurrentStats whose result is kResultOk, and cleared by Init and
    // Shutdown. GetAchievement, SetAchievement, the display attributes and StoreStats all fail
    // while it is false.
    bool statsLoaded = false;
    SteamLocalSwitches switches;
    std::string folder;
    SteamWarningHookFunc warningHook = nullptr;
    std::vector<LocalAchievement> achievements;
    std::vector<PendingCallback> pending;
    // Not owned; each callback appears at most once, and a CCallback removes itself when
    // destroyed.
    std::vector<CCallbackBase*> registered;
    std::string attribute; // the last display attribute handed out
    bool controllerUp = false;
};

const char* const kApiNames[kSteamLocalAchievementCount] = {
    "ACH01", "ACH02", "ACH03", "ACH04", "ACH05", "ACH06", "ACH07", "ACH08",
    "ACH09", "ACH10", "ACH11", "ACH12", "ACH13", "ACH14", "ACH15", "ACH16"};
// The fixed id that GetSteamID and UserStatsReceived_t report for the logged-on user.
constexpr uint64_t kLocalUserId = 0x0110000100000001ull;
constexpr const char* kAchievementFile = "steam_achievements.txt";
// The size limit handed to ReadRegularFile; any failure it reports makes the load fail.
constexpr size_t kAchievementFileLimit = 64 * 1024;

// Kept alive to the very end, so a shut-down at any point of the program's end finds it.
LocalSteam& Local() {
    // A function-local static is built once even with concurrent first callers. The object is
    // never deleted, so no destruction order among statics can remove it.
    static LocalSteam* local = new LocalSteam;
    return *local;
}

// Beside the executable unless tests chose a folder.
std::string AchievementPath(LocalSteam& s) {
    // For example, folder "tmp" gives "tmp/steam_achievements.txt", and an executable at
    // "/opt/g/bin/game" gives "/opt/g/bin/steam_achievements.txt".
    if (!s.folder.empty()) return s.folder + "/" + kAchievementFile;
    const std::string exe = PlatformExecutablePath();
    // Only '/' is searched; with none found, the bare file name is used and resolves against the
    // current directory.
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(kAchievementFile)
                                      : exe.substr(0, slash + 1) + kAchievementFile;
}

// Exact, case-sensitive match over the known names; a null or unknown name yields nullptr, which
// every caller treats as failure.
LocalAchievement* FindAchievement(LocalSteam& s, const char* name) {
    if (!name) return nullptr;
    for (auto& a : s.achievements)
        if (std::strcmp(a.apiName, name) == 0) return &a;
    return nullptr;
}

// Reads "ACHnn 0|1" lines; lines naming no known achievement are skipped. The file is the
// user's: only a plain file of a sensible size is read.
bool LoadAchievementFile(LocalSteam& s) {
    // Clearing first means a failed read never keeps flags from an earlier session, and names
    // missing from the file stay unachieved.
    for (auto& a : s.achievements)
        a.stored = a.achieved = false;
    std::string text;
    if (ReadRegularFile(AchievementPath(s), kAchievementFileLimit, text) != 0)
        return errno == ENOENT; // no file yet: nothing achieved
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        int value = 0;
        // Lines without a name and then an integer are skipped, and trailing fields are ignored; a
        // later line for the same name overrides an earlier one.
        if (!(fields >> name >> value)) continue;
        // Only exactly 1 counts: "ACH03 1" sets ACH03, while "ACH03 2" leaves it unachieved.
        if (LocalAchievement* a = FindAchievement(s, name.c_str())) a->stored = a->achieved = value == 1;
    }
    return true;
}

// Writes every achievement to a temporary file and renames it over the old
// one, so a failed write leaves the stored achievements as they were.
bool SaveAchievementFile(LocalSteam& s) {
    std::string path = AchievementPath(s);
    if (path.empty()) return false;
    std::string text;
    // Writes the session flag for every known achievement in kApiNames order, for example "ACH01
    // 1\nACH02 0\n...", so unknown names read from the old file are not carried over.
    for (const auto& a : s.achievements)
        text += std::string(a.apiName) + (a.achieved ? " 1\n" : " 0\n");
    return WriteFileAtomically(path.c_str(), text.data(), text.size()) == 0;
}

// The caller must hold mutex. The memcpy relies on Record being a plain struct, as the three
// callback records are.
template <class Record> void Post(LocalSteam& s, const Record& record) {
    PendingCallback p{Record::kCallbackId, std::vector<uint8_t>(sizeof(Record))};
    std::memcpy(p.record.data(), &record, sizeof(Record));
    s.pending.push_back(std::move(p));
}

// Hold no state of their own: every method reads Local(), so the accessors hand out these same
// objects across Init and Shutdown cycles.
CSteamClientApi clientApi;
CSteamUserApi userApi;
CSteamUserStatsApi userStatsApi;
CSteamUtilsApi utilsApi;
CSteamControllerApi controllerApi;

} // namespace

// Rebuilds the achievement list with both flags false and drops queued records, so nothing from a
// previous session is delivered. Registered callbacks, switches and the folder carry over.
bool SteamAPI_Init() {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    // With failInit set, nothing changes, not even running.
    if (s.switches.failInit) return false;
    s.running = true;
    s.statsLoaded = false;
    s.achievements.clear();
    for (const char* name : kApiNames)
        s.achievements.push_back({name});
    s.pending.clear();
    return true;
}

// Registered callbacks survive; achievement calls fail until the next Init and a successful
// RequestCurrentStats.
void SteamAPI_Shutdown() {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    s.running = false;
    s.statsLoaded = false;
    s.pending.clear();
    s.warningHook = nullptr;
}

void SteamAPI_RegisterCallback(CCallbackBase* callback, int callbackId) {
    if (!callback) return;
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    callback->callbackId = callbackId;
    callback->registrationFlags |= CCallbackBase::kRegistered;
    // Registering again only updates the id, so a callback never runs twice for one record.
    if (std::find(s.registered.begin(), s.registered.end(), callback) == s.registered.end())
        s.registered.push_back(callback);
}

void SteamAPI_UnregisterCallback(CCallbackBase* callback) {
    if (!callback) return;
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    s.registered.erase(std::remove(s.registered.begin(), s.registered.end(), callback), s.registered.end());
    // An unknown callback just loses its flag; erase-remove above found nothing to drop.
    callback->registrationFlags &= uint8_t(~CCallbackBase::kRegistered);
}

void SteamAPI_RunCallbacks() {
    LocalSteam& s = Local();
    std::vector<PendingCallback> batch;
    {
        std::lock_guard lock(s.mutex);
        // While not running, records stay queued, although the next Init clears them.
        if (!s.running) return;
        // Taking the whole queue under the lock means records posted by handlers during this pass
        // wait for the next call. The lock is also not held while Run executes.
        batch.swap(s.pending);
    }
    for (auto& p : batch) {
        // A callback may unregister callbacks, so look each one up afresh.
        std::vector<CCallbackBase*> targets;
        {
            std::lock_guard lock(s.mutex);
            for (CCallbackBase* c : s.registered)
                if (c->callbackId == p.id) targets.push_back(c);
        }
        for (CCallbackBase* c : targets) {
            bool still;
            {
                std::lock_guard lock(s.mutex);
                // Example: A and B both wait for 1101, and A's handler unregisters B; B is then
                // skipped for this record.
                still = std::find(s.registered.begin(), s.registered.end(), c) != s.registered.end();
            }
            if (still) c->Run(p.record.data());
        }
    }
}

void CSteamClientApi::SetWarningMessageHook(SteamWarningHookFunc hook) {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    s.warningHook = hook;
}

bool CSteamUserApi::BLoggedOn() {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    // The notLoggedOn switch makes the user look logged off even while running.
    return s.running && !s.switches.notLoggedOn;
}

uint64_t CSteamUserApi::GetSteamID() {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    return s.running && !s.switches.notLoggedOn ? kLocalUserId : 0;
}

bool CSteamUserStatsApi::RequestCurrentStats() {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    // Returning true means only that a record was queued; the outcome arrives as
    // UserStatsReceived_t on a later SteamAPI_RunCallbacks.
    if (!s.running || s.switches.notLoggedOn || s.switches.failRequestStats) return false;
    int result = s.switches.statsReceivedResult;
    // The file is read only when the switch asks for success, so a forced failure result leaves
    // the file untouched. A read failure turns a requested kResultOk into kResultFail.
    if (result == kResultOk && !LoadAchievementFile(s)) result = kResultFail;
    s.statsLoaded = result == kResultOk;
    Post(s, UserStatsReceived_t{kSteamLocalAppId, result, kLocalUserId});
    return true;
}

bool CSteamUserStatsApi::GetAchievement(const char* name, bool* achieved) {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    LocalAchievement* a = s.running && s.statsLoaded ? FindAchievement(s, name) : nullptr;
    if (!a) return false;
    // A null achieved pointer still reports whether the name is known.
    if (achieved) *achieved = a->achieved;
    return true;
}

const char* CSteamUserStatsApi::GetAchievementDisplayAttribute(const char* name, const char* key) {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    LocalAchievement* a = s.running && s.statsLoaded ? FindAchievement(s, name) : nullptr;
    // Cleared first, so an unknown name or key returns "". The pointer stays valid only until the
    // next call, which reuses this string.
    s.attribute.clear();
    if (a && key) {
        // The number comes from the position: ACH05 sits at index 4, giving "Treasure Mission 5".
        int number = int(a - s.achievements.data()) + 1;
        if (std::strcmp(key, "name") == 0)
            s.attribute = "Treasure Mission " + std::to_string(number);
        else if (std::strcmp(key, "desc") == 0)
            s.attribute = "Complete treasure mission " + std::to_string(number) + ".";
    }
    return s.attribute.c_str();
}

bool CSteamUserStatsApi::SetAchievement(const char* name) {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    LocalAchievement* a = s.running && s.statsLoaded ? FindAchievement(s, name) : nullptr;
    if (!a) return false;
    // Only the session flag changes; nothing reaches the file until StoreStats.
    a->achieved = true;
    return true;
}

bool CSteamUserStatsApi::StoreStats() {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    // The file is written before any record is posted, so a failed write posts nothing and leaves
    // the stored flags unchanged. A later StoreStats then reports the same achievements.
    if (!s.running || !s.statsLoaded || s.switches.failStore || !SaveAchievementFile(s)) return false;
    // UserStatsStored_t goes first, then one UserAchievementStored_t per newly achieved entry, in
    // kApiNames order.
    Post(s, UserStatsStored_t{kSteamLocalAppId, kResultOk});
    for (auto& a : s.achievements) {
        if (a.achieved && !a.stored) {
            UserAchievementStored_t r{};
            r.gameId = kSteamLocalAppId;
            // snprintf keeps the name within the 128-byte field, terminated.
            std::snprintf(r.achievementName, sizeof r.achievementName, "%s", a.apiName);
            Post(s, r);
        }
        // Afterwards stored equals achieved everywhere, so a second StoreStats with no new
        // SetAchievement posts only UserStatsStored_t.
        a.stored = a.achieved;
    }
    return true;
}

uint32_t CSteamUtilsApi::GetAppID() {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    return s.running ? kSteamLocalAppId : 0;
}

bool CSteamControllerApi::Init(const char* configPath) {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    // Only the presence of configPath is checked; its contents are not read here.
    if (!s.running || !configPath || s.switches.failController) return false;
    s.controllerUp = true;
    return true;
}

bool CSteamControllerApi::Shutdown() {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    // Returns whether it was up, so a second call returns false. SteamAPI_Shutdown leaves
    // controllerUp as it is.
    bool was = s.controllerUp;
    s.controllerUp = false;
    return was;
}

CSteamClientApi* SteamClient() {
    // Reads the atomic without the lock. The returned object is static, and each of its methods
    // checks running again.
    return Local().running ? &clientApi : nullptr;
}
CSteamUserApi* SteamUser() {
    return Local().running ? &userApi : nullptr;
}
CSteamUserStatsApi* SteamUserStats() {
    return Local().running ? &userStatsApi : nullptr;
}
CSteamUtilsApi* SteamUtils() {
    return Local().running ? &utilsApi : nullptr;
}
CSteamControllerApi* SteamController() {
    return Local().running ? &controllerApi : nullptr;
}

void SetSteamLocalSwitches(const SteamLocalSwitches& switches) {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    // Copied whole; the switches apply from the next call on and survive Init and Shutdown.
    s.switches = switches;
}

void SetSteamLocalFolder(const char* folder) {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    // Null maps to empty, which sends AchievementPath back to the executable's folder.
    s.folder = folder ? folder : "";
}

void PostSteamCallback(int callbackId, const void* record, size_t size) {
    LocalSteam& s = Local();
    std::lock_guard lock(s.mutex);
    PendingCallback p{callbackId, std::vector<uint8_t>(size)};
    // For a size of 0, the copy is skipped, so record may then be null.
    if (size) std::memcpy(p.record.data(), record, size);
    s.pending.push_back(std::move(p));
}
