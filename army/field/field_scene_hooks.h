// What the battle field scene reaches in the screens above it: the hub, the battle result, the
// area-start events, treasure missions, the message box and story page, the arena's knock-out and
// the scene redraw. The program entry points these at the screens, so the field builds and tests
// without them.
#pragma once
#include <cstdint>

#include "engine/render/surface_view.h"

struct FieldSceneHooks {
    // The hub before or during the field: -1 window closing, 1 leave the field, 0 go on.
    int (*runHub)() = nullptr;
    // The battle result sequence; 0, or -1.
    int (*runBattleResult)() = nullptr;
    // The story events of an area's start; 0, or -1.
    int (*runAreaStartEvents)() = nullptr;
    // The message box of language text `id`, and a story page; 0, or -1.
    int (*showMessage)(int id, int shade, int dx, int dy) = nullptr;
    int (*showMessagePage)(int id, const char* title, int voice, bool stopMusic, bool keepScreen,
                           int halfSeconds) = nullptr;
    // Makes every member of a squad node fall (the versus time-out).
    int (*knockOutSquad)(int squad) = nullptr;
    // The current scene into a target (refreshHud rebuilds its static HUD first), and the HUD
    // rebuild alone.
    void (*drawScene)(const SurfaceView& target, int refreshHud) = nullptr;
    void (*refreshSceneHud)() = nullptr;
    // Per-frame callback of a click-to-continue page: non-zero once clicked (-1 closing).
    int (*waitClickFrame)(int frame) = nullptr;
    // The same for a page whose wait keeps held buttons and blurs the page away when it closes.
    int (*waitClickBlurFrame)(int frame) = nullptr;
    // The picture popups are drawn over while no scene runs (the boss intro leaves its page there).
    SurfaceView* backdropView = nullptr;
};
extern FieldSceneHooks fieldSceneHooks;

// The names of the hooks above that are not set (the game checks them before it runs the field).
const char* const* MissingFieldSceneHooks(int* count);
