// Set-up of the campaign screens' tests: the UI over the built data set with the English texts,
// a fresh game state, a folder of its own for save files, and the scripts that answer the
// screens' pages and dialogs.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "army/field/field_state.h"
#include "army/game_state.h"
#include "army/session_state.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/steam.h"
#include "engine/app/user_paths.h"
#include "engine/data/text_lines.h"
#include "engine/platform/headless.h"
#include "engine/platform/steam_api.h"
#include "engine/ui/modal_contract.h"
#include "screens/army/army_screen_state.h"
#include "screens/campaign/messages.h"
#include "screens/scene_redraw.h"

namespace camptest {

namespace fs = std::filesystem;

// Steam's local stand-in started over `folder`, with no failures switched on; its statistics have
// arrived.
inline void StartLocalSteam(const fs::path& folder) {
    SetSteamLocalFolder(folder.c_str());
    SetSteamLocalSwitches({});
    ASSERT_EQ(SetUpSteam(""), 1);
    RunSteamCallbacks();
}

// Steam shut down, its switches cleared and its folder forgotten.
inline void StopLocalSteam() {
    ShutDownSteam();
    SetSteamLocalSwitches({});
    SetSteamLocalFolder(nullptr);
}

// Each text the message primitives showed, as "m642", "p220", "h2".
inline std::vector<std::string>& Shown() {
    static std::vector<std::string> shown;
    return shown;
}

inline void TraceShown(char kind, int id) {
    Shown().push_back(std::string(1, kind) + std::to_string(id));
}

// Enter pressed and let go every 40 pumps: answers every page, message and first button in turn.
inline std::string EnterPulses(int count = 150, int first = 10) {
    std::string s;
    const int base = int(HeadlessPumpCount());
    for (int i = 0; i < count; ++i) {
        const int at = base + first + 40 * i;
        s += "@" + std::to_string(at) + " key enter down\n@" + std::to_string(at + 3) + " key enter up\n";
    }
    return s;
}

inline void ResetCampaign() {
    uitest::ResetUi();
    ASSERT_EQ(LoadLanguage("DATA3\\lang_eng.lang"), 0);
    if (!sceneSurfaces[0].pixels) {
        ASSERT_EQ(sceneSurfaces[0].Alloc(960, 540), 0);
    }
    std::memset(&gameState, 0, sizeof gameState);
    gameState.sceneMode = kSceneTitle;
    backdropView = SurfaceView{};
    campaignFlags = 0;
    hintFlags = 0;
    pendingBaseMessage = 0;
    versusState.flags = 0;
    ClearArmyScreenState();
    Shown().clear();
    messageTraceHook = TraceShown;
}

// A folder of its own for the files a test writes (saves, the CSV, Steam's file).
class TempExeFolder {
  public:
    explicit TempExeFolder(const std::string& name) {
        // The process id keeps test programs that run at once (ctest -j, other checkouts) apart.
        path_ = fs::temp_directory_path() / ("mg_campaign_" + name + "_" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
        EXPECT_EQ(SetExeFolder(path_.c_str()), 0);
    }
    ~TempExeFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

} // namespace camptest
