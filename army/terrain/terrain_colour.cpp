// The terrain's colours: the kind map of colour patches, the relief shading of the colour map
// and the blending of the stage's floor texture.
#include <algorithm>
#include <cstring>

#include "army/terrain/terrain.h"
#include "engine/render/rect_draw.h"

namespace {

// Each 5-bit channel times f / 256.
inline uint16_t ScaleChannels(uint16_t c, uint32_t f) {
    // Each channel is five bits at shifts 10, 5 and 0, and f is a factor times 256: channel 31
    // with k91 (232) becomes 31 * 232 >> 8 = 28.
    return Pack15((((c >> 10) & 31u) * f) >> 8, (((c >> 5) & 31u) * f) >> 8, ((c & 31u) * f) >> 8);
}

// Each 8-bit channel plus add, held at 255.
inline uint16_t BrightenChannels(uint16_t c, uint32_t add) {
    return Pack8(std::min(Red8(c) + add, 255u), std::min(Green8(c) + add, 255u),
                 std::min(Blue8(c) + add, 255u));
}

// int(factor x 256) of the shadow factors 0.91, 0.95, 0.96, 0.97, 0.98 and 0.99.
constexpr uint32_t k91 = 232, k95 = 243, k96 = 245, k97 = 248, k98 = 250, k99 = 253;

// The shadow factor of the pixel of height h from the heights of row `row` left of column x, or 0
// when that row casts no shadow on it.
inline uint32_t ShadowFactor(const int16_t* row, int x, int h) {
    bool shadow = false;
    // A column j pixels to the left shades the pixel when it stands more than 6 * j above it: for
    // h 100, a height of 119 three columns left counts (119 > 118).
    for (int j = 1; j <= 8 && !shadow; ++j)
        shadow = row[x - j] > h + 6 * j;
    // Past eight columns only the ninth is tested, against a rise over 57; reading row[x - 9]
    // needs x >= 9, which the caller's loop keeps.
    if (!shadow && row[x - 9] <= h + 57) return 0;
    const int l1 = row[x - 1], l2 = row[x - 2], l3 = row[x - 3], l4 = row[x - 4], l5 = row[x - 5];
    // The nearest column whose rise passes its bar sets the factor, a higher rise the darker one:
    // l1 at h + 20 gives k91. Failing all, k98 or k99 comes back, never 0.
    if (l1 > h + 12) return l1 > h + 18 ? k91 : k96;
    if (l2 > h + 18) return l2 > h + 24 ? k95 : k97;
    if (l3 > h + 24) return l3 > h + 30 ? k95 : k97;
    if (l4 > h + 30) return l4 > h + 36 ? k96 : k98;
    return l5 > h + 30 ? k98 : k99;
}

} // namespace

void CTerrain::ShadeTerrainRelief() {
    if (!heights_ || !colourMap_) return;
    const int w = width;
    // The handle lives to the end, so the colour version moves once, after every row is shaded.
    auto maps = WriteMaps();
    uint16_t* const colours = maps.Colours();
    // The shadow test reads rows y .. y + 9, so y stops at height - 10 to keep row y + 9 in the
    // map; the pixel's own row is tried first and the first shading row decides.
    for (int y = 1; y <= height - 10; ++y) {
        const int16_t* hs = heights_ + static_cast<ptrdiff_t>(y) * w;
        uint16_t* cs = colours + static_cast<ptrdiff_t>(y) * w;
        for (int x = 9; x < w; ++x) {
            const int h = hs[x];
            if (h < 0) continue;
            uint32_t factor = 0;
            for (int k = 0; k <= 9 && factor == 0; ++k)
                factor = ShadowFactor(hs + k * w, x, h);
            if (factor != 0) {
                cs[x] = ScaleChannels(cs[x], factor);
                continue;
            }
            const int l = hs[x - 1], d = hs[x + w], dl = hs[x + w - 1];
            // A pixel at least 3 above its left, lower and lower-left neighbours brightens by 8
            // plus its excess over the left: h 50, left 40, below 45 and 44 gives 8 + 7 = 15.
            if (h - 3 >= l && h - 3 >= d && h - 3 >= dl)
                cs[x] = BrightenChannels(cs[x], static_cast<uint32_t>(8 + (l < h - 3 ? h - 3 - l : 0)));
        }
    }
}

void CTerrain::BlendTextureBand(const CSurface& texture, int lo, int hi, float strength) {
    if (!texture.pixels || texture.width == 0 || texture.height == 0 || !heights_ || !colourMap_) return;
    const int stride = texture.RowStride();
    auto maps = WriteMaps();
    uint16_t* const colours = maps.Colours();
    for (int y = 0; y < height; ++y) {
        const int16_t* hs = heights_ + static_cast<ptrdiff_t>(y) * width;
        uint16_t* cs = colours + static_cast<ptrdiff_t>(y) * width;
        const uint16_t* tex = texture.pixels + static_cast<ptrdiff_t>(y % texture.height) * stride;
        for (int x = 0; x < width; ++x) {
            const int h = hs[x];
            // The texture tiles the map by wrapping both coordinates; heights in [lo, hi] take
            // full strength and the six just under lo half of it, softening the band's edge.
            if (h >= lo && h <= hi)
                cs[x] = MixColor15(tex[x % texture.width], cs[x], strength);
            else if (h >= lo - 6 && h <= lo - 1)
                cs[x] = MixColor15(tex[x % texture.width], cs[x], strength / 2);
        }
    }
}

void CTerrain::StampTerrainPatch(TerrainRng& rng, int cx, int cy, int size, int step, int period) {
    int left = cx - size / 2, top = cy - size / 2;
    int right = left + size - 1, bottom = top + size - 1;
    left = std::max({left, clipRect.x, 0});
    top = std::max({top, clipRect.y, 0});
    right = std::min({right, clipRect.x + clipRect.width - 1, width - 1});
    bottom = std::min({bottom, clipRect.y + clipRect.height - 1, height - 1});
    if (!kindMap_ || left > right || top > bottom) return;
    auto maps = WriteMaps();
    const int rows = bottom - top + 1;
    const int middle = left + (right - left + 1) / 2;
    const int topKind = std::max(static_cast<int>(kindCount), 1) - 1;
    int a = -rng.Range(2, 3);
    int b = rng.Range(2, 3);
    // The patch grows from the box's bottom row up, ending at its top or once the span's ends
    // cross (a > b).
    for (int i = 0; i < rows && a <= b; ++i) {
        uint8_t* row = maps.Kinds() + static_cast<ptrdiff_t>(bottom - i) * width;
        const int x0 = middle + a, x1 = middle + b - a;
        const int lo = std::min(x0, x1), hi = std::max(x0, x1), mid = lo + (hi - lo) / 2;
        int amount = step, increment = step, counter = 0;
        // The added amount starts at step and changes by step at the first pixel and then every
        // period + 1 pixels, turning at the span's middle, so kinds rise toward the centre.
        for (int x = std::max(lo, 0); x <= std::min(hi, width - 1); ++x) {
            row[x] = static_cast<uint8_t>(std::clamp(row[x] + amount, 0, topKind));
            if (x == mid) increment = -increment;
            if (counter == 0) {
                amount += increment;
                counter = period;
            } else {
                --counter;
            }
        }
        const uint32_t r1 = rng.Next();
        const uint32_t r2 = rng.Next();
        // Over the lower half of the rows the span widens by 0 .. 2 a side per row; above, it
        // narrows by 0 .. 3.
        if (i < rows / 2) {
            a -= static_cast<int>(r1 % 3);
            b += static_cast<int>(r2 % 3);
        } else {
            a += static_cast<int>(r1 & 3);
            b -= static_cast<int>(r2 & 3);
        }
    }
}

void CTerrain::ScatterTerrainPatches(TerrainRng& rng, int count) {
    if (!kindMap_) return;
    std::memset(WriteMaps().Kinds(), 0, static_cast<size_t>(cellCount));
    for (int n = 0; n < count; ++n) {
        // s is 70 .. 200; the centre is drawn in [0, width - s), or 0 when the map is no wider
        // than s.
        const int s = rng.Mod(131) + 70;
        const int h = s / 2;
        const int cx = width - s > 0 ? rng.Mod(width - s) : 0;
        const int cy = height - s > 0 ? rng.Mod(height - s) : 0;
        int p = static_cast<int>(rng.Next() & 1) + 1;
        StampTerrainPatch(rng, cx, cy, s, 1, p);
        int x = cx, y = cy;
        // Thirteen raising stamps of half the size follow a random walk from the centre, moving up
        // to h each way per step.
        for (int k = 0; k < 13; ++k) {
            x += -h + rng.Mod(2 * h + 1);
            y += -h + rng.Mod(2 * h + 1);
            p = static_cast<int>(rng.Next() & 1) + 1;
            StampTerrainPatch(rng, x, y, h, 1, p);
        }
        x = cx;
        y = cy;
        // Six stamps a third of the size with step -1 follow a second walk from the same centre,
        // lowering the kinds.
        for (int k = 0; k < 6; ++k) {
            x += -h + rng.Mod(2 * h + 1);
            y += -h + rng.Mod(2 * h + 1);
            p = static_cast<int>(rng.Next() & 1) + 1;
            StampTerrainPatch(rng, x, y, s / 3, -1, p);
        }
    }
}
