/*
 * Tests the script parser and the key-name lookup. ParseScript turns lines of the form "@N verb
 * args" into ScriptEvent records sorted by pump count N. ScanCodeFromName maps a key's name or hex
 * code to the game's scan code. The tests check each event kind's fields, stable ordering, error
 * messages that name the line and reason, cutting of long words echoed in errors, and the name
 * table. A failed parse reports through the error string and leaves the caller's vector as it was.
 */
#include <gtest/gtest.h>

#include "engine/platform/scan_codes.h"
#include "engine/platform/script.h"

namespace {

using K = ScriptEvent::Kind;

// Comment lines, a trailing "#" comment, an empty line, a blank-only line and a CRLF ending
// produce no events, so the 17 "@" lines give exactly 17 events.
TEST(ScriptTest, ParsesEveryEventKind) {
    const char* text = "# a comment line\n"
                       "@1 key enter down   # trailing comment\n"
                       "@2 key F8 up\n"
                       "@3 mouse 100 -5\n"
                       "@4 button right down\n"
                       "@5 wheel -2\n"
                       "@6 pad 3 down\n"
                       "@6 pad start up\n"
                       "@6 pad left down\n"
                       "@7 stick -1000 250\n"
                       "@8 hat 90\n"
                       "@8 hat none\n"
                       "@9 text Hello # world\n"
                       "@10 answer yes\n"
                       "@11 touch 1 2 3 4\n"
                       "@11 touch none\n"
                       "@12 shot /tmp/x.bmp\n"
                       "\n"
                       "   \n"
                       "@13 close\r\n";
    std::vector<ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(ParseScript(text, &ev, &error)) << error;
    ASSERT_EQ(ev.size(), 17u);
    struct Expect {
        uint32_t pump;
        K kind;
        int32_t a, b;
        bool down;
    };
    // Pad names map to numbers: "start" gives 7 and "left" gives 19. The hat angle 90 is stored as
    // 9000 and "none" as -1, and the right mouse button is 1. Text, touch and shot events carry
    // their payload in text or points, so a and b stay 0.
    const Expect expected[] = {
        {1, K::Key, scan::Enter, 0, true},     {2, K::Key, scan::F8, 0, false},
        {3, K::Mouse, 100, -5, false},         {4, K::Button, 1, 0, true},
        {5, K::Wheel, -2, 0, false},           {6, K::PadButton, 3, 0, true},
        {6, K::PadButton, 7, 0, false},        {6, K::PadButton, 19, 0, true},
        {7, K::Stick, -1000, 250, false},      {8, K::PadHat, 9000, 0, false},
        {8, K::PadHat, -1, 0, false},          {9, K::Text, 0, 0, false},
        {10, K::Answer, kAnswerYes, 0, false}, {11, K::Touch, 0, 0, false},
        {11, K::Touch, 0, 0, false},           {12, K::Shot, 0, 0, false},
        {13, K::Close, 0, 0, false},
    };
    for (size_t i = 0; i < ev.size(); ++i) {
        EXPECT_EQ(ev[i].pump, expected[i].pump) << i;
        EXPECT_EQ(ev[i].kind, expected[i].kind) << i;
        EXPECT_EQ(ev[i].a, expected[i].a) << i;
        EXPECT_EQ(ev[i].b, expected[i].b) << i;
        EXPECT_EQ(ev[i].down, expected[i].down) << i;
    }
    EXPECT_EQ(ev[11].text, "Hello # world"); // text keeps everything after the verb
    EXPECT_EQ(ev[13].points, (std::vector<int32_t>{1, 2, 3, 4}));
    // "touch none" yields an event with an empty point list, not a missing event.
    EXPECT_TRUE(ev[14].points.empty());
    EXPECT_EQ(ev[15].text, "/tmp/x.bmp");
}

// Input pumps 5, 2, 5, 0 sort to 0, 2, 5, 5, and the two pump-5 keys keep their line order (a
// before c), so the sort is stable.
TEST(ScriptTest, EventsAreOrderedByPumpKeepingLineOrder) {
    std::vector<ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(ParseScript("@5 key a down\n@2 key b down\n@5 key c down\n@0 answer no\n", &ev, &error));
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].kind, K::Answer);
    EXPECT_EQ(ev[1].a, scan::B);
    EXPECT_EQ(ev[2].a, scan::A);
    EXPECT_EQ(ev[3].a, scan::C);
}

TEST(ScriptTest, BadLinesGiveTheLineAndReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The second case shows that earlier valid lines do not hide a later error, and that line
    // numbers count from 1.
    const Case cases[] = {
        {"key enter down\n", "line 1: expected @N"},
        {"@x key enter down\n", "line 1: expected @N with N a pump count"},
        {"@-1 close\n", "line 1: expected @N with N a pump count"},
        {"@1\n", "line 1: expected @N with N a pump count"},
        {"@1 close\n@2 key nosuch down\n", "line 2: unknown key \"nosuch\""},
        {"@1 key enter sideways\n", "line 1: expected down or up after the key"},
        {"@1 mouse 1\n", "line 1: expected: mouse X Y"},
        {"@1 mouse a b\n", "line 1: expected: mouse X Y"},
        {"@1 button middle down\n", "line 1: unknown mouse button \"middle\""},
        {"@1 pad 12 down\n", "line 1: unknown pad button \"12\""},
        {"@1 stick 1001 0\n", "line 1: expected: stick X Y (each -1000 .. 1000)"},
        {"@1 hat 360\n", "line 1: hat angle must be 0 .. 359 or none"},
        {"@1 touch 1 2 3\n", "line 1: expected: touch none | X Y ..."},
        {"@1 text\n", "line 1: expected: text UTF8"},
        {"@1 compose 3\n", "line 1: expected: compose [CARET UTF8]"},
        {"@1 answer maybe\n", "line 1: unknown answer \"maybe\""},
        {"@1 close now\n", "line 1: close takes nothing"},
        {"@1 jump\n", "line 1: unknown event \"jump\""},
        {"@99999999999 close\n", "line 1: expected @N with N a pump count"},
    };
    for (const auto& c : cases) {
        // The vector starts with three elements so the test can show that a failing parse neither
        // clears nor fills it.
        std::vector<ScriptEvent> ev(3);
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, &ev, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(ev.size(), 3u) << "events untouched on error";
    }
}

TEST(ScriptTest, ComposeWordsMaySitBetweenAnyBlanks) {
    // Found by fuzzing: words split on a carriage return once made the text walk run off the
    // line's end.
    std::vector<ScriptEvent> ev;
    std::string error;
    // A carriage return separates the verb from the caret and the caret from the text, and the
    // text keeps a byte that is not valid UTF-8 as it is.
    ASSERT_TRUE(ParseScript("@10 compose\r0 b\x80", &ev, &error)) << error;
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, ScriptEvent::Kind::Compose);
    EXPECT_EQ(ev[0].text, "b\x80");
}

TEST(ScriptTest, AHugeWordIsCutInTheMessage) {
    // 10 MB of one word, and a word whose cut falls inside a UTF-8 character.
    const std::string huge(10'000'000, 'z');
    std::string error;
    std::vector<ScriptEvent> ev;
    EXPECT_FALSE(ParseScript("@1 " + huge + "\n", &ev, &error));
    // The echoed word is cut to kScriptEchoLimit bytes and "..." is appended.
    EXPECT_EQ(error, "line 1: unknown event \"" + std::string(kScriptEchoLimit, 'z') + "...\"");
    // The two-byte character starts at byte limit-1, so a cut at the limit would split it; the
    // expected message keeps only the limit-1 'a's.
    const std::string wide = std::string(kScriptEchoLimit - 1, 'a').append("\xC3\xA9tail");
    EXPECT_FALSE(ParseScript("@1 key " + wide + " down\n", &ev, &error));
    EXPECT_EQ(error, "line 1: unknown key \"" + std::string(kScriptEchoLimit - 1, 'a') + "...\"");
}

TEST(ScriptTest, KeyNames) {
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"enter", 0x1C}, {"ESC", 0x01},   {"left", 0xCB},   {"right", 0xCD}, {"up", 0xC8},    {"down", 0xD0},
        {"f8", 0x42},    {"shift", 0x2A}, {"rshift", 0x36}, {"ctrl", 0x1D},  {"rctrl", 0x9D}, {"space", 0x39},
        {"tab", 0x0F},   {"w", 0x11},     {"D", 0x20},      {"x", 0x2D},     {"a", 0x1E},     {"s", 0x1F},
        {"z", 0x2C},     {"num0", 0x52},  {"num5", 0x4C},   {"num9", 0x49},  {"1", 0x02},     {"0", 0x0B},
        {"0x3b", 0x3B},  {"nosuch", -1},  {"", -1},         {"0x100", -1},
    };
    // Lookup ignores case ("ESC", "D") and accepts digits, numpad names and hex codes up to 0xFF.
    // "0x100", an empty name and nullptr all give -1.
    for (const auto& c : cases)
        EXPECT_EQ(ScanCodeFromName(c.name), c.code) << c.name;
    EXPECT_EQ(ScanCodeFromName(nullptr), -1);
}

} // namespace
