// Setting up one area of a stage: the seeds, the stage row rewrites of the random and
// score-attack stages, the floor picture, the map generation on a thread of its own (with the
// terrain's colour table built on a second one), the stage intro shown meanwhile, the monster
// sprite sheets, the effect and route threads, the fog and the start-of-area skills.
#pragma once
#include <cstdint>

#include "army/game_tables.h"
#include "engine/app/random.h"
#include "engine/app/thread_slot.h"
#include "engine/render/image_sheet.h"

// The five enemy records of the current area (roles: see SpawnStageEnemies).
extern EnemyEntry stageEnemyList[5];
// Slot n - 1 holds sheet "DATA\mon%02d.v12" number n: the sprites of character type n + 9.
constexpr int kMonsterSheets = 80;
extern CV12HF monsterSheets[kMonsterSheets];
// Darkness level and the two light offsets of the ambient layer.
struct AmbientSettings {
    int32_t darkness;
    int32_t offsetX;
    int32_t offsetY;
};
extern AmbientSettings ambientSettings;

// Prepares the next area; nextArea when the player walks on from a previous one. 0 ready, -1
// failure or window closing (the caller leaves the field).
int StartArea(int nextArea);
// The stage intro's page (the stage's name over a dark band) and, in a boss area, the boss's
// page (its name and, in Japanese, its title), each over the whole view cleared to black.
void DrawStageIntro(const SurfaceView& view);
void DrawBossIntro(const SurfaceView& view);
// Thread procedure of the map generation.
void GenerateMapThread(CThreadSlot* slot);
// Thread procedure of the colour-table worker: BuildTerrainPalette, then ends.
void TerrainPaletteProc(CThreadSlot* slot);
// Builds the terrain's colour table of 30 kinds between the ground set and the far set, then
// scatters the kind patches. 0, or -1 when the table cannot be allocated.
int BuildTerrainPalette();
// Makes the next `count` allocations of the colour table fail, as they would without memory
// (for tests; 0 ends it).
void FailNextColourTables(int count);
// Blends the floor texture into the terrain colours by the stage's floor type.
void ApplyStageTexture();

// ---- steps of the set-up, open for tests ----

struct AreaSeeds {
    uint32_t areaSeed;
    int32_t mapSeed;
    int32_t enemySeed;
};
// The seeds of an area outside the versus battles and the random stages:
// map = areaSeed + area x 100, enemies = stageSeed + area x 50.
AreaSeeds OrdinaryAreaSeeds(uint32_t areaSeed, uint16_t stageSeed, int area);
// The seeds of the random stages and the score-attack world (codes 60..63): the enemies also
// follow the area seed.
AreaSeeds RandomStageSeeds(uint32_t areaSeed, uint16_t stageSeed, int area);
// The map seed of code 32's last area until its boss is beaten once.
constexpr int32_t kHiddenBossMapSeed = 8721;

// The seeds of the current area into the field state (and areaSeed where it is redrawn), the
// colour sets and row rewrites of the random stages, randState2 restarted with the enemy seed,
// and, outside versus battles, stageEnemyList with SetUpStageEnemies.
void PrepareAreaSeeds();
// Fills list from the stage row's three enemy blocks by the area (before SetUpStageEnemies).
void SelectAreaEnemies(const StageRow& row, int area, EnemyEntry list[5]);
// The score-attack world's per-area rewrite of its row (floor type from `rng`, shrines, boxes
// and treasures); areaSeed is G.
void RewriteScoreAttackRow(StageRow& row, int area, uint32_t areaSeed, RandState& rng);
// The stage floor's height band for floor type 1..4 with divisor h: *lo, *hi. False for 0.
bool FloorBand(int floorType, int h, int maxHeight, int* lo, int* hi);
// The darkness level of an area (before the versus additions).
int AreaDarkness(int stage, const StageRow& row, int area, bool bossPending);

// Heights of the stage floor (after generation, before walls): JitterHeights and the band
// flattening of floor type 2 and 3. Draws from `rng`.
void ShapeFloorHeights(RandState& rng);
// The cliff faces below every edge of land: negative heights become minHeight, and the pixels
// under an edge count down -1, -2, ... (at most -minHeight of them).
void CutCliffFaces();
// Walls of the field grid from the heights: border cells, and cells whose 16 x 16 pixels are at
// least half holes.
void BuildFieldWalls();

// Generates the map of the current area on the calling thread (what GenerateMapThread runs):
// the terrain, floor, walls, objects, colours, and the heroes and enemies. mapState and
// enemySeed seed the generators of this thread.
void GenerateAreaMap(uint32_t mapSeed, uint32_t enemySeed, uint32_t paletteSeed);
