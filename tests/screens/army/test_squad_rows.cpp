// Squad names, squad row totals, the reserve row and the squad members window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "army_fixture.h"
#include "engine/platform/headless.h"
#include "engine/render/screen_image.h"
#include "engine/ui/modal_contract.h"
#include "screens/army/squad_rows.h"

namespace {

using armytest::ArmyFixture;

// Texts 0..190 numbered, with the squad name formats and slot names replaced; slot 2's text
// is empty to show that an empty slot name loses nothing.
std::string SquadTexts() {
    std::string lines;
    for (int i = 0; i <= 190; ++i) {
        std::string line = "t" + std::to_string(i);
        if (i == 87) line = "%s Platoon";
        if (i == 88) line = "%s Squad";
        if (i >= 171 && i <= 182) line = "#" + std::to_string(i - 170);
        if (i == 173) line = "";
        if (i == 184) line = "Reserve";
        lines += line + "\r\n";
    }
    return lines;
}

struct SquadNames : ArmyFixture {};

TEST_F(SquadNames, FollowTheNodeAndTheLanguage) {
    armytest::SetTexts(SquadTexts());
    CPlaNode& node = gameState.plaNodeTable[7];
    struct Case {
        const char* name;
        int index; // -1: no node at all
        int slot;
        bool enemy;
        bool japanese;
        const char* expected;
    };
    const Case cases[] = {
        {"no squad", -1, 0, false, false, "Reserve"},
        {"node 0 is the reserve", 0, 3, false, false, "Reserve"},
        {"enemy whatever its slot", 7, 4, true, false, "Monster"},
        {"slot 0, English drops the lead byte", 7, 0, false, false, "1 Platoon"},
        {"slot 1 uses the platoon text", 7, 1, false, false, "2 Platoon"},
        {"slot 3 uses the squad text", 7, 3, false, false, "4 Squad"},
        {"slot 11", 7, 11, false, false, "12 Squad"},
        {"Japanese keeps the whole slot name", 7, 0, false, true, "#1 Platoon"},
        {"an empty slot name stays empty", 7, 2, false, false, " Squad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        armytest::SetJapanese(c.japanese);
        node.index = static_cast<uint16_t>(c.index < 0 ? 0 : c.index);
        node.info = static_cast<uint16_t>((c.slot << kNodeSlotShift) | (c.enemy ? kNodeEnemyBit : 0) | 6);
        char out[64];
        std::memset(out, 'x', sizeof out);
        FormatSquadName(out, c.index < 0 ? nullptr : &node);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST_F(SquadNames, ShortBufferStaysTerminated) {
    armytest::SetTexts(SquadTexts());
    CPlaNode& node = gameState.plaNodeTable[7];
    node.index = 7;
    node.info = static_cast<uint16_t>((5 << kNodeSlotShift) | 6);
    char out[4];
    FormatSquadName(out, &node);
    EXPECT_EQ(std::strlen(out), 3u);
}

struct SquadRows : ArmyFixture {};

TEST_F(SquadRows, TotalsCountLivingMembersAndAllMaxima) {
    CPlaNode& squad = gameState.plaNodeTable[7];
    squad.index = 7;
    CChr& a = MakeUnit(3, 40, 100);
    CChr& b = MakeUnit(4, 0, 80);   // fallen
    CChr& c = MakeUnit(5, -12, 60); // fallen below 0 on the field
    a.cachedForce = 30;
    b.cachedForce = 20;
    c.cachedForce = 10;
    squad.children[0] = 3;
    squad.children[1] = 4;
    squad.children[2] = 5;
    SquadTotals t = SumSquadRow(squad);
    EXPECT_EQ(t.force, 30);
    EXPECT_EQ(t.hp, 40);
    EXPECT_EQ(t.maxHp, 240);
    EXPECT_EQ(t.sp, 20);
    EXPECT_EQ(t.maxSp, 60);

    // All fallen: nothing counts but the maxima, and the row still draws.
    a.hp = 0;
    t = SumSquadRow(squad);
    EXPECT_EQ(t.force, 0);
    EXPECT_EQ(t.hp, 0);
    EXPECT_EQ(t.sp, 0);
    EXPECT_EQ(t.maxHp, 240);
    armytest::LoadEnglishTexts();
    DrawSquadRow(picture.View(), 266, 103, squad, false, 0);
    // The HP gauge of the stats panel is covered whole (0 of 240).
    EXPECT_EQ(picture.At(266 + 121, 103 + 62), 0x822);
    EXPECT_EQ(picture.At(266 + 121 + 47, 103 + 62), 0x822);
}

TEST_F(SquadRows, StatsPanelGaugesKeepAPixelAndStayInTheList) {
    armytest::LoadEnglishTexts();
    const int x = 266, y = 200;
    struct Case {
        int value, max;
        int coveredFrom; // first covered column of the 48, 48 none
    };
    const Case cases[] = {{1, 1000, 1}, {0, 100, 0}, {-5, 100, 0}, {50, 100, 24}, {100, 100, 48}, {7, 0, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.max));
        Clear();
        DrawSquadStatsPanel(picture.View(), x, y, "S", 0, c.value, c.max, 0, 0);
        for (int col = 0; col < 48; ++col)
            EXPECT_EQ(picture.At(x + 121 + col, y + 62) == 0x822, col >= c.coveredFrom) << col;
    }
    // A row above the list is clipped to it.
    Clear();
    DrawSquadStatsPanel(picture.View(), x, 20, "S", 5, 1, 2, 1, 2);
    EXPECT_FALSE(Touched(0, 0, 960, 103));
}

// The panel's title is plain text in the language's font (no shadow under it), one pixel lower
// outside Japanese.
TEST_F(SquadRows, StatsPanelTitleIsPlainTextInTheLanguagesFont) {
    armytest::LoadEnglishTexts();
    const int x = 266, y = 200;
    struct Case {
        bool japanese;
        int font, dy;
    };
    const Case cases[] = {{false, 0, 1}, {true, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.japanese ? "Japanese" : "English");
        armytest::SetJapanese(c.japanese);
        Clear();
        DrawSquadStatsPanel(picture.View(), x, y, "Hl", 0, 0, 0, 0, 0);
        uitest::TestPicture plain{960, 540};
        const SurfaceView view = plain.View();
        const int end = pfFonts[c.font].DrawText(view, view, x + 93, y + 6 + c.dy, "Hl", 0, 16);
        ASSERT_GT(end, x + 93);
        // The title's band, down to the rows a shadow would take, left of the panel's numbers.
        bool inked = false;
        for (int yy = y; yy < y + 24; ++yy) {
            for (int xx = x + 88; xx < end + 4; ++xx) {
                ASSERT_EQ(picture.At(xx, yy), plain.At(xx, yy)) << xx << "," << yy;
                inked = inked || plain.At(xx, yy) != 0x4210;
            }
        }
        EXPECT_TRUE(inked);
    }
    armytest::SetJapanese(false);
}

TEST_F(SquadRows, ReserveRowShowsTheArmySummary) {
    armytest::LoadEnglishTexts();
    armySummary = ArmySummary{};
    armySummary.reserveHp = 10;
    armySummary.reserveMaxHp = 40;
    armySummary.reserveUnits = 3;
    DrawReserveRow(picture.View(), 266, 200);
    // HP 10 of 40: a quarter of the gauge kept.
    EXPECT_NE(picture.At(266 + 121 + 11, 200 + 62), 0x822);
    EXPECT_EQ(picture.At(266 + 121 + 12, 200 + 62), 0x822);
    // The soldier box's outline and the three job lines' rules.
    EXPECT_EQ(picture.At(266 + 271, 200 + 21), 0x51e1);
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(picture.At(266 + 500, 200 + 2 + 23 * line + 20), 0x6766) << line;
}

TEST_F(SquadRows, MembersWindowKeepsTheModalContract) {
    CPlaNode& squad = gameState.plaNodeTable[7];
    squad.index = 7;
    MakeUnit(3);
    MakeUnit(4);
    squad.children[0] = 3;
    squad.children[1] = 4;
    uitest::CheckModalContract(
        [&] { return ShowSquadMembers(squad, true, 0, -1); },
        {{"window closes during the fade", "@2 close\n", -1},
         {"window closes while waiting", "@60 close\n", -1},
         {"a click ends it", "@50 mouse 400 300\n@52 button left down\n@54 button left up\n", 0, [] {
              EXPECT_EQ(battleObject.armyList.owner[0], 1); // the two members, in slot order
          }}});
}

// The window draws its members with no scroll-bar track beside them, and the caller's list view
// (another list's layout, with a cursor) keeps its layout.
TEST_F(SquadRows, MembersWindowDrawsNoTrackAndLeavesTheListViewAlone) {
    armytest::LoadEnglishTexts();
    CPlaNode& squad = gameState.plaNodeTable[7];
    squad.index = 7;
    MakeUnit(3);
    squad.children[0] = 3;
    CListView callers;
    callers.Init(SurfaceView{}, 40, 60, 300, 200, 2000, 150, 50, true);
    callers.cursorRow = 4;
    callers.wheelStep = 25;
    auto sameView = [](const CListView& a, const CListView& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
               a.rowHeight == b.rowHeight && a.contentHeight == b.contentHeight && a.scroll == b.scroll &&
               a.cursorRow == b.cursorRow && a.lastRow == b.lastRow && a.wheelStep == b.wheelStep &&
               a.bar.x == b.bar.x && a.bar.width == b.bar.width && a.bar.total == b.bar.total;
    };
    uitest::CheckModalContract(
        [&] { return ShowSquadMembers(squad, true, 0, -1); },
        {{"a click ends it", "@50 mouse 400 300\n@52 button left down\n@54 button left up\n", 0,
          [&] {
              // Only the clearing of the list (back to its top) shows in the caller's view.
              CListView expected = callers;
              expected.scroll = 0;
              EXPECT_TRUE(sameView(listView, expected));
              const std::vector<uint16_t> shown = HeadlessLastPresent();
              ASSERT_EQ(shown.size(), size_t(960 * 540));
              auto at = [&](int x, int y) { return shown[size_t(y) * 960 + x]; };
              // Right of the window and below it, where a track at x 878 would reach.
              const uint16_t backdrop = at(930, 300);
              for (int y : {110, 300, 490})
                  EXPECT_EQ(at(895, y), backdrop) << y;
              // The member's row plate at the window's top.
              EXPECT_NE(at(266 + 300, 103 + 30), backdrop);
          }}},
        [&] {
            std::fill(screenPixels, screenPixels + 960 * 540, uint16_t(0x4210));
            listView = callers;
        });
}

} // namespace
