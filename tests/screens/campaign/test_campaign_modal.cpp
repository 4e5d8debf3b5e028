// The modal contract of the campaign's screens and menus: each ends by its own decision or at
// once when the window closes, and gives back what it borrowed with nothing left held.
#include <gtest/gtest.h>

#include "campaign_test_env.h"
#include "engine/ui/dialogs.h"
#include "screens/campaign/messages.h"
#include "screens/campaign/records.h"
#include "screens/campaign/staff_roll.h"
#include "screens/campaign/system_menu.h"
#include "screens/campaign/treasure_missions.h"

namespace {

using uitest::CheckModalContract;

const std::string kEsc = "@20 key esc down\n@23 key esc up\n";
const std::string kEnter = "@20 key enter down\n@23 key enter up\n";
const std::string kClose = "@6 close\n";

void FreshCampaign() {
    camptest::ResetCampaign();
}

TEST(CampaignModal, QuestionAndHintPage) {
    CheckModalContract(AskTwoChoices,
                       {{"the first choice", kEnter, 1}, {"Esc", kEsc, 0}, {"closed", kClose, -1}},
                       FreshCampaign);
    CheckModalContract([] { return ShowHintPage(1); }, {{"a click", kEnter, 0}, {"closed", kClose, -1}},
                       FreshCampaign);
    CheckModalContract([] { return ShowMessage(642, 3, 0, 0); },
                       {{"a click", kEnter, 0}, {"closed", kClose, -1}}, FreshCampaign);
}

TEST(CampaignModal, HelpAndSystemMenus) {
    CheckModalContract(RunHelpMenu, {{"Esc", kEsc, 0}, {"closed", kClose, -1}}, FreshCampaign);
    CheckModalContract(RunSystemMenu, {{"Esc", kEsc, 0}, {"closed", kClose, -1}}, FreshCampaign);
}

TEST(CampaignModal, RecordsAndMonsterInfo) {
    CheckModalContract(RunRecordsScreen,
                       {{"clicked through", camptest::EnterPulses(), 0}, {"closed", kClose, -1}},
                       FreshCampaign);
    CheckModalContract(RunTreasureMissionScreen, {{"a click", kEnter, 0}, {"closed", kClose, -1}},
                       FreshCampaign);
    CheckModalContract(RunMonsterInfoMenu, {{"Esc", kEsc, 0}, {"closed", kClose, -1}}, FreshCampaign);
}

TEST(CampaignModal, StaffRoll) {
    // Space held speeds the roll up; once the end has risen, a press ends it.
    std::string fast = "@20 key space down\n@400 key space up\n";
    for (int at = 420; at < 2000; at += 30)
        fast += "@" + std::to_string(at) + " key enter down\n@" + std::to_string(at + 3) + " key enter up\n";
    CheckModalContract(
        [] { return RunStaffRoll(0); },
        {{"to the end", fast, 0,
          [] { EXPECT_EQ(sessionFlags & kSessionHideCursor, 0u) << "the cursor shows again"; }},
         {"closed", kClose, -1}},
        FreshCampaign);
}

} // namespace

namespace {

TEST(CampaignModal, SystemEntryGreyedOutInTheHub) {
    for (int scene : {kSceneBasePhase, kSceneHub}) {
        SCOPED_TRACE(scene);
        FreshCampaign();
        gameState.sceneMode = uint8_t(scene);
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(kEsc, &error), 0) << error;
        EXPECT_EQ(RunHelpMenu(), 0);
        EXPECT_EQ(choiceDialogState.entries[2].state == kButtonDisabled, scene == kSceneHub);
        EXPECT_NE(choiceDialogState.entries[3].state, kButtonDisabled) << "the export stays open";
    }
}

} // namespace
