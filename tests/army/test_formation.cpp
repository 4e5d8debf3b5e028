/*
 * Tests the army's formation tree: each side's root leads down a chain of single nodes to a squad
 * holder of twelve squads, and only squads hold units. The Formation fixture rebuilds both trees
 * with ResetFormation and points sideRoots at nodes 1 and 2, so every lookup that starts from a
 * side finds its tree. Its helpers read a side's squads, list a squad's members and fill squads
 * through the same calls the game uses. The tests check the member limits of attach, insert, move,
 * leave and swap, then the counts, sums and RecountArmy's summary over the tree, and last that
 * damaged or random records are walked without looping.
 */
#include <algorithm>
#include <vector>

#include "rules_fixture.h"
#include "army/equipment.h"
#include "army/army_totals.h"
#include "army/unit_stats.h"

namespace {

// Each test starts from a freshly built pair of trees laid over the rule tables that RulesTest
// sets up.
class Formation : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        // 34 nodes: per side one root, four chain nodes for levels 2 to 5 and twelve squads, so
        // 17, twice over.
        ASSERT_EQ(ResetFormation(), 34);
        // The side lookups used by the tests below begin from these two entries, so they are set
        // by hand after the build.
        sideRoots[0] = 1;
        sideRoots[1] = 2;
    }
    // The i-th squad of a side (0-based).
    static int Squad(int side, int i) {
        // FindSquadParent is given the side's root, so side 0 looks in node 1 and side 1 in node
        // 2.
        return gameState.plaNodeTable[FindSquadParent(1 + side)].children[i];
    }
    // Lists a node's child entries in order; only trailing zeros are cut, so a hole inside the
    // list would still show as a 0.
    static std::vector<int> Members(int squad) {
        std::vector<int> out;
        const CPlaNode& n = gameState.plaNodeTable[squad];
        for (int i = 0; i < kNodeMaxChildren; ++i)
            out.push_back(n.children[i]);
        while (!out.empty() && out.back() == 0)
            out.pop_back();
        return out;
    }
    // Fills a squad with n new units of its side; returns their slots.
    static std::vector<int> Fill(int squad, int n) {
        // The units take the squad's mark: type 10 for an enemy-marked squad, type 3 otherwise,
        // all at level 1.
        const bool enemy = NodeIsEnemy(gameState.plaNodeTable[squad]);
        std::vector<int> slots;
        for (int i = 0; i < n; ++i) {
            const int slot = CreateChr(enemy, enemy ? 10 : 3, 0, 1, false, 0, 0);
            EXPECT_NE(slot, 0);
            // Each attach must land at the next place, which holds only when the squad starts
            // empty.
            EXPECT_EQ(AttachUnitToNode(squad, &gameState.chrTable[slot]), i);
            slots.push_back(slot);
        }
        return slots;
    }
};

TEST_F(Formation, NewTreeLayout) {
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        // Even side 1's root is not marked enemy after the build; marks are set later by
        // SetNodeSide.
        const CPlaNode& root = gameState.plaNodeTable[1 + side];
        EXPECT_EQ(root.index, 1 + side);
        EXPECT_EQ(root.parent, 0);
        EXPECT_EQ(NodeLevel(root), 1);
        EXPECT_FALSE(NodeIsEnemy(root));
        EXPECT_EQ(NodeChildCount(root), 1);
        // One chain through levels 2..5.
        int node = root.children[0];
        for (int level = 2; level <= 5; ++level) {
            const CPlaNode& n = gameState.plaNodeTable[node];
            EXPECT_EQ(NodeLevel(n), level);
            // Only the level-5 node fans out, into the twelve squads.
            EXPECT_EQ(NodeChildCount(n), level == 5 ? 12 : 1);
            EXPECT_EQ(NodeSlot(n), 0);
            if (level < 5) node = n.children[0];
        }
        EXPECT_EQ(FindSquadParent(1 + side), node);
        for (int i = 0; i < 12; ++i) {
            const CPlaNode& s = gameState.plaNodeTable[gameState.plaNodeTable[node].children[i]];
            EXPECT_EQ(NodeLevel(s), kSquadLevel);
            EXPECT_EQ(s.parent, node);
            EXPECT_EQ(NodeSlot(s), i);
            EXPECT_EQ(NodeChildCount(s), 0);
            EXPECT_EQ(NodeFirstLine(s), i == 0 ? 1 : 6);
            EXPECT_FALSE(NodeIsEnemy(s));
        }
    }
    int used = 0;
    // Node 0 is left out of the count; a node is in use when its index field is nonzero.
    for (int i = 1; i < kPlaNodes; ++i)
        used += gameState.plaNodeTable[i].index != 0;
    EXPECT_EQ(used, 34);
    // A rebuilt tree is the same tree.
    const CPlaNode before = gameState.plaNodeTable[20];
    // A second build over a built table reports the same count, and node 20 is compared byte for
    // byte with its earlier copy.
    EXPECT_EQ(ResetFormation(), 34);
    EXPECT_EQ(std::memcmp(&before, &gameState.plaNodeTable[20], sizeof(before)), 0);
}

TEST_F(Formation, AllocNodeRefusesWhatItCannotHold) {
    // No free node left after the tree? There are nine.
    int made = 0;
    // Drains the pool: AllocNode returns 0 once no node is free, so the loop counts the nine nodes
    // left beside the 34 of the tree.
    while (AllocNode(0, 0, 3) != 0)
        ++made;
    EXPECT_EQ(made, 9);
    EXPECT_EQ(AllocNode(0, 0, 3), 0);
    EXPECT_EQ(AllocNode(0, 44, 3), 0);
    // Nothing hangs below a squad, and a full parent takes no more.
    ResetFormation();
    const int squad = Squad(0, 0);
    // A squad takes no child node, and the squad holder already has its twelve children.
    EXPECT_EQ(AllocNode(squad, 0, 7), 0);
    EXPECT_EQ(AllocNode(FindSquadParent(1), 0, 6), 0);
    EXPECT_EQ(NodeChildCount(gameState.plaNodeTable[FindSquadParent(1)]), 12);
}

// How the new unit reaches the squad: appended, put first, or moved over from another squad of the
// same side.
enum class Op { Attach, Insert, MoveIn };

struct MemberCase {
    const char* name;
    int side;
    int members;
    Op op;
    // Expected return of Attach or Insert; MoveUnitToNode returns nothing, so MoveIn cases keep
    // the 0 the test starts with.
    int result;
    int newPosition; // where the new unit lands, -1 nowhere
};

TEST_F(Formation, AttachInsertAndMoveRespectSquadLimits) {
    // Player squads hold six and enemy squads twelve; a full squad refuses with -1, and on a move
    // the unit stays in its old squad. E.g. "attach fifth": four members, the new unit goes to
    // place 4 and the call returns 4.
    const MemberCase cases[] = {
        {"attach to empty", 0, 0, Op::Attach, 0, 0},
        {"attach fifth", 0, 4, Op::Attach, 4, 4},
        {"attach to six player", 0, 6, Op::Attach, -1, -1},
        {"attach twelfth enemy", 1, 11, Op::Attach, 11, 11},
        {"attach to twelve enemy", 1, 12, Op::Attach, -1, -1},
        {"insert into four", 0, 4, Op::Insert, 0, 0},
        {"insert into five", 0, 5, Op::Insert, 0, 0},
        {"insert into six player", 0, 6, Op::Insert, -1, -1},
        {"insert into eleven enemy", 1, 11, Op::Insert, 0, 0},
        {"insert into twelve enemy", 1, 12, Op::Insert, -1, -1},
        {"move into three", 0, 3, Op::MoveIn, 0, 3},
        {"move into six player", 0, 6, Op::MoveIn, 0, -1},
        {"move into eleven enemy", 1, 11, Op::MoveIn, 0, 11},
        {"move into twelve enemy", 1, 12, Op::MoveIn, 0, -1},
    };
    for (const MemberCase& mc : cases) {
        SCOPED_TRACE(mc.name);
        // Units and the unit count are cleared each case, so slot numbers start fresh and Fill's
        // places begin at 0.
        std::memset(gameState.chrTable, 0, sizeof(gameState.chrTable));
        gameState.unitCount = 0;
        ResetFormation();
        // Squad 1 is the target so that squad 2 stays empty as the starting squad of a move.
        const int squad = Squad(mc.side, 1);
        // Enemy squads are marked by the enemy set-up.
        SetNodeSide(mc.side, squad);
        const std::vector<int> before = Fill(squad, mc.members);
        const int other = Squad(mc.side, 2);
        // Made after Fill so it is not yet in the squad; its side matches the case.
        const int slot = CreateChr(mc.side == 1, mc.side ? 10 : 3, 0, 1, false, 0, 0);
        CChr& u = gameState.chrTable[slot];
        int result = 0;
        switch (mc.op) {
        case Op::Attach:
            result = AttachUnitToNode(squad, &u);
            break;
        case Op::Insert:
            result = InsertUnitFirst(squad, &u);
            break;
        case Op::MoveIn:
            ASSERT_EQ(AttachUnitToNode(other, &u), 0);
            MoveUnitToNode(squad, &u);
            break;
        }
        EXPECT_EQ(result, mc.result);
        std::vector<int> expected = before;
        // Insert puts the unit at place 0 and shifts the rest up: inserting into four gives {new,
        // m0, m1, m2, m3}.
        if (mc.newPosition >= 0) expected.insert(expected.begin() + mc.newPosition, slot);
        EXPECT_EQ(Members(squad), expected);
        EXPECT_EQ(NodeChildCount(gameState.plaNodeTable[squad]), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            const CChr& m = gameState.chrTable[expected[i]];
            EXPECT_EQ(m.node, squad);
            // Every member's slot bits must match its place after the shift, not only the new
            // unit's.
            EXPECT_EQ(NodeSlotOf(m), static_cast<int>(i));
            EXPECT_EQ((m.flags & kChrEnemy) != 0, mc.side == 1);
        }
        if (mc.newPosition < 0) {
            // A refused attach or insert leaves the unit in no node (node 0); a refused move
            // leaves it in its old squad.
            EXPECT_EQ(u.node, mc.op == Op::MoveIn ? other : 0);
        }
    }
}

TEST_F(Formation, EnemyTreeSquadsHoldTwelveBeforeTheyAreMarked) {
    const int squad = Squad(1, 0);
    ASSERT_FALSE(NodeIsEnemy(gameState.plaNodeTable[squad]));
    // The limit follows the tree rather than the enemy mark: side 1's unmarked squad takes twelve
    // while side 0's squad takes six.
    EXPECT_EQ(SquadMemberLimit(gameState.plaNodeTable[squad]), 12);
    EXPECT_EQ(SquadMemberLimit(gameState.plaNodeTable[Squad(0, 0)]), 6);
    int joined = 0;
    // Thirteen enemy units: twelve fill squad 0 and the join spills the last into squad 1.
    for (int i = 0; i < 13; ++i) {
        const int slot = CreateChr(true, 10, 0, 1, false, 0, 0);
        joined += ChrJoinFreeSquad(gameState.chrTable[slot]) >= 0;
    }
    EXPECT_EQ(joined, 13); // twelve in the first squad, the thirteenth in the next
    EXPECT_EQ(Members(squad).size(), 12u);
    EXPECT_EQ(Members(Squad(1, 1)).size(), 1u);
}

TEST_F(Formation, FormationRowsAreReadWithinTheirSixPlaces) {
    int x = 9, y = 9;
    // Table 1 at place 3 gives offset (0, 4); table 2 at place 5 gives (0, 2).
    EXPECT_TRUE(FormationSlotOffset(1, 3, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 4);
    EXPECT_TRUE(FormationSlotOffset(2, 5, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 2);
    // Each of these pairs is refused, and a refusal still zeroes both outputs, overwriting the 9s
    // set above.
    for (auto [table, index] : {std::pair{0, 6}, std::pair{2, 11}, std::pair{3, 0}, std::pair{-1, 2}}) {
        EXPECT_FALSE(FormationSlotOffset(table, index, &x, &y));
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
}

TEST_F(Formation, LeavingShiftsTheLaterMembersDown) {
    const int squad = Squad(0, 0);
    const std::vector<int> m = Fill(squad, 3);
    // Removing the first member moves m[1] and m[2] down to places 0 and 1 and clears m[0]'s node.
    EXPECT_EQ(ChrLeaveNode(gameState.chrTable[m[0]]), 0);
    EXPECT_EQ(Members(squad), (std::vector<int>{m[1], m[2]}));
    EXPECT_EQ(NodeSlotOf(gameState.chrTable[m[1]]), 0);
    EXPECT_EQ(NodeSlotOf(gameState.chrTable[m[2]]), 1);
    EXPECT_EQ(gameState.chrTable[m[0]].node, 0);
    // GetFirstMember from side root 1 now finds the new leader of the first squad.
    EXPECT_EQ(GetFirstMember(1), m[1]);
    // Leaving with a stale slot number touches no other member.
    CChr& stale = gameState.chrTable[m[1]];
    // The slot bits now say place 5, where the squad holds nothing, so leave must check the entry
    // before shifting.
    stale.flags = (stale.flags & ~kChrNodeSlotMask) | (5u << kChrNodeSlotShift);
    ChrLeaveNode(stale);
    EXPECT_EQ(Members(squad), (std::vector<int>{m[1], m[2]}));
    EXPECT_EQ(stale.node, 0);
}

TEST_F(Formation, SwapExchangesPlaces) {
    const int a = Squad(0, 0), b = Squad(0, 1);
    const std::vector<int> ma = Fill(a, 2), mb = Fill(b, 3);
    // Across squads, ma[1] at place 1 of a and mb[2] at place 2 of b trade both place and node.
    SwapUnitSlots(&gameState.chrTable[ma[1]], &gameState.chrTable[mb[2]]);
    EXPECT_EQ(Members(a), (std::vector<int>{ma[0], mb[2]}));
    EXPECT_EQ(Members(b), (std::vector<int>{mb[0], mb[1], ma[1]}));
    EXPECT_EQ(gameState.chrTable[mb[2]].node, a);
    EXPECT_EQ(NodeSlotOf(gameState.chrTable[mb[2]]), 1);
    EXPECT_EQ(NodeSlotOf(gameState.chrTable[ma[1]]), 2);
    // With a reserve unit: the reserve takes the place, the other leaves the tree.
    const int reserve = CreateChr(false, 3, 0, 1, false, 0, 0);
    // The reserve has node 0, so it takes ma[0]'s place 0 in a and ma[0] is left with node 0.
    SwapUnitSlots(&gameState.chrTable[reserve], &gameState.chrTable[ma[0]]);
    EXPECT_EQ(Members(a), (std::vector<int>{reserve, mb[2]}));
    EXPECT_EQ(gameState.chrTable[ma[0]].node, 0);
}

// Only squads hold units, a unit stands in one squad at a time, and a free record is no unit:
// each such attach is refused and leaves every node and unit as it was.
TEST_F(Formation, AttachRefusesWhatWouldCorruptTheTree) {
    // Squad a holds two units and b one, so both have room and each refusal comes only from its
    // case.
    const int a = Squad(0, 0), b = Squad(0, 1);
    const std::vector<int> inA = Fill(a, 2);
    Fill(b, 1);
    const int fresh = CreateChr(false, 3, 0, 1, false, 0, 0);
    // The record after the newest unit is expected to be unused; the assert checks it before it is
    // used as a free record.
    const int freeSlot = fresh + 1;
    ASSERT_EQ(gameState.chrTable[freeSlot].index, 0);
    struct Case {
        const char* what;
        int node;
        int unit;
    };
    const Case cases[] = {
        {"a unit already in another squad", b, inA[1]},
        {"a unit already in this squad", a, inA[0]},
        {"a node that holds squads", FindSquadParent(1), fresh},
        {"a side's root", 1, fresh},
        {"node 0", 0, fresh},
        {"a free slot's record", b, freeSlot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole-table copies before each attach let the memcmp calls below catch any partial write
        // by a refused attach.
        std::vector<CPlaNode> nodes(std::begin(gameState.plaNodeTable), std::end(gameState.plaNodeTable));
        std::vector<CChr> units(std::begin(gameState.chrTable), std::end(gameState.chrTable));
        EXPECT_EQ(AttachUnitToNode(c.node, &gameState.chrTable[c.unit]), -1);
        EXPECT_EQ(std::memcmp(nodes.data(), gameState.plaNodeTable, sizeof gameState.plaNodeTable), 0);
        EXPECT_EQ(std::memcmp(units.data(), gameState.chrTable, sizeof gameState.chrTable), 0);
    }
    EXPECT_EQ(Members(a), inA);
    // b holds one member, so the same fresh unit lands at place 1, showing the refusals above came
    // from the node and not from the unit.
    EXPECT_EQ(AttachUnitToNode(b, &gameState.chrTable[fresh]), 1) << "the same unit into a squad";
}

// A swap writes a node's child entry only where the unit really stands there, and each unit
// takes the side of the node it lands in.
TEST_F(Formation, SwapWritesOnlyTheEntriesTheUnitsHold) {
    const int a = Squad(0, 0), b = Squad(0, 1);
    const std::vector<int> ma = Fill(a, 3), mb = Fill(b, 2);
    auto unit = [](int slot) -> CChr& { return gameState.chrTable[slot]; };

    // A reserve unit stands in no node: node 0 is never written, the other unit leaves the tree.
    const CPlaNode nodeZero = gameState.plaNodeTable[0];
    const int reserve = CreateChr(false, 3, 0, 1, false, 0, 0);
    SwapUnitSlots(&unit(reserve), &unit(mb[1]));
    EXPECT_EQ(std::memcmp(&nodeZero, &gameState.plaNodeTable[0], sizeof nodeZero), 0);
    EXPECT_EQ(Members(b), (std::vector<int>{mb[0], reserve}));
    EXPECT_EQ(unit(mb[1]).node, 0);
    // The unit leaving the tree gets node 0 and slot 0.
    EXPECT_EQ(NodeSlotOf(unit(mb[1])), 0);

    // A unit whose node no longer lists it at its slot: that node keeps its member.
    CChr& stale = unit(mb[1]);
    stale.node = static_cast<uint16_t>(a);
    // mb[1] now claims place 1 of a, where ma[1] stands, so the swap with mb[0] must leave a
    // untouched.
    stale.flags = (stale.flags & ~kChrNodeSlotMask) | (1u << kChrNodeSlotShift);
    SwapUnitSlots(&stale, &unit(mb[0]));
    EXPECT_EQ(Members(a), ma);
    EXPECT_EQ(Members(b), (std::vector<int>{mb[1], reserve}));
    // mb[1] still takes mb[0]'s place in b, and mb[0], whose partner held no real place, ends
    // outside the tree.
    EXPECT_EQ(stale.node, b);
    EXPECT_EQ(unit(mb[0]).node, 0);

    // A free record is no unit: nothing changes.
    const int freeSlot = reserve + 1;
    ASSERT_EQ(unit(freeSlot).index, 0);
    std::vector<CPlaNode> nodes(std::begin(gameState.plaNodeTable), std::end(gameState.plaNodeTable));
    std::vector<CChr> units(std::begin(gameState.chrTable), std::end(gameState.chrTable));
    // Both argument orders are tried, since either side of the swap may be the free record.
    SwapUnitSlots(&unit(ma[1]), &unit(freeSlot));
    SwapUnitSlots(&unit(freeSlot), &unit(ma[2]));
    EXPECT_EQ(std::memcmp(nodes.data(), gameState.plaNodeTable, sizeof gameState.plaNodeTable), 0);
    EXPECT_EQ(std::memcmp(units.data(), gameState.chrTable, sizeof gameState.chrTable), 0);

    // Between a player squad and an enemy squad each unit takes its new side.
    const int enemySquad = Squad(1, 0);
    // Marking squad 0 of side 1 enemy makes Fill create an enemy unit for it.
    SetNodeSide(1, enemySquad);
    const int foe = Fill(enemySquad, 1)[0];
    ASSERT_TRUE(unit(foe).flags & kChrEnemy);
    // ma[2] goes to place 0 of the enemy squad and foe to ma[2]'s place 2 in a.
    SwapUnitSlots(&unit(ma[2]), &unit(foe));
    EXPECT_EQ(Members(a), (std::vector<int>{ma[0], ma[1], foe}));
    EXPECT_EQ(Members(enemySquad), std::vector<int>{ma[2]});
    EXPECT_TRUE(unit(ma[2]).flags & kChrEnemy);
    EXPECT_FALSE(unit(foe).flags & kChrEnemy);
}

TEST_F(Formation, JoinFreeSquadFillsTheFirstFourPlayerSquadsToFive) {
    int joined = 0;
    for (int i = 0; i < 21; ++i) {
        // Unit i is expected at place i % 5 while i < 20: units 0 to 4 fill squad 0, 5 to 9 squad
        // 1, so unit 7 lands at place 2 of squad 1. The 21st is refused with -1 although squad 4
        // is still empty.
        const int slot = CreateChr(false, 3, 0, 1, false, 0, 0);
        const int r = ChrJoinFreeSquad(gameState.chrTable[slot]);
        if (r >= 0) ++joined;
        EXPECT_EQ(r, i < 20 ? i % 5 : -1);
    }
    EXPECT_EQ(joined, 20);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(Members(Squad(0, s)).size(), 5u);
    EXPECT_TRUE(Members(Squad(0, 4)).empty());
    // CountUnitsInNode walks down from a side's root: side 0's tree holds all twenty, side 1's
    // none.
    EXPECT_EQ(CountUnitsInNode(1), 20);
    EXPECT_EQ(CountUnitsInNode(2), 0);
}

TEST_F(Formation, CountsAndSumsStopWhereTheyShould) {
    const int s0 = Squad(0, 0), s1 = Squad(0, 1);
    const std::vector<int> a = Fill(s0, 3), b = Fill(s1, 2);
    for (int u : a)
        gameState.chrTable[u].cachedForce = 10;
    EXPECT_EQ(CountUnitsInNode(1), 5);
    EXPECT_EQ(CountLivingUnitsInNode(1), 5);
    gameState.chrTable[a[1]].hp = 0;
    EXPECT_EQ(SumSquadForce(s0), 10); // stops at the fallen member
    // The living count skips the fallen a[1] but still counts a[2] after it, unlike the force sum.
    EXPECT_EQ(CountLivingUnitsInNode(s0), 2);
    gameState.chrTable[b[0]].hp = 0; // a fallen leader silences the squad
    EXPECT_EQ(CountLivingUnitsInNode(s1), 0);
    // Side total: two living in s0 and none from s1, whose fallen leader counts the whole squad
    // out.
    EXPECT_EQ(CountLivingUnitsInNode(1), 2);
    int hp = -1, sp = -1;
    SumSquadHpSp(s0, &hp, &sp);
    // The hp sum covers only the living a[0] and a[2]; sp is only checked to be positive.
    EXPECT_EQ(hp, gameState.chrTable[a[0]].hp + gameState.chrTable[a[2]].hp);
    EXPECT_GT(sp, 0);
    // Node 0 and a node index past the 34 built count nothing.
    EXPECT_EQ(CountUnitsInNode(0), 0);
    EXPECT_EQ(CountUnitsInNode(99), 0);
}

TEST_F(Formation, DamagedLinksDoNotLoop) {
    const int parent = FindSquadParent(1);
    // A cycle: the level-5 node's first child points back up.
    gameState.plaNodeTable[parent].children[0] = static_cast<uint16_t>(parent);
    gameState.plaNodeTable[parent].info =
        static_cast<uint16_t>((gameState.plaNodeTable[parent].info & ~7) | 4);
    // Both lookups from root 1 meet the loop and return 0 instead of walking on.
    EXPECT_EQ(GetFirstMember(1), 0);
    EXPECT_EQ(FindSquadParent(1), 0);
    // Every walk below ends on its own depth bound.
    EXPECT_EQ(CountUnitsInNode(1), 0);
    EXPECT_EQ(CountLivingUnitsInNode(1), 0);
    DetachAllUnits(1);
    SetNodeSide(1, 1);
    // SetNodeSide still marks the holder itself despite the loop below it.
    EXPECT_TRUE(NodeIsEnemy(gameState.plaNodeTable[parent]));
    gameState.sceneMode = 1;
    // Scene 1 is a recount outside battle, the path that counts squads; through the loop it finds
    // none.
    RecountArmy();
    EXPECT_EQ(armySummary.squads, 0);
}

TEST_F(Formation, SideChangesReachEveryMember) {
    const int s = Squad(0, 3);
    const std::vector<int> m = Fill(s, 4);
    // Marking the squad holder reaches down through squad 3 to each member's kChrEnemy flag.
    SetNodeSide(1, FindSquadParent(1));
    EXPECT_TRUE(NodeIsEnemy(gameState.plaNodeTable[s]));
    for (int u : m)
        EXPECT_TRUE(gameState.chrTable[u].flags & kChrEnemy);
    SetNodeSide(0, FindSquadParent(1));
    for (int u : m)
        EXPECT_FALSE(gameState.chrTable[u].flags & kChrEnemy);
    // DetachAllUnits from the root clears every member's node and empties the tree.
    DetachAllUnits(1);
    EXPECT_EQ(CountUnitsInNode(1), 0);
    for (int u : m)
        EXPECT_EQ(gameState.chrTable[u].node, 0);
}

TEST_F(Formation, RecountArmyCountsTheArmy) {
    const std::vector<int> squadA = Fill(Squad(0, 0), 2);
    Fill(Squad(0, 1), 1);
    const int r1 = CreateChr(false, 4, 0, 1, false, 1, 0); // reserve valkyrie with a weapon
    const int r2 = CreateChr(false, 5, 0, 1, false, 0, 0); // reserve shooter
    const int vol = CreateChr(false, 3, 0, 1, true, 1, 0); // volunteer: not counted
    const int enemy = CreateChr(true, 10, 0, 1, false, 0, 0);
    const int loose = CreateItem(1);
    const int doomed = CreateItem(1);
    ASSERT_TRUE(r1 && r2 && vol && enemy && loose && doomed);
    // doomed is equipped on a squad member, so deleting it must also clear that owner's weapon
    // link.
    ASSERT_EQ(EquipItem(gameState.chrTable[squadA[0]], doomed), 0);
    gameState.itemTable[doomed].atk = -1; // marked for deletion
    const int r1Weapon = gameState.chrTable[r1].weapon;
    ASSERT_NE(r1Weapon, 0);
    gameState.itemTable[r1Weapon].atk = -1;
    // Force with the weapon still linked, taken before the recount deletes it, for the comparison
    // below.
    const int forceArmed = ChrRecalcStats(gameState.chrTable[r1], false);
    gameState.sceneMode = 1;
    RecountArmy();
    // Five units: three in squads and two reserves; the volunteer and the enemy are left out.
    EXPECT_EQ(armySummary.units, 5);
    // Squads 0 and 1 hold units; the ten empty squads are not counted.
    EXPECT_EQ(armySummary.squads, 2);
    EXPECT_EQ(armySummary.weapons, 1); // the loose one; the volunteer's is not counted
    EXPECT_EQ(gameState.chrTable[r1].weapon, 0);
    EXPECT_LT(gameState.chrTable[r1].cachedForce, forceArmed);
    EXPECT_EQ(armySummary.magicWeapons, 0);
    EXPECT_EQ(armySummary.reserveUnits, 2);
    // The two reserves fall in classes 1 and 2, none in class 0.
    EXPECT_EQ(armySummary.reserveByClass[0], 0);
    EXPECT_EQ(armySummary.reserveByClass[1], 1);
    EXPECT_EQ(armySummary.reserveByClass[2], 1);
    EXPECT_EQ(armySummary.reserveHp, gameState.chrTable[r1].hp + gameState.chrTable[r2].hp);
    EXPECT_EQ(armySummary.reserveForce,
              gameState.chrTable[r1].cachedForce + gameState.chrTable[r2].cachedForce);
    // The deleted item is gone and its owner no longer points at it.
    EXPECT_FALSE(gameState.itemTable[doomed].flags & kItemInUse);
    EXPECT_EQ(gameState.chrTable[squadA[0]].weapon, 0);
    EXPECT_EQ(sideForce[0], 0u); // nobody deployed

    // During a battle only deployed units count, and items and squads are left alone.
    gameState.sceneMode = 3;
    gameState.chrTable[squadA[1]].flags |= kChrDeployed;
    gameState.chrTable[enemy].flags |= kChrDeployed;
    const int marked = CreateItem(1);
    gameState.itemTable[marked].atk = -1;
    RecountArmy();
    EXPECT_EQ(armySummary.units, 1);
    EXPECT_EQ(armySummary.squads, 0);
    EXPECT_EQ(armySummary.weapons, 0);
    EXPECT_TRUE(gameState.itemTable[marked].flags & kItemInUse);
    // Each side's force is its deployed units' cachedForce: squadA[1] for side 0, the enemy for
    // side 1.
    EXPECT_EQ(sideForce[0], gameState.chrTable[squadA[1]].cachedForce);
    EXPECT_EQ(sideForce[1], gameState.chrTable[enemy].cachedForce);
}

TEST_F(Formation, ResetFormationRefsPointsAtTheRoots) {
    // Stale roots and a stale count, so the test sees the reset overwrite both.
    sideRoots[0] = sideRoots[1] = 9;
    armySummary.units = 77;
    int cleared = 0;
    // The hook is a lambda without captures, so it reaches the local count through a static
    // pointer.
    static int* counter = nullptr;
    counter = &cleared;
    fieldHooks.clearBattleLog = [] { ++*counter; };
    Fill(Squad(0, 0), 1);
    EXPECT_EQ(ResetFormationRefs(), 0);
    EXPECT_EQ(sideRoots[0], 1);
    EXPECT_EQ(sideRoots[1], 2);
    EXPECT_EQ(cleared, 1);
    // The recount run by the reset sees the one unit filled into squad 0 of side 0.
    EXPECT_EQ(armySummary.units, 1);
    EXPECT_EQ(armySummary.squads, 1);
}

} // namespace

namespace {

TEST_F(Formation, ScrambledRecordsAreWalkedSafely) {
    // Every index a record holds is checked before use: random links, slots, counts and item
    // numbers must neither crash nor read outside the tables (the sanitizers watch).
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Seed(seed);
        ResetFormation();
        // Each node has a one-in-three chance of a random parent and of a random info word, and
        // each child entry one in four of a random index up to 399.
        for (int i = 1; i < kPlaNodes; ++i) {
            CPlaNode& n = gameState.plaNodeTable[i];
            if (RandBelow(3) == 0) n.parent = static_cast<uint16_t>(RandBelow(60));
            if (RandBelow(3) == 0) n.info = static_cast<uint16_t>(RandNext(randState));
            for (uint16_t& child : n.children)
                if (RandBelow(4) == 0) child = static_cast<uint16_t>(RandBelow(400));
        }
        // Units are written every one to five slots, each with a random node, flags, item numbers
        // and skill ids.
        for (int i = 1; i < kChrSlots; i += 1 + static_cast<int>(RandBelow(5))) {
            // One draw a line, so every compiler builds the same records from a seed.
            const bool enemy = RandBelow(2) == 0;
            const int type = 1 + static_cast<int>(RandBelow(86));
            CChr& c = MakeUnit(i, type, enemy);
            c.node = static_cast<uint16_t>(RandBelow(60));
            c.flags = RandNext(randState);
            c.weapon = static_cast<uint16_t>(RandBelow(1100));
            c.magicWeapon = static_cast<uint16_t>(RandBelow(1100));
            for (uint8_t& s : c.skillId)
                s = static_cast<uint8_t>(RandBelow(256));
            c.skillActive[0] = 255;
        }
        // A unit count up to 399, unrelated to the records actually made.
        gameState.unitCount = static_cast<int32_t>(RandBelow(400));
        // Every seventh item slot is marked in use with a random kind, owner, ability and atk.
        for (int i = 1; i < kItemSlots; i += 7) {
            CItem& it = gameState.itemTable[i];
            it.flags = kItemInUse;
            it.kind = static_cast<uint16_t>(RandBelow(300));
            it.owner = static_cast<uint16_t>(RandBelow(400));
            it.ability = static_cast<uint8_t>(RandBelow(256));
            it.atk = static_cast<int16_t>(RandNext(randState));
        }
        // Scene modes 0 to 5 send the recount down both its battle and non-battle paths.
        gameState.sceneMode = static_cast<uint8_t>(RandBelow(6));
        RecountArmy();
        // However damaged the tree, the counts stay within what the tables can hold.
        EXPECT_GE(armySummary.units, 0);
        EXPECT_LE(armySummary.units, kChrSlots);
        EXPECT_LE(CountUnitsInNode(1), kChrSlots * kPlaNodes);
        // Living units never exceed counted units, whatever the damage.
        EXPECT_LE(CountLivingUnitsInNode(2), CountUnitsInNode(2));
        // A random node up to 49, possibly outside the tree, is summed only to show the walk does
        // not crash.
        SumSquadForce(static_cast<int>(RandBelow(50)));
        SetNodeSide(1, 2);
        DetachAllUnits(1);
        ReleaseAllEnemies();
        // Even over scrambled records the reset still reports success.
        EXPECT_EQ(ResetFormationRefs(), 0);
    }
}

} // namespace

namespace {

// Uses the rule fixture alone, so the test builds the tree and sets the roots itself.
class SideLookups : public RulesTest {};

TEST_F(SideLookups, EachSideFindsItsOwnSquadHolder) {
    ASSERT_EQ(ResetFormation(), 34);
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    // The player lookup starts from sideRoots[0], the enemy one from sideRoots[1].
    const int player = GetPlayerSquadParent();
    const int enemy = GetEnemySquadParent();
    ASSERT_NE(player, 0);
    ASSERT_NE(enemy, 0);
    EXPECT_NE(player, enemy);
    EXPECT_EQ(player, FindSquadParent(1));
    EXPECT_EQ(enemy, FindSquadParent(2));
    // The holder found is the level-5 node of the chain.
    EXPECT_EQ(NodeLevel(gameState.plaNodeTable[player]), 5);

    // A side without a tree, or a tree cut short, has no squad holder.
    sideRoots[1] = 0;
    EXPECT_EQ(GetEnemySquadParent(), 0);
    // Root 1's first child keeps its place but loses its own child, cutting the chain above level
    // 5.
    gameState.plaNodeTable[gameState.plaNodeTable[1].children[0]].children[0] = 0;
    EXPECT_EQ(GetPlayerSquadParent(), 0);
}

} // namespace
