// The band drawing: ground runs lifted by height, cliff faces under ground edges, the edges of the
// terrain, the light sampling, the terrain redrawn in front of a sprite, and bands cut anywhere
// giving the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <cmath>
#include <vector>

#include "army/field/field_state.h"
#include "army/terrain/terrain.h"
#include "army/terrain/terrain_front.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "terrain_fixture.h"

namespace {

constexpr uint16_t kNotDrawn = 0xffff; // never a drawn colour: bit 15 is always clear

class TerrainDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(t.Create(700, 600), 0);
        t.minHeight = -100;
        auto maps = t.WriteMaps();
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 700; ++x)
                maps.Colours()[y * 700 + x] = Colour(x, y);
        ASSERT_EQ(t.lightMap.Resize(572, 488), 0);
        SetLight(6);
        screen.assign(960 * 540, kNotDrawn);
        palette.cliffColours = cliff.data();
        for (int e = 0; e < 1024; ++e)
            cliff[static_cast<size_t>(e)] = static_cast<uint16_t>(0x4000 + e);
    }
    static uint16_t Colour(int x, int y) { return static_cast<uint16_t>((x * 7 + y * 131) & 0x3fff); }
    void SetLight(int level) {
        for (int y = 0; y < 488; ++y)
            for (int x = 0; x < 572; ++x)
                t.lightMap.Set(x, y, static_cast<uint8_t>(level));
    }
    void Set(int x, int y, int h) { t.WriteMaps().Heights()[y * 700 + x] = static_cast<int16_t>(h); }
    SurfaceView Target() { return SurfaceView{screen.data(), 0, 0, 960, 540, 1920}; }
    // The whole field window with the camera at (cx, cy).
    void DrawWindow(int cx, int cy) {
        const SurfaceView band{nullptr, kFieldViewX, kFieldViewY, kFieldViewWidth, kFieldViewHeight, 0};
        t.DrawBand(0, Target(), band, cx, cy, palette);
    }
    uint16_t At(int bandX, int bandRow) const {
        return screen[(kFieldViewY + bandRow) * 960 + kFieldViewX + bandX];
    }
    // The cliff colour of an entry on an odd or even square of screen row and terrain column.
    static uint16_t CliffEntry(int terrainX, int bandRow, int entry) {
        const int parity = ((kFieldViewY + bandRow + terrainX) & 1) << 8;
        return static_cast<uint16_t>(0x4000 + entry + parity);
    }

    CTerrain t;
    std::vector<uint16_t> screen;
    std::vector<uint16_t> cliff = std::vector<uint16_t>(1024);
    TerrainPalette palette;
};

TEST_F(TerrainDraw, FlatGroundShowsEachPixelInItsOwnRow) {
    DrawWindow(10, 20);
    for (int r = 0; r < kFieldViewHeight; ++r)
        for (int j = 0; j < kFieldViewWidth; ++j)
            ASSERT_EQ(At(j, r), Colour(10 + j, 20 + r)) << j << "," << r;
    // Nothing outside the band.
    EXPECT_EQ(screen[98 * 960 + 300], kNotDrawn);
    EXPECT_EQ(screen[491 * 960 + 300], kNotDrawn);
    EXPECT_EQ(screen[200 * 960 + 193], kNotDrawn);
    EXPECT_EQ(screen[200 * 960 + 766], kNotDrawn);
}

TEST_F(TerrainDraw, HeightLiftsThePixelAsARunDownToItsNeighbour) {
    Set(100, 200, 255); // 255 / 6 = 42 rows up
    Set(101, 200, 60);  // 10 rows up over a neighbour below at 30 (5 rows): rows 190..195
    Set(101, 201, 30);
    DrawWindow(0, 0);
    for (int r = 158; r <= 200; ++r)
        EXPECT_EQ(At(100, r), Colour(100, 200)) << r;
    EXPECT_EQ(At(100, 157), Colour(100, 157));
    EXPECT_EQ(At(100, 201), Colour(100, 201));
    for (int r = 190; r <= 195; ++r)
        EXPECT_EQ(At(101, r), Colour(101, 200)) << r;
    EXPECT_EQ(At(101, 196), Colour(101, 201)); // the lower pixel's own run: 201 - 5 .. 201
    EXPECT_EQ(At(101, 201), Colour(101, 201));
}

TEST_F(TerrainDraw, GroundBelowTheBandIsLiftedIntoIt) {
    Set(50, 402, 255); // band row 402 lands on rows 360..402, cut at the band's bottom
    DrawWindow(0, 0);
    for (int r = 360; r < kFieldViewHeight; ++r)
        EXPECT_EQ(At(50, r), Colour(50, 402)) << r;
    EXPECT_EQ(At(50, 359), Colour(50, 359));
}

TEST_F(TerrainDraw, TheDivisorSetsTheLift) {
    Set(80, 100, 60);
    palette.divisor = 3; // 20 rows instead of 10
    DrawWindow(0, 0);
    EXPECT_EQ(At(80, 80), Colour(80, 100));
    EXPECT_EQ(At(80, 79), Colour(80, 79));
}

TEST_F(TerrainDraw, BandOverTheBottomEdgeStopsAtTheLastRow) {
    for (int x = 0; x < 700; ++x)
        Set(x, 599, 120); // the last row, lifted: its "pixel below" is itself
    DrawWindow(0, 300);   // band row 299 shows terrain row 599
    EXPECT_EQ(At(5, 279), Colour(5, 599));
    EXPECT_EQ(At(5, 278), Colour(5, 578));
    EXPECT_EQ(At(5, 297), Colour(5, 597));
    EXPECT_EQ(At(5, 298), kNotDrawn); // hidden behind the lifted last row
    EXPECT_EQ(At(5, 299), kNotDrawn);
    EXPECT_EQ(At(5, 300), kNotDrawn); // no terrain there
    EXPECT_EQ(At(5, 391), kNotDrawn);
}

TEST_F(TerrainDraw, CliffFaceRunsDownTheHoleFromTheGroundEdge) {
    // Ground down to row 100, then a hole whose face steps -1, -2 .. -40 to the floor.
    for (int y = 101; y < 600; ++y)
        Set(60, y, y <= 140 ? -(y - 100) : -100);
    DrawWindow(0, 0);
    EXPECT_EQ(At(60, 100), Colour(60, 100));
    for (int r = 101; r <= 140; ++r)
        EXPECT_EQ(At(60, r), CliffEntry(60, r, 254 - (r - 101))) << r;
    EXPECT_EQ(At(60, 141), kNotDrawn); // the floor draws nothing

    // In the dark every second row of the face is drawn.
    screen.assign(960 * 540, kNotDrawn);
    SetLight(2);
    DrawWindow(0, 0);
    EXPECT_EQ(At(60, 101), CliffEntry(60, 101, 254));
    EXPECT_EQ(At(60, 102), kNotDrawn);
    EXPECT_EQ(At(60, 103), CliffEntry(60, 103, 252));
}

TEST_F(TerrainDraw, CliffFaceFromAboveTheBandReachesIntoIt) {
    for (int y = 101; y < 600; ++y)
        Set(60, y, y <= 140 ? -(y - 100) : -100);
    DrawWindow(0, 120); // the edge lies 19 rows above the band
    for (int r = 0; r <= 20; ++r)
        EXPECT_EQ(At(60, r), CliffEntry(60, r, 235 - r)) << r;
    EXPECT_EQ(At(60, 21), kNotDrawn);
}

TEST_F(TerrainDraw, BandAtTheTopReadsNothingAboveRowZero) {
    // The rows above the band start at -84; at camera row 0 none exist (AddressSanitizer checks).
    Set(10, 0, -1);
    Set(10, 1, -2);
    DrawWindow(0, 0);
    EXPECT_EQ(At(10, 0), CliffEntry(10, 0, 254));
    EXPECT_EQ(At(10, 1), CliffEntry(10, 1, 253));
}

TEST_F(TerrainDraw, LightTablesColourByTheLightOfThePixel) {
    terrain_test::TestPalette lit;
    lit.palette.cliffColours = palette.cliffColours;
    t.lightMap.Set(3, 7, 4);
    t.DrawBand(0, Target(), SurfaceView{nullptr, 194, 99, 572, 392, 0}, 0, 0, lit.palette);
    EXPECT_EQ(At(3, 7), static_cast<uint16_t>((Colour(3, 7) + 4 * 1111) & 0x7fff));
    EXPECT_EQ(At(4, 7), static_cast<uint16_t>((Colour(4, 7) + 6 * 1111) & 0x7fff));

    // A band whose light columns run past the map's edges takes the edge columns' light there.
    for (int x = 0; x < 572; ++x)
        t.lightMap.Set(x, 7, static_cast<uint8_t>(x % 7));
    struct Case {
        int offset, bandColumn, mapColumn;
    } cases[] = {{-3, 0, 0}, {-3, 2, 0}, {-3, 3, 0}, {-3, 4, 1}, {5, 566, 571}, {5, 570, 571}, {5, 10, 15}};
    for (const Case& c : cases) {
        std::fill(screen.begin(), screen.end(), kNotDrawn);
        t.DrawBand(c.offset, Target(), SurfaceView{nullptr, 194, 99, 572, 392, 0}, 0, 0, lit.palette);
        EXPECT_EQ(At(c.bandColumn, 7),
                  static_cast<uint16_t>((Colour(c.bandColumn, 7) + c.mapColumn % 7 * 1111) & 0x7fff))
            << "offset " << c.offset << " column " << c.bandColumn;
    }
}

TEST_F(TerrainDraw, SampleLightAveragesFiveNeighboursHeldInsideTheMap) {
    fieldCamera = {100, 50};
    SetLight(0);
    t.lightMap.Set(0, 0, 6);
    t.lightMap.Set(1, 0, 3);
    t.lightMap.Set(0, 1, 1);
    // At the corner the left and upper neighbours are the corner itself: (6 * 3 + 3 + 1 + 2) / 5.
    EXPECT_EQ(t.SampleLight(100, 50), 4);
    EXPECT_EQ(t.SampleLight(100 + 300, 50 + 300), 0);
    t.lightMap.Set(571, 487, 5);
    EXPECT_EQ(t.SampleLight(100 + 5000, 50 + 5000), 5); // (5 * 5 + 2) / 5
    fieldCamera = {0, 0};
}

TEST(TerrainInFront, RedrawsOnlyTerrainTallEnoughToHideTheFeet) {
    CTerrain& t = terrain;
    ASSERT_EQ(t.Create(200, 200), 0);
    {
        auto maps = t.WriteMaps();
        for (int i = 0; i < t.cellCount; ++i)
            maps.Colours()[i] = static_cast<uint16_t>(i & 0x7fff);
        maps.Heights()[82 * 200 + 55] = 60; // block row 2, lift 10
    }
    t.jobPalette = TerrainPalette{};
    fieldCamera = {0, 0};
    std::vector<uint16_t> screen(960 * 540, kNotDrawn);
    const SurfaceView target{screen.data(), 0, 0, 960, 540, 1920};
    const SurfaceView box{nullptr, 300, 200, 40, 41, 0};
    DrawTerrainInFront(target, box, fieldView, 50, 80, 40, 41, 5, 6);
    for (int row = 192; row <= 200; ++row)
        EXPECT_EQ(screen[row * 960 + 305], 82 * 200 + 55) << row;
    int drawn = 0;
    for (uint16_t p : screen)
        drawn += p != kNotDrawn;
    EXPECT_EQ(drawn, 9);

    std::fill(screen.begin(), screen.end(), kNotDrawn);
    DrawTerrainInFront(target, box, fieldView, 50, 80, 40, 41, 35, 6); // above 256 / 6 - 8
    DrawTerrainInFront(target, SurfaceView{nullptr, 300, 102, 40, 41, 0}, fieldView, 50, 80, 40, 41, 5, 6);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), kNotDrawn), 960 * 540);
    t.Release();
}

// Over rolling ground with holes, at several divisors, thresholds and boxes cut by the field
// window, the redraw matches the rule pixel by pixel: ground of lift k on row i below the feet
// with k - i >= threshold is drawn from row top + i - k down while k > max(1, lift below - 1),
// inside the window's rows. Drawn into a block of its own and written from there, it is the same.
TEST(TerrainInFront, MatchesTheRuleOverRollingGround) {
    CTerrain& t = terrain;
    ASSERT_EQ(t.Create(400, 400), 0);
    {
        auto maps = t.WriteMaps();
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                int h = static_cast<int>(120 + 100 * std::sin(x / 13.0) + 35 * std::cos(y / 7.0));
                if ((x / 30 + y / 40) % 5 == 2) h = -1 - (y % 50);
                maps.Heights()[y * 400 + x] = static_cast<int16_t>(h);
                maps.Colours()[y * 400 + x] = static_cast<uint16_t>((x * 31 + y * 17) & 0x7fff);
            }
        // The ends of the height range: the tallest ground over the deepest hole, and the reverse.
        maps.Heights()[150 * 400 + 170] = INT16_MAX;
        maps.Heights()[151 * 400 + 170] = INT16_MIN;
        maps.Heights()[152 * 400 + 175] = INT16_MIN;
        maps.Heights()[153 * 400 + 175] = INT16_MAX;
    }
    ASSERT_EQ(t.lightMap.Resize(572, 488), 0);
    for (int y = 0; y < 488; ++y)
        for (int x = 0; x < 572; ++x)
            t.lightMap.Set(x, y, static_cast<uint8_t>((x / 9 + y / 5) % 8));
    terrain_test::TestPalette pal;
    t.jobPalette = pal.palette;
    fieldCamera = {60, 40};
    auto lightAt = [&](int x, int y) {
        return std::min<int>(
            t.lightMap.At(std::clamp(x - fieldCamera.x, 0, 571), std::clamp(y - fieldCamera.y, 0, 487)), 6);
    };
    std::vector<uint16_t> drawn(960 * 540), expected(960 * 540), viaBlock(960 * 540);
    const SurfaceView target{drawn.data(), 0, 0, 960, 540, 1920};
    const SurfaceView blockTarget{viaBlock.data(), 0, 0, 960, 540, 1920};
    FrontBlock block;
    int painted = 0;
    for (const int divisor : {6, 3, 5, 1})
        for (const int threshold : {-1, 0, 4, 12})
            for (const auto& [bx, by] :
                 {std::pair{300, 200}, std::pair{180, 120}, std::pair{740, 470}, std::pair{500, 102}}) {
                std::fill(drawn.begin(), drawn.end(), kNotDrawn);
                std::fill(expected.begin(), expected.end(), kNotDrawn);
                const int tx = bx - kFieldViewX + fieldCamera.x, ty = by - kFieldViewY + fieldCamera.y;
                DrawTerrainInFront(target, SurfaceView{nullptr, bx, by, 40, 41, 0}, fieldView, tx, ty, 40, 41,
                                   threshold, divisor);
                std::fill(viaBlock.begin(), viaBlock.end(), kNotDrawn);
                ASSERT_TRUE(DrawTerrainInFrontBlock(block, SurfaceView{nullptr, bx, by, 40, 41, 0}, fieldView,
                                                    tx, ty, 40, 41, threshold, divisor, nullptr));
                for (int y = block.lo; y <= block.hi; ++y) {
                    const size_t r = static_cast<size_t>(y - block.y0);
                    WriteFrontRows(blockTarget, block.x0, y, FrontBlock::kWidth, &block.masks[r], 1,
                                   &block.colours[r * FrontBlock::kWidth]);
                    block.masks[r] = 0;
                }
                ASSERT_TRUE(viaBlock == drawn)
                    << "divisor " << divisor << " threshold " << threshold << " box " << bx << ", " << by;
                if (threshold <= 256 / divisor - 8 && by - fieldView.y >= threshold)
                    for (int i = 0; i < 41 && ty + i < 400; ++i)
                        for (int j = 0; j < 40; ++j) {
                            const int sx = bx + j;
                            if (sx < fieldView.x || sx >= fieldView.x + fieldView.width || tx + j < 0 ||
                                tx + j >= 400)
                                continue;
                            const int h = t.HeightAt(tx + j, ty + i);
                            if (h < 0 || h / divisor - i < threshold) continue;
                            const int u = t.HeightAt(tx + j, std::min(ty + i + 1, 399));
                            const uint16_t colour =
                                pal.palette.lightTables[lightAt(tx + j, ty + i)]
                                                       [t.ColourMap()[(ty + i) * 400 + tx + j]];
                            for (int k = h / divisor, row = by + i - k; k > std::max(1, u / divisor - 1);
                                 --k, ++row)
                                if (row >= fieldView.y && row < fieldView.y + fieldView.height)
                                    expected[static_cast<size_t>(row) * 960 + sx] = colour;
                        }
                for (size_t p = 0; p < drawn.size(); ++p) {
                    painted += drawn[p] != kNotDrawn;
                    ASSERT_EQ(drawn[p], expected[p])
                        << "divisor " << divisor << " threshold " << threshold << " box " << bx << ", " << by
                        << " pixel " << p % 960 << ", " << p / 960;
                }
            }
    EXPECT_GT(painted, 1000) << "the cases redraw real ground";
    fieldCamera = {0, 0};
    t.Release();
    t.lightMap.Release();
}

// One band of the whole window and the three bands of every split give the same picture.
TEST(TerrainBands, SplitAnywhereGivesTheSamePicture) {
    // Bare bands: nothing the field wires over them (its ambient layer) takes part.
    terrainBandOverlayHook = nullptr;
    BuildTrigTables();
    CTerrain& t = terrain;
    ASSERT_EQ(t.Create(2080, 2080), 0);
    t.minHeight = -100;
    RandState state;
    SeedRand(state, 99);
    TerrainRng rng(state);
    ASSERT_EQ(t.Generate(2, false, rng), 0);
    terrain_test::PrepareForDrawing(t);
    terrain_test::FillLightMap(t);
    terrain_test::TestPalette pal;
    const int cx = std::clamp(48 * t.grid.points[0].x + 8 - 286, 0, 2080 - 572);
    const int cy = std::clamp(48 * t.grid.points[0].y + 8 - 196, 0, 2080 - 392);

    std::vector<uint16_t> whole(960 * 540, kNotDrawn);
    t.DrawBand(0, SurfaceView{whole.data(), 0, 0, 960, 540, 1920},
               SurfaceView{nullptr, kFieldViewX, kFieldViewY, kFieldViewWidth, kFieldViewHeight, 0}, cx, cy,
               pal.palette);
    int drawn = 0, edges = 0;
    for (uint16_t p : whole)
        drawn += p != kNotDrawn;
    for (int y = cy; y < cy + 392; ++y)
        for (int x = cx; x < cx + 572; ++x)
            edges += t.HeightAt(x, y) == -1;
    EXPECT_GT(drawn, 572 * 200);
    EXPECT_GT(edges, 0); // the window holds cliff faces

    for (int split : {-200, 0, 200}) {
        std::vector<uint16_t> parts(960 * 540, kNotDrawn);
        t.splitLine = split;
        const int waits =
            t.DrawFieldBands(SurfaceView{parts.data(), 0, 0, 960, 540, 1920}, cx, cy, pal.palette);
        EXPECT_EQ(waits, 0); // no worker runs: the main thread drew every band
        EXPECT_TRUE(parts == whole) << "split " << split;
    }
    // Runs of any width drawn alone, as the kept terrain picture redraws the columns that changed
    // (narrower than, equal to and wider than the eight columns drawn side by side).
    for (int run : {1, 2, 7, 8, 9, 17, 100}) {
        std::vector<uint16_t> parts(960 * 540, kNotDrawn);
        for (int a = 0; a < kFieldViewWidth; a += run) {
            const int w = std::min(run, kFieldViewWidth - a);
            t.DrawBand(a, SurfaceView{parts.data(), 0, 0, 960, 540, 1920},
                       SurfaceView{nullptr, kFieldViewX + a, kFieldViewY, w, kFieldViewHeight, 0}, cx + a, cy,
                       pal.palette);
        }
        EXPECT_TRUE(parts == whole) << "runs of " << run;
    }
    t.Release();
    t.lightMap.Release();
}

TEST(TerrainBands, SplitLimitsAndMoves) {
    SurfaceView m, a, b;
    CTerrain::SplitFieldBands(500, &m, &a, &b);
    EXPECT_EQ(m.width, 486);
    EXPECT_EQ(a.x, 680);
    EXPECT_EQ(a.width + b.width, 86);
    CTerrain::SplitFieldBands(-201, &m, &a, &b);
    EXPECT_EQ(m.width, 86);
    EXPECT_EQ(a.width, 243);
    EXPECT_EQ(b.x, 280 + 243);
    EXPECT_EQ(b.x + b.width, 766);
    CTerrain t;
    t.splitLine = 199;
    t.MoveSplit(3);
    t.MoveSplit(2);
    EXPECT_EQ(t.splitLine, 200);
    t.MoveSplit(1);
    EXPECT_EQ(t.splitLine, 199);
}

} // namespace
