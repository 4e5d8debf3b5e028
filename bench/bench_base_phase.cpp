// The base phase's frame (the scene copied from its HUD picture, the panel tab counters and back
// strip, the soldier list with six rows, and the cursors) against a plain copy of the
// 1,036,800-byte screen image, measured in the same run on the data set the build made.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "army/army_setup.h"
#include "army/field/battle.h"
#include "army/game_state.h"
#include "army/new_game.h"
#include "army/unit_rules.h"
#include "bench/ratio_reporter.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/system_data.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_lines.h"
#include "engine/platform/audio.h"
#include "engine/platform/headless.h"
#include "engine/platform/platform.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/sheet_archive.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kPixels = size_t(kScreenWidth) * kScreenHeight;

std::string DataFolder() {
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "dt").string();
}

// The step that failed, for the benchmark's error.
const char* failedStep = "";

// The pictures and fonts of the game, a new campaign of two heroes and four soldiers, and the
// soldiers tab open. false when the data set cannot be read.
bool PrepareBasePhaseSteps() {
    HeadlessReset();
    RegisterScreenImage(screenPixels);
    InitKit();
    OpenAudio(AudioBackend::Headless);
    ResetSoundSlots();
    InstallSystemData();
    InstallArmyHooks();
    gameLoopHooks.sceneMode = [] { return int32_t(kSceneBasePhase); };
    SetArchiveFolder(DataFolder());
    failedStep = "system data";
    if (systemText.LoadLines("DATA\\sys.txt", kArchiveData) != 0 || LoadSystemData() != 0) return false;
    ClearRenderStartupSteps();
    failedStep = "colour tables";
    if (InitRenderTablesWithFonts() != 0) return false;
    failedStep = "scene pictures";
    if (OpenArchive(kArchiveData, false) != 0) return false;
    const bool sheets = LoadV12FromArchive(mainImage, "DATA\\main.v12", kArchiveData) == 0 &&
                        LoadV12FromArchive(sysEffImage, "DATA\\sys_eff.v12", kArchiveData) == 0;
    CloseArchive();
    if (!sheets || LoadCommonPictures() != 0 || LoadBaseMapData() != 0) return false;
    failedStep = "lists";
    if (ReserveBattleLists() != 0) return false;
    if (!workSurface.pixels && workSurface.Alloc(kScreenWidth, kScreenHeight) != 0) return false;
    failedStep = "new game";
    if (StartNewGame() != 0) return false;
    std::strcpy(gameState.chrTable[1].name, "Alice");
    std::strcpy(gameState.chrTable[2].name, "Bruno");
    failedStep = "soldiers";
    for (int i = 0; i < 4; ++i)
        if (CreateChr(false, 3 + i % 3, 0, 1, false, 0, 0) <= 0) return false;
    gameState.sceneMode = kSceneBasePhase;
    gameState.turnNumber = 1;
    PrepareBaseTurn(1);
    ClearArmyScreenState();
    armyScreenState.subView = 0;
    SwitchArmyTab(kPanelTabSoldiers, 0);
    armyScreenState.panelStep = 9;
    RefreshBasePhaseHud(workSurface, 1);
    failedStep = "six rows";
    return ArmyListRows() == 6;
}

bool PrepareBasePhase() {
    static const bool ready = PrepareBasePhaseSteps();
    return ready;
}

void BM_ScreenCopy(benchmark::State& state) {
    std::vector<uint16_t> scene(kPixels);
    for (size_t i = 0; i < kPixels; ++i)
        scene[i] = uint16_t((i * 2654435761u) >> 17);
    for (auto _ : state) {
        std::memcpy(screenPixels, scene.data(), kPixels * 2);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels * 2));
}
BENCHMARK(BM_ScreenCopy);

// The frame with the list rows (argument 0) and without them (1): the scene, the tab counters
// and the cursors alone.
void BM_BasePhaseFrame(benchmark::State& state) {
    if (!PrepareBasePhase()) {
        state.SkipWithError((std::string("the base phase could not be prepared: ") + failedStep).c_str());
        return;
    }
    const int noList = static_cast<int>(state.range(0));
    for (auto _ : state) {
        DrawBasePhase(screenView, 1, noList, 1);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels * 2));
}
BENCHMARK(BM_BasePhaseFrame)->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(
        {{"BM_BasePhaseFrame/0", "BM_ScreenCopy"}, {"BM_BasePhaseFrame/1", "BM_ScreenCopy"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
