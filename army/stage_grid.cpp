/*
 * Holds the stage grid, area names and score-attack table, and applies them to gameState.
 * RevealAreas walks the grid from a cell: stages sealed above the current seal level are only
 * revealed, the others are opened, and links are followed only out of cleared stages. The counters
 * and lookups below read the same progress flags. SetUpStageEnemies fills the five enemy entries
 * for the current stage and rewrites its stageTable row for gauntlet, random and score-attack
 * areas. It draws monster types with PickRandomMonsterType and score-attack levels with
 * ScoreAttackLevel.
 */
#include "army/stage_grid.h"

#include <array>
#include <cstring>

#include "army/game_state.h"
#include "army/terrain/area_colours.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/data/text_lines.h"

namespace {

// Stage 0 marks an empty cell, which CellAt treats like a cell off the grid.
constexpr StageCell E{0, 0, 0}; // an empty cell
constexpr StageCell C(uint16_t stage, uint8_t links, uint8_t kind) {
    return StageCell{stage, links, kind};
}

} // namespace

// Stage / links / kind of every used cell; rows 14 and 15 are empty, row 16 ends the list.
const StageCell stageGrid[kStageGridRows][kStageGridColumns] = {
    {C(47, 0x0, 1), E, C(1, 0x4, 0), E, C(23, 0x0, 1), E},
    {C(19, 0xc, 1), C(5, 0x6, 1), C(2, 0x6, 0), C(17, 0x1, 0), C(18, 0x8, 0), E},
    {C(34, 0x0, 1), C(12, 0x0, 1), C(9, 0x5, 0), C(6, 0x9, 0), C(7, 0x1, 0), C(20, 0x4, 1)},
    {E, C(4, 0x0, 0), C(3, 0x7, 0), C(14, 0x5, 0), C(16, 0x5, 0), C(21, 0x4, 0)},
    {C(27, 0x4, 0), C(26, 0x2, 0), C(25, 0x6, 0), C(10, 0x4, 0), C(24, 0x0, 1), C(8, 0x4, 1)},
    {C(28, 0x1, 0), C(29, 0x0, 2), C(30, 0x4, 1), C(11, 0x0, 2), E, C(22, 0x0, 2)},
    {E, C(45, 0x0, 1), C(31, 0x5, 0), C(33, 0x1, 1), C(38, 0x0, 1), E},
    {C(43, 0x4, 1), C(42, 0xa, 1), C(32, 0x7, 2), C(35, 0x4, 0), C(40, 0x1, 0), C(41, 0x0, 2)},
    {C(44, 0x4, 2), E, C(36, 0x5, 0), C(37, 0x1, 0), C(39, 0xc, 0), E},
    {C(48, 0x0, 0), C(50, 0x0, 1), C(46, 0x6, 0), E, C(51, 0x0, 0), E},
    {C(57, 0x0, 1), E, C(49, 0x4, 0), C(55, 0x0, 1), E, E},
    {C(56, 0xc, 1), C(54, 0x2, 1), C(52, 0x3, 0), C(53, 0xc, 0), C(62, 0x0, 1), E},
    {C(58, 0x0, 2), E, C(61, 0x4, 0), C(59, 0x3, 0), C(60, 0x8, 0), E},
    {E, E, C(63, 0x0, 2), E, E, E},
    {E, E, E, E, E, E},
    {E, E, E, E, E, E},
    {C(kStageGridEnd, 0, 0), E, E, E, E, E},
};

// Indexed by area code; code 0 is the empty name.
const char* const areaNames[kAreaNameCount] = {
    "",         "Hazama",  "Yomi",     "Yomi B",    "Yomi C",    "Orb",       "Furien",   "Furien B",
    "Furien C", "Linark",  "Linark B", "Linark C",  "Orb B",     "Arena",     "Dark",     "Alpha",
    "Steel",    "Sanzu",   "Sanzu B",  "Orb C",     "Dark B",    "Steel B",   "Furien D", "Sanzu C",
    "Steel C",  "Green",   "Curlias",  "Curlias B", "Curlias C", "Curlias D", "Green B",  "Ragna",
    "Ragna B",  "White",   "Orb D",    "Demon",     "Demon B",   "Demon C",   "White B",  "Demon D",
    "Demon E",  "Demon F", "Green C",  "Dragon",    "Dragon B",  "Slayer",    "Hazama B", "Orb E",
    "White C",  "God",     "Dark C",   "Demon G",   "God B",     "Arc",       "God C",    "Arc B",
    "Arc C",    "God D",   "God X",    "Hazama C",  "Alpha A",   "Alpha B",   "Alpha C",  "Grisk",
};

// Codes outside the table give the empty name rather than an index past it.
const char* AreaName(int code) {
    return code >= 0 && code < kAreaNameCount ? areaNames[code] : "";
}

bool IsScoreAttackStage() {
    return GetStage(gameState.currentStage).areaCode == kScoreAttackArea;
}

// Returns a reference, so callers can raise the seal level in gameState directly.
uint8_t& SealLevel() {
    return gameState.areaMapByte;
}

uint8_t& StageListRow() {
    return gameState.stageGridByte;
}

namespace {

// Stage 0 has no progress entry, while RowOf below accepts stage 0.
StageProgress* ProgressOf(int stage) {
    return stage > 0 && stage < kStageSlots ? &gameState.stageProgress[stage] : nullptr;
}

const StageRow* RowOf(int stage) {
    return stage >= 0 && stage < kStageCount ? &stageTable[stage] : nullptr;
}

// The reveal walk with the cells it has already been through.
struct RevealWalk {
    StageReveal& reveal;
    // Links can lead back to a cell already reached, so each cell is entered at most once per
    // walk.
    std::array<std::array<bool, kStageGridColumns>, kStageGridRows> visited{};

    // The end marker and empty cells both stop the walk.
    static const StageCell* CellAt(int c, int r) {
        if (c < 0 || c >= kStageGridColumns || r < 0 || r >= kStageGridRows) return nullptr;
        const StageCell& cell = stageGrid[r][c];
        return cell.stage == 0 || cell.stage == kStageGridEnd ? nullptr : &cell;
    }

    // Only raises the fields: RevealAreas does not reset the StageReveal, so the caller's starting
    // values carry through.
    void Note(int r) {
        reveal.newStage = true;
        if (r > reveal.deepestNewRow) reveal.deepestNewRow = r;
    }

    void Walk(int c, int r) {
        for (;;) {
            const StageCell* cell = CellAt(c, r);
            if (cell == nullptr || visited[r][c]) return;
            visited[r][c] = true;
            StageProgress* progress = ProgressOf(cell->stage);
            const StageRow* row = RowOf(cell->stage);
            if (progress == nullptr || row == nullptr) return;
            // A stage sealed above the current level is marked revealed, and reported the first
            // time, but not opened, and the walk goes no further from it.
            if (SealLevel() < row->sealLevel) {
                if (!(progress->flags & kStageRevealed)) {
                    progress->flags |= kStageRevealed;
                    Note(r);
                }
                return;
            }
            // Revealed is set without a report here; only a newly opened stage counts as new.
            progress->flags |= kStageRevealed;
            if (!(progress->flags & kStageOpen)) {
                progress->flags |= kStageOpen;
                Note(r);
            }
            // Only a cleared stage passes the walk on to its linked neighbours.
            if (!(progress->flags & kStageCleared)) return;
            const uint8_t links = cell->links;
            if (links & kLinkUp) Walk(c, r - 1);
            if (links & kLinkDown) Walk(c, r + 1);
            if (links & kLinkLeft) Walk(c - 1, r);
            // The right link continues this loop instead of recursing, so a long row to the right
            // adds no stack depth.
            if (!(links & kLinkRight)) return;
            ++c;
        }
    }
};

} // namespace

void RevealAreas(int column, int row, StageReveal& reveal) {
    RevealWalk walk{reveal};
    walk.Walk(column, row);
}

int CountClearedStages() {
    int count = 0;
    // Counts stages 1-63 whose progress carries kStageOpen.
    for (int stage = 1; stage <= 63 && stage < kStageSlots; ++stage)
        if (gameState.stageProgress[stage].flags & kStageOpen) ++count;
    return count;
}

int LastRevealedStageRow() {
    int last = -1;
    // Rows are scanned until the end marker; -1 when no stage is revealed.
    for (int r = 0; r < kStageGridRows && stageGrid[r][0].stage != kStageGridEnd; ++r)
        for (const StageCell& cell : stageGrid[r]) {
            const StageProgress* progress = ProgressOf(cell.stage);
            if (progress != nullptr && (progress->flags & kStageRevealed)) last = r;
        }
    return last;
}

void GetBossName(const char** name, const char** subtitle) {
    struct Boss {
        int code;
        const char* name;
        int subtitleText;
    };
    static constexpr Boss kBosses[] = {
        {11, "Earth dragon Linark", 245},
        {22, "Ice dragon Furien", 246},
        {29, "Fire dragon Curlias", 247},
        {32, "Devil dragon Ragnabald", 248},
        {41, "Demon king Beelzeclone", 249},
        {44, "Lord Morvel dragon", 250},
        {58, "The God", 251},
        {63, "Last Grisk Battle", 253},
    };
    const StageRow* row = RowOf(gameState.currentStage);
    const int code = row != nullptr ? row->areaCode : -1;
    *name = kBosses[0].name;
    *subtitle = nullptr;
    for (const Boss& boss : kBosses)
        if (boss.code == code) {
            *name = boss.name;
            // Subtitles exist only in Japanese, taken from langText by the listed number.
            if (IsJapanese()) *subtitle = langText.Get(boss.subtitleText);
            return;
        }
}

int PickRandomMonsterType(int minTier, int maxTier, int* level) {
    // The walk below stops at the (skip + 1)-th type that fits the tiers; halving skip for tier 10
    // and up makes it stop sooner.
    int skip = Rand2Range(0, 10);
    if (minTier >= 10) skip /= 2;
    // Types are walked cyclically from a random start, type 0 is skipped, and all draws here come
    // from randState2.
    const uint32_t start = RandNext(randState2) % kChrTypeCount;
    // If no type's tier fits, type 9 and its pickLevel are the result. If fewer types fit than
    // skip allows, the last one met in the lap stands.
    int result = 9;
    int picked = chrTypeTable[9].pickLevel;
    for (int i = 0; i < kChrTypeCount; ++i) {
        const int t = int((start + uint32_t(i)) % kChrTypeCount);
        if (t == 0) continue;
        const int tier = chrTypeTable[t].tier;
        if (tier < minTier || tier > maxTier) continue;
        result = t;
        picked = chrTypeTable[t].pickLevel;
        if (skip == 0) break;
        --skip;
    }
    // pickLevel 12 spreads by 2 to levels 10-14; pickLevel 3 spreads by 1 to 2-4. Results below 1
    // become 1.
    const int spread = picked >= 10 ? 2 : 1;
    const int low = picked - spread;
    const int size = 2 * spread + 1;
    int out = low + int(RandNext(randState2) % uint32_t(size));
    if (out < 1) out = 1;
    if (level != nullptr) *level = out;
    return result;
}

// tier / count / percent of the five entries, by area number.
const ScoreAttackEntry scoreAttackTable[kScoreAttackRows][5] = {
    {{1, 1, 100}, {1, 1, 100}, {1, 1, 100}, {1, 1, 100}, {1, 1, 100}},
    {{1, 1, 120}, {1, 5, 60}, {1, 2, 70}, {1, 3, 50}, {1, 1, 40}},
    {{1, 1, 150}, {1, 5, 70}, {1, 2, 80}, {1, 4, 60}, {1, 1, 50}},
    {{2, 1, 150}, {1, 4, 100}, {1, 2, 110}, {1, 4, 70}, {1, 1, 60}},
    {{2, 1, 110}, {2, 1, 100}, {2, 2, 50}, {1, 5, 100}, {1, 1, 90}},
    {{2, 1, 120}, {2, 2, 100}, {2, 3, 60}, {1, 5, 100}, {1, 1, 90}},
    {{3, 1, 150}, {2, 8, 50}, {2, 3, 70}, {1, 5, 110}, {1, 1, 100}},
    {{3, 1, 110}, {2, 4, 80}, {2, 2, 100}, {2, 4, 70}, {1, 1, 110}},
    {{3, 1, 120}, {2, 4, 90}, {2, 3, 100}, {2, 4, 80}, {1, 1, 120}},
    {{10, 1, 100}, {2, 3, 100}, {3, 2, 80}, {2, 3, 90}, {2, 1, 70}},
    {{3, 1, 150}, {2, 4, 100}, {3, 3, 80}, {3, 3, 50}, {2, 1, 100}},
    {{3, 1, 180}, {2, 5, 100}, {3, 4, 80}, {3, 3, 50}, {2, 1, 100}},
    {{4, 1, 150}, {2, 3, 90}, {3, 2, 100}, {3, 3, 50}, {2, 1, 100}},
    {{4, 1, 110}, {3, 4, 50}, {3, 3, 90}, {2, 4, 130}, {1, 1, 200}},
    {{4, 1, 130}, {3, 5, 50}, {3, 4, 100}, {2, 3, 130}, {1, 1, 200}},
    {{5, 1, 100}, {3, 5, 60}, {3, 2, 120}, {2, 3, 130}, {1, 1, 200}},
    {{5, 1, 80}, {3, 3, 80}, {3, 2, 100}, {2, 5, 130}, {2, 1, 100}},
    {{5, 1, 90}, {4, 2, 100}, {3, 2, 100}, {2, 5, 130}, {2, 1, 100}},
    {{11, 1, 100}, {4, 2, 100}, {4, 2, 100}, {2, 3, 120}, {2, 1, 110}},
    {{5, 1, 100}, {4, 3, 100}, {5, 2, 50}, {3, 4, 50}, {1, 1, 220}},
    {{5, 1, 100}, {4, 3, 100}, {5, 2, 60}, {3, 5, 50}, {2, 1, 100}},
    {{10, 1, 120}, {4, 4, 50}, {5, 1, 90}, {3, 7, 50}, {2, 1, 100}},
    {{5, 1, 100}, {1, 8, 140}, {4, 2, 100}, {3, 7, 60}, {2, 1, 90}},
    {{5, 1, 100}, {2, 6, 120}, {4, 3, 100}, {3, 6, 60}, {2, 1, 100}},
    {{11, 1, 110}, {1, 7, 120}, {5, 1, 100}, {4, 2, 50}, {4, 1, 50}},
    {{10, 1, 110}, {4, 2, 80}, {4, 2, 100}, {3, 4, 70}, {1, 1, 200}},
    {{10, 1, 110}, {4, 3, 80}, {4, 3, 100}, {3, 3, 80}, {2, 1, 120}},
    {{12, 1, 100}, {4, 2, 80}, {4, 1, 100}, {3, 3, 80}, {2, 1, 120}},
    {{11, 1, 120}, {2, 3, 150}, {10, 1, 100}, {2, 3, 120}, {2, 1, 120}},
    {{11, 1, 130}, {3, 2, 150}, {11, 1, 60}, {3, 3, 90}, {3, 1, 90}},
    {{12, 1, 120}, {4, 3, 30}, {11, 1, 70}, {10, 2, 50}, {10, 1, 50}},
};

int ScoreAttackLevel(int pickedLevel, int percent) {
    // Picked level 20 at 150 percent gives g = 1000 and level 30. Level 13 at 150 gives g = 650, q
    // = 6; the tens digit 5 rounds it to 7, so level 20.
    const int g = (percent - 100) * pickedLevel;
    int q = g / 100; // C++ division cuts toward zero
    // Rounding applies only when g is positive: level 13 at 50 percent gives g = -650, q = -6, so
    // level 7.
    if (g > 0 && (g / 10) % 10 >= 5) ++q;
    const int level = pickedLevel + q;
    return level < 1 ? 1 : level > 99 ? 99 : level;
}

namespace {

// The boss gauntlet: twelve areas in four groups of three.
void SetUpGauntlet(StageRow& row, EnemyEntry list[5], int a) {
    // Each group gives the music, the colour set and entry 3 for its three areas, plus the pair
    // that replaces entries 0 and 1 in its third area.
    struct Group {
        uint8_t music;
        int colourSet;
        uint16_t type;
        uint8_t level[2], count[2]; // first area of the group, the other two
        EnemyEntry last[2];         // entries 0 and 1 in the group's last area (count 0: kept)
    };
    static constexpr Group kGroups[4] = {
        {3, 10, 15, {8, 9}, {2, 3}, {{48, 3, 0}, {48, 2, 1}}},
        {9, 16, 28, {8, 9}, {2, 3}, {{49, 4, 0}, {22, 9, 3}}},
        {4, 8, 44, {3, 4}, {3, 4}, {{50, 5, 0}, {26, 14, 5}}},
        {6, 40, 64, {12, 13}, {4, 5}, {{51, 6, 0}, {51, 2, 1}}},
    };
    if (a < 1 || a > 12) return;
    // Area 5 falls in group 1 as its second area; area 9 is the third area of group 2.
    const Group& g = kGroups[(a - 1) / 3];
    const int step = (a - 1) % 3;
    row.music = g.music;
    // patchColourSet is global, so the choice outlives this stage's setup.
    patchColourSet = g.colourSet;
    list[3].type = g.type;
    list[3].level = g.level[step == 0 ? 0 : 1];
    list[3].count = g.count[step == 0 ? 0 : 1];
    if (step != 2) return;
    // The group's last area overrides the group's music with 11.
    row.music = 11;
    for (int i = 0; i < 2; ++i) {
        list[i].type = g.last[i].type;
        list[i].level = g.last[i].level;
        // A count of 0 in the table keeps whatever count the list already held.
        if (g.last[i].count != 0) list[i].count = g.last[i].count;
    }
}

void SetUpRandomStage(StageRow& row, EnemyEntry list[5], int a, int code) {
    int music = RandRange(3, 10);
    // A music draw of 8 is redrawn from RandRange(3, 7), so 8 never comes out.
    if (music == 8) music = RandRange(3, 7);
    row.music = uint8_t(music);
    // With 10 areas, areas 1-5 use block 0, areas 6-9 block 1, and 10 or more block 2.
    const int blockIndex = a >= row.areaCount ? 2 : a > row.areaCount / 2 ? 1 : 0;
    const EnemyEntry* block = row.enemies[blockIndex];
    for (int i = 0; i < 5; ++i) {
        int level = 0;
        // Each entry's level serves as both the lowest and highest tier, and the entry's count is
        // left as it was.
        list[i].type = uint16_t(PickRandomMonsterType(block[i].level, block[i].level, &level));
        list[i].level = uint8_t(level);
    }
    // Code 60 raises the levels of entries 0 and 2; code 62 picks terrain from kinds 1-2 or 4-5 on
    // an even draw.
    if (code == 60) {
        list[0].level = uint8_t(list[0].level + Rand2Range(2, 4));
        list[2].level = uint8_t(list[2].level + Rand2Range(1, 2));
    } else if (code == 62) {
        if (RandNext(randState2) % 100 < 50)
            row.terrainKind = uint8_t(Rand2Range(1, 2));
        else
            row.terrainKind = uint8_t(Rand2Range(4, 5));
    }
}

int ScoreAttackShrines(int a) {
    switch (a) {
    case 8:
    case 17:
    case 18:
    case 19:
    case 25:
        return 6;
    case 9:
    case 26:
        return 7;
    case 28:
        return 8;
    case 10:
    case 27:
    case 29:
        return 9;
    case 30:
        return 12;
    case 20:
        return 14;
    default:
        // Areas not listed get 4 shrines.
        return 4;
    }
}

void SetUpScoreAttack(StageRow& row, EnemyEntry list[5], int a) {
    row.music = uint8_t(RandRange(3, 10));
    row.shrineCount = uint8_t(ScoreAttackShrines(a));
    // A damaged save may carry an area past the table: its last row stands for the rest.
    const int tableRow = a < 0 ? 0 : a >= kScoreAttackRows ? kScoreAttackRows - 1 : a;
    for (int i = 0; i < 5; ++i) {
        const ScoreAttackEntry& e = scoreAttackTable[tableRow][i];
        // A tier of 0 empties the entry by setting type 0 and leaves its count and level
        // unchanged.
        if (e.tier == 0) {
            list[i].type = 0;
            continue;
        }
        int picked = 0;
        list[i].type = uint16_t(PickRandomMonsterType(e.tier, e.tier, &picked));
        list[i].count = e.count;
        list[i].level = uint8_t(ScoreAttackLevel(picked, e.percent));
    }
    // Areas 1-3 use terrain 0 or 3, areas 4-29 use 1 or 4, and 30 and above use 2. An area of 0 or
    // below keeps the row's terrain.
    if (a >= 1 && a <= 3)
        row.terrainKind = Rand2Below(100) < 50 ? 0 : 3;
    else if (a >= 4 && a <= 29)
        row.terrainKind = Rand2Below(100) < 50 ? 1 : 4;
    else if (a >= 30)
        row.terrainKind = 2;
}

} // namespace

void SetUpStageEnemies(EnemyEntry list[5]) {
    // A current stage past stageTable changes nothing, and the list keeps its contents.
    if (gameState.currentStage >= kStageCount) return;
    // The row is changed in place, so music, terrain and shrine counts written below stay in
    // stageTable after this stage.
    StageRow& row = stageTable[gameState.currentStage];
    const int a = gameState.areaNumber;
    switch (row.areaCode) {
    case 43:
        SetUpGauntlet(row, list, a);
        break;
    case 44:
        row.music = 4;
        // Area code 44 sets only music and colours and leaves the enemy list alone. Area 3 takes
        // colour set 26, every other area 22.
        patchColourSet = a == 3 ? 26 : 22;
        break;
    case 60:
    case 61:
    case 62:
        SetUpRandomStage(row, list, a, row.areaCode);
        break;
    case kScoreAttackArea:
        SetUpScoreAttack(row, list, a);
        break;
    // Other area codes leave both the row and the list untouched.
    default:
        break;
    }
}
