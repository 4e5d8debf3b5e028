// Data layer speed, each measured beside a baseline in the same run:
// - ExpandLzss of a game-state-sized block against a plain copy of the same output size;
// - FindArchiveEntry over a directory of a few thousand entries against a hash-map look-up of
//   the same upper-cased paths.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "engine/data/le7_archive.h"
#include "engine/data/lzss.h"
#include "engine/data/sjis.h"
#include "tools/mkdata/le7_writer.h"

namespace {

// Both the buffer that ExpandLzss fills and its bytes-processed count use this raw size, so its
// MB/s compare directly with the copy baseline of the same length.
constexpr size_t kStateSize = 152712;

// Something like a game state: records with small numbers, names and zero gaps.
std::vector<uint8_t> StateLike() {
    // The fixed seed makes every call return identical bytes, so the copy baseline, the compressor
    // and the packed block behind ExpandLzss all work on the same input.
    std::mt19937 gen(1);
    std::vector<uint8_t> b(kStateSize, 0);
    for (size_t i = 0; i < b.size(); i++) {
        // Each 220-byte record has 24 capital letters, then 96 bytes that are mostly 0 to 3 with
        // about one in eight a full random byte, then 100 bytes left at zero.
        const size_t field = i % 220;
        if (field < 24)
            b[i] = static_cast<uint8_t>('A' + gen() % 26);
        else if (field < 120)
            b[i] = static_cast<uint8_t>(gen() % 8 == 0 ? gen() : gen() % 4);
    }
    return b;
}

const std::vector<uint8_t>& Packed() {
    // The block is compressed once, on the first call, and kept, so compression never falls inside
    // the ExpandLzss timing.
    static const std::vector<uint8_t> packed = [] {
        const std::vector<uint8_t> raw = StateLike();
        std::vector<uint8_t> p(LzssBound(raw.size()));
        // The buffer is sized to LzssBound, then cut to the length CompressLzss returns, so
        // ExpandLzss is handed exactly the packed bytes.
        p.resize(static_cast<size_t>(CompressLzss(raw.data(), raw.size(), p.data(), p.size())));
        return p;
    }();
    return packed;
}

void BM_CopyStateBaseline(benchmark::State& state) {
    const std::vector<uint8_t> raw = StateLike();
    std::vector<uint8_t> out(raw.size());
    for (auto _ : state) {
        std::memcpy(out.data(), raw.data(), raw.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_CopyStateBaseline);

void BM_ExpandLzss(benchmark::State& state) {
    const std::vector<uint8_t>& packed = Packed();
    std::vector<uint8_t> out(kStateSize);
    for (auto _ : state) {
        // Passing the return value through DoNotOptimize keeps the expansion from being dropped as
        // unused work.
        benchmark::DoNotOptimize(ExpandLzss(packed.data(), packed.size(), out.data(), out.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kStateSize));
}
BENCHMARK(BM_ExpandLzss);

void BM_CompressLzss(benchmark::State& state) {
    const std::vector<uint8_t> raw = StateLike();
    std::vector<uint8_t> out(LzssBound(raw.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(CompressLzss(raw.data(), raw.size(), out.data(), out.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_CompressLzss);

// An archive of 4000 entries: 20 folders of 200 files each.
struct Directory {
    Le7Reader reader;
    std::vector<std::string> paths;
    std::string file;

    Directory() {
        Le7PackFolder top{"DATA", {}, {}};
        for (int f = 0; f < 20; f++) {
            Le7PackFolder sub{"folder" + std::to_string(f), {}, {}};
            for (int i = 0; i < 200; i++) {
                // Stored names are lower case under "folder…", while the look-up paths spell the
                // same names with other cases and a "data\\" prefix, so look-ups only hit if
                // matching ignores ASCII case.
                sub.files.push_back({"entry_" + std::to_string(i) + ".v12", {1}});
                paths.push_back("data\\Folder" + std::to_string(f) + "\\ENTRY_" + std::to_string(i) + ".v12");
            }
            top.folders.push_back(std::move(sub));
        }
        std::vector<uint8_t> image;
        BuildLe7(top, {}, image, nullptr);
        // mkstemp rewrites the XXXXXX in place, so `name` holds the real path that is opened and
        // later removed.
        char name[] = "/tmp/mg_bench_XXXXXX";
        const int fd = mkstemp(name);
        file = name;
        if (fd >= 0) {
            // After a short write the path is cleared, so reader.Open is given an empty name
            // instead of a partial archive.
            if (write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size())) file.clear();
            close(fd);
        }
        reader.Open(file);
        // The fixed-seed shuffle makes look-ups repeatable but not in directory order.
        std::shuffle(paths.begin(), paths.end(), std::mt19937(2));
    }
    ~Directory() { std::remove(file.c_str()); }
};

void BM_FindArchiveEntry(benchmark::State& state) {
    Directory dir;
    size_t i = 0;
    for (auto _ : state) {
        // The index wraps, so the benchmark cycles through all 4000 paths in shuffled order.
        benchmark::DoNotOptimize(dir.reader.Find(dir.paths[i]));
        i = (i + 1) % dir.paths.size();
    }
}
BENCHMARK(BM_FindArchiveEntry);

void BM_HashLookupBaseline(benchmark::State& state) {
    Directory dir;
    std::unordered_map<std::string, int> map;
    // Map keys are upper-cased once, and each maps to its index in `paths`.
    for (size_t k = 0; k < dir.paths.size(); k++) {
        std::string p = dir.paths[k];
        ToUpperAsciiSjis(p.data());
        map[p] = static_cast<int>(k);
    }
    size_t i = 0;
    for (auto _ : state) {
        std::string p = dir.paths[i]; // the look-up upper-cases a copy, as the walk does
        ToUpperAsciiSjis(p.data());
        benchmark::DoNotOptimize(map.find(p));
        i = (i + 1) % dir.paths.size();
    }
}
BENCHMARK(BM_HashLookupBaseline);

} // namespace
