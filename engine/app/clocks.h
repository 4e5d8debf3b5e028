// Frame clocks and pacing: frame counter, the 20 Hz game tick, blink phases, the paced present
// and the frames-per-second meter.
#pragma once
#include <cstdint>

extern int64_t lastPresentUs;
extern uint16_t measuredFps;

// Frame counter + 1, the game tick caught up with the wall clock, blink phases.
void TickClocks();
// Starts the game tick afresh from the current time (start-up and tests).
void ResetGameTickClock();
// Waits for the frame period (unless Shift is held), presents, and measures the rate. 0.
int PresentPaced();
// The screen's present hook first (when one is set and the session does not skip it), then
// PresentPaced: how the save captions put themselves on the screen before a save.
int PresentWithHook();
void ResetFpsMeter();
// The blink phases for frame f (what TickClocks stores in blinkPhases).
struct BlinkPhases ComputeBlinkPhases(uint32_t f);

// Keeps framePeriodUs as it was when made and writes it back when it goes out of scope, so a
// loop that sets its own rate restores it on every way out.
class FramePeriodGuard {
  public:
    FramePeriodGuard();
    ~FramePeriodGuard();
    FramePeriodGuard(const FramePeriodGuard&) = delete;
    FramePeriodGuard& operator=(const FramePeriodGuard&) = delete;

  private:
    int64_t saved_;
};
