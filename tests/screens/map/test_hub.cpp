#include <algorithm>
#include <string>
#include <vector>

#include "army/field/field_state.h"
#include "army/session_state.h"
#include "engine/app/game_loop.h"
#include "map_test_env.h"
#include "screens/army/army_fixture.h"
#include "screens/army/army_screen_state.h"
#include "screens/map/area_map.h"
#include "screens/map/hub.h"
#include "screens/scene_redraw.h"
#include "script_lines.h"

namespace {

using Hub = maptest::MapTest;

TEST_F(Hub, ChangeNeedsTurnThirtyAndFourMannedSquads) {
    struct Case {
        uint32_t turn;
        int mannedSquads;
        bool expected;
    } cases[] = {{29, 4, false}, {30, 4, true}, {31, 3, false}, {30, 0, false}};
    for (const Case& c : cases) {
        SetUp();
        for (int i = 0; i < c.mannedSquads; ++i)
            AddSoldier(i);
        gameState.turnNumber = c.turn;
        EXPECT_EQ(CanChangePlatoons(), c.expected) << "turn " << c.turn << ", squads " << c.mannedSquads;
        CButtonSet set;
        InitHubMenu(set);
        EXPECT_EQ(hubButtons[4].state, c.expected ? kButtonNormal : kButtonDisabled);
    }
}

TEST_F(Hub, HeroSquadsSwapAndRotate) {
    const uint16_t a = Squad(0), b = Squad(1), c = Squad(2), d = Squad(3);
    gameState.heroSquads[0] = a;
    gameState.heroSquads[1] = b;
    // Hero 1 takes hero 2's squad: the two swap.
    AssignHeroSquad(0, b);
    EXPECT_EQ(gameState.heroSquads[0], b);
    EXPECT_EQ(gameState.heroSquads[1], a);
    // Hero 2 takes a squad nobody leads: hero 1 keeps his.
    AssignHeroSquad(1, c);
    EXPECT_EQ(gameState.heroSquads[0], b);
    EXPECT_EQ(gameState.heroSquads[1], c);
    // CHANGE: the leaders move to the squads that were not leading, in the platoon's order.
    RotateHeroSquads();
    EXPECT_EQ(gameState.heroSquads[0], a);
    EXPECT_EQ(gameState.heroSquads[1], d);
    RotateHeroSquads();
    EXPECT_EQ(gameState.heroSquads[0], b);
    EXPECT_EQ(gameState.heroSquads[1], c);
}

TEST_F(Hub, ThePlatoonListHoldsTheFourSquads) {
    AddSoldier(2);
    gameState.sceneMode = kSceneHub;
    hubState.listShown = 1;
    CButtonSet set;
    FillHubPlatoonList(set);
    ASSERT_EQ(battleObject.armyList.owner[0], 3);
    std::vector<int> squads;
    for (int i = 0; i < 4; ++i)
        squads.push_back(static_cast<int>(battleObject.armyList[i].item));
    std::sort(squads.begin(), squads.end());
    std::vector<int> expected{Squad(0), Squad(1), Squad(2), Squad(3)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(squads, expected);
    EXPECT_EQ(listView.rowHeight, 74);
    EXPECT_EQ(listView.wheelStep, 37);
    EXPECT_EQ(set.entries, hubButtons); // the hub's menus are set again
    EXPECT_EQ(hubButtons[2].state, kButtonNormal);
    ResetButtonSetList(set);
    EXPECT_EQ(battleObject.armyList.owner[0], -1);
    EXPECT_EQ(listView.scroll, 0);
}

TEST_F(Hub, TheListTabSortsOnlyAPlatoonOfMoreThanTwo) {
    struct Row {
        const char* name;
        int soldiers;
        std::string script;
        uint16_t sortAfter;
        bool unsaved;
        int sound;
    } rows[] = {
        {"two soldiers: message 199", 2, camptest::EnterPulses(4, 10), 0, false, 1},
        {"second key chosen", 3, "@10 key down down\n@13 key down up\n@30 key enter down\n@33 key enter up\n",
         1, true, -1},
    };
    for (const Row& r : rows) {
        uitest::CheckModalContract(ChooseListSortOrder,
                                   {{r.name, r.script, 0,
                                     [&] {
                                         EXPECT_EQ(gameState.listSort[1], r.sortAfter);
                                         EXPECT_EQ((campaignFlags & kCampaignUnsaved) != 0, r.unsaved);
                                         if (r.sound >= 0) {
                                             const auto& s = uitest::Sounds();
                                             EXPECT_NE(std::find(s.begin(), s.end(), r.sound), s.end());
                                         }
                                     }}},
                                   [&] {
                                       SetUp();
                                       gameState.sceneMode = kSceneHub;
                                       hubState.listShown = 1;
                                       for (int i = 0; i < r.soldiers; ++i)
                                           AddSoldier(i % 4);
                                       CButtonSet set;
                                       FillHubPlatoonList(set);
                                       campaignFlags = 0;
                                   });
    }
}

TEST_F(Hub, ChoosingHeroTwosSquadForHeroOneSwapsThem) {
    CButtonSet set;
    int row = -1;
    auto setup = [&] {
        SetUp();
        AddSoldier(0);
        AddSoldier(1);
        gameState.sceneMode = kSceneHub;
        gameState.heroSquads[0] = static_cast<uint16_t>(Squad(0));
        gameState.heroSquads[1] = static_cast<uint16_t>(Squad(1));
        hubState.listShown = 1;
        FillHubPlatoonList(set);
        for (int i = 0; i < 4; ++i)
            if (battleObject.armyList[i].item == Squad(1)) row = i;
        campaignFlags = 0;
    };
    uitest::CheckModalContract([&] { return PickHubPlatoon(set, row); },
                               {{"hero 1 takes it", camptest::EnterPulses(3, 10), 0,
                                 [&] {
                                     EXPECT_EQ(gameState.heroSquads[0], Squad(1));
                                     EXPECT_EQ(gameState.heroSquads[1], Squad(0));
                                     EXPECT_NE(campaignFlags & kCampaignUnsaved, 0u);
                                 }},
                                {"cancelled", "@10 key esc down\n@13 key esc up\n", 0,
                                 [&] {
                                     EXPECT_EQ(gameState.heroSquads[0], Squad(0));
                                     EXPECT_EQ(gameState.heroSquads[1], Squad(1));
                                 }}},
                               setup);
}

TEST_F(Hub, TheHubGoesOnOrTheWindowCloses) {
    camptest::TempExeFolder folder("hub_runs");
    auto setup = [this] {
        SetUp();
        AddSoldier(0);
        AddSoldier(1);
        gameState.turnNumber = 4;
        gameState.sceneMode = kSceneField;
        gameState.currentStage = 2;
    };
    // The pages of the first visit take clicks away from every button and row (clicks there do
    // nothing in the hub); then the right button asks to go on, or Esc opens the pause menu, and
    // Enter answers. Enter in the hub itself would go on, so it waits for the question.
    std::string pages;
    for (int at = 10; at < 650; at += 40)
        pages += scriptlines::Click(at, 300, 520, 2, 5);
    const std::string answers = camptest::EnterPulses(10, 730);
    uitest::CheckModalContract(
        RunHub,
        {{"go on", pages + "@700 button right down\n@703 button right up\n" + answers, 0,
          [] {
              EXPECT_EQ(gameState.sceneMode, kSceneField);
              EXPECT_EQ(fieldState.flags & 0x100u, 0u);
              EXPECT_NE(gameState.flags & 0x40000u, 0u);
              EXPECT_EQ(camptest::Shown(), (std::vector<std::string>{"m644", "m645"}));
              EXPECT_EQ(hubState.keyButton, 0) << "no keyboard cursor for a mouse player";
          }},
         {"the pause menu goes on", pages + "@700 key esc down\n@703 key esc up\n" + answers, 0,
          [] {
              EXPECT_EQ(gameState.sceneMode, kSceneField);
              const auto& s = uitest::Sounds();
              EXPECT_NE(std::find(s.begin(), s.end(), 21), s.end()) << "the menu's sound";
          }},
         {"window closes", "@40 close\n", -1}},
        setup);
}

} // namespace

namespace {

TEST_F(Hub, TheButtonPanelStaysInsideItsClip) {
    uitest::TestPicture picture(200, 100, 0x7FFF);
    const SurfaceView view = picture.View();
    SurfaceView clip = view;
    clip.width = 150; // the panel's right part lies outside the clip
    DrawButtonPanel(view, clip, 20, 20, 172, 40, "CHANGE");
    EXPECT_NE(picture.At(60, 25), 0x7FFF);  // inside: blended toward the panel's blue
    EXPECT_EQ(picture.At(170, 30), 0x7FFF); // right of the clip: untouched
    EXPECT_EQ(picture.At(10, 10), 0x7FFF);  // outside the panel
    EXPECT_EQ(picture.At(21, 30), 0x4251);  // the inset frame
}

} // namespace

namespace {

// The hub draws the left column's keyboard cursor whether or not the list has the keyboard.
TEST_F(Hub, TheKeyboardCursorShowsAlsoWhileTheListHasTheFocus) {
    armytest::LoadArmyData();
    gameState.sceneMode = kSceneHub;
    hubState = HubState{};
    hubButtonSet = nullptr; // no entry hovered
    auto draw = [](int keyButton, int focus) {
        hubState.keyButton = static_cast<int8_t>(keyButton);
        hubState.listFocus = static_cast<uint8_t>(focus);
        // The large cursor's animation starts from the same frames each time.
        armyScreenState.cursorFrameA = armyScreenState.cursorFrameB = 0;
        uitest::TestPicture p(960, 540);
        DrawHub(p.View());
        return p.pixels;
    };
    const auto none = draw(0, 0);
    for (int key : {3, 5}) {
        SCOPED_TRACE(key);
        const auto withoutFocus = draw(key, 0);
        EXPECT_TRUE(withoutFocus != none) << "the cursor is drawn";
        EXPECT_TRUE(draw(key, 1) == withoutFocus) << "and stays with the focus in the list";
    }
    hubState = HubState{};
}

} // namespace

namespace {

// On the area map's stage grid no platoon list is shown: the list tab keeps the chosen key, leaves
// the rows the list holds alone, and the platoon list is sorted by that key once it is shown.
TEST_F(Hub, OnTheStageGridTheListTabKeepsTheKeyForTheNextList) {
    const intptr_t staleKeys[2] = {7, 3};
    auto setup = [&] {
        SetUp();
        for (int i = 0; i < 3; ++i)
            AddSoldier(i);
        AddSoldier(2);
        gameState.sceneMode = kSceneAreaMap;
        areaMapState = AreaMapState{};
        areaMapState.mode = kAreaMapStages;
        // Rows of another list (two soldiers of the base phase's list).
        CSortList& list = battleObject.armyList;
        list[0] = SortEntry{1, staleKeys[0], 0};
        list[1] = SortEntry{2, staleKeys[1], 0};
        list.owner[0] = 1;
        campaignFlags = 0;
    };
    const std::string secondKey =
        "@10 key down down\n@13 key down up\n@30 key enter down\n@33 key enter up\n";
    uitest::CheckModalContract(ChooseListSortOrder,
                               {{"force chosen", secondKey, 0,
                                 [&] {
                                     EXPECT_EQ(gameState.listSort[1], 1);
                                     EXPECT_NE(campaignFlags & kCampaignUnsaved, 0u);
                                     const CSortList& list = battleObject.armyList;
                                     EXPECT_EQ(list.owner[0], 1);
                                     EXPECT_EQ(list[0].item, 1);
                                     EXPECT_EQ(list[0].key, staleKeys[0]);
                                     EXPECT_EQ(list[1].item, 2);
                                     EXPECT_EQ(list[1].key, staleKeys[1]);
                                 }}},
                               setup);
    // The platoon list comes up sorted by force: the squad of two first.
    SetAreaMapMode(kAreaMapPlatoons);
    ASSERT_EQ(battleObject.armyList.owner[0], 3);
    EXPECT_EQ(battleObject.armyList[0].item, Squad(2));
    areaMapState = AreaMapState{};
}

} // namespace

namespace {

// Both ways out of the stage from the hub, the pause menu (Esc) and the help tab's third entry,
// end the hub with the leave-the-stage flag once the leave is confirmed; a cancelled leave stays.
TEST_F(Hub, ThePauseAndHelpMenusLeaveTheStage) {
    camptest::TempExeFolder folder("hub_leave");
    const SceneRedrawHooks keptHooks = sceneRedrawHooks;
    sceneRedrawHooks.runHubHelpMenu = RunHubHelpMenu;
    auto setup = [this] {
        SetUp();
        AddSoldier(0);
        gameState.turnNumber = 4;
        gameState.sceneMode = kSceneField;
        gameState.currentStage = 3;
        gameState.flags |= 0x40000; // the hub was seen before: no first-visit pages
        fieldState.flags = 0;
    };
    using scriptlines::Key;
    // The menus come up with their first entry chosen; the leave question with OK.
    const std::string pauseLeave = Key(150, "esc") + Key(200, "down") + Key(240, "enter") + Key(300, "enter");
    // After the click the help menu has no entry chosen: the first Down takes the first entry.
    const std::string helpLeave = scriptlines::Click(150, 734, 44, 2, 5) + Key(200, "down") +
                                  Key(240, "down") + Key(280, "down") + Key(320, "enter") + Key(380, "enter");
    const std::string cancelled = Key(150, "esc") + Key(200, "down") + Key(240, "enter") + Key(300, "esc") +
                                  Key(360, "esc") + scriptlines::Press(420, "button right") +
                                  Key(480, "enter");
    uitest::CheckModalContract(
        RunHub,
        {{"the pause menu", pauseLeave, 1, [] { EXPECT_NE(fieldState.flags & 0x100u, 0u); }},
         {"the help tab", helpLeave, 1, [] { EXPECT_NE(fieldState.flags & 0x100u, 0u); }},
         {"a cancelled leave", cancelled, 0,
          [] {
              EXPECT_EQ(fieldState.flags & 0x100u, 0u);
              EXPECT_EQ(gameState.sceneMode, kSceneField) << "it goes on instead";
          }}},
        setup);
    sceneRedrawHooks = keptHooks;
}

} // namespace

namespace {

// A keyboard player goes on from the hub with Enter: the first key puts the keyboard cursor on
// the go-on button. Left leaves the list for that button (and asks at once); once the question is
// cancelled the keyboard is in the left column, so Enter asks again rather than picking a squad.
TEST_F(Hub, AKeyboardPlayerGoesOnWithEnter) {
    camptest::TempExeFolder folder("hub_keys");
    auto setup = [this] {
        SetUp();
        AddSoldier(0);
        gameState.turnNumber = 4;
        gameState.sceneMode = kSceneField;
        gameState.currentStage = 2;
        gameState.flags |= 0x40000; // the hub was seen before: no first-visit pages
        fieldState.flags = 0;
    };
    using scriptlines::Key;
    const auto goesOn = [] {
        EXPECT_EQ(gameState.sceneMode, kSceneField);
        EXPECT_EQ(fieldState.flags & 0x100u, 0u);
        EXPECT_EQ(hubState.keyButton, 5) << "the keyboard cursor is on the go-on button";
        EXPECT_EQ(hubState.listFocus, 0);
    };
    uitest::CheckModalContract(
        RunHub,
        {{"Enter, then OK", Key(150, "enter") + Key(220, "enter"), 0, goesOn},
         {"from the list: Left, cancelled, then Enter and OK",
          Key(150, "down") + Key(190, "left") + Key(250, "esc") + Key(310, "enter") + Key(370, "enter"), 0,
          goesOn}},
        setup);
}

} // namespace
