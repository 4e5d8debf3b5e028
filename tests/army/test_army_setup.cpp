// The program entry's wiring of the army into the engine services.
#include "army/army_setup.h"

#include "army/army_totals.h"
#include "army/field/field_workers.h"
#include "army/field_hooks.h"
#include "army/game_state.h"
#include "army/save_game.h"
#include "army/session_state.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/startup.h"
#include "engine/app/user_paths.h"
#include "engine/platform/headless.h"
#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/ui/battle_log.h"
#include "engine/app/runtime.h"
#include "engine/sound/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

TEST(ArmySetup, MusicFollowsTheGameStateAndNamesUseTheFonts) {
    ResetFieldHooks();
    const auto defaultFit = fieldHooks.fitText;
    InstallArmyHooks();

    gameState.currentMusic = 7;
    EXPECT_EQ(CurrentMusic(), 7);
    gameState.currentMusic = -1;
    EXPECT_EQ(CurrentMusic(), -1);

    EXPECT_NE(fieldHooks.fitText, defaultFit);
    // Without a loaded font nothing has a width, so the name is copied whole, and always ends.
    // (An earlier test in the program may have loaded one: its widths are put aside meanwhile.)
    std::vector<uint8_t> widths(std::begin(pfFonts[0].advance), std::end(pfFonts[0].advance));
    std::memset(pfFonts[0].advance, 0, sizeof pfFonts[0].advance);
    char out[8];
    fieldHooks.fitText(out, sizeof out, "Soldier-name", 40, 0);
    EXPECT_STREQ(out, "Soldier");
    std::memcpy(pfFonts[0].advance, widths.data(), widths.size());

    BindCurrentMusic(nullptr);
    ResetFieldHooks();
}

TEST(ArmySetup, BuildingTheColourTablesStartsAFreshSession) {
    InstallArmyHooks();
    HeadlessReset();
    HeadlessSetClockUs(5'000'000);
    sessionFlags = 0x30;
    cursorShape = 0;
    playClockRef = 0;
    ASSERT_EQ(InitRenderTables(), 0);
    EXPECT_EQ(sessionFlags, 0u);
    EXPECT_EQ(cursorShape, 2);
    EXPECT_EQ(playClockRef, 5000u);
    ClearRenderStartupSteps();
    BindCurrentMusic(nullptr);
    ResetFieldHooks();
}

namespace {

std::vector<std::string> sceneLog;

// The scenes of the cycle as fakes over the real wiring: the title loads slot 1, the others
// log what they were asked and the third scene call ends the run.
int FakeScene(const std::string& name) {
    sceneLog.push_back(name);
    return sceneLog.size() >= 3 ? -1 : 0;
}

} // namespace

// The scene cycle runs on the game state: a loaded save's scene decides where play resumes,
// the turn advances in the game state and the resume bit lives in the campaign flags.
TEST(ArmySetup, TheSceneCycleResumesALoadedSaveAndCountsTurnsInTheGameState) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("mg_army_setup_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_EQ(SetExeFolder(dir.c_str()), 0);
    HeadlessReset();
    sessionFlags = 0;
    InstallArmyHooks();
    gameLoopHooks.runTitle = [] {
        sceneLog.push_back("title");
        return LoadGame(1) == 0 ? 0 : -1;
    };
    gameLoopHooks.loadCommonPictures = [] { return 0; };
    gameLoopHooks.runBasePhase = [](int resume) {
        return FakeScene("base " + std::to_string(resume) + " turn " + std::to_string(gameState.turnNumber));
    };
    gameLoopHooks.runAreaMap = [] {
        areaMapResult = 6;
        return FakeScene("area " + std::to_string(campaignFlags & kCampaignResume));
    };
    gameLoopHooks.runFieldBattle = [](int hub) {
        return FakeScene("field " + std::to_string(hub) + " resume " +
                         std::to_string(campaignFlags & kCampaignResume));
    };
    const struct {
        uint8_t savedScene;
        std::vector<std::string> want;
    } cases[] = {
        {kSceneHub, {"title", "field 1 resume 1", "base 0 turn 42"}},
        {kSceneField, {"title", "field 0 resume 1", "base 0 turn 42"}},
        {kSceneAreaMap, {"title", "area 1", "base 0 turn 42"}},
        {kSceneBasePhase, {"title", "base 1 turn 41", "area 0"}},
    };
    for (const auto& c : cases) {
        std::memset(&gameState, 0, sizeof gameState);
        gameState.sceneMode = c.savedScene;
        gameState.turnNumber = 41;
        ASSERT_EQ(SaveGame(1), 0);
        std::memset(&gameState, 0, sizeof gameState); // the title's load brings it all back
        startupHooks.setSceneMode(kSceneTitle);
        sceneLog.clear();
        EXPECT_EQ(RunGameLoop(), -1);
        EXPECT_EQ(sceneLog, c.want) << "saved scene " << int(c.savedScene);
        EXPECT_EQ(gameState.turnNumber, c.savedScene == kSceneBasePhase ? 41u : 42u);
        // The scene data's backdrop is chosen by the same stored scene.
        EXPECT_EQ(StoredSceneMode(), c.savedScene);
    }
    // The scene command is cleared into the session's word.
    sceneCommand = 5;
    frameHooks.clearSceneCommand();
    EXPECT_EQ(sceneCommand, -1);
    EXPECT_EQ(startupHooks.stopFieldWorkers, &StopFieldWorkers);

    gameLoopHooks = GameLoopHooks{};
    startupHooks = StartupHooks{};
    frameHooks = FrameHooks{};
    ClearRenderStartupSteps();
    BindCurrentMusic(nullptr);
    ResetFieldHooks();
    fs::remove_all(dir);
}

// The log's lines stand under the HUD pictures along the top: after a new game, a load or the
// title, the first line's band (and its 0x6f84 underline 24 rows down) starts at row 93.
TEST(ArmySetup, ResettingTheFormationPutsTheLogLinesUnderTheTopHud) {
    InstallArmyHooks();
    ASSERT_EQ(battleLog.ReserveBuffers(), 0);
    battleLog.originX = 0;
    battleLog.originY = 0;
    battleLog.Add("- Turn. 2 - ");
    ASSERT_EQ(ResetFormationRefs(), 0);
    EXPECT_EQ(battleLog.ringCursor, 0) << "the log was emptied";

    battleLog.Add("- Turn. 2 - ");
    for (int f = 0; f < 20; ++f) // slid in to the origin
        battleLog.Draw(1);
    std::memset(screenPixels, 0, sizeof screenPixels);
    battleLog.Draw(1);
    auto underlined = [](int row) { return screenPixels[row * kScreenWidth + 4] == 0x6f84; };
    EXPECT_TRUE(underlined(93 + 24));
    for (int row = 0; row < 93; ++row)
        EXPECT_FALSE(underlined(row)) << "row " << row << " is the top HUD's";

    battleLog.Clear();
    ResetFieldHooks();
}
