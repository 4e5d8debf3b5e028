/*
 * Keeps item ownership and the units' weapon slots in step. Deleting an item clears it from its
 * owner, and equipping one replaces whatever was in the slot. Both recompute the affected unit's
 * stats.
 */
#include "army/equipment.h"

#include <cstring>

#include "army/items.h"
#include "army/unit_stats.h"

// Indices outside 1..kItemSlots-1 are ignored. The owner is recomputed before the record is
// zeroed, after its slots no longer point at the item.
void DeleteItem(int item) {
    if (item < 1 || item >= kItemSlots) return;
    CItem& it = gameState.itemTable[item];
    if (CChr* owner = LiveUnitAt(it.owner)) {
        if (owner->weapon == item) owner->weapon = 0;
        if (owner->magicWeapon == item) owner->magicWeapon = 0;
        ChrRecalcStats(*owner, false);
    }
    std::memset(&it, 0, sizeof(it));
}

int EquipItem(CChr& unit, int item) {
    if (!ItemInUse(item)) return 0;
    CItem& it = gameState.itemTable[item];
    // Another live owner keeps the item, and its index is returned. An owner that is no longer
    // live, or the unit itself, lets the equip proceed.
    if (it.owner != 0 && it.owner != unit.index && LiveUnitAt(it.owner)) return it.owner;
    const int cls = GetItemKind(it.kind).itemClass;
    // Classes outside 1..6 also return 0, with nothing changed. Class 6 fills the magic weapon
    // slot, and classes 1 to 5 fill the weapon slot.
    if (cls < 1 || cls > 6) return 0;
    if (cls == 6) {
        if (unit.magicWeapon != item) UnequipMagicWeapon(unit);
        unit.magicWeapon = static_cast<uint16_t>(item);
    } else {
        if (unit.weapon != item) UnequipWeapon(unit);
        unit.weapon = static_cast<uint16_t>(item);
    }
    it.owner = unit.index;
    ChrRecalcStats(unit, false);
    return 0;
}
