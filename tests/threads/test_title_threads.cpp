// The title's worker loads the battle sounds from the game's own archive while the main thread
// plays the system sounds; the title waits for it through the slot's running bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/options.h"
#include "engine/app/thread_slot.h"
#include "engine/data/le7_archive.h"
#include "engine/platform/audio.h"
#include "engine/sound/sound.h"
#include "screens/title.h"

TEST(TitleThreads, BattleSoundsLoadOnTheTitlesWorker) {
    OpenAudio(AudioBackend::Headless);
    ResetSoundSlots();
    SetSoundSourceOpener(nullptr);
    SetArchiveFolder(MG_BINARY_DIR "/dt");
    BindSoundOptions(nullptr, nullptr, nullptr);
    options = DefaultOptions();
    // The options are final before the worker starts; it reads the effect volume from them.
    options.effectVolume = 90;
    ASSERT_EQ(LoadSoundSet(0), 0);

    CThreadSlot loader;
    ASSERT_EQ(loader.Start(TitleSoundLoader), 0);
    std::vector<int16_t> out(2 * 256);
    for (int i = 0; i < 300 && loader.Running(); ++i) {
        PlaySoundSlot(i % 45);
        PullAudio(out.data(), 256);
    }
    loader.RequestStop();
    EXPECT_FALSE(loader.Running());
    EXPECT_TRUE(soundSetsLoaded.load() & 2u) << "the battle set is loaded once the worker has ended";
    for (int slot = kBattleSoundFirstSlot; slot < kBattleSoundFirstSlot + kBattleSoundCount; ++slot)
        EXPECT_GT(soundHandles[slot].load(), 0) << slot;
    loader.Stop();
    ResetSoundSlots();
}
