// A saved game at turn 6 with the tutorial started and the story at step 2, made by the game's own
// code, loaded by the real program: the base phase advances the story and the system menu's save
// keeps that step.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "army/field/field_reset.h"
#include "army/game_state.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "engine/app/user_paths.h"
#include "game_run.h"

using namespace gamerun;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixture: a new game with both heroes named, at turn 6 in the base phase, the tutorial
// started (flag bit 16) and the story at step 2, saved to slot 1 of the folder.
void SaveFixture(const std::string& folder) {
    resetFieldStateHook = ResetFieldState;
    ASSERT_EQ(StartNewGame(), 0);
    std::strcpy(gameState.chrTable[1].name, "Alice");
    std::strcpy(gameState.chrTable[2].name, "Bruno");
    gameState.turnNumber = 6;
    gameState.flags |= 1u << 16;
    gameState.storyStep = 2;
    gameState.sceneMode = 1;
    ASSERT_EQ(SetExeFolder(folder.c_str()), 0);
    ASSERT_EQ(SaveGame(1), 0);
}

// First start (window question, language, settings, prologue, title page), the base phase's
// page, the story message of step 2, then the help menu's system menu: save to the system file
// and its message.
const char kScript[] = "@0 answer no\n"
                       "@10 key enter down\n@11 key enter up\n"
                       "@40 key esc down\n@41 key esc up\n"
                       "@80 key esc down\n@90 key esc up\n"
                       "@200 key space down\n@201 key space up\n"
                       "@400 key enter down\n@401 key enter up\n"
                       "@500 key enter down\n@501 key enter up\n"
                       "@600 key esc down\n@601 key esc up\n"
                       "@630 key down down\n@631 key down up\n"
                       "@636 key down down\n@637 key down up\n"
                       "@642 key enter down\n@643 key enter up\n"
                       "@690 key enter down\n@691 key enter up\n"
                       "@730 key enter down\n@731 key enter up\n"
                       "@800 key enter down\n@801 key enter up\n"
                       "@900 close\n";

} // namespace

TEST(StoryScript, BasePhaseAdvancesTheStoryAndTheSystemSaveKeepsIt) {
    RunFolder folder;
    SaveFixture(folder.path());
    const RunResult run = RunHeadless(folder, kScript);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string save = ReadText(folder.path() + "/save_mg3_11.dat");
    ASSERT_FALSE(save.empty()) << "the system menu saved";
    ASSERT_EQ(LoadGameImage(reinterpret_cast<const uint8_t*>(save.data()), save.size()), 0);
    EXPECT_EQ(gameState.storyStep, 3) << "the base phase's step 2 to 3 (its message answered)";
    EXPECT_STREQ(gameState.chrTable[2].name, "Bruno");
}
