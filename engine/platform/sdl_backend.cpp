// The SDL2 backend: a scaled window showing the 960x540 image through a streaming RGB555
// texture (the game's pixel format, so presenting copies without converting), keyboard
// mapped to the game's scan codes, mouse in image coordinates, game controller and touch.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/platform/backend.h"
#include "engine/platform/scan_codes.h"
#include "engine/platform/text_input.h"

namespace {

// One row of the table that translates SDL's physical key codes into the game's scan codes.
struct KeyMap {
    SDL_Scancode sdl;
    int game;
};

// SDL keys left out of this table stay 0 in gameCode_, and Handle ignores code 0. The digit rows
// use the raw codes 0x02 to 0x0B, the same run as scan::Digit1 to scan::Digit0.
constexpr KeyMap kKeyMap[] = {
    {SDL_SCANCODE_ESCAPE, scan::Esc},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, scan::Minus},
    {SDL_SCANCODE_EQUALS, scan::Equals},
    {SDL_SCANCODE_BACKSPACE, scan::Backspace},
    {SDL_SCANCODE_TAB, scan::Tab},
    {SDL_SCANCODE_Q, scan::Q},
    {SDL_SCANCODE_W, scan::W},
    {SDL_SCANCODE_E, scan::E},
    {SDL_SCANCODE_R, scan::R},
    {SDL_SCANCODE_T, scan::T},
    {SDL_SCANCODE_Y, scan::Y},
    {SDL_SCANCODE_U, scan::U},
    {SDL_SCANCODE_I, scan::I},
    {SDL_SCANCODE_O, scan::O},
    {SDL_SCANCODE_P, scan::P},
    {SDL_SCANCODE_RETURN, scan::Enter},
    {SDL_SCANCODE_KP_ENTER, scan::NumpadEnter},
    {SDL_SCANCODE_LCTRL, scan::LeftCtrl},
    {SDL_SCANCODE_RCTRL, scan::RightCtrl},
    {SDL_SCANCODE_A, scan::A},
    {SDL_SCANCODE_S, scan::S},
    {SDL_SCANCODE_D, scan::D},
    {SDL_SCANCODE_F, scan::F},
    {SDL_SCANCODE_G, scan::G},
    {SDL_SCANCODE_H, scan::H},
    {SDL_SCANCODE_J, scan::J},
    {SDL_SCANCODE_K, scan::K},
    {SDL_SCANCODE_L, scan::L},
    {SDL_SCANCODE_LSHIFT, scan::LeftShift},
    {SDL_SCANCODE_RSHIFT, scan::RightShift},
    {SDL_SCANCODE_Z, scan::Z},
    {SDL_SCANCODE_X, scan::X},
    {SDL_SCANCODE_C, scan::C},
    {SDL_SCANCODE_V, scan::V},
    {SDL_SCANCODE_B, scan::B},
    {SDL_SCANCODE_N, scan::N},
    {SDL_SCANCODE_M, scan::M},
    {SDL_SCANCODE_LALT, scan::LeftAlt},
    {SDL_SCANCODE_RALT, scan::RightAlt},
    {SDL_SCANCODE_SPACE, scan::Space},
    {SDL_SCANCODE_F1, scan::F1},
    {SDL_SCANCODE_F2, scan::F2},
    {SDL_SCANCODE_F3, scan::F3},
    {SDL_SCANCODE_F4, scan::F4},
    {SDL_SCANCODE_F5, scan::F5},
    {SDL_SCANCODE_F6, scan::F6},
    {SDL_SCANCODE_F7, scan::F7},
    {SDL_SCANCODE_F8, scan::F8},
    {SDL_SCANCODE_F9, scan::F9},
    {SDL_SCANCODE_F10, scan::F10},
    {SDL_SCANCODE_F11, scan::F11},
    {SDL_SCANCODE_F12, scan::F12},
    {SDL_SCANCODE_KP_0, scan::Numpad0},
    {SDL_SCANCODE_KP_1, scan::Numpad1},
    {SDL_SCANCODE_KP_2, scan::Numpad2},
    {SDL_SCANCODE_KP_3, scan::Numpad3},
    {SDL_SCANCODE_KP_4, scan::Numpad4},
    {SDL_SCANCODE_KP_5, scan::Numpad5},
    {SDL_SCANCODE_KP_6, scan::Numpad6},
    {SDL_SCANCODE_KP_7, scan::Numpad7},
    {SDL_SCANCODE_KP_8, scan::Numpad8},
    {SDL_SCANCODE_KP_9, scan::Numpad9},
    {SDL_SCANCODE_HOME, scan::Home},
    {SDL_SCANCODE_UP, scan::Up},
    {SDL_SCANCODE_PAGEUP, scan::PageUp},
    {SDL_SCANCODE_LEFT, scan::Left},
    {SDL_SCANCODE_RIGHT, scan::Right},
    {SDL_SCANCODE_END, scan::End},
    {SDL_SCANCODE_DOWN, scan::Down},
    {SDL_SCANCODE_PAGEDOWN, scan::PageDown},
    {SDL_SCANCODE_INSERT, scan::Insert},
    {SDL_SCANCODE_DELETE, scan::Delete},
};

// The one platform backend drawn here. Init creates the window, renderer and texture. Each Pump
// moves queued SDL events into key, mouse, wheel, touch, text and focus state, which the game then
// reads through the query methods. End tears everything down.
class SdlBackend final : public KeyMouseBackend {
  public:
    // gameCode_ starts zero-filled, so any SDL scan code not in kKeyMap maps to 0. start_ is taken
    // here, so Milliseconds and Microseconds count from construction, not from Init.
    SdlBackend() {
        for (const auto& k : kKeyMap)
            gameCode_[k.sdl] = k.game;
        start_ = std::chrono::steady_clock::now();
    }

    // Returns 0 or -1. Every failure goes through Fail, which calls End, so a partly built window
    // is torn down again.
    int Init(bool windowed, const std::string& title) override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return Fail("SDL video");
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER); // a missing controller layer only loses the pad
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        // Touches are not turned into synthetic mouse events; they arrive only as finger events
        // and are kept apart in touches_.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        // The system's input method draws its own candidate window; compositions longer than
        // one editing event arrive whole.
        SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
        SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
        // The window is always resizable; unless `windowed` is set, it fills the desktop at its
        // current resolution instead of changing the display mode.
        Uint32 flags = SDL_WINDOW_RESIZABLE | (windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kPresentWidth, kPresentHeight, flags);
        if (!window_) return Fail("window");
        // Falls back to the software renderer when no accelerated one can be made.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) return Fail("renderer");
        // With a logical size, SDL scales and letterboxes the image, and reports mouse positions
        // in image coordinates, so Handle stores them unchanged.
        SDL_RenderSetLogicalSize(renderer_, kPresentWidth, kPresentHeight);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB555, SDL_TEXTUREACCESS_STREAMING,
                                     kPresentWidth, kPresentHeight);
        if (!texture_) return Fail("texture");
        SDL_ShowCursor(SDL_DISABLE);
        cursorShown_ = false;
        closing_ = false;
        // SDL starts with text input on; the game asks for it only while a text entry runs, so
        // keys are plain keys (and an input method does not swallow them) until then.
        SDL_StopTextInput();
        textInputOn_ = false;
        text_.clear();
        windowActive_ = true;
        // A new window starts with nothing held.
        ReleaseKeysAndButtons();
        touches_.clear();
        wheel_ = 0;
        // A zero width marks "no rectangle yet", so TextInput does not pass a rectangle to SDL
        // until TextInputRect has set one.
        inputRect_ = SDL_Rect{-1, -1, 0, 0};
        return 0;
    }

    // Every handle is checked and reset to null, so End may run after a partial Init or twice in a
    // row.
    void End() override {
        CloseController();
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    }

    // `pixels` must hold kPresentHeight rows of kPresentPitchBytes each. Returns -1 only when
    // there is no texture; results of the SDL calls are not checked.
    int Present(const uint16_t* pixels) override {
        if (!texture_) return -1;
        SDL_UpdateTexture(texture_, nullptr, pixels, kPresentPitchBytes);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        return 0;
    }

    // Returns -1 from the first pump after a quit event and on every later call. Lifted touches
    // are dropped before new events are read, so a tap from the last pump is gone now.
    int Pump() override {
        if (closing_) return -1;
        // The pump that takes the focus loss still returns, so the running loop can see the
        // window inactive; a pump that begins with the window already in the background holds
        // until the focus comes back, so nothing of the game runs meanwhile. Window events are
        // handled while it holds: closing the window ends the hold.
        const bool wasActive = windowActive_;
        ClearLatches();
        DropLiftedTouches();
        SDL_Event e;
        while (SDL_PollEvent(&e))
            Handle(e);
        bool held = false;
        // If focus is lost during pump N, wasActive is still true and the pump returns; pump N+1
        // begins inactive and waits here. The 250 ms timeout only makes the loop re-check its
        // condition.
        while (!closing_ && !windowActive_ && !wasActive) {
            held = true;
            if (SDL_WaitEventTimeout(&e, 250)) Handle(e);
        }
        // Waiting leaves SDL's poll cycle open; polling to its end now lets the next pump see
        // what arrives after this one.
        if (held)
            while (SDL_PollEvent(&e))
                Handle(e);
        return closing_ ? -1 : 0;
    }

    // Looks for a pending quit without taking it off the queue, and returns -1 at once without
    // handling the other events; otherwise behaves like Pump.
    int Drain() override {
        if (closing_) return -1;
        SDL_PumpEvents();
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return -1;
        return Pump();
    }

    // Masked to 31 bits, so the count wraps to 0 after 2^31 ms, about 24.8 days.
    uint32_t Milliseconds() override { return uint32_t(Microseconds() / 1000) & 0x7fffffffu; }
    int64_t Microseconds() override {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                     start_)
            .count();
    }
    void SleepMs(uint32_t ms) override {
        if (ms == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    // Without a window the request is dropped, and cursorShown_ keeps its old value.
    void ShowCursor(int show) override {
        // Asked every frame; only a change reaches SDL.
        if (!window_ || (show != 0) == cursorShown_) return;
        cursorShown_ = show != 0;
        SDL_ShowCursor(cursorShown_ ? SDL_ENABLE : SDL_DISABLE);
    }
    int TouchCount() override { return int(touches_.size()); }
    // Fingers are listed in the order they went down, since new ones are appended and removals
    // keep the order.
    int TouchPoint(int i, int32_t* x, int32_t* y) override {
        if (i < 0 || i >= TouchCount()) return -1;
        if (x) *x = touches_[size_t(i)].x;
        if (y) *y = touches_[size_t(i)].y;
        return 0;
    }
    // Returns -1 when no controller is open, leaving *out unchanged.
    int PadRaw(PadRawState* out) override {
        if (!pad_) return -1;
        PadRawState s;
        s.x = ScaleStickAxis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX));
        s.y = ScaleStickAxis(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY));
        // One bit per d-pad direction: up 1, right 2, down 4, left 8.
        int dirs = (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_UP) ? 1 : 0) |
                   (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) ? 2 : 0) |
                   (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_DOWN) ? 4 : 0) |
                   (SDL_GameControllerGetButton(pad_, SDL_CONTROLLER_BUTTON_DPAD_LEFT) ? 8 : 0);
        // Angles in hundredths of a degree, indexed by the direction bits. Up plus right (3) gives
        // 4500. Opposite pairs cancel: up plus down (5) is -1, and up, right and down (7) leaves
        // right, 9000.
        static const int32_t kPov[16] = {-1,    0,     9000, 4500, 18000, -1,    13500, 9000,
                                         27000, 31500, -1,   0,    22500, 27000, 18000, -1};
        // No direction, or directions that cancel out, report ~0u.
        s.pov = kPov[dirs] < 0 ? ~0u : uint32_t(kPov[dirs]);
        static const SDL_GameControllerButton kButtons[10] = {SDL_CONTROLLER_BUTTON_A,
                                                              SDL_CONTROLLER_BUTTON_B,
                                                              SDL_CONTROLLER_BUTTON_X,
                                                              SDL_CONTROLLER_BUTTON_Y,
                                                              SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                              SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                              SDL_CONTROLLER_BUTTON_BACK,
                                                              SDL_CONTROLLER_BUTTON_START,
                                                              SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                              SDL_CONTROLLER_BUTTON_RIGHTSTICK};
        for (int i = 0; i < 10; ++i)
            s.buttons[i] = SDL_GameControllerGetButton(pad_, kButtons[i]) ? 1 : 0;
        // The triggers count as buttons 10 and 11 once pressed half way.
        s.buttons[10] = SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 16384 ? 1 : 0;
        s.buttons[11] = SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 16384 ? 1 : 0;
        *out = s;
        return 0;
    }
    // Reports no buttons pressed when there is no controller.
    uint32_t PadButtons() override {
        PadRawState s;
        return PadRaw(&s) == 0 ? PadButtonsFromRaw(s) : 0;
    }
    // Reports a centred stick (0, 0) when there is no controller.
    void PadStick(int32_t* x, int32_t* y) override {
        PadRawState s;
        if (PadRaw(&s) != 0) s.x = s.y = 0;
        if (x) *x = s.x;
        if (y) *y = s.y;
    }
    // Clears the typed text and the composition whether turning on or off. The stored rectangle is
    // handed to SDL again when turning on, since it is only kept here while input is off.
    void TextInput(bool on) override {
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
        textInputOn_ = on;
        text_.clear(); // an entry starts empty: nothing typed before it belongs to it
        composition_.clear();
        if (on && inputRect_.w > 0) SDL_SetTextInputRect(&inputRect_);
    }
    // In a 1920x1080 window showing the 960x540 image with no letterbox, a rectangle (10, 20, 100,
    // 30) becomes (20, 40, 200, 60). Width and height are at least 1, and an unchanged rectangle
    // is not sent to SDL again.
    void TextInputRect(int x, int y, int w, int h) override {
        // Screen-image pixels to window pixels, through the scaling and letterbox.
        int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
        if (renderer_) {
            SDL_RenderLogicalToWindow(renderer_, float(x), float(y), &x0, &y0);
            SDL_RenderLogicalToWindow(renderer_, float(x + w), float(y + h), &x1, &y1);
        }
        SDL_Rect r{x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
        if (r.x == inputRect_.x && r.y == inputRect_.y && r.w == inputRect_.w && r.h == inputRect_.h) return;
        inputRect_ = r;
        if (textInputOn_) SDL_SetTextInputRect(&inputRect_);
    }
    // False before Init and after End, whatever the focus state.
    bool WindowActive() override { return window_ && windowActive_; }
    // The swap empties text_, so each committed piece of text is returned once.
    std::string TakeText() override {
        std::string t;
        t.swap(text_);
        return t;
    }
    // The composition is cleared by each committed text, so after a commit this returns an empty
    // string.
    std::string Composition(int* caret) override {
        if (caret) *caret = compositionCaret_;
        return composition_;
    }
    // Each button's id is its BoxAnswer value, so the id SDL hands back converts straight back to
    // the answer. Return picks the first button; Escape picks the last, or the only one.
    BoxAnswer MessageBox(const std::string& text, const std::string& caption, BoxButtons buttons,
                         BoxIcon icon) override {
        SDL_MessageBoxButtonData data[3];
        int n = 0;
        auto add = [&](BoxAnswer a, const char* label, Uint32 flags) {
            data[n].flags = flags;
            data[n].buttonid = int(a);
            data[n].text = label;
            ++n;
        };
        const Uint32 ret = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT,
                     esc = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        switch (buttons) {
        case BoxButtons::Ok:
            add(BoxAnswer::Ok, "OK", ret | esc);
            break;
        case BoxButtons::YesNo:
            add(BoxAnswer::Yes, "Yes", ret);
            add(BoxAnswer::No, "No", esc);
            break;
        case BoxButtons::OkCancel:
            add(BoxAnswer::Ok, "OK", ret);
            add(BoxAnswer::Cancel, "Cancel", esc);
            break;
        case BoxButtons::YesNoCancel:
            add(BoxAnswer::Yes, "Yes", ret);
            add(BoxAnswer::No, "No", 0);
            add(BoxAnswer::Cancel, "Cancel", esc);
            break;
        }
        SDL_MessageBoxData box{};
        box.flags = icon == BoxIcon::Stop          ? SDL_MESSAGEBOX_ERROR
                    : icon == BoxIcon::Exclamation ? SDL_MESSAGEBOX_WARNING
                                                   : SDL_MESSAGEBOX_INFORMATION;
        box.window = window_;
        box.title = caption.c_str();
        box.message = text.c_str();
        box.numbuttons = n;
        box.buttons = data;
        int id = -1;
        // The cursor is shown while the box is up and then set back to what the game last asked
        // for.
        if (window_) SDL_ShowCursor(SDL_ENABLE);
        int r = SDL_ShowMessageBox(&box, &id);
        if (window_) SDL_ShowCursor(cursorShown_ ? SDL_ENABLE : SDL_DISABLE);
        // A failed call, or an id left at -1 because no button was chosen, both fall back to the
        // default answer.
        if (r != 0 || id < 0) {
            // No display to show it on: say it on standard error and take the safe answer.
            BoxAnswer a = DefaultBoxAnswer(buttons);
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
            return a;
        }
        return BoxAnswer(id);
    }

  private:
    // Prints SDL's last error and calls End, so a failed Init leaves no handles behind.
    int Fail(const char* what) {
        std::fprintf(stderr, "morvelgrisk3: cannot open the %s: %s\n", what, SDL_GetError());
        End();
        return -1;
    }

    void CloseController() {
        if (pad_) SDL_GameControllerClose(pad_);
        pad_ = nullptr;
    }

    // Only one controller is used. It keeps the open one if there is one, otherwise opens the
    // first joystick index SDL accepts as a game controller, trying later indexes if an open
    // fails.
    void OpenFirstController() {
        if (pad_) return;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_IsGameController(i)) {
                pad_ = SDL_GameControllerOpen(i);
                if (pad_) return;
            }
        }
    }

    // A finger position (0..1 across the window) in screen-image pixels, letterbox included.
    void FingerToImage(float fx, float fy, int32_t* x, int32_t* y) {
        int w = kPresentWidth, h = kPresentHeight;
        if (window_) SDL_GetWindowSize(window_, &w, &h);
        float lx = fx * float(kPresentWidth), ly = fy * float(kPresentHeight);
        if (renderer_) SDL_RenderWindowToLogical(renderer_, int(fx * float(w)), int(fy * float(h)), &lx, &ly);
        *x = int32_t(lx);
        *y = int32_t(ly);
    }

    // A finger lifted in the same pump it went down in stays listed until the next pump, so
    // a tap shorter than a frame is still seen.
    void SetTouch(SDL_FingerID id, float fx, float fy, bool down) {
        // A lift of an unknown finger is ignored. A new finger beyond the sixteenth is not
        // tracked. A finger that goes down again, or moves, after being marked lifted is listed
        // again.
        int32_t x = 0, y = 0;
        if (down) FingerToImage(fx, fy, &x, &y);
        for (size_t i = 0; i < touches_.size(); ++i) {
            Touch& t = touches_[i];
            if (t.id != id) continue;
            if (!down) {
                if (t.fresh)
                    t.lifted = true;
                else
                    touches_.erase(touches_.begin() + long(i));
                return;
            }
            t.x = x;
            t.y = y;
            t.lifted = false;
            return;
        }
        if (down && touches_.size() < 16) touches_.push_back({id, x, y, true, false});
    }

    // Runs at the start of each pump: fingers marked lifted leave now, and the rest stop counting
    // as fresh, so a later lift removes them at once.
    void DropLiftedTouches() {
        touches_.erase(
            std::remove_if(touches_.begin(), touches_.end(), [](const Touch& t) { return t.lifted; }),
            touches_.end());
        for (Touch& t : touches_)
            t.fresh = false;
    }

    // Applies one SDL event to the backend's state; it is called both while polling and while
    // waiting in the background.
    void Handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            closing_ = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // SDL scan codes index gameCode_ directly; 0 means the key has no game code.
            int code = gameCode_[e.key.keysym.scancode];
            if (code > 0) SetKey(code, e.type == SDL_KEYDOWN);
            // Editing keys, auto-repeats included, go to the text entry while it runs.
            if (code > 0 && e.type == SDL_KEYDOWN && textInputOn_)
                DeliverTextInputKey(code, (e.key.keysym.mod & KMOD_SHIFT) != 0);
            break;
        }
        case SDL_MOUSEMOTION:
            mouseX_ = e.motion.x;
            mouseY_ = e.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Buttons other than left and right give bit 0.
            uint32_t bit = e.button.button == SDL_BUTTON_LEFT    ? kMouseLeft
                           : e.button.button == SDL_BUTTON_RIGHT ? kMouseRight
                                                                 : 0;
            SetButtons(bit, e.type == SDL_MOUSEBUTTONDOWN);
            mouseX_ = e.button.x;
            mouseY_ = e.button.y;
            break;
        }
        case SDL_MOUSEWHEEL:
            // A flipped wheel reports inverted values, so they are negated back; wheel_ adds up
            // all steps until something reads it.
            wheel_ += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
            SetTouch(e.tfinger.fingerId, e.tfinger.x, e.tfinger.y, true);
            break;
        case SDL_FINGERUP:
            SetTouch(e.tfinger.fingerId, 0, 0, false);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            OpenFirstController();
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Reacts only when the removed device is the open pad, then opens another if one is
            // present.
            if (pad_ && e.cdevice.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_))) {
                CloseController();
                OpenFirstController();
            }
            break;
        case SDL_TEXTINPUT:
            if (textInputOn_) {
                text_ += e.text.text;
                DeliverTextInputCommit(e.text.text);
            }
            // Any commit ends the composition shown, even while the game's text entry is off.
            composition_.clear();
            break;
        case SDL_TEXTEDITING:
            composition_ = e.edit.text;
            compositionCaret_ = e.edit.start;
            if (textInputOn_) DeliverTextInputComposition(e.edit.text, e.edit.start);
            break;
        case SDL_TEXTEDITING_EXT:
            if (e.editExt.text) {
                composition_ = e.editExt.text;
                compositionCaret_ = e.editExt.start;
                if (textInputOn_) DeliverTextInputComposition(e.editExt.text, e.editExt.start);
                // The extended editing event carries heap text that must be freed here, or it
                // leaks.
                SDL_free(e.editExt.text); // the event's text is ours to free
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) windowActive_ = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                windowActive_ = false;
                // Releases everything held on focus loss, so a key or finger whose release goes to
                // another window is not left down.
                ReleaseKeysAndButtons();
                touches_.clear();
            }
            // Uncovered while the game waits in the background: show the last frame again.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED && !windowActive_ && texture_) {
                SDL_RenderClear(renderer_);
                SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
                SDL_RenderPresent(renderer_);
            }
            break;
        default:
            break;
        }
    }

    // Indexed by SDL scan code, holding the game's code or 0; filled once by the constructor.
    int gameCode_[SDL_NUM_SCANCODES]{};
    std::chrono::steady_clock::time_point start_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_GameController* pad_ = nullptr;
    bool closing_ = false;
    bool cursorShown_ = false;
    // One finger being tracked, in screen-image pixels.
    struct Touch {
        SDL_FingerID id;
        int32_t x, y;
        bool fresh;  // went down since the last pump
        bool lifted; // released in that same pump: listed until the next one
    };
    std::vector<Touch> touches_;
    std::string text_;
    bool textInputOn_ = false;
    std::string composition_;
    int compositionCaret_ = 0;
    bool windowActive_ = true;
    // The text-input rectangle in window pixels; zero width means none has been set.
    SDL_Rect inputRect_{-1, -1, 0, 0};
};

} // namespace

// Always returns the same object, which is never deleted. Init resets its input state, so it can
// be initialised again after End.
PlatformBackend* MakeSdlBackend() {
    static SdlBackend* instance = new SdlBackend; // lives for the whole process
    return instance;
}
