/*
 * SystemMessageBox turns its flag bits into a button set and the scripted answer into a result
 * code. SystemMessageF formats its arguments, bounds the text and converts Shift-JIS to UTF-8.
 * Each case resets the engine first, so the headless record holds only the boxes that case opened.
 */
#include <gtest/gtest.h>

#include "engine/app/system_message.h"
#include "engine/engine_test_env.h"

namespace {

// From the table: low bits 0 give Ok, 1 YesNo, 2 OkCancel and 3 YesNoCancel, and the 0x80, 0x40
// and 0x20 bits leave the buttons alone. "yes" and "ok" give 0, "no" gives 1 and "cancel" gives
// -1. With no scripted answer, a YesNo box closes as no and a YesNoCancel box as cancel.
TEST(SystemMessageTest, FlagsChooseButtonsAndAnswersMapToResults) {
    struct Case {
        int flags;
        const char* answer; // "" none scripted
        BoxButtons buttons;
        int expected;
    };
    const Case cases[] = {
        {0x00, "", BoxButtons::Ok, 0},
        {0x80, "ok", BoxButtons::Ok, 0},
        {0x41, "yes", BoxButtons::YesNo, 0},
        {0x41, "no", BoxButtons::YesNo, 1},
        {0x01, "", BoxButtons::YesNo, 1}, // closed: no
        {0x02, "cancel", BoxButtons::OkCancel, -1},
        {0x02, "ok", BoxButtons::OkCancel, 0},
        {0x23, "no", BoxButtons::YesNoCancel, 1},
        {0x03, "", BoxButtons::YesNoCancel, -1},
    };
    for (const auto& c : cases) {
        ResetEngineForTest();
        if (*c.answer) Apply(std::string("answer ") + c.answer);
        EXPECT_EQ(SystemMessageBox(c.flags, "text", "caption"), c.expected) << c.flags << " " << c.answer;
        auto boxes = HeadlessMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].buttons, c.buttons);
        EXPECT_FALSE(HeadlessCursorShown()); // shown only while the box is open
    }
}

TEST(SystemMessageTest, FormattedMessageIsBoundedAndConvertedFromShiftJis) {
    ResetEngineForTest();
    std::string longArg(5000, 'a');
    SystemMessageF("%s: %d", longArg.c_str(), 42);
    // Shift-JIS "テスト" shows as UTF-8.
    SystemMessageF("\x83\x65\x83\x58\x83\x67 %s", "DATA.LE7");
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Message");
    // The 5000 'a' argument is cut, and the box text stops at 3135 bytes.
    EXPECT_EQ(boxes[0].text.size(), 3135u);
    EXPECT_EQ(boxes[1].text, "\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88 DATA.LE7");
}

} // namespace
