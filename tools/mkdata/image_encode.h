// Writers of the game's picture files: ".v12" (palette run-length sheets), ".vha"
// (direct-colour run-length sheets) and ".vh" (raw 15-bit pictures), from pictures held
// in memory. Used by the data-set builder and by tests.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A palette frame: width * height entries, each a palette index 0..255 or -1 for transparent.
struct V12Frame {
    int width = 0;
    int height = 0;
    int palette = 0;
    std::vector<int16_t> pixels;
};

// 8-bit RGB triples.
using V12Palette = std::array<uint8_t, 768>;

struct V12Sheet {
    std::vector<V12Palette> palettes;
    std::vector<V12Frame> frames;
};

// A direct-colour frame: width * height entries, each a 15-bit colour 0..0x7fff or -1 for transparent.
struct VhaFrame {
    int width = 0;
    int height = 0;
    std::vector<int32_t> pixels;
};

// Each returns true and fills out, or false with the reason in *error (out untouched).
// Blank rows above and below a frame's content are left out of the stored rows; a
// ".v12" margin beyond 255 rows is stored as empty rows. A row that ends with a run
// reaching the width carries no trailing skip.
bool EncodeV12(const V12Sheet& sheet, std::vector<uint8_t>& out, std::string* error = nullptr);
bool EncodeVha(const std::vector<VhaFrame>& frames, std::vector<uint8_t>& out, std::string* error = nullptr);
bool EncodeVh(int width, int height, const std::vector<uint16_t>& pixels, std::vector<uint8_t>& out,
              std::string* error = nullptr);

// A palette of 15-bit colours as the 8-bit triples a ".v12" stores (each 5-bit channel c as c << 3).
V12Palette PaletteFrom15(const uint16_t* colours, int count);
