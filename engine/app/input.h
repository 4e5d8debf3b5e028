// The input record polled once a frame: pointer, wheel, pad, touch, and the three input words
// (held, newly pressed, auto-repeated).
#pragma once
#include <cstdint>

// Bits of the input words.
constexpr uint32_t kInClick = 1u << 0;      // left button or any touch
constexpr uint32_t kInRightClick = 1u << 1; // right button
constexpr uint32_t kInRightCopy = 1u << 2;  // copy of the right button
constexpr uint32_t kInUp = 1u << 3;
constexpr uint32_t kInDown = 1u << 4;
constexpr uint32_t kInLeft = 1u << 5;
constexpr uint32_t kInRight = 1u << 6;
constexpr uint32_t kInSpace = 1u << 7;
constexpr uint32_t kInEnter = 1u << 8;
constexpr uint32_t kInEsc = 1u << 9;
constexpr uint32_t kInTab = 1u << 10;
constexpr uint32_t kInCtrl = 1u << 11;
constexpr uint32_t kInShift = 1u << 12;
constexpr uint32_t kInW = 1u << 13;
constexpr uint32_t kInD = 1u << 14;
constexpr uint32_t kInX = 1u << 15;
constexpr uint32_t kInA = 1u << 16;
constexpr uint32_t kInS = 1u << 17;
constexpr uint32_t kInZ = 1u << 18;
constexpr uint32_t kInNumpad0 = 1u << 19; // numeric keypad n is kInNumpad0 << n

// inputFlags bits.
constexpr uint8_t kPointerMode = 1u << 0;
constexpr uint8_t kDoubleClick = 1u << 1;

struct InputState {
    int32_t pointerX = 0, pointerY = 0;
    int32_t previousX = -1, previousY = 0;
    int32_t dragStartX = -1, dragStartY = 0;
    int32_t wheel = 0;
    uint32_t padState = 0, padPressed = 0;
    int32_t analogX = 0, analogY = 0;
    uint32_t reserved[2] = {0, 0};
    int32_t touchX[16] = {-1};
    int32_t touchY[16] = {-1};
    uint32_t repeatWord = 0;
    uint8_t repeatCountdown = 0;
    uint8_t padMapOff = 0;
    uint8_t inputFlags = 0; // bit 0 pointer mode, bit 1 double click, bits 2-3 double-click state
    uint8_t clickCounter = 0;
    uint32_t heldInput = 0;
    uint32_t pressedInput = 0;
    uint32_t repeatedInput = 0;
};

extern InputState inputState;

// True while the pointer, not the keys, moves the cursor.
inline bool InPointerMode() {
    return (inputState.inputFlags & kPointerMode) != 0;
}
// The pointer-mode bit as it stands, to be put back later with SetPointerModeBit: loops that read
// input on their way out keep the mode their caller's next screen starts in.
inline uint8_t PointerModeBit() {
    return inputState.inputFlags & kPointerMode;
}
inline void SetPointerModeBit(uint8_t bit) {
    inputState.inputFlags = uint8_t((inputState.inputFlags & ~kPointerMode) | (bit & kPointerMode));
}

// A spark drawn where the pointer clicked.
struct ClickSparkle {
    int16_t x = 0, y = 0;
    uint8_t life = 0;
};
extern ClickSparkle clickSparkles[32];
extern int32_t lastTouchCount;

// Bits 0-3 of padState / padPressed: the pad's directions (down, left, right, up).
constexpr uint32_t kPadDirectionBits = 0xF;

// A pad button (not a direction) went down since the last look, for the loops that wait for
// any button. A pad read raw reports its buttons only as input bits shared with keys, so its
// raw buttons are compared with those of the last look (one record for every caller); a pad
// read by simple bits counts through inputState.padPressed.
bool PadButtonNewlyPressed();

void PollInput(InputState& in);
void PollPointer(InputState& in);
void PollKeysAndPad(InputState& in);
void ResetInputState(InputState& in);
void ClearClickSparkles();
// This frame's repeated keys, with a wheel turn while the pointer is at or left of `maxX`
// counted as one Up or Down (the turn is used up).
uint32_t RepeatedWithWheelLeftOf(int maxX);

// Pumps, ticks and polls every 10 ms, drawing nothing, until no input but Shift is held. Starts
// with ResetInputState; keepPointerMode keeps the pointer-mode bit across that reset.
// 0, or -1 when the window is closing.
int DrainInput(bool keepPointerMode = false);
