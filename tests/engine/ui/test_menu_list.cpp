// The modal list menu, scripted on the headless backend: results, the chosen row, the frame a
// decision falls on, and what the run gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/clocks.h"
#include "engine/render/pf_font.h"
#include "engine/ui/battle_log.h"
#include "engine/render/rect_draw.h"
#include "engine/ui/menu_list.h"
#include "engine/ui/scene_behind.h"
#include "modal_contract.h"
#include "ui_test_env.h"

namespace {

// A menu of five 40-pixel rows at (300, 100), 360 wide.
void SetUpMenu(CMenuList& menu, int rows = 5) {
    menu.x = 300;
    menu.y = 100;
    menu.width = 360;
    menu.rowHeight = 40;
    menu.rowCount = uint8_t(rows);
    menu.height = 40 * rows;
}

// The pointer over the middle of row k.
std::string OverRow(int k) {
    return "mouse 400 " + std::to_string(100 + 40 * k + 20);
}

class MenuListTest : public testing::Test {
  protected:
    void SetUp() override { uitest::ResetUi(); }
};

TEST(MenuListRun, ScriptedRunsKeepTheModalContract) {
    struct Case {
        const char* name;
        std::string script;
        uint32_t disabled;
        int initialCursor; // -3: the default (-2) with the mouse used last
        int result;
        int selected;
        uint32_t pumps; // pumps when the run has ended: its deciding frame, then at least one of the drain
    };
    const Case cases[] = {
        {"esc", "@3 key esc down\n@5 key esc up\n", 0, -2, 1, -1, 5},
        {"right click", "@3 button right down\n@4 button right up\n", 0, -2, 1, -1, 5},
        {"click on row 2", "@1 " + OverRow(2) + "\n@3 button left down\n@4 button left up\n", 0, -2, 2, 2, 6},
        {"click on the last row", "@1 " + OverRow(4) + "\n@3 button left down\n@4 button left up\n", 0, -2, 1,
         4, 6},
        {"click outside at frame 10 does nothing, at frame 31 goes back",
         "@1 mouse 10 10\n@9 button left down\n@10 button left up\n@30 button left down\n@31 button left "
         "up\n",
         0, -2, 1, -1, 32},
        {"click outside at frame 10, then esc",
         "@1 mouse 10 10\n@9 button left down\n@10 button left up\n@20 key esc down\n@21 key esc up\n", 0, -2,
         1, -1, 22},
        {"down skips a disabled row",
         "@2 key down down\n@3 key down up\n@5 key enter down\n@6 key enter up\n", 1u << 1, -2, 2, 2, 7},
        {"enter without a cursor row only puts it on row 0",
         "@2 key enter down\n@3 key enter up\n@5 key enter down\n@6 key enter up\n", 0, -1, 2, 0, 7},
        {"a click on a disabled row does nothing",
         "@1 " + OverRow(1) + "\n@3 button left down\n@4 button left up\n@8 key esc down\n@9 key esc up\n",
         1u << 1, -2, 1, -1, 10},
        {"keys used last: the cursor starts on row 0",
         "@2 key down down\n@3 key down up\n@5 key enter down\n@6 key enter up\n", 0, -2, 2, 1, 7},
        {"mouse used last: the first arrow key puts the cursor on row 0",
         "@2 key down down\n@3 key down up\n@5 key enter down\n@6 key enter up\n", 0, -3, 2, 0, 7},
        {"the window closing", "@3 close\n", 0, -2, -1, -1, 3},
    };
    std::vector<uitest::ModalRow> rows;
    static int16_t selected = -1;
    for (const Case& c : cases) {
        rows.push_back({c.name, c.script, c.result, [c] {
                            if (c.result >= 0) {
                                EXPECT_EQ(selected, c.selected);
                            }
                            EXPECT_EQ(HeadlessPumpCount(), c.pumps);
                        }});
    }
    size_t row = 0;
    uitest::CheckModalContract(
        [&] {
            const Case& c = cases[row++];
            CMenuList menu;
            SetUpMenu(menu);
            menu.disabledMask = c.disabled;
            menu.initialCursor = int16_t(c.initialCursor == -3 ? -2 : c.initialCursor);
            if (c.initialCursor == -3) inputState.inputFlags |= kPointerMode;
            const int r = menu.Run(&savedScreen, 0);
            selected = menu.selected;
            return r;
        },
        rows);
}

TEST_F(MenuListTest, BadSetUpIsRefusedBeforeAnythingIsDrawn) {
    for (int variant = 0; variant < 2; ++variant) {
        uitest::ResetUi();
        CMenuList menu;
        SetUpMenu(menu, variant == 0 ? 15 : 5);
        if (variant == 1) menu.rowHeight = 0;
        savedScreen.Fill(0x1234);
        EXPECT_EQ(menu.Run(&savedScreen, 1), -1);
        EXPECT_EQ(savedScreen.pixels[100 * savedScreen.RowStride() + 400], 0x1234) << "nothing drawn";
        EXPECT_EQ(HeadlessPresentHashes().size(), 0u);
        EXPECT_EQ(HeadlessPumpCount(), 0u);
    }
}

// A subclass that ends the menu from its cursor reaction and counts the rows it drew.
class CountingMenu : public CMenuList {
  public:
    int OnCursor(const SurfaceView&, int row) override { return row == 3 ? 7 : 0; }
    void DrawItem(const SurfaceView&, int, int, int row) override { drawn.push_back(row); }
    std::vector<int> drawn;
};

TEST_F(MenuListTest, SubclassesDrawRowsAndEndTheLoopFromTheCursor) {
    ASSERT_EQ(HeadlessLoadScript("@2 key down down\n@3 key down up\n@4 key down down\n@5 key down up\n"
                                 "@6 key down down\n@7 key down up\n@60 mouse 0 0\n"),
              0);
    CountingMenu menu;
    SetUpMenu(menu);
    EXPECT_EQ(menu.Run(&savedScreen, 0), 7);
    EXPECT_EQ(menu.selected, 3);
    EXPECT_EQ(menu.drawn, (std::vector<int>{0, 1, 2, 3, 4})) << "drawn once, into the background";
    // Through a base-class pointer the destructor of the subclass runs.
    CMenuList* owned = new CountingMenu;
    delete owned;
}

TEST_F(MenuListTest, DisabledRowsAreDarkenedAndSeparatorsDrawnUnderEachRow) {
    uitest::TestPicture pic(960, 540, 0x7fff);
    CMenuList menu;
    SetUpMenu(menu);
    menu.disabledMask = 1u << 2;
    menu.Draw(pic.View());
    uitest::TestPicture plain(960, 540, 0x7fff);
    CMenuList other;
    SetUpMenu(other);
    other.Draw(plain.View());
    // Row 2 differs from the enabled drawing inside its darkened rectangle only.
    int inside = 0, outside = 0;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 960; ++x)
            if (pic.At(x, y) != plain.At(x, y)) {
                const bool in = x >= 301 && x < 301 + 357 && y >= 181 && y < 181 + 38;
                ++(in ? inside : outside);
            }
    EXPECT_GT(inside, 357 * 38 / 2);
    EXPECT_EQ(outside, 0);
    // The separator: the two rows above each row's bottom are tinted toward (200, 144, 16).
    const uint16_t sep = plain.At(400, 100 + 40 - 1);
    EXPECT_GT((sep >> 10) & 31, (sep >> 0) & 31) << "more red than blue";
}

TEST_F(MenuListTest, TitleBalloonIsDrawnOnlyWhenItFitsTheScreen) {
    uitest::TestPicture pic(960, 540, 0);
    CMenuList menu;
    SetUpMenu(menu);
    menu.DrawTitleBalloon(pic.View(), "Title\nline two");
    // Two lines: the box is 52 high, its top 100 - (24 + 26 + 18) = 32, centred on 480.
    const int w = pfFonts[0].MeasureBlock("Title\nline two", nullptr) + 28;
    EXPECT_NE(pic.At(480, 32 + 20), 0);
    EXPECT_NE(pic.At(480 - w / 2 + 1, 32 + 1), 0);
    EXPECT_NE(pic.At(480 - w / 2 - 1, 32 + 20), 0) << "the outline one pixel outside";
    EXPECT_EQ(pic.At(480 - w / 2 - 3, 32 + 20), 0);
    EXPECT_EQ(pic.At(480, 32 - 3), 0);
    // Too close to the top: nothing at all.
    uitest::TestPicture none(960, 540, 0);
    menu.y = 20;
    menu.DrawTitleBalloon(none.View(), "Title");
    EXPECT_EQ(none.pixels, std::vector<uint16_t>(size_t(960) * 540, 0));
}

} // namespace

namespace {

TEST_F(MenuListTest, FadeInShowsTheMenuAndAClosingWindowEndsIt) {
    // The fade runs its frames before the menu's own; the window closing during it ends the run.
    ASSERT_EQ(HeadlessLoadScript("@3 close\n"), 0);
    CMenuList menu;
    SetUpMenu(menu);
    savedScreen.Fill(0);
    EXPECT_EQ(menu.Run(&savedScreen, 1), -1);
    EXPECT_EQ(HeadlessPumpCount(), 3u);

    uitest::ResetUi();
    ClearScreen();
    ASSERT_EQ(HeadlessLoadScript("@20 key esc down\n@21 key esc up\n@60 mouse 0 0\n"), 0);
    savedScreen.Fill(0);
    EXPECT_EQ(menu.Run(&savedScreen, 1), 1);
    // The fade's 14 frames come first, then the menu's frames until Esc.
    const std::vector<uint16_t> last = HeadlessLastPresent();
    ASSERT_FALSE(last.empty());
    EXPECT_NE(last[size_t(100 + 20) * 960 + 480], 0) << "the menu's window is on the screen";
}

} // namespace

namespace {

void WhiteScene(const SurfaceView& target, int) {
    FillRect(target, 0, 0, target.width, target.height, 0x7fff);
}

TEST_F(MenuListTest, RedrawDimsTheSceneBehindTheMenu) {
    drawSceneBehindHook = WhiteScene;
    CMenuList menu;
    SetUpMenu(menu);
    uitest::TestPicture pic(960, 540, 0);
    menu.Redraw(pic.View(), 0);
    EXPECT_EQ(pic.At(10, 10), shadeTables[3][0x7fff]) << "the scene, dimmed";
    uitest::TestPicture plain(960, 540, shadeTables[3][0x7fff]);
    menu.Draw(plain.View());
    EXPECT_EQ(pic.pixels, plain.pixels) << "then the menu as Draw draws it";
    // Over the menu's own background, animated.
    savedScreen.Fill(0);
    menu.background = &savedScreen;
    menu.RedrawOverBackground();
    EXPECT_EQ(savedScreen.pixels[10 * savedScreen.RowStride() + 10], shadeTables[3][0x7fff]);
    drawSceneBehindHook = nullptr;
}

} // namespace

namespace {

TEST_F(MenuListTest, BackRowShowsItsIconAndLabelCentredInTheRow) {
    CMenuList menu;
    SetUpMenu(menu); // 40-pixel rows: the content starts 3 pixels down
    uitest::TestPicture pic(400, 100, 0);
    menu.DrawBackItem(pic.View(), 0, 20);
    auto inkIn = [&](int x0, int x1, int y0, int y1) {
        int ink = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                ink += pic.At(x, y) != 0;
        return ink;
    };
    EXPECT_GT(inkIn(10, 42, 23, 57), 0) << "the icon at (x + 10, y + 3)";
    EXPECT_GT(inkIn(42, 120, 36, 57), 0) << "\"BACK\" from (x + 42, y + 16)";
    EXPECT_EQ(inkIn(0, 400, 0, 20), 0) << "nothing above the row";
    EXPECT_EQ(inkIn(160, 400, 0, 100), 0) << "nothing right of the label";
}

} // namespace

namespace {

TEST_F(MenuListTest, FramesOpenCountOnFromTheConstructorAcrossRuns) {
    // Open for 40 frames, then left with Esc (the window stays open after the script's moves).
    ASSERT_EQ(HeadlessLoadScript("@40 key esc down\n@41 key esc up\n@300 mouse 0 0\n"), 0);
    CMenuList menu;
    SetUpMenu(menu);
    ASSERT_EQ(menu.Run(&savedScreen, 0), 1);
    EXPECT_GE(menu.framesOpen, 40);
    // Run again, the same menu has been open long enough: a click outside at once goes back.
    uitest::ResetUi();
    ASSERT_EQ(HeadlessLoadScript("@1 mouse 10 10\n@3 button left down\n@4 button left up\n@300 mouse 0 0\n"),
              0);
    EXPECT_EQ(menu.Run(&savedScreen, 0), 1);
    EXPECT_LE(HeadlessPumpCount(), 6u) << "decided on the click's frame, then drained";
}

TEST_F(MenuListTest, FramesOpenStopAtTheirLargestCount) {
    // A menu left open very long still goes back on a click outside: the count does not wrap
    // round to a negative number of frames.
    ASSERT_EQ(HeadlessLoadScript("@1 mouse 10 10\n@5 button left down\n@6 button left up\n@300 mouse 0 0\n"),
              0);
    CMenuList menu;
    SetUpMenu(menu);
    menu.framesOpen = 32766;
    EXPECT_EQ(menu.Run(&savedScreen, 0), 1);
    EXPECT_EQ(menu.framesOpen, 32767);
}

} // namespace
