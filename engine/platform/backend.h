// The operations each platform backend provides; platform.cpp forwards to the chosen one.
#pragma once
#include <algorithm>
#include <iterator>
#include <string>

#include "engine/platform/platform.h"

class PlatformBackend {
  public:
    virtual ~PlatformBackend() = default;
    virtual int Init(bool windowed, const std::string& title) = 0;
    virtual void End() = 0;
    virtual int Present(const uint16_t* pixels) = 0;
    virtual int Pump() = 0;
    virtual int Drain() = 0;
    virtual uint32_t Milliseconds() = 0;
    virtual int64_t Microseconds() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
    virtual bool Key(int scanCode) = 0;
    virtual uint32_t MouseButtons() = 0;
    virtual void MousePosition(int32_t* x, int32_t* y) = 0;
    virtual int32_t TakeWheel() = 0;
    virtual void ShowCursor(int show) = 0;
    virtual int TouchCount() = 0;
    virtual int TouchPoint(int i, int32_t* x, int32_t* y) = 0;
    virtual int PadRaw(PadRawState* out) = 0;
    virtual uint32_t PadButtons() = 0;
    virtual void PadStick(int32_t* x, int32_t* y) = 0;
    virtual void TextInput(bool on) = 0;
    virtual std::string TakeText() = 0;
    virtual std::string Composition(int* caret) = 0;
    // Where the text entry sits (screen-image pixels), for the input method's own windows.
    virtual void TextInputRect(int /*x*/, int /*y*/, int /*w*/, int /*h*/) {}
    // False while another window has the focus.
    virtual bool WindowActive() { return true; }
    virtual BoxAnswer MessageBox(const std::string& textUtf8, const std::string& captionUtf8,
                                 BoxButtons buttons, BoxIcon icon) = 0;
};

// The keyboard and mouse state both backends keep: each fills it from its own events.
//
// A press seen since the last pump reads as down until the next pump even when its release
// came in the same batch of events, so a tap shorter than a frame (a touchpad tap, a quick
// key) is not lost. The latch lasts until the next pump rather than the next read, because
// some waits pump several times without reading the input.
class KeyMouseBackend : public PlatformBackend {
  public:
    bool Key(int code) override { return code >= 0 && code < 256 && (keys_[code] || keyLatches_[code]); }
    uint32_t MouseButtons() override { return buttons_ | buttonLatches_; }
    void MousePosition(int32_t* x, int32_t* y) override {
        if (x) *x = mouseX_;
        if (y) *y = mouseY_;
    }
    int32_t TakeWheel() override {
        int32_t w = wheel_;
        wheel_ = 0;
        return w;
    }

  protected:
    // A press with `latch` set also reads as down until the next pump.
    void SetKey(int code, bool down, bool latch = true) {
        if (code < 0 || code >= 256) return;
        keys_[code] = down;
        if (down && latch) keyLatches_[code] = true;
    }
    void SetButtons(uint32_t bits, bool down, bool latch = true) {
        if (down) {
            buttons_ |= bits;
            if (latch) buttonLatches_ |= bits;
        } else {
            buttons_ &= ~bits;
        }
    }
    // Called as a pump starts: presses of the previous pump that were released read as up now.
    void ClearLatches() {
        std::fill(std::begin(keyLatches_), std::end(keyLatches_), false);
        buttonLatches_ = 0;
    }
    // The window lost the focus: releases that happen away from it are never seen, so nothing
    // may stay down, latched or held.
    void ReleaseKeysAndButtons() {
        std::fill(std::begin(keys_), std::end(keys_), false);
        buttons_ = 0;
        ClearLatches();
    }

    bool keys_[256]{};
    int32_t mouseX_ = 0, mouseY_ = 0;
    uint32_t buttons_ = 0;
    int32_t wheel_ = 0;

  private:
    bool keyLatches_[256]{};
    uint32_t buttonLatches_ = 0;
};

PlatformBackend* MakeHeadlessBackend();
PlatformBackend* MakeSdlBackend();

// Pad simple bits from the raw state: 0 down, 1 left, 2 right, 3 up, then buttons.
uint32_t PadButtonsFromRaw(const PadRawState& raw);
// The answer a box gives when nobody answers (closed, or no scripted answer).
BoxAnswer DefaultBoxAnswer(BoxButtons buttons);
