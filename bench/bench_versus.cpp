// The battle field's speed: whole headless versus battles tick by tick. The field runs one tick a
// frame at 31 frames a second, so 5,000 ticks a second is about 160 times real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "army/field/field_tick.h"
#include "tests/army/field/versus_field.h"

namespace {

double lastTicksPerSecond = 0.0;

// Two full platoons a side fighting until one side is gone (or 3,000 ticks).
void BM_VersusTicks(benchmark::State& state) {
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
            RunFieldTickSteps();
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("field ticks per second = %.0f\n", lastTicksPerSecond);
    return 0;
}
