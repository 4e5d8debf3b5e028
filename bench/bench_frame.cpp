// The cost of ending a frame (EndFrame with its present on the headless backend) against a
// plain copy of the 1,036,800-byte screen image, measured in the same run. The ratio of the
// two times is what matters; presenting copies the image as it is, without converting pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/input.h"
#include "engine/platform/headless.h"
#include "engine/platform/platform.h"
#include "engine/app/runtime.h"

namespace {

void FillScreen() {
    for (size_t i = 0; i < kScreenWidth * kScreenHeight; ++i)
        screenPixels[i] = uint16_t((i * 2654435761u) >> 17);
}

// Baseline: one plain copy of the screen image.
void BM_PlainImageCopy(benchmark::State& state) {
    FillScreen();
    std::vector<uint16_t> target(kScreenWidth * kScreenHeight);
    for (auto _ : state) {
        std::memcpy(target.data(), screenPixels, sizeof screenPixels);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof screenPixels));
}
BENCHMARK(BM_PlainImageCopy);

// EndFrame: cursor plan, present (copy and hash of the image), F8 check, pump, clocks, input.
void BM_EndFrameWithPresent(benchmark::State& state) {
    HeadlessReset();
    RegisterScreenImage(screenPixels);
    InitKit();
    FillScreen();
    framePeriodUs = 0; // no pacing: measure the work, not the wait
    displayFlags = kDisplayPresents;
    ResetInputState(inputState);
    for (auto _ : state) {
        if (EndFrame(1) != 0) state.SkipWithError("the window closed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof screenPixels));
    EndKit();
}
BENCHMARK(BM_EndFrameWithPresent);

} // namespace
