/*
 * Builds each area of a stage: PrepareAreaSeeds picks the map and enemy seeds and the stage row's
 * colours and floor, LoadStageFloor and LoadMonsterSheets load pictures, and GenerateAreaMap
 * builds the terrain, deploys the squads and spawns enemies on a worker thread while the main
 * thread fades, shows the intros and loads sheets. GenerateAreaMap itself builds the colour table
 * on a further thread through TerrainPaletteProc, or inline when that thread cannot start. The
 * generators' states come back through generationResult once the worker is stopped. StartArea
 * keeps this order, then starts the ambient layer, fog, start-of-area skills and the first frame.
 */
#include "army/field/area_setup.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "army/field/battle.h"
#include "army/field/deployment.h"
#include "army/field/enemy_squads.h"
#include "army/field/field_ambient.h"
#include "army/field/field_objects.h"
#include "army/field/field_scene_hooks.h"
#include "army/field/field_loop.h"
#include "army/field/field_reset.h"
#include "army/field/field_state.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/items.h"
#include "army/stage_grid.h"
#include "army/terrain/area_colours.h"
#include "army/terrain/area_tint.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "army/field/skill_phases.h"
#include "army/skills.h"
#include "army/unit_rules.h"
#include "army/army_totals.h"
#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/data/le7_archive.h"
#include "engine/platform/platform.h"
#include "engine/render/rect_draw.h"
#include "engine/render/sheet_archive.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/screen_image.h"
#include "engine/sound/sound.h"
#include "engine/app/options.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/transitions.h"

// Filled by SelectAreaEnemies in PrepareAreaSeeds and read by LoadMonsterSheets, where an entry's
// type minus kFirstMonsterType picks its sheet.
EnemyEntry stageEnemyList[5];
CV12HF monsterSheets[kMonsterSheets];
// Rewritten by StartAmbient for each area with the area's darkness and two values of -32.
AmbientSettings ambientSettings;

namespace {

constexpr int kHiddenBossCode = 32;
// StartArea masks fieldState.flags with this, so only this bit carries from one area into the
// next.
constexpr uint32_t kKeepFieldFlags = 0x2000;
// Each kind takes two table rows, one per pixel parity, so 30 kinds fill the 60 rows below.
constexpr int kColourKinds = 30;
constexpr int kColourTableRows = 60;
// Enemy type 10 uses sheet 0, loaded from "mon01.v12"; lower types need no sheet.
constexpr int kFirstMonsterType = 10;
constexpr const char* kArchive = "DATA.LE7";

// A stage outside the table gets a static zeroed row, so writes made through it land there and
// never in stageTable.
StageRow& MutableRow() {
    static StageRow none{};
    const int s = gameState.currentStage;
    return s >= 0 && s < kStageCount ? stageTable[s] : none;
}

// 0 for a stage outside the progress slots, so no stage flag reads as set.
uint16_t StageFlags() {
    const int s = gameState.currentStage;
    return s >= 0 && s < kStageSlots ? gameState.stageProgress[s].flags : 0;
}

// What the generation thread hands back at its end: the states of its generators, which the
// main thread's later draws carry on from.
struct GenerationResult {
    RandState rand;
    RandState rand2;
};
// Written at the end of GenerateAreaMap on the worker and read by StartArea only after the
// worker's slot has been stopped.
GenerationResult generationResult;

// How many of the coming colour-table allocations are made to fail; set by FailNextColourTables.
std::atomic<int> failColourTables{0};

// Whether this allocation of the colour table is one made to fail.
bool ColourTableFails() {
    // Takes one from the count only while it is positive; when another thread changes it first,
    // compare_exchange_weak reloads fail and the loop tries again, ending once the count is 0.
    // With a count of 2 the first two calls fail and the third allocates.
    int fail = failColourTables.load();
    while (fail > 0 && !failColourTables.compare_exchange_weak(fail, fail - 1)) {
    }
    return fail > 0;
}

} // namespace

// Replaces any count still pending rather than adding to it.
void FailNextColourTables(int count) {
    failColourTables.store(count);
}

// The second seed moves 100 per area and the third 50 per area from the stage seed: area seed
// 1000, stage seed 7 and area 3 give 1300 and 157.
AreaSeeds OrdinaryAreaSeeds(uint32_t areaSeed, uint16_t stageSeed, int area) {
    return AreaSeeds{areaSeed, static_cast<int32_t>(areaSeed + static_cast<uint32_t>(area) * 100u),
                     static_cast<int32_t>(stageSeed + area * 50)};
}

// As OrdinaryAreaSeeds, but the area seed is also added into the third seed, in unsigned
// arithmetic that wraps before the cast: area seed 1000, stage seed 7 and area 3 give 1300 and
// 1157.
AreaSeeds RandomStageSeeds(uint32_t areaSeed, uint16_t stageSeed, int area) {
    return AreaSeeds{areaSeed, static_cast<int32_t>(areaSeed + static_cast<uint32_t>(area) * 100u),
                     static_cast<int32_t>(stageSeed + static_cast<uint32_t>(area) * 50u + areaSeed)};
}

// With 6 areas, areas 0 and 1 take the first list, 2 and 3 the first list's four entries with the
// second's fifth, 4 the second's four with the first's fifth, 5 the second list and 6 or above the
// third. Area 1 always takes the first list, whatever the count.
void SelectAreaEnemies(const StageRow& row, int area, EnemyEntry list[5]) {
    const EnemyEntry* first = row.enemies[0];
    const EnemyEntry* second = row.enemies[1];
    if (area <= 1) {
        std::copy(first, first + 5, list);
    } else if (area >= row.areaCount) {
        std::copy(row.enemies[2], row.enemies[2] + 5, list);
    } else if (area == row.areaCount - 1) {
        std::copy(second, second + 5, list);
    } else if (area <= row.areaCount / 2) {
        std::copy(first, first + 4, list);
        list[4] = second[4];
    } else {
        std::copy(second, second + 4, list);
        list[4] = first[4];
    }
}

// The row is rebuilt from the area number a and the area seed g. For a = 9: shrineCount 9 / 8 + 3
// = 4, boxGradeMin 4, boxCount 2, treasureChance 85, treasureCount 1, and treasureGrade 5 since 9
// is a multiple of 3 between 6 and 24. Area 28 gets three treasures.
void RewriteScoreAttackRow(StageRow& row, int a, uint32_t g, RandState& rng) {
    row.floorType = static_cast<uint8_t>(RandRangeOf(rng, 0, 3));
    row.shrineCount = static_cast<uint8_t>(a / 8 + 3);
    row.boxChance = 100;
    row.boxGradeMin = a >= 28 ? 5 : 4;
    row.boxCount = (a == 15 || a == 25) ? 9 : a < 6 ? 1 : 2;
    row.treasureGrade = 4;
    row.treasureChance = static_cast<uint8_t>(a < 25 ? a + 76 : 100);
    row.treasureCount = static_cast<uint8_t>(1 + (a > 19) + (a > 27));
    // Area 3 takes grade 4 or 5 from g's low bit; other areas may reach grade 5 through the seed
    // when a + g is a multiple of 5.
    if (a == 3)
        row.treasureGrade = static_cast<uint8_t>(4 + (g & 1));
    else if ((a % 3 == 0 && a >= 6 && a <= 24) || (a >= 27 && a <= 30))
        row.treasureGrade = 5;
    else if ((static_cast<uint32_t>(a) + g) % 5 == 0)
        row.treasureGrade = 5;
}

// Height bands in steps of h: with h = 10, type 4 gives 30 to 70, types 2 and 3 give 110 to 140,
// and type 1 runs from 140 up to maxHeight. Other types return false and leave lo and hi
// untouched.
bool FloorBand(int floorType, int h, int maxHeight, int* lo, int* hi) {
    switch (floorType) {
    case 4:
        *lo = 3 * h;
        *hi = 7 * h;
        return true;
    case 1:
        *lo = 14 * h;
        *hi = maxHeight;
        return true;
    case 2:
    case 3:
        *lo = 11 * h;
        *hi = 14 * h;
        return true;
    default:
        return false;
    }
}

// Stage 1, the listed area codes, colour index 34 and a pending boss all give 40; otherwise areas
// 0 and 1 give 5, areas 2 to 10 give (area - 1) * 10, so area 4 gives 30, and later areas give 90.
int AreaDarkness(int stage, const StageRow& row, int area, bool bossPending) {
    const int code = row.areaCode;
    if (stage == 1 || code == 46 || code == 59 || code == 17 || code == 58 || row.colourIndex == 34 ||
        bossPending)
        return 40;
    if (area <= 1) return 5;
    if (area <= 10) return area * 10 - 10;
    return 90;
}

// Reshapes the heights around the floor band set by LoadStageFloor; nothing happens without a
// floor texture or heights.
void ShapeFloorHeights(RandState& state) {
    if (!floorTexture.pixels || !terrain.Heights()) return;
    TerrainRng rng(state);
    const int h = heightDivisor;
    const int lo = fieldState.floorBandLow;
    const int hi = fieldState.floorBandHigh;
    switch (fieldState.stageFloorType) {
    case 0:
        return;
    case 1:
        // Type 1 only roughens the heights just under the band's low edge; type 4 does the same
        // under its high edge.
        terrain.JitterHeights(rng, lo - 2 * h, lo - 1, h / 2);
        return;
    case 4:
        terrain.JitterHeights(rng, hi - 2 * h, hi - 1, h / 2);
        return;
    default: {
        const int top = lo + h;
        const int savedMin = terrain.minHeight;
        // The band's low edge stands as minHeight while the write handle is open and the old
        // minimum is restored after the braces close.
        terrain.minHeight = static_cast<int16_t>(lo);
        {
            auto maps = terrain.WriteMaps();
            int16_t* const heights = maps.Heights();
            for (int i = 0; i < terrain.cellCount; ++i) {
                int v = heights[i];
                // With lo 110, h 10 and hi 140, top is 120 and a height of 220 becomes 120 + 0.95
                // * 100 = 215; being above 140 it then drops by 90 to 125, clamped between 110 and
                // maxHeight.
                if (v > top) v = top + static_cast<int>(0.95f * static_cast<float>(v - top));
                if (v >= hi + 1) v = std::clamp(v - 9 * h, lo, static_cast<int>(terrain.maxHeight));
                heights[i] = static_cast<int16_t>(v);
            }
        }
        terrain.minHeight = static_cast<int16_t>(savedMin);
        terrain.JitterHeights(rng, lo - 2 * h, lo - 1, h / 3);
        terrain.JitterHeights(rng, hi + 1, hi + 3 * h + 1, h / 2);
        return;
    }
    }
}

// Border cells are always walls; without heights only the border becomes wall.
void BuildFieldWalls() {
    for (int cy = 0; cy < kFieldCells; ++cy) {
        for (int cx = 0; cx < kFieldCells; ++cx) {
            FieldCell& cell = FieldCellAt(cx, cy);
            bool wall = cx == 0 || cy == 0 || cx == kFieldCells - 1 || cy == kFieldCells - 1;
            if (!wall && terrain.Heights()) {
                int holes = 0;
                for (int y = 0; y < kFieldCellPixels; ++y) {
                    const int py = cy * kFieldCellPixels + y;
                    if (py >= terrain.height) break;
                    const int16_t* row = terrain.Heights() + static_cast<ptrdiff_t>(py) * terrain.width;
                    for (int x = 0; x < kFieldCellPixels; ++x) {
                        const int px = cx * kFieldCellPixels + x;
                        if (px < terrain.width && row[px] < 0) ++holes;
                    }
                }
                // An inner cell becomes a wall when at least half of its pixels are holes
                // (negative heights); pixels past the terrain's edge count as land.
                wall = holes * 2 >= kFieldCellPixels * kFieldCellPixels;
            }
            if (wall)
                cell.flags |= kCellWall;
            else
                cell.flags &= static_cast<uint16_t>(~kCellWall);
        }
    }
}

// Turns the holes under each land edge into a face that steps down one unit per row, then the
// floor minHeight.
void CutCliffFaces() {
    if (!terrain.Heights()) return;
    const int w = terrain.width;
    const int h = terrain.height;
    const int16_t minH = terrain.minHeight;
    const int depth = -minH;
    // Row by row with a countdown per column, so the walk stays in memory order: run[x] is how
    // many face pixels the column has had below its last edge of land, -1 when none is open.
    std::vector<int> run(static_cast<size_t>(w), -1);
    auto maps = terrain.WriteMaps();
    for (int y = 0; y < h; ++y) {
        int16_t* row = maps.Heights() + static_cast<ptrdiff_t>(y) * w;
        // Land in the last three rows opens no face, so the columns there go straight to the
        // floor.
        const bool edgeRow = y < h - 3;
        for (int x = 0; x < w; ++x) {
            if (row[x] >= 0) {
                run[x] = edgeRow ? 0 : -1;
                continue;
            }
            int& r = run[x];
            // With minH -4 the pixels under an edge get -1, -2, -3, -4, then -4 for the rest of
            // the hole. A minH of 0 or above leaves depth at 0 or below, so no face is cut.
            if (r >= 0 && r < depth) {
                ++r;
                row[x] = static_cast<int16_t>(-r);
            } else {
                r = -1;
                row[x] = minH;
            }
        }
    }
}

// Fills the colour table with 30 blends from the ground set to a second, far set, then scatters
// terrain patches. -1 when the table cannot be allocated.
int BuildTerrainPalette() {
    int far = patchColourSet;
    // Draws even set numbers from 0 to 60 until one differs from the ground set, so far never
    // equals ground unless the fixed 16 below does.
    while (far == groundColourSet)
        far = 2 * static_cast<int>(RandNext(randState) % 31);
    if (groundColourSet == 30) far = 16;
    CSurface& table = terrain.colourTable;
    // The table is allocated only when missing or shorter than 60 rows; an existing one is reused
    // and cleared.
    if (!table.pixels || table.height < kColourTableRows) {
        if (ColourTableFails() || table.Alloc(256, kColourTableRows) != 0) return -1;
    }
    terrain.kindCount = kColourKinds;
    table.Fill(0);
    const uint16_t* ground = TerrainColourSet(groundColourSet);
    const uint16_t* farSet = TerrainColourSet(far);
    const int stride = table.RowStride();
    for (int kind = 0; kind < kColourKinds; ++kind) {
        for (int parity = 0; parity < 2; ++parity) {
            uint16_t* row = table.pixels + static_cast<ptrdiff_t>(2 * kind + parity) * stride;
            for (int i = 0; i < 256; ++i) {
                const uint16_t g = ground ? ground[parity * 256 + i] : 0;
                const uint16_t f = farSet ? farSet[parity * 256 + i] : 0;
                // Kind 0 is pure ground and kind 29 pure far; between them the weight passed to
                // MixColor15 is kind / 29, about 0.52 for kind 15.
                if (kind == 0)
                    row[i] = g;
                else if (kind == kColourKinds - 1)
                    row[i] = f;
                else
                    row[i] = MixColor15(f, g, static_cast<float>(kind) * (1.0f / 29.0f));
            }
        }
    }
    TerrainRng rng(randState);
    // The patch count is drawn from 50 to 85 from the same generator after the far set's draws.
    terrain.ScatterTerrainPatches(rng, rng.Range(50, 85));
    return 0;
}

// job[0] carries the seed in; job[1] carries 0 for a built table or 1 for a failed one, stored
// with release before Finish so the owner's acquire load sees it.
void TerrainPaletteProc(CThreadSlot* slot) {
    // A generator of this thread's own, seeded by the owner.
    SeedRand(randState, slot->job[0].load(std::memory_order_acquire));
    slot->job[1].store(BuildTerrainPalette() == 0 ? 0u : 1u, std::memory_order_release);
    slot->Finish();
}

// Lays the stage floor picture over the band: types 1 and 4 blend it at 0.5, type 3 at 0.55, and
// type 2 paints it directly, tiled by modulo over the map.
void ApplyStageTexture() {
    if (!floorTexture.pixels || floorTexture.width == 0 || floorTexture.height == 0) return;
    const int lo = fieldState.floorBandLow;
    const int hi = fieldState.floorBandHigh;
    switch (fieldState.stageFloorType) {
    case 1:
    case 4:
        terrain.BlendTextureBand(floorTexture, lo, hi, 0.5f);
        return;
    case 3:
        terrain.BlendTextureBand(floorTexture, lo, hi, 0.55f);
        return;
    case 2:
        break;
    default:
        return;
    }
    if (!terrain.Heights() || !terrain.ColourMap()) return;
    const int stride = floorTexture.RowStride();
    auto maps = terrain.WriteMaps();
    for (int y = 0; y < terrain.height; ++y) {
        const int16_t* hs = terrain.Heights() + static_cast<ptrdiff_t>(y) * terrain.width;
        uint16_t* cs = maps.Colours() + static_cast<ptrdiff_t>(y) * terrain.width;
        const uint16_t* tex = floorTexture.pixels + static_cast<ptrdiff_t>(y % floorTexture.height) * stride;
        for (int x = 0; x < terrain.width; ++x) {
            const int h = hs[x];
            const uint16_t t = tex[x % floorTexture.width];
            // Inside the band the pixel takes the picture; up to 6 units below it the mix weight
            // is (lo - h) * 0.1, so 3 below gives 0.3; up to 4 above it the weight is 0.4.
            if (h >= lo && h <= hi)
                cs[x] = t;
            else if (h < lo && h >= lo - 6)
                cs[x] = MixColor15(cs[x], t, static_cast<float>(lo - h) * 0.1f);
            else if (h > hi && h <= hi + 4)
                cs[x] = MixColor15(cs[x], t, 0.4f);
        }
    }
}

namespace {

// colourTable[kind][h + 256 x parity] for every pixel of land.
void ColourTerrain() {
    const CSurface& table = terrain.colourTable;
    if (!terrain.Heights() || !terrain.ColourMap() || !table.pixels || table.width < 256) return;
    // A kind byte beyond the table's kinds is clamped to the last one, and kinds 0 or none leave
    // the colours as they were.
    const int kinds = std::min<int>(terrain.kindCount, table.height / 2);
    if (kinds <= 0) return;
    const int stride = table.RowStride();
    auto maps = terrain.WriteMaps();
    uint16_t* const colours = maps.Colours();
    for (int y = 0; y < terrain.height; ++y) {
        const ptrdiff_t base = static_cast<ptrdiff_t>(y) * terrain.width;
        const int16_t* hs = terrain.Heights() + base;
        const uint8_t* ks = terrain.KindMap() ? terrain.KindMap() + base : nullptr;
        uint16_t* cs = colours + base;
        for (int x = 0; x < terrain.width; ++x) {
            const int h = hs[x];
            // Holes keep the colour they have; heights above 255 use column 255.
            if (h < 0) continue;
            const int kind = ks ? std::min<int>(ks[x], kinds - 1) : 0;
            // Neighbouring pixels alternate rows in a checkerboard: kind 3 at (5, 2) reads row 2 *
            // 3 + 1 = 7.
            const int row = 2 * kind + ((x + y) & 1);
            cs[x] = table.pixels[static_cast<ptrdiff_t>(row) * stride + std::min(h, 255)];
        }
    }
}

// The start marking around point 0, added into the colours.
void MarkStart() {
    // Frame 10 of dgImage is drawn, so the image must hold more than 10 frames.
    if (!terrain.ColourMap() || dgImage.FrameCount() <= 10) return;
    auto maps = terrain.WriteMaps();
    const SurfaceView map = maps.ColourView();
    const GridPoint p = terrain.grid.points[0];
    // The frame goes 8 pixels into the start point's grid cell and 104 pixels up and to the left
    // of that.
    dgImage.DrawAdd(map, map, kGridCellPixels * p.x + 8 - 104, kGridCellPixels * p.y + 8 - 104, 10);
}

void PrepareHeroSquads() {
    // When either hero squad is unset, both are taken from the first two children of the player
    // squad parent, if that node is live.
    if (gameState.heroSquads[0] == 0 || gameState.heroSquads[1] == 0) {
        const CPlaNode* parent = LiveNodeAt(GetPlayerSquadParent());
        if (parent) {
            gameState.heroSquads[0] = parent->children[0];
            gameState.heroSquads[1] = parent->children[1];
        }
    }
    // Heroes 1 and 2 of chrTable join their squad at its front when not already in it, leaving any
    // other node first; each live squad of a hero is marked as fought.
    for (int h = 0; h < 2; ++h) {
        CChr& hero = gameState.chrTable[h + 1];
        const int squad = gameState.heroSquads[h];
        if (hero.index == 0 || !LiveNodeAt(squad)) continue;
        if (hero.node != static_cast<uint16_t>(squad)) {
            if (hero.node != 0) ChrLeaveNode(hero);
            InsertUnitFirst(squad, &hero);
        }
        NodeAt(squad)->order |= kNodeOrderFought;
    }
}

} // namespace

// Runs on the generation thread; the three seeds come from the slot's jobs set by StartArea.
void GenerateAreaMap(uint32_t mapSeed, uint32_t enemySeed, uint32_t paletteSeed) {
    const bool versus = IsVersusBattle();
    SeedRand(randState2, mapSeed);
    // This thread's rule generator starts from the map seed, not from the clock the main thread
    // has just seeded its own with: the treasures' and item boxes' contents, like everything else
    // the generation draws, then come out the same whenever the area is built again, so that
    // reloading an area rebuilds the same field and the scripted runs of the game repeat.
    SeedRand(randState, mapSeed);

    // The terrain goes onto the field's maps before the colour-table worker starts: that worker
    // reads the kind map and the terrain's size, so they must not be re-attached under it.
    InitFieldMapSize();
    CThreadSlot palette;
    palette.job[0].store(paletteSeed, std::memory_order_release);
    // Start returns 0 once the worker runs; its result in job[1] is read only after palette.Stop.
    const bool paletteThread = palette.Start(TerrainPaletteProc) == 0;
    if (!paletteThread) {
        // No second thread: the table is built here, from the same seed.
        const RandState keep = randState;
        SeedRand(randState, paletteSeed);
        palette.job[1].store(BuildTerrainPalette() == 0 ? 0u : 1u);
        randState = keep;
    }

    TerrainRng rng(randState2);
    terrain.Generate(versus ? 0 : GetStage(gameState.currentStage).terrainKind, versus, rng);
    ShapeFloorHeights(randState2);
    BuildFieldWalls();
    if (!versus) PopulateMap();
    CutCliffFaces();
    ComputeAllWallEdges();
    routeSearch.FillPassability();
    // The worker must be stopped before its result is read and before ColourTerrain writes the
    // colour map.
    palette.Stop();
    // Without a colour table (no memory for it) the map keeps the colours it had and the area is
    // played on it all the same: a plain map is better than losing the battle over it.
    if (palette.job[1].load(std::memory_order_acquire) == 0) {
        ColourTerrain();
        terrain.ShadeTerrainRelief();
        ApplyStageTexture();
    }
    if (!versus) MarkStart();

    // Every slot from 1 up loses its deployed flag before the deployments below set it again.
    for (int i = 1; i < kChrSlots; ++i)
        gameState.chrTable[i].flags &= ~kChrDeployed;

    if (versus) {
        // Each side's platoons stand two columns either side of three times that side's grid
        // point; a second platoon is used only when there is more than one per side.
        for (int side = 0; side < 2; ++side) {
            const GridPoint p = terrain.grid.points[side];
            CPlaNode* first = versusState.firstPlatoon[side];
            CPlaNode* second = versusState.platoonsPerSide > 1 ? versusState.secondPlatoon[side] : nullptr;
            if (first) {
                DeploySquad(first->index, 3 * p.x + 2, 3 * p.y, kPi / 4);
                first->order |= kNodeOrderFought;
            }
            if (second) {
                DeploySquad(second->index, 3 * p.x - 2, 3 * p.y, kPi / 4);
                second->order |= kNodeOrderFought;
            }
        }
        RecountArmy();
        CentreCameraOnHero(static_cast<int>(gameState.fieldControl & 1));
    } else {
        PrepareHeroSquads();
        const GridPoint p = terrain.grid.points[0];
        // The two hero squads stand one column either side of the start point, facing opposite
        // ways.
        DeploySquad(gameState.heroSquads[0], 3 * p.x + 1, 3 * p.y, kPi / 4);
        DeploySquad(gameState.heroSquads[1], 3 * p.x - 1, 3 * p.y, 5 * kPi / 4);
        PickHeroContactObject(true);
        CentreCameraOnHero(static_cast<int>(gameState.fieldControl & 1));
        // Both generators restart from the enemy seed, so the enemies come out the same however
        // many numbers the map took.
        SeedRand(randState, enemySeed);
        SeedRand(randState2, enemySeed);
        SpawnStageEnemies();
    }
    BuildBattleOrder();
    generationResult.rand = randState;
    generationResult.rand2 = randState2;
}

// job[0] holds the map seed, job[1] the enemy seed and job[2] the palette seed.
void GenerateMapThread(CThreadSlot* slot) {
    slot->SetFlags(CThreadSlot::kRunning);
    GenerateAreaMap(slot->job[0].load(std::memory_order_acquire),
                    slot->job[1].load(std::memory_order_acquire),
                    slot->job[2].load(std::memory_order_acquire));
    slot->Finish();
}

// Works out the area's seeds and, for random stages, rewrites the stage row's colours and floor,
// then picks the area's enemies.
void PrepareAreaSeeds() {
    StageRow& row = MutableRow();
    const int a = gameState.areaNumber;
    AreaSeeds seeds{};
    if (IsVersusBattle()) {
        // Versus seeds come from the main generator masked to 31 bits, so they stay positive as
        // int32; the map seed also becomes the area seed.
        seeds.mapSeed = static_cast<int32_t>(RandNext(randState) & 0x7fffffff);
        gameState.areaSeed = static_cast<uint32_t>(seeds.mapSeed);
        seeds.enemySeed = static_cast<int32_t>(RandNext(randState) & 0x7fffffff);
    } else {
        seeds = OrdinaryAreaSeeds(gameState.areaSeed, row.stageSeed, a);
    }
    const int code = row.areaCode;
    if (code == kHiddenBossCode) {
        if (a >= 2) patchColourSet = RandRange(0, 19) * 2;
        // In a hidden-boss stage's last area, until the boss is beaten, the map seed is fixed, so
        // that area's map is always the same.
        if (a >= row.areaCount && (StageFlags() & kStageBossBeaten) == 0) seeds.mapSeed = kHiddenBossMapSeed;
    } else if (code >= 60 && code <= 63) {
        // Area codes 60 to 63 draw a fresh area seed at the first area; later areas derive theirs
        // from it.
        if (a <= 1) gameState.areaSeed = RandNext(randState) & 0x7fffffff;
        seeds = RandomStageSeeds(gameState.areaSeed, row.stageSeed, a);
        const int v = RandRange(0, 31) * 2;
        // Set numbers come in even pairs of ground and cliff; a draw of 62 wraps to ground 0 and
        // cliff 1.
        groundColourSet = v == 62 ? 0 : v;
        cliffColourSet = v == 62 ? 1 : v + 1;
        patchColourSet = static_cast<int>(RandBelow(31)) * 2;
        if (code == kScoreAttackArea) RewriteScoreAttackRow(row, a, gameState.areaSeed, randState);
        if (row.floorType != 0) {
            row.floorPicture = static_cast<uint8_t>(RandRange(1, 13));
            // A draw of picture 5 is replaced by a picture from 11 to 13 when RandBelow(100) is
            // below 80, so in 80 of 100 cases.
            if (row.floorPicture == 5 && RandBelow(100) < 80)
                row.floorPicture = static_cast<uint8_t>(RandRange(11, 13));
        } else {
            row.floorPicture = 0;
        }
        // The last score-attack area always uses these fixed colour sets and floor, whatever was
        // drawn above.
        if (code == kScoreAttackArea && IsLastArea()) {
            patchColourSet = 52;
            groundColourSet = 48;
            cliffColourSet = 61;
            row.floorPicture = 11;
            row.floorType = 4;
        }
        SetAreaTint(groundColourSet, cliffColourSet);
        if (fieldSceneHooks.refreshSceneHud) fieldSceneHooks.refreshSceneHud();
    }
    fieldState.mapSeed = seeds.mapSeed;
    fieldState.enemySeed = seeds.enemySeed;
    // randState2 starts from the enemy seed before the enemies are set up; StartArea later reseeds
    // it from the map seed.
    SeedRand(randState2, static_cast<uint32_t>(seeds.enemySeed));
    if (!IsVersusBattle()) {
        SelectAreaEnemies(row, a, stageEnemyList);
        SetUpStageEnemies(stageEnemyList);
    }
}

namespace {

// The stage floor picture and its band. 0, or -1 when the picture cannot be loaded.
int LoadStageFloor() {
    // Sets the floor band and loads the picture only for a floor type that FloorBand knows;
    // otherwise the floor type is 0 and any old picture is freed.
    const StageRow& row = GetStage(gameState.currentStage);
    int lo = 0, hi = 0;
    if (row.floorType != 0 && FloorBand(row.floorType, heightDivisor, terrain.maxHeight, &lo, &hi)) {
        fieldState.stageFloorType = row.floorType;
        fieldState.floorBandLow = static_cast<int16_t>(lo);
        fieldState.floorBandHigh = static_cast<int16_t>(hi);
        char path[32];
        // Picture 7 is loaded as "DATA\\YUKA07.VH".
        std::snprintf(path, sizeof path, "DATA\\YUKA%02d.VH", row.floorPicture);
        return LoadVhFromArchive(floorTexture, path, kArchive) == 0 ? 0 : -1;
    }
    fieldState.stageFloorType = 0;
    floorTexture.Free();
    return 0;
}

// Releases the sheets the area's enemies do not use and loads the ones they need.
int LoadMonsterSheets() {
    // Enemy type 12 marks sheet 2, which loads from "mon03.v12"; types outside the sheets mark
    // nothing.
    bool needed[kMonsterSheets] = {};
    for (const EnemyEntry& e : stageEnemyList) {
        const int n = e.type - kFirstMonsterType;
        if (n >= 0 && n < kMonsterSheets) needed[n] = true;
    }
    for (int i = 0; i < kMonsterSheets; ++i)
        if (!needed[i] && monsterSheets[i].FrameCount() > 0) monsterSheets[i].Free();
    bool opened = false;
    int result = 0;
    // The archive is opened once, and only when some needed sheet is not loaded yet; loading stops
    // at the first failure, and the archive is closed on that path too.
    for (int i = 0; i < kMonsterSheets && result == 0; ++i) {
        if (!needed[i] || monsterSheets[i].FrameCount() > 0) continue;
        if (!opened) {
            if (OpenArchive(kArchive, false) != 0) return -1;
            opened = true;
        }
        char path[32];
        std::snprintf(path, sizeof path, "DATA\\mon%02d.v12", i + 1);
        result = LoadV12FromArchive(monsterSheets[i], path, kArchive) == 0 ? 0 : -1;
    }
    if (opened) CloseArchive();
    return result;
}

bool SkipWaitHeld() {
    return (inputState.heldInput & (kInClick | kInRightClick | kInEnter | kInEsc)) != 0;
}

// Ambient updates run before the first frame, so the motes already drift when the field appears.
constexpr int kAmbientWarmUps = 25;
// 32000 bytes hold 4000 particles of 8 bytes each.
constexpr uint32_t kAmbientPoolBytes = 32000;
// A layer of 636 by 456 pixels gets a wind grid of 79 by 57 cells of 8 pixels.
constexpr int kAmbientWidth = 636;
constexpr int kAmbientHeight = 456;

// The ambient layer of the area on its thread. 0, or -1.
int StartAmbient(int darkness) {
    // The effect thread is stopped before the pool and the light map are rebuilt, and the layer's
    // worker is started again only at the end.
    StopEffectThread();
    fieldState.ambientKind = 0;
    ambientSettings = AmbientSettings{darkness, -32, -32};
    if (ambientLayer.ReservePool(kAmbientPoolBytes) != 0) return -1;
    if (ambientLayer.Resize(kAmbientWidth, kAmbientHeight) != 0) return -1;
    // The wind argument is from 10 to 18 in size; its sign is chosen by a coin from randState.
    const int wind = RandNext(randState) % 100 < 50 ? RandRange(-18, -10) : RandRange(10, 18);
    ambientLayer.RandomizeWind(RandRange(30, 40), wind);
    return battleObject.fieldWorker.Start(EffectThreadProc);
}

} // namespace

void DrawStageIntro(const SurfaceView& view) {
    FillRectClipped(view, view, 0, 0, view.width, view.height, 0);
    mainImage.DrawAlpha(view, view, 230, 20, 71, 0.5f);
    DrawCaptionBand(view, -20, 100, nullptr, 1);
    char name[128];
    FormatStageName(name, sizeof name, gameState.currentStage);
    // The area number in the large digits, lifted to the letters' line.
    numberStyle = 13;
    numberDigitDy = -4;
    DrawAlphaText(view, view, 480, 228, name, 9, 1);
    if (IsScoreAttackStage()) {
        DrawAlphaText(view, view, 634, 274, "Score : ", 4, 2);
        DrawNumber(view, view, 634, 270, static_cast<int>(gameState.score), 15);
    }
}

void DrawBossIntro(const SurfaceView& view) {
    FillRectClipped(view, view, 0, 0, view.width, view.height, 0);
    mainImage.DrawAlpha(view, view, 230, 20, 71, 0.8f);
    BlurRect(view, 4, 0, 195, 960, 150);
    DrawCaptionBand(view, -20, 150, nullptr, 1);
    const char* name = "";
    const char* subtitle = nullptr;
    GetBossName(&name, &subtitle);
    // With a subtitle the name moves up from 228 to 219 to make room for it.
    DrawAlphaText(view, view, 480, subtitle ? 219 : 228, name, 9, 1);
    // The title over its shadow one pixel lower.
    if (subtitle) DrawShadowText(view, view, 480, 278, subtitle, -1, 1, 0, CurrentLanguageFont());
}

namespace {

// The stage intro: the stage's name over a dark band, drawn into the saved screen and crossfaded
// in. 0, or -1 when the window is closing.
int ShowStageIntro() {
    const SurfaceView view = savedScreen.GetView();
    DrawStageIntro(view);
    PlaySoundSlot(9);
    return CrossFadeBands(screenView, view, 0.25f, 20) == -1 ? -1 : 0;
}

// The boss intro of a boss stage's last area: the boss's name (and title) until a click.
int ShowBossIntro() {
    // Waits half a second before the boss intro begins.
    Sleep(500);
    const SurfaceView view = savedScreen.GetView();
    DrawBossIntro(view);
    // Area code 58 plays sound slots 10 and 68 together; every other boss plays slot 84.
    if (GetStage(gameState.currentStage).areaCode == 58) {
        PlaySoundSlot(10);
        PlaySoundSlot(68);
    } else {
        PlaySoundSlot(84);
    }
    if (CrossFadeBands(screenView, view, 0.25f, 20) == -1) return -1;
    if (MeltTransition(view, 30) == -1) return -1;
    // The intro picture becomes the backdrop when the hook is set; without a click-wait frame the
    // intro ends without waiting for a click.
    if (fieldSceneHooks.backdropView) *fieldSceneHooks.backdropView = view;
    if (!fieldSceneHooks.waitClickFrame) return 0;
    return RunFrameLoop(fieldSceneHooks.waitClickFrame, 30) == -1 ? -1 : 0;
}

// The start-of-area skills of three slots: both sides' platoons in versus battles, else the
// heroes' squads (counted) and the enemy squads. 0, or -1 when the window is closing.
int UseStartOfAreaSkills() {
    for (int s = 0; s < 3; ++s) {
        int used = 0;
        if (IsVersusBattle()) {
            // In versus battles all four platoons try the slot, and the sound and 12 idle frames
            // follow when any of them used a skill.
            CPlaNode* platoons[4] = {versusState.firstPlatoon[0], versusState.firstPlatoon[1],
                                     versusState.secondPlatoon[0], versusState.secondPlatoon[1]};
            for (CPlaNode* p : platoons)
                if (p && UseSquadActiveSkills(p->index, s) != 0) used = 1;
            if (used) {
                PlaySoundSlot(37);
                if (RunIdleFrames(12, 40) == -1) return -1;
            }
            continue;
        }
        used += UseSquadActiveSkills(gameState.heroSquads[0], s);
        used += UseSquadActiveSkills(gameState.heroSquads[1], s);
        // The enemy squads use their skills too, but only the hero squads' uses are counted for
        // the log line and the pause.
        if (const CPlaNode* enemies = LiveNodeAt(GetEnemySquadParent()))
            for (uint16_t squad : enemies->children)
                if (squad != 0) UseSquadActiveSkills(squad, s);
        if (used == 0) continue;
        // After turn 10 the line names the slot, counted from 1; before that the fixed text 606 is
        // logged.
        if (gameState.turnNumber > 10) {
            char line[64];
            std::snprintf(line, sizeof line,
                          IsJapanese() ? "$0Skill%d$- : Force UP!" : "$0Skill%d$- : Force Boost!", s + 1);
            battleLog.Add(line);
        } else {
            battleLog.Add(RulesLangText(606));
        }
        PlaySoundSlot(37);
        if (RunIdleFrames(12, 30) == -1) return -1;
    }
    return 0;
}

// The generation slot is stopped and joined on every way out of the set-up.
struct GenerationSlot {
    CThreadSlot slot;
    ~GenerationSlot() { slot.Stop(); }
};

} // namespace

// Sets up the next area; nextArea also plays a sound and fades to black first. 0, or -1 when
// set-up fails or the window closes.
int StartArea(int nextArea) {
    // The route search is stopped first because the generation refills its passability.
    routeSearch.Stop();
    if (!IsVersusBattle()) ReleaseAllEnemies();
    if (ResetFieldState() != 0) return -1;
    fieldState.flags &= kKeepFieldFlags;
    terrain.splitLine = 0;
    soundRequests[0] = soundRequests[1] = 0;
    fieldState.floorBandLow = -1;

    PrepareAreaSeeds();
    if (LoadStageFloor() != 0) return -1;

    // The map seed drives randState2 and the clock drives randState; the palette seed is drawn
    // from the clock-seeded generator, so an area's colours can differ between builds while its
    // map repeats.
    SeedRand(randState2, static_cast<uint32_t>(fieldState.mapSeed));
    SeedRand(randState, GetMilliseconds());
    GenerationSlot generation;
    generation.slot.job[0].store(static_cast<uint32_t>(fieldState.mapSeed));
    generation.slot.job[1].store(static_cast<uint32_t>(fieldState.enemySeed));
    generation.slot.job[2].store(RandNext(randState));
    if (generation.slot.Start(GenerateMapThread) != 0) return -1;

    // The fade, the intros, the music and the monster sheets all run while the map is generated.
    if (nextArea) {
        PlaySoundSlot(67);
        if (FadeToBlack(screenView, 30) == -1) return -1;
    }
    if (ShowStageIntro() == -1) return -1;
    // The one-second minimum wait counts from the end of the stage intro, so time spent loading
    // sheets or showing the boss intro shortens it.
    const int64_t t0 = GetMicroseconds();
    SelectFieldBgm();
    if (!IsVersusBattle() && LoadMonsterSheets() != 0) return -1;

    if (IsBossAreaPending(false) && ShowBossIntro() == -1) return -1;

    // generationResult is read only once Stop has returned, after the worker's last writes.
    generation.slot.RequestStop();
    generation.slot.Stop();
    // The main thread's generators carry on from where the generation left them.
    randState = generationResult.rand;
    randState2 = generationResult.rand2;

    // A held click, right-click, Enter or Esc cuts the wait short; a nonzero PumpFrame ends the
    // set-up with -1.
    while (GetMicroseconds() - t0 < 1000000 && !SkipWaitHeld()) {
        Sleep(1);
        if (PumpFrame(0) != 0) return -1;
    }

    const StageRow& row = GetStage(gameState.currentStage);
    int darkness = AreaDarkness(gameState.currentStage, row, gameState.areaNumber, IsBossAreaPending(false));
    // Versus battles add 10 to 25 to the darkness, and 20 more on floor picture 6.
    if (IsVersusBattle()) darkness += RandRange(10, 25) + (row.floorPicture == 6 ? 20 : 0);
    if (StartAmbient(darkness) != 0) return -1;
    // The route search's resident worker is started only when it is not already running.
    if ((routeSearch.flags.load() & CRouteSearch::kResidentRuns) == 0 &&
        routeSearch.StartResidentWorker() != 0)
        return -1;

    if (IsVersusOrMapRevealed())
        FillFog(3);
    else
        RevealFogAroundHero();
    // Each warm-up runs one field ambient update and one particle update over the whole pool.
    for (int i = 0; i < kAmbientWarmUps; ++i) {
        UpdateFieldAmbient();
        ambientLayer.UpdateParticles(0, 1);
    }
    PlaySoundSlot(20);
    {
        const SurfaceView view = savedScreen.GetView();
        if (fieldSceneHooks.drawScene) fieldSceneHooks.drawScene(view, 1);
        if (CrossFadeBands(screenView, view, 0.25f, 30) == -1) return -1;
    }
    if (RunIdleFrames(10, 30) == -1) return -1;

    // A magic map in either hero squad sets every cell's fog bits and marks the map as revealed.
    if (SquadHasMagicMap(gameState.heroSquads[0]) || SquadHasMagicMap(gameState.heroSquads[1])) {
        fieldState.flags |= kFieldMapRevealed;
        for (FieldCell& c : fieldGrid)
            c.flags |= kCellFogMask;
        PlaySoundSlot(25);
        battleLog.Add(RulesLangText(609));
    }
    if (UseStartOfAreaSkills() == -1) return -1;
    if (PumpFrame(0) == -1) return -1;
    // The FPS meter is reset last, so the area's loading time is not counted in it.
    ResetFpsMeter();
    return 0;
}
