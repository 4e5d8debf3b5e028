// The terrain in the oblique view: each ground pixel lifted by its height / divisor and drawn as
// a vertical run down to where the pixel below it lands, cliff faces below the ground edges.
//
// Every column of a band is drawn from its own terrain column alone (the pixels above, below and
// in it), so the picture does not depend on where the bands are cut.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "army/field/field_state.h"
#include "army/terrain/terrain.h"
#include "army/terrain/terrain_front.h"

namespace {

// Light tables that leave every colour as it is, for a palette without light tables.
const uint16_t* IdentityTable() {
    static const std::vector<uint16_t> table = [] {
        std::vector<uint16_t> t(kColourTableSize);
        for (int i = 0; i < kColourTableSize; ++i)
            t[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
        return t;
    }();
    return table.data();
}

struct LightSet {
    const uint16_t* table[kLightLevels];
    explicit LightSet(const TerrainPalette& palette) {
        for (int m = 0; m < kLightLevels; ++m)
            table[m] = palette.lightTables ? palette.lightTables[m] : IdentityTable();
    }
};

// The lifts of heights by one divisor (integer division toward zero), looked up rather than
// divided for every pixel; heights outside the table are divided.
class LiftTable {
  public:
    static constexpr int kLowest = -1024;
    static constexpr int kHighest = 1023;
    void Prepare(int divisor) {
        if (divisor == divisor_) return;
        divisor_ = divisor;
        for (int h = kLowest; h <= kHighest; ++h)
            lifts_[h - kLowest] = static_cast<int16_t>(h / divisor);
    }
    int operator()(int h) const { return h >= kLowest && h <= kHighest ? lifts_[h - kLowest] : h / divisor_; }

  private:
    int divisor_ = 0;
    int16_t lifts_[kHighest - kLowest + 1] = {};
};

// Each drawing thread keeps its own table, rebuilt only when the divisor changes.
const LiftTable& LiftsFor(int divisor) {
    thread_local LiftTable table;
    table.Prepare(divisor);
    return table;
}

// The light level of light-map column `column` on row `row`, both held inside the map; 0 for an
// empty map.
inline int LightAt(const CByteMap& map, int column, int row) {
    if (!map.buffer.data || map.width <= 0 || map.height <= 0) return 0;
    column = std::clamp(column, 0, map.width - 1);
    row = std::clamp(row, 0, map.height - 1);
    return std::min<int>(map.buffer.data[static_cast<ptrdiff_t>(row) * map.width + column], kLightLevels - 1);
}

// The light map seen from a band: each band column's map column and each band row's map row,
// held inside the map once per band instead of per pixel.
class BandLight {
  public:
    BandLight(const CByteMap& map, int columnOffset, int columns) : columns_(static_cast<size_t>(columns)) {
        if (map.buffer.data && map.width > 0 && map.height > 0) {
            data_ = map.buffer.data;
            width_ = map.width;
            height_ = map.height;
        }
        for (int j = 0; j < columns; ++j)
            columns_[static_cast<size_t>(j)] = data_ ? std::clamp(columnOffset + j, 0, width_ - 1) : 0;
        if (data_ && columnOffset >= 0 && columnOffset + columns <= width_) first_ = columnOffset;
    }
    // The map column of band column 0 when every band column lies inside the map (no clamping
    // needed), else -1.
    int FirstColumn() const { return first_; }
    const uint8_t* Row(int r) const {
        if (!data_) return kDark;
        return data_ + static_cast<ptrdiff_t>(std::clamp(r, 0, height_ - 1)) * width_;
    }
    int Level(const uint8_t* row, int j) const {
        return data_ ? std::min<int>(row[columns_[static_cast<size_t>(j)]], kLightLevels - 1) : 0;
    }

  private:
    static constexpr uint8_t kDark[1] = {0};
    const uint8_t* data_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int first_ = -1;
    std::vector<int> columns_;
};

struct BandContext {
    const CTerrain& t;
    uint16_t* pixels; // the band's top-left pixel on the target
    int stride;       // target pixels per row
    int screenTop;    // screen row of band row 0
    int rows;         // band height
    int terrainY;     // terrain row of band row 0
    const uint16_t* cliff;
    LightSet light;
    const LiftTable& lift;
};

// A cliff face starting at the hole pixel (tx, ty) shown at band row r0: one entry lower per
// row down the face, every second row where the light is low.
void DrawCliffFace(const BandContext& b, int j, int tx, int ty, int r0, int m) {
    if (!b.cliff) return;
    const int minH = std::max<int>(b.t.minHeight, -255);
    const int maxSteps = -1 - minH;
    const int stride = m <= 2 ? 2 : 1;
    const uint16_t* table = b.light.table[m];
    for (int k = 0; k < maxSteps; k += stride) {
        const int y = ty + k;
        if (y >= b.t.height) break;
        const int p = b.t.Heights()[static_cast<ptrdiff_t>(y) * b.t.width + tx];
        if (p >= 0 || p <= minH) break;
        const int row = r0 + k;
        if (row >= b.rows) break;
        if (row < 0) continue;
        const int parity = ((b.screenTop + row + tx) & 1) << 8;
        b.pixels[static_cast<ptrdiff_t>(row) * b.stride + j] = table[b.cliff[254 - k + parity] & 0x7fff];
    }
}

// The rows of the run of a ground pixel at band row r lifted by `lift`, down to the row above
// where the pixel below lands, cut to the band: false when nothing of it shows.
inline bool RunRows(const BandContext& b, int r, int lift, int below, int* from, int* to) {
    if (lift < below) return false;
    *from = std::max(r - lift, 0);
    *to = std::min(r - below, b.rows - 1);
    return *from <= *to;
}

// The run of the ground pixel of column j in `colour`.
inline void DrawRun(const BandContext& b, int j, int r, int lift, int below, uint16_t colour) {
    int from, to;
    if (!RunRows(b, r, lift, below, &from, &to)) return;
    uint16_t* p = b.pixels + static_cast<ptrdiff_t>(from) * b.stride + j;
    for (int row = from; row <= to; ++row, p += b.stride)
        *p = colour;
}

// The end of the stretch of light levels equal to levels[j], from j on (before end).
int SameLevelEnd(const uint8_t* levels, int j, int end) {
    const uint8_t m = levels[j];
    ++j;
#if defined(__SSE2__)
    const __m128i level = _mm_set1_epi8(static_cast<char>(m));
    for (; j + 16 <= end; j += 16) {
        const int differ = ~_mm_movemask_epi8(_mm_cmpeq_epi8(
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + j)), level)) &
                           0xffff;
        if (differ) return j + __builtin_ctz(static_cast<unsigned>(differ));
    }
#endif
    while (j < end && levels[j] == m)
        ++j;
    return j;
}

// The lit colours of one terrain row's columns j0 .. j1 - 1, looked up in one tight pass before
// the runs are drawn, so the table reads (the frame's costliest memory traffic) overlap.
void LightRowColours(const BandContext& b, const BandLight& light, const uint8_t* lrow, const uint16_t* cs,
                     int j0, int j1, uint16_t* out) {
    if (light.FirstColumn() < 0) {
        for (int j = j0; j < j1; ++j)
            out[j] = b.light.table[light.Level(lrow, j)][cs[j] & 0x7fff];
        return;
    }
    // The light map changes level only at the edges of the halos: each stretch of one level
    // reads one table.
    const uint8_t* levels = lrow + light.FirstColumn();
    for (int j = j0; j < j1;) {
        const uint8_t m = levels[j];
        const int end = SameLevelEnd(levels, j, j1);
        const uint16_t* table = b.light.table[std::min<int>(m, kLightLevels - 1)];
        for (; j < end; ++j)
            out[j] = table[cs[j] & 0x7fff];
    }
}

// The band's rows on the target, and one scratch row after them where pixels that do not show
// are written, so that the ground runs need no branch on whether they show.
class BandRows {
  public:
    BandRows(uint16_t* pixels, int stride, int rows, int columns) {
        thread_local std::vector<uint16_t*> starts;
        thread_local std::vector<uint16_t> scratch;
        starts.resize(static_cast<size_t>(rows) + 1);
        if (scratch.size() < static_cast<size_t>(columns) + 8)
            scratch.resize(static_cast<size_t>(columns) + 8);
        for (int i = 0; i < rows; ++i)
            starts[static_cast<size_t>(i)] = pixels + static_cast<ptrdiff_t>(i) * stride;
        starts[static_cast<size_t>(rows)] = scratch.data();
        rows_ = starts.data();
        scratchRow_ = rows;
    }
    uint16_t* Row(int i) const { return rows_[i]; }
    int ScratchRow() const { return scratchRow_; }

  private:
    uint16_t* const* rows_;
    int scratchRow_;
};

#if defined(__SSE2__)
// Division of eight heights by one divisor (1 .. 1023) toward zero with a multiply: for the
// magnitude a <= 2^15 and l = ceil(log2 divisor), a / divisor = a * M >> (15 + l) exactly, with
// M = ceil(2^(15 + l) / divisor), which fits 16 bits.
class Lifts8 {
  public:
    static constexpr int kLimit = 1024;
    explicit Lifts8(int divisor) : one_(divisor == 1) {
        int l = 0;
        while ((1 << l) < divisor)
            ++l;
        const uint32_t m = static_cast<uint32_t>(((uint64_t{1} << (15 + l)) + divisor - 1) / divisor);
        magic_ = _mm_set1_epi16(static_cast<int16_t>(m));
        shift_ = _mm_cvtsi32_si128(l > 0 ? l - 1 : 0);
    }
    __m128i operator()(__m128i h) const {
        if (one_) return h;
        const __m128i sign = _mm_srai_epi16(h, 15);
        const __m128i a = _mm_sub_epi16(_mm_xor_si128(h, sign), sign);
        const __m128i q = _mm_srl_epi16(_mm_mulhi_epu16(a, magic_), shift_);
        return _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
    }

  private:
    bool one_;
    __m128i magic_;
    __m128i shift_;
};

// Each drawing thread keeps the multiplier of the divisor last asked for (finding it divides).
const Lifts8& Lifts8For(int divisor) {
    thread_local int kept = 1;
    thread_local Lifts8 lifts(1);
    if (divisor != kept) {
        lifts = Lifts8(divisor);
        kept = divisor;
    }
    return lifts;
}
#endif

// The ground runs of band row r for columns j0 .. j1 - 1 (heights hs, below them the heights of
// the next terrain row), lifts capped at `cap`. Nearly every run is one or two pixels long (flat
// ground, or a small step up to the pixel below): eight columns at a time get the row of their
// first pixel (the scratch row for a pixel that does not show), eight flat ones at one lift are
// written side by side, and only longer runs are finished one by one.
void DrawGroundRow(const BandContext& b, const BandRows& rows, int r, int cap, const int16_t* hs,
                   const int16_t* below, const uint16_t* colours, int j0, int j1, int divisor) {
    int j = j0;
#if defined(__SSE2__)
    if (divisor < Lifts8::kLimit) {
        const Lifts8& liftOf = Lifts8For(divisor);
        const __m128i vr = _mm_set1_epi16(static_cast<int16_t>(r));
        const __m128i vcap = _mm_set1_epi16(static_cast<int16_t>(cap));
        const __m128i last = _mm_set1_epi16(static_cast<int16_t>(b.rows - 1));
        const __m128i scratch = _mm_set1_epi16(static_cast<int16_t>(rows.ScratchRow()));
        const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), hole = _mm_set1_epi16(-1);
        alignas(16) int16_t first[8], from[8], count[8];
        for (; j + 8 <= j1; j += 8) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hs + j));
            const __m128i lift = _mm_min_epi16(liftOf(t), vcap);
            const __m128i liftBelow = liftOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(below + j)));
            const __m128i top = _mm_max_epi16(_mm_subs_epi16(vr, lift), zero);
            const __m128i bottom = _mm_min_epi16(_mm_subs_epi16(vr, liftBelow), last);
            const __m128i n =
                _mm_and_si128(_mm_adds_epi16(_mm_subs_epi16(bottom, top), one), _mm_cmpgt_epi16(t, hole));
            const __m128i start = _mm_min_epi16(top, last);
            const __m128i row0 = _mm_shuffle_epi32(_mm_shufflelo_epi16(start, 0), 0);
            if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(n, one), _mm_cmpeq_epi16(start, row0))) ==
                0xffff) {
                // Flat ground at one lift: the eight pixels side by side on one row.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.Row(_mm_cvtsi128_si32(start) & 0xffff) + j),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + j)));
                continue;
            }
            const __m128i shows = _mm_cmpgt_epi16(n, zero);
            _mm_store_si128(reinterpret_cast<__m128i*>(first),
                            _mm_or_si128(_mm_and_si128(shows, start), _mm_andnot_si128(shows, scratch)));
            for (int k = 0; k < 8; ++k)
                rows.Row(first[k])[j + k] = colours[j + k];
            int longer = _mm_movemask_epi8(_mm_cmpgt_epi16(n, one)) & 0x5555;
            if (longer) {
                _mm_store_si128(reinterpret_cast<__m128i*>(from), start);
                _mm_store_si128(reinterpret_cast<__m128i*>(count), n);
                for (; longer; longer &= longer - 1) {
                    const int k = __builtin_ctz(static_cast<unsigned>(longer)) / 2;
                    for (int i = 1; i < count[k]; ++i)
                        rows.Row(from[k] + i)[j + k] = colours[j + k];
                }
            }
        }
    }
#endif
    for (; j < j1; ++j)
        if (hs[j] >= 0) DrawRun(b, j, r, std::min(cap, b.lift(hs[j])), b.lift(below[j]), colours[j]);
}

// The first column from j on (before end) whose height is -1, the top of a cliff face; end when
// there is none.
int NextFaceTop(const int16_t* hs, int j, int end) {
#if defined(__SSE2__)
    const __m128i edge = _mm_set1_epi16(-1);
    for (; j + 8 <= end; j += 8) {
        const int mask = _mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hs + j)), edge));
        if (mask) return j + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    }
#endif
    for (; j < end; ++j)
        if (hs[j] == -1) return j;
    return end;
}

inline void KeepLitRow(uint16_t* lit, const uint16_t* colours, int j0, int j1) {
    std::memcpy(lit + j0, colours + j0, static_cast<size_t>(j1 - j0) * sizeof *colours);
}

// Whether any of the n heights at p reaches `need` (0 .. 32767).
bool AnyHeightAtLeast(const int16_t* p, int n, int need) {
    int j = 0;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi16(static_cast<int16_t>(need - 1));
    for (; j + 8 <= n; j += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(v, below))) return true;
    }
#endif
    for (; j < n; ++j)
        if (p[j] >= need) return true;
    return false;
}

} // namespace

void CTerrain::DrawBand(int lightColumnOffset, const SurfaceView& target, const SurfaceView& band,
                        int terrainX, int terrainY, const TerrainPalette& palette, uint16_t* litRows) const {
    if (!target.pixels || band.width <= 0 || band.height <= 0) return;
    DrawBandPixels(lightColumnOffset, target.pixels + static_cast<ptrdiff_t>(band.y) * target.width + band.x,
                   target.width, band.y, band.width, band.height, terrainX, terrainY, palette, litRows,
                   kLitStride);
}

void CTerrain::DrawBandPixels(int lightColumnOffset, uint16_t* pixels, int stride, int screenTop, int columns,
                              int bandRows, int terrainX, int terrainY, const TerrainPalette& palette,
                              uint16_t* litRows, int litStride) const {
    if (!heights_ || !colourMap_ || !pixels || columns <= 0 || bandRows <= 0) return;
    const int divisor = std::max(palette.divisor, 1);
    BandContext b{*this,
                  pixels,
                  stride,
                  screenTop,
                  bandRows,
                  terrainY,
                  palette.cliffColours,
                  LightSet(palette),
                  LiftsFor(divisor)};
    const int H = bandRows;
    // Only the columns over the terrain are drawn.
    const int j0 = std::max(0, -terrainX);
    const int j1 = std::min(columns, width - terrainX);
    if (j0 >= j1) return;

    // 1. Faces of cliffs whose edge lies above the band, from as high as a face can reach.
    const BandLight light(lightMap, lightColumnOffset, columns);
    thread_local std::vector<uint16_t> rowColours;
    if (rowColours.size() < static_cast<size_t>(j1)) rowColours.resize(static_cast<size_t>(j1));
    uint16_t* const colours = rowColours.data();
    const int reach = -16 - std::max<int>(minHeight, -255);
    for (int ty = std::max(terrainY - reach, 0); ty < std::min(terrainY, height); ++ty) {
        const int16_t* hs = heights_ + static_cast<ptrdiff_t>(ty) * width + terrainX;
        const uint8_t* lrow = light.Row(0);
        for (int j = NextFaceTop(hs, j0, j1); j < j1; j = NextFaceTop(hs, j + 1, j1))
            DrawCliffFace(b, j, terrainX + j, ty, ty - terrainY, light.Level(lrow, j));
    }

    // 2. The band's rows: ground runs lifted at most to the band's top, and faces.
    const BandRows rows(b.pixels, b.stride, H, j1);
    for (int r = 0; r < H - 3; ++r) {
        const int ty = terrainY + r;
        if (ty < 0) continue;
        if (ty >= height) break;
        const int16_t* hs = heights_ + static_cast<ptrdiff_t>(ty) * width + terrainX;
        const uint16_t* cs = colourMap_ + static_cast<ptrdiff_t>(ty) * width + terrainX;
        const uint8_t* lrow = light.Row(r);
        LightRowColours(b, light, lrow, cs, j0, j1, colours);
        if (litRows) KeepLitRow(litRows + static_cast<ptrdiff_t>(r) * litStride, colours, j0, j1);
        DrawGroundRow(b, rows, r, r, hs, ty + 1 < height ? hs + width : hs, colours, j0, j1, divisor);
        for (int j = NextFaceTop(hs, j0, j1); j < j1; j = NextFaceTop(hs, j + 1, j1))
            DrawCliffFace(b, j, terrainX + j, ty, r, light.Level(lrow, j));
    }

    // 3. The last three rows and the rows below whose ground can still be lifted into the band.
    const int last = H - 1 + 255 / divisor + 1;
    for (int r = std::max(H - 3, 0); r <= last; ++r) {
        const int ty = terrainY + r;
        if (ty < 0) continue;
        if (ty >= height) break;
        const int16_t* hs = heights_ + static_cast<ptrdiff_t>(ty) * width + terrainX;
        const int16_t* below = ty + 1 < height ? hs + width : hs;
        const uint16_t* cs = colourMap_ + static_cast<ptrdiff_t>(ty) * width + terrainX;
        if (r < H) {
            LightRowColours(b, light, light.Row(r), cs, j0, j1, colours);
            if (litRows) KeepLitRow(litRows + static_cast<ptrdiff_t>(r) * litStride, colours, j0, j1);
            DrawGroundRow(b, rows, r, INT16_MAX, hs, below, colours, j0, j1, divisor);
            continue;
        }
        // Below the band only ground lifted past its bottom shows: lift r - H + 1 or more.
        const int need = (r - H + 1) * divisor;
        if (need > INT16_MAX) break;
        if (!AnyHeightAtLeast(hs + j0, j1 - j0, need)) continue;
        const uint8_t* lrow = light.Row(r);
        for (int j = j0; j < j1; ++j) {
            const int t = hs[j];
            if (t >= need)
                DrawRun(b, j, r, b.lift(t), b.lift(below[j]),
                        b.light.table[light.Level(lrow, j)][cs[j] & 0x7fff]);
        }
    }
}

int CTerrain::SampleLight(int x, int y) const {
    const int vx = x - fieldCamera.x, vy = y - fieldCamera.y;
    const int sum = LightAt(lightMap, vx, vy) + LightAt(lightMap, vx + 1, vy) +
                    LightAt(lightMap, vx - 1, vy) + LightAt(lightMap, vx, vy - 1) +
                    LightAt(lightMap, vx, vy + 1);
    return (sum + 2) / 5;
}

namespace {

// The terrain in front of a sprite written straight onto the target.
struct TargetRows {
    uint16_t* pixels;
    ptrdiff_t stride;
    uint16_t* At(int y, int x) const { return pixels + y * stride + x; }
    ptrdiff_t Stride() const { return stride; }
    void Mark(int, int, uint32_t) const {}
};

// The same into a block of its own, each pixel written marked.
struct BlockRows {
    FrontBlock& block;
    uint16_t* At(int y, int x) const {
        return block.colours.data() + static_cast<ptrdiff_t>(y - block.y0) * FrontBlock::kWidth +
               (x - block.x0);
    }
    static ptrdiff_t Stride() { return FrontBlock::kWidth; }
    // Pixels x .. x + 7 of row y, bit k for x + k.
    void Mark(int y, int x, uint32_t bits) const {
        block.masks[static_cast<size_t>(y - block.y0)] |= uint64_t{bits} << (x - block.x0);
        block.lo = std::min(block.lo, y);
        block.hi = std::max(block.hi, y);
    }
};

// Whether anything of the block can show: the threshold is within reach and the feet are low
// enough; c0 .. c1 - 1 the block's columns inside the clip and over the terrain.
bool FrontColumns(const CTerrain& t, const SurfaceView& box, const SurfaceView& clip, int terrainX,
                  int columns, int threshold, int divisor, int* c0, int* c1) {
    if (!t.Heights() || !t.ColourMap() || divisor <= 0) return false;
    if (threshold > 256 / divisor - 8 || box.y - clip.y < threshold) return false;
    *c0 = std::max({0, clip.x - box.x, -terrainX});
    *c1 = std::min({columns, clip.x + clip.width - box.x, t.width - terrainX});
    return *c0 < *c1;
}

template <class Sink>
void DrawInFront(const Sink& sink, const SurfaceView& box, const SurfaceView& clip, int terrainX,
                 int terrainY, int c0, int c1, int rows, int threshold, int divisor,
                 const uint16_t* litRows) {
    const CTerrain& t = terrain;
    const LightSet light(t.jobPalette);
    const LiftTable& lift = LiftsFor(divisor);
    const int top = clip.y, bottom = clip.y + clip.height - 1;
#if defined(__SSE2__)
    constexpr int kSmall = 1 << 13;
    constexpr int kAhead = 4;
    const bool vectorRows = divisor < Lifts8::kLimit && box.y > -kSmall && box.y + rows < kSmall &&
                            top > -kSmall && bottom < kSmall;
    const __m128i clipTop = _mm_set1_epi16(static_cast<int16_t>(vectorRows ? top : 0));
    const __m128i clipBottom = _mm_set1_epi16(static_cast<int16_t>(vectorRows ? bottom : 0));
#endif
    for (int i = 0; i < rows; ++i) {
        const int ty = terrainY + i;
        if (ty < 0) continue;
        if (ty >= t.height) break;
        // Ground lifted by k = h / divisor stands in front when k - i >= threshold, that is when
        // h reaches `need`; columns with no such height are passed over without dividing.
        const int lowest = threshold + i;
        const int need = lowest > 0 ? lowest * divisor : 0;
        if (need > INT16_MAX) break; // deeper rows need more still
        const int16_t* hs = t.Heights() + static_cast<ptrdiff_t>(ty) * t.width + terrainX;
        const int16_t* below = ty + 1 < t.height ? hs + t.width : hs;
#if defined(__SSE2__)
        // The rows lie a whole terrain row apart: the heights a few rows on are fetched early.
        if (ty + kAhead < t.height) {
            const int16_t* ahead = hs + kAhead * static_cast<ptrdiff_t>(t.width);
            _mm_prefetch(reinterpret_cast<const char*>(ahead + c0), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(ahead + c1 - 1), _MM_HINT_T0);
        }
#endif
        const uint16_t* cs = t.ColourMap() + static_cast<ptrdiff_t>(ty) * t.width + terrainX;
        // The row's lit colours from the frame's band drawing, by field-window column.
        const int windowRow = ty - fieldCamera.y, windowX = terrainX - fieldCamera.x;
        const uint16_t* lit = litRows && windowRow >= 0 && windowRow < kFieldViewHeight
                                  ? litRows + static_cast<ptrdiff_t>(windowRow) * kFieldViewWidth
                                  : nullptr;
        // Column j's run: rows box top + i - k down, one for each lift k above `stop`, kept
        // inside the clip.
        auto ColourAt = [&](int j) {
            return lit && windowX + j >= 0 && windowX + j < kFieldViewWidth
                       ? lit[windowX + j]
                       : light.table[LightAt(t.lightMap, windowX + j, windowRow)][cs[j] & 0x7fff];
        };
        auto drawColumn = [&](int j, int k, int stop) {
            const int first = box.y + i - k;
            const int from = std::max(first, top), to = std::min(first + (k - stop) - 1, bottom);
            if (from > to) return;
            const uint16_t colour = ColourAt(j);
            uint16_t* p = sink.At(from, box.x + j);
            for (int row = from; row <= to; ++row, p += sink.Stride()) {
                *p = colour;
                sink.Mark(row, box.x + j, 1);
            }
        };
        int j = c0;
#if defined(__SSE2__)
        // Eight columns at a time: the lifts of the columns tall enough, and of the pixels below
        // them, divided side by side, and the rows of their runs; the runs are then written a
        // screen row at a time across the eight columns, one cache line a row instead of one a
        // pixel. (Rows below the clip's top and above its bottom saturate safely in 16 bits:
        // screen coordinates are far inside that range.)
        if (vectorRows) {
            const Lifts8& liftOf = Lifts8For(divisor);
            const __m128i tooLow = _mm_set1_epi16(static_cast<int16_t>(need - 1));
            const __m128i one = _mm_set1_epi16(1);
            const __m128i feet = _mm_set1_epi16(static_cast<int16_t>(box.y + i));
            alignas(16) int16_t froms[8], tos[8];
            alignas(16) uint16_t colours[8];
            for (; j + 8 <= c1; j += 8) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hs + j));
                const __m128i tall = _mm_cmpgt_epi16(v, tooLow);
                if (!_mm_movemask_epi8(tall)) continue;
                const __m128i k = liftOf(v);
                const __m128i under = liftOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(below + j)));
                const __m128i stop = _mm_max_epi16(_mm_subs_epi16(under, one), one);
                // Rows feet - k down to feet - stop - 1, inside the clip.
                const __m128i from = _mm_max_epi16(_mm_subs_epi16(feet, k), clipTop);
                const __m128i to = _mm_min_epi16(_mm_subs_epi16(_mm_subs_epi16(feet, stop), one), clipBottom);
                const __m128i runs = _mm_andnot_si128(_mm_cmpgt_epi16(from, to),
                                                      _mm_and_si128(tall, _mm_cmpgt_epi16(k, stop)));
                int shown = _mm_movemask_epi8(runs) & 0x5555;
                if (!shown) continue;
                __m128i colour;
                if (lit && windowX + j >= 0 && windowX + j + 8 <= kFieldViewWidth) {
                    colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lit + windowX + j));
                } else {
                    for (int m = shown; m; m &= m - 1)
                        colours[__builtin_ctz(static_cast<unsigned>(m)) / 2] =
                            ColourAt(j + __builtin_ctz(static_cast<unsigned>(m)) / 2);
                    colour = _mm_load_si128(reinterpret_cast<const __m128i*>(colours));
                }
                _mm_store_si128(reinterpret_cast<__m128i*>(froms), from);
                _mm_store_si128(reinterpret_cast<__m128i*>(tos), to);
                int y0 = INT32_MAX, y1 = INT32_MIN;
                for (; shown; shown &= shown - 1) {
                    const int n = __builtin_ctz(static_cast<unsigned>(shown)) / 2;
                    y0 = std::min<int>(y0, froms[n]);
                    y1 = std::max<int>(y1, tos[n]);
                }
                uint16_t* p = sink.At(y0, box.x + j);
                for (int y = y0; y <= y1; ++y, p += sink.Stride()) {
                    const __m128i row = _mm_set1_epi16(static_cast<int16_t>(y));
                    const __m128i in = _mm_andnot_si128(
                        _mm_or_si128(_mm_cmpgt_epi16(from, row), _mm_cmpgt_epi16(row, to)), runs);
                    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                                     _mm_or_si128(_mm_and_si128(in, colour), _mm_andnot_si128(in, old)));
                    sink.Mark(
                        y, box.x + j,
                        static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(in, _mm_setzero_si128()))) &
                            0xffu);
                }
            }
        }
#endif
        for (; j < c1; ++j) {
            const int h = hs[j];
            if (h < need) continue;
            const int k = lift(h);
            const int stop = std::max(1, lift(below[j]) - 1);
            if (k > stop) drawColumn(j, k, stop);
        }
    }
}

} // namespace

void DrawTerrainInFront(const SurfaceView& target, const SurfaceView& box, const SurfaceView& clip,
                        int terrainX, int terrainY, int columns, int rows, int threshold, int divisor,
                        const uint16_t* litRows) {
    int c0, c1;
    if (!target.pixels || !FrontColumns(terrain, box, clip, terrainX, columns, threshold, divisor, &c0, &c1))
        return;
    DrawInFront(TargetRows{target.pixels, target.width}, box, clip, terrainX, terrainY, c0, c1, rows,
                threshold, divisor, litRows);
}

bool DrawTerrainInFrontBlock(FrontBlock& block, const SurfaceView& box, const SurfaceView& clip, int terrainX,
                             int terrainY, int columns, int rows, int threshold, int divisor,
                             const uint16_t* litRows) {
    block.lo = INT32_MAX;
    block.hi = INT32_MIN;
    block.column0 = block.column1 = 0;
    int c0, c1;
    if (!FrontColumns(terrain, box, clip, terrainX, columns, threshold, divisor, &c0, &c1)) return true;
    if (c1 - c0 > FrontBlock::kWidth) return false;
    block.column0 = terrainX + c0;
    block.column1 = terrainX + c1;
    // A run ends two rows above the block row it stands on at the lowest, and starts at most the
    // lift of the tallest height above the block's top.
    const int y0 = std::max(clip.y, box.y - INT16_MAX / divisor);
    const int y1 = std::min(clip.y + clip.height - 1, box.y + rows - 3);
    if (y1 < y0) return true;
    if (y1 - y0 + 1 > FrontBlock::kMostRows) return false;
    block.x0 = box.x + c0;
    block.y0 = y0;
    const size_t count = static_cast<size_t>(y1 - y0 + 1);
    if (block.masks.size() < count) {
        block.masks.resize(count, 0);
        block.colours.resize(count * FrontBlock::kWidth);
    }
    DrawInFront(BlockRows{block}, box, clip, terrainX, terrainY, c0, c1, rows, threshold, divisor, litRows);
    return true;
}
