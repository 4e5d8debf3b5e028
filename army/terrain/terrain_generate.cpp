// The map generator: spread points joined by land on the coarse grid, then hills, pits, ridges
// and mountains around the land cells, a flattened start basin, a sunken rim and smoothing.
//
// Everything drawn comes from the generator passed in, so the same generator state always gives
// the same heights, grid and points, whatever other threads draw meanwhile.
#include <algorithm>
#include <cstring>

#include "army/field/field_state.h"
#include "army/terrain/terrain.h"

namespace {

// A grid point's pixel for stamping.
inline int PointPixel(int v) {
    return kGridCellPixels * v + 8;
}

// Covers the map's part of the clip rectangle with one walk of heights. It starts from
// rng.Range(-16, -10), bounces off -16 and -10, and otherwise moves by rng.Mod(3) - 1 each cell. v
// is never reset, so each row carries on from where the row above ended.
void FillShallowHole(CTerrain& t, TerrainRng& rng) {
    // The clip is cut down to the map, so a clip rectangle reaching past the edges never indexes
    // outside the heights.
    const int left = std::max(t.clipRect.x, 0), top = std::max(t.clipRect.y, 0);
    const int right = std::min(t.clipRect.x + t.clipRect.width, t.width);
    const int bottom = std::min(t.clipRect.y + t.clipRect.height, t.height);
    int v = rng.Range(-16, -10);
    // Heights are written through the WriteMaps handle, the way of writing that the terrain
    // picture relies on to learn that the heights changed.
    auto maps = t.WriteMaps();
    for (int y = top; y < bottom; ++y) {
        int16_t* row = maps.Heights() + static_cast<ptrdiff_t>(y) * t.width;
        for (int x = left; x < right; ++x) {
            row[x] = static_cast<int16_t>(v);
            // The bounce is tested after the write: a cell at -16 is followed by -15 and one at
            // -10 by -11. So the values stay within -16 .. -10 when the start does and no step
            // moves more than one.
            if (v <= -16)
                v = -15;
            else if (v >= -10)
                v = -11;
            else
                v += rng.Mod(3) - 1;
        }
    }
}

// Moves the two versus starts apart: point 0 on the left, at least 11 columns from point 1.
void SeparateVersusStarts(CTerrainGrid& grid, int margin) {
    GridPoint& p0 = grid.points[0];
    GridPoint& p1 = grid.points[1];
    // Whole points are swapped, y along with x, so point 0 becomes the left start and keeps its
    // own row.
    if (p1.x < p0.x) std::swap(p0, p1);
    const int m = margin / 2;
    // Both starts are held between margin / 2 and width - margin / 2. The bounds are ordered so a
    // grid narrower than the margin still gives a valid clamp range; margin 15 on a 48-column grid
    // gives 7 .. 41.
    const int lo = std::min(m, grid.width - m), hi = std::max(m, grid.width - m);
    // Each pass widens the gap by up to two columns: starts at 20 and 24 go to 19/25, 18/26,
    // 17/27, 16/28 and stop with a gap of 12. A start pinned at its bound lets the other keep
    // moving.
    while (p1.x - p0.x < 11) {
        const int16_t a = static_cast<int16_t>(std::clamp(p0.x - 1, lo, hi));
        const int16_t b = static_cast<int16_t>(std::clamp(p1.x + 1, lo, hi));
        if (a == p0.x && b == p1.x) break; // the grid is too narrow to move them further apart
        p0.x = a;
        p1.x = b;
    }
}

// Joins the spread points with land: 0 to 2, one column right of 0 to 3, 2 to 1, and a point k
// from rng.Range(0, 3) to 4. Each join is a random-walk blob at both ends and a meandering path
// between them. Versus uses larger blobs at the two starts and adds a join between them, 3 columns
// in from each.
void LayLand(CTerrainGrid& grid, TerrainRng& rng, bool versus) {
    const GridPoint* p = grid.points;
    const int a = versus ? 7 : 5, b = versus ? 7 : 3;
    // Each join draws its blob steps c and meander g before stamping; the draws must keep this
    // order, or a given generator state stops giving the same map.
    int c = rng.Range(3, 5);
    int g = rng.Range(1, 3);
    grid.RandomWalkStamp(rng, p[0].x, p[0].y, a, a, c);
    grid.RandomWalkStamp(rng, p[2].x, p[2].y, 4, 4, c);
    grid.DrawPath(rng, p[0].x, p[0].y, p[2].x, p[2].y, g);

    c = rng.Range(3, 5);
    g = rng.Range(1, 3);
    grid.RandomWalkStamp(rng, p[0].x + 1, p[0].y, 3, 3, c);
    grid.RandomWalkStamp(rng, p[3].x, p[3].y, 3, 3, c);
    grid.DrawPath(rng, p[0].x + 1, p[0].y, p[3].x, p[3].y, g);

    c = rng.Range(3, 5);
    g = rng.Range(1, 3);
    grid.RandomWalkStamp(rng, p[2].x, p[2].y, 4, 4, c);
    grid.RandomWalkStamp(rng, p[1].x, p[1].y, b, b, c);
    grid.DrawPath(rng, p[2].x, p[2].y, p[1].x, p[1].y, g);

    const int k = rng.Range(0, 3);
    c = rng.Range(3, 5);
    g = rng.Range(1, 3);
    grid.RandomWalkStamp(rng, p[k].x, p[k].y, 3, 3, c);
    grid.RandomWalkStamp(rng, p[4].x, p[4].y, 3, 3, c);
    grid.DrawPath(rng, p[k].x, p[k].y, p[4].x, p[4].y, g);

    if (versus) {
        // The versus join reuses the c and g of the fourth join.
        grid.RandomWalkStamp(rng, p[0].x + 3, p[0].y, a, a, c);
        grid.RandomWalkStamp(rng, p[1].x - 3, p[1].y, a, a, c);
        grid.DrawPath(rng, p[0].x + 3, p[0].y, p[1].x - 3, p[1].y, g);
    }
}

// A hill of w x h drawn as sz(a, b) twice, centred at (x, y).
void SizedHill(CTerrain& t, TerrainRng& rng, int x, int y, int a, int b, int step, int shrink) {
    const int w = rng.Sz(a, b);
    const int h = rng.Sz(a, b);
    t.RaiseHill(rng, x, y, w, h, step, shrink);
}

// A hill at (x + jit(n), y + jit(n)) of size sz(a, b) x sz(a, b).
void JitteredHill(CTerrain& t, TerrainRng& rng, int x, int y, int n, int a, int b, int step, int shrink) {
    // Offsets are drawn before the sizes in SizedHill, width before height; this order fixes which
    // draws each hill takes.
    const int px = x + rng.Jit(n);
    const int py = y + rng.Jit(n);
    SizedHill(t, rng, px, py, a, b, step, shrink);
}

// For each used point, a crater: a broad mountain (size 144 .. 192, step 1) with a smaller one of
// step -1 (48 .. 96) sunk into its middle. Then come a 48 by 48 roughening and 11 .. 22 small pits
// scattered around the centre.
void Craters(CTerrain& t, TerrainRng& rng, int count) {
    for (int i = 0; i < count; ++i) {
        if (rng.Mod(100) < 45) continue;
        // This draw is taken for every point that got past the first test, not only point 0,
        // because it comes before the i == 0 test; swapping the operands would shift every later
        // draw.
        if (rng.Mod(100) < 50 && i == 0) continue;
        const int px = PointPixel(t.grid.points[i].x), py = PointPixel(t.grid.points[i].y);
        int size = rng.Range(144, 192);
        int period = rng.Range(4, 5);
        t.RaiseMountain(rng, px, py, size, 1, period);
        size = rng.Range(48, 96);
        period = rng.Range(5, 7);
        t.RaiseMountain(rng, px, py, size, -1, period);
        t.RoughenRect(rng, px, py, 48, 48);
        for (int n = rng.Range(11, 22); n > 0; --n)
            JitteredHill(t, rng, px, py, 49, 13, 12, -1, 2);
    }
}

void MountainRanges(CTerrain& t, TerrainRng& rng, int count) {
    for (int i = 0; i < count; ++i) {
        const int px = PointPixel(t.grid.points[i].x), py = PointPixel(t.grid.points[i].y);
        // Each point gets (Next() & 7) + 5 mountains, 5 .. 12, scattered up to 72 pixels either
        // way of it.
        for (int n = static_cast<int>(rng.Next() & 7) + 5; n > 0; --n) {
            const int x = px - 72 + rng.Mod(145);
            const int y = py - 72 + rng.Mod(145);
            const int step = rng.Mod(3) + 2;
            t.RaiseMountain(rng, x, y, 48, step, 2);
        }
    }
}

// Counts the eight neighbours that are not land; IsLand is false off the grid, so a border cell
// counts its missing neighbours as bare.
int BareNeighbours(const CTerrainGrid& grid, int i, int j) {
    int bare = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && !grid.IsLand(i + dx, j + dy)) ++bare;
    return bare;
}

// The features stamped around one land cell with centre (x, y).
void CellRelief(CTerrain& t, TerrainRng& rng, int i, int j) {
    // X and Y sit 24 pixels left of and above the cell's corner pixel, and every feature below is
    // jittered or walked from them.
    const int X = kGridCellPixels * i - 24, Y = kGridCellPixels * j - 24;
    for (int k = 0; k < 3; ++k) {
        JitteredHill(t, rng, X, Y, 49, 17, 32, 1, 4);
        JitteredHill(t, rng, X, Y, 49, 65, 32, 1, 4);
        if (rng.Mod(100) < 90) JitteredHill(t, rng, X, Y, 49, 65, 32, 1, 6);
        if (rng.Mod(100) < 90) {
            const int x = X + rng.Jit(49);
            const int y = Y + rng.Jit(49);
            const int w = rng.Sz(17, 32);
            const int h = rng.Sz(17, 32);
            t.RoughenRect(rng, x, y, w, h);
        }
    }

    // n sets the rounds of small hills and pits and is reused in the ridge length below, n + 5 +
    // Mod(15) steps.
    const int n = rng.Mod(15) + 20;
    for (int k = 0; k < n; ++k) {
        JitteredHill(t, rng, X, Y, 65, 9, 24, 1, 2);
        JitteredHill(t, rng, X, Y, 97, 13, 12, 1, 2);
        if (rng.Mod(100) < 70) JitteredHill(t, rng, X, Y, 97, 13, 12, 1, 2);
        if (rng.Mod(100) < 30) JitteredHill(t, rng, X, Y, 49, 13, 12, -1, 2);
    }

    // Ridge: always on a lucky draw, mostly where the cell stands nearly alone.
    const int a = rng.Mod(100);
    // Both a and b are drawn before the test, so the draws that follow do not depend on which side
    // of the test wins.
    const int b = rng.Mod(100);
    if (a < 8 || (BareNeighbours(t.grid, i, j) >= 6 && b < 75)) {
        int x = X + rng.Jit(49);
        int y = Y + rng.Jit(49);
        // The ridge wanders by Jit(25) on each axis a step, stacking hills and a 12 by 12
        // roughening at each spot.
        for (int k = n + 5 + rng.Mod(15); k > 0; --k) {
            x += rng.Jit(25);
            y += rng.Jit(25);
            JitteredHill(t, rng, x, y, 9, 17, 32, 1, 4);
            SizedHill(t, rng, x, y, 9, 24, 1, 4);
            JitteredHill(t, rng, x, y, 9, 9, 24, 1, 6);
            t.RoughenRect(rng, x, y, 12, 12);
        }
    }

    // Trench.
    if (rng.Mod(100) < 45) {
        int x = X, y = Y;
        const int passes = rng.Mod(10) + 20;
        for (int k = 0; k < passes; ++k) {
            // Odd passes sink a pit and then move on, so pits line the walk, while every pass
            // raises a hill where it stands.
            if (k & 1) {
                JitteredHill(t, rng, x, y, 49, 13, 12, -1, 6);
                x += rng.Jit(25);
                y += rng.Jit(25);
            }
            SizedHill(t, rng, x, y, 13, 12, 1, 4);
            JitteredHill(t, rng, x, y, 9, 9, 24, 1, 4);
            t.RoughenRect(rng, x, y, 12, 12);
        }
    }

    // Peaks.
    if (rng.Mod(100) < 15) {
        // The same offset d shifts both axes, so the peak moves along a diagonal.
        const int d = rng.Jit(9);
        const int size = rng.Sz(13, 12);
        t.RaiseMountain(rng, X + d, Y + d, size, 1, 4);
        if (rng.Mod(100) < 50) {
            int x = X, y = Y;
            // The chain jumps by Jit(65) a step, each stop a mountain with 15 pits and roughenings
            // around it.
            for (int k = rng.Mod(11) + 10; k > 0; --k) {
                x += rng.Jit(65);
                y += rng.Jit(65);
                const int s = rng.Sz(7, 6);
                const int period = rng.Mod(100) < 70 ? 5 : 3;
                t.RaiseMountain(rng, x, y, s, 1, period);
                for (int m = 0; m < 15; ++m) {
                    JitteredHill(t, rng, x, y, 49, 13, 12, -1, 4);
                    t.RoughenRect(rng, x, y, 12, 12);
                }
            }
        }
        for (int k = rng.Mod(10) + 10; k > 0; --k) {
            JitteredHill(t, rng, X, Y, 49, 13, 12, -1, 4);
            t.RoughenRect(rng, X, Y, 24, 24);
        }
    }

    // Caldera.
    if (rng.Mod(100) < 10) {
        int size = rng.Sz(49, 96);
        // The period is 3 or 4.
        int period = static_cast<int>(rng.Next() & 1) + 3;
        t.RaiseMountain(rng, X, Y, size, 1, period);
        size = rng.Sz(25, 24);
        period = rng.Mod(3) + 4;
        t.RaiseMountain(rng, X, Y, size, -1, period);
        t.RoughenRect(rng, X, Y, 48, 48);
        for (int k = rng.Mod(5) + 5; k > 0; --k)
            JitteredHill(t, rng, X, Y, 49, 13, 12, -1, 4);
    }

    // Hill cluster.
    if (rng.Mod(100) < 20) {
        for (int k = rng.Mod(5) + 10; k > 0; --k)
            JitteredHill(t, rng, X, Y, 97, 25, 24, 1, 2);
    }
}

// Hollows out the start around point 0: an 88 by 70 ellipse stamped with step -1, then a 64 by 48
// ellipse capped at 120. minHeight is 1 only for these two walks and is put back afterwards.
void StartBasin(CTerrain& t) {
    const int cx = PointPixel(t.grid.points[0].x), cy = PointPixel(t.grid.points[0].y);
    const int16_t kept = t.minHeight;
    t.minHeight = 1;
    TerrainSpanJob job;
    job.stampTerrain = &t;
    job.stampStep = -1;
    job.stampPeriod = 1;
    WalkTerrainEllipse(job, cx, cy, 88, 70, AddHeightSpanPair);
    job.stampCeiling = 120;
    WalkTerrainEllipse(job, cx, cy, 64, 48, CapHeightSpanPair);
    t.minHeight = kept;
}

void Smooth(CTerrain& t) {
    // The rectangle (1, 1, width - 2, height - 2) without its own border rows and columns.
    const int left = std::max(2, t.clipRect.x + 1), top = std::max(2, t.clipRect.y + 1);
    // These bounds keep x - 1, x + 1, x - w and x + w inside the map for every averaged cell.
    const int right = std::min(t.width - 3, t.clipRect.x + t.clipRect.width - 2);
    const int bottom = std::min(t.height - 3, t.clipRect.y + t.clipRect.height - 2);
    const int w = t.width;
    auto maps = t.WriteMaps();
    // Each pass works in place, left to right and top down, so a cell averages the already
    // smoothed cells on its left and above with the unsmoothed ones to its right and below. Cells
    // below -2 keep their height but still feed their neighbours. For example, 15 with neighbours
    // 10, 20, 0 and 5 becomes 50 / 5 = 10, and the division truncates, so -7 / 5 gives -1.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = top; y <= bottom; ++y) {
            int16_t* row = maps.Heights() + static_cast<ptrdiff_t>(y) * w;
            for (int x = left; x <= right; ++x)
                if (row[x] >= -2)
                    row[x] = static_cast<int16_t>(
                        (row[x - w] + row[x + w] + row[x - 1] + row[x + 1] + row[x]) / 5);
        }
}

} // namespace

// Builds the whole map from rng and returns 0, or -1 when there are no heights or the grid cannot
// be allocated.
int CTerrain::Generate(int kind, bool versus, TerrainRng& rng) {
    if (!heights_) return -1;
    scale = kGridCellPixels;
    // The floor is laid first, so every feature below is stamped onto it.
    FillShallowHole(*this, rng);

    // The grid has one cell per whole kGridCellPixels block; a remainder at the right or bottom
    // gets no cell.
    if (grid.Allocate(width / kGridCellPixels, height / kGridCellPixels) != 0) return -1;

    // Kinds 0 and 3 pack points closest (3, or 4 in versus) with the widest margin (13, or 15).
    // Kinds 1 and 4 use 5 and 10, and every other kind uses 7 and 5.
    int distance = 7, margin = 5;
    if (kind == 0 || kind == 3) {
        distance = versus ? 4 : 3;
        margin = versus ? 15 : 13;
    } else if (kind == 1 || kind == 4) {
        distance = 5;
        margin = 10;
    }
    int used = kSpreadPoints;
    // If not all points fit at this distance, the search starts over from point 0 with distance 2;
    // the first attempt's draws stay consumed.
    if (grid.PickSpreadPoints(rng, distance, margin) < kSpreadPoints) {
        const int found = grid.PickSpreadPoints(rng, 2, margin);
        if (found < kSpreadPoints) {
            // Point 4 goes to the centre, and every point not found stands there too, so the
            // land below never joins stale or zeroed points.
            const GridPoint centre{static_cast<int16_t>(grid.width / 2),
                                   static_cast<int16_t>(grid.width / 2)};
            for (int i = found; i < kSpreadPoints; ++i)
                grid.points[i] = centre;
            // used counts the points found plus the centre one: with 3 found, craters and mountain
            // ranges visit points 0 .. 3, with point 3 at the centre.
            used = found + 1;
        }
    }
    // The starts are moved apart before any land is laid, so the joins run to their final places.
    if (versus) SeparateVersusStarts(grid, margin);

    LayLand(grid, rng, versus);
    Craters(*this, rng, used);
    if (kind >= 3 && kind <= 5) MountainRanges(*this, rng, used);

    // Relief covers cells 1 .. lastCell on both axes, never row or column 0 nor anything past 41:
    // a 48 by 40 grid gives 1 .. 38. Rows are the outer loop, so the draws follow row order.
    const int lastCell = std::min(41, std::min(grid.width, grid.height) - 2);
    for (int j = 1; j <= lastCell; ++j)
        for (int i = 1; i <= lastCell; ++i)
            if (grid.IsLand(i, j)) CellRelief(*this, rng, i, j);

    StartBasin(*this);
    SinkEdges(rng);
    // Smoothing runs last, over everything stamped before it.
    Smooth(*this);
    return 0;
}

// Draws from a generator made from randState2 and reads versus from IsVersusBattle().
int CTerrain::Generate(int kind) {
    TerrainRng rng(randState2);
    return Generate(kind, IsVersusBattle(), rng);
}
