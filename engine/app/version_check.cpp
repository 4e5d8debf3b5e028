#include "engine/app/version_check.h"

#include <cstdlib>

#include "engine/data/buffer.h"
#include "engine/data/le7_archive.h"
#include <string>

namespace {
// Reads the entry through a reader of its own, so the open archive stays as it is.
int ReadFromArchive(const char* archive, const char* entry, std::vector<uint8_t>* out) {
    CBuffer buffer;
    if (LoadArchiveFileFrom(archive, entry, buffer, true) != 0) return -1;
    out->assign(buffer.data, buffer.data + buffer.size);
    return 0;
}
} // namespace

int (*readArchiveEntryHook)(const char* archive, const char* entry,
                            std::vector<uint8_t>* out) = ReadFromArchive;

int ParseVersionText(const uint8_t* data, size_t size, int major, int minMinor) {
    // The entry is text up to its first NUL; the copy makes sure the scan stops at its end.
    std::string text;
    for (size_t i = 0; i < size && data[i] != 0; ++i)
        text += char(data[i]);
    // Two decimal numbers, as "%d %d" reads them, without the overflow of a scanf conversion.
    const char* p = text.c_str();
    char* end = nullptr;
    long a = std::strtol(p, &end, 10);
    if (end == p) return 2;
    p = end;
    long b = std::strtol(p, &end, 10);
    if (end == p) return 2;
    if (a != major) return 2;
    return b >= minMinor ? 0 : 1;
}

int CheckVersionFile(const char* entry, const char* archive, int major, int minMinor) {
    std::vector<uint8_t> bytes;
    if (!readArchiveEntryHook || readArchiveEntryHook(archive, entry, &bytes) != 0) return -1;
    return ParseVersionText(bytes.data(), bytes.size(), major, minMinor);
}
