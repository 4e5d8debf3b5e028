// The UI tests' set-up: the engine's frame state over a fresh headless backend, the system
// pictures, fonts and colour tables of the built data set (loaded once per process), and a
// recorder of the sounds the UI plays.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/image_globals.h"
#include "engine/app/system_data.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_lines.h"
#include "engine/engine_test_env.h"
#include "engine/platform/audio.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/sound/sound.h"

namespace uitest {

inline std::vector<int>& Sounds() {
    static std::vector<int> played;
    return played;
}

// Loads the built data set's system pictures and fonts and builds the colour tables; once.
inline void LoadUiData() {
    static bool loaded = false;
    if (loaded) return;
    HeadlessReset();
    OpenAudio(AudioBackend::Headless);
    ResetSoundSlots();
    InstallSystemData();
    SetArchiveFolder(MG_BINARY_DIR "/dt");
    ASSERT_EQ(systemText.LoadLines("DATA\\sys.txt", kArchiveData), 0);
    ASSERT_EQ(LoadSystemData(), 0);
    ClearRenderStartupSteps();
    ASSERT_EQ(InitRenderTablesWithFonts(), 0);
    loaded = true;
}

// Whether a test before this one released a font or system picture the UI draws with (the font
// tests give the program's fonts sheets of their own and release them afterwards).
inline bool SystemDataReleased() {
    for (const CV12HF& f : alphaFonts)
        if (f.FrameCount() == 0) return true;
    for (const CV12HF* sheet : {&numberFont, &kanaFont, &sysImage, &cursorImage, &mesBoxImage, &effectImage})
        if (sheet->FrameCount() == 0) return true;
    return pfFonts[0].glyphSheet.FrameCount() == 0 || pfFonts[1].glyphSheet.FrameCount() == 0;
}

// A clean frame state with the data loaded, the archives read from the built data set and sounds
// recorded instead of played.
inline void ResetUi() {
    LoadUiData();
    // Tests of the start-up point the archives at a folder of their own.
    SetArchiveFolder(MG_BINARY_DIR "/dt");
    if (SystemDataReleased()) {
        ASSERT_EQ(LoadSystemData(), 0);
    }
    ResetEngineForTest();
    Sounds().clear();
    frameHooks.playSystemSound = [](int slot) { Sounds().push_back(slot); };
}

// A small picture to draw into, filled with one colour.
struct TestPicture {
    TestPicture(int w, int h, uint16_t fill = 0x4210) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    SurfaceView View() { return SurfaceView{pixels.data(), 0, 0, width, height, width * 2}; }
    uint16_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
    int width, height;
    std::vector<uint16_t> pixels;
};

} // namespace uitest
