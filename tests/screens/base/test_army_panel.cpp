// The army list panel: the turn's unit cap, the rows of each panel tab and their orders under
// every key, the force ranking, the item values and the duplicate unique items.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "army/field/battle.h"
#include "army/new_game.h"
#include "army/rules_fixture.h"
#include "engine/app/input.h"
#include "engine/app/game_loop.h"
#include "engine/app/runtime.h"
#include "engine/app/system_data.h"
#include "engine/platform/headless.h"
#include "engine/ui/modal_contract.h"
#include "engine/ui/list_view.h"
#include "screens/army/squad_fixture.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/campaign_test_env.h"
#include "screens/scene_redraw.h"

namespace {

class ArmyPanelTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        ASSERT_EQ(battleObject.armyList.Alloc(CBattle::kArmyListCapacity), 0);
        ClearArmyScreenState();
        gameState.turnNumber = 1;
        armySizeLimit = 47;
        inputState = InputState{};
    }
    void TearDown() override {
        battleObject.armyList.Free();
        RulesTest::TearDown();
    }

    // A soldier with a cached force and a job.
    static CChr& Soldier(int slot, int type, int cachedForce) {
        CChr& c = MakeUnit(slot, type);
        c.cachedForce = static_cast<uint16_t>(cachedForce);
        return c;
    }

    // An item in a slot of its own choosing, with a name and experience.
    static CItem& Item(int slot, int kind, const char* name, int exp = 0, int owner = 0) {
        CItem& it = gameState.itemTable[slot];
        std::memset(&it, 0, sizeof it);
        it.kind = static_cast<uint16_t>(kind);
        it.flags = kItemInUse;
        it.exp = static_cast<uint16_t>(exp);
        it.owner = static_cast<uint16_t>(owner);
        std::strncpy(it.name, name, sizeof it.name - 1);
        const ItemKindRow& row = GetItemKind(kind);
        it.atk = row.atk;
        it.hit = row.hit;
        it.def = row.def;
        it.eva = row.eva;
        it.fourth = row.fourth;
        return it;
    }

    static std::vector<int> Rows() {
        std::vector<int> rows;
        for (int i = 0; i < ArmyListRows(); ++i)
            rows.push_back(static_cast<int>(battleObject.armyList[i].item));
        return rows;
    }

    static std::vector<int> Open(int tab, int key) {
        gameState.listSort[tab - kPanelTabSoldiers] = static_cast<uint16_t>(key);
        armyScreenState.panelTab = static_cast<int8_t>(tab);
        FillArmyList();
        return Rows();
    }
};

TEST_F(ArmyPanelTest, UnitCapFollowsSealsScoreAndArmy) {
    const struct {
        const char* name;
        int seals, highScore;
        bool scoreAttackBit;
        int units, expected;
    } kCases[] = {
        {"nothing", 0, 0, false, 0, 45},
        {"five seals in the low nibble", 0x55, 0, false, 0, 70},
        {"fifteen seals held to 100", 15, 0, false, 0, 100},
        {"a high score", 0, 10, false, 0, 50},
        {"a high score and the score-attack bit", 0, 10, true, 0, 55},
        {"the score-attack bit alone counts nothing", 0, 0, true, 0, 45},
        {"an army above the cap raises it", 1, 0, false, 62, 62},
        {"an army above 100 is still held to 100", 0, 0, false, 120, 100},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        gameState.sealCount = static_cast<uint8_t>(c.seals);
        gameState.highScore = static_cast<uint32_t>(c.highScore);
        gameState.stageProgress[kScoreAttackStage].flags = c.scoreAttackBit ? 2 : 0;
        armySummary.units = static_cast<int16_t>(c.units);
        EXPECT_EQ(ComputeUnitCap(), c.expected);
    }
}

TEST_F(ArmyPanelTest, SoldierRowsAndTheRecruitingRowByKey) {
    // Heroes, three soldiers of different jobs and forces, a volunteer, an enemy, and a soldier
    // in the last player slot.
    Soldier(1, 1, 500);
    Soldier(2, 2, 400);
    Soldier(3, 3, 100);
    Soldier(4, 5, 300);
    Soldier(5, 4, 200);
    Soldier(6, 3, 50).flags |= kChrVolunteer;
    Soldier(110, 3, 999);
    gameState.chrTable[110].flags |= kChrEnemy;
    Soldier(109, 3, 250);

    // Turn 1: no recruiting row; the place order keeps heroes first and the rest by slot.
    EXPECT_EQ(Open(kPanelTabSoldiers, 0), (std::vector<int>{1, 2, 3, 4, 5, 109}));
    EXPECT_EQ(armyScreenState.extraRow, -1);

    gameState.turnNumber = 2;
    const struct {
        int key;
        std::vector<int> order;
    } kOrders[] = {
        {0, {0, 1, 2, 3, 4, 5, 109}},
        {1, {0, 1, 2, 4, 109, 5, 3}}, // cached force first
        {3, {0, 1, 2, 109, 3, 5, 4}}, // job (lower first), then cached force
    };
    for (const auto& o : kOrders) {
        SCOPED_TRACE(o.key);
        EXPECT_EQ(Open(kPanelTabSoldiers, o.key), o.order);
        EXPECT_EQ(armyScreenState.extraRow, 0) << "the recruiting row is always first";
        EXPECT_EQ(gameState.listSort[0], o.key);
    }

    // With the rows at the army size limit there is no recruiting row.
    armySizeLimit = 6;
    EXPECT_EQ(Open(kPanelTabSoldiers, 1), (std::vector<int>{1, 2, 4, 109, 5, 3}));
    EXPECT_EQ(armyScreenState.extraRow, -1);
}

TEST_F(ArmyPanelTest, SoldierTiesComeOutByDescendingSlot) {
    Soldier(3, 3, 100);
    Soldier(4, 3, 100);
    Soldier(5, 3, 100);
    EXPECT_EQ(Open(kPanelTabSoldiers, 3), (std::vector<int>{5, 4, 3}));
}

TEST_F(ArmyPanelTest, WeaponOrdersAndWhatTheItemListsLeaveOut) {
    Soldier(3, 3, 10);
    Soldier(7, 3, 10).flags |= kChrVolunteer;
    Item(1, 1, "Charlie");           // Silver Lance, no owner
    Item(2, 3, "Alpha", 0, 3);       // Dragon Slayer, stronger, owned
    Item(3, 1, "Bravo");             // the same as slot 1: a tie
    Item(4, 1, "Volunteer's", 0, 7); // owned by a volunteer: left out
    Item(750, 3, "Far slot");        // above 700: left out
    Item(5, 138, "Crystal");         // a magic weapon: tab 7 only

    const struct {
        int key;
        std::vector<int> order;
    } kOrders[] = {
        {0, {2, 3, 1}}, // force, ties by descending slot
        {1, {3, 1, 2}}, // unowned first
        {5, {2, 3, 1}}, // names: Alpha, Bravo, Charlie
    };
    for (const auto& o : kOrders) {
        SCOPED_TRACE(o.key);
        EXPECT_EQ(Open(kPanelTabWeapons, o.key), o.order);
    }
    EXPECT_EQ(Open(kPanelTabMagic, 0), (std::vector<int>{5}));
}

TEST_F(ArmyPanelTest, VelisAddsForceAndFullUpgradesSortLast) {
    Item(1, 1, "Plain");
    Item(2, 1, "Velis").ability = 44;
    EXPECT_EQ(Open(kPanelTabWeapons, 0), (std::vector<int>{2, 1}));

    // Key 4: an item still below its kind's maximum upgrade counts its experience + 5000, so a
    // stronger item at its maximum sorts below it.
    gameState.itemTable[1].flags = gameState.itemTable[2].flags = 0;
    Item(3, 3, "Full").upgrade = GetItemKind(3).maxAbilityLevel;
    Item(4, 1, "Growing", 10);
    ASSERT_GT(GetItemForce(3, true, false), GetItemForce(4, true, false));
    EXPECT_EQ(Open(kPanelTabWeapons, 4), (std::vector<int>{4, 3}));
    EXPECT_EQ(Open(kPanelTabWeapons, 0), (std::vector<int>{3, 4}));
}

TEST_F(ArmyPanelTest, RankingPutsTiesInDescendingSlotOrder) {
    Soldier(3, 3, 0);
    Soldier(4, 3, 0);
    Soldier(5, 3, 0);
    gameState.chrTable[5].atk = 40; // the strongest
    BuildSoldierRanking();
    EXPECT_EQ(gameState.chrTable[5].forceRank, 1);
    EXPECT_EQ(gameState.chrTable[4].forceRank, 2);
    EXPECT_EQ(gameState.chrTable[3].forceRank, 3);
}

TEST_F(ArmyPanelTest, ItemValuesAndNameKeys) {
    Item(1, 4, "Unique", 250);
    EXPECT_EQ(GetItemSortValue(1), 255 * 10000 + 250);
    EXPECT_EQ(GetItemSortValue(0), 0);
    EXPECT_EQ(GetItemSortValue(2), 0) << "a free slot";
    EXPECT_EQ(GetItemNameSortKey(0), 1);
    EXPECT_EQ(GetItemNameSortKey(188), 1);
    int32_t sum = 1 + 'S';
    for (const char* p = "Silver Lance"; *p; ++p)
        sum += *p;
    EXPECT_EQ(GetItemNameSortKey(1), sum);
}

TEST_F(ArmyPanelTest, OnlyTheBestUniqueItemKeepsItsKind) {
    Item(5, 4, "First", 100);
    Item(9, 4, "Equal later", 100);
    Item(12, 15, "Better first", 900);
    Item(20, 15, "Worse later", 100);
    EXPECT_TRUE(RevertDuplicateUniqueItems());
    EXPECT_NE(gameState.itemTable[5].kind, 4) << "on a tie the earlier item is turned back";
    EXPECT_EQ(gameState.itemTable[9].kind, 4);
    EXPECT_EQ(gameState.itemTable[12].kind, 15);
    EXPECT_NE(gameState.itemTable[20].kind, 15);
    EXPECT_FALSE(RevertDuplicateUniqueItems()) << "nothing left to turn back";
}

TEST_F(ArmyPanelTest, TheTurnsEntryWorkRefreshesVolunteersUnlessResuming) {
    ASSERT_NE(ResetFormation(), 0);
    Soldier(1, 1, 0);
    Soldier(2, 2, 0);
    gameState.turnNumber = 2;
    gameState.sealCount = 1;
    PrepareBaseTurn(1);
    EXPECT_EQ(CountVolunteers(), 0) << "a resumed base phase leaves the volunteers alone";
    EXPECT_EQ(unitCap, 50);
    EXPECT_EQ(armySizeLimit, 52);

    PrepareBaseTurn(0);
    EXPECT_EQ(CountVolunteers(), 3) << "turn 2 with none: the three starting volunteers";
    EXPECT_EQ(volunteerCount, 3);
    EXPECT_TRUE(campaignFlags & kCampaignUnsaved);
    EXPECT_EQ(gameState.chrTable[1].forceRank + gameState.chrTable[2].forceRank, 3)
        << "the ranking is rebuilt";

    gameState.turnNumber = 3;
    PrepareBaseTurn(0);
    EXPECT_EQ(CountVolunteers(), 5) << "a new turn takes two more in";
}

TEST_F(ArmyPanelTest, CursorFramesCountAndWrap) {
    armyScreenState.cursorFrameA = 13;
    armyScreenState.cursorFrameB = 15;
    frameCounter = 1; // odd: B counts up and wraps after its maximum
    StepCursorAnimation(13, 15);
    EXPECT_EQ(armyScreenState.cursorFrameA, 0);
    EXPECT_EQ(armyScreenState.cursorFrameB, 0);
    frameCounter = 2; // even: B stays
    StepCursorAnimation(13, 15);
    EXPECT_EQ(armyScreenState.cursorFrameA, 1);
    EXPECT_EQ(armyScreenState.cursorFrameB, 0);
    armyScreenState.cursorFrameB = 20; // even, above the maximum: wraps
    StepCursorAnimation(13, 15);
    EXPECT_EQ(armyScreenState.cursorFrameB, 0);
}

} // namespace

namespace {

TEST(BasePhaseKeys, LeftColumnCursorSteps) {
    for (int i = 0; i < kBaseButtonCount; ++i)
        baseButtons[i].state = kButtonNormal;
    baseButtons[8].state = kButtonDisabled; // the close button, with nothing pending
    const struct {
        int tab;
        bool up, down;
        int expected;
    } kCases[] = {
        {-1, true, false, 3}, {-1, false, true, 4}, {4, true, false, 3}, {7, false, true, 9},
        {9, false, true, 3},  {3, true, false, 9},  {5, true, true, 5},  {6, false, false, 6},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(StepPanelCursor(c.tab, c.up, c.down), c.expected) << c.tab << " " << c.up << c.down;
    baseButtons[8].state = kButtonNormal;
    EXPECT_EQ(StepPanelCursor(7, false, true), 8);
}

TEST(BasePhaseKeys, KeysGiveCommands) {
    ClearArmyScreenState();
    baseButtons[2].state = kButtonDisabled;
    const struct {
        uint32_t pressed;
        int panelTab, expected;
    } kCases[] = {
        {kInTab, -1, 0},       {kInEsc, -1, 1},        {kInD, -1, 3}, {kInZ, 4, -1},
        {kInRightClick, 9, 4}, {kInRightClick, 4, -1}, {0, -1, -1},
    };
    for (const auto& c : kCases) {
        inputState.pressedInput = c.pressed;
        armyScreenState.panelTab = static_cast<int8_t>(c.panelTab);
        EXPECT_EQ(BaseKeyCommand(), c.expected) << c.pressed;
    }
    baseButtons[2].state = kButtonNormal;
    inputState.pressedInput = kInZ;
    EXPECT_EQ(BaseKeyCommand(), 2) << "Z works once its button is enabled";
    inputState.pressedInput = 0;
}

} // namespace

namespace {

// Pointer clicks on the rows of the army list: the squads panel's five rows (the fifth the
// reserve, soldiers in no squad), the soldier list with its recruiting row, a move dropped on the
// reserve row, and a half-visible row that only scrolls.
struct ArmyListClicks : armytest::SquadFixture {
    void SetUp() override {
        SquadFixture::SetUp();
        gameState.turnNumber = 3;
        gameState.flags |= kGameFlagFirstSquadFormed;
        for (int i = 0; i < 3; ++i)
            Member(10 + i, 0);
        // Room for the frames a click runs.
        std::string error;
        ASSERT_EQ(HeadlessLoadScript("@3000 key f12 up\n", &error), 0) << error;
    }
    static void Open(int tab) {
        armyScreenState.panelTab = static_cast<int8_t>(tab);
        FillArmyList();
    }
    // A press on (x, y) and its release on the next frame: the row the list reports.
    static int ClickRow(int x, int y) {
        CButtonSet idle;
        inputState.pointerX = x;
        inputState.pointerY = y;
        inputState.heldInput = inputState.pressedInput = kInClick;
        EXPECT_EQ(HitTestArmyList(idle), -1) << "a press alone chooses nothing";
        inputState.heldInput = inputState.pressedInput = 0;
        return HitTestArmyList(idle);
    }
};

TEST_F(ArmyListClicks, EveryRowOfTheListAnswersAPointerClick) {
    const int top = kArmyListY;
    const struct {
        const char* name;
        int tab, x, y, expected;
    } kCases[] = {
        {"a squad", kPanelTabSquads, 400, top + kArmyRowHeight + 30, 1},
        {"the reserve row", kPanelTabSquads, 400, top + 4 * kArmyRowHeight + 30, 4},
        {"below the reserve row", kPanelTabSquads, 400, top + 5 * kArmyRowHeight + 10, -1},
        {"left of the list", kPanelTabSquads, 200, top + 30, -1},
        {"the recruiting row", kPanelTabSoldiers, 400, top + 30, 0},
        {"the last soldier", kPanelTabSoldiers, 400, top + 3 * kArmyRowHeight + 30, 3},
        {"below the last soldier", kPanelTabSoldiers, 400, top + 4 * kArmyRowHeight + 30, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Open(c.tab);
        EXPECT_EQ(ClickRow(c.x, c.y), c.expected);
    }
}

// The recruiting row is added last but sorts first: the row a click on it opens the volunteers
// from is the one the sort put it on, under every soldier key.
TEST_F(ArmyListClicks, TheRecruitingRowIsKnownWhereTheSortPutsIt) {
    for (int key = 0; key <= 4; ++key) {
        SCOPED_TRACE(key);
        gameState.listSort[kPanelTabSoldiers - kPanelTabSoldiers] = static_cast<uint16_t>(key);
        Open(kPanelTabSoldiers);
        ASSERT_EQ(ArmyListRows(), 4);
        ASSERT_GE(armyScreenState.extraRow, 0);
        EXPECT_EQ(battleObject.armyList[armyScreenState.extraRow].item, 0);
    }
}

TEST_F(ArmyListClicks, AMoveClickedOntoTheReserveRowLeavesTheSquad) {
    Open(kPanelTabSquads);
    armyScreenState.unitToMove = &gameState.chrTable[11];
    const int row = ClickRow(400, kArmyListY + 4 * kArmyRowHeight + 30);
    ASSERT_EQ(row, armyScreenState.reserveRow);
    EXPECT_EQ(ClickArmyList(row), 0);
    EXPECT_EQ(gameState.chrTable[11].node, 0);
    EXPECT_EQ(Members(Squad(0)), (std::vector<int>{10, 12}));
    EXPECT_EQ(armyScreenState.unitToMove, nullptr);
}

TEST_F(ArmyListClicks, TheFirstClickOnAHalfVisibleRowOnlyScrolls) {
    for (int slot = 1; slot <= 6; ++slot)
        MakeItem(slot, 1);
    Open(kPanelTabWeapons);
    ASSERT_EQ(listView.rowHeight, kArmyItemRowHeight);
    // Row 4 runs past the list's bottom edge.
    const int row = ClickRow(400, kArmyListY + 4 * kArmyItemRowHeight + 20);
    ASSERT_EQ(row, 4);
    uitest::Sounds().clear();
    // The item menu would wait for input that never comes and end with the window closing.
    EXPECT_EQ(ClickArmyList(row), 0);
    EXPECT_EQ(uitest::Sounds(), std::vector<int>{2});
    EXPECT_EQ(listView.scroll, 5 * kArmyItemRowHeight - kArmyListHeight);
}

} // namespace

namespace {

// The weapons list explains itself once, the first time it opens from turn 3, and leaves the
// open panel as every tab leaves it.
struct WeaponsHint : armytest::SquadFixture {
    int32_t (*keptSceneMode)() = nullptr;
    void SetUp() override {
        SquadFixture::SetUp();
        keptSceneMode = gameLoopHooks.sceneMode;
        gameLoopHooks.sceneMode = [] { return int32_t(gameState.sceneMode); };
        gameState.sceneMode = kSceneBasePhase;
        ASSERT_EQ(LoadBaseMapData(), 0);
        ASSERT_NE(workSurface.pixels, nullptr);
        ASSERT_NE(savedScreen.pixels, nullptr);
        MakeItem(1, 1); // the example row's weapon
        messageTraceHook = camptest::TraceShown;
    }
    void TearDown() override {
        messageTraceHook = nullptr;
        gameLoopHooks.sceneMode = keptSceneMode;
        SquadFixture::TearDown();
    }
    static int OpenWeapons() { return SwitchArmyTab(kPanelTabWeapons, 1); }
    static std::vector<uint16_t> Hud() {
        return std::vector<uint16_t>(workSurface.pixels, workSurface.pixels + size_t(960) * 540);
    }
};

TEST_F(WeaponsHint, ShownOnceFromTurnThree) {
    const struct {
        const char* name;
        uint32_t turn, flags;
        std::vector<std::string> shown;
    } kCases[] = {
        {"turn 2", 2, 0, {}},
        {"turn 3, the first time", 3, 0, {"m659"}},
        {"turn 3, seen before", 3, kGameFlagWeaponsHint, {}},
    };
    for (const auto& c : kCases) {
        uitest::CheckModalContract(OpenWeapons,
                                   {{c.name, armytest::Press(60, "key enter"), 0,
                                     [&] {
                                         EXPECT_EQ(camptest::Shown(), c.shown);
                                         EXPECT_EQ((gameState.flags & kGameFlagWeaponsHint) != 0,
                                                   c.turn >= 3);
                                         EXPECT_EQ(armyScreenState.panelTab, kPanelTabWeapons);
                                     }}},
                                   [&] {
                                       gameState.turnNumber = c.turn;
                                       gameState.flags = (gameState.flags & ~kGameFlagWeaponsHint) | c.flags;
                                       armyScreenState.panelTab = kPanelTabSoldiers;
                                       camptest::Shown().clear();
                                   });
    }
}

TEST_F(WeaponsHint, ThePanelKeepsItsFrameAfterTheHint) {
    gameState.turnNumber = 3;
    uitest::CheckModalContract(OpenWeapons, {{"hint", armytest::Press(60, "key enter"), 0}});
    ASSERT_EQ(camptest::Shown(), std::vector<std::string>{"m659"});
    const std::vector<uint16_t> afterHint = Hud();
    // The HUD of the open panel, as a tab's dissolve ends with it.
    RefreshBasePhaseHud(workSurface, 1);
    const std::vector<uint16_t> framed = Hud();
    EXPECT_TRUE(afterHint == framed) << "the open panel's frame is in the kept HUD";
    // The frame is there to miss: the HUD of a panel still to open has none.
    armyScreenState.panelStep = 0;
    RefreshBasePhaseHud(workSurface, 0);
    EXPECT_FALSE(Hud() == framed);
}

} // namespace
