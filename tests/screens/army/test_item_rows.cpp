// The item rows: the empty list texts, the rows' end at a freed item, the tooltips' boxes and
// the comparison strip's conditions.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "army_fixture.h"
#include "screens/army/army_draw.h"
#include "screens/army/item_rows.h"
#include "screens/army/status_rows.h"

namespace {

using armytest::ArmyFixture;

struct ItemRows : ArmyFixture {
    void SetUp() override {
        ArmyFixture::SetUp();
        listView.rowHeight = 88;
    }
};

TEST_F(ItemRows, EmptyListTextsFollowTheModeAndTheCheckBox) {
    // Text 24 short, 25 middling, 30 long: the box grows with its text.
    std::string lines;
    for (int i = 0; i <= 40; ++i) {
        std::string line = "t";
        if (i == 24) line = "No weapons";
        if (i == 25) line = "No magic weapons at all here";
        if (i == 30) line = "Nothing matches the filter that is ticked in the list screen now";
        lines += line + "\r\n";
    }
    armytest::SetTexts(lines);
    SetRows({});
    auto leftEdge = [&] {
        for (int x = 0; x < 960; ++x)
            for (int y = 0; y < 540; y += 2)
                if (picture.At(x, y) != 0x4210) return x;
        return 960;
    };
    armyScreenState.flags = kArmyEnhanceMode;
    DrawItemList(picture.View());
    EXPECT_FALSE(Touched(0, 0, 960, 540)) << "enhancement mode: nothing";
    armyScreenState.flags = 0;
    armyScreenState.panelTab = 6;
    DrawItemList(picture.View());
    const int weapons = leftEdge();
    Clear();
    armyScreenState.panelTab = 7;
    DrawItemList(picture.View());
    const int magic = leftEdge();
    Clear();
    armyScreenState.flags = kArmyListCheck2;
    DrawItemList(picture.View());
    const int filtered = leftEdge();
    EXPECT_LT(weapons, 960);
    EXPECT_LT(magic, weapons);
    EXPECT_LT(filtered, magic);
}

TEST_F(ItemRows, AFreedItemEndsTheRows) {
    armytest::LoadEnglishTexts();
    MakeItem(1, 1);
    CItem& gone = MakeItem(2, 1);
    MakeItem(3, 1);
    SetRows({1, 2, 3});
    gone.flags = 0;
    DrawItemList(picture.View());
    EXPECT_TRUE(Touched(266 + 100, 103, 300, 88));
    EXPECT_FALSE(Touched(266 + 100, 103 + 88 * 2, 300, 80));
}

TEST_F(ItemRows, TooltipBoxesStayInsideX920) {
    struct Case {
        int x, textWidth, boxX, boxW;
    };
    const Case cases[] = {
        {220, 100, 220, 480}, // short text: the minimum width where it was asked
        {700, 100, 700, 480}, // the minimum box may pass 920 (only wider boxes move)
        {220, 600, 220, 624}, // wide box that fits
        {500, 600, 296, 624}, // wide box moved to end at 920
    };
    for (const Case& c : cases) {
        int x = 0, w = 0;
        TooltipBox(c.x, c.textWidth, &x, &w);
        EXPECT_EQ(x, c.boxX) << c.x << " " << c.textWidth;
        EXPECT_EQ(w, c.boxW) << c.x << " " << c.textWidth;
    }
    // Drawn: the rectangle is stored, a long help ending at 920.
    std::string lines;
    for (int i = 0; i <= 600; ++i)
        lines.append(i == 496 + 3 ? std::string(90, 'W').append(" %d") : std::string("Help %d"))
            .append("\r\n");
    armytest::SetTexts(lines);
    CChr& u = MakeUnit(3);
    u.skillId[0] = 3;
    DrawSkillTooltip(picture.View(), 600, 200, u, 0);
    EXPECT_EQ(skillTooltipRect.x + skillTooltipRect.w, 920);
    EXPECT_EQ(skillTooltipRect.h, kTooltipHeight);
}

// Ids past the skill and ability tables read no row of their own: a skill's value is 0 and its
// help the shared last text; an ability's name comes from the guarded row 0 and its help from the
// shared last text. Each tooltip is drawn as the one of a valid id given the same words.
TEST_F(ItemRows, TooltipsReadOnlyInsideTheirTables) {
    std::string lines;
    for (int i = 0; i <= 600; ++i) {
        std::string line = "t" + std::to_string(i);
        if (i == 496 + 1 || i == 578) line = "Shared skill help %d";
        if (i == 442 + 1 || i == 495) line = "Shared ability help";
        lines += line + "\r\n";
    }
    armytest::SetTexts(lines);
    skillTable[1].base = 0;
    skillTable[1].perLevel = 0;
    std::snprintf(abilityTable[0].name, sizeof abilityTable[0].name, "%s", "Guarded");
    std::snprintf(abilityTable[1].name, sizeof abilityTable[1].name, "%s", "Guarded");
    auto shot = [this](const std::function<void(const SurfaceView&)>& draw) {
        Clear();
        draw(picture.View());
        return picture.pixels;
    };

    CChr& u = MakeUnit(3);
    u.skillLevel[0] = 9;
    u.skillId[0] = 1;
    const auto skill = shot([&](const SurfaceView& v) { DrawSkillTooltip(v, 220, 200, u, 0); });
    ASSERT_TRUE(Touched(220, 200, 480, kTooltipHeight));
    for (int id : {kSkillCount, 250}) {
        u.skillId[0] = static_cast<uint8_t>(id);
        EXPECT_EQ(shot([&](const SurfaceView& v) { DrawSkillTooltip(v, 220, 200, u, 0); }), skill)
            << "skill " << id;
        EXPECT_GE(skillTooltipRect.w, kTooltipMinWidth);
    }

    CItem& it = MakeItem(1, 1);
    it.ability = 1;
    const auto ability = shot([](const SurfaceView& v) { DrawAbilityTooltip(v, 220, 300, 1); });
    ASSERT_TRUE(Touched(220, 300, 480, kTooltipHeight));
    for (int id : {kAbilityCount, 250}) {
        it.ability = static_cast<uint8_t>(id);
        EXPECT_EQ(shot([](const SurfaceView& v) { DrawAbilityTooltip(v, 220, 300, 1); }), ability)
            << "ability " << id;
    }
    // No item: nothing.
    Clear();
    DrawAbilityTooltip(picture.View(), 220, 300, 0);
    EXPECT_FALSE(Touched(0, 0, 960, 540));
}

TEST_F(ItemRows, ComparisonStripConditions) {
    armytest::LoadEnglishTexts();
    CChr& u = MakeUnit(3);
    u.type = 3;
    const int ownWeapon = 5, otherClass = 6, magic = 7, sameClass = 8;
    itemKindTable[50].itemClass = 3;
    itemKindTable[51].itemClass = 4;
    itemKindTable[52].itemClass = kClassMagic;
    MakeItem(ownWeapon, 50);
    MakeItem(otherClass, 51);
    MakeItem(magic, 52);
    MakeItem(sameClass, 50);
    u.weapon = ownWeapon;
    gameState.itemTable[ownWeapon].owner = 3;
    inputState.inputFlags = kPointerMode;
    inputState.pointerX = 400;
    inputState.pointerY = 103 + 88 + 40; // row 1
    // The strip's outer frame (colour 0x7f22) at (list x + 4 - 2, row top - 21 - 2).
    const int fx = 266 + 4 - 2 + 100, fy = 103 + 88 - 21 - 2;
    struct Case {
        const char* name;
        int hovered;
        bool equipping;
        bool strip;
    };
    const Case cases[] = {{"magic weapon while equipping", magic, true, true},
                          {"weapon of another class", otherClass, true, false},
                          {"weapon of the unit's class", sameClass, true, true},
                          {"nobody being equipped", sameClass, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        armyScreenState.unitEquipping = c.equipping ? &u : nullptr;
        SetRows({ownWeapon, c.hovered});
        DrawItemList(picture.View());
        EXPECT_EQ(picture.At(fx, fy) == 0x7f22, c.strip);
    }
    // A monster type gets no strip.
    u.type = 12;
    armyScreenState.unitEquipping = &u;
    Clear();
    SetRows({ownWeapon, magic});
    DrawItemList(picture.View());
    EXPECT_NE(picture.At(fx, fy), 0x7f22);
}

TEST_F(ItemRows, NameTagFadesInsideItsBox) {
    armytest::LoadEnglishTexts();
    DrawNameTag(picture.View(), WholeClip(picture.View()), 300, 200, "AVeryLongNameThatRunsOnAndOnAndOn");
    EXPECT_EQ(picture.At(300, 200), 0x66c3);
    EXPECT_FALSE(Touched(300 + 120, 199, 200, 30)) << "nothing right of the tag";
}

} // namespace
