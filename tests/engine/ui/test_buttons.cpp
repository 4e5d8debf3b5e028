// Button sets driven by pointer frames, key moves along neighbour links, and the cursor grid.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/buttons.h"
#include "engine/ui/menu_grid.h"
#include "ui_test_env.h"

namespace {

using uitest::Sounds;

int drawCalls = 0;
void CountDraw(const SurfaceView&, ButtonEntry&, uint32_t) {
    ++drawCalls;
}

// Three 10 by 10 entries in a row at x 0, 20, 40 (entry 1 disabled when asked), then the end.
struct Row {
    explicit Row(bool middleDisabled = false) {
        for (int i = 0; i < 3; ++i) {
            e[i].state = kButtonNormal;
            e[i].x = 20 * i;
            e[i].width = e[i].height = 10;
            e[i].draw = CountDraw;
        }
        if (middleDisabled) e[1].state = kButtonDisabled;
        set.entries = e;
    }
    ButtonEntry e[4];
    CButtonSet set;
};

struct Step {
    int x, y;
    bool held;
    int result; // UpdateButtonSet's return
    int out;
    int hovered;
    uint8_t states[3];
};

class ButtonSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        uitest::ResetUi();
        hoveredButtonIndex = -1;
        buttonHoverHook = nullptr;
    }
};

TEST_F(ButtonSetTest, PointerFramesGiveTheResultsAndStatesOfTheTable) {
    struct Case {
        const char* name;
        bool middleDisabled;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"press and release on an entry clicks it once",
         false,
         {{25, 5, true, 4, 1, 1, {2, 4, 2}},
          {25, 5, false, 5, 1, -1, {2, 2, 2}},
          {25, 5, false, 1, 1, 1, {2, 3, 2}}}},
        {"press, slide off and release clicks nothing and leaves the set idle",
         false,
         {{45, 5, true, 4, 2, 2, {2, 2, 4}},
          {70, 5, true, 4, -1, 2, {2, 2, 2}},
          {70, 5, false, 1, -1, -1, {2, 2, 2}}}},
        {"coming back onto the entry while held presses it again",
         false,
         {{45, 5, true, 4, 2, 2, {2, 2, 4}},
          {70, 5, true, 4, -1, 2, {2, 2, 2}},
          {45, 5, true, 4, 2, 2, {2, 2, 4}},
          {45, 5, false, 5, 2, -1, {2, 2, 2}}}},
        {"moving from entry 2 onto entry 0 hovers entry 0 on the same frame",
         false,
         {{45, 5, false, 1, 2, 2, {2, 2, 3}}, {5, 5, false, 1, 0, 0, {3, 2, 2}}}},
        {"a press let go over another entry clicks nothing",
         false,
         {{45, 5, true, 4, 2, 2, {2, 2, 4}},
          {5, 5, true, 4, -1, 2, {2, 2, 2}},
          {5, 5, false, 1, 0, 0, {3, 2, 2}},
          {5, 5, false, 1, 0, 0, {3, 2, 2}}}},
        {"a press let go over an earlier entry leaves nothing pressed to click on a later hover",
         false,
         {{45, 5, true, 4, 2, 2, {2, 2, 4}},
          {5, 5, false, 1, 0, 0, {3, 2, 2}},
          {45, 5, false, 1, 2, 2, {2, 2, 3}}}},
        {"a tap right after a press let go over an earlier entry still clicks",
         false,
         {{45, 5, true, 4, 2, 2, {2, 2, 4}},
          {5, 5, false, 1, 0, 0, {3, 2, 2}},
          {45, 5, true, 4, 2, 2, {2, 2, 4}},
          {45, 5, false, 5, 2, -1, {2, 2, 2}}}},
        {"a held button dragged onto an entry presses it",
         false,
         {{100, 5, true, 1, -1, -1, {2, 2, 2}}, {5, 5, true, 4, 0, 0, {4, 2, 2}}}},
        {"a disabled entry is passed over and never hovered",
         true,
         {{25, 5, false, 1, -1, -1, {2, 1, 2}}, {25, 5, true, 1, -1, -1, {2, 1, 2}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Row row(c.middleDisabled);
        hoveredButtonIndex = -1;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            int out = 99;
            const int r = UpdateButtonSet(row.set, &out, screenView, s.x, s.y, s.held, 0);
            EXPECT_EQ(r, s.result) << "frame " << i;
            EXPECT_EQ(out, s.out) << "frame " << i;
            EXPECT_EQ(row.set.hovered, s.hovered) << "frame " << i;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(row.e[k].state, s.states[k]) << "frame " << i << " entry " << k;
        }
    }
}

TEST_F(ButtonSetTest, AKeyboardDecisionReportsTheHoveredEntryUntilTheHoverIsCleared) {
    Row row;
    row.set.state = kSetClicked;
    row.set.hovered = 2;
    for (int frame = 0; frame < 2; ++frame) {
        int out = -1;
        EXPECT_EQ(UpdateButtonSet(row.set, &out, screenView, 500, 500, false, 0), kSetClicked);
        EXPECT_EQ(out, 2);
    }
    ClearButtonHover(row.set);
    int out = 0;
    EXPECT_EQ(UpdateButtonSet(row.set, &out, screenView, 500, 500, false, 0), kSetIdle);
    EXPECT_EQ(out, -1);
}

TEST_F(ButtonSetTest, TheHoverHookRunsOnceEachTimeTheHoveredEntryChanges) {
    static std::vector<int> seen;
    seen.clear();
    buttonHoverHook = [](ButtonEntry&, int index) { seen.push_back(index); };
    Row row;
    for (int x : {5, 6, 25, 25, 5})
        UpdateButtonSet(row.set, nullptr, screenView, x, 5, false, 0);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0}));
    buttonHoverHook = nullptr;
}

// Five entries: 0 -> 1 (disabled) -> 2 (disabled) -> 3 down the chain; 3's down link is none;
// 4 links down past the end and up into a loop of disabled entries.
struct Chain {
    Chain() {
        for (int i = 0; i < 5; ++i) {
            e[i].state = kButtonNormal;
            e[i].down = uint8_t(i + 1);
        }
        e[1].state = e[2].state = kButtonDisabled;
        e[3].down = kNoNeighbour;
        e[4].down = 40;
        e[4].up = 1;
        e[1].up = 2;
        e[2].up = 1;
        set.entries = e;
    }
    ButtonEntry e[6];
    CButtonSet set;
};

TEST_F(ButtonSetTest, KeyMovesPassDisabledEntriesAndStopAtMissingOrLoopingLinks) {
    Chain c;
    inputState.repeatedInput = kInDown;
    EXPECT_EQ(NavigateButtonSet(c.set, 0, 7), 1) << "the first key takes the start entry";
    EXPECT_EQ(c.set.keyIndex, 0);
    EXPECT_EQ(NavigateButtonSet(c.set, 0, 7), 1);
    EXPECT_EQ(c.set.keyIndex, 3) << "entries 1 and 2 are disabled";
    EXPECT_EQ(Sounds(), (std::vector<int>{7, 7}));
    EXPECT_EQ(NavigateButtonSet(c.set, 0, 7), 2) << "no link below entry 3";
    EXPECT_EQ(Sounds().size(), 2u) << "a blocked move plays nothing";
    c.set.keyIndex = 4;
    EXPECT_EQ(NavigateButtonSet(c.set, 0, 7), 2) << "a link past the end";
    inputState.repeatedInput = kInUp;
    EXPECT_EQ(NavigateButtonSet(c.set, 0, 7), 2) << "a loop of disabled entries";
    EXPECT_EQ(c.set.keyIndex, 4);
    inputState.heldInput = kInClick;
    EXPECT_EQ(NavigateButtonSet(c.set, 0, 7), 0) << "nothing while the button is held";
}

TEST_F(ButtonSetTest, TheFirstKeyOnADisabledStartEntryBeepsAndIsBlocked) {
    Chain c;
    inputState.repeatedInput = kInEnter;
    EXPECT_EQ(NavigateButtonSet(c.set, 1, 9), 2);
    EXPECT_EQ(c.set.keyIndex, -1);
    EXPECT_EQ(Sounds(), std::vector<int>{9});
    inputState.repeatedInput = kInZ;
    EXPECT_EQ(NavigateButtonSet(c.set, 0, 9), 0) << "other keys do not start key moves";
}

TEST_F(ButtonSetTest, DisabledEntriesAreDarkenedWithinTheRangeOnly) {
    uitest::TestPicture pic(64, 16, 0x7fff);
    Row row(true);
    row.e[2].state = kButtonDisabled;
    row.e[1].y = row.e[2].y = 2;
    DarkenDisabledButtons(row.set, pic.View(), 0, 1, 3);
    EXPECT_EQ(pic.At(25, 5), shadeTables[3][0x7fff]);
    EXPECT_EQ(pic.At(45, 5), 0x7fff) << "entry 2 lies beyond the range";
    EXPECT_EQ(pic.At(5, 5), 0x7fff) << "entry 0 is enabled";
}

// A 3 by 4 grid of entries at (100 c, 50 r), every cell filled unless emptied.
struct Grid {
    Grid() {
        EXPECT_EQ(grid.Create(3, 4), 0);
        for (int i = 0; i < 12; ++i) {
            e[i].state = kButtonNormal;
            e[i].x = 100 * (i % 3);
            e[i].y = 50 * (i / 3);
            e[i].width = 90;
            e[i].height = 40;
            grid.Cell(i) = &e[i];
        }
    }
    ButtonEntry e[12];
    CMenuGrid grid;
};

TEST_F(ButtonSetTest, GridMovesWrapAndSettleOnUsableCells) {
    struct Case {
        const char* name;
        int start;
        std::vector<int> emptied, disabled;
        uint32_t key;
        int expected;
        int16_t lastMove;
    };
    const Case cases[] = {
        {"up from the top row wraps to the bottom row", 1, {}, {}, kInUp, 10, kGridMoveUp},
        {"down from the bottom row wraps to the top", 10, {}, {}, kInDown, 1, kGridMoveDown},
        {"an empty bottom cell takes the nearest usable one of the row", 1, {10}, {}, kInUp, 9, kGridMoveUp},
        {"a row with nothing usable is passed", 4, {}, {6, 7, 8}, kInDown, 10, kGridMoveDown},
        {"right wraps within the row", 5, {}, {}, kInRight, 3, kGridMoveNext},
        {"left skips a disabled cell", 5, {}, {4}, kInLeft, 3, kGridMovePrevious},
        {"a row whose other cells are disabled keeps the cursor", 4, {}, {3, 5}, kInRight, 4, kGridMoveNext},
        {"up wins over down", 4, {}, {}, kInUp | kInDown, 1, kGridMoveUp},
        {"with no cursor a key selects cell 0", -1, {}, {}, kInRight, 0, kGridMoveDown},
        {"with no cursor and cell 0 disabled the column is walked",
         -1,
         {},
         {0, 3},
         kInLeft,
         6,
         kGridMoveDown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g;
        for (int i : c.emptied)
            g.grid.Cell(i) = nullptr;
        for (int i : c.disabled)
            g.e[i].state = kButtonDisabled;
        g.grid.current = c.start;
        inputState.repeatedInput = c.key;
        Sounds().clear();
        g.grid.Update();
        EXPECT_EQ(g.grid.current, c.expected);
        EXPECT_EQ(g.grid.lastMove, c.lastMove);
        EXPECT_EQ(Sounds(), std::vector<int>{2}) << "one cursor sound per move";
    }
}

TEST_F(ButtonSetTest, GridWithoutKeysResetsItsMoveAndASilentGridPlaysNothing) {
    Grid g;
    g.grid.flags = kGridSilent;
    g.grid.current = 4;
    inputState.repeatedInput = kInDown;
    g.grid.Update();
    EXPECT_EQ(g.grid.current, 7);
    EXPECT_TRUE(Sounds().empty());
    inputState.repeatedInput = 0;
    g.grid.Update();
    EXPECT_EQ(g.grid.lastMove, kGridMoveNone);
    EXPECT_EQ(g.grid.framesSinceMove, 0);
    EXPECT_EQ(g.grid.Current(), &g.e[7]);
    g.grid.current = 12;
    EXPECT_EQ(g.grid.Current(), nullptr) << "out of range";
}

TEST_F(ButtonSetTest, GridRefusesBadSizesAndReleasesItsTable) {
    CMenuGrid grid;
    EXPECT_EQ(grid.Create(0, 4), -1);
    EXPECT_EQ(grid.Create(100000, 100000), -1);
    ASSERT_EQ(grid.Create(1, 16), 0);
    EXPECT_EQ(grid.Current(), nullptr);
    grid.SetIndex(3);
    EXPECT_EQ(grid.Current(), nullptr) << "every cell is empty, so nothing is usable";
    grid.Release();
    EXPECT_EQ(grid.CellCount(), 0);
    EXPECT_EQ(grid.Current(), nullptr);
}

} // namespace
