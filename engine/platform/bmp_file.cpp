/*
 * Builds a 24-bit BMP image in memory from a rectangle of 16-bit pixels, writing the header fields
 * little-endian and converting each pixel to three 8-bit channels, then hands the bytes to the
 * atomic file writer.
 */
#include "engine/platform/bmp_file.h"

#include "engine/platform/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {
// BMP fields are little-endian: the low byte goes first.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xffff);
    Put16(p + 2, v >> 16);
}
// For example, 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
uint8_t Expand5(uint32_t c) {
    return uint8_t((c << 3) | (c >> 2));
}
} // namespace

std::vector<uint8_t> EncodeBmp24(const uint16_t* pixels, int stride, int x, int y, int w, int h) {
    // An empty vector marks a rejected rectangle, which WriteBmp24 reports as -1.
    if (!pixels || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > stride) return {};
    // Rows are padded to a multiple of four bytes: w = 5 gives 15 bytes, rounded up to 16.
    const size_t rowBytes = (size_t(w) * 3 + 3) & ~size_t(3);
    // 54 is the 14-byte file header plus the 40-byte info header.
    const size_t size = 54 + rowBytes * size_t(h);
    std::vector<uint8_t> out(size, 0);
    uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, uint32_t(size));
    Put32(p + 10, 54);
    Put32(p + 14, 40);
    Put32(p + 18, uint32_t(w));
    Put32(p + 22, uint32_t(h));
    Put16(p + 26, 1);
    Put16(p + 28, 24);
    Put32(p + 34, uint32_t(rowBytes * size_t(h)));
    Put32(p + 38, 2835); // 72 dpi
    Put32(p + 42, 2835);
    for (int r = 0; r < h; ++r) {
        // Output row r takes source row y + h - 1 - r, so with h = 3 the first row written is y +
        // 2.
        const uint16_t* src = pixels + size_t(y + h - 1 - r) * size_t(stride) + size_t(x);
        uint8_t* dst = p + 54 + rowBytes * size_t(r);
        for (int c = 0; c < w; ++c) {
            uint16_t v = src[c];
            // Each pixel is stored as blue, green, red, so the low five bits go first.
            dst[c * 3 + 0] = Expand5(v & 31);
            dst[c * 3 + 1] = Expand5((v >> 5) & 31);
            dst[c * 3 + 2] = Expand5((v >> 10) & 31);
        }
    }
    return out;
}

int WriteBmp24(const char* path, const uint16_t* pixels, int stride, int x, int y, int w, int h) {
    std::vector<uint8_t> bytes = EncodeBmp24(pixels, stride, x, y, w, h);
    if (bytes.empty()) return -1;
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}
