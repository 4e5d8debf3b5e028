// How a unit moves on the battle field's grid: one movement step per tick along its facing with
// climbing, collisions, swaps with allies and side-steps; the short step search that plans a
// route of up to 30 cells, kept in the unit as 2-bit directions; the long route requests handed
// to the route worker; and the grid and line queries of the unit AI.
#pragma once
#include <cstdint>

#include "army/game_state.h"

// Route directions kept in a unit's route register.
enum RouteDirection : int { kRouteUp = 0, kRouteRight = 1, kRouteDown = 2, kRouteLeft = 3 };

// Blocking side of the step search that blocks nobody.
constexpr int kAnySide = 100;

// The terrain height at a field pixel / 6, -1 over a hole (0 off the terrain).
int GetTerrainLift(float x, float y);

// The field cell under a pixel coordinate, and the cell under the unit.
inline int FieldCellOf(float v) {
    return static_cast<int>(v >= 0.0f ? v : v - 15.0f) >> 4;
}
void ChrGridCell(const CChr& unit, int* x, int* y);
// The octant refreshed from the facing.
void ChrRefreshOctant(CChr& unit);
// The angle wrapped into [0, 2 pi).
float WrapAngle(float a);

// The route register: 32 two-bit directions, the next one in the top bits.
uint64_t ChrRouteRegister(const CChr& unit);
void SetChrRouteRegister(CChr& unit, uint64_t reg);
// Straight-move counter (bits 4-7 of spiritBits).
inline int ChrStraightMoves(const CChr& unit) {
    return unit.spiritBits >> 4;
}
inline void SetChrStraightMoves(CChr& unit, int n) {
    unit.spiritBits = static_cast<uint8_t>((unit.spiritBits & 0x0F) | ((n < 0 ? 0 : n > 15 ? 15 : n) << 4));
}
// Speed, route and move target cleared.
void ChrHalt(CChr& unit);

// Set by a move that side-stepped, cleared at the start of every move.
extern bool fieldSideStepped;

// One movement step. 1 when the unit moved (or started an attack or swapped places), 0 when it
// was blocked.
int ChrMove(CChr& unit);
// A step along the planned route.
void ChrFollowPath(CChr& unit);
// Turns the facing by a small random angle, waits at least `delay` ticks and stops.
void ChrTurnRandomly(CChr& unit, int delay);
// The short step search from the start cell toward the target cell, units of `side` blocking
// (kAnySide: none). 0 no route; 1 route toward the target (or already there); 2 route toward the
// reachable cell nearest the target.
int ChrStepToward(CChr& unit, int sx, int sy, int tx, int ty, int side);
// The flood of the step search (over the field grid's distance words).
void FloodFieldDistance(int x, int y, int d);

// Hands a long route search to the route worker (one request held at a time); the unit stops and
// waits a tick in any case. 0.
int RequestRouteSearch(CChr& unit, int sx, int sy, int tx, int ty);

// The living deployed unit of `side` in the cell other than `unit` (which must itself have HP),
// with its squared pixel distance; else 0 and 0x7FFFFFFF.
int GetUnitInCell(const CChr& unit, int cx, int cy, int side, int* distance2);
// The nearest living unit of `side` by square rings around the unit's cell up to `radius` cells;
// with withinRange only units within the type's ranged reach. A unit index or 0.
int FindNearestUnit(const CChr& unit, int radius, int side, bool withinRange);
// The last cell before a wall or the grid's edge on the line (the start when the first step is
// blocked).
void TraceFreeLine(int x0, int y0, int x1, int y1, int* outX, int* outY);
// The first cell on the line after the start that is no wall: 1, else 0.
int FindOpenCellOnLine(int x0, int y0, int x1, int y1, int* outX, int* outY);
