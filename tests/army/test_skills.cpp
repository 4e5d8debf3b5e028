#include <algorithm>

#include "army/field/deployment.h"
#include "army/skill_growth.h"
#include "rules_fixture.h"
#include "scripted_draws.h"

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

// Candidates are drawn as 7 + draw mod 76, so a draw of c - 7 offers skill c. The rows used (rarity,
// slot rule, job rule): 7 "Chris Herb" (0, 0, 0); 10 "Claw" (1, 0, 0); 11 "Claw S" (5, 2, 1);
// 12 "Hawk" (1, 0, 1); 14 "Sniper" (1, 0, 2); 16 "Sword Master" (9, 0, 1); 23 "Quick Attack"
// (3, 0, 0); 35 "Half Tail" (2, 0, 0); 39 "Angel Heart"; 53 "Confuse Guard" (1, 1, 0); 80 "Angel
// Heart S" (16, 3, 0); 82 "God Morvel" (-1).
struct SkillPickCase {
    const char* name;
    int type, slot;
    bool noStrong;
    int heldSlot, heldSkill, openSlots; // a skill the unit holds (slot -1: none), its open slots
    std::initializer_list<uint32_t> draws;
    int pick;
};

TEST_F(Skills, RandomPicksFollowTheRarityRules) {
    const SkillPickCase cases[] = {
        // Slots 0 and 1: rarity below 2 is taken at once, else RandBelow(w + 1) <= 1.
        {"rarity 1 at once", 3, 0, false, -1, 0, 0, {10 - 7}, 10},
        {"rarity 2 draws too", 3, 0, false, -1, 0, 0, {35 - 7, 2, 10 - 7}, 10},
        {"rarity 3 passes on 1", 3, 0, false, -1, 0, 0, {23 - 7, 1}, 23},
        {"rarity 3 fails on 2", 3, 1, false, -1, 0, 0, {23 - 7, 2, 10 - 7}, 10},
        {"rarity 3 passes on 4 (mod 4)", 3, 1, false, -1, 0, 0, {23 - 7, 4}, 23},
        // Slot rules come before the rarity draw.
        {"second-slot skill refused in slot 0", 3, 0, false, -1, 0, 0, {11 - 7, 10 - 7}, 10},
        {"first-slot skill refused in slot 1", 3, 1, false, -1, 0, 0, {53 - 7, 10 - 7}, 10},
        {"never drawn", 3, 0, false, -1, 0, 0, {82 - 7, 10 - 7}, 10},
        {"third-slot skill refused in slot 1", 3, 1, false, -1, 0, 0, {80 - 7, 10 - 7}, 10},
        // From slot 2: rarity 0 and 1 are first refused with chance 20 %, then RandBelow(w' / 2)
        // <= 1 with w' = 15 - 3w; higher rarities use w' = w + 1.
        {"rarity 1 refused by the first 20 %", 3, 2, false, -1, 0, 0, {10 - 7, 19, 23 - 7}, 23},
        {"rarity 1 past the 20 %: mod 6", 3, 2, false, -1, 0, 0, {10 - 7, 20, 6, 35 - 7}, 10},
        {"rarity 1 past the 20 %: 2 fails", 3, 2, false, -1, 0, 0, {10 - 7, 20, 2, 35 - 7}, 35},
        {"rarity 1 past the 20 %: 5 fails", 3, 2, false, -1, 0, 0, {10 - 7, 20, 5, 35 - 7}, 35},
        {"rarity 0 past the 20 %: mod 7", 3, 2, false, -1, 0, 0, {7 - 7, 20, 13, 35 - 7}, 35},
        {"rarity 0 past the 20 %: 14 passes", 3, 2, false, -1, 0, 0, {7 - 7, 20, 14, 35 - 7}, 7},
        {"rarity 3 in slot 2: mod 2 always passes", 3, 2, false, -1, 0, 0, {23 - 7, 1}, 23},
        // "Angel Heart S" takes RandBelow(w + 1) <= 1 in any slot it may have.
        {"Angel Heart S passes on 17", 3, 2, false, -1, 0, 0, {80 - 7, 17}, 80},
        {"Angel Heart S fails on 8", 3, 2, false, -1, 0, 0, {80 - 7, 8, 23 - 7}, 23},
        // The job rule turns the accepted pick; the strong-skill test sees the turned one.
        {"Hawk for a warrior", 3, 0, false, -1, 0, 0, {12 - 7}, 12},
        {"Hawk becomes Sniper for a shooter", 5, 0, false, -1, 0, 0, {12 - 7}, 14},
        {"Sniper becomes Hawk for a warrior", 3, 0, false, -1, 0, 0, {14 - 7}, 12},
        {"Sniper for a shooter", 5, 0, false, -1, 0, 0, {14 - 7}, 14},
        {"Claw S becomes Sniper for a shooter", 5, 1, false, -1, 0, 0, {11 - 7, 1}, 14},
        {"strong skill kept when allowed", 3, 0, false, -1, 0, 0, {16 - 7, 1}, 16},
        {"strong skill refused", 3, 0, true, -1, 0, 0, {16 - 7, 1, 10 - 7}, 10},
        {"turned into a plain one first", 5, 0, true, -1, 0, 0, {16 - 7, 1}, 14},
        // A skill held in an open slot is refused; one beyond the open slots is not held.
        {"held in an open slot", 3, 1, false, 0, 10, 1, {10 - 7, 23 - 7, 1}, 23},
        {"in the slot being filled, beyond the open ones", 3, 1, false, 1, 10, 1, {10 - 7}, 10},
        {"held Angel Heart keeps its S away", 3, 2, false, 1, 39, 2, {80 - 7, 1, 23 - 7}, 23},
        {"Angel Heart in slot 2 does not", 3, 3, false, 2, 39, 3, {80 - 7, 1}, 80},
    };
    for (const SkillPickCase& k : cases) {
        SCOPED_TRACE(k.name);
        CChr& c = MakeUnit(40, k.type);
        c.id = 5000;
        if (k.heldSlot >= 0) c.skillId[k.heldSlot] = static_cast<uint8_t>(k.heldSkill);
        SetChrOpenSlots(c, k.openSlots);
        scripted_draws::Script(k.draws);
        EXPECT_EQ(PickRandomSkill(c, k.slot, k.noStrong), k.pick);
    }
}

} // namespace
