/*
 * Turns keyboard, mouse, touch and pad state into the input words once a frame. PollInput saves
 * the previous held word and pad state, then lets PollPointer write the button bits and pointer
 * and PollKeysAndPad the key and pad bits. From the changes it derives the pressed word,
 * auto-repeat, double click, drag start and pointer mode. The sparkle ring, the last touch count
 * and PadButtonNewlyPressed's record sit outside InputState and carry across polls.
 */
#include "engine/app/input.h"

#include <cmath>
#include <cstring>

#include "engine/app/clocks.h"
#include "engine/app/options.h"
#include "engine/platform/platform.h"
#include "engine/platform/scan_codes.h"
#include "engine/app/runtime.h"

InputState inputState;
ClickSparkle clickSparkles[32];
int32_t lastTouchCount = 0;

namespace {

struct KeyBit {
    int code;
    uint32_t bit;
};

// Each entry owns its bit: PollKeysAndPad clears every bit listed here and sets those whose key is
// down, and both Ctrl keys and both Shift keys share one bit.
constexpr KeyBit kKeyBits[] = {
    {scan::Up, kInUp},
    {scan::Down, kInDown},
    {scan::Left, kInLeft},
    {scan::Right, kInRight},
    {scan::Space, kInSpace},
    {scan::Enter, kInEnter},
    {scan::Esc, kInEsc},
    {scan::Tab, kInTab},
    {scan::LeftCtrl, kInCtrl},
    {scan::RightCtrl, kInCtrl},
    {scan::LeftShift, kInShift},
    {scan::RightShift, kInShift},
    {scan::W, kInW},
    {scan::D, kInD},
    {scan::X, kInX},
    {scan::A, kInA},
    {scan::S, kInS},
    {scan::Z, kInZ},
    {scan::Numpad0, kInNumpad0 << 0},
    {scan::Numpad1, kInNumpad0 << 1},
    {scan::Numpad2, kInNumpad0 << 2},
    {scan::Numpad3, kInNumpad0 << 3},
    {scan::Numpad4, kInNumpad0 << 4},
    {scan::Numpad5, kInNumpad0 << 5},
    {scan::Numpad6, kInNumpad0 << 6},
    {scan::Numpad7, kInNumpad0 << 7},
    {scan::Numpad8, kInNumpad0 << 8},
    {scan::Numpad9, kInNumpad0 << 9},
};

// Raw pad buttons 2 .. 11 (0 and 1 depend on the language).
constexpr uint32_t kPadButtonBits[12] = {0,    0,      kInShift, kInX, kInA,    kInS,
                                         kInZ, kInTab, kInCtrl,  kInD, kInCtrl, kInD};

// Simple pad bits and the input bits they stand for.
struct SimpleBit {
    int padBit;
    uint32_t bit;
};
// Unlike the raw pad, these bits are written both ways: a mapped button that is up clears its bit
// even when a key set it this frame.
constexpr SimpleBit kSimpleBits[] = {
    {3, kInUp},    {0, kInDown},   {1, kInLeft}, {2, kInRight}, {7, kInEnter}, {6, kInEsc},
    {11, kInCtrl}, {10, kInShift}, {9, kInD},    {5, kInX},     {8, kInA},     {4, kInZ},
};

// Directions of the eight stick sectors, clockwise from up.
constexpr uint32_t kSectorBits[8] = {kInUp,   kInUp | kInRight,  kInRight, kInDown | kInRight,
                                     kInDown, kInDown | kInLeft, kInLeft,  kInUp | kInLeft};

void AddSparkle(int32_t x, int32_t y) {
    // The first dead sparkle takes the click; with all 32 alive, slot 0 is overwritten.
    int slot = 0;
    for (int i = 0; i < 32; ++i) {
        if (clickSparkles[i].life == 0) {
            slot = i;
            break;
        }
    }
    clickSparkles[slot].x = int16_t(x);
    clickSparkles[slot].y = int16_t(y);
    clickSparkles[slot].life = 5;
}

} // namespace

bool PadButtonNewlyPressed() {
    static uint32_t previous = 0;
    uint32_t buttons = 0;
    PadRawState raw;
    // A failed raw read counts as no buttons, so the next good read reports every button then held
    // as new.
    if (GetPadRawState(&raw) == 0) {
        for (int b = 0; b < 12; ++b)
            if (raw.buttons[b]) buttons |= 1u << b;
    }
    const uint32_t fresh = buttons & ~previous;
    previous = buttons;
    return fresh != 0 || (inputState.padPressed & ~kPadDirectionBits) != 0;
}

void ClearClickSparkles() {
    for (ClickSparkle& s : clickSparkles)
        s = ClickSparkle{};
}

// The wheel is zeroed once used, so a second call in the same frame adds no turn; with the pointer
// right of maxX the turn stays for other callers.
uint32_t RepeatedWithWheelLeftOf(int maxX) {
    uint32_t repeated = inputState.repeatedInput;
    if (inputState.pointerX <= maxX && inputState.wheel != 0) {
        repeated |= inputState.wheel > 0 ? kInUp : kInDown;
        inputState.wheel = 0;
    }
    return repeated;
}

void ResetInputState(InputState& in) {
    in.inputFlags &= uint8_t(~0x0f);
    in.heldInput = in.pressedInput = in.repeatedInput = 0;
    in.repeatWord = 0;
    in.repeatCountdown = 0;
    in.wheel = 0;
    in.clickCounter = 0;
    in.padState = in.padPressed = 0;
    in.analogX = in.analogY = 0;
    in.reserved[0] = in.reserved[1] = 0;
    in.touchX[0] = -1;
    in.touchY[0] = -1;
    in.dragStartX = -1;
    in.previousX = -1;
}

void PollPointer(InputState& in) {
    int n = GetTouchCount();
    if (n < 0) n = 0;
    if (n < 2) {
        uint32_t mb = GetMouseButtons() & 3;
        // The low three bits are replaced: left into bit 0, right into bit 1 and again into bit 2,
        // so right alone gives 2 | 4 = 6.
        in.heldInput = (in.heldInput & ~7u) | mb | ((mb & 2) << 1);
        if (n == 1) {
            in.heldInput |= kInClick;
            int32_t x = 0, y = 0;
            GetTouchPoint(0, &x, &y);
            in.pointerX = x;
            in.pointerY = y;
            in.touchX[0] = x;
            in.touchY[0] = y;
            in.touchX[1] = in.touchY[1] = -1;
        } else {
            in.touchX[0] = in.touchY[0] = -1;
            // The mouse position is read only when the last poll had no touch or the left button
            // is down, so on the frame a touch lifts the pointer stays where the touch was.
            if (lastTouchCount == 0 || (in.heldInput & kInClick)) {
                GetMousePosition(&in.pointerX, &in.pointerY);
                if (in.heldInput & kInClick) {
                    in.touchX[0] = in.pointerX;
                    in.touchY[0] = in.pointerY;
                    in.touchX[1] = in.touchY[1] = -1;
                }
            }
        }
    } else {
        // With two or more touches the pointer follows the last one; at most 8 are copied, and
        // slot m ends the list.
        in.heldInput |= kInClick;
        int32_t x = 0, y = 0;
        GetTouchPoint(n - 1, &x, &y);
        in.pointerX = x;
        in.pointerY = y;
        int m = n < 8 ? n : 8;
        for (int i = 0; i < m; ++i)
            GetTouchPoint(i, &in.touchX[i], &in.touchY[i]);
        in.touchX[m] = in.touchY[m] = -1;
    }
    lastTouchCount = n < 8 ? n : 8;
    if (in.heldInput & (kInClick | kInRightClick)) AddSparkle(in.pointerX - 37, in.pointerY - 28);
    in.wheel = GetWheelSteps();
    bool outside =
        in.pointerX < 0 || in.pointerY < 0 || in.pointerX >= kScreenWidth || in.pointerY >= kScreenHeight;
    ShowMouseCursor(outside ? 1 : 0);
}

void PollKeysAndPad(InputState& in) {
    uint32_t held = in.heldInput;
    uint32_t keyMask = 0, keys = 0;
    for (const auto& k : kKeyBits) {
        keyMask |= k.bit;
        if (CheckKey(k.code)) keys |= k.bit;
    }
    // Keys replace their own bits; everything the pad adds below is ORed in, so either a key or
    // the pad can hold a bit.
    held = (held & ~keyMask) | keys;

    PadRawState raw;
    if (GetPadRawState(&raw) == 0) {
        in.analogX = raw.x;
        in.analogY = raw.y;
        // Only the four exact hat values set a direction; any other value, diagonals included,
        // adds nothing.
        switch (raw.pov) {
        case 0:
            held |= kInUp;
            break;
        case 9000:
            held |= kInRight;
            break;
        case 18000:
            held |= kInDown;
            break;
        case 27000:
            held |= kInLeft;
            break;
        default:
            break;
        }
        const bool japanese = IsJapanese();
        // Raw button 0 is Enter in Japanese and Esc otherwise; button 1 is the other of the two.
        const uint32_t enterButton = japanese ? 0 : 1;
        for (uint32_t b = 0; b < 12; ++b) {
            if (!raw.buttons[b]) continue;
            if (b < 2)
                held |= b == enterButton ? kInEnter : kInEsc;
            else
                held |= kPadButtonBits[b];
        }
        if (raw.x != 0 || raw.y != 0) {
            const float pi = 3.14159265f;
            // The angle is 0 with the stick straight up and grows clockwise, and any deflection
            // counts. Example: x 100, y 0 gives pi/2, floor(2.5) = sector 2, Right; x -100, y -100
            // gives -pi/4, floor(-0.5) = -1, wrapped to 7, Up and Left.
            float angle = std::atan2(float(raw.x), float(-raw.y));
            int sector = int(std::floor((angle + pi / 8) / (pi / 4))) % 8;
            if (sector < 0) sector += 8;
            held |= kSectorBits[sector];
        }
    } else {
        in.padState = GetPadButtons();
        GetPadStick(&in.analogX, &in.analogY);
        if (in.padState != 0 && in.padMapOff == 0) {
            for (const auto& s : kSimpleBits) {
                if (in.padState & (1u << s.padBit))
                    held |= s.bit;
                else
                    held &= ~s.bit;
            }
        }
    }
    in.heldInput = held;
}

void PollInput(InputState& in) {
    in.pressedInput = 0;
    const uint32_t previousHeld = in.heldInput;
    const uint32_t previousPad = in.padState;

    PollPointer(in);
    PollKeysAndPad(in);

    in.padPressed = in.padState & ~previousPad;
    in.pressedInput = in.heldInput & ~previousHeld;

    // Auto-repeat: a held combination fires on its first frame, 14 frames later, then every 2.
    if (in.repeatCountdown != 0) {
        if (--in.repeatCountdown == 0) in.repeatWord = 0;
    }
    in.repeatedInput = 0;
    if (in.heldInput != 0) {
        // Any change to the held word, an added key included, fires the whole word at once and
        // restarts the 15-frame delay.
        if (in.heldInput != in.repeatWord) {
            in.repeatWord = in.heldInput;
            in.repeatCountdown = 15;
            in.repeatedInput = in.heldInput;
        } else if (in.repeatCountdown < 2) {
            in.repeatCountdown = 3;
            in.repeatedInput = in.heldInput;
        }
    } else if (in.repeatWord != 0) {
        in.repeatWord = 0;
        in.repeatCountdown = 15;
    } else if (in.repeatCountdown < 2) {
        in.repeatCountdown = 3;
    }

    // Double click: press, release within 4 frames, press again within 4 frames.
    const bool b0 = (in.heldInput & kInClick) != 0;
    // The state in bits 2-3 is 0 idle, 1 pressed, 2 released, and clickCounter counts frames in
    // the current state. Example: press on frame 0, release on frame 2, press on frame 4; frame 4
    // sets kDoubleClick, which stays until the button is released.
    uint8_t state = (in.inputFlags >> 2) & 3;
    if (in.inputFlags & kDoubleClick) {
        if (!b0) {
            in.inputFlags &= uint8_t(~kDoubleClick);
            state = 0;
        }
    } else if (state == 0) {
        if (in.pressedInput & kInClick) {
            in.clickCounter = 0;
            state = 1;
        }
    } else {
        const bool asExpected = state == 1 ? b0 : !b0;
        if (asExpected) {
            if (++in.clickCounter > 4) state = 0;
        } else if (in.clickCounter <= 4) {
            in.clickCounter = 0;
            if (state == 1) {
                state = 2;
            } else {
                state = 0;
                in.inputFlags |= kDoubleClick;
            }
        }
    }
    in.inputFlags = uint8_t((in.inputFlags & ~0x0c) | (state << 2));

    // dragStartX and dragStartY hold the pointer from the first frame of a press until release.
    if (!b0)
        in.dragStartX = -1;
    else if (in.dragStartX < 0) {
        in.dragStartX = in.pointerX;
        in.dragStartY = in.pointerY;
    }

    // Pointer mode is set whenever the pointer moves or a button is held. It is cleared only when
    // a still pointer with no button held meets a repeated key or pad input.
    if (in.pointerX == in.previousX && in.pointerY == in.previousY &&
        !(in.heldInput & (kInClick | kInRightClick))) {
        if (in.repeatedInput != 0) in.inputFlags &= uint8_t(~kPointerMode);
    } else {
        in.inputFlags |= kPointerMode;
        in.previousX = in.pointerX;
        in.previousY = in.pointerY;
    }
}

int DrainInput(bool keepPointerMode) {
    const uint8_t pointerMode = PointerModeBit();
    ResetInputState(inputState);
    for (;;) {
        if ((appFlags & kAppQuit) || PumpMessages() == -1) return -1;
        TickClocks();
        PollInput(inputState);
        // A held mouse button or key keeps the loop waiting; Shift alone does not.
        if ((inputState.heldInput & ~kInShift) == 0) break;
        Sleep(10);
    }
    // The reset forgets the previous pointer position, so the first poll above always sets pointer
    // mode: the kept bit goes back only once the polls are done.
    if (keepPointerMode) SetPointerModeBit(pointerMode);
    return 0;
}
