// File objects over POSIX descriptors. Paths may use the game's '\' separators; they are
// turned into '/' on open.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Open modes, named after what they do.
enum CFileMode : int {
    kFileWrite = 1,        // write, create when missing, keep the contents
    kFileRead = 2,         // read an existing file
    kFileReadWrite = 3,    // read and write, create when missing, keep the contents
    kFileCreate = 4,       // write, truncate or create
    kFileTemporary = 5,    // read and write, truncate or create (scratch files)
    kFileWriteThrough = 6, // write, create when missing, each write reaches the disk
};

class CFile {
  public:
    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;
    ~CFile() { Close(); }

    // Closes whatever was open, then opens `name` by mode; `readOnly` opens for reading whatever
    // the mode says (the archive reader's way). Anything but a plain file (a folder, a FIFO, a
    // device) is refused without blocking. 0 / -1, also kept as LastResult().
    int Open(const char* name, int mode, bool readOnly = false);
    // Reads exactly `bytes` bytes: 0, or -1 on an error or a short read (BytesTransferred()
    // tells how many arrived).
    int Read(void* buffer, size_t bytes);
    // Writes all `bytes` bytes: 0 / -1.
    int Write(const void* buffer, size_t bytes);
    // Moves to an absolute position and returns it; -1 on failure.
    int64_t Seek(int64_t offset);
    // Current position; -1 when closed.
    int64_t Tell() const;
    // Size of the open file; 0 when closed or unknown.
    int64_t Size() const;
    // Flushes written data to the disk: 0 / -1.
    int Sync();
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    int LastResult() const { return lastResult_; }
    size_t BytesTransferred() const { return transferred_; }
    int Descriptor() const { return fd_; }

  private:
    int16_t lastResult_ = 0;
    int fd_ = -1;
    size_t transferred_ = 0;
};

// The game's path with '\' turned into '/'.
std::string ToNativePath(const char* path);

// Writes a whole file through a temporary name in the same folder and renames it over `path`,
// so an interrupted or failed write never leaves a half-written file: 0 / -1 (`error` says why).
int WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error = nullptr);

// Reads a whole file (up to `limit` bytes; larger files fail): 0 / -1.
int ReadWholeFile(const std::string& path, std::string& out, size_t limit = 1u << 30);

// Search folder of the platoon files ("<exe>/pla"), set by the arena screens.
extern std::string platoonFolder;

// Enumerates the files of a folder whose names match a pattern with '*' and '?', ignoring the
// case of ASCII letters (so "*.pla1" also finds "A.PLA1"). Names beginning with '.' are skipped;
// matches come in byte order of their names.
class CFileFind {
  public:
    // Starts a search in `folder` (platoonFolder when null). The pattern may begin with its
    // own separator, as the game's patterns do. 0 / -1 when nothing matches.
    int FindFirst(const char* pattern, const char* folder = nullptr);
    // Steps to the next match: 0 / -1 at the end.
    int FindNext();
    void Close();

    bool IsOpen() const { return open_; }
    // The current match's name; empty when no search is open.
    const std::string& Name() const;

  private:
    bool open_ = false;
    size_t index_ = 0;
    std::vector<std::string> names_;
};

// Case-insensitive (ASCII) wildcard match of a whole name.
bool MatchFilePattern(const char* pattern, const char* name);
