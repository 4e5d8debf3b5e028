// Placeholder pictures drawn in code: flat boxes with an outline and a label (the frame
// number, or a short name), figures that show which way they face, and simple backdrops.
// Everything is plainly a stand-in, but readable: a frame drawn in the wrong place or with the
// wrong number shows it at once. Output depends only on the arguments.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/image_encode.h"

// The shared palette of every placeholder sheet: 0 black, 1 white, 2..15 distinct colours,
// 16..255 a grey ramp. Index 255 is never drawn (the font measuring reserves it).
namespace art {
constexpr int kBlack = 0;
constexpr int kWhite = 1;
constexpr int kFirstHue = 2;
constexpr int kHueCount = 14;
constexpr int kGreyFirst = 16;
constexpr int kGreyLast = 254;
constexpr int kFacingMark = kGreyFirst + 100; // the head of a figure's facing arrow, and nothing else

V12Palette StandardPalette();
// The 15-bit colour of a palette index, as the game's loader converts it.
uint16_t PaletteColour15(int index);

// A picture of palette indices (-1 transparent) or of 15-bit colours (-1 transparent).
template <class T> struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<T> pixels;

    Canvas(int w, int h, T fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    void Put(int x, int y, T v) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = v;
    }
    T At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void Fill(int x, int y, int w, int h, T v) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Put(i, j, v);
    }
    void Outline(int x, int y, int w, int h, T v) {
        Fill(x, y, w, 1, v);
        Fill(x, y + h - 1, w, 1, v);
        Fill(x, y, 1, h, v);
        Fill(x + w - 1, y, 1, h, v);
    }
    void Line(int x0, int y0, int x1, int y1, T v);
    // Text in the built-in 5 by 7 face (digits, capitals, a few marks; small letters are drawn
    // as capitals), each dot scale by scale pixels, 6 * scale pixels a character.
    void Text(int x, int y, const std::string& text, T v, int scale = 1);
};

using Canvas8 = Canvas<int16_t>;
using Canvas15 = Canvas<int32_t>;

// Width of a text in the 5 by 7 face.
int TextWidth(const std::string& text, int scale = 1);
// The largest scale (at least 1) at which the text fits the box with a margin of 2 pixels.
int FitScale(const std::string& text, int w, int h);

// A box frame: flat fill in the hue, white outline, the label centred. Hue 0..13.
V12Frame NumberedFrame(int w, int h, int hue, const std::string& label);
// A figure facing one of eight directions (0 down, then clockwise: 1 down-left, 2 left ...),
// with an arrow from its centre the way it faces (its head in kFacingMark, min(w, h) / 2 - 2
// pixels out) and the frame number in the corner.
V12Frame FigureFrame(int w, int h, int hue, int facing, int frame);
// The picture put on a transparent w by h frame with its top-left corner at (x, y).
V12Frame PlacedFrame(const V12Frame& picture, int w, int h, int x, int y);
// A sheet of count box frames of one size, labelled with their numbers.
V12Sheet NumberedSheet(int count, int w, int h, int hue);

// Direct-colour counterparts.
VhaFrame NumberedVhaFrame(int w, int h, int hue, const std::string& label);
std::vector<VhaFrame> NumberedVhaSheet(int count, int w, int h, int hue);
// A whole picture: a two-colour gradient with a grid every 60 pixels and the label in the middle.
std::vector<uint16_t> Backdrop(int w, int h, int hue, const std::string& label);
// A colour set picture: every pixel a distinct, smoothly varying colour (no label), for pictures
// whose pixels are read as colours rather than shown.
std::vector<uint16_t> ColourField(int w, int h);

// The 15-bit colour of hue i at brightness 0..31.
uint16_t HueColour(int hue, int level);
} // namespace art
