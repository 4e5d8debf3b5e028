// The scene cycle: title, then base phase, area map and battle field turn by turn. The scenes
// and the game-state fields live above the engine and are reached through these hooks, which
// the program entry sets; none has a stand-in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GameLoopHooks {
    int (*runTitle)() = nullptr;
    // Releases the scene data and loads the pictures every scene shares. 0, or -1.
    int (*loadCommonPictures)() = nullptr;
    int (*runBasePhase)(int resume) = nullptr;
    int (*runAreaMap)() = nullptr;
    int (*runFieldBattle)(int hub) = nullptr;
    // The scene stored with the game (a loaded save's, or the one the scenes last set).
    int32_t (*sceneMode)() = nullptr;
    int32_t (*areaMapResult)() = nullptr;
    uint32_t (*turnNumber)() = nullptr;
    void (*setTurnNumber)(uint32_t turn) = nullptr;
    // Sets or clears the resume bit of the campaign flags.
    void (*setResumeBit)(int on) = nullptr;
};

// The hooks RunGameLoop uses.
extern GameLoopHooks gameLoopHooks;

// The names ("gameLoopHooks.runTitle", ...) of the hooks left unset in hooks.
std::vector<std::string> MissingGameLoopHooks(const GameLoopHooks& hooks);
// The scene stored with the game, through gameLoopHooks.sceneMode; -1 (after a message naming
// the hook on standard error) when the game has not set it.
int32_t StoredSceneMode();

constexpr int32_t kSceneTitle = 0;
constexpr int32_t kSceneBasePhase = 1;
constexpr int32_t kSceneAreaMap = 2;
constexpr int32_t kSceneField = 3;
constexpr int32_t kSceneHub = 4;
constexpr int32_t kAreaMapStageChosen = 1;
constexpr int32_t kAreaMapBackToBase = 6;

// Runs the cycle until a scene returns -1; returns only -1. With a hook unset it runs nothing:
// it names the hook on standard error and returns -1.
int RunGameLoop();
int RunGameLoop(const GameLoopHooks& hooks);
