// Saving and naming against real save files: the shortcuts clear the unsaved mark only after a
// written save, a refused name never reaches memory or file, the system menu's way back falls
// back from its own file to the slot's to a new game, giving up keeps the link, and the soldier
// export leaves an old file whole when it cannot write.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <utility>

#include "army/formation.h"
#include "army/game_tables.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "campaign_test_env.h"
#include "engine/app/frame.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/platform/audio.h"
#include "engine/platform/headless.h"
#include "engine/render/screen_image.h"
#include "engine/sound/sound.h"
#include "engine/ui/boxes.h"
#include "screens/campaign/name_entry.h"
#include "screens/campaign/save_shortcuts.h"
#include "screens/campaign/story_events.h"
#include "screens/campaign/system_menu.h"
#include "screens/title.h"

namespace {

namespace fs = std::filesystem;

class Saves : public testing::Test {
  protected:
    void SetUp() override {
        camptest::ResetCampaign();
        folder_ = std::make_unique<camptest::TempExeFolder>(
            testing::UnitTest::GetInstance()->current_test_info()->name());
        SetCurrentSlot(1); // files 2 and 12
        gameState.chrTable[1].index = 1;
        gameState.chrTable[1].type = 1;
        std::memcpy(gameState.chrTable[1].name, "Alde", 5);
        gameState.chrTable[2].index = 2;
        gameState.chrTable[2].type = 2;
        std::memcpy(gameState.chrTable[2].name, "Bria", 5);
        gameState.turnNumber = 4;
    }
    fs::path File(int slot) const { return folder_->path() / ("save_mg3_" + std::to_string(slot) + ".dat"); }
    void Answer(const std::string& script) {
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(script, &error), 0) << error;
    }
    std::unique_ptr<camptest::TempExeFolder> folder_;
};

TEST_F(Saves, ShortcutsClearTheMarkOnlyAfterAWrittenSave) {
    campaignFlags = kCampaignUnsaved;
    EXPECT_EQ(SaveToCurrentSlot(), 0);
    EXPECT_TRUE(fs::is_regular_file(File(2)));
    EXPECT_EQ(campaignFlags & kCampaignUnsaved, 0u);

    campaignFlags = kCampaignUnsaved;
    fs::create_directories(File(12)); // a folder in the file's place: the write fails
    Answer(camptest::EnterPulses());
    EXPECT_EQ(ShowSavingAndSave(1), 0);
    EXPECT_NE(campaignFlags & kCampaignUnsaved, 0u) << "the next automatic save tries again";
    fs::remove(File(12));

    Answer(camptest::EnterPulses());
    EXPECT_EQ(ShowSavingAndSave(1), 0);
    EXPECT_TRUE(fs::is_regular_file(File(12)));
    EXPECT_EQ(campaignFlags & kCampaignUnsaved, 0u);
}

// The system menu's save confirms only a save that was written: after a failed one (SaveGame has
// shown its own error) no "saved" box waits for the player. The window closing as the caption
// shows loses nothing: the save is written, and the confirmation that follows reports the close.
TEST_F(Saves, SavingCaptionConfirmsOnlyAWrittenSaveAndKeepsItWhenTheWindowCloses) {
    struct Case {
        const char* what;
        int group;
        bool writable;
        bool closing; // the window closes at the next pump
        int result;
        bool waits; // a box waited for the player
    } cases[] = {
        {"written, confirmed", 1, true, false, 0, true},
        {"failed, not confirmed", 1, false, false, 0, false},
        {"the game's own file, never confirmed", 0, true, false, 0, false},
        {"written as the window closes", 1, true, true, -1, true},
        {"the game's own file as the window closes", 0, true, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int slot = c.group * 10 + 2;
        fs::remove_all(File(slot));
        if (!c.writable) fs::create_directories(File(slot));
        campaignFlags = kCampaignUnsaved;
        const uint32_t base = HeadlessPumpCount();
        Answer(c.closing ? "@" + std::to_string(base + 1) + " close\n" : camptest::EnterPulses());
        EXPECT_EQ(ShowSavingAndSave(c.group), c.result);
        EXPECT_EQ(HeadlessPumpCount() > base, c.waits);
        EXPECT_EQ(fs::is_regular_file(File(slot)), c.writable);
        EXPECT_EQ((campaignFlags & kCampaignUnsaved) == 0, c.writable);
        fs::remove_all(File(slot));
    }
}

// The rename page from now on: a key to type, text added to the name shown and confirmed, its
// confirmation answered, then Esc pulses that cancel whatever opens next.
std::string RenameScript(const std::string& typed) {
    const uint32_t base = HeadlessPumpCount();
    auto at = [&](int n) { return "@" + std::to_string(base + n) + " "; };
    std::string script =
        at(60) + "key enter down\n" + at(63) + "key enter up\n" + at(100) + "text " + typed + "\n";
    script += at(110) + "key enter down\n" + at(113) + "key enter up\n";
    script += at(150) + "key enter down\n" + at(153) + "key enter up\n";
    for (int n = 300; n < 2400; n += 60)
        script += at(n) + "key esc down\n" + at(n + 3) + "key esc up\n";
    return script;
}

bool Played(int slot) {
    const auto& played = uitest::Sounds();
    return std::find(played.begin(), played.end(), slot) != played.end();
}

TEST_F(Saves, RenameKeepsOnlyAnAcceptedName) {
    ASSERT_EQ(SaveToCurrentSlot(), 0);
    const auto before = fs::last_write_time(File(2));

    // The entry adds to the name shown. The first hero's name is taken: refused, the entry opens
    // again and is cancelled.
    std::memcpy(gameState.chrTable[1].name, "BriaX", 6);
    Answer(RenameScript("X"));
    EXPECT_EQ(RenameSoldier(2, 1), 0);
    EXPECT_TRUE(Played(18)) << "the refusal";
    EXPECT_STREQ(gameState.chrTable[2].name, "Bria");
    EXPECT_EQ(campaignFlags & kCampaignUnsaved, 0u);
    EXPECT_EQ(fs::last_write_time(File(2)), before) << "nothing saved";
    ASSERT_EQ(LoadGame(2), 0);
    EXPECT_STREQ(gameState.chrTable[2].name, "Bria");

    // An accepted name is saved to the current slot at once, so closing the window before the
    // scene's next save does not lose it.
    uitest::Sounds().clear();
    Answer(RenameScript("Cato"));
    EXPECT_EQ(RenameSoldier(2, 1), 0);
    EXPECT_FALSE(Played(18));
    EXPECT_STREQ(gameState.chrTable[2].name, "BriaCato");
    EXPECT_EQ(campaignFlags & kCampaignUnsaved, 0u);
    EXPECT_EQ(armyScreenState.subView, kSubViewListScreen);
    std::memcpy(gameState.chrTable[2].name, "Mem", 4);
    ASSERT_EQ(LoadGame(2), 0);
    EXPECT_STREQ(gameState.chrTable[2].name, "BriaCato");

    // When that save cannot be written (its error answered by the script), the rename stays in
    // memory marked unsaved, so the scene's next save tries again.
    fs::remove(File(2));
    fs::create_directories(File(2));
    Answer(RenameScript("Dun"));
    EXPECT_EQ(RenameSoldier(2, 1), 0);
    EXPECT_STREQ(gameState.chrTable[2].name, "BriaCatoDun");
    EXPECT_NE(campaignFlags & kCampaignUnsaved, 0u);
    fs::remove(File(2));
}

TEST_F(Saves, ReturnToSavedStateFallsBack) {
    // The system menu's file first.
    std::memcpy(gameState.chrTable[1].name, "Sys", 4);
    ASSERT_EQ(SaveGame(12), 0);
    std::memcpy(gameState.chrTable[1].name, "Own", 4);
    ASSERT_EQ(SaveGame(2), 0);
    std::memcpy(gameState.chrTable[1].name, "Mem", 4);
    sessionFlags = 0;
    EXPECT_EQ(ReturnToSavedState(), 1);
    EXPECT_STREQ(gameState.chrTable[1].name, "Sys");
    EXPECT_EQ(sessionFlags & (kSessionReturnToTitle | kSessionResumeInMemory),
              kSessionReturnToTitle | kSessionResumeInMemory);

    // Without it, the slot's own file.
    fs::remove(File(12));
    EXPECT_EQ(ReturnToSavedState(), 1);
    EXPECT_STREQ(gameState.chrTable[1].name, "Own");
}

// Whichever file it comes back from, the game starts from the tables as built and a clean session
// (as the title's load and a new game do); only the bits for the title are left set.
TEST_F(Saves, ReturnToSavedStateStartsFromBuiltTablesAndACleanSession) {
    const auto keepReset = resetFieldStateHook;
    resetFieldStateHook = [] { return 0; };
    ASSERT_EQ(SaveGame(12), 0);
    ASSERT_EQ(SaveGame(2), 0);
    struct Row {
        const char* name;
        int removed; // the file taken away first, 0 none
    } rows[] = {{"the system menu's file", 0}, {"the slot's own file", 12}, {"no file: a new game", 2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.removed) fs::remove(File(r.removed));
        stageTable[13].music = uint8_t(kStageRows[13].music + 1); // rewritten by an arena match
        sessionFlags = kSessionHideCursor | (1u << 3);
        EXPECT_EQ(ReturnToSavedState(), 1);
        EXPECT_EQ(sessionFlags, kSessionReturnToTitle | kSessionResumeInMemory);
        EXPECT_EQ(stageTable[13].music, kStageRows[13].music);
    }
    resetFieldStateHook = keepReset;
}

TEST_F(Saves, GivingUpKeepsTheTransferIdAndLink) {
    // The battle field's own reset is not what is tested here.
    const auto keepReset = resetFieldStateHook;
    resetFieldStateHook = [] { return 0; };
    SetTransferId(0x123456789abcull);
    gameState.campaignBits = kLinkIdEntered | kLinkEndingSeen;
    ASSERT_EQ(StartOverKeepingLink(), 0);
    EXPECT_EQ(GetTransferId(), 0x123456789abcull);
    EXPECT_EQ(gameState.campaignBits & kLinkIdEntered, kLinkIdEntered);
    EXPECT_EQ(gameState.campaignBits & kLinkEndingSeen, 0u) << "the other bits as the new game set them";
    EXPECT_EQ(gameState.chrTable[2].name[0], '\0');
    resetFieldStateHook = keepReset;
}

TEST_F(Saves, ExportWritesTheFileOrKeepsTheOldOne) {
    Answer(camptest::EnterPulses());
    EXPECT_EQ(ExportSoldierCsv(), 0);
    const fs::path csv = folder_->path() / "soldier_data.csv";
    std::ifstream in(csv, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, BuildSoldierCsv());
    EXPECT_NE(text.find("Alde,"), std::string::npos);

    // A folder in the file's place: the write fails, text 27 is shown, nothing is claimed saved.
    fs::remove(csv);
    fs::create_directories(csv / "keep");
    uitest::Sounds().clear();
    Answer(camptest::EnterPulses());
    EXPECT_EQ(ExportSoldierCsv(), 0);
    EXPECT_TRUE(fs::is_directory(csv / "keep")) << "what was there is left alone";
    const auto& played = uitest::Sounds();
    EXPECT_NE(std::find(played.begin(), played.end(), 18), played.end()) << "the failure sound";
    EXPECT_EQ(std::find(played.begin(), played.end(), 20), played.end()) << "no success sound";
}

} // namespace

namespace {

// ---- the save captions' present hook ----

struct CaptionHookTrace {
    int calls = 0;
    std::vector<uint16_t> screen; // the screen as the hook saw it
    size_t presentsBefore = 0;    // frames presented before the hook ran
};
CaptionHookTrace captionHook;

void TraceCaptionHook() {
    ++captionHook.calls;
    captionHook.screen.assign(screenPixels, screenPixels + kScreenWidth * kScreenHeight);
    captionHook.presentsBefore = HeadlessPresentHashes().size();
}

// A plain screen of one colour with a caption band of `text` over it.
std::vector<uint16_t> CaptionOver(uint16_t colour, const char* text) {
    uitest::TestPicture picture(kScreenWidth, kScreenHeight, colour);
    DrawCaptionBand(picture.View(), 0, 100, text, 0);
    return picture.pixels;
}

// The two captions shown before a save or a load put themselves on the screen by calling the
// screen's present hook, unless the session skips it, and then present: the hook sees the caption
// exactly as the next frame shows it.
TEST_F(Saves, TheSaveCaptionsCallThePresentHookJustBeforeTheyPresent) {
    const auto keepReset = resetFieldStateHook;
    resetFieldStateHook = [] { return 0; };
    constexpr uint16_t kScene = 0x2D6B;
    struct Site {
        const char* name;
        std::function<int()> run;
        int result;
        std::vector<uint16_t> caption;
    };
    const Site sites[] = {
        {"saving",
         [&] {
             std::fill(screenPixels, screenPixels + kScreenWidth * kScreenHeight, kScene);
             return ShowSavingAndSave(0);
         },
         0, CaptionOver(kScene, "Saving...")},
        // The system menu's save entry, its second choice and OK: the screen fades to black and
        // the caption comes over it before the saved game is loaded.
        {"back to the saved state",
         [&] {
             const uint32_t base = HeadlessPumpCount();
             std::string script;
             for (const auto& [at, key] : {std::pair{20, "enter"}, std::pair{60, "down"},
                                           std::pair{70, "enter"}, std::pair{130, "enter"}})
                 script += "@" + std::to_string(base + at) + " key " + key + " down\n@" +
                           std::to_string(base + at + 3) + " key " + key + " up\n";
             Answer(script + "@" + std::to_string(base + 600) + " close\n");
             return RunSystemMenu();
         },
         1, CaptionOver(0, systemText.Get(0))},
    };
    for (const Site& site : sites) {
        for (const uint32_t session : {0u, uint32_t(kSessionSkipPresentHook)}) {
            SCOPED_TRACE(testing::Message() << site.name << ", session " << session);
            captionHook = CaptionHookTrace{};
            screenBuffer.presentHook = TraceCaptionHook;
            sessionFlags = session;
            Answer(camptest::EnterPulses());
            const size_t presentsBefore = HeadlessPresentHashes().size();
            EXPECT_EQ(site.run(), site.result);
            screenBuffer.presentHook = nullptr;
            const std::vector<uint64_t> presents = HeadlessPresentHashes();
            const uint64_t captionHash = HashPixels(site.caption.data(), site.caption.size());
            if (session) {
                EXPECT_EQ(captionHook.calls, 0);
                EXPECT_NE(
                    std::find(presents.begin() + ptrdiff_t(presentsBefore), presents.end(), captionHash),
                    presents.end())
                    << "the caption is shown all the same";
                continue;
            }
            ASSERT_EQ(captionHook.calls, 1);
            EXPECT_TRUE(captionHook.screen == site.caption) << "the hook sees the caption";
            ASSERT_GT(presents.size(), captionHook.presentsBefore);
            EXPECT_EQ(presents[captionHook.presentsBefore], captionHash) << "the next frame shows it";
        }
    }
    sessionFlags = 0;
    resetFieldStateHook = keepReset;
}

// ---- giving up from the system menu ----

// 1 when the music was paused as the question's sound played, 0 when it played on, -1 not yet.
int musicPausedAtQuestion = -1;

// Music and effects on, the first track playing; the sound state put back afterwards.
struct GiveUpMusic {
    GiveUpMusic() {
        BindSoundOptions(&flags, &musicVolume, &seVolume);
        InitSoundSlots();
        EXPECT_EQ(PlayMusic(1, 1), 0);
        TakeAudioEvents();
    }
    ~GiveUpMusic() {
        StopMusic();
        ResetSoundSlots();
        BindSoundOptions(nullptr, nullptr, nullptr);
    }
    static bool Playing() { return CheckSoundHandlePlaying(soundHandles[kMusicSlot].load()) == 1; }
    uint32_t flags = 3;
    uint8_t musicVolume = 255, seVolume = 255;
};

// The system menu's second entry: the question comes with the music paused. Declined, the music
// goes on and the menu comes again with nothing changed. Taken, a new game that keeps the transfer
// id and the LinkID bit replaces the slot's game; the music stops for the death sound, the screen
// fades to black with the cursor hidden, and the title follows.
TEST_F(Saves, GivingUpFromTheSystemMenu) {
    const auto keepReset = resetFieldStateHook;
    resetFieldStateHook = [] { return 0; };
    struct Row {
        const char* name;
        const char* answer;
        int result;
    };
    const Row rows[] = {{"declined", "esc", 0}, {"taken", "enter", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(File(2));
        SetTransferId(0x123456789abcull);
        gameState.campaignBits = kLinkIdEntered | kLinkEndingSeen;
        sessionFlags = 0;
        GiveUpMusic music;
        uitest::Sounds().clear();
        musicPausedAtQuestion = -1;
        frameHooks.playSystemSound = [](int slot) {
            uitest::Sounds().push_back(slot);
            if (slot == 6 && musicPausedAtQuestion == -1)
                musicPausedAtQuestion = GiveUpMusic::Playing() ? 0 : 1;
        };
        const uint32_t base = HeadlessPumpCount();
        std::string script;
        for (const auto& [at, key] : {std::pair{20, "down"}, std::pair{30, "enter"},
                                      std::pair{90, row.answer}, std::pair{160, "esc"}})
            script += "@" + std::to_string(base + at) + " key " + key + " down\n@" +
                      std::to_string(base + at + 3) + " key " + key + " up\n";
        Answer(script + "@" + std::to_string(base + 800) + " close\n");
        EXPECT_EQ(RunSystemMenu(), row.result);
        const std::vector<AudioEvent> audio = TakeAudioEvents();
        const std::vector<int>& sounds = uitest::Sounds();
        EXPECT_EQ(musicPausedAtQuestion, 1) << "the music waits while the question is asked";
        const auto question = std::find(sounds.begin(), sounds.end(), 25);
        ASSERT_NE(question, sounds.end());
        EXPECT_EQ(question + 1 < sounds.end() ? question[1] : -1, 6);
        if (row.result == 0) {
            EXPECT_TRUE(GiveUpMusic::Playing()) << "the music goes on";
            EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 21), 2) << "the menu comes again";
            EXPECT_FALSE(fs::exists(File(2)));
            EXPECT_EQ(gameState.turnNumber, 4u);
            EXPECT_STREQ(gameState.chrTable[1].name, "Alde");
            EXPECT_EQ(sessionFlags, 0u);
            continue;
        }
        EXPECT_EQ(sessionFlags, kSessionHideCursor | kSessionReturnToTitle);
        EXPECT_EQ(musicState & kMusicPlaying, 0);
        // The death sound is loaded and played once the music has stopped.
        const auto death = std::find_if(audio.begin(), audio.end(), [](const AudioEvent& e) {
            return e.kind == AudioEvent::Load && e.label.find("death.ogg") != std::string::npos;
        });
        ASSERT_NE(death, audio.end());
        EXPECT_NE(std::find_if(death, audio.end(),
                               [&](const AudioEvent& e) {
                                   return e.kind == AudioEvent::Play && e.handle == death->handle;
                               }),
                  audio.end());
        EXPECT_FALSE(GiveUpMusic::Playing());
        EXPECT_EQ(sounds.back(), 17) << "the fade's sound comes last";
        const std::vector<uint16_t> last = HeadlessLastPresent();
        EXPECT_TRUE(!last.empty() && std::all_of(last.begin(), last.end(), [](uint16_t p) { return p == 0; }))
            << "faded to black";
        // The slot holds the new game, with the link kept.
        std::memcpy(gameState.chrTable[1].name, "Mem", 4);
        ASSERT_EQ(LoadGame(2), 0);
        EXPECT_STRNE(gameState.chrTable[1].name, "Alde");
        EXPECT_STRNE(gameState.chrTable[1].name, "Mem");
        EXPECT_EQ(GetTransferId(), 0x123456789abcull);
        EXPECT_EQ(gameState.campaignBits & (kLinkIdEntered | kLinkEndingSeen), kLinkIdEntered);
    }
    frameHooks.playSystemSound = [](int slot) { uitest::Sounds().push_back(slot); };
    sessionFlags = 0;
    resetFieldStateHook = keepReset;
}

} // namespace
