/*
 * Draws filled, blended, checkered, outlined and remapped rectangles onto a surface of 16-bit
 * pixels, and clips rectangles to one another. Each public routine first narrows its rectangle,
 * with TopCut for the unclipped forms or with Clip (ClipBlitRect in mode 0) for the clipped ones,
 * and returns early when nothing is left. It then passes the rectangle to one of three walkers,
 * ForRect, ForChecker or ForFrame, which call an op object. Solid writes a colour, Blend mixes a
 * colour in, and Remap sends pixels through a table or, for a table FindBlendTable recognises,
 * computes the same blend. Blend and Remap hand wide runs to the row kernels and keep narrow runs
 * scalar.
 */
#include "engine/render/rect_draw.h"

#include <algorithm>
#include <cstddef>
#include <cassert>

#include "engine/render/pixel.h"
#include "engine/render/pixel_rows.h"
#include "engine/render/render_tables.h"

namespace {

// The unclipped forms cut at the top only; the rest is the caller's promise.
// Returns false when nothing is left to draw.
bool TopCut(const SurfaceView& target, int x, int& y, int w, int& h) {
    // A null target or an empty size draws nothing. The x and bottom edges are only asserted,
    // never cut.
    if (target.pixels == nullptr || w <= 0 || h <= 0) return false;
    if (y < 0) {
        // Drops the rows above the target: with y = -3 and h = 10, drawing starts at row 0 with h
        // = 7.
        h += y;
        y = 0;
        if (h <= 0) return false;
    }
    assert(x >= 0 && x + w <= target.width && "rectangle leaves the target's rows");
    // A target height of zero or less skips the bottom check.
    assert((target.height <= 0 || y + h <= target.height) && "rectangle leaves the target's bottom");
    (void)x;
    return true;
}

// Mode 0 of the clipper without the skip; false when nothing overlaps.
bool Clip(const SurfaceView& clip, int& x, int& y, int& w, int& h) {
    if (w <= 0 || h <= 0) return false;
    ClipRect r{x, y, w, h};
    // The skip that ClipBlitRect returns is not needed here, because drawing addresses the target
    // directly.
    ClipBlitRect(ClipRect{clip.x, clip.y, clip.width, clip.height}, r, 0);
    // Without overlap, ClipBlitRect leaves w and h at 0, and that is the signal for nothing to
    // draw.
    if (r.w <= 0 || r.h <= 0) return false;
    x = r.x;
    y = r.y;
    w = r.w;
    h = r.h;
    return true;
}

inline uint16_t* Row(const SurfaceView& target, int x, int y) {
    // The offset is formed in ptrdiff_t, so y * width is never computed in int.
    return target.pixels + static_cast<ptrdiff_t>(y) * target.width + x;
}

// Rows narrower than a register (the sides of outlines and bars) are not worth a row kernel.
constexpr int kNarrowRow = 8;

// Op::Row(d, n) changes d[0..n) and Op::Rect(d, stride, w, h) the h such rows of w pixels from d;
// Op::EveryOther(d, n) changes d[0], d[2], ... below d + n. An op with kByColumn also has
// Column(d, stride, n), changing the n pixels down from d: a rectangle narrower than a register
// and at least as tall goes down its columns instead.
template <class Op> void ForRect(const SurfaceView& target, int x, int y, int w, int h, const Op& op) {
    uint16_t* row = Row(target, x, y);
    if constexpr (Op::kByColumn) {
        // Only Blend takes this path. For example, a 2-by-40 bar is blended as two 40-pixel
        // columns instead of forty 2-pixel rows.
        if (w < kNarrowRow && h >= kNarrowRow) {
            for (int i = 0; i < w; ++i)
                op.Column(row + i, target.width, h);
            return;
        }
    }
    op.Rect(row, target.width, w, h);
}

template <class Op> void ForChecker(const SurfaceView& target, int x, int y, int w, int h, const Op& op) {
    uint16_t* row = Row(target, x, y);
    for (int j = 0; j < h; ++j, row += target.width)
        if (w > (j & 1)) op.EveryOther(row + (j & 1), w - (j & 1));
}

// The outline's pixels: rows y and y + h - 1 over w columns, then the side columns between.
template <class Op> void ForFrame(const SurfaceView& target, int x, int y, int w, int h, Op op) {
    uint16_t* top = Row(target, x, y);
    for (int i = 0; i < w; ++i)
        top[i] = op(top[i]);
    // The h > 1 and w > 1 guards keep a one-pixel-high or one-pixel-wide frame from passing the
    // same pixel through op twice; twice would blend it twice.
    if (h > 1) {
        uint16_t* bottom = Row(target, x, y + h - 1);
        for (int i = 0; i < w; ++i)
            bottom[i] = op(bottom[i]);
    }
    uint16_t* row = top + target.width;
    // The side loop covers rows 1 to h - 2, so the corners belong only to the top and bottom rows.
    for (int j = 1; j < h - 1; ++j, row += target.width) {
        row[0] = op(row[0]);
        if (w > 1) row[w - 1] = op(row[w - 1]);
    }
}

struct Solid {
    uint16_t colour;
    uint16_t operator()(uint16_t) const { return colour; }
};

// A solid outline fills its top and bottom rows a register at a time.
void ForFrame(const SurfaceView& target, int x, int y, int w, int h, Solid op) {
    uint16_t* top = Row(target, x, y);
    FillPixels(top, op.colour, w);
    if (h > 1) FillPixels(Row(target, x, y + h - 1), op.colour, w);
    uint16_t* row = top + target.width;
    for (int j = 1; j < h - 1; ++j, row += target.width) {
        row[0] = op.colour;
        if (w > 1) row[w - 1] = op.colour;
    }
}

struct Blend {
    static constexpr bool kByColumn = true;
    uint32_t r, g, b, wp;
    uint16_t operator()(uint16_t t) const { return BlendColour(r, g, b, t, wp); }
    void Row(uint16_t* d, int n) const {
        // Runs below kNarrowRow pixels are blended pixel by pixel, since a row kernel is not worth
        // it for them.
        if (n < kNarrowRow) {
            for (int i = 0; i < n; ++i)
                d[i] = BlendColour(r, g, b, d[i], wp);
        } else {
            BlendColourRow(d, n, r, g, b, wp);
        }
    }
    void Rect(uint16_t* d, int stride, int w, int h) const {
        if (w < kNarrowRow) {
            for (int j = 0; j < h; ++j, d += stride)
                Row(d, w);
        } else {
            BlendColourRect(d, stride, w, h, r, g, b, wp);
        }
    }
    // EveryOther and Column go straight to the kernels whatever their length.
    void EveryOther(uint16_t* d, int n) const { BlendColourEveryOther(d, n, r, g, b, wp); }
    void Column(uint16_t* d, int stride, int n) const { BlendColourColumn(d, stride, n, r, g, b, wp); }
};

// A pass through a colour table; one that holds a known blend is computed instead.
struct Remap {
    static constexpr bool kByColumn = false;
    const uint16_t* table;
    const BlendTableSpec* blend;
    // blend is non-null only for a shade or HUD table that has already been built. For those, the
    // rows compute the same blend instead of reading the table.
    explicit Remap(const uint16_t* t) : table(t), blend(FindBlendTable(t)) {}
    void Row(uint16_t* d, int n) const {
        if (blend)
            BlendColourRow(d, n, blend->r8, blend->g8, blend->b8, blend->wp);
        else
            RemapRow(d, n, table);
    }
    void Rect(uint16_t* d, int stride, int w, int h) const {
        if (!blend) {
            for (int j = 0; j < h; ++j, d += stride)
                RemapRow(d, w, table);
        } else {
            BlendColourRect(d, stride, w, h, blend->r8, blend->g8, blend->b8, blend->wp);
        }
    }
    void EveryOther(uint16_t* d, int n) const {
        if (blend)
            BlendColourEveryOther(d, n, blend->r8, blend->g8, blend->b8, blend->wp);
        else
            RemapEveryOther(d, n, table);
    }
};

Blend MakeBlend(int r, int g, int b, float opacity) {
    // Each channel is clamped to 0..255, so -5 becomes 0 and 300 becomes 255.
    auto chan = [](int c) { return static_cast<uint32_t>(std::clamp(c, 0, 255)); };
    return Blend{chan(r), chan(g), chan(b), PixelWeightFromOpacity(opacity)};
}

Blend MakeBlend15(uint16_t colour, float opacity) {
    // The colour's channels are taken as Red8, Green8 and Blue8 give them, then blended like the
    // 8-bit form.
    return Blend{Red8(colour), Green8(colour), Blue8(colour), PixelWeightFromOpacity(opacity)};
}

} // namespace

void FillRect(const SurfaceView& target, int x, int y, int w, int h, uint16_t colour) {
    if (!TopCut(target, x, y, w, h)) return;
    uint16_t* row = Row(target, x, y);
    for (int j = 0; j < h; ++j, row += target.width)
        FillPixels(row, colour, w);
}

void FillRectClipped(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h,
                     uint16_t colour) {
    // Only the clip's rectangle is used to cut; the target's own bounds are not checked.
    if (target.pixels == nullptr || !Clip(clip, x, y, w, h)) return;
    uint16_t* row = Row(target, x, y);
    for (int j = 0; j < h; ++j, row += target.width)
        FillPixels(row, colour, w);
}

void BlendRect(const SurfaceView& target, int x, int y, int w, int h, int r, int g, int b, float opacity) {
    if (!TopCut(target, x, y, w, h)) return;
    ForRect(target, x, y, w, h, MakeBlend(r, g, b, opacity));
}

void BlendRectClipped(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h, int r,
                      int g, int b, float opacity) {
    if (target.pixels == nullptr || !Clip(clip, x, y, w, h)) return;
    ForRect(target, x, y, w, h, MakeBlend(r, g, b, opacity));
}

void BlendRectClipped15(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h,
                        uint16_t colour, float opacity) {
    if (target.pixels == nullptr || !Clip(clip, x, y, w, h)) return;
    ForRect(target, x, y, w, h, MakeBlend15(colour, opacity));
}

void BlendRectChecker(const SurfaceView& target, int x, int y, int w, int h, int r, int g, int b,
                      float opacity) {
    if (!TopCut(target, x, y, w, h)) return;
    ForChecker(target, x, y, w, h, MakeBlend(r, g, b, opacity));
}

void BlendStageGridChecker(const SurfaceView& target, int x, int y, int w, int h, float opacity) {
    // A view used only for its rectangle: Clip never reads its null pixels.
    const SurfaceView listRect{nullptr, 266, 103, 612, 398, 0};
    if (target.pixels == nullptr || !Clip(listRect, x, y, w, h)) return;
    ForChecker(target, x, y, w, h, MakeBlend(20, 150, 60, opacity));
}

void DrawFrameRect(const SurfaceView& target, int x, int y, int w, int h, uint16_t colour) {
    if (!TopCut(target, x, y, w, h)) return;
    ForFrame(target, x, y, w, h, Solid{colour});
}

void DrawFrameRectClipped(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h,
                          uint16_t colour) {
    if (target.pixels == nullptr || !Clip(clip, x, y, w, h)) return;
    ForFrame(target, x, y, w, h, Solid{colour});
}

void DrawFrameRectPartial(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h,
                          uint16_t colour) {
    if (target.pixels == nullptr || w <= 0 || h <= 0) return;
    const int right = x + w, bottom = y + h;
    const int kl = clip.x, kt = clip.y, kr = clip.x + clip.width, kb = clip.y + clip.height;
    // A rectangle wholly outside the clip draws nothing. One wholly inside is drawn as a complete
    // frame.
    if (x >= kr || y >= kb || right <= kl || bottom <= kt) return;
    if (x >= kl && y >= kt && right <= kr && bottom <= kb) {
        ForFrame(target, x, y, w, h, Solid{colour});
        return;
    }
    // The column span and the row span are each cut to the clip.
    const int c0 = std::max(x, kl), c1 = std::min(right, kr);
    const int r0 = std::max(y, kt), r1 = std::min(bottom, kb);
    // An edge is drawn only when its own line lies inside the clip. For a rectangle x = 0, w = 10
    // against a clip starting at column 5, the left side is skipped and the top and bottom rows
    // cover columns 5..9.
    if (y >= kt) FillPixels(Row(target, c0, y), colour, c1 - c0);
    if (bottom <= kb) FillPixels(Row(target, c0, bottom - 1), colour, c1 - c0);
    // The side loop also covers the top and bottom rows, so a corner can be written twice with the
    // same colour.
    for (int j = r0; j < r1; ++j) {
        if (x >= kl) *Row(target, x, j) = colour;
        if (right <= kr) *Row(target, right - 1, j) = colour;
    }
}

void BlendFrameRect(const SurfaceView& target, int x, int y, int w, int h, int r, int g, int b,
                    float opacity) {
    if (!TopCut(target, x, y, w, h)) return;
    ForFrame(target, x, y, w, h, MakeBlend(r, g, b, opacity));
}

void BlendFrameRect15(const SurfaceView& target, int x, int y, int w, int h, uint16_t colour, float opacity) {
    if (!TopCut(target, x, y, w, h)) return;
    ForFrame(target, x, y, w, h, MakeBlend15(colour, opacity));
}

void RemapRect(const SurfaceView& target, int x, int y, int w, int h, const uint16_t* table) {
    // A null table draws nothing.
    if (table == nullptr || !TopCut(target, x, y, w, h)) return;
    ForRect(target, x, y, w, h, Remap(table));
}

void RemapRectClipped(const SurfaceView& target, const SurfaceView& clip, int x, int y, int w, int h,
                      const uint16_t* table) {
    if (table == nullptr || target.pixels == nullptr || !Clip(clip, x, y, w, h)) return;
    ForRect(target, x, y, w, h, Remap(table));
}

void RemapRectChecker(const SurfaceView& target, int x, int y, int w, int h, const uint16_t* table) {
    if (table == nullptr || !TopCut(target, x, y, w, h)) return;
    ForChecker(target, x, y, w, h, Remap(table));
}

void ApplyShadeTable(const SurfaceView& view, int index) {
    // An index outside 0..kShadeTableCount - 1 does nothing.
    if (index < 0 || index >= kShadeTableCount) return;
    RemapRect(view, view.x, view.y, view.width, view.height, shadeTables[index]);
}

void DimOutsideRect(const SurfaceView& view, int x, int y, int w, int h) {
    const uint16_t* table = shadeTables[2];
    // Four bands: above the rectangle at full width, then left and right of it over its rows, then
    // below it. Each band is clipped to the view, and an empty band returns early in Clip.
    RemapRectClipped(view, view, 0, 0, 960, y, table);
    RemapRectClipped(view, view, 0, y, x, h, table);
    RemapRectClipped(view, view, x + w, y, 960 - (x + w), h, table);
    RemapRectClipped(view, view, 0, y + h, 960, 540 - (y + h), table);
}

uint16_t MixColor15(uint16_t a, uint16_t b, float f) {
    const float g = 1.0f - f;
    auto mix = [&](uint32_t ca, uint32_t cb) {
        const float v = static_cast<float>(ca) * f + static_cast<float>(cb) * g;
        // The cast truncates, and the clamp keeps the result in 0..255. For example, f = 0.5 with
        // channels 200 and 100 gives 150.
        const int i = static_cast<int>(v);
        return static_cast<uint32_t>(std::clamp(i, 0, 255));
    };
    return Pack8(mix(Red8(a), Red8(b)), mix(Green8(a), Green8(b)), mix(Blue8(a), Blue8(b)));
}

void BuildBlendTableWeight(uint16_t* table, int r, int g, int b, int pixelWeight) {
    // The weight is clamped to 0..256 and each channel to 0..255 before the kColourTableSize
    // entries are filled, one for each pixel value i.
    const uint32_t wp = static_cast<uint32_t>(std::clamp(pixelWeight, 0, 256));
    const uint32_t r8 = static_cast<uint32_t>(std::clamp(r, 0, 255));
    const uint32_t g8 = static_cast<uint32_t>(std::clamp(g, 0, 255));
    const uint32_t b8 = static_cast<uint32_t>(std::clamp(b, 0, 255));
    for (uint32_t i = 0; i < static_cast<uint32_t>(kColourTableSize); ++i)
        table[i] = BlendColour(r8, g8, b8, i, wp);
}

void BuildBlendTable(uint16_t* table, int r, int g, int b, float keep) {
    BuildBlendTableWeight(table, r, g, b, static_cast<int>(OpacityWeight(keep)));
}

int ClipBlitRect(const ClipRect& k, ClipRect& r, int mode) {
    if (mode == 1) {
        // Mode 1 first shifts the rectangle so its right and bottom edges fit, then pulls its left
        // and top edges in, then cuts its size. With a clip of {0, 0, 100, 100}, x = 90 and w = 20
        // become x = 80. With x = 90 and w = 150, x becomes -50, then 0, and w becomes 100.
        if (r.x + r.w > k.x + k.w) r.x = k.x + k.w - r.w;
        if (r.y + r.h > k.y + k.h) r.y = k.y + k.h - r.h;
        if (r.x < k.x) r.x = k.x;
        if (r.y < k.y) r.y = k.y;
        if (r.w > k.w) r.w = k.w;
        if (r.h > k.h) r.h = k.h;
        return 0;
    }
    // Any mode other than 1 intersects. The test is strict, so rectangles that only touch do not
    // overlap.
    if (k.x < r.x + r.w && k.y < r.y + r.h && r.x < k.x + k.w && r.y < k.y + k.h) {
        const int fullWidth = r.w;
        int skip = 0;
        if (r.x + r.w > k.x + k.w) r.w = k.x + k.w - r.x;
        if (r.y + r.h > k.y + k.h) r.h = k.y + k.h - r.y;
        // The skip counts source pixels cut away before the first kept one. With a clip of {10,
        // 10, 100, 100} and a rectangle {5, 7, 20, 20}, the left cut is 5 and the top cut adds 3 *
        // 20, for 65 in total, leaving {10, 10, 15, 17}.
        if (r.x < k.x) {
            skip = k.x - r.x;
            r.w -= skip;
            r.x = k.x;
        }
        if (r.y < k.y) {
            skip += (k.y - r.y) * fullWidth;
            r.h -= k.y - r.y;
            r.y = k.y;
        }
        return skip;
    }
    // Without overlap, the position moves to the nearest point inside the clip. The max keeps the
    // upper bound from falling below k.x when the clip is empty.
    r.x = std::clamp(r.x, k.x, std::max(k.x, k.x + k.w - 1));
    r.y = std::clamp(r.y, k.y, std::max(k.y, k.y + k.h - 1));
    r.w = 0;
    r.h = 0;
    return 0;
}

void ClipRectToRect(const SurfaceView& clip, SurfaceView& view) {
    ClipRect r{view.x, view.y, view.width, view.height};
    ClipBlitRect(ClipRect{clip.x, clip.y, clip.width, clip.height}, r, 0);
    view.x = r.x;
    view.y = r.y;
    view.width = r.w;
    view.height = r.h;
}
