// The terrain in front of each unit's feet, kept from one frame to the next.
//
// What a redraw reads is its key (the block, the threshold, the divisor and the clip), the camera,
// the light tables, and the heights, colours and light levels of its terrain columns. The terrain
// picture compares all but the key between frames for the whole window; a kept redraw is written
// again only when its key is the same, it was made or reused the frame just before, and the
// picture vouches for everything else it read.
#include "army/terrain/terrain_front.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "army/field/field_state.h"
#include "army/terrain/terrain.h"

CTerrainInFront terrainInFront;

void CTerrainInFront::Draw(int slot, const SurfaceView& target, const SurfaceView& box,
                           const SurfaceView& clip, int terrainX, int terrainY, int columns, int rows,
                           int threshold, int divisor, const uint16_t* litRows) {
    const CTerrain& t = terrain;
    const bool keepable = enabled && litRows && target.pixels && slot >= 0 && slot <= 0xffff;
    if (!keepable) {
        if (slot >= 0 && static_cast<size_t>(slot) < entries_.size()) {
            Entry& e = entries_[static_cast<size_t>(slot)];
            e.seen = e.kept = e.reused = false;
        }
        DrawTerrainInFront(target, box, clip, terrainX, terrainY, columns, rows, threshold, divisor, litRows);
        return;
    }
    if (entries_.size() <= static_cast<size_t>(slot)) entries_.resize(static_cast<size_t>(slot) + 1);
    Entry& e = entries_[static_cast<size_t>(slot)];
    const Key key{box.x,     box.y,   terrainX, terrainY, columns,    rows,
                  threshold, divisor, clip.x,   clip.y,   clip.width, clip.height};
    const uint32_t frame = t.picture.Frame();
    // The terrain rows read: the block's, and the one below its last for the lift of the ground
    // there.
    const int row0 = std::max(terrainY, 0), row1 = std::min(terrainY + rows + 1, t.height);
    // A redraw that read no column has nothing of the terrain to compare.
    const int shift = e.column0 < e.column1 ? fieldCamera.x : e.column0;
    const bool still = e.seen && e.frame + 1 == frame && e.key == key;
    e.reused =
        still && e.kept &&
        t.picture.Unchanged(fieldCamera.x, fieldCamera.y, e.column0 - shift, e.column1 - shift, row0, row1);
    if (e.reused) {
        e.frame = frame;
        ++reused;
        WriteFrontRows(target, e.x0, e.y0, e.width, e.masks.data(), static_cast<int>(e.masks.size()),
                       e.colours.data());
        return;
    }
    e.kept = false;
    e.seen = true;
    e.frame = frame;
    e.key = key;
    ++drawn;
    // A unit that moved since the frame before is likely to move on: its redraw is kept only once
    // it has stood still for a frame, and otherwise costs no more than drawing it.
    if (!still || !DrawTerrainInFrontBlock(block_, box, clip, terrainX, terrainY, columns, rows, threshold,
                                           divisor, litRows)) {
        DrawTerrainInFront(target, box, clip, terrainX, terrainY, columns, rows, threshold, divisor, litRows);
        return;
    }
    const int count = block_.lo <= block_.hi ? block_.hi - block_.lo + 1 : 0;
    e.kept = true;
    e.x0 = block_.x0;
    e.y0 = block_.lo;
    e.width = block_.column1 - block_.column0;
    e.column0 = block_.column0;
    e.column1 = block_.column1;
    e.masks.resize(static_cast<size_t>(count));
    e.colours.resize(static_cast<size_t>(count) * static_cast<size_t>(e.width));
    for (int r = 0; r < count; ++r) {
        const size_t from = static_cast<size_t>(block_.lo - block_.y0 + r);
        e.masks[static_cast<size_t>(r)] = block_.masks[from];
        block_.masks[from] = 0;
        std::memcpy(e.colours.data() + static_cast<size_t>(r) * static_cast<size_t>(e.width),
                    block_.colours.data() + from * FrontBlock::kWidth, static_cast<size_t>(e.width) * 2);
    }
    WriteFrontRows(target, e.x0, e.y0, e.width, e.masks.data(), count, e.colours.data());
}

void WriteFrontRows(const SurfaceView& target, int x0, int y0, int width, const uint64_t* masks, int count,
                    const uint16_t* colours) {
#if defined(__SSE2__)
    const __m128i lane = _mm_set_epi16(128, 64, 32, 16, 8, 4, 2, 1);
#endif
    for (int r = 0; r < count; ++r) {
        const uint64_t m = masks[r];
        if (!m) continue;
        uint16_t* p = target.pixels + static_cast<ptrdiff_t>(y0 + r) * target.width + x0;
        const uint16_t* c = colours + static_cast<ptrdiff_t>(r) * width;
        int j = 0;
#if defined(__SSE2__)
        for (; j + 8 <= width; j += 8) {
            const uint32_t bits = static_cast<uint32_t>(m >> j) & 0xffu;
            if (!bits) continue;
            const __m128i in =
                _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(static_cast<int16_t>(bits)), lane), lane);
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
            const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + j));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + j),
                             _mm_or_si128(_mm_and_si128(in, now), _mm_andnot_si128(in, old)));
        }
#endif
        for (; j < width; ++j)
            if ((m >> j) & 1) p[j] = c[j];
    }
}
