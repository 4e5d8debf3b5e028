// Text drawing with a tiny font made here: single bytes advance 6 and pairs 12,
// every glyph a solid bar one pixel narrower than its advance, drawn into a
// 64 by 64 view. Palette n of the font is a marker colour, so each pixel tells
// which palette drew it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "tools/mkdata/image_encode.h"

namespace {

constexpr int kView = 64;
constexpr uint16_t kWhite = 0x7fff;
constexpr uint16_t kBack = 0x0001;
constexpr int kBarTop = 2; // bars cover cell rows 2..15
constexpr int kBarRows = 14;

uint16_t Marker(int palette) {
    return static_cast<uint16_t>(0x1000 + palette);
}

int Code(const char* p) {
    const auto b = static_cast<uint8_t>(p[0]);
    return (b >= 0x81 && b <= 0x9F) || b >= 0xE0 ? b | (static_cast<uint8_t>(p[1]) << 8) : b;
}

// Sheet frames hold rows of 20 by 20 cells: code k in column k / 1500, row
// k % 1500. Only the rows that hold a glyph get a real frame.
void LoadTinyFont(CPfFont& font, const std::vector<std::string>& pairs) {
    std::vector<uint8_t> table(65536, 0);
    std::map<int, int> bars; // code -> advance
    for (int b = 0x21; b <= 0x7E; ++b)
        bars[b] = 6;
    for (int b = 0xA1; b <= 0xDF; ++b)
        bars[b] = 6;
    for (const std::string& p : pairs)
        bars[Code(p.c_str())] = 12;
    V12Sheet sheet;
    V12Palette palette{};
    palette[3] = palette[4] = palette[5] = 255; // index 1 white
    sheet.palettes.push_back(palette);
    sheet.frames.resize(1500);
    for (auto& f : sheet.frames) {
        f.width = 1;
        f.height = 1;
        f.pixels = {-1};
    }
    for (const auto& [code, advance] : bars) {
        table[static_cast<size_t>(code)] = static_cast<uint8_t>(advance);
        V12Frame& f = sheet.frames[static_cast<size_t>(code % 1500)];
        const int column = code / 1500;
        if (f.width < (column + 1) * 20) {
            V12Frame wide;
            wide.width = (column + 1) * 20;
            wide.height = 20;
            wide.pixels.assign(static_cast<size_t>(wide.width) * 20, -1);
            for (int y = 0; y < f.height && f.width > 1; ++y)
                std::copy_n(f.pixels.begin() + y * f.width, f.width, wide.pixels.begin() + y * wide.width);
            f = std::move(wide);
        }
        for (int y = kBarTop; y < kBarTop + kBarRows; ++y)
            for (int x = 0; x < advance - 1; ++x)
                f.pixels[static_cast<size_t>(y * f.width + column * 20 + x)] = 1;
    }
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(EncodeV12(sheet, file, &error)) << error;
    ASSERT_EQ(font.LoadSheet(file.data(), file.size(), &error), 0) << error;
    ASSERT_EQ(font.LoadAdvances(table.data(), table.size()), 0);
    font.ResetStyle();
    for (int p = 0; p < kPfPaletteCount; ++p)
        for (int i = 0; i < 256; ++i)
            fontPalettes[0][p][i] = Marker(p);
    font.paletteBase = &fontPalettes[0][0][0];
}

const std::vector<std::string> kPairs = {"\x82\xA0", "\x82\xA2", "\x82\xA4",
                                         "\x81\x41", "\x81\x42", "\x88\x9F"};
const char* const kA = "\x82\xA0"; // hiragana a

struct TextTest : ::testing::Test {
    CPfFont font;
    std::vector<uint16_t> pixels = std::vector<uint16_t>(kView * kView, kBack);
    SurfaceView view{pixels.data(), 0, 0, kView, kView, kView * 2};

    void SetUp() override { LoadTinyFont(font, kPairs); }
    void TearDown() override { SetTextLanguageHook(nullptr); }
    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y * kView + x)]; }
    // Colour of the bar whose cell starts at (x, y), kBack when none.
    uint16_t Bar(int x, int y) const { return At(x, y + kBarTop + 1); }
    void Clear() { std::fill(pixels.begin(), pixels.end(), kBack); }
    // A heap copy, so that reading past the terminator is caught.
    static std::vector<char> Heap(const std::string& s) {
        std::vector<char> v(s.begin(), s.end());
        v.push_back(0);
        return v;
    }
};

TEST_F(TextTest, MarkupSwitchesPalettesAndPlainDollarIsACharacter) {
    struct Case {
        std::string text;
        int endX;
        std::vector<std::pair<int, uint16_t>> bars; // cell x -> colour
    };
    const Case cases[] = {
        {"$5abc$-d", 24, {{0, Marker(5)}, {6, Marker(5)}, {12, Marker(5)}, {18, kWhite}}},
        {"$qa", 18, {{0, kWhite}, {6, kWhite}, {12, kWhite}}},
        {"a$", 12, {{0, kWhite}, {6, kWhite}}},
        {"$0a$7b", 12, {{0, Marker(0)}, {6, Marker(7)}}},
        // Past the last palette the colour holds at palette 7.
        {"$9a", 6, {{0, Marker(7)}}},
        {"$$3a", 12, {{0, kWhite}, {6, Marker(3)}}},
    };
    for (const Case& c : cases) {
        Clear();
        font.SelectPalette(-1);
        auto text = Heap(c.text);
        EXPECT_EQ(font.DrawText(view, view, 0, 0, text.data()), c.endX) << c.text;
        for (auto [x, colour] : c.bars)
            EXPECT_EQ(Bar(x, 0), colour) << c.text << " at " << x;
        EXPECT_EQ(Bar(c.endX, 0), kBack) << c.text;
    }
    font.SelectPalette(-1);
    // Before the colour tables are attached the marks are taken but change nothing.
    font.paletteBase = nullptr;
    auto early = Heap("$5a$-b");
    Clear();
    EXPECT_EQ(font.DrawText(view, view, 0, 0, early.data()), 12);
    EXPECT_EQ(Bar(0, 0), kWhite);
    EXPECT_EQ(font.colourIndex, -1);
    font.paletteBase = &fontPalettes[0][0][0];
    // With mark-up skipped the palette stays and the marks take no room.
    auto text = Heap("$2ab");
    Clear();
    EXPECT_EQ(font.DrawText(view, view, 0, 0, text.data(), 0, 0, true), 12);
    EXPECT_EQ(Bar(0, 0), kWhite);
}

TEST_F(TextTest, LineBreaksAndAlignment) {
    struct Case {
        std::string text;
        int x, align, step, endX;
        std::vector<std::pair<int, int>> cells; // (x, y) of drawn cells
        std::vector<std::pair<int, int>> empty;
    };
    const Case cases[] = {
        // A final newline opens no line.
        {"ab\n", 0, 0, 0, 12, {{0, 0}, {6, 0}}, {{0, 18}}},
        // Two in a row leave one empty line.
        {"a\n\nb", 0, 0, 0, 6, {{0, 0}, {0, 36}}, {{0, 18}}},
        {"a\nb", 0, 0, 20, 6, {{0, 0}, {0, 20}}, {{0, 18}}},
        // Centred: every line on x by its own width.
        {"ab\nabcd", 32, 1, 0, 44, {{26, 0}, {32, 0}, {20, 18}, {38, 18}}, {{20, 0}, {44, 18}}},
        // Right: every line ends at x.
        {"a\nabc", 40, 2, 0, 40, {{34, 0}, {22, 18}, {34, 18}}, {{28, 0}, {40, 18}}},
        {"\x82\xA0"
         "a",
         0,
         0,
         0,
         18,
         {{0, 0}, {12, 0}},
         {}},
    };
    for (const Case& c : cases) {
        Clear();
        auto text = Heap(c.text);
        EXPECT_EQ(font.DrawText(view, view, c.x, 0, text.data(), c.align, c.step), c.endX) << c.text;
        for (auto [x, y] : c.cells)
            EXPECT_EQ(Bar(x, y), kWhite) << c.text << " at " << x << "," << y;
        for (auto [x, y] : c.empty)
            EXPECT_EQ(Bar(x, y), kBack) << c.text << " at " << x << "," << y;
    }
}

TEST_F(TextTest, GlyphsAreClippedToTheirCellAndTheClip) {
    const SurfaceView clip{nullptr, 10, 0, 20, 64, 0};
    auto text = Heap("abcdef");
    EXPECT_EQ(font.DrawText(view, clip, 0, 0, text.data()), 36);
    EXPECT_EQ(At(9, 5), kBack);
    EXPECT_EQ(At(10, 5), kWhite);
    EXPECT_EQ(At(28, 5), kWhite);
    EXPECT_EQ(At(30, 5), kBack);
    // A null target measures only.
    Clear();
    EXPECT_EQ(font.DrawText(SurfaceView{}, view, 0, 0, text.data()), 36);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kBack), kView * kView);
}

TEST_F(TextTest, DrawGlyphStopsAtTheEndAndSkipsControlBytes) {
    struct Case {
        std::string text;
        int result, advance;
        bool draws;
    };
    const Case cases[] = {
        {"", 0, 0, false},  {"\n", 0, 0, false},        {"\r", 0, 0, false},       {"\t", 0, 0, false},
        {" ", 0, 8, false}, {"\x81\x40", 1, 16, false}, {"\x81", 0, 0, false},     {"\x82\xA0", 1, 12, true},
        {"a", 0, 6, true},  {"\xB1", 0, 6, true},       {"\x80\x41", 1, 0, false},
    };
    for (const Case& c : cases) {
        Clear();
        auto text = Heap(c.text);
        EXPECT_EQ(font.DrawGlyph(view, view, 0, 0, text.data()), c.result) << c.text;
        EXPECT_EQ(font.currentAdvance, c.advance) << c.text;
        EXPECT_EQ(Bar(0, 0) == kWhite, c.draws) << c.text;
    }
    // A pair cut by the end neither draws nor steps past the terminator.
    auto cut = Heap("ab\x82");
    EXPECT_EQ(font.DrawText(view, view, 0, 0, cut.data()), 12);
    EXPECT_EQ(font.MeasureLine(cut.data()), 12);
    EXPECT_EQ(font.lineEnd, cut.data() + 3);
}

TEST_F(TextTest, TabsAndCarriageReturnsDrawNothingAndKeepTheLineBreak) {
    struct Case {
        std::string with, without;
    };
    const Case cases[] = {
        {"a\tb\r\ncd", "ab\ncd"},
        {"a\r\n\r\nb", "a\n\nb"},
        {"\tab\r", "ab"}, // a CR last, right before the terminator
    };
    for (const Case& c : cases) {
        auto with = Heap(c.with), without = Heap(c.without);
        const std::string name = c.without + " with tabs and CRs";
        Clear();
        const int plainEnd = font.DrawText(view, view, 4, 0, without.data());
        const std::vector<uint16_t> plain = pixels;
        Clear();
        EXPECT_EQ(font.DrawText(view, view, 4, 0, with.data()), plainEnd) << name;
        EXPECT_EQ(pixels, plain) << name;

        Clear();
        const int plainBelow = font.DrawWrapped(view, view, 4, 0, 50, without.data());
        const std::vector<uint16_t> wrapped = pixels;
        Clear();
        EXPECT_EQ(font.DrawWrapped(view, view, 4, 0, 50, with.data()), plainBelow) << name;
        EXPECT_EQ(pixels, wrapped) << name;

        int plainLines = 0, lines = 0;
        const int plainWidth = font.MeasureBlock(without.data(), &plainLines);
        EXPECT_EQ(font.MeasureBlock(with.data(), &lines), plainWidth) << name;
        EXPECT_EQ(lines, plainLines) << name;
    }
}

TEST_F(TextTest, Measuring) {
    struct Case {
        std::string text;
        int line, prefix3, block, lines;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 1},
        {"abc", 18, 18, 18, 1},
        {"$3ab\ncdef", 12, 12, 24, 2},
        {"a\n", 6, 6, 6, 1},
        {"\x82\xA0\x82\xA0", 24, 24, 24, 1}, // the second pair starts inside the first three bytes
        {"a b\n\nabcdefg\n", 20, 20, 42, 3},
    };
    for (const Case& c : cases) {
        auto text = Heap(c.text);
        EXPECT_EQ(font.MeasureLine(text.data()), c.line) << c.text;
        EXPECT_EQ(font.MeasurePrefix(text.data(), 3), c.prefix3) << c.text;
        int lines = -1;
        EXPECT_EQ(font.MeasureBlock(text.data(), &lines), c.block) << c.text;
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    auto text = Heap("ab\ncd");
    font.MeasureLine(text.data());
    EXPECT_EQ(font.lineEnd, text.data() + 3);
}

TEST_F(TextTest, WrapsEnglishByWords) {
    // "ab cd " fills 40 pixels; "efgh" (24) does not fit before 50 and moves whole.
    auto text = Heap("ab cd efgh");
    EXPECT_EQ(font.DrawWrapped(view, view, 0, 0, 50, text.data()), 36);
    EXPECT_EQ(Bar(26, 0), kWhite);
    EXPECT_EQ(Bar(40, 0), kBack);
    EXPECT_EQ(Bar(0, 18), kWhite);
    EXPECT_EQ(Bar(18, 18), kWhite);
    // The wrap keeps to its own left edge and line step.
    Clear();
    EXPECT_EQ(font.DrawWrapped(view, view, 4, 10, 50, text.data(), 20), 50);
    EXPECT_EQ(Bar(4, 30), kWhite);
    // A newline at the very end opens no line; one inside does.
    auto nl = Heap("ab\n");
    EXPECT_EQ(font.DrawWrapped(view, view, 0, 0, 50, nl.data()), 18);
    auto nl2 = Heap("a\nb");
    EXPECT_EQ(font.DrawWrapped(view, view, 0, 0, 50, nl2.data()), 36);
}

TEST_F(TextTest, WrapsJapaneseAnywhereAndKeepsLineEndMarks) {
    SetTextLanguageHook([] { return true; });
    // Three pairs fill 36 of 40 pixels; the fourth starts a new line.
    std::string four = std::string(kA) + kA + kA + kA;
    auto text = Heap(four);
    EXPECT_EQ(font.DrawWrapped(view, view, 0, 0, 40, text.data()), 36);
    EXPECT_EQ(Bar(24, 0), kWhite);
    EXPECT_EQ(Bar(36, 0), kBack);
    EXPECT_EQ(Bar(0, 18), kWhite);
    // "、" at the edge stays at the end of its line.
    Clear();
    auto marked = Heap(std::string(kA) + kA + kA + "\x81\x41" + kA);
    EXPECT_EQ(font.DrawWrapped(view, view, 0, 0, 40, marked.data()), 36);
    EXPECT_EQ(Bar(36, 0), kWhite);
    EXPECT_EQ(Bar(0, 18), kWhite);
    EXPECT_EQ(Bar(12, 18), kBack);
    // In English the same text still breaks between characters of a word
    // that has no space before it.
    SetTextLanguageHook(nullptr);
    Clear();
    EXPECT_EQ(font.DrawWrapped(view, view, 0, 0, 40, text.data()), 36);
}

TEST_F(TextTest, OverlongWordsAndGlyphsWiderThanTheLineDoNotStall) {
    struct Case {
        std::string text;
        int width, bottom;
    };
    const Case cases[] = {
        {"abcdefghij", 20, 72},      // three glyphs a line
        {"x abcdefghij", 20, 90},    // the word after the space moves, then breaks by glyphs
        {"ab", 5, 36},               // every glyph wider than the line: one a line
        {"\x82\xA0\x82\xA0", 5, 36}, // the same with pairs
        {"a  b", 0, 72},             // a zero-width line
    };
    for (const Case& c : cases) {
        auto text = Heap(c.text);
        EXPECT_EQ(font.DrawWrapped(view, view, 0, 0, c.width, text.data()), c.bottom) << c.text;
    }
}

TEST_F(TextTest, MessageWrapsBetweenFixedColumnsAndPlacesIcons) {
    std::vector<uint16_t> screen(960 * 200, kBack);
    const SurfaceView big{screen.data(), 0, 0, 960, 200, 1920};
    std::string words;
    for (int i = 0; i < 20; ++i)
        words += "abcdefgh ";
    auto text = Heap(words);
    // 9 characters of 6 and 8: 56 a word; (820 - 146) / 56 -> 12 words a line.
    EXPECT_EQ(font.DrawMessage(big, big, text.data()), 86 + 2 * 18);
    EXPECT_EQ(screen[static_cast<size_t>((86 + 5) * 960 + 146)], kWhite);
    EXPECT_EQ(screen[static_cast<size_t>((86 + 5) * 960 + 145)], kBack);
    EXPECT_EQ(screen[static_cast<size_t>((86 + 18 + 5) * 960 + 146)], kWhite);
    // A word longer than the whole line breaks between its glyphs: 130 glyphs
    // of 6 on lines of 112.
    auto longWord = Heap(std::string(130, 'w'));
    EXPECT_EQ(font.DrawMessage(big, big, longWord.data()), 86 + 2 * 18);
    // Without an icon sheet the icon marks take no room and draw nothing.
    SetMessageIcons(nullptr);
    auto icon = Heap("$G12$a$Gb");
    std::fill(screen.begin(), screen.end(), kBack);
    EXPECT_EQ(font.DrawMessage(big, big, icon.data()), 86 + 18);
    EXPECT_EQ(screen[static_cast<size_t>((86 + 5) * 960 + 146)], kWhite);
    EXPECT_EQ(screen[static_cast<size_t>((86 + 5) * 960 + 152)], kWhite);
    EXPECT_EQ(screen[static_cast<size_t>((86 + 5) * 960 + 158)], kBack);
}

TEST_F(TextTest, MessageIconsAdvanceByTheirWidth) {
    std::vector<VhaFrame> frames(3);
    for (auto& f : frames) {
        f.width = 10;
        f.height = 4;
        f.pixels.assign(40, 0x03e0);
    }
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeVha(frames, file));
    CVHA icons;
    ASSERT_EQ(icons.LoadFromMemory(file.data(), file.size()), 0);
    SetMessageIcons(&icons);
    std::vector<uint16_t> screen(960 * 120, kBack);
    const SurfaceView big{screen.data(), 0, 0, 960, 120, 1920};
    auto text = Heap("$G2a$G7$b");
    font.DrawMessage(big, big, text.data());
    SetMessageIcons(nullptr);
    EXPECT_EQ(screen[static_cast<size_t>(86 * 960 + 146)], 0x03e0);       // icon 2
    EXPECT_EQ(screen[static_cast<size_t>((86 + 5) * 960 + 156)], kWhite); // "a" after it
    EXPECT_EQ(screen[static_cast<size_t>((86 + 5) * 960 + 162)], kWhite); // icon 7 is past the sheet: "b"
}

TEST_F(TextTest, TruncateToWidth) {
    // "..." measures 18.
    struct Case {
        std::string text;
        size_t capacity;
        int width;
        std::string result;
    };
    const Case cases[] = {
        {"abc", 16, 40, "abc"},         // fits: unchanged, no dots
        {"abcdefgh", 16, 40, "abc..."}, // 3 * 6 <= 40 - 18
        {"abcdefgh", 16, 17, "..."},    // narrower than "...": stops at the empty text
        {"abcdefgh", 16, -100, "..."},
        {"", 16, 0, ""},
        {"\x82\xA0\x82\xA0\x82\xA0", 16, 40, "\x82\xA0..."}, // pairs come off whole
        {"a\x82\xA0\x82\xA0", 16, 36, "a\x82\xA0..."},
        {"ab\x82", 16, 40, "ab"},            // a cut pair at the end is dropped
        {"ab$1cdefg", 16, 42, "ab$1cd..."},  // mark-up has no width
        {"abcdefgh", 6, 40, "ab..."},        // the buffer bounds the dots
        {"abcdefgh", 3, 40, "ab"},           // unterminated: cut to the buffer
        {"ab", 3, 5, ""},                    // too wide and no room for the dots
        {"abcdefghij", 9, 1000, "abcdefgh"}, // no terminator within the buffer
        // A one-byte character takes the space or tab before it along...
        {"Abc d", 16, 44, "Abc..."},
        {"Abc  d", 16, 52, "Abc ..."}, // ...one at a time
        {"ab\tc", 16, 30, "ab..."},
        {"Ab de", 7, 48, "Ab..."}, // also when cutting back to make room for the dots
        // ...but a pair before it stays whole, even when its second byte is no character alone.
        {"\x82\xA0"
         "d",
         16, 30, "\x82\xA0..."},
        {"ab \x82\xA0", 16, 40, "ab ..."}, // a pair comes off alone
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.capacity, 'Z');
        std::memcpy(buf.data(), c.text.c_str(), std::min(c.capacity, c.text.size() + 1));
        const int n = font.TruncateToWidth(buf.data(), buf.size(), c.width);
        ASSERT_LT(static_cast<size_t>(n), c.capacity) << c.text;
        EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(n)), c.result) << c.text << " " << c.width;
        EXPECT_EQ(buf[static_cast<size_t>(n)], 0) << c.text;
    }
    char fixed[8] = "abcdefg";
    EXPECT_EQ(font.TruncateToWidth(fixed, 30), 5);
    EXPECT_STREQ(fixed, "ab...");
}

TEST(StripTextMarkup, RemovesMarkupAndKeepsCharactersWhole) {
    struct Case {
        std::string text;
        size_t capacity;
        std::string result;
    };
    const Case cases[] = {
        {"$5Name$-", 32, "Name"},
        {"a\nb\n", 32, "ab"},
        {"x$G12$y", 32, "xy"},
        {"x$G1y", 32, "xy"},
        {"x$Gy", 32, "xy"},
        {"x$G123", 32, "x3"},
        {"ab$", 32, "ab"}, // a trailing "$" keeps the terminator
        {"a$\x82\xA0"
         "b",
         32, "ab"},                          // "$" takes the whole pair after it
        {"\x82\xA0\x82", 32, "\x82\xA0"},    // a cut pair is dropped
        {"\x82\xA0\x82\xA2", 4, "\x82\xA0"}, // the bound never splits a pair
        {"abcdef", 4, "abc"},
        {"abc", 1, ""},
        {"\t\r", 8, "\t\r"},
    };
    for (const Case& c : cases) {
        std::vector<char> out(c.capacity, 'Z');
        std::vector<char> text(c.text.begin(), c.text.end());
        text.push_back(0);
        const size_t n = StripTextMarkup(out.data(), out.size(), text.data());
        ASSERT_LT(n, c.capacity) << c.text;
        EXPECT_EQ(std::string(out.data(), n), c.result) << c.text;
        EXPECT_EQ(out[n], 0) << c.text;
    }
}

// pfFonts[0] is the program's font, which the UI tests draw with once the data set has loaded
// it: a test that gives it the tiny sheet puts the font it found back afterwards.
struct GlobalFontTest : TextTest {
    void SetUp() override {
        TextTest::SetUp();
        const CPfFont& f = pfFonts[0];
        if (f.glyphSheet.image)
            sheetImage_.assign(f.glyphSheet.image, f.glyphSheet.image + f.glyphSheet.imageSize);
        advances_.assign(f.advance, f.advance + kPfAdvanceTableSize);
        paletteBase_ = f.paletteBase;
    }
    void TearDown() override {
        CPfFont& f = pfFonts[0];
        if (sheetImage_.empty())
            f.glyphSheet.Release();
        else
            EXPECT_EQ(f.LoadSheet(sheetImage_.data(), sheetImage_.size()), 0);
        std::copy(advances_.begin(), advances_.end(), f.advance);
        f.paletteBase = paletteBase_;
        TextTest::TearDown();
    }

  private:
    std::vector<uint8_t> sheetImage_;
    std::vector<uint8_t> advances_;
    uint16_t* paletteBase_ = nullptr;
};

TEST_F(GlobalFontTest, ShadowTextDrawsShadowThenColour) {
    LoadTinyFont(pfFonts[0], kPairs);
    auto text = Heap("ab");
    EXPECT_EQ(DrawShadowText(view, view, 0, 0, text.data(), 3), 12);
    EXPECT_EQ(At(0, kBarTop), Marker(3));            // the text's first row
    EXPECT_EQ(At(0, kBarTop + kBarRows), Marker(7)); // the shadow's last row, one lower
    EXPECT_EQ(pfFonts[0].glyphSheet.palettes15, pfFonts[0].defaultPalette);
    Clear();
    EXPECT_EQ(DrawShadowText(view, view, 20, 0, text.data(), -1, 2), 20);
    EXPECT_EQ(At(8, kBarTop + 1), kWhite);
    // Mark-up still works in the coloured pass.
    auto marked = Heap("$4a");
    Clear();
    DrawShadowText(view, view, 0, 0, marked.data(), 1);
    EXPECT_EQ(At(0, kBarTop + 1), Marker(4));
    EXPECT_EQ(pfFonts[0].glyphSheet.palettes15, pfFonts[0].defaultPalette);
    // The screen helper draws the same font into the screen image.
    std::fill(screenPixels, screenPixels + kScreenWidth * kScreenHeight, kBack);
    EXPECT_EQ(DrawTextLines("ab\nc", 100, 50), 106);
    EXPECT_EQ(screenPixels[(50 + kBarTop) * kScreenWidth + 106], kWhite);
    EXPECT_EQ(screenPixels[(68 + kBarTop) * kScreenWidth + 100], kWhite);
    pfFonts[0].glyphSheet.Release();
    EXPECT_EQ(DrawTextLines("ab", 100, 50), 0);
}

TEST_F(TextTest, ReloadingTheSheetAfterAMarkupSwitchKeepsThePalettes) {
    auto text = Heap("$3a");
    font.DrawText(view, view, 0, 0, text.data());
    ASSERT_EQ(font.glyphSheet.palettes15, &fontPalettes[0][3][0]);
    // The sheet frees its own palette, never the font palettes (ASan would
    // report a bad free here).
    LoadTinyFont(font, kPairs);
    font.DrawText(view, view, 0, 0, text.data());
    EXPECT_EQ(font.glyphSheet.palettes15, &fontPalettes[0][3][0]);
    EXPECT_EQ(fontPalettes[0][3][1], Marker(3));
}

} // namespace

namespace {

// A glyph sheet from hand-made frames and palettes, with every advance 10.
void LoadSheetWithPalettes(CPfFont& font, std::vector<V12Frame> frames, std::vector<V12Palette> palettes) {
    V12Sheet sheet;
    sheet.palettes = std::move(palettes);
    sheet.frames = std::move(frames);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(EncodeV12(sheet, file, &error)) << error;
    ASSERT_EQ(font.LoadSheet(file.data(), file.size(), &error), 0) << error;
    std::vector<uint8_t> table(65536, 10);
    ASSERT_EQ(font.LoadAdvances(table.data(), table.size()), 0);
}

// The same with one palette whose indices 3-5 are white.
void LoadSheetFrames(CPfFont& font, std::vector<V12Frame> frames) {
    V12Palette palette{};
    palette[3] = palette[4] = palette[5] = 255;
    LoadSheetWithPalettes(font, std::move(frames), {palette});
}

V12Frame EmptyFrame() {
    return V12Frame{1, 1, 0, {-1}};
}

std::vector<int> InkColumns(const std::vector<uint16_t>& pixels, int row) {
    std::vector<int> cols;
    for (int x = 0; x < kView; ++x)
        if (pixels[static_cast<size_t>(row * kView + x)] == kWhite) cols.push_back(x);
    return cols;
}

TEST(TextSheets, RunsCrossingCellsDrawOnlyTheCellsPart) {
    // Frame 165 holds code 0xA5 in column 0 and code 0x0681 (bytes 0x81 0x06)
    // in column 1; one run covers box columns 10..29 across both cells, and
    // a second run 33..35 lies in column 1 only.
    CPfFont font;
    std::vector<V12Frame> frames(1500, EmptyFrame());
    V12Frame& f = frames[165];
    f = V12Frame{60, 20, 0, std::vector<int16_t>(60 * 20, -1)};
    for (int x = 10; x < 30; ++x)
        f.pixels[static_cast<size_t>(5 * 60 + x)] = 1;
    for (int x = 33; x < 36; ++x)
        f.pixels[static_cast<size_t>(5 * 60 + x)] = 1;
    LoadSheetFrames(font, std::move(frames));
    struct Case {
        const char* text;
        std::vector<int> ink;
    };
    const Case cases[] = {
        {"\xA5", {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"\x81\x06", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15}},
        {"\x81\x0B", {}}, // a row with no glyph at all
        {"\xA6", {}},     // another frame
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> pixels(kView * kView, kBack);
        const SurfaceView view{pixels.data(), 0, 0, kView, kView, kView * 2};
        font.DrawGlyph(view, view, 0, 0, c.text);
        EXPECT_EQ(InkColumns(pixels, 5), c.ink)
            << std::hex << static_cast<int>(static_cast<uint8_t>(c.text[0]));
    }
    // Clipped inside the cell, and moved.
    std::vector<uint16_t> pixels(kView * kView, kBack);
    const SurfaceView view{pixels.data(), 0, 0, kView, kView, kView * 2};
    const SurfaceView clip{nullptr, 14, 0, 20, kView, 0};
    font.DrawGlyph(view, clip, 10, 0, "\x81\x06");
    EXPECT_EQ(InkColumns(pixels, 5), (std::vector<int>{14, 15, 16, 17, 18, 19, 23, 24, 25}));
}

TEST(TextSheets, OneFrameStripPlacesEachGlyphByItsRow) {
    // The whole column as one frame 20 wide and 1500 cells high.
    CPfFont font;
    V12Frame strip{20, 20 * 1500, 0, std::vector<int16_t>(20 * 20 * 1500, -1)};
    for (int x = 2; x < 6; ++x)
        strip.pixels[static_cast<size_t>((97 * 20 + 4) * 20 + x)] = 1; // "a"
    for (int x = 7; x < 9; ++x)
        strip.pixels[static_cast<size_t>((98 * 20 + 19) * 20 + x)] = 1; // "b", last row
    LoadSheetFrames(font, {strip});
    std::vector<uint16_t> pixels(kView * kView, kBack);
    const SurfaceView view{pixels.data(), 0, 0, kView, kView, kView * 2};
    EXPECT_EQ(font.DrawText(view, view, 30, 10, "ab"), 50);
    EXPECT_EQ(InkColumns(pixels, 14), (std::vector<int>{32, 33, 34, 35}));
    EXPECT_EQ(InkColumns(pixels, 29), (std::vector<int>{47, 48}));
    // Nothing of the neighbouring cells leaks in above or below.
    int ink = 0;
    for (uint16_t p : pixels)
        ink += p == kWhite;
    EXPECT_EQ(ink, 6);
}

// The glyph index draws what the sheet itself draws in the glyph's cell: random multi-colour runs
// that cross the cell edges, in cells of the first three columns and frames of either palette,
// cut by the view's edges and by clips through the cell on every side, in the sheet's own
// colours (the cached run colours) and in a palette switched by the mark-up.
TEST(TextSheets, IndexedGlyphsMatchTheSheetDrawnInTheirCell) {
    std::mt19937 rng(77);
    CPfFont font;
    std::vector<V12Frame> frames(1500, EmptyFrame());
    for (int row : {65, 165, 201}) {
        V12Frame& f = frames[static_cast<size_t>(row)];
        f = V12Frame{60, 20, static_cast<uint8_t>(row % 2), std::vector<int16_t>(60 * 20, -1)};
        for (int y = 1 + row % 3; y < 19; ++y) {
            bool ink = rng() % 2 == 0;
            for (int x = 0; x < 60;) {
                const int len =
                    rng() % 4 == 0 ? 5 + static_cast<int>(rng() % 20) : 1 + static_cast<int>(rng() % 3);
                for (int k = 0; k < len && x < 60; ++k, ++x)
                    if (ink) f.pixels[static_cast<size_t>(y * 60 + x)] = static_cast<int16_t>(rng() % 6);
                ink = !ink;
            }
        }
    }
    std::vector<V12Palette> palettes(2);
    for (V12Palette& palette : palettes)
        for (auto& c : palette)
            c = static_cast<uint8_t>(rng());
    ASSERT_NO_FATAL_FAILURE(LoadSheetWithPalettes(font, std::move(frames), std::move(palettes)));
    ASSERT_NE(font.glyphSheet.runColours, nullptr);
    for (int p = 0; p < kPfPaletteCount; ++p)
        for (int i = 0; i < 256; ++i)
            fontPalettes[0][p][i] = static_cast<uint16_t>(rng() & 0x7fff);
    font.paletteBase = &fontPalettes[0][0][0];

    const char* const texts[] = {"A", "\xA5", "\x81\x06", "\xC9", "\x81\x0C"};
    const int positions[][2] = {{5, 5}, {-7, 3}, {50, -6}, {55, 50}, {22, 30}};
    const SurfaceView clips[] = {{nullptr, 0, 0, kView, kView, 0},
                                 {nullptr, 8, 4, 9, 30, 0},
                                 {nullptr, 0, 10, kView, 5, 0},
                                 {nullptr, 30, 0, 3, kView, 0},
                                 {nullptr, 24, 33, 1, 1, 0}};
    std::vector<uint16_t> background(kView * kView);
    for (auto& p : background)
        p = static_cast<uint16_t>(rng() & 0x7fff);
    // Cells of the usual width and as wide as a piece can describe.
    for (const auto& [cellWidth, markup] : {std::pair{20, -1}, std::pair{20, 3}, std::pair{255, -1}}) {
        font.cellWidth = cellWidth;
        for (const char* text : texts) {
            const int code = Code(text);
            const int column = code / 1500, row = code % 1500;
            for (const auto& pos : positions) {
                for (const SurfaceView& clip : clips) {
                    std::vector<uint16_t> got = background, want = background;
                    const SurfaceView view{got.data(), 0, 0, kView, kView, kView * 2};
                    const SurfaceView ref{want.data(), 0, 0, kView, kView, kView * 2};
                    font.SelectPalette(markup);
                    font.DrawGlyph(view, clip, pos[0], pos[1], text);
                    SurfaceView cell{nullptr, pos[0], pos[1], font.cellWidth, font.cellHeight, 0};
                    ClipRectToRect(clip, cell);
                    const uint16_t* pal = font.glyphSheet.palettes15;
                    if (pal == font.defaultPalette) pal += font.glyphSheet.Frame(row)->palette * 256;
                    if (cell.width > 0 && cell.height > 0)
                        font.glyphSheet.DrawWithPalette(ref, cell, pos[0] - column * font.cellWidth, pos[1],
                                                        row, pal);
                    font.SelectPalette(-1);
                    ASSERT_EQ(got, want) << "code " << std::hex << code << std::dec << " at " << pos[0] << ","
                                         << pos[1] << " clip " << clip.x << "," << clip.y << " " << clip.width
                                         << "x" << clip.height << " palette " << markup;
                }
            }
        }
    }
}

} // namespace
