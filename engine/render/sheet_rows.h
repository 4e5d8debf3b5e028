// The one walk over the run-length rows of the image sheets.
//
// A stored row holds a u16 skip from the row start, then groups of a u16 run length n, n
// pixels and a u16 skip; the pixels are one palette index byte each in ".v12" sheets and one
// u16 colour each in ".vha" sheets. A row ends as soon as its position reaches the width, so
// a run that ends there needs no skip after it.
//
// The loaders check every row with this walk bounded by the row's bytes; the drawers, the
// palette cache and the glyph index then walk the checked rows unbounded, and the per-run
// operation is a template argument, so every reader agrees on the format and no pixel pays
// for a call or a bound test.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/render/sheet_bytes.h"

// Rows the loader has checked: every field lies inside the row.
struct RowUnbounded {
    static constexpr bool Holds(const uint8_t*, size_t) { return true; }
};

// Rows straight from a file: every field is checked against the end of the row's bytes.
struct RowBounded {
    const uint8_t* end;
    bool Holds(const uint8_t* p, size_t n) const { return static_cast<size_t>(end - p) >= n; }
};

// Walks from the run-length field at p, whose run starts at column col, until the column
// reaches stop: run(column, pixels, n) gets every run of at least one pixel whole. Returns
// the byte after the last field read, or null when a field would pass the limit; col is left
// where the walk stopped (past stop when the last skip or run overshoots it).
template <size_t PixelBytes, class Byte, class Limit, class Run>
inline Byte* WalkRunsFrom(Byte* p, int& col, int stop, const Limit& limit, Run&& run) {
    while (col < stop) {
        if (!limit.Holds(p, 2)) return nullptr;
        const int n = SheetU16(p);
        p += 2;
        if (!limit.Holds(p, static_cast<size_t>(n) * PixelBytes)) return nullptr;
        if (n > 0) run(col, p, n);
        p += static_cast<size_t>(n) * PixelBytes;
        col += n;
        if (col >= stop) break;
        if (!limit.Holds(p, 2)) return nullptr;
        col += SheetU16(p);
        p += 2;
    }
    return p;
}

// A whole row from its first skip at p; the same results as WalkRunsFrom.
template <size_t PixelBytes, class Byte, class Limit, class Run>
inline Byte* WalkRow(Byte* p, int& col, int width, const Limit& limit, Run&& run) {
    if (!limit.Holds(p, 2)) return nullptr;
    col = SheetU16(p);
    return WalkRunsFrom<PixelBytes>(p + 2, col, width, limit, run);
}

// The visible columns [c0, c1) of a checked row, from the run-length field at p whose run
// starts at column col: run(column, pixels, n) gets the visible piece of every run that
// reaches into them. The walk ends at c1.
template <size_t PixelBytes, class Run>
inline void WalkRunsClipped(const uint8_t* p, int col, int c0, int c1, Run&& run) {
    WalkRunsFrom<PixelBytes>(p, col, c1, RowUnbounded{}, [&](int at, const uint8_t* pixels, int n) {
        if (at + n <= c0) return;
        // at < c1 while the walk goes on, so the piece is never empty.
        const int a = std::max(at, c0);
        run(a, pixels + static_cast<size_t>(a - at) * PixelBytes, std::min(at + n, c1) - a);
    });
}

// The same from the row's first skip at p.
template <size_t PixelBytes, class Run>
inline void WalkRowClipped(const uint8_t* p, int c0, int c1, Run&& run) {
    WalkRunsClipped<PixelBytes>(p + 2, SheetU16(p), c0, c1, run);
}
