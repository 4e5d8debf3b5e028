#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "army/field/ambient_layer.h"
#include "army/field/area_setup.h"
#include "army/field/battle.h"
#include "army/field/field_ambient.h"
#include "army/field/field_draw.h"
#include "army/field/battle_scene_fixture.h"
#include "army/field/field_commands.h"
#include "army/field/field_hud.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/terrain/area_tint.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "tools/mkdata/image_encode.h"

namespace {

using namespace field_test;

// The three-way split of the terrain must never show: the frame is the same wherever the bands
// are cut, with the workers running and without them.
TEST_F(BattleScene, FrameIsTheSameAtEverySplit) {
    const uint64_t alone = Render(0);
    Save("field_alone");
    ASSERT_EQ(terrain.StartWorkers(), 0);
    for (int round = 0; round < 3; ++round)
        for (const int s : {-200, 0, 200}) {
            const uint64_t h = Render(s);
            if (h != alone) Save(("field_split_" + std::to_string(s)).c_str());
            EXPECT_EQ(h, alone) << "split " << s;
        }
    // The lit units stand on light: the halo reached the light map.
    EXPECT_GT(terrain.SampleLight(static_cast<int>(gameState.chrTable[1].x),
                                  static_cast<int>(gameState.chrTable[1].y)),
              0);
    // Every unit of the window was drawn in depth order.
    EXPECT_EQ(battleObject.drawList.owner[1], 8); // six units and two objects
    for (int i = 1; i < battleObject.drawList.owner[1]; ++i)
        EXPECT_LE(battleObject.drawList[i - 1].key, battleObject.drawList[i].key);
}

// Who waits for whom in a frame of the terrain bands: the main thread for the workers (they
// finish only well after the main thread's band), or nobody (the main thread's band is drawn
// only once both workers are done). The field's own band overlay still runs.
enum class BandOrder { MainWaits, WorkersFirst };
std::atomic<BandOrder> bandOrder{BandOrder::MainWaits};
std::atomic<bool> mainBandDrawn{false};
void (*fieldBandOverlay)(const SurfaceView&, const SurfaceView&) = nullptr;

void OrderedBandOverlay(const SurfaceView& target, const SurfaceView& band) {
    if (fieldBandOverlay) fieldBandOverlay(target, band);
    const bool mainBand = band.x == kFieldViewX;
    if (bandOrder.load() == BandOrder::MainWaits) {
        if (mainBand) {
            mainBandDrawn.store(true);
            return;
        }
        while (!mainBandDrawn.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } else if (mainBand) {
        for (const CThreadSlot& w : terrain.workers)
            while (w.flags.load() & CThreadSlot::kJobPending)
                std::this_thread::yield();
    }
}

// The split moves one column a frame toward the side that waited: a main thread that had to wait
// for the workers takes a wider band, one that did not leaves them more; never past 200 either
// way.
TEST_F(BattleScene, SplitMovesTowardTheWaitingSide) {
    ASSERT_EQ(terrain.StartWorkers(), 0);
    fieldBandOverlay = terrainBandOverlayHook;
    terrainBandOverlayHook = OrderedBandOverlay;
    struct Case {
        BandOrder order;
        int from, to;
    } cases[] = {
        {BandOrder::MainWaits, 0, 1},       {BandOrder::WorkersFirst, 0, -1},
        {BandOrder::MainWaits, 200, 200},   {BandOrder::WorkersFirst, 200, 199},
        {BandOrder::MainWaits, -200, -199}, {BandOrder::WorkersFirst, -200, -200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) +
                     (c.order == BandOrder::MainWaits ? ", the main thread waits" : ""));
        bandOrder = c.order;
        mainBandDrawn = false;
        Render(c.from);
        EXPECT_EQ(terrain.splitLine, c.to);
    }
    terrainBandOverlayHook = fieldBandOverlay;
}

TEST_F(BattleScene, MinimapMarksExitsAndHeroesOnceTheAreaIsOver) {
    std::vector<uint16_t> screen(960 * 540, 0x1234);
    const SurfaceView view{screen.data(), 0, 0, 960, 540, 1920};
    auto at = [&](int cx, int cy) { return screen[(107 + cy) * 960 + 202 + cx]; };
    FieldCellAt(57, 44).flags |= kCellFogMask;
    DrawMinimap(view);
    EXPECT_EQ(at(50, 40), 0x1234); // no marks while the area goes on
    fieldState.flags |= kFieldAreaOver;
    DrawMinimap(view);
    EXPECT_EQ(at(57, 44), 31845); // the gate on a fully seen cell
    EXPECT_EQ(at(58, 45), 31845);
    EXPECT_EQ(at(50, 40), 32761); // the controlled hero
    EXPECT_EQ(at(51, 40), 32761);
    EXPECT_EQ(at(51, 41), 0x1234);
    EXPECT_EQ(at(54, 45), 21457); // the other hero
}

// The heroes are marked once the area is over even after their squads left the field (the
// walk-off to the next area).
TEST_F(BattleScene, MinimapMarksTheWithdrawnHeroes) {
    std::vector<uint16_t> screen(960 * 540, 0x1234);
    const SurfaceView view{screen.data(), 0, 0, 960, 540, 1920};
    auto at = [&](int cx, int cy) { return screen[(107 + cy) * 960 + 202 + cx]; };
    fieldState.flags |= kFieldAreaOver;
    for (int hero = 1; hero <= 2; ++hero)
        gameState.chrTable[hero].flags &= ~kChrDeployed;
    DrawMinimap(view);
    EXPECT_EQ(at(50, 40), 32761); // the controlled hero
    EXPECT_EQ(at(50, 39), 32761);
    EXPECT_EQ(at(54, 45), 21457); // the other hero
    EXPECT_EQ(at(55, 45), 21457);
}

// Exits, open gates and treasures light the ground around them, in the dark too; other objects
// give no light.
TEST_F(BattleScene, LitObjectsLightTheirGround) {
    struct Case {
        int type;
        bool lit;
    } cases[] = {{kObjectExit, true}, {kObjectGate, true}, {kObjectTreasure, true}, {kObjectItemBox, false}};
    // A dark corner of the window, far from every unit's halo.
    const int x = 72 * 16 + 8, y = 33 * 16 + 8;
    StampFieldLights();
    ASSERT_EQ(terrain.SampleLight(x, y), 0);
    const int far = terrain.SampleLight(x - 320, y + 160);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const int slot = PlaceFieldObject(c.type, 3, 72, 33);
        ASSERT_GT(slot, 0);
        StampFieldLights();
        EXPECT_EQ(terrain.SampleLight(x, y), c.lit ? 6 : 0);
        // Its halo reaches a few cells out, not across the field.
        EXPECT_EQ(terrain.SampleLight(x - 48, y) > 0, c.lit);
        EXPECT_EQ(terrain.SampleLight(x - 320, y + 160), far);
        RemoveFieldObject(slot);
    }
    // In a versus battle only the units give light.
    versusState.flags = kVersusBattle;
    ASSERT_GT(PlaceFieldObject(kObjectExit, 0, 72, 33), 0);
    StampFieldLights();
    EXPECT_EQ(terrain.SampleLight(x, y), 0);
    versusState = VersusState{};
}

TEST_F(BattleScene, DarknessLeavesTheLightMapEmpty) {
    StampFieldLights();
    size_t lit = 0;
    for (int i = 0; i < 572 * 488; ++i)
        lit += terrain.lightMap.At(i % 572, i / 572) != 0;
    EXPECT_GT(lit, 0u);
    gameState.chrTable[1].status = kStatusDarkness;
    StampFieldLights();
    for (int i = 0; i < 572 * 488; ++i)
        ASSERT_EQ(terrain.lightMap.At(i % 572, i / 572), 0) << i;
}

TEST_F(BattleScene, ConfusedHeroSwingsTheReliefAndRestoresIt) {
    gameState.chrTable[1].status = kStatusConfusion;
    frameCounter = 5; // phase[1] = 5: divisor 8 this frame
    const uint64_t confused = Render(0);
    EXPECT_EQ(heightDivisor, 6);
    gameState.chrTable[1].status = 0;
    EXPECT_NE(Render(0), confused);
}

// A sheet of `count` frames of w x h, transparent but for one block of palette entry 200 (a
// colour of its own) at (bx, by), bw by bh pixels.
void MakeBlockSheet(CV12HF& sheet, int count, int w, int h, int bx, int by, int bw, int bh) {
    V12Sheet s;
    V12Palette pal{};
    pal[3 * 200] = 200;
    pal[3 * 200 + 1] = 120;
    pal[3 * 200 + 2] = 40;
    s.palettes.push_back(pal);
    for (int f = 0; f < count; ++f) {
        V12Frame fr;
        fr.width = w;
        fr.height = h;
        fr.pixels.assign(static_cast<size_t>(w) * h, -1);
        for (int y = by; y < by + bh; ++y)
            for (int x = bx; x < bx + bw; ++x)
                fr.pixels[static_cast<size_t>(y) * w + x] = 200;
        s.frames.push_back(std::move(fr));
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeV12(s, bytes));
    ASSERT_EQ(sheet.LoadFromMemory(bytes.data(), bytes.size()), 0);
}

// The colour a sheet's frame gives at (x, y) of its box, drawn at light level `light` (fully lit
// pixels drawn plainly, others through the area's light table).
uint16_t SheetColourAt(const CV12HF& sheet, int frame, int w, int h, int x, int y, int light) {
    std::vector<uint16_t> box(static_cast<size_t>(w) * h, 0);
    const SurfaceView v{box.data(), 0, 0, w, h, w * 2};
    if (light == 6)
        sheet.DrawSoft(v, v, 0, 0, frame);
    else
        sheet.DrawMapped(v, v, 0, 0, frame, areaLightTables[light], areaLightTablesGeneration);
    return box[static_cast<size_t>(y) * w + x];
}

const uint16_t* ShadeOfShadow(int light) {
    return shadeTables[light >= 3 ? 4 : light == 2 ? 5 : 6];
}

// Compares two frames of the screen drawn with and without one thing: its block of colour where
// the drawing rule puts it, its shadow (the ellipse's pixels passed through the shade of its
// light) and nothing changed anywhere else.
struct ThingOnScreen {
    int blockX, blockY, blockSize; // the block's top-left on the screen
    uint16_t colour;
    int shadowX, shadowY, shadowRx, shadowRy; // no shadow when shadowRx is 0
    const uint16_t* shade;
};

void ExpectThingDrawn(const std::vector<uint16_t>& with, const std::vector<uint16_t>& without,
                      const ThingOnScreen& t, const char* what) {
    auto at = [](const std::vector<uint16_t>& p, int x, int y) {
        return p[static_cast<size_t>(y) * 960 + x];
    };
    // The block: its inner pixels in its colour (the run's end pixels may be softened).
    for (int y = t.blockY; y < t.blockY + t.blockSize; ++y)
        for (int x = t.blockX + 1; x < t.blockX + t.blockSize - 1; ++x)
            ASSERT_EQ(at(with, x, y), t.colour) << what << ": block pixel " << x << "," << y;
    if (t.shadowRx > 0) {
        const int inside[4][2] = {
            {t.shadowRx - 2, 0}, {2 - t.shadowRx, 0}, {0, t.shadowRy - 2}, {0, 2 - t.shadowRy}};
        for (const auto& d : inside) {
            const int x = t.shadowX + d[0], y = t.shadowY + d[1];
            EXPECT_EQ(at(with, x, y), t.shade[at(without, x, y) & 0x7fff])
                << what << ": shadow at " << x << "," << y;
        }
    }
    // Nothing else: every changed pixel lies in the block or in the shadow's box.
    int elsewhere = 0;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 960; ++x) {
            if (at(with, x, y) == at(without, x, y)) continue;
            const bool block =
                x >= t.blockX && x < t.blockX + t.blockSize && y >= t.blockY && y < t.blockY + t.blockSize;
            const bool shadow = t.shadowRx > 0 && std::abs(x - t.shadowX) <= t.shadowRx &&
                                std::abs(y - t.shadowY) <= t.shadowRy;
            if (!block && !shadow) ++elsewhere;
        }
    EXPECT_EQ(elsewhere, 0) << what;
}

// The scene in a program where nothing has built the trig tables before it: they start as
// zeros. They are built again afterwards, as every build writes the same values.
struct FreshTablesBattleScene : BattleScene {
    void SetUp() override {
        std::fill(std::begin(sinTable), std::end(sinTable), 0.0f);
        std::fill(std::begin(cosTable), std::end(cosTable), 0.0f);
        BattleScene::SetUp();
    }
    void TearDown() override {
        BattleScene::TearDown();
        BuildTrigTables();
    }
};

// A unit stands on the screen where its field point says: its sprite's box centred on the point
// lifted by the ground's height / 6, its shadow under it (none in the dark), drawn plainly in
// full light and through the area's light table otherwise.
TEST_F(FreshTablesBattleScene, AUnitsSpriteAndShadowStandWhereItsFieldPointSays) {
    std::fill_n(terrain.WriteMaps().Heights(), terrain.cellCount, int16_t{30}); // a lift of 5
    ClearFieldObjects(); // the scene's objects would stand over the units
    fieldState.ambientKind = 255;
    sceneCommand = -1; // no labels
    inputState.pointerX = inputState.pointerY = 0;
    constexpr int kType = 4;
    ASSERT_EQ(GetChrType(kType).flags & 0x1000, 0) << "a type that casts a shadow";
    MakeBlockSheet(chrImages[kType], 288, 40, 40, 4, 2, 6, 6);
    struct Case {
        const char* what;
        int cx, cy;
        int light; // the light the unit stands in: 6, 0, or -1 for one between
    } cases[] = {
        {"beside the heroes, fully lit", 53, 41, 6},
        {"at the edge of a halo", 42, 40, -1},
        {"in the dark", 38, 54, 0},
    };
    const int size = GetChrType(kType).sizeClass;
    for (const Case& c : cases) {
        CChr& u = PlaceUnit(30, kType, c.cx, c.cy, 0);
        u.hp = u.maxHp; // no HP bar
        Render(0);
        const std::vector<uint16_t> with(screenPixels, screenPixels + 960 * 540);
        const int light = terrain.SampleLight(static_cast<int>(u.x), static_cast<int>(u.y));
        if (c.light >= 0) {
            EXPECT_EQ(light, c.light) << c.what;
        } else {
            EXPECT_GT(light, 0) << c.what;
            EXPECT_LT(light, 6) << c.what;
        }
        const int frame = u.spriteFrame;
        FieldCellAt(c.cx, c.cy) = FieldCell{};
        Render(0);
        const std::vector<uint16_t> without(screenPixels, screenPixels + 960 * 540);
        u = CChr{};
        // The field point on the screen, lifted by 30 / 6.
        const int X = c.cx * 16 + 8 - 600 + 194, Y = c.cy * 16 + 8 - 500 + 99 - 5;
        ThingOnScreen t{X - 20 + 4,
                        Y - 20 + 2,
                        6,
                        SheetColourAt(chrImages[kType], frame, 40, 40, 5, 3, light),
                        X,
                        Y,
                        light > 0 ? size + 10 : 0,
                        size + 8,
                        ShadeOfShadow(light)};
        ExpectThingDrawn(with, without, t, c.what);
    }
}

// A frozen unit is tinted blue and a struck one red; one both frozen and struck gets the two
// tints, the red over the blue.
TEST_F(FreshTablesBattleScene, FrozenAndStruckUnitsTakeTheirTintsTogether) {
    std::fill_n(terrain.WriteMaps().Heights(), terrain.cellCount, int16_t{30});
    ClearFieldObjects();
    fieldState.ambientKind = 255;
    sceneCommand = -1;
    inputState.pointerX = inputState.pointerY = 0;
    constexpr int kType = 4;
    MakeBlockSheet(chrImages[kType], 288, 40, 40, 4, 2, 6, 6);
    struct Case {
        const char* what;
        bool frozen, struck;
    } cases[] = {
        {"neither", false, false},
        {"frozen", true, false},
        {"struck", false, true},
        {"frozen and struck", true, true},
    };
    for (const Case& c : cases) {
        CChr& u = PlaceUnit(30, kType, 53, 41, 0); // fully lit, beside the heroes
        u.hp = u.maxHp;
        u.status = c.frozen ? kStatusFreeze : 0;
        u.hitTimer = c.struck ? 3 : 0;
        Render(0);
        ASSERT_EQ(terrain.SampleLight(static_cast<int>(u.x), static_cast<int>(u.y)), 6) << c.what;
        uint16_t expected = SheetColourAt(chrImages[kType], u.spriteFrame, 40, 40, 5, 3, 6);
        if (c.frozen) expected = hudBlueTable[expected & 0x7fff];
        if (c.struck) expected = hudRedTable[expected & 0x7fff];
        const int X = 53 * 16 + 8 - 600 + 194, Y = 41 * 16 + 8 - 500 + 99 - 5;
        EXPECT_EQ(screenPixels[static_cast<size_t>(Y - 20 + 2 + 3) * 960 + (X - 20 + 4 + 3)], expected)
            << c.what;
        FieldCellAt(53, 41) = FieldCell{};
        u = CChr{};
    }
}

// A field object stands on its cell: its sprite's box 104 left of the cell's centre and 129 above
// the cell's top lifted by its height byte, its shadow (for the kinds that cast one, and not in
// the dark) 3 below that top; a treasure is always drawn fully lit.
TEST_F(FreshTablesBattleScene, AFieldObjectStandsOnItsCell) {
    std::fill_n(terrain.WriteMaps().Heights(), terrain.cellCount, int16_t{30}); // height byte 5
    ClearFieldObjects(); // the scene's own objects would stand over the ones of the test
    fieldState.ambientKind = 255;
    sceneCommand = -1;
    inputState.pointerX = inputState.pointerY = 0;
    MakeBlockSheet(mapObjImage, 16, 208, 140, 100, 60, 6, 6);
    struct Case {
        const char* what;
        int type, cx, cy;
        bool shadow; // the object casts a shadow
        int light;   // the light it is drawn in: 6, 0, or -1 for one between
    } cases[] = {
        {"an item box in the heroes' light", kObjectItemBox, 52, 42, true, -2},
        {"a treasure in the dark", kObjectTreasure, 38, 54, false, 6},
        {"an item box in the dark", kObjectItemBox, 38, 54, true, 0},
    };
    for (const Case& c : cases) {
        const int slot = PlaceFieldObject(c.type, 1, c.cx, c.cy);
        ASSERT_GT(slot, 0) << c.what;
        if (c.shadow) fieldObjects[slot].flags |= kObjectShadow;
        Render(0);
        const std::vector<uint16_t> with(screenPixels, screenPixels + 960 * 540);
        const int sampled = terrain.SampleLight(static_cast<int>(fieldObjects[slot].x),
                                                static_cast<int>(fieldObjects[slot].y));
        const int light = c.type == kObjectTreasure ? 6 : sampled;
        if (c.light == 0) {
            EXPECT_EQ(light, 0) << c.what;
        } else if (c.light == -2) {
            EXPECT_GT(light, 0) << c.what;
        }
        FieldCellAt(c.cx, c.cy).object = 0; // its light stays, only its drawing goes
        Render(0);
        const std::vector<uint16_t> without(screenPixels, screenPixels + 960 * 540);
        RemoveFieldObject(slot);
        const int sx = c.cx * 16 + 8 - 600 + 194, key = c.cy * 16 - 500 + 99;
        ThingOnScreen t{sx - 104 + 100,
                        key - 5 - 129 + 60,
                        6,
                        SheetColourAt(mapObjImage, c.type, 208, 140, 101, 61, light),
                        sx,
                        key - 5 + 3,
                        c.shadow && light > 0 ? 11 : 0,
                        9,
                        ShadeOfShadow(light)};
        ExpectThingDrawn(with, without, t, c.what);
    }
}

// In a versus battle the sides' HP and SP totals show as the two gauges of each side's row: the
// lost part at the right end in the loss colour, red and blinking when the HP are low, dark when
// they are gone.
TEST_F(BattleScene, VersusTotalsShowInTheSidesGauges) {
    versusState.flags = kVersusBattle;
    struct Gauge {
        int side;
        bool sp;
        int value, max;
        int keptWidth; // of 114
        uint16_t colour;
    };
    struct Case {
        const char* what;
        std::vector<Gauge> gauges;
    } cases[] = {
        {"half the HP, a quarter of the SP, side 1 beaten",
         {{0, false, 50, 100, 57, 2082},
          {0, true, 10, 40, 28, 2082},
          {1, false, 0, 80, 0, 12290},
          {1, true, 40, 40, 114, 0}}},
        // Frame 77 lies in a 4-frame period that shows the blink colour.
        {"low HP blink, one point kept", {{0, false, 10, 100, 11, 27718}, {1, true, 1, 300, 1, 2082}}},
    };
    for (const Case& c : cases) {
        for (const Gauge& g : c.gauges) {
            VersusSide& side = versusState.side[g.side];
            (g.sp ? side.sp : side.hp) = g.value;
            (g.sp ? side.spMax : side.hpMax) = g.max;
        }
        Render(0);
        for (const Gauge& g : c.gauges) {
            const int y0 = (g.side ? 64 : 38) + (g.sp ? 9 : 0);
            for (int y = y0; y < y0 + 5; ++y)
                for (int x = 269; x < 269 + 114; ++x) {
                    const uint16_t got = screenPixels[y * 960 + x];
                    if (x < 269 + g.keptWidth)
                        ASSERT_EQ(got, workSurface.pixels[y * 960 + x])
                            << c.what << ": kept part at " << x << "," << y;
                    else
                        ASSERT_EQ(got, g.colour) << c.what << ": lost part at " << x << "," << y;
                }
        }
    }
    versusState = VersusState{};
}

TEST(UnitLabels, ShownByPointerHoverAndCommand) {
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&versusState, 0, sizeof versusState);
    std::memset(&fieldState, 0, sizeof fieldState);
    gameState.heroSquads[0] = 10;
    gameState.heroSquads[1] = 11;
    auto unit = [](int index, int node, bool enemy) {
        CChr& c = gameState.chrTable[index];
        c.index = static_cast<uint16_t>(index);
        c.node = static_cast<uint16_t>(node);
        c.flags = enemy ? uint32_t{kChrEnemy} : 0u;
        return &c;
    };
    CChr* hero1 = unit(1, 10, false);
    CChr* hero2 = unit(2, 11, false);
    CChr* even = unit(4, 10, false); // hero 1's squad, even slot
    CChr* odd = unit(5, 11, false);  // hero 2's squad, odd slot
    CChr* enemy = unit(120, 20, true);
    struct Row {
        const char* what;
        CChr* c;
        uint32_t ticks;
        int command;
        uint32_t held;
        bool pointerOn, hovered;
        bool shown;
    };
    const Row rows[] = {
        {"under the pointer with no labels asked", even, 10, -1, 0, true, false, true},
        {"under the pointer before the first tick", even, 0, 7, 0, true, false, true},
        {"hovered before the first tick", odd, 0, -1, 0, false, true, true},
        {"before the first tick", even, 0, 7, 0, false, false, false},
        {"no command", even, 10, -1, 0, false, false, false},
        {"command 7 shows hero 1's squad on its parity", even, 10, 7, 0, false, false, true},
        {"command 7 not on the other parity", even, 40, 7, 0, false, false, false},
        {"command 8 shows hero 2's squad", odd, 40, 8, 0, false, false, true},
        {"command 8 not hero 1's squad", even, 10, 8, 0, false, false, false},
        {"heroes with command 4", hero2, 40, 4, 0, false, false, true},
        {"command 6 leaves out the controlled hero", hero1, 40, 6, 0, false, false, false},
        {"command 6 shows the other hero", hero2, 10, 6, 0, false, false, true},
        {"enemies only with Ctrl", enemy, 10, 7, 0, false, false, false},
        {"enemies with Ctrl", enemy, 10, -1, kInCtrl, false, false, true},
        {"enemies with command 5", enemy, 10, 5, 0, false, false, true},
    };
    for (const Row& r : rows) {
        fieldTickCount = r.ticks;
        sceneCommand = r.command;
        inputState.heldInput = r.held;
        inputState.pointerX = r.pointerOn ? 300 : 900;
        inputState.pointerY = r.pointerOn ? 190 : 20;
        fieldState.hoveredUnit = r.hovered ? r.c : nullptr;
        EXPECT_EQ(UnitLabelShown(*r.c, 300, 200), r.shown) << r.what;
    }
    inputState.heldInput = 0;
    sceneCommand = -1;
    fieldState.hoveredUnit = nullptr;
}

TEST(FieldCellWindow, ClampedAtTheMapEdges) {
    struct Row {
        int camX, camY, x0, y0, x1, y1;
    };
    const Row rows[] = {
        {0, 0, 0, 0, 41, 36},
        {40, 20, 0, 0, 41, 36},
        {800, 480, 47, 27, 88, 63},
        {2080 - 572, 2080 - 392, 91, 102, 130, 130},
        {5000, 5000, 309, 309, 130, 130},
    };
    for (const Row& r : rows) {
        const CellWindow w = FieldCellWindow(r.camX, r.camY);
        EXPECT_EQ(w.x0, r.x0);
        EXPECT_EQ(w.y0, r.y0);
        EXPECT_EQ(w.x1, r.x1);
        EXPECT_EQ(w.y1, r.y1);
        EXPECT_LE(w.x1, 130);
        EXPECT_LE(w.y1, 130);
    }
}

TEST(UnitSpriteFrame, Table) {
    const uint16_t savedFlags = chrTypeTable[40].flags;
    chrTypeTable[40].flags = kTypeLoopAnim;
    const uint16_t savedDormant = chrTypeTable[41].flags;
    chrTypeTable[41].flags = kTypeDormant;
    struct Row {
        const char* what;
        int type;
        uint32_t flags;
        float angle;
        int octant, status, anim, dormancy;
        float speed;
        uint32_t frame, id;
        int expected;
    };
    const float a = 2.0f; // (2 + pi/2 + pi/24) / (pi/6) = 7.07: sector 7
    const Row rows[] = {
        {"octant idle", 3, 0, 0, 3, 0, 0, 0, 0, 100, 48, 24 + (148 / 3) % 8},
        {"octant walking", 3, 0, 0, 3, 0, 0, 0, 1, 100, 48, 64 + 24 + (148 / 2) % 8},
        {"octant attack", 3, 0x200, 0, 5, 0, 9, 0, 1, 100, 48, 128 + 40 + 4},
        {"octant frozen", 3, 0, 0, 6, kStatusFreeze, 0, 0, 0, 100, 48, 48},
        {"octant asleep", 3, 0, 0, 1, kStatusSleep, 0, 0, 0, 101, 48, 8 + ((50 + 48) / 3) % 8},
        {"angle idle", 12, kChrAngleFrames, a, 0, 0, 0, 0, 0, 100, 0, 56 + (100 / 3) % 8},
        {"angle walking", 12, kChrAngleFrames, a, 0, 0, 0, 0, 2, 100, 0, 96 + 56 + (100 / 2) % 8},
        {"angle attack", 12, kChrAngleFrames | 0x400, a, 0, 0, 7, 0, 0, 100, 0, 192 + 56 + 3},
        {"angle wraps", 12, kChrAngleFrames, 6.2f, 0, 0, 0, 0, 0, 0, 0, 24},
        {"dormant", 41, kChrAngleFrames, a, 0, 0, 0, 0xF, 0, 100, 0, 56},
        {"dormant waking", 41, kChrAngleFrames, a, 0, 0, 0, 5, 0, 100, 0, 56 + 5},
        {"awake dormant type walks", 41, kChrAngleFrames, a, 0, 0, 0, 0, 0, 100, 0, 96 + 56 + 2},
        {"loop", 40, 0, 0, 0, 0, 0, 0, 0, 100, 5, 105 % 96},
        {"loop attack", 40, 0x200, 0, 0, 0, 3, 0, 0, 100, 5, ((105 & ~7) + 6) % 96},
    };
    for (const Row& r : rows) {
        CChr c{};
        c.type = static_cast<uint8_t>(r.type);
        c.flags = r.flags;
        c.angle = r.angle;
        c.octant = static_cast<uint8_t>(r.octant);
        c.status = static_cast<uint8_t>(r.status);
        c.animCounter = static_cast<uint8_t>(r.anim);
        c.markDormancy = static_cast<uint8_t>(r.dormancy << 4);
        c.speed = r.speed;
        c.id = r.id;
        frameCounter = r.frame;
        EXPECT_EQ(GetUnitSpriteFrame(c), r.expected) << r.what;
    }
    chrTypeTable[40].flags = savedFlags;
    chrTypeTable[41].flags = savedDormant;
}

TEST(Minimap, ColoursByFog) {
    EXPECT_EQ(MinimapFogColour(0), (3840 & 0x7C00) | 0x20 | 5);
    EXPECT_EQ(MinimapFogColour(31), ((31 * 896 + 3840) & 0x7C00) | ((31 * 12 + 32) & 0x3E0) | 1);
    BuildHudTables();
    std::memset(fieldGrid, 0, sizeof fieldGrid);
    std::memset(&versusState, 0, sizeof versusState);
    std::memset(&fieldState, 0, sizeof fieldState);
    FieldCellAt(1, 0).flags = kCellFogMask;             // fully seen
    FieldCellAt(2, 0).flags = kCellPartlySeen;          // partly seen
    FieldCellAt(3, 0).flags = kCellFogMask | kCellWall; // a wall keeps the picture
    FieldCellAt(4, 0).flags = kCellFogMask | kCellWall; // unless an object stands there
    FieldCellAt(4, 0).object = 3;
    std::vector<uint16_t> screen(960 * 540, 0x1234);
    const SurfaceView view{screen.data(), 0, 0, 960, 540, 1920};
    blinkPhases.phase[0] = 0;
    DrawMinimap(view);
    const uint16_t* row = screen.data() + 107 * 960 + 202;
    EXPECT_EQ(row[0], 0x1234);
    EXPECT_EQ(row[1], hudBlueTable[0x1234]);
    EXPECT_EQ(row[2], MinimapFogColour(0));
    EXPECT_EQ(row[3], 0x1234);
    EXPECT_EQ(row[4], hudBlueTable[0x1234]);
    EXPECT_EQ(screen[107 * 960 + 201], 0x1234);
    EXPECT_EQ(screen[(107 + 129) * 960 + 202 + 130], 0x1234);
}

TEST(FieldHud, GaugeLossColoursAndBlink) {
    struct Row {
        int v, m;
        uint32_t frame;
        int colour;
    };
    const Row rows[] = {
        {0, 1000, 4, 12290},   {-5, 1000, 4, 12290}, {166, 1000, 4, 27718}, {166, 1000, 0, 2082},
        {166, 1000, 13, 2082}, {167, 1000, 4, 2082}, {1000, 1000, 4, 2082}, {1, 0, 4, 2082},
    };
    for (const Row& r : rows)
        EXPECT_EQ(HpLossColour(r.v, r.m, r.frame), r.colour) << r.v << "/" << r.m << " frame " << r.frame;

    std::vector<uint16_t> px(200 * 20, 0x7fff);
    const SurfaceView view{px.data(), 0, 0, 200, 20, 400};
    // 1 HP of 1000 keeps one pixel of bar.
    DrawHudGauge(view, 10, 5, 114, 5, 1, 1000, 0x1111);
    EXPECT_EQ(px[5 * 200 + 10], 0x7fff);
    EXPECT_EQ(px[5 * 200 + 11], 0x1111);
    EXPECT_EQ(px[5 * 200 + 123], 0x1111);
    EXPECT_EQ(px[5 * 200 + 124], 0x7fff);
    // Nothing past the left end for a negative value, nothing at all for a 0 maximum with HP.
    std::fill(px.begin(), px.end(), 0x7fff);
    DrawHudGauge(view, 10, 5, 114, 5, -30, 1000, 0x2222);
    EXPECT_EQ(px[5 * 200 + 9], 0x7fff);
    EXPECT_EQ(px[5 * 200 + 10], 0x2222);
    std::fill(px.begin(), px.end(), 0x7fff);
    DrawHudGauge(view, 10, 5, 114, 5, 3, 0, 0x2222);
    for (uint16_t p : px)
        ASSERT_EQ(p, 0x7fff);
}

TEST(FieldHud, KillCounterRunsDownUnlessCtrlIsHeld) {
    CChr c{};
    c.kills = 12;
    c.killDisplayTimer = 2;
    std::vector<uint16_t> px(960 * 540, 0);
    const SurfaceView view{px.data(), 0, 0, 960, 540, 1920};
    inputState.heldInput = kInCtrl;
    DrawKillCounter(view, c, 320, 42);
    EXPECT_EQ(c.killDisplayTimer, 2);
    inputState.heldInput = 0;
    DrawKillCounter(view, c, 320, 42);
    DrawKillCounter(view, c, 320, 42);
    DrawKillCounter(view, c, 320, 42);
    EXPECT_EQ(c.killDisplayTimer, 0);
}

// The highlight of a hovered HUD entry reaches the screens' cursors and glows through the hooks,
// at the entry's own rectangle; entries without one draw nothing.
int cursorCalls = 0;
int glowCalls = 0;
ClipRect glowRect;

TEST(FieldHud, ButtonHighlightUsesTheEntryAndTheHooks) {
    cursorCalls = glowCalls = 0;
    glowRect = ClipRect{};
    int missing = 0;
    const FieldHudHooks saved = fieldHudHooks;
    fieldHudHooks = FieldHudHooks{};
    MissingFieldHudHooks(&missing);
    EXPECT_EQ(missing, 8);
    fieldHudHooks.drawCursorSmall = [](const SurfaceView&, const ButtonEntry& e) {
        cursorCalls += e.x == 40;
    };
    fieldHudHooks.drawGlowFrame = [](const SurfaceView&, const ClipRect& r) {
        ++glowCalls;
        glowRect = r;
    };
    const ButtonEntry savedButtons[3] = {fieldHudButtons[0], fieldHudButtons[4], fieldHudButtons[9]};
    fieldHudButtons[0] = ButtonEntry{kButtonNormal, 40, 20, 30, 10};
    fieldHudButtons[4] = ButtonEntry{kButtonNormal, 300, 480, 90, 40};
    fieldHudButtons[9] = ButtonEntry{kButtonNormal, 10, 10, 10, 10};
    std::vector<uint16_t> px(960 * 540, 0);
    const SurfaceView view{px.data(), 0, 0, 960, 540, 1920};
    DrawFieldButtonHighlight(view, 0);
    DrawFieldButtonHighlight(view, 4);
    DrawFieldButtonHighlight(view, 9);  // nothing for this entry
    DrawFieldButtonHighlight(view, -1); // nor for a command that is no entry
    DrawFieldButtonHighlight(view, 21);
    EXPECT_EQ(cursorCalls, 1);
    EXPECT_EQ(glowCalls, 1);
    EXPECT_EQ(glowRect.x, 300);
    EXPECT_EQ(glowRect.h, 40);
    for (uint16_t p : px)
        ASSERT_EQ(p, 0);
    fieldHudHooks = saved;
    fieldHudButtons[0] = savedButtons[0];
    fieldHudButtons[4] = savedButtons[1];
    fieldHudButtons[9] = savedButtons[2];
}

// The corner pieces bracket the highlighted panel: the upper-left piece just outside its top-left
// corner, the lower-right one over its bottom-right corner, the upper one fading further with the
// blink phase.
TEST(FieldHud, HighlightCornersBracketThePanel) {
    // A main sheet whose corner frames are solid 12 x 12 squares of one colour; every other frame
    // is a transparent pixel.
    V12Sheet sheet;
    V12Palette pal{};
    pal[3] = pal[4] = pal[5] = 248;
    sheet.palettes.push_back(pal);
    for (int f = 0; f <= kHighlightCornerLowerRight; ++f) {
        V12Frame fr;
        const bool corner = f == kHighlightCornerUpperLeft || f == kHighlightCornerLowerRight;
        fr.width = fr.height = corner ? 12 : 1;
        fr.pixels.assign(static_cast<size_t>(fr.width) * fr.height, corner ? 1 : -1);
        sheet.frames.push_back(std::move(fr));
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeV12(sheet, bytes));
    ASSERT_EQ(mainImage.LoadFromMemory(bytes.data(), bytes.size()), 0);
    const FieldHudHooks saved = fieldHudHooks;
    fieldHudHooks = FieldHudHooks{};
    const ButtonEntry savedEntries[3] = {fieldHudButtons[4], fieldHudButtons[5], fieldHudButtons[19]};
    struct Case {
        int entry;
        int x, y, w, h;
        int upperX, upperY, lowerX, lowerY;
    } cases[] = {
        {4, 246, 32, 421, 53, 241, 27, 660, 78},
        {5, 679, 66, 232, 24, 861, 61, 904, 83},
        {19, 385, 91, 190, 32, 382, 85, 566, 114},
    };
    std::vector<uint16_t> px(960 * 540);
    const SurfaceView view{px.data(), 0, 0, 960, 540, 1920};
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 960 + x]; };
    for (const Case& c : cases) {
        fieldHudButtons[c.entry] = ButtonEntry{kButtonNormal, c.x, c.y, c.w, c.h};
        for (const int phase : {0, 31}) {
            std::fill(px.begin(), px.end(), 0);
            blinkPhases.phase[0] = static_cast<float>(phase);
            DrawFieldButtonHighlight(view, c.entry);
            int drawn = 0;
            for (uint16_t p : px)
                drawn += p != 0;
            EXPECT_EQ(drawn, 2 * 144) << "entry " << c.entry;
            for (const auto& [x, y] : {std::pair{c.upperX, c.upperY}, std::pair{c.lowerX, c.lowerY}}) {
                EXPECT_NE(at(x, y), 0) << "entry " << c.entry << " piece at " << x << ", " << y;
                EXPECT_NE(at(x + 11, y + 11), 0) << "entry " << c.entry;
                EXPECT_EQ(at(x - 1, y), 0) << "entry " << c.entry;
                EXPECT_EQ(at(x, y - 1), 0) << "entry " << c.entry;
            }
            const int upper = at(c.upperX, c.upperY) & 31, lower = at(c.lowerX, c.lowerY) & 31;
            if (phase == 0)
                EXPECT_EQ(upper, lower) << "entry " << c.entry << ": both at 170";
            else
                EXPECT_LT(upper, lower) << "entry " << c.entry << ": 77 above, 139 below";
        }
    }
    blinkPhases.phase[0] = 0;
    fieldHudButtons[4] = savedEntries[0];
    fieldHudButtons[5] = savedEntries[1];
    fieldHudButtons[19] = savedEntries[2];
    fieldHudHooks = saved;
    mainImage.Free();
}

TEST(FieldHud, PanelRowUnderThePointer) {
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&versusState, 0, sizeof versusState);
    CPlaNode& squad = gameState.plaNodeTable[10];
    squad.index = 10;
    gameState.heroSquads[0] = 10;
    for (int s = 0; s < 6; ++s) {
        CChr& c = gameState.chrTable[s == 0 ? 1 : 10 + s];
        c.index = static_cast<uint16_t>(s == 0 ? 1 : 10 + s);
        c.hp = 10;
        c.flags = kChrDeployed;
        squad.children[s] = c.index;
    }
    struct Row {
        int x, y, unit;
    };
    const Row rows[] = {
        {800, 150, 11}, {800, 197, 11}, {800, 198, 0},  {800, 208, 0}, {800, 209, 12},
        {800, 144, 0},  {771, 150, 0},  {912, 150, 11}, {913, 150, 0}, {800, 401, 15},
        {800, 465, 0},  {100, 150, 0}, // the left panel: hero 2's squad, which has no members
    };
    for (const Row& r : rows) {
        inputState.pointerX = r.x;
        inputState.pointerY = r.y;
        const CChr* u = FindHudPanelUnit();
        EXPECT_EQ(u ? u->index : 0, r.unit) << r.x << "," << r.y;
    }
    gameState.chrTable[1].flags = 0; // the panel's hero left the field
    inputState.pointerX = 800;
    inputState.pointerY = 150;
    EXPECT_EQ(FindHudPanelUnit(), nullptr);
}

} // namespace
