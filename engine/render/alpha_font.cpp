// Latin heading text, numbers, the start-up glyph measuring and the gauges.
#include "engine/render/alpha_font.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

CV12HF alphaFonts[kAlphaFontCount];
// Each row holds the measured advances of one alphaFonts sheet, indexed by glyph frame.
uint8_t alphaGlyphWidths[kAlphaFontCount][kAlphaWidthCount];
CV12HF numberFont;
CV12HF kanaFont;
uint8_t kanaGlyphWidths[kKanaWidthCount];
// WalkAlphaText reads both of these on every call, to place digits that appear inside Latin text.
int numberStyle = 0;
int numberDigitDy = 0;

namespace {

// The marks follow the 52 letters as frames 52..68, in kAlphaMarks order.
constexpr int kMarkCount = 17;
constexpr int kFirstMark = 52;
constexpr int kSpaceWidthGlyph = 35;
constexpr int kPointGlyph = kFirstMark + 13; // "."

int AlphaGlyph(uint8_t b) {
    // Capitals map to 0..25, small letters to 26..51 and a mark to 52 plus its index, so '.', the
    // 14th mark, gives 65; digits, space and any other byte give -1.
    if (b >= 'A' && b <= 'Z') return b - 'A';
    if (b >= 'a' && b <= 'z') return 26 + (b - 'a');
    if (b == 0) return -1;
    const void* hit = std::memchr(kAlphaMarks, b, kMarkCount);
    return hit ? kFirstMark + static_cast<int>(static_cast<const char*>(hit) - kAlphaMarks) : -1;
}

int ClampStyle(int style) {
    // An out-of-range style such as 25 is drawn as style 19, which keeps numberAdvances in bounds.
    return std::clamp(style, 0, kNumberStyleCount - 1);
}

// Walks Latin text, drawing when view has pixels; returns the end x.
int WalkAlphaText(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text, int font,
                  bool soft) {
    const uint8_t* widths = alphaGlyphWidths[font];
    const CV12HF& sheet = alphaFonts[font];
    const int style = ClampStyle(numberStyle);
    bool afterDigit = false;
    for (const char* p = text; *p; ++p) {
        const uint8_t b = static_cast<uint8_t>(*p);
        if (b == ' ') {
            // A space draws nothing and advances half of glyph 35's width.
            x += widths[kSpaceWidthGlyph] / 2;
            afterDigit = false;
            continue;
        }
        if (b >= '0' && b <= '9') {
            // Each style has 12 number frames: 0..9 are digits, 10 is '+' and 11 is '-'; digit 7
            // in style 2 is frame 31.
            if (view.pixels) numberFont.Draw(view, clip, x, y + numberDigitDy, style * 12 + (b - '0'));
            x += numberAdvances[style];
            afterDigit = true;
            continue;
        }
        const int glyph = AlphaGlyph(b);
        if (glyph < 0) continue;
        // In "1A" with style 0, the digit sits at 0 and moves x to 9, then A starts at 9 - 2 + 1 =
        // 8.
        if (glyph < kFirstMark) x -= 2; // letters overlap their neighbours
        if (afterDigit) x += 1;
        // When the view has no pixels, only x moves, which is how MeasureAlphaText reuses this
        // walk.
        if (view.pixels) {
            if (soft)
                sheet.DrawSoft(view, clip, x, y - 4, glyph);
            else
                sheet.Draw(view, clip, x, y - 4, glyph);
        }
        x += widths[glyph];
        afterDigit = false;
    }
    return x;
}

} // namespace

int MeasureGlyphWidth(const CV12HF& font, int frame, uint8_t* workMap) {
    const SheetFrame* first = font.Frame(0);
    if (!first || !workMap) return -1;
    const int w = first->width, h = first->height;
    // The map is filled with 0xFF, so any byte the frame draws with another value counts as a
    // pixel.
    std::memset(workMap, 0xFF, static_cast<size_t>(w) * static_cast<size_t>(h));
    // The clip has frame 0's size, so a larger frame is measured only within it.
    const SurfaceView clip{nullptr, 0, 0, w, h, 0};
    font.DrawIndices(workMap, w, clip, 0, 0, frame);
    int right = -1;
    for (int yy = 0; yy < h; ++yy) {
        const uint8_t* row = workMap + static_cast<size_t>(yy) * static_cast<size_t>(w);
        // Each row scans only the columns right of the best found so far and stops at its first
        // hit.
        for (int xx = w - 1; xx > right; --xx)
            if (row[xx] != 0xFF) {
                right = xx;
                break;
            }
    }
    return right;
}

int MeasureGlyphWidths(const CV12HF& font, uint8_t* widths, size_t count, int extra) {
    const SheetFrame* first = font.Frame(0);
    if (!first || !widths) return -1;
    std::vector<uint8_t> map;
    try {
        // The map is sized from frame 0, and a failed allocation returns -1 instead of throwing.
        map.resize(static_cast<size_t>(first->width) * static_cast<size_t>(first->height));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (map.empty()) return -1;
    // Only min(count, frame count) entries are written; the rest keep their earlier values.
    const size_t frames = std::min(count, static_cast<size_t>(font.FrameCount()));
    for (size_t i = 0; i < frames; ++i) {
        const int right = MeasureGlyphWidth(font, static_cast<int>(i), map.data());
        // Kept as a byte: an empty frame (right -1) gives extra - 1, wrapping to 255 for 0.
        widths[i] = static_cast<uint8_t>(right + extra);
    }
    return 0;
}

int MeasureFontGlyphWidths() {
    int result = 0;
    // Kana widths gain one pixel each and then fixed per-glyph values, but only when their
    // measuring succeeded.
    if (MeasureGlyphWidths(kanaFont, kanaGlyphWidths, kKanaWidthCount, 0) == 0) {
        for (uint8_t& w : kanaGlyphWidths)
            w = static_cast<uint8_t>(w + 1);
        kanaGlyphWidths[84] = static_cast<uint8_t>(kanaGlyphWidths[84] - 1);
        kanaGlyphWidths[63] = 10;
        kanaGlyphWidths[86] = 14;
    } else {
        result = -1;
    }
    bool all = true;
    for (int i = 0; i < kAlphaFontCount; ++i) {
        // Sheets 3, 6 and 7 are measured with 2 extra pixels and the others with none.
        const int extra = (i == 3 || i == 6 || i == 7) ? 2 : 0;
        if (MeasureGlyphWidths(alphaFonts[i], alphaGlyphWidths[i], kAlphaWidthCount, extra) != 0) all = false;
    }
    // If any Latin sheet fails, the adjustments below are skipped, though the widths already
    // measured stay.
    if (!all) return -1;
    const int frames2 = std::min(alphaFonts[2].FrameCount(), kAlphaWidthCount);
    for (int j = 0; j < frames2; ++j)
        alphaGlyphWidths[2][j] = static_cast<uint8_t>(alphaGlyphWidths[2][j] + 1);
    // Glyph 65 is the point, the same frame as kPointGlyph.
    alphaGlyphWidths[4][65] = static_cast<uint8_t>(alphaGlyphWidths[4][65] + 2);
    return result;
}

int MeasureAlphaText(const char* text, int font) {
    // Null text or a font index outside 0..12 measures as 0.
    if (!text || font < 0 || font >= kAlphaFontCount) return 0;
    return WalkAlphaText(SurfaceView{}, SurfaceView{}, 0, 0, text, font, false);
}

int DrawAlphaText(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text, int font,
                  int align, bool soft) {
    if (!text || font < 0 || font >= kAlphaFontCount) return x;
    if (align == 1 || align == 2) {
        const int width = MeasureAlphaText(text, font);
        // With align 1 the text is centred on x and with align 2 it ends at x; a width of 40 at x
        // 100 starts at 80 or at 60.
        x -= align == 1 ? width / 2 : width;
    }
    const int end = WalkAlphaText(view, clip, x, y, text, font, soft);
    return align == 2 ? x : end;
}

int DrawNumber(const SurfaceView& view, const SurfaceView& clip, int x, int y, int value, int style,
               int align, bool plusSign, bool soft, float opacity) {
    style = ClampStyle(style);
    char digits[16];
    // The length counts the sign too: 42 with plusSign gives "+42", length 3, which is 27 pixels
    // wide in style 0.
    const int length = std::snprintf(digits, sizeof digits, plusSign && value >= 0 ? "+%d" : "%d", value);
    const int advance = numberAdvances[style];
    const int width = advance * length;
    const int start = align == 1 ? x - width / 2 : align == 2 ? x - width : x;
    int cx = start;
    for (int i = 0; i < length; ++i) {
        const char c = digits[i];
        const int g = c == '+' ? 10 : c == '-' ? 11 : c - '0';
        const int frame = style * 12 + g;
        if (view.pixels) {
            // Any opacity other than 1 takes precedence over soft.
            if (opacity != 1.0f)
                numberFont.DrawAlpha(view, clip, cx, y, frame, opacity);
            else if (soft)
                numberFont.DrawSoft(view, clip, cx, y, frame);
            else
                numberFont.Draw(view, clip, cx, y, frame);
        }
        cx += advance;
    }
    return align == 2 ? start : cx;
}

int DrawDecimal(const SurfaceView& view, const SurfaceView& clip, int x, int y, int whole, int fraction) {
    // The whole part ends at x, and the point is drawn one pixel left of x and 3 pixels lower.
    DrawNumber(view, clip, x, y, whole, 0, 2);
    if (view.pixels) alphaFonts[1].Draw(view, clip, x - 1, y + 3, kPointGlyph);
    // The fraction starts after the point's measured width; a width of 4 places it at x + 3.
    const int fractionX = x - 1 + alphaGlyphWidths[1][kPointGlyph];
    return DrawNumber(view, clip, fractionX, y, fraction, 0, 0);
}
