// Loads arbitrary bytes as a BMP and decodes them as a face picture when they pass.
#include <cstdint>
#include <vector>

#include "engine/data/bmp_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CBmpImage bmp;
    if (bmp.LoadFromMemory(std::vector<uint8_t>(data, data + size)) != 0) return 0;
    std::vector<uint16_t> out(size_t(kFaceWidth) * kFaceHeight);
    DecodeFacePicture(bmp, out.data());
    return 0;
}
