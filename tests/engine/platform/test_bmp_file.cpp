/*
 * Checks EncodeBmp24, which turns a rectangle of 15-bit pixels into a 24-bit BMP with rows stored
 * bottom-up and padded to four bytes. It also checks WriteFileAtomically, which replaces a file
 * through a temporary so that a failed write leaves the old content. SaveScreenBmp joins the two
 * over the image given to RegisterScreenImage and must refuse rectangles outside the screen.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/bmp_file.h"
#include "engine/platform/platform.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(BmpFileTest, EncodesRowsBottomUpWithPadding) {
    // 3x2 picture: rows need padding to 4 bytes (9 -> 12).
    const uint16_t px[6] = {0x7c00, 0x03e0, 0x001f, 0x7fff, 0x0000, 0x4210};
    // The arguments are the pixels, the row pitch in pixels, then the x, y, width and height of
    // the rectangle.
    std::vector<uint8_t> b = EncodeBmp24(px, 3, 0, 0, 3, 2);
    ASSERT_EQ(b.size(), 54u + 12u * 2);
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(b[18], 3);
    EXPECT_EQ(b[22], 2);
    // Bottom row first: 0x7fff, 0x0000, 0x4210 as blue, green, red bytes.
    const uint8_t bottom[9] = {255, 255, 255, 0, 0, 0, 132, 132, 132};
    const uint8_t top[9] = {0, 0, 255, 0, 255, 0, 255, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.begin() + 63), std::vector<uint8_t>(bottom, bottom + 9));
    // The top row starts at 54 + 12, after the padded bottom row. Its pure red, green and blue
    // pixels are stored as blue, green, red bytes.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 66, b.begin() + 75), std::vector<uint8_t>(top, top + 9));
    // A sub-rectangle of a wider image.
    std::vector<uint8_t> sub = EncodeBmp24(px, 3, 1, 1, 1, 1);
    // A one-pixel row is 3 bytes, padded to 4.
    ASSERT_EQ(sub.size(), 54u + 4u);
    EXPECT_EQ(sub[54], 0);
    // Bad rectangles give nothing.
    EXPECT_TRUE(EncodeBmp24(px, 3, 2, 0, 2, 1).empty());
    EXPECT_TRUE(EncodeBmp24(px, 3, 0, 0, 0, 1).empty());
    EXPECT_TRUE(EncodeBmp24(nullptr, 3, 0, 0, 1, 1).empty());
}

TEST(BmpFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    char tmpl[] = "/tmp/mg_bmp_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl, path = dir + "/out.bin";
    ASSERT_EQ(WriteFileAtomically(path.c_str(), "old", 3), 0);
    EXPECT_EQ(ReadAll(path), "old");
    ASSERT_EQ(WriteFileAtomically(path.c_str(), "newer", 5), 0);
    EXPECT_EQ(ReadAll(path), "newer");
    // The target is a folder: the rename fails, the temporary is removed.
    std::string folder = dir + "/sub";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(WriteFileAtomically(folder.c_str(), "x", 1), -1);
    EXPECT_NE(access((folder + ".tmp").c_str(), F_OK), 0);
    EXPECT_EQ(WriteFileAtomically((dir + "/no/such/dir").c_str(), "x", 1), -1);
    EXPECT_EQ(WriteFileAtomically("", "x", 1), -1);
    // The screen shot refuses rectangles outside the screen.
    static uint16_t screen[kPresentWidth * kPresentHeight];
    RegisterScreenImage(screen);
    EXPECT_EQ(SaveScreenBmp(0, 0, kPresentWidth, kPresentHeight + 1, path.c_str()), -1);
    EXPECT_EQ(SaveScreenBmp(-1, 0, 10, 10, path.c_str()), -1);
    EXPECT_EQ(ReadAll(path), "newer");
    EXPECT_EQ(SaveScreenBmp(0, 0, kPresentWidth, kPresentHeight, path.c_str()), 0);
    // A row of 2880 bytes is 960 pixels × 3, already a multiple of four, and there are 540 rows.
    EXPECT_EQ(ReadAll(path).size(), 54u + 2880u * 540u);
    std::remove(path.c_str());
    rmdir(folder.c_str());
    rmdir(dir.c_str());
}

} // namespace
