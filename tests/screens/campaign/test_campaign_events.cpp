// The story, tutorial and area-start events as one table each: the texts shown in order and the
// state after, run headless with every page and message answered in turn.
#include <gtest/gtest.h>

#include "army/game_tables.h"
#include "campaign_test_env.h"
#include "engine/platform/headless.h"
#include "screens/campaign/story_events.h"
#include "engine/platform/audio.h"
#include "engine/sound/sound.h"

namespace {

using camptest::Shown;
using Texts = std::vector<std::string>;

// One row of the base-phase table: the state set before RunStoryEvents (turn, flags, story step,
// seal bits, how many spare items are put in use, a pending base message), then the texts expected
// in order and the flags, step and seal bits expected after.
struct StoryRow {
    const char* name;
    uint32_t turn, flags;
    // The rows treat the low four bits of the seal bits as the seals placed and the high four as
    // those already announced: 0x02 becomes 0x22 after one announcement, and 0x56 becomes 0x66.
    uint8_t step, seals;
    int spareItems;
    int32_t pending;
    Texts texts;
    uint32_t flagsAfter;
    uint8_t stepAfter, sealsAfter;
};

// The Enter script must be loaded before the routine starts, because EnterPulses times its presses
// from the pump count at load; the loader's error text is printed if the script is refused.
int RunWithAnswers(int (*routine)()) {
    std::string error;
    EXPECT_EQ(HeadlessLoadScript(camptest::EnterPulses(), &error), 0) << error;
    return routine();
}

// Slots 1 to kLastItemSlot are counted and slot 0 is not; the difference before and after a run
// measures what the sixth seal's reward adds.
int ItemsInUse() {
    int n = 0;
    for (int i = 1; i <= kLastItemSlot; ++i)
        n += (gameState.itemTable[i].flags & kItemInUse) ? 1 : 0;
    return n;
}

class StoryEvents : public testing::Test {
  protected:
    // Each table test calls ResetCampaign again for every row, so this reset only covers the tests
    // that run a single case.
    void SetUp() override { camptest::ResetCampaign(); }
};

TEST_F(StoryEvents, BasePhaseEvents) {
    constexpr uint32_t T = kFlagTutorialStarted;
    constexpr uint32_t R = kFlagSixthSealReward;
    const StoryRow rows[] = {
        {"before turn 3", 2, 0, 0, 0, 1, 0, {}, 0, 0, 0},
        {"no spare item: no tutorial", 3, 0, 0, 0, 0, 0, {}, 0, 0, 0},
        {"the tutorial starts", 3, 0, 0, 0, 1, 0, {"m642"}, T, 0, 0},
        {"step 0 to 1", 3, T, 0, 0, 0, 0, {"m650", "m649"}, T, 1, 0},
        {"step 1 waits for turn 5", 4, T, 1, 0, 0, 0, {}, T, 1, 0},
        {"step 1 to 2", 5, T, 1, 0, 0, 0, {"m651", "m652"}, T, 2, 0},
        {"step 2 to 3", 6, T, 2, 0, 0, 0, {"m660"}, T, 3, 0},
        {"step 3 stays", 9, T, 3, 0, 0, 0, {}, T, 3, 0},
        {"a pending base message waits", 5, T, 1, 0, 0, 650, {}, T, 1, 0},
        {"two seals in one announcement", 9, T, 3, 0x02, 0, 0, {"m669", "m670"}, T, 3, 0x22},
        {"announced seals stay quiet", 9, T, 3, 0x22, 0, 0, {}, T, 3, 0x22},
        {"the sixth seal", 9, T, 3, 0x56, 0, 0, {"m669", "m670", "m726", "m725"}, T | R, 3, 0x66},
        {"the sixth seal's reward once", 9, T | R, 3, 0x66, 0, 0, {}, T | R, 3, 0x66},
    };
    for (const StoryRow& r : rows) {
        SCOPED_TRACE(r.name);
        // Without this reset, the previous row's flags, items and Shown texts would carry into
        // this row's expectations.
        camptest::ResetCampaign();
        gameState.turnNumber = r.turn;
        gameState.flags = r.flags;
        gameState.storyStep = r.step;
        gameState.sealCount = r.seals;
        // Character slot 1 is made a hero so the sixth seal's reward has someone to receive skill
        // 5 in the third skill slot.
        gameState.chrTable[1].index = 1;
        gameState.chrTable[1].type = 1;
        gameState.chrTable[1].flags = kChrHeroType;
        // Spare items fill slots 10 onward; with none, turn 3 starts no tutorial, as the second
        // row expects.
        for (int i = 0; i < r.spareItems; ++i)
            gameState.itemTable[10 + i].flags = kItemInUse;
        // A pending message (650 in one row) holds the story back: turn 5 at step 1 then shows
        // nothing and the step stays 1.
        pendingBaseMessage = r.pending;
        const int itemsBefore = ItemsInUse();
        EXPECT_EQ(RunWithAnswers(RunStoryEvents), 0);
        EXPECT_EQ(Shown(), r.texts);
        EXPECT_EQ(gameState.flags, r.flagsAfter);
        EXPECT_EQ(gameState.storyStep, r.stepAfter);
        EXPECT_EQ(gameState.sealCount, r.sealsAfter);
        // The reward counts only when its flag is newly set, so the row that starts with R already
        // set expects no new items.
        const bool sixth = (r.flagsAfter & R) && !(r.flags & R);
        EXPECT_EQ(ItemsInUse() - itemsBefore, sixth ? 13 : 0) << "the ring and twelve crystals";
        if (sixth) {
            const CChr& hero = gameState.chrTable[1];
            EXPECT_EQ(hero.skillId[2], 5) << "God Slayer in the third slot";
            EXPECT_EQ(hero.skillLevel[2], 0);
            EXPECT_EQ(hero.skillCap[2], GetSkill(5).maxLevel);
        }
    }
}

// Steps 3 to 6 each advance by one, with step 3 showing two texts; steps 2 and 7 show nothing and
// stay where they are.
TEST_F(StoryEvents, TutorialStepsOfTheStatusPage) {
    const struct {
        uint8_t step;
        Texts texts;
        uint8_t after;
    } rows[] = {
        {2, {}, 2},       {3, {"m661", "m662"}, 4}, {4, {"m664"}, 5},
        {5, {"m666"}, 6}, {6, {"m665"}, 7},         {7, {}, 7},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.step));
        camptest::ResetCampaign();
        gameState.storyStep = r.step;
        EXPECT_EQ(RunWithAnswers(RunTutorialStep), 0);
        EXPECT_EQ(Shown(), r.texts);
        EXPECT_EQ(gameState.storyStep, r.after);
    }
}

// The first stage whose area-name code and kind match, -1 none.
int StageWith(int code, int kind) {
    // The search starts at stage 1, so stage 0 is never returned; -1 in either argument matches
    // any value, so StageWith(-1, 0) gives the first stage of kind 0.
    for (int s = 1; s < kStageCount; ++s)
        if ((code < 0 || stageTable[s].areaCode == code) && (kind < 0 || stageTable[s].kind == kind))
            return s;
    return -1;
}

// In these rows hintFlags counts in steps of 0x20: 0x20 rises to 0x40 silently, 0x40 rising to
// 0x60 (a count of 3) shows m646 again, and at 0x60 it no longer rises.
TEST_F(StoryEvents, AreaStartEvents) {
    const int plain = StageWith(-1, 0);
    const int special = StageWith(-1, 1);
    ASSERT_GT(plain, 0);
    ASSERT_GT(special, 0);
    constexpr uint32_t A = kFlagAreaStartHint, S = kFlagSpeedHint, C = kFlagFirstClearHint;
    const struct {
        const char* name;
        bool versus;
        uint32_t turn;
        int stage, area;
        uint32_t flags, hints;
        uint16_t progress;
        Texts texts;
        uint32_t flagsAfter, hintsAfter;
    } rows[] = {
        {"versus: nothing", true, 1, plain, 1, 0, 0, 0, {}, 0, 0},
        {"the first turn's hint page", false, 1, plain, 1, 0, 0, 0, {"h2"}, 0, 0},
        {"the first area-start hint", false, 5, plain, 2, 0, 0, 0, {"m637"}, A, 0},
        {"the speed hint in area 1", false, 5, plain, 1, A, 0, 0, {"m646"}, A | S, 0},
        {"the counter rises", false, 5, plain, 2, A | S, 0x20, 0, {}, A | S, 0x40},
        {"the counter reaches 3", false, 5, plain, 2, A | S, 0x40, 0, {"m646"}, A | S, 0x60},
        {"sped up: no more speed hint", false, 5, plain, 2, A | S, 0x60, 0, {}, A | S, 0x60},
        {"first clear hint", false, 5, plain, 2, A | S, 0x60, kStageCleared, {"m654"}, A | S | C, 0x60},
        {"special stage hint page 0",
         false,
         5,
         special,
         1,
         A | S,
         0x60,
         0,
         {"h0"},
         A | S | kFlagHintPage0,
         0x60},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        camptest::ResetCampaign();
        // With the versus bit set, no event runs at all, even on the first turn that otherwise
        // shows hint page 2.
        versusState.flags = r.versus ? uint32_t(kVersusBattle) : 0u;
        gameState.turnNumber = r.turn;
        gameState.currentStage = uint16_t(r.stage);
        gameState.areaNumber = uint8_t(r.area);
        gameState.flags = r.flags;
        hintFlags = r.hints;
        // Only the current stage's progress is set; kStageCleared there is what brings the
        // first-clear hint m654.
        gameState.stageProgress[r.stage].flags = r.progress;
        EXPECT_EQ(RunWithAnswers(RunAreaStartEvents), 0);
        EXPECT_EQ(Shown(), r.texts);
        EXPECT_EQ(gameState.flags, r.flagsAfter);
        EXPECT_EQ(hintFlags, r.hintsAfter);
        // Whatever events ran, the session's story-event bit must be clear again afterwards.
        EXPECT_EQ(sessionFlags & kSessionStoryEvent, 0u);
    }
}

TEST_F(StoryEvents, StoryPageAndWindowClosing) {
    // Two cases: Enter answers page 221 and the routine returns 0 having shown only p221; closing
    // the window at pump 4 makes it return -1.
    uitest::CheckModalContract(
        [] { return RunEndingMessage(221); },
        {{"answered", camptest::EnterPulses(), 0, [] { EXPECT_EQ(Shown(), Texts({"p221"})); }},
         {"window closes", "@4 close\n", -1}},
        [] { camptest::ResetCampaign(); });
}

TEST_F(StoryEvents, SealPlacedShowsItsPage) {
    const int plain = StageWith(-1, 0);
    gameState.currentStage = uint16_t(plain);
    // 0x11 becomes 0x12: placing a seal raises the low nibble by one, and the second seal shows
    // page 221.
    gameState.sealCount = 0x11;
    EXPECT_EQ(RunWithAnswers(RunSealEvent), 0);
    EXPECT_EQ(gameState.sealCount, 0x12);
    EXPECT_EQ(Shown(), Texts({"p221"}));
}

// Every page shown and the sounds that mark the ending's steps, in the order they came: 106
// opens the final ending, 17 ends the staff roll (twice: for the press that ends it and as it
// closes).
void TraceStoryPagesAndSounds() {
    // Every sound slot still goes to uitest::Sounds, but only 106 and 17 also enter Shown, as
    // "s106" and "s17", so pages and these sounds can be checked in one order.
    frameHooks.playSystemSound = [](int slot) {
        uitest::Sounds().push_back(slot);
        if (slot == 106 || slot == 17) Shown().push_back("s" + std::to_string(slot));
    };
}

// A seal placed after a stage's boss shows the seal's page: 220 to 223 for the first four, 225
// for the fifth, and the sixth leads through page 226 into pages 227, the staff roll and 228.
// With six seals placed the boss's fall shows the final ending instead: its own sound, page 231,
// the staff roll with captions, and the ending marked as seen.
TEST_F(StoryEvents, SealsLeadToTheirPagesAndTheSixthToTheEnds) {
    const int plain = StageWith(-1, 0);
    ASSERT_GT(plain, 0);
    const struct {
        uint8_t seals;
        Texts texts;
        uint8_t after;
        bool ending; // the ending's music played
    } rows[] = {
        {0x00, {"p220"}, 0x01, false},
        {0x11, {"p221"}, 0x12, false},
        {0x22, {"p222"}, 0x23, false},
        {0x33, {"p223"}, 0x34, false},
        {0x44, {"p225"}, 0x45, false},
        {0x55, {"p226", "p227", "s17", "s17", "p228"}, 0x56, true},
        {0x66, {"s106", "p231", "s17", "s17"}, 0x66, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.seals));
        camptest::ResetCampaign();
        TraceStoryPagesAndSounds();
        gameState.currentStage = uint16_t(plain);
        gameState.sealCount = r.seals;
        // Music is allowed for the run so the ending's music can be seen, and the earlier state is
        // restored afterwards.
        const uint8_t music = musicState;
        musicState = kMusicAllowed;
        // Drains older audio events so the scan below sees only this run's.
        TakeAudioEvents();
        EXPECT_EQ(RunWithAnswers(RunSealEvent), 0);
        bool endingMusic = false;
        for (const AudioEvent& e : TakeAudioEvents())
            endingMusic = endingMusic || (e.kind == AudioEvent::Play && e.label == "Data2\\ending.ogg");
        // Stops the ending's music so it does not carry into the next row.
        StopMusic();
        musicState = music;
        EXPECT_EQ(Shown(), r.texts);
        EXPECT_EQ(gameState.sealCount, r.after);
        EXPECT_EQ(endingMusic, r.ending) << "the ending's music";
        // The ending-seen bit is expected only for 0x66, the row where the boss's fall shows the
        // final ending.
        EXPECT_EQ((gameState.campaignBits & kLinkEndingSeen) != 0, r.seals == 0x66);
        EXPECT_EQ(sessionFlags & kSessionHideCursor, 0u) << "the cursor shows again";
    }
}

// A key pressed and let go every 40 pumps.
std::string KeyPulses(const char* key) {
    // Like EnterPulses but for any key, with a fixed 60 presses starting 10 pumps from now.
    std::string s;
    const int base = int(HeadlessPumpCount());
    for (int i = 0; i < 60; ++i) {
        const int at = base + 10 + 40 * i;
        s += "@" + std::to_string(at) + " key " + key + " down\n@" + std::to_string(at + 3) + " key " + key +
             " up\n";
    }
    return s;
}

// The last area of a boss stage of code 44 or 58 opens with the boss's talk (page 225, or page
// 230 with its title and voice); once the boss was beaten the player is asked first, and
// CANCEL skips the talk.
TEST_F(StoryEvents, BossTalksOfTheLastAreasAndTheirSkip) {
    // The boss talks are looked for in a stage of kind 2, and it must lie past stage 1.
    const int stage = StageWith(-1, 2);
    ASSERT_GT(stage, 1);
    const struct {
        const char* name;
        int code;
        bool beaten, lastArea;
        const char* key;
        Texts texts;
        std::vector<int> sounds; // the question's: slot 6, then OK's 3 or CANCEL's 1
        bool voice;
    } rows[] = {
        {"code 44", 44, false, true, "enter", {"p225"}, {}, false},
        {"code 44 again, read", 44, true, true, "enter", {"p225"}, {6, 3}, false},
        {"code 44 again, skipped", 44, true, true, "esc", {}, {6, 1}, false},
        {"code 58", 58, false, true, "enter", {"p230"}, {}, true},
        {"code 58 again, read", 58, true, true, "enter", {"p230"}, {6, 3}, true},
        {"code 58 again, skipped", 58, true, true, "esc", {}, {6, 1}, false},
        {"code 58 short of the last area", 58, false, false, "enter", {}, {}, false},
        {"another code", 41, false, true, "enter", {}, {}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        camptest::ResetCampaign();
        // The row rewrites the stage's area code, so the tables are restored before each row and
        // again after the loop, leaving other tests the original values.
        RestoreGameTables();
        StageRow& row = stageTable[stage];
        row.areaCode = uint16_t(r.code);
        gameState.turnNumber = 8;
        gameState.currentStage = uint16_t(stage);
        // Either the stage's last area (areaCount) or the one before it, where no talk is
        // expected.
        gameState.areaNumber = uint8_t(r.lastArea ? row.areaCount : row.areaCount - 1);
        // Setting both hint flags and a count of 0x60 keeps m637 and m646 out of the way, so only
        // the boss's talk can show.
        gameState.flags = kFlagAreaStartHint | kFlagSpeedHint;
        hintFlags = 0x60;
        // With the boss beaten, the question comes first; Escape answers it with CANCEL and the
        // talk is skipped.
        gameState.stageProgress[stage].flags = r.beaten ? kStageBossBeaten : 0;
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(KeyPulses(r.key), &error), 0) << error;
        TakeAudioEvents();
        EXPECT_EQ(RunAreaStartEvents(), 0);
        EXPECT_EQ(Shown(), r.texts);
        std::vector<int> question;
        // Only slots 6, 3 and 1 are kept, the question's sounds, so other sounds do not disturb
        // the comparison.
        for (int slot : uitest::Sounds())
            if (slot == 6 || slot == 3 || slot == 1) question.push_back(slot);
        EXPECT_EQ(question, r.sounds);
        bool voice = false;
        for (const AudioEvent& e : TakeAudioEvents())
            voice = voice || e.label.find("v_kami11") != std::string::npos;
        EXPECT_EQ(voice, r.voice) << "the voice of page 230";
    }
    RestoreGameTables();
}

} // namespace

namespace {

// Kept at namespace scope so the hook's lambda can reach it without capturing anything.
int fieldRedraws = 0;

TEST_F(StoryEvents, PagesOnTheFieldBringTheFieldBack) {
    // The hooks are saved here and put back after the loop so later tests get the real field
    // drawing.
    const auto keep = sceneRedrawHooks;
    sceneRedrawHooks.drawFieldScreen = [](const SurfaceView&, int) { ++fieldRedraws; };
    const struct {
        int id;
        bool keepScreen;
        int redraws;
    } rows[] = {{220, false, 1}, {220, true, 0}, {41, false, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.id) + (r.keepScreen ? " kept" : ""));
        camptest::ResetCampaign();
        gameState.sceneMode = kSceneField;
        fieldRedraws = 0;
        // The routine does nothing; the call only loads the Enter answers for ShowMessagePage
        // below.
        EXPECT_EQ(RunWithAnswers([] { return 0; }), 0); // loads the answers
        EXPECT_EQ(ShowMessagePage(r.id, nullptr, 0, false, r.keepScreen, 0), 0);
        EXPECT_EQ(fieldRedraws, r.redraws);
    }
    sceneRedrawHooks = keep;
}

} // namespace
