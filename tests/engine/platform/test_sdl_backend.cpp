/*
 * Drives the SDL implementation of PlatformBackend with hand-pushed SDL events and checks its
 * state after each Pump. Each fixture selects SDL's dummy video driver before creating and
 * initialising the backend, and skips the test when Init fails. The tests cover scan-code mapping,
 * mouse, wheel, text and touch input, release of held input on focus loss, latching of presses
 * released within one pump, the clock, and Pump waiting while the window is inactive. Pump returns
 * 0 after handling events and -1 once a quit event has been seen.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/platform/backend.h"
#include "engine/platform/scan_codes.h"

namespace {

// The SDL backend on SDL's dummy video driver: no display needed, events pushed by hand.
class SdlBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The variable must be set before Init so SDL picks the dummy driver; the overwrite flag 1
        // replaces any driver already named in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        backend_ = MakeSdlBackend();
        // When Init fails the test body is skipped, but TearDown still runs.
        if (backend_->Init(true, "test") != 0) GTEST_SKIP() << "SDL dummy video is not available";
    }
    void TearDown() override {
        if (backend_) backend_->End();
    }
    // Only the type and scancode are filled, so these tests exercise mapping from SDL scancodes.
    static void PushKey(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
    PlatformBackend* backend_ = nullptr;
};

TEST_F(SdlBackendTest, KeysMapToTheGamesScanCodes) {
    struct Case {
        SDL_Scancode sdl;
        int game;
    };
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, scan::Enter},
        {SDL_SCANCODE_ESCAPE, scan::Esc},
        {SDL_SCANCODE_UP, scan::Up},
        {SDL_SCANCODE_DOWN, scan::Down},
        {SDL_SCANCODE_LEFT, scan::Left},
        {SDL_SCANCODE_RIGHT, scan::Right},
        {SDL_SCANCODE_SPACE, scan::Space},
        {SDL_SCANCODE_TAB, scan::Tab},
        {SDL_SCANCODE_LCTRL, scan::LeftCtrl},
        {SDL_SCANCODE_RCTRL, scan::RightCtrl},
        {SDL_SCANCODE_LSHIFT, scan::LeftShift},
        {SDL_SCANCODE_RSHIFT, scan::RightShift},
        {SDL_SCANCODE_W, scan::W},
        {SDL_SCANCODE_D, scan::D},
        {SDL_SCANCODE_X, scan::X},
        {SDL_SCANCODE_A, scan::A},
        {SDL_SCANCODE_S, scan::S},
        {SDL_SCANCODE_Z, scan::Z},
        {SDL_SCANCODE_KP_0, scan::Numpad0},
        {SDL_SCANCODE_KP_1, scan::Numpad1},
        {SDL_SCANCODE_KP_5, scan::Numpad5},
        {SDL_SCANCODE_KP_9, scan::Numpad9},
        {SDL_SCANCODE_F8, scan::F8},
    };
    // Press and release go through separate pumps because a press released within one pump still
    // reads as down until the next pump.
    for (const auto& c : cases) {
        PushKey(c.sdl, true);
        ASSERT_EQ(backend_->Pump(), 0);
        EXPECT_TRUE(backend_->Key(c.game)) << SDL_GetScancodeName(c.sdl);
        PushKey(c.sdl, false);
        ASSERT_EQ(backend_->Pump(), 0);
        EXPECT_FALSE(backend_->Key(c.game)) << SDL_GetScancodeName(c.sdl);
    }
}

// The motion event goes to 123,45 and the button event to 124,46, so the expected 124,46 shows
// that button events also move the reported position.
TEST_F(SdlBackendTest, MouseWheelTextAndQuit) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 123;
    e.motion.y = 45;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 124;
    e.button.y = 46;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -2;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "\xe3\x81\x82");
    // Text input is switched on before the event is pushed, because text that arrives outside an
    // entry is dropped.
    backend_->TextInput(true);
    SDL_PushEvent(&e);
    ASSERT_EQ(backend_->Pump(), 0);
    int32_t x = 0, y = 0;
    backend_->MousePosition(&x, &y);
    EXPECT_EQ(x, 124);
    EXPECT_EQ(y, 46);
    EXPECT_EQ(backend_->MouseButtons(), kMouseRight);
    // TakeWheel hands back the accumulated wheel amount and resets it, so a second call reads 0.
    EXPECT_EQ(backend_->TakeWheel(), -2);
    EXPECT_EQ(backend_->TakeWheel(), 0);
    EXPECT_EQ(backend_->TakeText(), "\xe3\x81\x82");

    // Losing the focus lets go of held keys and buttons.
    PushKey(SDL_SCANCODE_RETURN, true);
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    // The key down and the focus loss arrive in the same pump, and the loss wins: Enter is not
    // held and no button is down.
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_FALSE(backend_->Key(scan::Enter));
    EXPECT_EQ(backend_->MouseButtons(), 0u);

    // Present takes one 16-bit value per pixel of a kPresentWidth by kPresentHeight image.
    std::vector<uint16_t> image(kPresentWidth * kPresentHeight, 0x7fff);
    EXPECT_EQ(backend_->Present(image.data()), 0);

    e = SDL_Event{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    // Quit is sticky: every Pump after it returns -1, not just the first.
    EXPECT_EQ(backend_->Pump(), -1);
    EXPECT_EQ(backend_->Pump(), -1);
    PadRawState raw;
    EXPECT_EQ(backend_->PadRaw(&raw), -1); // no controller on the dummy driver
}

// The 5 ms sleep must show at least 4000 µs on the clock, allowing 1 ms of slack. The millisecond
// clock must fit in 31 bits.
TEST_F(SdlBackendTest, ClockIsMonotonicAndSleepWaits) {
    const int64_t a = backend_->Microseconds();
    backend_->SleepMs(5);
    const int64_t b = backend_->Microseconds();
    EXPECT_GE(b - a, 4000);
    EXPECT_LE(backend_->Milliseconds(), 0x7fffffffu);
}

} // namespace

namespace {

// Finger positions are fractions of the window, converted to image pixels. Half the width reads
// 480 and a quarter of the height reads 135, within one pixel. Touch 0 is finger 7, the first one
// down.
TEST_F(SdlBackendTest, TouchPointsInImagePixels) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 7;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    SDL_PushEvent(&e);
    // The event is reused with its FINGERDOWN type, so this pushes a second finger, 8, at 0,0.
    e.tfinger.fingerId = 8;
    e.tfinger.x = 0.0f;
    e.tfinger.y = 0.0f;
    SDL_PushEvent(&e);
    ASSERT_EQ(backend_->Pump(), 0);
    ASSERT_EQ(backend_->TouchCount(), 2);
    int32_t x = 0, y = 0;
    ASSERT_EQ(backend_->TouchPoint(0, &x, &y), 0);
    EXPECT_NEAR(x, 480, 1);
    EXPECT_NEAR(y, 135, 1);
    e = SDL_Event{};
    e.type = SDL_FINGERUP;
    e.tfinger.fingerId = 7;
    SDL_PushEvent(&e);
    ASSERT_EQ(backend_->Pump(), 0);
    // Once finger 7 lifts, finger 8 moves to index 0 and index 1 is out of range.
    ASSERT_EQ(backend_->TouchCount(), 1);
    ASSERT_EQ(backend_->TouchPoint(0, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(backend_->TouchPoint(1, &x, &y), -1);
}

// SDL text input starts inactive. Text pumped before TextInput(true), such as "early", is not kept
// for the entry, and text after TextInput(false) is dropped.
TEST_F(SdlBackendTest, TextTypedOutsideAnEntryIsNotCollected) {
    EXPECT_FALSE(SDL_IsTextInputActive()); // keys stay plain keys until an entry asks for text
    auto pushText = [](const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        SDL_PushEvent(&e);
    };
    pushText("wasd");
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_EQ(backend_->TakeText(), "");

    pushText("early");
    ASSERT_EQ(backend_->Pump(), 0);
    backend_->TextInput(true); // an entry starts empty
    pushText("name");
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_EQ(backend_->TakeText(), "name");
    backend_->TextInput(false);
    pushText("after");
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_EQ(backend_->TakeText(), "");
}

} // namespace

namespace {

// The fill function is optional; nullptr pushes a bare event such as SDL_QUIT. A failed push fails
// the test.
void PushSdlEvent(Uint32 type, void (*fill)(SDL_Event&)) {
    SDL_Event e{};
    e.type = type;
    if (fill) fill(e);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// Builds a window focus event; the SDL backend tests use these to make Pump wait or release input.
void PushFocus(bool gained) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// A left-button press or release, a finger 3 going down or up.
void LeftButton(SDL_Event& e) {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 40;
    e.button.y = 50;
}
void FingerThree(SDL_Event& e) {
    e.tfinger.fingerId = 3;
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.5f;
}

// Key, mouse button and finger are each pressed and released within one pump. They read as down
// for that pump, so a quick tap is not missed, and as up after the next.
TEST_F(SdlBackendTest, PressesReleasedWithinOnePumpReadDownUntilTheNextPump) {
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, false);
    PushSdlEvent(SDL_MOUSEBUTTONDOWN, LeftButton);
    PushSdlEvent(SDL_MOUSEBUTTONUP, LeftButton);
    PushSdlEvent(SDL_FINGERDOWN, FingerThree);
    PushSdlEvent(SDL_FINGERUP, FingerThree);
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_TRUE(backend_->Key(scan::A));
    EXPECT_EQ(backend_->MouseButtons(), kMouseLeft);
    EXPECT_EQ(backend_->TouchCount(), 1);
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_FALSE(backend_->Key(scan::A));
    EXPECT_EQ(backend_->MouseButtons(), 0u);
    EXPECT_EQ(backend_->TouchCount(), 0);

    // A press of an earlier pump released now reads as up at once.
    PushKey(SDL_SCANCODE_B, true);
    PushSdlEvent(SDL_FINGERDOWN, FingerThree);
    ASSERT_EQ(backend_->Pump(), 0);
    PushKey(SDL_SCANCODE_B, false);
    PushSdlEvent(SDL_FINGERUP, FingerThree);
    // The release arrives in a later pump than the press, so nothing is latched and B and the
    // finger read as up straight away.
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_FALSE(backend_->Key(scan::B));
    EXPECT_EQ(backend_->TouchCount(), 0);

    // Losing the focus lets go of what was latched too.
    PushKey(SDL_SCANCODE_C, true);
    PushKey(SDL_SCANCODE_C, false);
    PushSdlEvent(SDL_MOUSEBUTTONDOWN, LeftButton);
    PushSdlEvent(SDL_FINGERDOWN, FingerThree);
    // The focus loss in the same pump drops the latched key, button and finger as well.
    PushFocus(false);
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_FALSE(backend_->Key(scan::C));
    EXPECT_EQ(backend_->MouseButtons(), 0u);
    EXPECT_EQ(backend_->TouchCount(), 0);
    // Focus is given back so that later pumps do not wait for it.
    PushFocus(true);
    ASSERT_EQ(backend_->Pump(), 0);
}

// After a focus loss, the pump that handles the loss returns at once. The following Pump waits
// until focus returns, but still handles events that arrive meanwhile, as the A key shows.
TEST_F(SdlBackendTest, PumpHoldsFromAFocusLossUntilTheFocusComesBack) {
    // The pump that takes the loss returns, with the window inactive.
    PushFocus(false);
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_FALSE(backend_->WindowActive());

    // The next one waits for the focus, handling what comes meanwhile.
    std::atomic<bool> pushed{false};
    std::thread focusBack([&pushed] {
        // The 100 ms delay gives Pump time to start waiting before the events arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PushKey(SDL_SCANCODE_A, true);
        pushed = true;
        PushFocus(true);
    });
    const int held = backend_->Pump();
    // The flag is read right after Pump returns, so true means Pump kept waiting until after the
    // key was pushed.
    const bool pushedBeforeReturn = pushed;
    focusBack.join();
    EXPECT_EQ(held, 0);
    EXPECT_TRUE(pushedBeforeReturn) << "the pump returned while the window was in the background";
    EXPECT_TRUE(backend_->WindowActive());
    EXPECT_TRUE(backend_->Key(scan::A));

    // Closing the window ends the wait.
    PushFocus(false);
    // This focus loss returns at once, so the following Pump is the one waiting when the quit
    // arrives and returns -1.
    ASSERT_EQ(backend_->Pump(), 0);
    std::thread closer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PushSdlEvent(SDL_QUIT, nullptr);
    });
    EXPECT_EQ(backend_->Pump(), -1);
    closer.join();
}

} // namespace
