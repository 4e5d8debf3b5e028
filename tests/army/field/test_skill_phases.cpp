#include "army/field/deployment.h"
#include "army/field/effects.h"
#include "army/field/skill_phases.h"
#include "army/field/unit_status.h"
#include <algorithm>
#include <vector>

#include "army/terrain/field_grid.h"
#include "army/army_totals.h"
#include "field_fixture.h"

namespace {

using SkillPhases = FieldTest;

TEST_F(SkillPhases, ActiveSkillsAndSquadBuffs) {
    ASSERT_EQ(ResetFormation(), 34);
    const int squad = gameState.plaNodeTable[FindSquadParent(1)].children[0];
    CChr& a = MakeUnit(3);
    CChr& b = MakeUnit(4);
    for (CChr* c : {&a, &b}) {
        c->flags |= kChrDeployed;
        ASSERT_GE(AttachUnitToNode(squad, c), 0);
    }
    gameState.plaNodeTable[squad].lineFlags |= kNodeDeployed;
    gameState.sceneMode = 3;
    RecountArmy();
    // "Claw": an own buff on Atk.
    GiveSkill(a, 0, 10, 2);
    const int atk = a.batAtk;
    EXPECT_EQ(ChrUseActiveSkill(a, 0), 1);
    EXPECT_EQ(a.skillActive[0], 255);
    EXPECT_EQ(a.batAtk, atk + ChrSkillValue(a, 0));
    EXPECT_EQ(a.sp, a.maxSp - GetSkill(10).spCost);
    // "P: SUZAKU": a squad buff on everyone's Atk. Its user also counts it as an own boost, as
    // every switched-on slot with stat bits does.
    GiveSkill(b, 0, 46, 1);
    b.sp = 10;
    const int bAtk = b.batAtk;
    EXPECT_EQ(ChrUseActiveSkill(b, 0), 2);
    EXPECT_EQ(gameState.plaNodeTable[squad].buffs[0], ChrSkillValue(b, 0));
    EXPECT_EQ(b.batAtk, bAtk + 2 * ChrSkillValue(b, 0));
    EXPECT_EQ(a.batAtk, atk + ChrSkillValue(a, 0) + ChrSkillValue(b, 0));
    // Too few SP: nothing.
    b.sp = 0;
    b.skillActive[0] = 0;
    EXPECT_EQ(ChrUseActiveSkill(b, 0), 0);
    EXPECT_EQ(b.skillActive[0], 0);
    // Dispelling ends the first dispellable buff and tells the log.
    hookLog.lines.clear();
    EXPECT_EQ(ChrDispelBuff(a), 1);
    EXPECT_EQ(a.skillActive[0], 0);
    EXPECT_EQ(a.batAtk, atk + ChrSkillValue(b, 0));
    ASSERT_EQ(hookLog.lines.size(), 1u);
    EXPECT_NE(hookLog.lines[0].find("lost Claw"), std::string::npos);
    // A raging unit with no buff only loses the rage; a calm one loses nothing.
    ChrStartRage(a, 100);
    EXPECT_EQ(ChrDispelBuff(a), 1);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(ChrDispelBuff(a), 0);
}

// A squad buff that every member switches on in the same tick shows one glow over each member,
// not one per user.
TEST_F(SkillPhases, ASquadBuffUsedByEveryMemberShowsOneGlowEach) {
    ASSERT_EQ(ResetFormation(), 34);
    const int squad = gameState.plaNodeTable[FindSquadParent(1)].children[0];
    std::vector<CChr*> members;
    for (int slot = 3; slot < 6; ++slot) {
        CChr& c = MakeUnit(slot);
        c.flags |= kChrDeployed;
        c.x = static_cast<float>(100 + 40 * slot);
        c.y = 200.0f;
        GiveSkill(c, 0, 46, 1); // "P: SUZAKU"
        ASSERT_GE(AttachUnitToNode(squad, &c), 0);
        members.push_back(&c);
    }
    gameState.plaNodeTable[squad].lineFlags |= kNodeDeployed;
    gameState.sceneMode = 3;
    RecountArmy();
    EXPECT_EQ(UseSquadActiveSkills(squad, 0), 6);
    for (const CChr* c : members) {
        int glows = 0;
        for (int i = 0; i < gameState.effectCount; ++i) {
            const FieldEffect& e = effectPool[i];
            if (e.life != 0 && e.type == 280 && e.x + 64 == static_cast<int>(c->x)) ++glows;
        }
        EXPECT_EQ(glows, 1) << "member " << c->index;
    }
}

TEST_F(SkillPhases, AFallenMateEnragesAngelHearts) {
    ASSERT_EQ(ResetFormation(), 34);
    const int squad = gameState.plaNodeTable[FindSquadParent(1)].children[0];
    CChr& a = MakeUnit(3);
    CChr& b = MakeUnit(4);
    CChr& poor = MakeUnit(5);
    for (CChr* c : {&a, &b, &poor}) {
        c->flags |= kChrDeployed;
        ASSERT_GE(AttachUnitToNode(squad, c), 0);
    }
    GiveSkill(a, 1, 39, 1);
    GiveSkill(b, 0, 80, 1);
    GiveSkill(poor, 0, 39, 1);
    poor.sp = 0;
    EXPECT_EQ(ApplyMateDownSkills(squad), 2);
    EXPECT_EQ(a.status, kStatusRage);
    EXPECT_EQ(a.statusTimer, 180);
    EXPECT_EQ(a.skillActive[1], 90);
    EXPECT_EQ(b.status, kStatusRage);
    EXPECT_EQ(poor.status, 0);
}

TEST_F(SkillPhases, ThornArmorAndDeadHealReact) {
    // The thorned unit faces right, toward its attacker, and pushes it along that facing.
    CChr& d = Place(110, 10, 10, true, 0.0f, 10);
    CChr& a = Place(3, 11, 10);
    GiveSkill(d, 0, 67, 3); // "Thorn Armor": value 4
    const float startX = a.x, startY = a.y;
    HitContext blow{&a, &d, 5, 0, 0};
    EXPECT_EQ(ApplyCounterSkills(blow), 1);
    EXPECT_EQ(a.dotDamage, 4);
    EXPECT_GE(a.x - startX, 8.0f);
    EXPECT_FLOAT_EQ(a.y, startY);
    EXPECT_EQ(FieldCellAt(CellX(a), CellY(a)).unit, a.index);
    // A shot is no blow.
    a.dotTicks = 0;
    HitContext shot{&a, &d, 5, kHitRanged, 0};
    EXPECT_EQ(ApplyCounterSkills(shot), 0);
    EXPECT_EQ(a.dotTicks, 0);
}

TEST_F(SkillPhases, HealSquadHealsTheLivingDeployedOnly) {
    ASSERT_EQ(ResetFormation(), 34);
    const int squad = gameState.plaNodeTable[FindSquadParent(1)].children[0];
    CChr& hurt = MakeUnit(3);
    CChr& full = MakeUnit(4);
    CChr& fallen = MakeUnit(5);
    CChr& away = MakeUnit(6);
    for (CChr* c : {&hurt, &full, &fallen, &away})
        ASSERT_GE(AttachUnitToNode(squad, c), 0);
    for (CChr* c : {&hurt, &full, &fallen})
        c->flags |= kChrDeployed;
    hurt.hp = 10;
    fallen.hp = 0;
    away.hp = 1;
    // Members on their way somewhere: a rest stops them, route and move target included.
    auto underWay = [](CChr& c) {
        c.speed = 2.0f;
        c.routeLeft = 5;
        c.routeSteps[0] = 0x1234;
        c.targetX = 40;
        c.targetY = 30;
    };
    auto stopped = [](const CChr& c) {
        return c.speed == 0.0f && c.routeLeft == 0 && c.routeSteps[0] == 0 && c.targetX == 0 &&
               c.targetY == 0;
    };
    underWay(hurt);
    underWay(full);
    EXPECT_EQ(HealSquad(squad, 5, 12), 2);
    EXPECT_GE(hurt.hp, 15);
    EXPECT_LE(hurt.hp, 17);
    EXPECT_EQ(full.hp, full.maxHp);
    EXPECT_EQ(fallen.hp, 0);
    EXPECT_EQ(away.hp, 1);
    EXPECT_GE(hurt.actionDelay, 12);
    EXPECT_GE(full.actionDelay, 12);
    EXPECT_TRUE(stopped(hurt));
    EXPECT_TRUE(stopped(full));
    // Never past the maximum; without a rest nobody stops.
    hurt.hp = static_cast<int16_t>(hurt.maxHp - 1);
    underWay(hurt);
    HealSquad(squad, 50, 0);
    EXPECT_EQ(hurt.hp, hurt.maxHp);
    EXPECT_EQ(hurt.routeLeft, 5);
    EXPECT_EQ(hurt.targetX, 40);
    EXPECT_EQ(hurt.speed, 2.0f);
    EXPECT_EQ(HealSquad(0, 5, 0), 0);
}

TEST_F(SkillPhases, AttackerSkillsOnAHit) {
    CChr& a = MakeUnit(3);
    CChr& t = MakeUnit(110, 10, true);
    // "Back Plus" only from behind, with no chance involved.
    GiveSkill(a, 0, 65, 1);
    HitContext front{&a, &t, 5, 0, 0};
    EXPECT_EQ(ApplyAttackSkills(front), 0);
    EXPECT_EQ(t.dotTicks, 0);
    HitContext behind{&a, &t, 5, kHitFromBehind, 0};
    EXPECT_EQ(ApplyAttackSkills(behind), 1);
    EXPECT_EQ(t.dotTicks, 1);
    EXPECT_EQ(t.dotDamage, ChrSkillValue(a, 0));
    // "Angel of Death" at value 100 against a weaker plain unit: it falls at once.
    CChr& reaper = MakeUnit(4);
    GiveSkill(reaper, 0, 6, 90);
    reaper.cachedForce = 500;
    t.cachedForce = 100;
    t.dotTicks = 0;
    const int sp = reaper.sp;
    HitContext strike{&reaper, &t, 1, 0, 0};
    EXPECT_EQ(ApplyAttackSkills(strike), 1);
    EXPECT_EQ(strike.damage, t.hp);
    EXPECT_TRUE(HasEffect(kEffectDeath));
    EXPECT_EQ(reaper.sp, sp - GetSkill(6).spCost);
    // A squad leader only shows the guarded icon, and the skill counts as unused.
    t.flags |= kChrLeaderMark;
    HitContext leader{&reaper, &t, 1, 0, 0};
    EXPECT_EQ(ApplyAttackSkills(leader), 0);
    EXPECT_EQ(leader.damage, 1);
    EXPECT_EQ(reaper.sp, sp - GetSkill(6).spCost);
}

TEST_F(SkillPhases, SkillsAfterAHitAndAKill) {
    CChr& a = MakeUnit(3);
    CChr& t = MakeUnit(110, 10, true);
    // "Force Break" at value 100 counts only when a buff really ends.
    GiveSkill(a, 0, 50, 15);
    const int sp = a.sp;
    HitContext calm{&a, &t, 3, 0, 0};
    EXPECT_EQ(ApplyHitSkills(calm), 0);
    EXPECT_EQ(a.sp, sp);
    ChrStartRage(t, 50);
    HitContext angry{&a, &t, 3, 0, 0};
    EXPECT_EQ(ApplyHitSkills(angry), 1);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(a.sp, sp - GetSkill(50).spCost);

    CChr& k = MakeUnit(4);
    GiveSkill(k, 0, 37, 2);  // "Devil Hand": heals 6
    GiveSkill(k, 1, 38, 12); // "Infinity Blue" at value 100: one SP back
    GiveSkill(k, 2, 81, 1);  // "Demon Soul": rage
    GiveSkill(k, 3, 62, 1);  // "Max HP": grows by kills
    k.hp = 5;
    k.sp = 5;
    HitContext kill{&k, &t, 0, 0, 0};
    EXPECT_EQ(ApplyKillSkills(kill), 3);
    EXPECT_EQ(k.hp, 5 + ChrSkillValue(k, 0));
    EXPECT_EQ(k.status, kStatusRage);
    EXPECT_EQ(k.statusTimer, 180);
    EXPECT_EQ(k.skillActive[2], 90);
    EXPECT_EQ(k.skillUse[3], 1);
    // SP: 5 - 1 (Devil Hand) + 1 (Infinity Blue) - 0 - 4 (Demon Soul), when no "Spirit" waives.
    EXPECT_EQ(k.sp, 5 - GetSkill(37).spCost + 1 - GetSkill(38).spCost - GetSkill(81).spCost);
}

TEST_F(SkillPhases, DeadGriskBlowsUpWhereItFalls) {
    InitFieldMapSize();
    const auto heightAt = [](const CChr& c) {
        return terrain.Heights()[static_cast<int>(c.y) * terrain.width + static_cast<int>(c.x)];
    };
    std::fill_n(terrain.WriteMaps().Heights(), terrain.width * terrain.height, int16_t{20});
    CChr& d = Place(110, 10, 10, true, 0.0f, 10);
    GiveSkill(d, 0, 45, 2);
    CChr& nearFoe = Place(3, 12, 10); // 32 pixels off: inside the blast
    CChr& farFoe = Place(4, 16, 10);  // 96 pixels off: outside
    CChr& mate = Place(111, 10, 12, true, 0.0f, 10);
    HitContext alive{nullptr, &d, 5, 0, 0};
    EXPECT_EQ(ApplyCounterSkills(alive), 0);
    EXPECT_EQ(heightAt(d), 20);
    d.hp = 0;
    HitContext fell{nullptr, &d, 5, 0, 0};
    EXPECT_EQ(ApplyCounterSkills(fell), 1);
    // The blast strikes the other side only, within its square.
    EXPECT_LT(nearFoe.hp, nearFoe.maxHp);
    EXPECT_EQ(farFoe.hp, farFoe.maxHp);
    EXPECT_EQ(mate.hp, mate.maxHp);
    // Its own crater, as deep as it is low, is dug where it fell: only that one reaches the
    // ground floor at its feet.
    EXPECT_EQ(heightAt(d), 1);
    EXPECT_TRUE(HasSound(0, 4096));
    std::fill_n(terrain.WriteMaps().Heights(), terrain.width * terrain.height, int16_t{0});
}

} // namespace
