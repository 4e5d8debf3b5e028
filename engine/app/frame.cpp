/*
 * Ends each interactive frame with the battle log and cursor, the paced present, the F8 screen
 * shot and the Steam hook, then pumps messages, ticks the clocks and polls input. A callback
 * therefore reads input polled at the end of the previous frame. Both loops keep the frame period
 * in a FramePeriodGuard, set their own rate and reset input first. RunFrames pumps, ticks and
 * polls itself before each callback and presents after it.
 */
#include "engine/app/frame.h"

#include <cstdio>

#include "engine/app/clocks.h"
#include "engine/app/input.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/options.h"
#include "engine/platform/platform.h"
#include "engine/platform/scan_codes.h"
#include "engine/app/runtime.h"

FrameHooks frameHooks;
uint8_t screenShotKeyDown = 0;

// screenShotKeyDown latches the key: a shot is due only on the first frame F8 is down, and the
// latch clears on the first frame it is up, so F8 held for ten frames gives one shot and nine
// zeros.
int CheckScreenShotKey() {
    if (!CheckKey(scan::F8)) {
        screenShotKeyDown = 0;
        return 0;
    }
    if (screenShotKeyDown) return 0;
    screenShotKeyDown = 1;
    char path[kPathMax + 32];
    int n = std::snprintf(path, sizeof path, "%s/%s", exeDir, "scr_shot.bmp");
    // A path that snprintf cut short (n at or above the buffer size) counts as a failure, and the
    // save is not tried.
    bool ok = n > 0 && size_t(n) < sizeof path && SaveScreenBmp(0, 0, kScreenWidth, kScreenHeight, path) == 0;
    // A shot that could not be written is reported as such, without the shutter sound: saying
    // "Save OK" for a file that is not there would send the player looking for nothing.
    if (frameHooks.addBattleLogLine) {
        if (ok) {
            if (SoundEffectsEnabled() && frameHooks.playSystemSound)
                frameHooks.playSystemSound(kScreenShotSound);
            frameHooks.addBattleLogLine("Screen shot...Save OK [scr_shot.bmp]");
        } else {
            frameHooks.addBattleLogLine("Screen shot...Save failed [scr_shot.bmp]");
        }
    }
    if (!ok) PlatformReportProblem("Screen shot...Save failed [scr_shot.bmp]");
    return ok ? 1 : -1;
}

int EndFrame(int drawCursor) {
    if (frameHooks.drawBattleLog) frameHooks.drawBattleLog((inputState.heldInput & kInCtrl) ? 0 : 1);
    if (drawCursor) DrawMouseCursor();
    if (displayFlags & kDisplayPresents) PresentPaced();
    CheckScreenShotKey();
    if (frameHooks.runSteamCallbacks) frameHooks.runSteamCallbacks();
    // On a quit request the clocks and input are left untouched for this frame.
    if ((appFlags & kAppQuit) || PumpMessages() == -1) return -1;
    TickClocks();
    PollInput(inputState);
    return 0;
}

int PumpFrame(int) {
    if ((appFlags & kAppQuit) || PumpMessages() == -1) return -1;
    TickClocks();
    PollInput(inputState);
    return 0;
}

// Example: 30 gives 1,000,000 / 31 = 32,258 microseconds; 0 gives a full second; -1 gives 0, so
// PresentPaced never waits.
int64_t FramePeriodForRate(int fps) {
    return fps < 0 ? 0 : 1000000 / (int64_t(fps) + 1);
}

namespace {
void StartLoop(int fps) {
    framePeriodUs = FramePeriodForRate(fps);
    ResetInputState(inputState);
    if (frameHooks.clearSceneCommand) frameHooks.clearSceneCommand();
}
} // namespace

int RunFrameLoop(const FrameCallback& callback, int fps) {
    FramePeriodGuard period;
    StartLoop(fps);
    int r = callback(0);
    int n = 0;
    while (r != -1) {
        if (EndFrame(1) == -1) return -1;
        if (r != 0) return r; // the frame that asked to stop is still presented
        r = callback(++n);
    }
    // Reached only when the callback returned -1; that frame is not presented.
    return -1;
}

int RunFrames(int fps, const FrameCallback& callback, int count, bool skippable) {
    FramePeriodGuard period;
    StartLoop(fps);
    for (int i = 0; i < count; ++i) {
        if ((appFlags & kAppQuit) || PumpMessages() == -1) return -1;
        TickClocks();
        PollInput(inputState);
        int r = callback(i);
        if (r != 0) return r;
        PresentPaced();
        if (skippable && (inputState.heldInput & kInRightClick)) break;
    }
    return 0;
}
