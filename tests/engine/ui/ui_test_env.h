// The UI tests' start: the engine over a fresh headless backend, with the fonts, system pictures,
// colour tables and system sounds of the data set the build made, and the sounds played read
// back by slot.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/system_data.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_lines.h"
#include "engine/platform/audio.h"
#include "engine/sound/sound.h"
#include "engine/engine_test_env.h"

// Loads what the UI draws with from the built data set; once per test suite is enough.
inline void LoadBuiltUiData() {
    HeadlessReset();
    OpenAudio(AudioBackend::Headless);
    ResetSoundSlots();
    InstallSystemData();
    SetArchiveFolder(std::string(MG_BINARY_DIR) + "/dt");
    ASSERT_EQ(systemText.LoadLines("DATA\\sys.txt", kArchiveData), 0);
    ASSERT_EQ(LoadSystemData(), 0);
    ASSERT_EQ(InitRenderTablesWithFonts(), 0);
}

// The sound slots played since the last call, in order.
inline std::vector<int> PlayedSoundSlots() {
    std::vector<int> slots;
    for (const AudioEvent& e : TakeAudioEvents()) {
        if (e.kind != AudioEvent::Play) continue;
        int slot = -1;
        for (int s = 0; s < kSoundSlotCount && slot < 0; ++s)
            if (soundHandles[s].load() == e.handle) slot = s;
        slots.push_back(slot);
    }
    return slots;
}
