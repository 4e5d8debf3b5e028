/*
 * Holds the arena's bracket and file list, and turns platoon records into enemy-side units.
 * ResetArenaBracket has to run before AddBracketEntry, which refuses entries while the bracket has
 * no buffer; the bracket's two owner words track the count and the last index. ImportPlatoon runs
 * CheckImportRecord over the whole record first, so units are created only after squads, unit
 * slots and item slots have been counted as enough. ClearEnemyUnits releases every occupied enemy
 * unit slot and hands the enemy squads back to side 1. KnockOutSquad drops every standing member
 * of one squad at once.
 */
#include <cstring>

#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/items.h"
#include "army/unit_rules.h"
#include "screens/arena/arena_state.h"

ArenaFileEntry arenaFileList[kArenaFileMax];
CSortList arenaBracket;
char arenaPathBuffer[kArenaPathSize];

int ResetArenaBracket() {
    // The buffer is allocated only on the first call and reused by later resets. A failed Alloc
    // returns -1 before the counts are touched.
    if (!arenaBracket.entries && arenaBracket.Alloc(kArenaBracketCapacity) != 0) return -1;
    // Clears all capacity entries, not just the used ones.
    std::memset(arenaBracket.entries, 0, sizeof(SortEntry) * static_cast<size_t>(arenaBracket.capacity));
    ArenaBracketCount() = 0;
    ArenaBracketLast() = 0;
    return 0;
}

bool AddBracketEntry(intptr_t item, intptr_t key, int32_t subKey) {
    int32_t& count = ArenaBracketCount();
    // Refuses before the first reset, when there are no entries, and once count reaches capacity
    // (24). The count is left unchanged in both cases.
    if (!arenaBracket.entries || count >= arenaBracket.capacity) return false;
    arenaBracket[count] = SortEntry{item, key, subKey};
    ++count;
    // Last stays at count - 1. For example, the third append leaves count 3 and last 2.
    ArenaBracketLast() = count - 1;
    return true;
}

namespace {

// The enemy squad parent's child squad `k`, or 0.
int EnemySquad(int k) {
    // Returns 0 when the parent is missing, when k is outside the child array, or when the child
    // is dead or not at squad level. Callers treat 0 as "no squad".
    const CPlaNode* parent = LiveNodeAt(GetEnemySquadParent());
    if (!parent || k < 0 || k >= kNodeMaxChildren) return 0;
    const CPlaNode* squad = LiveNodeAt(parent->children[k]);
    return squad && NodeLevel(*squad) == kSquadLevel ? squad->index : 0;
}

// A soldier carries an item only when its own slot reference is nonzero and the record's image of
// that item has a kind. The reference's value is used for nothing else here.
bool HasItem(uint16_t index, const CItem& image) {
    return index != 0 && image.kind != 0;
}

const char* CheckItemImage(const CItem& item) {
    if (item.kind >= kItemKindCount) return "item kind";
    if (item.ability >= kAbilityCount) return "item ability";
    return nullptr;
}

int PlatoonsIn(const PlaRecord& r) {
    // The second platoon counts only when the first has soldiers. For example, soldiers {0, 5}
    // gives 0 platoons and {3, 0} gives 1.
    return r.soldiers[0] == 0 ? 0 : (r.soldiers[1] == 0 ? 1 : 2);
}

} // namespace

void ClearEnemyUnits() {
    // The range is inclusive at both ends. A chrTable index of 0 marks a free slot, which is
    // skipped.
    for (int slot = kFirstEnemyUnit; slot <= kLastEnemyUnit; ++slot) {
        CChr& c = gameState.chrTable[slot];
        if (c.index == 0) continue;
        // Slots past the item table (the game marks "none" that way too) stand for no item.
        if (c.weapon >= 1 && c.weapon <= kLastItemSlot) DeleteItem(c.weapon);
        if (c.magicWeapon >= 1 && c.magicWeapon <= kLastItemSlot) DeleteItem(c.magicWeapon);
        // Both references are zeroed before ReleaseChr, so the released record holds no item slot
        // numbers.
        c.weapon = c.magicWeapon = 0;
        ReleaseChr(&c);
    }
    // Every nonzero child of the enemy parent goes back to side 1, including squads an import had
    // set to side 0.
    if (const CPlaNode* parent = LiveNodeAt(GetEnemySquadParent()))
        for (uint16_t child : parent->children)
            if (child != 0) SetNodeSide(1, child);
}

const char* CheckImportRecord(const PlaRecord& r, int side) {
    const int platoons = PlatoonsIn(r);
    // The soldier count is checked before the side, so an empty record reports "no soldiers"
    // whatever side was asked for.
    if (platoons == 0) return "no soldiers";
    if (side < 0 || side > 1) return "side";
    // ValidatePlaRecord gets the last platoon's index, 0 or 1.
    if (const char* why = ValidatePlaRecord(r, platoons - 1)) return why;
    int units = 0, items = 0;
    for (int p = 0; p < platoons; ++p) {
        // Side 0 fills enemy squads 0 and 1, and side 1 fills squads 2 and 3.
        if (EnemySquad(p + 2 * side) == 0) return "no enemy squad to receive the platoon";
        const CPlaNode* squad = LiveNodeAt(EnemySquad(p + 2 * side));
        // The members already in the squad plus the incoming soldiers must fit the squad's limit.
        // For example, 6 members plus 5 soldiers against a limit of 10 is refused.
        if (NodeChildCount(*squad) + r.soldiers[p] > SquadMemberLimit(*squad)) return "enemy squad full";
        for (int j = 0; j < r.soldiers[p]; ++j) {
            // Each platoon starts at a fixed offset of kPlaSoldiersPerPlatoon, so the second
            // platoon's soldiers start there however few the first platoon has.
            const int k = kPlaSoldiersPerPlatoon * p + j;
            const CChr& u = r.units[k];
            if (u.type < 1 || u.type >= kChrTypeCount) return "unit character type";
            if (const char* why = CheckItemImage(r.weapons[k])) return why;
            if (const char* why = CheckItemImage(r.magicWeapons[k])) return why;
            ++units;
            // The two bool results add 0 to 2 items per soldier.
            items += HasItem(u.weapon, r.weapons[k]) + HasItem(u.magicWeapon, r.magicWeapons[k]);
        }
    }
    // Any slot's item counts, also one no soldier carries.
    for (int k = 0; k < 20; ++k)
        if (CheckItemImage(r.weapons[k]) || CheckItemImage(r.magicWeapons[k])) return "item kind or ability";
    // Counts free enemy unit slots (index 0) and item slots 1..kLastItemSlot without kItemInUse.
    // ImportPlatoon relies on these counts, so it never runs out of room partway.
    int freeUnits = 0, freeItems = 0;
    for (int slot = kFirstEnemyUnit; slot <= kLastEnemyUnit; ++slot)
        freeUnits += gameState.chrTable[slot].index == 0;
    for (int i = 1; i <= kLastItemSlot; ++i)
        freeItems += (gameState.itemTable[i].flags & kItemInUse) == 0;
    // The room checks come after all content checks, so a bad record reports its content error
    // even when room is also short.
    if (units > freeUnits) return "no room for the units";
    if (items > freeItems) return "no room for the items";
    return nullptr;
}

namespace {

// A copy of an item image into a new item owned by `owner`; the item keeps the serial the
// item table gave it and counts as neither new nor found.
int MakeItemFrom(const CItem& image, int owner) {
    // Returns 0 when CreateItem finds no slot. Only the import path calls this, and that path has
    // already counted free item slots.
    const int slot = CreateItem(image.kind);
    if (slot == 0) return 0;
    CItem& it = gameState.itemTable[slot];
    // The serial is saved because the whole-image assignment overwrites it. Flags are then set to
    // kItemInUse alone, so any other flag bits in the image are dropped.
    const int32_t serial = it.serial;
    it = image;
    it.serial = serial;
    it.owner = static_cast<uint16_t>(owner);
    it.flags = kItemInUse;
    return slot;
}

} // namespace

int ImportPlatoon(int side, const PlaRecord& r) {
    // A refused record returns 0 before any squad side, unit or item is touched.
    if (CheckImportRecord(r, side) != nullptr) return 0;
    const int platoons = PlatoonsIn(r);
    for (int p = 0; p < platoons; ++p) {
        const int squad = EnemySquad(p + 2 * side);
        // The receiving squad takes the importing side before its new members are attached.
        SetNodeSide(side, squad);
        for (int j = 0; j < r.soldiers[p]; ++j) {
            const int k = kPlaSoldiersPerPlatoon * p + j;
            const CChr& src = r.units[k];
            const int t = CreateChr(true, src.type, 0, 1, false, 0, 0);
            if (t == 0) return 0; // not reached: the room was checked
            CChr& unit = gameState.chrTable[t];
            // The whole record unit is copied, then its own index, node link and item references
            // are replaced. Those values numbered slots in the record's source.
            unit = src;
            unit.index = static_cast<uint16_t>(t);
            // The node is cleared here and set by AttachUnitToNode further down.
            unit.node = 0;
            // The item references start at 0, so a soldier without an item image keeps 0.
            unit.weapon = unit.magicWeapon = 0;
            // References into the owner's own game mean nothing here.
            unit.attackTarget = 0;
            unit.blastArmer = 0;
            unit.objectTarget = 0;
            unit.routeLeft = 0;
            // kChrEnemy follows the side: side 1 sets it and side 0 clears it.
            if (side)
                unit.flags |= kChrEnemy;
            else
                unit.flags &= ~kChrEnemy;
            if (HasItem(src.weapon, r.weapons[k]))
                unit.weapon = static_cast<uint16_t>(MakeItemFrom(r.weapons[k], t));
            if (HasItem(src.magicWeapon, r.magicWeapons[k]))
                unit.magicWeapon = static_cast<uint16_t>(MakeItemFrom(r.magicWeapons[k], t));
            AttachUnitToNode(squad, &unit);
            // Each of the three skill levels is clamped to skillTable's maximum for its id, and id
            // 0 is skipped. For example, level 12 on a skill with maxLevel 10 becomes 10. This
            // runs before ChrRecalcStats, so the stats see the clamped levels.
            for (int s = 0; s < 3; ++s) {
                const uint8_t id = unit.skillId[s];
                if (id != 0 && unit.skillLevel[s] > skillTable[id].maxLevel)
                    unit.skillLevel[s] = skillTable[id].maxLevel;
            }
            ChrRecalcStats(unit, false);
        }
        // Platoon 0 fills firstPlatoon[side] and platoon 1 fills secondPlatoon[side].
        CPlaNode*& slot = p == 0 ? versusState.firstPlatoon[side] : versusState.secondPlatoon[side];
        slot = NodeAt(squad);
    }
    return 1;
}

int KnockOutSquad(int squad) {
    // The result is 0 on every path, including a missing or non-squad node.
    const CPlaNode* n = LiveNodeAt(squad);
    if (!n || NodeLevel(*n) != kSquadLevel) return 0;
    for (uint16_t member : n->children) {
        CChr* c = LiveUnitAt(member);
        // Members already at 0 HP are skipped, so their timers are not restarted.
        if (!c || c->hp == 0) continue;
        c->hp = 0;
        c->hitTimer = 1;     // the down timer: falls on the next tick
        c->actionDelay = 10; // the start delay: stays still meanwhile
    }
    return 0;
}
