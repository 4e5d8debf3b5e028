// Runs the built game as a separate process in a folder of its own: a copy of the executable
// with its dt/ folder beside it, so each run sees exactly the archives the test gives it and
// writes its files (opt.sys, scr_shot.bmp) where the test can look.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace gamerun {

namespace fs = std::filesystem;

// The archives the build made and the built executable.
std::string BuiltDataFolder();
std::string BuiltExecutable();

class RunFolder {
  public:
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string Exe() const { return path_ + "/morvelgrisk3"; }
    std::string Data(const char* archive) const { return path_ + "/dt/" + archive; }
    // Names of the files and folders in the run folder.
    std::vector<std::string> Entries() const;

  private:
    std::string path_;
};

struct RunResult {
    bool exited = false; // ended by itself (not by a signal or the time limit)
    int status = -1;     // exit status when exited
    std::string err;     // standard error
};

// How Spawn starts a child.
struct SpawnOptions {
    int stderrFd = -1;        // its standard error goes here when set
    bool quietStdout = false; // its standard output goes to /dev/null
    bool ownGroup = false;    // it leads a process group of its own (see EndProcessGroup)
    bool dieWithParent = false;     // it is killed when the process that started it ends
    std::vector<std::string> unset; // names of the test's environment variables it does not get
};
// A temporary file that a child's standard error is sent to (SpawnOptions::stderrFd), read back
// once the child has ended; removed with the object.
class ErrorFile {
  public:
    ErrorFile();
    ~ErrorFile();
    ErrorFile(const ErrorFile&) = delete;
    ErrorFile& operator=(const ErrorFile&) = delete;

    int fd() const { return fd_; } // -1 when the file could not be made
    std::string Read() const;

  private:
    std::string path_;
    int fd_ = -1;
};

// Starts argv[0] (a path, or a name looked up on PATH) with the test's environment and the extra
// entries ("NAME=value", replacing any of the same name). The child's pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const SpawnOptions& options = {});
// Ends a child started with its own group, and everything it started: SIGTERM to the group,
// SIGKILL after two seconds; the child is reaped.
void EndProcessGroup(pid_t pid);

// Starts argv[0] as Spawn does, waits at most timeoutSeconds and kills it after that.
RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeoutSeconds);

// Runs the game in the folder headless with the given script text.
RunResult RunHeadless(const RunFolder& folder, const std::string& script, int timeoutSeconds = 120);

struct Rgb {
    int r = 0, g = 0, b = 0;
};
// A 24-bit picture read from a BMP or a binary PPM; empty when the file is not one.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // top row first
    Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Picture ReadBmp(const std::string& path);
Picture ReadPpm(const std::string& path);

// A 15-bit colour as 8-bit channels, each 5-bit value c widened to c << 3 | c >> 2.
Rgb Expand15(uint16_t c);
bool Near(const Rgb& a, const Rgb& b, int tolerance);

// Rewrites one entry of a built archive into a new archive file (by unpacking and packing with
// the data tool). True on success.
bool RewriteEntry(const std::string& sourceArchive, const std::string& entryPath, const std::string& bytes,
                  const std::string& targetArchive);

} // namespace gamerun
