// Program entry, start-up and shut-down.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Steps of start-up and shut-down that other parts of the game provide. The game sets every
// one (its start-up check names any it leaves unset); a test may leave some null, and the step
// is then skipped.
struct StartupHooks {
    // System texts, the archive check and the logo (StartUp's data). 0, or -1.
    int (*loadStartupData)() = nullptr;
    // Draws the logo on the cleared screen before the first present.
    void (*drawLogo)() = nullptr;
    // Reads "opt.sys" into options, writing the defaults when it is missing.
    void (*loadOptions)() = nullptr;
    // Version checks, system sounds, fonts and system pictures. 0, or -1.
    int (*loadSystemData)() = nullptr;
    int (*initRenderTables)() = nullptr;
    // Stores the scene in the game state (the title's 0 at start-up).
    void (*setSceneMode)(int32_t mode) = nullptr;
    void (*resetSoundSlots)() = nullptr; // music allowed, every sound slot empty
    void (*stopFieldWorkers)() = nullptr;
    void (*stopOnlineWorker)() = nullptr; // wakes the online report worker, stops and joins it
};
extern StartupHooks startupHooks;

// The names of the engine's hooks the game has left unset: every start-up step, every entry of
// gameLoopHooks, the frame hooks the game relies on and the cursor drawing. Empty when the
// game is wired completely. The battle log's two frame hooks are not among them: there is no
// battle log until the battle field makes one.
std::vector<std::string> MissingEngineHooks();

// Global objects are made and destroyed through these, in the order of their rank: lower ranks
// are made first and destroyed last. The ranks used by the game:
enum GlobalObjectRank {
    kRankBattleObjects = 10, // arena bracket, rank menu, battle object
    kRankWorkSurfaces = 20,  // work surface, saved screen
    kRankImageSheets = 30,
    kRankSurfaces = 40,
    kRankFontsAndTerrain = 50,
    kRankTextTables = 60,
    kRankNetwork = 70,
    kRankArchive = 80, // the archive reader, appFlags, input flags
    kRankDisplay = 90,
    kRankSteam = 100,
};
// Registers an object's make and destroy steps (either may be null). Call before InitGlobalObjects.
void RegisterGlobalObject(int rank, void (*make)(), void (*destroy)());
void InitGlobalObjects();
// Destroys in the reverse order of making; each destroy step runs at most once.
void ShutdownGlobalObjects();

// Program entry: start-up, the game loop and shut-down. 0 after an orderly run or when Steam
// cannot start, -1 when the kit or StartUp fails.
int WinMain(const char* commandLine);
// Seeds the generators, sets up the screen image and views, resets input, loads the start-up
// data and presents the first frame. 0, or -1.
int StartUp();
// The exit hook: stops text entry, resets the input and the scene command.
void OnGameExit(int code);

// True when the free physical memory could be read and is at most 200 MiB.
bool LowPhysicalMemory();
constexpr uint64_t kLowMemoryBytes = 0xC800000;
