/*
 * Gives modal loops the frame rate matching the current frame period and a hook-based way to clear
 * the scene command.
 */
#include "engine/ui/modal_guards.h"

#include "engine/app/frame.h"
#include "engine/app/runtime.h"

int CurrentFrameRate() {
    if (framePeriodUs <= 0) return -1;
    const int64_t fps = 1000000 / framePeriodUs - 1;
    return fps < 0 ? 0 : int(fps);
}

void ClearSceneCommand() {
    if (frameHooks.clearSceneCommand) frameHooks.clearSceneCommand();
}
