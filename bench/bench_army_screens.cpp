// The army screens' drawing against a plain copy of the 1,036,800-byte screen image in the same
// run: the soldier list (six rows and the hover popup) and the item list (five owned rows), each
// over the page restored from workSurface, and the status page's hover redraw (the page restored,
// a highlight and a skill tooltip). Goals: the lists at most 2.5 times the copy, the hover 1.5.
// The squad editor during a drag (five members and the empty row, the drop outlines and the
// dragged name's plate): at most 3 times the copy.
// The pictures and fonts are the placeholder data set, built into a temporary folder at start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "army/field/battle.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "bench/army_scenes.h"
#include "bench/ratio_reporter.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/app/system_data.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_lines.h"
#include "engine/platform/headless.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/sheet_archive.h"
#include "engine/render/surface.h"
#include "engine/ui/list_view.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/item_rows.h"
#include "screens/army/list_screen.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/soldier_status.h"
#include "screens/army/squad_edit.h"
#include "screens/army/status_rows.h"
#include "tools/mkdata/dataset.h"

namespace {

constexpr size_t kScreenBytes = size_t(kScreenWidth) * kScreenHeight * 2;

bool LoadData() {
    static int ready = -1;
    if (ready >= 0) return ready == 1;
    ready = 0;
    const std::string folder = (std::filesystem::temp_directory_path() / "mg_bench_army_dt").string();
    std::string error;
    HeadlessReset();
    if (BuildDataset(folder, error) != 0) {
        std::fprintf(stderr, "data set: %s\n", error.c_str());
        return false;
    }
    InstallSystemData();
    SetArchiveFolder(folder);
    if (systemText.LoadLines("DATA\\sys.txt", kArchiveData) != 0 || LoadSystemData() != 0) return false;
    ClearRenderStartupSteps();
    if (InitRenderTablesWithFonts() != 0 || OpenArchive(kArchiveData, false) != 0) return false;
    const bool ok = LoadV12FromArchive(mainImage, "DATA\\main.v12", kArchiveData) == 0 &&
                    LoadV12FromArchive(kyotenImage, "DATA\\kyoten.v12", kArchiveData) == 0 &&
                    LoadV12FromArchive(sysEffImage, "DATA\\sys_eff.v12", kArchiveData) == 0;
    CloseArchive();
    if (!ok || LoadLanguage("DATA3\\lang_eng.lang") != 0) return false;
    if (!battleObject.armyList.entries && battleObject.armyList.Alloc(CBattle::kArmyListCapacity) != 0)
        return false;
    ready = 1;
    return true;
}

void BM_ScreenCopy(benchmark::State& state) {
    if (!LoadData()) return state.SkipWithError("no data");
    for (auto _ : state) {
        workSurface.CopyToView(screenView);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kScreenBytes));
}
BENCHMARK(BM_ScreenCopy);

void BM_SoldierList(benchmark::State& state) {
    if (!LoadData()) return state.SkipWithError("no data");
    armyscenes::PrepareArmy(false);
    for (auto _ : state) {
        workSurface.CopyToView(screenView);
        DrawSoldierList(screenView, false, 0, -1);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SoldierList);

void BM_ItemList(benchmark::State& state) {
    if (!LoadData()) return state.SkipWithError("no data");
    armyscenes::PrepareArmy(true);
    for (auto _ : state) {
        workSurface.CopyToView(screenView);
        DrawItemList(screenView);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ItemList);

void BM_StatusPageHover(benchmark::State& state) {
    if (!LoadData()) return state.SkipWithError("no data");
    armyscenes::PrepareStatusHover();
    for (auto _ : state) {
        DrawStatusPageHover(screenView, true, true);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StatusPageHover);

void BM_SquadEditorDrag(benchmark::State& state) {
    if (!LoadData()) return state.SkipWithError("no data");
    if (!armyscenes::PrepareSquadDrag()) return state.SkipWithError("no squads");
    for (auto _ : state) {
        DrawSquadEditScreen(screenView, true, true);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
    armyscenes::EndSquadDrag();
}
BENCHMARK(BM_SquadEditorDrag);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter({{"BM_SoldierList", "BM_ScreenCopy"},
                            {"BM_ItemList", "BM_ScreenCopy"},
                            {"BM_StatusPageHover", "BM_ScreenCopy"},
                            {"BM_SquadEditorDrag", "BM_ScreenCopy"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
