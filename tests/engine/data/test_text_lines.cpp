// Text tables, the checked formatter, the Shift-JIS walkers and the code-page conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/code_page.h"
#include "engine/data/sjis.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"

namespace {

// Runs a whole file through SplitLines, which must return 0, and collects every line through Get.
std::vector<std::string> Lines(const std::string& file) {
    CTextLines t;
    EXPECT_EQ(t.SplitLines(file.data(), file.size()), 0);
    std::vector<std::string> out;
    for (int i = 0; i < t.Count(); i++)
        out.push_back(t.Get(i));
    return out;
}

using L = std::vector<std::string>;

TEST(TextLines, SplitsLineFiles) {
    struct Case {
        const char* what;
        std::string file;
        L expected;
    };
    const Case cases[] = {
        {"escape and a comment between lines", "A\\nB\r\n;x\r\nQ", {"A\nB", "Q"}},
        {"two leading comments", ";one\r\n;two\r\nthird\r\nfourth", {"third", "fourth"}},
        {"final CR LF gives one more empty line", "a\r\nb\r\n", {"a", "b", ""}},
        {"no final line end", "a\r\nb", {"a", "b"}},
        {"lone LF is an ordinary character", "a\nb\r\nc", {"a\nb", "c"}},
        {"lone CR ends a line without eating the next byte", "a\rb\r\nc", {"a", "b", "c"}},
        {"final lone CR", "a\r", {"a", ""}},
        {"backslash before anything else stays", "a\\b\\", {"a\\b\\"}},
        {"semicolon inside a line is text", "a;b\r\n c;", {"a;b", " c;"}},
        {"empty file", "", {""}},
        {"only a comment without line end", ";x", {""}},
        {"comment at the end", "a\r\n;x", {"a", ""}},
        {"double-byte with a 0x5C trail is not an escape", "\x83\x5Cn\r\nz", {"\x83\x5Cn", "z"}},
        {"double-byte whose trail is 'n' after a backslash", "\\\x83n", {"\\\x83n"}},
        {"lead byte cut by the end of the file", "ab\x83", {"ab"}},
        {"NUL ends the text", std::string("ab\0cd\r\nx", 8), {"ab"}},
    };
    // A file always yields at least one line: an empty file, or one made only of a comment, gives
    // a single empty line.
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.file), c.expected) << c.what;
}

TEST(TextLines, SkipCommentLines) {
    struct Case {
        const char* text;
        size_t expected;
    };
    // SkipCommentLines returns the offset of the first line not starting with ';': in
    // ";x\r\n;yy\r\nq" the comment lines take 4 and 5 bytes, giving 9.
    const Case cases[] = {
        {"abc", 0},   {";x\r\nabc", 4},  {";x\r\n;yy\r\nq", 9},
        {";x", 2},    {";\x83\r\nq", 5}, // a lead byte steps over the CR as its trail
        {";\x83", 2},                    // a lead byte before the NUL stops there
        {";x\rq", 3},                    // lone CR
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkipCommentLines(c.text), c.expected) << c.text;
}

TEST(TextLines, LanguageStringsAndLookups) {
    CTextLines t;
    // Get answers " " for any index it has no string for: before loading, past the end and after
    // Clear.
    EXPECT_STREQ(t.Get(0), " ") << "not loaded";
    // SetStrings splits the block at NUL bytes into "a", the empty string between the two NULs,
    // and "b"; the trailing cd has no NUL and is not counted.
    const char lang[] = {'a', 0, 0, 'b', 0, 'c', 'd'};
    ASSERT_EQ(t.SetStrings(lang, sizeof lang), 0);
    ASSERT_EQ(t.Count(), 3);
    EXPECT_STREQ(t.Get(0), "a");
    EXPECT_STREQ(t.Get(1), "");
    EXPECT_STREQ(t.Get(2), "b");
    EXPECT_STREQ(t.Get(3), " ");
    t.Clear();
    EXPECT_EQ(t.Count(), 0);
    EXPECT_STREQ(t.Get(0), " ");
}

TEST(FormatText, FormatsOnlyWhatTheArgumentsSupply) {
    struct Case {
        const char* what;
        const char* format;
        std::vector<TextArg> args;
        const char* expected;
        bool ok;
    };
    // FormatText converts only %d, %s and %%; when the arguments do not fit the format, it copies
    // the format unchanged, appends each argument after a space and reports false.
    const Case cases[] = {
        {"the plain example", "%d%%s", {5, "x"}, "5%x", true},
        {"negative and extreme numbers", "%d/%d/%d", {-7, INT32_MIN, 0}, "-7/-2147483648/0", true},
        {"other conversions stand as they are", "%x %5d %", {}, "%x %5d %", true},
        {"extra arguments are ignored", "n=%d", {1, 2, "z"}, "n=1", true},
        {"too few arguments", "%d and %d", {1}, "%d and %d 1", false},
        {"text where a number is asked", "%d", {"abc"}, "%d abc", false},
        {"number where a text is asked", "[%s]", {42}, "[%s] 42", false},
        {"no arguments at all", "%s", {}, "%s", false},
        {"trail byte equal to '%' is no conversion", "\x81%d", {}, "\x81%d", true},
        {"conversion after a double-byte",
         "\x82\xA0%d",
         {3},
         "\x82\xA0"
         "3",
         true},
        {"lead byte before the NUL is copied, never followed", "ab\x81", {}, "ab\x81", true},
    };
    for (const Case& c : cases) {
        char out[64];
        // ok starts as the opposite of the expected value, so the check proves that FormatText
        // wrote it.
        bool ok = !c.ok;
        // std::initializer_list cannot be built from a vector: format through the pieces.
        std::string got;
        switch (c.args.size()) {
        case 0:
            FormatText(out, c.format, {}, &ok);
            break;
        case 1:
            FormatText(out, c.format, {c.args[0]}, &ok);
            break;
        case 2:
            FormatText(out, c.format, {c.args[0], c.args[1]}, &ok);
            break;
        default:
            FormatText(out, c.format, {c.args[0], c.args[1], c.args[2]}, &ok);
            break;
        }
        got = out;
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(ok, c.ok) << c.what;
    }
}

TEST(FormatText, BoundsTheOutputWithoutSplittingACharacter) {
    char out[6];
    // Filling with 'Z' makes a missing NUL show up as stray bytes.
    std::memset(out, 'Z', sizeof out);
    // Six bytes leave room for five of text; a third two-byte character would need bytes 5 and 6,
    // so it and the '!' are dropped, and the returned pointer is the NUL at offset 4.
    char* end = FormatText(out, sizeof out, "%s!", {"\x82\xA0\x82\xA0\x82\xA0"});
    EXPECT_STREQ(out, "\x82\xA0\x82\xA0") << "5 bytes of room: two whole characters";
    EXPECT_EQ(end, out + 4);
    end = FormatText(out, sizeof out, "%d", {1234567});
    EXPECT_STREQ(out, "12345");
    // With one byte of room only the NUL is written, and the result points at it.
    EXPECT_EQ(FormatText(out, 1, "abc"), out);
    EXPECT_EQ(out[0], 0);
}

// Every walker over texts that end in the middle of a two-byte character. Each text is copied
// into a heap block of exactly its length + 1, so ASan catches any read past the NUL.
TEST(Sjis, WalkersStopAtANulTrail) {
    // Each text ends in a lead byte right before the NUL: alone, after a plain byte, after a whole
    // character, or after a backslash, '%' or ';'.
    const std::vector<std::string> texts = {"\x81", "a\x82", "\x82\xA0\x83", "\\\x81", "%\x81", ";\x81"};
    for (const std::string& t : texts) {
        std::vector<char> block(t.begin(), t.end());
        block.push_back(0);
        ToUpperAsciiSjis(block.data());
        SanitizeText(block.data(), false);
        const char* found = FindCharSjis(block.data(), 'x');
        // FindCharSjis returns the terminating NUL when the character is absent, here one past the
        // cut lead byte.
        EXPECT_EQ(found, block.data() + t.size());
        char out[16];
        FormatText(out, block.data(), {1, "s"});
        EXPECT_LE(std::strlen(out), t.size() + 4);
        CTextLines lines;
        EXPECT_EQ(lines.SplitLines(block.data(), t.size()), 0);
        SkipCommentLines(block.data());
        // SjisCutLength never returns more than the length it is given.
        EXPECT_LE(SjisCutLength(block.data(), t.size()), t.size());
    }
}

TEST(Sjis, UpperFindAndSanitize) {
    char upper[] = "ab\x82"
                   "a"
                   "c\xB1z";
    // Only single-byte ASCII letters are raised; the 'a' after lead byte 0x82 is a trail byte, and
    // 0xB1 is a one-byte half-width kana.
    ToUpperAsciiSjis(upper);
    EXPECT_STREQ(upper, "AB\x82"
                        "a"
                        "C\xB1Z")
        << "trail 'a' stays, half-width kana stays";

    const char* text = "\x83\x5C"
                       "a\\b";
    // In the first character 0x83 0x5C the 0x5C is a trail byte, so the first real backslash is at
    // offset 4; 'q' is absent, so the NUL at offset 5 comes back.
    EXPECT_EQ(FindCharSjis(text, '\\'), text + 4) << "the 0x5C trail is skipped";
    EXPECT_EQ(FindCharSjis(text, 'q'), text + 5);

    struct Case {
        const char* in;
        bool allowSpace;
        const char* out;
    };
    // SanitizeText turns punctuation, control characters and, unless allowSpace is set, the space
    // into '_', and leaves two-byte characters whole even when their trail byte is '\' or '|'.
    const Case cases[] = {
        {"a b.c", false, "a_b_c"},
        {"a b.c", true, "a b_c"},
        {"!#()*/{}:;-+=^~|[]@?,.&%$<>`\"'\\\n\t\r", true, "__________________________________"},
        {"\x83\x5C\x81\x7C"
         "ok",
         false,
         "\x83\x5C\x81\x7C"
         "ok"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        SanitizeText(s.data(), c.allowSpace);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(CodePage, RoundTripsCp932) {
    // "ソ" has the trail byte 0x5C; half-width kana; an ASCII backslash.
    const std::string sjis = "\x83\x5C\x83\x74\x83\x67 \xB1\xB2 a\\b";
    // The pair 0x83 0x5C must convert as one character rather than as a lead byte followed by a
    // backslash, and the round trip has to restore every byte.
    const char* utf8 = ToUtf8(sjis.c_str());
    EXPECT_STREQ(utf8, "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88 \xEF\xBD\xB1\xEF\xBD\xB2 a\\b");
    char back[64];
    // FromUtf8 returns 0 when the whole text fit.
    EXPECT_EQ(FromUtf8(utf8, back, sizeof back), 0);
    EXPECT_EQ(std::string(back), sjis);
}

TEST(CodePage, CutsAndReplacesInsteadOfFailingSilently) {
    char small[4];
    std::memset(small, 'Z', sizeof small);
    // Two double-byte characters need 4 bytes + NUL: only one fits.
    EXPECT_EQ(FromUtf8("\xE3\x82\xBD\xE3\x82\xBD", small, sizeof small), -1);
    EXPECT_STREQ(small, "\x83\x5C");
    // A zero-size buffer also returns -1.
    EXPECT_EQ(FromUtf8("x", small, 0), -1);
    char out[16];
    // Bytes that are not valid UTF-8 and characters with no CP932 form each become a single '?'
    // and do not count as a failure.
    EXPECT_EQ(FromUtf8("a\xFF"
                       "b\xF0\x9F\x98\x80"
                       "c",
                       out, sizeof out),
              0)
        << "bad bytes and emoji";
    EXPECT_STREQ(out, "a?b?c");
    EXPECT_STREQ(ToUtf8("a\x81"), "a?") << "a lone lead byte";
    // A long text is cut after the last whole character, not left stale.
    std::string longText;
    for (int i = 0; i < 600; i++)
        longText += "\x82\xA0";
    const std::string cut = ToUtf8(longText.c_str());
    // 600 characters need 1800 bytes of UTF-8; the output is cut to at most 1023 bytes on a whole
    // three-byte boundary, which is 341 characters.
    EXPECT_EQ(cut.size(), 1023u / 3 * 3);
    EXPECT_EQ(cut.substr(0, 3), "\xE3\x81\x82");
    EXPECT_STREQ(ToUtf8("short"), "short");
}

} // namespace
