/*
 * Opens and reads only regular files, refusing directories, pipes and devices. OpenRegularFile
 * opens non-blocking so a FIFO cannot stall the open. It then checks the file type with fstat and
 * restores blocking mode for ordinary reads. ReadRegularFile builds on it and bounds the bytes it
 * reads by a limit.
 */
#include "engine/platform/regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const char* path, int flags, unsigned mode, std::string* error) {
    if (!path || !*path) {
        if (error) *error = "no file name";
        errno = ENOENT;
        return -1;
    }
    int fd;
    do {
        // O_NOCTTY keeps a terminal from becoming the controlling terminal. The open is retried
        // when a signal interrupts it.
        fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = "not a plain file";
        errno = EINVAL;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        // errno is saved first because close may change it.
        const int err = errno;
        ::close(fd);
        if (error) *error = std::strerror(err);
        errno = err;
        return -1;
    }
    return fd;
}

int ReadRegularFile(const std::string& path, size_t limit, std::string& out, std::string* error) {
    out.clear();
    const int fd = OpenRegularFile(path.c_str(), O_RDONLY, 0, error);
    if (fd < 0) return -1;
    struct stat st;
    // A size over the limit is refused before any read. If fstat fails, this check is skipped and
    // the loop below enforces the limit.
    if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > limit) {
        ::close(fd);
        if (error) *error = "larger than " + std::to_string(limit) + " bytes";
        return -1;
    }
    // The size may change while it is read: never read past the limit.
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = std::strerror(errno);
            ::close(fd);
            out.clear();
            return -1;
        }
        if (n == 0) break;
        // Example: with a limit of 100000, a second 65536-byte chunk would make 131072, so the
        // read fails and out is left empty.
        if (out.size() + static_cast<size_t>(n) > limit) {
            if (error) *error = "larger than " + std::to_string(limit) + " bytes";
            ::close(fd);
            out.clear();
            return -1;
        }
        out.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return 0;
}
