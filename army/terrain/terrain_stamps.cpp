// The terrain record and the height stamps the generator and the craters build the field from.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "army/terrain/terrain.h"
#include "engine/app/image_globals.h"

// The one terrain record that the global terrain functions and the span callbacks work on, unless
// a job names another one.
CTerrain terrain;

// Hands the generator's own Next draw to RangeOfDraw, so a range draw moves this generator's state
// and no other.
int32_t TerrainRng::Range(int32_t a, int32_t b) {
    return RangeOfDraw(a, b, [this] { return Next(); });
}

CTerrain::~CTerrain() {
    // The workers read the maps: they end before anything they read goes.
    StopWorkers();
    // Release then frees the maps unless they are borrowed, and it moves both versions.
    Release();
}

namespace {

// Versions come from one counter, so no two changes of any two terrains share one.
std::atomic<uint64_t> lastMapVersion{0};

// Adds one before returning, so the first version handed out is 1 and a version of 0 is never
// given. Relaxed order is enough here because only uniqueness matters; each store of a version
// does its own release.
uint64_t NextMapVersion() {
    return lastMapVersion.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

// Gives both maps new versions at once, so anything keyed on an older version treats heights and
// colours as changed after Create or Release.
void CTerrain::MapsReplaced() {
    heightsVersion_.store(NextMapVersion(), std::memory_order_release);
    coloursVersion_.store(NextMapVersion(), std::memory_order_release);
}

// Counts this handle as an open write for as long as it lives; the destructor undoes the count.
CTerrain::MapWrite::MapWrite(CTerrain& t) : t_(t) {
    t_.openWrites_.fetch_add(1, std::memory_order_acq_rel);
}

CTerrain::MapWrite::~MapWrite() {
    // The versions move before the handle stops counting, so a reader that sees no handle open
    // sees the versions of everything written through this one.
    if (heights_) t_.heightsVersion_.store(NextMapVersion(), std::memory_order_release);
    if (colours_) t_.coloursVersion_.store(NextMapVersion(), std::memory_order_release);
    t_.openWrites_.fetch_sub(1, std::memory_order_acq_rel);
}

// Asking for the heights marks them written, so the destructor gives them a new version even if
// nothing was changed.
int16_t* CTerrain::MapWrite::Heights() {
    heights_ = true;
    return t_.heights_;
}

uint16_t* CTerrain::MapWrite::Colours() {
    colours_ = true;
    return t_.colourMap_;
}

// Does not mark anything, so writes through this pointer move no version.
uint8_t* CTerrain::MapWrite::Kinds() {
    return t_.kindMap_; // read by the colouring only, never kept
}

SurfaceView CTerrain::MapWrite::ColourView() {
    // The stride is width * 2 because each colour pixel is 16 bits wide.
    return SurfaceView{Colours(), 0, 0, t_.width, t_.height, t_.width * 2};
}

// Returns 0 on success and -1 on bad sizes or a failed allocation. The old maps go first, so a
// failure leaves the terrain empty, with zero sizes and null maps.
int CTerrain::Create(int w, int h) {
    Release();
    if (w <= 0 || h <= 0) return -1;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    auto* hs = reinterpret_cast<int16_t*>(AllocateBlock(count * sizeof(int16_t), true));
    auto* cs = reinterpret_cast<uint16_t*>(AllocateBlock(count * sizeof(uint16_t), true));
    auto* ks = AllocateBlock(count, true);
    // Frees whatever blocks were obtained, so a partial allocation keeps nothing.
    if (!hs || !cs || !ks) {
        FreeBlock(reinterpret_cast<uint8_t*>(hs));
        FreeBlock(reinterpret_cast<uint8_t*>(cs));
        FreeBlock(ks);
        return -1;
    }
    heights_ = hs;
    colourMap_ = cs;
    kindMap_ = ks;
    // The new maps are owned here, so a later Release frees them.
    flags &= static_cast<uint8_t>(~kBorrowedMaps);
    width = w;
    height = h;
    cellCount = w * h;
    // The clip starts as the whole terrain.
    clipRect = {0, 0, w, h};
    MapsReplaced();
    return 0;
}

void CTerrain::Release() {
    // Borrowed maps are only dropped, never freed.
    if (!(flags & kBorrowedMaps)) {
        FreeBlock(reinterpret_cast<uint8_t*>(heights_));
        FreeBlock(reinterpret_cast<uint8_t*>(colourMap_));
        FreeBlock(kindMap_);
    }
    heights_ = nullptr;
    colourMap_ = nullptr;
    kindMap_ = nullptr;
    width = height = cellCount = 0;
    MapsReplaced();
}

namespace {

// Cuts a rectangle to both the terrain and its clip rectangle; false when nothing is left.
bool ClipToTerrain(const CTerrain& t, int& left, int& top, int& right, int& bottom) {
    // Example: on a 100x80 terrain with clip {10, 10, 50, 50}, a rectangle spanning columns -5..20
    // becomes 10..20, and right is held to min(20, 59, 99).
    left = std::max({left, t.clipRect.x, 0});
    top = std::max({top, t.clipRect.y, 0});
    right = std::min({right, t.clipRect.x + t.clipRect.width - 1, t.width - 1});
    bottom = std::min({bottom, t.clipRect.y + t.clipRect.height - 1, t.height - 1});
    return left <= right && top <= bottom;
}

// Clamps v to [lo, hi] before narrowing, so a sum past the int16 range cannot wrap.
inline int16_t HoldHeight(int v, int lo, int hi) {
    return static_cast<int16_t>(v < lo ? lo : (v > hi ? hi : v));
}

// The tent profile shared by the ridge rows, the height spans and the kind patches: the amount
// starts at step and grows by step every period + 1 pixels up to the middle column of the
// uncut span, then shrinks the same way. fn(x, amount) is called for each column of the span cut
// to [left, right].
template <class Fn> void WalkTent(int x0, int x1, int left, int right, int step, int period, Fn fn) {
    // Example with x0 = 0, x1 = 6, step 2 and period 1: middle is 3 and the amounts are 2, 4, 4,
    // 6, 6, 4, 4. The counting starts at the first kept column, so that column always gets step.
    const int lo = std::min(x0, x1);
    const int hi = std::max(x0, x1);
    const int middle = lo + (hi - lo) / 2;
    int amount = step;
    int increment = step;
    int counter = 0;
    const int from = std::max(lo, left);
    const int to = std::min(hi, right);
    for (int x = from; x <= to; ++x) {
        fn(x, amount);
        if (x == middle) increment = -increment;
        if (counter == 0) {
            amount += increment;
            counter = period;
        } else {
            --counter;
        }
    }
}

} // namespace

// Centres the w by h rectangle on (cx, cy): with w = 4 and cx = 10 it covers columns 8..11. Each
// kept cell gets rng.Mod(3) - 1 added and is then held to [minHeight, maxHeight].
void CTerrain::RoughenRect(TerrainRng& rng, int cx, int cy, int w, int h) {
    int left = cx - w / 2, top = cy - h / 2;
    int right = left + w - 1, bottom = top + h - 1;
    if (!heights_ || !ClipToTerrain(*this, left, top, right, bottom)) return;
    // The handle lives to the end of the call, so the heights version moves once, after every row
    // is written.
    auto maps = WriteMaps();
    for (int y = top; y <= bottom; ++y) {
        int16_t* row = maps.Heights() + static_cast<ptrdiff_t>(y) * width;
        for (int x = left; x <= right; ++x)
            row[x] = HoldHeight(row[x] + rng.Mod(3) - 1, minHeight, maxHeight);
    }
}

// Adds step to a shrinking, drifting rectangle again and again, so the middle gets the most passes
// and builds a stepped hill. A cell that reaches maxHeight or minHeight bounces back by rng.Mod(5)
// instead of staying flat at the limit.
void CTerrain::RaiseHill(TerrainRng& rng, int cx, int cy, int w, int h, int step, int shrink) {
    if (!heights_) return;
    shrink = std::max(shrink, 1); // the loop ends only when the rectangle shrinks
    const int lo = minHeight, hi = maxHeight;
    auto maps = WriteMaps();
    int16_t* const hs = maps.Heights();
    while (w > 2 || h > 2) {
        int left = cx - w / 2, top = cy - h / 2;
        int right = left + w - 1, bottom = top + h - 1;
        // A rectangle that falls wholly outside the clip is skipped, but it still shrinks and
        // drifts, so it may come back into view.
        if (ClipToTerrain(*this, left, top, right, bottom)) {
            for (int y = top; y <= bottom; ++y) {
                int16_t* row = hs + static_cast<ptrdiff_t>(y) * width;
                for (int x = left; x <= right; ++x) {
                    int v = row[x] + step;
                    if (v >= hi)
                        v = hi - rng.Mod(5);
                    else if (v <= lo)
                        v = lo + rng.Mod(5);
                    row[x] = static_cast<int16_t>(v);
                }
            }
        }
        // Each side shrinks by shrink * 2 times rng.Mod(3), so a pass can leave it the same size.
        // The loop ends once both sides reach 2 or less, and each side is floored at 1.
        const int dw = shrink * 2 * rng.Mod(3);
        const int dh = shrink * 2 * rng.Mod(3);
        const int dx = rng.Mod(3) - 1;
        const int dy = rng.Mod(3) - 1;
        w = std::max(w - dw, 1);
        h = std::max(h - dh, 1);
        cx += dx;
        cy += dy;
    }
}

// Adds a tent of heights along row y from x0 to x1, held to the height limits. A row outside the
// clip or the terrain changes nothing.
void CTerrain::AddRidgeRow(int x0, int y, int x1, int step, int period) {
    if (!heights_ || y < std::max(clipRect.y, 0) || y >= std::min(clipRect.y + clipRect.height, height))
        return;
    auto maps = WriteMaps();
    int16_t* row = maps.Heights() + static_cast<ptrdiff_t>(y) * width;
    const int lo = minHeight, hi = maxHeight;
    const int left = std::max(clipRect.x, 0);
    const int right = std::min(clipRect.x + clipRect.width, width) - 1;
    WalkTent(x0, x1, left, right, step, period,
             [&](int x, int amount) { row[x] = HoldHeight(row[x] + amount, lo, hi); });
}

// Builds a rough lens of ridge rows. The half-width e starts from rng.Range(2, 3), grows by
// rng.Mod(3) per row in the top half and shrinks the same way in the bottom half. Each row's ends
// jitter around middle ± e.
void CTerrain::RaiseMound(TerrainRng& rng, int cx, int cy, int size, int step, int period) {
    int left = cx - size / 2, top = cy - size / 2;
    int right = left + size - 1, bottom = top + size - 1;
    if (!heights_ || !ClipToTerrain(*this, left, top, right, bottom)) return;
    // The rows are counted from the clipped rectangle, so a mound cut at the top starts its
    // widening at the first visible row.
    const int rows = bottom - top + 1;
    const int middle = left + (right - left + 1) / 2;
    int e = rng.Range(2, 3);
    for (int i = 0; i < rows; ++i) {
        const int a = middle - e - 1 + rng.Mod(3);
        const int b = middle + e - 1 + rng.Mod(3);
        AddRidgeRow(a, top + i, b, step, period);
        if (i < rows / 2)
            e += rng.Mod(3);
        else
            e -= rng.Mod(3);
    }
}

// Makes four passes with the size growing by one: a mound 16 wider than s, then roughening of s by
// s. The second pass also raises a hill, with the period passed as its shrink.
void CTerrain::RaiseMountain(TerrainRng& rng, int cx, int cy, int size, int step, int period) {
    for (int i = 0; i < 4; ++i) {
        const int s = size + i;
        RaiseMound(rng, cx, cy, s + 16, step, period);
        RoughenRect(rng, cx, cy, s, s);
        if (i == 1) RaiseHill(rng, cx, cy, s + 2, s, step, period);
    }
}

// Sinks the border with hills of step -1. Example: width 640 gives 32 pairs along the top and
// bottom, at x = 20..640 and y = 30 and height - 30.
void CTerrain::SinkEdges(TerrainRng& rng) {
    const int16_t kept = minHeight;
    // Lowering the floor lets those hills take cells below zero, and the span stamps and the
    // colouring skip such cells. The old floor is restored afterwards, so cells already below it
    // stay there.
    minHeight = -255;
    for (int i = 0; i < width / 20; ++i) {
        int w = rng.Mod(61) + 90;
        int h = rng.Mod(61) + 90;
        RaiseHill(rng, 20 * i + 20, 30, w, h, -1, 1);
        w = rng.Mod(61) + 90;
        h = rng.Mod(61) + 90;
        RaiseHill(rng, 20 * i + 20, height - 30, w, h, -1, 1);
    }
    // The left and right rows start at y = 40 and run one fewer than height / 20, at x = 30 and
    // width - 30.
    for (int k = 0; k < height / 20 - 1; ++k) {
        const int y = 40 + 20 * k;
        int w = rng.Mod(61) + 90;
        int h = rng.Mod(61) + 90;
        RaiseHill(rng, 30, y, w, h, -1, 1);
        w = rng.Mod(61) + 90;
        h = rng.Mod(61) + 90;
        RaiseHill(rng, width - 30, y, w, h, -1, 1);
    }
    minHeight = kept;
}

// Only cells already inside [lo, hi] move, each by rng.Range(-amount, amount). Every other cell
// keeps its height and costs no draw.
void CTerrain::JitterHeights(TerrainRng& rng, int lo, int hi, int amount) {
    if (!heights_) return;
    auto maps = WriteMaps();
    int16_t* const hs = maps.Heights();
    for (int i = 0; i < cellCount; ++i) {
        const int v = hs[i];
        if (v >= lo && v <= hi) hs[i] = static_cast<int16_t>(v + rng.Range(-amount, amount));
    }
}

// ---- Ellipse spans ----

namespace {
// True when the terrain has heights and row y lies inside both the clip and the terrain.
inline bool SpanRow(const CTerrain& t, int y) {
    return t.Heights() && y >= std::max(t.clipRect.y, 0) &&
           y < std::min(t.clipRect.y + t.clipRect.height, t.height);
}
inline int SpanLeft(const CTerrain& t) {
    return std::max(t.clipRect.x, 0);
}
// Inclusive: this is the last usable column.
inline int SpanRight(const CTerrain& t) {
    return std::min(t.clipRect.x + t.clipRect.width, t.width) - 1;
}
} // namespace

// Adds the job's tent to one row. Cells with negative heights, such as the sunk border, are left
// as they are.
void AddHeightSpan(const TerrainSpanJob& job, int x0, int y, int x1) {
    CTerrain* t = job.stampTerrain;
    if (!t || !SpanRow(*t, y)) return;
    auto maps = t->WriteMaps();
    int16_t* row = maps.Heights() + static_cast<ptrdiff_t>(y) * t->width;
    const int lo = t->minHeight, hi = t->maxHeight;
    WalkTent(x0, x1, SpanLeft(*t), SpanRight(*t), job.stampStep, job.stampPeriod, [&](int x, int amount) {
        if (row[x] >= 0) row[x] = HoldHeight(row[x] + amount, lo, hi);
    });
}

void CapHeightSpan(const TerrainSpanJob& job, int x0, int y, int x1) {
    CTerrain* t = job.stampTerrain;
    if (!t || !SpanRow(*t, y)) return;
    auto maps = t->WriteMaps();
    int16_t* row = maps.Heights() + static_cast<ptrdiff_t>(y) * t->width;
    const int lo = t->minHeight;
    // The ceiling follows the tent: it starts at the given ceiling and moves by step.
    const int start = job.stampCeiling - job.stampStep;
    WalkTent(x0, x1, SpanLeft(*t), SpanRight(*t), job.stampStep, job.stampPeriod, [&](int x, int amount) {
        const int ceiling = start + amount;
        // Only cells above the ceiling are lowered, and never below minHeight. Negative cells stay
        // untouched.
        if (row[x] >= 0 && row[x] > ceiling) row[x] = static_cast<int16_t>(std::max(ceiling, lo));
    });
}

// Picks a colour from the table: the row is 2 * kind plus the checkerboard parity of (x ^ y), and
// the column is the height held to 255. Example: kind 3 at (5, 2) gives 5 ^ 2 = 7, which is odd,
// so row 7. It returns 0 when the table is missing or too small.
uint16_t CTerrain::GroundColour(int x, int y, int h) const {
    const int kind =
        kindMap_ ? std::min<int>(kindMap_[static_cast<ptrdiff_t>(y) * width + x], kindCount - 1) : 0;
    // std::max guards the case of kindCount being 0, where the min above yields -1.
    const int row = 2 * std::max(kind, 0) + ((x ^ y) & 1);
    if (!colourTable.pixels || row >= colourTable.height || colourTable.width < 256) return 0;
    return colourTable.pixels[static_cast<ptrdiff_t>(row) * colourTable.RowStride() + std::min(h, 255)];
}

void ColourTerrainSpan(const TerrainSpanJob& job, int x0, int y, int x1) {
    CTerrain* t = job.stampTerrain;
    if (!t || !t->ColourMap() || !SpanRow(*t, y)) return;
    if (x0 > x1) std::swap(x0, x1);
    // Column 0 is never coloured, because each pixel compares its height with hs[x - 1].
    x0 = std::max({x0, 1, SpanLeft(*t)});
    x1 = std::min(x1, SpanRight(*t));
    auto maps = t->WriteMaps();
    // The heights are read through the terrain rather than through the handle, so colouring moves
    // only the colours version.
    const int16_t* hs = t->Heights() + static_cast<ptrdiff_t>(y) * t->width;
    uint16_t* cs = maps.Colours() + static_cast<ptrdiff_t>(y) * t->width;
    for (int x = x0; x <= x1; ++x) {
        const int h = hs[x];
        if (h < 0) continue;
        uint16_t c = t->GroundColour(x, y, h);
        // A pixel whose left neighbour stands more than 6 higher is darkened: each 5-bit channel
        // is scaled by 253/256, so 31 becomes 30.
        if (hs[x - 1] > h + 6)
            c = Pack15(((c >> 10) & 31) * 253 >> 8, ((c >> 5) & 31) * 253 >> 8, (c & 31) * 253 >> 8);
        cs[x] = c;
    }
}

namespace {
// A state with no user pointer gets a default job, so the callbacks have a job to check and never
// follow a null pointer.
const TerrainSpanJob& JobOf(const SpanState& state) {
    static const TerrainSpanJob none;
    return state.user ? *static_cast<const TerrainSpanJob*>(state.user) : none;
}
} // namespace

// The ellipse walker hands over two rows that share one x span; each row is stamped on its own.
void AddHeightSpanPair(SpanState& state, int x0, int x1, int y0, int y1) {
    AddHeightSpan(JobOf(state), x0, y0, x1);
    AddHeightSpan(JobOf(state), x0, y1, x1);
}

void CapHeightSpanPair(SpanState& state, int x0, int x1, int y0, int y1) {
    CapHeightSpan(JobOf(state), x0, y0, x1);
    CapHeightSpan(JobOf(state), x0, y1, x1);
}

void ColourTerrainSpanPair(SpanState& state, int x0, int x1, int y0, int y1) {
    ColourTerrainSpan(JobOf(state), x0, y0, x1);
    ColourTerrainSpan(JobOf(state), x0, y1, x1);
}

// Does nothing without a terrain that has heights. The job must stay alive until FillEllipseSpans
// returns, because the state points at it.
void WalkTerrainEllipse(TerrainSpanJob& job, int cx, int cy, int rx, int ry, SpanCallback callback) {
    CTerrain* t = job.stampTerrain;
    if (!t || !t->Heights()) return;
    // The walker wants a target; the callbacks write through the job, never through it.
    static uint16_t unusedPixel;
    // The 1 by 1 dummy target only satisfies FillEllipseSpans; the real clip comes from the
    // terrain's clipRect.
    const SurfaceView target{&unusedPixel, 0, 0, 1, 1, 2};
    const SurfaceView clip{nullptr, t->clipRect.x, t->clipRect.y, t->clipRect.width, t->clipRect.height, 0};
    SpanState state;
    state.user = &job;
    FillEllipseSpans(target, clip, cx, cy, rx, ry, callback, state);
}

// Each set is 1024 consecutive pixels, so set 2 starts at pixel 2048 and needs at least 3072
// pixels. The pitch must be exactly 2 * width, so the rows run on without gaps and a set may cross
// row ends. A negative set yields null.
const uint16_t* TerrainColourSet(int set) {
    const CSurface& pic = heightColourPicture;
    if (set < 0 || !pic.pixels || pic.pitch != 2 * pic.width) return nullptr;
    const size_t end = (static_cast<size_t>(set) + 1) * 1024;
    if (end > static_cast<size_t>(pic.width) * pic.height) return nullptr;
    return pic.pixels + static_cast<size_t>(set) * 1024;
}
