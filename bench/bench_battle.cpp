// The battle field's speed.
//
// A whole battle frame against a plain copy of the 1,036,800-byte screen image in the same run:
// the terrain bands with the two workers beside the main thread, the light stamps, two full
// armies of sprites with their bars, the ambient layer on its own thread, and the HUD; and the
// same frame drawn by one thread alone, with a still camera and with a scrolling one.
//
// Whole headless versus battles tick by tick: the field runs one tick a frame at 31 frames a
// second, so 5,000 ticks a second is about 160 times real time. The program's last line gives
// the rate as "field ticks per second = N".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "army/field/ambient_layer.h"
#include "army/field/area_setup.h"
#include "army/field/battle.h"
#include "army/field/field_ambient.h"
#include "army/field/field_draw.h"
#include "army/field/field_hud.h"
#include "army/field/field_state.h"
#include "army/field/field_tick.h"
#include "army/terrain/area_tint.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "bench/ratio_reporter.h"
#include "engine/app/image_globals.h"
#include "engine/app/runtime.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "tests/army/field/versus_field.h"
#include "tools/mkdata/image_encode.h"

namespace {

// A sheet of `count` discs of w x h pixels.
void MakeSheet(CV12HF& sheet, int count, int w, int h, int levels) {
    V12Sheet s;
    V12Palette pal{};
    for (int i = 0; i < 768; ++i)
        pal[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
    s.palettes.push_back(pal);
    for (int f = 0; f < count; ++f) {
        V12Frame fr;
        fr.width = w;
        fr.height = h;
        fr.pixels.assign(static_cast<size_t>(w) * h, -1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int d = static_cast<int>(std::hypot(x - w / 2, y - h / 2));
                if (d < w / 2)
                    fr.pixels[static_cast<size_t>(y) * w + x] =
                        levels ? std::max(1, levels - d / 40) : (f + y) % 250 + 1;
            }
        s.frames.push_back(std::move(fr));
    }
    std::vector<uint8_t> bytes;
    EncodeV12(s, bytes);
    sheet.LoadFromMemory(bytes.data(), bytes.size());
}

struct Battle {
    Battle() {
        BuildShadeTables();
        BuildHudTables();
        BuildBrightTables();
        BuildTrigTables();
        workSurface.Alloc(960, 540);
        ReserveBattleLists();
        InitFieldMapSize();
        terrain.minHeight = -100;
        RandState state;
        SeedRand(state, 17);
        TerrainRng rng(state);
        terrain.Generate(2, false, rng);
        {
            auto maps = terrain.WriteMaps();
            int16_t* const heights = maps.Heights();
            uint16_t* const colours = maps.Colours();
            for (int i = 0; i < terrain.cellCount; ++i) {
                if (heights[i] < 0) heights[i] = terrain.minHeight;
                colours[i] = static_cast<uint16_t>((heights[i] * 97 + i) & 0x7fff);
            }
        }
        terrain.lightMap.Resize(572, 488);
        for (int k = 0; k < kAreaLightLevels; ++k)
            for (int i = 0; i < kColourTableSize; ++i)
                areaLightTables[k][i] = static_cast<uint16_t>(((i >> 1) & 0x3def) + k * 0x210);
        ++areaLightTablesGeneration;
        heightDivisor = 6;
        MakeSheet(dgImage, 10, 648, 432, 6);
        for (int t = 1; t <= 9; ++t)
            MakeSheet(chrImages[t], 192, 64, 64, 0);
        fieldCamera = FieldCamera{700, 700};
        gameState.heroSquads[0] = 0;
        // Two armies of 100 units each spread over the visible cells.
        const int firstX = fieldCamera.x / 16, firstY = fieldCamera.y / 16;
        for (int i = 0; i < 200; ++i) {
            const int slot = i < 100 ? 3 + i : 110 + (i - 100);
            CChr& c = gameState.chrTable[slot];
            c.index = static_cast<uint16_t>(slot);
            c.type = static_cast<uint8_t>(1 + i % 9);
            const int cx = firstX + 1 + (i * 7) % 34, cy = firstY + 1 + (i * 11) % 23;
            c.x = static_cast<float>(cx * 16 + 8);
            c.y = static_cast<float>(cy * 16 + 8);
            c.hp = static_cast<int16_t>(40 + i % 50);
            c.maxHp = 90;
            c.id = static_cast<uint32_t>(100 + i);
            c.octant = static_cast<uint8_t>(i % 8);
            c.speed = (i % 3) ? 1.0f : 0.0f;
            c.flags = kChrDeployed | (i >= 100 ? uint32_t{kChrEnemy} : 0u);
            std::snprintf(c.name, sizeof c.name, "Unit%d", i);
            PlaceUnitInCell(&FieldCellAt(cx, cy), &c);
        }
        for (int i = 0; i < 2; ++i) {
            CChr& h = gameState.chrTable[1 + i];
            h.index = static_cast<uint16_t>(1 + i);
            h.type = static_cast<uint8_t>(1 + i);
            h.x = static_cast<float>(fieldCamera.x + 280 + 40 * i);
            h.y = static_cast<float>(fieldCamera.y + 200);
            h.hp = h.maxHp = 100;
            h.flags = kChrDeployed;
            PlaceUnitInCell(&FieldCellAt(static_cast<int>(h.x) / 16, static_cast<int>(h.y) / 16), &h);
        }
        fieldState.heroLight[0] = 8;
        fieldState.heroLight[1] = 7;
        fieldState.ambientKind = 0;
        ambientLayer.ReservePool(32000);
        ambientLayer.Resize(636, 456);
        ambientLayer.RandomizeWind(35, 12);
        ambientSettings = AmbientSettings{20, -32, -32};
        for (int i = 0; i < 25; ++i) {
            ++frameCounter;
            UpdateFieldAmbient();
        }
        BuildFieldHud();
        InstallFieldDrawing(); // the ambient layer over every terrain band, as in the game
    }
};

void BM_ScreenCopy(benchmark::State& state) {
    std::vector<uint16_t> source(kScreenWidth * kScreenHeight, 0x1234), target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * 2);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenCopy);

void BM_BattleFrame(benchmark::State& state) {
    static Battle battle;
    // A run before this one stopped the ambient layer with its thread: switch it back on.
    fieldState.ambientKind = 0;
    ambientSettings = AmbientSettings{20, -32, -32};
    terrain.StartWorkers();
    battleObject.fieldWorker.Start(EffectThreadProc);
    for (auto _ : state) {
        ++frameCounter;
        WaitFieldAmbientJob();
        HandFieldAmbientJob();
        DrawFieldScreen(screenView, 1);
        benchmark::ClobberMemory();
    }
    StopEffectThread();
    terrain.StopWorkers();
    state.counters["split"] = terrain.splitLine;
    state.counters["redrawn"] = terrain.picture.RedrawnColumns();
    state.counters["motes"] = ambientLayer.particleCount;
}
BENCHMARK(BM_BattleFrame);

// The same frame on one core: no band workers and no ambient thread, so every band and the
// ambient update run on the calling thread (the whole work of a frame, whatever the machine's load).
void BM_BattleFrameOneCore(benchmark::State& state) {
    static Battle battle;
    StopEffectThread();
    terrain.StopWorkers();
    // Stopping the thread switched the ambient layer off: back on, updated on this thread.
    fieldState.ambientKind = 0;
    ambientSettings = AmbientSettings{20, -32, -32};
    for (auto _ : state) {
        ++frameCounter;
        HandFieldAmbientJob();
        DrawFieldScreen(screenView, 1);
        benchmark::ClobberMemory();
    }
    state.counters["motes"] = ambientLayer.particleCount;
    state.counters["redrawn"] = terrain.picture.RedrawnColumns();
}
BENCHMARK(BM_BattleFrameOneCore);

// The one-core frame while the camera follows the heroes one pixel a frame, back and forth over
// 64 pixels: the terrain moves under the window and the heroes' halos move with the camera, so no
// column of the terrain drawn the frame before can be kept.
void BM_BattleFrameScrolling(benchmark::State& state) {
    static Battle battle;
    StopEffectThread();
    terrain.StopWorkers();
    fieldState.ambientKind = 0;
    ambientSettings = AmbientSettings{20, -32, -32};
    const FieldCamera start = fieldCamera;
    const float heroX[2] = {gameState.chrTable[1].x, gameState.chrTable[2].x};
    int step = 1, moved = 0;
    for (auto _ : state) {
        ++frameCounter;
        if (moved + step < 0 || moved + step > 64) step = -step;
        moved += step;
        fieldCamera.x += step;
        gameState.chrTable[1].x += static_cast<float>(step);
        gameState.chrTable[2].x += static_cast<float>(step);
        HandFieldAmbientJob();
        DrawFieldScreen(screenView, 1);
        benchmark::ClobberMemory();
    }
    state.counters["redrawn"] = terrain.picture.RedrawnColumns();
    fieldCamera = start;
    gameState.chrTable[1].x = heroX[0];
    gameState.chrTable[2].x = heroX[1];
}
BENCHMARK(BM_BattleFrameScrolling);

double lastTicksPerSecond = 0.0;

// Two full platoons a side fighting until one side is gone (or 3,000 ticks).
void BM_VersusTicks(benchmark::State& state) {
    versus_field::ClosedWindow window;
    versus_field::Setup setup;
    uint64_t ticks = 0;
    uint64_t hash = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        versus_field::StartVersus(setup);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        int n = 0;
        while (versus_field::BattleGoesOn() && n < 3000) {
            FieldTick();
            ++n;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ticks += static_cast<uint64_t>(n);
        state.PauseTiming();
        hash = versus_field::StateHash();
        state.ResumeTiming();
    }
    routeSearch.Stop();
    state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
    // The last battle's final state (every run of the same battle ends the same).
    state.counters["hash"] = static_cast<double>(hash & 0xFFFFFF);
    state.counters["ticksPerBattle"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    if (seconds > 0.0) lastTicksPerSecond = static_cast<double>(ticks) / seconds;
}
BENCHMARK(BM_VersusTicks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_BattleFrame", "BM_ScreenCopy"},
                            {"BM_BattleFrameOneCore", "BM_ScreenCopy"},
                            {"BM_BattleFrameScrolling", "BM_ScreenCopy"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("field ticks per second = %.0f\n", lastTicksPerSecond);
    return 0;
}
