// Sound loading reads archives from a worker while the main thread uses the shared open
// archive: the readers must not share a file position, and the directory cache is shared.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/le7_archive.h"
#include "engine/data/lzss.h"
#include "tools/mkdata/le7_writer.h"

namespace {

// Fills `n` bytes with (i * 7 + seed * 13) % 251, so every byte is below 251 and each seed gives
// its own content; for seed 1 the bytes start 13, 20, 27. Reads are checked against a fresh call
// with the same arguments.
std::vector<uint8_t> Pattern(int seed, size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = static_cast<uint8_t>((i * 7 + static_cast<size_t>(seed) * 13) % 251);
    return b;
}

TEST(ArchiveThreads, WorkersReadWhileTheMainThreadUsesTheSharedArchive) {
    // mkdtemp fills in the six X's inside this array itself, which is why the name is a writable
    // char array and not a string literal.
    char name[] = "/tmp/mg_arch_thr_XXXXXX";
    const std::string dir = ::mkdtemp(name);
    Le7PackFolder data{"DATA", {}, {}};
    Le7PackFolder data2{"DATA2", {}, {}};
    // Sixteen entries per folder, each with its own length: f0 to f15 run 3000 to 4500 bytes, s0
    // to s15 run 5000 to 5750. A read that returned another entry's bytes or length fails the
    // compare.
    for (int i = 0; i < 16; i++) {
        data.files.push_back({"f" + std::to_string(i), Pattern(i, 3000 + 100 * i)});
        data2.files.push_back({"s" + std::to_string(i), Pattern(100 + i, 5000 + 50 * i)});
    }
    for (auto* t : {&data, &data2}) {
        std::vector<uint8_t> image;
        // Each folder is packed into an image in memory and written to the temporary folder as
        // DATA.LE7 and DATA2.LE7.
        ASSERT_EQ(BuildLe7(*t, Le7PackOptions{true}, image, nullptr), 0);
        std::FILE* f = std::fopen((dir + "/" + t->name + ".LE7").c_str(), "wb");
        ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), f), image.size());
        std::fclose(f);
    }
    // The archive layer is pointed at the temporary folder, and any cached directory from an
    // earlier test is dropped before the threads start.
    SetArchiveFolder(dir);
    ClearArchiveCache();

    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; w++) {
        // Worker w starts at entry w, so in any round the three workers ask for different entries
        // of DATA2. A failed load or any differing byte adds one to the atomic count, which is
        // only checked after the join.
        workers.emplace_back([&failures, w] {
            for (int round = 0; round < 20; round++) {
                const int i = (round + w) % 16;
                CBuffer out;
                const std::string path = "DATA2\\s" + std::to_string(i);
                if (LoadArchiveFileFrom(kArchiveData2, path.c_str(), out, false) != 0 ||
                    std::vector<uint8_t>(out.data, out.data + out.size) != Pattern(100 + i, 5000 + 50 * i))
                    failures++;
            }
        });
    }
    // Meanwhile the main thread opens DATA every round and reads an entry by path. On rounds 4, 9,
    // 14 and so on it closes the archive and clears the cache, so the workers' reads also overlap
    // cache clears.
    for (int round = 0; round < 40; round++) {
        ASSERT_EQ(OpenArchive(kArchiveData, true), 0);
        const int i = round % 16;
        CBuffer out;
        const std::string path = "DATA\\f" + std::to_string(i);
        ASSERT_EQ(ReadArchiveEntryByPath(path.c_str(), out), 0);
        EXPECT_EQ(std::vector<uint8_t>(out.data, out.data + out.size), Pattern(i, 3000 + 100 * i));
        if (round % 5 == 4) {
            CloseArchive();
            ClearArchiveCache();
        }
    }
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    CloseArchive();
    // The folder setting goes back to "dt" and the temporary files are deleted.
    SetArchiveFolder("dt");
    std::filesystem::remove_all(dir);
}

// Each input is compressed on the main thread first, into a buffer sized by LzssBound and then cut
// to the returned length. Four threads then each expand only their own packed input 50 times into
// their own output, so a mismatch can only come from state the expander shares between threads.
TEST(ArchiveThreads, ExpandersOnSeveralThreadsDoNotShareTheRing) {
    std::vector<std::vector<uint8_t>> inputs, packed;
    for (int i = 0; i < 4; i++) {
        inputs.push_back(Pattern(i, 20000));
        std::vector<uint8_t> p(LzssBound(20000));
        p.resize(static_cast<size_t>(CompressLzss(inputs[i].data(), 20000, p.data(), p.size())));
        packed.push_back(std::move(p));
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            std::vector<uint8_t> out(20000);
            for (int k = 0; k < 50; k++)
                if (ExpandLzss(packed[t].data(), packed[t].size(), out.data(), out.size()) != 20000 ||
                    out != inputs[t])
                    failures++;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
