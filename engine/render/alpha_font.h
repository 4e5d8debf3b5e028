// The Latin heading fonts, the number font and the kana font: bitmap sheets
// whose glyph widths are measured from the frames at start-up.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/render/image_sheet.h"
#include "engine/render/surface_view.h"

constexpr int kAlphaFontCount = 13;
constexpr int kAlphaGlyphCount = 69; // 26 capitals, 26 small letters, 17 marks
constexpr int kAlphaWidthCount = 72;
constexpr int kNumberStyleCount = 20;
constexpr int kKanaWidthCount = 87;

// The 17 marks after the letters, in frame order (0xA5 is the half-width
// middle dot).
inline constexpr char kAlphaMarks[] = "!%&'()=[]?/+-.:\xA5@";

// Fixed advance of every number style.
inline constexpr int numberAdvances[kNumberStyleCount] = {9,  8,  11, 9,  8,  9,  6,  10, 10, 9,
                                                          11, 11, 12, 26, 12, 12, 12, 11, 10, 8};

extern CV12HF alphaFonts[kAlphaFontCount];
extern uint8_t alphaGlyphWidths[kAlphaFontCount][kAlphaWidthCount];
extern CV12HF numberFont;
extern CV12HF kanaFont;
extern uint8_t kanaGlyphWidths[kKanaWidthCount];
// Style of the digits inside Latin text and their vertical offset; callers set
// both before drawing such text.
extern int numberStyle;
extern int numberDigitDy;

// Rightmost column of the frame holding a pixel, within the size of frame 0;
// -1 when it has none. The work map holds frame 0's width times height bytes.
int MeasureGlyphWidth(const CV12HF& font, int frame, uint8_t* workMap);
// widths[i] = rightmost used column of frame i + extra, as a byte, for every
// frame below count (an empty frame's column is -1, so it measures as
// (extra - 1) & 255). Returns 0, or -1 when the sheet is empty or the work map
// cannot be had.
int MeasureGlyphWidths(const CV12HF& font, uint8_t* widths, size_t count, int extra);
// The start-up measurement of the kana and Latin fonts with their fixed
// adjustments. Returns 0, or -1 when a font could not be measured (what was
// measured stays, the adjustments of the failed group are skipped).
int MeasureFontGlyphWidths();

// Width DrawAlphaText would advance.
int MeasureAlphaText(const char* text, int font);
// Latin text in alphaFonts[font] (0..12): letters and the 17 marks from the
// sheet, digits from the number font, " " half of glyph 35, anything else
// skipped. Returns the end x (for align 2 the start x).
int DrawAlphaText(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text, int font,
                  int align = 0, bool soft = false);
// A number in number style 0..19 with fixed advances; plusSign puts "+" before
// a value that is not negative; opacity below 1 blends. Returns the end x (for
// align 2 the start x).
int DrawNumber(const SurfaceView& view, const SurfaceView& clip, int x, int y, int value, int style,
               int align = 0, bool plusSign = false, bool soft = false, float opacity = 1.0f);
// whole right-aligned ending at x, a point, then fraction; returns the end x.
int DrawDecimal(const SurfaceView& view, const SurfaceView& clip, int x, int y, int whole, int fraction);
