// BMP files in memory and the player's face pictures.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/surface.h"

constexpr int kFaceWidth = 160;
constexpr int kFaceHeight = 214;
constexpr int kFaceCount = 29;
constexpr int kFaceBytes = kFaceWidth * kFaceHeight * 2;

// A whole BMP file in memory. Load checks the header and that the file holds every row.
class CBmpImage {
  public:
    int kitHandle = 0;
    std::vector<uint8_t> file;
    const uint8_t* info = nullptr;   // info header, file offset 14
    const uint8_t* pixels = nullptr; // file offset 54
    uint16_t width = 0;
    uint16_t height = 0;   // as stored (a top-down picture's negative height reads large)
    uint16_t rowBytes = 0; // width * 2, 3 or 4
    uint16_t rowWidth = 0; // bytes of a row for 24 and 32 bits, the width for 16
    uint32_t fileSize = 0;
    uint8_t bitsPerPixel = 0;

    // 0, or -1 when the file cannot be read or is no BMP this program can use.
    int Load(const char* path);
    int LoadFromMemory(std::vector<uint8_t> bytes);
    void Release();
};

// Converts a 24-bit 160x214 bottom-up BMP into X1R5G5B5 rows, top row first, with the 4x4
// ordered dither. False (out untouched) for any other picture.
bool DecodeFacePicture(const CBmpImage& bmp, uint16_t* out);

// Loads a face picture: its byte count (160 * 214 * 2), 0 when the file is missing or is not a
// 24-bit 160x214 BMP, -1 when no memory could be had.
int LoadFaceBitmap(const char* path, std::vector<uint16_t>* pixels);

// The player's face pictures; a surface without pixels is an empty slot.
extern CSurface faceSurfaces[kFaceCount];
// Loads "face/01.bmp" .. "face/29.bmp" beside the executable into faceSurfaces; a missing or
// unusable file leaves its slot empty. How many loaded, or -1 when a surface cannot be had.
int LoadFacePictures();
// Decodes a face picture file straight into a surface (allocated at 160x214). The picture's
// byte count, 0 (surface untouched) when the file is missing or not a 24-bit 160x214 BMP, -1
// when the surface cannot be allocated.
int LoadFaceBitmap(const char* path, CSurface& surface);
