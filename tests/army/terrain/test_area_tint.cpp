// The tint of an area: its colour taken from the height colour picture, the seven light tables
// blending toward it, and the area values set with it.
#include "army/terrain/area_tint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "army/field/field_state.h"
#include "army/terrain/area_colours.h"
#include "army/terrain/terrain.h"
#include "engine/app/image_globals.h"

namespace area_tint_test {

// The height colour picture with three colour sets of its own for the test, put back after it.
class AreaTint : public ::testing::Test {
  protected:
    void SetUp() override {
        keptWidth = heightColourPicture.width;
        keptHeight = heightColourPicture.height;
        if (heightColourPicture.pixels)
            kept.assign(heightColourPicture.pixels,
                        heightColourPicture.pixels +
                            heightColourPicture.height * heightColourPicture.RowStride());
        keptGround = groundColourSet;
        keptCliff = cliffColourSet;
        keptMin = terrain.minHeight;
        ASSERT_EQ(heightColourPicture.Alloc(1024, 3), 0);
        std::fill_n(heightColourPicture.pixels, 3 * 1024, uint16_t{0x2108});
        heightColourPicture.pixels[2 * 1024] = kTint; // entry 0 of set 2
        heightColourPicture.pixels[2 * 1024 + 1] = 0x7fff;
    }
    void TearDown() override {
        heightColourPicture.Free();
        if (!kept.empty()) {
            ASSERT_EQ(heightColourPicture.Alloc(keptWidth, keptHeight), 0);
            std::copy(kept.begin(), kept.end(), heightColourPicture.pixels);
        }
        groundColourSet = keptGround;
        cliffColourSet = keptCliff;
        terrain.minHeight = keptMin;
        heightDivisor = 6;
    }

    // A pixel blended toward colour c, keeping w / 256 of the pixel: each 8-bit channel of the
    // colour carries its low bits 3, the pixel's are its 5 bits shifted up.
    static uint16_t Blend(uint16_t c, uint16_t p, int w) {
        uint32_t out = 0;
        for (int shift : {10, 5, 0}) {
            const uint32_t c8 = (((c >> shift) & 31u) << 3) | 3u;
            const uint32_t p8 = ((p >> shift) & 31u) << 3;
            out |= ((c8 * (256u - w) + p8 * w) >> 11) << shift;
        }
        return static_cast<uint16_t>(out);
    }

    static constexpr uint16_t kTint = (31 << 10) | (4 << 5) | 16;
    // The pixel weight of light level k: min(1, (k + 0.18) / 7) of 256, cut to a whole number.
    static constexpr int kWeights[kAreaLightLevels] = {6, 43, 79, 116, 152, 189, 226};
    static constexpr uint16_t kPixels[] = {0x0000, 0x7fff, 0x1234, (5 << 10) | (20 << 5) | 31};

    std::vector<uint16_t> kept;
    int keptWidth = 0, keptHeight = 0, keptGround = 0, keptCliff = 1;
    int16_t keptMin = -255;
};

TEST_F(AreaTint, TintsTheLightTablesAndSetsTheAreaValues) {
    fieldState.heroLight[0] = 5;
    fieldState.heroLight[1] = 6;
    terrain.minHeight = -255;
    heightDivisor = 9;
    const uint32_t generation = areaLightTablesGeneration;

    EXPECT_EQ(SetAreaTint(1, 2), 16);

    EXPECT_EQ(fieldState.areaTint, kTint);
    EXPECT_EQ(groundColourSet, 1);
    EXPECT_EQ(cliffColourSet, 2);
    EXPECT_EQ(terrain.minHeight, -100);
    EXPECT_EQ(heightDivisor, 6);
    EXPECT_EQ(fieldState.heroLight[0], 8);
    EXPECT_EQ(fieldState.heroLight[1], 7);
    EXPECT_NE(areaLightTablesGeneration, generation) << "what was drawn with the old tables is redrawn";
    for (int k = 0; k < kAreaLightLevels; ++k)
        for (uint16_t p : kPixels)
            EXPECT_EQ(areaLightTables[k][p], Blend(kTint, p, kWeights[k])) << "level " << k << " pixel " << p;
}

TEST_F(AreaTint, ASetBeyondThePictureTintsInBlack) {
    EXPECT_EQ(SetAreaTint(0, 3), 0);
    EXPECT_EQ(fieldState.areaTint, 0);
    for (int k = 0; k < kAreaLightLevels; ++k)
        for (uint16_t p : kPixels)
            EXPECT_EQ(areaLightTables[k][p], Blend(0, p, kWeights[k])) << "level " << k << " pixel " << p;
}

} // namespace area_tint_test
