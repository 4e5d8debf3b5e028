#include <algorithm>

#include "army/field/deployment.h"
#include "rules_fixture.h"

namespace {

using Skills = RulesTest;

struct ThresholdCase {
    int slot, base, level;
    bool empty;
    int uses;
};

TEST_F(Skills, UseThresholds) {
    const ThresholdCase cases[] = {
        {0, 20, 0, false, 1},  {0, 20, 1, false, 5},  {0, 4, 1, false, 2},        {0, 20, 3, false, 36},
        {0, 20, 2, false, 24}, {1, 20, 0, false, 5},  {1, 4, 0, false, 2},        {1, 20, 2, false, 40},
        {2, 20, 2, false, 60}, {3, 20, 1, false, 30}, {3, 100, 40, false, 65535}, {2, 20, 5, true, 1},
    };
    for (const ThresholdCase& t : cases) {
        SCOPED_TRACE(t.slot * 1000 + t.level);
        EXPECT_EQ(SkillUseThresholdFor(t.slot, t.base, t.level, t.empty), t.uses);
    }
    // Through a unit: skill 0 needs one use; "Claw" (base 20) at level 1 in slot 0 needs 5.
    CChr& c = MakeUnit(3);
    EXPECT_EQ(SkillUseThreshold(c, 0), 1);
    GiveSkill(c, 0, 10, 1);
    EXPECT_EQ(SkillUseThreshold(c, 0), GetSkill(10).threshold / 4);
}

struct OpenCase {
    int skill0, level0, skill1, level1, skill2;
    int monsterKills, arenaKills;
    int result, count;
};

TEST_F(Skills, OpeningSlots) {
    const OpenCase cases[] = {
        {0, 0, 0, 0, 0, 1, 0, 0, 1},    // a first kill opens the first slot
        {0, 0, 0, 0, 0, 0, 1, 0, 1},    // so does an arena kill
        {0, 0, 0, 0, 0, 0, 0, -1, 0},   // nothing yet
        {10, 1, 0, 0, 0, 5, 0, -1, 0},  // first skill below level 2
        {10, 2, 0, 0, 0, 5, 0, 1, 2},   // level 2 opens the second
        {10, 5, 19, 0, 0, 5, 0, -1, 0}, // second skill still at level 0
        {10, 5, 19, 1, 0, 5, 0, 2, 3},  // then the third
        {10, 5, 19, 3, 25, 5, 0, -1, 0},
    };
    for (const OpenCase& o : cases) {
        SCOPED_TRACE(o.skill0 * 100 + o.level0 * 10 + o.level1);
        CChr& c = MakeUnit(3);
        c.skillId[0] = static_cast<uint8_t>(o.skill0);
        c.skillLevel[0] = static_cast<uint8_t>(o.level0);
        c.skillId[1] = static_cast<uint8_t>(o.skill1);
        c.skillLevel[1] = static_cast<uint8_t>(o.level1);
        c.skillId[2] = static_cast<uint8_t>(o.skill2);
        c.monsterKills = o.monsterKills;
        c.arenaKills = static_cast<int16_t>(o.arenaKills);
        EXPECT_EQ(ChrOpenSkillSlot(c), o.result);
        EXPECT_EQ(ChrOpenSlots(c), o.count);
    }
}

TEST_F(Skills, UnlockingAnnouncesOnceUntilFilled) {
    CChr& c = MakeUnit(3);
    c.monsterKills = 1;
    EXPECT_EQ(ChrUnlockSkillSlot(c, false), 0);
    EXPECT_TRUE(c.flags & kChrSlotWaiting);
    EXPECT_EQ(hookLog.banners.size(), 1u);
    EXPECT_EQ(hookLog.systemSounds, std::vector<int>{26});
    EXPECT_EQ(hookLog.battleSounds, std::vector<int>{70});
    EXPECT_EQ(ChrUnlockSkillSlot(c, false), 0); // still pending: nothing more
    EXPECT_EQ(hookLog.banners.size(), 1u);
    // Hero 1 with its third slot open only gets the story banner.
    CChr& hero = MakeUnit(1, 1);
    GiveSkill(hero, 0, 1, 5);
    GiveSkill(hero, 1, 52, 1);
    SetChrOpenSlots(hero, 2);
    EXPECT_EQ(ChrUnlockSkillSlot(hero, true), 2);
    EXPECT_FALSE(hero.flags & kChrSlotWaiting);
    EXPECT_EQ(hookLog.banners.back(), "T110");
}

TEST_F(Skills, UsesLevelSkillsUpToTheirCap) {
    CChr& c = MakeUnit(3);
    GiveSkill(c, 0, 62, 1); // "Max HP": every level-up of any skill adds one maximum HP
    c.skillCap[0] = 2;
    const int need = SkillUseThreshold(c, 0);
    const int maxHp = c.maxHp;
    for (int i = 0; i < need - 1; ++i)
        CountSkillUse(c, 0);
    EXPECT_EQ(c.skillLevel[0], 1);
    EXPECT_EQ(c.skillUse[0], need - 1);
    CountSkillUse(c, 0);
    EXPECT_EQ(c.skillLevel[0], 2);
    EXPECT_EQ(c.skillUse[0], 0);
    EXPECT_EQ(c.maxHp, maxHp + 1);
    ASSERT_FALSE(hookLog.banners.empty());
    EXPECT_EQ(hookLog.banners[0].find(std::string(c.name) + " reached Max HP+2"), 0u);
    // At the cap no use is counted.
    CountSkillUse(c, 0);
    EXPECT_EQ(c.skillUse[0], 0);
    EXPECT_EQ(c.skillLevel[0], 2);
}

TEST_F(Skills, SpiritWaivesTheCost) {
    CChr& c = MakeUnit(3);
    ChrPaySkillCost(c, 3);
    EXPECT_EQ(c.sp, c.maxSp - 3);
    GiveSkill(c, 0, 9, 85); // value 100: always waives
    c.skillCap[0] = 100;
    const int sp = c.sp;
    ChrPaySkillCost(c, 3);
    EXPECT_EQ(c.sp, sp);
    EXPECT_EQ(c.skillUse[0], 1);
    // At level 5 (value 20) about one payment in five is waived.
    c.skillLevel[0] = 5;
    c.skillCap[0] = 5;
    int waived = 0;
    for (int i = 0; i < 2000; ++i) {
        c.sp = 100;
        ChrPaySkillCost(c, 1);
        waived += c.sp == 100;
    }
    EXPECT_GT(waived, 320);
    EXPECT_LT(waived, 480);
}

// The generator after n plain draws from the state a test starts from.
RandState AfterDraws(RandState s, int n) {
    for (int i = 0; i < n; ++i)
        RandNext(s);
    return s;
}

void ExpectSameState(const RandState& got, const RandState& want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
    EXPECT_EQ(got.w, want.w);
}

struct SpiritDrawCase {
    const char* what;
    int skills[4]; // skill per slot; "Spirit" (9) at level 85 always waives
    int open;
    int cost;
    int draws; // draws of the main generator the payment takes
    int spLost;
};

// Every open "Spirit" slot draws once, whether the cost is 0, already waived by an earlier slot,
// or still due; slots beyond the open count do not draw.
TEST_F(Skills, SpiritDrawsOnceForEveryOpenSpiritSlot) {
    const SpiritDrawCase cases[] = {
        {"no Spirit", {25, 0, 0, 0}, 1, 3, 0, 3},
        {"cost 0, one Spirit", {9, 0, 0, 0}, 1, 0, 1, 0},
        {"cost 0, two Spirits", {9, 25, 9, 0}, 3, 0, 2, 0},
        {"waived by the first, second still draws", {9, 9, 0, 0}, 2, 3, 2, 0},
        {"Spirit in a closed slot", {9, 25, 9, 9}, 2, 2, 1, 0},
        {"three Spirits", {9, 9, 9, 25}, 4, 5, 3, 0},
    };
    for (const SpiritDrawCase& t : cases) {
        SCOPED_TRACE(t.what);
        CChr& c = MakeUnit(3);
        for (int i = 0; i < 4; ++i)
            if (t.skills[i]) GiveSkill(c, i, t.skills[i], t.skills[i] == kSkillSpirit ? 85 : 1);
        for (int i = 0; i < 4; ++i)
            c.skillCap[i] = 100;
        SetChrOpenSlots(c, t.open);
        Seed(7);
        const RandState want = AfterDraws(randState, t.draws);
        ChrPaySkillCost(c, t.cost);
        ExpectSameState(randState, want);
        EXPECT_EQ(c.sp, c.maxSp - t.spLost);
        // Each Spirit that drew below its value counts a use, the later ones included.
        for (int i = 0; i < t.open; ++i)
            EXPECT_EQ(c.skillUse[i], t.skills[i] == kSkillSpirit ? 1 : 0) << "slot " << i;
    }
}

// Skills that cost no SP still pay through the Spirit draws: a "Fairy Blood" guard that holds
// takes its own chance draw and then one draw per Spirit slot.
TEST_F(Skills, ZeroCostSkillsStillDrawForSpirit) {
    CChr& c = MakeUnit(3);
    GiveSkill(c, 0, kSkillSpirit, 85);
    GiveSkill(c, 1, kSkillFairyBlood, 10); // value 100: always holds
    GiveSkill(c, 2, kSkillSpirit, 85);
    for (auto& cap : c.skillCap)
        cap = 100;
    Seed(11);
    const RandState want = AfterDraws(randState, 3);
    EXPECT_EQ(TrySkill(c, kSkillFairyBlood), 2);
    ExpectSameState(randState, want);
    EXPECT_EQ(c.sp, c.maxSp);
}

TEST_F(Skills, TrySkillNeedsTheSkillTheSpAndTheDraw) {
    CChr& c = MakeUnit(3);
    EXPECT_EQ(TrySkill(c, 60), 0);
    GiveSkill(c, 1, 60, 10); // "Death Guard": value 100, cost 1
    EXPECT_EQ(TrySkill(c, 60), 2);
    EXPECT_EQ(c.sp, c.maxSp - 1);
    c.sp = 0;
    EXPECT_EQ(TrySkill(c, 60), 0);
    // A skill beyond the open slots does not count.
    c.sp = 10;
    SetChrOpenSlots(c, 1);
    EXPECT_EQ(TrySkill(c, 60), 0);
}

TEST_F(Skills, StatusRules) {
    CChr& c = MakeUnit(110, 10, true);
    // Poison restarts: a second poisoning sets the new timer.
    ChrInflictPoison(c, 1);
    EXPECT_EQ(c.status, kStatusPoison);
    EXPECT_EQ(c.statusTimer, 60 + 154);
    c.statusTimer = 3;
    ChrInflictPoison(c, 2);
    EXPECT_EQ(c.statusTimer, 120 + 154);
    // Freeze does not apply again.
    c.status = 0;
    ChrInflictFreeze(c, 1);
    EXPECT_EQ(c.status, kStatusFreeze);
    EXPECT_EQ(c.statusTimer, 120);
    c.statusTimer = 7;
    ChrInflictFreeze(c, 3);
    EXPECT_EQ(c.statusTimer, 7);
    // Rage blocks every status, with the guarded icon and sound.
    ChrStartRage(c, 180);
    hookLog.sounds.clear();
    for (auto inflict : {ChrInflictPoison, ChrInflictBurn, ChrInflictFreeze, ChrInflictConfusion,
                         ChrInflictDarkness, ChrInflictSleep, ChrInflictShock}) {
        inflict(c, 3);
        EXPECT_EQ(c.status, kStatusRage);
        EXPECT_EQ(c.statusTimer, 180);
    }
    EXPECT_TRUE(HasSound(0, 0x2000000));
    // ... but not damage over time.
    EXPECT_EQ(AddDamageOverTime(nullptr, c, 5, 3), 5);
    EXPECT_EQ(c.dotTicks, 3);
}

struct StatusCase {
    void (*inflict)(CChr&, int);
    int status;
    int guard;
    int duration; // at level 2
    bool stops;
    uint32_t sound;
};

TEST_F(Skills, EachStatusHasItsGuardDurationAndSound) {
    const StatusCase cases[] = {
        {ChrInflictPoison, kStatusPoison, 57, 274, false, 0x80000},
        {ChrInflictBurn, kStatusBurn, 58, 134, false, 0x10000},
        {ChrInflictFreeze, kStatusFreeze, 59, 150, true, 0x20000},
        {ChrInflictSleep, kStatusSleep, 56, 210, true, 0x100000},
        {ChrInflictDarkness, kStatusDarkness, 54, 210, true, 0x200000},
        {ChrInflictShock, kStatusShock, 55, 150, true, 0x40000},
        {ChrInflictConfusion, kStatusConfusion, 53, 180, true, 0x400000},
    };
    for (const StatusCase& sc : cases) {
        SCOPED_TRACE(sc.status);
        hookLog.sounds.clear();
        CChr& c = MakeUnit(3);
        c.targetX = 5;
        c.routeLeft = 9;
        sc.inflict(c, 2);
        EXPECT_EQ(c.status, sc.status);
        EXPECT_EQ(c.statusTimer, sc.duration);
        EXPECT_TRUE(HasSound(0, sc.sound));
        EXPECT_EQ(c.targetX == 0 && c.routeLeft == 0, sc.stops);
        // A sure guard (level 10: value 100, no SP cost) keeps the status off.
        CChr& g = MakeUnit(4);
        GiveSkill(g, 0, sc.guard, 10);
        sc.inflict(g, 2);
        EXPECT_EQ(g.status, 0);
        // "Chris Herb" shortens what does land.
        CChr& h = MakeUnit(5);
        GiveSkill(h, 0, 7, 2);
        sc.inflict(h, 2);
        EXPECT_EQ(h.statusTimer, std::max(1, sc.duration - 45));
    }
}

TEST_F(Skills, AreaStatusReachesLivingAlliesOfTheSource) {
    CChr& src = MakeUnit(110, 10, true);
    CChr& ally = MakeUnit(111, 10, true);
    CChr& fallen = MakeUnit(112, 10, true);
    fallen.hp = 0;
    CChr& foe = MakeUnit(3);
    hookLog.unitsInRect = {110, 111, 112, 3, 0, 400};
    EXPECT_EQ(ApplyAreaStatus(src, 1, 34, 36), 2);
    EXPECT_EQ(src.status, kStatusFreeze);
    EXPECT_EQ(ally.status, kStatusFreeze);
    EXPECT_EQ(fallen.status, 0);
    EXPECT_EQ(foe.status, 0);
    EXPECT_TRUE(HasSound(1, 0x20));
    EXPECT_TRUE(HasEffect(kEffectAreaFreeze));
    EXPECT_EQ(ApplyAreaStatus(src, 1, 40, 36), 0);
}

TEST_F(Skills, ActiveSkillsAndSquadBuffs) {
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

TEST_F(Skills, ActiveStatesRunDownOnAlternateTicks) {
    CChr& c = MakeUnit(4); // even index: counts on odd ticks
    GiveSkill(c, 0, 10, 1);
    c.skillActive[0] = 2;
    TickActiveStates(c, 2);
    EXPECT_EQ(c.skillActive[0], 2);
    TickActiveStates(c, 3);
    EXPECT_EQ(c.skillActive[0], 1);
    TickActiveStates(c, 5);
    EXPECT_EQ(c.skillActive[0], 0);
    c.skillActive[0] = 255; // on until dispelled
    TickActiveStates(c, 7);
    EXPECT_EQ(c.skillActive[0], 255);
}

TEST_F(Skills, AFallenMateEnragesAngelHearts) {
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

TEST_F(Skills, ThornArmorAndDeadHealReact) {
    CChr& d = MakeUnit(110, 10, true);
    CChr& a = MakeUnit(3);
    GiveSkill(d, 0, 67, 3); // "Thorn Armor": value 4
    static int pushed = 0;
    pushed = 0;
    fieldHooks.knockBack = [](int, int, int distance) { pushed = distance; };
    HitContext blow{&a, &d, 5, 0, 0};
    EXPECT_EQ(ApplyCounterSkills(blow), 1);
    EXPECT_EQ(a.dotDamage, 4);
    EXPECT_GE(pushed, 8);
    // A shot is no blow.
    a.dotTicks = 0;
    HitContext shot{&a, &d, 5, kHitRanged, 0};
    EXPECT_EQ(ApplyCounterSkills(shot), 0);
    EXPECT_EQ(a.dotTicks, 0);
}

TEST_F(Skills, PickedSkillsKeepEveryRule) {
    constexpr int kStrong[] = {16, 39, 42, 45};
    for (int type : {3, 4, 5, 6, 20}) {
        for (int slot = 0; slot < 4; ++slot) {
            for (bool noStrong : {false, true}) {
                for (uint32_t seed = 1; seed <= 150; ++seed) {
                    CChr& c = MakeUnit(40, type);
                    c.id = 5000;
                    if (slot >= 1) GiveSkill(c, 0, 39, 1);
                    if (slot >= 2) GiveSkill(c, 1, 19, 1);
                    if (slot >= 3) GiveSkill(c, 2, 25, 1);
                    Seed(seed * 7919u);
                    const int s = PickRandomSkill(c, slot, noStrong);
                    const SkillRow& row = GetSkill(s);
                    ASSERT_TRUE(s >= 7 && s <= 82) << s;
                    ASSERT_GE(row.rarity, 0) << s;
                    ASSERT_FALSE(row.slotRule == 1 && slot != 0) << s;
                    ASSERT_FALSE(row.slotRule == 2 && slot < 1) << s;
                    ASSERT_FALSE(row.slotRule == 3 && slot < 2) << s;
                    if (type == 5) {
                        ASSERT_NE(row.jobRule, 1) << s;
                    } else {
                        ASSERT_NE(row.jobRule, 2) << s;
                    }
                    if (noStrong) {
                        ASSERT_EQ(std::count(std::begin(kStrong), std::end(kStrong), s), 0) << s;
                    }
                    for (int i = 0; i < slot; ++i)
                        ASSERT_NE(c.skillId[i], s);
                    ASSERT_FALSE(s == 80 && slot >= 1) << "Angel Heart S beside Angel Heart";
                }
            }
        }
    }
}

TEST_F(Skills, FixedSkillsForHeroesAndStarters) {
    CChr& h1 = MakeUnit(1, 1);
    CChr& h2 = MakeUnit(2, 2);
    EXPECT_EQ(PickRandomSkill(h1, 1, false), 52);
    EXPECT_EQ(PickRandomSkill(h1, 2, false), 5);
    EXPECT_EQ(PickRandomSkill(h2, 1, false), 2);
    EXPECT_EQ(PickRandomSkill(h2, 2, false), 6);
    for (int job = 3; job <= 5; ++job) {
        CChr& v = MakeUnit(60 + job, job);
        v.id = static_cast<uint32_t>(47 + job);
        EXPECT_EQ(PickRandomSkill(v, 1, false), kStarterSkills[job - 3][0]);
        EXPECT_EQ(PickRandomSkill(v, 2, false), kStarterSkills[job - 3][1]);
    }
}

TEST_F(Skills, PickOrderIsPinned) {
    // The order of the checks decides which draws a pick uses; these picks pin it.
    struct Case {
        uint32_t seed;
        int type, slot;
        bool noStrong;
    };
    const Case cases[] = {{11, 3, 0, true}, {12, 5, 1, false}, {13, 4, 2, false}, {14, 6, 3, true}};
    std::vector<int> picks;
    for (const Case& k : cases) {
        CChr& c = MakeUnit(40, k.type);
        c.id = 5000;
        Seed(k.seed);
        picks.push_back(PickRandomSkill(c, k.slot, k.noStrong));
    }
    EXPECT_EQ(picks, (std::vector<int>{17, 48, 18, 48}));
}

} // namespace

namespace {

TEST_F(Skills, HealSquadHealsTheLivingDeployedOnly) {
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
    EXPECT_EQ(HealSquad(squad, 5, 12), 2);
    EXPECT_GE(hurt.hp, 15);
    EXPECT_LE(hurt.hp, 17);
    EXPECT_EQ(full.hp, full.maxHp);
    EXPECT_EQ(fallen.hp, 0);
    EXPECT_EQ(away.hp, 1);
    EXPECT_GE(hurt.actionDelay, 12);
    // Never past the maximum.
    hurt.hp = static_cast<int16_t>(hurt.maxHp - 1);
    HealSquad(squad, 50, 0);
    EXPECT_EQ(hurt.hp, hurt.maxHp);
    EXPECT_EQ(HealSquad(0, 5, 0), 0);
}

} // namespace

namespace {

TEST_F(Skills, StatusTicks) {
    struct Case {
        int status, timer, hp;
        int result, timerAfter, statusAfter, hpAfter;
    };
    const Case cases[] = {
        {kStatusPoison, 16, 10, kStatusTickFlinch, 15, kStatusPoison, 9},
        {kStatusPoison, 17, 10, 0, 16, kStatusPoison, 10},
        {kStatusPoison, 31, 1, kStatusTickFlinch, 30, kStatusPoison, 1}, // never the last HP
        {kStatusBurn, 7, 10, kStatusTickFlinch, 6, kStatusBurn, 9},
        {kStatusShock, 4, 10, kStatusTickStop, 3, kStatusShock, 10},
        {kStatusFreeze, 1, 10, kStatusTickEnded, 0, kStatusNone, 10},
        {kStatusNone, 0, 10, 0, 0, kStatusNone, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.status * 100 + k.timer);
        CChr& c = MakeUnit(3);
        c.status = static_cast<uint8_t>(k.status);
        c.statusTimer = static_cast<uint16_t>(k.timer);
        c.hp = static_cast<int16_t>(k.hp);
        EXPECT_EQ(ChrTickStatus(c), k.result);
        EXPECT_EQ(c.statusTimer, k.timerAfter);
        EXPECT_EQ(c.status, k.statusAfter);
        EXPECT_EQ(c.hp, k.hpAfter);
    }
}

} // namespace

namespace {

TEST_F(Skills, AttackerSkillsOnAHit) {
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

TEST_F(Skills, SkillsAfterAHitAndAKill) {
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

TEST_F(Skills, DeadGriskBlowsUpWhereItFalls) {
    CChr& d = MakeUnit(110, 10, true);
    GiveSkill(d, 0, 45, 2);
    d.flags |= kChrDeployed;
    d.x = 100.0f;
    d.y = 80.0f;
    struct Blast {
        int radius = 0, power = 0, kind = 0, side = -1;
    };
    static Blast blast;
    static int craters = 0;
    blast = Blast{};
    craters = 0;
    fieldHooks.areaAttack = [](int, float, float, int radius, int power, int kind, int side) {
        blast = Blast{radius, power, kind, side};
    };
    fieldHooks.digCrater = [](int, int w, int h, int sprite) {
        craters += (w == 56 && h == 48 && sprite == 14);
    };
    HitContext alive{nullptr, &d, 5, 0, 0};
    EXPECT_EQ(ApplyCounterSkills(alive), 0);
    d.hp = 0;
    HitContext fell{nullptr, &d, 5, 0, 0};
    EXPECT_EQ(ApplyCounterSkills(fell), 1);
    EXPECT_EQ(blast.radius, 64);
    EXPECT_EQ(blast.power, ChrSkillValue(d, 0));
    EXPECT_EQ(blast.kind, 4);
    EXPECT_EQ(blast.side, 1);
    EXPECT_EQ(craters, 1);
}

} // namespace
