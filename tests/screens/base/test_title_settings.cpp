// The title's frame callbacks and its scene by saved scene, and the settings panel in both modes
// under scripted input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "army/field/field_state.h"
#include "army/game_state.h"
#include "army/save_game.h"
#include "army/session_state.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/le7_archive.h"
#include "engine/platform/audio.h"
#include "engine/platform/headless.h"
#include "engine/sound/sound.h"
#include "engine/render/alpha_font.h"
#include "engine/render/screen_image.h"
#include "engine/render/sheet_archive.h"
#include "engine/render/surface.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/modal_contract.h"
#include "engine/ui/transitions.h"
#include "screens/scene_redraw.h"
#include "screens/settings.h"
#include "screens/title.h"
#include "tools/mkdata/image_encode.h"

namespace {

namespace fs = std::filesystem;

std::vector<int> SoundsPlayed() {
    return uitest::Sounds();
}

TEST(Title, SceneAfterTheTitleBySavedScene) {
    const struct {
        int32_t saved, expected;
    } kCases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 4}, {5, 0}, {-1, 0}};
    for (const auto& c : kCases)
        EXPECT_EQ(TitleSceneAfter(c.saved), c.expected) << c.saved;
}

TEST(Title, GameExistsOnceTheSecondHeroHasAName) {
    std::memset(&gameState, 0, sizeof gameState);
    EXPECT_FALSE(GameExists());
    std::strcpy(gameState.chrTable[1].name, "Alice");
    EXPECT_FALSE(GameExists()) << "the first hero alone does not make a game";
    std::strcpy(gameState.chrTable[2].name, "Bruno");
    EXPECT_TRUE(GameExists());
}

TEST(Title, ClickPagesEndOnTheirInputs) {
    uitest::ResetUi();
    // No backdrop: the page ends at once, silently.
    backdropView = SurfaceView{};
    EXPECT_EQ(WaitClickFrame(0), 1);
    EXPECT_TRUE(SoundsPlayed().empty());

    CSurface picture;
    ASSERT_EQ(picture.Alloc(kScreenWidth, kScreenHeight), 0);
    picture.Fill(0x1234);
    backdropView = picture.GetView();
    inputState.pressedInput = inputState.heldInput = 0;
    EXPECT_EQ(WaitClickFrame(0), 0);
    EXPECT_EQ(screenPixels[10], 0x1234) << "the backdrop is on the screen";

    // A held key counts for the blurred page only.
    inputState.heldInput = kInEnter;
    EXPECT_EQ(WaitClickFrame(1), 0);
    inputState.heldInput = kInEnter;
    EXPECT_EQ(WaitClickBlurFrame(2), 1);
    EXPECT_EQ(SoundsPlayed(), (std::vector<int>{2, 19}));

    uitest::Sounds().clear();
    inputState.pressedInput = kInSpace;
    EXPECT_EQ(WaitClickFrame(3), 1);
    EXPECT_EQ(SoundsPlayed(), (std::vector<int>{2, 19}));
    backdropView = SurfaceView{};
}

// A click page ends with the title's drain: after the wait for released inputs, the screen
// cleared when the display asks for it, one more poll (so a Shift held throughout does not read
// as newly pressed) and the pointer mode as it was before.
TEST(Title, ClickPagesEndWithAFreshPollAndTheirPointerMode) {
    uitest::ResetUi();
    CSurface picture;
    ASSERT_EQ(picture.Alloc(kScreenWidth, kScreenHeight), 0);
    picture.Fill(0x1234);
    const uint16_t keepDisplay = displayFlags;
    struct Case {
        bool pointerMode, clearAsked;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pointerMode ? "pointer" : "keys") + (c.clearAsked ? ", clear" : ""));
        backdropView = picture.GetView();
        ASSERT_EQ(HeadlessApply("key shift down"), 0);
        displayFlags = uint16_t(c.clearAsked ? keepDisplay | 4u : keepDisplay & ~4u);
        inputState.inputFlags = uint8_t(c.pointerMode ? inputState.inputFlags | kPointerMode
                                                      : inputState.inputFlags & ~kPointerMode);
        inputState.pressedInput = kInSpace;
        EXPECT_EQ(WaitClickFrame(0), 1);
        EXPECT_EQ(inputState.pressedInput, 0u) << "the held Shift is not new";
        EXPECT_NE(inputState.heldInput & kInShift, 0u);
        EXPECT_EQ((inputState.inputFlags & kPointerMode) != 0, c.pointerMode);
        EXPECT_EQ(screenPixels[10], c.clearAsked ? 0 : 0x1234);
    }
    displayFlags = keepDisplay;
    ASSERT_EQ(HeadlessApply("key shift up"), 0);
    ResetInputState(inputState);
    backdropView = SurfaceView{};
}

// The prologue rises a pixel a frame; each frame with Enter (or the left button, Space, Shift)
// held it rises 15 more, 30 more when a game already exists. A scroll with no speed-up and one
// with a speed-up of 1 under the same input give the plain rise and the held frames; Esc ends
// each run.
TEST(Title, PrologueSpeedUpDoublesWhenAGameExists) {
    uitest::ResetUi();
    CSurface backdrop;
    ASSERT_EQ(backdrop.Alloc(kScreenWidth, kScreenHeight), 0);
    backdrop.Fill(0x0421);
    // How far the image rose under the same input: Enter held for a few frames, then Esc.
    auto risen = [&](bool gameExists, int forcedFactor) {
        CScreenJob job;
        job.InitForScene();
        job.SetBackground(backdrop);
        SetUpPrologueScroll(job, gameExists);
        if (forcedFactor >= 0) job.speedUpFactor = uint8_t(forcedFactor);
        job.scrollPosition = 528;
        const uint32_t base = HeadlessPumpCount();
        const std::string script = "@" + std::to_string(base + 3) + " key enter down\n@" +
                                   std::to_string(base + 8) + " key enter up\n@" + std::to_string(base + 14) +
                                   " key esc down\n@" + std::to_string(base + 16) + " key esc up\n@" +
                                   std::to_string(base + 100) + " close\n";
        std::string error;
        EXPECT_EQ(HeadlessLoadScript(script, &error), 0) << error;
        EXPECT_EQ(job.Scroll(), 1) << "skipped";
        return 528 - job.scrollPosition;
    };
    const int plain = risen(false, 0);
    const int held = risen(false, 1) - plain;
    ASSERT_GT(plain, 0);
    ASSERT_GT(held, 0);
    EXPECT_EQ(risen(false, -1), plain + 15 * held);
    EXPECT_EQ(risen(true, -1), plain + 30 * held);
    ResetInputState(inputState);
}

TEST(Title, TheTitlePageIgnoresShift) {
    uitest::ResetUi();
    const struct {
        uint32_t pressed;
        int expected;
    } kCases[] = {{0, 0}, {kInShift, 0}, {kInShift | kInEnter, 0}, {kInEnter, 1}, {kInClick, 1}};
    for (const auto& c : kCases) {
        uitest::Sounds().clear();
        inputState.pressedInput = c.pressed;
        EXPECT_EQ(TitleFrame(0), c.expected) << c.pressed;
        EXPECT_EQ(!SoundsPlayed().empty(), c.expected == 1);
    }
}

// Settings: the options file and saves go to a folder of the test's own.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A folder per test and process: CTest may run the tests of this file side by side, and
        // the same test may run in two processes at once.
        folder_ =
            fs::path(::testing::TempDir()) /
            (std::string("mg3_settings_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
             "_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        std::memcpy(savedDir_, exeDir, sizeof savedDir_);
        savedLength_ = exeDirLength;
        std::snprintf(exeDir, sizeof exeDir, "%s", folder_.string().c_str());
        exeDirLength = static_cast<int32_t>(std::strlen(exeDir));
        sceneRedrawHooks = SceneRedrawHooks{};
    }
    void TearDown() override {
        std::memcpy(exeDir, savedDir_, sizeof savedDir_);
        exeDirLength = savedLength_;
        fs::remove_all(folder_);
    }
    fs::path folder_;
    char savedDir_[kPathMax];
    int32_t savedLength_ = 0;
};

// Options as a first start leaves them, the counter at the given value.
void StartOptions(uint32_t counter) {
    options = DefaultOptions();
    options.counter = counter;
    std::memset(&gameState, 0, sizeof gameState);
    gameState.sceneMode = 1;
    versusState.flags = 0;
}

TEST_F(SettingsTest, TitleModeClosesEveryWayAndSavesTheOptions) {
    const std::string esc = "@40 key esc down\n@42 key esc up\n";
    uitest::CheckModalContract(
        [] { return RunSettings(1); },
        {
            {"first run: English, then Esc",
             "@10 key enter down\n@12 key enter up\n@40 key esc down\n@42 key esc up\n", 0,
             [] {
                 EXPECT_EQ(options.counter, 1u);
                 EXPECT_EQ(OptionsLanguage(), 0u);
             }},
        },
        [] { StartOptions(0); });
    const struct {
        const char* name;
        std::string script;
    } kCloses[] = {
        {"Esc", esc},
        {"right click", "@40 button right down\n@42 button right up\n"},
        {"click outside the panel", "@38 mouse 100 100\n@40 button left down\n@42 button left up\n"},
        {"the start control", "@38 mouse 480 70\n@40 button left down\n@42 button left up\n"},
    };
    for (const auto& c : kCloses) {
        uitest::CheckModalContract([] { return RunSettings(1); },
                                   {{c.name, c.script, 0,
                                     [] {
                                         EXPECT_EQ(options.counter, 6u);
                                         EXPECT_TRUE(fs::exists(fs::path(exeDir) / "opt.sys"));
                                     }}},
                                   [] { StartOptions(5); });
    }
}

// The first run's language question cannot be cancelled in either language (Esc only beeps):
// in Japanese its labels take the Japanese font, and it never grows a back button.
TEST_F(SettingsTest, TheFirstRunLanguageQuestionCannotBeCancelled) {
    const std::string script = "@10 key esc down\n@12 key esc up\n@30 key enter down\n@32 key enter up\n"
                               "@60 key esc down\n@62 key esc up\n";
    // The labels as the question shows them, by language (the window closes with it open).
    std::vector<uint16_t> labels[2];
    for (uint32_t language : {0u, 1u}) {
        SCOPED_TRACE(language);
        uitest::CheckModalContract([] { return RunSettings(1); },
                                   {{"Esc, then Enter on English", script, 0,
                                     [] {
                                         EXPECT_EQ(OptionsLanguage(), 0u)
                                             << "the question stayed open for Enter";
                                         EXPECT_EQ(choiceDialogState.extraKind, 0);
                                         const auto s = SoundsPlayed();
                                         EXPECT_NE(std::find(s.begin(), s.end(), 2), s.end()) << "Esc beeps";
                                         EXPECT_EQ(std::find(s.begin(), s.end(), 5), s.end())
                                             << "no cancel sound";
                                     }},
                                    {"closed on the question", "@20 close\n", -1,
                                     [&labels, language] {
                                         const std::vector<uint16_t> shown = HeadlessLastPresent();
                                         const ClipRect& box = choiceDialogState.listBox;
                                         ASSERT_GT(box.w, 0);
                                         ASSERT_GT(box.h, 0);
                                         ASSERT_EQ(shown.size(), size_t(kScreenWidth) * kScreenHeight);
                                         for (int y = box.y; y < box.y + box.h; ++y)
                                             for (int x = box.x; x < box.x + box.w; ++x)
                                                 labels[language].push_back(
                                                     shown[size_t(y) * kScreenWidth + x]);
                                     }}},
                                   [language] {
                                       StartOptions(0);
                                       SetOptionsLanguage(language);
                                   });
    }
    ASSERT_EQ(labels[0].size(), labels[1].size());
    ASSERT_FALSE(labels[0].empty());
    EXPECT_NE(labels[0], labels[1]) << "in Japanese the labels take the Japanese font";
}

TEST_F(SettingsTest, GameModeSlidersSlotsAndQuit) {
    // Dragging on the music slider sets the volume from the pointer; the slots are disabled.
    uitest::CheckModalContract(
        [] { return RunSettings(0); },
        {{"slider drag and a slot click",
          "@38 mouse 525 240\n@40 button left down\n@44 mouse 525 241\n@46 button left up\n"
          "@50 mouse 630 410\n@52 button left down\n@54 button left up\n"
          "@60 key esc down\n@62 key esc up\n",
          0,
          [] {
              EXPECT_EQ(options.musicVolume, 100);
              EXPECT_EQ(CurrentSlot(), 0) << "the slot buttons ignore clicks in game mode";
          }},
         {"slider to its ends",
          "@38 mouse 900 240\n@40 button left down\n@44 mouse 901 241\n@46 button left up\n"
          "@60 key esc down\n@62 key esc up\n",
          0, [] { EXPECT_EQ(options.musicVolume, 255); }},
         {"window closes", "@42 close\n", -1}},
        [] { StartOptions(3); });

    // "Game Quit": Enter puts the cursor on it, Enter again quits and saves the game.
    uitest::CheckModalContract(
        [] { return RunSettings(0); },
        {{"Game Quit saves", "@40 key enter down\n@42 key enter up\n@50 key enter down\n@52 key enter up\n",
          -1, [] { EXPECT_TRUE(fs::exists(fs::path(exeDir) / "save_mg3_1.dat")); }}},
        [] { StartOptions(3); });
    uitest::CheckModalContract(
        [] { return RunSettings(0); },
        {{"Game Quit in a versus battle does not save",
          "@40 key enter down\n@42 key enter up\n@50 key enter down\n@52 key enter up\n", -1,
          [] { EXPECT_FALSE(fs::exists(fs::path(exeDir) / "save_mg3_1.dat")); }}},
        [] {
            StartOptions(3);
            fs::remove(fs::path(exeDir) / "save_mg3_1.dat");
            versusState.flags = 1;
        });
    versusState.flags = 0;
}

// Leaving the title's settings sounds slot 21 with the effects on. Only when that slot cannot
// sound, empty or refused by the device, are the system effects loaded, after the try.
TEST_F(SettingsTest, TitleCloseReloadsTheSystemEffectsOnlyWhenItsSoundFails) {
    uitest::ResetUi();
    // Effects go to the (headless) device here, so what sounded is read from its events.
    const auto keepPlay = frameHooks.playSystemSound;
    frameHooks.playSystemSound = PlaySoundSlot;
    struct Case {
        const char* what;
        int slot21; // -1: the slot as loaded; else the handle put in it
        bool reloads;
    } cases[] = {{"loaded", -1, false}, {"empty", 0, true}, {"refused by the device", 0x7FFF0000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartOptions(5);
        ASSERT_NE(options.flags & kOptionSoundEffects, 0u);
        if (c.slot21 >= 0) {
            DeleteSoundHandle(soundHandles[21].load());
            soundHandles[21] = c.slot21;
            soundSetsLoaded &= uint8_t(~1u);
        }
        const int before = soundHandles[21].load();
        const int otherBefore = soundHandles[0].load();
        std::string error;
        const uint32_t base = HeadlessPumpCount();
        const std::string script = "@" + std::to_string(base + 40) + " key esc down\n@" +
                                   std::to_string(base + 42) + " key esc up\n";
        ASSERT_EQ(HeadlessLoadScript(script, &error), 0) << error;
        TakeAudioEvents();
        EXPECT_EQ(RunSettings(1), 0);
        const int after = soundHandles[21].load();
        bool played = false;
        for (const AudioEvent& e : TakeAudioEvents())
            if (e.kind == AudioEvent::Play && e.handle == after) played = true;
        EXPECT_EQ(played, !c.reloads) << "a slot loaded only now has not been tried";
        EXPECT_NE(soundSetsLoaded & 1u, 0u);
        EXPECT_EQ(soundHandles[0].load() != otherBefore, c.reloads);
        EXPECT_EQ(CheckSoundHandlePlaying(after) != -1, true) << "slot 21 holds a live sound";
        if (!c.reloads) {
            EXPECT_EQ(after, before);
        }
        if (!(soundSetsLoaded & 1u)) LoadSoundSet(0); // the system effects back for later tests
    }
    frameHooks.playSystemSound = keepPlay;
}

// The version's digits come in number style 0 one pixel below the text's line, whatever style
// and offset the screen drawn before (the records, a story title) left set; both are put back.
TEST(SettingsPanel, VersionDigitsInStyleZeroOneBelowTheLine) {
    // Every number frame a 2 x 3 block whose palette index is its style + 1.
    V12Sheet digits;
    V12Palette palette{};
    for (int i = 0; i < 256; ++i)
        palette[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>((i & 31) << 3);
    digits.palettes.push_back(palette);
    for (int f = 0; f < kNumberStyleCount * 12; ++f)
        digits.frames.push_back(V12Frame{2, 3, 0, std::vector<int16_t>(6, static_cast<int16_t>(f / 12 + 1))});
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(EncodeV12(digits, file, &error)) << error;
    // The data set's digits, when an earlier test of the program loaded them, come back after.
    const bool hadDigits = numberFont.FrameCount() > 0;
    ASSERT_EQ(numberFont.LoadFromMemory(file.data(), file.size(), &error), 0) << error;

    workingOptions = DefaultOptions();
    std::vector<uint16_t> px(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
    const SurfaceView view{px.data(), 0, 0, kScreenWidth, kScreenHeight, kScreenPitch};
    numberStyle = 15; // as the records panel leaves it
    numberDigitDy = 4;
    DrawSettingsPanel(view);
    EXPECT_EQ(numberStyle, 15);
    EXPECT_EQ(numberDigitDy, 4);
    numberStyle = 0;
    numberDigitDy = 0;
    numberFont.Release();
    if (hadDigits) {
        ASSERT_EQ(OpenArchive(kArchiveData, false), 0);
        EXPECT_EQ(LoadV12FromArchive(numberFont, "DATA\\font_num.v12", kArchiveData), 0);
        CloseArchive();
    }

    // The digits are the pixels with only green in them around the version's place.
    int drawn = 0, top = kScreenHeight;
    for (int y = 60; y < 120; ++y)
        for (int x = 560; x < 720; ++x) {
            const uint16_t c = px[static_cast<size_t>(y) * kScreenWidth + x];
            if (c == 0 || (c & ~(31u << 5)) != 0) continue;
            ++drawn;
            EXPECT_EQ(c, 1u << 5) << "style " << ((c >> 5) & 31) - 1 << " at (" << x << ", " << y << ")";
            top = std::min(top, y);
        }
    EXPECT_EQ(drawn, 3 * 6) << "the three digits of 1.07";
    EXPECT_EQ(top, 83 + 1);
}

} // namespace
