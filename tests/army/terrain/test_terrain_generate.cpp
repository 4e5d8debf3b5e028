// The generator on full 2080 x 2080 fields: the same generator state gives the same heights,
// grid and points; the spread points keep their margins; versus starts stand apart; and four
// fields are pinned by their hashes.
//
// The pinned fields were looked at as pictures when they were recorded: set MG_TERRAIN_PICTURES
// to a folder to get them again (holes blue, land grey by height, spread points red).
#include <gtest/gtest.h>

#include <algorithm>

#include "army/terrain/terrain.h"
#include "engine/render/render_tables.h"
#include "terrain_fixture.h"

using terrain_test::GridHash;
using terrain_test::HeightsHash;

namespace {

class TerrainGenerate : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        BuildTrigTables();
        area = new CTerrain;
        ASSERT_EQ(area->Create(2080, 2080), 0);
    }
    static void TearDownTestSuite() {
        delete area;
        area = nullptr;
    }

    static CTerrain& Run(uint32_t seed, int kind, bool versus) {
        RandState state;
        SeedRand(state, seed);
        TerrainRng rng(state);
        area->minHeight = -100;
        EXPECT_EQ(area->Generate(kind, versus, rng), 0);
        return *area;
    }

    static CTerrain* area;
};
CTerrain* TerrainGenerate::area = nullptr;

struct KindCase {
    int kind;
    bool versus;
    int margin;
};

TEST_F(TerrainGenerate, SpreadPointsKeepTheirMarginsForEveryKind) {
    const KindCase cases[] = {{0, false, 13}, {1, false, 10}, {2, false, 5}, {3, false, 13},
                              {4, false, 10}, {5, false, 5},  {0, true, 15}};
    for (const KindCase& c : cases) {
        const CTerrain& t = Run(500 + static_cast<uint32_t>(c.kind), c.kind, c.versus);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.versus ? " versus" : ""));
        EXPECT_EQ(t.grid.width, 43);
        EXPECT_EQ(t.scale, 48);
        for (int i = 0; i < kSpreadPoints; ++i) {
            const GridPoint p = t.grid.points[i];
            // Versus starts may be pushed sideways, but never past half the margin.
            const int xMargin = c.versus && i < 2 ? c.margin / 2 : c.margin;
            EXPECT_GE(p.x, xMargin) << i;
            EXPECT_LE(p.x, 43 - xMargin) << i;
            EXPECT_GE(p.y, c.margin) << i;
            EXPECT_LE(p.y, 43 - c.margin - 1) << i;
        }
        // The player's start stands on land: the basin is flattened to height 1 or more.
        EXPECT_GE(t.HeightAt(48 * t.grid.points[0].x + 8, 48 * t.grid.points[0].y + 8), 1);
        for (int i = 0; i < t.cellCount; ++i)
            ASSERT_TRUE(t.Heights()[i] >= -255 && t.Heights()[i] <= 255) << i;
    }
}

TEST_F(TerrainGenerate, VersusStartsStandApartWithTheFirstOnTheLeft) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const CTerrain& t = Run(seed * 7919, 0, true);
        EXPECT_GE(t.grid.points[1].x - t.grid.points[0].x, 11) << seed;
    }
}

TEST_F(TerrainGenerate, TheSameStateGivesTheSameFieldBitForBit) {
    const CTerrain& a = Run(4242, 2, false);
    const uint64_t heights = HeightsHash(a), grid = GridHash(a.grid);
    // Drawing from the shared generators in between must not matter.
    for (int i = 0; i < 1000; ++i) {
        RandNext(randState);
        RandNext(randState2);
    }
    const CTerrain& b = Run(4242, 2, false);
    EXPECT_EQ(HeightsHash(b), heights);
    EXPECT_EQ(GridHash(b.grid), grid);
}

struct Pinned {
    uint32_t seed;
    int kind;
    bool versus;
    uint64_t heights;
    uint64_t grid;
};

TEST_F(TerrainGenerate, PinnedFields) {
    const Pinned cases[] = {
        {1, 0, false, 0xccfd95fffe888ba4, 0x743a860b417a24d3},
        {2, 2, false, 0x7810d2bd9b63fe23, 0x03bd59334d5d3bfd},
        {3, 4, false, 0xf8df19edc57c9cf1, 0x8697c34a46154208},
        {4, 0, true, 0x7af4bf40f852f902, 0xfe95bf51631895b4},
    };
    for (const Pinned& c : cases) {
        const CTerrain& t = Run(c.seed, c.kind, c.versus);
        terrain_test::WritePicture(t, "pinned_" + std::to_string(c.seed) + "_" + std::to_string(c.kind) +
                                          (c.versus ? "_versus" : ""));
        EXPECT_EQ(HeightsHash(t), c.heights) << "seed " << c.seed << std::hex << " 0x" << HeightsHash(t);
        EXPECT_EQ(GridHash(t.grid), c.grid) << "seed " << c.seed << std::hex << " 0x" << GridHash(t.grid);
    }
}

} // namespace
