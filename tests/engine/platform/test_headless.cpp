/*
 * Drives the headless platform back end through scripts whose lines "@N event" apply during the
 * Nth call of PumpMessages, while HeadlessApply applies a single event at once. The tests check
 * what the game then sees: keys, mouse, wheel, pad, touch and text, focus loss and the hold it
 * causes, a clock moved only by Sleep, scripted message-box answers, and presents recorded as
 * pixel hashes or written out as BMP shots. Each fixture test starts from HeadlessReset, registers
 * the shared screen image and starts the kit, so no script, count or clock carries over between
 * tests.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "engine/platform/backend.h"
#include "engine/platform/bmp_file.h"
#include "engine/platform/codepage.h"
#include "engine/platform/headless.h"
#include "engine/platform/platform.h"
#include "engine/platform/scan_codes.h"

namespace {

// A file-scope screen buffer registered as the present image; tests write pixels into it and
// compare presents against it.
uint16_t image[kPresentWidth * kPresentHeight];

class HeadlessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HeadlessReset();
        RegisterScreenImage(image);
        ASSERT_EQ(InitKit(), 0);
    }
};

TEST_F(HeadlessTest, EventsApplyWhenThePumpCountReachesThem) {
    ASSERT_EQ(HeadlessLoadScript("@2 key enter down\n@2 mouse 5 6\n@4 key enter up\n@4 button left down\n"
                                 "@5 wheel 2\n@5 wheel 1\n"),
              0);
    // The trailing comments number the pump each call makes.
    EXPECT_EQ(PumpMessages(), 0); // 1
    EXPECT_FALSE(CheckKey(scan::Enter));
    EXPECT_EQ(PumpMessages(), 0); // 2
    EXPECT_TRUE(CheckKey(scan::Enter));
    int32_t x = 0, y = 0;
    GetMousePosition(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    EXPECT_EQ(PumpMessages(), 0); // 3
    EXPECT_TRUE(CheckKey(scan::Enter));
    EXPECT_EQ(PumpMessages(), 0); // 4
    EXPECT_FALSE(CheckKey(scan::Enter));
    EXPECT_EQ(GetMouseButtons(), kMouseLeft);
    EXPECT_EQ(PumpMessages(), 0); // 5: the last events still get their frame
    // Wheel steps from one pump add up (2 + 1), and reading them clears them.
    EXPECT_EQ(GetWheelSteps(), 3);
    EXPECT_EQ(GetWheelSteps(), 0);
    // The script has ended: the window closes and stays closed.
    EXPECT_EQ(PumpMessages(), -1);
    EXPECT_EQ(PumpMessages(), -1);
    EXPECT_EQ(DrainPlatformEvents(), -1);
    // Pump 6 found the script over. The count stops there, since the refused pumps after it do not
    // add to it.
    EXPECT_EQ(HeadlessPumpCount(), 6u);
}

TEST_F(HeadlessTest, CloseEndsTheRunAtItsPump) {
    // The key event at 10 never applies, because pump 3 closes the run.
    ASSERT_EQ(HeadlessLoadScript("@3 close\n@10 key a down\n"), 0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(PumpMessages(), -1);
    // An empty script closes at the first pump; without a script the window stays open.
    ASSERT_EQ(HeadlessLoadScript("# nothing\n"), 0);
    // Resetting right after the load means this script is only parsed; it is the empty script
    // loaded next that closes at pump 1.
    HeadlessReset();
    ASSERT_EQ(HeadlessLoadScript(""), 0);
    EXPECT_EQ(PumpMessages(), -1);
    HeadlessReset();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(PumpMessages(), 0);
}

TEST_F(HeadlessTest, BadScriptIsRefusedAndChangesNothing) {
    ASSERT_EQ(HeadlessLoadScript("@1 key a down\n@50 close\n"), 0);
    std::string error;
    // A new script is parsed whole before it is used. Its bad second line refuses all of it, and
    // the error names the line and the event.
    EXPECT_EQ(HeadlessLoadScript("@1 close\n@2 bogus\n", &error), -1);
    EXPECT_EQ(error, "line 2: unknown event \"bogus\"");
    EXPECT_EQ(PumpMessages(), 0); // the old script goes on
    EXPECT_TRUE(CheckKey(scan::A));
    // A single applied event is checked the same way; an unknown key name is refused.
    EXPECT_EQ(HeadlessApply("key nosuch down", &error), -1);
}

TEST_F(HeadlessTest, ClockMovesOnlyBySleeping) {
    // HeadlessReset set the clock to zero, and pumps and presents leave it there.
    EXPECT_EQ(GetMicroseconds(), 0);
    PumpMessages();
    PresentScreen();
    EXPECT_EQ(GetMicroseconds(), 0);
    Sleep(3);
    EXPECT_EQ(GetMicroseconds(), 3000);
    EXPECT_EQ(GetMilliseconds(), 3u);
    Sleep(0);
    EXPECT_EQ(GetMicroseconds(), 3000);
    // The millisecond clock keeps 31 bits.
    HeadlessSetClockUs((int64_t(0x7fffffff) + 10) * 1000);
    // (0x7fffffff + 10) ms wraps to 9 in 31 bits: 2147483657 − 2147483648 = 9.
    EXPECT_EQ(GetMilliseconds(), 9u);
    HeadlessAdvanceClockUs(500);
    // The microsecond clock keeps its full 64-bit value.
    EXPECT_EQ(GetMicroseconds(), (int64_t(0x7fffffff) + 10) * 1000 + 500);
}

TEST_F(HeadlessTest, MessageBoxesTakeScriptedAnswersInOrderThenDefaults) {
    // Answers at @0 are queued before any pump and taken one per box, in order. No pump runs in
    // this test, so the close at 9 is never reached.
    ASSERT_EQ(HeadlessLoadScript("@0 answer yes\n@0 answer cancel\n@9 close\n"), 0);
    EXPECT_EQ(PlatformMessageBox("Full Screen?", "Window", BoxButtons::YesNo, BoxIcon::Question),
              BoxAnswer::Yes);
    EXPECT_EQ(PlatformMessageBox("b", "c", BoxButtons::OkCancel, BoxIcon::None), BoxAnswer::Cancel);
    struct Case {
        BoxButtons buttons;
        BoxAnswer answer;
    };
    // Once the queue is empty, each box gets the default for its buttons: Ok for Ok alone,
    // otherwise No or Cancel.
    const Case defaults[] = {{BoxButtons::Ok, BoxAnswer::Ok},
                             {BoxButtons::YesNo, BoxAnswer::No},
                             {BoxButtons::OkCancel, BoxAnswer::Cancel},
                             {BoxButtons::YesNoCancel, BoxAnswer::Cancel}};
    for (const auto& d : defaults)
        EXPECT_EQ(PlatformMessageBox("t", "c", d.buttons, BoxIcon::None), d.answer);
    auto boxes = HeadlessMessageBoxes();
    // Every box is recorded: 2 scripted answers plus 4 defaults.
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[0].caption, "Window");
    EXPECT_EQ(boxes[0].text, "Full Screen?");
    EXPECT_EQ(boxes[0].answer, BoxAnswer::Yes);
}

TEST_F(HeadlessTest, PresentsAreRecordedAsHashesOfTheImage) {
    // Before any present there is no hash and nothing to dump.
    EXPECT_TRUE(HeadlessPresentHashes().empty());
    EXPECT_EQ(HeadlessDumpLastPresent("/tmp/never.bmp"), -1);
    for (auto& p : image)
        p = 0;
    PresentScreen();
    PresentScreen();
    image[12345] = 0x7fff;
    PresentScreen();
    image[12345] = 0;
    image[kPresentWidth * kPresentHeight - 1] = 1; // the last pixel counts too
    PresentScreen();
    auto h = HeadlessPresentHashes();
    ASSERT_EQ(h.size(), 4u);
    // Identical images hash the same, and a change to one pixel, the last one included, changes
    // the hash.
    EXPECT_EQ(h[0], h[1]);
    EXPECT_NE(h[1], h[2]);
    EXPECT_NE(h[1], h[3]);
    EXPECT_NE(h[2], h[3]);
    EXPECT_EQ(h[3], HashPixels(image, kPresentWidth * kPresentHeight));
    EXPECT_EQ(HeadlessLastPresent(), std::vector<uint16_t>(image, image + kPresentWidth * kPresentHeight));

    // Presenting needs a running kit and an image.
    EndKit();
    EXPECT_EQ(PresentScreen(), -1);
    ASSERT_EQ(InitKit(), 0);
    RegisterScreenImage(nullptr);
    EXPECT_EQ(PresentScreen(), -1);
    // Refused presents add no hash.
    EXPECT_EQ(HeadlessPresentHashes().size(), 4u);
}

TEST_F(HeadlessTest, ShotEventAndDumpWriteTheNextPresent) {
    std::string path = "/tmp/mg_headless_shot_" + std::to_string(getpid()) + ".bmp";
    // Each pixel gets a 15-bit pattern of its index, so a wrong row order or offset in the shot
    // would show.
    for (size_t i = 0; i < kPresentWidth * kPresentHeight; ++i)
        image[i] = uint16_t(i & 0x7fff);
    // The shot event arms a capture that the next present writes out.
    ASSERT_EQ(HeadlessApply("shot " + path), 0);
    PresentScreen();
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(b, EncodeBmp24(image, kPresentWidth, 0, 0, kPresentWidth, kPresentHeight));
    std::remove(path.c_str());
    // Dumping the last present also writes a file and returns 0.
    EXPECT_EQ(HeadlessDumpLastPresent(path.c_str()), 0);
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    std::remove(path.c_str());

    // A shot that cannot be written says so on standard error.
    const std::string nowhere = "/tmp/mg_headless_no_such_folder_" + std::to_string(getpid()) + "/x.bmp";
    // Arming a shot to a missing folder still succeeds. The failure shows only when the present
    // tries to write, as one line on standard error naming the path.
    ASSERT_EQ(HeadlessApply("shot " + nowhere), 0);
    ::testing::internal::CaptureStderr();
    PresentScreen();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "morvelgrisk3: the scripted shot could not be written to " + nowhere + "\n");
}

TEST_F(HeadlessTest, PadTouchAndText) {
    PadRawState raw;
    EXPECT_EQ(GetPadRawState(&raw), -1); // no pad until the script uses one
    EXPECT_EQ(GetPadButtons(), 0u);
    ASSERT_EQ(HeadlessApply("pad up down"), 0);
    ASSERT_EQ(HeadlessApply("pad right down"), 0);
    // pad 0 is button 0.
    ASSERT_EQ(HeadlessApply("pad 0 down"), 0);
    ASSERT_EQ(HeadlessApply("stick 500 -600"), 0);
    ASSERT_EQ(GetPadRawState(&raw), 0);
    // Up and right held together give 4500. "hat 180" below gives 18000, so the angle is in
    // hundredths of a degree, with up at 0 and right at 9000.
    EXPECT_EQ(raw.pov, 4500u);
    EXPECT_EQ(raw.buttons[0], 1);
    EXPECT_EQ(raw.x, 500);
    EXPECT_EQ(raw.y, -600);
    // Up sets bit 3, right sets bit 2, and button 0 sets bit 4.
    EXPECT_EQ(GetPadButtons(), (1u << 3) | (1u << 2) | (1u << 4));
    ASSERT_EQ(HeadlessApply("hat 180"), 0);
    ASSERT_EQ(GetPadRawState(&raw), 0);
    EXPECT_EQ(raw.pov, 18000u);

    ASSERT_EQ(HeadlessApply("touch 1 2 3 4"), 0);
    // touch takes x y pairs: 1 2 3 4 gives two points, (1, 2) and (3, 4).
    EXPECT_EQ(GetTouchCount(), 2);
    int32_t x = 0, y = 0;
    EXPECT_EQ(GetTouchPoint(1, &x, &y), 0);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    // Indexes outside 0 to count − 1 are refused.
    EXPECT_EQ(GetTouchPoint(2, &x, &y), -1);
    EXPECT_EQ(GetTouchPoint(-1, &x, &y), -1);

    ASSERT_EQ(HeadlessApply("text ab"), 0);
    ASSERT_EQ(HeadlessApply("text \xe3\x81\x82"), 0);
    // Text from separate events, here ASCII then a three-byte UTF-8 sequence, joins into one
    // string; taking it clears it.
    EXPECT_EQ(TakeTextInput(), "ab\xe3\x81\x82");
    EXPECT_EQ(TakeTextInput(), "");
}

TEST_F(HeadlessTest, PressesReleasedInTheirOwnPumpReadDownUntilTheNextPump) {
    ASSERT_EQ(HeadlessLoadScript("@2 key a down\n@2 key a up\n@2 button left down\n@2 button left up\n"
                                 "@2 touch 10 20\n@2 touch none\n"
                                 "@4 key b down\n@4 touch 30 40\n@5 key b up\n@5 touch none\n"
                                 "@6 key c down\n@6 key c up\n@6 focus lost\n@7 focus gained\n@9 close\n"),
              0);
    // What the game should read after each pump.
    struct Frame {
        bool a, b, c;
        uint32_t buttons;
        int touches;
    };
    // Pumps 1 to 8: a tap reads as one pump down; a press released a pump later is not held
    // over; a focus loss lets go of what was latched.
    const Frame frames[] = {
        {false, false, false, 0, 0}, {true, false, false, kMouseLeft, 1}, {false, false, false, 0, 0},
        {false, true, false, 0, 1},  {false, false, false, 0, 0},         {false, false, false, 0, 0},
        {false, false, false, 0, 0}, {false, false, false, 0, 0},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE(i + 1);
        ASSERT_EQ(PumpMessages(), 0);
        // Indexed by the pump count rather than the loop index, in case one call covers several
        // pumps as during a focus hold. The loop ends once pump 8 is reached.
        const Frame& f = frames[HeadlessPumpCount() - 1];
        EXPECT_EQ(CheckKey(scan::A), f.a);
        EXPECT_EQ(CheckKey(scan::B), f.b);
        // At pump 6, c is pressed and released in the same pump as the focus loss, yet reads up,
        // because the loss lets go of what was latched.
        EXPECT_EQ(CheckKey(scan::C), f.c);
        EXPECT_EQ(GetMouseButtons(), f.buttons);
        EXPECT_EQ(GetTouchCount(), f.touches);
        if (f.touches) {
            int32_t x = 0, y = 0;
            ASSERT_EQ(GetTouchPoint(0, &x, &y), 0);
            // Pump 2 shows the tapped touch at (10, 20), and pump 4 the held one at (30, 40).
            EXPECT_EQ(x, HeadlessPumpCount() == 2 ? 10 : 30);
            EXPECT_EQ(y, HeadlessPumpCount() == 2 ? 20 : 40);
        }
        if (HeadlessPumpCount() == 8) break;
    }
    EXPECT_EQ(HeadlessPumpCount(), 8u);
}

TEST_F(HeadlessTest, PumpHoldsInTheBackgroundWhileTheScriptRuns) {
    // The pump that takes the loss returns with the window inactive; the next one goes on
    // through the script (its events still apply) until the focus comes back.
    ASSERT_EQ(
        HeadlessLoadScript("@2 key enter down\n@2 focus lost\n@5 key a down\n@7 focus gained\n@9 close\n"),
        0);
    ASSERT_EQ(PumpMessages(), 0);
    // Pump 2 takes the focus loss and returns at once with the window inactive.
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(HeadlessPumpCount(), 2u);
    EXPECT_FALSE(PlatformWindowActive());
    EXPECT_FALSE(CheckKey(scan::Enter)) << "a key held as the focus went is let go";
    // This one call runs pumps 3 to 7, applying key a at 5, and returns when the focus comes back
    // at 7.
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(HeadlessPumpCount(), 7u);
    EXPECT_TRUE(PlatformWindowActive());
    EXPECT_TRUE(CheckKey(scan::A));
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_EQ(HeadlessPumpCount(), 8u);
    // Pump 9 closes.
    EXPECT_EQ(PumpMessages(), -1);

    // Closing ends a hold; so does a script that runs out in the background.
    for (const char* script :
         {"@1 focus lost\n@4 close\n@20 focus gained\n", "@1 focus lost\n@3 key a down\n"}) {
        // In both scripts the second call runs through to pump 4 and returns −1. The first script
        // closes at 4; the second has no events left after 3.
        SCOPED_TRACE(script);
        HeadlessReset();
        ASSERT_EQ(HeadlessLoadScript(script), 0);
        ASSERT_EQ(PumpMessages(), 0);
        EXPECT_EQ(PumpMessages(), -1);
        EXPECT_EQ(HeadlessPumpCount(), 4u);
    }

    // Without a script nothing can bring the focus back: the pump does not wait for it.
    HeadlessReset();
    ASSERT_EQ(HeadlessApply("focus lost"), 0);
    EXPECT_EQ(PumpMessages(), 0);
    EXPECT_EQ(PumpMessages(), 0);
    // Each call is one pump, even with the window inactive.
    EXPECT_EQ(HeadlessPumpCount(), 2u);
}

TEST(PadBitsTest, SimpleBitsFromRawState) {
    struct Case {
        uint32_t pov;
        int32_t x, y;
        int button;
        uint32_t bits;
    };
    // ~0u is a centred hat. Hat angles map 0 to bit 3, 9000 to bit 2, 18000 to bit 0 and 27000 to
    // bit 1. A stick at x −300 sets bit 1 and at y 300 sets bit 0. Button n sets bit n + 4, so 7
    // gives bit 11.
    const Case cases[] = {
        {~0u, 0, 0, -1, 0},          {0, 0, 0, -1, 1u << 3},     {9000, 0, 0, -1, 1u << 2},
        {18000, 0, 0, -1, 1u << 0},  {27000, 0, 0, -1, 1u << 1}, {4500, 0, 0, -1, (1u << 3) | (1u << 2)},
        {~0u, -300, 0, -1, 1u << 1}, {~0u, 0, 300, -1, 1u << 0}, {~0u, 0, 0, 7, 1u << 11},
    };
    for (const auto& c : cases) {
        PadRawState s;
        s.pov = c.pov;
        s.x = c.x;
        s.y = c.y;
        if (c.button >= 0) s.buttons[c.button] = 1;
        EXPECT_EQ(PadButtonsFromRaw(s), c.bits) << c.pov << " " << c.x << " " << c.y;
    }
}

TEST(CodePageTest, ShiftJisToUtf8AndBack) {
    const std::string sjis = "A\x83\x65\x83\x58\x83\x67\x81\x49"; // "Aテスト！"
    const std::string utf8 = "A\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\xef\xbc\x81";
    EXPECT_EQ(Cp932ToUtf8(sjis), utf8);
    EXPECT_EQ(Utf8ToCp932(utf8), sjis);
    // A cut pair at the end and a lone invalid byte become '?' without reading past the text.
    EXPECT_EQ(Cp932ToUtf8("ab\x83"), "ab?");
    EXPECT_EQ(Utf8ToCp932("x\xff"
                          "y"),
              "x?y");
    EXPECT_EQ(Cp932ToUtf8(""), "");
    // Five thousand lead bytes followed by one other byte must still convert to a non-empty
    // result.
    std::string big(5000, '\x82');
    big += "\xa0";
    EXPECT_FALSE(Cp932ToUtf8(big).empty());
}

} // namespace
