/*
 * Rebuilds the army-wide figures from the unit, node and item tables. RecountArmy first deletes
 * items in use whose atk is negative, then refreshes the buffs of deployed squads, then recomputes
 * every unit's stats. From those it sums each side's deployed force into sideForce and fills
 * armySummary with unit, reserve, squad and weapon counts. During a battle (scene mode 3) only
 * deployed units are touched, and the item and squad passes are skipped. ResetFormationRefs clears
 * the session records, puts the side roots back to nodes 1 and 2, and recounts so the totals
 * match.
 */
#include "army/army_totals.h"

#include <algorithm>
#include <cstring>

#include "army/equipment.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/skills.h"
#include "army/unit_rules.h"

// Clears the session state before the roots are reset and the recount runs, so the recount sees
// the fresh state. Always returns 0. A null clearBattleLog hook is simply skipped.
int ResetFormationRefs() {
    ClearSessionState();
    if (fieldHooks.clearBattleLog) fieldHooks.clearBattleLog();
    // Side 0's root is node 1 and side 1's is node 2. RecountArmy finds each side's squads through
    // these roots.
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    RecountArmy();
    return 0;
}

// The summary is zeroed on every call, so each field is rebuilt from scratch and never accumulates
// across calls.
void RecountArmy() {
    ArmySummary& sum = armySummary;
    std::memset(&sum, 0, sizeof(sum));
    sideForce[0] = sideForce[1] = 0;
    const bool inBattle = gameState.sceneMode == 3;

    // Items marked for deletion go first, each unequipped from its owner, so nobody keeps a stale
    // index and the totals below already see the owners without them.
    if (!inBattle) {
        // Slot 0 is skipped. DeleteItem also recomputes the owner's stats, so the unit pass below
        // sees owners without the deleted items.
        for (int i = 1; i < kItemSlots; ++i) {
            const CItem& it = gameState.itemTable[i];
            if ((it.flags & kItemInUse) && it.atk < 0) DeleteItem(i);
        }
    }

    for (int i = 1; i < kPlaNodes; ++i) {
        const CPlaNode& n = gameState.plaNodeTable[i];
        if (n.index != 0 && NodeLevel(n) == kSquadLevel && (n.lineFlags & kNodeDeployed)) RecalcSquadBuffs(i);
    }

    // The sum is done in int, so it cannot overflow; the result saturates at the int16 limits. For
    // example, 32767 + 1 stays 32767.
    auto add16 = [](int16_t& field, int v) {
        field = static_cast<int16_t>(std::clamp(field + v, -32768, 32767));
    };
    // Capped at kChrSlots, so a unitCount larger than the table never indexes past it.
    const int top = std::min(gameState.unitCount, kChrSlots);
    for (int i = 1; i < top; ++i) {
        CChr& c = gameState.chrTable[i];
        if (c.index == 0) continue;
        const bool deployed = (c.flags & kChrDeployed) != 0;
        if (inBattle && !deployed) continue;
        ChrRecalcStats(c, false);
        // Every deployed unit adds to its side's force, enemies and volunteers included, before
        // they are excluded from the summary below.
        if (deployed) sideForce[ChrSide(c)] += c.cachedForce;
        if ((c.flags & kChrEnemy) || (c.flags & kChrVolunteer)) continue;
        add16(sum.units, 1);
        if (!ChrIsReserve(c)) continue;
        sum.reserveForce += c.cachedForce;
        sum.reserveHp += c.hp;
        sum.reserveMaxHp += c.maxHp;
        add16(sum.reserveSp, c.sp);
        add16(sum.reserveMaxSp, c.maxSp);
        add16(sum.reserveUnits, 1);
        // Type 4 goes to bucket 1 and type 5 to bucket 2. Type 3 or any type from 6 up goes to
        // bucket 0, e.g. type 7. Types 0 to 2 go to no bucket.
        if (c.type == 4)
            add16(sum.reserveByClass[1], 1);
        else if (c.type == 5)
            add16(sum.reserveByClass[2], 1);
        else if (c.type == 3 || c.type >= 6)
            add16(sum.reserveByClass[0], 1);
    }
    // In battle the squad and weapon counts stay 0 from the memset.
    if (inBattle) return;

    // Only children that are live, not enemy and have at least one child of their own count as
    // squads, so empty squads are left out.
    for (int side = 0; side < 2; ++side) {
        const CPlaNode* parent = LiveNodeAt(SquadParentOfSide(sideRoots[side]));
        if (!parent) continue;
        for (int i = 0; i < kNodeMaxChildren; ++i) {
            const CPlaNode* s = LiveNodeAt(parent->children[i]);
            if (s && !NodeIsEnemy(*s) && NodeChildCount(*s) > 0) add16(sum.squads, 1);
        }
    }

    // Slots 1 to 1000 inclusive. An item with no owner, or whose owner is not live, still counts.
    // Only items held by a volunteer are skipped, and item classes outside 1..6 count as neither
    // kind.
    for (int i = 1; i <= 1000; ++i) {
        CItem& it = gameState.itemTable[i];
        if (!(it.flags & kItemInUse)) continue;
        const CChr* owner = LiveUnitAt(it.owner);
        if (owner && (owner->flags & kChrVolunteer)) continue;
        const int cls = GetItemKind(it.kind).itemClass;
        if (cls == 6)
            add16(sum.magicWeapons, 1);
        else if (cls >= 1 && cls <= 5)
            add16(sum.weapons, 1);
    }
}
