// Temporary stand-in for the records and tables until that branch lands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/random.h"

// Number of slots in the three record tables of the game state.
inline constexpr int kChrSlots = 366;   // 0 empty, 1-2 heroes, 3-109 player units, 110-365 enemies
inline constexpr int kPlaNodes = 44;    // 0 unused, 1 player root, 2 enemy root
inline constexpr int kItemSlots = 1001; // 0 the null item
inline constexpr int kStageSlots = 64;  // stageProgress entries, by stage number
inline constexpr int kDamageStatSlots = 22;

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
    uint8_t gap198[2];        // 198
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

// Field helpers of CPlaNode::info.
inline constexpr uint16_t kNodeLevelMask = 0x7;
inline constexpr uint16_t kNodeEnemyBit = 0x8;
inline constexpr int kNodeChildShift = 4;
inline constexpr uint16_t kNodeChildMask = 0x3F0;
inline constexpr int kNodeSlotShift = 10;
inline constexpr uint16_t kNodeSlotMask = 0x3C00;
inline constexpr int kNodeMaxChildren = 12;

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

struct GameState {
    uint8_t sceneMode;
    int32_t unitCount;
    uint16_t currentStage;
    uint8_t areaNumber;
    uint16_t heroSquads[2];
    uint8_t sealCount;
    CChr chrTable[kChrSlots];
    CPlaNode plaNodeTable[kPlaNodes];
    CItem itemTable[kItemSlots];
    StageProgress stageProgress[kStageSlots];
    DamageStats damageStats[kDamageStatSlots];
};
inline GameState gameState;

struct ArmySummary {
    int16_t units, squads, weapons, magicWeapons;
    int32_t reserveForce, reserveHp, reserveMaxHp;
    int16_t reserveSp, reserveMaxSp, reserveUnits, reserveByClass[3];
};
inline ArmySummary armySummary;
inline uint32_t sideForce[2];
inline void (*stubResets[8])() = {};
inline void RegisterSessionReset(void (*reset)()) {
    for (auto& r : stubResets) {
        if (r == reset) return;
        if (!r) {
            r = reset;
            return;
        }
    }
}
inline void ClearSessionState() {
    armySummary = ArmySummary{};
    sideForce[0] = sideForce[1] = 0;
    for (auto& r : stubResets)
        if (r) r();
}

inline constexpr int kChrTypeCount = 87;
inline constexpr int kItemKindCount = 188;
inline constexpr int kAbilityCount = 53;
inline constexpr int kSkillCount = 83;
inline constexpr int kStageCount = 64;

// Character type flags (ChrTypeRow::flags).
enum : uint16_t {
    kTypeLarge = 0x2,
    kTypeFlying = 0x80,
    kTypeSplits = 0x100,
    kTypeJumps = 0x200,
    kTypeDormant = 0x400,
    kTypeDoubleExp = 0x800,
    kTypeLoopAnim = 0x2000,
};

// Item classes (ItemKindRow::itemClass).
enum : uint8_t {
    kClassLance = 1,
    kClassNaginata = 2,
    kClassBlade = 3,
    kClassSword = 4,
    kClassBow = 5,
    kClassMagic = 6,
    kClassNone = 7,
};

// A job (rows 1-9) or a monster (rows 10-86).
struct ChrTypeRow {
    char name[24];
    int16_t hp, sp, wp, atk, def, tec;
    int16_t hitBonus; // monsters: added with the level
    int16_t evaBonus; // monsters: added with half the level
    uint8_t ability;  // monster weapon ability (abilityTable row)
    uint8_t abilityLevel;
    uint8_t sizeClass; // 0..3: 2 and above large, 3 immune to instant death
    int16_t fourth;    // base fourth stat
    int16_t barrier;   // barrier points and force bonus
    uint8_t speed;     // top speed
    uint8_t reach;     // cells
    uint8_t sight;     // half size in pixels of the square searched for targets
    uint8_t shotKind;  // 24: shots that cost no SP
    uint8_t rangeA;    // ranged reach = rangeA x rangeB pixels (none when rangeA is 0)
    uint8_t rangeB;
    uint8_t skills[4];      // initial skills
    uint8_t skillLevels[4]; // initial skill levels
    uint16_t flags;         // kType* bits
    uint8_t tier;           // random pick range (0: never picked at random)
    uint8_t pickLevel;      // level of a monster picked by tier
    uint8_t spriteKind;     // sprite sheet to draw the type with
};

struct ItemKindRow {
    char name[24];
    uint8_t itemClass; // kClass*
    uint8_t weight;    // counts against the owner's WP
    uint8_t maxAbilityLevel;
    int16_t randomWeight; // chance 1/weight; -1 never drawn; -2 unique
    int16_t atk, hit, def, eva, fourth;
    uint8_t ability; // 1..52 fixed; 0 or 53 random (limit 1); 54..61 random (limit value - 53)
    uint8_t grade;   // 0..5; 255 special
};

// Ability phase flags (AbilityRow::phaseFlags).
enum : uint16_t {
    kPhaseOnHit = 0x2,
    kPhaseAfterHit = 0x4,
    kPhaseAfterKill = 0x8,
    kPhaseStat = 0x10,
    kPhaseOrbBreak = 0x20,
    kPhaseSlow = 0x40,
    kPhasePassive = 0x80,
    kPhaseShield = 0x100,
    kPhaseMap = 0x400,
};

struct AbilityRow {
    char name[18];
    uint8_t classMask; // bit class-1; 0xFF all
    uint8_t enhanceThreshold;
    int8_t minRarityLimit; // -1 never
    int16_t rarity;        // 0 always accepted, n with chance 2 in 5n, -1 never random
    int16_t bonus;
    int16_t bonusPerLevel;
    uint16_t phaseFlags; // kPhase*
};

// Skill trigger flags (SkillRow::triggerFlags).
enum : uint16_t {
    kTrigWindUp = 0x1,
    kTrigOnHit = 0x2,
    kTrigAfterHit = 0x4,
    kTrigAfterKill = 0x8,
    kTrigStatusShorten = 0x10,
    kTrigDamageCut = 0x100,
    kTrigStatusResist = 0x200,
    kTrigActive = 0x400,
    kTrigSquadWide = 0x800,
    kTrigBuff = 0x1000,
    kTrigMateFallen = 0x2000,
    kTrigDefenderReact = 0x4000,
    kTrigPassive = 0x8000,
    kTrigSquadBuff = 0x1C00,
};

struct SkillRow {
    char name[18];
    int16_t base;
    int16_t perLevel;
    int16_t threshold; // use-threshold base
    uint8_t maxLevel;
    uint8_t spCost;
    uint8_t statBits;      // 0x1 Atk, 0x2 Def, 0x10 Hit, 0x20 Eva
    int16_t jobRule;       // 1 a Shooter draws skill 14 instead, 2 a non-Shooter draws 12
    int16_t rarity;        // -1 never drawn at random
    uint16_t triggerFlags; // kTrig*
    uint8_t slotRule;      // 0 any, 1 first only, 2 second or later, 3 third or later
    float forceFactor;
};

struct EnemyEntry {
    uint16_t type; // character type, 0 none
    uint8_t level;
    uint8_t count;
};

struct StageRow {
    uint8_t music;
    uint8_t sealLevel; // required seal level
    uint8_t kind;      // 0 ordinary, 1 special, 2 special with a boss in its last area
    uint8_t shrineCount;
    uint8_t healShrineChance;
    uint16_t goalItemKind;
    uint16_t bonusItemKind;
    uint8_t boxGradeMin;
    uint8_t boxChance;
    uint8_t boxCount;
    uint8_t treasureGrade;
    uint8_t treasureChance;
    uint8_t treasureCount;
    uint32_t fixedAreaSeed; // the area seed while the stage was never cleared
    uint16_t stageSeed;
    uint16_t areaCode; // indexes areaNames; 63 the score-attack world
    uint8_t areaCount;
    uint8_t terrainKind; // 0..5
    uint8_t colourIndex;
    uint8_t colourIndex2;
    uint8_t floorPicture;
    uint8_t floorType;        // 0 none, 1..4
    EnemyEntry enemies[3][5]; // first, second and third block
};

inline ChrTypeRow stubChrTypeTable[87] = {
    {"--"},
    {"Dragon slayer", 32, 16, 7, 9, 4, 5, 0, 0, 0, 0, 1, 0, 0, 4, 9, 58, 0, 0, 0, {1}, {1}, 0, 0, 0},
    {"Shrine maiden", 25, 15, 9, 4, 2, 6, 0, 0, 0, 0, 0, 0, 0, 5, 9, 50, 0, 0, 0, {61}, {1}, 0, 0, 0},
    {"Warrior", 30, 5, 3, 6, 4, 3, 0, 0, 0, 0, 1, 0, 0, 4, 7, 35, 0, 0, 0, {}, {}, 0x2, 0, 0},
    {"Valkyrie", 25, 7, 5, 3, 3, 5, 0, 0, 0, 0, 0, 0, 0, 6, 7, 30, 0, 0, 0, {}, {}, 0, 0, 0},
    {"Shooter", 27, 3, 3, 4, 1, 4, 0, 0, 0, 0, 1, 0, 0, 4, 8, 20, 24, 15, 15, {}, {}, 0, 0, 0},
    {"Sword master", 29, 8, 6, 8, 3, 6, 0, 0, 0, 0, 1, 0, 0, 4, 8, 35, 0, 0, 0, {}, {}, 0, 0, 0},
    {"KENSHIN", 29, 8, 6, 8, 3, 6, 0, 0, 0, 0, 1, 0, 0, 4, 8, 35, 0, 0, 0, {}, {}, 0, 0, 0},
    {"Spirial Knight", 29, 8, 6, 8, 3, 6, 0, 0, 0, 0, 1, 0, 0, 4, 8, 35, 0, 0, 0, {}, {}, 0, 0, 0},
    {"Spirial Knight", 29, 8, 6, 8, 3, 6, 0, 0, 0, 0, 1, 0, 0, 4, 8, 35, 0, 0, 0, {}, {}, 0, 0, 0},
    {"Golem", 65, 5, 0, 10, 32, 4, 2, 0, 24, 1, 2, 0, 0, 1, 5, 40, 0, 0, 0, {}, {}, 0x2, 1, 1},
    {"Lity", 20, 5, 0, 5, 3, 4, 2, 2, 0, 0, 0, 2, 5, 4, 6, 40, 0, 0, 0, {}, {}, 0, 1, 1},
};

inline ItemKindRow stubItemKindTable[188] = {
    {"--", 7},
    {"Silver Lance", 1, 3, 10, 5, 13, 14, 2, 2, 1, 20, 1},
    {"Dark Claw", 1, 3, 10, 5, 15, 14, 2, 2, 1, 0, 2},
    {"Dragon Slayer", 1, 4, 10, 8, 20, 14, 2, 2, 1, 20, 3},
    {"Morvel Grisk", 1, 5, 10, -2, 40, 30, 5, 5, 5, 22, 255},
    {"TEST grisk", 1, 1, 10, -1, 1, 1, 1, 1, 1, 0, 255},
    {"TEST grisk", 1, 1, 10, -1, 1, 1, 1, 1, 1, 0, 255},
    {"TEST grisk", 1, 1, 10, -1, 1, 1, 1, 1, 1, 0, 255},
    {"TEST grisk", 1, 1, 10, -1, 1, 1, 1, 1, 1, 0, 255},
    {"TEST grisk", 1, 1, 10, -1, 1, 1, 1, 1, 1, 0, 255},
    {"TEST grisk", 1, 1, 10, -1, 1, 1, 1, 1, 1, 0, 255},
    {"Naginata", 2, 3, 10, 5, 7, 16, 0, 8, 2, 54, 1},
};

// clang-format off
inline SkillRow stubSkillTableData[kSkillCount] = {
    {"--", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f},
    {"Dragon Slayer", 12, 4, 40, 20, 1, 0, 0, -1, 0x2, 0, 0.8f},
    {"Shine Kiss", 2, 1, 15, 18, 1, 0, 0, -1, 0x400, 0, 1.0f},
    {"Dark Morvel", 6, 2, 40, 20, 1, 0, 0, -1, 0x4, 2, 0.8f},
    {"Star Maiden", 2, 1, 40, 10, 0, 0, 0, -1, 0x8000, 2, 0.0f},
    {"God Slayer", 20, 5, 40, 20, 1, 0, 0, -1, 0x2, 3, 0.8f},
    {"Angel of Death", 10, 1, 40, 20, 1, 0, 0, -1, 0x2, 3, 1.6f},
    {"Chris Herb", 35, 5, 6, 10, 0, 0, 0, 0, 0x10, 0, 0.3f},
    {"Revital", 2, 1, 15, 8, 2, 0, 0, 3, 0x88, 2, 1.0f},
    {"Spirit", 15, 1, 17, 15, 0, 0, 0, 1, 0x88, 2, 0.3f},
    {"Claw", 2, 2, 20, 9, 2, 0x1, 0, 1, 0x1400, 0, 2.0f},
    {"Claw S", 3, 3, 25, 9, 3, 0x1, 1, 5, 0x1400, 2, 2.0f},
    {"Hawk", 3, 3, 21, 9, 2, 0x10, 1, 1, 0x1400, 0, 2.0f},
    {"Hawk S", 4, 4, 26, 9, 3, 0x10, 1, 4, 0x1400, 2, 2.0f},
    {"Sniper", 3, 3, 21, 10, 2, 0x10, 2, 1, 0x1400, 0, 2.0f},
    {"Sniper S", 4, 3, 26, 12, 3, 0x10, 2, 8, 0x1400, 2, 2.0f},
    {"Sword Master", 3, 3, 32, 10, 4, 0x11, 1, 9, 0x1400, 0, 4.0f},
    {"Shadow", 3, 3, 22, 9, 2, 0x20, 0, 1, 0x1400, 0, 2.0f},
    {"Shadow S", 4, 4, 27, 9, 3, 0x20, 0, 6, 0x1400, 2, 2.0f},
    {"Armor", 2, 2, 25, 7, 2, 0x2, 0, 1, 0x1400, 0, 2.0f},
    {"Armor S", 3, 3, 30, 7, 3, 0x2, 0, 6, 0x1400, 2, 2.0f},
    {"Force Wind", 2, 2, 30, 10, 4, 0x22, 0, 8, 0x1400, 0, 4.0f},
    {"Arcana", 2, 3, 32, 10, 4, 0x30, 0, 11, 0x1400, 2, 4.0f},
    {"Quick Attack", 10, 4, 26, 9, 1, 0, 0, 3, 0x1, 0, 0.5f},
    {"Zwei Schwert", 12, 5, 30, 10, 1, 0, 1, 11, 0x1, 2, 0.5f},
    {"Critical", 10, 3, 20, 8, 1, 0, 0, 3, 0x2, 0, 0.4f},
    {"Critical S", 12, 3, 25, 8, 2, 0, 0, 5, 0x2, 2, 0.6f},
    {"Wizard", 4, 2, 20, 8, 1, 0, 0, 3, 0x4, 0, 0.5f},
    {"Wizard S", 5, 2, 25, 8, 1, 0, 1, 6, 0x4, 2, 0.6f},
    {"Morvel", 4, 2, 22, 7, 1, 0, 1, 4, 0x4, 0, 0.7f},
    {"Morvel S", 5, 2, 28, 7, 2, 0, 1, 7, 0x4, 2, 0.8f},
    {"Magic Arrow", 3, 3, 18, 9, 1, 0, 2, 9, 0x4, 0, 0.5f},
    {"REIKEN", 2, 1, 15, 8, 1, 0, 1, 7, 0x8000, 2, 0.0f},
    {"Fairy Blood", 50, 5, 6, 8, 0, 0, 0, 1, 0x200, 0, 0.2f},
    {"First Tail", 80, 2, 15, 9, 0, 0, 0, 0, 0x100, 0, 0.1f},
    {"Half Tail", 6, 3, 19, 9, 1, 0, 0, 2, 0x108, 0, 1.0f},
    {"Last Tail", 80, 2, 10, 9, 0, 0, 0, 0, 0x100, 0, 0.1f},
    {"Devil Hand", 2, 2, 15, 8, 1, 0, 0, 2, 0x8, 0, 2.5f},
    {"Infinity Blue", 40, 5, 15, 12, 0, 0, 0, 5, 0x8, 0, 0.2f},
    {"Angel Heart", 12, 3, 21, 9, 3, 0x3, 0, 5, 0x3000, 0, 1.9f},
    {"Ogre Lord", 8, 3, 15, 11, 2, 0x3, 0, 5, 0x5000, 0, 1.4f},
    {"Ogre Lord S", 10, 4, 20, 10, 3, 0x3, 0, 10, 0x5000, 2, 1.6f},
    {"Dragforce", 6, 2, 38, 10, 2, 0x3, 0, 9, 0x5000, 0, 2.4f},
    {"Dragforce S", 8, 3, 45, 10, 3, 0x3, 0, 12, 0x5000, 3, 2.8f},
    {"Ex Eternal", 2, 1, 32, 10, 5, 0x33, 0, 10, 0x1400, 0, 8.0f},
    {"Dead Grisk", 15, 4, 20, 5, 3, 0, 0, 8, 0x4000, 2, 2.0f},
    {"P: SUZAKU", 3, 1, 38, 10, 6, 0x1, 0, 14, 0x1C00, 2, 12.0f},
    {"P: Blue Dragon", 3, 1, 39, 10, 6, 0x10, 0, 12, 0x1C00, 2, 12.0f},
    {"P: Xuanwu", 2, 1, 40, 10, 6, 0x2, 0, 13, 0x1C00, 2, 12.0f},
    {"P: White Tiger", 2, 1, 39, 10, 6, 0x20, 0, 12, 0x1C00, 2, 12.0f},
    {"Force Break", 25, 5, 3, 10, 1, 0xFF, 0, 2, 0x4, 0, 0.2f},
    {"Aura Shield", 35, 4, 20, 10, 1, 0, 0, 2, 0x100, 0, 0.4f},
    {"Aura Shield S", 50, 5, 30, 10, 1, 0, 0, 14, 0x100, 2, 0.4f},
    {"Confuse Guard", 80, 2, 12, 9, 0, 0, 0, 1, 0x208, 1, 0.15f},
    {"Dark Guard", 80, 2, 12, 9, 0, 0, 0, 1, 0x208, 1, 0.14f},
    {"Shock Guard", 80, 2, 12, 9, 0, 0, 0, 1, 0x208, 1, 0.12f},
    {"Sleep Guard", 80, 2, 12, 9, 0, 0, 0, 1, 0x208, 1, 0.14f},
    {"Poison Guard", 80, 2, 12, 9, 0, 0, 0, 0, 0x208, 1, 0.05f},
    {"Flame Guard", 80, 2, 12, 9, 0, 0, 0, 0, 0x208, 1, 0.08f},
    {"Frozen Guard", 80, 2, 12, 9, 0, 0, 0, 1, 0x208, 1, 0.14f},
    {"Death Guard", 80, 2, 12, 9, 1, 0, 0, 2, 0x208, 0, 0.2f},
    {"Shine Blood", 80, 2, 4, 10, 0, 0, 0, 14, 0x200, 3, 0.2f},
    {"Max HP", 0, 1, 15, 16, 0, 0, 0, 2, 0x8, 0, 1.0f},
    {"Max SP", 0, 1, 18, 10, 0, 0, 0, 2, 0x8, 0, 1.0f},
    {"Moon Light", 0, 16, 16, 4, 0, 0, 2, 6, 0x8, 0, 0.4f},
    {"Back Plus", 2, 1, 20, 7, 0, 0, 1, 1, 0x2, 0, 1.5f},
    {"Height Plus", 2, 1, 20, 7, 0, 0, 1, 1, 0x2, 0, 1.5f},
    {"Thorn Armor", 1, 1, 45, 6, 0, 0, 0, 2, 0x4000, 0, 2.0f},
    {"Dead Heal", 5, 3, 20, 6, 2, 0, 0, 7, 0x4000, 0, 2.5f},
    {"Force Break S", 32, 6, 4, 11, 2, 0xFF, 1, 7, 0x4, 2, 0.2f},
    {"Sword Master S", 9, 3, 35, 12, 5, 0x11, 1, 14, 0x1400, 3, 4.0f},
    {"Arcana S", 7, 3, 35, 12, 5, 0x30, 0, 13, 0x1400, 3, 4.0f},
    {"Force Wind S", 7, 3, 35, 12, 5, 0x22, 0, 13, 0x1400, 3, 4.0f},
    {"Ex Eternal S", 5, 2, 35, 10, 6, 0x33, 0, 15, 0x1400, 3, 8.0f},
    {"Eladirk", 2, 2, 30, 10, 4, 0x3, 0, 8, 0x1400, 0, 4.0f},
    {"Eladirk S", 7, 3, 35, 12, 5, 0x3, 0, 13, 0x1400, 3, 4.0f},
    {"Zahler", 2, 2, 30, 10, 4, 0x21, 0, 8, 0x1400, 0, 4.0f},
    {"Zahler S", 7, 3, 35, 12, 5, 0x21, 0, 13, 0x1400, 3, 4.0f},
    {"Mikiri", 2, 2, 30, 10, 4, 0x12, 0, 8, 0x1400, 0, 4.0f},
    {"Mikiri S", 7, 3, 35, 12, 5, 0x12, 0, 13, 0x1400, 3, 4.0f},
    {"Angel Heart S", 15, 4, 40, 9, 5, 0x3, 0, 16, 0x3000, 3, 1.9f},
    {"Demon Soul", 14, 3, 45, 10, 4, 0x11, 0, 13, 0x1008, 3, 1.9f},
    {"God Morvel", 20, 10, 100, 10, 2, 0, 0, -1, 0x4, 3, 1.0f},
};
inline AbilityRow stubAbilityTable[kAbilityCount] = {
    {"???", 0, 0, -1, -1, 0, 0, 0},
    {"Poison", 0xFF, 4, 1, 1, 6, 2, 0x4},
    {"Flame", 0xFF, 4, 1, 2, 8, 3, 0x4},
    {"Freeze", 0xFF, 4, 2, 3, 14, 5, 0x4},
    {"Death", 0xFF, 3, 3, 4, 16, 8, 0x2},
    {"Darkness", 0xFF, 4, 2, 3, 10, 4, 0x4},
    {"Lightning", 0xFF, 4, 2, 3, 10, 4, 0x4},
    {"Confuse", 0xFF, 4, 3, 4, 16, 6, 0x4},
    {"Critical", 0xFF, 5, 1, 2, 8, 4, 0x2},
    {"Atk Up", 0xFF, 3, 1, 1, 2, 6, 0x10},
    {"Def Up", 0xFF, 3, 1, 1, 2, 6, 0x10},
    {"Hit Up", 0xFF, 3, 1, 1, 2, 6, 0x10},
    {"Eva Up", 0xFF, 3, 1, 1, 2, 6, 0x10},
    {"Barrier attack", 0x2F, 2, 2, 3, 2, 4, 0x10},
    {"Blast", 0x0F, 4, 1, 1, 5, 2, 0x4},
    {"Slow", 0xFF, 0, -1, -1, 2, 0, 0x40},
    {"Motion fast", 0x0F, 3, 2, 3, 10, 5, 0x4},
    {"Vampire", 0x0F, 3, 3, 3, 10, 5, 0x8},
    {"Magic bolt", 0xFF, 2, 1, 2, 5, 5, 0x4},
    {"Minimum damage", 0xFF, 4, 1, 1, 5, 3, 0x2},
    {"Dragon kill", 0x0F, 3, -1, 5, 30, 15, 0x2},
    {"Hades", 0x1F, 3, 6, -1, 30, 15, 0x4},
    {"Hell grisk", 0x1F, 4, 7, -1, 60, 30, 0x6},
    {"Orb break", 0x04, 3, 3, 3, 2, 2, 0x20},
    {"Arrow shield", 0x20, 4, 1, 2, 8, 4, 0x100},
    {"Aura shield", 0xFF, 4, 2, 2, 20, 4, 0x100},
    {"Fairy shield", 0xFF, 6, 1, 1, 9, 3, 0x100},
    {"Sleep", 0xFF, 4, 3, 3, 12, 4, 0x4},
    {"Critical square", 0x1F, 3, -1, 10, 2, 4, 0x6},
    {"Star shine", 0x1F, 5, -1, 10, 16, 8, 0x80},
    {"Wing kill", 0xFF, 5, 1, 1, 6, 3, 0x2},
    {"Magic map", 0xFF, 0, 1, 2, 0, 0, 0x400},
    {"Poison mist", 0xFF, 4, 3, 4, 12, 4, 0x4},
    {"Flame storm", 0xFF, 4, 3, 5, 16, 6, 0x4},
    {"Blizzard", 0xFF, 4, 4, 6, 28, 10, 0x4},
    {"Dark space", 0xFF, 4, 4, 6, 20, 8, 0x4},
    {"Lightning claw", 0xFF, 4, 4, 6, 20, 8, 0x4},
    {"Demon fear", 0xFF, 4, 5, 8, 32, 12, 0x4},
    {"Nightmare", 0xFF, 4, 5, 7, 24, 8, 0x4},
    {"Critical LT", 0xFF, 6, 1, 1, 6, 3, 0x2},
    {"Critical S", 0xFF, 5, 3, 6, 12, 6, 0x2},
    {"Wing kill S", 0xFF, 5, 2, 3, 8, 4, 0x2},
    {"Vampire S", 0x0F, 3, 4, 6, 15, 8, 0x8},
    {"Aura shield S", 0xFF, 3, 6, 10, 28, 4, 0x100},
    {"Velis", 0xFF, 0, 2, -1, 0, 0, 0x80},
    {"Force break", 0xFF, 6, 1, 2, 6, 2, 0x4},
    {"Wraith", 0xFF, 6, 3, 4, 9, 3, 0x4},
    {"Hell wraith", 0xFF, 6, 5, -1, 30, 8, 0x4},
    {"Fairy shield S", 0xFF, 6, 2, 3, 12, 3, 0x100},
    {"Life doll", 0xFF, 2, 2, 2, 16, 2, 0x100},
    {"SP wall", 0xFF, 5, 3, 5, 10, 5, 0x100},
    {"SP wall S", 0xFF, 5, 5, 10, 20, 5, 0x100},
    {"Arrow shield S", 0x0F, 5, 5, -1, 16, 4, 0x100},
};
// clang-format on

inline std::array<StageRow, kStageCount> stageTable{};
inline const bool stubExtraRows = [] {
    stubItemKindTable[21] = ItemKindRow{"Bronze Blade", 3, 1, 8, 1, 10, 11, 1, 1, 0, 0, 0};
    stubItemKindTable[41] = ItemKindRow{"Short Sword", 4, 1, 8, 2, 8, 10, 0, 2, 0, 53, 0};
    stubItemKindTable[110] = ItemKindRow{"Force Emblem", 6, 2, 10, 3, 0, 5, 3, 5, 0, 57, 1};
    stubItemKindTable[138] = ItemKindRow{"Crystal of Velis R", 6, 1, 10, 40, 0, 2, 0, 2, 0, 44, 2};
    return true;
}();
inline const ChrTypeRow& GetChrType(int t) {
    return stubChrTypeTable[t >= 0 && t < kChrTypeCount ? t : 0];
}
inline const ItemKindRow& GetItemKind(int k) {
    return stubItemKindTable[k >= 0 && k < kItemKindCount ? k : 0];
}
inline const SkillRow& GetSkill(int s) {
    return stubSkillTableData[s >= 0 && s < kSkillCount ? s : 0];
}
inline const AbilityRow& GetAbility(int a) {
    return stubAbilityTable[a >= 0 && a < kAbilityCount ? a : 0];
}
inline const StageRow& GetStage(int s) {
    return stageTable[s >= 0 && s < kStageCount ? s : 0];
}
inline void RestoreGameTables() {}

// ---- small tables ----

// Nodes created per tree level 0..6 by a new game.
inline constexpr int kNodesPerLevel[7] = {0, 2, 1, 1, 1, 1, 12};
// The cell itself, then the eight neighbours clockwise from above.
inline constexpr int kNeighbourX[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
inline constexpr int kNeighbourY[9] = {0, -1, -1, 0, 1, 1, 1, 0, -1};
inline constexpr int kAggressionBySpirit[4] = {90, 50, 10, 70};
inline constexpr int kCrowdScanBySpirit[4] = {0, 7, 5, 3};
inline constexpr const char* kVersusOutLines[2] = {"[$2OUT$-] %s", "[$1OUT$-] %s"};
inline constexpr int kBasicKindByClass[7] = {0, 1, 11, 41, 69, 92, 110};
inline constexpr int kUniqueKinds[6] = {4, 15, 39, 66, 88, 120};
// A new volunteer takes column 0 of row (job - 3) mod 3.
inline constexpr int kVolunteerWeapons[3][3] = {{41, 22, 23}, {69, 47, 48}, {92, 72, 73}};

struct AbilityUpgrade {
    int ability, upgraded, minGrade;
};
inline constexpr AbilityUpgrade kAbilityUpgrades[12] = {
    {30, 41, 0}, {17, 42, 1}, {25, 43, 1}, {8, 40, 1}, {1, 32, 2},  {2, 33, 3},
    {3, 34, 4},  {5, 35, 4},  {6, 36, 4},  {7, 37, 4}, {27, 38, 4}, {26, 48, 3},
};
// Area-status abilities 32..38: radius in pixels and chance in percent.
inline constexpr int kAreaStatusRadius[7] = {42, 40, 36, 36, 36, 36, 36};
inline constexpr int kAreaStatusChance[7] = {50, 45, 40, 35, 40, 40, 40};

// Formation slots: three formations of six (x, y) cell offsets.
inline constexpr int kFormationSlots[3][6][2] = {
    {{0, 0}, {0, -4}, {2, -3}, {-2, -3}, {4, -2}, {-4, -2}},
    {{0, 0}, {-2, 2}, {2, 2}, {0, 4}, {-4, 3}, {4, 3}},
    {{0, 0}, {-2, -1}, {2, -1}, {-3, 0}, {3, 0}, {0, 2}},
};
// Deployment spread per member i (to be doubled).
inline constexpr int kDeploySpreadX[13] = {0, 0, 0, -1, -1, -1, 0, 0, -1, -1, -2, -2, -2};
inline constexpr int kDeploySpreadY[13] = {0, -1, 1, 0, -1, 1, -2, 2, -2, 2, 0, -1, 1};

inline constexpr float kPi = 3.14159265358979323846f;
// Facing angle of octants 0..7 (octant 0 faces up).
inline constexpr float kOctantAngles[8] = {3 * kPi / 2, 7 * kPi / 4, 0.0f, kPi / 4,
                                           kPi / 2,     3 * kPi / 4, kPi,  5 * kPi / 4};
// Side steps tried when a step is blocked: +-pi/4, then +-pi/2.
inline constexpr float kSideStepAngles[4] = {kPi / 4, -kPi / 4, kPi / 2, -kPi / 2};

// Hero skills of the second and third slot, by hero 1 and 2.
inline constexpr int kHeroSkills[2][2] = {{52, 5}, {2, 6}};
// Second and third slot skills of the starting volunteers (ids 50..52, jobs 3, 4, 5).
inline constexpr int kStarterSkills[3][2] = {{29, 51}, {39, 50}, {14, 38}};

struct StarterVolunteer {
    int id, job, weapon, skill, spirit, skillCap;
};
inline constexpr StarterVolunteer kStarterVolunteers[3] = {
    {50, 3, 22, 42, 0, 10},
    {51, 4, 47, 47, 1, 10},
    {52, 5, 72, 31, 3, 9},
};
