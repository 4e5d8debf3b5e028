// The modal contract of the campaign's screens and menus: each ends by its own decision or at
// once when the window closes, and gives back what it borrowed with nothing left held.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "campaign_test_env.h"
#include "engine/data/le7_archive.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/transitions.h"
#include "screens/campaign/messages.h"
#include "screens/campaign/records.h"
#include "screens/campaign/staff_roll.h"
#include "screens/campaign/system_menu.h"
#include "screens/campaign/treasure_missions.h"
#include "screens/map/area_map.h"
#include "screens/map/hub.h"
#include "screens/scene_redraw.h"
#include "tools/mkdata/image_encode.h"
#include "tools/mkdata/le7_writer.h"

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

// The help tab as each scene opens it: the system menu is offered in the base phase and on the
// area map, greyed out while the area map picks squads; the hub's help tab runs the hub's own
// help menu (two help entries and the leave), which has no system menu to grey.
TEST(CampaignModal, TheHelpTabOffersTheSystemMenuWhereASceneMayBeLeft) {
    const SceneRedrawHooks keptHooks = sceneRedrawHooks;
    sceneRedrawHooks.runHelpMenu = RunHelpMenu;
    sceneRedrawHooks.runHubHelpMenu = RunHubHelpMenu;
    const struct {
        const char* name;
        int scene, areaMapMode, entries;
        bool systemGreyed;
    } rows[] = {
        {"base phase", kSceneBasePhase, kAreaMapNone, 4, false},
        {"area map, stage cells", kSceneAreaMap, kAreaMapStages, 4, false},
        {"area map, squad pick", kSceneAreaMap, kAreaMapSquadPick, 4, true},
        {"hub", kSceneHub, kAreaMapNone, 3, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        FreshCampaign();
        gameState.sceneMode = uint8_t(r.scene);
        areaMapState = AreaMapState{};
        areaMapState.mode = uint8_t(r.areaMapMode);
        choiceDialogState.count = 0;
        std::string error;
        // The tab ends with a frame of the scene: the script lasts past it.
        ASSERT_EQ(HeadlessLoadScript(kEsc + "@400 key f12 up\n", &error), 0) << error;
        EXPECT_EQ(RunMenuTab(1), 0);
        ASSERT_EQ(choiceDialogState.count, r.entries) << "the menu shown";
        EXPECT_EQ(choiceDialogState.entries[2].state == kButtonDisabled, r.systemGreyed);
        EXPECT_NE(choiceDialogState.entries[r.entries - 1].state, kButtonDisabled)
            << "the last entry (the export, or the hub's leave) stays open";
    }
    areaMapState = AreaMapState{};
    sceneRedrawHooks = keptHooks;
}

} // namespace

namespace {

// A hint page is laid over the picture kept in savedScreen (the scene as the area start drew it),
// darkened; what the screen shows at that moment does not matter. The hint pictures here are
// small, so the picture under them shows.
TEST(CampaignModal, HintPageLiesOverTheKeptScenePicture) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("mg_hint_pictures_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    V12Sheet sheet;
    sheet.palettes.push_back(V12Palette{});
    sheet.palettes[0][1] = 248;
    for (int f = 0; f < 2; ++f)
        sheet.frames.push_back(V12Frame{4, 4, 0, std::vector<int16_t>(16, 1)});
    std::vector<uint8_t> bytes, archive;
    ASSERT_TRUE(EncodeV12(sheet, bytes));
    std::string error;
    ASSERT_EQ(
        BuildLe7(Le7PackFolder{"DATA", {{"grp_help.v12", bytes}}, {}}, Le7PackOptions{}, archive, &error), 0)
        << error;
    std::ofstream(dir / "DATA.LE7", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));

    FreshCampaign();
    ASSERT_NE(savedScreen.pixels, nullptr);
    const uint16_t kept = 0x5294, onScreen = 0x7C00;
    std::fill(savedScreen.pixels, savedScreen.pixels + size_t(savedScreen.width) * savedScreen.height, kept);
    std::fill(screenPixels, screenPixels + kScreenWidth * kScreenHeight, onScreen);
    ASSERT_EQ(HeadlessLoadScript(camptest::EnterPulses(4, 30) + "@3000 key f12 up\n", &error), 0) << error;
    CloseArchive(); // the pictures come from this archive, not one left open
    SetArchiveFolder(dir.string());
    const int shown = ShowHintPage(1);
    CloseArchive();
    SetArchiveFolder(std::string(MG_BINARY_DIR) + "/dt");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(shown, 0);
    // Above the hint band and its heading only the darkening is laid over the picture.
    EXPECT_EQ(screenPixels[20 * kScreenWidth + 500], shadeTables[2][kept]);
    EXPECT_NE(shadeTables[2][kept], shadeTables[2][onScreen]);
}

} // namespace

namespace {

// The save menu of the system menu lies over the scene redrawn and blurred, dimmed once by the
// dialog itself: not darkened a second time as the system menu under it was.
TEST(CampaignModal, SaveMenuOverTheSceneDimmedOnlyByTheDialog) {
    constexpr uint16_t kScene = 0x5294;
    constexpr int kProbe = 20 * kScreenWidth + 20; // away from the dialog's box
    CSurface scene;
    ASSERT_EQ(scene.Alloc(kScreenWidth, kScreenHeight), 0);
    scene.Fill(kScene);
    auto lastPresent = [] {
        const std::vector<uint16_t> shown = HeadlessLastPresent();
        return shown.size() > size_t(kProbe) ? shown[kProbe] : uint16_t(0);
    };
    auto run = [&](const std::string& script, auto&& body) {
        FreshCampaign();
        backdropView = scene.GetView();
        std::string error;
        EXPECT_EQ(HeadlessLoadScript(script, &error), 0) << error;
        EXPECT_EQ(body(), -1);
        backdropView = SurfaceView{};
        return lastPresent();
    };

    // What a dimmed choice dialog makes of the scene redrawn and blurred.
    const char* texts[2] = {"a", "b"};
    const uint16_t dimmedOnce = run("@60 close\n", [&] {
        DrawSceneBackground(screenView, 0);
        BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
        return ChoiceDialog(0, -20, texts, 2, true, 0, 1, 0, 1, 0, nullptr, false, 0, nullptr);
    });
    // The system menu itself, darkened under its dialog.
    const uint16_t systemMenu = run("@60 close\n", [] { return RunSystemMenu(); });
    // Its save entry chosen, the save menu.
    const uint16_t saveMenu =
        run("@40 key enter down\n@43 key enter up\n@120 close\n", [] { return RunSystemMenu(); });
    EXPECT_NE(dimmedOnce, systemMenu) << "the system menu is darkened further";
    EXPECT_EQ(saveMenu, dimmedOnce);
}

} // namespace
