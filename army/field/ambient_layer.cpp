/*
 * Runs an ambient overlay made of a per-pixel light map, a coarse wind grid and a pool of drifting
 * motes. Motes move by the wind cell under them and glow into the light map. The map fades by
 * raising a shared base level instead of rewriting its pixels, and Draw brightens the target only
 * where per-row span masks say light may be. A stored byte is the light level plus lightBase_.
 * spanTops_ keeps each span's highest stored byte, and litSpans_ marks the spans whose top is
 * above the base; every write keeps these three in step. Resize builds the map and grid the other
 * calls work on, and Scroll moves motes, wind and light together when the camera moves far enough.
 */
#include "army/field/ambient_layer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/render/bright_rows.h"

namespace {

// Saturating narrowing: out-of-range values stop at the type's limits instead of wrapping, so 200
// becomes 127.
int8_t ClampI8(int v) {
    return static_cast<int8_t>(std::clamp(v, -128, 127));
}
int16_t ClampI16(int v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// Moves a rows x columns grid of `cellBytes`-byte cells by (dx, dy) cells in place; cells that
// nothing moves into keep what they held.
void ShiftGrid(uint8_t* data, int columns, int rows, int cellBytes, int dx, int dy) {
    // Nothing happens with no data, no shift, or a shift as wide as the grid on either axis.
    if (!data || (dx == 0 && dy == 0) || std::abs(dx) >= columns || std::abs(dy) >= rows) return;
    // Columns that stay inside the grid. For example, with 10 columns and dx = -3, columns 3..9
    // move to 0..6 and columns 7..9 keep their old cells.
    const int count = columns - std::abs(dx);
    const int srcColumn = dx >= 0 ? 0 : -dx;
    const int dstColumn = dx >= 0 ? dx : 0;
    const size_t stride = static_cast<size_t>(columns) * cellBytes;
    auto move = [&](int dstRow) {
        // memmove handles the overlap within a row. The row order below handles the overlap
        // between rows.
        const int srcRow = dstRow - dy;
        std::memmove(data + dstRow * stride + static_cast<size_t>(dstColumn) * cellBytes,
                     data + srcRow * stride + static_cast<size_t>(srcColumn) * cellBytes,
                     static_cast<size_t>(count) * cellBytes);
    };
    // Rows are visited so that a source row is read before it is written.
    if (dy > 0)
        for (int r = rows - 1; r >= dy; --r)
            move(r);
    else
        for (int r = 0; r < rows + dy; ++r)
            move(r);
}

} // namespace

// Releases the three buffers: particles, wind and the light map.
CAmbientLayer::~CAmbientLayer() {
    particles.Release();
    wind.Release();
    lightMap.Release();
}

int CAmbientLayer::Resize(int width, int height) {
    // Sizes below one wind cell or above kMaxPixels are refused with -1, and nothing is changed.
    if (width < kCellPixels || height < kCellPixels || width > kMaxPixels || height > kMaxPixels) return -1;
    // The light map is reallocated only when its size changes or it has no buffer. If that fails,
    // everything light-related is dropped.
    if (lightMap.width != width || lightMap.height != height || !lightMap.buffer.data) {
        if (lightMap.Resize(static_cast<int16_t>(width), static_cast<int16_t>(height)) != 0) {
            ReleaseLightMap();
            return -1;
        }
    }
    // The map is cleared and the base set to 0, so every level starts dark and every span mask
    // starts empty.
    std::memset(lightMap.buffer.data, 0, static_cast<size_t>(width) * height);
    lightBase_ = 0;
    litSpans_.assign(static_cast<size_t>(height), 0);
    spanTops_.assign(static_cast<size_t>(height) * kRowSpans, 0);
    bounds = AmbientRect{0, 0, width, height};
    anchorX = anchorY = 0;
    // The wind grid covers whole cells only; pixels past the last full cell have no wind cell of
    // their own.
    windWidth = static_cast<uint16_t>(width / kCellPixels);
    windHeight = static_cast<uint16_t>(height / kCellPixels);
    const uint32_t windBytes = 2u * windWidth * windHeight;
    // The wind buffer takes 2 bytes per cell (x and y) and is only ever grown. On failure the wind
    // grid is emptied, which turns off spawning and updates.
    if (wind.size < windBytes && wind.Reserve(windBytes, true) != 0) {
        ReleaseLightMap();
        windWidth = windHeight = 0;
        return -1;
    }
    baseWindX = baseWindY = 0;
    return 0;
}

void CAmbientLayer::ReleaseLightMap() {
    lightMap.Release();
    lightBase_ = 0;
    litSpans_.clear();
    spanTops_.clear();
}

// There is no bounds check, so x and y must lie inside the map. When level plus the base would
// pass 255, the base is first settled into the pixels. For example, base 40 with level 100 stores
// 140, while level 230 with base 40 settles the base to 0 first and stores 230. Level 0 stores 0,
// which is dark whatever the base, and sets no span bit. A span's top only ever rises here.
void CAmbientLayer::SetLight(int x, int y, uint8_t level) {
    if (level > 255 - lightBase_) SettleBase();
    uint8_t& b = lightMap.buffer.data[y * lightMap.width + x];
    b = level ? static_cast<uint8_t>(level + lightBase_) : 0;
    uint8_t& top = spanTops_[static_cast<size_t>(y) * kRowSpans + x / kLitSpan];
    top = std::max(top, b);
    if (level) litSpans_[static_cast<size_t>(y)] |= SpanBits(x, x);
}

// Rebuilds every span top from the pixels and each row's mask against the current base. This is
// needed after writes that touch the whole map, such as a shift or a raise. The last span of a row
// may be narrower than kLitSpan.
void CAmbientLayer::RecountLitSpans() {
    const int width = lightMap.width;
    for (int y = 0; y < lightMap.height; ++y) {
        const uint8_t* row = lightMap.buffer.data + static_cast<ptrdiff_t>(y) * width;
        uint8_t* tops = spanTops_.data() + static_cast<size_t>(y) * kRowSpans;
        for (int x0 = 0, s = 0; x0 < width; x0 += kLitSpan, ++s) {
            const int x1 = std::min(x0 + kLitSpan, width);
            uint8_t top = 0;
            for (int x = x0; x < x1; ++x)
                top = std::max(top, row[x]);
            tops[s] = top;
        }
        litSpans_[static_cast<size_t>(y)] = LevelsAbove64(tops, lightBase_);
    }
}

// Folds the base into the stored bytes so it can return to 0. Span tops drop by the base, flooring
// at 0: a top of 50 with a base of 60 becomes 0. The base is reset even when there is no map.
void CAmbientLayer::SettleBase() {
    const uint8_t base = lightBase_;
    lightBase_ = 0;
    if (base == 0 || !lightMap.buffer.data) return;
    const int width = lightMap.width;
    for (int y = 0; y < lightMap.height; ++y) {
        uint8_t* tops = spanTops_.data() + static_cast<size_t>(y) * kRowSpans;
        // Every span that holds a byte other than 0, lit or not.
        const uint64_t held = LevelsAbove64(tops, 0);
        if (!held) continue;
        LowerLitSpans(lightMap.buffer.data + static_cast<ptrdiff_t>(y) * width, width, held, base);
        for (uint64_t bits = held; bits; bits &= bits - 1) {
            uint8_t& top = tops[__builtin_ctzll(bits)];
            top = top > base ? static_cast<uint8_t>(top - base) : 0;
        }
        litSpans_[static_cast<size_t>(y)] = LevelsAbove64(tops, 0);
    }
}

int CAmbientLayer::ReservePool(uint32_t bytes) {
    // The pool is only grown. The count is reset to 0, so the old particles are dropped and their
    // slots reused. On failure it returns -1 and leaves the count as it was.
    if (particles.size < bytes && particles.Reserve(bytes, true) != 0) return -1;
    particleCount = 0;
    return 0;
}

// A slot is appended while there is room, otherwise the first dead slot (age 0) is reused. When
// every particle is alive, slot 0 is overwritten.
int CAmbientLayer::TakeSlot() {
    const int capacity = Capacity();
    if (particleCount < capacity) return particleCount++;
    const AmbientParticle* p = Particles();
    for (int i = 0; i < particleCount; ++i)
        if (p[i].age == 0) return i;
    return 0;
}

void CAmbientLayer::SpawnParticle(AmbientParticle& tmpl) {
    // No-op without pool capacity or a wind grid. The clamped position is written back into the
    // template, so the caller sees it.
    if (Capacity() < 1 || windWidth == 0 || windHeight == 0) return;
    AmbientParticle& p = Particles()[TakeSlot()];
    // A non-zero age marks the slot as alive. The light is jittered by up to 20 and the velocity
    // by up to 5 on each axis.
    p.age = static_cast<uint8_t>(Range(1, 53));
    p.light = static_cast<uint8_t>(std::clamp(tmpl.light + Range(-20, 20), 0, 255));
    // Held strictly inside the layer, as the update keeps them: a particle on the last unit
    // would light the row beyond the light map.
    tmpl.x = static_cast<int16_t>(std::clamp<int>(tmpl.x, kEdgeUnits, LimitX() - 1));
    tmpl.y = static_cast<int16_t>(std::clamp<int>(tmpl.y, kEdgeUnits, LimitY() - 1));
    p.x = tmpl.x;
    p.y = tmpl.y;
    p.dx = ClampI8(tmpl.dx + Range(-5, 5));
    p.dy = ClampI8(tmpl.dy + Range(-5, 5));
}

void CAmbientLayer::SpawnInRect(int count, AmbientRect rect, AmbientParticle& tmpl) {
    if (count < 1) return;
    // The rectangle is clipped to the layer bounds. For example, x = -10 and width 30 against
    // bounds starting at 0 gives x0 = 0 and x1 = 20, so positions fall over 20 pixels' worth of
    // sub-pixel units.
    const int x0 = std::clamp(rect.x, bounds.x, bounds.x + bounds.width);
    const int x1 = std::clamp(rect.x + std::max(rect.width, 0), bounds.x, bounds.x + bounds.width);
    const int y0 = std::clamp(rect.y, bounds.y, bounds.y + bounds.height);
    const int y1 = std::clamp(rect.y + std::max(rect.height, 0), bounds.y, bounds.y + bounds.height);
    // A rectangle that misses the layer (or has no area) gives its particles one point.
    const uint32_t spanX = static_cast<uint32_t>(kUnitsPerPixel * std::max(x1 - x0, 1));
    const uint32_t spanY = static_cast<uint32_t>(kUnitsPerPixel * std::max(y1 - y0, 1));
    for (int i = 0; i < count; ++i) {
        // Only the template's position changes per particle; its light and velocity are shared by
        // the whole batch.
        const int x = kUnitsPerPixel * x0 + static_cast<int>(Word() % spanX);
        const int y = kUnitsPerPixel * y0 + static_cast<int>(Word() % spanY);
        tmpl.x = ClampI16(x);
        tmpl.y = ClampI16(y);
        SpawnParticle(tmpl);
    }
}

// start and step let the pool be updated in interleaved slices, e.g. start 0 and step 2 updates
// the even slots only.
void CAmbientLayer::UpdateParticles(int start, int step) {
    if (step < 1 || windWidth == 0 || windHeight == 0) return;
    const int limitX = LimitX();
    const int limitY = LimitY();
    for (int i = std::max(start, 0); i < particleCount; i += step) {
        AmbientParticle& p = Particles()[i];
        const int a = p.age;
        if (a == 0) continue;
        p.age = static_cast<uint8_t>(a + 1);
        // Ages rise by one per update, and a particle whose age before the step passes kMaxAge
        // dies.
        if (a > kMaxAge) {
            p.age = 0;
            continue;
        }
        const int cx = std::clamp(p.x / kUnitsPerCell, 0, windWidth - 1);
        const int cy = std::clamp(p.y / kUnitsPerCell, 0, windHeight - 1);
        const int8_t* w = Wind(cx, cy);
        // The new velocity blends the wind, scaled by light/100, with twice the old velocity, over
        // 3. For example, light 50, wind 12 and old dx 6 give (6 + 12) / 3 = 6.
        const int dx = std::clamp((p.light * w[0] / 100 + 2 * p.dx) / 3, -128, 127);
        const int dy = std::clamp((p.light * w[1] / 100 + 2 * p.dy) / 3, -128, 127);
        p.dx = static_cast<int8_t>(dx);
        p.dy = static_cast<int8_t>(dy);
        const int nx = p.x + dx;
        const int ny = p.y + dy;
        // A particle that would leave the layer dies instead of being clamped.
        if (nx < kEdgeUnits || nx >= limitX || ny < kEdgeUnits || ny >= limitY) {
            p.age = 0;
            continue;
        }
        p.x = static_cast<int16_t>(nx);
        p.y = static_cast<int16_t>(ny);
        // A gust against the wind: the mote bursts into sparks.
        if (a >= 23 && a <= 25 && ((dx > 0 && w[0] < 0) || (dx < 0 && w[0] > 0))) {
            // The parent jumps to age 28. Up to 11 sparks are placed within 15 units of it, and
            // those landing outside the layer are skipped. Spark velocities wrap through uint8
            // rather than clamp. Sparks appended past i can be updated later in this same pass
            // when their index falls on the step.
            p.age = 28;
            const int light = p.light;
            for (int k = 0; k < 11; ++k) {
                const int ox = Range(-15, 15);
                const int oy = Range(-15, 15);
                const int sx = ClampI16(nx + ox);
                const int sy = ClampI16(ny + oy);
                if (sx <= kEdgeUnits - 1 || sx >= limitX || sy <= kEdgeUnits - 1 || sy >= limitY) continue;
                // The slot is taken after the draws of the spark's place; `p` may be reused.
                AmbientParticle& s = Particles()[TakeSlot()];
                s.age = static_cast<uint8_t>(28 + Range(0, 5));
                s.light = static_cast<uint8_t>(std::clamp(light + Range(-4, 4), 8, 255));
                s.x = static_cast<int16_t>(sx);
                s.y = static_cast<int16_t>(sy);
                s.dx = static_cast<int8_t>(static_cast<uint8_t>(dx + 5 * ox));
                s.dy = static_cast<int8_t>(static_cast<uint8_t>(dy + 5 * oy));
            }
        }
    }
    // Trailing dead slots are trimmed so the count shrinks. Dead slots in the middle stay for
    // TakeSlot to reuse.
    while (particleCount > 0 && Particles()[particleCount - 1].age == 0)
        --particleCount;
}

void CAmbientLayer::RandomizeWind(int x, int y) {
    baseWindX = ClampI8(x);
    baseWindY = ClampI8(y);
    // These gust half-widths, 24 and 17, are also the windows JitterWind uses. They are set even
    // when there is no wind grid.
    gustX = 24;
    gustY = 17;
    if (!wind.data) return;
    for (int row = 0; row < windHeight; ++row) {
        const uint32_t r1 = Word();
        const uint32_t r2 = Word();
        // Each row starts from a random value within 24 of x and 17 of y. A new value is drawn
        // after columns whose bit 1 is set (2, 3, 6, 7, ...) and used from the next column on. It
        // lies at half the distance from the base on the opposite side, so within 12 and 8.
        int8_t vx = ClampI8(x + static_cast<int>(r1 % 49) - 24);
        int8_t vy = ClampI8(y + static_cast<int>(r2 % 35) - 17);
        for (int j = 0; j < windWidth; ++j) {
            int8_t* cell = Wind(j, row);
            cell[0] = vx;
            cell[1] = vy;
            if (j & 2) {
                const uint32_t w1 = Word();
                const uint32_t w2 = Word();
                const int rx = ClampI8(x + static_cast<int>(w1 % 49) - 24);
                const int ry = ClampI8(y + static_cast<int>(w2 % 35) - 17);
                vx = static_cast<int8_t>(static_cast<uint8_t>(x + (x - rx) / 2));
                vy = static_cast<int8_t>(static_cast<uint8_t>(y + (y - ry) / 2));
            }
        }
    }
}

void CAmbientLayer::JitterWind(int x, int y, int start) {
    if (!wind.data) return;
    const int cells = windWidth * windHeight;
    int8_t* w = reinterpret_cast<int8_t*>(wind.data);
    // Every other cell from start is touched. A cell already inside the gust window around (x, y)
    // is nudged by at most 1. A cell outside it is redrawn anywhere in the window.
    for (int c = std::max(start, 0); c < cells; c += 2) {
        int8_t* cell = w + 2 * c;
        if (std::abs(x - cell[0]) < gustX && std::abs(y - cell[1]) < gustY) {
            cell[0] = ClampI8(cell[0] + Range(-1, 1));
            cell[1] = ClampI8(cell[1] + Range(-1, 1));
        } else {
            cell[0] = ClampI8(x + static_cast<int>(Word() % static_cast<uint32_t>(2 * gustX + 1)) - gustX);
            cell[1] = ClampI8(y + static_cast<int>(Word() % static_cast<uint32_t>(2 * gustY + 1)) - gustY);
        }
    }
}

void CAmbientLayer::StirWindAt(int x, int y, int s) {
    if (!wind.data) return;
    // Eight points 8 pixels around (x, y). Each point's cell is set to point outward, scaled by s:
    // with s = 20 the cell to the right gets (20, 0) and the upper-right one (20, -20). When
    // several points share a cell, the later entry in this list wins. Points off the grid are
    // skipped.
    static constexpr int kCells[8][4] = {{0, -8, 0, -1}, {8, -8, 1, -1}, {8, 0, 1, 0},   {8, 8, 1, 1},
                                         {0, 8, 0, 1},   {-8, 8, -1, 1}, {-8, 0, -1, 0}, {-8, -8, -1, -1}};
    for (const auto& c : kCells) {
        const int px = x + c[0];
        const int py = y + c[1];
        if (px < 0 || py < 0) continue;
        const int cx = px / kCellPixels;
        const int cy = py / kCellPixels;
        if (cx >= windWidth || cy >= windHeight) continue;
        int8_t* cell = Wind(cx, cy);
        cell[0] = ClampI8(c[2] * s);
        cell[1] = ClampI8(c[3] * s);
    }
}

void CAmbientLayer::AddLight(int x, int y, int amount) {
    // This is the bounds-checked path; points outside the map are ignored.
    if (x < 0 || y < 0 || x >= lightMap.width || y >= lightMap.height) return;
    AddStored(lightMap.buffer.data[y * lightMap.width + x],
              spanTops_[static_cast<size_t>(y) * kRowSpans + x / kLitSpan], amount);
    litSpans_[static_cast<size_t>(y)] |= SpanBits(x, x);
}

void CAmbientLayer::AccumulateLight() {
    if (!lightMap.buffer.data) return;
    const int width = lightMap.width;
    const int height = lightMap.height;
    uint8_t* map = lightMap.buffer.data;
    uint8_t* tops = spanTops_.data();
    const AmbientParticle* p = Particles();
    for (int i = 0; i < particleCount; ++i) {
        const int age = p[i].age;
        // Only particles older than 18 glow. Each adds a plus shape of 28 at the centre and 14 on
        // each arm, 9 up-left while younger than 35, and 9 down-right for every fourth slot.
        if (age <= 18) continue;
        const int x = p[i].x / kUnitsPerPixel;
        const int y = p[i].y / kUnitsPerPixel;
        auto glow = [&](auto add) {
            add(x, y, 28);
            add(x - 1, y, 14);
            add(x + 1, y, 14);
            add(x, y - 1, 14);
            add(x, y + 1, 14);
            if (age < 35) add(x - 1, y - 1, 9);
            if (i % 4 == 2) add(x + 1, y + 1, 9);
        };
        // Each addition is held at the top level, so their order does not matter. Only a mote on
        // the map's edge has pixels to check.
        if (x < 1 || y < 1 || x >= width - 1 || y >= height - 1) {
            glow([&](int px, int py, int amount) { AddLight(px, py, amount); });
            continue;
        }
        glow([&](int px, int py, int amount) {
            AddStored(map[py * width + px], tops[py * kRowSpans + px / kLitSpan], amount);
        });
        // The three rows the glow may reach, over the spans of its three columns.
        const uint64_t bits = SpanBits(x - 1, x + 1);
        uint64_t* spans = litSpans_.data() + y;
        spans[-1] |= bits;
        spans[0] |= bits;
        spans[1] |= bits;
    }
}

void CAmbientLayer::DecayLight(int amount) {
    if (!lightMap.buffer.data || amount == 0) return;
    const int width = lightMap.width;
    // A negative amount raises every stored byte, dark ones included. So the base is settled first
    // and the spans are counted again afterwards.
    if (amount < 0) {
        // Raises every level, dark ones too: the whole map, its spans counted again.
        SettleBase();
        const size_t n = static_cast<size_t>(width) * lightMap.height;
        for (size_t i = 0; i < n; ++i)
            lightMap.buffer.data[i] = static_cast<uint8_t>(lightMap.buffer.data[i] - amount);
        RecountLitSpans();
        return;
    }
    // Levels of 255 or less all fall to 0 by any amount from 255 up.
    const int base = lightBase_ + std::min(amount, 255);
    lightBase_ = static_cast<uint8_t>(std::min(base, 255));
    if (base > kMaxBase) {
        SettleBase();
        return;
    }
    // The spans whose top the base reached went dark.
    for (int y = 0; y < lightMap.height; ++y) {
        uint64_t& spans = litSpans_[static_cast<size_t>(y)];
        // Rows with no lit spans are skipped; the others drop the spans whose top the base has now
        // reached.
        if (spans) spans = LevelsAbove64(spanTops_.data() + static_cast<size_t>(y) * kRowSpans, lightBase_);
    }
}

void CAmbientLayer::Draw(const SurfaceView& view, const SurfaceView& clip, int x, int y) const {
    if (!view.pixels || !lightMap.buffer.data) return;
    const int left = std::max(x, clip.x);
    const int top = std::max(y, clip.y);
    const int right = std::min(x + lightMap.width, clip.x + clip.width);
    const int bottom = std::min(y + lightMap.height, clip.y + clip.height);
    // Draws only where the map, placed at (x, y), overlaps the clip rectangle.
    if (left >= right || top >= bottom) return;
    // Only the spans that may hold light, a run of neighbouring ones at a time.
    const int lx0 = left - x, lx1 = right - x;
    const uint64_t inside = SpanBits(lx0, lx1 - 1);
    for (int sy = top; sy < bottom; ++sy) {
        uint16_t* pixels = view.pixels + static_cast<ptrdiff_t>(sy) * view.width;
        const uint8_t* levels = lightMap.buffer.data + (sy - y) * lightMap.width;
        uint64_t bits = litSpans_[static_cast<size_t>(sy - y)] & inside;
        while (bits) {
            const int s = __builtin_ctzll(bits);
            // Adjacent lit spans are drawn as one run. For bits 0b0111000, s = 3 and ~(bits >> 3)
            // has 3 trailing zeros, so e = 6 and spans 3..5 are drawn in one call.
            const int e = s + __builtin_ctzll(~(bits >> s)); // one past the run's last span
            const int a = std::max(s * kLitSpan, lx0);
            const int b = std::min(e * kLitSpan, lx1);
            BrightenRowByLevels(pixels + (x + a), levels + a, b - a, lightBase_);
            // A shift by 64 is undefined, so a run ending at the last span clears all bits.
            bits &= e < 64 ? ~uint64_t{0} << e : 0;
        }
    }
}

int CAmbientLayer::Scroll(int cameraX, int cameraY, int32_t* offsetX, int32_t* offsetY, int* shiftX,
                          int* shiftY) {
    const int W = lightMap.width;
    const int H = lightMap.height;
    const int mx = (W - 572) / 2;
    const int my = (H - 392) / 2;
    const int ex = anchorX - cameraX;
    const int ey = anchorY - cameraY;
    *shiftX = *shiftY = 0;
    // With no movement nothing is written, and the offsets keep their old values.
    if (ex == 0 && ey == 0) return 0;
    // A move of at most 7 pixels on both axes only moves the draw offsets, which are relative to
    // ((W-572)/2, (H-392)/2).
    if (std::abs(ex) <= 7 && std::abs(ey) <= 7) {
        *offsetX = ex - mx;
        *offsetY = ey - my;
        return 0;
    }
    // % truncates toward zero, so the remainder keeps the sign of the movement and sx, sy are
    // exact multiples of kCellPixels. The remainder stays as the offset, and the anchor moves by
    // the shifted part.
    const int rx = ex % kCellPixels;
    const int ry = ey % kCellPixels;
    *offsetX = rx - mx;
    *offsetY = ry - my;
    anchorX = cameraX + rx;
    anchorY = cameraY + ry;
    const int sx = ex - rx;
    const int sy = ey - ry;
    *shiftX = sx;
    *shiftY = sy;

    const int limitX = LimitX();
    const int limitY = LimitY();
    AmbientParticle* p = Particles();
    for (int i = 0; i < particleCount; ++i) {
        if (p[i].age == 0) continue;
        const int nx = ClampI16(p[i].x + kUnitsPerPixel * sx);
        const int ny = ClampI16(p[i].y + kUnitsPerPixel * sy);
        // Particles shifted off the layer die.
        if (nx < kEdgeUnits || nx >= limitX || ny < kEdgeUnits || ny >= limitY) {
            p[i].age = 0;
            continue;
        }
        p[i].x = static_cast<int16_t>(nx);
        p[i].y = static_cast<int16_t>(ny);
    }
    // The wind moves by whole cells. A shift at least as wide as the grid leaves it unchanged.
    if (std::abs(sx / kCellPixels) < windWidth && std::abs(sy / kCellPixels) < windHeight)
        ShiftGrid(wind.data, windWidth, windHeight, 2, sx / kCellPixels, sy / kCellPixels);
    // The light map moves by pixels, and its spans are then counted again. A shift at least as
    // large as the map leaves it unchanged. The function returns 1 when the contents moved.
    if (std::abs(sx) < W && std::abs(sy) < H && lightMap.buffer.data) {
        ShiftGrid(lightMap.buffer.data, W, H, 1, sx, sy);
        RecountLitSpans();
    }
    return 1;
}
