// Writing files so that a failed or interrupted write never loses what was there: the bytes go
// to a temporary beside the file ("NAME.tmpXXXXXX"), reach the disk, and the temporary is
// renamed over the old file; the folder is then flushed so the rename itself survives a crash.
// The new file keeps the old file's permission bits (0644 for a new file). Temporaries of the
// same name that an earlier, interrupted write left behind are removed on the first write of
// that name in that folder of each run (the folder is listed once per name and run, not on
// every write); a temporary still being written by someone (it is locked while open) is left.
#pragma once
#include <cstddef>
#include <string>

class CAtomicFile {
  public:
    CAtomicFile() = default;
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;
    CAtomicFile(CAtomicFile&& other) noexcept;
    CAtomicFile& operator=(CAtomicFile&& other) noexcept;
    ~CAtomicFile() { Abandon(); }

    // Starts writing `name` (one path component, taken as it is) inside the open folder
    // `folderFd`, which must stay open until Commit or Abandon. 0 / -1 (`error` says why).
    int Begin(int folderFd, const std::string& name, std::string* error);
    // Appends bytes: 0 / -1.
    int Write(const void* data, size_t size, std::string* error);
    // Flushes and closes the temporary, keeping it unrenamed (for writers that commit several
    // files together). 0 / -1.
    int Finish(std::string* error);
    // Finish when not yet done, then renames the temporary over the file and flushes the
    // folder. 0 / -1; on failure the temporary is removed.
    int Commit(std::string* error);
    // Commit without flushing the folder, for writers that flush it once after many files.
    int Rename(std::string* error);
    // Removes the temporary (nothing when none is pending).
    void Abandon();

    bool Pending() const { return folderFd_ >= 0; }
    const std::string& TemporaryName() const { return temp_; }

  private:
    int folderFd_ = -1;
    int fd_ = -1;
    std::string name_;
    std::string temp_;
};

// Writes a whole file at `path` (a native path) through CAtomicFile. 0 / -1.
int WriteFileAtomically(const char* path, const void* data, size_t size, std::string* error = nullptr);
// The same for `name` inside an open folder. 0 / -1.
int WriteFileAtomicallyAt(int folderFd, const std::string& name, const void* data, size_t size,
                          std::string* error = nullptr);

// Flushes an open folder's entries (renames, creations) to the disk. 0 / -1; a file system that
// cannot flush folders counts as done.
int SyncFolder(int folderFd);
