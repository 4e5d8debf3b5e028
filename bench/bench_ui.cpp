// UI drawing speed as ratios within one run, against a plain copy of the 1,036,800-byte screen
// image: a popup's preparation (the scene restored from a saved screen, two blur passes over the
// whole screen and one shade pass).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/render/render_tables.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/ui/transitions.h"

namespace {

constexpr size_t kPixels = size_t(kScreenWidth) * kScreenHeight;

// A saved scene of varied pixels, standing in for the scene redraw behind a popup.
const std::vector<uint16_t>& SavedScene() {
    static const std::vector<uint16_t> scene = [] {
        std::vector<uint16_t> v(kPixels);
        for (size_t i = 0; i < kPixels; ++i)
            v[i] = uint16_t((i * 2654435761u) >> 17);
        return v;
    }();
    return scene;
}

void BM_ScreenCopy(benchmark::State& state) {
    const auto& scene = SavedScene();
    for (auto _ : state) {
        std::memcpy(screenPixels, scene.data(), kPixels * 2);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels * 2));
}
BENCHMARK(BM_ScreenCopy);

// The scene restored, blurred twice and darkened through shade table 3, as a popup does before
// drawing its window.
void BM_PopupPreparation(benchmark::State& state) {
    const auto& scene = SavedScene();
    BuildShadeTables();
    blurOff = 0;
    for (auto _ : state) {
        std::memcpy(screenPixels, scene.data(), kPixels * 2);
        BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
        ApplyShadeTable(screenView, 3);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels * 2));
}
BENCHMARK(BM_PopupPreparation);

// The blur on its own: two passes over the screen.
void BM_BlurTwoPasses(benchmark::State& state) {
    const auto& scene = SavedScene();
    std::memcpy(screenPixels, scene.data(), kPixels * 2);
    blurOff = 0;
    for (auto _ : state) {
        BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPixels * 2));
}
BENCHMARK(BM_BlurTwoPasses);

// Prints the runs as usual, then each measured time as a multiple of the screen copy's.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto copy = times_.find("BM_ScreenCopy");
        if (copy == times_.end() || copy->second <= 0) return;
        for (const auto& [name, time] : times_)
            if (name != copy->first)
                std::printf("ratio %s / BM_ScreenCopy = %.2f\n", name.c_str(), time / copy->second);
    }

  private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
