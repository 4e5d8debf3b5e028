// The placeholder pictures must be readable: a figure shows which way it faces, a numbered
// frame carries its number.
#include <gtest/gtest.h>

#include "tools/mkdata/placeholder_art.h"

TEST(PlaceholderArt, FigureArrowPointsTheWayItFaces) {
    // Facing 0 is down, then clockwise in steps of 45 degrees (screen y grows downward).
    const int kDir[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
    const int w = 48, h = 64, len = std::min(w, h) / 2 - 2;
    for (int facing = 0; facing < 8; ++facing) {
        const V12Frame f = art::FigureFrame(w, h, 3, facing, facing);
        ASSERT_EQ(f.width, w);
        ASSERT_EQ(f.height, h);
        for (int d = 0; d < 8; ++d) {
            const int x = w / 2 + kDir[d][0] * len, y = h / 2 + kDir[d][1] * len;
            const bool marked = f.pixels[static_cast<size_t>(y) * w + x] == art::kFacingMark;
            EXPECT_EQ(marked, d == facing) << "facing " << facing << ", direction " << d;
        }
    }
}

TEST(PlaceholderArt, NumberedFramesDifferByTheirLabel) {
    const V12Sheet sheet = art::NumberedSheet(12, 40, 20, 2);
    ASSERT_EQ(sheet.frames.size(), 12u);
    for (size_t i = 0; i < sheet.frames.size(); ++i) {
        const V12Frame& f = sheet.frames[i];
        // Outlined in white, filled with the sheet's hue.
        EXPECT_EQ(f.pixels[0], art::kWhite);
        EXPECT_EQ(f.pixels[static_cast<size_t>(f.width) * f.height - 1], art::kWhite);
        EXPECT_EQ(f.pixels[static_cast<size_t>(f.width) + 1], art::kFirstHue + 2);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(f.pixels, sheet.frames[j].pixels) << "frames " << i << " and " << j << " look alike";
    }
}
