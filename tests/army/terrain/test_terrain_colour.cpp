// The terrain's colours: the ground colour by kind, parity and height, the relief shading, the
// floor texture band and the kind map's patches.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "army/terrain/terrain.h"
#include "engine/render/rect_draw.h"

namespace {

constexpr uint16_t kGrey = 0x4210; // 16 on every 5-bit channel

class TerrainColour : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(t.Create(64, 64), 0);
        ASSERT_EQ(t.colourTable.Alloc(256, 60), 0);
        // Row 2k + parity, entry h: kind in the red bits, parity in green, height / 8 in blue.
        for (int row = 0; row < 60; ++row)
            for (int h = 0; h < 256; ++h)
                t.colourTable.pixels[row * t.colourTable.RowStride() + h] =
                    Pack15(static_cast<uint32_t>(row / 2), static_cast<uint32_t>(row & 1),
                           static_cast<uint32_t>(h / 8));
    }
    void Set(int x, int y, int h) { t.WriteMaps().Heights()[y * 64 + x] = static_cast<int16_t>(h); }
    uint16_t C(int x, int y) const { return t.ColourMap()[y * 64 + x]; }
    static int Ch(uint16_t c) { return c & 31; } // the blue channel; the tests keep channels equal

    CTerrain t;
};

TEST_F(TerrainColour, GroundColourComesFromKindParityAndHeight) {
    t.WriteMaps().Kinds()[5 * 64 + 4] = 7;
    Set(4, 5, 200);
    Set(5, 5, 80);
    Set(6, 5, 90);
    Set(7, 5, -1);
    TerrainSpanJob job;
    job.stampTerrain = &t;
    ColourTerrainSpan(job, 0, 5, 7);
    EXPECT_EQ(C(4, 5), Pack15(7, 1, 25)); // (4 xor 5) odd
    // The left neighbour stands more than 6 higher: each channel keeps 253/256.
    EXPECT_EQ(C(5, 5), Pack15(0, 0, 10 * 253 / 256));
    EXPECT_EQ(C(6, 5), Pack15(0, 1, 11)); // lower left neighbour: unchanged
    EXPECT_EQ(C(7, 5), 0);                // holes keep their colour
    EXPECT_EQ(C(0, 5), 0);                // the span starts at column 1
}

TEST_F(TerrainColour, ReliefShadesBehindRisesAndLightsSlopes) {
    std::fill_n(t.WriteMaps().Heights(), t.cellCount, int16_t{10});
    std::fill_n(t.WriteMaps().Colours(), t.cellCount, kGrey);
    for (int y = 0; y < 64; ++y)
        Set(15, y, 100); // a wall: shadows to its right
    Set(40, 20, 30);     // a bump: lit, with a shadow to its right and above
    t.ShadeTerrainRelief();
    EXPECT_EQ(Ch(C(16, 20)), 16 * 232 / 256); // 0.91 next to the wall
    EXPECT_EQ(Ch(C(24, 20)), 16 * 253 / 256); // nine columns on, only the farthest test hits
    EXPECT_EQ(Ch(C(25, 20)), 16);             // beyond the shadow, flat: unchanged
    EXPECT_EQ(Ch(C(40, 20)), (128 + 8 + 17) >> 3);
    EXPECT_EQ(Ch(C(41, 20)), 16 * 232 / 256);
    EXPECT_EQ(Ch(C(41, 12)), 16 * 232 / 256); // the bump's row lies eight rows below
    EXPECT_EQ(Ch(C(41, 10)), 16);             // ten rows above it: out of reach
    EXPECT_EQ(Ch(C(16, 1)), 16 * 232 / 256);
    EXPECT_EQ(Ch(C(16, 0)), 16); // row 0 is not shaded
}

TEST_F(TerrainColour, TextureBandBlendsFullyInsideAndHalfJustBelow) {
    CSurface tex;
    ASSERT_EQ(tex.Alloc(2, 1), 0);
    tex.pixels[0] = 0x7fff;
    tex.pixels[1] = 0;
    std::fill_n(t.WriteMaps().Colours(), t.cellCount, kGrey);
    Set(2, 0, 50); // inside [40, 60], texture column 0 (white)
    Set(3, 0, 50); // inside, texture column 1 (black)
    Set(4, 0, 36); // four below the band: half strength
    Set(6, 0, 33); // seven below: untouched
    Set(8, 0, 61);
    t.BlendTextureBand(tex, 40, 60, 0.5f);
    EXPECT_EQ(C(2, 0), MixColor15(0x7fff, kGrey, 0.5f));
    EXPECT_EQ(C(3, 0), MixColor15(0, kGrey, 0.5f));
    EXPECT_EQ(C(4, 0), MixColor15(0x7fff, kGrey, 0.25f));
    EXPECT_EQ(C(6, 0), kGrey);
    EXPECT_EQ(C(8, 0), kGrey);
    EXPECT_EQ(C(1, 0), kGrey); // height 0 lies far below
}

TEST_F(TerrainColour, KindMapStaysWithinTheKinds) {
    RandState state;
    SeedRand(state, 21);
    TerrainRng rng(state);
    for (int i = 0; i < 40; ++i)
        t.StampTerrainPatch(rng, 32, 32, 40, 9, 0);
    for (int i = 0; i < t.cellCount; ++i)
        ASSERT_LT(t.KindMap()[i], t.kindCount);
    EXPECT_EQ(t.KindMap()[32 * 64 + 32], t.kindCount - 1);
    for (int i = 0; i < 40; ++i)
        t.StampTerrainPatch(rng, 32, 32, 40, -9, 0);
    EXPECT_EQ(t.KindMap()[32 * 64 + 32], 0);

    CTerrain big;
    ASSERT_EQ(big.Create(400, 300), 0);
    big.kindCount = 5;
    big.ScatterTerrainPatches(rng, 60);
    int raised = 0;
    for (int i = 0; i < big.cellCount; ++i) {
        ASSERT_LT(big.KindMap()[i], 5);
        raised += big.KindMap()[i] != 0;
    }
    EXPECT_GT(raised, 0);
    // A map smaller than a patch takes its centre at 0 without a draw.
    t.ScatterTerrainPatches(rng, 3);
}

} // namespace
