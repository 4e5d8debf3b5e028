// The listing of a folder of platoon files for a file tournament against plainly reading the
// same files whole: 16 valid files among 200 that are not platoon files. Goal: at most 3x.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/platoon_file.h"
#include "army/unit_rules.h"
#include "bench/ratio_reporter.h"
#include "engine/data/buffer.h"
#include "screens/arena/arena_files.h"
#include "screens/arena/arena_state.h"

namespace {

namespace fs = std::filesystem;

// Built once on the first call, so both benchmarks and the cleanup share one folder. The process
// id keeps concurrent runs apart, and a leftover folder of that name is emptied first.
const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path p = fs::temp_directory_path() / ("mg_bench_arena_" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p);
        ResetFormation();
        sideRoots[0] = 1;
        sideRoots[1] = 2;
        // The platoon file is built from the first squad under the player squad parent of a fresh
        // formation.
        const int squad = gameState.plaNodeTable[GetPlayerSquadParent()].children[0];
        for (int k = 0; k < 5; ++k) {
            // Five level-10 soldiers of types 3, 4, 5, 3, 4 with item kind 22.
            const int slot = CreateChr(false, 3 + k % 3, 0, 10, false, 22, 0);
            AttachUnitToNode(squad, &gameState.chrTable[slot]);
        }
        CBuffer image;
        // One image, written 16 times under different names, so every valid file is identical.
        const int size = BuildPlatoonFile(image, "Bench", squad, 0);
        for (int i = 0; i < 16; ++i) {
            std::ofstream out(p / ("valid" + std::to_string(i) + ".pla1"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(image.data), size);
        }
        // Files of the right name that are not platoon files: short ones, and ones of a
        // platoon file's size whose header is wrong.
        std::vector<char> junk(size_t(size), 'j');
        // Even i writes 90 bytes and odd i writes a full platoon-sized file: 100 of each, all
        // filled with 'j'.
        for (int i = 0; i < 200; ++i) {
            std::ofstream out(p / ("junk" + std::to_string(i) + ".pla1"), std::ios::binary);
            out.write(junk.data(), i % 2 ? std::streamsize(junk.size()) : 90);
        }
        return p;
    }();
    return folder;
}

// Uses the error_code overload so a failed removal at exit does not throw. Calling Folder()
// creates the folder if no benchmark did.
struct RemoveFolder {
    ~RemoveFolder() {
        std::error_code ec;
        fs::remove_all(Folder(), ec);
    }
};

void BM_ListPlatoonFiles(benchmark::State& state) {
    SetArenaFolder(Folder().c_str());
    versusState.selection[kSelPickCount] = 1;
    for (auto _ : state) {
        const int n = ListPlatoonFiles("*.pla1");
        // Any count other than 16 marks the run as failed, so a listing that takes junk or drops
        // valid files reports no timing.
        if (n != 16) state.SkipWithError("not 16 files listed");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ListPlatoonFiles)->Unit(benchmark::kMicrosecond);

void BM_ReadFilesPlainly(benchmark::State& state) {
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        size_t total = 0;
        for (const auto& e : fs::directory_iterator(Folder())) {
            std::FILE* f = std::fopen(e.path().c_str(), "rb");
            if (!f) continue;
            // One fread per file, taking at most the buffer's 64 KiB.
            total += std::fread(buffer.data(), 1, buffer.size(), f);
            std::fclose(f);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadFilesPlainly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Declared before the run, so the folder is removed when main returns, after Shutdown.
    RemoveFolder cleanup;
    RatioReporter reporter({{"BM_ListPlatoonFiles", "BM_ReadFilesPlainly"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
