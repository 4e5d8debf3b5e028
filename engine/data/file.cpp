/*
 * Implements CFile over POSIX descriptors, the whole-file helpers, and a folder search with '*'
 * and '?' patterns. CFile::Open maps the program's mode numbers to open flags and goes through
 * OpenRegularFile. Read and Write loop until every byte has moved, retrying on EINTR, and record
 * the outcome in lastResult_ and the byte count in transferred_. CFileFind reads the whole folder
 * at FindFirst and keeps the sorted matching names. FindNext and Name only step through that list,
 * so files created after FindFirst are not seen.
 */
#include "engine/data/file.h"

#include "engine/platform/bmp_file.h"
#include "engine/platform/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::string platoonFolder = "pla";

// Only the separators change; a null path becomes an empty string.
std::string ToNativePath(const char* path) {
    std::string p = path ? path : "";
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

CFile::CFile(CFile&& other) noexcept
    : lastResult_(other.lastResult_), fd_(std::exchange(other.fd_, -1)), transferred_(other.transferred_) {}

CFile& CFile::operator=(CFile&& other) noexcept {
    if (this != &other) {
        Close();
        lastResult_ = other.lastResult_;
        fd_ = std::exchange(other.fd_, -1);
        transferred_ = other.transferred_;
    }
    return *this;
}

int CFile::Open(const char* name, int mode, bool readOnly) {
    Close();
    int flags = 0;
    // readOnly takes precedence over any mode, even an unknown one.
    if (readOnly) {
        flags = O_RDONLY;
    } else {
        switch (mode) {
        case kFileWrite:
            flags = O_WRONLY | O_CREAT;
            break;
        case kFileRead:
            flags = O_RDONLY;
            break;
        case kFileReadWrite:
            flags = O_RDWR | O_CREAT;
            break;
        case kFileCreate:
            flags = O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case kFileTemporary:
            flags = O_RDWR | O_CREAT | O_TRUNC;
            break;
        case kFileWriteThrough:
            flags = O_WRONLY | O_CREAT | O_DSYNC;
            break;
        // An unknown mode fails before the name is looked at, and the file stays closed.
        default:
            lastResult_ = -1;
            return -1;
        }
    }
    if (!name) {
        lastResult_ = -1;
        return -1;
    }
    // Only plain files: a FIFO or device in a file's place must not block or feed the game.
    const int fd = OpenRegularFile(ToNativePath(name).c_str(), flags, 0644);
    // The descriptor is stored even when it is -1, which keeps IsOpen false after a failure.
    fd_ = fd;
    lastResult_ = fd >= 0 ? 0 : -1;
    return lastResult_;
}

int CFile::Read(void* buffer, size_t bytes) {
    transferred_ = 0;
    if (fd_ < 0 || (!buffer && bytes)) {
        lastResult_ = -1;
        return -1;
    }
    auto* p = static_cast<uint8_t*>(buffer);
    // Loops because read may return fewer bytes than asked. A return of 0 (end of file), or any
    // error other than EINTR, stops the loop with the bytes read so far in transferred_.
    while (transferred_ < bytes) {
        const ssize_t n = ::read(fd_, p + transferred_, bytes - transferred_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        transferred_ += static_cast<size_t>(n);
    }
    lastResult_ = transferred_ == bytes ? 0 : -1;
    return lastResult_;
}

int CFile::Write(const void* buffer, size_t bytes) {
    transferred_ = 0;
    if (fd_ < 0 || (!buffer && bytes)) {
        lastResult_ = -1;
        return -1;
    }
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (transferred_ < bytes) {
        // The same loop as Read: a partial write continues from where it stopped.
        const ssize_t n = ::write(fd_, p + transferred_, bytes - transferred_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        transferred_ += static_cast<size_t>(n);
    }
    lastResult_ = transferred_ == bytes ? 0 : -1;
    return lastResult_;
}

int64_t CFile::Seek(int64_t offset) {
    if (fd_ < 0 || offset < 0) return -1;
    // Returns the new position, so callers check success by comparing it with `offset`.
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET);
}

int64_t CFile::Tell() const {
    if (fd_ < 0) return -1;
    return ::lseek(fd_, 0, SEEK_CUR);
}

int64_t CFile::Size() const {
    struct stat st;
    // A failed fstat also reports 0, so a size of 0 does not prove the file is empty.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return st.st_size;
}

int CFile::Sync() {
    return fd_ >= 0 && ::fsync(fd_) == 0 ? 0 : -1;
}

void CFile::Close() {
    // Calling Close again closes nothing, since fd_ is set to -1.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error) {
    return WriteFileAtomically(ToNativePath(path.c_str()).c_str(), data, size, error);
}

int ReadWholeFile(const std::string& path, std::string& out, size_t limit) {
    CFile f;
    // With kFileRead the file must already exist; nothing is created.
    if (f.Open(path.c_str(), kFileRead) != 0) return -1;
    const int64_t size = f.Size();
    // A file larger than `limit` fails before any memory is taken.
    if (size < 0 || static_cast<uint64_t>(size) > limit) return -1;
    out.resize(static_cast<size_t>(size));
    // If the file shrank after Size, the read comes up short and returns -1, with `out` still
    // resized to the old size.
    return f.Read(out.data(), out.size());
}

namespace {

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

// Scans the name with one saved back-track point: on a mismatch after a '*', the star absorbs one
// more name character and matching resumes. For "*.X" and "a.b.x", the '.' first matches after "a"
// but 'X' then meets 'b', so the star grows to "a.b" before ".x" matches.
bool MatchFilePattern(const char* pattern, const char* name) {
    // Iterative wildcard match with one back-track point for the last '*'.
    const char* p = pattern;
    const char* n = name;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*p == '*') {
            star = p++;
            resume = n;
        } else if (*p && (*p == '?' || FoldAscii(*p) == FoldAscii(*n))) {
            p++;
            n++;
        } else if (star) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "A*" matches "A".
    while (*p == '*')
        p++;
    return *p == 0;
}

int CFileFind::FindFirst(const char* pattern, const char* folder) {
    // Any earlier search is dropped first, so a failed FindFirst leaves the search closed.
    Close();
    if (!pattern) return -1;
    std::string pat = ToNativePath(pattern);
    std::string dir = ToNativePath(folder ? folder : platoonFolder.c_str());
    // A pattern that carries folders of its own ("\*.pla1", "sub/*.x") searches below them.
    const size_t slash = pat.rfind('/');
    if (slash != std::string::npos) {
        dir.push_back('/');
        dir.append(pat, 0, slash);
        pat.erase(0, slash + 1);
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return -1;
    while (const dirent* e = ::readdir(d)) {
        // Skips "." and ".." as well as every other name starting with a dot.
        if (e->d_name[0] == '.') continue;
        if (MatchFilePattern(pat.c_str(), e->d_name)) names_.emplace_back(e->d_name);
    }
    ::closedir(d);
    if (names_.empty()) return -1;
    // Sorting makes the order independent of the order in which the directory lists its entries.
    std::sort(names_.begin(), names_.end());
    open_ = true;
    index_ = 0;
    return 0;
}

int CFileFind::FindNext() {
    // Stops while index_ is on the last name, so Name stays valid after the end is reached.
    if (!open_ || index_ + 1 >= names_.size()) return -1;
    index_++;
    return 0;
}

const std::string& CFileFind::Name() const {
    // A static empty string, so the returned reference outlives the call.
    static const std::string none;
    return open_ ? names_[index_] : none;
}

void CFileFind::Close() {
    open_ = false;
    index_ = 0;
    names_.clear();
}
