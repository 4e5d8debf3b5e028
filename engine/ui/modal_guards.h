// Scope guards for the values a modal loop borrows and gives back. Each restores a value only;
// presenting, draining and sleeping stay explicit on the normal way out.
#pragma once
#include <cstdint>

#include "engine/app/input.h"
#include "engine/ui/buttons.h"

// Keeps a value as it was and writes it back on every way out.
template <class T> class RestoreOnExit {
  public:
    explicit RestoreOnExit(T& value) : value_(value), saved_(value) {}
    ~RestoreOnExit() { value_ = saved_; }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;
    const T& Saved() const { return saved_; }

  private:
    T& value_;
    T saved_;
};

// Sets a value for the life of the guard and a fixed value afterwards (the cursor shape, which
// loops set back to the plain arrow whatever it was before).
template <class T> class SetDuring {
  public:
    SetDuring(T& value, T during, T after) : value_(value), after_(after) { value_ = during; }
    ~SetDuring() { value_ = after_; }
    SetDuring(const SetDuring&) = delete;
    SetDuring& operator=(const SetDuring&) = delete;

  private:
    T& value_;
    T after_;
};

// The pad-mapping byte of the input record, cleared while a dialog runs.
class PadMappingOff {
  public:
    PadMappingOff() : saved_(inputState.padMapOff) { inputState.padMapOff = 0; }
    ~PadMappingOff() { inputState.padMapOff = saved_; }
    PadMappingOff(const PadMappingOff&) = delete;
    PadMappingOff& operator=(const PadMappingOff&) = delete;

  private:
    uint8_t saved_;
};

// buttonHoverHook replaced for the life of the guard.
class HoverHookSwap {
  public:
    explicit HoverHookSwap(ButtonHoverHook hook) : saved_(buttonHoverHook) { buttonHoverHook = hook; }
    ~HoverHookSwap() { buttonHoverHook = saved_; }
    HoverHookSwap(const HoverHookSwap&) = delete;
    HoverHookSwap& operator=(const HoverHookSwap&) = delete;

  private:
    ButtonHoverHook saved_;
};

// A hover hook that does nothing: the first pass over a dialog's buttons hovers the one under the
// pointer without the sound or help text a screen's own hook would give.
inline void IgnoreButtonHover(ButtonEntry&, int) {}

// The frame rate whose period RunFrameLoop would set equal to the current framePeriodUs, so a
// dialog keeps running at its caller's rate (-1: no wait).
int CurrentFrameRate();
// sceneCommand := -1 through the frame hook (the command lives with the scenes).
void ClearSceneCommand();
