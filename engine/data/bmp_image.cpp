/*
 * Reads 16-, 24- or 32-bit BMP files into a CBmpImage that owns the bytes, with info and pixels
 * pointing into them. Face pictures must be 24-bit at the exact face size. They are dithered down
 * to 15-bit pixels and copied into faceSurfaces. The loaders return 0 for a file that is absent or
 * unusable, -1 only when memory or a surface allocation fails, and kFaceBytes on success.
 */
#include "engine/data/bmp_image.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/app/user_paths.h"
#include "engine/platform/regular_file.h"

// File n goes into index n - 1.
CSurface faceSurfaces[kFaceCount];

namespace {
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// These are per-pixel offsets picked by row and column modulo 4, added to each channel before its
// low three bits are dropped.
constexpr uint8_t kDither[4][4] = {{0, 4, 1, 5}, {6, 2, 7, 3}, {1, 5, 0, 4}, {7, 3, 6, 2}};
} // namespace

// The pointers point into `file`, so they are cleared along with it.
void CBmpImage::Release() {
    kitHandle = 0;
    file.clear();
    file.shrink_to_fit();
    info = nullptr;
    pixels = nullptr;
    width = height = rowBytes = rowWidth = 0;
    fileSize = 0;
    bitsPerPixel = 0;
}

int CBmpImage::LoadFromMemory(std::vector<uint8_t> bytes) {
    Release();
    // A 14-byte file header and a 40-byte info header are assumed. Width, height and bit count are
    // read relative to byte 14, and the pixels are taken from byte 54.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return -1;
    const uint8_t* h = bytes.data() + 14;
    const int32_t w = int32_t(Get32(h + 4));
    const int32_t ht = int32_t(Get32(h + 8));
    const uint16_t bits = Get16(h + 14);
    if (bits != 16 && bits != 24 && bits != 32) return -1;
    // A negative height means rows are stored top-down. Both dimensions must fit in 16 bits.
    if (w <= 0 || w > 0xffff || ht == 0 || ht < -0xffff || ht > 0xffff) return -1;
    const uint32_t bytesPerPixel = bits / 8;
    const uint64_t row = uint64_t(w) * bytesPerPixel;
    // Rows are padded to four bytes; for example, 21 pixels at 24 bits is 63 bytes, padded to 64.
    const uint64_t stride = (row + 3) & ~uint64_t(3);
    const uint64_t rows = uint64_t(ht < 0 ? -int64_t(ht) : ht);
    // Every row must be in the file: a short file is refused, never read past its end.
    if (row > 0xffff || 54 + stride * rows > bytes.size()) return -1;
    file = std::move(bytes);
    fileSize = uint32_t(file.size());
    info = file.data() + 14;
    pixels = file.data() + 54;
    width = uint16_t(w);
    height = uint16_t(ht);
    bitsPerPixel = uint8_t(bits);
    rowBytes = uint16_t(row);
    // For 16-bit pictures rowWidth counts pixels; otherwise it counts bytes.
    rowWidth = bits == 16 ? uint16_t(w) : uint16_t(row);
    // The stored height is negated in the buffer, as the picture is handed on top-down.
    uint32_t neg = uint32_t(-ht);
    std::memcpy(file.data() + 22, &neg, 4);
    return 0;
}

int CBmpImage::Load(const char* path) {
    Release();
    if (!path || !*path) return -1;
    // A user's file: only a plain one, read without blocking on a FIFO or device.
    std::vector<uint8_t> bytes;
    try {
        std::string text;
        // Files over 64 MiB are refused, and an allocation failure while copying returns -1.
        if (ReadRegularFile(path, 64u << 20, text) != 0) return -1;
        bytes.assign(text.begin(), text.end());
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return LoadFromMemory(std::move(bytes));
}

bool DecodeFacePicture(const CBmpImage& bmp, uint16_t* out) {
    if (!bmp.pixels || bmp.bitsPerPixel != 24 || bmp.width != kFaceWidth || bmp.height != kFaceHeight)
        return false;
    for (int r = 0; r < kFaceHeight; ++r) {
        const uint8_t* src = bmp.pixels + size_t(r) * kFaceWidth * 3;
        // BMP rows are stored bottom-up: stored row r is picture row height - 1 - r.
        uint16_t* dst = out + size_t(kFaceHeight - 1 - r) * kFaceWidth;
        for (int j = 0; j < kFaceWidth; ++j) {
            const unsigned d = kDither[r & 3][j & 3];
            unsigned c[3];
            for (int k = 0; k < 3; ++k) {
                // For example, 255 scales to 248, and with the largest offset of 7 the sum reaches
                // 255.
                unsigned v = d + unsigned(src[j * 3 + k]) * 249 / 256;
                c[k] = v > 255 ? 255 : v;
            }
            // BMP stores blue, green, red; the result packs red into bits 10 to 14, green into
            // bits 5 to 9 and blue into bits 0 to 4.
            dst[j] = uint16_t(((c[2] & 0xf8) << 7) | ((c[1] & 0xf8) << 2) | (c[0] >> 3));
        }
    }
    return true;
}

int LoadFaceBitmap(const char* path, std::vector<uint16_t>* pixels) {
    CBmpImage bmp;
    // A missing or mismatched file gives 0, which callers treat as "no picture" rather than as an
    // error.
    if (bmp.Load(path) != 0) return 0;
    if (bmp.bitsPerPixel != 24 || bmp.width != kFaceWidth || bmp.height != kFaceHeight) return 0;
    try {
        pixels->assign(size_t(kFaceWidth) * kFaceHeight, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Its return value can be ignored because the same checks passed just above.
    DecodeFacePicture(bmp, pixels->data());
    return kFaceBytes;
}

int LoadFaceBitmap(const char* path, CSurface& surface) {
    std::vector<uint16_t> pixels;
    int r = LoadFaceBitmap(path, &pixels);
    if (r <= 0) return r;
    if (surface.Alloc(kFaceWidth, kFaceHeight) != 0) return -1;
    // The surface stride may exceed the face width, so the padding is cleared and each row is
    // copied on its own.
    surface.Fill(0);
    const int stride = surface.RowStride();
    for (int y = 0; y < kFaceHeight; ++y)
        std::memcpy(surface.pixels + size_t(y) * size_t(stride), pixels.data() + size_t(y) * kFaceWidth,
                    size_t(kFaceWidth) * 2);
    return r;
}

int LoadFacePictures() {
    int loaded = 0;
    for (int n = 1; n <= kFaceCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "face/%02d.bmp", n);
        CSurface& surface = faceSurfaces[n - 1];
        int r = LoadFaceBitmap(MakeUserFilePath(name, 0), surface);
        // An allocation failure stops the whole loop; faces loaded before it are kept.
        if (r < 0) return -1;
        if (r == 0) {
            // Freeing here means a face that is now missing does not keep a picture from an
            // earlier load.
            surface.Free();
            continue;
        }
        ++loaded;
    }
    return loaded;
}
