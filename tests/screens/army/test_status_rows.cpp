// The status page's pieces: growth, kill ranking and places, the skill row's progress and the
// weapon row's grade bar.
#include <gtest/gtest.h>

#include <string>

#include "army_fixture.h"
#include "screens/army/army_draw.h"
#include "screens/army/status_rows.h"

namespace {

using armytest::ArmyFixture;

struct StatusRows : ArmyFixture {};

TEST_F(StatusRows, GrowthPercentTable) {
    EXPECT_EQ(ChrGrowthPercent(nullptr), 0);
    struct Case {
        const char* name;
        int level;
        int skills[3][3]; // id, level, cap
        int percent;
    };
    const Case cases[] = {
        {"no skills: level of 70", 35, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 50},
        {"level 0 counts nothing", 0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0},
        {"tiny growth shows 1", 1, {{1, 0, 200}, {2, 0, 200}, {3, 0, 200}}, 1},
        {"everything at its cap", 40, {{1, 10, 10}, {2, 20, 20}, {3, 30, 30}}, 100},
        {"caps of present skills only", 20, {{1, 5, 10}, {0, 0, 0}, {3, 5, 20}}, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChr& u = MakeUnit(3);
        u.level = static_cast<uint8_t>(c.level);
        for (int s = 0; s < 3; ++s) {
            u.skillId[s] = static_cast<uint8_t>(c.skills[s][0]);
            u.skillLevel[s] = static_cast<uint8_t>(c.skills[s][1]);
            u.skillCap[s] = static_cast<uint8_t>(c.skills[s][2]);
        }
        EXPECT_EQ(ChrGrowthPercent(&u), c.percent);
    }
}

TEST_F(StatusRows, RankByKillsCountsSoldiersOnly) {
    CChr& h = MakeUnit(1);
    CChr& a = MakeUnit(3);
    CChr& b = MakeUnit(4);
    CChr& c = MakeUnit(5);
    CChr& v = MakeUnit(6);
    CChr& e = MakeUnit(120);
    h.monsterKills = 40;
    a.monsterKills = 17; // 17 and 31 differ only above the low four bits
    b.monsterKills = 31;
    c.monsterKills = 0;
    v.monsterKills = 500; // volunteers are not ranked
    v.flags |= kChrVolunteer;
    e.monsterKills = 900; // nor enemies
    e.flags |= kChrEnemy;
    EXPECT_EQ(RankUnitByKills(h, 0), 1);
    EXPECT_EQ(RankUnitByKills(b, 0), 2);
    EXPECT_EQ(RankUnitByKills(a, 0), 3);
    EXPECT_EQ(RankUnitByKills(c, 0), 4);
    EXPECT_EQ(RankUnitByKills(v, 0), 0);
    EXPECT_EQ(RankUnitByKills(e, 0), 0);
    // Arena kills; a tie takes distinct places, every unit placed once.
    a.arenaKills = 5;
    b.arenaKills = 5;
    const int pa = RankUnitByKills(a, 1), pb = RankUnitByKills(b, 1);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(pa + pb, 3);
    // The unit count bounds the walk.
    gameState.unitCount = 4;
    EXPECT_EQ(RankUnitByKills(b, 0), 0);
}

TEST_F(StatusRows, KillPlaceSuffixes) {
    const std::pair<int, const char*> cases[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},
                                                 {11, "th"}, {12, "th"}, {21, "th"}, {0, "th"}};
    for (const auto& [place, suffix] : cases)
        EXPECT_STREQ(KillPlaceSuffix(place), suffix) << place;
    armytest::LoadEnglishTexts();
    DrawKillPlace(picture.View(), 236, 2);
    EXPECT_TRUE(Touched(500, 236, 168, 20));
    EXPECT_FALSE(Touched(669, 230, 291, 30)) << "right-aligned at x 668";
}

TEST_F(StatusRows, WeaponRowShowsAtMostSixStarsForSpecialGrades) {
    armytest::LoadEnglishTexts();
    itemKindTable[60].grade = 255;
    itemKindTable[60].itemClass = 3;
    MakeItem(1, 60);
    const int x = 300, y = 200;
    DrawWeaponRow(picture.View(), WholeClip(picture.View()), x, y, 1, false, true, false, false);
    // The capped bar ends at x + 275 - 2 * 29; a bar sized by grade 255 would run far left.
    EXPECT_FALSE(Touched(x + 120, y + 18, 40, 4));
    EXPECT_TRUE(Touched(x + 217, y + 18, 40, 4));
}

TEST_F(StatusRows, SkillRowProgress) {
    armytest::LoadEnglishTexts();
    CChr& u = MakeUnit(3);
    SetChrOpenSlots(u, 1);
    const SurfaceView clip = WholeClip(picture.View());
    // An empty closed slot is darkened; an open one is not.
    DrawSkillRow(picture.View(), clip, u, 1, 300, 200, false);
    EXPECT_TRUE(Touched(300, 200, 48, 32));
    Clear();
    DrawSkillRow(picture.View(), clip, u, 0, 300, 200, false);
    EXPECT_FALSE(Touched(300, 200, 40, 10));
    // A skill at its cap shows "Max" and no gauge; below it the gauge's mark appears once used.
    u.skillId[0] = 1;
    u.skillCap[0] = 3;
    u.skillLevel[0] = 3;
    Clear();
    DrawSkillRow(picture.View(), clip, u, 0, 300, 200, false);
    EXPECT_FALSE(Touched(300 + 470, 200 + 22, 3, 2)) << "Max: no gauge";
    u.skillLevel[0] = 1;
    u.skillUse[0] = 0;
    Clear();
    DrawSkillRow(picture.View(), clip, u, 0, 300, 200, false);
    EXPECT_FALSE(Touched(300 + 470, 200 + 30, 3, 2)) << "no progress: no gauge";
    u.skillUse[0] = 1;
    Clear();
    DrawSkillRow(picture.View(), clip, u, 0, 300, 200, false);
    EXPECT_TRUE(Touched(300 + 470, 200 + 7, 3, 17));
}

} // namespace
