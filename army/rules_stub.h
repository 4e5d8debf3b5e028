// Temporary stand-in for the records, tables and random numbers until those branches land.
#pragma once

#include <cstdint>

struct RandState {
    uint32_t x, y, z, w;
};
inline RandState randState{123456789u, 362436069u, 521288629u, 88675123u};
inline RandState randState2{123456789u, 362436069u, 521288629u, 88675123u};
inline uint32_t NextRand(RandState& s) {
    const uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}
inline int RandRange(int a, int b) {
    const int lo = a < b ? a : b, hi = a < b ? b : a;
    const uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    if (span == 0) return lo;
    return static_cast<int>(static_cast<uint32_t>(lo) + NextRand(randState) % span);
}
inline uint32_t RandBelow(uint32_t n) { return n ? NextRand(randState) % n : 0; }
inline uint32_t Rand2Below(uint32_t n) { return n ? NextRand(randState2) % n : 0; }

struct CChr {
    float x, y, angle, speed;
    uint16_t index, node;
    uint32_t flags;
    char name[24];
    uint32_t id;
    float accel;
    uint32_t route[2];
    uint8_t routeLeft, costLimit;
    uint16_t force;
    int16_t hp, maxHp, sp, maxSp, targetX, targetY;
    int8_t formX, formY;
    int16_t atk, def, tec, fourth, hit, eva;
    int16_t equ[6];
    int16_t bat[6];
    uint8_t skill[4], skillLv[4], skillCap[4];
    uint16_t skillUse[4];
    int16_t barrier;
    uint8_t topSpeed, halfSpeed;
    int16_t wp;
    uint16_t weapon, magic;
    uint8_t reach, type;
    uint16_t exp;
    uint8_t level, bits153, octant, anim, hitTimer, b157, actionDelay, recovery, rangedCd, lastDamage;
    uint16_t attackTarget, statusTimer;
    uint8_t status, pad167[2], listRank;
    uint16_t blastSource;
    int16_t forceBonus;
    uint8_t pad174[13], mark, look, statSlot;
    uint16_t blast;
    uint8_t dotTicks, dotCountdown, dotAmount, objectTarget;
    uint16_t carryKind;
    uint8_t pad198[2];
    int32_t monsterKills;
    int16_t falls;
    uint16_t battleExp, kills;
    int16_t arenaKills;
    uint8_t killTimer, face, pad214[2];
    uint8_t skillActive[4];
};
static_assert(sizeof(CChr) == 220);

struct CPlaNode {
    uint16_t index, parent, info, pad6;
    uint32_t order, line;
    uint16_t child[12];
    uint8_t pad40[224];
    uint16_t targetX, targetY;
    uint8_t pad268[6];
    int16_t buff[4];
    uint8_t pad282[10];
};
static_assert(sizeof(CPlaNode) == 292);

struct CItem {
    uint16_t kind, owner, exp;
    uint8_t upgrade, pad7;
    int32_t serial;
    char name[24];
    int16_t atk, hit, def, eva, fourth;
    uint8_t ability, abilityLv, flags, pad49[7];
};
static_assert(sizeof(CItem) == 56);

struct DamageStat {
    uint32_t dealt;
    uint16_t taken, attacks, hits, attacked, evaded, unused;
};
struct StageProgress {
    uint16_t flags;
    uint8_t bestArea, unused;
};

struct GameState {
    uint8_t sceneMode;
    int32_t unitCount;
    uint16_t currentStage;
    uint8_t areaNumber;
    uint16_t heroSquads[2];
    uint8_t sealCount;
    CChr chrTable[366];
    CPlaNode plaNodeTable[44];
    CItem itemTable[1001];
    StageProgress stageProgress[64];
    DamageStat damageStats[22];
};
inline GameState gameState;

struct ArmySummary {
    int16_t units, squads, weapons, magicWeapons;
    int32_t reserveForce, reserveHp, reserveMaxHp;
    int16_t reserveSp, reserveMaxSp, reserveCount, reserveByClass[3];
};
struct SessionState {
    uint16_t sideRoots[2];
    ArmySummary armySummary;
    uint32_t sideForce[2];
    uint32_t fieldTickCount;
};
inline SessionState sessionState;

struct ChrTypeRow {
    char name[24];
    int16_t hp, sp, wp, atk, def, tec, hitBonus, evaBonus;
    uint8_t ability, abilityLevel, sizeClass;
    int16_t fourth, barrier;
    uint8_t speed, reach, sight, shotKind, rangeA, rangeB;
    uint8_t skills[4], skillLevels[4];
    uint16_t typeFlags;
    uint8_t tier, tierLevel;
};
struct ItemKindRow {
    char name[24];
    uint8_t cls, weight, maxAbilityLevel;
    int16_t randomWeight, atk, hit, def, eva, fourth;
    uint8_t ability, grade;
};
struct AbilityRow {
    char name[18];
    uint8_t classMask, enhanceThreshold;
    int8_t minLimit;
    int16_t rarity, bonus, bonusPerLevel;
    uint16_t phase;
};
struct SkillRow {
    char name[18];
    int16_t base, perLevel, threshold;
    uint8_t maxLevel, spCost, statBits;
    int16_t jobRule, rarity;
    uint16_t trigger;
    uint8_t slotRule;
    float forceFactor;
};
struct StageRow {
    uint16_t goalItemKind, bonusItemKind;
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

inline const ChrTypeRow& ChrType(int t) { return stubChrTypeTable[t >= 0 && t < 87 ? t : 0]; }
inline const ItemKindRow& ItemKind(int k) { return stubItemKindTable[k >= 0 && k < 188 ? k : 0]; }
// clang-format off
inline SkillRow stubSkillTableData[83] = {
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
inline AbilityRow stubAbilityTable[53] = {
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
inline const SkillRow& Skill(int s) { return stubSkillTableData[s >= 0 && s < 83 ? s : 0]; }
inline const AbilityRow& Ability(int a) { return stubAbilityTable[a >= 0 && a < 53 ? a : 0]; }
inline StageRow stubStageTable[64] = {};
inline StageRow& StageAt(int s) { return stubStageTable[s >= 0 && s < 64 ? s : 0]; }
inline const int8_t nodeCountPerLevel[7] = {0, 2, 1, 1, 1, 1, 12};
inline const uint16_t basicKindPerClass[7] = {0, 1, 11, 41, 69, 92, 110};
inline const uint16_t volunteerWeapons[3][3] = {{41, 22, 23}, {69, 47, 48}, {92, 72, 73}};
struct AbilityUpgradeRow {
    uint8_t ability, upgraded, minGrade;
};
inline const AbilityUpgradeRow abilityUpgrades[12] = {{30, 41, 0}, {17, 42, 1}, {25, 43, 1}, {8, 40, 1},
                                                      {1, 32, 2},  {2, 33, 3},  {3, 34, 4},  {5, 35, 4},
                                                      {6, 36, 4},  {7, 37, 4},  {27, 38, 4}, {26, 48, 3}};
inline const uint8_t areaStatusRadius[7] = {42, 40, 36, 36, 36, 36, 36};
inline const uint8_t areaStatusChance[7] = {50, 45, 40, 35, 40, 40, 40};
inline const uint8_t heroSkills[2][2] = {{52, 5}, {2, 6}};
inline const uint8_t starterVolunteerSkills[3][2] = {{29, 51}, {39, 50}, {14, 38}};
