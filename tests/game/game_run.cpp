/*
 * Runs the built game as a child process inside throwaway folders and reads what it leaves.
 * RunFolder copies the executable and the data folder into a new temporary folder. Run starts a
 * child through Spawn with standard error sent to an ErrorFile, then polls it until it ends or its
 * time runs out; RunHeadless adds the script, passed through MG3_SCRIPT. The rest reads
 * screenshots as BMP or PPM pixels and rebuilds an archive with one entry replaced.
 */
#include "game_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tools/mkdata/le7_writer.h"

namespace gamerun {

std::string BuiltDataFolder() {
    return MG_BINARY_DIR "/dt";
}

std::string BuiltExecutable() {
    return MG_BINARY_DIR "/morvelgrisk3";
}

RunFolder::RunFolder() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/mg_run_XXXXXX";
    path_ = ::mkdtemp(pattern);
    fs::copy_file(BuiltExecutable(), Exe());
    fs::create_directories(path_ + "/dt");
    for (const auto& f : fs::directory_iterator(BuiltDataFolder()))
        fs::copy_file(f.path(), path_ + "/dt/" + f.path().filename().string());
}

RunFolder::~RunFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
}

std::vector<std::string> RunFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(path_))
        names.push_back(f.path().filename().string());
    return names;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const SpawnOptions& options) {
    if (argv.empty()) return -1;
    // Everything the child needs is made before the fork: a child of a program with threads may
    // only call what is safe after a fork.
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& extra : env)
            replaced = replaced || extra.compare(0, name.size() + 1, name + "=") == 0;
        for (const std::string& dropped : options.unset)
            replaced = replaced || dropped == name;
        if (!replaced) entries.push_back(entry);
    }
    entries.insert(entries.end(), env.begin(), env.end());
    std::vector<char*> envp, args;
    // envp and args point into entries and argCopy, which live until the function returns; the
    // child receives them through execvpe.
    for (std::string& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (std::string& a : argCopy)
        args.push_back(a.data());
    args.push_back(nullptr);

    // Taken before the fork so the child can tell whether it was already orphaned when it asked
    // for the death signal.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (options.dieWithParent) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127); // the parent ended before the request
        }
        if (options.ownGroup) ::setpgid(0, 0);
        // The error file is opened close-on-exec, but the copy that dup2 makes on descriptor 2 is
        // not, so only that copy survives the exec.
        if (options.stderrFd >= 0) ::dup2(options.stderrFd, 2);
        if (options.quietStdout) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, 1);
                if (null != 1) ::close(null);
            }
        }
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    // Set on both sides, so the group exists whichever runs first.
    if (pid > 0 && options.ownGroup) ::setpgid(pid, pid);
    // -1 also when fork fails; 127 is the child's exit status when exec fails.
    return pid;
}

void EndProcessGroup(pid_t pid) {
    // A negative pid signals the whole group, so this needs a child started with ownGroup.
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    // 100 polls 20 ms apart give the two seconds of grace before SIGKILL.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

ErrorFile::ErrorFile() {
    char pattern[] = "/tmp/mg_run_err_XXXXXX";
    fd_ = ::mkostemp(pattern, O_CLOEXEC); // only the child's standard error keeps it open
    // path_ stays empty when no file was made; the destructor acts only when fd_ is valid.
    if (fd_ >= 0) path_ = pattern;
}

ErrorFile::~ErrorFile() {
    if (fd_ < 0) return;
    ::close(fd_);
    ::unlink(path_.c_str());
}

std::string ErrorFile::Read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutSeconds) {
    RunResult result;
    const ErrorFile errors;
    if (errors.fd() < 0) return result;
    SpawnOptions options;
    options.stderrFd = errors.fd();
    options.quietStdout = true;
    const pid_t pid = Spawn(argv, env, options);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool done = false;
    // When Spawn returned -1 the loop does not run, done stays false and the result reports no
    // exit.
    while (pid > 0 && !done) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            done = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // A child killed at the deadline is reaped but still reported as not exited.
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (done && WIFEXITED(status)) {
        result.exited = true;
        result.status = WEXITSTATUS(status);
    }
    // Read only after the child has ended or been killed, so the file holds everything the child
    // wrote.
    result.err = errors.Read();
    return result;
}

RunResult RunHeadless(const RunFolder& folder, const std::string& script, int timeoutSeconds) {
    // The script sits beside the run folder, not in it, so Entries never lists it; it is unlinked
    // after the run.
    const std::string scriptPath = folder.path() + ".script";
    // The temporary stream is flushed and closed at the end of this statement, before the game
    // starts.
    std::ofstream(scriptPath) << script;
    RunResult r = Run({folder.Exe()}, {"MG3_SCRIPT=" + scriptPath}, timeoutSeconds);
    ::unlink(scriptPath.c_str());
    return r;
}

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // Little-endian. The top byte is widened before the shift so it never lands in an int's sign
    // bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

Picture ReadBmp(const std::string& path) {
    Picture p;
    const std::vector<uint8_t> b = ReadAll(path);
    // 54 bytes cover the 14-byte file header and the 40-byte info header read below.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return p;
    const uint32_t offset = U32(b, 10);
    const int32_t w = static_cast<int32_t>(U32(b, 18));
    const int32_t h = static_cast<int32_t>(U32(b, 22));
    const int bits = b[28] | (b[29] << 8);
    if (bits != 24 || w <= 0 || h == 0) return p;
    const int height = h < 0 ? -h : h;
    // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
    // Rejects files too short for every row the header claims.
    if (offset + stride * height > b.size()) return p;
    p.width = w;
    p.height = height;
    p.pixels.resize(static_cast<size_t>(w) * height);
    for (int y = 0; y < height; ++y) {
        const int row = h > 0 ? height - 1 - y : y; // bottom-up unless the height is negative
        const uint8_t* src = b.data() + offset + stride * row;
        // BMP stores each pixel as blue, green, red.
        for (int x = 0; x < w; ++x)
            p.pixels[static_cast<size_t>(y) * w + x] = Rgb{src[x * 3 + 2], src[x * 3 + 1], src[x * 3]};
    }
    return p;
}

Picture ReadPpm(const std::string& path) {
    Picture p;
    const std::vector<uint8_t> b = ReadAll(path);
    size_t at = 0;
    // Each call skips comments and whitespace and returns the next run of non-space bytes, leaving
    // `at` on the whitespace that ended it.
    auto token = [&]() {
        std::string t;
        while (at < b.size()) {
            if (b[at] == '#') {
                while (at < b.size() && b[at] != '\n')
                    ++at;
            } else if (std::isspace(b[at])) {
                if (!t.empty()) break;
                ++at;
            } else {
                t += static_cast<char>(b[at++]);
            }
        }
        return t;
    };
    if (token() != "P6") return p;
    const int w = std::atoi(token().c_str());
    const int h = std::atoi(token().c_str());
    const int max = std::atoi(token().c_str());
    ++at; // the one space after the header
    // One byte a sample up to 255, two (most significant first) above; scaled to 0..255.
    const size_t bytes = max > 255 ? 2 : 1;
    if (w <= 0 || h <= 0 || max <= 0 || max > 65535 || at + static_cast<size_t>(w) * h * 3 * bytes > b.size())
        return p;
    auto sample = [&](size_t i) {
        const int v = bytes == 2 ? (b[at + i * 2] << 8) | b[at + i * 2 + 1] : b[at + i];
        // Rounded to nearest: with max 1000, a sample of 500 gives (127500 + 500) / 1000 = 128.
        return (v * 255 + max / 2) / max;
    };
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = Rgb{sample(i * 3), sample(i * 3 + 1), sample(i * 3 + 2)};
    return p;
}

Rgb Expand15(uint16_t c) {
    // Copying the top bits into the low ones maps 31 to 255 and 0 to 0; 16 gives 128 | 4 = 132.
    auto widen = [](int v) { return (v << 3) | (v >> 2); };
    return Rgb{widen((c >> 10) & 31), widen((c >> 5) & 31), widen(c & 31)};
}

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

bool RewriteEntry(const std::string& sourceArchive, const std::string& entryPath, const std::string& bytes,
                  const std::string& targetArchive) {
    char pattern[] = "/tmp/mg_repack_XXXXXX";
    const std::string work = ::mkdtemp(pattern);
    std::string error;
    bool ok = UnpackArchive(sourceArchive, work, &error) == 0;
    std::string top, name = entryPath;
    // The part before the first backslash is the folder inside the unpacked archive: a\b.bin gives
    // top a and name b.bin. With no backslash the top is empty, and the work folder itself is
    // packed.
    const size_t slash = entryPath.find('\\');
    if (slash != std::string::npos) {
        top = entryPath.substr(0, slash);
        name = entryPath.substr(slash + 1);
    }
    // A failed unpack or a missing folder skips both the write and the pack.
    ok = ok && fs::is_directory(work + "/" + top);
    if (ok) {
        std::ofstream(work + "/" + top + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
        ok = PackFolder(work + "/" + top, targetArchive, Le7PackOptions{}, &error) == 0;
    }
    std::error_code ec;
    // The work folder is removed whatever the outcome.
    fs::remove_all(work, ec);
    return ok;
}

} // namespace gamerun
