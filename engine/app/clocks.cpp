#include "engine/app/clocks.h"

#include "engine/app/input.h"
#include "engine/platform/platform.h"
#include "engine/app/runtime.h"

int64_t lastPresentUs = 0;
uint16_t measuredFps = 60;

namespace {
constexpr uint64_t kTickStep = 5000; // hundredths of a millisecond: 50 ms
bool tickStarted = false;
uint32_t tickLastMs = 0;    // millisecond clock at the last TickClocks (31 bits)
uint64_t tickElapsedMs = 0; // milliseconds since the tick started, never wrapping
uint64_t tickBase = 0;      // hundredths of a millisecond of tickElapsedMs already counted
uint32_t fpsCounter = 0;
uint32_t fpsReferenceMs = 0;
} // namespace

BlinkPhases ComputeBlinkPhases(uint32_t f) {
    BlinkPhases b;
    b.phase[0] = ((f & 0x20) ? ~f : f) & 63;
    b.phase[1] = ((f & 0x10) ? ~f : f) & 31;
    b.phase[2] = ((f & 8) ? ~f : f) & 15;
    uint32_t m = f % 12;
    b.phase[3] = m < 6 ? m : 11 - m;
    for (int i = 0; i < 2; ++i) {
        float t = float(((i == 0 ? f : f >> 1) & 31)) * 0.5f;
        if (t >= 8) t = 16 - t;
        b.wave[i] = (t + 2) * 0.0425f;
    }
    return b;
}

void ResetGameTickClock() {
    tickStarted = true;
    tickLastMs = GetMilliseconds();
    tickElapsedMs = 0;
    tickBase = 0;
}

void TickClocks() {
    ++frameCounter;
    // The millisecond clock has 31 bits; its wrap is taken as time going on, not back, so
    // the tick never stalls.
    if (!tickStarted) ResetGameTickClock();
    uint32_t nowMs = GetMilliseconds();
    tickElapsedMs += (nowMs - tickLastMs) & 0x7fffffffu;
    tickLastMs = nowMs;
    const uint64_t now = tickElapsedMs * 100;
    while (tickBase < now) {
        tickBase += kTickStep;
        ++gameTick;
    }
    blinkPhases = ComputeBlinkPhases(frameCounter);
}

int PresentWithHook() {
    if (!(sessionFlags & kSessionSkipPresentHook) && screenBuffer.presentHook) screenBuffer.presentHook();
    return PresentPaced();
}

int PresentPaced() {
    if (framePeriodUs > 0 && !(inputState.heldInput & kInShift)) {
        while (GetMicroseconds() - lastPresentUs < framePeriodUs)
            Sleep(1);
        lastPresentUs = GetMicroseconds();
    }
    PresentScreen();
    if (++fpsCounter >= 5) {
        fpsCounter = 0;
        uint32_t now = GetMilliseconds();
        uint32_t elapsed = (now - fpsReferenceMs) & 0x7fffffffu;
        // The reference is set one past the reading, so five presents within that millisecond
        // land on or just before it: they read as the fastest rate and leave the reference,
        // never as a wrapped subtraction.
        if (elapsed == 0 || elapsed >= 0x40000000u) {
            measuredFps = 5000;
        } else {
            measuredFps = uint16_t(5000 / elapsed);
            fpsReferenceMs = (now + 1) & 0x7fffffffu;
        }
    }
    return 0;
}

void ResetFpsMeter() {
    fpsCounter = 0;
    measuredFps = 60;
    // One past the reading, as every later measurement sets it.
    fpsReferenceMs = (GetMilliseconds() + 1) & 0x7fffffffu;
}

FramePeriodGuard::FramePeriodGuard() : saved_(framePeriodUs) {}
FramePeriodGuard::~FramePeriodGuard() {
    framePeriodUs = saved_;
}
