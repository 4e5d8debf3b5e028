// The field grid's cells: occupancy, free-cell searches, wall edges and the static maps.
#include "army/terrain/field_grid.h"

#include <algorithm>
#include <cmath>

#include "army/terrain/terrain.h"

FieldCell fieldGrid[kFieldCells * kFieldCells];
bool (*liveObjectNearHook)(int x, int y, int radius) = nullptr;

namespace {

// The terrain's maps while the battle field uses it; they live for the whole run, and only the
// terrain hands them out.
int16_t fieldHeights[kFieldPixels * kFieldPixels];
uint16_t fieldColours[kFieldPixels * kFieldPixels];
uint8_t fieldKinds[kFieldPixels * kFieldPixels];

// Random tries pick each coordinate as 6 plus a value below 118, giving 6..123.
constexpr int kRandomTries = 1690;
constexpr int kPickFirst = 6;
constexpr int kPickLast = 123;

inline int CellOf(float v) {
    // Pixel to cell: floor, then shift right by 4, so 37.5 gives 37 >> 4 = 2.
    return static_cast<int>(std::floor(v)) >> 4;
}

// Up to 1690 random cells in 6..123, then a scan of the same square by rows.
template <class Test> int PickCell(RandState& rng, int* outX, int* outY, Test test) {
    // Each try draws x then y from rng, and a passing cell returns at once.
    for (int i = 0; i < kRandomTries; ++i) {
        const int x = kPickFirst + static_cast<int>(RandNext(rng) % 118);
        const int y = kPickFirst + static_cast<int>(RandNext(rng) % 118);
        if (test(x, y)) {
            *outX = x;
            *outY = y;
            return 0;
        }
    }
    // When every random try fails, a row-by-row scan of the same square finds the first passing
    // cell; -1 means no cell in 6..123 passes.
    for (int y = kPickFirst; y <= kPickLast; ++y)
        for (int x = kPickFirst; x <= kPickLast; ++x)
            if (test(x, y)) {
                *outX = x;
                *outY = y;
                return 0;
            }
    return -1;
}

bool IsWallOrObject(int x, int y) {
    // An off-grid cell counts as blocked, as does a wall or a cell holding an object.
    return !IsFieldCell(x, y) || (FieldCellAt(x, y).flags & kCellWall) || FieldCellAt(x, y).object != 0;
}

} // namespace

bool IsWallCell(int x, int y) {
    return !IsFieldCell(x, y) || (FieldCellAt(x, y).flags & kCellWall) != 0;
}

bool IsFreeCell(int x, int y) {
    if (!IsFieldCell(x, y)) return false;
    const FieldCell& c = FieldCellAt(x, y);
    // A free cell also needs an occupant count of zero in the two low flag bits.
    return !(c.flags & kCellWall) && c.object == 0 && (c.flags & kCellCountMask) == 0;
}

void PlaceUnitInCell(FieldCell* cell, const CChr* unit) {
    // A cell that already records a unit is left untouched, so each cell records at most one unit.
    if (!cell || !unit || cell->unit != 0) return;
    cell->unit = unit->index;
    // Only the two count bits change: the count goes up by one within 0..3, and the other bits are
    // kept.
    cell->flags =
        static_cast<uint16_t>((cell->flags & ~kCellCountMask) | ((cell->flags + 1) & kCellCountMask));
}

void ChrLeaveCell(const CChr& unit) {
    const int x = CellOf(unit.x), y = CellOf(unit.y);
    if (!IsFieldCell(x, y)) return;
    FieldCell& cell = FieldCellAt(x, y);
    // Only the recorded occupant clears the cell; a unit standing where another is recorded leaves
    // it alone.
    if (cell.unit != unit.index) return;
    cell.unit = 0;
    cell.flags = static_cast<uint16_t>((cell.flags & ~kCellCountMask) | ((cell.flags - 1) & kCellCountMask));
}

int ChrCheckMoveTarget(const CChr& unit, float x, float y) {
    const int tx = CellOf(x), ty = CellOf(y);
    if (IsWallCell(tx, ty)) return -1;
    const int ux = CellOf(unit.x), uy = CellOf(unit.y);
    // A diagonal step is blocked only when both side cells are walls, e.g. from (5,5) to (6,6)
    // with walls at (5,6) and (6,5).
    if (tx != ux && ty != uy && IsWallCell(ux, ty) && IsWallCell(tx, uy)) return -1;
    const FieldCell& cell = FieldCellAt(tx, ty);
    // A counted cell recording another unit returns that unit's index; the mover's own recorded
    // cell returns 0.
    if ((cell.flags & kCellCountMask) && cell.unit != unit.index) return cell.unit;
    return 0;
}

int FindNearestFreeCell(int x, int y, int* outX, int* outY) {
    if (IsFreeCell(x, y)) {
        *outX = x;
        *outY = y;
        return 0;
    }
    // The 10 x 10 square cornered at (x - 5, y - 5), moved to lie within cells 1..128.
    auto place = [](int corner) {
        // The corner stays within 1..119, so x = 2 gives corner 1 and centre 6, and x = 127 gives
        // corner 119 and centre 124.
        if (corner + 9 > kFieldCells - 2) corner = kFieldCells - 2 - 9;
        if (corner < 1) corner = 1;
        return corner;
    };
    const int cx = place(x - 5) + 5, cy = place(y - 5) + 5;
    // Rings of radius 1..4 around the moved centre, covering 9 by 9 cells: first each ring's top
    // and bottom rows, then its side columns between them.
    for (int k = 1; k <= 4; ++k) {
        for (int col = cx - k; col <= cx + k; ++col)
            for (int row : {cy - k, cy + k})
                if (IsFreeCell(col, row)) {
                    *outX = col;
                    *outY = row;
                    return 0;
                }
        for (int row = cy - k + 1; row <= cy + k - 1; ++row)
            for (int col : {cx - k, cx + k})
                if (IsFreeCell(col, row)) {
                    *outX = col;
                    *outY = row;
                    return 0;
                }
    }
    return -1;
}

int AreNeighbourCellsOpen(int x, int y) {
    // The eight neighbours, clockwise from the cell above.
    static constexpr int kAround[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                          {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    for (const auto& d : kAround)
        if (IsWallOrObject(x + d[0], y + d[1])) return 0;
    return 1;
}

int PickRandomFreeCell(RandState& rng, int* outX, int* outY) {
    return PickCell(rng, outX, outY, [](int x, int y) { return IsFreeCell(x, y); });
}

int PickRandomSpawnCell(RandState& rng, int* outX, int* outY) {
    // Spawns are kept out of the 24 by 24 cell square around the point ScaleBy16 gives for the
    // terrain grid's first point.
    const int px = terrain.ScaleBy16(terrain.grid.points[0].x),
              py = terrain.ScaleBy16(terrain.grid.points[0].y);
    return PickCell(rng, outX, outY, [px, py](int x, int y) {
        if (IsWallOrObject(x, y)) return false;
        // The excluded range runs from px - 12 up to px + 11, so px = 40 rules out 28..51.
        if (x >= px - 12 && x < px + 12 && y >= py - 12 && y < py + 12) return false;
        return AreNeighbourCellsOpen(x, y) != 0;
    });
}

int PickRandomObjectCell(RandState& rng, int* outX, int* outY) {
    return PickCell(rng, outX, outY, [](int x, int y) {
        if (IsWallOrObject(x, y)) return false;
        // Each cell is tested at its centre pixel, x * 16 + 8, against a radius of 110 pixels;
        // cell 10 gives pixel 168.
        return !(liveObjectNearHook &&
                 liveObjectNearHook(x * kFieldCellPixels + 8, y * kFieldCellPixels + 8, 110));
    });
}

// The forms without a generator draw on randState2.
int PickRandomFreeCell(int* outX, int* outY) {
    return PickRandomFreeCell(randState2, outX, outY);
}
int PickRandomSpawnCell(int* outX, int* outY) {
    return PickRandomSpawnCell(randState2, outX, outY);
}
int PickRandomObjectCell(int* outX, int* outY) {
    return PickRandomObjectCell(randState2, outX, outY);
}

void ComputeCellWallEdges(int x, int y) {
    if (!IsFieldCell(x, y)) return;
    // The four open-edge bits are cleared before being set again, so a neighbour that has become a
    // wall is no longer marked open.
    uint16_t f = FieldCellAt(x, y).flags & static_cast<uint16_t>(~kCellOpenEdges);
    // Off-grid neighbours count as walls, so cells on the grid's rim are never open toward the
    // outside.
    if (!IsWallCell(x - 1, y)) f |= kCellOpenLeft;
    if (!IsWallCell(x + 1, y)) f |= kCellOpenRight;
    if (!IsWallCell(x, y - 1)) f |= kCellOpenUp;
    if (!IsWallCell(x, y + 1)) f |= kCellOpenDown;
    FieldCellAt(x, y).flags = f;
}

void ComputeAllWallEdges() {
    // Only cells 1..128 are visited; the outer ring keeps its edges.
    for (int y = 1; y <= kFieldCells - 2; ++y)
        for (int x = 1; x <= kFieldCells - 2; ++x) {
            // A pocket walled here is seen as a wall by cells later in the scan, but edges already
            // computed for earlier cells stay as they were.
            ComputeCellWallEdges(x, y);
            FieldCell& c = FieldCellAt(x, y);
            // A closed pocket walled in on all eight sides becomes a wall itself.
            if (!(c.flags & kCellWall) && !(c.flags & kCellOpenEdges) && IsWallCell(x - 1, y - 1) &&
                IsWallCell(x + 1, y - 1) && IsWallCell(x - 1, y + 1) && IsWallCell(x + 1, y + 1))
                c.flags |= kCellWall;
        }
}

void CTerrain::AttachFieldMaps() {
    // Any maps the terrain held are released before it points at the static field maps, and
    // kBorrowedMaps is set with them.
    Release();
    heights_ = fieldHeights;
    colourMap_ = fieldColours;
    kindMap_ = fieldKinds;
    flags |= kBorrowedMaps;
    width = height = kFieldPixels;
    cellCount = kFieldPixels * kFieldPixels;
    clipRect = {0, 0, kFieldPixels, kFieldPixels};
    // MapsReplaced runs last, after the size, cell count and clip are set.
    MapsReplaced();
}

void InitFieldMapSize() {
    // The field layer is reset to 0 before the terrain is attached.
    gameState.fieldLayer = 0;
    terrain.Release();
    terrain.AttachFieldMaps();
}
