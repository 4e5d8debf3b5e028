/*
 * Checks the saved game-state record and its helpers: whole-state validation, guarded lookups into
 * the unit, node and item tables, the split transfer id, saturating counters, packed bit-field
 * accessors and the session reset registry. MakeSoundState builds a small state that validation
 * accepts. Each damage or bound case starts from a fresh copy and changes one field, so a refusal
 * points at that field alone. The lookup and transfer-id tests use the global gameState instead,
 * and the transfer test sets the id back to zero so later tests see it unset.
 */
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// A small consistent state: a hero with a weapon in a squad node.
std::unique_ptr<GameState> MakeSoundState() {
    // The whole record, arrays included, is zeroed first, so every field not written below is zero
    // and only the values set here can decide whether validation accepts the state.
    auto s = std::make_unique<GameState>();
    std::memset(s.get(), 0, sizeof(GameState));
    s->versionMark = kGameStateVersion;
    s->unitCount = 2;
    s->currentStage = 1;
    // The hero goes in slot 1 because slot 0 is not a usable unit: GetChr(0) returns nullptr in
    // GuardedLookups.
    CChr& hero = s->chrTable[1];
    hero.index = 1;
    hero.type = 1;
    // Node 7 is the squad built below, and it lists unit 1 as its only child, so the unit-to-node
    // and node-to-unit links agree.
    hero.node = 7;
    hero.weapon = 1;
    hero.skillId[0] = 1;
    // One open slot is packed above kChrOpenSlotsShift; the "open slots" case ORs in 5 at the same
    // shift, and validation refuses that value.
    hero.flags = kChrHeroType | (1u << kChrOpenSlotsShift);
    std::strcpy(hero.name, "Hero");
    CPlaNode& squad = s->plaNodeTable[7];
    squad.index = 7;
    squad.parent = 6;
    // The info word packs the level (6) in its low bits and the child count (1) at
    // kNodeChildShift. At level 6 the children are unit indices: unit 366 is refused here, while
    // at level 5 the children are node indices, capped at 43.
    squad.info = uint16_t(6 | (1 << kNodeChildShift));
    squad.children[0] = 1;
    // Item slot 1 is the hero's weapon slot, owned by unit 1 and flagged in use, so the weapon,
    // owner and flag all point at each other.
    CItem& lance = s->itemTable[1];
    lance.kind = 1;
    lance.owner = 1;
    lance.flags = kItemInUse;
    std::strcpy(lance.name, "Silver Lance");
    return s;
}

TEST(GameState, SoundStatePassesValidation) {
    auto s = MakeSoundState();
    // ValidateGameState returns nullptr for a state it accepts and non-null for one it refuses;
    // every test here checks only that difference.
    EXPECT_EQ(ValidateGameState(*s), nullptr);
    // Free slots are not inspected, whatever they hold.
    s->chrTable[5].type = 200;
    s->itemTable[9].kind = 999;
    EXPECT_EQ(ValidateGameState(*s), nullptr);
}

TEST(GameState, DamagedIndicesAreRefused) {
    // Each case carries a label for the failure message and a lambda that corrupts exactly one
    // field of a sound state.
    struct Case {
        const char* what;
        std::function<void(GameState&)> damage;
    };
    const Case cases[] = {
        {"unit count", [](GameState& s) { s.unitCount = 367; }},
        {"current stage", [](GameState& s) { s.currentStage = 64; }},
        {"hero squad", [](GameState& s) { s.heroSquads[1] = 44; }},
        {"arena place", [](GameState& s) { s.arenaPlace[0] = 21; }},
        {"unit type", [](GameState& s) { s.chrTable[1].type = kChrTypeCount; }},
        {"unit skill", [](GameState& s) { s.chrTable[1].skillId[3] = kSkillCount; }},
        {"unit weapon slot", [](GameState& s) { s.chrTable[1].weapon = 1001; }},
        {"unit magic weapon slot", [](GameState& s) { s.chrTable[1].magicWeapon = 0xFFFF; }},
        {"statistics slot", [](GameState& s) { s.chrTable[1].statsSlot = kDamageStatSlots; }},
        {"open slots", [](GameState& s) { s.chrTable[1].flags |= 5u << kChrOpenSlotsShift; }},
        {"unit node", [](GameState& s) { s.chrTable[1].node = 44; }},
        {"unit own index", [](GameState& s) { s.chrTable[1].index = 2; }},
        {"unit name", [](GameState& s) { std::memset(s.chrTable[1].name, 'A', 24); }},
        {"carried kind", [](GameState& s) { s.chrTable[1].carriedItemKind = kItemKindCount; }},
        {"node child count",
         [](GameState& s) { s.plaNodeTable[7].info = uint16_t(6 | (13 << kNodeChildShift)); }},
        {"node member", [](GameState& s) { s.plaNodeTable[7].children[0] = 366; }},
        {"node parent", [](GameState& s) { s.plaNodeTable[7].parent = 50; }},
        {"node level", [](GameState& s) { s.plaNodeTable[7].info = uint16_t(7 | (1 << kNodeChildShift)); }},
        {"item kind", [](GameState& s) { s.itemTable[1].kind = kItemKindCount; }},
        {"item owner", [](GameState& s) { s.itemTable[1].owner = 366; }},
        {"item name", [](GameState& s) { std::memset(s.itemTable[1].name, 'B', 24); }},
    };
    // A fresh state per case keeps earlier damage from leaking into later cases, so each refusal
    // can only come from its own field.
    for (const Case& c : cases) {
        auto s = MakeSoundState();
        c.damage(*s);
        EXPECT_NE(ValidateGameState(*s), nullptr) << c.what;
    }
    // A non-squad node's children are nodes, so 44 is out of range there but 43 is fine.
    auto s = MakeSoundState();
    // Level 5 with one child makes node 7 a non-squad node, so its child is read as a node index
    // rather than a unit index.
    s->plaNodeTable[7].info = uint16_t(5 | (1 << kNodeChildShift));
    s->plaNodeTable[7].children[0] = 43;
    EXPECT_EQ(ValidateGameState(*s), nullptr);
    s->plaNodeTable[7].children[0] = 44;
    EXPECT_NE(ValidateGameState(*s), nullptr);
}

// Every saved count and index later code loops or indexes with: the highest value the game itself
// writes loads, the next one is refused.
TEST(GameState, SavedCountsAreBoundedByWhatTheGameWrites) {
    // Each case pairs a setter with the highest value that must still load and the first value
    // that must be refused.
    struct Case {
        const char* what;
        std::function<void(GameState&, int)> set;
        int highest; // still loads
        int refused; // first value past it
    };
    const Case cases[] = {
        {"effect count", [](GameState& s, int v) { s.effectCount = v; }, 16908, 16909},
        {"effect count, negative", [](GameState& s, int v) { s.effectCount = v; }, 0, -1},
        {"effect count, huge", [](GameState& s, int v) { s.effectCount = v; }, 16908, 0x7FFFFFFF},
        {"seals placed", [](GameState& s, int v) { s.sealCount = uint8_t(v); }, 0x66, 0x67},
        {"seals placed, 15", [](GameState& s, int v) { s.sealCount = uint8_t(v); }, 0x06, 0x0F},
        {"seals announced", [](GameState& s, int v) { s.sealCount = uint8_t(v); }, 0x66, 0x76},
        {"area in stage 1 (one area)", [](GameState& s, int v) { s.areaNumber = uint8_t(v); }, 1, 2},
        {"area 200 in stage 1", [](GameState& s, int v) { s.areaNumber = uint8_t(v); }, 1, 200},
        {"area in stage 63 (30 areas)",
         [](GameState& s, int v) {
             // The stage is changed first because the allowed area number depends on the current
             // stage: stage 63 allows 30 areas and stage 1 allows one.
             s.currentStage = kScoreAttackStage;
             s.areaNumber = uint8_t(v);
         },
         30, 31},
        {"area after the arena (stage 0)",
         [](GameState& s, int v) {
             s.currentStage = 0;
             s.areaNumber = uint8_t(v);
         },
         1, 2},
        {"seal level", [](GameState& s, int v) { s.areaMapByte = uint8_t(v); }, 7, 8},
        {"stage list row", [](GameState& s, int v) { s.stageGridByte = uint8_t(v); }, 89, 90},
        {"story step", [](GameState& s, int v) { s.storyStep = uint8_t(v); }, 7, 8},
        {"field layer", [](GameState& s, int v) { s.fieldLayer = uint8_t(v); }, 0, 1},
        {"soldier sort key", [](GameState& s, int v) { s.listSort[0] = uint16_t(v); }, 4, 5},
        {"squad sort key", [](GameState& s, int v) { s.listSort[1] = uint16_t(v); }, 2, 3},
        {"weapon sort key", [](GameState& s, int v) { s.listSort[2] = uint16_t(v); }, 5, 6},
        {"magic weapon sort key", [](GameState& s, int v) { s.listSort[3] = uint16_t(v); }, 3, 4},
    };
    // The highest value is checked before the refused one on the same state, so the refusal comes
    // only from the single step past the bound.
    for (const Case& c : cases) {
        auto s = MakeSoundState();
        c.set(*s, c.highest);
        EXPECT_EQ(ValidateGameState(*s), nullptr) << c.what << " = " << c.highest;
        c.set(*s, c.refused);
        EXPECT_NE(ValidateGameState(*s), nullptr) << c.what << " = " << c.refused;
    }
}

TEST(GameState, GuardedLookups) {
    // Out-of-range item ids, including -1 and 65535, fall back to slot 0 instead of returning
    // null; 1000 is the last real slot.
    EXPECT_EQ(&GetItem(1001), &gameState.itemTable[0]);
    EXPECT_EQ(&GetItem(65535), &gameState.itemTable[0]);
    EXPECT_EQ(&GetItem(-1), &gameState.itemTable[0]);
    EXPECT_EQ(&GetItem(1000), &gameState.itemTable[1000]);
    // Unit and node lookups return nullptr out of range, and also for slot 0. The valid ranges are
    // 1 to 365 for units and 1 to 43 for nodes, so callers must test for null.
    EXPECT_EQ(GetChr(0), nullptr);
    EXPECT_EQ(GetChr(366), nullptr);
    EXPECT_EQ(GetChr(365), &gameState.chrTable[365]);
    EXPECT_EQ(GetNode(0), nullptr);
    EXPECT_EQ(GetNode(44), nullptr);
    EXPECT_EQ(GetNode(43), &gameState.plaNodeTable[43]);
}

TEST(GameState, TransferIdSplitsIntoTheTwoWords) {
    // The 64-bit id is stored as two 32-bit words, high then low, and GetTransferId joins them
    // back into the same value.
    SetTransferId(0x0123456789ABCDEFull);
    EXPECT_EQ(gameState.transferIdHigh, 0x01234567u);
    EXPECT_EQ(gameState.transferIdLow, 0x89ABCDEFu);
    EXPECT_EQ(GetTransferId(), 0x0123456789ABCDEFull);
    // Reading raw bytes pins the layout: the high word sits at offset 0x1C, and on little-endian
    // storage its lowest byte (0x67) comes first, while the low word starts at 0x20 with 0xEF.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&gameState);
    EXPECT_EQ(raw[0x1C], 0x67); // little-endian high word at 0x1C
    EXPECT_EQ(raw[0x20], 0xEF);
    SetTransferId(0);
}

TEST(GameState, CountersSaturate) {
    uint32_t big = 0xFFFFFFF0u;
    // 0xFFFFFFF0 + 0x20 would wrap to 0x10, so the sum is clamped at the type's maximum instead; a
    // counter already at the maximum stays there.
    AddSaturating(big, 0x20);
    EXPECT_EQ(big, 0xFFFFFFFFu);
    AddSaturating(big, 1);
    EXPECT_EQ(big, 0xFFFFFFFFu);
    uint16_t small = 0xFFF0;
    // The same clamp applies to 16-bit counters: 0xFFF0 + 0x100 would wrap to 0xF0.
    AddSaturating(small, 0x100);
    EXPECT_EQ(small, 0xFFFF);
    uint16_t fine = 10;
    AddSaturating(fine, 5);
    EXPECT_EQ(fine, 15);
}

TEST(GameState, BitFieldHelpersKeepTheOtherBits) {
    CPlaNode n{};
    n.info = uint16_t(6 | kNodeEnemyBit);
    // Each setter rewrites only its own bits: the level and enemy bit set before survive.
    // Shrinking the child count from 12 to 3 leaves slot 11 untouched.
    SetNodeChildCount(n, 12);
    SetNodeSlot(n, 11);
    EXPECT_EQ(NodeLevel(n), 6);
    EXPECT_TRUE(NodeIsEnemy(n));
    EXPECT_EQ(NodeChildCount(n), 12);
    EXPECT_EQ(NodeSlot(n), 11);
    SetNodeChildCount(n, 3);
    EXPECT_EQ(NodeSlot(n), 11);
    EXPECT_EQ(NodeChildCount(n), 3);
    EXPECT_EQ(n.info, uint16_t(6 | kNodeEnemyBit | (3 << kNodeChildShift) | (11 << kNodeSlotShift)));

    CChr c{};
    // Starting from all ones shows that SetChrOpenSlots clears only bits inside kChrOpenSlotsMask;
    // ORing the mask back in restores 0xFFFFFFFF.
    c.flags = 0xFFFFFFFFu;
    SetChrOpenSlots(c, 2);
    EXPECT_EQ(ChrOpenSlots(c), 2);
    EXPECT_EQ(c.flags | kChrOpenSlotsMask, 0xFFFFFFFFu);
    EXPECT_EQ(ChrSide(c), 1);
    // The spirit value 2 takes the lowest two bits and the row value 3 the next two. In
    // markDormancy 0xF7 the mark is the low nibble (7) and the dormancy the high nibble (15).
    c.spiritBits = uint8_t(2 | (3 << 2) | (9 << 4));
    c.markDormancy = 0xF7;
    EXPECT_EQ(ChrSpirit(c), 2);
    EXPECT_EQ(ChrFormationRow(c), 3);
    EXPECT_EQ(ChrMark(c), 7);
    EXPECT_EQ(ChrDormancy(c), 15);
}

// Counts how many times the registered reset callback runs.
int extraResets = 0;
void CountReset() {
    ++extraResets;
}

TEST(SessionState, ClearReachesRegisteredRecords) {
    armySummary.units = 5;
    sideForce[1] = 77;
    // The callback is registered twice, yet the count after one clear is 1, so a repeated
    // registration does not make it run twice. The counter is zeroed after registering, so only
    // calls made by the clear are counted.
    RegisterSessionReset(&CountReset);
    RegisterSessionReset(&CountReset);
    extraResets = 0;
    ClearSessionState();
    EXPECT_EQ(armySummary.units, 0);
    EXPECT_EQ(sideForce[1], 0u);
    EXPECT_EQ(extraResets, 1);
}

} // namespace
