// The soldier rows: hover delays, the rows' end at a freed unit, gauges, the tier rule, badges,
// the comparison strip and the ability band.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "army_fixture.h"
#include "army/items.h"
#include "army/unit_rules.h"
#include "engine/app/input.h"
#include "engine/render/render_tables.h"
#include "screens/army/army_draw.h"
#include "screens/army/item_rows.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/status_rows.h"

namespace {

using armytest::ArmyFixture;

struct SoldierRows : ArmyFixture {
    void SetUp() override {
        ArmyFixture::SetUp();
        armytest::LoadEnglishTexts();
    }
    // The first line of the popup band (28 lines above the popup top + 20).
    bool PopupBandShows(int row) const {
        const int top = std::max(103 + 74 * row - 21, 80);
        return picture.At(300, top + 20) != 0x4210;
    }
};

// The popup shows from the 10th frame a row is hovered; a volunteer's skill preview from 10
// more frames on that unit.
TEST_F(SoldierRows, PopupAndPreviewDelays) {
    MakeUnit(3);
    CChr& v = MakeUnit(4);
    v.flags |= kChrVolunteer;
    v.skillId[0] = 1;
    v.skillCap[0] = 5;
    SetRows({3, 4});
    for (int frame = 1; frame <= 12; ++frame) {
        Clear();
        DrawSoldierPopup(1, picture.View(), 2);
        // Nine frames show nothing; the 10th shows the popup.
        EXPECT_EQ(PopupBandShows(1), frame >= 10) << "frame " << frame;
    }
    // Another row starts again.
    Clear();
    DrawSoldierPopup(0, picture.View(), 2);
    EXPECT_FALSE(PopupBandShows(0));
    // Preview of the volunteer: the tooltip rectangle is stored when the skill help shows.
    ResetSoldierPopupHover();
    skillPreview = SkillPreviewTimer{};
    int shownAt = 0;
    for (int frame = 1; frame <= 25 && !shownAt; ++frame) {
        skillTooltipRect = ClipRect{};
        DrawSoldierPopup(1, picture.View(), 2);
        if (skillTooltipRect.w != 0) shownAt = frame;
    }
    EXPECT_EQ(shownAt, kPopupDelay + kPreviewDelay);
}

TEST_F(SoldierRows, HoverTimerSaturatesAndOutOfRangeRowsShowNothing) {
    MakeUnit(3);
    SetRows({3});
    soldierHover.row = 0;
    soldierHover.frames = 0xFFFF;
    EXPECT_EQ(CountHoverFrame(0), 0xFFFF);
    soldierHover.frames = 50;
    DrawSoldierPopup(5, picture.View(), 1);
    DrawSoldierPopup(-1, picture.View(), 1);
    EXPECT_FALSE(Touched(0, 0, 960, 540));
}

// A row whose unit has type 0 ends the rows of that frame; the rows before it are drawn.
TEST_F(SoldierRows, AFreedUnitEndsTheRows) {
    MakeUnit(3);
    CChr& gone = MakeUnit(4);
    MakeUnit(5);
    gone.type = 0;
    SetRows({3, 4, 5});
    DrawSoldierList(picture.View(), true, 0, -1);
    EXPECT_TRUE(Touched(266, 103, 612, 74));
    EXPECT_FALSE(Touched(266 + 100, 103 + 74 * 2, 400, 74));
    gone.type = 3;
    Clear();
    DrawSoldierList(picture.View(), true, 0, -1);
    EXPECT_TRUE(Touched(266 + 100, 103 + 74 * 2, 400, 74));
}

// The members window shifts the rows left (the winners of a versus match at -98) with a side
// icon: the row comes out whole, as the same row at offset 0 moved by the offset, its icon, its
// plates and its name, weapon and magic weapon cuts included.
TEST_F(SoldierRows, ShiftedRowsAreTheUnshiftedRowsMoved) {
    CChr& u = MakeUnit(3);
    std::snprintf(u.name, sizeof u.name, "%s",
                  "WWWWWWWWWWWWWWWWWWWWWWW"); // longer than the card's name field
    // A weapon and a magic weapon whose names run past their own cuts.
    itemKindTable[50].itemClass = 3;
    itemKindTable[52].itemClass = kClassMagic;
    std::snprintf(MakeItem(5, 50).name, sizeof(CItem::name), "%s", "WWWWWWWWWWWWWWWWWWWWWWW");
    std::snprintf(MakeItem(6, 52).name, sizeof(CItem::name), "%s", "WWWWWWWWWWWWWWWWWWWWWWW");
    u.weapon = 5;
    u.magicWeapon = 6;
    gameState.itemTable[5].owner = gameState.itemTable[6].owner = 3;
    SetRows({3});
    constexpr int kShift = -98;
    for (int icon : {0, 1}) {
        SCOPED_TRACE(icon);
        Clear();
        DrawSoldierList(picture.View(), true, 0, icon);
        const std::vector<uint16_t> unshifted = picture.pixels;
        Clear();
        DrawSoldierList(picture.View(), true, kShift, icon);
        // The icon stands in the row's top left corner, left of the list rectangle.
        EXPECT_TRUE(Touched(266 + kShift + 4, 103 + 4, 16, 16));
        int differing = 0;
        for (int y = 103; y < 103 + 74; ++y)
            for (int x = 266; x < 266 + 612; ++x)
                if (picture.At(x + kShift, y) != unshifted[size_t(y) * 960 + x] && ++differing <= 5)
                    ADD_FAILURE() << "differs at " << x + kShift << "," << y;
        EXPECT_EQ(differing, 0);
        EXPECT_FALSE(Touched(266 + 612 + kShift, 103, 98, 74)) << "nothing right of the shifted row";
    }
}

TEST_F(SoldierRows, HpSpGaugesClampAndKeepAPixel) {
    struct Case {
        const char* name;
        int hp, maxHp;
        int keptColumns; // of 48; -1: nothing drawn over the gauge
    };
    const Case cases[] = {{"1 of 1000", 1, 1000, 1}, {"0", 0, 100, 0},       {"below 0", -30, 100, 0},
                          {"half", 50, 100, 24},     {"full", 100, 100, 48}, {"maximum 0", 5, 0, -1}};
    const int x = 400, y = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        CChr& u = MakeUnit(3, c.hp, c.maxHp);
        DrawHpSpGauges(picture.View(), WholeClip(picture.View()), x, y, u);
        for (int col = 0; col < 48; ++col) {
            const bool covered = picture.At(x - 43 + col, y + 15) == 0x822;
            EXPECT_EQ(covered, c.keptColumns >= 0 && col >= c.keptColumns) << col;
        }
    }
}

// A unit fallen on the field has HP (or SP) below 0: its card shows the same digits and gauges as
// at 0, never a minus sign.
TEST_F(SoldierRows, HpAndSpBelowZeroAreDrawnAsZero) {
    struct Case {
        const char* name;
        int hp, sp;
    };
    const Case cases[] = {{"HP -30", -30, 12}, {"SP -5", 40, -5}, {"both below", -1, -200}};
    const int x = 400, y = 300;
    auto draw = [&](int hp, int sp) {
        Clear();
        CChr& u = MakeUnit(3, hp, 100);
        u.sp = static_cast<int16_t>(sp);
        DrawHpSpGauges(picture.View(), WholeClip(picture.View()), x, y, u);
        return picture.pixels;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> below = draw(c.hp, c.sp);
        const std::vector<uint16_t> atZero = draw(std::max(c.hp, 0), std::max(c.sp, 0));
        EXPECT_TRUE(below == atZero);
    }
    // The digits are drawn in the picture compared: another value changes it.
    EXPECT_FALSE(draw(0, 0) == draw(7, 0));
    EXPECT_FALSE(draw(0, 0) == draw(0, 7));
}

// A volunteer's skill preview: its framed first skill row with its middle 90 pixels below the
// popup's top, and the skill's help 120 below that top, or 49 below it near the list's foot.
TEST_F(SoldierRows, AVolunteersSkillPreviewSitsBelowItsCard) {
    struct Case {
        const char* name;
        int row, scroll;
        int tooltipBelowTop;
    };
    // Row 1: popup top 103 + 74 - 21 = 156. Row 5 scrolled by 60: top 392, so top + 90 = 482.
    const Case cases[] = {{"high in the list", 1, 0, 120}, {"near the list's foot", 5, 60, 49}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChr& v = MakeUnit(4);
        v.flags |= kChrVolunteer;
        v.skillId[0] = 1;
        v.skillLevel[0] = 1;
        v.skillCap[0] = 5;
        SetRows({3, 3, 3, 3, 3, 3});
        MakeUnit(3);
        battleObject.armyList.entries[c.row] = SortEntry{4, 0, 0};
        listView.scroll = c.scroll;
        const int top = std::max(103 - c.scroll + 74 * c.row - 21, 80);

        // The popup as it is before the preview's delay is over, with the preview drawn by hand.
        Clear();
        soldierHover.row = c.row;
        soldierHover.frames = kPopupDelay;
        skillPreview = SkillPreviewTimer{};
        DrawSoldierPopup(c.row, picture.View(), 6);
        ASSERT_EQ(skillPreview.unit, 4);
        const SurfaceView view = picture.View();
        DrawSkillRow(view, WholeClip(view), v, 0, 266 + (612 - kSkillRowWidth) / 2, top + 90 - 16, true);
        DrawSkillTooltip(view, 220, top + c.tooltipBelowTop, v, 0);
        const std::vector<uint16_t> expected = picture.pixels;
        const ClipRect expectedTooltip = skillTooltipRect;

        Clear();
        skillTooltipRect = ClipRect{};
        skillPreview.frames = kPreviewDelay;
        DrawSoldierPopup(c.row, picture.View(), 6);
        EXPECT_EQ(skillTooltipRect.y, top + c.tooltipBelowTop);
        EXPECT_EQ(skillTooltipRect.x, expectedTooltip.x);
        EXPECT_TRUE(picture.pixels == expected);
    }
    listView.scroll = 0;
}

TEST_F(SoldierRows, LevelGaugeAtTheCapIsFullAndRed) {
    CChr& u = MakeUnit(3);
    SetRows({3});
    gameState.sealCount = 1;
    EXPECT_EQ(GetLevelCap(), 20);
    const int gx = 266 + 92 + 278, gy = 103 + 6 - 2;
    u.level = 19;
    u.exp = 0;
    DrawSoldierCard(picture.View(), 266, 103, u);
    EXPECT_EQ(picture.At(gx + 1, gy + 1), 0x822); // empty below the cap
    Clear();
    u.level = 20;
    DrawSoldierCard(picture.View(), 266, 103, u);
    const uint16_t p = picture.At(gx + 1, gy + 1);
    EXPECT_NE(p, 0x822);
    EXPECT_GT((p >> 10) & 31, (p >> 5) & 31) << "blended toward red";
}

TEST_F(SoldierRows, MagicWeaponTierRule) {
    struct Case {
        int grade, weight, ability, tier;
    };
    const Case cases[] = {{5, 0, 0, 2},  {255, 3, 0, 2}, {0, -1, 0, 1}, {0, -2, 0, 2},
                          {1, -9, 0, 2}, {0, 0, 0, 0},   {2, 4, 0, 0},  {0, 5, 0, 1},
                          {4, 9, 0, 1},  {0, 10, 44, 1}, {0, 10, 0, 2}, {0, 300, 3, 2}};
    const int kind = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE("grade " + std::to_string(c.grade) + " weight " + std::to_string(c.weight));
        itemKindTable[kind].grade = static_cast<uint8_t>(c.grade);
        itemKindTable[kind].randomWeight = static_cast<int16_t>(c.weight);
        itemKindTable[kind].ability = static_cast<uint8_t>(c.ability);
        EXPECT_EQ(MagicWeaponTier(kind), c.tier);
    }
}

TEST_F(SoldierRows, BadgesOnlyForSquadsUnderThePlayersParent) {
    // Player root 1 -> 3 -> 4 -> 5 -> 6 (level 5) holding squad 7 in slot 2; node 8 hangs elsewhere.
    for (int n = 1; n <= 8; ++n)
        gameState.plaNodeTable[n].index = static_cast<uint16_t>(n);
    const int chain[] = {1, 3, 4, 5, 6};
    for (int i = 0; i < 5; ++i) {
        gameState.plaNodeTable[chain[i]].info = static_cast<uint16_t>(i + 1);
        if (i < 4) gameState.plaNodeTable[chain[i]].children[0] = static_cast<uint16_t>(chain[i + 1]);
    }
    sideRoots[0] = 1;
    ASSERT_EQ(GetPlayerSquadParent(), 6);
    gameState.plaNodeTable[7].parent = 6;
    gameState.plaNodeTable[7].info = static_cast<uint16_t>((2 << kNodeSlotShift) | 6);
    gameState.plaNodeTable[8].parent = 2;
    const SurfaceView clip = WholeClip(picture.View());
    DrawPlayerSquadBadge(picture.View(), clip, 500, 300, 8, false, 1);
    DrawPlayerSquadBadge(picture.View(), clip, 500, 300, 0, false, 1);
    EXPECT_FALSE(Touched(0, 0, 960, 540)) << "another node or no squad: nothing";
    DrawPlayerSquadBadge(picture.View(), clip, 500, 300, 7, true, 1);
    EXPECT_TRUE(Touched(462, 270, 48, 32)) << "the plate";
    EXPECT_FALSE(Touched(488 + 30, 289 + 20, 16, 8)) << "no number when unnumbered";
    DrawPlayerSquadBadge(picture.View(), clip, 500, 300, 7, false, 1);
    EXPECT_TRUE(Touched(488 + 30, 289 + 20, 16, 8)) << "the number of slot 2 + 1";
}

TEST_F(SoldierRows, ComparisonStylesFollowTheSign) {
    // Equal values draw 3 pixels lower than a difference would. Measured in the Def column,
    // inside the strip, ignoring its darkened fill.
    MakeItem(1, 1);
    CItem& b = MakeItem(2, 1);
    const SurfaceView clip = WholeClip(picture.View());
    const uint16_t fill = shadeTables[0][0x4210];
    auto firstDigitRow = [&] {
        for (int y = 302; y < 319; ++y)
            for (int x = 100 + 92; x < 100 + 92 + 20; ++x)
                if (picture.At(x, y) != fill) return y;
        return -1;
    };
    DrawItemStatCompare(picture.View(), clip, 100, 300, 1, 2);
    const int equalTop = firstDigitRow();
    b.def = 5;
    Clear();
    DrawItemStatCompare(picture.View(), clip, 100, 300, 1, 2);
    const int largerTop = firstDigitRow();
    b.def = -5;
    Clear();
    DrawItemStatCompare(picture.View(), clip, 100, 300, 1, 2);
    const int smallerTop = firstDigitRow();
    ASSERT_GE(largerTop, 0);
    EXPECT_EQ(equalTop - largerTop, 3);
    EXPECT_EQ(smallerTop, largerTop);
}

TEST_F(SoldierRows, AbilityBandBelowArmedSoldiersOnly) {
    CChr& u = MakeUnit(3);
    MakeItem(1, 1);
    SetRows({3});
    soldierHover = SoldierHoverTimer{0, 20};
    DrawSoldierPopup(0, picture.View(), 1);
    EXPECT_FALSE(Touched(266 + 113, 103 + 74 - 4, 231, 22)) << "no weapon: no band";
    u.weapon = 1;
    Clear();
    DrawSoldierPopup(0, picture.View(), 1);
    EXPECT_TRUE(Touched(266 + 113, 103 + 74 - 4, 231, 22));
}

TEST_F(SoldierRows, RowCursorHandMovesWhenSelectedOrHovered) {
    auto handColumn = [&] {
        for (int x = 200; x < 300; ++x)
            if (picture.At(x, 200 + 10 + 1) != 0x4210) return x;
        return -1;
    };
    frameCounter = 0; // blink phase 0
    blinkPhases = BlinkPhases{};
    DrawListRowCursor(picture.View(), 266, 200, 74, false, false, 10);
    EXPECT_EQ(handColumn(), 260);
    Clear();
    DrawListRowCursor(picture.View(), 266, 200, 74, false, true, 10);
    EXPECT_EQ(handColumn(), 258);
    EXPECT_EQ(picture.At(266 + 300, 200), 0x6f87) << "outer outline";
    EXPECT_EQ(picture.At(266 + 300, 201), 0x5725) << "inner outline";
}

} // namespace
