// Start-up and data-set build times.
//
// BM_StartUpToFirstTitleFrame runs the game headless, from process start to the first present
// of the scene cycle (the script ends there, which closes the window), against
// BM_SpawnBaseline, the start and end of a process that does nothing. BM_BuildDataSet makes
// the whole placeholder data set in memory against BM_CopyDataSetBaseline, a plain copy of the
// same number of bytes. Compare each with its baseline from the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tools/mkdata/dataset.h"

namespace fs = std::filesystem;

namespace {

// The build folder: the bench programs sit in its "bench" folder.
std::string BuildFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path().string();
}

// A folder with a copy of the game and its data, so runs leave the build folder alone; removed
// when the program ends.
struct BenchFolder {
    std::string path;
    BenchFolder() {
        char pattern[] = "/tmp/mg_bench_startup_XXXXXX";
        path = ::mkdtemp(pattern);
        fs::copy_file(BuildFolder() + "/morvelgrisk3", path + "/morvelgrisk3");
        fs::create_directory_symlink(BuildFolder() + "/dt", path + "/dt");
        std::ofstream(path + "/script") << "@0 answer no\n";
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

const std::string& RunFolder() {
    static const BenchFolder folder;
    return folder.path;
}

int RunProcess(const char* path, const char* scriptEnv) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (scriptEnv) ::putenv(const_cast<char*>(scriptEnv));
        std::freopen("/dev/null", "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        ::execl(path, path, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_SpawnBaseline(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(RunProcess("/bin/true", nullptr));
}
BENCHMARK(BM_SpawnBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartUpToFirstTitleFrame(benchmark::State& state) {
    const std::string exe = RunFolder() + "/morvelgrisk3";
    static std::string env; // putenv keeps the pointer
    env = "MG_SCRIPT=" + RunFolder() + "/script";
    for (auto _ : state) {
        const int status = RunProcess(exe.c_str(), env.c_str());
        if (status != 0) state.SkipWithError("the game did not start cleanly");
    }
}
BENCHMARK(BM_StartUpToFirstTitleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyDataSetBaseline(benchmark::State& state) {
    size_t total = 0;
    for (const auto& f : fs::directory_iterator(BuildFolder() + "/dt"))
        total += fs::file_size(f.path());
    std::vector<uint8_t> from(total, 1), to(total);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), total);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}
BENCHMARK(BM_CopyDataSetBaseline)->Unit(benchmark::kMillisecond);

void BM_BuildDataSet(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<DatasetArchiveImage> images;
        std::string error;
        if (!BuildDatasetArchives(images, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(images.data());
    }
}
BENCHMARK(BM_BuildDataSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
