// The automatic save of the area map and the hub on a disk that cannot take the save: the write
// error is shown once, and the save is tried again only after the player's next action, not at
// every frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "army/session_state.h"
#include "army/stage_grid.h"
#include "engine/app/options.h"
#include "engine/app/user_paths.h"
#include "engine/platform/headless.h"
#include "map_test_env.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/save_shortcuts.h"
#include "screens/map/area_map.h"
#include "screens/map/hub.h"
#include "script_lines.h"

namespace {

namespace fs = std::filesystem;
using maptest::MapTest;

// The save file's folder is a plain file: nothing can be written below it, not even by root.
class UnwritableSaves {
  public:
    explicit UnwritableSaves(const std::string& name) : folder_(name) {
        std::ofstream(folder_.path() / "blocker") << "not a folder";
        EXPECT_EQ(SetExeFolder((folder_.path() / "blocker").c_str()), 0);
    }
    ~UnwritableSaves() { SetExeFolder(folder_.path().c_str()); }
    void Allow() { SetExeFolder(folder_.path().c_str()); }
    fs::path SaveFile() const {
        return folder_.path() / ("save_mg3_" + std::to_string(CurrentSlot() + 1) + ".dat");
    }

  private:
    camptest::TempExeFolder folder_;
};

int WriteErrorBoxes() {
    return static_cast<int>(HeadlessMessageBoxes().size());
}

// The hub between two areas of stage 2, its first-visit pages already seen.
void HubAutosaveCampaign() {
    camptest::ResetCampaign();
    MapTest::ResetArmy();
    gameState.turnNumber = 4;
    gameState.sceneMode = kSceneField;
    gameState.currentStage = 2;
    gameState.flags |= 0x40000;
}

using MapAutosave = MapTest;

TEST_F(MapAutosave, AFailedSaveComesBackOnlyAfterTheNextAction) {
    struct Row {
        const char* name;
        std::function<int()> scene;
        std::function<void()> setup;
        std::string script; // the scene up, long idle stretches, one action between them
        int boxes;          // write errors over the whole run
    } rows[] = {
        // The entry's own save fails once; a click on the arena button (its notice on turn 3)
        // is the one action: one more try.
        {"area map", RunAreaMap, maptest::SetUpSecondVisit,
         scriptlines::Key(300, "enter") + scriptlines::Click(800, 146, 293, 10, 20) + "@1300 close\n", 2},
        // The first frame's save fails once; the right button asks to go on, Esc keeps the
        // player in the hub: one more try.
        {"hub", RunHub, HubAutosaveCampaign,
         scriptlines::Press(500, "button right", 3) + scriptlines::Key(560, "esc") + "@1000 close\n", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        UnwritableSaves disk(std::string("autosave_") + (r.name[0] == 'a' ? "map" : "hub"));
        uitest::ResetUi();
        r.setup();
        campaignFlags |= kCampaignUnsaved;
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(r.script, &error), 0) << error;
        EXPECT_EQ(r.scene(), -1);
        EXPECT_EQ(WriteErrorBoxes(), r.boxes);
        EXPECT_NE(campaignFlags & kCampaignUnsaved, 0u) << "nothing was written";
    }
}

TEST_F(MapAutosave, TheGateWaitsAfterAFailureUntilItIsAllowedAgain) {
    UnwritableSaves disk("autosave_gate");
    uitest::ResetUi();
    AutoSaveGate gate;
    campaignFlags = 0;
    EXPECT_EQ(gate.Run(), 0) << "nothing unsaved: nothing tried";
    EXPECT_EQ(WriteErrorBoxes(), 0);

    campaignFlags = kCampaignUnsaved;
    EXPECT_EQ(gate.Run(), 1);
    EXPECT_EQ(WriteErrorBoxes(), 1);
    disk.Allow(); // the disk takes saves again, but no action has happened: the save waits
    EXPECT_EQ(gate.Run(), 0);
    EXPECT_FALSE(fs::exists(disk.SaveFile()));
    EXPECT_NE(campaignFlags & kCampaignUnsaved, 0u);

    gate.Allow();
    EXPECT_EQ(gate.Run(), 0);
    EXPECT_TRUE(fs::exists(disk.SaveFile()));
    EXPECT_EQ(campaignFlags & kCampaignUnsaved, 0u);
    EXPECT_EQ(WriteErrorBoxes(), 1);

    // A scene's own save point saves whatever the mark says, and its failure holds the gate.
    SetExeFolder((disk.SaveFile().parent_path() / "blocker").c_str());
    EXPECT_NE(gate.SaveNow(), 0);
    campaignFlags = kCampaignUnsaved;
    EXPECT_EQ(gate.Run(), 0);
    EXPECT_EQ(WriteErrorBoxes(), 2);
}

} // namespace
