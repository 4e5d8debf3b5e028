// The program entry's wiring of the army into the engine services.
#include "army/army_setup.h"

#include "army/field_hooks.h"
#include "army/game_state.h"
#include "army/save_game.h"
#include "engine/app/mouse_cursor.h"
#include "engine/platform/headless.h"
#include "engine/render/render_tables.h"
#include "engine/app/runtime.h"
#include "engine/sound/sound.h"

#include <gtest/gtest.h>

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
    char out[8];
    fieldHooks.fitText(out, sizeof out, "Soldier-name", 40, 0);
    EXPECT_STREQ(out, "Soldier");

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
