// Pictures loaded out of an archive built with our own writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/data_message.h"
#include "engine/data/le7_archive.h"
#include "engine/render/sheet_archive.h"
#include "tools/mkdata/image_encode.h"
#include "tools/mkdata/le7_writer.h"

namespace {

// Text of every message passed to the data message hook, so a test can count the reports a load
// made and check which entry each one names; it is cleared in SetUp and again before each case
// that counts.
std::vector<std::string> shown;
void Collect(DataMessageKind, const char*, const char* text) {
    shown.push_back(text);
}

class SheetArchive : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, which is why the name is a writable array rather
        // than a string literal.
        char name[] = "/tmp/mg_sheet_XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
        shown.clear();
        // The hook goes in before any load, so every report from this fixture's loads lands in
        // shown.
        SetDataMessageHook(&Collect);

        V12Sheet v12;
        v12.palettes.push_back(V12Palette{});
        // Entry 3 is the red channel of palette index 1: 248 is red 31, so index 1 draws as
        // 0x7c00; the 3 by 2 frame alternates index 1 with holes (-1).
        v12.palettes[0][3] = 248;
        v12.frames.push_back(V12Frame{3, 2, 0, {1, -1, 1, -1, 1, -1}});
        std::vector<uint8_t> v12Bytes, vhaBytes, vhBytes;
        ASSERT_TRUE(EncodeV12(v12, v12Bytes));
        ASSERT_TRUE(EncodeVha({VhaFrame{2, 1, {0x1234, -1}}}, vhaBytes));
        // Two direct colours, 2 by 1, of which the second, 0x7fff, is checked after loading.
        ASSERT_TRUE(EncodeVh(2, 1, {0x0001, 0x7fff}, vhBytes));
        std::vector<uint8_t> damaged = v12Bytes;
        damaged[damaged.size() - 1] = 0xff; // the last row's trailing skip past the width
        damaged[damaged.size() - 2] = 0xff;
        Le7PackFolder top{"DATA",
                          {{"pic.v12", v12Bytes},
                           {"pic.vha", vhaBytes},
                           {"pic.vh", vhBytes},
                           {"bad.v12", damaged},
                           // Too short for their headers: no header at all, and counts or sizes the bytes
                           // behind the header cannot hold.
                           {"stub.v12", {'V', '1', '2'}},
                           {"short.v12", std::vector<uint8_t>(v12Bytes.begin(), v12Bytes.begin() + 20)},
                           {"short.vha", std::vector<uint8_t>(vhaBytes.begin(), vhaBytes.begin() + 10)},
                           {"short.vh", std::vector<uint8_t>(vhBytes.begin(), vhBytes.end() - 1)}},
                          {}};
        std::vector<uint8_t> archive;
        std::string err;
        // BuildLe7 returns 0 on success and otherwise leaves its reason in err.
        ASSERT_EQ(BuildLe7(top, Le7PackOptions{}, archive, &err), 0) << err;
        std::FILE* f = std::fopen((dir_ + "/DATA.LE7").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(archive.data(), 1, archive.size(), f), archive.size());
        std::fclose(f);
        // From here, loads of "DATA\\..." paths read the DATA.LE7 just written.
        SetArchiveFolder(dir_);
    }
    void TearDown() override {
        // The archive is closed before its folder is deleted, and the folder and hook are put back
        // for later tests.
        CloseArchive();
        SetArchiveFolder("dt");
        SetDataMessageHook(nullptr);
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(SheetArchive, LoadsEachKindOfPicture) {
    CV12HF v12;
    ASSERT_EQ(LoadV12FromArchive(v12, "DATA\\pic.v12", kArchiveData), 0);
    ASSERT_EQ(v12.FrameCount(), 1);
    uint16_t px[6] = {};
    // Pitch 6 is bytes, three 16-bit pixels per row; the clip view carries only its rectangle,
    // with no pixels.
    v12.Draw(SurfaceView{px, 0, 0, 3, 2, 6}, SurfaceView{nullptr, 0, 0, 3, 2, 0}, 0, 0, 0);
    EXPECT_EQ(px[0], 0x7c00);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0x7c00);
    EXPECT_EQ(px[3], 0);
    EXPECT_EQ(px[4], 0x7c00);

    CVHA vha;
    // Folder and name in other case than they were stored in still find the entry.
    ASSERT_EQ(LoadVhaFromArchive(vha, "data\\PIC.VHA", kArchiveData), 0);
    ASSERT_EQ(vha.FrameCount(), 1);

    CSurface vh;
    ASSERT_EQ(LoadVhFromArchive(vh, "DATA\\pic.vh", kArchiveData), 0);
    EXPECT_EQ(vh.width, 2);
    EXPECT_EQ(vh.pixels[1], 0x7fff);
    EXPECT_TRUE(shown.empty());
}

TEST_F(SheetArchive, RefusesDamagedOrMissingPictures) {
    CV12HF sheet;
    // A good load first, so the failed one below is seen to leave the sheet with no frames.
    ASSERT_EQ(LoadV12FromArchive(sheet, "DATA\\pic.v12", kArchiveData), 0);
    std::string err;
    EXPECT_EQ(LoadV12FromArchive(sheet, "DATA\\bad.v12", kArchiveData, &err), -1);
    EXPECT_EQ(sheet.FrameCount(), 0);
    // One damaged entry gives exactly one report, and it names the entry.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("DATA\\bad.v12"), std::string::npos) << shown[0];
    // A ".vh" entry read as a sheet of the other kind is refused too.
    CVHA vha;
    EXPECT_EQ(LoadVhaFromArchive(vha, "DATA\\pic.vh", kArchiveData, &err), -1);
    EXPECT_EQ(LoadV12FromArchive(sheet, "DATA\\none.v12", kArchiveData, &err), -1);
    EXPECT_FALSE(err.empty());
}

TEST_F(SheetArchive, EntriesTooShortForTheirHeadersAreDamagedPictures) {
    CV12HF v12;
    CVHA vha;
    CSurface vh;
    struct Case {
        const char* path;
        // Each case loads into one of the three objects through the same signature; captureless
        // lambdas convert to this function pointer.
        int (*load)(CV12HF&, CVHA&, CSurface&, const char*);
    };
    const Case cases[] = {
        {"DATA\\stub.v12",
         [](CV12HF& s, CVHA&, CSurface&, const char* p) { return LoadV12FromArchive(s, p, kArchiveData); }},
        {"DATA\\short.v12",
         [](CV12HF& s, CVHA&, CSurface&, const char* p) { return LoadV12FromArchive(s, p, kArchiveData); }},
        {"DATA\\short.vha",
         [](CV12HF&, CVHA& s, CSurface&, const char* p) { return LoadVhaFromArchive(s, p, kArchiveData); }},
        {"DATA\\short.vh",
         [](CV12HF&, CVHA&, CSurface& s, const char* p) { return LoadVhFromArchive(s, p, kArchiveData); }},
    };
    for (const Case& c : cases) {
        // Cleared per case, so each entry must produce exactly one report of its own, its path
        // followed by ": damaged picture".
        shown.clear();
        EXPECT_EQ(c.load(v12, vha, vh, c.path), -1) << c.path;
        ASSERT_EQ(shown.size(), 1u) << c.path << ": one message, as for any damaged picture";
        EXPECT_NE(shown[0].find(std::string(c.path) + ": damaged picture"), std::string::npos) << shown[0];
    }
}

} // namespace
