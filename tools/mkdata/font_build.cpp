// The font builder: FreeType rasterising into the game's sheet layouts.
#include "tools/mkdata/font_build.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tools/mkdata/font_raster.h"
#include "tools/mkdata/image_encode.h"

namespace {

constexpr int kTextBaseline = 15; // baseline row inside a 20-pixel text cell
// Each row frame holds kGlyphColumns cells of kGlyphCell pixels side by side. A code picks its row
// frame and its cell within that row.
constexpr int kTextSheetWidth = kGlyphColumns * kGlyphCell;

// Coverage below this is left transparent: glyphs are drawn opaque, so the
// faintest edge pixels would only darken the background.
constexpr int kCoverageCut = 64;

// Text fonts: four grey levels of coverage; the game tints them per palette.
constexpr uint8_t kTextLevelGrey[5] = {0, 120, 170, 215, 255};

// Maps kept coverage onto grey levels 1..4 as 1 + (c - 64) * 4 / 192. For example, 64 gives 1, 112
// gives 2 and 208 gives 4; the min caps anything higher at 4, the last entry of kTextLevelGrey.
uint8_t TextLevel(int coverage) {
    if (coverage < kCoverageCut) return kClearPixel;
    int level = 1 + (coverage - kCoverageCut) * 4 / (256 - kCoverageCut);
    return static_cast<uint8_t>(std::min(level, 4));
}

// BuildTextFont treats code points in the Unicode private-use block as "not a character" and gives
// them no cell or advance.
bool IsPrivateUse(uint32_t cp) {
    return cp >= 0xE000 && cp <= 0xF8FF;
}

// CP932 lead-byte ranges. Together with IsTrailByte, they bound the double-byte codes that
// BuildTextFont tries to decode.
bool IsLeadByte(int b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrailByte(int b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// Out-of-frame writes are dropped silently. The outline dilation and glyphs near a cell edge rely
// on this clipping.
void PutPixel(FontFrame& frame, int x, int y, uint8_t index) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return;
    frame.pixels[static_cast<size_t>(y) * frame.width + x] = index;
}

// Starts every pixel as kClearPixel, which EncodeFontSheet later turns into -1.
FontFrame BlankFrame(int width, int height) {
    FontFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(static_cast<size_t>(width) * height, kClearPixel);
    return frame;
}

// Column just past the rightmost ink of a glyph's coverage (0 when it has none).
int InkRight(const RasterGlyph& g) {
    // Only coverage at or above kCoverageCut counts as ink, so faint anti-aliased fringes do not
    // widen a glyph.
    int right = 0;
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.width; ++c)
            if (g.coverage[static_cast<size_t>(r) * g.width + c] >= kCoverageCut)
                right = std::max(right, c + 1);
    return right;
}

// Leftmost inked column of a glyph's bitmap (width when it has none).
int InkLeft(const RasterGlyph& g) {
    // A glyph with no ink returns its full width, so InkRight - InkLeft is then zero or negative;
    // the fits lambda in BuildNumberFont rejects that case.
    int left = g.width;
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.width; ++c)
            if (g.coverage[static_cast<size_t>(r) * g.width + c] >= kCoverageCut) left = std::min(left, c);
    return left;
}

// ---------------------------------------------------------------------------
// Text fonts

// Draws one glyph into its 20 by 20 cell of a row frame; returns its advance.
int PlaceTextGlyph(const RasterGlyph& g, FontFrame& rowFrame, int cellX) {
    // A glyph reaching left of the pen is moved right so nothing is cut off.
    int shift = std::max(0, -g.left);
    // A glyph reaching past the top or bottom of the cell (marks drawn at the
    // very top of the em square, low underscores) is moved inside it.
    int firstInk = -1, lastInk = -1;
    // Finds the first and last bitmap rows that hold kept ink. These rows bound the vertical nudge
    // below.
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.width; ++c)
            if (g.coverage[static_cast<size_t>(r) * g.width + c] >= kCoverageCut) {
                if (firstInk < 0) firstInk = r;
                lastInk = r;
            }
    // This is the cell row where the bitmap's first row lands: the baseline, row 15, minus the
    // bearing above it. A glyph with top 12 starts at row 3.
    int top = kTextBaseline - g.top;
    if (firstInk >= 0) {
        // Pulls low ink back inside the cell. With top 3 and lastInk 18, row 21 would pass 19, so
        // top becomes 1; the next check then wins when the ink is taller than the cell.
        if (top + lastInk >= kGlyphCell) top = kGlyphCell - 1 - lastInk;
        if (top + firstInk < 0) top = -firstInk;
    }
    int inkEnd = 0;
    for (int r = 0; r < g.rows; ++r) {
        int y = top + r;
        // Clipping here is against the cell, not the row frame, so a wide glyph never spills into
        // the neighbouring code's cell.
        if (y < 0 || y >= kGlyphCell) continue;
        for (int c = 0; c < g.width; ++c) {
            int x = g.left + shift + c;
            if (x < 0 || x >= kGlyphCell) continue;
            uint8_t level = TextLevel(g.coverage[static_cast<size_t>(r) * g.width + c]);
            if (level == kClearPixel) continue;
            PutPixel(rowFrame, cellX + x, y, level);
            inkEnd = std::max(inkEnd, x + 1);
        }
    }
    // The advance is at least the pen advance plus any shift and at least past the last drawn
    // column. It is then clamped to 1..20, so it fits both the cell and a byte.
    int advance = std::max(g.advance + shift, inkEnd);
    return std::clamp(advance, 1, kGlyphCell);
}

// A hollow box for a character that no font can draw.
int PlaceBoxGlyph(FontFrame& rowFrame, int cellX, bool wide) {
    // The box is drawn in level 4, the brightest grey, from row 3 down to the baseline. A wide box
    // spans columns 1..13 with advance 16; a narrow box spans 1..6 with advance 8.
    int right = wide ? 13 : 6;
    for (int x = 1; x <= right; ++x) {
        PutPixel(rowFrame, cellX + x, 3, 4);
        PutPixel(rowFrame, cellX + x, kTextBaseline, 4);
    }
    for (int y = 3; y <= kTextBaseline; ++y) {
        PutPixel(rowFrame, cellX + 1, y, 4);
        PutPixel(rowFrame, cellX + right, y, 4);
    }
    return wide ? 16 : 8;
}

// ---------------------------------------------------------------------------
// Latin, number and kana fonts: outlined glyphs with a vertical gradient.

struct Rgb {
    int r, g, b;
};

// A colour scheme owns a range of palette entries: fill gradient levels,
// the same levels darkened toward the outline for anti-aliased edges, and the
// outline colour.
struct ColourScheme {
    Rgb top, bottom, outline;
    int outlineWidth;
};

// These are palette indices filled in by AllocateScheme; the defaults of 1 hold only until that
// call.
struct SchemeSlots {
    int fillBase = 1;
    int edgeBase = 1;
    int outlineIndex = 1;
    int levels = 1;
};

// The palette is stored as consecutive r, g, b bytes, so entry i occupies bytes 3i..3i+2.
void SetEntry(FontSheet& sheet, int index, Rgb c) {
    sheet.palette[static_cast<size_t>(index) * 3 + 0] = static_cast<uint8_t>(c.r);
    sheet.palette[static_cast<size_t>(index) * 3 + 1] = static_cast<uint8_t>(c.g);
    sheet.palette[static_cast<size_t>(index) * 3 + 2] = static_cast<uint8_t>(c.b);
}

// Integer linear blend from a toward b by num/den. For example, Mix of black and white at 1/2
// gives 127 per channel.
Rgb Mix(Rgb a, Rgb b, int num, int den) {
    return {a.r + (b.r - a.r) * num / den, a.g + (b.g - a.g) * num / den, a.b + (b.b - a.b) * num / den};
}

// Writes a scheme's colours from palette index first on; returns its slots.
SchemeSlots AllocateScheme(FontSheet& sheet, int first, int levels, const ColourScheme& s) {
    SchemeSlots slots;
    slots.levels = levels;
    slots.fillBase = first;
    slots.edgeBase = first + levels;
    slots.outlineIndex = first + 2 * levels;
    for (int i = 0; i < levels; ++i) {
        // Level 0 is the top colour and the last level the bottom colour. The max(1, ...) avoids a
        // division by zero when levels is 1.
        Rgb fill = Mix(s.top, s.bottom, i, std::max(1, levels - 1));
        SetEntry(sheet, slots.fillBase + i, fill);
        // Each edge shade lies halfway between its fill level and the outline. PlaceOutlinedGlyph
        // uses it for partly covered pixels.
        SetEntry(sheet, slots.edgeBase + i, Mix(fill, s.outline, 1, 2));
    }
    SetEntry(sheet, slots.outlineIndex, s.outline);
    return slots;
}

// Draws the glyph with its ink starting at column inkX and its baseline at
// row baseline; outline pixels surround the ink out to the scheme's width.
void PlaceOutlinedGlyph(const RasterGlyph& g, FontFrame& frame, int inkX, int baseline,
                        const SchemeSlots& slots, int outlineWidth) {
    // The bitmap is offset by its own leftmost ink, so the ink, not the bitmap origin, starts at
    // inkX.
    int inkLeft = InkLeft(g);
    const int w = frame.width, h = frame.height;
    // Coverage is copied into a frame-sized grid first, clipped to the frame, so the outline pass
    // can test neighbours in frame coordinates.
    std::vector<int> cov(static_cast<size_t>(w) * h, 0);
    for (int r = 0; r < g.rows; ++r) {
        int y = baseline - g.top + r;
        if (y < 0 || y >= h) continue;
        for (int c = 0; c < g.width; ++c) {
            int x = inkX + c - inkLeft;
            if (x < 0 || x >= w) continue;
            cov[static_cast<size_t>(y) * w + x] = g.coverage[static_cast<size_t>(r) * g.width + c];
        }
    }
    // Outline first, as a dilation of the inked pixels.
    if (outlineWidth > 0) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Only pixels that are not ink themselves can become outline.
                if (cov[static_cast<size_t>(y) * w + x] >= kCoverageCut) continue;
                bool near = false;
                for (int dy = -outlineWidth; dy <= outlineWidth && !near; ++dy)
                    for (int dx = -outlineWidth; dx <= outlineWidth && !near; ++dx) {
                        // The neighbourhood is a diamond of Manhattan radius outlineWidth, widened
                        // by one for widths above 1. Width 1 reaches the four direct neighbours;
                        // width 2 reaches (2,1) but not (2,2).
                        if (std::abs(dx) + std::abs(dy) > outlineWidth + (outlineWidth > 1 ? 1 : 0)) continue;
                        int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                        near = cov[static_cast<size_t>(ny) * w + nx] >= kCoverageCut;
                    }
                // The outline is written before the fill. Fill pixels are exactly the kept-ink
                // pixels, so neither pass overwrites the other.
                if (near) PutPixel(frame, x, y, static_cast<uint8_t>(slots.outlineIndex));
            }
    }
    for (int y = 0; y < h; ++y) {
        // The gradient level follows the row within the whole frame, not within the glyph. With h
        // 20 and 16 levels, row 10 uses level 8.
        int level = std::clamp(y * slots.levels / std::max(1, h), 0, slots.levels - 1);
        for (int x = 0; x < w; ++x) {
            int c = cov[static_cast<size_t>(y) * w + x];
            if (c < kCoverageCut) continue;
            // Coverage of 160 and up gets the full fill colour, and 64..159 gets the darker edge
            // shade. Without an outline every ink pixel uses the fill.
            int base = (c >= 160 || outlineWidth == 0) ? slots.fillBase : slots.edgeBase;
            PutPixel(frame, x, y, static_cast<uint8_t>(base + level));
        }
    }
}

// These metrics are collected over a whole set, so LayOutUniform can give every glyph the same box
// and baseline.
struct GlyphSet {
    std::vector<RasterGlyph> glyphs;
    int maxTop = 0;   // highest ink above the baseline
    int maxBelow = 0; // lowest ink below the baseline
    int maxInk = 0;   // widest ink
};

// Resets the set, then stops at the first code point the face lacks or that rasterises with no
// kept ink, naming it in error.
bool RenderSet(CFontRasteriser& ft, const std::vector<uint32_t>& codePoints, GlyphSet& set,
               std::string& error) {
    set = GlyphSet{};
    for (uint32_t cp : codePoints) {
        RasterGlyph g;
        if (!ft.HasGlyph(cp)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "font has no glyph for U+%04X", static_cast<unsigned>(cp));
            error = buf;
            return false;
        }
        if (!ft.Render(cp, g, error)) return false;
        if (InkRight(g) == 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "glyph U+%04X rasterises empty", static_cast<unsigned>(cp));
            error = buf;
            return false;
        }
        set.maxTop = std::max(set.maxTop, g.top);
        set.maxBelow = std::max(set.maxBelow, g.rows - g.top);
        set.maxInk = std::max(set.maxInk, InkRight(g) - InkLeft(g));
        set.glyphs.push_back(std::move(g));
    }
    return true;
}

// The frame order of the heading fonts follows this list: A..Z, then a..z, then each byte of
// kAlphaMarks.
std::vector<uint32_t> AlphaCodePoints() {
    std::vector<uint32_t> cps;
    for (char c = 'A'; c <= 'Z'; ++c)
        cps.push_back(static_cast<uint32_t>(c));
    for (char c = 'a'; c <= 'z'; ++c)
        cps.push_back(static_cast<uint32_t>(c));
    // Mark bytes other than 0xA5 are taken directly as code points, so they follow their Latin-1
    // values.
    for (const char* m = kAlphaMarks; *m; ++m) {
        unsigned char b = static_cast<unsigned char>(*m);
        cps.push_back(b == 0xA5 ? 0x00B7u : b); // the half-width middle dot as U+00B7
    }
    return cps;
}

struct AlphaStyle {
    int face; // 0 sans, 1 sans bold, 2 serif bold, 3 mono bold
    int size;
    ColourScheme colours;
};

// The thirteen heading fonts: sizes and colours for headings, labels and titles.
const AlphaStyle kAlphaStyles[kAlphaFontCount] = {
    {1, 13, {{255, 255, 255}, {190, 200, 215}, {16, 16, 24}, 1}},
    {1, 11, {{255, 255, 255}, {200, 200, 200}, {16, 16, 16}, 1}},
    {1, 14, {{255, 240, 150}, {220, 150, 40}, {48, 24, 8}, 1}},
    {2, 16, {{230, 240, 255}, {110, 150, 230}, {10, 16, 48}, 1}},
    {1, 18, {{255, 255, 255}, {150, 180, 210}, {20, 24, 40}, 1}},
    {0, 12, {{240, 240, 240}, {210, 210, 210}, {16, 16, 16}, 1}},
    {2, 20, {{255, 245, 170}, {200, 130, 30}, {40, 20, 0}, 2}},
    {1, 24, {{255, 200, 170}, {210, 40, 30}, {40, 0, 0}, 2}},
    {1, 16, {{210, 255, 200}, {60, 170, 70}, {0, 32, 8}, 1}},
    {3, 14, {{255, 255, 255}, {170, 190, 190}, {8, 24, 24}, 1}},
    {1, 28, {{255, 255, 255}, {160, 170, 200}, {16, 16, 40}, 2}},
    {2, 12, {{250, 230, 200}, {200, 170, 130}, {32, 16, 0}, 1}},
    {0, 9, {{255, 255, 255}, {220, 220, 220}, {24, 24, 24}, 1}},
};

// Any face number outside 0..3 falls through to the Japanese face.
const std::string& FacePath(const FontSources& s, int face) {
    switch (face) {
    case 0:
        return s.latin;
    case 1:
        return s.latinBold;
    case 2:
        return s.serifBold;
    case 3:
        return s.monoBold;
    default:
        return s.japanese;
    }
}

// Builds frames of one uniform box from a rendered set.
// The outline starts at column margin, the ink just inside it.
void LayOutUniform(const GlyphSet& set, const SchemeSlots& slots, int outline, int margin, FontSheet& out) {
    // For example, with margin 3, maxInk 10 and outline 1, boxWidth is 16, and with maxTop 12 and
    // maxBelow 3, boxHeight is 19. The baseline is row 14, which leaves one blank row above the
    // outline.
    const int boxWidth = margin + set.maxInk + 2 * outline + 1;
    const int boxHeight = set.maxTop + set.maxBelow + 2 * outline + 2;
    const int baseline = 1 + outline + set.maxTop;
    for (const RasterGlyph& g : set.glyphs) {
        FontFrame frame = BlankFrame(boxWidth, boxHeight);
        // Ink starts at margin + outline, so the outline's leftmost column is the margin column.
        PlaceOutlinedGlyph(g, frame, margin + outline, baseline, slots, outline);
        out.frames.push_back(std::move(frame));
    }
}

// Number style colours, cycled over the twenty styles.
const ColourScheme kNumberColours[] = {
    {{255, 255, 255}, {200, 210, 220}, {16, 16, 24}, 1}, {{255, 240, 150}, {230, 160, 40}, {40, 20, 0}, 1},
    {{200, 255, 200}, {70, 190, 80}, {0, 30, 0}, 1},     {{255, 190, 170}, {220, 50, 40}, {40, 0, 0}, 1},
    {{200, 230, 255}, {80, 140, 240}, {0, 10, 40}, 1},
};

} // namespace

// These are fixed file locations of DejaVu and IPA Gothic. If a file is absent, the rasteriser's
// Open fails and its error text reaches the caller.
FontSources DefaultFontSources() {
    FontSources s;
    s.latin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    s.latinBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    s.serifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
    s.monoBold = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
    s.japanese = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    return s;
}

// Text font 0 is English and font 1 Japanese. Each is laid out as kGlyphsPerColumn row frames plus
// a byte advance per character code.
bool BuildTextFont(int font, const FontSources& sources, TextFontImage& out, std::string& error) {
    out = TextFontImage{};
    if (font != 0 && font != 1) {
        error = "text font number must be 0 or 1";
        return false;
    }
    CSjisDecoder decoder;
    if (!decoder.Ready()) {
        error = "iconv cannot convert from CP932";
        return false;
    }
    CFontRasteriser primary, fallback;
    // The English font rasterises at 15 pixels with the Japanese face at 16 as a fallback. The
    // Japanese font uses only its own face at 16.
    const bool english = font == 0;
    if (!primary.Open(english ? sources.latin : sources.japanese, error)) return false;
    if (!primary.SetPixelSize(english ? 15 : 16, error)) return false;
    if (english) {
        if (!fallback.Open(sources.japanese, error) || !fallback.SetPixelSize(16, error)) return false;
    }

    // Codes that are never placed keep advance 0.
    out.advances.assign(kAdvanceTableSize, 0);
    out.sheet.frames.reserve(kGlyphsPerColumn);
    for (int r = 0; r < kGlyphsPerColumn; ++r)
        out.sheet.frames.push_back(BlankFrame(kTextSheetWidth, kGlyphCell));
    // Palette entries 0..4 hold the greys of kTextLevelGrey, matching the levels that TextLevel
    // returns.
    for (int i = 0; i < 5; ++i) {
        out.sheet.palette[static_cast<size_t>(i) * 3 + 0] = kTextLevelGrey[i];
        out.sheet.palette[static_cast<size_t>(i) * 3 + 1] = kTextLevelGrey[i];
        out.sheet.palette[static_cast<size_t>(i) * 3 + 2] = kTextLevelGrey[i];
    }

    auto place = [&](int code, const uint8_t* bytes, int length) -> bool {
        uint32_t cp = 0;
        // Undecodable sequences and private-use code points are skipped without error. They get no
        // pixels, no advance and no entry in codes.
        if (!decoder.Decode(bytes, length, cp) || IsPrivateUse(cp)) return true; // not a character
        // The code picks its row as code modulo kGlyphsPerColumn and its cell column as code
        // divided by kGlyphsPerColumn.
        FontFrame& rowFrame = out.sheet.frames[static_cast<size_t>(code % kGlyphsPerColumn)];
        const int cellX = (code / kGlyphsPerColumn) * kGlyphCell;
        // The primary face is tried first, then the fallback (English font only). If neither face
        // has the character, the branches below handle it.
        CFontRasteriser* ft = primary.HasGlyph(cp)                 ? &primary
                              : (english && fallback.HasGlyph(cp)) ? &fallback
                                                                   : nullptr;
        int advance;
        if (ft) {
            RasterGlyph g;
            if (!ft->Render(cp, g, error)) return false;
            advance = PlaceTextGlyph(g, rowFrame, cellX);
        } else if (cp == 0x3000 || cp == 0x20) {
            advance = cp == 0x20 ? 8 : 16;
        } else {
            // Anything else gets a hollow box, wide for two-byte codes, and its code is recorded
            // in boxedCodes.
            advance = PlaceBoxGlyph(rowFrame, cellX, length == 2);
            out.boxedCodes.push_back(static_cast<uint16_t>(code));
        }
        out.advances[static_cast<size_t>(code)] = static_cast<uint8_t>(advance);
        out.codes.push_back(static_cast<uint16_t>(code));
        return true;
    };

    // Single bytes cover ASCII 0x20..0x7E and half-width katakana 0xA1..0xDF, with the code equal
    // to the byte.
    for (int b = 0x20; b <= 0xDF; ++b) {
        if (b > 0x7E && b < 0xA1) continue;
        uint8_t bytes[1] = {static_cast<uint8_t>(b)};
        if (!place(b, bytes, 1)) return false;
    }
    // Pairs in code order (code = lead + 256 * trail) so the code list is ascending.
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (!IsTrailByte(trail)) continue;
        // The trail byte is the outer loop because it carries the high byte of the code. Every
        // pair code, at least 0x81 + 0x4000, also exceeds the single-byte codes, so the whole list
        // ascends.
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!IsLeadByte(lead)) continue;
            uint8_t bytes[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
            if (!place(lead + 256 * trail, bytes, 2)) return false;
        }
    }
    return true;
}

bool BuildAlphaFont(int font, const FontSources& sources, FontSheet& out, std::string& error) {
    out = FontSheet{};
    if (font < 0 || font >= kAlphaFontCount) {
        error = "Latin font number out of range";
        return false;
    }
    const AlphaStyle& style = kAlphaStyles[font];
    CFontRasteriser ft;
    // The style's face and pixel size must both be set before RenderSet draws any glyph.
    if (!ft.Open(FacePath(sources, style.face), error) || !ft.SetPixelSize(style.size, error)) return false;
    GlyphSet set;
    if (!RenderSet(ft, AlphaCodePoints(), set, error)) return false;
    // Each heading font uses palette entries 1..33: 16 fill levels, 16 edge levels and one
    // outline.
    SchemeSlots slots = AllocateScheme(out, 1, 16, style.colours);
    const int outline = style.colours.outlineWidth;
    // Letters are drawn two pixels left of the pen and the pen moves on by
    // the rightmost used column, so a blank margin of three columns on the
    // left of every frame keeps one letter just clear of the one before.
    LayOutUniform(set, slots, outline, 3, out);
    return true;
}

bool BuildNumberFont(const FontSources& sources, FontSheet& out, std::string& error) {
    out = FontSheet{};
    CFontRasteriser ft;
    if (!ft.Open(sources.latinBold, error)) return false;
    const uint32_t glyphCps[12] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '-'};
    constexpr int kLevels = 5;
    // Each style owns 11 palette entries from 1 + 11s, so style 2 starts at 23. Its 12 frames
    // follow the previous styles': ten digits, then '+', then '-'.
    for (int s = 0; s < kNumberStyleCount; ++s) {
        const int advance = numberAdvances[s];
        // Colours repeat every five styles. Styles whose advance is below 9 drop the outline.
        ColourScheme colours = kNumberColours[s % 5];
        colours.outlineWidth = advance >= 9 ? 1 : 0;
        const int outline = colours.outlineWidth;
        SchemeSlots slots = AllocateScheme(out, 1 + s * (2 * kLevels + 1), kLevels, colours);
        // Each glyph takes the largest size at which its ink and outline fit the
        // style's advance; the digits share the size of the widest digit.
        auto fits = [&](uint32_t cp, int size, RasterGlyph& g) -> int {
            if (!ft.SetPixelSize(size, error)) return -1;
            if (!ft.Render(cp, g, error)) return -1;
            int ink = InkRight(g) - InkLeft(g);
            return (ink > 0 && ink + 2 * outline <= advance) ? 1 : 0;
        };
        int digitSize = 0;
        // Searches from 48 pixels downward for the largest size at which all ten digits fit. A
        // failure anywhere in that range makes the style an error.
        for (int size = 48; size >= 5 && digitSize == 0; --size) {
            bool all = true;
            for (int d = 0; d < 10 && all; ++d) {
                RasterGlyph g;
                int f = fits(glyphCps[d], size, g);
                if (f < 0) return false;
                all = f == 1;
            }
            if (all) digitSize = size;
        }
        if (digitSize == 0) {
            error = "number style " + std::to_string(s) + ": digits do not fit the advance";
            return false;
        }
        std::vector<RasterGlyph> glyphs(12);
        int maxTop = 0, maxBelow = 0;
        // Each glyph starts at the digit size. Digits stop there at once, while a sign may shrink,
        // to no lower than 4, until it fits.
        for (int i = 0; i < 12; ++i) {
            int size = digitSize;
            for (;; --size) {
                if (size < 4) {
                    error = "number style " + std::to_string(s) + ": sign does not fit the advance";
                    return false;
                }
                int f = fits(glyphCps[i], size, glyphs[static_cast<size_t>(i)]);
                if (f < 0) return false;
                if (f == 1) break;
            }
            maxTop = std::max(maxTop, glyphs[static_cast<size_t>(i)].top);
            maxBelow =
                std::max(maxBelow, glyphs[static_cast<size_t>(i)].rows - glyphs[static_cast<size_t>(i)].top);
        }
        // Digits sit on one baseline; the signs keep their own height on it.
        const int boxHeight = maxTop + maxBelow + 2 * outline + 1;
        // The baseline sits directly under the outline, with no extra blank row as in
        // LayOutUniform.
        const int baseline = outline + maxTop;
        for (const RasterGlyph& g : glyphs) {
            FontFrame frame = BlankFrame(advance, boxHeight);
            int ink = InkRight(g) - InkLeft(g);
            // The ink is centred in the space inside the outline. With advance 12, outline 1 and
            // ink 7, inkX is 1 + 3 / 2 = 2.
            int inkX = outline + (advance - 2 * outline - ink) / 2;
            PlaceOutlinedGlyph(g, frame, inkX, baseline, slots, outline);
            out.frames.push_back(std::move(frame));
        }
    }
    return true;
}

bool BuildKanaFont(const FontSources& sources, FontSheet& out, std::string& error) {
    out = FontSheet{};
    CSjisDecoder decoder;
    if (!decoder.Ready()) {
        error = "iconv cannot convert from CP932";
        return false;
    }
    std::vector<uint32_t> cps;
    // The 63 half-width katakana bytes are decoded to their Unicode code points. The 24 digits and
    // marks that follow them complete the frame order.
    for (int b = 0xA1; b <= 0xDF; ++b) {
        uint8_t byte = static_cast<uint8_t>(b);
        uint32_t cp = 0;
        if (!decoder.Decode(&byte, 1, cp)) {
            error = "CP932 does not decode half-width katakana";
            return false;
        }
        cps.push_back(cp);
    }
    for (const char* c = "0123456789!?-+.,:/()&%*#"; *c; ++c)
        cps.push_back(static_cast<uint32_t>(*c));
    CFontRasteriser ft;
    if (!ft.Open(sources.japanese, error) || !ft.SetPixelSize(16, error)) return false;
    GlyphSet set;
    if (!RenderSet(ft, cps, set, error)) return false;
    const ColourScheme colours{{255, 255, 255}, {200, 205, 215}, {20, 20, 30}, 1};
    SchemeSlots slots = AllocateScheme(out, 1, 16, colours);
    // The kana sheet has no margin, a one-pixel outline and the same 33-entry palette layout as
    // the heading fonts.
    LayOutUniform(set, slots, 1, 0, out);
    return true;
}

// The sheet's single palette becomes the V12 palette. kClearPixel turns into -1, the same value
// canvases use for their transparent ground, and every other index is widened to int16.
bool EncodeFontSheet(const FontSheet& sheet, std::vector<uint8_t>& out, std::string& error) {
    V12Sheet v12;
    v12.palettes.push_back(sheet.palette);
    v12.frames.reserve(sheet.frames.size());
    for (const FontFrame& f : sheet.frames) {
        V12Frame frame;
        frame.width = f.width;
        frame.height = f.height;
        frame.pixels.resize(f.pixels.size());
        std::transform(f.pixels.begin(), f.pixels.end(), frame.pixels.begin(),
                       [](uint8_t p) { return p == kClearPixel ? int16_t{-1} : static_cast<int16_t>(p); });
        v12.frames.push_back(std::move(frame));
    }
    return EncodeV12(v12, out, &error);
}

bool BuildFontFiles(const FontSources& sources, std::vector<FontFileImage>& out, std::string& error) {
    // Output goes to a local list that is moved into out only after every build succeeds. A
    // failure therefore leaves out empty and error set.
    out.clear();
    std::vector<FontFileImage> files;
    for (int font = 0; font < 2; ++font) {
        TextFontImage text;
        if (!BuildTextFont(font, sources, text, error)) return false;
        const char* sheetName = font == 0 ? "DATA\\FONT_TAKE3.V12" : "DATA\\FONT_TAKE4.V12";
        const char* tableName = font == 0 ? "DATA\\pf_TAKE3.pff" : "DATA\\pf_TAKE4.pff";
        // An empty entry is pushed first, so the sheet can be encoded straight into its bytes.
        files.push_back({sheetName, {}});
        if (!EncodeFontSheet(text.sheet, files.back().bytes, error)) return false;
        // The .pff file's bytes are the advance table itself, one byte per character code.
        files.push_back({tableName, std::move(text.advances)});
    }
    for (int i = 0; i < kAlphaFontCount; ++i) {
        FontSheet sheet;
        if (!BuildAlphaFont(i, sources, sheet, error)) return false;
        char name[32];
        // The name carries a two-digit font number, so font 7 becomes "DATA\font_alf07.v12".
        std::snprintf(name, sizeof name, "DATA\\font_alf%02d.v12", i);
        files.push_back({name, {}});
        if (!EncodeFontSheet(sheet, files.back().bytes, error)) return false;
    }
    FontSheet number, kana;
    if (!BuildNumberFont(sources, number, error)) return false;
    files.push_back({"DATA\\font_num.v12", {}});
    if (!EncodeFontSheet(number, files.back().bytes, error)) return false;
    if (!BuildKanaFont(sources, kana, error)) return false;
    files.push_back({"DATA\\font_kana.v12", {}});
    if (!EncodeFontSheet(kana, files.back().bytes, error)) return false;
    out = std::move(files);
    return true;
}
