// Cost of building and checking a save against the LZSS work inside it: the
// baselines compress and expand the same state with nothing else around them,
// so the ratios show what the checks, the chain and the state checks add.
#include "army/game_state.h"
#include "army/save_game.h"
#include "engine/data/buffer.h"
#include "engine/data/lzss.h"
#include "engine/platform/headless.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// A campaign-like state: a third of the units and items in use, the rest empty.
void FillState() {
    std::memset(&gameState, 0, sizeof gameState);
    std::mt19937 gen(3);
    gameState.versionMark = kGameStateVersion;
    gameState.playSeconds = 5000;
    gameState.unitCount = 120;
    for (int i = 1; i < 120; ++i) {
        CChr& c = gameState.chrTable[i];
        c.index = uint16_t(i);
        c.type = uint8_t(3 + gen() % 3);
        c.hp = c.maxHp = int16_t(30 + gen() % 50);
        c.atk = int16_t(gen() % 40);
        c.level = uint8_t(1 + gen() % 30);
        std::strcpy(c.name, "Soldier");
    }
    for (int i = 1; i < 300; ++i) {
        CItem& it = gameState.itemTable[i];
        it.kind = uint16_t(1 + gen() % 187);
        it.flags = kItemInUse;
        it.atk = int16_t(gen() % 60);
        std::strcpy(it.name, "Blade");
    }
}

struct Setup {
    Setup() {
        HeadlessReset();
        FillState();
    }
};

void BM_CompressStateBaseline(benchmark::State& st) {
    static Setup setup;
    std::vector<uint8_t> out(LzssBound(kGameStateSize));
    for (auto _ : st)
        benchmark::DoNotOptimize(CompressLzss(&gameState, kGameStateSize, out.data(), out.size()));
}
BENCHMARK(BM_CompressStateBaseline);

void BM_BuildSaveImage(benchmark::State& st) {
    static Setup setup;
    CBuffer image;
    for (auto _ : st)
        benchmark::DoNotOptimize(BuildSaveImage(image));
}
BENCHMARK(BM_BuildSaveImage);

void BM_ExpandStateBaseline(benchmark::State& st) {
    static Setup setup;
    std::vector<uint8_t> packed(LzssBound(kGameStateSize));
    packed.resize(size_t(CompressLzss(&gameState, kGameStateSize, packed.data(), packed.size())));
    auto out = std::make_unique<GameState>();
    for (auto _ : st)
        benchmark::DoNotOptimize(ExpandLzss(packed.data(), packed.size(), out.get(), kGameStateSize));
}
BENCHMARK(BM_ExpandStateBaseline);

void BM_CheckSaveImage(benchmark::State& st) {
    static Setup setup;
    CBuffer image;
    BuildSaveImage(image);
    auto out = std::make_unique<GameState>();
    for (auto _ : st)
        benchmark::DoNotOptimize(CheckSaveImage(image.data, image.size, *out));
}
BENCHMARK(BM_CheckSaveImage);

} // namespace
