// A saved game at turn 6 with the tutorial started and the story at step 2, made by the game's own
// code, loaded by the real program: the base phase and the soldier status page advance the story
// and the system menu's save keeps that step.
#include <gtest/gtest.h>

#include <string>

#include "army/game_state.h"
#include "fixture_save.h"
#include "game_run.h"

using namespace gamerun;

namespace {

// The fixture: a new game with both heroes named, at turn 6 in the base phase, the tutorial
// started (flag bit 16) and the story at step 2, saved to slot 1 of the folder.
void SaveFixture(const std::string& folder) {
    ASSERT_TRUE(SaveCampaignFixture(folder, [] {
        gameState.turnNumber = 6;
        gameState.flags |= 1u << 16;
        gameState.storyStep = 2;
        gameState.sceneMode = 1;
    }));
}

// First start (window question, language, settings, prologue, title page), the base phase's
// page, the story message of step 2; the first soldier row's status page, whose tutorial step
// shows its two messages, closed with the right button; then the help menu's system menu (the
// pointer picks it and its first entry, "Save": the mouse was used, so no entry is preselected):
// the save to the system file and its message.
const std::string kScript = std::string(kFirstStart) +
                            "@400 key enter down\n@401 key enter up\n"
                            "@500 key enter down\n@501 key enter up\n"
                            "@530 mouse 500 210\n@531 button left down\n@532 button left up\n"
                            "@560 button left down\n@562 button left up\n"
                            "@640 key enter down\n@641 key enter up\n"
                            "@700 key enter down\n@701 key enter up\n"
                            "@780 button right down\n@781 button right up\n"
                            "@800 key esc down\n@801 key esc up\n"
                            "@830 mouse 480 262\n@841 button left down\n@842 button left up\n"
                            "@880 mouse 480 167\n@891 button left down\n@892 button left up\n"
                            "@930 key enter down\n@931 key enter up\n"
                            "@1000 key enter down\n@1001 key enter up\n"
                            "@1100 close\n";

} // namespace

TEST(StoryScript, BasePhaseAndStatusPageAdvanceTheStoryAndTheSystemSaveKeepsIt) {
    RunFolder folder;
    SaveFixture(folder.path());
    const RunResult run = RunHeadless(folder, kScript);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(LoadSaveFile(folder.path() + "/save_mg3_11.dat")) << "the system menu saved";
    EXPECT_EQ(gameState.storyStep, 4) << "2 to 3 in the base phase, 3 to 4 on the status page";
    EXPECT_STREQ(gameState.chrTable[2].name, "Bruno");
}
