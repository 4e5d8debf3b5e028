// Terrain speed against a plain copy of the 1,036,800-byte screen image in the same run:
// - generating a full 2080 x 2080 area (it must hide behind the stage intro: well under 300 ms);
// - drawing the whole field window as one band on one thread, and as three bands with the two
//   workers beside the main thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "army/terrain/terrain.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"

namespace {

// A generated area coloured by height, with its cliff faces and a light map, and the camera on
// the player's start.
struct Scene {
    CTerrain t;
    std::vector<uint16_t> cliff = std::vector<uint16_t>(1024);
    std::vector<uint16_t> tables =
        std::vector<uint16_t>(static_cast<size_t>(kLightLevels) * kColourTableSize);
    TerrainPalette palette;
    int cameraX = 0, cameraY = 0;

    Scene() {
        BuildTrigTables();
        t.Create(2080, 2080);
        t.minHeight = -100;
        RandState state;
        SeedRand(state, 17);
        TerrainRng rng(state);
        t.Generate(2, false, rng);
        auto maps = t.WriteMaps();
        int16_t* const heights = maps.Heights();
        uint16_t* const colours = maps.Colours();
        // Every negative height is first set to minHeight, then each downward step from land into
        // negative height becomes -1, -2, ... for up to 100 cells; for example, height 5 at y = 10
        // above negatives turns y = 11, 12 and 13 into -1, -2 and -3.
        for (int i = 0; i < t.cellCount; ++i)
            if (heights[i] < 0) heights[i] = t.minHeight;
        for (int x = 0; x < t.width; ++x)
            for (int y = 0; y + 1 < t.height; ++y)
                if (t.HeightAt(x, y) >= 0 && t.HeightAt(x, y + 1) < 0)
                    for (int k = 1; k <= 100 && y + k < t.height && t.HeightAt(x, y + k) < 0; ++k)
                        heights[(y + k) * t.width + x] = static_cast<int16_t>(-k);
        // Colour mixes height and cell index, kept to 15 bits; height 0 at i = 5 gives 5.
        for (int i = 0; i < t.cellCount; ++i)
            colours[i] = static_cast<uint16_t>((heights[i] * 97 + i) & 0x7fff);
        t.lightMap.Resize(572, 488);
        for (int y = 0; y < 488; ++y)
            for (int x = 0; x < 572; ++x)
                t.lightMap.Set(x, y, static_cast<uint8_t>(((x / 40) + (y / 40)) % 7));
        for (int e = 0; e < 1024; ++e)
            cliff[static_cast<size_t>(e)] = static_cast<uint16_t>(0x2000 + e);
        for (size_t i = 0; i < tables.size(); ++i)
            tables[i] = static_cast<uint16_t>((i * 3) & 0x7fff);
        palette.cliffColours = cliff.data();
        // Views the flat vector as rows of kColourTableSize, so lightTables[level][colour] indexes
        // it.
        palette.lightTables = reinterpret_cast<const uint16_t(*)[kColourTableSize]>(tables.data());
        // The start point is scaled by 48, offset by 8 and shifted 286 left and 196 up, then
        // clamped so the 572 by 392 window stays inside the 2080-pixel area; a point at x = 3
        // gives -134, clamped to 0.
        cameraX = std::clamp(48 * t.grid.points[0].x + 8 - 286, 0, 2080 - 572);
        cameraY = std::clamp(48 * t.grid.points[0].y + 8 - 196, 0, 2080 - 392);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ScreenCopy(benchmark::State& state) {
    // Copies between two private vectors, leaving the screen image untouched.
    std::vector<uint16_t> source(kScreenWidth * kScreenHeight, 0x1234), target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * 2);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenCopy);

void BM_GenerateArea(benchmark::State& state) {
    CTerrain t;
    t.Create(2080, 2080);
    t.minHeight = -100;
    // seed is incremented before Generate reads it, so the first iteration seeds with 1 and passes
    // 2 % 6 = 2; later iterations cycle that argument through 0..5 on fresh terrain.
    uint32_t seed = 1;
    for (auto _ : state) {
        RandState s;
        SeedRand(s, seed++);
        TerrainRng rng(s);
        t.Generate(static_cast<int>(seed % 6), false, rng);
        benchmark::DoNotOptimize(t.Heights());
    }
}
// Each run lasts at least 2 s in total, so a few long generations still give a stable average.
BENCHMARK(BM_GenerateArea)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DrawBandWindow(benchmark::State& state) {
    Scene& scene = TheScene();
    // DrawBand(0, ...) draws this whole field-window rectangle on the calling thread.
    const SurfaceView band{nullptr, kFieldViewX, kFieldViewY, kFieldViewWidth, kFieldViewHeight, 0};
    for (auto _ : state) {
        scene.t.DrawBand(0, screenView, band, scene.cameraX, scene.cameraY, scene.palette);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawBandWindow);

void BM_DrawFieldBands(benchmark::State& state) {
    Scene& scene = TheScene();
    // Workers start before the timed loop and stop after it, so thread start-up is never timed;
    // real time is used because CPU time counts only the main thread.
    scene.t.StartWorkers();
    for (auto _ : state) {
        // Each frame's DrawFieldBands result is passed to MoveSplit, so the band split can shift
        // from one iteration to the next; the final splitLine is shown as a counter.
        scene.t.MoveSplit(scene.t.DrawFieldBands(screenView, scene.cameraX, scene.cameraY, scene.palette));
        benchmark::ClobberMemory();
    }
    scene.t.StopWorkers();
    state.counters["split"] = scene.t.splitLine;
}
BENCHMARK(BM_DrawFieldBands)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times[r.benchmark_name().substr(0, r.benchmark_name().find('/'))] =
                    r.GetAdjustedRealTime() * Scale(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* name : {"BM_GenerateArea", "BM_DrawBandWindow", "BM_DrawFieldBands"}) {
            auto base = times.find("BM_ScreenCopy"), it = times.find(name);
            // A ratio is printed only when both runs were recorded and the baseline is positive;
            // skipped or failed runs print none.
            if (base != times.end() && it != times.end() && base->second > 0)
                std::printf("ratio %s / BM_ScreenCopy = %.2f\n", name, it->second / base->second);
        }
    }

  private:
    // Converts to nanoseconds so millisecond runs compare with nanosecond ones: 150 ms becomes
    // 1.5e8.
    static double Scale(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kSecond:
            return 1e9;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        default:
            return 1;
        }
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TheScene(); // generate and colour the scene before timing starts
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
