// The font builder: rasterises the game's fonts from the Debian font packages
// (DejaVu for Latin, IPA Gothic for Japanese) with FreeType and lays them out as
// the game reads them:
//   "DATA\FONT_TAKE3.V12", "DATA\pf_TAKE3.pff"   English text font
//   "DATA\FONT_TAKE4.V12", "DATA\pf_TAKE4.pff"   Japanese text font
//   "DATA\font_alf00.v12" .. "DATA\font_alf12.v12" Latin heading fonts
//   "DATA\font_num.v12"                           number font, 20 styles
//   "DATA\font_kana.v12"                          kana font
// Output is deterministic: the same font files give the same bytes every run.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/alpha_font.h"

// Text font geometry: glyph code k lies in column k / 1500, row k % 1500 of
// 20 by 20 cells; every sheet frame holds one row of cells.
constexpr int kGlyphCell = 20;
constexpr int kGlyphsPerColumn = 1500;
constexpr int kGlyphColumns = 65536 / kGlyphsPerColumn + 1; // 44
constexpr int kAdvanceTableSize = 65536;
constexpr int kNumberFrameCount = kNumberStyleCount * 12;
constexpr int kKanaGlyphCount = 87;

// Where the outline fonts are read from.
struct FontSources {
    std::string latin;     // DejaVu Sans
    std::string latinBold; // DejaVu Sans Bold
    std::string serifBold; // DejaVu Serif Bold
    std::string monoBold;  // DejaVu Sans Mono Bold
    std::string japanese;  // IPA Gothic (fixed pitch)
};
FontSources DefaultFontSources();

// Marks a transparent pixel of a frame before encoding. The fonts never use
// palette index 255 (the width measuring of the Latin fonts clears its work map
// to 255), so it is free to mean "no pixel".
constexpr uint8_t kClearPixel = 255;

// One frame before encoding: a box of palette indices, kClearPixel for transparent.
struct FontFrame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height

    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A one-palette sheet before encoding.
struct FontSheet {
    std::array<uint8_t, 768> palette{}; // 256 RGB triples
    std::vector<FontFrame> frames;
};

// A text font: its glyph sheet, its advance table and the codes it holds.
struct TextFontImage {
    FontSheet sheet;                  // kGlyphsPerColumn frames of 880 by 20
    std::vector<uint8_t> advances;    // kAdvanceTableSize bytes, the ".pff" file
    std::vector<uint16_t> codes;      // every code that decodes through code page 932, ascending
    std::vector<uint16_t> boxedCodes; // codes no font could draw, shown as a hollow box
};

// One finished archive entry.
struct FontFileImage {
    std::string entry; // e.g. "DATA\\FONT_TAKE3.V12"
    std::vector<uint8_t> bytes;
};

// Builds text font 0 (English: DejaVu Sans, IPA Gothic for what it lacks) or
// 1 (Japanese: IPA Gothic). False with a message in error on failure.
bool BuildTextFont(int font, const FontSources& sources, TextFontImage& out, std::string& error);
// Latin heading font 0..12: 69 frames the size of frame 0, none empty, no index 255.
bool BuildAlphaFont(int font, const FontSources& sources, FontSheet& out, std::string& error);
// Number font: frame style * 12 + g, g = digits 0-9, 10 "+", 11 "-"; each glyph's
// ink fits within its style's advance.
bool BuildNumberFont(const FontSources& sources, FontSheet& out, std::string& error);
// Kana font: 87 frames, the 63 half-width katakana 0xA1..0xDF, the digits 0-9 and
// the 14 marks "!?-+.,:/()&%*#".
bool BuildKanaFont(const FontSources& sources, FontSheet& out, std::string& error);

// Encodes a sheet as a ".v12" file image with one palette. False with a
// message when a frame cannot be stored.
bool EncodeFontSheet(const FontSheet& sheet, std::vector<uint8_t>& out, std::string& error);

// Every font entry of DATA.LE7, in a fixed order. False with a message on failure
// (out is then left empty).
bool BuildFontFiles(const FontSources& sources, std::vector<FontFileImage>& out, std::string& error);
