// The generated placeholder sounds, packed into archives, load as the game
// loads them: every slot of both sets and every music track.
#include "engine/data/le7_archive.h"
#include "engine/platform/audio.h"
#include "engine/sound/sound.h"
#include "tools/mkdata/le7_writer.h"
#include "tools/mkdata/sound_gen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

TEST(PlaceholderSounds, EverySlotAndTrackLoadsFromPackedArchives) {
    Le7PackFolder data{"DATA", {}, {}}, data2{"DATA2", {}, {}};
    std::string err;
    ASSERT_EQ(AddPlaceholderSounds(data, data2, &err), 0) << err;
    EXPECT_EQ(data.files.size(), 45u + 2u + 54u);
    EXPECT_EQ(data2.files.size(), 19u);

    std::string dir = testing::TempDir() + "placeholder_sounds";
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    for (auto* folder : {&data, &data2}) {
        std::vector<uint8_t> image;
        ASSERT_EQ(BuildLe7(*folder, Le7PackOptions{}, image, &err), 0) << err;
        FILE* f = std::fopen((dir + "/" + folder->name + ".LE7").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), f), image.size());
        std::fclose(f);
    }
    SetArchiveFolder(dir);
    OpenAudio(AudioBackend::Headless);
    uint32_t flags = 3;
    uint8_t musicVolume = 255, seVolume = 220;
    BindSoundOptions(&flags, &musicVolume, &seVolume);
    InitSoundSlots();

    ASSERT_EQ(LoadSoundSet(0), 0);
    ASSERT_EQ(LoadSoundSet(1), 0);
    for (int slot = 0; slot < kMusicSlot; ++slot) {
        bool expected = slot <= 44 || slot >= 67;
        EXPECT_EQ(soundHandles[slot].load() > 0, expected) << slot;
    }
    SoundInfo info;
    ASSERT_TRUE(GetSoundHandleInfo(soundHandles[44].load(), &info));
    EXPECT_EQ(info.format, SoundFormat::Wav);
    for (int track = 0; track < kMusicTrackCount; ++track) {
        SCOPED_TRACE(musicTable[track]);
        PlayMusic(track, 1);
        int h = soundHandles[kMusicSlot].load();
        ASSERT_GT(h, 0);
        ASSERT_TRUE(GetSoundHandleInfo(h, &info));
        EXPECT_EQ(info.format, track >= 17 ? SoundFormat::Opus : SoundFormat::Vorbis);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.frames, info.rate * 3);
        EXPECT_EQ(info.loopStart, info.rate / 2);
        EXPECT_EQ(info.loopLength, info.rate * 2);
    }
    ResetSoundSlots();
    BindSoundOptions(nullptr, nullptr, nullptr);
    SetArchiveFolder("dt");
    CloseAudio();
}

} // namespace
