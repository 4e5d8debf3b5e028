// The operations each platform backend provides; platform.cpp forwards to the chosen one.
#pragma once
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
class KeyMouseBackend : public PlatformBackend {
  public:
    bool Key(int code) override { return code >= 0 && code < 256 && keys_[code]; }
    uint32_t MouseButtons() override { return buttons_; }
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
    bool keys_[256]{};
    int32_t mouseX_ = 0, mouseY_ = 0;
    uint32_t buttons_ = 0;
    int32_t wheel_ = 0;
};

PlatformBackend* MakeHeadlessBackend();
PlatformBackend* MakeSdlBackend();

// Pad simple bits from the raw state: 0 down, 1 left, 2 right, 3 up, then buttons.
uint32_t PadButtonsFromRaw(const PadRawState& raw);
// The answer a box gives when nobody answers (closed, or no scripted answer).
BoxAnswer DefaultBoxAnswer(BoxButtons buttons);
