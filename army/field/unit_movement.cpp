// Movement steps, the short step search, route requests and the grid queries of the unit AI.
#include "army/field/unit_movement.h"

#include <algorithm>
#include <cmath>

#include "army/field/combat.h"
#include "army/field/field_state.h"
#include "army/field/route_search.h"
#include "army/items.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "army/unit_rules.h"
#include "engine/data/small_helpers.h"
#include "engine/render/geometry.h"

// Set only by ChrMove: cleared at the start of every call and set when that call turned the unit
// by a side-step, so it describes the last move alone.
bool fieldSideStepped = false;

namespace {

constexpr float kTwoPi = 2.0f * kPi;
// Both the step flood's distance limit and the half-width of the window ChrStepToward resets, so
// every cell the flood can label has been reset first.
constexpr int kStepSearchLimit = 30;
constexpr int kLongestStepRoute = 100;
// ChrFollowPath treats a routeLeft above this as corrupt and clears the route.
constexpr int kMaxRouteSteps = 200;
// The second side-step set, chosen by the facing so units do not all dodge the same way.
constexpr float kSideStepAnglesOther[4] = {-kPi / 4, kPi / 4, -kPi / 2, kPi / 2};

// The step search's running state.
struct StepFlood {
    // Target cell of the current flood; the flood looks for the reached cell nearest to it.
    int targetX = 0;
    int targetY = 0;
    // Reached cell with the least squared distance to the target; -1 means no cell besides the
    // start was reached.
    int bestX = -1;
    int bestY = -1;
    int bestDistance = 0x7FFFFFFF;
    // Cells at this distance are labelled but not expanded, so no label exceeds it.
    int limit = kStepSearchLimit;
    // Units of this side (other than index 0) make their cell impassable; kAnySide lets every
    // occupied cell through.
    int blockingSide = kAnySide;
};
// One shared instance; ChrStepToward resets it before each flood, so only one search can run at a
// time.
StepFlood stepFlood;

// Maps a 2-bit route direction to every second octant angle: d=1 gives index 2 and d=3 gives index
// 6.
float DirectionAngle(int d) {
    return kOctantAngles[(2 * (d & 3)) & 7];
}

void TakeCellIfEmpty(const CChr& unit) {
    const int x = FieldCellOf(unit.x), y = FieldCellOf(unit.y);
    if (IsFieldCell(x, y)) PlaceUnitInCell(&FieldCellAt(x, y), &unit);
}

// Index 0 never counts, even when GetControlledHeroIndex returns 0.
bool IsControlledHero(const CChr& unit) {
    return unit.index != 0 && unit.index == GetControlledHeroIndex();
}

// Zero steps left and both halves of the 64-bit route register emptied.
void ClearRoute(CChr& unit) {
    unit.routeLeft = 0;
    unit.routeSteps[0] = unit.routeSteps[1] = 0;
}

} // namespace

int GetTerrainLift(float x, float y) {
    // Off the terrain (or not a number, which fails every comparison) there is no lift; the
    // position is held to the map before it becomes an integer.
    if (!terrain.Heights() || !(x >= 0.0f && y >= 0.0f && x < static_cast<float>(terrain.width) &&
                                y < static_cast<float>(terrain.height)))
        return 0;
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    if (px >= terrain.width || py >= terrain.height) return 0;
    const int h = terrain.HeightAt(px, py);
    // Height in sixths, truncated, so 11 gives 1. Any negative height gives -1, which ChrMove uses
    // to halve a walker's speed.
    return h < 0 ? -1 : h / 6;
}

// Clamped, so a unit at or past the map edge reports the border cell rather than an off-grid one.
void ChrGridCell(const CChr& unit, int* x, int* y) {
    *x = std::clamp(FieldCellOf(unit.x), 0, kFieldCells - 1);
    *y = std::clamp(FieldCellOf(unit.y), 0, kFieldCells - 1);
}

float WrapAngle(float a) {
    if (!std::isfinite(a)) return 0.0f;
    a = std::fmod(a, kTwoPi);
    if (a < 0.0f) a += kTwoPi;
    // Catches fmod plus 2π rounding up to exactly 2π for a tiny negative input, keeping the result
    // in [0, 2π).
    if (a >= kTwoPi) a = 0.0f;
    return a;
}

void ChrRefreshOctant(CChr& unit) {
    unit.octant = static_cast<uint8_t>(AngleToOctant(unit.angle));
}

// Packs the route as 32 two-bit directions with routeSteps[1] as the high half; the next step is
// always in the top two bits.
uint64_t ChrRouteRegister(const CChr& unit) {
    return (static_cast<uint64_t>(unit.routeSteps[1]) << 32) | unit.routeSteps[0];
}

void SetChrRouteRegister(CChr& unit, uint64_t reg) {
    unit.routeSteps[0] = static_cast<uint32_t>(reg);
    unit.routeSteps[1] = static_cast<uint32_t>(reg >> 32);
}

void ChrHalt(CChr& unit) {
    unit.speed = 0.0f;
    ClearRoute(unit);
    unit.targetX = unit.targetY = 0;
}

// Takes one step along the facing. It returns 1 when the unit moved, started an attack or swapped
// with an ally. It returns 0 when it stayed blocked, in which case it is put back at its start
// with speed 0.5.
int ChrMove(CChr& unit) {
    fieldSideStepped = false;
    const bool flying = (unit.flags & kChrFlying) != 0;
    // Accelerates but never past topSpeed, e.g. speed 1.8, accel 0.5 and topSpeed 2 give 2.
    unit.speed = std::min(unit.speed + unit.accel, static_cast<float>(unit.topSpeed));
    const int h0 = GetTerrainLift(unit.x, unit.y);
    const bool onRoute = unit.routeLeft > 0;
    float startX = unit.x, startY = unit.y;
    // The unit vacates its cell first, and every return path re-registers it through
    // TakeCellIfEmpty.
    ChrLeaveCell(unit);
    bool sideStepUsed = false;

    // Runs at most twice: the step at the current facing, then once more after a single side-step.
    for (;;) {
        const float px = unit.x + std::cos(unit.angle) * unit.speed;
        const float py = unit.y + std::sin(unit.angle) * unit.speed;
        const int hit = ChrCheckMoveTarget(unit, px, py);
        bool blocked = false;
        if (hit < 0) {
            if (onRoute) {
                ClearRoute(unit);
                unit.routeCostLimit = 0;
                // A blocked unit on a route drops the route, and one time in five it is also
                // snapped to the centre of its cell.
                if (Percent() < 20) {
                    // Snapped to the centre of its cell, which is where it now starts from.
                    unit.x = startX = static_cast<float>(FieldCellOf(unit.x) * kFieldCellPixels + 8);
                    unit.y = startY = static_cast<float>(FieldCellOf(unit.y) * kFieldCellPixels + 8);
                }
            }
            ChrRefreshOctant(unit);
            // The controlled hero is not side-stepped around a blocked point; other units go on to
            // try one.
            blocked = IsControlledHero(unit);
        } else if (hit == 0) {
            unit.x = px;
            unit.y = py;
            if (GetTerrainLift(px, py) > h0) {
                // Stepping uphill divides speed by 1.2 when flying or 1.5 on foot, e.g. 3 becomes
                // 2, but never below accel.
                unit.speed /= flying ? 1.2f : 1.5f;
                unit.speed = std::max(unit.speed, unit.accel);
            }
            TakeCellIfEmpty(unit);
            if (!sideStepUsed) {
                const int octant = AngleToOctant(unit.angle);
                // Turning to the opposite octant halves speed. This is skipped after a side-step,
                // which already refreshed the octant.
                if (((octant + 4) & 7) == unit.octant) unit.speed *= 0.5f;
                unit.octant = static_cast<uint8_t>(octant);
            }
            // A slow weapon costs half speed and a delay of 2. Otherwise, at or below a sixth of
            // max HP (hp 10 of 60), speed is halved and non-heroes wait 1.
            if (ItemAt(unit.weapon).ability == kAbilitySlow) {
                unit.actionDelay = 2;
                unit.speed *= 0.5f;
            } else if (unit.hp <= unit.maxHp / 6) {
                unit.speed *= 0.5f;
                if (!ChrIsHero(unit)) unit.actionDelay = 1;
            }
            // Units that started on negative-height ground move at half speed unless flying.
            if (h0 == -1 && !flying) unit.speed *= 0.5f;
            return 1;
        } else {
            CChr* other = LiveUnitAt(hit);
            if (!other) {
                // No live unit behind the hit: treated as a hard block, with no side-step.
                blocked = true;
            } else if (ChrSide(*other) != ChrSide(unit) ||
                       (unit.status == kStatusConfusion && Percent() < 30)) {
                // An enemy, or any unit for a confused mover 30% of the time, is attacked from the
                // start position instead of being entered.
                unit.x = startX;
                unit.y = startY;
                TakeCellIfEmpty(unit);
                ChrBeginAttack(unit, *other, false, false);
                return 1;
            } else if (!IsControlledHero(*other) && (ChrIsHero(unit) || onRoute ||
                                                     (IsSoldier(unit) && ChrHasOrbBreak(unit) &&
                                                      (fieldState.flags & kFieldTreasureSought)))) {
                // Swap: the ally is put at the mover's start, halted and delayed at least 2, and
                // the mover takes the step at speed 3.5. A fast mover off-route is blocked
                // instead. Allies not matching the condition above fall through to a side-step.
                if (unit.speed < 2.0f || onRoute) {
                    ChrLeaveCell(*other);
                    other->x = startX;
                    other->y = startY;
                    ChrHalt(*other);
                    other->actionDelay = std::max<uint8_t>(other->actionDelay, 2);
                    unit.x = px;
                    unit.y = py;
                    ChrRefreshOctant(unit);
                    unit.speed = 3.5f;
                    TakeCellIfEmpty(*other);
                    TakeCellIfEmpty(unit);
                    return 1;
                }
                blocked = true;
            }
        }
        if (!blocked && !sideStepUsed) {
            // One side-step per move: the first of four angles whose point 4 pixels away is open.
            sideStepUsed = true;
            const float* set =
                (static_cast<int>(unit.angle * 100.0f) % 78 > 38) ? kSideStepAnglesOther : kSideStepAngles;
            bool found = false;
            for (int i = 0; i < 4 && !found; ++i) {
                const float a = WrapAngle(unit.angle + set[i]);
                // Any non-negative result, whether open ground or a unit, accepts the side angle;
                // the retry then resolves what is there.
                if (ChrCheckMoveTarget(unit, unit.x + std::cos(a) * 4.0f, unit.y + std::sin(a) * 4.0f) >= 0) {
                    unit.angle = a;
                    ChrRefreshOctant(unit);
                    fieldSideStepped = true;
                    found = true;
                }
            }
            if (found) continue;
        }
        break;
    }
    unit.speed = 0.5f;
    unit.x = startX;
    unit.y = startY;
    TakeCellIfEmpty(unit);
    return 0;
}

// Moves once and advances the route only when the unit has entered a new cell. The turn then reads
// the direction now on top of the register and shifts it off.
void ChrFollowPath(CChr& unit) {
    const float ox = unit.x, oy = unit.y;
    const int cx = FieldCellOf(ox), cy = FieldCellOf(oy);
    ChrMove(unit);
    // ChrMove may have cleared the route on a block, which ends up here.
    if (unit.routeLeft == 0 || unit.routeLeft > kMaxRouteSteps) {
        ClearRoute(unit);
        return;
    }
    if (FieldCellOf(unit.x) == cx && FieldCellOf(unit.y) == cy) {
        // A unit that did not move at all gives up its route and stops 30% of the time.
        if (unit.x == ox && unit.y == oy && Percent() < 30) {
            ClearRoute(unit);
            unit.speed = 0.0f;
        }
        ChrRefreshOctant(unit);
        return;
    }
    uint64_t reg = ChrRouteRegister(unit);
    // With directions [a,b,c], ChrStepToward faces a and leaves b on top. Entering cells then
    // faces b, then c, and the last cell keeps c, while routeLeft counts 3, 2, 1, 0.
    if (unit.routeLeft > 1) {
        unit.angle = DirectionAngle(static_cast<int>(reg >> 62));
        ChrRefreshOctant(unit);
    }
    unit.routeLeft--;
    SetChrRouteRegister(unit, reg << 2);
}

void ChrTurnRandomly(CChr& unit, int delay) {
    // Turns by RandRange(-2, 2) steps of 0.26 radians, then keeps any longer existing delay and
    // halts.
    unit.angle = WrapAngle(unit.angle + static_cast<float>(RandRange(-2, 2)) * 0.26f);
    ChrRefreshOctant(unit);
    unit.actionDelay = static_cast<uint8_t>(std::max<int>(unit.actionDelay, std::clamp(delay, 0, 255)));
    ChrHalt(unit);
}

void FloodFieldDistance(int x, int y, int d) {
    // Breadth first over the open edges: each reached cell is labelled once with its least
    // distance (what a depth-first flood settles on after all its corrections), so among cells
    // equally near the target the one with the shorter route is found first.
    StepFlood& f = stepFlood;
    static int32_t queue[kFieldCells * kFieldCells];
    int head = 0, tail = 0;
    auto visit = [&](int cx, int cy, int cd) {
        FieldCell& cell = FieldCellAt(cx, cy);
        // Under breadth-first order a later visit never carries a smaller distance, so each reset
        // cell is queued at most once and the grid-sized queue cannot overflow.
        if (cd >= cell.routeDistance) return;
        // The start cell is never blocked by occupants, nor a candidate for the best cell.
        if (cd > 0) {
            if (f.blockingSide != kAnySide && (cell.flags & kCellCountMask)) {
                const CChr* there = GetChr(cell.unit);
                if (there && there->index != 0 && ChrSide(*there) == f.blockingSide) return;
            }
            const int dx = cx - f.targetX, dy = cy - f.targetY;
            const int distance = dx * dx + dy * dy;
            // Strict comparison keeps the first cell found among equally near ones.
            if (distance < f.bestDistance) {
                f.bestDistance = distance;
                f.bestX = cx;
                f.bestY = cy;
            }
        }
        cell.routeDistance = static_cast<uint16_t>(cd);
        queue[tail++] = cy * kFieldCells + cx;
    };
    if (!IsFieldCell(x, y) || d > f.limit) return;
    visit(x, y, d);
    while (head < tail) {
        const int at = queue[head++];
        const int cx = at % kFieldCells, cy = at / kFieldCells;
        const FieldCell& cell = fieldGrid[at];
        const int cd = cell.routeDistance;
        if (cd + 1 > f.limit) continue;
        // Neighbours are entered only through the open-edge flags of the cell being expanded.
        if ((cell.flags & kCellOpenUp) && cy > 0) visit(cx, cy - 1, cd + 1);
        if ((cell.flags & kCellOpenDown) && cy + 1 < kFieldCells) visit(cx, cy + 1, cd + 1);
        if ((cell.flags & kCellOpenLeft) && cx > 0) visit(cx - 1, cy, cd + 1);
        if ((cell.flags & kCellOpenRight) && cx + 1 < kFieldCells) visit(cx + 1, cy, cd + 1);
    }
}

// Searches up to 30 steps for the reachable cell nearest the target and starts walking toward it.
// It returns 1 at the target, 2 when heading for a nearer cell and 0 when boxed in.
int ChrStepToward(CChr& unit, int sx, int sy, int tx, int ty, int side) {
    if (sx == tx && sy == ty) {
        ChrHalt(unit);
        return 1;
    }
    if (!IsFieldCell(sx, sy)) return 0;
    unit.routeCostLimit = kStepSearchLimit;
    // Every cell the flood can reach, up to 30 steps each way from the start, starts unvisited.
    // A window one cell short on either side would keep a distance left by an earlier search 30
    // steps out: the flood stops at such a cell, so a route through it would be cut short.
    const int x0 = std::max(0, sx - kStepSearchLimit), x1 = std::min(kFieldCells - 1, sx + kStepSearchLimit);
    const int y0 = std::max(0, sy - kStepSearchLimit), y1 = std::min(kFieldCells - 1, sy + kStepSearchLimit);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            FieldCellAt(x, y).routeDistance = 0xFFFF;
    stepFlood = StepFlood{};
    stepFlood.targetX = tx;
    stepFlood.targetY = ty;
    stepFlood.blockingSide = side;
    FloodFieldDistance(sx, sy, 0);
    if (stepFlood.bestX < 0) {
        // Boxed in: no cell but the start was reached.
        unit.routeCostLimit = 0;
        return 0;
    }
    const int bx = stepFlood.bestX, by = stepFlood.bestY;
    const int n = FieldCellAt(bx, by).routeDistance;
    if (n > kStepSearchLimit) {
        unit.routeCostLimit = 0;
        return 0;
    }
    if (n == 0) {
        unit.routeCostLimit = 0;
        return 1;
    }
    // Walks back from the best cell, each time to a neighbour one step nearer the start, and
    // records the direction from that neighbour into the current cell. Each record enters at the
    // top, so the first step from the start ends on top.
    uint64_t reg = 0;
    int x = bx, y = by;
    for (int i = n; i > 0; --i) {
        auto distanceIs = [&](int cx, int cy) {
            return IsFieldCell(cx, cy) && FieldCellAt(cx, cy).routeDistance == i - 1;
        };
        int dir;
        // Left, right and upper neighbours are tried in that order; otherwise the lower one is
        // assumed.
        if (distanceIs(x - 1, y)) {
            dir = kRouteRight;
            --x;
        } else if (distanceIs(x + 1, y)) {
            dir = kRouteLeft;
            ++x;
        } else if (distanceIs(x, y - 1)) {
            dir = kRouteDown;
            --y;
        } else {
            dir = kRouteUp;
            ++y;
        }
        reg = (reg >> 2) | (static_cast<uint64_t>(dir) << 62);
    }
    // n is at most 30, so it fits the byte and the register's 32 slots.
    unit.routeLeft = static_cast<uint8_t>(n);
    unit.angle = DirectionAngle(static_cast<int>(reg >> 62));
    ChrRefreshOctant(unit);
    SetChrRouteRegister(unit, reg << 2);
    // The first step is taken at once, with the second direction already on top of the register.
    ChrFollowPath(unit);
    if (n > kLongestStepRoute) {
        ClearRoute(unit);
        return 0;
    }
    return (bx == tx && by == ty) ? 1 : 2;
}

// Stops the unit, makes it wait at least one tick and hands the search to routeSearch. The result
// is always 0, since the unit did not act this tick.
int RequestRouteSearch(CChr& unit, int sx, int sy, int tx, int ty) {
    unit.actionDelay = std::max<uint8_t>(unit.actionDelay, 1);
    ChrHalt(unit);
    routeSearch.Submit(unit.index, sx, sy, tx, ty);
    return 0;
}

// Yields the index of a live, deployed unit other than the caller in the cell, of the given side
// unless kAnySide. It also reports that unit's squared pixel distance; every other case yields 0
// with the largest int as distance.
int GetUnitInCell(const CChr& unit, int cx, int cy, int side, int* distance2) {
    *distance2 = 0x7FFFFFFF;
    if (unit.hp <= 0 || !IsFieldCell(cx, cy)) return 0;
    const FieldCell& cell = FieldCellAt(cx, cy);
    if (cell.unit == 0 || cell.unit == unit.index) return 0;
    const CChr* other = LiveUnitAt(cell.unit);
    if (!other || other->hp <= 0 || !(other->flags & kChrDeployed)) return 0;
    if (side != kAnySide && ChrSide(*other) != side) return 0;
    const float dx = other->x - unit.x, dy = other->y - unit.y;
    *distance2 = static_cast<int>(dx * dx + dy * dy);
    return other->index;
}

// The caller's own cell wins at once, with no range check. Square rings then widen to the radius,
// clamped 1..kFieldCells, and the first ring with a match returns its nearest unit.
int FindNearestUnit(const CChr& unit, int radius, int side, bool withinRange) {
    int cx, cy;
    ChrGridCell(unit, &cx, &cy);
    int d2 = 0;
    if (const int here = GetUnitInCell(unit, cx, cy, side, &d2)) return here;
    const ChrTypeRow& type = GetChrType(unit.type);
    const int range = type.rangeA * type.rangeB;
    radius = std::clamp(radius, 1, kFieldCells);
    int best = 0, bestD2 = 0x7FFFFFFF;
    auto consider = [&](int x, int y) {
        if (!IsFieldCell(x, y)) return;
        int dist2 = 0;
        const int found = GetUnitInCell(unit, x, y, side, &dist2);
        if (!found || dist2 >= bestD2) return;
        // With withinRange, the truncated pixel distance must not exceed rangeA times rangeB: a
        // squared distance of 50 counts as 7.
        if (withinRange && static_cast<int>(std::sqrt(static_cast<double>(dist2))) > range) return;
        best = found;
        bestD2 = dist2;
    };
    for (int k = 1; k <= radius; ++k) {
        // Rings beyond the grid hold nothing: clamp the walk to the cells that exist.
        const int left = std::max(0, cx - k), right = std::min(kFieldCells - 1, cx + k);
        for (int x = left; x <= right; ++x) {
            consider(x, cy - k);
            consider(x, cy + k);
        }
        // Side columns skip the corners, which the top and bottom rows already covered.
        const int top = std::max(0, cy - k + 1), bottom = std::min(kFieldCells - 1, cy + k - 1);
        for (int y = top; y <= bottom; ++y) {
            consider(cx - k, y);
            consider(cx + k, y);
        }
        if (best) break;
        // Stops once the ring lies past the grid on all four sides.
        if (cx - k < 0 && cy - k < 0 && cx + k >= kFieldCells && cy + k >= kFieldCells) break;
    }
    return best;
}

namespace {
// Lines are traced within the grid; an end outside it is pulled onto its edge.
void ClampLine(int* x0, int* y0, int* x1, int* y1) {
    *x0 = std::clamp(*x0, 0, kFieldCells - 1);
    *y0 = std::clamp(*y0, 0, kFieldCells - 1);
    *x1 = std::clamp(*x1, 0, kFieldCells - 1);
    *y1 = std::clamp(*y1, 0, kFieldCells - 1);
}
} // namespace

// Gives the last cell before the first wall along the line, clamped to the grid. The start cell is
// returned even if it is a wall, or when both ends coincide.
void TraceFreeLine(int x0, int y0, int x1, int y1, int* outX, int* outY) {
    ClampLine(&x0, &y0, &x1, &y1);
    *outX = x0;
    *outY = y0;
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 1; i <= n; ++i) {
        int x, y;
        StepLine(x0, y0, x1, y1, i, &x, &y);
        if (IsWallCell(x, y)) return;
        *outX = x;
        *outY = y;
    }
}

// Gives the first cell past the start that is not a wall. It returns 0 when every cell up to the
// end is a wall, or when the ends coincide after clamping.
int FindOpenCellOnLine(int x0, int y0, int x1, int y1, int* outX, int* outY) {
    ClampLine(&x0, &y0, &x1, &y1);
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 1; i <= n; ++i) {
        int x, y;
        StepLine(x0, y0, x1, y1, i, &x, &y);
        if (!IsWallCell(x, y)) {
            *outX = x;
            *outY = y;
            return 1;
        }
    }
    return 0;
}
