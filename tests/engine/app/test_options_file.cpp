/*
 * Exercises LoadOptionsFile and SaveOptions on opt.sys in a fresh folder per test, registered
 * through SetExeFolder. Loading returns 1 and writes the defaults when the file is missing, and 0
 * otherwise. It reads at most 12 bytes into the global options record, keeps the defaults for
 * bytes a short file lacks, clamps fields it cannot use and never rewrites the file. Saving writes
 * the record's bytes as they are and returns 0, or returns -1 with a message box and the old file
 * intact when the write fails.
 */
#include "engine/app/options_file.h"

#include "engine/platform/headless.h"
#include "engine/app/user_paths.h"
#include "file_size_limit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

class OptionsFileTest : public ::testing::Test {
  protected:
    // The folder is named after the running test so no two tests share a file. It is registered as
    // the exe folder, where the options file is looked for, and options is reset so nothing
    // carries over from an earlier test.
    void SetUp() override {
        HeadlessReset();
        dir_ = fs::temp_directory_path() /
               ("mg_opt_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_EQ(SetExeFolder(dir_.c_str()), 0);
        options = OptionsRecord{};
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path File() const { return dir_ / "opt.sys"; }
    Bytes Read() const {
        std::ifstream in(File(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const Bytes& b) const {
        std::ofstream(File(), std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }

    fs::path dir_;
};

// The exact bytes written when no options file exists.
const Bytes kDefaultBytes = {0x07, 0x24, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDC, 0x00, 0x00};

TEST_F(OptionsFileTest, MissingFileWritesTheDefaults) {
    EXPECT_EQ(LoadOptionsFile(), 1);
    EXPECT_EQ(Read(), kDefaultBytes);
    EXPECT_TRUE(MusicEnabled());
    EXPECT_TRUE(SoundEffectsEnabled());
    EXPECT_EQ(CurrentSlot(), 0);
    EXPECT_FALSE(IsJapanese());
    EXPECT_EQ(options.musicVolume, 255);
    EXPECT_EQ(options.effectVolume, 220);
}

TEST_F(OptionsFileTest, FileOfAnotherSizeIsReadAsFarAsItGoesAndLeftAlone) {
    struct Case {
        size_t size;
        uint8_t musicVolume, effectVolume;
    };
    // A short file keeps the defaults for what it lacks; a long one is read for 12 bytes.
    const Case cases[] = {{0, 255, 220}, {9, 0x5A, 220}, {11, 0x5A, 0x5A}, {13, 0x5A, 0x5A}};
    for (const Case& c : cases) {
        // A file of 0x5A bytes shows where the volumes live. Nine bytes already give the music
        // volume, so it sits in byte 8, and eleven give the effect volume, in byte 9.
        const Bytes file(c.size, 0x5A);
        Write(file);
        EXPECT_EQ(LoadOptionsFile(), 0) << c.size;
        EXPECT_EQ(options.musicVolume, c.musicVolume) << c.size;
        EXPECT_EQ(options.effectVolume, c.effectVolume) << c.size;
        // options.zero[0] stays 0 even though the file holds 0x5A there, and the slot is clamped
        // to 4 at most.
        EXPECT_EQ(options.zero[0], 0) << c.size;
        EXPECT_LE(CurrentSlot(), 4) << c.size;
        EXPECT_EQ(Read(), file) << c.size; // never overwritten by the read
    }
}

TEST_F(OptionsFileTest, ReadClampsWhatItCannotUse) {
    struct Case {
        uint32_t flags;
        uint8_t spare;
        uint32_t expectedFlags;
    };
    // The slot is a 4-bit field at shift 3, and values above 4 are stored as 4. The language is a
    // 3-bit field at shift 14: 1 is kept and 5 is cleared to 0. In the all-ones row both fields
    // are fixed, every other bit is kept and the spare byte is ignored.
    const Case cases[] = {
        {0x22407, 0, 0x22407},                           // defaults stand
        {0x00007 | (4u << 3), 0, 0x00007 | (4u << 3)},   // slot 5 is fine
        {0x00007 | (15u << 3), 0, 0x00007 | (4u << 3)},  // slot 16 becomes slot 5
        {0x00003 | (1u << 14), 0, 0x00003 | (1u << 14)}, // Japanese
        {0x00003 | (5u << 14), 0, 0x00003},              // unknown language reads as English
        {0xFFFFFFFFu, 0x77, (0xFFFFFFFFu & ~(15u << 3) & ~(7u << 14)) | (4u << 3)},
    };
    for (const Case& c : cases) {
        // Bytes 4 to 7 give a counter of 9, byte 8 a music volume of 17, byte 9 an effect volume
        // of 0, and byte 10 is the spare.
        Bytes file(12, 0);
        std::memcpy(file.data(), &c.flags, 4);
        file[4] = 9;
        file[8] = 17;
        file[9] = 0;
        file[10] = c.spare;
        Write(file);
        EXPECT_EQ(LoadOptionsFile(), 0);
        EXPECT_EQ(options.flags, c.expectedFlags) << std::hex << c.flags;
        EXPECT_EQ(options.counter, 9u);
        EXPECT_EQ(options.musicVolume, 17);
        EXPECT_EQ(options.effectVolume, 0);
        EXPECT_EQ(options.zero[0], 0);
        EXPECT_LE(CurrentSlot(), 4);
    }
}

// The counter 0x01020304 lands in bytes 4 to 7 lowest byte first and the effect volume in byte 9.
// Loading the file back gives the same counter.
TEST_F(OptionsFileTest, SaveWritesTheRecordRaw) {
    options = DefaultOptions();
    options.counter = 0x01020304;
    options.effectVolume = 7;
    ASSERT_EQ(SaveOptions(), 0);
    Bytes expected = kDefaultBytes;
    expected[4] = 4;
    expected[5] = 3;
    expected[6] = 2;
    expected[7] = 1;
    expected[9] = 7;
    EXPECT_EQ(Read(), expected);
    EXPECT_EQ(LoadOptionsFile(), 0);
    EXPECT_EQ(options.counter, 0x01020304u);
}

TEST_F(OptionsFileTest, FailedWriteShowsTheBoxAndKeepsTheOldFile) {
    fs::create_directories(File()); // a folder in the way: the file cannot be replaced
    EXPECT_EQ(SaveOptions(), -1);
    auto boxes = HeadlessMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Message");
    EXPECT_TRUE(fs::is_directory(File()));
}

// A write that fails part way (here at the process's file size limit, as on a full disk) leaves
// the old options file byte for byte and no temporary behind.
TEST_F(OptionsFileTest, AWriteFailingPartWayKeepsTheOldFileByteForByte) {
    const Bytes old = {0x0F, 0x24, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00};
    Write(old);
    options.musicVolume = 17;
    int saved = 0;
    {
        // A limit of 6 bytes, half the record, stops the write part way. The limit ends with this
        // scope, so the later save succeeds and replaces the file.
        const FileSizeLimit limit(old.size() / 2);
        ASSERT_TRUE(limit.Active());
        saved = SaveOptions();
    }
    EXPECT_EQ(saved, -1);
    EXPECT_EQ(Read(), old);
    auto boxes = HeadlessMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Message");
    // No entry containing .tmp may remain in the folder.
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_EQ(SaveOptions(), 0);
    EXPECT_NE(Read(), old);
}

} // namespace
