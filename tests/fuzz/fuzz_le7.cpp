// Opens arbitrary bytes as an LE7 archive and reads every entry it lists. The reader must
// refuse damaged archives or read them within bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "engine/data/le7_archive.h"

namespace {

void ReadAll(Le7Reader& reader, const Le7Folder& folder, int depth) {
    for (const Le7FileEntry& e : folder.files) {
        CBuffer out;
        if (reader.ReadEntry(e, out) == 0 && out.size != e.size) std::abort();
        // Look every entry up by its own path walk, too.
        reader.Find(folder.name + "\\" + e.name);
    }
    for (const Le7Folder& sub : folder.folders)
        ReadAll(reader, sub, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("le7", 0);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ClearArchiveCache();
    Le7Reader reader;
    if (reader.Open("/proc/self/fd/" + std::to_string(fd)) == 0) {
        ReadAll(reader, reader.Directory()->top, 0);
        reader.Find("DATA\\LOGO.V12");
    }
    reader.Close();
    close(fd);
    return 0;
}
