// The unit AI's rules, each worked out from chosen draws or a small field: aggression, the choice
// of target, a squad leader following the hero or closing on a foe, fleeing, shooting, wandering,
// and a squad leaving the field.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "army/field/combat.h"
#include "army/field/deployment.h"
#include "army/field/effects.h"
#include "army/field/route_search.h"
#include "army/field/unit_ai.h"
#include "army/game_tables.h"
#include "field_fixture.h"
#include "../scripted_draws.h"

namespace unit_ai_rules_test {

class AiRules : public FieldTest {
  protected:
    void TearDown() override {
        battleObject.battleOrder.Free();
        FieldTest::TearDown();
    }
    // A squad node of the side holding the given units in order.
    static int SquadOf(int side, std::initializer_list<CChr*> members) {
        const int n = AllocNode(0, 0, kSquadLevel);
        EXPECT_NE(n, 0);
        if (side == 1) NodeAt(n)->info |= kNodeEnemyBit;
        NodeAt(n)->lineFlags |= kNodeDeployed;
        for (CChr* c : members)
            EXPECT_GE(AttachUnitToNode(n, c), 0);
        return n;
    }
    static void Sleepy(CChr& c) { c.markDormancy = static_cast<uint8_t>(c.markDormancy | 0xF0); }
    static void OneDecision() {
        BuildBattleOrder();
        ++fieldTickCount;
        StepBattleUnits();
    }
};

struct AggressionCase {
    const char* name;
    int spirit, row, hp; // of 30
    bool rage, darkness, versus, ranged, oddTick;
    std::initializer_list<uint32_t> draws;
    int aggression;
};

TEST_F(AiRules, AggressionFollowsSpiritRowHealthAndRage) {
    // Base by spirit {90, 50, 10, 70} jittered by RandRange(-a / 6, a / 6) (a draw d gives
    // d mod (2 (a / 6) + 1) - a / 6); below a quarter of the HP halved, at full HP + 20; spirit 3
    // halves below half HP and swings by 35 with 10 %; otherwise row 1 + 10, row 2 halves below 20
    // and else loses 10; rage + 50; in versus a unit without a ranged attack + 20 + RandRange(10, 30).
    const AggressionCase cases[] = {
        {"spirit 0, low jitter", 0, 0, 20, false, false, false, false, false, {0}, 75},
        {"spirit 1, high jitter", 1, 0, 20, false, false, false, false, false, {16}, 58},
        {"spirit 2, no jitter", 2, 0, 20, false, false, false, false, false, {1}, 10},
        {"full HP", 2, 0, 30, false, false, false, false, false, {1}, 30},
        {"below a quarter", 1, 0, 6, false, false, false, false, false, {8}, 25},
        {"a quarter is not below it", 1, 0, 7, false, false, false, false, false, {8}, 50},
        {"row 1", 1, 1, 20, false, false, false, false, false, {8}, 60},
        {"row 2", 1, 2, 20, false, false, false, false, false, {8}, 40},
        {"row 2 below 20", 2, 2, 20, false, false, false, false, false, {1}, 5},
        {"spirit 3 keeps no row", 3, 1, 20, false, false, false, false, false, {11, 10}, 70},
        {"spirit 3 below half HP", 3, 0, 14, false, false, false, false, false, {11, 10}, 35},
        {"spirit 3 swings up on odd ticks", 3, 0, 14, false, false, false, false, true, {11, 9}, 70},
        {"spirit 3 swings down on even ticks", 3, 0, 14, false, false, false, false, false, {0, 9}, 0},
        {"rage", 2, 0, 20, true, false, false, false, false, {1}, 60},
        {"versus, blows only", 2, 0, 20, false, false, true, false, false, {1, 15}, 55},
        {"versus, a shooter", 2, 0, 20, false, false, true, true, false, {1}, 10},
        {"clamped at 100", 0, 0, 30, false, false, false, false, false, {30}, 100},
        {"clamped at 0", 3, 0, 6, false, false, false, false, false, {0, 9}, 0}, // 59 / 2 / 2 - 35
        {"darkness", 0, 0, 30, false, true, false, false, false, {}, 1},
    };
    for (const AggressionCase& k : cases) {
        SCOPED_TRACE(k.name);
        versusState.flags = k.versus ? static_cast<uint32_t>(kVersusBattle) : 0u;
        fieldTickCount = k.oddTick ? 1 : 2;
        CChr& u = Place(3, 10, 10, false, 0.0f, k.ranged ? 5 : 3);
        u.spiritBits = static_cast<uint8_t>(k.spirit | (k.row << 2));
        u.hp = static_cast<int16_t>(k.hp);
        u.status = k.rage ? kStatusRage : k.darkness ? kStatusDarkness : kStatusNone;
        scripted_draws::Script(k.draws);
        EXPECT_EQ(ChrAggression(u), k.aggression);
        ChrLeaveCell(u);
    }
    // Whatever the spirit, row, health, rage, versus, tick and draws, the result stays in 0..100.
    CChr& u = Place(3, 10, 10);
    for (int spirit = 0; spirit < 4; ++spirit)
        for (int row = 0; row < 3; ++row)
            for (int hp : {1, 10, 30})
                for (bool rage : {false, true})
                    for (bool versus : {false, true})
                        for (int tick : {1, 2})
                            for (uint32_t d : {0u, 9u, 22u, 99u, 0xFFFFFFFFu}) {
                                SCOPED_TRACE(testing::Message()
                                             << spirit << row << hp << rage << versus << tick << d);
                                versusState.flags = versus ? static_cast<uint32_t>(kVersusBattle) : 0u;
                                fieldTickCount = static_cast<uint32_t>(tick);
                                u.spiritBits = static_cast<uint8_t>(spirit | (row << 2));
                                u.hp = static_cast<int16_t>(hp);
                                u.status = rage ? kStatusRage : kStatusNone;
                                scripted_draws::Script({d, d, d});
                                const int a = ChrAggression(u);
                                EXPECT_GE(a, 0);
                                EXPECT_LE(a, 100);
                            }
    ChrLeaveCell(u);
    versusState.flags = 0;
}

TEST_F(AiRules, TheTargetIsTheFoeTheUnitFacesMost) {
    // A Warrior sees 35 pixels each way. Candidates two cells right and two below; each foe's own
    // facing points the other way from its bearing, so only the bearing can pick the expected one.
    struct Case {
        const char* name;
        float facing;
        bool right, below, behind, farAway, friendBelow;
        int expected; // 0 none, else the slot
    };
    const Case cases[] = {
        {"facing right", 0.0f, true, true, false, false, false, 110},
        {"facing down", kPi / 2, true, true, false, false, false, 111},
        {"a lone foe behind", 0.0f, false, false, true, false, false, 112},
        {"out of sight", 0.0f, false, false, false, true, false, 0},
        {"friends are no targets", kPi / 2, true, false, false, false, true, 110},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LoadMap({});
        CChr& u = Place(3, 20, 20, false, k.facing);
        if (k.right) Place(110, 22, 20, true, kPi / 2);       // bearing 0, faces down
        if (k.below) Place(111, 20, 22, true, 0.0f);          // bearing pi/2, faces right
        if (k.behind) Place(112, 18, 20, true, 0.0f);         // bearing pi
        if (k.farAway) Place(113, 23, 20, true, 0.0f);        // 48 pixels off
        if (k.friendBelow) Place(4, 20, 22, false, k.facing); // faces as the unit does
        EXPECT_EQ(ChrFindTarget(u), k.expected);
        std::memset(gameState.chrTable, 0, sizeof gameState.chrTable);
    }
}

struct FollowCase {
    const char* name;
    int members;
    bool secondHero; // the camera follows hero 2
    uint32_t heroFlags;
    int slack; // the offset the leader takes beside the hero, -1 when it stepped instead
};

TEST_F(AiRules, ASquadLeaderKeepsToTheHeroWithSlack) {
    // The leader stands ten cells right of the hero, with no foe about. Slack: the squad's
    // members less one when hero 2 is followed, held to 2..4 (2..3 for hero 2); 1 while the hero
    // attacks; an engaged hero is first approached to the cell beside it.
    const FollowCase cases[] = {
        {"one member", 1, false, 0, 2},
        {"three members", 3, false, 0, 3},
        {"six members", 6, false, 0, 4},
        {"hero 2, three members", 3, true, 0, 2},
        {"hero 2, six members", 6, true, 0, 3},
        {"the hero attacks", 6, false, kChrAttacking, 1},
        {"the hero is engaged", 6, false, kChrEngaged, -1},
    };
    for (const FollowCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::memset(gameState.chrTable, 0, sizeof gameState.chrTable);
        std::memset(gameState.plaNodeTable, 0, sizeof gameState.plaNodeTable);
        LoadMap({});
        gameState.fieldControl = k.secondHero ? 1 : 0;
        CChr& hero = Place(k.secondHero ? 2 : 1, 20, 20);
        hero.flags |= k.heroFlags;
        std::vector<CChr*> squad;
        for (int i = 0; i < k.members; ++i) {
            CChr& m = Place(3 + i, 30, 20 + 2 * i);
            m.spiritBits = 0; // spirit 0: never weak, no crowd count
            squad.push_back(&m);
        }
        const int node = AllocNode(0, 0, kSquadLevel);
        for (CChr* m : squad)
            ASSERT_GE(AttachUnitToNode(node, m), 0);
        CChr& leader = *squad[0];
        leader.formX = 99;
        OneDecision();
        if (k.slack > 0) {
            EXPECT_EQ(leader.formX, k.slack);
            EXPECT_EQ(leader.formY, 0);
            EXPECT_LT(leader.x, 30 * 16 + 8); // it heads for that place
        } else {
            EXPECT_EQ(leader.formX, 99);
            EXPECT_FALSE(hero.flags & kChrEngaged);
            EXPECT_GT(leader.routeLeft + (leader.x < 30 * 16 + 8 ? 1 : 0), 0);
        }
        battleObject.battleOrder.Free();
    }
    gameState.fieldControl = 0;
}

TEST_F(AiRules, ASquadLeaderClosesOnTheNearestFoe) {
    // A soldier leader with a foe within 3 cells (1 when weak) makes the foe's cell its squad's
    // target and heads there; the foe sleeps, so it neither moves nor is seen for a blow (48
    // pixels is past a Warrior's sight).
    struct Case {
        const char* name;
        int foeX;
        int hp;
        bool approaches;
    };
    const Case cases[] = {
        {"three cells", 23, 30, true}, {"four cells", 24, 30, false}, {"weak at two cells", 22, 6, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::memset(gameState.chrTable, 0, sizeof gameState.chrTable);
        std::memset(gameState.plaNodeTable, 0, sizeof gameState.plaNodeTable);
        LoadMap({});
        CChr& leader = Place(3, 20, 20);
        leader.spiritBits = 0;
        leader.hp = static_cast<int16_t>(k.hp);
        CChr& foe = Place(110, k.foeX, 20, true);
        Sleepy(foe);
        const int squad = SquadOf(0, {&leader});
        OneDecision();
        const CPlaNode& n = *NodeAt(squad);
        EXPECT_EQ(n.targetX, k.approaches ? k.foeX : 0);
        EXPECT_EQ(n.targetY, k.approaches ? 20 : 0);
        EXPECT_EQ(leader.routeLeft > 0 || leader.x > 20 * 16 + 8, k.approaches);
        battleObject.battleOrder.Free();
    }
}

TEST_F(AiRules, FleeingHeadsNinetySixPixelsAwayWithJitter) {
    struct Case {
        const char* name;
        int foeX, radius;
        uint32_t jx, jy;  // draws of RandRange(-16, 16)
        int goalX, goalY; // the cell the unit turns toward, 0 when it does not flee
    };
    // The unit stands at pixel (328, 328); the foe two cells right: away is straight left.
    const Case cases[] = {
        {"straight away", 22, 3, 16, 16, (328 - 96) / 16, 20},
        {"jittered", 22, 3, 0, 32, (328 - 96 - 16) / 16, (328 + 16) / 16},
        {"nobody within the radius", 24, 3, 16, 16, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LoadMap({});
        CChr& u = Place(3, 20, 20, false, 1.0f);
        CChr& foe = Place(110, k.foeX, 20, true);
        const float x = u.x;
        scripted_draws::Script({k.jx, k.jy});
        const int acted = ChrFleeFromNearest(u, k.radius);
        EXPECT_EQ(acted, k.goalX ? 1 : 0);
        if (k.goalX) {
            const float want = std::atan2(static_cast<float>(k.goalY * 16 + 8 - 328),
                                          static_cast<float>(k.goalX * 16 + 8 - 328));
            EXPECT_NEAR(std::remainder(u.angle - want, 2 * kPi), 0.0f, 1e-4f);
            EXPECT_LT(u.x, x);
        } else {
            EXPECT_FLOAT_EQ(u.angle, 1.0f);
            EXPECT_FLOAT_EQ(u.x, x);
        }
        ChrLeaveCell(u);
        ChrLeaveCell(foe);
    }
}

TEST_F(AiRules, RangedAttacksNeedRangeCooldownAndForMostAnSp) {
    // Shooters (type 5) shoot for nothing (shot kind 24) with a plain wind-up, 15 x 15 = 225
    // pixels far, reach 8 cells; a "Tenril eye" (type 12, shot kind 16) pays 1 SP and throws,
    // reaching 12 x 10 = 120 pixels.
    struct Case {
        const char* name;
        int type, sp, cooldown, foeCells;
        bool versus;
        bool shoots;
        bool throws;
        uint32_t sound;
        int spAfter;
    };
    const Case cases[] = {
        {"a shooter shoots free", 5, 0, 0, 5, false, true, false, 16, 0},
        {"an eye pays and throws", 12, 1, 0, 5, false, true, true, 32, 0},
        {"an eye without SP", 12, 0, 0, 5, false, false, false, 0, 0},
        {"cooling down", 5, 3, 1, 5, false, false, false, 0, 3},
        {"out of pixel range", 12, 3, 0, 8, false, false, false, 0, 3},
        {"beyond reach", 5, 3, 0, 10, false, false, false, 0, 3},
        {"beyond reach but in versus", 5, 3, 0, 10, true, true, false, 16, 3},
    };
    ASSERT_EQ(GetChrType(5).shotKind, 24);
    ASSERT_EQ(GetChrType(12).reach, 8);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        versusState.flags = k.versus ? static_cast<uint32_t>(kVersusBattle) : 0u;
        ClearSounds();
        CChr& u = Place(110, 10, 10, true, 0.0f, k.type);
        u.reach = GetChrType(k.type).reach;
        u.sp = static_cast<int16_t>(k.sp);
        u.rangedCooldown = static_cast<uint8_t>(k.cooldown);
        CChr& foe = Place(3, 10 + k.foeCells, 10);
        EXPECT_EQ(ChrTryRangedAttack(u), k.shoots ? 1 : 0);
        EXPECT_EQ(u.sp, k.spAfter);
        EXPECT_EQ(soundRequests[0] & 48u, k.sound);
        EXPECT_EQ((u.flags & kChrShooting) != 0, k.shoots);
        EXPECT_EQ((u.flags & kChrThrowing) != 0, k.throws);
        EXPECT_EQ(u.flags & kChrAttackPhaseMask, k.throws ? kChrAttackPhaseMask : 0u);
        if (k.shoots) {
            EXPECT_EQ(u.actionDelay, k.throws ? kThrownActionDelay : kRangedActionDelay);
            EXPECT_EQ(u.attackRecovery, kRecoveryBase + (k.throws ? 10 : 16));
        }
        EXPECT_EQ(u.attackTarget, k.shoots ? foe.index : 0);
        ChrLeaveCell(u);
        ChrLeaveCell(foe);
    }
    versusState.flags = 0;
}

TEST_F(AiRules, WanderingTurnsAndSteps) {
    struct Case {
        const char* name;
        bool moving;
        std::initializer_list<uint32_t> draws;
        float turn;   // change of facing
        bool steps;   // the unit moved
        int delayMin; // action delay afterwards at least
    };
    // A moving unit turns at random with 5 % (a TurnRandomly of RandRange(5, 7) ticks, by
    // RandRange(-2, 2) x 0.26); otherwise with 79 % (draw mod 100 above 20) it turns by
    // RandRange(-40, 40) / 100 and steps; else a moving unit steps on and a standing one waits.
    const Case cases[] = {
        {"moving, turns at random", true, {4, 1, 4}, 2 * 0.26f, false, 6},
        {"moving, veers and steps", true, {5, 21, 80}, 0.40f, true, 0},
        {"moving, steps on", true, {5, 20}, 0.0f, true, 0},
        {"standing, veers and steps", false, {21, 0}, -0.40f, true, 0},
        {"standing, waits", false, {20}, 0.0f, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CChr& u = Place(3, 20, 20, false, 1.0f);
        u.speed = k.moving ? 1.0f : 0.0f;
        const float x = u.x, y = u.y;
        scripted_draws::Script(k.draws);
        EXPECT_EQ(ChrWander(u), 0);
        EXPECT_NEAR(u.angle - 1.0f, k.turn, 1e-5f);
        EXPECT_EQ(u.x != x || u.y != y, k.steps);
        EXPECT_GE(u.actionDelay, k.delayMin);
        ChrLeaveCell(u);
    }
}

// The draws of one tick's decisions start here: the battle order is rebuilt first, and the
// tick's parity is chosen against the unit's place in that order.
void TickWithDraws(const CChr& u, bool sameParity, std::initializer_list<uint32_t> draws) {
    BuildBattleOrder();
    const CSortList& order = battleObject.battleOrder;
    int position = -1;
    for (int i = 0; i < order.owner[1]; ++i)
        if (static_cast<int>(order[i].item) == u.index) position = i;
    ASSERT_GE(position, 0);
    fieldTickCount = static_cast<uint32_t>((position & 1) ^ (sameParity ? 0 : 1));
    scripted_draws::Script(draws);
    StepBattleUnits();
}

// A blow at a foe in sight is struck only when the unit has recovered from its last one, its
// place in the order has the tick's parity, it is not weak (or a draw below its aggression
// lets it), and it is bold (aggression 50 or more) or has no ranged attack to prefer.
TEST_F(AiRules, AMeleeBlowNeedsRecoveryTheTicksParityCourageAndNoShotToPrefer) {
    // A Warrior (type 3) and a shooter (type 5). Spirit 0 at full HP is bold whatever the jitter
    // (A 95..100); spirit 2 at full HP is timid (A 29..31). The weak case: spirit 0 at 6 of 30
    // HP, jitter draw 15 (no jitter) halves 90 to A 45, and the next draw must fall below it.
    struct Case {
        const char* name;
        int type, spirit, hp, recovery;
        bool sameParity;
        std::initializer_list<uint32_t> draws;
        bool strikes;
    };
    const Case cases[] = {
        {"ready and bold", 3, 0, 30, 0, true, {0}, true},
        {"still recovering", 3, 0, 30, 3, true, {0}, false},
        {"the other parity", 3, 0, 30, 0, false, {0}, false},
        {"weak, the draw below its aggression", 3, 0, 6, 0, true, {15, 44}, true},
        {"weak, the draw at its aggression", 3, 0, 6, 0, true, {15, 45}, false},
        {"timid without a ranged attack", 3, 2, 30, 0, true, {1}, true},
        {"a bold shooter", 5, 0, 30, 0, true, {0}, true},
        {"a timid shooter", 5, 2, 30, 0, true, {1}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::memset(gameState.chrTable, 0, sizeof gameState.chrTable);
        LoadMap({});
        CChr& u = Place(3, 40, 40, false, 0.0f, k.type);
        u.spiritBits = static_cast<uint8_t>(k.spirit);
        u.hp = static_cast<int16_t>(k.hp);
        u.reach = GetChrType(k.type).reach;
        u.attackRecovery = static_cast<uint8_t>(k.recovery);
        // In sight (a Warrior sees 35 pixels, a shooter 20), too far to be reached in one step.
        CChr& foe = Place(110, k.type == 5 ? 41 : 42, 40, true);
        Sleepy(foe);
        TickWithDraws(u, k.sameParity, k.draws);
        const bool struck = (u.flags & kChrAttacking) && !(u.flags & (kChrShooting | kChrThrowing)) &&
                            u.attackTarget == foe.index;
        EXPECT_EQ(struck, k.strikes);
        battleObject.battleOrder.Free();
    }
}

// A monster of a jumping type with more than a third of its HP jumps with chance 8 %: it stops,
// and when the cell up to six cells away each way (two draws of RandRange(-6, 6)) lies inside
// the field and is free, it vanishes in a warp and lands there.
TEST_F(AiRules, JumpersLandOnAFreeCellWithinSixCells) {
    struct Case {
        const char* name;
        int x, hp;
        uint32_t chance, dx, dy; // draws: 8 % when below 8; d mod 13 - 6 each way
        bool wall, occupied;
        bool tries, lands;
    };
    const Case cases[] = {
        {"jumps", 40, 30, 7, 12, 0, false, false, true, true},
        {"the chance missed", 40, 30, 8, 12, 0, false, false, false, false},
        {"a third of its HP", 40, 10, 7, 12, 0, false, false, false, false},
        {"a wall where it would land", 40, 30, 7, 12, 0, true, false, true, false},
        {"a unit where it would land", 40, 30, 7, 12, 0, false, true, true, false},
        {"off the field", 3, 30, 7, 0, 0, false, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::memset(gameState.chrTable, 0, sizeof gameState.chrTable);
        std::memset(effectPool, 0, sizeof effectPool);
        gameState.effectCount = 0;
        RestoreGameTables();
        chrTypeTable[20].flags |= kTypeJumps;
        LoadMap({});
        const int tx = k.x + static_cast<int>(k.dx % 13) - 6, ty = 40 + static_cast<int>(k.dy % 13) - 6;
        if (k.wall) {
            FieldCellAt(tx, ty).flags |= kCellWall;
            ComputeAllWallEdges();
        }
        if (k.occupied) Sleepy(Place(4, tx, ty));
        CChr& m = Place(110, k.x, 40, true, 0.0f, 20);
        m.spiritBits = 0;
        m.hp = static_cast<int16_t>(k.hp);
        m.speed = 1.0f;
        const float x0 = m.x, y0 = m.y;
        // Aggression's jitter, then the jump's chance and its two offsets.
        TickWithDraws(m, false, {0, k.chance, k.dx, k.dy});
        if (k.tries) {
            EXPECT_EQ(m.speed, 0.0f);
            EXPECT_GE(m.actionDelay, 1);
        }
        EXPECT_EQ(HasEffect(614), k.lands) << "the warp picture";
        if (k.lands) {
            EXPECT_FLOAT_EQ(m.x, tx * 16 + 8.0f);
            EXPECT_FLOAT_EQ(m.y, ty * 16 + 8.0f);
            EXPECT_EQ(FieldCellAt(tx, ty).unit, m.index);
            EXPECT_EQ(FieldCellAt(k.x, 40).unit, 0);
            EXPECT_EQ(effectPool[0].x + 64, static_cast<int>(x0)) << "the warp shows where it stood";
        } else {
            EXPECT_LE(std::fabs(m.x - x0), 16.0f);
            EXPECT_LE(std::fabs(m.y - y0), 16.0f);
        }
        battleObject.battleOrder.Free();
    }
}

// A squad member left free by its parity keeps to its slot beside the leader only once it has
// strayed as far as its slack: aggression / 16 + 6 cells, three times that for a monster.
// Nearer than that it closes on a foe within its reach instead.
TEST_F(AiRules, AMemberKeepsToItsSlotOnlyBeyondItsSlack) {
    // Bold (spirit 0, full HP, jitter draw 30: A 100): slack 12 for a soldier, 36 for a monster.
    // The member stands at (70, 40), its slot lies m cells left, a foe 3 cells right; its reach
    // is 4 cells (a soldier's search reaches 4 + 100 / 16 - 3 = 7). The member is still
    // recovering, so it strikes no blow, and everybody else sleeps.
    struct Case {
        const char* name;
        bool monster;
        int m;
        bool toSlot;
    };
    const Case cases[] = {
        {"a soldier within its slack", false, 11, false},
        {"a soldier at its slack", false, 12, true},
        {"a monster within its slack", true, 35, false},
        {"a monster at its slack", true, 36, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::memset(gameState.chrTable, 0, sizeof gameState.chrTable);
        std::memset(gameState.plaNodeTable, 0, sizeof gameState.plaNodeTable);
        LoadMap({});
        const int side = k.monster ? 1 : 0;
        const int type = k.monster ? 20 : 3;
        const int first = k.monster ? 110 : 3;
        CChr& leader = Place(first, 70 - k.m, 50, k.monster, 0.0f, type);
        CChr& member = Place(first + 1, 70, 40, k.monster, 0.0f, type);
        Sleepy(leader);
        SquadOf(side, {&leader, &member});
        member.spiritBits = 0;
        member.reach = 4;
        member.attackRecovery = 5;
        member.formX = 0;
        member.formY = -10; // the slot: (70 - m, 40)
        CChr& foe = Place(k.monster ? 3 : 110, 73, 40, !k.monster);
        Sleepy(foe);
        const float x0 = member.x;
        TickWithDraws(member, true, {30});
        if (k.toSlot)
            EXPECT_LT(member.x, x0) << "toward the slot";
        else
            EXPECT_GT(member.x, x0) << "toward the foe";
        battleObject.battleOrder.Free();
    }
}

// A route asked of the route worker comes back as a waypoint on the unit's next decision: it
// becomes the unit's move target, which the step search then turns into a path, and the unit
// walks it to the waypoint.
TEST_F(AiRules, TheRoutesWaypointBecomesTheMoveTargetAndIsWalkedTo) {
    // A 100-cell corridor: the route from (1, 1) toward (100, 1) gives the cell 28 steps out.
    std::vector<std::string> rows(3, std::string(130, '#'));
    for (int x = 1; x <= 100; ++x)
        rows[1][x] = '.';
    LoadMap(rows);
    ASSERT_EQ(routeSearch.Init(), 0);
    routeSearch.FillPassability();
    CChr& u = Place(3, 1, 1);
    u.spiritBits = 0;
    ASSERT_EQ(RequestRouteSearch(u, 1, 1, 100, 1), 0);
    ASSERT_EQ(routeSearch.requestingUnit, u.index);
    EXPECT_EQ(u.targetX, 0);
    BuildBattleOrder();
    int tick = 0;
    while (routeSearch.requestingUnit == u.index && tick++ < 10) {
        ++fieldTickCount;
        StepBattleUnits();
    }
    ASSERT_EQ(routeSearch.requestingUnit, 0) << "the answer was collected";
    EXPECT_GT(u.routeLeft, 0) << "the step search made a path to the waypoint";
    EXPECT_EQ(u.targetX, 0) << "the path now leads";
    EXPECT_EQ(u.targetY, 0);
    for (tick = 0; tick < 400 && u.routeLeft > 0; ++tick) {
        ++fieldTickCount;
        StepBattleUnits();
    }
    EXPECT_EQ(CellX(u), 1 + 28);
    EXPECT_EQ(CellY(u), 1);
}

TEST_F(AiRules, AWithdrawnSquadTakesOffOnlyWhoIsOnTheField) {
    // A member that never found a cell keeps a stale position (here where another unit stands):
    // no warp shows there, that cell keeps its unit, and it is not counted as taken off.
    CChr& leader = Place(3, 20, 20);
    CChr& placed = Place(4, 21, 20);
    CChr& never = MakeUnit(5);
    never.x = 30 * 16 + 8;
    never.y = 20 * 16 + 8;
    CChr& bystander = Place(6, 30, 20);
    CChr& fallen = Place(7, 22, 20);
    fallen.hp = 0;
    never.skillActive[0] = 255;
    const int squad = SquadOf(0, {&leader, &placed, &never, &fallen});
    NodeAt(squad)->buffs[0] = 5;
    gameState.effectCount = 0;
    std::memset(effectPool, 0, sizeof effectPool);
    EXPECT_EQ(WithdrawSquad(squad), 2);
    int warps = 0, staleWarps = 0;
    for (int i = 0; i < gameState.effectCount; ++i)
        if (effectPool[i].life && effectPool[i].type == 614) {
            ++warps;
            staleWarps += effectPool[i].x + 64 == static_cast<int>(never.x);
        }
    EXPECT_EQ(warps, 2);
    EXPECT_EQ(staleWarps, 0);
    EXPECT_EQ(FieldCellAt(30, 20).unit, bystander.index);
    EXPECT_EQ(FieldCellAt(20, 20).unit, 0);
    EXPECT_FALSE(leader.flags & kChrDeployed);
    EXPECT_EQ(never.skillActive[0], 0);
    EXPECT_EQ(NodeAt(squad)->buffs[0], 0);

    // A fallen hero whose squad mates are all off the field announces no withdrawal.
    CChr& hero = Place(1, 40, 20);
    Place(2, 50, 20); // the other hero stands
    CChr& mate = MakeUnit(8);
    const int heroSquad = SquadOf(0, {&hero, &mate});
    (void)heroSquad;
    hookLog = HookLog{};
    hero.hp = 0;
    ChrKnockOut(hero);
    EXPECT_TRUE(hookLog.systemSounds.empty());
    EXPECT_EQ(hookLog.lines.size(), 1u); // the hero's own fall only
}

} // namespace unit_ai_rules_test
