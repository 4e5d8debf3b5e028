/*
 * Tests for squad deployment, formations, field decisions by units and the bookkeeping at an
 * area's end, all on top of the FieldTest fixture. DeployTest builds each squad as a squad-level
 * node with units attached and deploys it onto field cells. Tests that run the field call
 * BuildBattleOrder once, then bump fieldTickCount before every StepBattleUnits call. Tests that
 * use the route worker call Init and FillPassability on routeSearch before any request is made.
 */
#include <gtest/gtest.h>

#include "army/field/combat.h"
#include "army/field/deployment.h"
#include "army/field/field_objects.h"
#include "army/field/field_tick.h"
#include "army/field/unit_ai.h"
#include "field_fixture.h"

namespace {

class DeployTest : public FieldTest {
  protected:
    // BuildBattleOrder fills battleOrder in several tests, so it is freed here before the base
    // fixture tears down.
    void TearDown() override {
        battleObject.battleOrder.Free();
        FieldTest::TearDown();
    }
    // Member slots run on from firstSlot, or from the side's first unit slot when firstSlot is 0.
    // For example, side 1 with two members uses kFirstEnemyUnit and kFirstEnemyUnit + 1. The enemy
    // bit on the node is set only for side 1. Every member gets accel 1.0 and topSpeed 3.
    static int Squad(int side, int members, int type = 3, int firstSlot = 0) {
        const int n = AllocNode(0, 0, kSquadLevel);
        if (side == 1) NodeAt(n)->info |= kNodeEnemyBit;
        for (int i = 0; i < members; ++i) {
            const int slot = firstSlot ? firstSlot + i : (side ? kFirstEnemyUnit : kFirstPlayerUnit) + i;
            CChr& c = MakeUnit(slot, type, side == 1);
            c.accel = 1.0f;
            c.topSpeed = 3;
            // A negative result from AttachUnitToNode means the unit was not attached.
            EXPECT_GE(AttachUnitToNode(n, &c), 0);
        }
        return n;
    }
};

TEST_F(DeployTest, ASquadDeploysAroundItsCellAndLeaves) {
    const int squad = Squad(0, 4);
    gameState.chrTable[kFirstPlayerUnit + 3].hp = 0; // a fallen member stays off
    EXPECT_EQ(DeploySquad(squad, 40, 40, 0.0f), 0);
    EXPECT_TRUE(NodeAt(squad)->lineFlags & kNodeDeployed);
    const CChr& leader = gameState.chrTable[kFirstPlayerUnit];
    EXPECT_EQ(CellX(leader), 40);
    EXPECT_EQ(CellY(leader), 40);
    EXPECT_GE(leader.actionDelay, 6);
    EXPECT_LE(leader.actionDelay, 10);
    // Only three of the four members deploy, because the member with hp 0 is skipped. Each
    // deployed unit is registered in its cell and centred in it: cell 40 gives x = 40 * 16 + 8 =
    // 648.
    int deployed = 0;
    for (int i = 0; i < 4; ++i) {
        const CChr& c = gameState.chrTable[kFirstPlayerUnit + i];
        if (!(c.flags & kChrDeployed)) continue;
        ++deployed;
        EXPECT_EQ(FieldCellAt(CellX(c), CellY(c)).unit, c.index);
        EXPECT_FLOAT_EQ(c.x, CellX(c) * 16 + 8.0f);
    }
    EXPECT_EQ(deployed, 3);
    EXPECT_TRUE(fieldState.flags & kFieldRebuildOrder);
    // Node 0 is rejected with -1.
    EXPECT_EQ(DeploySquad(0, 40, 40, 0.0f), -1);

    // A withdrawn member's route request is dropped, so the next request is taken.
    ASSERT_EQ(routeSearch.Init(), 0);
    // Member 1 holds the route worker. WithdrawSquad returns the three deployed members, and it
    // must also clear requestingUnit so that another unit's request can be taken.
    routeSearch.FillPassability();
    RequestRouteSearch(gameState.chrTable[kFirstPlayerUnit + 1], 41, 40, 100, 100);
    ASSERT_EQ(routeSearch.requestingUnit, kFirstPlayerUnit + 1);
    EXPECT_EQ(WithdrawSquad(squad), 3);
    EXPECT_EQ(routeSearch.requestingUnit, 0);
    EXPECT_EQ(FieldCellAt(40, 40).unit, 0);
    EXPECT_FALSE(gameState.chrTable[kFirstPlayerUnit].flags & kChrDeployed);
}

TEST_F(DeployTest, ASquadOfOneStillDeploysAndDormantMonstersSleep) {
    const int one = Squad(0, 1);
    // A one-member squad still deploys, here facing kPi.
    EXPECT_EQ(DeploySquad(one, 10, 10, kPi), 0);
    EXPECT_TRUE(gameState.chrTable[kFirstPlayerUnit].flags & kChrDeployed);
    chrTypeTable[20].flags |= kTypeDormant;
    const int monsters = Squad(1, 2, 20);
    DeploySquad(monsters, 60, 60, 0.0f);
    // With type 20 marked dormant, a deployed unit of that type gets dormancy 0xF.
    EXPECT_EQ(ChrDormancy(gameState.chrTable[kFirstEnemyUnit]), 0xF);
    // A dormant unit makes no decision until it is hit.
    BuildBattleOrder();
    CChr& m = gameState.chrTable[kFirstEnemyUnit];
    m.actionDelay = 0;
    const float x = m.x, y = m.y;
    // An actionDelay of 0 would let the unit act, yet after 50 ticks its position is unchanged.
    for (int t = 0; t < 50; ++t) {
        ++fieldTickCount;
        StepBattleUnits();
    }
    EXPECT_EQ(m.x, x);
    EXPECT_EQ(m.y, y);
}

TEST_F(DeployTest, FormationsTurnByQuarterTurns) {
    const int squad = Squad(0, 3);
    CChr& a = gameState.chrTable[kFirstPlayerUnit + 1];
    CChr& b = gameState.chrTable[kFirstPlayerUnit + 2];
    a.spiritBits = 0x4; // row 1: table 0
    b.spiritBits = 0x8; // row 2: table 1
    // Going by the comments on the lines above, the spiritBits pick each member's formation row,
    // which places a at (0, -4) and b at (-2, 2).
    LayOutFormation(squad, 0);
    EXPECT_EQ(a.formX, 0);
    EXPECT_EQ(a.formY, -4);
    EXPECT_EQ(b.formX, -2);
    EXPECT_EQ(b.formY, 2);
    TurnFormation(squad, 2); // a quarter turn: (x, y) -> (-y, x)
    EXPECT_EQ(a.formX, 4);
    EXPECT_EQ(a.formY, 0);
    // Facings 2 and 3 fall in the same quarter, while 6 is two quarters on. So (4, 0) goes to (0,
    // 4) and then to (-4, 0), and the last facing, 6, is the one kept.
    TurnFormation(squad, 3); // the same quarter: nothing
    EXPECT_EQ(a.formX, 4);
    TurnFormation(squad, 6); // two more
    EXPECT_EQ(a.formX, -4);
    EXPECT_EQ(a.formY, 0);
    EXPECT_EQ(SquadFacing(*NodeAt(squad)), 6);
}

TEST_F(DeployTest, AHoldingSquadKeepsItsCells) {
    const int squad = Squad(0, 3);
    DeploySquad(squad, 30, 30, 0.0f);
    // Only the low four bits of the order are replaced, with 1, the value this test treats as
    // holding; the upper bits are kept.
    NodeAt(squad)->order = (NodeAt(squad)->order & ~0xFu) | 1u;
    const int enemies = Squad(1, 2);
    DeploySquad(enemies, 60, 30, kPi);
    int cells[3][2];
    // The cells are recorded before the ticks run, while enemies stand 30 cells away. After 100
    // ticks, no member may have changed cell.
    for (int i = 0; i < 3; ++i) {
        cells[i][0] = CellX(gameState.chrTable[kFirstPlayerUnit + i]);
        cells[i][1] = CellY(gameState.chrTable[kFirstPlayerUnit + i]);
    }
    BuildBattleOrder();
    for (int t = 0; t < 100; ++t) {
        ++fieldTickCount;
        StepBattleUnits();
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CellX(gameState.chrTable[kFirstPlayerUnit + i]), cells[i][0]);
        EXPECT_EQ(CellY(gameState.chrTable[kFirstPlayerUnit + i]), cells[i][1]);
    }
}

TEST_F(DeployTest, OnlyOneRouteRequestATick) {
    // Two soldiers, each in a corridor with a wall behind and a hero ahead: neither can step
    // nor find a short route, so both want the route worker in the same tick.
    std::vector<std::string> rows(130, std::string(130, '#'));
    // The whole 130 x 130 map is wall except two corridors, in rows 10 and 20 from x 50 to 63.
    for (int y : {10, 20})
        for (int x = 50; x <= 63; ++x)
            rows[y][x] = '.';
    LoadMap(rows);
    ASSERT_EQ(routeSearch.Init(), 0);
    routeSearch.FillPassability();
    // The flag starts cleared so that the first soldier may ask.
    routeRequestedThisTick = false;
    int asked = 0;
    for (int i = 0; i < 2; ++i) {
        const int y = 10 + 10 * i;
        Place(1 + i, 51, y); // a hero blocks the way
        CChr& c = Place(3 + i, 50, y);
        // Pixel 815 is the last pixel of cell 50, right against the hero standing in cell 51.
        c.x = 50 * 16 + 15;
        EXPECT_EQ(ChrMoveTowardCell(c, 50, y, 100, y), 1);
        // Both soldiers return 1, but only the first, slot 3, gets a route request. The flag
        // already set blocks slot 4 in the same tick.
        if (c.actionDelay > 0 && c.speed == 0.0f) ++asked; // a request stops the unit for a tick
    }
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(routeRequestedThisTick);
    EXPECT_EQ(routeSearch.requestingUnit, 3);
    // The next tick the other may ask.
    routeRequestedThisTick = false;
    // With the flag cleared and slot 3's request cancelled, the route worker is free again, so
    // slot 4's request is taken.
    routeSearch.CancelRequest(3);
    CChr& second = gameState.chrTable[4];
    second.x = 50 * 16 + 15;
    second.angle = 0.0f;
    ChrMoveTowardCell(second, 50, 20, 100, 20);
    EXPECT_EQ(routeSearch.requestingUnit, 4);
}

TEST_F(DeployTest, AnOrbBreakerStrikesANeighbouringTreasure) {
    // Field objects are cleared before and after this test so that none carries over into other
    // tests.
    ClearFieldObjects();
    const int squad = Squad(0, 2);
    DeploySquad(squad, 40, 40, 0.0f);
    CChr& seeker = gameState.chrTable[kFirstPlayerUnit + 1];
    const int item = CreateItem(kBasicKindByClass[kClassBlade]);
    ASSERT_NE(item, 0);
    gameState.itemTable[item].ability = kAbilityOrbBreak;
    seeker.weapon = static_cast<uint16_t>(item);
    // The treasure is placed in the cell just right of the seeker, whose weapon has
    // kAbilityOrbBreak. Within four ticks the seeker's objectTarget must become the treasure.
    const int t = PlaceFieldObject(kObjectTreasure, 1, CellX(seeker) + 1, CellY(seeker));
    ASSERT_NE(t, 0);
    seeker.actionDelay = 0;
    BuildBattleOrder();
    for (int tick = 0; tick < 4 && seeker.objectTarget == 0; ++tick) {
        ++fieldTickCount;
        StepBattleUnits();
    }
    EXPECT_EQ(seeker.objectTarget, t);
    ClearFieldObjects();
}

class AreaEndTest : public FieldTest {};

TEST_F(AreaEndTest, TheLastAreaClearsTheStageOnceAsAFirstClear) {
    gameState.currentStage = 2;
    const int last = GetStage(2).areaCount;
    gameState.areaNumber = static_cast<uint8_t>(last - 1);
    fieldState.heroLight[0] = 8;
    fieldState.heroLight[1] = 5;
    // The area before the last returns 0. It records bestArea and lowers heroLight[0] from 8 to 7
    // while heroLight[1] stays 5, and it marks the area over without clearing the stage.
    EXPECT_EQ(RecordAreaEnd(), 0);
    EXPECT_EQ(gameState.stageProgress[2].bestArea, last - 1);
    EXPECT_EQ(fieldState.heroLight[0], 7);
    EXPECT_EQ(fieldState.heroLight[1], 5);
    EXPECT_TRUE(fieldState.flags & kFieldAreaOver);
    EXPECT_FALSE(fieldState.flags & kFieldStageCleared);
    gameState.areaNumber = static_cast<uint8_t>(last);
    // The last area returns 2 and marks the stage cleared. A second call returns 1 because the
    // stage is already cleared.
    EXPECT_EQ(RecordAreaEnd(), 2);
    EXPECT_TRUE(gameState.stageProgress[2].flags & kStageCleared);
    EXPECT_TRUE(fieldState.flags & kFieldStageCleared);
    EXPECT_EQ(RecordAreaEnd(), 1); // cleared before: only the banner follows
}

TEST_F(AreaEndTest, LastKillLineAndEndingPages) {
    char line[96];
    // With no last kill set, no line is formed. In the expected line, the name's '$' is dropped.
    EXPECT_FALSE(FormatLastKillLine(line, sizeof line));
    CChr& u = Place(3, 4, 4);
    std::strcpy(u.name, "Ra$0y");
    fieldState.lastKill = 3;
    ASSERT_TRUE(FormatLastKillLine(line, sizeof line));
    EXPECT_STREQ(line, "Last Kill [ $0Ra0y$- ]");
    // Each pair maps an area code to its ending page; code 5 gives page 220.
    const int codes[][2] = {{22, 221}, {29, 222}, {32, 223}, {41, 224}, {44, 226}, {58, 231}, {5, 220}};
    for (const auto& c : codes)
        EXPECT_EQ(EndingPageForAreaCode(c[0]), c[1]);
}

TEST_F(AreaEndTest, RecoveryBetweenAreasRevivesWithRevitalAndHealsOtherSquads) {
    // Player root, one chain down to the squads' parent.
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    // After the side roots are set, ResetFormation builds the chain. The parent's first child is
    // taken as the hero squad and the second as the other squad.
    ResetFormation();
    const int parent = GetPlayerSquadParent();
    ASSERT_NE(parent, 0);
    const CPlaNode* p = NodeAt(parent);
    const int heroSquad = p->children[0], other = p->children[1];
    ASSERT_NE(other, 0);
    gameState.heroSquads[0] = static_cast<uint16_t>(heroSquad);
    CChr& fallen = MakeUnit(3);
    CChr& tired = MakeUnit(4);
    CChr& hero = MakeUnit(5);
    AttachUnitToNode(other, &fallen);
    AttachUnitToNode(other, &tired);
    AttachUnitToNode(heroSquad, &hero);
    fallen.hp = 0;
    GiveSkill(fallen, 0, 8, 2);
    fallen.sp = 10;
    tired.hp = 5;
    tired.sp = 1;
    hero.hp = 5;
    ApplyAreaEndRecovery();
    const SkillRow& revital = GetSkill(8);
    EXPECT_EQ(fallen.hp, std::max(1, revital.base + revital.perLevel * 2));
    EXPECT_EQ(fallen.sp, 10 - revital.spCost);
    // The tired unit's bounds work out to 5 + 7 + 1 to 3, that is 13 to 15 hp, and at least 1 + 3
    // + 2 = 6 sp. The fallen unit is revived by its level-2 skill 8, paying that skill's spCost.
    EXPECT_GE(tired.hp, 5 + 30 / 4 + 1);
    EXPECT_LE(tired.hp, 5 + 30 / 4 + 3);
    EXPECT_GE(tired.sp, 1 + 10 / 3 + 2);
    EXPECT_EQ(hero.hp, 5); // the hero squads heal on the field instead
    EXPECT_TRUE(campaignFlags & (1u << 3));
}

} // namespace
