// The static game tables: character types, item kinds, weapon abilities,
// skills and stages, plus the small tables the rules use. They are built into
// the program and never saved, so their rows use plain C++ layouts. A few rows
// are rewritten at run time (monster abilities per area, the arena's and the
// special stages' rows); RestoreGameTables puts every table back as built.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kChrTypeCount = 87;
inline constexpr int kItemKindCount = 188;
inline constexpr int kAbilityCount = 53;
inline constexpr int kSkillCount = 83;
inline constexpr int kStageCount = 64;

// The score-attack world: the stage that holds it (its row in stageTable and its stageProgress
// entry) and the area-name code that marks its row. Two numbers that happen to be equal: most
// rules test the code of the current stage's row (IsScoreAttackStage), the item draws and the
// unit cap go by the stage number.
inline constexpr int kScoreAttackStage = 63;
inline constexpr int kScoreAttackArea = 63;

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
    uint16_t areaCode; // indexes areaNames; kScoreAttackArea the score-attack world
    uint8_t areaCount;
    uint8_t terrainKind; // 0..5
    uint8_t colourIndex;
    uint8_t colourIndex2;
    uint8_t floorPicture;
    uint8_t floorType;        // 0 none, 1..4
    EnemyEntry enemies[3][5]; // first, second and third block
};

// The tables as the game uses them (some rows rewritten at run time).
extern std::array<ChrTypeRow, kChrTypeCount> chrTypeTable;
extern std::array<ItemKindRow, kItemKindCount> itemKindTable;
extern std::array<AbilityRow, kAbilityCount> abilityTable;
extern std::array<SkillRow, kSkillCount> skillTable;
extern std::array<StageRow, kStageCount> stageTable;

// The tables as built, to restore from.
extern const std::array<ChrTypeRow, kChrTypeCount> kChrTypeRows;
extern const std::array<ItemKindRow, kItemKindCount> kItemKindRows;
extern const std::array<AbilityRow, kAbilityCount> kAbilityRows;
extern const std::array<SkillRow, kSkillCount> kSkillRows;
extern const std::array<StageRow, kStageCount> kStageRows;

// Puts every table back as built.
void RestoreGameTables();

// Guarded look-ups: an index outside the table reads row 0.
const ChrTypeRow& GetChrType(int type);
const ItemKindRow& GetItemKind(int kind);
const AbilityRow& GetAbility(int ability);
const SkillRow& GetSkill(int skill);
const StageRow& GetStage(int stage);

// Value of a skill at a level: level x per level + base; 0 for skill 0.
int SkillValueAt(int skill, int level);
// A skill as shown with its level: "name+level", the name alone at level 0.
// Writes at most size bytes including the NUL; returns out.
char* FormatSkillName(char* out, int size, int skill, int level);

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
