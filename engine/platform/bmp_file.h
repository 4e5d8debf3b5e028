// Writing 24-bit BMP files from X1R5G5B5 pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/atomic_file.h"

// The bytes of a bottom-up 24-bit BMP of the rectangle (x, y, w, h) of an image whose rows are
// stridePixels apart. Each 5-bit channel c becomes (c << 3) | (c >> 2) so white stays white.
std::vector<uint8_t> EncodeBmp24(const uint16_t* pixels, int stridePixels, int x, int y, int w, int h);
// Writes those bytes to path through a temporary file renamed over it. 0, or -1.
int WriteBmp24(const char* path, const uint16_t* pixels, int stridePixels, int x, int y, int w, int h);
