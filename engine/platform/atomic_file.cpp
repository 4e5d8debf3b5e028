#include "engine/platform/atomic_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace {

constexpr char kTempMark[] = ".tmp";
constexpr size_t kSuffixLength = 6;
constexpr mode_t kNewFileMode = 0644;

bool SetError(std::string* error, const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
    return false;
}

bool IsAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsTemporaryOf(const char* entry, const std::string& name) {
    const size_t length = std::strlen(entry);
    if (length != name.size() + sizeof kTempMark - 1 + kSuffixLength) return false;
    if (name.compare(0, name.size(), entry, name.size()) != 0) return false;
    if (std::memcmp(entry + name.size(), kTempMark, sizeof kTempMark - 1) != 0) return false;
    for (size_t i = length - kSuffixLength; i < length; i++)
        if (!IsAlnum(entry[i])) return false;
    return true;
}

// Removes the temporaries of `name` that no writer holds: a writer keeps its temporary locked
// while it writes, so an unlocked one was left by a write that never finished.
void RemoveStaleTemporaries(int folderFd, const std::string& name) {
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* d = ::fdopendir(listFd);
    if (!d) {
        ::close(listFd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        if (!IsTemporaryOf(e->d_name, name)) continue;
        const int fd = ::openat(folderFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folderFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// The folders and names whose stale temporaries this run has cleared already. A temporary is
// stale only when a write never finished, and every write of this run that fails removes its
// own, so one listing of a folder per name and run is enough; listing it before every write
// grows slow in a folder of thousands of files (dumped frames). A folder is known by its device,
// inode and path, so a folder removed and made again under the same path is a new one.
class ClearedTemporaries {
  public:
    // True the first time a folder and name are asked about in this run.
    bool FirstTime(int folderFd, const std::string& name) {
        struct stat st;
        if (::fstat(folderFd, &st) != 0) return true;
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", folderFd);
        char path[4096];
        const ssize_t n = ::readlink(link, path, sizeof path);
        if (n <= 0 || size_t(n) >= sizeof path) return true; // unknown: list it every time
        Key key{st.st_dev, st.st_ino, std::string(path, size_t(n)), name};
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_.insert(std::move(key)).second;
    }

  private:
    using Key = std::tuple<dev_t, ino_t, std::string, std::string>;
    std::mutex mutex_;
    std::set<Key> seen_;
};

ClearedTemporaries& Cleared() {
    static ClearedTemporaries* cleared = new ClearedTemporaries; // lives for the whole process
    return *cleared;
}

std::string RandomSuffix() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    uint8_t bytes[kSuffixLength] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the random source the clock and the process still make clashes rare; the
        // exclusive create catches the rest.
        static uint64_t counter = 0;
        uint64_t v =
            static_cast<uint64_t>(::getpid()) * 1000003u + ++counter + static_cast<uint64_t>(::time(nullptr));
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(v);
            v = v * 6364136223846793005u + 1442695040888963407u;
        }
    }
    std::string s(kSuffixLength, '0');
    for (size_t i = 0; i < kSuffixLength; i++)
        s[i] = kDigits[bytes[i] % (sizeof kDigits - 1)];
    return s;
}

} // namespace

CAtomicFile::CAtomicFile(CAtomicFile&& other) noexcept
    : folderFd_(std::exchange(other.folderFd_, -1)), fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)), temp_(std::move(other.temp_)) {}

CAtomicFile& CAtomicFile::operator=(CAtomicFile&& other) noexcept {
    if (this != &other) {
        Abandon();
        folderFd_ = std::exchange(other.folderFd_, -1);
        fd_ = std::exchange(other.fd_, -1);
        name_ = std::move(other.name_);
        temp_ = std::move(other.temp_);
    }
    return *this;
}

int CAtomicFile::Begin(int folderFd, const std::string& name, std::string* error) {
    Abandon();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        if (error) *error = "not a file name: \"" + name + "\"";
        return -1;
    }
    if (Cleared().FirstTime(folderFd, name)) RemoveStaleTemporaries(folderFd, name);
    mode_t mode = kNewFileMode;
    struct stat st;
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A folder, FIFO, socket or device in the file's place is not replaced; a link is
        // replaced by the file, as a rename does.
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            if (error) *error = "cannot write " + name + ": not a plain file";
            return -1;
        }
        if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
    }
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string temp = name + kTempMark + RandomSuffix();
        const int fd =
            ::openat(folderFd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            SetError(error, "cannot create a file beside " + name, errno);
            return -1;
        }
        // The lock tells a later writer that this temporary is still in use.
        ::flock(fd, LOCK_EX | LOCK_NB);
        folderFd_ = folderFd;
        fd_ = fd;
        name_ = name;
        temp_ = std::move(temp);
        if (::fchmod(fd, mode) != 0) {
            SetError(error, "cannot set the permissions of " + name, errno);
            Abandon();
            return -1;
        }
        return 0;
    }
    if (error) *error = "cannot find a free temporary name beside " + name;
    return -1;
}

int CAtomicFile::Write(const void* data, size_t size, std::string* error) {
    if (fd_ < 0) {
        if (error) *error = "no file is being written";
        return -1;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            SetError(error, "cannot write " + name_, n < 0 ? errno : ENOSPC);
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

int CAtomicFile::Finish(std::string* error) {
    if (fd_ < 0) return Pending() ? 0 : -1;
    bool ok = ::fsync(fd_) == 0 || SetError(error, "cannot write " + name_, errno);
    if (::close(fd_) != 0 && ok) ok = SetError(error, "cannot write " + name_, errno);
    fd_ = -1;
    return ok ? 0 : -1;
}

int CAtomicFile::Commit(std::string* error) {
    const int folderFd = folderFd_;
    if (Rename(error) != 0) return -1;
    if (SyncFolder(folderFd) != 0) {
        SetError(error, "cannot flush the folder of " + name_, errno);
        return -1;
    }
    return 0;
}

int CAtomicFile::Rename(std::string* error) {
    if (!Pending()) {
        if (error) *error = "no file is being written";
        return -1;
    }
    if (Finish(error) != 0) {
        Abandon();
        return -1;
    }
    if (::renameat(folderFd_, temp_.c_str(), folderFd_, name_.c_str()) != 0) {
        SetError(error, "cannot write " + name_, errno);
        Abandon();
        return -1;
    }
    folderFd_ = -1;
    temp_.clear();
    return 0;
}

void CAtomicFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (folderFd_ >= 0 && !temp_.empty()) ::unlinkat(folderFd_, temp_.c_str(), 0);
    folderFd_ = -1;
    temp_.clear();
}

int WriteFileAtomicallyAt(int folderFd, const std::string& name, const void* data, size_t size,
                          std::string* error) {
    CAtomicFile file;
    if (file.Begin(folderFd, name, error) != 0) return -1;
    if (file.Write(data, size, error) != 0) return -1;
    return file.Commit(error);
}

int WriteFileAtomically(const char* path, const void* data, size_t size, std::string* error) {
    if (!path || !*path) {
        if (error) *error = "no file name";
        return -1;
    }
    const std::string p = path;
    const size_t slash = p.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        SetError(error, "cannot write " + p, errno);
        return -1;
    }
    std::string why;
    const int r = WriteFileAtomicallyAt(folderFd, name, data, size, &why);
    ::close(folderFd);
    if (r != 0 && error) *error = why.empty() ? "cannot write " + p : why + " (" + p + ")";
    return r;
}

int SyncFolder(int folderFd) {
    if (::fsync(folderFd) == 0 || errno == EINVAL) return 0;
    return -1;
}
