// The generation behind the stage intro: a whole area (terrain, floor, walls, colours with the
// colour-table worker, the heroes' squads and the enemies) as the area set-up runs it on its
// thread, against a plain copy of the 1,036,800-byte screen image in the same run. The intro
// lasts about a second; the generation must stay well under 300 ms on one core.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "army/field/area_setup.h"
#include "army/field/field_reset.h"
#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/unit_rules.h"
#include "bench/ratio_reporter.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"

namespace {

void PrepareStage() {
    std::memset(&gameState, 0, sizeof gameState);
    ClearSessionState();
    RestoreGameTables();
    BuildTrigTables();
    ResetFormation();
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    gameState.currentStage = 5;
    gameState.areaNumber = 2;
    StageRow& row = stageTable[5];
    row.terrainKind = 2;
    row.areaCount = 4;
    stageEnemyList[0] = EnemyEntry{20, 5, 0};
    stageEnemyList[1] = EnemyEntry{12, 3, 6};
    stageEnemyList[2] = EnemyEntry{15, 4, 6};
    stageEnemyList[3] = EnemyEntry{11, 2, 5};
    stageEnemyList[4] = EnemyEntry{13, 2, 0};
}

void BM_ScreenCopy(benchmark::State& state) {
    std::vector<uint16_t> source(kScreenWidth * kScreenHeight, 0x1234), target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * 2);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenCopy);

void BM_GenerateAreaMap(benchmark::State& state) {
    PrepareStage();
    uint32_t seed = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseAllEnemies();
        ResetFieldState();
        state.ResumeTiming();
        GenerateAreaMap(seed, seed + 1, seed + 2);
        ++seed;
    }
}
BENCHMARK(BM_GenerateAreaMap);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter({{"BM_GenerateAreaMap", "BM_ScreenCopy"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
