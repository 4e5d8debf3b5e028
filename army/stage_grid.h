// The campaign's stage grid: the fixed cells of the stages with the links between them, the
// rule that reveals and opens stages as the player clears them, the area names, the boss
// titles, and the per-area enemy rewrite of the special stages with its random monster pick.
// The area map draws the grid and handles the cursor; these are the rules it and the area
// set-up share.
#pragma once
#include <cstdint>

#include "army/game_tables.h"

// One cell: the stage (0 empty), the links to the neighbours the stage leads to, and the kind
// (0 plain; 1 and 2 special, with a banner the first time they are chosen).
struct StageCell {
    uint16_t stage;
    uint8_t links; // kLink* bits
    uint8_t kind;
};
static_assert(sizeof(StageCell) == 4);

enum : uint8_t {
    kLinkRight = 0x1,
    kLinkLeft = 0x2,
    kLinkDown = 0x4,
    kLinkUp = 0x8,
};

constexpr int kStageGridColumns = 6;
constexpr int kStageGridRows = 90;
constexpr uint16_t kStageGridEnd = 0xFFFF; // first cell of the row after the last
constexpr int kStageCellWidth = 96;
constexpr int kStageCellHeight = 94;

// Rows of six cells; the list ends at the first row whose first cell holds kStageGridEnd.
extern const StageCell stageGrid[kStageGridRows][kStageGridColumns];

// Area names by area-name code (0 empty .. 63 "Grisk").
constexpr int kAreaNameCount = 64;
extern const char* const areaNames[kAreaNameCount];
// The name of a code, "" for a code outside the table.
const char* AreaName(int code);
// The current stage's row carries the score-attack world's area-name code (kScoreAttackArea).
bool IsScoreAttackStage();

// What one visit of the area map learns from the reveal walk.
struct StageReveal {
    bool newStage = false;  // a stage was revealed under the seal gate or newly opened
    int deepestNewRow = -1; // the deepest row of such a stage
};

// The seal level the reveal rule compares with a stage's required level (the area map sets it
// from the seals placed and the ending-seen bit), and the grid row the list was scrolled to
// when a stage was last confirmed. Both are kept with the saved game.
uint8_t& SealLevel();
uint8_t& StageListRow();

// Applies the reveal rule from the cell at (column, row): walks right through the cells a
// cleared stage links to the right, revealing (and, when the seal level allows, opening) each;
// a cleared stage's up, down and left links start a walk of their own. The links form no cycle,
// but two of them may lead to the same cell: every cell is walked at most once per call.
void RevealAreas(int column, int row, StageReveal& reveal);
// The cell of stage 1, where the area map starts the walk.
constexpr int kFirstStageColumn = 2;
constexpr int kFirstStageRow = 0;

// The number of stages 1..63 that are open.
int CountClearedStages();
// The largest row holding a revealed stage; -1 when none is.
int LastRevealedStageRow();

// The title line of stage 1's message page (the goddess's word), shown on the area map's first
// visit and offered again on the field.
inline constexpr char kStageOnePageTitle[] = "Prologue - The Gate of Hazama";

// The boss title of the current stage for the boss intro. `name` is always set; `subtitle` is
// the language text of the boss in Japanese and null otherwise (and for other stages).
void GetBossName(const char** name, const char** subtitle);

// A random monster type whose tier lies in [minTier, maxTier], and its level (drawn around the
// type's pick level). Every draw is on randState2. With no row in range: type 9.
int PickRandomMonsterType(int minTier, int maxTier, int* level);

// One entry of the score-attack table: the tier of the monster, how many, and the level as a
// percentage of the picked monster's level.
struct ScoreAttackEntry {
    uint8_t tier;
    uint8_t count;
    int16_t percent;
};
constexpr int kScoreAttackRows = 31; // area numbers 0..30
extern const ScoreAttackEntry scoreAttackTable[kScoreAttackRows][5];
// The level of a score-attack monster: the picked level scaled by the percentage, rounded
// half up on the tenths, kept within 1..99.
int ScoreAttackLevel(int pickedLevel, int percent);

// The per-area rewrite of the area's enemy list and of the current stage's row (in the
// mutable tables) for the special stages: the boss gauntlet (code 43), the dragon stage (44),
// the random stages (60..62) and the score-attack world (63). Other stages are left alone.
void SetUpStageEnemies(EnemyEntry list[5]);
