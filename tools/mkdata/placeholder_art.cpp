/*
 * Draws placeholder art for the data set: a standard palette, frames labelled with numbers or
 * text, figure frames with a facing arrow, backdrops and a colour test field. Palette frames use
 * Canvas8 with palette indices into StandardPalette, while VHA frames, backdrops and the field
 * hold 15-bit colours with red in bits 10 to 14. Both canvas kinds share the Canvas template's
 * Line and Text, which draw with a built-in 5 by 7 dot face. Labels are sized by TextWidth and
 * FitScale and centred.
 */
#include "tools/mkdata/placeholder_art.h"

#include <algorithm>
#include <cstdlib>

namespace art {
namespace {

// 8-bit RGB of the fourteen hues: saturated enough to tell sheets apart, dark enough that
// white outlines and labels stand out.
constexpr uint8_t kHues[kHueCount][3] = {
    {40, 72, 160},  {160, 48, 48},  {48, 128, 56}, {152, 112, 32}, {112, 48, 144},
    {32, 120, 128}, {136, 72, 32},  {88, 88, 96},  {168, 56, 112}, {64, 104, 40},
    {40, 40, 104},  {120, 120, 24}, {96, 32, 64},  {24, 96, 168},
};

// A face entry: the character, then its seven rows from top to bottom in the low five bits.
struct Glyph {
    char c;
    uint8_t rows[7];
};

// The 5 by 7 face: bit 4 is the leftmost dot.
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
};

// Lower-case letters are looked up as upper case. The search is linear over the small table.
const Glyph* FindGlyph(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr; // drawn as a space
}

// Keeps the top five bits of each 8-bit channel: (248, 0, 0) gives 31 << 10, that is 0x7C00.
uint16_t To15(int r, int g, int b) {
    return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

// Palette index of hue h (wrapped into range).
int16_t HueIndex(int hue) {
    // The double modulo wraps negatives as well, so hue -1 gives kFirstHue + kHueCount - 1.
    return static_cast<int16_t>(kFirstHue + ((hue % kHueCount) + kHueCount) % kHueCount);
}

} // namespace

V12Palette StandardPalette() {
    // Value-initialised, so any entry not set below stays black.
    V12Palette p{};
    auto set = [&](int i, int r, int g, int b) {
        p[i * 3] = static_cast<uint8_t>(r);
        p[i * 3 + 1] = static_cast<uint8_t>(g);
        p[i * 3 + 2] = static_cast<uint8_t>(b);
    };
    set(kBlack, 0, 0, 0);
    set(kWhite, 248, 248, 248);
    for (int h = 0; h < kHueCount; ++h)
        set(kFirstHue + h, kHues[h][0], kHues[h][1], kHues[h][2]);
    for (int i = kGreyFirst; i < 256; ++i) {
        // The grey ramp runs linearly from 0 at kGreyFirst to 248 at index 255.
        const int v = (i - kGreyFirst) * 248 / (255 - kGreyFirst);
        set(i, v, v, v);
    }
    return p;
}

uint16_t PaletteColour15(int index) {
    // The game's conversion: the nearest five-bit value, 248 and above full.
    static const V12Palette p = StandardPalette();
    // Rounds by adding bit 2: 100 gives 12 + 1 = 13, and 244 and above give 31.
    auto to5 = [](int c) { return c >= 248 ? 31 : (c >> 3) + ((c >> 2) & 1); };
    return static_cast<uint16_t>((to5(p[index * 3]) << 10) | (to5(p[index * 3 + 1]) << 5) |
                                 to5(p[index * 3 + 2]));
}

// Level 16 gives the hue as defined, 0 gives black, and 31 nearly doubles it, each channel capped
// at 255. A channel of 160 at level 8 becomes 80, which is 10 in five bits.
uint16_t HueColour(int hue, int level) {
    const uint8_t* c = kHues[((hue % kHueCount) + kHueCount) % kHueCount];
    level = std::clamp(level, 0, 31);
    auto scale = [level](int v) { return std::min(255, v * level / 16); };
    return To15(scale(c[0]), scale(c[1]), scale(c[2]));
}

// Integer line stepping: err tracks the distance from the ideal line, and x, y or both step each
// round. Both endpoints are drawn, and the signs sx and sy cover every direction.
template <class T> void Canvas<T>::Line(int x0, int y0, int x1, int y1, T v) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Put(x0, y0, v);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Each character advances 6 * scale, five dots plus a gap, and each dot is a scale by scale
// square. A character with no glyph draws nothing but still takes its width.
template <class T> void Canvas<T>::Text(int x, int y, const std::string& text, T v, int scale) {
    for (char c : text) {
        if (const Glyph* g = FindGlyph(c)) {
            for (int r = 0; r < 7; ++r)
                for (int b = 0; b < 5; ++b)
                    if (g->rows[r] & (0x10 >> b)) Fill(x + b * scale, y + r * scale, scale, scale, v);
        }
        x += 6 * scale;
    }
}

// Explicit instantiations, so other files can use Line and Text for these two pixel types even
// though the bodies are only here.
template struct Canvas<int16_t>;
template struct Canvas<int32_t>;

int TextWidth(const std::string& text, int scale) {
    // No gap after the last character: "AB" at scale 2 is (12 - 1) * 2 = 22 pixels.
    return text.empty() ? 0 : (static_cast<int>(text.size()) * 6 - 1) * scale;
}

// The largest scale up to 8 that keeps two pixels free on every side, and never below 1 even when
// the text does not fit. "12" in 32 by 16 stays at 1, because scale 2 would need a height of 18.
int FitScale(const std::string& text, int w, int h) {
    int scale = 1;
    while (TextWidth(text, scale + 1) + 4 <= w && 7 * (scale + 1) + 4 <= h && scale < 8)
        ++scale;
    return scale;
}

// A frame filled with the hue's palette index, outlined and labelled in white with the label
// centred. The 0 selects the sheet's first palette.
V12Frame NumberedFrame(int w, int h, int hue, const std::string& label) {
    Canvas8 c(w, h, HueIndex(hue));
    c.Outline(0, 0, w, h, kWhite);
    const int s = FitScale(label, w, h);
    c.Text((w - TextWidth(label, s)) / 2, (h - 7 * s) / 2, label, kWhite, s);
    return V12Frame{w, h, 0, std::move(c.pixels)};
}

V12Frame FigureFrame(int w, int h, int hue, int facing, int frame) {
    // The -1 background is left wherever nothing is drawn.
    Canvas8 c(w, h, -1);
    const int cx = w / 2, cy = h / 2;
    // The body is at least 4 by 6, so it stays visible on tiny frames. The head is a white square
    // of half the body's width, sitting on top of it.
    const int bw = std::max(4, w / 3), bh = std::max(6, h / 2);
    c.Fill(cx - bw / 2, cy - bh / 2, bw, bh, HueIndex(hue));           // body
    c.Outline(cx - bw / 2, cy - bh / 2, bw, bh, kBlack);               // its edge
    c.Fill(cx - bw / 4, cy - bh / 2 - bw / 2, bw / 2, bw / 2, kWhite); // head
    // The arrow: facing 0 points down, then clockwise in steps of 45 degrees.
    static constexpr int kDir[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
    const int len = std::min(w, h) / 2 - 2;
    // facing & 7 wraps any value into the table, so 8 acts as 0 and -1 as 7.
    const int ex = cx + kDir[facing & 7][0] * len, ey = cy + kDir[facing & 7][1] * len;
    c.Line(cx, cy, ex, ey, kWhite);
    c.Fill(ex - 1, ey - 1, 3, 3, kFacingMark);
    // The frame number goes in the top-left corner at scale 1.
    c.Text(1, 1, std::to_string(frame), kWhite, 1);
    return V12Frame{w, h, 0, std::move(c.pixels)};
}

// Copies the picture with its top-left at (x, y) into a w by h frame, dropping pixels that fall
// outside. The rest stays -1, and the picture's palette number is kept.
V12Frame PlacedFrame(const V12Frame& picture, int w, int h, int x, int y) {
    V12Frame out{w, h, picture.palette, std::vector<int16_t>(static_cast<size_t>(w) * h, -1)};
    for (int r = 0; r < picture.height; ++r)
        for (int c = 0; c < picture.width; ++c) {
            const int tx = x + c, ty = y + r;
            if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
            out.pixels[static_cast<size_t>(ty) * w + tx] = picture.pixels[static_cast<size_t>(r) * picture.width + c];
        }
    return out;
}

// One standard palette, and frames labelled 0 to count - 1.
V12Sheet NumberedSheet(int count, int w, int h, int hue) {
    V12Sheet sheet;
    sheet.palettes.push_back(StandardPalette());
    for (int i = 0; i < count; ++i)
        sheet.frames.push_back(NumberedFrame(w, h, hue, std::to_string(i)));
    return sheet;
}

VhaFrame NumberedVhaFrame(int w, int h, int hue, const std::string& label) {
    // Works like NumberedFrame but with direct colours: the hue at level 16, and 0x7fff for the
    // white outline and label.
    Canvas15 c(w, h, HueColour(hue, 16));
    c.Outline(0, 0, w, h, 0x7fff);
    const int s = FitScale(label, w, h);
    c.Text((w - TextWidth(label, s)) / 2, (h - 7 * s) / 2, label, 0x7fff, s);
    return VhaFrame{w, h, std::move(c.pixels)};
}

std::vector<VhaFrame> NumberedVhaSheet(int count, int w, int h, int hue) {
    std::vector<VhaFrame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(NumberedVhaFrame(w, h, hue, std::to_string(i)));
    return frames;
}

std::vector<uint16_t> Backdrop(int w, int h, int hue, const std::string& label) {
    Canvas15 c(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.pixels[static_cast<size_t>(y) * w + x] = HueColour(hue, 6 + 10 * y / std::max(1, h));
    // Grid lines every 60 pixels, at the brighter level 20.
    for (int x = 0; x < w; x += 60)
        c.Fill(x, 0, 1, h, HueColour(hue, 20));
    for (int y = 0; y < h; y += 60)
        c.Fill(0, y, w, 1, HueColour(hue, 20));
    // The label's scale is capped at 4.
    const int s = FitScale(label, w, h) > 4 ? 4 : FitScale(label, w, h);
    c.Text((w - TextWidth(label, s)) / 2, (h - 7 * s) / 2, label, 0x7fff, s);
    std::vector<uint16_t> out(c.pixels.begin(), c.pixels.end());
    return out;
}

// Red rises from 0 to 31 left to right and green top to bottom, while blue falls as their average
// rises: top-left is (0, 0, 31) and bottom-right (31, 31, 0). max(1, ...) keeps a one-pixel width
// or height from dividing by zero.
std::vector<uint16_t> ColourField(int w, int h) {
    std::vector<uint16_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int r = x * 31 / std::max(1, w - 1);
            const int g = y * 31 / std::max(1, h - 1);
            const int b = 31 - (r + g) / 2;
            out[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>((r << 10) | (g << 5) | b);
        }
    return out;
}

} // namespace art
