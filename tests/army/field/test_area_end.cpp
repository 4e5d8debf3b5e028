// The way from a finished area to the next one on a real field: the route choice, the withdrawal
// of the squads and the HUD the next area starts with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../rules_fixture.h"
#include "field_fixture.h"
#include "army/field/area_setup.h"
#include "army/field/battle.h"
#include "army/field/field_commands.h"
#include "army/field/field_hud.h"
#include "army/field/field_objects.h"
#include "army/field/field_reset.h"
#include "army/field/field_scene_hooks.h"
#include "army/field/field_state.h"
#include "army/field/field_tick.h"
#include "army/field/field_workers.h"
#include "army/field/route_search.h"
#include "army/army_totals.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/stage_grid.h"
#include "army/new_game.h"
#include "army/unit_rules.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/app/user_paths.h"
#include "engine/platform/headless.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/ui_test_env.h"
#include "fnv_hash.h"
#include "script_lines.h"

namespace area_end_test {

namespace fs = std::filesystem;

// A new game on the first area of stage 2 (two areas), each hero squad with two soldiers, set up
// by the real area start; saves go to a folder of the test's own.
class NextArea : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        ResetFieldFrame();
        savedHooks_ = fieldSceneHooks;
        savedReset_ = resetFieldStateHook;
        std::memcpy(savedExeDir_, exeDir, sizeof savedExeDir_);
        folder_ = fs::temp_directory_path() /
                  ("mg_next_area_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ASSERT_EQ(SetExeFolder(folder_.c_str()), 0);
        resetFieldStateHook = ResetFieldState;
        fieldSceneHooks.drawScene = [](const SurfaceView&, int) {};
        InstallFieldObjects();
        ASSERT_EQ(StartNewGame(), 0);
        gameState.currentStage = 2;
        gameState.areaNumber = 1;
        gameState.areaSeed = 4321;
        uint32_t id = 700;
        for (int h = 0; h < 2; ++h)
            for (int k = 0; k < 2; ++k) {
                CChr* c = LiveUnitAt(CreateChr(false, 3 + k, 0, 5, false, 0, id++));
                ASSERT_NE(c, nullptr);
                ASSERT_GE(AttachUnitToNode(gameState.heroSquads[h], c), 0);
            }
        ASSERT_EQ(StartArea(0), 0);
    }
    void TearDown() override {
        StopFieldWorkers();
        routeSearch.Stop();
        fieldSceneHooks = savedHooks_;
        resetFieldStateHook = savedReset_;
        std::memcpy(exeDir, savedExeDir_, sizeof savedExeDir_);
        exeDirLength = static_cast<int32_t>(std::strlen(exeDir));
        fs::remove_all(folder_);
        // Some tests close the window on the way: the next test in this process finds it open.
        HeadlessReset();
        RulesTest::TearDown();
    }
    // The area is over and its results were shown: the go-on entry is usable.
    static void ResultsShown() {
        fieldState.flags |= kFieldAreaOver | kFieldResultsShown;
        SetupFieldHudButtons();
    }

    FieldSceneHooks savedHooks_;
    int (*savedReset_)() = nullptr;
    char savedExeDir_[sizeof exeDir] = {};
    fs::path folder_;
};

// Going on to the next area, by the go-on entry or through the gate, leaves the go-on entry
// disabled until that area's own results are shown.
TEST_F(NextArea, TheGoOnEntryIsDisabledInTheNextArea) {
    struct Case {
        const char* what;
        std::vector<int> enters; // pumps after the start at which Enter is pressed
        int (*goOn)();
        int result;
    } cases[] = {
        {"the go-on entry", {30}, [] { return RunFieldCommand(kCommandGoOn); }, 2},
        {"the gate", {40, 100}, [] { return AskNextAreaRoute(1); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameState.areaNumber = 1;
        ResultsShown();
        ASSERT_EQ(fieldHudButtons[kCommandGoOn].state, kButtonNormal);
        const int now = static_cast<int>(HeadlessPumpCount());
        std::string script;
        for (int at : c.enters)
            script += scriptlines::Key(now + at, "enter");
        script += scriptlines::At(now + 5000, "close");
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(script, &error), 0) << error;
        ASSERT_EQ(c.goOn(), c.result);
        EXPECT_EQ(gameState.areaNumber, 2);
        EXPECT_EQ(fieldState.flags & (kFieldAreaOver | kFieldResultsShown), 0u);
        EXPECT_EQ(fieldHudButtons[kCommandGoOn].state, kButtonDisabled);
        EXPECT_EQ(activeButtons.entries, fieldHudButtons);
    }
}

// The HUD's static layer drawn while the squads walk off is the one of the withdrawn squads: their
// members' rows show the gauges of soldiers off the field.
bool hudCurrentInIdleFrames = false;
int idleFramesSeen = 0;

TEST_F(NextArea, TheWithdrawnSquadsRowsAreRebuiltBeforeTheIdleFrames) {
    ASSERT_NE(workSurface.pixels, nullptr);
    ResultsShown();
    BuildFieldHud();
    hudCurrentInIdleFrames = false;
    idleFramesSeen = 0;
    fieldSceneHooks.drawScene = [](const SurfaceView&, int) {
        if (idleFramesSeen++ > 0) return;
        const size_t bytes = static_cast<size_t>(workSurface.RowStride()) * workSurface.height * 2;
        const uint64_t shown = Fnv(workSurface.pixels, bytes);
        BuildFieldHud();
        hudCurrentInIdleFrames = Fnv(workSurface.pixels, bytes) == shown;
    };
    std::string error;
    // The window closes during the idle frames of the withdrawal.
    ASSERT_EQ(HeadlessLoadScript(scriptlines::At(static_cast<int>(HeadlessPumpCount()) + 4, "close"), &error),
              0)
        << error;
    EXPECT_EQ(AdvanceToNextArea(0), -1);
    ASSERT_GT(idleFramesSeen, 0);
    EXPECT_TRUE(hudCurrentInIdleFrames);
    EXPECT_EQ(gameState.chrTable[gameState.plaNodeTable[gameState.heroSquads[0]].children[1]].flags &
                  kChrDeployed,
              0u);
}

std::vector<int> areaEndTextsAsked;

bool AreaEndBannerShows(const char* text) {
    for (const BattleBanner& b : battleLog.banners)
        if (b.timer > 0 && std::string(b.text) == text) return true;
    return false;
}

// An area won without clearing the stage opens its closed gates: they become open gates, the
// message of the opened gates follows, and the leave prompt of a stage cleared again or of
// opened gates shows only its banner; the last area clears the stage and leaves the gates shut.
TEST_F(NextArea, AnAreaWonShortOfTheStagesEndOpensItsClosedGates) {
    struct Case {
        const char* what;
        int area;
        bool opens;
    } cases[] = {
        {"the first of two areas", 1, true},
        {"the last area, a first clear", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        areaEndTextsAsked.clear();
        fieldHooks.langText = [](int n) -> const char* {
            static std::string text;
            areaEndTextsAsked.push_back(n);
            text = "T" + std::to_string(n);
            return text.c_str();
        };
        gameState.areaNumber = static_cast<uint8_t>(c.area);
        const int gate = PlaceFieldObject(kObjectClosedGate, 0, 12, 12);
        ASSERT_GE(gate, 1);
        const uint8_t flags = fieldObjects[gate].flags;
        const int now = static_cast<int>(HeadlessPumpCount());
        std::string script;
        for (int at = 100; at < 3000; at += 100)
            script += scriptlines::Key(now + at, "enter");
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(script, &error), 0) << error;
        ReleaseAllEnemies();
        RecountArmy();
        ASSERT_EQ(FieldTick(), 2);
        const bool asked593 =
            std::find(areaEndTextsAsked.begin(), areaEndTextsAsked.end(), 593) != areaEndTextsAsked.end();
        EXPECT_EQ(asked593, c.opens);
        EXPECT_EQ(fieldObjects[gate].type, c.opens ? kObjectGate : kObjectClosedGate);
        EXPECT_EQ(fieldObjects[gate].flags, c.opens ? (flags | 7) : flags);
        EXPECT_TRUE(AreaEndBannerShows("T586")) << "the banner of the leave prompt's reason 3";
        EXPECT_TRUE(fieldState.flags & kFieldResultsShown);
    }
}

// What the area end handed to the story: the seal events run and the ending pages asked for,
// with whether the battle log was hidden for them.
struct StoryCalls {
    int seals = 0;
    std::vector<int> pages;
    bool logHiddenForPages = true;
};
StoryCalls storyCalls;

// The end of a stage's last area tells the story: a beaten boss places a seal (on the stage of
// code 58 without the area's message first); otherwise the last area of a boss stage asks
// whether to read its ending page, which stops the music, and the field's music starts again
// afterwards.
TEST_F(NextArea, ABeatenBossPlacesASealAndTheLastBossAreaOffersItsEnding) {
    struct Case {
        const char* what;
        int code, area;
        bool boss;
        const char* key; // answers every message and question of the area end
        int seals;
        std::vector<int> pages;
        bool asked591, asked616;
    } cases[] = {
        {"the boss of code 58 fell: only the seal", 58, 2, true, "enter", 1, {}, false, false},
        {"another boss fell: the message, then the seal", 44, 2, true, "enter", 1, {}, true, false},
        {"the last area, its ending read", 44, 2, false, "enter", 0, {226}, true, true},
        {"the last area of code 58, its ending read", 58, 2, false, "enter", 0, {231}, true, true},
        {"another code's ending page", 10, 2, false, "enter", 0, {220}, true, true},
        {"the last area, its ending declined", 44, 2, false, "esc", 0, {}, true, true},
        {"not the last area: nothing asked", 44, 1, false, "enter", 0, {}, true, false},
        {"the score-attack world asks nothing", kScoreAttackArea, 2, false, "enter", 0, {}, true, false},
    };
    const AreaEndHooks savedAreaEnd = areaEndHooks;
    const uint8_t savedMusic = musicState;
    BindCurrentMusic(&gameState.currentMusic);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        areaEndTextsAsked.clear();
        fieldHooks.langText = [](int n) -> const char* {
            static std::string text;
            areaEndTextsAsked.push_back(n);
            text = "T" + std::to_string(n);
            return text.c_str();
        };
        storyCalls = StoryCalls{};
        areaEndHooks.runSealEvent = [] {
            ++storyCalls.seals;
            return 0;
        };
        // The ending's pages stop the music and leave the track number as it was.
        areaEndHooks.runEndingMessage = [](int page) {
            storyCalls.pages.push_back(page);
            storyCalls.logHiddenForPages &= (battleLog.flags & kBattleLogFrozen) != 0;
            StopMusic();
            return 0;
        };
        StageRow& row = stageTable[gameState.currentStage];
        row.kind = 2;
        row.areaCode = static_cast<uint16_t>(c.code);
        ASSERT_EQ(row.areaCount, 2);
        gameState.areaNumber = static_cast<uint8_t>(c.area);
        if (c.boss) fieldState.flags |= kFieldBossBeaten;
        musicState = kMusicAllowed;
        PlayMusic(18, 1); // the boss's music
        ASSERT_TRUE(musicState & kMusicPlaying);
        const int now = static_cast<int>(HeadlessPumpCount());
        std::string script;
        for (int at = 100; at < 3000; at += 100)
            script += scriptlines::Key(now + at, c.key);
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(script, &error), 0) << error;
        ReleaseAllEnemies();
        RecountArmy();
        ASSERT_EQ(FieldTick(), 2);
        auto asked = [](int n) {
            return std::find(areaEndTextsAsked.begin(), areaEndTextsAsked.end(), n) !=
                   areaEndTextsAsked.end();
        };
        EXPECT_EQ(storyCalls.seals, c.seals);
        EXPECT_EQ(storyCalls.pages, c.pages);
        EXPECT_TRUE(storyCalls.logHiddenForPages);
        EXPECT_EQ(asked(591), c.asked591);
        EXPECT_EQ(asked(616), c.asked616);
        EXPECT_FALSE(fieldState.flags & kFieldBossBeaten) << "the boss's mark is used up";
        if (c.boss) {
            // The seal event chooses the music: the area end leaves it stopped.
            EXPECT_EQ(gameState.currentMusic, 18);
            EXPECT_FALSE(musicState & kMusicPlaying);
        } else {
            EXPECT_EQ(gameState.currentMusic, (c.code == kScoreAttackArea || c.code == 58) ? 0 : 2);
            if (gameState.currentMusic != 0) {
                EXPECT_TRUE(musicState & kMusicPlaying) << "the field's music again";
            }
        }
    }
    areaEndHooks = savedAreaEnd;
    StopMusic();
    musicState = savedMusic;
}

// The score-attack world's result halves a dead run's score before it is compared with the high
// score (a tie is a new high score); other stages keep the score as it is.
TEST_F(NextArea, ADeadScoreAttackRunHalvesItsScoreBeforeTheHighScore) {
    int scoreStage = -1;
    for (int s = 1; s < kStageSlots && scoreStage < 0; ++s)
        if (GetStage(s).areaCode == kScoreAttackArea) scoreStage = s;
    ASSERT_GE(scoreStage, 1);
    struct Case {
        const char* what;
        bool scoreAttack;
        int dead;
        uint32_t score, high;
        uint32_t scoreAfter, highAfter;
    } cases[] = {
        {"alive, a new high score", true, 0, 1001, 500, 1001, 1001},
        {"dead, halved and still a new high score", true, 1, 1001, 400, 500, 500},
        {"dead, halved below the high score", true, 1, 1001, 600, 500, 600},
        {"dead, halved to a tie", true, 1, 1000, 500, 500, 500},
        {"another stage", false, 1, 1001, 400, 1001, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uitest::ResetUi();
        gameState.currentStage = static_cast<uint16_t>(c.scoreAttack ? scoreStage : 2);
        gameState.score = c.score;
        gameState.highScore = c.high;
        std::string error;
        ASSERT_EQ(
            HeadlessLoadScript(scriptlines::At(static_cast<int>(HeadlessPumpCount()) + 300, "close"), &error),
            0)
            << error;
        EXPECT_EQ(ShowScoreAttackResult(c.dead), c.scoreAttack ? -1 : 0) << "the window closes on its page";
        EXPECT_EQ(gameState.score, c.scoreAfter);
        EXPECT_EQ(gameState.highScore, c.highAfter);
    }
}

// The score ranking opens over the current scene drawn into savedScreen, which is the backdrop
// its pages restore while they run; its request's -1 is handed up.
SurfaceView rankingBackdrop;
const uint16_t* sceneDrawnInto = nullptr;
const uint16_t* backdropAtRequest = nullptr;

TEST(ScoreRanking, OpensOverTheSceneInTheSavedScreen) {
    uitest::ResetUi();
    const FieldSceneHooks savedScene = fieldSceneHooks;
    const AreaEndHooks savedEnd = areaEndHooks;
    fieldSceneHooks.backdropView = &rankingBackdrop;
    fieldSceneHooks.drawScene = [](const SurfaceView& view, int) { sceneDrawnInto = view.pixels; };
    for (const int reply : {0, -1}) {
        SCOPED_TRACE(reply);
        rankingBackdrop = screenView;
        sceneDrawnInto = backdropAtRequest = nullptr;
        areaEndHooks.sendScoreRanking = reply == 0 ? +[](uint32_t) {
            backdropAtRequest = rankingBackdrop.pixels;
            return 0;
        } : +[](uint32_t) {
            backdropAtRequest = rankingBackdrop.pixels;
            return -1;
        };
        EXPECT_EQ(ShowScoreRanking(), reply);
        ASSERT_NE(savedScreen.pixels, nullptr);
        EXPECT_EQ(sceneDrawnInto, savedScreen.pixels);
        EXPECT_EQ(backdropAtRequest, savedScreen.pixels);
        EXPECT_EQ(rankingBackdrop.pixels, savedScreen.pixels);
    }
    fieldSceneHooks = savedScene;
    areaEndHooks = savedEnd;
}

// Where ShowMessageBox puts the box of a text in a font, dy below the middle of the screen.
struct BoxPlace {
    int x, y, w, h;
};
BoxPlace MessageBoxPlace(const char* text, int font, int dy) {
    const TextBlockSize size = MeasureTextBlock(text, font);
    return BoxPlace{(920 - size.width) / 2, dy + (526 - 20 * size.lines) / 2, size.width + 40,
                    20 * size.lines + 14};
}

// The box's one-pixel outline lies on the left and top edges of the place in the saved screen.
bool OutlineAt(const BoxPlace& b) {
    const int stride = savedScreen.RowStride();
    auto at = [&](int x, int y) { return savedScreen.pixels[static_cast<ptrdiff_t>(y) * stride + x]; };
    return at(b.x - 1, b.y + b.h / 2) == 0x0440 && at(b.x + b.w / 2, b.y - 1) == 0x0440;
}

// The messages of an area's end and of a cleared stage are boxed in the current language's
// font: the box is sized to the text in that font (each case's text is as wide in the two fonts).
TEST_F(NextArea, AreaEndMessagesUseTheFontOfTheLanguage) {
    fieldHooks.langText = [](int n) -> const char* {
        static std::string text;
        text = n == 582 ? "Stage of %s cleared" : "Message number " + std::to_string(n);
        return text.c_str();
    };
    const uint32_t savedOptions = options.flags;
    struct Case {
        const char* what;
        int stage;
        int (*run)();
        int dy;
    } cases[] = {
        {"area complete", 2,
         [] {
             ReleaseAllEnemies();
             RecountArmy();
             return FieldTick();
         },
         100},
        {"first clear of stage 1", 1, [] { return LeaveFieldPrompt(2); }, 0},
        {"first clear of another stage", 2, [] { return LeaveFieldPrompt(2); }, 0},
    };
    for (const Language language : {Language::English, Language::Japanese}) {
        for (const Case& c : cases) {
            // A window closed by the case before opens again.
            uitest::ResetUi();
            SetOptionsLanguage(static_cast<uint32_t>(language));
            const int font = CurrentLanguageFont();
            SCOPED_TRACE(std::string(c.what) + (font ? " in Japanese" : " in English"));
            gameState.currentStage = static_cast<uint16_t>(c.stage);
            fieldState.flags &= ~kFieldAreaOver;
            std::string text;
            if (c.dy == 100)
                text = "Message number 591";
            else if (c.stage == 1)
                text = "Message number 584";
            else
                text = std::string("Stage of ") + AreaName(GetStage(c.stage).areaCode) + " cleared";
            const BoxPlace shown = MessageBoxPlace(text.c_str(), font, c.dy);
            const BoxPlace other = MessageBoxPlace(text.c_str(), 1 - font, c.dy);
            ASSERT_NE(shown.x, other.x) << "the fonts must set the text apart";
            // The window closes while the box waits for a click.
            std::string error;
            ASSERT_EQ(HeadlessLoadScript(
                          scriptlines::At(static_cast<int>(HeadlessPumpCount()) + 600, "close"), &error),
                      0)
                << error;
            ASSERT_EQ(c.run(), -1);
            EXPECT_TRUE(OutlineAt(shown));
            EXPECT_FALSE(OutlineAt(other));
        }
    }
    options.flags = savedOptions;
}

} // namespace area_end_test
