/*
 * Runs the program from entry to exit and keeps the rank-ordered list of global objects. WinMain
 * finds the executable folder, points the archive at its dt folder, makes the global objects,
 * starts Steam, asks for full screen or window and opens the kit. It then runs StartUp, loads
 * options and system data, and loops RunGameLoop and EndFrame until either returns -1. Shut-down
 * runs the exit hook once, stops the workers, ends the kit and destroys the global objects in
 * reverse rank order. Start-up steps are hooks the game fills, and null ones are skipped.
 */
#include "engine/app/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/clocks.h"
#include "engine/data/data_message.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/input.h"
#include "engine/app/mouse_cursor.h"
#include "engine/data/le7_archive.h"
#include "engine/platform/platform.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/app/steam.h"
#include "engine/app/system_message.h"
#include "engine/app/user_paths.h"

StartupHooks startupHooks;

namespace {

// The made flag lets InitGlobalObjects and ShutdownGlobalObjects each be called again without
// running a step twice.
struct GlobalObject {
    int rank;
    void (*make)();
    void (*destroy)();
    bool made;
};

std::vector<GlobalObject>& GlobalObjects() {
    // The list is built on the first call, so it exists whenever RegisterGlobalObject is first
    // reached.
    static std::vector<GlobalObject> list;
    return list;
}

void ResetEngineFlags() {
    appFlags = 0;
    // Only the low four input flag bits are cleared; the upper four are kept.
    inputState.inputFlags &= uint8_t(~0x0f);
}
void ResetDisplayFlags() {
    displayFlags = 0;
}

// The data layer's failures shown as system message boxes.
void ShowDataMessageBox(DataMessageKind kind, const char* caption, const char* text) {
    // ArchiveStop failures pass 0x20 as the first argument and all others pass 0; the text and
    // caption are reordered to match SystemMessageBox.
    SystemMessageBox(kind == DataMessageKind::ArchiveStop ? 0x20 : 0, text, caption);
}

const char kLowMemoryText[] =
    "Warning: low memory!\n\n"
    "\x95\xa8\x97\x9d\x83\x81\x83\x82\x83\x8a\x82\xaa\x8f\xad\x82\xc8\x82\xa2\x88\xd7"
    "\x81\x41\x83\x51\x81\x5b\x83\x80\x82\xaa\x90\xb3\x8f\xed\x82\xc9\x93\xae\x8d\xec"
    "\x82\xb5\x82\xc8\x82\xa2\x89\xc2\x94\x5c\x90\xab\x82\xaa\x82\xa0\x82\xe8\x82\xdc"
    "\x82\xb7\x81\x49\n\x82\xb2\x92\x8d\x88\xd3\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42";

} // namespace

void RegisterGlobalObject(int rank, void (*make)(), void (*destroy)()) {
    auto& list = GlobalObjects();
    GlobalObject o{rank, make, destroy, false};
    // upper_bound inserts after any equal rank, so equal ranks are made in registration order and
    // destroyed in reverse. Registering rank 30 beside 10, 30 and 40 puts it between the 30 and
    // the 40.
    auto at = std::upper_bound(list.begin(), list.end(), o,
                               [](const GlobalObject& a, const GlobalObject& b) { return a.rank < b.rank; });
    list.insert(at, o);
}

void InitGlobalObjects() {
    // The engine's three entries are registered once, however often this runs.
    static bool engineRegistered = false;
    if (!engineRegistered) {
        engineRegistered = true;
        RegisterGlobalObject(kRankArchive, ResetEngineFlags, nullptr);
        RegisterGlobalObject(kRankDisplay, ResetDisplayFlags, nullptr);
        // Steam starts after every other global object, so it goes down before them.
        RegisterGlobalObject(kRankSteam, nullptr, ShutDownSteam);
    }
    // Objects registered after an earlier call are made on the next one, and the list is already
    // sorted by rank.
    for (auto& o : GlobalObjects()) {
        if (o.made) continue;
        if (o.make) o.make();
        o.made = true;
    }
}

void ShutdownGlobalObjects() {
    auto& list = GlobalObjects();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!it->made) continue;
        // An entry whose make never ran is skipped, so its destroy step does not run either.
        it->made = false;
        if (it->destroy) it->destroy();
    }
}

bool LowPhysicalMemory() {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    char line[256];
    bool low = false;
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            // MemAvailable of 150000 kB is 153,600,000 bytes, which is at most 209,715,200, so
            // memory counts as low; a file with no such line leaves low false.
            low = kb * 1024ull <= kLowMemoryBytes;
            break;
        }
    }
    std::fclose(f);
    return low;
}

std::vector<std::string> MissingEngineHooks() {
    std::vector<std::string> missing;
    auto need = [&](bool set, const char* name) {
        if (!set) missing.emplace_back(name);
    };
    const StartupHooks& s = startupHooks;
    need(s.loadStartupData, "startupHooks.loadStartupData");
    need(s.drawLogo, "startupHooks.drawLogo");
    need(s.loadOptions, "startupHooks.loadOptions");
    need(s.loadSystemData, "startupHooks.loadSystemData");
    need(s.initRenderTables, "startupHooks.initRenderTables");
    need(s.setSceneMode, "startupHooks.setSceneMode");
    need(s.resetSoundSlots, "startupHooks.resetSoundSlots");
    need(s.stopFieldWorkers, "startupHooks.stopFieldWorkers");
    need(s.stopOnlineWorker, "startupHooks.stopOnlineWorker");
    // The game loop's names are spliced in at this point, which keeps the listed order.
    for (std::string& name : MissingGameLoopHooks(gameLoopHooks))
        missing.push_back(std::move(name));
    need(frameHooks.playSystemSound, "frameHooks.playSystemSound");
    need(frameHooks.runSteamCallbacks, "frameHooks.runSteamCallbacks");
    need(frameHooks.clearSceneCommand, "frameHooks.clearSceneCommand");
    need(cursorDrawHook, "cursorDrawHook");
    return missing;
}

void OnGameExit(int) {
    textInputEnabled = 0;
    ResetInputState(inputState);
    if (frameHooks.clearSceneCommand) frameHooks.clearSceneCommand();
}

int StartUp() {
    displayFlags = 0;
    SeedRand(randState, GetMilliseconds());
    SeedRand(randState2, GetMilliseconds());
    if (startupHooks.resetSoundSlots) startupHooks.resetSoundSlots();

    // The reset wipes any earlier kit handles and present hook before the size is set.
    screenBuffer = ScreenBuffer{};
    screenBuffer.width = kScreenWidth;
    screenBuffer.height = kScreenHeight;
    screenBuffer.pitch = kScreenPitch;
    screenBuffer.bitsPerPixel = 16;
    ClearScreen();
    displayFlags |= kDisplayPresents;
    ResetInputState(inputState);
    ResetGameTickClock();

    PumpMessages();
    // Only a -1 from the data load fails start-up; the logo is drawn and presented after it.
    if (startupHooks.loadStartupData && startupHooks.loadStartupData() == -1) return -1;
    if (startupHooks.drawLogo) startupHooks.drawLogo();
    PresentPaced();
    return 0;
}

int WinMain(const char* commandLine) {
    GetExeFolder();
    // exeDir must be filled first, since the archive folder is built from it.
    SetArchiveFolder(std::string(exeDir) + "/dt");
    SetDataMessageHook(ShowDataMessageBox);
    InitGlobalObjects();
    int result = 0;
    // SetUpSteam returns 0 when Steam could not start; the program then ends with 0 after undoing
    // the global objects.
    if (SetUpSteam(commandLine ? commandLine : "") == 0) {
        ShutdownGlobalObjects();
        return 0;
    }
    if (LowPhysicalMemory()) SystemMessageBox(0x80, kLowMemoryText, "MorvelGrisk3");

    RegisterScreenImage(screenPixels);
    ShowMouseCursor(1);
    BoxAnswer a = PlatformMessageBox("Full Screen?\n(NO = Window Mode)", "MorvelGrisk3 - Window Setting -",
                                     BoxButtons::YesNo, BoxIcon::Question);
    ShowMouseCursor(0);
    // Yes or Ok chooses full screen; ChangeWindowMode takes 0 for full screen and 1 for a window.
    fullScreen = (a == BoxAnswer::Yes || a == BoxAnswer::Ok) ? 1 : 0;
    ChangeWindowMode(fullScreen ? 0 : 1);
    SetWindowTitle("MorvelGrisk3");
    if (InitKit() == -1) {
        ShutdownGlobalObjects();
        return -1;
    }
    ShowMouseCursor(0);
    startMicroseconds = GetMicroseconds();

    if (StartUp() == -1) {
        // The game never ran, so the exit hook and the worker stops are skipped; but the window
        // and the audio the kit opened are still given back before the program ends.
        EndKit();
        ShutdownGlobalObjects();
        return -1;
    }

    if (startupHooks.setSceneMode) startupHooks.setSceneMode(kSceneTitle);
    if (startupHooks.loadOptions) startupHooks.loadOptions();
    framePeriodUs = kDefaultFramePeriodUs;
    // Clears bit 0 only; kDisplayPresents, which is bit 1, stays set.
    displayFlags &= uint16_t(~1u);
    exitHook = OnGameExit;

    // initRenderTables runs only when loadSystemData did not fail, and either failure skips the
    // loop but not the shut-down.
    bool ready = !(startupHooks.loadSystemData && startupHooks.loadSystemData() == -1);
    ready = ready && !(startupHooks.initRenderTables && startupHooks.initRenderTables() == -1);
    if (ready) {
        while (RunGameLoop() != -1 && EndFrame(1) != -1) {
        }
    }

    // Shut-down.
    if (exitHook) {
        void (*hook)(int) = exitHook;
        exitHook = nullptr; // runs once
        hook(0);
    }
    // The workers are stopped before the kit ends and before the global objects are destroyed,
    // with Steam's rank putting it first among them.
    if (startupHooks.stopFieldWorkers) startupHooks.stopFieldWorkers();
    if (startupHooks.stopOnlineWorker) startupHooks.stopOnlineWorker();
    Sleep(50);
    EndKit();
    ShutdownGlobalObjects();
    SetDataMessageHook(nullptr);
    return result;
}
