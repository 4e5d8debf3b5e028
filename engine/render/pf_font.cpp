// The main text font: glyph drawing, mark-up, measuring, alignment and wrapping.
#include "engine/render/pf_font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/render/pixel.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/sheet_bytes.h"
#include "engine/render/sheet_rows.h"
#include "engine/data/sjis.h"

CPfFont pfFonts[2];

namespace {

constexpr int kSpaceCode = 0x20;
constexpr int kWideSpaceCode = 0x81 | (0x40 << 8);
constexpr int kWideDotCode = 0x81 | (0x45 << 8);
constexpr int kMessageLeft = 146;
constexpr int kMessageLimit = 820;
constexpr int kMessageTop = 86;

bool (*languageHook)() = nullptr;
const CVHA* messageIcons = nullptr;

const SurfaceView kNoTarget{};

bool IsFontPalette(const uint16_t* p) {
    const uint16_t* first = &fontPalettes[0][0][0];
    return p >= first && p < first + sizeof fontPalettes / sizeof(uint16_t);
}

// "、" and "。" end the line they belong to even when they pass its edge.
bool IsLineEndMark(const char* p) {
    return static_cast<uint8_t>(p[0]) == 0x81 &&
           (static_cast<uint8_t>(p[1]) == 0x41 || static_cast<uint8_t>(p[1]) == 0x42);
}

// Parses "$G" with up to two digits and an optional closing "$"; returns the
// bytes it takes (0 when text is no icon mark) and the icon number.
int ParseIconMark(const char* p, int& icon) {
    if (p[0] != '$' || p[1] != 'G') return 0;
    int n = 0, used = 2;
    for (int i = 0; i < 2 && p[used] >= '0' && p[used] <= '9'; ++i)
        n = n * 10 + (p[used++] - '0');
    if (p[used] == '$') ++used;
    icon = n;
    return used;
}

} // namespace

CPfFont::CPfFont()
    : advance{}, cellWidth(20), cellHeight(20), glyphsPerColumn(1500), lineHeight(18), currentAdvance(0),
      defaultPalette(nullptr), lineEnd(nullptr), paletteBase(nullptr), colourIndex(-1) {}

// The sheet frees only the palettes it built, whatever the mark-up left it pointing at.
CPfFont::~CPfFont() = default;

int CPfFont::LoadAdvances(const void* data, size_t size) {
    if (!data || size < kPfAdvanceTableSize) return -1;
    std::memcpy(advance, data, kPfAdvanceTableSize);
    return 0;
}

int CPfFont::LoadSheet(const void* data, size_t size, std::string* error) {
    defaultPalette = nullptr;
    glyphIndexStale = true;
    if (glyphSheet.LoadFromMemory(data, size, error) != 0) return -1;
    ResetStyle();
    return 0;
}

void CPfFont::ResetStyle() {
    // A palette switched by the mark-up never becomes the default: the
    // default is the sheet's own colours.
    if (!IsFontPalette(glyphSheet.palettes15)) defaultPalette = glyphSheet.palettes15;
    glyphIndexStale = true; // the sheet may have been loaded anew
    colourIndex = -1;
    cellWidth = 20;
    cellHeight = 20;
    glyphsPerColumn = 1500;
    lineHeight = 18;
    currentAdvance = 0;
    advance[kSpaceCode] = 8;
    advance[kWideSpaceCode] = 16;
    advance[kWideDotCode] = 8;
}

void CPfFont::SelectPalette(int n) {
    if (n < 0) {
        if (defaultPalette) glyphSheet.palettes15 = defaultPalette;
        return;
    }
    if (paletteBase) glyphSheet.palettes15 = paletteBase + std::min(n, kPfPaletteCount - 1) * 256;
}

int CPfFont::ApplyMarkup(const char* text, bool skipOnly) {
    if (text[0] != '$') return 0;
    const char c = text[1];
    if (c == '-') {
        if (!skipOnly) {
            colourIndex = -1;
            SelectPalette(-1);
        }
        return 2;
    }
    if (c >= '0' && c <= '9') {
        if (!skipOnly) {
            colourIndex = static_cast<int16_t>(c - '0');
            SelectPalette(c - '0');
        }
        return 2;
    }
    return 0;
}

int CPfFont::DrawGlyph(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text) {
    const uint8_t b = static_cast<uint8_t>(text[0]);
    // Tab and carriage return are single bytes that draw nothing and take no room, as every
    // other text walker reads them. Taking either as the first byte of a pair would make a CR
    // swallow the line feed after it (the line would not break) and read past the terminator
    // when one ends the text.
    if (b == 0 || b == '\n' || b == '\r' || b == '\t') {
        currentAdvance = 0;
        return 0;
    }
    if (b == ' ') {
        currentAdvance = advance[kSpaceCode];
        return 0;
    }
    int code;
    int extra = 0;
    if (IsSjisSingle(b)) {
        code = b;
    } else {
        const uint8_t b2 = static_cast<uint8_t>(text[1]);
        if (b2 == 0) { // a first byte cut off by the end: nothing to draw
            currentAdvance = 0;
            return 0;
        }
        code = b | (b2 << 8);
        extra = 1;
        if (code == kWideSpaceCode) {
            currentAdvance = advance[code];
            return 1;
        }
    }
    currentAdvance = advance[code];
    if (!view.pixels || !glyphSheet.image || glyphsPerColumn <= 0 || !glyphSheet.palettes15) return extra;

    // The glyph's cell cut to the clip (what ClipRectToRect gives wherever they overlap).
    const int left = std::max(x, clip.x), right = std::min(x + cellWidth, clip.x + clip.width);
    const int top = std::max(y, clip.y), bottom = std::min(y + cellHeight, clip.y + clip.height);
    if (left >= right || top >= bottom) return extra;
    const SurfaceView cell{nullptr, left, top, right - left, bottom - top, 0};
    const int column = code / glyphsPerColumn;
    const int row = code % glyphsPerColumn;
    if (glyphIndexStale || indexCellWidth != cellWidth || indexPerColumn != glyphsPerColumn)
        BuildGlyphIndex();
    if (!glyphFirst.empty()) {
        DrawIndexedGlyph(view, cell, x, y, row, code);
        return extra;
    }
    const bool strip = glyphSheet.FrameCount() == 1;
    const int frameX = x - column * cellWidth;
    const int frameY = strip ? y - row * cellHeight : y;
    const int frame = strip ? 0 : row;
    // The sheet's own colours are drawn a whole run at a time; a palette
    // switched by the mark-up is looked up per pixel.
    if (glyphSheet.palettes15 == defaultPalette)
        glyphSheet.Draw(view, cell, frameX, frameY, frame);
    else
        glyphSheet.DrawWithPalette(view, cell, frameX, frameY, frame, glyphSheet.palettes15);
    return extra;
}

void CPfFont::BuildGlyphIndex() {
    glyphIndexStale = false;
    indexCellWidth = cellWidth;
    indexPerColumn = glyphsPerColumn;
    glyphFirst.clear();
    glyphPieces.clear();
    // A one-frame strip keeps each glyph in a row of its own: no walk to spare. Cells wider than
    // a piece's column and length can hold are drawn from the sheet.
    if (!glyphSheet.image || glyphSheet.FrameCount() <= 1 || cellWidth <= 0 || cellWidth > 255 ||
        glyphsPerColumn <= 0)
        return;
    const int frames = std::min(glyphSheet.FrameCount(), static_cast<int>(glyphsPerColumn));
    for (int frame = 0; frame < frames; ++frame)
        if (glyphSheet.Frame(frame)->rowCount > 0xFFFF) return; // rows past a piece's row field
    std::vector<uint32_t> counts(kPfAdvanceTableSize + 1, 0);
    // Visits every run of the rows of frames, cut at the cell edges; the loader has checked that
    // each row's runs and skips stay within its bytes until they reach its width.
    auto walk = [&](auto&& record) {
        const uint8_t* base = glyphSheet.image;
        for (int frame = 0; frame < frames; ++frame) {
            const SheetFrame& f = *glyphSheet.Frame(frame);
            for (uint32_t r = 0; r < f.rowCount; ++r) {
                const uint8_t* row = base + glyphSheet.rowStarts[f.firstRow + r];
                if (SheetU16(row) == 0) continue;
                int col = 0;
                WalkRow<1>(row + 2, col, f.width, RowUnbounded{}, [&](int at, const uint8_t* indices, int n) {
                    for (int c = at / cellWidth; c <= (at + n - 1) / cellWidth; ++c) {
                        const int64_t code = static_cast<int64_t>(c) * glyphsPerColumn + frame;
                        if (code >= kPfAdvanceTableSize) break;
                        const int left = c * cellWidth;
                        const int a = std::max(at, left), b = std::min(at + n, left + cellWidth);
                        record(static_cast<size_t>(code),
                               GlyphPiece{static_cast<uint32_t>(indices + (a - at) - base),
                                          static_cast<uint16_t>(r), static_cast<uint8_t>(a - left),
                                          static_cast<uint8_t>(b - a)});
                    }
                });
            }
        }
    };
    walk([&](size_t code, const GlyphPiece&) { ++counts[code + 1]; });
    for (size_t i = 1; i < counts.size(); ++i)
        counts[i] += counts[i - 1];
    glyphPieces.resize(counts.back());
    std::vector<uint32_t> cursor(counts.begin(), counts.end() - 1);
    walk([&](size_t code, const GlyphPiece& piece) { glyphPieces[cursor[code]++] = piece; });
    glyphFirst = std::move(counts);
}

void CPfFont::DrawIndexedGlyph(const SurfaceView& view, const SurfaceView& cell, int x, int y, int frame,
                               int code) {
    const SheetFrame* f = glyphSheet.Frame(frame);
    if (!f || f->rowCount == 0) return;
    // The sheet's own colours come from the colours cached at load, each piece a small block
    // copy; a palette switched by the mark-up is looked up per pixel.
    const bool own =
        glyphSheet.palettes15 == defaultPalette && glyphSheet.palettes15 == glyphSheet.ownPalettes15;
    const uint16_t* colours = own ? glyphSheet.runColours : nullptr;
    const uint16_t* palette = glyphSheet.palettes15 == defaultPalette
                                  ? glyphSheet.palettes15 + f->palette * 256
                                  : glyphSheet.palettes15;
    const int left = cell.x, right = cell.x + cell.width;
    const int top = y + f->top;
    const int rowFirst = cell.y - top, rowEnd = cell.y + cell.height - top; // visible stored rows
    const uint8_t* image = glyphSheet.image;
    const GlyphPiece* piece = glyphPieces.data() + glyphFirst[static_cast<size_t>(code)];
    const GlyphPiece* end = glyphPieces.data() + glyphFirst[static_cast<size_t>(code) + 1];
    for (; piece < end; ++piece) {
        const int r = piece->row;
        if (r < rowFirst || r >= rowEnd) continue;
        int a = x + piece->column, b = a + piece->length;
        uint32_t offset = piece->offset;
        if (a < left) {
            offset += static_cast<uint32_t>(left - a);
            a = left;
        }
        b = std::min(b, right);
        if (a >= b) continue;
        uint16_t* dst = view.pixels + static_cast<ptrdiff_t>(top + r) * view.width + a;
        const int n = b - a;
        if (colours) {
            CopyPixels(dst, colours + offset, n);
        } else {
            const uint8_t* indices = image + offset;
            for (int k = 0; k < n; ++k)
                dst[k] = palette[indices[k]];
        }
    }
}

int CPfFont::LayoutLine(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text,
                        bool draw, bool skipMarkup, const char** end) {
    const char* p = text;
    const SurfaceView& target = draw ? view : kNoTarget;
    while (true) {
        if (int m = ApplyMarkup(p, skipMarkup || !draw)) {
            p += m;
            continue;
        }
        if (*p == 0 || *p == '\n') break;
        const int more = DrawGlyph(target, clip, x, y, p);
        x += currentAdvance;
        p += more + 1;
    }
    *end = p;
    return x;
}

int CPfFont::MeasureLine(const char* text) {
    const char* end;
    const int w = LayoutLine(kNoTarget, kNoTarget, 0, 0, text, false, true, &end);
    lineEnd = *end == '\n' ? end + 1 : end;
    return w;
}

int CPfFont::MeasurePrefix(const char* text, int n) {
    int w = 0, counted = 0;
    const char* p = text;
    while (counted < n) {
        if (int m = ApplyMarkup(p, true)) {
            p += m;
            continue;
        }
        if (*p == 0 || *p == '\n') break;
        const int bytes = DrawGlyph(kNoTarget, kNoTarget, 0, 0, p) + 1;
        w += currentAdvance;
        counted += bytes;
        p += bytes;
    }
    return w;
}

int CPfFont::MeasureBlock(const char* text, int* lineCount) {
    int widest = 0, lines = 0;
    const char* p = text;
    do {
        widest = std::max(widest, MeasureLine(p));
        ++lines;
        p = lineEnd;
    } while (*p);
    if (lineCount) *lineCount = lines;
    return widest;
}

int CPfFont::DrawText(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text,
                      int align, int lineStep, bool skipMarkup) {
    const int step = lineStep ? lineStep : lineHeight;
    auto lineStart = [&](const char* line) {
        if (align == 1) return x - MeasureLine(line) / 2;
        if (align == 2) return x - MeasureLine(line);
        return x;
    };
    const char* p = text;
    int cx = lineStart(p);
    while (true) {
        const char* end;
        cx = LayoutLine(view, clip, cx, y, p, true, skipMarkup, &end);
        // A final "\n" opens no line.
        if (*end == 0 || end[1] == 0) break;
        p = end + 1;
        y += step;
        cx = lineStart(p);
    }
    return cx;
}

int CPfFont::MeasureWord(const char* text) {
    int w = 0;
    const char* p = text;
    int icon;
    while (true) {
        if (int m = ApplyMarkup(p, true)) {
            p += m;
            continue;
        }
        if (*p == 0 || *p == '\n' || *p == ' ' || ParseIconMark(p, icon)) break;
        const int bytes = DrawGlyph(kNoTarget, kNoTarget, 0, 0, p) + 1;
        w += currentAdvance;
        p += bytes;
    }
    return w;
}

int CPfFont::WrapText(const SurfaceView& view, const SurfaceView& clip, int left, int y, int limit,
                      const char* text, int lineStep, bool icons) {
    const int step = lineStep ? lineStep : lineHeight;
    const bool japanese = languageHook && languageHook();
    int cx = left;
    bool afterSpace = false; // the previous character drawn was a space
    bool lineUsed = false;   // something was drawn on this line
    auto newLine = [&] {
        cx = left;
        y += step;
        afterSpace = false;
        lineUsed = false;
    };
    const char* p = text;
    while (true) {
        if (int m = ApplyMarkup(p, false)) {
            p += m;
            continue;
        }
        int icon = 0;
        if (int used = icons ? ParseIconMark(p, icon) : 0) {
            if (messageIcons && icon < messageIcons->FrameCount()) {
                if (view.pixels) messageIcons->Draw(view, clip, cx, y, icon);
                if (const SheetFrame* f = messageIcons->Frame(icon)) cx += f->width;
                lineUsed = true;
            }
            afterSpace = false;
            p += used;
            continue;
        }
        if (*p == 0) break;
        if (*p == '\n') {
            if (p[1] == 0) break;
            newLine();
            ++p;
            continue;
        }
        const int bytes = DrawGlyph(kNoTarget, kNoTarget, 0, 0, p) + 1;
        const int adv = currentAdvance;
        if (cx + adv < limit) {
            if (!japanese && afterSpace && lineUsed && cx + MeasureWord(p) >= limit) {
                newLine(); // the word moves whole to the next line
                continue;
            }
            DrawGlyph(view, clip, cx, y, p);
            cx += adv;
            afterSpace = *p == ' ';
            lineUsed = true;
            p += bytes;
            continue;
        }
        // It does not fit. A line-ending mark stays at the end of its line.
        if (IsLineEndMark(p)) {
            DrawGlyph(view, clip, cx, y, p);
            p += bytes;
            newLine();
            continue;
        }
        // A line that holds nothing yet takes the character anyway, so that a
        // glyph wider than the line cannot stall the wrap.
        if (!lineUsed) {
            DrawGlyph(view, clip, cx, y, p);
            cx += adv;
            afterSpace = *p == ' ';
            lineUsed = true;
            p += bytes;
            continue;
        }
        newLine();
    }
    return y + step;
}

int CPfFont::DrawWrapped(const SurfaceView& view, const SurfaceView& clip, int x, int y, int width,
                         const char* text, int lineStep) {
    return WrapText(view, clip, x, y, x + width, text, lineStep, false);
}

int CPfFont::DrawMessage(const SurfaceView& view, const SurfaceView& clip, const char* text, int lineStep) {
    // A word moves on when it would pass column 819, i.e. reach the limit.
    return WrapText(view, clip, kMessageLeft, kMessageTop, kMessageLimit, text, lineStep, true);
}

int CPfFont::TruncateToWidth(char* text, size_t capacity, int width) {
    if (!text || capacity == 0) return 0;
    // Character boundaries from the start, each with the line width up to it
    // (mark-up counts as one unbreakable unit of no width; a line break
    // freezes the width, as measuring stops there).
    std::vector<size_t> cuts{0};
    std::vector<int> widths{0};
    size_t at = 0;
    int w = 0;
    bool frozen = false;
    while (at < capacity - 1 && text[at] != 0) {
        size_t bytes = static_cast<size_t>(ApplyMarkup(text + at, true));
        if (bytes == 0) {
            bytes = SjisCharLength(text + at);
            if (bytes == 1 && !IsSjisSingle(static_cast<uint8_t>(text[at]))) break; // a pair cut by the end
            if (at + bytes > capacity - 1) break; // a pair cut by the buffer's end
            if (text[at] == '\n') frozen = true;
            if (!frozen) {
                DrawGlyph(kNoTarget, kNoTarget, 0, 0, text + at);
                w += currentAdvance;
            }
        } else if (at + bytes > capacity - 1) {
            break;
        }
        at += bytes;
        cuts.push_back(at);
        widths.push_back(w);
    }
    const size_t length = at;
    text[length] = 0;
    // Characters come off the end one at a time, except that a one-byte character takes a
    // space, tab or line break just before it along ("Abc d" ends as "Abc...", not "Abc ...").
    // A pair before it stays whole whatever its second byte is.
    auto back = [&](size_t k) {
        if (k >= 2 && cuts[k] - cuts[k - 1] == 1 && cuts[k - 1] - cuts[k - 2] == 1) {
            const auto before = static_cast<uint8_t>(text[cuts[k - 2]]);
            if (!(before >= 0x21 && before <= 0x7E) && !(before >= 0xA1 && before <= 0xDF)) return k - 2;
        }
        return k - 1;
    };
    const int dots = MeasureLine("...");
    size_t keep = cuts.size() - 1;
    while (keep > 0 && widths[keep] > width - dots)
        keep = back(keep);
    if (keep == cuts.size() - 1) return static_cast<int>(length); // it fits: nothing removed
    // Room for "..." and the terminator.
    while (keep > 0 && cuts[keep] + 4 > capacity)
        keep = back(keep);
    if (cuts[keep] + 4 > capacity) {
        text[0] = 0;
        return 0;
    }
    std::memcpy(text + cuts[keep], "...", 4);
    return static_cast<int>(cuts[keep] + 3);
}

size_t StripTextMarkup(char* out, size_t capacity, const char* text) {
    if (!out || capacity == 0) return 0;
    size_t n = 0;
    const char* p = text;
    while (*p) {
        if (*p == '\n') {
            ++p;
            continue;
        }
        if (*p == '$') {
            int icon;
            if (int used = ParseIconMark(p, icon)) {
                p += used;
                continue;
            }
            // "$" and the character after it; a trailing "$" is dropped alone.
            ++p;
            p += SjisCharLength(p);
            continue;
        }
        const int bytes = static_cast<int>(SjisCharLength(p));
        if (bytes == 1 && !IsSjisSingle(static_cast<uint8_t>(*p))) break; // a pair cut by the end
        if (n + static_cast<size_t>(bytes) > capacity - 1) break;
        std::memcpy(out + n, p, static_cast<size_t>(bytes));
        n += static_cast<size_t>(bytes);
        p += bytes;
    }
    out[n] = 0;
    return n;
}

void RegisterFontSheetPalettes() {
    for (int f = 0; f < 2; ++f)
        if (pfFonts[f].defaultPalette) SetFontSheetPalette(f, pfFonts[f].defaultPalette);
}

void AttachFontPalettes() {
    for (int f = 0; f < 2; ++f)
        pfFonts[f].paletteBase = &fontPalettes[f][0][0];
}

void SetTextLanguageHook(bool (*isJapanese)()) {
    languageHook = isJapanese;
}

void SetMessageIcons(const CVHA* icons) {
    messageIcons = icons;
}

int DrawShadowText(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text,
                   int colour, int align, int lineStep, int font) {
    CPfFont& pf = pfFonts[std::clamp(font, 0, 1)];
    const int f = std::clamp(font, 0, 1);
    if (!pf.defaultPalette) return pf.DrawText(kNoTarget, clip, x, y, text, align, lineStep, true);
    pf.glyphSheet.palettes15 = &fontPalettes[f][kPfPaletteCount - 1][0];
    pf.DrawText(view, clip, x, y + 1, text, align, lineStep, true);
    pf.glyphSheet.palettes15 = pf.defaultPalette;
    if (colour >= 0) pf.glyphSheet.palettes15 = &fontPalettes[f][std::min(colour, kPfPaletteCount - 1)][0];
    const int end = pf.DrawText(view, clip, x, y, text, align, lineStep, false);
    pf.glyphSheet.palettes15 = pf.defaultPalette;
    return end;
}

int DrawTextLines(const char* text, int x, int y) {
    if (!pfFonts[0].glyphSheet.image) return 0;
    return pfFonts[0].DrawText(screenView, screenView, x, y, text, 0, 0, false);
}
