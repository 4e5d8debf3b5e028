// The data set's placeholder sounds, packed into archives, load as the game loads them: every
// music track plays in the format the generator chose for it, so the shipped data runs the
// Opus decoder as well as the Vorbis one.
#include "engine/data/le7_archive.h"
#include "engine/platform/audio.h"
#include "engine/sound/sound.h"
#include "tools/mkdata/dataset.h"
#include "tools/mkdata/le7_writer.h"
#include "tools/mkdata/sound_gen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

TEST(PlaceholderSounds, EveryMusicTrackOfTheDataSetPlaysInItsFormat) {
    // The music entries exactly as the data set makes them.
    Le7PackFolder data2{"DATA2", {}, {}};
    for (const ManifestEntry& e : DatasetManifest()) {
        if (e.kind != EntryKind::Music) continue;
        std::vector<uint8_t> bytes;
        std::string err;
        ASSERT_TRUE(BuildDatasetEntry(e, bytes, err)) << err;
        const std::string path = e.path;
        data2.files.push_back({path.substr(path.rfind('\\') + 1), std::move(bytes)});
    }
    ASSERT_EQ(data2.files.size(), size_t(kMusicTrackCount));

    std::string dir = testing::TempDir() + "placeholder_sounds";
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    std::vector<uint8_t> image;
    std::string err;
    ASSERT_EQ(BuildLe7(data2, Le7PackOptions{}, image, &err), 0) << err;
    FILE* f = std::fopen((dir + "/DATA2.LE7").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), f), image.size());
    std::fclose(f);
    SetArchiveFolder(dir);
    OpenAudio(AudioBackend::Headless);
    uint32_t flags = 3;
    uint8_t musicVolume = 255, seVolume = 220;
    BindSoundOptions(&flags, &musicVolume, &seVolume);
    InitSoundSlots();

    int opusTracks = 0;
    for (int track = 0; track < kMusicTrackCount; ++track) {
        SCOPED_TRACE(musicTable[track]);
        PlayMusic(track, 1);
        const int h = soundHandles[kMusicSlot].load();
        ASSERT_GT(h, 0);
        SoundInfo info;
        ASSERT_TRUE(GetSoundHandleInfo(h, &info));
        const bool opus = PlaceholderMusicIsOpus(track);
        opusTracks += opus;
        EXPECT_EQ(info.format, opus ? SoundFormat::Opus : SoundFormat::Vorbis);
        EXPECT_EQ(info.rate, opus ? 48000 : 22050);
        EXPECT_EQ(info.channels, 2);
        // One second, looped whole.
        EXPECT_EQ(info.frames, info.rate);
        EXPECT_EQ(info.loopStart, 0);
        EXPECT_EQ(info.loopLength, info.rate);
    }
    EXPECT_TRUE(PlaceholderMusicIsOpus(0)) << "the title music, heard on every start, is Opus";
    EXPECT_GT(opusTracks, 1);
    EXPECT_LT(opusTracks, kMusicTrackCount);
    ResetSoundSlots();
    BindSoundOptions(nullptr, nullptr, nullptr);
    SetArchiveFolder("dt");
    CloseAudio();
}

TEST(PlaceholderSounds, EffectsAreWavOrVorbisByTheirNames) {
    std::string err;
    const std::vector<uint8_t> wav = MakePlaceholderSound("DATA\\se44.wav", 44, false, &err);
    const std::vector<uint8_t> ogg = MakePlaceholderSound("DATA\\se01.ogg", 1, false, &err);
    ASSERT_GT(wav.size(), 4u);
    ASSERT_GT(ogg.size(), 4u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(ogg.begin(), ogg.begin() + 4), "OggS");
    // The same entry gives the same bytes on every run, Opus included.
    EXPECT_EQ(MakePlaceholderSound("Data2\\title.ogg", 0, true, &err),
              MakePlaceholderSound("Data2\\title.ogg", 0, true, &err));
}

} // namespace
