// Feeds platoon files to the unpacker and the record checks. Inputs that start
// with a platoon file type are taken as a file as they stand; the others as a
// selector byte and the bytes of a record, packed with the game's own packer
// first so the record checks are reached.
#include "army/platoon_file.h"
#include "engine/data/buffer.h"
#include "engine/platform/headless.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    HeadlessReset(); // the packer reads the clock: keep it virtual
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    bool asFile = data[0] == kPlaTypeOne || data[0] == kPlaTypeTwo;
    int index = asFile ? (data[0] == kPlaTypeTwo) : (data[0] & 1);
    if (!asFile) {
        PlaRecord record;
        std::memset(&record, 0, sizeof record);
        std::memcpy(&record, data + 1, size - 1 < sizeof record ? size - 1 : sizeof record);
        CBuffer file;
        if (PackPlatoonFile(file, record, PlatoonFileType(index), 1, record.owner) <= 0) return 0;
        PlaRecord out;
        LoadPlatoonRecord(nullptr, index, out, false, &file);
        return 0;
    }
    CBuffer image;
    image.Borrow(const_cast<uint8_t*>(data), uint32_t(size));
    CBuffer out;
    if (UnpackPlatoonFile(nullptr, out, PlatoonFileType(index), &image) == 1) {
        PlaRecord record;
        std::memcpy(&record, out.data, sizeof record);
        ValidatePlaRecord(record, index);
    }
    return 0;
}
