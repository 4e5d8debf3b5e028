// The height stamps and the coarse grid on a 64 x 64 terrain with scripted random words, so each
// case can say exactly which pixels change and how many words it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "army/terrain/terrain.h"

namespace {

class TerrainStamps : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(t.Create(64, 64), 0); }

    int H(int x, int y) const { return t.HeightAt(x, y); }
    void Set(int x, int y, int v) { t.WriteMaps().Heights()[y * 64 + x] = static_cast<int16_t>(v); }
    // Pixels that differ from zero.
    int Changed() const {
        int n = 0;
        for (int i = 0; i < t.cellCount; ++i)
            n += t.Heights()[i] != 0;
        return n;
    }

    CTerrain t;
};

TEST_F(TerrainStamps, RoughenRectTakesOneWordPerPixel) {
    const uint32_t script[] = {0, 1, 2};
    TerrainRng rng(script, 3);
    t.RoughenRect(rng, 10, 10, 3, 1);
    EXPECT_EQ(H(9, 10), -1);
    EXPECT_EQ(H(10, 10), 0);
    EXPECT_EQ(H(11, 10), 1);
    EXPECT_EQ(Changed(), 2);
    EXPECT_EQ(rng.draws, 3u);
}

TEST_F(TerrainStamps, StampsOutsideChangeNothingAndEdgeStampsOnlyTheInside) {
    const uint32_t up[] = {2, 1, 1, 1};
    TerrainRng rng(up, 4);
    t.RoughenRect(rng, -10, -10, 5, 5);
    t.RaiseHill(rng, 200, 30, 9, 9, 5, 1);
    t.RaiseMound(rng, 30, -40, 9, 1, 1);
    t.RaiseMountain(rng, -60, -60, 12, 1, 2);
    EXPECT_EQ(Changed(), 0);

    TerrainRng edge(up, 1);
    t.RoughenRect(edge, 0, 0, 4, 4); // covers x, y -2..1: only 0..1 lie inside
    EXPECT_EQ(edge.draws, 4u);
    EXPECT_EQ(H(0, 0), 1);
    EXPECT_EQ(H(1, 1), 1);
    EXPECT_EQ(Changed(), 4);
}

TEST_F(TerrainStamps, RaiseHillAddsStepUntilTheRectangleShrinks) {
    const uint32_t shrinkAtOnce[] = {1}; // w and h lose 2, the centre keeps still
    TerrainRng rng(shrinkAtOnce, 1);
    t.RaiseHill(rng, 20, 20, 3, 3, 5, 1);
    EXPECT_EQ(rng.draws, 4u);
    EXPECT_EQ(Changed(), 9);
    EXPECT_EQ(H(19, 19), 5);
    EXPECT_EQ(H(21, 21), 5);
}

TEST_F(TerrainStamps, RaiseHillHoldsResultsBelowTheLimitsWithADraw) {
    for (int y = 19; y <= 21; ++y)
        for (int x = 19; x <= 21; ++x)
            Set(x, y, 253);
    std::vector<uint32_t> script(9, 3); // each pixel over the top: 255 - 3
    script.insert(script.end(), {1, 1, 1, 1});
    TerrainRng rng(script.data(), script.size());
    t.RaiseHill(rng, 20, 20, 3, 3, 5, 1);
    EXPECT_EQ(rng.draws, 13u);
    EXPECT_EQ(H(19, 19), 252);
    EXPECT_EQ(H(21, 21), 252);

    // A pit at the floor comes back up by the draw.
    Set(40, 40, -253);
    std::vector<uint32_t> pit(1, 4);
    pit.insert(pit.end(), {1, 1, 1, 1});
    TerrainRng down(pit.data(), pit.size());
    t.RaiseHill(down, 40, 40, 1, 3, -5, 1); // 1 x 3: rows 39..41
    EXPECT_EQ(H(40, 40), -251);
    EXPECT_EQ(H(40, 39), -5); // only the held pixel takes a word
    EXPECT_EQ(down.draws, 5u);
}

TEST_F(TerrainStamps, RidgeRowIsATentAroundTheMiddleOfTheUncutSpan) {
    t.AddRidgeRow(2, 5, 6, 1, 0);
    EXPECT_EQ((std::vector<int>{H(2, 5), H(3, 5), H(4, 5), H(5, 5), H(6, 5)}),
              (std::vector<int>{1, 2, 3, 2, 1}));
    t.AddRidgeRow(6, 6, 2, 1, 1); // either order; grows every second pixel
    EXPECT_EQ((std::vector<int>{H(2, 6), H(3, 6), H(4, 6), H(5, 6), H(6, 6)}),
              (std::vector<int>{1, 2, 2, 1, 1}));
    t.AddRidgeRow(60, 7, 66, 1, 0); // cut at the right edge
    EXPECT_EQ((std::vector<int>{H(60, 7), H(61, 7), H(62, 7), H(63, 7)}), (std::vector<int>{1, 2, 3, 4}));
    t.AddRidgeRow(0, 70, 10, 1, 0); // a row below the terrain is left alone
    EXPECT_EQ(Changed(), 14);
}

TEST_F(TerrainStamps, HeightSpansLeaveHolesAndCapToTheCeiling) {
    Set(0, 3, 5);
    Set(1, 3, -3);
    Set(2, 3, 5);
    TerrainSpanJob job;
    job.stampTerrain = &t;
    job.stampStep = 2;
    job.stampPeriod = 0;
    AddHeightSpan(job, 0, 3, 2);
    EXPECT_EQ((std::vector<int>{H(0, 3), H(1, 3), H(2, 3)}), (std::vector<int>{7, -3, 7}));

    for (int x = 0; x < 3; ++x)
        Set(x, 4, 50);
    Set(3, 4, -5);
    job.stampStep = -1;
    job.stampCeiling = 10;
    CapHeightSpan(job, 0, 4, 2); // ceilings 10, 9, 10
    EXPECT_EQ((std::vector<int>{H(0, 4), H(1, 4), H(2, 4), H(3, 4)}), (std::vector<int>{10, 9, 10, -5}));
    t.minHeight = 10;
    Set(1, 4, 50);
    CapHeightSpan(job, 0, 4, 2);
    EXPECT_EQ(H(1, 4), 10);
}

TEST_F(TerrainStamps, JitterOnlyMovesHeightsInTheBand) {
    Set(1, 1, 5);
    Set(2, 1, 20);
    Set(3, 1, -5);
    const uint32_t script[] = {0};
    TerrainRng rng(script, 1);
    t.JitterHeights(rng, 1, 10, 3);
    EXPECT_EQ(rng.draws, 1u);
    EXPECT_EQ(H(1, 1), 2);
    EXPECT_EQ(H(2, 1), 20);
    EXPECT_EQ(H(3, 1), -5);
}

TEST(TerrainEdges, SinkEdgesDigsTheRimAndRestoresTheFloor) {
    CTerrain t;
    ASSERT_EQ(t.Create(400, 400), 0);
    t.minHeight = -100;
    RandState state;
    SeedRand(state, 7);
    TerrainRng rng(state);
    t.SinkEdges(rng);
    EXPECT_EQ(t.minHeight, -100);
    EXPECT_LT(t.HeightAt(0, 0), -50);
    EXPECT_LT(t.HeightAt(399, 200), -20);
    EXPECT_EQ(t.HeightAt(200, 200), 0);
    // The rim is dug with the floor lowered to -255 for the while: the deepest points reach that
    // floor (a height coming to it is set back to 0..4 above it) and none goes past it.
    const int16_t* h = t.Heights();
    const int16_t deepest = *std::min_element(h, h + t.width * t.height);
    EXPECT_GE(deepest, -255);
    EXPECT_LE(deepest, -251);
    EXPECT_LT(t.HeightAt(10, 200), -100); // below the floor the terrain keeps afterwards
}

// ---- The coarse grid ----

class TerrainGridTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(g.Allocate(16, 16), 0); }
    int LandCount() const {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                n += g.IsLand(x, y);
        return n;
    }
    CTerrainGrid g;
};

TEST_F(TerrainGridTest, StampRectCutsItsCorners) {
    g.SetLand(3, 4); // a corner that already was land stays land
    g.StampRect(5, 5, 4, 3);
    for (int y = 4; y <= 6; ++y)
        for (int x = 3; x <= 6; ++x) {
            const bool corner = (x == 3 || x == 6) && (y == 4 || y == 6);
            EXPECT_EQ(g.IsLand(x, y), !corner || (x == 3 && y == 4)) << x << "," << y;
        }
    EXPECT_EQ(LandCount(), 9);
    g.StampRect(15, 15, 3, 3); // clipped at the grid's end
    EXPECT_TRUE(g.IsLand(15, 15));
    EXPECT_TRUE(g.IsLand(14, 15));
}

TEST_F(TerrainGridTest, PathWithoutMeanderRunsStraight) {
    const uint32_t zero[] = {0};
    TerrainRng rng(zero, 1);
    g.DrawPath(rng, 2, 2, 10, 2, 0);
    for (int x = 2; x <= 10; ++x)
        EXPECT_TRUE(g.IsLand(x, 2)) << x;
    EXPECT_EQ(LandCount(), 9);
    EXPECT_EQ(rng.draws, 19u); // six passes of three words, and the one that ends them
}

TEST_F(TerrainGridTest, PathFromOutsideStartsAtTheClampedCell) {
    const uint32_t zero[] = {0};
    TerrainRng rng(zero, 1);
    g.DrawPath(rng, -5, 3, 4, 3, 0);
    for (int x = 0; x <= 4; ++x)
        EXPECT_TRUE(g.IsLand(x, 3)) << x;
    EXPECT_EQ(LandCount(), 5);
}

TEST(TerrainGridPaths, MeanderingPathsJoinTheirEnds) {
    // Whatever the branches, land leads from the start to the end through side-by-side cells.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        CTerrainGrid g;
        ASSERT_EQ(g.Allocate(43, 43), 0);
        RandState state;
        SeedRand(state, seed);
        TerrainRng rng(state);
        const int x0 = rng.Range(0, 42), y0 = rng.Range(0, 42), x1 = rng.Range(0, 42), y1 = rng.Range(0, 42);
        g.DrawPath(rng, x0, y0, x1, y1, 3);
        std::vector<int> seen(43 * 43, 0), todo{y0 * 43 + x0};
        seen[static_cast<size_t>(todo[0])] = 1;
        while (!todo.empty()) {
            const int c = todo.back();
            todo.pop_back();
            const int x = c % 43, y = c / 43;
            for (const auto& d : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int nx = x + d.first, ny = y + d.second;
                if (g.IsLand(nx, ny) && !seen[static_cast<size_t>(ny * 43 + nx)]) {
                    seen[static_cast<size_t>(ny * 43 + nx)] = 1;
                    todo.push_back(ny * 43 + nx);
                }
            }
        }
        EXPECT_TRUE(seen[static_cast<size_t>(y1 * 43 + x1)]) << "seed " << seed;
    }
}

TEST_F(TerrainGridTest, ImpossibleDistanceFindsOnlyTheFirstPoint) {
    RandState state;
    SeedRand(state, 3);
    TerrainRng rng(state);
    EXPECT_EQ(g.PickSpreadPoints(rng, 100, 2), 1);
    EXPECT_EQ(rng.draws, 2u + 2000u);
    EXPECT_GE(g.points[0].x, 2);
    EXPECT_LE(g.points[0].x, 13);
    EXPECT_EQ(g.PickSpreadPoints(rng, 1, 2), 5);
}

TEST(TerrainGenerateSmall, TooFewSpreadPointsStandAtTheCentre) {
    // A 10 x 10 grid with margin 5 leaves four candidate cells, too close for two points.
    CTerrain t;
    ASSERT_EQ(t.Create(480, 480), 0);
    RandState state;
    SeedRand(state, 11);
    TerrainRng rng(state);
    ASSERT_EQ(t.Generate(2, false, rng), 0);
    for (int i = 1; i < kSpreadPoints; ++i) {
        EXPECT_EQ(t.grid.points[i].x, 5) << i;
        EXPECT_EQ(t.grid.points[i].y, 5) << i;
    }
    EXPECT_GE(t.grid.points[0].x, 4);
    EXPECT_LE(t.grid.points[0].x, 5);
}

TEST(TerrainGenerateSmall, NoGridLeavesOnlyTheShallowHole) {
    CTerrain t;
    ASSERT_EQ(t.Create(40, 40), 0);
    RandState state;
    SeedRand(state, 5);
    TerrainRng rng(state);
    EXPECT_EQ(t.Generate(0, false, rng), -1);
    for (int i = 0; i < t.cellCount; ++i) {
        ASSERT_GE(t.Heights()[i], -16);
        ASSERT_LE(t.Heights()[i], -10);
    }
}

} // namespace
