// A small battle scene for the field drawing tests: the two heroes, soldiers and monsters near
// the camera, two field objects, a terrain of rolling heights with holes, light halos and a lit
// ambient layer. Sheets are made in memory with the data set's own encoder.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "army/field/ambient_layer.h"
#include "army/field/area_setup.h"
#include "army/field/battle.h"
#include "army/field/field_ambient.h"
#include "army/field/field_draw.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/session_state.h"
#include "army/terrain/area_colours.h"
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
#include "../../fnv_hash.h"

namespace field_test {

// A sheet of `count` frames of w x h, each a filled disc of palette entries that differ by
// frame, so a wrong frame shows.
inline void MakeSheet(CV12HF& sheet, int count, int w, int h) {
    V12Sheet s;
    V12Palette pal{};
    for (int i = 0; i < 256; ++i) {
        pal[3 * i] = static_cast<uint8_t>(i * 5);
        pal[3 * i + 1] = static_cast<uint8_t>(255 - i);
        pal[3 * i + 2] = static_cast<uint8_t>(i * 3);
    }
    s.palettes.push_back(pal);
    for (int f = 0; f < count; ++f) {
        V12Frame fr;
        fr.width = w;
        fr.height = h;
        fr.pixels.assign(static_cast<size_t>(w) * h, -1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int dx = x - w / 2, dy = y - h / 2;
                if (dx * dx + dy * dy < (w / 2) * (h / 2))
                    fr.pixels[static_cast<size_t>(y) * w + x] = (f * 7 + y) % 250 + 1;
            }
        s.frames.push_back(std::move(fr));
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeV12(s, bytes));
    ASSERT_EQ(sheet.LoadFromMemory(bytes.data(), bytes.size()), 0);
}

// Halo frames 7-9: light levels falling from 6 at the centre of a 648 x 432 box. Frames from 10
// on (as many as `frames` asks for) are stain blots of radius 20 at the centre of 208 x 208.
inline void MakeHalos(CV12HF& sheet, int frames = 10) {
    V12Sheet s;
    s.palettes.push_back(V12Palette{});
    for (int f = 0; f < frames; ++f) {
        V12Frame fr;
        fr.width = f < 10 ? 648 : 208;
        fr.height = f < 10 ? 432 : 208;
        fr.pixels.assign(static_cast<size_t>(fr.width) * fr.height, -1);
        if (f >= 10)
            for (int y = 84; y < 124; ++y)
                for (int x = 84; x < 124; ++x)
                    if ((x - 104) * (x - 104) + (y - 104) * (y - 104) < 400)
                        fr.pixels[static_cast<size_t>(y) * fr.width + x] = 1;
        if (f >= 7 && f < 10)
            for (int y = 0; y < fr.height; ++y)
                for (int x = 0; x < fr.width; ++x) {
                    const int d = static_cast<int>(std::hypot(x - 324, y - 216));
                    const int level = 6 - d / (10 * (f - 5));
                    if (level > 0) fr.pixels[static_cast<size_t>(y) * fr.width + x] = level;
                }
        s.frames.push_back(std::move(fr));
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeV12(s, bytes));
    ASSERT_EQ(sheet.LoadFromMemory(bytes.data(), bytes.size()), 0);
}

inline CChr& PlaceUnit(int slot, int type, int cx, int cy, int side) {
    CChr& c = gameState.chrTable[slot];
    std::memset(&c, 0, sizeof c);
    c.index = static_cast<uint16_t>(slot);
    c.type = static_cast<uint8_t>(type);
    c.x = static_cast<float>(cx * 16 + 8);
    c.y = static_cast<float>(cy * 16 + 8);
    c.hp = 50;
    c.maxHp = 80;
    c.id = static_cast<uint32_t>(slot * 7);
    c.octant = static_cast<uint8_t>(slot % 8);
    c.flags = kChrDeployed | (side ? uint32_t{kChrEnemy} : 0u);
    std::snprintf(c.name, sizeof c.name, "Unit%d", slot);
    PlaceUnitInCell(&FieldCellAt(cx, cy), &c);
    return c;
}

// A small battle: the two heroes, a few soldiers and monsters near the camera, a terrain of
// rolling heights with cliffs, light halos and ambient motes.
struct BattleScene : ::testing::Test {
    void SetUp() override {
        BuildShadeTables();
        BuildTrigTables(); // the shadows' ellipses
        BuildHudTables();
        BuildBrightTables();
        ASSERT_EQ(workSurface.Alloc(960, 540), 0);
        for (int i = 0; i < 960 * 540; ++i)
            workSurface.pixels[i] = static_cast<uint16_t>((i * 13) & 0x7fff);
        ASSERT_EQ(ReserveBattleLists(), 0);
        std::memset(&gameState, 0, sizeof gameState);
        std::memset(&fieldState, 0, sizeof fieldState);
        std::memset(&versusState, 0, sizeof versusState);
        std::memset(fieldGrid, 0, sizeof fieldGrid);
        InitFieldMapSize();
        {
            auto maps = terrain.WriteMaps();
            int16_t* const heights = maps.Heights();
            uint16_t* const colours = maps.Colours();
            for (int y = 0; y < terrain.height; ++y)
                for (int x = 0; x < terrain.width; ++x) {
                    int h = static_cast<int>(40 + 30 * std::sin(x / 37.0) + 25 * std::cos(y / 23.0));
                    if ((x / 100 + y / 90) % 7 == 3) h = -1 - (y % 60);
                    heights[y * terrain.width + x] = static_cast<int16_t>(h);
                    colours[y * terrain.width + x] = static_cast<uint16_t>((x * 31 + y * 17) & 0x7fff);
                }
        }
        ASSERT_EQ(terrain.lightMap.Resize(572, 488), 0);
        for (int k = 0; k < kAreaLightLevels; ++k)
            for (int i = 0; i < kColourTableSize; ++i)
                areaLightTables[k][i] = static_cast<uint16_t>(((i >> 1) & 0x3def) + k * 0x421 / 2);
        ++areaLightTablesGeneration;
        heightDivisor = 6;
        MakeHalos(dgImage);
        MakeSheet(chrImages[1], 192, 48, 48);
        MakeSheet(chrImages[2], 192, 48, 48);
        MakeSheet(chrImages[3], 192, 40, 40);
        MakeSheet(chrImages[12], 288, 64, 64);
        fieldCamera = FieldCamera{600, 500};
        gameState.currentStage = 3;
        gameState.areaNumber = 1;
        fieldTickCount = 40;
        frameCounter = 77;
        PlaceUnit(1, 1, 50, 40, 0);
        PlaceUnit(2, 2, 54, 45, 0).hitTimer = 2;
        PlaceUnit(5, 3, 45, 38, 0).status = kStatusPoison;
        PlaceUnit(6, 3, 47, 50, 0).speed = 1.5f;
        CChr& m = PlaceUnit(120, 12, 60, 42, 1);
        m.flags |= kChrAngleFrames;
        m.angle = 2.0f;
        PlaceUnit(121, 12, 70, 52, 1).flags |= kChrAttackPhaseMask;
        ClearFieldObjects();
        MakeSheet(mapObjImage, 16, 208, 140);
        const int gate = PlaceFieldObject(kObjectGate, 0, 57, 44);
        const int box = PlaceFieldObject(kObjectItemBox, 3, 49, 47);
        ASSERT_GT(gate, 0);
        ASSERT_GT(box, 0);
        fieldObjects[box].strength = 1; // damaged: its strength bar shows
        fieldObjects[box].maxStrength = 3;
        fieldObjects[box].flags |= kObjectShadow;
        fieldState.heroLight[0] = 8;
        fieldState.heroLight[1] = 7;
        fieldState.ambientKind = 0;
        ASSERT_EQ(ambientLayer.Resize(636, 456), 0);
        for (int y = 0; y < 456; ++y)
            for (int x = 0; x < 636; ++x)
                ambientLayer.SetLight(x, y, static_cast<uint8_t>((x * y) % 97 < 20 ? (x + y) % 60 : 0));
        ambientSettings = AmbientSettings{10, -32, -32};
        InstallFieldDrawing();
        inputState.pointerX = 300;
        inputState.pointerY = 250;
        sceneCommand = 7;
    }
    void TearDown() override {
        terrain.StopWorkers();
        fieldState.ambientKind = 255;
        // The field's drawing wires the ambient layer over the bands; other tests draw bare ones.
        terrainBandOverlayHook = nullptr;
        ambientLayer.ReleaseLightMap();
        // The rolling ground with its holes is this scene's own: battles run after it in the same
        // process start from a field without heights.
        terrain.Release();
    }
    uint64_t Render(int split) {
        terrain.splitLine = split;
        std::memset(screenPixels, 0, sizeof screenPixels);
        for (int i = 1; i < kChrSlots; ++i)
            gameState.chrTable[i].killDisplayTimer = 0;
        DrawFieldScreen(screenView, 1);
        return Fnv(screenPixels, sizeof screenPixels);
    }
    void Save(const char* name) {
        const char* dir = std::getenv("MG_FIELD_PICTURES");
        if (!dir) return;
        FILE* f = std::fopen((std::string(dir) + "/" + name + ".ppm").c_str(), "wb");
        if (!f) return;
        std::fprintf(f, "P6 960 540 255\n");
        for (uint16_t p : screenPixels) {
            const uint8_t rgb[3] = {static_cast<uint8_t>((p >> 10 & 31) << 3),
                                    static_cast<uint8_t>((p >> 5 & 31) << 3),
                                    static_cast<uint8_t>((p & 31) << 3)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
};

// The battle scene with its area's colours: the height colour picture's colour sets 0-2 (set 1
// colours the cliffs), the kill stains' blots, and the kept terrain picture on.
struct TintedBattleScene : BattleScene {
    void SetUp() override {
        BattleScene::SetUp();
        MakeHalos(dgImage, 14);
        terrain.minHeight = -100;
        ASSERT_EQ(heightColourPicture.Alloc(1024, 3), 0);
        for (int i = 0; i < 3 * 1024; ++i)
            heightColourPicture.pixels[i] = static_cast<uint16_t>((i * 37) & 0x7fff);
        cliffColourSet = 1;
        terrain.picture.enabled = true;
    }
    void TearDown() override {
        terrain.picture.enabled = true;
        heightColourPicture.Free();
        cliffColourSet = 1;
        BattleScene::TearDown();
    }
};

} // namespace field_test
