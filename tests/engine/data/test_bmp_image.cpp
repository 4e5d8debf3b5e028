/*
 * Checks the face-picture path from bytes to surfaces. BMP files are built in memory. CBmpImage
 * loads them and DecodeFacePicture turns a 160 x 214 24-bit picture into 15-bit pixels, adding a
 * 4x4 ordered dither. LoadFacePictures fills the global faceSurfaces slots from numbered files in
 * a face folder under the folder given to SetExeFolder. The tests check decoded values against a
 * formula recomputed here. They also check that refused pictures leave the output untouched and
 * that bad files leave their slot empty.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/data/bmp_image.h"
#include "engine/platform/bmp_file.h"
#include "engine/app/user_paths.h"

namespace {

// Writes v little-endian into the four bytes at offset at; b must already be long enough.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A BMP file: width, height as stored, bits per pixel; pixel bytes from a function of (row, byte).
std::vector<uint8_t> MakeBmp(int32_t w, int32_t h, int bits, uint8_t (*fill)(int row, int byte)) {
    // Bytes of pixel data in one row, e.g. 160 * 3 = 480 for 24 bits or 159 * 3 = 477.
    const size_t row = size_t(w) * size_t(bits / 8);
    // Rows are padded to a multiple of 4, e.g. 477 becomes 480. The padding bytes keep the
    // vector's zeros.
    const size_t stride = (row + 3) & ~size_t(3);
    // A negative height marks a top-down file, so the row count is its absolute value.
    const size_t rows = size_t(h < 0 ? -h : h);
    // 54 bytes are the 14-byte file header plus the 40-byte info header, and the pixels follow at
    // once.
    std::vector<uint8_t> b(54 + stride * rows, 0);
    b[0] = 'B';
    b[1] = 'M';
    // The file size goes at offset 2 and the pixel offset at 10. Offsets 14, 18 and 22 take the
    // header size, the width and the height, with a negative height stored in two's complement.
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    Put32(b, 22, uint32_t(h));
    // One plane at 26 and the bit count at 28. The compression field at 30 stays zero.
    b[26] = 1;
    b[28] = uint8_t(bits);
    // Rows are filled in storage order, so fill gets the stored row, not the picture row.
    for (size_t r = 0; r < rows; ++r)
        for (size_t i = 0; i < row; ++i)
            b[54 + r * stride + i] = fill(int(r), int(i));
    return b;
}

// Each stored row starts 3 higher than the one before, so neighbouring pixels and channels differ,
// e.g. row 2, byte 5 gives 11.
uint8_t Gradient(int row, int byte) {
    return uint8_t((row * 3 + byte) & 0xff);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& b) {
    return WriteFileAtomically(path.c_str(), b.data(), b.size()) == 0;
}

TEST(FacePictureTest, DecodesWithDitherAndStandsUpright) {
    CBmpImage bmp;
    ASSERT_EQ(bmp.LoadFromMemory(MakeBmp(160, 214, 24, Gradient)), 0);
    std::vector<uint16_t> out(160 * 214);
    ASSERT_TRUE(DecodeFacePicture(bmp, out.data()));
    // The dither is looked up by stored row r and column j, as the expected value below computes
    // it.
    static const int dither[4][4] = {{0, 4, 1, 5}, {6, 2, 7, 3}, {1, 5, 0, 4}, {7, 3, 6, 2}};
    for (int r : {0, 1, 2, 3, 100, 213}) {
        for (int j : {0, 1, 2, 3, 77, 159}) {
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = std::min(255, dither[r & 3][j & 3] + Gradient(r, j * 3 + k) * 249 / 256);
            // Red goes to bits 10-14, green to bits 5-9 and blue to bits 0-4, each keeping its top
            // five bits. Bit 15 stays clear.
            uint16_t expected = uint16_t(((c[2] & 0xf8) << 7) | ((c[1] & 0xf8) << 2) | (c[0] >> 3));
            // Stored row r (bottom-up) is picture row 213 - r.
            EXPECT_EQ(out[size_t(213 - r) * 160 + size_t(j)], expected) << r << "," << j;
        }
    }
    // White stays within 15 bits.
    CBmpImage white;
    // For all-255 input each channel is 248 plus a dither of 0 to 7, whose top five bits are
    // always 31. Every pixel is therefore 0x7fff.
    ASSERT_EQ(white.LoadFromMemory(MakeBmp(160, 214, 24, [](int, int) { return uint8_t(255); })), 0);
    ASSERT_TRUE(DecodeFacePicture(white, out.data()));
    for (uint16_t p : out)
        ASSERT_EQ(p & 0x8000, 0);
    EXPECT_EQ(out[0], 0x7fff);
}

// loadResult tells files that CBmpImage already rejects (-1) from files it loads but
// DecodeFacePicture still refuses.
TEST(FacePictureTest, RefusesPicturesOfAnotherShape) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int loadResult; // CBmpImage::LoadFromMemory
    };
    // The last pixel byte is missing.
    std::vector<uint8_t> shortFile = MakeBmp(160, 214, 24, Gradient);
    shortFile.resize(shortFile.size() - 1);
    std::vector<uint8_t> notBmp = MakeBmp(160, 214, 24, Gradient);
    notBmp[0] = 'X';
    // 32-bit, 16-bit, 159-wide, 213-high and top-down files all load but must not decode; only 160
    // x 214 bottom-up 24-bit is accepted.
    std::vector<Case> cases = {
        {"one byte short", shortFile, -1},
        {"not a BMP", notBmp, -1},
        {"header only", std::vector<uint8_t>(notBmp.begin(), notBmp.begin() + 20), -1},
        {"8 bits", MakeBmp(160, 214, 8, Gradient), -1},
        {"32 bits", MakeBmp(160, 214, 32, Gradient), 0},
        {"16 bits", MakeBmp(160, 214, 16, Gradient), 0},
        {"narrower", MakeBmp(159, 214, 24, Gradient), 0},
        {"shorter", MakeBmp(160, 213, 24, Gradient), 0},
        {"stored top-down", MakeBmp(160, -214, 24, Gradient), 0},
    };
    for (auto& c : cases) {
        CBmpImage bmp;
        EXPECT_EQ(bmp.LoadFromMemory(c.bytes), c.loadResult) << c.name;
        // The 0x1234 fill shows whether a refused decode wrote to out[0].
        std::vector<uint16_t> out(160 * 214, 0x1234);
        EXPECT_FALSE(DecodeFacePicture(bmp, out.data())) << c.name;
        EXPECT_EQ(out[0], 0x1234) << c.name; // untouched
    }
}

TEST(FacePictureTest, LoadFacePicturesFillsGoodSlotsAndCountsThem) {
    char tmpl[] = "/tmp/mg_face_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    ASSERT_EQ(mkdir((dir + "/face").c_str(), 0755), 0);
    // Slot index is the file number minus one: 01 goes to slot 0, 03 to 2, 05 to 4 and 29 to 28.
    // Only 01 and 29 are good, hence the count of 2.
    ASSERT_TRUE(WriteFile(dir + "/face/01.bmp", MakeBmp(160, 214, 24, Gradient)));
    ASSERT_TRUE(WriteFile(dir + "/face/03.bmp", MakeBmp(160, 214, 32, Gradient))); // wrong depth
    ASSERT_TRUE(WriteFile(dir + "/face/29.bmp", MakeBmp(160, 214, 24, Gradient)));
    std::vector<uint8_t> cut = MakeBmp(160, 214, 24, Gradient);
    cut.resize(cut.size() / 2);
    ASSERT_TRUE(WriteFile(dir + "/face/05.bmp", cut)); // short
    ASSERT_EQ(SetExeFolder(dir.c_str()), 0);

    // A surface is allocated in slot 2 beforehand, to prove that the bad 03.bmp frees it.
    faceSurfaces[2].Alloc(4, 4); // a slot whose file went bad is emptied
    EXPECT_EQ(LoadFacePictures(), 2);
    EXPECT_EQ(faceSurfaces[0].width, 160);
    EXPECT_EQ(faceSurfaces[0].height, 214);
    EXPECT_EQ(faceSurfaces[2].pixels, nullptr);
    EXPECT_EQ(faceSurfaces[4].pixels, nullptr);
    EXPECT_EQ(faceSurfaces[28].height, 214);

    // The surface holds the decoded picture row by row.
    std::vector<uint16_t> pixels;
    // A good file yields 160 * 214 * 2 = 68480 bytes, two per pixel.
    EXPECT_EQ(LoadFaceBitmap((dir + "/face/01.bmp").c_str(), &pixels), 160 * 214 * 2);
    for (int y : {0, 100, 213})
        for (int x : {0, 80, 159})
            EXPECT_EQ(faceSurfaces[0].pixels[y * faceSurfaces[0].RowStride() + x],
                      pixels[size_t(y) * 160 + size_t(x)]);
    // A missing file (02) returns 0.
    EXPECT_EQ(LoadFaceBitmap((dir + "/face/02.bmp").c_str(), &pixels), 0);
    CSurface untouched;
    EXPECT_EQ(LoadFaceBitmap((dir + "/face/03.bmp").c_str(), untouched), 0);
    EXPECT_EQ(untouched.pixels, nullptr);
    // The surfaces are global, so they are freed here for later tests.
    for (CSurface& s : faceSurfaces)
        s.Free();

    for (const char* f : {"/face/01.bmp", "/face/03.bmp", "/face/05.bmp", "/face/29.bmp"})
        unlink((dir + f).c_str());
    rmdir((dir + "/face").c_str());
    rmdir(dir.c_str());
    SetExeFolder(".");
}

} // namespace
