// The squad editor: member columns, moves into and between squads, reordering with Ctrl and by
// dragging under input scripts, a pending move placed by the next pick, and the squads panel's
// clicks before and after the squads hint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "squad_fixture.h"
#include "army/unit_rules.h"
#include "engine/app/input.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/modal_contract.h"
#include "engine/ui/transitions.h"
#include "screens/army/list_screen.h"
#include "screens/army/squad_edit.h"
#include "screens/army/squad_rows.h"
#include "screens/army/status_rows.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/campaign_test_env.h"

namespace {

using armytest::At;
using armytest::Press;

// Every test starts with squad 0 holding units 10, 11 and 12 in that order, unit 30 made but in no
// squad, the first-squad flag set and the panel on the squads tab; Restore brings this back and is
// passed as the per-case reset step of CheckModalContract.
struct SquadEditor : armytest::SquadFixture {
    void SetUp() override {
        SquadFixture::SetUp();
        gameState.turnNumber = 3;
        // This flag is what the tests clear to get the panel's behaviour from before the squads
        // hint, and set again afterwards.
        gameState.flags |= kGameFlagFirstSquadFormed;
        armyScreenState.panelTab = kPanelTabSquads;
        // Squad 0: units 10, 11, 12; unit 30 in the reserve.
        for (int i = 0; i < 3; ++i)
            Member(10 + i, 0);
        MakeUnit(30);
    }
    // Squad 0 back as it was (10, 11, 12) and unit 30 in the reserve.
    void Restore() {
        // Each unit a test may have placed in a squad leaves its node first, including 20 to 24
        // that some tests put in squads 1 and 2; units with no node are skipped.
        for (int i : {10, 11, 12, 30, 20, 21, 22, 23, 24})
            if (gameState.chrTable[i].node) ChrLeaveNode(gameState.chrTable[i]);
        // Attaching in index order rebuilds the member order 10, 11, 12 that the reorder and drag
        // cases compare against.
        for (int i = 0; i < 3; ++i)
            AttachUnitToNode(Squad(0).index, &gameState.chrTable[10 + i]);
        // Clearing the flags drops kCampaignUnsaved, so each case's check of that flag sees only
        // what the case itself did.
        campaignFlags = 0;
        armyScreenState.unitToMove = nullptr;
        armyScreenState.subView = kSubViewBaseMap;
        armyScreenState.panelTab = kPanelTabSquads;
    }
};

// Traced on 522 + 70 k: 521 is just before column 0, 522 and 591 are its first and last x (unit
// 10), 592 opens column 1 (11), 662 is in column 2 (12), and 732 starts column 3, where squad 0
// has no member.
TEST_F(SquadEditor, MemberColumnsStartAt522AndAre70Wide) {
    struct Case {
        int x, expected; // -1 none
    };
    const Case cases[] = {{521, -1}, {522, 10}, {591, 10}, {592, 11},
                          {662, 12}, {732, -1}, {871, -1}, {872, -1}};
    for (const Case& c : cases) {
        const CChr* m = SquadMemberAt(&Squad(0), c.x);
        EXPECT_EQ(m ? m->index : -1, c.expected) << c.x;
    }
    // A null squad gives no member rather than failing.
    EXPECT_EQ(SquadMemberAt(nullptr, 600), nullptr);
}

TEST_F(SquadEditor, AssignedUnitsMoveWithALogLine) {
    for (int i = 0; i < 6; ++i)
        Member(20 + i, 1); // squad 1 holds as many as a squad can
    CChr& spare = gameState.chrTable[30];
    // Assigning a unit to a squad with room sets its node to the squad's index and writes a log
    // line naming the unit.
    AssignUnitToSquad(spare, &Squad(2));
    EXPECT_EQ(spare.node, Squad(2).index);
    EXPECT_NE(LogLine(1).find("Unit30"), std::string::npos);
    // A squad without room leaves the unit where it was.
    AssignUnitToSquad(spare, &Squad(1));
    EXPECT_EQ(spare.node, Squad(2).index);
    // The refused unit displaced no one: squad 1 still has its six.
    EXPECT_EQ(Members(Squad(1)).size(), 6u);
    // None: the reserve.
    AssignUnitToSquad(spare, nullptr);
    EXPECT_EQ(spare.node, 0);
    // Going to the reserve sets node 0 and leaves squad 2 empty again.
    EXPECT_EQ(Members(Squad(2)).size(), 0u);
}

TEST_F(SquadEditor, CtrlReordersWithinTheSquadOnly) {
    // The editor opens with the keyboard cursor on row 0.
    const std::string toRow0;
    struct Case {
        const char* name;
        std::string keys;
        std::vector<int> expected;
    };
    // Ctrl is held across the arrow presses; ctrl-up on the first member does not wrap, and in the
    // third case the three presses end with 11, 12, 10, so the member stops at the last place.
    const Case cases[] = {
        {"ctrl-down on the first member",
         "@120 key ctrl down\n" + Press(124, "key down") + "@130 key ctrl up\n",
         {11, 10, 12}},
        {"ctrl-up on the first member",
         "@120 key ctrl down\n" + Press(124, "key up") + "@130 key ctrl up\n",
         {10, 11, 12}},
        {"ctrl-down twice carries the member to the last place",
         "@120 key ctrl down\n" + Press(124, "key down") + Press(134, "key down") + Press(144, "key down") +
             "@150 key ctrl up\n",
         {11, 12, 10}},
    };
    for (const Case& c : cases) {
        uitest::CheckModalContract([&] { return SquadEditScreen(&Squad(0)); },
                                   {{c.name, toRow0 + c.keys + Press(200, "key esc"), 0,
                                     [&] {
                                         EXPECT_EQ(Members(Squad(0)), c.expected);
                                         // After Esc the editor has put the sub view back to the
                                         // base map and cleared the reorder flag, so a held ctrl
                                         // leaves no reorder mode behind.
                                         EXPECT_EQ(armyScreenState.subView, kSubViewBaseMap);
                                         EXPECT_EQ(armyScreenState.flags & kArmyCtrlReorder, 0u);
                                     }}},
                                   [&] { Restore(); });
    }
}

TEST_F(SquadEditor, DraggingAMemberOntoAnotherSwapsThem) {
    // Rows: 0 at y 103, 1 at 177, 2 at 251, the empty row at 325.
    auto drag = [](int fromY, std::initializer_list<int> path) {
        std::string s = At(100, "mouse 400 " + std::to_string(fromY)) + At(104, "button left down");
        int at = 108;
        for (int y : path) {
            s += At(at, "mouse 400 " + std::to_string(y));
            at += 4;
        }
        return s + At(at, "button left up") + Press(at + 40, "key esc");
    };
    struct Case {
        const char* name;
        std::string script;
        std::vector<int> expected;
    };
    // Each drag starts at y 140, inside row 0; a release at 290 falls in row 2 (251 up to 325),
    // swapping 10 and 12, while 350 lands on the empty row and 150 back in row 0 leave the order
    // unchanged.
    const Case cases[] = {
        {"onto the third member", drag(140, {180, 230, 290}), {12, 11, 10}},
        {"onto the empty row", drag(140, {200, 280, 350}), {10, 11, 12}},
        {"back onto itself", drag(140, {200, 240, 150}), {10, 11, 12}},
    };
    for (const Case& c : cases) {
        uitest::CheckModalContract([&] { return SquadEditScreen(&Squad(0)); },
                                   {{c.name, c.script, 0, [&] { EXPECT_EQ(Members(Squad(0)), c.expected); }}},
                                   [&] { Restore(); });
    }
}

// SquadEditRowAction is called with no editor running, so the reset step sets up the editor's
// state by hand and stores the pending unit; an empty script means the call must end without
// input.
TEST_F(SquadEditor, APendingMoveIsPlacedByTheNextPick) {
    CScreenJob job;
    struct Case {
        const char* name;
        int moving;
        int row;
        std::vector<int> squad0;
        int movingNode; // slot of its squad, -1 the reserve
        int logLines;
    };
    const Case cases[] = {
        {"the unit itself: nothing", 11, 1, {10, 11, 12}, 0, 0},
        {"a reserve soldier onto a member swaps them", 30, 0, {30, 11, 12}, 0, 2},
        {"a member of another squad through the empty row", 40, 3, {10, 11, 12, 40}, 0, 1},
    };
    for (const Case& c : cases) {
        uitest::CheckModalContract([&] { return SquadEditRowAction(c.row, job); },
                                   {{c.name, "", 0,
                                     [&] {
                                         EXPECT_EQ(Members(Squad(0)), c.squad0);
                                         EXPECT_EQ(gameState.chrTable[c.moving].node, Squad(0).index);
                                         // The pending move is cleared only in the cases that
                                         // moved something and wrote log lines; picking the unit
                                         // itself keeps it pending.
                                         EXPECT_EQ(armyScreenState.unitToMove,
                                                   c.logLines ? nullptr : &gameState.chrTable[c.moving]);
                                         // The log is cleared before each case, so the ring cursor
                                         // equals the number of lines the pick wrote: two for the
                                         // swap, one for the join.
                                         EXPECT_EQ(battleLog.ringCursor, c.logLines);
                                         if (c.logLines == 0) {
                                             const std::vector<int>& s = uitest::Sounds();
                                             // A pick that changes nothing must still be answered
                                             // with sound 18 or sound 1.
                                             EXPECT_TRUE(std::find(s.begin(), s.end(), 18) != s.end() ||
                                                         std::find(s.begin(), s.end(), 1) != s.end());
                                         }
                                         // Only an actual move marks the campaign unsaved.
                                         EXPECT_EQ((campaignFlags & kCampaignUnsaved) != 0, c.logLines != 0);
                                     }}},
                                   [&] {
                                       Restore();
                                       // Restore does not touch unit 40, so it is made on first
                                       // use and, after the third case moved it into squad 0, put
                                       // back in squad 1, keeping each run a move from another
                                       // squad.
                                       if (gameState.chrTable[40].index == 0) Member(40, 1);
                                       if (gameState.chrTable[40].node != Squad(1).index) {
                                           ChrLeaveNode(gameState.chrTable[40]);
                                           AttachUnitToNode(Squad(1).index, &gameState.chrTable[40]);
                                       }
                                       battleLog.Clear();
                                       // These three steps give SquadEditRowAction the squad, sub
                                       // view and filled list that SquadEditScreen would have.
                                       editSquad = &Squad(0);
                                       armyScreenState.subView = kSubViewSquadEditor;
                                       FillSquadEditList(editSquad, true);
                                       armyScreenState.unitToMove = &gameState.chrTable[c.moving];
                                   });
    }
}

TEST_F(SquadEditor, TheSquadsPanelBeforeAndAfterTheHint) {
    FillArmyList(); // rows 0-3 the squads, row 4 the reserve
    ASSERT_EQ(armyScreenState.reserveRow, 4);
    // Before the hint only the first two rows open: the third tells text 640.
    gameState.flags &= ~kGameFlagFirstSquadFormed;
    uitest::CheckModalContract([] { return SquadMemberMenu(2); },
                               {{"row 2 before the hint", Press(120, "key enter"), 0, [&] {
                                     EXPECT_EQ(editSquad, nullptr);
                                     EXPECT_EQ(armyScreenState.subView, kSubViewBaseMap);
                                 }}});
    gameState.flags |= kGameFlagFirstSquadFormed;
    // A move onto the reserve row takes the unit out of its squad.
    armyScreenState.unitToMove = &gameState.chrTable[11];
    // Row 4 is the reserve row, so the pending unit 11 leaves squad 0 and the pending move ends.
    EXPECT_EQ(SquadMemberMenu(4), 0);
    EXPECT_EQ(gameState.chrTable[11].node, 0);
    EXPECT_EQ(armyScreenState.unitToMove, nullptr);
    EXPECT_NE(campaignFlags & kCampaignUnsaved, 0u);
    // A move onto a squad with room, away from its members' columns, joins it.
    inputState.pointerX = 300;
    armyScreenState.unitToMove = &gameState.chrTable[30];
    EXPECT_EQ(SquadMemberMenu(1), 0);
    EXPECT_EQ(gameState.chrTable[30].node, Squad(1).index);
    // A full squad opens its editor instead; Esc comes back to the panel.
    for (int i = 0; i < 5; ++i)
        Member(20 + i, 2);
    uitest::CheckModalContract([] { return SquadMemberMenu(2); },
                               {{"full squad opens", Press(160, "key esc"), 0,
                                 [&] {
                                     EXPECT_EQ(editSquad, &Squad(2));
                                     EXPECT_EQ(armyScreenState.subView, kSubViewBaseMap);
                                     // Unit 12 is still in squad 0: opening the full squad's
                                     // editor and leaving with Esc did not place the pending move.
                                     EXPECT_EQ(gameState.chrTable[12].node, Squad(0).index);
                                 }}},
                               [&] {
                                   inputState.pointerX = 300;
                                   armyScreenState.unitToMove = &gameState.chrTable[12];
                               });
}

} // namespace

namespace {

TEST_F(SquadEditor, TheMemberUnderThePointerIsMarkedOnTheSquadsPanel) {
    FillArmyList(); // rows 0-3 the squads, row 4 the reserve
    const SurfaceView view = picture.View();
    const int top = kArmyListY; // row 0
    struct Case {
        int pointerX;
        int markedColumn; // -1 none
    };
    // The pointer cases follow the member columns measured above: 530, 600 and 700 fall in columns
    // 0, 1 and 2, while 500 and 740 lie outside all three.
    const Case cases[] = {{500, -1}, {530, 0}, {600, 1}, {700, 2}, {740, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointerX);
        Clear();
        inputState.pointerX = c.pointerX;
        // top + 30 keeps the pointer inside row 0, whose member outlines are sampled at top + 33.
        inputState.pointerY = top + 30;
        DrawSquadListPanel(view, 0);
        for (int column = 0; column < 3; ++column) {
            const bool outlined =
                picture.At(kMemberColumnX + kMemberColumnWidth * column, top + 33) == 0x7fc3;
            EXPECT_EQ(outlined, column == c.markedColumn) << column;
        }
    }
}

} // namespace

namespace {

// The soldier's command menu of the squads screens, chosen by clicks on its entries (status,
// move, leave the squad, dismiss, from the top at x 540, y 175 + 58 k). The squad editor of
// squad 0 (10, 11, 12) is where it opens; its list stands on another row set beforehand, so a
// reopened editor shows.
TEST_F(SquadEditor, SoldierActionMenuRunsEachEntry) {
    // entry(k) clicks at x 540, y 175 + 58 k, so entry 3 (dismiss) is at y 349.
    auto entry = [](int k, int at = 5) { return scriptlines::Click(at, 540, 175 + 58 * k, 1, 3); };
    // kSquad0 stands for Squad(0)'s index, kReserve is node 0 itself, and kGone means the unit was
    // released.
    enum { kSquad0 = -1, kReserve = 0, kGone = -2 };
    struct Case {
        const char* name;
        int unit;
        bool quiet;
        bool hintSeen;
        int pending; // a unit to move already pending, 0 none
        std::string script;
        int expected;
        int nodeAfter; // kSquad0, kReserve or kGone
        int movingAfter;
        // {10, 12} or {10, 11}: the editor reopened; {30}: left alone; empty: the status page was
        // shown (and refilled the panel it came from)
        std::vector<int> rowsAfter;
        bool unsaved;
    };
    // alone is the row set the reset step leaves in place; the empty status list marks the cases
    // that showed the status page.
    const std::vector<int> alone{30}, status;
    const Case cases[] = {
        {"status, then back", 10, false, true, 0, entry(0) + Press(220, "key esc"), 0, kSquad0, 0, status,
         false},
        {"status of a reserve soldier with a move pending", 30, true, true, 11,
         entry(0) + Press(220, "key esc"), 1, kReserve, 11, status, false},
        {"status of a member with a move pending", 10, true, true, 11, entry(0) + Press(220, "key esc"), 0,
         kSquad0, 11, status, false},
        {"move", 10, false, true, 0, entry(1), 1, kSquad0, 10, alone, false},
        {"leave the squad", 11, false, true, 0, entry(2), 0, kReserve, 0, {10, 12}, true},
        {"leave the squad, quiet", 11, true, true, 0, entry(2), 0, kReserve, 0, alone, true},
        {"leaving needs a squad", 30, false, true, 0, entry(2) + Press(60, "key esc"), 0, kReserve, 0, alone,
         false},
        {"leaving needs the squads hint", 11, false, false, 0, entry(2) + Press(60, "key esc"), 0, kSquad0, 0,
         alone, false},
        {"dismiss", 12, false, true, 0, entry(3) + Press(80, "key enter"), 0, kGone, 0, {10, 11}, true},
        {"dismiss, quiet", 12, true, true, 0, entry(3) + Press(80, "key enter"), 0, kGone, 0, alone, true},
        {"dismiss declined", 12, false, true, 0, entry(3) + Press(80, "key esc"), 0, kSquad0, 0, alone,
         false},
        {"Esc cancels", 10, false, true, 0, Press(10, "key esc"), 0, kSquad0, 0, alone, false},
        {"the window closes", 10, false, true, 0, At(10, "close"), -1, kSquad0, 0, alone, false},
    };
    for (const Case& c : cases) {
        CChr& unit = gameState.chrTable[c.unit];
        uitest::CheckModalContract(
            [&] { return ShowSoldierActionMenu(unit, 0, c.quiet); },
            {{c.name, c.script, c.expected,
              [&] {
                  // Only kSquad0 maps to a real squad index; the reserve and any other code check
                  // against node 0.
                  const int node = c.nodeAfter == kSquad0 ? Squad(0).index : 0;
                  if (c.nodeAfter == kGone) {
                      // A dismissed unit's slot has type 0, while every unit kept keeps type 3.
                      EXPECT_EQ(gameState.chrTable[c.unit].type, 0) << "released";
                  } else {
                      EXPECT_EQ(unit.type, 3);
                      EXPECT_EQ(unit.node, node);
                  }
                  EXPECT_EQ(armyScreenState.unitToMove,
                            c.movingAfter ? &gameState.chrTable[c.movingAfter] : nullptr);
                  // The reset step clears currentUnit, so it points at the unit only when the
                  // status page was opened for it.
                  EXPECT_EQ(currentUnit == &unit, c.rowsAfter.empty()) << "the status page";
                  if (!c.rowsAfter.empty()) {
                      EXPECT_EQ(Rows(), c.rowsAfter);
                  }
                  EXPECT_EQ((campaignFlags & kCampaignUnsaved) != 0, c.unsaved);
                  // Leaving is offered only to a squad member once the squads hint was seen.
                  const bool canLeave = c.unit != 30 && c.hintSeen;
                  EXPECT_EQ(choiceDialogState.entries[2].state == kButtonDisabled, !canLeave);
                  const std::vector<int>& s = uitest::Sounds();
                  ASSERT_FALSE(s.empty());
                  // The menu's first sound, 21, is played only when it is not quiet.
                  EXPECT_EQ(s.front() == 21, !c.quiet) << "the menu's opening sound";
              }}},
            [&] {
                // Dismissal cases release unit 12, so it is made again before Restore reattaches
                // 10 to 12 to squad 0.
                if (gameState.chrTable[12].type == 0) MakeUnit(12); // dismissed by an earlier row
                Restore();
                if (c.hintSeen)
                    gameState.flags |= kGameFlagFirstSquadFormed;
                else
                    gameState.flags &= ~kGameFlagFirstSquadFormed;
                editSquad = &Squad(0);
                SetRows({30});
                currentUnit = nullptr;
                // A pending move set here is checked afterwards through movingAfter to see whether
                // the entry kept or cleared it.
                armyScreenState.unitToMove = c.pending ? &gameState.chrTable[c.pending] : nullptr;
            });
    }
}

} // namespace
