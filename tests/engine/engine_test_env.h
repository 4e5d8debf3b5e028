// Puts the engine's frame state into a known start over a fresh headless backend.
#pragma once
#include <stdexcept>
#include <string>

#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/input.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/options.h"
#include "engine/platform/headless.h"
#include "engine/platform/platform.h"
#include "engine/app/runtime.h"

inline void ResetEngineForTest() {
    HeadlessReset();
    RegisterScreenImage(screenPixels);
    InitKit();
    options = DefaultOptions();
    inputState = InputState{};
    ResetInputState(inputState);
    ClearClickSparkles();
    lastTouchCount = 0;
    framePeriodUs = 0;
    lastPresentUs = 0;
    displayFlags = kDisplayPresents;
    appFlags = 0;
    sessionFlags = 0;
    frameCounter = 0;
    gameTick = 0;
    frameHooks = FrameHooks{};
    screenShotKeyDown = 0;
    cursorShape = 0;
    ResetGameTickClock();
}

// Applies headless events (one per line, without "@N"), failing the test on a bad line.
inline void Apply(const std::string& events) {
    size_t start = 0;
    while (start < events.size()) {
        size_t end = events.find('\n', start);
        if (end == std::string::npos) end = events.size();
        std::string line = events.substr(start, end - start);
        if (!line.empty()) {
            std::string error;
            if (HeadlessApply(line, &error) != 0) throw std::runtime_error(line + ": " + error);
        }
        start = end + 1;
    }
}
