// The one game state and the guarded look-ups every subsystem uses on it.
#include "army/game_state.h"

#include "army/game_tables.h"

#include <algorithm>
#include <cstring>

GameState gameState;

// Builds the id from the two saved words, high word in the upper 32 bits: high 1 and low 2 give
// 0x100000002.
uint64_t GetTransferId() {
    return (uint64_t(gameState.transferIdHigh) << 32) | gameState.transferIdLow;
}

void SetTransferId(uint64_t id) {
    gameState.transferIdHigh = uint32_t(id >> 32);
    gameState.transferIdLow = uint32_t(id);
}

// An out-of-range slot returns the null item in slot 0 rather than failing, so a write through a
// bad slot lands on slot 0.
CItem& GetItem(int slot) {
    if (slot < 0 || slot > kLastItemSlot) return gameState.itemTable[0];
    return gameState.itemTable[slot];
}

// Slot 0 is the empty unit, so it reads as none just like slots past the table.
CChr* GetChr(int slot) {
    if (slot < 1 || slot >= kChrSlots) return nullptr;
    return &gameState.chrTable[slot];
}

CChr* LiveUnitAt(int slot) {
    CChr* c = GetChr(slot);
    return c && c->index != 0 ? c : nullptr;
}

// All three conditions must hold: the slot is in use (index not 0), HP is above 0 and the deployed
// flag is set.
bool ChrIsActive(const CChr* c) {
    return c && c->index != 0 && c->hp > 0 && (c->flags & kChrDeployed);
}

// Node 0 is unused, so only 1..43 give a node, whether or not it is in use.
CPlaNode* GetNode(int index) {
    if (index < 1 || index >= kPlaNodes) return nullptr;
    return &gameState.plaNodeTable[index];
}

namespace {

// Searches the whole array, so a name counts as ended if a NUL appears anywhere inside it.
bool HasNul(const char* text, size_t size) {
    return std::memchr(text, 0, size) != nullptr;
}

// The record must name its own slot. After the shared field checks, its references into other
// tables are bounded only from above, because 0 already means none.
const char* ValidateUnit(const CChr& c, int slot) {
    if (c.index != slot) return "unit slot index";
    if (const char* why = ValidateUnitFields(c)) return why;
    if (c.node >= kPlaNodes) return "unit node";
    if (c.weapon > kLastItemSlot || c.magicWeapon > kLastItemSlot) return "unit item slot";
    if (c.attackTarget >= kChrSlots || c.blastArmer >= kChrSlots) return "unit reference";
    return nullptr;
}

const char* ValidateNode(const CPlaNode& n, int index) {
    if (n.index != index) return "node index";
    if (n.parent >= kPlaNodes) return "node parent";
    int level = NodeLevel(n);
    if (level > 6) return "node level";
    // The child count is a 6-bit field and can read up to 63, so it is checked against 12 before
    // the loop reads children[].
    int children = NodeChildCount(n);
    if (children > kNodeMaxChildren) return "node child count";
    if (NodeSlot(n) >= kNodeMaxChildren) return "node slot";
    // On level 6 the children are unit slots, and on other levels they are node indices, so each
    // level is bounded by a different table.
    int limit = level == 6 ? kChrSlots : kPlaNodes;
    for (int k = 0; k < children; ++k)
        if (n.children[k] >= limit) return "node child";
    return nullptr;
}

const char* ValidateItem(const CItem& item) {
    if (const char* why = ValidateItemFields(item)) return why;
    if (item.owner >= kChrSlots) return "item owner";
    return nullptr;
}

} // namespace

const char* ValidateUnitFields(const CChr& c) {
    if (c.type >= kChrTypeCount) return "unit character type";
    if (!HasNul(c.name, sizeof c.name)) return "unit name without end";
    if (c.statsSlot >= kDamageStatSlots && c.statsSlot != kNoStatsSlot) return "unit statistics slot";
    if (ChrOpenSlotBits(c) > 4) return "unit open skill slots";
    for (uint8_t id : c.skillId)
        if (id >= kSkillCount) return "unit skill id";
    if (c.carriedItemKind >= kItemKindCount) return "unit carried item kind";
    return nullptr;
}

const char* ValidateItemFields(const CItem& item) {
    if (item.kind >= kItemKindCount) return "item kind";
    if (!HasNul(item.name, sizeof item.name)) return "item name without end";
    return nullptr;
}

// Returns the first fault in check order. Unit and node slots with index 0 and items without
// kItemInUse are skipped, since their contents are never read as records.
const char* ValidateGameState(const GameState& s) {
    if (s.unitCount < 0 || s.unitCount > kChrSlots) return "unit count";
    if (s.effectCount < 0 || s.effectCount > kEffectPoolEntries) return "effect count";
    if (s.currentStage >= kStageCount) return "current stage";
    // The area map puts area 1 before any stage is chosen and keeps it when the arena leaves the
    // stage at 0, so area 1 stands with every stage.
    if (s.areaNumber > std::max(1, int(GetStage(s.currentStage).areaCount))) return "area number";
    // sealCount holds two counts, one per nibble, each at most 6: 0x67 fails because its low
    // nibble is 7.
    if ((s.sealCount & 0xF) > kMaxSeals || (s.sealCount >> 4) > kMaxSeals) return "seal count";
    if (s.areaMapByte > kMaxSealLevel) return "seal level";
    if (s.stageGridByte >= kStageGridRoom) return "stage list row";
    if (s.storyStep > kLastStoryStep) return "story step";
    // A loaded state must have field layer 0; any other value is refused.
    if (s.fieldLayer != 0) return "field layer";
    for (int tab = 0; tab < 4; ++tab)
        if (s.listSort[tab] > kLastListSortKey[tab]) return "list sort key";
    for (uint16_t squad : s.heroSquads)
        if (squad >= kPlaNodes) return "hero squad";
    for (uint8_t place : s.arenaPlace)
        if (place > kArenaLadderRows) return "arena place";
    for (int i = 1; i < kChrSlots; ++i) {
        if (s.chrTable[i].index == 0) continue;
        if (const char* fault = ValidateUnit(s.chrTable[i], i)) return fault;
    }
    for (int i = 1; i < kPlaNodes; ++i) {
        if (s.plaNodeTable[i].index == 0) continue;
        if (const char* fault = ValidateNode(s.plaNodeTable[i], i)) return fault;
    }
    for (int i = 1; i < kItemSlots; ++i) {
        if (!(s.itemTable[i].flags & kItemInUse)) continue;
        if (const char* fault = ValidateItem(s.itemTable[i])) return fault;
    }
    return nullptr;
}
