/*
 * Drives the input layer through the test environment. Apply feeds scripted key, button, mouse,
 * stick, hat, pad and touch events, and PollInput folds them into the global inputState once per
 * frame. The tests then check the held, pressed and repeated words, the flags and the pointer,
 * drag and touch fields. Polls must come in frame order, because key repeat, double-click timing,
 * pointer mode and the hand-over from touch to mouse all depend on the poll before.
 * ScaleStickAxis, PadButtonNewlyPressed, ResetInputState and DrainInput are checked on their own,
 * the drain against the headless script, pump and clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/engine_test_env.h"

namespace {

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngineForTest(); }
    // Polls one frame and returns the record.
    const InputState& Poll() {
        PollInput(inputState);
        return inputState;
    }
};

// Enter stays down for 30 frames. pressedInput is set on frame 0 only, and repeatedInput fires on
// frame 0, then 14 frames later, then every 2 frames: 0, 14, 16 up to 28, nine firings in all.
TEST_F(InputTest, HeldKeyRepeatsAtOnceThenAfter14ThenEvery2) {
    Apply("key enter down");
    std::vector<int> fired;
    for (int f = 0; f < 30; ++f) {
        const InputState& in = Poll();
        EXPECT_EQ(in.heldInput, kInEnter);
        EXPECT_EQ(in.pressedInput, f == 0 ? kInEnter : 0u) << "frame " << f;
        if (in.repeatedInput) {
            EXPECT_EQ(in.repeatedInput, kInEnter);
            fired.push_back(f);
        }
    }
    EXPECT_EQ(fired, (std::vector<int>{0, 14, 16, 18, 20, 22, 24, 26, 28}));
}

// Down fires at frame 0. Shift joining on frame 9 counts as a fresh press of the combination, so
// it fires at 9 with both bits. It then waits the full 14 frames to 23 and steps by 2 to 25, the
// last frame before 26. pressedInput on frame 9 holds only the new Shift bit.
TEST_F(InputTest, SecondKeyJoiningRestartsTheRepeatWithTheCombination) {
    Apply("key down down");
    std::vector<int> fired;
    for (int f = 0; f < 26; ++f) {
        if (f == 9) Apply("key shift down");
        const InputState& in = Poll();
        if (in.repeatedInput) {
            fired.push_back(f);
            EXPECT_EQ(in.repeatedInput, f < 9 ? kInDown : (kInDown | kInShift)) << "frame " << f;
        }
        if (f == 9) {
            EXPECT_EQ(in.pressedInput, kInShift);
        }
    }
    EXPECT_EQ(fired, (std::vector<int>{0, 9, 23, 25}));
}

// The release frame repeats nothing. The press on the following frame gives both pressed and
// repeated at once instead of carrying on the earlier repeat count.
TEST_F(InputTest, ReleaseThenPressOnTheNextFrameFiresAtOnce) {
    Apply("key space down");
    for (int f = 0; f < 5; ++f)
        Poll();
    Apply("key space up");
    EXPECT_EQ(Poll().repeatedInput, 0u);
    Apply("key space down");
    const InputState& in = Poll();
    EXPECT_EQ(in.repeatedInput, kInSpace);
    EXPECT_EQ(in.pressedInput, kInSpace);
}

// Left button per frame ('x' down, '.' up) and the frames on which a double click is latched.
struct ClickCase {
    const char* name;
    const char* button;
    const char* latched;
};

// In the first case the second press comes after 3 frames down and 2 up, so the flag latches on
// frame 5, stays while the button is held and clears on the release at frame 8. In the last case
// the press on frame 5 does not latch, following a latched press, but the press on frame 8 pairs
// with it and does.
TEST_F(InputTest, DoubleClickLatchesOnlyForQuickPressReleasePress) {
    const ClickCase cases[] = {
        {"release after 3, press after 2", "xxx..xxx...", "     111   "},
        {"quick taps", "x.x...", "  1   "},
        {"press held 6 frames", "xxxxxx.x..", "          "},
        {"release too long", "x......x", "        "},
        {"latch ends on release; the next quick pair latches again", "x.xx.x..x", "  11    1"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh engine so click timing left by the previous case cannot
        // carry over, and the pointer is placed before the first press.
        ResetEngineForTest();
        Apply("mouse 100 100");
        std::string got;
        for (const char* p = c.button; *p; ++p) {
            Apply(*p == 'x' ? "button left down" : "button left up");
            got += (Poll().inputFlags & kDoubleClick) ? '1' : ' ';
        }
        EXPECT_EQ(got, c.latched) << c.name;
    }
}

// The stick takes x then y, with negative y for up, and the diagonals at ±700 set both bits. The
// hat sets a bit only at 0, 90, 180 and 270 degrees.
TEST_F(InputTest, StickAndHatGiveDirectionBits) {
    struct Case {
        const char* event;
        uint32_t bits;
    };
    const Case cases[] = {
        {"stick 0 -1000", kInUp},
        {"stick 700 -700", kInUp | kInRight},
        {"stick 1000 0", kInRight},
        {"stick 700 700", kInDown | kInRight},
        {"stick 0 1000", kInDown},
        {"stick -700 700", kInDown | kInLeft},
        {"stick -1000 0", kInLeft},
        {"stick -700 -700", kInUp | kInLeft},
        {"stick 0 0", 0},
        {"hat 0", kInUp},
        {"hat 90", kInRight},
        {"hat 180", kInDown},
        {"hat 270", kInLeft},
        {"hat 45", 0}, // diagonals of the hat set nothing
        {"hat none", 0},
    };
    // A reset per case keeps the previous stick or hat position from still being held.
    for (const auto& c : cases) {
        ResetEngineForTest();
        Apply(c.event);
        EXPECT_EQ(Poll().heldInput, c.bits) << c.event;
    }
}

// ScaleStickAxis maps the signed 16-bit raw range onto ±1000, with 32767 and -32768 reaching the
// ends. Small deflections such as 3000 or -7000 fall in the dead zone and give 0, while half
// deflection lands above kStickDeadZone.
TEST_F(InputTest, RestingStickInsideTheDeadZoneGivesNoDirection) {
    EXPECT_EQ(ScaleStickAxis(0), 0);
    EXPECT_EQ(ScaleStickAxis(3000), 0);
    EXPECT_EQ(ScaleStickAxis(-7000), 0);
    EXPECT_EQ(ScaleStickAxis(32767), 1000);
    EXPECT_EQ(ScaleStickAxis(-32768), -1000);
    EXPECT_GT(ScaleStickAxis(16384), kStickDeadZone);
}

// Languages 0 and 1 swap which of pad buttons 0 and 1 is Esc and which is Enter. With language 0,
// buttons 8 and 9 give Ctrl and D; with language 1 those bits come from buttons 10 and 11.
TEST_F(InputTest, PadButtonsFollowTheLanguage) {
    struct Case {
        uint32_t language;
        int button;
        uint32_t bit;
    };
    const Case cases[] = {
        {0, 0, kInEsc},  {0, 1, kInEnter}, {1, 0, kInEnter}, {1, 1, kInEsc}, {0, 2, kInShift},
        {0, 3, kInX},    {0, 4, kInA},     {0, 5, kInS},     {0, 6, kInZ},   {0, 7, kInTab},
        {0, 8, kInCtrl}, {0, 9, kInD},     {1, 10, kInCtrl}, {1, 11, kInD},
    };
    for (const auto& c : cases) {
        ResetEngineForTest();
        SetOptionsLanguage(c.language);
        Apply("pad " + std::to_string(c.button) + " down");
        EXPECT_EQ(Poll().heldInput, c.bit) << "language " << c.language << " button " << c.button;
    }
}

// A button counts once, on the look after it went down; directions never count; a pad read by
// simple bits counts through padPressed.
TEST_F(InputTest, PadButtonNewlyPressedCountsEachButtonOnceAndNoDirection) {
    // events is applied before the look, padPressed is written straight into inputState, and want
    // is the expected result of PadButtonNewlyPressed.
    struct Step {
        const char* events;
        uint32_t padPressed;
        bool want;
        const char* what;
    };
    const Step steps[] = {
        {"", 0, false, "no pad"},
        {"pad 3 down", 0, true, "a button goes down"},
        {"", 0, false, "still held"},
        {"pad 5 down", 0, true, "a second button joins"},
        {"pad 3 up", 0, false, "one released"},
        {"pad 3 down", 0, true, "pressed again"},
        {"pad up down", 0, false, "a d-pad direction"},
        {"hat 90", 0, false, "the hat"},
        {"pad 3 up\npad 5 up", kPadDirectionBits, false, "simple bits: directions"},
        {"", 1u << 4, true, "simple bits: a button"},
    };
    PadButtonNewlyPressed(); // the record of the last look starts here
    for (const Step& s : steps) {
        Apply(s.events);
        // padPressed is overwritten on every step, so the simple-bit source holds only that step's
        // value. Direction bits in it count for nothing, while bit 4 counts as a button.
        inputState.padPressed = s.padPressed;
        EXPECT_EQ(PadButtonNewlyPressed(), s.want) << s.what;
    }
}

// Each key in the table sets its bit while down and clears it on release. Both Ctrl keys share
// kInCtrl and both Shift keys share kInShift. The numpad digits take consecutive bits from
// kInNumpad0, so num9 is kInNumpad0 shifted by 9. Keys outside the table, f8 and q here, set
// nothing.
TEST_F(InputTest, KeysOfTheTableSetTheirBits) {
    struct Case {
        const char* key;
        uint32_t bit;
    };
    const Case cases[] = {
        {"up", kInUp},
        {"down", kInDown},
        {"left", kInLeft},
        {"right", kInRight},
        {"space", kInSpace},
        {"enter", kInEnter},
        {"esc", kInEsc},
        {"tab", kInTab},
        {"ctrl", kInCtrl},
        {"rctrl", kInCtrl},
        {"shift", kInShift},
        {"rshift", kInShift},
        {"w", kInW},
        {"d", kInD},
        {"x", kInX},
        {"a", kInA},
        {"s", kInS},
        {"z", kInZ},
        {"num0", kInNumpad0},
        {"num9", kInNumpad0 << 9},
        {"f8", 0},
        {"q", 0},
    };
    for (const auto& c : cases) {
        ResetEngineForTest();
        Apply(std::string("key ") + c.key + " down");
        EXPECT_EQ(Poll().heldInput, c.bit) << c.key;
        Apply(std::string("key ") + c.key + " up");
        EXPECT_EQ(Poll().heldInput, 0u) << c.key;
    }
}

// The right button at (300, 200) holds both the right-click and right-copy bits and starts no
// drag. It also lights sparkle slot 0 with life 5, placed 37 left of and 28 above the pointer, at
// (263, 172).
TEST_F(InputTest, PointerButtonsTouchAndDrag) {
    Apply("mouse 300 200\nbutton right down");
    const InputState& in = Poll();
    EXPECT_EQ(in.heldInput, kInRightClick | kInRightCopy);
    EXPECT_EQ(in.pointerX, 300);
    EXPECT_EQ(in.dragStartX, -1);
    EXPECT_EQ(clickSparkles[0].life, 5);
    EXPECT_EQ(clickSparkles[0].x, 300 - 37);
    EXPECT_EQ(clickSparkles[0].y, 200 - 28);

    // Left button down: the drag starts where it went down and stays there while it moves.
    Apply("button right up\nbutton left down");
    Poll();
    Apply("mouse 320 210");
    Poll();
    // in still refers to inputState, so it shows what the latest poll wrote.
    EXPECT_EQ(in.dragStartX, 300);
    EXPECT_EQ(in.dragStartY, 200);
    EXPECT_EQ(in.pointerX, 320);
    Apply("button left up");
    Poll();
    EXPECT_EQ(in.dragStartX, -1);

    // Three touches: click held, the pointer on the last one, the list ended by -1.
    Apply("touch 10 20 30 40 50 60");
    Poll();
    EXPECT_TRUE(in.heldInput & kInClick);
    EXPECT_EQ(in.pointerX, 50);
    EXPECT_EQ(in.pointerY, 60);
    EXPECT_EQ(in.touchX[1], 30);
    EXPECT_EQ(in.touchX[3], -1);
    EXPECT_EQ(lastTouchCount, 3);

    // One touch.
    Apply("touch 5 6");
    Poll();
    EXPECT_EQ(in.pointerX, 5);
    EXPECT_EQ(in.touchX[0], 5);
    EXPECT_EQ(in.touchX[1], -1);

    // Touch lifted: the mouse does not move the pointer on the frame after a touch.
    Apply("touch none\nmouse 700 400");
    Poll();
    EXPECT_EQ(in.pointerX, 5);
    EXPECT_EQ(in.touchX[0], -1);
    Poll();
    EXPECT_EQ(in.pointerX, 700);
}

// A wheel step is reported for one poll only and reads 0 on the next. An x of 2000 lies outside
// the screen, so the headless platform shows the system cursor until the pointer comes back to x
// 100.
TEST_F(InputTest, WheelAndSystemCursorOutsideTheScreen) {
    Apply("wheel 3\nmouse 2000 100");
    EXPECT_EQ(Poll().wheel, 3);
    EXPECT_TRUE(HeadlessCursorShown());
    EXPECT_EQ(Poll().wheel, 0);
    Apply("mouse 100 100");
    Poll();
    EXPECT_FALSE(HeadlessCursorShown());
}

// A mouse move sets kPointerMode. A held key repeating while the pointer stays still clears it,
// and the next one-pixel move sets it again.
TEST_F(InputTest, PointerModeClearsWhenKeysRepeatWithAStillPointer) {
    Apply("mouse 50 50");
    EXPECT_TRUE(Poll().inputFlags & kPointerMode);
    Apply("key down down");
    EXPECT_FALSE(Poll().inputFlags & kPointerMode);
    Apply("mouse 51 50");
    EXPECT_TRUE(Poll().inputFlags & kPointerMode);
}

// Two polls run first so the repeat word and previous position hold values. The reset clears the
// held, pressed, repeated and repeat words and sets the touch list, drag start and previous x to
// -1. It also clears the low four flag bits.
TEST_F(InputTest, ResetClearsWordsAndMarksListsEmpty) {
    Apply("key enter down\nbutton left down\nmouse 10 10");
    Poll();
    Poll();
    ResetInputState(inputState);
    EXPECT_EQ(inputState.heldInput, 0u);
    EXPECT_EQ(inputState.pressedInput, 0u);
    EXPECT_EQ(inputState.repeatedInput, 0u);
    EXPECT_EQ(inputState.repeatWord, 0u);
    EXPECT_EQ(inputState.touchX[0], -1);
    EXPECT_EQ(inputState.dragStartX, -1);
    EXPECT_EQ(inputState.previousX, -1);
    EXPECT_EQ(inputState.inputFlags & 0x0f, 0);
    // Still held after the reset: the next poll sees it as newly pressed.
    EXPECT_EQ(Poll().pressedInput, kInEnter | kInClick);
}

// The script releases Enter at its mark 3 and closes at 100. DrainInput pumps events with a 10 ms
// wait between pumps until nothing but Shift is held, so it returns 0 after three pumps and at
// least 20 ms of headless clock, leaving Shift in heldInput.
TEST_F(InputTest, DrainWaitsUntilOnlyShiftIsHeld) {
    HeadlessLoadScript("@3 key enter up\n@100 close\n");
    Apply("key enter down\nkey shift down");
    const int64_t start = HeadlessClockUs();
    EXPECT_EQ(DrainInput(), 0);
    EXPECT_EQ(HeadlessPumpCount(), 3u);
    EXPECT_GE(HeadlessClockUs() - start, 20000); // two waits of 10 ms
    EXPECT_EQ(inputState.heldInput, kInShift);

    // When the close arrives while Enter is still down, the drain gives up and returns -1.
    HeadlessLoadScript("@2 close\n");
    Apply("key enter down");
    EXPECT_EQ(DrainInput(), -1);
}

TEST_F(InputTest, ADrainKeepingThePointerModeEndsWithTheBitAsItWas) {
    // The drain's own first poll sees the pointer away from the reset previous position and sets
    // pointer mode; a drain that keeps the bit must give the old value back after its polls, so a
    // keyboard player's next menu still opens with a cursor.
    struct Row {
        bool keep;
        bool pointerModeBefore;
        bool pointerModeAfter;
    };
    // The first two rows show a keeping drain giving back whichever value was there. The third
    // shows a drain that does not keep the bit leaving it set by its own poll.
    for (const Row row : {Row{true, false, false}, Row{true, true, true}, Row{false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "keep " << row.keep << ", before " << row.pointerModeBefore);
        HeadlessLoadScript("@100 close\n");
        // The pointer goes to (40, 40) and is polled there before the bit is forced to the row's
        // starting value.
        Apply("mouse 40 40");
        Poll();
        if (row.pointerModeBefore)
            inputState.inputFlags |= kPointerMode;
        else
            inputState.inputFlags &= uint8_t(~kPointerMode);
        EXPECT_EQ(DrainInput(row.keep), 0);
        EXPECT_EQ((inputState.inputFlags & kPointerMode) != 0, row.pointerModeAfter);
    }
}

} // namespace
