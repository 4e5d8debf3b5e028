// The scene cycle: title, then base phase, area map and battle field turn by turn. The scenes
// and the game-state fields live above the engine and are reached through these hooks.
#pragma once
#include <cstdint>

struct GameLoopHooks {
    int (*runTitle)() = nullptr;
    // Releases the scene data and loads the pictures every scene shares. 0, or -1.
    int (*loadCommonPictures)() = nullptr;
    int (*runBasePhase)(int resume) = nullptr;
    int (*runAreaMap)() = nullptr;
    int (*runFieldBattle)(int hub) = nullptr;
    int32_t (*sceneMode)() = nullptr;
    int32_t (*areaMapResult)() = nullptr;
    uint32_t (*turnNumber)() = nullptr;
    void (*setTurnNumber)(uint32_t turn) = nullptr;
    // Sets or clears the resume bit of the campaign flags.
    void (*setResumeBit)(int on) = nullptr;
};

// The hooks RunGameLoop uses; null entries fall back to the stand-ins below.
extern GameLoopHooks gameLoopHooks;

constexpr int32_t kSceneTitle = 0;
constexpr int32_t kSceneBasePhase = 1;
constexpr int32_t kSceneAreaMap = 2;
constexpr int32_t kSceneField = 3;
constexpr int32_t kSceneHub = 4;
constexpr int32_t kAreaMapStageChosen = 1;
constexpr int32_t kAreaMapBackToBase = 6;

// Runs the cycle until a scene returns -1; returns only -1.
int RunGameLoop();
int RunGameLoop(const GameLoopHooks& hooks);

// A plainly temporary screen for a scene that is not built yet: says so and waits for Enter,
// Esc or a click. 0, or -1 when the window closes.
int RunPlaceholderScene(const char* name);
