/*
 * Runs the battle AI once per field tick. StepBattleUnits walks the battle order, totals each
 * side's HP and SP, ticks each deployed unit and hands the rest of its turn to DecideUnit. It
 * stops as soon as areaOutcome is set. DecideUnit tries its options in a fixed order: dormancy, a
 * waiting route result, confusion, melee, straight moves, jumps, routes, hold orders, treasure,
 * move targets, leader or follower moves, then a fallback by attack type. ChrMoveTowardCell and
 * ChrKeepFormation go in a straight line when they can, else use the step search, else the long
 * route search. routeRequestedThisTick, reset at the start of each StepBattleUnits, limits route
 * requests to one per tick.
 */
#include "army/field/unit_ai.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "army/field/battle.h"
#include "army/field/combat.h"
#include "army/field/deployment.h"
#include "army/field/effects.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/field/route_search.h"
#include "army/field/unit_movement.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/items.h"
#include "army/terrain/field_grid.h"
#include "army/unit_rules.h"
#include "engine/data/small_helpers.h"
#include "engine/render/geometry.h"

// Set by whoever hands over a route request this tick. Monster leaders also read it, to skip their
// decision on such a tick.
bool routeRequestedThisTick = false;

namespace {

// Chessboard distance in cells: (0,0) to (3,5) gives 5.
int CellDistance(int x0, int y0, int x1, int y1) {
    return std::max(std::abs(x1 - x0), std::abs(y1 - y0));
}

int OtherSide(const CChr& unit) {
    return 1 - ChrSide(unit);
}

const ChrTypeRow& TypeOf(const CChr& unit) {
    return GetChrType(unit.type);
}

bool HasRangedAttack(const CChr& unit) {
    return TypeOf(unit).rangeA > 0;
}

CPlaNode* SquadOf(const CChr& unit) {
    CPlaNode* n = LiveNodeAt(unit.node);
    return n && NodeLevel(*n) == kSquadLevel ? n : nullptr;
}

bool IsSquadLeader(const CChr& unit) {
    const CPlaNode* n = SquadOf(unit);
    // A unit without a squad counts as its own leader.
    return !n || n->children[0] == unit.index;
}

CChr* SquadLeader(const CChr& unit) {
    const CPlaNode* n = SquadOf(unit);
    return n ? LiveUnitAt(n->children[0]) : nullptr;
}

void CellOfUnit(const CChr& unit, int* x, int* y) {
    ChrGridCell(unit, x, y);
}

// Aims 8 pixels into the target cell from its corner on each axis, measured from the unit's pixel
// position.
void FaceCell(CChr& unit, int cx, int cy) {
    unit.angle = WrapAngle(AngleBetween(unit.x, unit.y, static_cast<float>(cx * kFieldCellPixels + 8),
                                        static_cast<float>(cy * kFieldCellPixels + 8)));
}

// What lies 8 pixels ahead: -1 wall, 0 nothing, else the unit there.
int ProbeAhead(const CChr& unit) {
    return ChrCheckMoveTarget(unit, unit.x + std::cos(unit.angle) * 8.0f,
                              unit.y + std::sin(unit.angle) * 8.0f);
}

// Only raises `v`, with `n` clamped to 0..255 first: v 3 and n 1 keeps 3, and n 300 gives 255.
void AtLeast(uint8_t& v, int n) {
    v = static_cast<uint8_t>(std::max<int>(v, std::clamp(n, 0, 255)));
}

// A soldier's long route request, at most one per tick.
void MaybeRequestRoute(CChr& unit, int fromX, int fromY, int toX, int toY, int d) {
    // Monsters, distances under 5 and a second request in the same tick are refused. With d 6 the
    // request goes out only for draws of 5 or more; distances above 10 go out for any draw from 0
    // up.
    if (!IsSoldier(unit) || d < 5 || routeRequestedThisTick) return;
    if (d > 10 - RandRange(0, 7)) {
        routeRequestedThisTick = true;
        RequestRouteSearch(unit, fromX, fromY, toX, toY);
    }
}

// The point `steps` steps from (ax, ay) toward (bx, by).
void PointToward(int ax, int ay, int bx, int by, int steps, int* x, int* y) {
    // Equal endpoints return the start without calling StepLine.
    if (ax == bx && ay == by) {
        *x = ax;
        *y = ay;
        return;
    }
    StepLine(ax, ay, bx, by, steps, x, y);
}

// Twelve 30-degree sectors, offset by a quarter turn plus 15 degrees. An angle of -pi/2 gives 0.5,
// so sector 0; an angle of 0 gives 3.5, so sector 3. The double modulo folds negative values into
// 0..11, and non-finite angles give 0.
int FacingSector(float angle) {
    const double v = (static_cast<double>(angle) + kPi / 2 + kPi / 12) / (kPi / 6);
    return std::isfinite(v) ? static_cast<int>(((static_cast<long long>(v) % 12) + 12) % 12) : 0;
}

// Four quarter turns, returned as the even octants 0, 2, 4 and 6. An angle of 0 gives 1.5, so 2;
// pi/2 gives 2.5, so 4.
int QuarterOctant(float angle) {
    const double v = (static_cast<double>(angle) + kPi / 2 + kPi / 4) / (kPi / 2);
    return std::isfinite(v) ? 2 * static_cast<int>(((static_cast<long long>(v) % 4) + 4) % 4) : 0;
}

// Living units of each side in the square of side `size` cells around the cell, kept inside the
// field.
void CountCrowd(int cx, int cy, int size, int counts[2]) {
    // With size 5, half is 2, so the square spans 5 x 5 cells, clipped at the field's edges.
    // Counts are indexed by side.
    counts[0] = counts[1] = 0;
    const int half = size / 2;
    const int x0 = std::max(0, cx - half), x1 = std::min(kFieldCells - 1, cx + half);
    const int y0 = std::max(0, cy - half), y1 = std::min(kFieldCells - 1, cy + half);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const FieldCell& cell = FieldCellAt(x, y);
            if (cell.unit == 0) continue;
            const CChr* c = LiveUnitAt(cell.unit);
            if (c && c->hp > 0 && (c->flags & kChrDeployed)) ++counts[ChrSide(*c)];
        }
}

int CountMembers(const CPlaNode* squad) {
    if (!squad) return 0;
    int n = 0;
    for (uint16_t m : squad->children)
        if (ChrIsActive(LiveUnitAt(m))) ++n;
    return n;
}

bool SeeksTreasure(const CChr& unit) {
    return !IsVersusBattle() && IsSoldier(unit) && ChrHasOrbBreak(unit);
}

// A blow on a treasure in a neighbouring cell. 1 when one was started.
int AttackAdjacentTreasure(CChr& u, int cx, int cy) {
    const int d = FindAdjacentTreasure(cx, cy);
    if (d < 0) return 0;
    // The neighbour tables are read at d + 1 for the direction FindAdjacentTreasure returned.
    const int slot = FieldCellAt(cx + kNeighbourX[d + 1], cy + kNeighbourY[d + 1]).object;
    ChrBeginObjectAttack(u, slot);
    // The squad target, straight moves, route and own target are all cleared, so no later step
    // pulls the unit away from its blow.
    if (CPlaNode* squad = LiveNodeAt(u.node)) squad->targetX = squad->targetY = 0;
    SetChrStraightMoves(u, 0);
    u.routeLeft = 0;
    u.targetX = u.targetY = 0;
    return 1;
}

// A treasure seeker's turn: an adjacent treasure is struck; while a treasure is sought, the
// first one within (reach + 4) cells is approached by a step search, else by a route request.
// 1 when the unit acted.
int SeekTreasure(CChr& u, int cx, int cy) {
    if (AttackAdjacentTreasure(u, cx, cy)) return 1;
    if (!(fieldState.flags & kFieldTreasureSought)) return 0;
    // The search radius is reach + 4 cells, converted to pixels.
    const int t =
        FindTreasureNear(static_cast<int>(u.x), static_cast<int>(u.y), (u.reach + 4) * kFieldCellPixels);
    if (t == 0) return 0;
    // The goal is jittered by up to one cell on each axis.
    const int tx = fieldObjects[t].cellX + RandRange(-1, 1), ty = fieldObjects[t].cellY + RandRange(-1, 1);
    if (ChrStepToward(u, cx, cy, tx, ty, ChrSide(u)) != 0) return 1;
    if (routeRequestedThisTick) return 0;
    routeRequestedThisTick = true;
    RequestRouteSearch(u, cx, cy, tx, ty);
    // Returns 1 after a route request even though the unit did not move, so the caller ends this
    // unit's turn.
    return 1;
}

} // namespace

int ChrAggression(const CChr& unit) {
    // Darkness fixes aggression at 1 before any random draw is taken.
    if (unit.status == kStatusDarkness) return 1;
    int a = kAggressionBySpirit[ChrSpirit(unit)];
    // The spirit's base value varies by a sixth: a base of 60 moves between 50 and 70.
    a += RandRange(-a / 6, a / 6);
    if (unit.hp < unit.maxHp / 4)
        a /= 2;
    else if (unit.hp >= unit.maxHp)
        a += 20;
    if (ChrSpirit(unit) == 3) {
        // The draw is taken before the HP test, so spirit 3 uses up one random number every call.
        const uint32_t draw = RandNext(randState);
        if (unit.hp < unit.maxHp / 2) a /= 2;
        if (draw % 100 < 10) a += (fieldTickCount & 1) ? 35 : -35;
    } else if (ChrFormationRow(unit) == 1) {
        a += 10;
    } else if (ChrFormationRow(unit) == 2) {
        // Row 2 halves low aggression and takes 10 off the rest: 16 becomes 8, 40 becomes 30.
        a = a < 20 ? a / 2 : a - 10;
    }
    if (unit.status == kStatusRage) a += 50;
    if (IsVersusBattle() && !HasRangedAttack(unit)) a += 20 + RandRange(10, 30);
    // A base of 60 at full HP in row 1 gives 80 + 10 = 90; rage adds 50, and the result is clamped
    // to 100.
    return std::clamp(a, 0, 100);
}

int ChrFindTarget(const CChr& unit) {
    uint16_t found[kChrSlots];
    const int n = FindUnitsInRect(static_cast<int>(unit.x), static_cast<int>(unit.y), TypeOf(unit).sight,
                                  ChrSide(unit), found, kChrSlots);
    // A single find is taken without checking that it is live. Of several, only live ones are
    // compared, and none live gives 0.
    if (n <= 0) return 0;
    if (n == 1) return found[0];
    // Of several, the one the unit already faces most: the angle compared with the unit's facing
    // is the one it would face to strike that unit (its bearing), not where that unit itself
    // looks, so a unit turns least for its blow. Ties go to the first found.
    int best = 0;
    // 10 exceeds any folded difference (at most pi), so the first live unit always replaces the
    // start value.
    float bestDiff = 10.0f;
    for (int i = 0; i < n; ++i) {
        const CChr* t = LiveUnitAt(found[i]);
        if (!t) continue;
        float diff = std::fabs(AngleBetween(unit.x, unit.y, t->x, t->y) - unit.angle);
        diff = std::fmod(diff, 2.0f * kPi);
        if (diff > kPi) diff = 2.0f * kPi - diff;
        if (diff < bestDiff) {
            bestDiff = diff;
            best = found[i];
        }
    }
    return best;
}

bool ChrCanShoot(const CChr& unit) {
    // All three timers must be zero and the unit alive; only a type with a nonzero rangeA can
    // shoot.
    return unit.actionDelay == 0 && unit.attackRecovery == 0 && unit.rangedCooldown == 0 && unit.hp > 0 &&
           HasRangedAttack(unit);
}

int ChrTryRangedAttack(CChr& unit) {
    const ChrTypeRow& type = TypeOf(unit);
    if (type.rangeA == 0 || unit.rangedCooldown != 0) return 0;
    // Versus battles add 5 to the search reach.
    const int reach = unit.reach + (IsVersusBattle() ? 5 : 0);
    CChr* target = LiveUnitAt(FindNearestUnit(unit, reach, OtherSide(unit), true));
    if (!target || target->hp <= 0) return 0;
    // Shot kind 24 is the free arrow, let go when a plain wind-up ends. Every other kind is a
    // thrown thing that costs 1 SP: the unit goes through its throw animation and lets it go when
    // the blow would land.
    const bool thrown = type.shotKind != 24;
    if (!thrown) {
        QueueSoundIfVisible(unit, 16, 0);
    } else {
        // A thrown shot without SP is refused before anything is spent; the SP is taken before the
        // attack begins.
        if (unit.sp < 1) return 0;
        --unit.sp;
        QueueSoundIfVisible(unit, 32, 0);
    }
    ChrBeginAttack(unit, *target, true, thrown);
    return 1;
}

int ChrFleeFromNearest(CChr& unit, int radius) {
    const CChr* near = LiveUnitAt(FindNearestUnit(unit, radius, OtherSide(unit), false));
    if (!near) return 0;
    const float away = AngleBetween(near->x, near->y, unit.x, unit.y);
    // The goal lies 96 pixels straight away from the nearest enemy, jittered by up to 16 pixels
    // per axis, then converted to cells.
    const int gx = static_cast<int>(unit.x + std::cos(away) * 96.0f) + RandRange(-16, 16);
    const int gy = static_cast<int>(unit.y + std::sin(away) * 96.0f) + RandRange(-16, 16);
    int cx, cy;
    CellOfUnit(unit, &cx, &cy);
    return ChrMoveTowardCell(unit, cx, cy, FieldCellOf(static_cast<float>(gx)),
                             FieldCellOf(static_cast<float>(gy)));
}

int ChrMoveTowardCell(CChr& unit, int fromX, int fromY, int toX, int toY) {
    // Returns 0 when the unit already stands in the goal cell, or when the clear part of the line
    // is under 4 cells and stops short of the goal. From (10,10) toward (20,10) with the line
    // clear only to (12,10), d is 2, so 0.
    if (fromX == toX && fromY == toY) return 0;
    int lx, ly;
    TraceFreeLine(fromX, fromY, toX, toY, &lx, &ly);
    const int d = CellDistance(fromX, fromY, lx, ly);
    if (d < 4 && (lx != toX || ly != toY)) return 0;
    FaceCell(unit, lx, ly);
    if (ChrMove(unit)) {
        const int ahead = ProbeAhead(unit);
        if (ahead == 0) {
            // An open path gives 2 to 4 straight moves, 9 more for monsters, so later ticks keep
            // going without deciding again.
            SetChrStraightMoves(unit, RandRange(2, 4) + (IsSoldier(unit) ? 0 : 9));
            return 1;
        }
        // A unit at or above kFirstPlayerUnit ahead still counts as a move made.
        if (ahead >= kFirstPlayerUnit) return 1;
    }
    ChrRefreshOctant(unit);
    // Once blocked, short gaps under 2 cells end the turn. Gaps under 30 try the step search
    // (heroes may pass through any side). Longer ones fall to a route request, and the result is 1
    // in every case.
    if (d < 2) return 1;
    if (d < 30 && ChrStepToward(unit, fromX, fromY, lx, ly, ChrIsHero(unit) ? kAnySide : ChrSide(unit)) != 0)
        return 1;
    MaybeRequestRoute(unit, fromX, fromY, lx, ly, d);
    return 1;
}

int ChrKeepFormation(const CChr& anchor, CChr& unit, int cellX, int cellY, int slack) {
    int ax, ay;
    CellOfUnit(anchor, &ax, &ay);
    // The slot is the anchor's cell plus the unit's formation offset, clamped to the field.
    const int sx = std::clamp(ax + unit.formX, 0, kFieldCells - 1);
    const int sy = std::clamp(ay + unit.formY, 0, kFieldCells - 1);
    const int m = CellDistance(cellX, cellY, sx, sy);
    // Within slack of the slot nothing happens and 0 is returned: with slack 3, a distance of 2
    // stays and 3 moves.
    if (m == 0 || m < slack) return 0;
    int ex, ey;
    // The free line is traced from the anchor to the slot, not from the unit. `d` is then the
    // unit's distance to where that line stops.
    TraceFreeLine(ax, ay, sx, sy, &ex, &ey);
    const int d = CellDistance(cellX, cellY, ex, ey);
    // Moves directly when the line's end is at least 4 cells off, or when it is as far as the slot
    // itself. Otherwise the unit only waits 2 ticks.
    if (d >= 4 || d == m) {
        FaceCell(unit, ex, ey);
        if (ChrMove(unit)) {
            const int ahead = ProbeAhead(unit);
            if (ahead == 0 || ahead >= kFirstPlayerUnit) {
                // Long gaps give 12 straight moves to soldiers and 6 to monsters; shorter ones
                // give 1 to 4 when the slot is 3 or more cells off.
                if (d >= 6)
                    SetChrStraightMoves(unit, IsSoldier(unit) ? 12 : 6);
                else if (m >= 3)
                    SetChrStraightMoves(unit, RandRange(1, 4));
                return 1;
            }
        }
        ChrRefreshOctant(unit);
        if (d >= 2) {
            // When blocked, gaps under a random 20 to 30 cells use the step search. Gaps over a
            // random 2 to 5 cells ask for a route. The rest wait and halt, and the result is 1
            // either way.
            if (d < RandRange(20, 30) && ChrStepToward(unit, cellX, cellY, ex, ey, ChrSide(unit)) == 1)
                return 1;
            if (d > RandRange(2, 5)) {
                MaybeRequestRoute(unit, cellX, cellY, ex, ey, d);
                return 1;
            }
            AtLeast(unit.actionDelay, 2);
        } else {
            AtLeast(unit.actionDelay, 1);
        }
    } else {
        AtLeast(unit.actionDelay, 2);
    }
    ChrHalt(unit);
    return 1;
}

int ChrWander(CChr& unit) {
    const bool moving = unit.speed > 0.0f;
    // A moving unit turns at random 5 times in 100 and ends its turn there.
    if (moving && Percent() < 5) {
        ChrTurnRandomly(unit, RandRange(5, 7));
        return 0;
    }
    // Draws of 21 to 99, so 79 in 100, nudge the facing by up to 0.4 radians and creep at speed
    // 0.001. Otherwise only a moving unit keeps moving.
    if (RandNext(randState) % 100 > 20) {
        unit.angle = WrapAngle(unit.angle + static_cast<float>(RandRange(-40, 40)) / 100.0f);
        unit.speed = 0.001f;
        ChrMove(unit);
    } else if (moving) {
        ChrMove(unit);
    } else {
        return 0;
    }
    // Returns 1 only when the move decided the area.
    return areaOutcome != 0 ? 1 : 0;
}

namespace {

// The decision of one unit. 1 when the area was decided.
int DecideUnit(CChr& u, int position, CChr* const leaders[2]) {
    const bool versus = IsVersusBattle();
    const int side = ChrSide(u);
    const ChrTypeRow& type = TypeOf(u);
    const bool monster = !IsSoldier(u);
    CPlaNode* squad = SquadOf(u);

    const int dormancy = ChrDormancy(u);
    // Dormancy 0xF never acts. Any other nonzero value lowers markDormancy by 0x10 this tick and
    // ends the turn.
    if (dormancy == 0xF) return 0;
    if (dormancy > 0) {
        u.markDormancy = static_cast<uint8_t>(u.markDormancy - 0x10);
        return 0;
    }
    if (routeSearch.requestingUnit == u.index) {
        // The job was handed over on an earlier tick: its answer is waited for here, so the
        // battle never depends on how fast the worker ran.
        int wx, wy;
        // Collect forgets the request even without a waypoint, so the old target is then kept.
        if (routeSearch.Collect(u.index, &wx, &wy)) {
            u.targetX = static_cast<int16_t>(wx);
            u.targetY = static_cast<int16_t>(wy);
        }
    }
    if (u.status == kStatusConfusion) return ChrWander(u);

    // Melee is tried only when the unit's order position and the tick have the same parity. A unit
    // at position 3 tries it on odd ticks.
    const bool p = (position & 1) != 0, q = (fieldTickCount & 1) != 0;
    int cx, cy;
    CellOfUnit(u, &cx, &cy);
    int a = ChrAggression(u);
    // Soldiers are weak with aggression under 10 or HP at most a fifth of max. Monsters are weak
    // once their squad leader has fallen. Spirits 1 to 3 are also weak when the enemy side
    // outnumbers theirs nearby.
    bool weak;
    if (!monster) {
        weak = a < 10 || u.hp <= u.maxHp / 5;
    } else {
        const CChr* leader = SquadLeader(u);
        weak = leader && leader->hp < 1;
    }
    const int spirit = ChrSpirit(u);
    if (spirit >= 1 && spirit <= 3) {
        int counts[2];
        CountCrowd(cx, cy, kCrowdScanBySpirit[spirit], counts);
        if (counts[1 - side] > counts[side]) weak = true;
    }

    // Melee.
    if (u.attackRecovery == 0 && p == q && (!weak || static_cast<int>(RandBelow(100)) < a) &&
        (a >= 50 || type.rangeA == 0)) {
        if (CChr* t = LiveUnitAt(ChrFindTarget(u))) {
            ChrBeginAttack(u, *t, false, false);
            return 0;
        }
    }
    // Straight moves.
    if (ChrStraightMoves(u) > 0) {
        SetChrStraightMoves(u, ChrStraightMoves(u) - 1);
        const int octant = u.octant;
        const int moved = ChrMove(u);
        // A change of octant ends the straight run and leaves speed at 0.1.
        if (u.octant != octant) {
            SetChrStraightMoves(u, 0);
            u.speed = 0.1f;
        }
        if (moved) return 0;
        SetChrStraightMoves(u, 0);
    }
    // Jumpers.
    if (monster && (type.flags & kTypeJumps) && u.hp > u.maxHp / 3 && Percent() < 8) {
        AtLeast(u.actionDelay, 1);
        u.speed = 0.0f;
        const int jx = cx + RandRange(-6, 6), jy = cy + RandRange(-6, 6);
        const float px = static_cast<float>(jx * kFieldCellPixels + 8),
                    py = static_cast<float>(jy * kFieldCellPixels + 8);
        if (jx >= 1 && jy >= 1 && jx < kFieldCells - 1 && jy < kFieldCells - 1 &&
            ChrCheckMoveTarget(u, px, py) == 0) {
            ChrSpawnWarpEffect(u);
            ChrLeaveCell(u);
            u.x = px;
            u.y = py;
            PlaceUnitInCell(&FieldCellAt(jx, jy), &u);
        }
        return 0;
    }
    const bool leader = versus ? (&u == leaders[side]) : IsSquadLeader(u);
    // Following a route.
    if (u.routeLeft > 0) {
        ChrFollowPath(u);
        int nx, ny;
        CellOfUnit(u, &nx, &ny);
        // A squad leader reaching the squad's target clears that target and its own route.
        if (squad && IsSquadLeader(u) && squad->targetX == nx && squad->targetY == ny) {
            squad->targetX = squad->targetY = 0;
            SetChrStraightMoves(u, 0);
            u.routeLeft = 0;
            u.targetX = u.targetY = 0;
        } else if (!monster && !IsSquadLeader(u) && u.routeLeft == 0) {
            if (SeeksTreasure(u) && (fieldState.flags & kFieldTreasureSought)) {
                SeekTreasure(u, nx, ny);
                return 0;
            }
            const CChr* l = SquadLeader(u);
            if (l && l->speed == 0.0f && FacingSector(l->angle) != FacingSector(u.angle))
                ChrTurnRandomly(u, 1);
        }
        return 0;
    }
    const bool canShoot = ChrCanShoot(u);
    // Holding squads drop their target and only shoot; a unit that cannot shoot waits and halts.
    if (squad && (squad->order & kSquadOrderMask) == kSquadOrderHold) {
        squad->targetX = squad->targetY = 0;
        if (!(canShoot && ChrTryRangedAttack(u))) {
            AtLeast(u.actionDelay, 1);
            ChrHalt(u);
        }
        return 0;
    }
    // Members on off-parity ticks only keep moving; weak ones do so half the time.
    if (!IsSquadLeader(u) && p != q && (!weak || RandBelow(100) < 50)) {
        if (u.speed > 0.0f) ChrMove(u);
        return 0;
    }
    if (SeeksTreasure(u) && SeekTreasure(u, cx, cy)) return 0;
    if (versus && canShoot && ChrTryRangedAttack(u)) return 0;
    // Move target.
    if (u.targetX != 0 || u.targetY != 0) {
        if (u.targetX == cx && u.targetY == cy) {
            u.targetX = u.targetY = 0;
        } else {
            // A successful step toward the target (such as a route waypoint) consumes it. On
            // failure the target is dropped 10 times in 100 and the unit wanders.
            if (ChrStepToward(u, cx, cy, u.targetX, u.targetY, side) != 0) {
                u.targetX = u.targetY = 0;
                return 0;
            }
            if (RandBelow(100) < 10) u.targetX = u.targetY = 0;
            return ChrWander(u);
        }
    }
    const CChr* other = leaders[1 - side];
    if (leader) {
        bool decide = true;
        // Monster leaders skip the decision on a tick that already sent a route request, and
        // otherwise in 100 of 1000 draws.
        if (monster) decide = !routeRequestedThisTick && RandBelow(1000) < 900;
        if (decide) {
            // The enemy search reaches 1 cell for weak leaders, 3 otherwise.
            const CChr* near = LiveUnitAt(FindNearestUnit(u, weak ? 1 : 3, 1 - side, false));
            if (near) {
                int nx, ny;
                CellOfUnit(*near, &nx, &ny);
                const int d = CellDistance(cx, cy, nx, ny);
                // In versus battles, ranged leaders with an enemy 2 to 4 cells off back away
                // before shooting.
                if (versus && type.rangeA > 0 && d >= 2 && d <= 4) {
                    if (ChrFleeFromNearest(u, d + 2)) return 0;
                    if (canShoot && ChrTryRangedAttack(u)) return 0;
                } else {
                    if (squad) {
                        squad->targetX = static_cast<uint16_t>(nx);
                        squad->targetY = static_cast<uint16_t>(ny);
                    }
                    if (ChrStepToward(u, cx, cy, nx, ny, kAnySide) != 0) return 0;
                }
            }
            if (!monster && !versus) {
                CChr* hero = GetSideHero(static_cast<int>(gameState.fieldControl & 1));
                if (hero && hero != &u && ChrIsActive(hero)) {
                    const bool second = (gameState.fieldControl & 1) != 0;
                    // Spacing follows the squad size, one less for the second hero, clamped to
                    // 2..4 (2..3 for the second). A squad of 5 under the first hero gives 4.
                    int s = Clamp(CountMembers(squad) - (second ? 1 : 0), 2, second ? 3 : 4);
                    int hx, hy;
                    CellOfUnit(*hero, &hx, &hy);
                    // An engaged hero's flag is cleared, and the unit first steps to the cell
                    // beside the hero on its own side. A wall cell there makes it head for the
                    // hero's own cell instead.
                    if (hero->flags & kChrEngaged) {
                        hero->flags &= ~kChrEngaged;
                        int tx, ty;
                        PointToward(hx, hy, cx, cy, 1, &tx, &ty);
                        if (IsWallCell(tx, ty)) {
                            tx = hx;
                            ty = hy;
                        }
                        if (ChrStepToward(u, cx, cy, tx, ty, side) != 0) return 0;
                        s = 1;
                    }
                    if (hero->flags & kChrAttacking) s = 1;
                    int px, py;
                    PointToward(hx, hy, cx, cy, s, &px, &py);
                    u.formX = static_cast<int8_t>(std::clamp(px - hx, -127, 127));
                    u.formY = static_cast<int8_t>(std::clamp(py - hy, -127, 127));
                    if (ChrKeepFormation(*hero, u, cx, cy, s)) return 0;
                }
            } else if (!monster && other) {
                int ox, oy;
                CellOfUnit(*other, &ox, &oy);
                const int d = CellDistance(cx, cy, ox, oy);
                const bool ranged = type.rangeA > 0;
                // Ranged units aim (d + 4) / 2 steps from the enemy leader toward themselves: at d
                // 10 that is 7. Melee units closer than 8 aim 0 steps, the enemy's own cell;
                // farther ones aim d / 2.
                const int k = ranged ? d + 4 : (d < 8 ? 1 : d);
                int px, py;
                PointToward(ox, oy, cx, cy, k / 2, &px, &py);
                u.formX = static_cast<int8_t>(std::clamp(px - ox, -127, 127));
                u.formY = static_cast<int8_t>(std::clamp(py - oy, -127, 127));
                const int acted = ChrKeepFormation(*other, u, cx, cy, ranged ? 2 : 1);
                int nx, ny;
                CellOfUnit(u, &nx, &ny);
                if (acted && (!ranged || u.routeLeft > 0 || nx != cx || ny != cy)) {
                    // Routes over 3 steps are cut to a third for units that can shoot, else to
                    // half, so the unit reconsiders sooner.
                    if (u.routeLeft > 3)
                        u.routeLeft = static_cast<uint8_t>(canShoot ? u.routeLeft / 3 : u.routeLeft / 2);
                    return 0;
                }
                if (acted || RandBelow(100) < 5) {
                    // The second try aims 1 to 3 cells short of the enemy leader's full distance.
                    PointToward(ox, oy, cx, cy, d - RandRange(1, 3), &px, &py);
                    u.formX = static_cast<int8_t>(std::clamp(px - ox, -127, 127));
                    u.formY = static_cast<int8_t>(std::clamp(py - oy, -127, 127));
                    if (ChrKeepFormation(*other, u, cx, cy, 1)) return 0;
                }
                if (RandBelow(100) < 10 && ChrWander(u)) return 1;
            }
            if (!monster) {
                // Soldier leaders with nothing else to do wait 1 to 3 ticks and halt. Monster
                // leaders fall through to the fallback below.
                AtLeast(u.actionDelay, RandRange(1, 3));
                ChrHalt(u);
                return 0;
            }
        }
    } else {
        // Followers act only on matching parity, unless a treasure is being sought.
        if (p != q && !(SeeksTreasure(u) && (fieldState.flags & kFieldTreasureSought))) return 0;
        const CChr* anchor = versus ? leaders[side] : SquadLeader(u);
        if (anchor && anchor->hp > 0) {
            // Slack grows with aggression and triples for monsters: aggression 48 gives 9 for a
            // soldier and 27 for a monster.
            const int slack = (a / 16 + 6) * (monster ? 3 : 1);
            if (ChrKeepFormation(*anchor, u, cx, cy, slack)) return 0;
        } else if (monster) {
            // A monster without a live anchor loses half its aggression and, for spirits 1 to 3,
            // counts as weak.
            a /= 2;
            if (spirit >= 1 && spirit <= 3) weak = true;
        }
    }

    if (type.rangeA == 0) {
        if (weak && ChrFleeFromNearest(u, u.reach / 2 + 1)) return 0;
        // Aggression of 79 or more always passes this draw.
        if (static_cast<int>(RandBelow(80)) <= a) {
            // Soldiers search reach + aggression/16 - 3 cells, monsters their plain reach; either
            // way at least 1.
            const int radius = monster ? u.reach : u.reach + a / 16 - 3;
            if (CChr* near = LiveUnitAt(FindNearestUnit(u, std::max(1, radius), 1 - side, false))) {
                u.angle = WrapAngle(AngleBetween(u.x, u.y, near->x, near->y));
                if (ChrMove(u)) {
                    SetChrStraightMoves(u, monster ? 4 : 10);
                    return 0;
                }
                int nx, ny;
                CellOfUnit(*near, &nx, &ny);
                if (ChrStepToward(u, cx, cy, nx, ny, side) != 0) return 0;
            }
        }
        if (versus && a >= 20 && other) {
            int ox, oy;
            CellOfUnit(*other, &ox, &oy);
            // Under 12 cells the unit uses the step search toward the enemy leader; farther off it
            // only turns and moves straight.
            if (CellDistance(cx, cy, ox, oy) < 12) {
                if (ChrStepToward(u, cx, cy, ox, oy, side) != 0) return 0;
            } else {
                u.angle = WrapAngle(AngleBetween(u.x, u.y, other->x, other->y));
                if (ChrMove(u)) return 0;
            }
        }
    } else {
        // The flee radius shrinks as aggression grows: reach 10 with aggression 40 gives 10/2 - 2
        // + 3 = 6.
        if (ChrFleeFromNearest(u, std::max(1, u.reach / 2 - a / 20 + 3))) return 0;
        // Monsters shoot only 40 times in 100.
        const bool shoot = !monster || RandBelow(100) < 40;
        if (shoot && ChrCanShoot(u) && ChrTryRangedAttack(u)) return 0;
        if (versus && other) {
            int ox, oy;
            CellOfUnit(*other, &ox, &oy);
            const int d = CellDistance(cx, cy, ox, oy);
            if (d < 24) {
                // Spirit 3 takes a random 0 to 2 extra cells; other spirits add their own number.
                const int r = spirit == 3 ? RandRange(-1, 1) + 1 : spirit;
                int px, py;
                PointToward(ox, oy, cx, cy, d / 2 + r, &px, &py);
                u.formX = static_cast<int8_t>(std::clamp(px - ox, -127, 127));
                u.formY = static_cast<int8_t>(std::clamp(py - oy, -127, 127));
                if (ChrKeepFormation(*other, u, cx, cy, std::max(0, u.reach / 2 - 1))) return 0;
            }
        }
    }

    // Monsters and leaders end by wandering. Followers go back to their slot, try treasure, and at
    // last stop facing their anchor.
    if (monster || leader) return ChrWander(u);
    const CChr* anchor = versus ? leaders[side] : SquadLeader(u);
    const bool anchorLives = anchor && anchor->hp > 0;
    if (anchorLives && ChrKeepFormation(*anchor, u, cx, cy, 1)) return 0;
    if (SeeksTreasure(u)) {
        if (AttackAdjacentTreasure(u, cx, cy)) return 0;
        if (Percent() < 20) {
            const int t =
                FindTreasureNear(static_cast<int>(u.x), static_cast<int>(u.y), u.reach * kFieldCellPixels);
            if (t != 0 &&
                ChrStepToward(u, cx, cy, fieldObjects[t].cellX, fieldObjects[t].cellY, ChrSide(u)) != 0) {
                // The flag lets SeekTreasure keep pursuing treasure on later ticks.
                fieldState.flags |= kFieldTreasureSought;
                return 0;
            }
        }
    }
    if (u.speed > 0.0f) {
        u.angle = anchorLives ? anchor->angle : u.angle;
        ChrRefreshOctant(u);
        u.speed = 0.0f;
    }
    // Waits one tick before deciding again.
    u.actionDelay = 1;
    return 0;
}

} // namespace

int StepBattleUnits() {
    // Clears the one-request-per-tick limit before any unit acts.
    routeRequestedThisTick = false;
    if (fieldState.flags & kFieldRebuildOrder) BuildBattleOrder();
    const bool versus = IsVersusBattle();
    CChr* leaders[2] = {nullptr, nullptr};
    if (versus) {
        leaders[0] = FindVersusSideMember(0);
        leaders[1] = FindVersusSideMember(1);
    }
    // Side totals are rebuilt from zero each tick from the deployed units met in the loop. Units
    // after an early return are left out.
    for (VersusSide& s : versusState.side) {
        s.hp = 0;
        s.sp = 0;
    }
    const int steered = versus ? 0 : GetControlledHeroIndex();
    // The hero the player steers makes no AI decisions, so a request it held would block all.
    if (steered != 0) routeSearch.CancelRequest(steered);
    const CSortList& order = battleObject.battleOrder;
    // Walks no more entries than the order's capacity.
    const int count = std::min(order.owner[1], order.capacity);
    for (int i = 0; i < count; ++i) {
        CChr* u = LiveUnitAt(static_cast<int>(order[i].item));
        if (!u || !(u->flags & kChrDeployed)) continue;
        versusState.side[ChrSide(*u)].hp += u->hp;
        versusState.side[ChrSide(*u)].sp += u->sp;
        if (ChrIsHero(*u)) {
            // A standing hero turns its squad's formation to match its own quarter of the compass.
            if (u->speed == 0.0f)
                if (CPlaNode* squad = SquadOf(*u))
                    if (SquadFacing(*squad) != QuarterOctant(u->angle))
                        TurnFormation(squad->index, QuarterOctant(u->angle));
            // Only a hero the player actually steers is left to the player.
            if (u->index == steered) continue;
        }
        // A unit busy with its own tick, or no longer deployed after it, gets no decision this
        // tick.
        const int busy = ChrTick(*u);
        // A decided area ends the tick, and later units in the order do not act.
        if (areaOutcome != 0) return 1;
        if (busy || !(u->flags & kChrDeployed)) continue;
        if (DecideUnit(*u, i, leaders)) return 1;
        if (areaOutcome != 0) return 1;
    }
    return 0;
}
