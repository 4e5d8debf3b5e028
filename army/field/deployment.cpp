/*
 * Puts squads onto the field grid and takes them off again, lays out and turns their formations,
 * and builds the shuffled battle order. DeploySquad resets each living member's combat state,
 * finds it a free cell near its spread offset and places it, then hands the squad to
 * LayOutFormation, which assigns formation offsets and calls TurnFormation to rotate them by
 * quarter turns. The squad's facing octant lives in bits 7 to 9 of its order word, which
 * SetSquadFacing, SquadFacing and both formation functions share. Deploying or withdrawing sets
 * kFieldRebuildOrder, and BuildBattleOrder clears it once the order is rebuilt.
 */
#include "army/field/deployment.h"

#include <algorithm>
#include <cmath>

#include "army/field/battle.h"
#include "army/field/effects.h"
#include "army/field/field_state.h"
#include "army/field/route_search.h"
#include "army/field/unit_movement.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/terrain/field_grid.h"
#include "army/unit_rules.h"
#include "army/army_totals.h"
#include "engine/render/geometry.h"

namespace {

constexpr int kEffectWarp = 614;
// The facing takes three bits from bit 7 (0x380 is 7 << 7); octant 5, for example, is stored as
// 0x280.
constexpr uint32_t kOrderFacingShift = 7;
constexpr uint32_t kOrderFacingMask = 0x380;

// The octant is taken mod 8 and every other bit of the order word is kept.
void SetSquadFacing(CPlaNode& squad, int octant) {
    squad.order =
        (squad.order & ~kOrderFacingMask) | ((static_cast<uint32_t>(octant) & 7) << kOrderFacingShift);
}

// A leader type below 10 marks a soldier squad; a missing leader gives false.
bool IsSoldierSquad(const CPlaNode& squad) {
    const CChr* leader = LiveUnitAt(squad.children[0]);
    return leader && leader->type < 10;
}

// A cell is open when it lies on the field, is no wall and its unit-count bits are zero.
bool CellOpenForDeploy(int x, int y) {
    return IsFieldCell(x, y) && !IsWallCell(x, y) && (FieldCellAt(x, y).flags & kCellCountMask) == 0;
}

// Only nodes at level 6 count as squads; any other node gives nullptr.
CPlaNode* SquadAt(int squad) {
    CPlaNode* n = LiveNodeAt(squad);
    return n && NodeLevel(*n) == 6 ? n : nullptr;
}

} // namespace

int SquadFacing(const CPlaNode& squad) {
    return static_cast<int>((squad.order & kOrderFacingMask) >> kOrderFacingShift);
}

void ChrSpawnWarpEffect(const CChr& unit) {
    SpawnEffectAtUnit(unit, kEffectWarp, kEffectDrawAdd, 12, 0, -6, 100, 100, 100, false);
}

// Tries the nine neighbour offsets in table order and writes back x and y only on success (1); on
// failure (0) they are left untouched.
int FindFreeCellNear(const CChr&, int* x, int* y) {
    for (int i = 0; i < 9; ++i) {
        const int cx = *x + kNeighbourX[i], cy = *y + kNeighbourY[i];
        if (CellOpenForDeploy(cx, cy)) {
            *x = cx;
            *y = cy;
            return 1;
        }
    }
    return 0;
}

// Returns -1 when there is no such squad and 0 otherwise, placed or not. The deployed flag stays
// set only if at least one member got a cell.
int DeploySquad(int squad, int x, int y, float angle) {
    CPlaNode* n = SquadAt(squad);
    if (!n) return -1;
    n->lineFlags &= ~kNodeDeployed;
    n->targetX = n->targetY = 0;
    for (int16_t& b : n->buffs)
        b = 0;
    const CChr* leader = LiveUnitAt(n->children[0]);
    if (!leader || leader->hp <= 0) return 0;
    n->lineFlags |= kNodeDeployed;
    // Even squads spread toward +x and odd squads toward -x, because f scales the kDeploySpreadX
    // entries.
    const int f = (squad % 2 == 0) ? 2 : -2;
    bool placed = false;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        CChr* c = LiveUnitAt(n->children[i]);
        if (!c || c->hp <= 0) continue;
        SetChrStraightMoves(*c, 0);
        c->status = kStatusNone;
        c->statusTimer = 0;
        c->attackTarget = 0;
        c->hitTimer = 0;
        c->lastDamage = 0;
        c->blast = 0;
        c->dotTicks = c->dotCountdown = c->dotDamage = 0;
        c->killDisplayTimer = 0;
        c->actionDelay = static_cast<uint8_t>(i == 0 ? Rand2Range(6, 10) : Rand2Range(8, 12));
        // Members past index 12 reuse entry 12 and so start from the same cell, leaving the
        // free-cell search to separate them; the clamp keeps the start inside the grid.
        const int ox = i == 0 ? 0 : f * kDeploySpreadX[std::min(i, 12)];
        const int oy = i == 0 ? 0 : 2 * kDeploySpreadY[std::min(i, 12)];
        int cx = std::clamp(x + ox, 0, kFieldCells - 1), cy = std::clamp(y + oy, 0, kFieldCells - 1);
        // Three searches run in turn: the neighbours, then the nearest free cell, then a random
        // free cell. The last two signal failure with a nonzero result, so the member is skipped
        // only when all three fail.
        if (!FindFreeCellNear(*c, &cx, &cy) && FindNearestFreeCell(cx, cy, &cx, &cy) != 0 &&
            PickRandomFreeCell(randState2, &cx, &cy) != 0) {
            if (c->flags & kChrEnemy) {
                // No room for this enemy: it is dropped and the member moving into its slot
                // gets the slot's try.
                ReleaseChr(c);
                --i;
            }
            continue;
        }
        // The unit stands at the cell's centre, 8 pixels in from its corner.
        c->x = static_cast<float>(cx * kFieldCellPixels + 8);
        c->y = static_cast<float>(cy * kFieldCellPixels + 8);
        // Enemies face a random octant; other units take the given angle, wrapped.
        c->angle = (c->flags & kChrEnemy) ? kOctantAngles[Rand2Range(0, 7)] : WrapAngle(angle);
        ChrRefreshOctant(*c);
        c->speed = 0.0f;
        c->targetX = c->targetY = 0;
        c->routeLeft = 0;
        c->blast = 0;
        c->objectTarget = 0;
        c->flags |= kChrDeployed;
        PlaceUnitInCell(&FieldCellAt(cx, cy), c);
        if (IsSoldier(*c))
            ChrSpawnWarpEffect(*c);
        else if (GetChrType(c->type).flags & kTypeDormant)
            c->markDormancy = static_cast<uint8_t>((c->markDormancy & 0x0F) | 0xF0);
        placed = true;
    }
    fieldState.flags |= kFieldRebuildOrder;
    if (!placed) {
        n->lineFlags &= ~kNodeDeployed;
        return 0;
    }
    // Shifting by 3π/4 and dividing by π/2 picks a quarter turn. Angle 0 gives 1.5, so q = 1 and
    // octant 2; angle π/2 gives 2.5, so octant 4. A non-finite angle gives 0.
    const double quarter = (static_cast<double>(angle) + kPi / 2 + kPi / 4) / (kPi / 2);
    const int q =
        std::isfinite(quarter) ? static_cast<int>(((static_cast<long long>(quarter) % 4) + 4) % 4) : 0;
    LayOutFormation(squad, 2 * q);
    return 0;
}

// Returns how many members left the field, or 0 for an unknown squad. Skill activity is cleared
// for every present member, fallen or undeployed ones included.
int WithdrawSquad(int squad) {
    CPlaNode* n = SquadAt(squad);
    if (!n) return 0;
    int count = 0;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        CChr* c = LiveUnitAt(n->children[i]);
        // Only members on the field leave it: one that never found a cell keeps a stale position,
        // where no warp may show, and counting it would announce a withdrawal of nobody.
        if (!c || c->hp <= 0 || !(c->flags & kChrDeployed)) continue;
        ChrSpawnWarpEffect(*c);
        ChrLeaveCell(*c);
        c->flags &= ~(kChrDeployed | kChrAttacking);
        // A withdrawn unit's route request would block every later one.
        routeSearch.CancelRequest(c->index);
        ++count;
    }
    for (int16_t& b : n->buffs)
        b = 0;
    for (int i = 0; i < kNodeMaxChildren; ++i)
        if (CChr* c = LiveUnitAt(n->children[i]))
            for (uint8_t& s : c->skillActive)
                s = 0;
    fieldState.flags |= kFieldRebuildOrder;
    RecountArmy();
    return count;
}

void LayOutFormation(int squad, int octant) {
    CPlaNode* n = SquadAt(squad);
    if (!n) return;
    const CChr* leader = LiveUnitAt(n->children[0]);
    // Soldier squads: row 0 picks a table by spirit (0→0, 1→2, 2→1, otherwise random), row 1 uses
    // table 0 and row 2 uses table 1. Members in any other row keep their old offsets. Each table
    // numbers its slots from 1.
    if (leader && leader->type < 10) {
        int counter[3] = {1, 1, 1};
        for (int i = 1; i < kNodeMaxChildren; ++i) {
            CChr* c = LiveUnitAt(n->children[i]);
            if (!c || c->hp <= 0) continue;
            int table;
            switch (ChrFormationRow(*c)) {
            case 0: {
                static constexpr int kBySpirit[3] = {0, 2, 1};
                const int spirit = ChrSpirit(*c);
                table = spirit < 3 ? kBySpirit[spirit] : RandRange(0, 2);
                break;
            }
            case 1:
                table = 0;
                break;
            case 2:
                table = 1;
                break;
            default:
                continue;
            }
            int ox = 0, oy = 0;
            FormationSlotOffset(table, counter[table]++, &ox, &oy);
            c->formX = static_cast<int8_t>(ox);
            c->formY = static_cast<int8_t>(oy);
        }
        // The facing is reset to 0 first so that TurnFormation rotates the fresh offsets from a
        // known start.
        SetSquadFacing(*n, 0);
        TurnFormation(squad, octant);
        return;
    }
    // Other squads take random distinct offsets in -5..5 with the centre kept free. A member still
    // without a place after 100 tries keeps its old offsets, and the facing is stored without any
    // rotation.
    bool taken[11][11] = {};
    taken[5][5] = true;
    for (int i = 1; i < kNodeMaxChildren; ++i) {
        CChr* c = LiveUnitAt(n->children[i]);
        if (!c || c->hp <= 0) continue;
        for (int tries = 0; tries < 100; ++tries) {
            const int dx = static_cast<int>(RandNext(randState) % 11) - 5;
            const int dy = static_cast<int>(RandNext(randState) % 11) - 5;
            if (taken[dy + 5][dx + 5]) continue;
            taken[dy + 5][dx + 5] = true;
            c->formX = static_cast<int8_t>(dx);
            c->formY = static_cast<int8_t>(dy);
            break;
        }
    }
    SetSquadFacing(*n, octant);
}

void TurnFormation(int squad, int octant) {
    CPlaNode* n = SquadAt(squad);
    if (!n || !IsSoldierSquad(*n)) return;
    octant &= 7;
    const int old = SquadFacing(*n);
    if (old == octant) return;
    SetSquadFacing(*n, octant);
    // Quarter turns are counted between old/2 and octant/2, so odd octants round down. Going from
    // 0 to 6 makes 3 turns, while going from 2 to 3 stores the new facing but makes none.
    const int turns = ((octant / 2 - old / 2) % 4 + 4) % 4;
    for (int i = 1; i < kNodeMaxChildren; ++i) {
        CChr* c = LiveUnitAt(n->children[i]);
        if (!c || c->hp <= 0) continue;
        for (int t = 0; t < turns; ++t) {
            const int8_t x = c->formX;
            // Each turn maps (x, y) to (-y, x); the leader in slot 0 is never moved.
            c->formX = static_cast<int8_t>(-c->formY);
            c->formY = x;
        }
    }
}

void BuildBattleOrder() {
    CSortList& order = battleObject.battleOrder;
    // If allocation fails, the order is left empty and the rebuild flag stays set.
    if (order.capacity < CBattle::kBattleOrderCapacity && order.Alloc(CBattle::kBattleOrderCapacity) != 0) {
        order.owner[1] = 0;
        return;
    }
    int n = 0;
    const int last = std::min(gameState.unitCount, kChrSlots);
    // Slot 0 is skipped, and the scan stops at unitCount, kChrSlots or the list's capacity,
    // whichever comes first.
    for (int i = 1; i < last && n < order.capacity; ++i) {
        const CChr& c = gameState.chrTable[i];
        if (c.index == 0 || !(c.flags & kChrDeployed)) continue;
        order[n].item = i;
        order[n].key = static_cast<intptr_t>(RandNext(randState) & 0x7FFFFFFF);
        order[n].subKey = 0;
        ++n;
    }
    order.owner[1] = n;
    SortBattleOrder(order, n);
    fieldState.flags &= ~kFieldRebuildOrder;
}

// Sorting ascending and then reversing leaves the list in descending key order; the arguments are
// the last index. A count outside 1..capacity leaves the list untouched.
void SortBattleOrder(CSortList& order, int count) {
    if (count <= 0 || count > order.capacity) return;
    order.SortByKey(count - 1);
    order.Reverse(count - 1);
}

int HealSquad(int squad, int amount, int rest) {
    const CPlaNode* n = SquadAt(squad);
    if (!n) return 0;
    int count = 0;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        CChr* m = LiveUnitAt(n->children[i]);
        if (!ChrIsActive(m)) continue;
        if (m->hp < m->maxHp) {
            // The gain is amount plus 0 to 2, clamped to maxHp. Members already at full HP are
            // still counted and still show the effect.
            const int gain = amount + static_cast<int>(RandNext(randState) % 3);
            m->hp = static_cast<int16_t>(std::clamp(m->hp + gain, 0, static_cast<int>(m->maxHp)));
        }
        if (rest > 0) {
            // A rest stops the member where it stands: a route or move target would take it on
            // once the wait is over.
            ChrHalt(*m);
            // The rest is capped at 255 and never shortens a longer delay already in place.
            m->actionDelay = static_cast<uint8_t>(std::max<int>(m->actionDelay, std::min(rest, 255)));
        }
        ChrSpawnRecoveryEffect(*m);
        ++count;
    }
    return count;
}

// Returns how many members had a timed status. Unlike the other functions, it resets every present
// member, fallen ones included, and it leaves actionDelay as it is.
int ResetSquadBattleState(int squad) {
    const CPlaNode* n = SquadAt(squad);
    if (!n) return 0;
    int count = 0;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        CChr* c = LiveUnitAt(n->children[i]);
        if (!c) continue;
        if (c->status != kStatusNone && c->statusTimer > 0) ++count;
        c->status = kStatusNone;
        c->statusTimer = 0;
        SetChrStraightMoves(*c, 0);
        c->targetX = c->targetY = 0;
        c->hitTimer = 0;
        c->lastDamage = 0;
        c->attackTarget = 0;
        c->routeLeft = 0;
        c->blast = 0;
        c->dotTicks = c->dotCountdown = c->dotDamage = 0;
    }
    return count;
}
