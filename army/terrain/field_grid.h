// The battle field's grid of 130 by 130 cells of 16 by 16 pixels laid over the terrain: who
// stands where, walls and their open edges, free-cell searches, the fog of war, and the look-ups
// of each side's hero and squads with the camera that follows them.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/app/random.h"
#include "engine/render/ellipse.h"

constexpr int kFieldCells = 130;
constexpr int kFieldCellPixels = 16;
constexpr int kFieldPixels = kFieldCells * kFieldCellPixels; // 2080

// FieldCell::flags
enum : uint16_t {
    kCellCountMask = 0x3,
    kCellWall = 0x4,
    kCellPartlySeen = 0x8,
    kCellFullySeen = 0x10,
    kCellFogMask = 0x18,
    kCellOpenLeft = 0x20,
    kCellOpenDown = 0x40,
    kCellOpenRight = 0x80,
    kCellOpenUp = 0x100,
    kCellOpenEdges = 0x1e0,
};

struct FieldCell {
    uint16_t unit;          // occupant's unit index (0 none)
    uint16_t routeDistance; // distance word of the short step search
    uint8_t object;         // field object index (0 none)
    uint8_t unused;
    uint16_t flags;
};
static_assert(sizeof(FieldCell) == 8);

// Row by row: cell (x, y) at y * 130 + x.
extern FieldCell fieldGrid[kFieldCells * kFieldCells];

inline bool IsFieldCell(int x, int y) {
    return x >= 0 && y >= 0 && x < kFieldCells && y < kFieldCells;
}
inline FieldCell& FieldCellAt(int x, int y) {
    return fieldGrid[y * kFieldCells + x];
}
// No wall, no object, nobody.
bool IsFreeCell(int x, int y);
// Outside the grid counts as a wall.
bool IsWallCell(int x, int y);

// Occupancy.
void PlaceUnitInCell(FieldCell* cell, const CChr* unit);
void ChrLeaveCell(const CChr& unit);
// A step of the unit to pixel (x, y): -1 a wall or a diagonal squeeze between walls, the
// occupant's index when another unit stands there, else 0.
int ChrCheckMoveTarget(const CChr& unit, float x, float y);

// Free cells: 0 found, -1 none. The random ones draw from the given generator (randState2 in
// the game's forms).
int FindNearestFreeCell(int x, int y, int* outX, int* outY);
int PickRandomFreeCell(RandState& rng, int* outX, int* outY);
int PickRandomSpawnCell(RandState& rng, int* outX, int* outY);
int PickRandomObjectCell(RandState& rng, int* outX, int* outY);
int PickRandomFreeCell(int* outX, int* outY);
int PickRandomSpawnCell(int* outX, int* outY);
int PickRandomObjectCell(int* outX, int* outY);
int AreNeighbourCellsOpen(int x, int y);
// Whether a live field object lies within `radius` pixels of a field pixel; set by the field
// objects. Without it no cell is ruled out for being near an object.
extern bool (*liveObjectNearHook)(int x, int y, int radius);

// Walls.
void ComputeCellWallEdges(int x, int y);
void ComputeAllWallEdges();

// Attaches the terrain to the field's static maps of 2080 by 2080 pixels.
void InitFieldMapSize();

// Fog of war.
bool IsVersusOrMapRevealed();
void FillFog(int value);
void RevealFogAroundHero();
// state.user points to a FogReveal.
struct FogReveal {
    int innerTop;    // first row of the ellipse's inner rows
    int innerBottom; // last row
};
void RevealFogSpan(SpanState& state, int x0, int y, int x1);
void RevealFogSpanPair(SpanState& state, int x0, int x1, int y0, int y1);
// The fog ellipse around cell (cx, cy): radii rx by ry, inner rows cy - inner .. cy + inner.
void RevealFogEllipse(int cx, int cy, int rx, int ry, int inner);

// Sides.
CChr* FindActiveMember(const CPlaNode* squad);
CChr* FindVersusSideMember(int side);
CPlaNode* GetVersusSideSquad(int side);
CChr* GetSideHero(int side);
int GetControlledHeroIndex();
CChr* CentreCameraOnHero(int side);
