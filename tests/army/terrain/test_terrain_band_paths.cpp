// The band drawing against a plain drawing of the same rules, pixel by pixel: every column's
// runs and faces drawn one pixel at a time with a division per pixel. The band drawing takes
// short cuts (whole groups of columns at once, one light table per stretch of equal light, rows
// below the band passed over); over terrains of every sort they must give the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "army/terrain/terrain.h"
#include "terrain_fixture.h"

namespace {

// Both screens start filled with kUntouched, so a pixel drawn by one drawing and left alone by the
// other shows up as a difference.
constexpr int kScreenW = 960, kScreenH = 540;
constexpr uint16_t kUntouched = 0xffff; // bit 15 is never set in a drawn colour

// The reference drawing: every pixel is placed one at a time, with clipping tested pixel by pixel,
// so its result can be trusted as the expected picture.
struct PlainBand {
    const CTerrain& t;
    std::vector<uint16_t>& screen;
    SurfaceView band;
    int lightColumnOffset, terrainX, terrainY;
    const TerrainPalette& palette;

    // Columns are moved by the band's offset from the field view, then both coordinates are
    // clamped into the map: with offset 0, column -5 reads column 0. With no map the level is 0,
    // and any level is capped at kLightLevels - 1.
    int Level(int column, int row) const {
        const CByteMap& map = t.lightMap;
        if (!map.buffer.data || map.width <= 0 || map.height <= 0) return 0;
        column = std::clamp(lightColumnOffset + column, 0, map.width - 1);
        row = std::clamp(row, 0, map.height - 1);
        return std::min<int>(map.buffer.data[row * map.width + column], kLightLevels - 1);
    }
    // Without light tables the colour is only masked to 15 bits, so the random bit 15 from Fill
    // never reaches the screen.
    uint16_t Lit(int m, uint16_t colour) const {
        return palette.lightTables ? palette.lightTables[m][colour & 0x7fff] : colour & 0x7fff;
    }
    void Put(int column, int row, uint16_t colour) {
        screen[static_cast<size_t>((band.y + row) * kScreenW + band.x + column)] = colour;
    }
    int H(int x, int y) const { return t.HeightAt(x, y); }

    // Draws the cliff face under hole (x, y) downward for as long as the ground below stays
    // between minH and 0. With minH -100 it goes at most 98 rows, and index 254 - k stays at 156
    // or above. In light 2 or less only every other row is drawn. Where the screen row plus x is
    // odd, the second table half at offset 256 is used. Rows above the band are skipped but
    // counted; the first row past the band ends the face.
    void Face(int column, int x, int y, int r0, int m) {
        if (!palette.cliffColours) return;
        const int minH = std::max<int>(t.minHeight, -255);
        for (int k = 0; k < -1 - minH; k += m <= 2 ? 2 : 1) {
            if (y + k >= t.height) break;
            const int p = H(x, y + k);
            if (p >= 0 || p <= minH) break;
            const int row = r0 + k;
            if (row >= band.height) break;
            if (row < 0) continue;
            const int parity = ((band.y + row + x) & 1) << 8;
            Put(column, row, Lit(m, palette.cliffColours[254 - k + parity]));
        }
    }
    // Fills from row r - lift down to r - below, clipped to the band: r 10, lift 5, below 2 gives
    // rows 5..8. If lift is below below, nothing is drawn.
    void Run(int column, int r, int lift, int below, uint16_t colour) {
        if (lift < below) return;
        for (int row = std::max(r - lift, 0); row <= std::min(r - below, band.height - 1); ++row)
            Put(column, row, colour);
    }
    // Up to 84 rows above the band (reach = -16 - minH with minH -100) are walked for holes whose
    // faces hang into it. Rows below are walked up to 255 / c + 1 past the bottom, since a height
    // of 255 lifts a run that far up: 43 extra rows for divisor 6. In the band's last three rows
    // and below them, only runs are drawn, never faces.
    void Draw() {
        const int c = std::max(palette.divisor, 1), rows = band.height;
        auto each = [&](auto&& f) {
            for (int j = 0; j < band.width; ++j)
                if (terrainX + j >= 0 && terrainX + j < t.width) f(j, terrainX + j);
        };
        const int reach = -16 - std::max<int>(t.minHeight, -255);
        for (int y = std::max(terrainY - reach, 0); y < std::min(terrainY, t.height); ++y)
            each([&](int j, int x) {
                if (H(x, y) == -1) Face(j, x, y, y - terrainY, Level(j, 0));
            });
        for (int r = 0; r <= rows - 1 + 255 / c + 1; ++r) {
            const int y = terrainY + r;
            if (y < 0) continue;
            if (y >= t.height) break;
            each([&](int j, int x) {
                const int h = H(x, y), u = H(x, std::min(y + 1, t.height - 1));
                const int m = Level(j, r);
                const uint16_t colour = Lit(m, t.ColourMap()[y * t.width + x]);
                if (r < rows - 3) {
                    if (h >= 0)
                        Run(j, r, std::min(r, h / c), u / c, colour);
                    else if (h == -1)
                        Face(j, x, y, r, m);
                } else if (h >= 0) {
                    Run(j, r, h / c, u / c, colour);
                }
            });
        }
    }
};

enum class Ground { Flat, Rough, Hills, Cliffs, Extremes };

struct Case {
    const char* name;
    Ground ground;
    int divisor;
    int light;         // 0..6 everywhere, -1 stripes and patches, -2 no light map at all
    bool lightTables;  // without them colours are drawn as they are
    bool cliffColours; // without them faces are left out
    SurfaceView band;  // on the 960 x 540 screen
    int terrainX, terrainY;
};

// Hills add noise of -4..4 to a pattern in 0..255, so heights from -4 to 259 appear. Extremes take
// any 16-bit height in one cell out of four. Every value is clamped into int16 before it is
// stored.
void Fill(CTerrain& t, Ground ground, std::mt19937& rng) {
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto maps = t.WriteMaps();
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            int h = 0;
            switch (ground) {
            case Ground::Flat:
                h = 90;
                break;
            case Ground::Rough:
                h = uniform(0, 255);
                break;
            case Ground::Hills:
            case Ground::Cliffs:
                h = ((x / 3) * 7 + (y / 5) * 11) % 256 + uniform(-4, 4);
                break;
            case Ground::Extremes:
                h = uniform(0, 3) == 0 ? uniform(-32768, 32767) : uniform(0, 255);
                break;
            }
            maps.Heights()[y * t.width + x] = static_cast<int16_t>(std::clamp(h, -32768, 32767));
        }
    if (ground == Ground::Cliffs) {
        // Square holes, and plain holes whose faces the fixture fills in under their edges.
        for (int k = 0; k < 40; ++k) {
            // x0 and y0 leave 30 cells of room and a side is at most 29, so every hole fits on the
            // map.
            const int x0 = uniform(0, t.width - 30), y0 = uniform(0, t.height - 30);
            const int w = uniform(3, 29), h = uniform(3, 29);
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x)
                    maps.Heights()[y * t.width + x] = -1;
        }
        terrain_test::PrepareForDrawing(t);
    }
    for (int i = 0; i < t.cellCount; ++i)
        maps.Colours()[i] = static_cast<uint16_t>(uniform(0, 0xffff)); // bit 15 must be ignored
}

// -2 leaves no map, so every level reads 0. -1 lays stripes and patches of levels 0..8, which
// Level caps at kLightLevels - 1.
void SetLight(CTerrain& t, int light) {
    if (light == -2) {
        t.lightMap.Release();
        return;
    }
    ASSERT_EQ(t.lightMap.Resize(572, 488), 0);
    for (int y = 0; y < 488; ++y)
        for (int x = 0; x < 572; ++x)
            t.lightMap.Set(
                x, y, static_cast<uint8_t>(light >= 0 ? light : ((x / 37) + (y / 29) + (x % 5 == 0)) % 9));
}

constexpr SurfaceView kWindow{nullptr, kFieldViewX, kFieldViewY, kFieldViewWidth, kFieldViewHeight, 0};

TEST(TerrainBandPaths, BandDrawingMatchesThePlainDrawing) {
    const Case cases[] = {
        {"flat", Ground::Flat, 6, 6, true, true, kWindow, 20, 30},
        {"flat dark", Ground::Flat, 6, 0, true, true, kWindow, 20, 30},
        {"rough", Ground::Rough, 6, -1, true, true, kWindow, 40, 50},
        {"rough divisor 3", Ground::Rough, 3, -1, true, true, kWindow, 40, 50},
        {"hills divisor 18", Ground::Hills, 18, -1, true, true, kWindow, 10, 70},
        {"hills narrow band", Ground::Hills, 6, -1, true, true, SurfaceView{nullptr, 301, 99, 13, 392, 0}, 77,
         60},
        {"hills odd width", Ground::Hills, 6, -1, true, true, SurfaceView{nullptr, 200, 99, 285, 392, 0}, 5,
         5},
        {"cliffs", Ground::Cliffs, 6, -1, true, true, kWindow, 60, 90},
        {"cliffs in the dark", Ground::Cliffs, 6, 0, true, true, kWindow, 60, 90},
        {"cliffs without light map", Ground::Cliffs, 6, -2, true, true, kWindow, 60, 90},
        {"cliffs without tables or faces", Ground::Cliffs, 6, -1, false, false, kWindow, 60, 90},
        {"left and top edges", Ground::Cliffs, 6, -1, true, true, kWindow, -37, -120},
        {"right and bottom edges", Ground::Cliffs, 6, -1, true, true, kWindow, 700 - 500, 560 - 300},
        {"past the right edge", Ground::Hills, 6, -1, true, true, SurfaceView{nullptr, 480, 99, 143, 392, 0},
         640, 40},
        {"extreme heights, divisor 1", Ground::Extremes, 1, -1, true, true, kWindow, 30, 30},
        {"extreme heights, divisor 6", Ground::Extremes, 6, -1, true, true, kWindow, 30, 30},
        {"extreme heights, divisor 2", Ground::Extremes, 2, -1, true, true, kWindow, 30, 30},
        {"extreme heights, divisor 7", Ground::Extremes, 7, -1, true, true, kWindow, 30, 30},
        {"extreme heights, divisor 100", Ground::Extremes, 100, -1, true, true, kWindow, 30, 30},
        {"extreme heights, divisor 1023", Ground::Extremes, 1023, -1, true, true, kWindow, 30, 30},
        {"extreme heights, divisor 1024", Ground::Extremes, 1024, -1, true, true, kWindow, 30, 30},
        {"huge divisor", Ground::Extremes, 5000, -1, true, true, kWindow, 30, 30},
    };
    terrain_test::TestPalette pal;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh 700 by 560 terrain and the same seed, so a failing case repeats
        // exactly.
        CTerrain t;
        ASSERT_EQ(t.Create(700, 560), 0);
        t.minHeight = -100;
        std::mt19937 rng(1234);
        Fill(t, c.ground, rng);
        SetLight(t, c.light);
        TerrainPalette palette = pal.palette;
        palette.divisor = c.divisor;
        if (!c.lightTables) palette.lightTables = nullptr;
        if (!c.cliffColours) palette.cliffColours = nullptr;
        // Both drawings shift their light-map columns by the band's distance from the field view's
        // left edge.
        const int offset = c.band.x - kFieldViewX;

        std::vector<uint16_t> expected(kScreenW * kScreenH, kUntouched), got(expected);
        PlainBand{t, expected, c.band, offset, c.terrainX, c.terrainY, palette}.Draw();
        // The pitch is given in bytes, two per 16-bit pixel of the 960-wide screen.
        t.DrawBand(offset, SurfaceView{got.data(), 0, 0, kScreenW, kScreenH, kScreenW * 2}, c.band,
                   c.terrainX, c.terrainY, palette);
        int drawn = 0, first = -1;
        for (size_t i = 0; i < got.size(); ++i) {
            drawn += got[i] != kUntouched;
            if (first < 0 && got[i] != expected[i]) first = static_cast<int>(i);
        }
        // On average at least 20 pixels per band column must be drawn, so a case that draws next
        // to nothing cannot pass by matching an empty picture.
        EXPECT_GT(drawn, c.band.width * 20) << "the band shows ground";
        // The first differing index is split into screen x and y to point at the pixel.
        EXPECT_EQ(first, -1) << "first difference at x " << first % kScreenW << ", y " << first / kScreenW;
    }
}

} // namespace
