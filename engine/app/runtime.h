// Run-time globals shared by every loop: the screen image and its views, the frame period,
// display and session flags, the clocks, and the folder of the executable.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/platform/platform.h"
#include "engine/render/screen_image.h" // screenPixels, screenView, fieldView

// The description of the screen image kept for the present path.
struct ScreenBuffer {
    int32_t kitHandles[2] = {0, 0};
    void (*presentHook)() = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0; // bytes
    int32_t bitsPerPixel = 0;
};
extern ScreenBuffer screenBuffer;

// Microseconds between presents; 0 or less disables the wait.
extern int64_t framePeriodUs;
constexpr int64_t kDefaultFramePeriodUs = 32258; // 1,000,000 / 31

// displayFlags bit 1: EndFrame presents.
extern uint16_t displayFlags;
constexpr uint16_t kDisplayPresents = 1u << 1;
// sessionFlags: run-time bits of the session. Bit 1 keeps the save captions from calling the
// screen's present hook, bit 2 hides the game's cursor, bit 4 sends the game back to the title.
extern uint32_t sessionFlags;
constexpr uint32_t kSessionSkipPresentHook = 1u << 1;
constexpr uint32_t kSessionHideCursor = 1u << 2;
constexpr uint32_t kSessionReturnToTitle = 1u << 4;
// appFlags bit 1: quit request, tested by every frame routine.
extern uint32_t appFlags;
constexpr uint32_t kAppQuit = 1u << 1;

extern uint32_t frameCounter;
extern uint32_t gameTick; // 20 Hz

// Phases derived from frameCounter each frame for blinking and pulsing drawings.
struct BlinkPhases {
    uint32_t phase[4] = {0, 0, 0, 0}; // triangle waves of period 64, 32, 16 and 12 frames
    float wave[2] = {0, 0};
};
extern BlinkPhases blinkPhases;

// Folder of the executable, without a trailing separator. Linux paths may be long, so the
// buffer is sized for them and every format into it is bounded.
constexpr size_t kPathMax = 4096;
extern char exeDir[kPathMax];
extern int32_t exeDirLength;

extern int64_t startMicroseconds;
extern uint8_t fullScreen;
extern uint8_t textInputEnabled;
// Set to OnGameExit once start-up is done; run once with 0 at shut-down.
extern void (*exitHook)(int);
