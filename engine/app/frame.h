// The end of an interactive frame and the two generic frame loops.
#pragma once
#include <cstdint>
#include <functional>

// What EndFrame and the frame loops reach in other parts of the game; each may stay null.
struct FrameHooks {
    // Draws one frame of the battle log overlay; advance is 0 while Ctrl is held.
    void (*drawBattleLog)(int advance) = nullptr;
    // Adds a line to the battle log; null while there is no log.
    void (*addBattleLogLine)(const char* text) = nullptr;
    // Plays a system sound once when its slot is loaded.
    void (*playSystemSound)(int slot) = nullptr;
    // Runs the Steam callbacks (the hook itself checks that Steam is up).
    void (*runSteamCallbacks)() = nullptr;
    // Sets the current scene command to -1 (none).
    void (*clearSceneCommand)() = nullptr;
};
extern FrameHooks frameHooks;

extern uint8_t screenShotKeyDown;
constexpr int kScreenShotSound = 19;

// Battle log, cursor (when drawCursor), paced present, F8 screen shot, Steam callbacks, pump,
// clocks and input. 0, or -1 when the window is closing.
int EndFrame(int drawCursor);
// The pump half of a frame: -1 on a quit request or a closing window, else clocks and input.
int PumpFrame(int keepScreen);
// The F8 screen shot: on the frame F8 goes down, saves the screen as "scr_shot.bmp" beside the
// executable. 1 when a shot was written, 0 when none was due, -1 when the write failed.
int CheckScreenShotKey();

using FrameCallback = std::function<int(int)>;
// Runs callback(0), callback(1), ... one per EndFrame at fps frames a second until it returns
// non-zero; returns that value, or -1 when the window closes. The period is restored on every
// way out.
int RunFrameLoop(const FrameCallback& callback, int fps);
// Runs callback(i) for i = 0 .. count - 1, pumping, ticking, polling and presenting each frame
// itself. 0 when all ran (or the right button skipped, when skippable), the callback's first
// non-zero result, or -1.
int RunFrames(int fps, const FrameCallback& callback, int count, bool skippable);
// The frame period for a rate: 1,000,000 / (fps + 1); 0 (no wait) for rates below 0.
int64_t FramePeriodForRate(int fps);
