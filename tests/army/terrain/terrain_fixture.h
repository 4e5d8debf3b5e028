// Helpers of the terrain tests: hashes of the maps and pictures of them for a person to look at.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "army/terrain/terrain.h"
#include "fnv_hash.h"

namespace terrain_test {

inline uint64_t HeightsHash(const CTerrain& t) {
    return Fnv(t.Heights(), static_cast<size_t>(t.cellCount) * sizeof(int16_t));
}

inline uint64_t GridHash(const CTerrainGrid& g) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < g.cellCount; ++i)
        h = Fnv(&g.cells[i].land, 1, h);
    return Fnv(g.points, sizeof g.points, h);
}

// With MG_TERRAIN_PICTURES set to a folder, writes the heights as a grey picture (holes dark
// blue, land grey by height, the spread points as red squares) to <folder>/<name>.ppm.
inline void WritePicture(const CTerrain& t, const std::string& name) {
    const char* dir = std::getenv("MG_TERRAIN_PICTURES");
    if (!dir) return;
    const std::string path = std::string(dir) + "/" + name + ".ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const int w = t.width / 2, h = t.height / 2;
    std::fprintf(f, "P6 %d %d 255\n", w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = t.HeightAt(2 * x, 2 * y);
            uint8_t rgb[3];
            bool point = false;
            for (const GridPoint& p : t.grid.points)
                if (std::abs(2 * x - (48 * p.x + 8)) < 16 && std::abs(2 * y - (48 * p.y + 8)) < 16)
                    point = true;
            if (point) {
                rgb[0] = 255, rgb[1] = 0, rgb[2] = 0;
            } else if (v < 0) {
                rgb[0] = 0, rgb[1] = 0, rgb[2] = static_cast<uint8_t>(60 + v / 5);
            } else {
                const int g = 40 + v * 215 / 255;
                rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(g);
            }
            std::fwrite(rgb, 1, 3, f);
        }
    std::fclose(f);
}

} // namespace terrain_test

namespace terrain_test {

// Colours the terrain from its heights (a different colour per height and column) and writes the
// cliff gradient below the ground edges, as the area set-up does, so bands have faces to draw.
inline void PrepareForDrawing(CTerrain& t) {
    auto maps = t.WriteMaps();
    int16_t* const heights = maps.Heights();
    for (int i = 0; i < t.cellCount; ++i)
        if (heights[i] < 0) heights[i] = t.minHeight;
    for (int x = 0; x < t.width; ++x)
        for (int y = 0; y + 1 < t.height; ++y) {
            if (t.HeightAt(x, y) < 0 || t.HeightAt(x, y + 1) >= 0) continue;
            for (int k = 1; k <= -t.minHeight && y + k < t.height && t.HeightAt(x, y + k) < 0; ++k)
                heights[static_cast<ptrdiff_t>(y + k) * t.width + x] = static_cast<int16_t>(-k);
        }
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            maps.Colours()[static_cast<ptrdiff_t>(y) * t.width + x] =
                static_cast<uint16_t>((t.HeightAt(x, y) * 97 + x * 3 + y) & 0x7fff);
}

// A light map of the field window with levels 0..6 in stripes and patches.
inline void FillLightMap(CTerrain& t) {
    ASSERT_EQ(t.lightMap.Resize(572, 488), 0);
    for (int y = 0; y < 488; ++y)
        for (int x = 0; x < 572; ++x)
            t.lightMap.Set(x, y, static_cast<uint8_t>(((x / 37) + (y / 29)) % 7));
}

// Cliff colours 0..511 and seven light tables that each shift colours by their level.
struct TestPalette {
    std::vector<uint16_t> cliff = std::vector<uint16_t>(1024);
    std::vector<uint16_t> tables =
        std::vector<uint16_t>(static_cast<size_t>(kLightLevels) * kColourTableSize);
    TerrainPalette palette;
    TestPalette() {
        for (int e = 0; e < 1024; ++e)
            cliff[static_cast<size_t>(e)] = static_cast<uint16_t>(0x2000 + e);
        for (int m = 0; m < kLightLevels; ++m)
            for (int c = 0; c < kColourTableSize; ++c)
                tables[static_cast<size_t>(m) * kColourTableSize + static_cast<size_t>(c)] =
                    static_cast<uint16_t>((c + m * 1111) & 0x7fff);
        palette.cliffColours = cliff.data();
        palette.lightTables = reinterpret_cast<const uint16_t(*)[kColourTableSize]>(tables.data());
        palette.divisor = 6;
        palette.lightTablesGeneration = 1; // written once, above
    }
};

} // namespace terrain_test
