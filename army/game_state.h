// The saved game: every record here is written to a save slot byte for byte
// (and CChr and CItem also into platoon files), so each one keeps its exact
// layout. Unnamed gaps are kept as opaque bytes that a save and a load carry
// along unchanged. Everything is little-endian; floats are IEEE 32-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/app/random.h"

// Number of slots in the three record tables of the game state.
inline constexpr int kChrSlots = 366;   // 0 empty, 1-2 heroes, 3-109 player units, 110-365 enemies
inline constexpr int kPlaNodes = 44;    // 0 unused, 1 player root, 2 enemy root
inline constexpr int kItemSlots = 1001; // 0 the null item
inline constexpr int kStageSlots = 64;  // stageProgress entries, by stage number
inline constexpr int kDamageStatSlots = 22;
// statsSlot of a unit that got no statistics slot (a squad past the 22 slots): its numbers are
// not kept.
inline constexpr uint8_t kNoStatsSlot = 0xFF;
inline constexpr int kArenaLadderRows = 20; // arenaPlace: 1 the top .. 20 the bottom (0 not yet placed)

// Bounds of the saved counts and indices, as far as the game itself ever writes them.
inline constexpr int kEffectPoolEntries = 16908;    // effectCount: entries of the field's effect pool
inline constexpr int kMaxSeals = 6;                 // each nibble of sealCount
inline constexpr int kMaxSealLevel = kMaxSeals + 1; // areaMapByte: the seal level, seals + ending seen
inline constexpr int kLastStoryStep = 7;            // the story events advance 0 .. 7
inline constexpr int kStageGridRoom = 90;           // stageGridByte: a row of the stage grid's room
// Sort keys of the army panel's tabs 4..7 (listSort): soldiers 0-4, squads 0-2, weapons 0-5,
// magic weapons 0-3.
inline constexpr uint16_t kLastListSortKey[4] = {4, 2, 5, 3};

inline constexpr int kFirstPlayerUnit = 3;
inline constexpr int kLastPlayerUnit = 109;
inline constexpr int kFirstEnemyUnit = 110;
inline constexpr int kLastEnemyUnit = 365;
inline constexpr int kLastItemSlot = 1000;

// Unit flags (CChr::flags).
enum : uint32_t {
    kChrHeroType = 0x1,
    kChrEnemy = 0x2,
    kChrNodeSlotMask = 0x3C, // slot within the unit's node, bits 2-5
    kChrNodeSlotShift = 2,
    kChrBossMark = 0x40,
    kChrLeaderMark = 0x80,
    kChrVolunteer = 0x100,
    kChrAttackPhaseMask = 0x600,
    kChrLarge = 0x1000,
    kChrFlying = 0x4000,
    kChrFemaleNames = 0x8000,
    kChrAngleFrames = 0x40000,
    kChrDeployed = 0x80000,
    kChrEngaged = 0x100000,
    kChrOpenSlotsMask = 0xE00000, // open skill slots, bits 21-23
    kChrOpenSlotsShift = 21,
    kChrAttacking = 0x1000000,
    kChrShooting = 0x2000000,
    kChrThrowing = 0x4000000,
    kChrSlotWaiting = 0x8000000,
};

// Unit statuses (CChr::status).
enum : uint8_t {
    kStatusNone = 0,
    kStatusRage = 1,
    kStatusPoison = 2,
    kStatusBurn = 3,
    kStatusFreeze = 4,
    kStatusSleep = 5,
    kStatusDarkness = 6,
    kStatusShock = 7,
    kStatusConfusion = 8,
};

// A hero, soldier, volunteer or monster. 220 bytes.
struct CChr {
    float x;                  // 0: pixels on the battle field (cell = x / 16)
    float y;                  // 4
    float angle;              // 8: facing, radians in [0, 2pi)
    float speed;              // 12: pixels per tick
    uint16_t index;           // 16: own slot (0 = free)
    uint16_t node;            // 18: CPlaNode the unit belongs to (0 none)
    uint32_t flags;           // 20: kChr* bits
    char name[24];            // 24: Shift-JIS, NUL-terminated
    uint32_t id;              // 48: 1, 2 for heroes; else unique id, also the growth seed
    float accel;              // 52: top speed x 0.25
    uint32_t routeSteps[2];   // 56: 2-bit directions, next step in the top bits
    uint8_t routeLeft;        // 64: route steps remaining (at most 200)
    uint8_t routeCostLimit;   // 65: cost limit of the short step search
    uint16_t cachedForce;     // 66
    int16_t hp;               // 68
    int16_t maxHp;            // 70
    int16_t sp;               // 72
    int16_t maxSp;            // 74
    int16_t targetX;          // 76: move target cell (0 none)
    int16_t targetY;          // 78
    int8_t formX;             // 80: formation offset from the squad leader, cells
    int8_t formY;             // 81
    int16_t atk;              // 82
    int16_t def;              // 84
    int16_t tec;              // 86
    int16_t fourth;           // 88: fourth stat
    int16_t baseHit;          // 90: copy of Tec
    int16_t baseEva;          // 92: copy of Tec
    int16_t equAtk;           // 94: equipped stats
    int16_t equDef;           // 96
    int16_t equTec;           // 98
    int16_t equFourth;        // 100
    int16_t equHit;           // 102
    int16_t equEva;           // 104
    int16_t batAtk;           // 106: battle stats
    int16_t batDef;           // 108
    int16_t batTec;           // 110
    int16_t batFourth;        // 112
    int16_t batHit;           // 114
    int16_t batEva;           // 116
    uint8_t skillId[4];       // 118: skillTable rows, 0 empty
    uint8_t skillLevel[4];    // 122
    uint8_t skillCap[4];      // 126
    uint16_t skillUse[4];     // 130: use counters toward the next level
    int16_t barrier;          // 138: barrier points
    uint8_t topSpeed;         // 140
    uint8_t halfSpeed;        // 141: half the top speed rounded up, at least 1
    int16_t wp;               // 142: carrying capacity
    uint16_t weapon;          // 144: itemTable slot (0 none)
    uint16_t magicWeapon;     // 146: itemTable slot (0 none)
    uint8_t reach;            // 148: target search radius, cells
    uint8_t type;             // 149: chrTypeTable row; below 10 a job
    uint16_t exp;             // 150: experience toward the next level
    uint8_t level;            // 152: 1..255
    uint8_t spiritBits;       // 153: bits 0-1 spirit, 2-3 formation row, 4-7 straight-move counter
    uint8_t octant;           // 154: facing octant 0..7
    uint8_t animCounter;      // 155
    uint8_t hitTimer;         // 156
    uint8_t hitTimerEnd;      // 157: cleared when the hit timer runs out
    uint8_t actionDelay;      // 158
    uint8_t attackRecovery;   // 159
    uint8_t rangedCooldown;   // 160
    uint8_t lastDamage;       // 161: low byte of the last hit taken
    uint16_t attackTarget;    // 162: unit being attacked
    uint16_t statusTimer;     // 164: ticks
    uint8_t status;           // 166: kStatus*
    uint8_t gap167[2];        // 167
    uint8_t forceRank;        // 169: place in the army list's force ranking, 1-based
    uint16_t blastArmer;      // 170: unit that armed the pending blast
    int16_t forceBonus;       // 172: counts twice in force
    uint8_t gap174[12];       // 174
    uint8_t idleCountdown;    // 186: only counted down to 0 by the unit tick
    uint8_t markDormancy;     // 187: low nibble soldier mark, high nibble dormancy
    uint8_t appearance;       // 188: special appearance 0..4
    uint8_t statsSlot;        // 189: damageStats slot 0..21
    uint16_t blast;           // 190: bits 0-3 kind, 4-7 countdown, 8-15 power
    uint8_t dotTicks;         // 192: damage over time, ticks left
    uint8_t dotCountdown;     // 193
    uint8_t dotDamage;        // 194
    uint8_t objectTarget;     // 195: field object being attacked
    uint16_t carriedItemKind; // 196: dropped as a found item when the unit falls
    uint16_t spriteFrame;     // 198: this frame's sprite frame (set by the field drawing)
    int32_t monsterKills;     // 200: stops at -1
    int16_t timesFallen;      // 204: stops at -1
    uint16_t battleExp;       // 206: at most 30,000
    uint16_t kills;           // 208: stops at 0xFFFF
    int16_t arenaKills;       // 210: stops at -1
    uint8_t killDisplayTimer; // 212
    uint8_t face;             // 213: 0 own portrait, 1..29 a face picture
    uint8_t gap214[2];        // 214
    uint8_t skillActive[4];   // 216: 0 off, 255 on until dispelled, else ticks left
};

// A node of the army organisation tree. 292 bytes.
struct CPlaNode {
    uint16_t index;        // 0: own index (0 = free)
    uint16_t parent;       // 2: parent node (0 none)
    uint16_t info;         // 4: bits 0-2 level, 3 enemy side, 4-9 children, 10-13 slot in parent
    uint8_t gap6[2];       // 6
    uint32_t order;        // 8: bits 0-3 squad order, 7-9 formation facing octant
    uint32_t lineFlags;    // 12: bits 0-2 first-line level, bit 11 deployed
    uint16_t children[12]; // 16: node indices, or on level 6 the member units
    uint8_t gap40[224];    // 40: (+56 and +268 are cleared on deployment)
    uint16_t targetX;      // 264: squad target cell (0 none)
    uint16_t targetY;      // 266
    uint8_t gap268[6];     // 268
    int16_t buffs[4];      // 274: squad buffs to battle Atk, Def, Hit, Eva
    uint8_t gap282[10];    // 282
};

// A squad's order-word flag: it fought in the battle being run (set when the area deploys it,
// consumed by the battle result's experience panels).
inline constexpr uint32_t kNodeOrderFought = 0x400;
// A squad's standing order, the low bits of its order word: 0 none, kSquadOrderHold hold where
// it stands.
inline constexpr uint32_t kSquadOrderMask = 0xF;
inline constexpr uint32_t kSquadOrderHold = 1;

// Field helpers of CPlaNode::info.
inline constexpr uint16_t kNodeLevelMask = 0x7;
inline constexpr uint16_t kNodeEnemyBit = 0x8;
inline constexpr int kNodeChildShift = 4;
inline constexpr uint16_t kNodeChildMask = 0x3F0;
inline constexpr int kNodeSlotShift = 10;
inline constexpr uint16_t kNodeSlotMask = 0x3C00;
inline constexpr int kNodeMaxChildren = 12;

// Bit fields of a node, read and written in one place.
inline int NodeLevel(const CPlaNode& n) {
    return n.info & kNodeLevelMask;
}
inline bool NodeIsEnemy(const CPlaNode& n) {
    return (n.info & kNodeEnemyBit) != 0;
}
inline int NodeChildCount(const CPlaNode& n) {
    return (n.info & kNodeChildMask) >> kNodeChildShift;
}
inline int NodeSlot(const CPlaNode& n) {
    return (n.info & kNodeSlotMask) >> kNodeSlotShift;
}
// The child count, kept within the node's 12 child slots.
inline void SetNodeChildCount(CPlaNode& n, int count) {
    count = count < 0 ? 0 : count > kNodeMaxChildren ? kNodeMaxChildren : count;
    n.info = uint16_t((n.info & ~kNodeChildMask) | (count << kNodeChildShift));
}
inline void SetNodeSlot(CPlaNode& n, int slot) {
    n.info = uint16_t((n.info & ~kNodeSlotMask) | ((slot << kNodeSlotShift) & kNodeSlotMask));
}

// Bit fields of a unit. The open-slot count is read and written within the four skill slots, so
// loops over a unit's slots never pass them even on a damaged record.
inline int ChrOpenSlotBits(const CChr& c) {
    return int((c.flags & kChrOpenSlotsMask) >> kChrOpenSlotsShift);
}
inline int ChrOpenSlots(const CChr& c) {
    const int bits = ChrOpenSlotBits(c);
    return bits > 4 ? 4 : bits;
}
inline void SetChrOpenSlots(CChr& c, int count) {
    count = count < 0 ? 0 : count > 4 ? 4 : count;
    c.flags = (c.flags & ~kChrOpenSlotsMask) | (uint32_t(count) << kChrOpenSlotsShift);
}
inline int ChrSide(const CChr& c) {
    return (c.flags & kChrEnemy) ? 1 : 0;
}
inline int ChrSpirit(const CChr& c) {
    return c.spiritBits & 3;
}
inline int ChrFormationRow(const CChr& c) {
    return (c.spiritBits >> 2) & 3;
}
inline int ChrMark(const CChr& c) {
    return c.markDormancy & 0xF;
}
inline int ChrDormancy(const CChr& c) {
    return c.markDormancy >> 4;
}

// A weapon or magic weapon. 56 bytes.
struct CItem {
    uint16_t kind;        // 0: itemKindTable row
    uint16_t owner;       // 2: owner unit (0 none)
    uint16_t exp;         // 4: 0..10000
    uint8_t upgrade;      // 6: upgrade level
    uint8_t gap7;         // 7
    int32_t serial;       // 8: unique among used items
    char name[24];        // 12
    int16_t atk;          // 36: negative marks the item for deletion
    int16_t hit;          // 38
    int16_t def;          // 40
    int16_t eva;          // 42
    int16_t fourth;       // 44
    uint8_t ability;      // 46: abilityTable row, 0 none
    uint8_t abilityLevel; // 47
    uint8_t flags;        // 48: kItem* bits
    uint8_t gap49[7];     // 49
};

enum : uint8_t {
    kItemInUse = 0x1,
    kItemNewThisStage = 0x2,
    kItemMeetsGoal = 0x4,
    kItemTenthWorth = 0x8,
    kItemFoundQuietly = 0x10,
};

// Progress of one stage. 4 bytes.
struct StageProgress {
    uint16_t flags;   // kStage* bits
    uint8_t bestArea; // best area reached
    uint8_t unused;
};

enum : uint16_t {
    kStageOpen = 0x1,
    kStageCleared = 0x2,
    kStageGoal1 = 0x4,
    kStageGoal2 = 0x8,
    kStageBossBeaten = 0x10,
    kStageRevealed = 0x20,
};

// Battle statistics of one statistics slot. 16 bytes; every counter saturates.
struct DamageStats {
    uint32_t dealt;    // 0
    uint16_t taken;    // 4
    uint16_t attacks;  // 6
    uint16_t hits;     // 8
    uint16_t attacked; // 10
    uint16_t evaded;   // 12
    uint16_t unused;   // 14
};

// The whole saved game. 152,712 bytes.
struct GameState {
    uint32_t versionMark;                      // 0x0000: 211
    uint32_t saveId;                           // 0x0004: random 31-bit value drawn by every save
    uint32_t flags;                            // 0x0008: one-time campaign and hint bits
    int32_t currentMusic;                      // 0x000C: -1 none
    uint8_t loadGuard;                         // 0x0010: must be 0 for a save to load
    uint8_t gap11[2];                          // 0x0011
    uint8_t sceneMode;                         // 0x0013: 0 title .. 5 battle result
    int32_t unitCount;                         // 0x0014: one past the highest chrTable slot in use
    int32_t effectCount;                       // 0x0018
    uint32_t transferIdHigh;                   // 0x001C
    uint32_t transferIdLow;                    // 0x0020
    uint32_t turnNumber;                       // 0x0024
    uint8_t storyStep;                         // 0x0028
    uint8_t gap29[39];                         // 0x0029
    uint32_t score;                            // 0x0050
    uint8_t gap54[2];                          // 0x0054
    uint8_t fieldLayer;                        // 0x0056
    uint8_t gap57[2];                          // 0x0057
    uint8_t areaMapByte;                       // 0x0059: the seal level the area map reveals stages by
    uint8_t gap5A[2];                          // 0x005A
    uint32_t sideLosses[2];                    // 0x005C
    uint8_t gap64[4];                          // 0x0064
    uint32_t highScore;                        // 0x0068
    uint8_t gap6C[32];                         // 0x006C
    uint32_t fieldControl;                     // 0x008C
    uint8_t jobNameCounters[4];                // 0x0090
    uint16_t listSort[4];                      // 0x0094: army-panel sort key of tabs 4..7
    uint16_t currentStage;                     // 0x009C
    uint8_t areaNumber;                        // 0x009E
    uint8_t stageGridByte;                     // 0x009F: the stage grid row the area map scrolls to
    uint8_t gapA0[16];                         // 0x00A0
    uint32_t areaSeed;                         // 0x00B0
    uint16_t heroSquads[2];                    // 0x00B4
    uint8_t sealCount;                         // 0x00B8
    uint8_t arenaPlace[2];                     // 0x00B9
    uint8_t gapBB;                             // 0x00BB
    uint16_t onlineBestRank[2];                // 0x00BC
    uint8_t gapC0[256];                        // 0x00C0
    CChr chrTable[kChrSlots];                  // 0x01C0
    CPlaNode plaNodeTable[kPlaNodes];          // 0x13C48
    CItem itemTable[kItemSlots];               // 0x16E78
    StageProgress stageProgress[kStageSlots];  // 0x24970
    uint8_t gap24A70[0x704];                   // 0x24A70
    uint32_t monsterKillTotal;                 // 0x25174
    uint8_t gap25178[28];                      // 0x25178
    uint32_t defeatCount;                      // 0x25194
    uint8_t gap25198[12];                      // 0x25198
    uint32_t missionBits[2];                   // 0x251A4
    DamageStats damageStats[kDamageStatSlots]; // 0x251AC
    uint8_t gap2530C[0xA4];                    // 0x2530C
    uint32_t campaignBits;                     // 0x253B0
    uint16_t playerId;                         // 0x253B4
    uint8_t gap253B6[0x46];                    // 0x253B6
    uint32_t playSeconds;                      // 0x253FC
    uint8_t gap25400[0x84];                    // 0x25400
    uint32_t saveCheck;                        // 0x25484: the last word
};

// GameState::flags bit: the first squad was formed (the squads hint was shown). It opens the
// chosen-squads route on the map and the squad commands of the army screens.
inline constexpr uint32_t kGameFlagFirstSquadFormed = 0x20000;

inline constexpr uint32_t kGameStateSize = 152712;
inline constexpr uint32_t kGameStateVersion = 211;

static_assert(sizeof(CChr) == 220);
static_assert(sizeof(CPlaNode) == 292);
static_assert(sizeof(CItem) == 56);
static_assert(sizeof(StageProgress) == 4);
static_assert(sizeof(DamageStats) == 16);
static_assert(sizeof(GameState) == kGameStateSize);

static_assert(offsetof(CChr, index) == 16 && offsetof(CChr, flags) == 20 && offsetof(CChr, name) == 24);
static_assert(offsetof(CChr, id) == 48 && offsetof(CChr, routeSteps) == 56 &&
              offsetof(CChr, cachedForce) == 66);
static_assert(offsetof(CChr, hp) == 68 && offsetof(CChr, formX) == 80 && offsetof(CChr, atk) == 82);
static_assert(offsetof(CChr, equAtk) == 94 && offsetof(CChr, batAtk) == 106 &&
              offsetof(CChr, skillId) == 118);
static_assert(offsetof(CChr, skillUse) == 130 && offsetof(CChr, barrier) == 138 && offsetof(CChr, wp) == 142);
static_assert(offsetof(CChr, weapon) == 144 && offsetof(CChr, reach) == 148 && offsetof(CChr, type) == 149);
static_assert(offsetof(CChr, level) == 152 && offsetof(CChr, attackTarget) == 162 &&
              offsetof(CChr, status) == 166);
static_assert(offsetof(CChr, forceRank) == 169 && offsetof(CChr, forceBonus) == 172);
static_assert(offsetof(CChr, idleCountdown) == 186 && offsetof(CChr, statsSlot) == 189);
static_assert(offsetof(CChr, blast) == 190 && offsetof(CChr, carriedItemKind) == 196);
static_assert(offsetof(CChr, monsterKills) == 200 && offsetof(CChr, timesFallen) == 204);
static_assert(offsetof(CChr, kills) == 208 && offsetof(CChr, face) == 213 &&
              offsetof(CChr, skillActive) == 216);

static_assert(offsetof(CPlaNode, order) == 8 && offsetof(CPlaNode, lineFlags) == 12);
static_assert(offsetof(CPlaNode, children) == 16 && offsetof(CPlaNode, targetX) == 264);
static_assert(offsetof(CPlaNode, buffs) == 274);

static_assert(offsetof(CItem, serial) == 8 && offsetof(CItem, name) == 12 && offsetof(CItem, atk) == 36);
static_assert(offsetof(CItem, ability) == 46 && offsetof(CItem, flags) == 48);

static_assert(offsetof(GameState, saveId) == 0x4 && offsetof(GameState, currentMusic) == 0xC);
static_assert(offsetof(GameState, loadGuard) == 0x10 && offsetof(GameState, sceneMode) == 0x13);
static_assert(offsetof(GameState, unitCount) == 0x14 && offsetof(GameState, effectCount) == 0x18);
static_assert(offsetof(GameState, transferIdHigh) == 0x1C && offsetof(GameState, turnNumber) == 0x24);
static_assert(offsetof(GameState, storyStep) == 0x28 && offsetof(GameState, score) == 0x50);
static_assert(offsetof(GameState, fieldLayer) == 0x56 && offsetof(GameState, areaMapByte) == 0x59);
static_assert(offsetof(GameState, sideLosses) == 0x5C && offsetof(GameState, highScore) == 0x68);
static_assert(offsetof(GameState, fieldControl) == 0x8C && offsetof(GameState, jobNameCounters) == 0x90);
static_assert(offsetof(GameState, listSort) == 0x94 && offsetof(GameState, currentStage) == 0x9C);
static_assert(offsetof(GameState, areaNumber) == 0x9E && offsetof(GameState, stageGridByte) == 0x9F);
static_assert(offsetof(GameState, areaSeed) == 0xB0 && offsetof(GameState, heroSquads) == 0xB4);
static_assert(offsetof(GameState, sealCount) == 0xB8 && offsetof(GameState, arenaPlace) == 0xB9);
static_assert(offsetof(GameState, onlineBestRank) == 0xBC && offsetof(GameState, chrTable) == 0x1C0);
static_assert(offsetof(GameState, plaNodeTable) == 0x13C48 && offsetof(GameState, itemTable) == 0x16E78);
static_assert(offsetof(GameState, stageProgress) == 0x24970);
static_assert(offsetof(GameState, monsterKillTotal) == 0x25174 &&
              offsetof(GameState, defeatCount) == 0x25194);
static_assert(offsetof(GameState, missionBits) == 0x251A4 && offsetof(GameState, damageStats) == 0x251AC);
static_assert(offsetof(GameState, campaignBits) == 0x253B0 && offsetof(GameState, playerId) == 0x253B4);
static_assert(offsetof(GameState, playSeconds) == 0x253FC && offsetof(GameState, saveCheck) == 0x25484);

// The one game state.
extern GameState gameState;

// The 64-bit transfer id of the game (high and low words of the state).
uint64_t GetTransferId();
void SetTransferId(uint64_t id);

// Guarded access: an item index above 1000 reads the null item in slot 0;
// a unit index outside 1..365 reads as none (nullptr).
CItem& GetItem(int slot);
CChr* GetChr(int slot);
CPlaNode* GetNode(int index);
// The unit in a slot that is in use, or nullptr (GetChr gives the slot whatever it holds).
CChr* LiveUnitAt(int slot);
// A unit in use, with HP, on the field.
bool ChrIsActive(const CChr* c);

// Either leader mark: the boss of a stage's last area, or any other squad leader.
constexpr uint32_t kChrLeaderMask = kChrBossMark | kChrLeaderMark;

// A job unit: a hero or a soldier (character types below 10), as opposed to a monster.
inline bool IsSoldier(const CChr& c) {
    return c.type < 10;
}

// The unit's slot in its node (flag bits of the node slot).
inline int NodeSlotOf(const CChr& c) {
    return static_cast<int>((c.flags & kChrNodeSlotMask) >> kChrNodeSlotShift);
}

// A percentage draw of the rules: 0..99 from randState.
inline int Percent() {
    return static_cast<int>(RandBelow(100));
}

// Saturating counter helpers used by the statistics and kill counters.
inline void AddSaturating(uint32_t& v, uint32_t add) {
    v = (v > 0xFFFFFFFFu - add) ? 0xFFFFFFFFu : v + add;
}
inline void AddSaturating(uint16_t& v, uint32_t add) {
    uint32_t s = uint32_t(v) + add;
    v = uint16_t(s > 0xFFFFu ? 0xFFFFu : s);
}

// The checks of one unit or item record that do not depend on where it is kept (the game
// state's tables or a platoon file): table indices in range and names that end. nullptr
// when sound, else what is wrong.
const char* ValidateUnitFields(const CChr& unit);
const char* ValidateItemFields(const CItem& item);

// Checks that a loaded state only holds indices the rules may use on tables
// and arrays. Returns nullptr when sound, else a short description of the
// first fault found.
const char* ValidateGameState(const GameState& state);
