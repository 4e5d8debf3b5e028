// The main text font: single-byte and Shift-JIS text drawn from a glyph sheet
// with a per-character advance table, and the "$" colour mark-up:
//   "$0".."$9"  switch to that palette of the font ("$8" and "$9" show palette 7)
//   "$-"        back to the sheet's own palette
//   "$G" n      (help pages only) an inline icon
// Any other "$" is an ordinary character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/image_sheet.h"
#include "engine/render/surface_view.h"

constexpr int kPfAdvanceTableSize = 65536;
constexpr int kPfPaletteCount = 8;

class CPfFont {
  public:
    CPfFont();
    ~CPfFont();
    CPfFont(const CPfFont&) = delete;
    CPfFont& operator=(const CPfFont&) = delete;

    // Copies the first 65536 bytes of a ".pff" file image into the advance
    // table. Returns 0, or -1 leaving the table as it was when the image is
    // shorter than the table.
    int LoadAdvances(const void* data, size_t size);
    // Loads a ".v12" glyph sheet image and resets the style. Returns 0, or
    // -1 with the reason in *error.
    int LoadSheet(const void* data, size_t size, std::string* error = nullptr);

    // Default palette := the sheet's palette, colour index -1, geometry and
    // the advances of the three spaces back to their fixed values.
    void ResetStyle();
    // Points the glyph sheet at palette n of this font (0..7, larger n show 7),
    // or back at the sheet's own palette for a negative n. For callers that
    // draw in one colour without mark-up; restore with SelectPalette(-1).
    void SelectPalette(int n);

    // Draws the character at text at (x, y); returns the bytes it takes minus
    // one (0 or 1) and sets the current advance. Nothing is drawn for the end
    // of the text, line breaks, tabs, carriage returns and the spaces; a first
    // byte of a pair followed by the end is taken alone and draws nothing.
    int DrawGlyph(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text);
    // At "$-" or "$" and a digit: returns 2 and, unless skipOnly, switches the
    // palette. Otherwise 0.
    int ApplyMarkup(const char* text, bool skipOnly);

    // Width up to the end or the first "\n" (mark-up skipped); lineEnd is left
    // after the "\n" or at the end.
    int MeasureLine(const char* text);
    // Width of the characters starting within the first n character bytes
    // (mark-up bytes do not count), stopping at "\n".
    int MeasurePrefix(const char* text, int n);
    // Width of the widest line; the number of lines in *lineCount when given
    // (a final "\n" opens no line).
    int MeasureBlock(const char* text, int* lineCount);

    // Multi-line text, align 0 left, 1 centred, 2 right, each line aligned on
    // x by its own width. Line step 0 means the line height. Returns the x
    // after the last character.
    int DrawText(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text,
                 int align = 0, int lineStep = 0, bool skipMarkup = false);
    // Word-wrapped text inside [x, x + width) (any character may start a new
    // line in Japanese). A line always takes at least one character, so a
    // word or glyph wider than the line cannot stall the wrap. Returns the y
    // below the last line.
    int DrawWrapped(const SurfaceView& view, const SurfaceView& clip, int x, int y, int width,
                    const char* text, int lineStep = 0);
    // Help-page text: wrapped between x 146 and 820 from y 86, with inline
    // icons "$G" n ["$"] from the sheet set by SetMessageIcons. Returns the y
    // below the last line.
    int DrawMessage(const SurfaceView& view, const SurfaceView& clip, const char* text, int lineStep = 0);

    // Shortens the text in place until it fits the width together with a
    // trailing "..." and appends it; a text that already fits is left alone.
    // Characters are only ever removed whole, and the result (with its
    // terminator) stays within capacity bytes. Returns the new length.
    int TruncateToWidth(char* text, size_t capacity, int width);
    template <size_t N> int TruncateToWidth(char (&text)[N], int width) {
        return TruncateToWidth(text, N, width);
    }

    uint8_t advance[kPfAdvanceTableSize];
    CV12HF glyphSheet;
    int32_t cellWidth;
    int32_t cellHeight;
    int32_t glyphsPerColumn;
    int32_t lineHeight;
    int32_t currentAdvance;
    uint16_t* defaultPalette;
    const char* lineEnd;
    uint16_t* paletteBase;
    int16_t colourIndex;

  private:
    // Each glyph's ink as the pieces of the sheet's runs that lie in its cell, cut to the
    // cell once when the index is built: a draw neither walks the runs of the cells left
    // of it nor parses run lengths and skips.
    struct GlyphPiece {
        uint32_t offset; // image offset of the piece's first index byte
        uint16_t row;    // stored row of the frame
        uint8_t column;  // column in the cell
        uint8_t length;  // pixels, at least 1
    };
    void BuildGlyphIndex();
    void DrawIndexedGlyph(const SurfaceView& view, const SurfaceView& cell, int x, int y, int frame,
                          int code);

    std::vector<uint32_t> glyphFirst; // per code, its first GlyphPiece; one more entry at the end
    std::vector<GlyphPiece> glyphPieces;
    bool glyphIndexStale = true;
    int32_t indexCellWidth = 0;
    int32_t indexPerColumn = 0;

    int WrapText(const SurfaceView& view, const SurfaceView& clip, int left, int y, int limit,
                 const char* text, int lineStep, bool icons);
    int MeasureWord(const char* text);
    int LayoutLine(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text,
                   bool draw, bool skipMarkup, const char** end);
};

// English (0) and Japanese (1) fonts.
extern CPfFont pfFonts[2];

// Start-up, after both fonts are loaded: hands each glyph sheet's palette to
// the colour tables, which tint the font palettes from it.
void RegisterFontSheetPalettes();
// Start-up, after the colour tables are built: points each font's palette
// base at its palette 0, which switches the mark-up colours on.
void AttachFontPalettes();

// Whether the current language is Japanese (wrapping then breaks at any
// character). The options code registers the test at start-up; without one
// text wraps by words.
void SetTextLanguageHook(bool (*isJapanese)());
// The sheet of the inline help-page icons "$G" n (the help pages point it at
// their picture sheet; null draws no icons, their width then counts as 0).
void SetMessageIcons(const CVHA* icons);

// Copies the text without mark-up and without "\n" into out, which holds
// capacity bytes: "$G" with up to two digits and an optional "$" is dropped,
// "$" and the whole character after it are dropped, a trailing "$" or a
// first byte of a pair cut by the end is dropped. Pairs are never split; the
// copy always ends with a zero byte. Returns the length copied.
size_t StripTextMarkup(char* out, size_t capacity, const char* text);
template <size_t N> size_t StripTextMarkup(char (&out)[N], const char* text) {
    return StripTextMarkup(out, N, text);
}

// Shadowed text in pfFonts[font]: the shadow in palette 7 one pixel lower,
// then the text in palette colour (-1 = the sheet's own) with mark-up active.
// Returns the end x.
int DrawShadowText(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text,
                   int colour = -1, int align = 0, int lineStep = 0, int font = 0);
// pfFonts[0] text into the screen, left-aligned; returns the end x (0 when the
// font has no glyph sheet).
int DrawTextLines(const char* text, int x, int y);
