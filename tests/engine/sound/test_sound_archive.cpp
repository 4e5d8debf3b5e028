// Sounds read from real LE7 archives: each load reads the archive it names,
// whatever archive the main thread has open.
#include "engine/data/le7_archive.h"
#include "engine/platform/audio.h"
#include "engine/sound/sound.h"
#include "tools/mkdata/le7_writer.h"
#include "tools/mkdata/sound_gen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A failing ASSERT here returns only from this helper, so the calling test keeps running and fails
// later on the missing or short file.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

class SoundArchives : public testing::Test {
  protected:
    void SetUp() override {
        // Each test has a folder of its own: CTest runs the tests of this fixture side by side.
        dir_ = testing::TempDir() + "sound_archives_" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               std::to_string(::getpid());
        // The folder name carries the test name and process id, and the folder is wiped and
        // recreated so leftovers of an earlier run cannot be read.
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'").c_str()), 0);
        ToneSpec spec;
        spec.frames = 300;
        auto wav = MakeWavSound(spec);
        ToneSpec musicSpec;
        musicSpec.rate = 8000;
        musicSpec.frames = 4000;
        musicSpec.loopStart = 1000;
        musicSpec.loopLength = 2000;
        auto music = MakeVorbisSound(musicSpec);

        // DATA holds se00 to se44, with se07 as a .wav and the rest as .ogg, plus four named
        // effects. DATA2 holds two music tracks. DATA3 holds only a text file, as the unrelated
        // archive kept open.
        Le7PackFolder data{"DATA", {}, {}};
        char name[32];
        for (int n = 0; n <= 44; ++n) {
            std::snprintf(name, sizeof name, n == 7 ? "se%02d.wav" : "se%02d.ogg", n);
            data.files.push_back({name, wav});
        }
        for (const char* f : {"TITLE_se.ogg", "change.ogg", "big_dmg.ogg", "pop.ogg"})
            data.files.push_back({f, wav});
        Le7PackFolder data2{"DATA2", {{"title.ogg", music}, {"h_kyoten.ogg", music}}, {}};
        Le7PackFolder data3{"DATA3", {{"other.txt", {'x'}}}, {}};
        for (auto* folder : {&data, &data2, &data3}) {
            std::vector<uint8_t> image;
            std::string err;
            ASSERT_EQ(BuildLe7(*folder, Le7PackOptions{true}, image, &err), 0) << err;
            WriteFile(dir_ + "/" + folder->name + ".LE7", image);
        }
        // Archives are looked up in the test folder. A null opener makes loads use the real
        // archive reader rather than an in-memory source.
        SetArchiveFolder(dir_);
        OpenAudio(AudioBackend::Headless);
        ResetSoundSlots();
        SetSoundSourceOpener(nullptr);
        BindSoundOptions(&flags_, &musicVolume_, &seVolume_);
        InitSoundSlots();
    }
    void TearDown() override {
        ResetSoundSlots();
        CloseArchive();
        // Puts the archive folder back to "dt" for later tests.
        SetArchiveFolder("dt");
        BindSoundOptions(nullptr, nullptr, nullptr);
        std::filesystem::remove_all(dir_);
        CloseAudio();
    }
    std::string dir_;
    uint32_t flags_ = 3; // music and effects on
    uint8_t musicVolume_ = 255, seVolume_ = 220;
};

TEST_F(SoundArchives, SetsAndMusicComeFromTheArchivesTheyName) {
    // The main thread has another archive open the whole time.
    ASSERT_EQ(OpenArchive(kArchiveData3, true), 0);
    // Loads must read DATA although DATA3 is open.
    ASSERT_EQ(LoadSoundSet(0), 0);
    EXPECT_GT(soundHandles[7].load(), 0); // from "se07.wav"
    EXPECT_GT(soundHandles[44].load(), 0);
    EXPECT_GT(soundHandles[68].load(), 0);
    ASSERT_EQ(LoadSoundSet(1), 0);
    EXPECT_GT(soundHandles[72].load(), 0);
    // Slot 69 stays empty because DATA lacks that battle entry, while slot 72's entry is present.
    EXPECT_EQ(soundHandles[69].load(), 0);
    // The track comes from DATA2, with the loop points written into the generated Vorbis data.
    PlayMusic(1, 1);
    int h = soundHandles[kMusicSlot].load();
    ASSERT_GT(h, 0);
    SoundInfo info;
    ASSERT_TRUE(GetSoundHandleInfo(h, &info));
    EXPECT_EQ(info.format, SoundFormat::Vorbis);
    EXPECT_EQ(info.loopStart, 1000);
    EXPECT_EQ(info.loopLength, 2000);
    EXPECT_EQ(CheckSoundHandlePlaying(h), 1);
    EXPECT_EQ(PlayOneShot("DATA\\pop.ogg"), 0);
    EXPECT_STREQ(OpenArchiveName(), kArchiveData3); // left as it was
}

TEST_F(SoundArchives, MissingOrDamagedArchiveFailsQuietly) {
    // A four-byte file replaces DATA2. PlayMusic still returns 0 but leaves no handle and no
    // playing bit. With DATA removed, the set and the one-shot both return -1.
    WriteFile(dir_ + "/DATA2.LE7", {'n', 'o', 'p', 'e'});
    EXPECT_EQ(PlayMusic(0, 1), 0);
    EXPECT_EQ(soundHandles[kMusicSlot].load(), 0);
    EXPECT_EQ(musicState & kMusicPlaying, 0);
    std::remove((dir_ + "/DATA.LE7").c_str());
    EXPECT_EQ(LoadSoundSet(0), -1);
    EXPECT_EQ(PlayOneShot("DATA\\pop.ogg"), -1);
}

} // namespace
