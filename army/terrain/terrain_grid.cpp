// The coarse grid of the generator: land cells joined by paths between spread points.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "army/terrain/terrain.h"

// Drops any earlier cells, then zeroes the points and sets the stamp to 1 before the size is
// checked. On failure the grid has no cells and a width and height of 0. The clip starts as the
// whole grid.
int CTerrainGrid::Allocate(int w, int h) {
    Release();
    for (GridPoint& p : points)
        p = GridPoint{};
    stampValue = 1;
    if (w <= 0 || h <= 0) return -1;
    cells = reinterpret_cast<TerrainGridCell*>(
        AllocateBlock(static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(TerrainGridCell), true));
    if (!cells) return -1;
    width = w;
    height = h;
    cellCount = w * h;
    clipRect = {0, 0, w, h};
    return 0;
}

void CTerrainGrid::Release() {
    FreeBlock(reinterpret_cast<uint8_t*>(cells));
    cells = nullptr;
    width = height = cellCount = 0;
    stampValue = 0;
}

// Null cells and any cell off the grid read as not land.
bool CTerrainGrid::IsLand(int x, int y) const {
    return cells && x >= 0 && y >= 0 && x < width && y < height && cells[y * width + x].land != 0;
}

void CTerrainGrid::SetLand(int x, int y) {
    // The clip is cut down to the grid, and cells outside it are dropped silently, which lets
    // stamps and paths run off the edges.
    if (!cells || x < std::max(clipRect.x, 0) || y < std::max(clipRect.y, 0) ||
        x >= std::min(clipRect.x + clipRect.width, width) ||
        y >= std::min(clipRect.y + clipRect.height, height))
        return;
    cells[y * width + x].land = stampValue;
}

void CTerrainGrid::ClampIntoClip(int& x, int& y) const {
    // The upper bound is never below the lower one, as std::clamp requires, even for a clip of
    // zero width or height.
    x = std::clamp(x, clipRect.x, std::max(clipRect.x, clipRect.x + clipRect.width - 1));
    y = std::clamp(y, clipRect.y, std::max(clipRect.y, clipRect.y + clipRect.height - 1));
}

void CTerrainGrid::StampRect(int x, int y, int w, int h) {
    // The extra cell of an even size falls before the centre: w = 4 covers x - 2 .. x + 1. The
    // four corners are left out, so a 3 by 3 stamp is a plus sign.
    const int left = x - w / 2, top = y - h / 2;
    const int right = left + w - 1, bottom = top + h - 1;
    for (int cy = top; cy <= bottom; ++cy)
        for (int cx = left; cx <= right; ++cx) {
            const bool corner = (cx == left || cx == right) && (cy == top || cy == bottom);
            if (!corner) SetLand(cx, cy);
        }
}

void CTerrainGrid::RandomWalkStamp(TerrainRng& rng, int x, int y, int w, int h, int count) {
    for (int i = 0; i < count; ++i) {
        StampRect(x, y, w, h);
        const int dx = rng.Mod(5) - 2;
        const int dy = rng.Mod(5) - 2;
        const int dw = rng.Mod(3) - 1;
        const int dh = rng.Mod(3) - 1;
        x += dx;
        y += dy;
        // After each stamp the position drifts by rng.Mod(5) - 2 and the size by rng.Mod(3) - 1,
        // and sizes never drop below 3.
        w = std::max(w + dw, 3);
        h = std::max(h + dh, 3);
    }
}

int CTerrainGrid::PickSpreadPoints(TerrainRng& rng, int minDistance, int margin) {
    // The bounds are ordered so a grid narrower than twice the margin still yields a range.
    const int x0 = std::min(margin, width - margin - 1), x1 = std::max(margin, width - margin - 1);
    const int y0 = std::min(margin, height - margin - 1), y1 = std::max(margin, height - margin - 1);
    const int64_t limit = static_cast<int64_t>(minDistance) * minDistance;
    for (int found = 0; found < kSpreadPoints; ++found) {
        bool placed = false;
        for (int tries = 0; tries < 1000 && !placed; ++tries) {
            const int x = rng.Range(x0, x1);
            const int y = rng.Range(y0, y1);
            bool apart = true;
            for (int i = 0; i < found && apart; ++i) {
                const int64_t dx = x - points[i].x, dy = y - points[i].y;
                // Squared distances are compared in 64 bits, and the test is strict: with
                // minDistance 3 a point 3 cells away (9 > 9 fails) is refused.
                apart = dx * dx + dy * dy > limit;
            }
            if (apart) {
                points[found] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
                placed = true;
            }
        }
        // After 1000 failed tries the count placed so far is returned; the later points keep their
        // old values.
        if (!placed) return found;
    }
    return kSpreadPoints;
}

void CTerrainGrid::DrawPath(TerrainRng& rng, int x0, int y0, int x1, int y1, int meander) {
    // Only the start is clamped into the clip; SetLand never marks an end that lies outside it.
    ClampIntoClip(x0, y0);
    SetLand(x0, y0);
    SetLand(x1, y1);
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    if (n == 0) return;
    auto stepToward = [](int from, int to) { return from + (from < to ? 1 : (from > to ? -1 : 0)); };
    int x = x0, y = y0;
    int dx = 0, dy = 0;
    for (int pass = 0; pass < n; ++pass) {
        // Next() is drawn before the break test, so every pass consumes it, the last one included.
        const uint32_t r = rng.Next();
        dx = std::abs(x1 - x);
        dy = std::abs(y1 - y);
        const int d = std::max(dx, dy);
        const int odd = static_cast<int>(r & 1);
        // Passes only go on while one axis is at least 3 away, so d >= 3 and steps is 1 or 2
        // depending on the draw's low bit.
        const int steps = (d < odd + 1 ? d : odd) + 1;
        if (dx < 3 && dy < 3) break;
        const int bx = width / 4 > 0 ? rng.Mod(width / 4) : 0;
        const int by = height / 4 > 0 ? rng.Mod(height / 4) : 0;
        for (int s = 0; s < steps; ++s) {
            SetLand(x, y);
            // The random biases bx and by, each below a quarter of the grid's side, decide which
            // axis moves, so the path zigzags instead of running straight.
            if (dx + bx >= dy + by)
                x = stepToward(x, x1);
            else
                y = stepToward(y, y1);
            ClampIntoClip(x, y);
            if (x == x1 && y == y1) return;
            // Roughly 30 of 100 steps grow a spur from a random point within meander of here back
            // to here, with meander halved: a meander of 3 gives spurs of 1, whose own spurs have
            // 0 and stop.
            if (meander != 0 && rng.Mod(100) < 30) {
                const int m = std::abs(meander);
                const int a = -m + rng.Mod(2 * m + 1);
                const int b = -m + rng.Mod(2 * m + 1);
                DrawPath(rng, x + a, y + b, x, y, meander / 2);
            }
        }
    }
    SetLand(x, y);
    // The tail walks straight to the end, x then y each round, for up to max(dx, dy) + 4 rounds,
    // with dx and dy as measured at the start of the last pass.
    for (int i = std::max(dx, dy) + 4; i > 0; --i) {
        if (x != x1) {
            x = stepToward(x, x1);
            SetLand(x, y);
        }
        if (y != y1) {
            y = stepToward(y, y1);
            SetLand(x, y);
        }
    }
}
