// The font builder, checked through the game's own sheet loader and drawing:
// every code a text font claims draws from its cell exactly as built, within
// its advance; the Latin, number and kana sheets have the frames the game
// indexes; the output is the same every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "tools/mkdata/font_build.h"

namespace {

// Everything one text font build produces, kept together for the suite: the builder's image with
// its sheet, claimed codes and advances, that sheet encoded to file bytes, and the game's font
// object loaded from those bytes and advances.
struct BuiltTextFont {
    TextFontImage image;
    std::vector<uint8_t> file;
    std::unique_ptr<CPfFont> font = std::make_unique<CPfFont>();
};

class FontBuild : public ::testing::Test {
  protected:
    // Builds fonts 0 and 1 once for the whole suite along the path the game sees: BuildTextFont
    // makes the image, EncodeFontSheet turns its sheet into file bytes, LoadSheet parses those
    // bytes and LoadAdvances takes the advance table, so an encoding or loading mismatch later
    // shows as a pixel or width difference.
    static void SetUpTestSuite() {
        for (int f = 0; f < 2; ++f) {
            auto& built = fonts[f];
            built = std::make_unique<BuiltTextFont>();
            std::string error;
            ASSERT_TRUE(BuildTextFont(f, DefaultFontSources(), built->image, error)) << error;
            ASSERT_TRUE(EncodeFontSheet(built->image.sheet, built->file, error)) << error;
            ASSERT_EQ(built->font->LoadSheet(built->file.data(), built->file.size(), &error), 0) << error;
            ASSERT_EQ(built->font->LoadAdvances(built->image.advances.data(), built->image.advances.size()),
                      0);
        }
    }
    static void TearDownTestSuite() {
        for (auto& f : fonts)
            f.reset();
    }
    // Index 0 is the font the advance test calls English and index 1 the Japanese one; both are
    // null before the suite sets them up and after it tears them down.
    static std::unique_ptr<BuiltTextFont> fonts[2];
};
std::unique_ptr<BuiltTextFont> FontBuild::fonts[2];

// Fill value for the test cell before each draw; a pixel still holding it afterwards was not
// written, which is what clear pixels must leave.
constexpr uint16_t kNone = 0x7fff;

// The two codes allowed to draw nothing: the single byte 0x20 and the two-byte code with lead 0x81
// and trail 0x40, stored lead byte low as the draw test packs its text.
bool IsSpace(int code) {
    return code == 0x20 || code == (0x81 | (0x40 << 8));
}

// Each claimed code is drawn by the game's CPfFont into a 20 by 20 cell and compared with the
// builder's own cell for that code, then its ink is checked against its advance.
TEST_F(FontBuild, EveryClaimedCodeDrawsItsCellWithinItsAdvance) {
    for (int f = 0; f < 2; ++f) {
        const BuiltTextFont& built = *fonts[f];
        CPfFont& font = *built.font;
        const uint16_t* palette = font.glyphSheet.palettes15;
        ASSERT_NE(palette, nullptr);
        // Scratch cell, refilled before every glyph so each draw is judged on its own.
        std::vector<uint16_t> cell(20 * 20);
        const SurfaceView view{cell.data(), 0, 0, 20, 20, 40};
        ASSERT_FALSE(built.image.codes.empty());
        for (uint16_t code : built.image.codes) {
            // Codes keep the lead byte in the low half, so 0x4181 becomes the string 81 41; for a
            // single-byte code the high half is zero and the string ends after one byte.
            const char text[3] = {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8), 0};
            std::fill(cell.begin(), cell.end(), kNone);
            font.DrawGlyph(view, view, 0, 0, text);
            // The drawn cell is the built cell, pixel for pixel.
            const FontFrame& row = built.image.sheet.frames[code % kGlyphsPerColumn];
            const int cellX = (code / kGlyphsPerColumn) * kGlyphCell;
            // right tracks the rightmost inked column and ink the count of inked pixels; right
            // stays -1 when nothing is inked.
            int right = -1, ink = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x) {
                    const uint8_t index = row.At(cellX + x, y);
                    // Clear pixels must leave the fill untouched; every other index must come out
                    // as its colour from the loaded sheet's palette.
                    const uint16_t want = index == kClearPixel ? kNone : palette[index];
                    ASSERT_EQ(cell[static_cast<size_t>(y * 20 + x)], want)
                        << "font " << f << " code " << std::hex << code << " at " << std::dec << x << ","
                        << y;
                    if (index != kClearPixel) {
                        ++ink;
                        right = std::max(right, x);
                    }
                }
            // Advances are indexed directly by the code, lead byte low.
            const int advance = built.image.advances[code];
            // Space codes must be blank yet still move the pen.
            if (IsSpace(code)) {
                EXPECT_EQ(ink, 0) << std::hex << code;
                EXPECT_GT(advance, 0) << std::hex << code;
                continue;
            }
            ASSERT_GT(ink, 0) << "font " << f << " code " << std::hex << code << " has no ink";
            // The rightmost inked column must lie left of the advance, so ink reaching x = 7 needs
            // an advance of at least 8, and the advance itself may not exceed one cell.
            ASSERT_LT(right, advance) << "font " << f << " code " << std::hex << code;
            ASSERT_LE(advance, kGlyphCell) << std::hex << code;
        }
    }
}

TEST_F(FontBuild, CodesFollowTheCodePage) {
    for (int f = 0; f < 2; ++f) {
        const TextFontImage& image = fonts[f]->image;
        // The table has an entry for every code index, claimed or not.
        ASSERT_EQ(image.advances.size(), static_cast<size_t>(kAdvanceTableSize));
        // Codes come sorted, and the set keeps every one of them only if none repeats.
        EXPECT_TRUE(std::is_sorted(image.codes.begin(), image.codes.end()));
        const std::set<uint16_t> claimed(image.codes.begin(), image.codes.end());
        EXPECT_EQ(claimed.size(), image.codes.size());
        // Every printable single byte and the JIS rows of kana and kanji.
        for (int b = 0x20; b <= 0x7E; ++b)
            EXPECT_TRUE(claimed.count(static_cast<uint16_t>(b))) << b;
        // The single-byte range 0xA1 to 0xDF must be claimed as well.
        for (int b = 0xA1; b <= 0xDF; ++b)
            EXPECT_TRUE(claimed.count(static_cast<uint16_t>(b))) << b;
        // The ideographic comma, hiragana a, katakana a, the first kanji of level 1 and one of level 2.
        const uint16_t samples[] = {0x4181, 0xA082, 0x6083, 0x9F88, 0x9F98};
        for (uint16_t c : samples)
            EXPECT_TRUE(claimed.count(c)) << std::hex << c;
        // Whatever the code page does not assign has no width and no ink:
        // bytes that start no character, trail bytes out of range, gaps in
        // the table and the user-defined area.
        const uint16_t unassigned[] = {0x7F81, 0x4085, 0x40F0, 0x0080, 0x00A0, 0x00FD, 0x3F81};
        for (uint16_t c : unassigned) {
            EXPECT_FALSE(claimed.count(c)) << std::hex << c;
            EXPECT_EQ(image.advances[c], 0) << std::hex << c;
        }
        // Beyond the samples, every code index the font does not claim must have advance 0.
        for (int code = 0; code < kAdvanceTableSize; ++code) {
            if (!claimed.count(static_cast<uint16_t>(code))) {
                ASSERT_EQ(image.advances[static_cast<size_t>(code)], 0) << code;
            }
        }
    }
}

TEST_F(FontBuild, AdvancesFollowTheFonts) {
    const auto& english = fonts[0]->image.advances;
    const auto& japanese = fonts[1]->image.advances;
    // Proportional Latin in the English font.
    EXPECT_LT(english['i'], english['W']);
    EXPECT_LT(english['.'], english['m']);
    // The Japanese font is fixed pitch: half-width 8, full-width 16.
    for (int c : {0x41, 0x69, 0x57, 0x31, 0xB1})
        EXPECT_EQ(japanese[static_cast<size_t>(c)], 8) << c;
    for (int c : {0xA082, 0x6083, 0x9F88, 0x4181})
        EXPECT_EQ(japanese[static_cast<size_t>(c)], 16) << std::hex << c;
    // Japanese text in the English font comes from the Japanese face.
    EXPECT_EQ(english[0xA082], 16);
}

// Loads a built sheet through the game's loader.
void LoadSheet(const FontSheet& sheet, CV12HF& out) {
    // Encodes the sheet the same way the text fonts are encoded, then parses it with the game's
    // CV12HF; every built sheet must carry exactly one palette.
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(EncodeFontSheet(sheet, file, error)) << error;
    ASSERT_EQ(out.LoadFromMemory(file.data(), file.size(), &error), 0) << error;
    ASSERT_EQ(out.PaletteCount(), 1);
}

// Frames all the size of frame 0, none empty, no palette index 255.
void ExpectUniformFrames(const CV12HF& sheet, int frames, const char* what) {
    ASSERT_EQ(sheet.FrameCount(), frames) << what;
    const SheetFrame* first = sheet.Frame(0);
    ASSERT_NE(first, nullptr);
    // Scratch buffer the size of frame 0, shared by the width measure and the index draw.
    std::vector<uint8_t> map(static_cast<size_t>(first->width * first->height));
    for (int i = 0; i < frames; ++i) {
        const SheetFrame* f = sheet.Frame(i);
        EXPECT_EQ(f->width, first->width) << what << " " << i;
        EXPECT_EQ(f->height, first->height) << what << " " << i;
        // A negative width marks a frame with no ink.
        EXPECT_GE(MeasureGlyphWidth(sheet, i, map.data()), 0) << what << " frame " << i << " is empty";
        // Zeroed before drawing so any 255 counted below was written by DrawIndices for frame i.
        std::fill(map.begin(), map.end(), 0);
        // A clip with no pixel pointer bounds the draw to frame 0's box at the origin; the indices
        // land in map with a row length of the frame width.
        const SurfaceView clip{nullptr, 0, 0, first->width, first->height, 0};
        sheet.DrawIndices(map.data(), first->width, clip, 0, 0, i);
        EXPECT_EQ(std::count(map.begin(), map.end(), 255), 0) << what << " " << i;
    }
}

TEST(FontBuildSheets, LatinFontsHaveSixtyNineUniformFrames) {
    // sizesDiffer becomes true once some font's frame 0 differs in height from the font before it,
    // so the Latin fonts may not all share one size.
    int previousHeight = 0;
    bool sizesDiffer = false;
    for (int f = 0; f < kAlphaFontCount; ++f) {
        FontSheet sheet;
        std::string error;
        ASSERT_TRUE(BuildAlphaFont(f, DefaultFontSources(), sheet, error)) << error;
        CV12HF loaded;
        LoadSheet(sheet, loaded);
        ExpectUniformFrames(loaded, kAlphaGlyphCount, "Latin");
        sizesDiffer |= f > 0 && loaded.Frame(0)->height != previousHeight;
        previousHeight = loaded.Frame(0)->height;
        // Capitals are wider than the full stop.
        uint8_t widths[kAlphaWidthCount] = {};
        ASSERT_EQ(MeasureGlyphWidths(loaded, widths, kAlphaWidthCount, 0), 0);
        // widths counts from frame 0 as 'A', so 'W' - 'A' is 22; 52 + 13 = 65 is the frame the
        // comment above calls the full stop.
        EXPECT_GT(widths['W' - 'A'], widths[52 + 13]) << f;
    }
    EXPECT_TRUE(sizesDiffer);
}

TEST(FontBuildSheets, NumberDigitsFitTheirAdvances) {
    FontSheet sheet;
    std::string error;
    ASSERT_TRUE(BuildNumberFont(DefaultFontSources(), sheet, error)) << error;
    CV12HF loaded;
    LoadSheet(sheet, loaded);
    ASSERT_EQ(loaded.FrameCount(), kNumberFrameCount);
    for (int s = 0; s < kNumberStyleCount; ++s) {
        // Each style holds 12 consecutive frames starting at s * 12, and all of them must match
        // that first frame's size.
        const SheetFrame* first = loaded.Frame(s * 12);
        std::vector<uint8_t> map(static_cast<size_t>(first->width * first->height) + 64 * 64);
        for (int g = 0; g < 12; ++g) {
            const SheetFrame* f = loaded.Frame(s * 12 + g);
            ASSERT_EQ(f->width, first->width);
            ASSERT_EQ(f->height, first->height);
            // Measure within the style's own box.
            std::fill(map.begin(), map.end(), 0xFF);
            const SurfaceView clip{nullptr, 0, 0, f->width, f->height, 0};
            loaded.DrawIndices(map.data(), f->width, clip, 0, 0, s * 12 + g);
            int right = -1;
            for (int y = 0; y < f->height; ++y)
                for (int x = 0; x < f->width; ++x)
                    if (map[static_cast<size_t>(y * f->width + x)] != 0xFF) right = std::max(right, x);
            EXPECT_GE(right, 0) << "style " << s << " glyph " << g << " is empty";
            // numberAdvances[s] is the pen step of style s, so each of its digit frames must stop
            // inking before it.
            EXPECT_LT(right, numberAdvances[s]) << "style " << s << " glyph " << g;
        }
    }
}

TEST(FontBuildSheets, KanaFontHasItsFrames) {
    FontSheet sheet;
    std::string error;
    ASSERT_TRUE(BuildKanaFont(DefaultFontSources(), sheet, error)) << error;
    CV12HF loaded;
    LoadSheet(sheet, loaded);
    // The kana sheet gets the same checks as each Latin sheet: the expected frame count, one size,
    // no empty frame and no index 255.
    ExpectUniformFrames(loaded, kKanaGlyphCount, "kana");
}

TEST(FontBuildFiles, EveryEntryDeterministically) {
    // Two full builds from the same sources must agree byte for byte and list their entries in a
    // fixed order: each text font as a sheet then an advance file, the Latin fonts numbered from
    // 00, then the number and kana sheets.
    std::vector<FontFileImage> first, second;
    std::string error;
    ASSERT_TRUE(BuildFontFiles(DefaultFontSources(), first, error)) << error;
    ASSERT_TRUE(BuildFontFiles(DefaultFontSources(), second, error)) << error;
    std::vector<std::string> names;
    for (const auto& f : first)
        names.push_back(f.entry);
    std::vector<std::string> want = {"DATA\\FONT_TAKE3.V12", "DATA\\pf_TAKE3.pff", "DATA\\FONT_TAKE4.V12",
                                     "DATA\\pf_TAKE4.pff"};
    for (int i = 0; i < kAlphaFontCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\font_alf%02d.v12", i);
        want.push_back(name);
    }
    want.push_back("DATA\\font_num.v12");
    want.push_back("DATA\\font_kana.v12");
    EXPECT_EQ(names, want);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].entry;
        EXPECT_FALSE(first[i].bytes.empty()) << first[i].entry;
    }
    // Entries 1 and 3 are the two .pff advance files, each a fixed 65536 bytes.
    EXPECT_EQ(first[1].bytes.size(), 65536u);
    EXPECT_EQ(first[3].bytes.size(), 65536u);
}

TEST(FontBuildFiles, MissingFontFilesFailWithTheirName) {
    FontSources sources = DefaultFontSources();
    sources.japanese = "/nonexistent/ipag.ttf";
    // out starts with a stale entry so the test can see that a failed build empties it.
    std::vector<FontFileImage> out = {{"stale", {1, 2, 3}}};
    std::string error;
    EXPECT_FALSE(BuildFontFiles(sources, out, error));
    EXPECT_TRUE(out.empty());
    // The error must name the file that could not be read.
    EXPECT_NE(error.find("/nonexistent/ipag.ttf"), std::string::npos) << error;
    FontSheet sheet;
    sources = DefaultFontSources();
    sources.latinBold = "/nonexistent/bold.ttf";
    error.clear();
    // The bold Latin source feeds the number font, so its absence makes BuildNumberFont fail.
    EXPECT_FALSE(BuildNumberFont(sources, sheet, error));
    EXPECT_NE(error.find("bold.ttf"), std::string::npos) << error;
    TextFontImage text;
    // Only text fonts 0 and 1 exist, so index 2 must fail.
    EXPECT_FALSE(BuildTextFont(2, DefaultFontSources(), text, error));
}

} // namespace
