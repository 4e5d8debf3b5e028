// The army list screens: the fills of each kind, the unit swap and voices, the check box, hiring
// volunteers under input scripts, the empty-list notice and the way back to the view the list was
// opened from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "squad_fixture.h"
#include "army/unit_rules.h"
#include "engine/render/render_tables.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/buttons.h"
#include "engine/ui/modal_contract.h"
#include "engine/ui/transitions.h"
#include "screens/army/list_screen.h"
#include "screens/campaign/treasure_missions.h"
#include "engine/app/steam.h"
#include "engine/platform/steam_api.h"
#include "screens/army/status_rows.h"
#include "screens/army/squad_edit.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/campaign_test_env.h"
#include "screens/scene_redraw.h"

namespace {

using armytest::Press;

// Each test starts on turn 2 with units 1 and 2 already made, with types 1 and 2. Later tests
// count these two units as heroes that already take up part of the army.
struct ListScreens : armytest::SquadFixture {
    void SetUp() override {
        SquadFixture::SetUp();
        gameState.turnNumber = 2;
        MakeUnit(1).type = 1;
        MakeUnit(2).type = 2;
    }
    // Makes a unit in the given slot and sets kChrVolunteer on it. It returns the unit so callers
    // can chain further flags or fields, as at 258 and 277.
    CChr& Volunteer(int index) {
        CChr& c = MakeUnit(index);
        c.flags |= kChrVolunteer;
        return c;
    }
};

// Volunteers are created out of order, as 109, 3 and 108, but the fill returns them sorted by
// slot. Unit 50 is left out because it lacks the volunteer flag. Unit 110 is left out because
// kChrEnemy marks it as outside the player's slots.
TEST_F(ListScreens, VolunteersAreListedInSlotOrderUpToTheLastPlayerSlot) {
    for (int i : {109, 3, 108})
        Volunteer(i);
    MakeUnit(50);                               // a soldier, not a volunteer
    Volunteer(110).flags |= kChrEnemy;          // past the player's slots
    armyScreenState.listKind = kListVolunteers; // the soldier rows' height
    FillArmyListByKind(kListVolunteers);
    EXPECT_EQ(Rows(), (std::vector<int>{3, 108, 109}));
    // In the volunteer list a row's key is the unit's slot. Row 1 holds unit 108, so its key is
    // 108.
    EXPECT_EQ(battleObject.armyList[1].key, 108);
    EXPECT_EQ(listView.rowHeight, kArmyRowHeight);
    // The content height is the row count times the row height: 3 * kArmyRowHeight.
    EXPECT_EQ(listView.contentHeight, 3 * kArmyRowHeight);
    // No volunteers: the list reads empty.
    for (int i : {3, 108, 109})
        gameState.chrTable[i].flags &= ~kChrVolunteer;
    FillArmyListByKind(kListVolunteers);
    EXPECT_EQ(battleObject.armyList.owner[0], -1);
}

// Only free soldiers are listed, ordered by cachedForce from high to low: unit 9 (40), then 109
// (15), then 5 (10). The test leaves out unit 6, which is in a squad, volunteer 7, enemy unit 8,
// and hero 1 even though its force is 500.
TEST_F(ListScreens, TheReserveHoldsFreeSoldiersStrongestFirstIncludingTheLastSlot) {
    MakeUnit(5).cachedForce = 10;
    MakeUnit(9).cachedForce = 40;
    MakeUnit(109).cachedForce = 15;
    Member(6, 0, 30);                        // in a squad
    Volunteer(7).cachedForce = 99;           // waiting to be hired
    MakeUnit(8).flags |= kChrEnemy;          // not the player's
    gameState.chrTable[1].cachedForce = 500; // a hero
    // The list is emptied first, so the rows checked below come from this collection alone.
    ClearArmyList();
    EXPECT_EQ(CollectReserveUnits(), 3);
    EXPECT_EQ(Rows(), (std::vector<int>{9, 109, 5}));
    // Reserve rows are keyed by cachedForce, not by slot. Row 0 holds unit 9, so its key is 40.
    EXPECT_EQ(battleObject.armyList[0].key, 40);
}

// Squad 0 gets three members, squad 1 gets five, and units 30 and 31 stay free for the reserve. An
// empty row is offered only when it is asked for and there is room. Squad 1 counts as full at five
// members. The reserve counts as full when unitCap is 2.
TEST_F(ListScreens, TheSquadEditorOffersAnEmptyRowOnlyWhileThereIsRoom) {
    for (int i = 0; i < 3; ++i)
        Member(10 + i, 0);
    for (int i = 0; i < 5; ++i)
        Member(20 + i, 1);
    MakeUnit(30);
    MakeUnit(31);
    struct Case {
        const char* name;
        int squadSlot; // -1 the reserve
        bool withEmptyRow;
        int cap;
        int rows, emptyRow;
    };
    const Case cases[] = {
        {"three members and room", 0, true, 45, 3, 3},   {"a full squad", 1, true, 45, 5, -1},
        {"no empty row asked for", 0, false, 45, 3, -1}, {"the reserve below the cap", -1, true, 45, 2, 2},
        {"the reserve at the cap", -1, true, 2, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // unitCap is 45 in every case except the last, where 2 removes the reserve's empty row.
        unitCap = c.cap;
        FillSquadEditList(c.squadSlot < 0 ? nullptr : &Squad(c.squadSlot), c.withEmptyRow);
        EXPECT_EQ(ArmyListRows(), c.rows);
        EXPECT_EQ(armyScreenState.extraRow, c.emptyRow);
        // Worked cases: with three members and room there are 3 rows and the empty row is index 3,
        // so lastRow is 3. A full squad has 5 rows and no empty row, so lastRow is 4.
        EXPECT_EQ(listView.lastRow, c.rows - 1 + (c.emptyRow >= 0 ? 1 : 0));
    }
    // Members stand in their slot order, keyed by their slot.
    FillSquadEditList(&Squad(1), true);
    EXPECT_EQ(Rows(), (std::vector<int>{20, 21, 22, 23, 24}));
    // Squad members are keyed by their place in the squad, so unit 24 in row 4 has key 4.
    EXPECT_EQ(battleObject.armyList[4].key, 4);
}

// Squad 0 holds units 10, 11 and 12, and the editor adds an empty row at index 3.
TEST_F(ListScreens, SwappedRowsExchangeTheSquadPlacesAndKeepTheirKeys) {
    for (int i = 0; i < 3; ++i)
        Member(10 + i, 0);
    FillSquadEditList(&Squad(0), true);
    // The sound log is cleared so that the single sound 20 expected below can only come from the
    // swap.
    uitest::Sounds().clear();
    SwapListedUnits(0, 2);
    EXPECT_EQ(Members(Squad(0)), (std::vector<int>{12, 11, 10}));
    EXPECT_EQ(Rows(), (std::vector<int>{12, 11, 10}));
    // The keys stay with the row positions, not with the units that moved. Row 0 keeps key 0 even
    // though it now shows unit 12.
    EXPECT_EQ(battleObject.armyList[0].key, 0);
    EXPECT_EQ(battleObject.armyList[2].key, 2);
    // Unit 10 now reports squad slot 2, the place unit 12 held before.
    EXPECT_EQ(NodeSlotOf(gameState.chrTable[10]), 2);
    EXPECT_NE(campaignFlags & kCampaignUnsaved, 0u);
    // A swap marks the campaign unsaved, plays sound 20 and writes a log line naming both units.
    EXPECT_EQ(uitest::Sounds(), std::vector<int>{20});
    EXPECT_NE(LogLine(1).find("Unit10"), std::string::npos);
    EXPECT_NE(LogLine(1).find("Unit12"), std::string::npos);
    // Rows past the list (the empty row) change nothing.
    campaignFlags = 0;
    // Row 3 is the empty row past the three members, so this call moves no unit and leaves
    // campaignFlags at 0.
    SwapListedUnits(2, 3);
    EXPECT_EQ(Members(Squad(0)), (std::vector<int>{12, 11, 10}));
    EXPECT_EQ(campaignFlags, 0u);
}

TEST_F(ListScreens, SpecialAppearancesSpeak) {
    // Appearances 1 to 4 play sounds 116, 118, 120 and 122, two apart. Appearances 0 and 5 play
    // nothing.
    const std::vector<int> expected[] = {{}, {116}, {118}, {120}, {122}, {}};
    CChr& u = MakeUnit(5);
    for (int appearance = 0; appearance <= 5; ++appearance) {
        u.appearance = static_cast<uint8_t>(appearance);
        uitest::Sounds().clear();
        PlaySpecialVoice(&u);
        EXPECT_EQ(uitest::Sounds(), expected[appearance]) << appearance;
    }
    uitest::Sounds().clear();
    // A null unit must play no sound, so the function has to handle the null case.
    PlaySpecialVoice(nullptr);
    EXPECT_TRUE(uitest::Sounds().empty());
}

TEST_F(ListScreens, CheckBoxFrameAndTick) {
    const SurfaceView view = picture.View();
    Clear();
    // The frame has colour 0x5a8d at both (100,100) and (133,133), so the box spans 34 pixels from
    // x = 100.
    DrawCheckBox(view, view, 100, 100, false);
    EXPECT_EQ(picture.At(100, 100), 0x5a8d);
    EXPECT_EQ(picture.At(133, 133), 0x5a8d);
    EXPECT_NE(picture.At(117, 117), 0x4210); // the inside is darkened
    EXPECT_EQ(picture.At(99, 99), 0x4210);   // nothing outside
    // This sample of the unticked inside lets the second draw, made over the same box, be told
    // apart from it.
    const uint16_t plain = picture.At(110, 110);
    DrawCheckBox(view, view, 100, 100, true);
    bool ticked = false;
    // The scan covers 102 to 131, which skips the frame's outer two pixels. It also ignores the
    // colour at (117,101), so only a mark inside the box counts as the tick.
    for (int y = 102; y < 132 && !ticked; ++y)
        for (int x = 102; x < 132 && !ticked; ++x)
            ticked = picture.At(x, y) != plain && picture.At(x, y) != picture.At(117, 101);
    EXPECT_TRUE(ticked);
}

TEST_F(ListScreens, HiringTakesTheVolunteerIntoTheArmy) {
    Volunteer(40);
    Volunteer(41);
    // CheckModalContract runs this function once per case with the case's script. It compares the
    // result with the expected value, 0 for these cases and -1 when the window closes, then runs
    // the case's checks.
    auto run = [] { return OpenListScreen(kListVolunteers); };
    // Enter picks the first row, Enter confirms, Esc keeps the name, Esc leaves the list.
    const std::string hire = Press(80, "key enter") + Press(160, "key enter") + Press(240, "key esc");
    uitest::CheckModalContract(
        run,
        {{"hired and kept without a new name", hire + Press(320, "key esc"), 0,
          [&] {
              const CChr& c = gameState.chrTable[40];
              EXPECT_EQ(c.flags & kChrVolunteer, 0u);
              EXPECT_EQ(c.node, Squad(0).index); // the first squad with room
              EXPECT_STREQ(c.name, "Unit40");
              EXPECT_NE(campaignFlags & kCampaignUnsaved, 0u);
              // After the last Esc the screen is back on the base map and listKind is reset to 0.
              EXPECT_EQ(armyScreenState.subView, kSubViewBaseMap);
              EXPECT_EQ(armyScreenState.listKind, 0);
          }},
         {"cancelled at the question", Press(80, "key enter") + Press(160, "key esc") + Press(240, "key esc"),
          0, [&] { EXPECT_NE(gameState.chrTable[40].flags & kChrVolunteer, 0u); }},
         {"the window closes at the question", Press(80, "key enter") + "@150 close\n", -1}},
        [&] {
            // These steps undo a hire: the volunteer flag comes back, the unit leaves any node it
            // joined, and the unsaved flag and sub-view are reset. The cases below depend on
            // starting from that state.
            gameState.chrTable[40].flags |= kChrVolunteer;
            if (gameState.chrTable[40].node) ChrLeaveNode(gameState.chrTable[40]);
            campaignFlags = 0;
            armyScreenState.subView = kSubViewBaseMap;
        });
}

// With the limit at 2, heroes 1 and 2 fill the army, so the second Enter is refused. Volunteer 40
// keeps its flag and the list closes to the base map.
TEST_F(ListScreens, AFullArmyRefusesAndTheLastVolunteerClosesTheList) {
    Volunteer(40);
    // Heroes 1 and 2 already fill an army of two.
    armySizeLimit = 2;
    uitest::CheckModalContract(
        [] { return OpenListScreen(kListVolunteers); },
        {{"full: told and the list closes", Press(80, "key enter") + Press(160, "key enter"), 0, [&] {
              EXPECT_NE(gameState.chrTable[40].flags & kChrVolunteer, 0u);
              EXPECT_EQ(armyScreenState.subView, kSubViewBaseMap);
          }}});
    // The limit is raised so the second hire succeeds. With the only volunteer gone the list is
    // empty, and the closing left click at 320 answers the empty-list notice.
    armySizeLimit = 47;
    // The only volunteer hired: the empty-list notice waits for a click and the list closes.
    uitest::CheckModalContract([] { return OpenListScreen(kListVolunteers); },
                               {{"last volunteer",
                                 Press(80, "key enter") + Press(160, "key enter") + Press(240, "key esc") +
                                     Press(320, "button left"),
                                 0, [&] {
                                     EXPECT_EQ(gameState.chrTable[40].flags & kChrVolunteer, 0u);
                                     EXPECT_EQ(armyScreenState.subView, kSubViewBaseMap);
                                 }}});
}

TEST_F(ListScreens, RecruitsFromTheSquadEditorJoinItsSquadWhileItHasRoom) {
    for (int i = 0; i < 5; ++i)
        Member(20 + i, 1);
    // Squad 1 is full with five members and squad 2 has room with one. The cases check where
    // hiring from each squad's editor places the recruit.
    Member(30, 2);
    struct Case {
        const char* name;
        int squadSlot; // -1: the reserve's editor
        int expectedNode;
    };
    // expectedNode is the index of the squad the recruit should join. A value of 0 means no squad,
    // which is what the reserve editor gives.
    const Case cases[] = {
        {"a squad with room", 2, Squad(2).index},
        {"a full squad sends the recruit to the first with room", 1, Squad(0).index},
        {"the reserve keeps it without a squad", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uitest::CheckModalContract([] { return OpenListScreen(kListVolunteers); },
                                   {{c.name,
                                     Press(80, "key enter") + Press(160, "key enter") +
                                         Press(240, "key esc") + Press(320, "button left"),
                                     0,
                                     [&] {
                                         // The recruit joins the edited squad if it has room. A
                                         // full squad sends it to Squad(0), and the reserve editor
                                         // leaves it out of any squad.
                                         EXPECT_EQ(gameState.chrTable[40].node, c.expectedNode);
                                         // Back in the squad editor it came from.
                                         EXPECT_EQ(armyScreenState.subView, kSubViewSquadEditor);
                                     }}},
                                   [&] {
                                       // Each case re-flags unit 40 as a volunteer, so every run
                                       // has exactly one volunteer and ends at the empty-list
                                       // notice.
                                       CChr& v = Volunteer(40);
                                       (void)v;
                                       armyScreenState.subView = kSubViewSquadEditor;
                                       armyScreenState.panelTab = kPanelTabSquads;
                                       // A null editSquad selects the reserve's editor.
                                       editSquad = c.squadSlot < 0 ? nullptr : &Squad(c.squadSlot);
                                   });
    }
}

TEST_F(ListScreens, AnEmptyListShowsItsNoticeAndGoesBack) {
    struct Case {
        int turn;
        bool flagged;
    };
    // No volunteers exist here, so opening the list goes straight to the notice. The Enter at 80
    // dismisses it. Afterward kGameFlagListScreenSeen is set on turn 2 but not on turn 1, and
    // sound 19 must have played.
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.turn);
        uitest::CheckModalContract([] { return OpenListScreen(kListVolunteers); },
                                   {{"notice", Press(80, "key enter"), 0,
                                     [&] {
                                         EXPECT_EQ((gameState.flags & kGameFlagListScreenSeen) != 0,
                                                   c.flagged);
                                         EXPECT_EQ(armyScreenState.subView, kSubViewBaseMap);
                                         const std::vector<int>& s = uitest::Sounds();
                                         EXPECT_NE(std::find(s.begin(), s.end(), 19), s.end());
                                     }},
                                    {"closing at the notice", "@60 close\n", -1}},
                                   [&] {
                                       gameState.turnNumber = static_cast<uint32_t>(c.turn);
                                       // The seen flag and the list focus are cleared so each
                                       // turn's case starts the same way.
                                       gameState.flags &= ~kGameFlagListScreenSeen;
                                       armyScreenState.listFocus = 0;
                                   });
    }
}

TEST_F(ListScreens, ClosingShowsTheSquadsHintOnceTheSquadsFillUp) {
    struct Case {
        const char* name;
        int secondSquad, thirdSquad;
        bool alreadyShown;
        bool hint;
    };
    // The hint shows when the second squad has five members or the third squad has any. Four
    // members in the second squad are not enough. When the hint shows, it sets the flag, switches
    // to the squads tab and marks the campaign unsaved.
    const Case cases[] = {
        {"second squad of four", 4, 0, false, false},
        {"second squad full", 5, 0, false, true},
        {"a member in the third", 0, 1, false, true},
        {"shown before", 5, 0, true, false},
    };
    // next carries on across cases so each case's members use fresh slots, while ResetFormation
    // empties the squads beforehand.
    int next = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFormation();
        for (int i = 0; i < c.secondSquad; ++i)
            Member(next++, 1);
        for (int i = 0; i < c.thirdSquad; ++i)
            Member(next++, 2);
        uitest::CheckModalContract(
            [] { return CloseListScreen(kSubViewBaseMap); },
            {{c.name, Press(200, "key enter"), 0,
              [&] {
                  // The flag ends up set whether the hint shows now or was shown before. Only a
                  // hint shown now changes the tab and marks the campaign unsaved.
                  EXPECT_EQ((gameState.flags & kGameFlagFirstSquadFormed) != 0, c.hint || c.alreadyShown);
                  EXPECT_EQ(armyScreenState.panelTab, c.hint ? kPanelTabSquads : kPanelTabSoldiers);
                  EXPECT_EQ((campaignFlags & kCampaignUnsaved) != 0, c.hint);
              }}},
            [&] {
                campaignFlags = 0;
                armyScreenState.panelTab = kPanelTabSoldiers;
                if (c.alreadyShown)
                    gameState.flags |= kGameFlagFirstSquadFormed;
                else
                    gameState.flags &= ~kGameFlagFirstSquadFormed;
            });
    }
}

TEST_F(ListScreens, ClosingReturnsToTheViewItCameFrom) {
    for (int i = 0; i < 2; ++i)
        Member(10 + i, 0);
    // The flag is set as if the hint had already been shown, so these cases close with an empty
    // script.
    gameState.flags |= kGameFlagFirstSquadFormed;
    struct Case {
        const char* name;
        int previous;
        bool equipping;
        int subView;
    };
    // Where the screen lands depends on the previous view, except that a unit being equipped
    // always sends it back to the base map.
    const Case cases[] = {
        {"the base map", kSubViewBaseMap, false, kSubViewBaseMap},
        {"the squad editor", kSubViewSquadEditor, false, kSubViewSquadEditor},
        {"equipping always goes to the base map", kSubViewSquadEditor, true, kSubViewBaseMap},
        {"the status page, over the squad editor it came from", kSubViewStatusPage, false,
         kSubViewStatusPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uitest::CheckModalContract(
            [&] { return CloseListScreen(c.previous); },
            {{c.name, "", 0,
              [&] {
                  EXPECT_EQ(armyScreenState.subView, c.subView);
                  // Every close resets listKind, clears the focused item and turns off enhancement
                  // mode, whatever view comes next.
                  EXPECT_EQ(armyScreenState.listKind, 0);
                  EXPECT_EQ(armyScreenState.itemInFocus, nullptr);
                  EXPECT_EQ(armyScreenState.flags & kArmyEnhanceMode, 0u);
                  // Only the status page takes back the tab the list was opened from.
                  EXPECT_EQ(armyScreenState.panelTab,
                            c.subView == kSubViewStatusPage ? kPanelTabSquads : kPanelTabWeapons);
                  if (c.subView != kSubViewBaseMap) {
                      // Returning to a squad view refills the list from editSquad, which is
                      // Squad(0): units 10 and 11, plus an empty row at index 2.
                      EXPECT_EQ(Rows(), (std::vector<int>{10, 11}));
                      EXPECT_EQ(armyScreenState.extraRow, 2);
                  }
              }}},
            [&] {
                // The list was opened with the squads tab open.
                armyScreenState.returnTab = kPanelTabSquads;
                armyScreenState.panelTab = kPanelTabWeapons;
                armyScreenState.subView = kSubViewListScreen;
                armyScreenState.listKind = kListReserve;
                armyScreenState.flags = kArmyEnhanceMode;
                // Each field gets a non-default value here so the checks above can see the close
                // reset it.
                armyScreenState.itemInFocus = &gameState.itemTable[3];
                armyScreenState.unitEquipping = c.equipping ? &gameState.chrTable[10] : nullptr;
                editSquad = &Squad(0);
            });
    }
}

} // namespace

namespace {

struct ListScreenLoopKeys : ListScreens {
    // OpenWeaponList installs the base-menu input hook, so it is removed here before the base
    // teardown to keep it out of later tests.
    void TearDown() override {
        sceneRedrawHooks.baseMenuInputs = nullptr;
        ListScreens::TearDown();
    }
    // A weapon list for unit 10 with its weapon in focus.
    void OpenWeaponList(bool enhance) {
        CChr& u = MakeUnit(10);
        MakeItem(5, 1).owner = 10;
        u.weapon = 5;
        currentUnit = &u;
        ArmyScreenState& s = armyScreenState;
        s.itemInFocus = &gameState.itemTable[5];
        s.subView = kSubViewListScreen;
        s.listKind = kListWeapons;
        // Assigning the flags outright clears both check boxes, and only kArmyEnhanceMode is set
        // when enhancing.
        s.flags = enhance ? kArmyEnhanceMode : 0;
        sceneRedrawHooks.baseMenuInputs = CurrentBaseMenuInputs;
        SetBaseMenuStates();
    }
};

TEST_F(ListScreenLoopKeys, XTicksTheCheckBoxThatIsEnabled) {
    struct Case {
        const char* name;
        uint32_t turn;
        bool enhance;
        uint32_t ticked;
    };
    // On turn 20, X ticks the box the mode offers: Check2 when equipping and Check1 when
    // enhancing. On turn 3 neither box exists, so X ticks nothing.
    const Case cases[] = {
        {"late, equipping: the carry filter", 20, false, kArmyListCheck2},
        {"late, enhancing: the free-items filter", 20, true, kArmyListCheck1},
        {"early: neither box is there", 3, false, 0},
    };
    for (const Case& c : cases) {
        CScreenJob job;
        uitest::CheckModalContract([&] { return ListScreenLoop(ListScreenRowAction, job); },
                                   {{c.name, Press(60, "key x") + Press(120, "key esc"), 0,
                                     [&] {
                                         // Masking both boxes shows which one X ticked, if either.
                                         const uint32_t boxes = kArmyListCheck1 | kArmyListCheck2;
                                         EXPECT_EQ(armyScreenState.flags & boxes, c.ticked);
                                     }}},
                                   [&] {
                                       gameState.turnNumber = c.turn;
                                       OpenWeaponList(c.enhance);
                                   });
    }
}

TEST_F(ListScreenLoopKeys, GivingTheItemInFocusClosesTheListWithTheChange) {
    int kind = 0;
    // The first item kind of class 3 that weighs at most 10 is picked. The ASSERT stops the test
    // if none of kinds 1 to 187 qualifies.
    for (int k = 1; k <= 187 && !kind; ++k)
        if (GetItemKind(k).itemClass == 3 && GetItemKind(k).weight <= 10) kind = k;
    ASSERT_GT(kind, 0);
    CChr& u = MakeUnit(10);
    u.wp = 100;
    MakeItem(7, kind);
    SetRows({10});
    // The item-holders list has one row, for unit 10, and item 7 is in focus.
    armyScreenState.listKind = kListItemHolders;
    armyScreenState.itemInFocus = &gameState.itemTable[7];
    CScreenJob job;
    // A row without a unit does nothing.
    EXPECT_EQ(ListScreenRowAction(1, job), 0);
    EXPECT_EQ(campaignFlags, 0u);
    uitest::CheckModalContract([&] { return ListScreenRowAction(0, job); },
                               {{"confirmed", Press(80, "key enter"), 1, [&] {
                                     EXPECT_EQ(u.weapon, 7);
                                     EXPECT_EQ(gameState.itemTable[7].owner, 10);
                                     EXPECT_NE(campaignFlags & kCampaignUnsaved, 0u);
                                 }}});
}

} // namespace

namespace {

// The army reaching 22 units by a hire completes treasure mission 4 (against the local Steam
// stand-in, which stores it).
struct HireMission : ListScreens {
    void SetUp() override {
        ListScreens::SetUp();
        // ASSERT_NO_FATAL_FAILURE stops the test when the local Steam service fails to start.
        // TearDown stops the service before the base teardown.
        ASSERT_NO_FATAL_FAILURE(camptest::StartLocalSteam(folder->path()));
    }
    void TearDown() override {
        camptest::StopLocalSteam();
        ListScreens::TearDown();
    }
};

TEST_F(HireMission, TheTwentySecondUnitCompletesMissionFour) {
    // Two runs check the boundary. With 18 soldiers the army reaches 2 + 18 + 1 = 21 units and the
    // mission stays open. With 19 soldiers it reaches 22 and the mission completes.
    for (const int soldiers : {18, 19}) {
        SCOPED_TRACE(soldiers);
        // Heroes 1 and 2 and the soldiers; the hire adds one.
        for (int i = 0; i < 19; ++i) {
            // Slots 10 to 28 are soldiers up to the count. The rest get index 0, which also clears
            // slot 28 left over from the previous run.
            if (i < soldiers)
                MakeUnit(10 + i);
            else
                gameState.chrTable[10 + i].index = 0;
        }
        Volunteer(60);
        const std::string keys = Press(80, "key enter") + Press(160, "key enter") + Press(240, "key esc") +
                                 Press(320, "key enter") + Press(400, "key enter") + Press(480, "key enter");
        uitest::CheckModalContract([] { return OpenListScreen(kListVolunteers); },
                                   {{"hire", keys, 0, [&] {
                                         EXPECT_EQ(gameState.chrTable[60].flags & kChrVolunteer, 0u);
                                         EXPECT_EQ(armySummary.units, 2 + soldiers + 1);
                                         // The mission is done exactly when heroes, soldiers and
                                         // the hire reach 22: 18 + 3 = 21 fails and 19 + 3 = 22
                                         // passes.
                                         EXPECT_EQ(MissionDone(4), soldiers + 3 >= 22);
                                     }}});
    }
}

} // namespace
