// Button sets driven by pointer frames, key moves along neighbour links, and the cursor grid.
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/image_globals.h"
#include "engine/app/runtime.h"
#include "engine/ui/boxes.h"
#include "engine/ui/buttons.h"
#include "engine/ui/menu_grid.h"
#include "ui_test_env.h"

namespace {

using uitest::Sounds;

// Counts calls to CountDraw, which every Row entry is given as its draw callback.
int drawCalls = 0;
void CountDraw(const SurfaceView&, ButtonEntry&, uint32_t) {
    ++drawCalls;
}

// Three 10 by 10 entries in a row at x 0, 20, 40 (entry 1 disabled when asked), then the end.
struct Row {
    // Each entry covers a 10 by 10 square, so at y 5 the pointer hits entry 0 for x 0 to 9, entry
    // 1 for 20 to 29 and entry 2 for 40 to 49, and misses in the gaps and from x 50 on. The set
    // reads the states through set.entries, so the tests can check the same entries afterwards
    // through e.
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
    // Four slots: the fourth is left as constructed and follows the three used entries.
    ButtonEntry e[4];
    CButtonSet set;
};

// One frame of pointer input (x, y and whether the button is held), followed by what the set
// should report after that frame.
struct Step {
    int x, y;
    bool held;
    int result; // UpdateButtonSet's return
    // What UpdateButtonSet writes through its out pointer. The test starts it at 99, so a frame
    // that writes -1 shows up.
    int out;
    // The expected value of set.hovered after the frame.
    int hovered;
    // The expected state of each of the three entries. In the tables, 2 is a plain enabled entry,
    // 1 the disabled one, 3 the hovered entry and 4 the entry under a held button.
    uint8_t states[3];
};

class ButtonSetTest : public ::testing::Test {
  protected:
    // hoveredButtonIndex and buttonHoverHook are globals. Resetting them keeps one test's hover or
    // hook from leaking into the next.
    void SetUp() override {
        uitest::ResetUi();
        hoveredButtonIndex = -1;
        buttonHoverHook = nullptr;
    }
};

// Worked through the first case: at (25, 5) with the button held, entry 1 is under the pointer, so
// the frame gives result 4, out 1 and hover 1, with entry 1 in state 4. Releasing there gives
// result 5 and out 1, and clears the hover to -1. The next frame hovers entry 1 again (state 3)
// and gives result 1.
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
        // A fresh Row for each case, so entry states from one case never reach the next.
        // hoveredButtonIndex is reset beside it because it is global.
        Row row(c.middleDisabled);
        hoveredButtonIndex = -1;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            int out = 99;
            // The pointer position and held flag come from the step. The same screenView is passed
            // on every frame.
            const int r = UpdateButtonSet(row.set, &out, screenView, s.x, s.y, s.held, 0);
            EXPECT_EQ(r, s.result) << "frame " << i;
            EXPECT_EQ(out, s.out) << "frame " << i;
            EXPECT_EQ(row.set.hovered, s.hovered) << "frame " << i;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(row.e[k].state, s.states[k]) << "frame " << i << " entry " << k;
        }
    }
}

// A set put into kSetClicked with entry 2 hovered reports entry 2 on every frame, even with the
// pointer at (500, 500), far from every entry. It falls back to kSetIdle with out -1 only after
// ClearButtonHover.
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
    // Static, so the hook's lambda can reach it without a capture.
    static std::vector<int> seen;
    seen.clear();
    buttonHoverHook = [](ButtonEntry&, int index) { seen.push_back(index); };
    Row row;
    // The x values 5, 6, 25, 25, 5 lie over entries 0, 0, 1, 1, 0. The hovered entry changes only
    // three times, hence the hook calls 0, 1, 0.
    for (int x : {5, 6, 25, 25, 5})
        UpdateButtonSet(row.set, nullptr, screenView, x, 5, false, 0);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0}));
    // Cleared here as well as in SetUp, so nothing after this test calls back into its lambda.
    buttonHoverHook = nullptr;
}

// Five entries: 0 -> 1 (disabled) -> 2 (disabled) -> 3 down the chain; 3's down link is none;
// 4 links down past the end and up into a loop of disabled entries.
struct Chain {
    // Down links run i to i + 1, with entries 1 and 2 disabled. Entry 3's down link is
    // kNoNeighbour. Entry 4's down link is 40, beyond the six-slot array. Its up link leads to
    // entry 1, and entries 1 and 2 link up to each other, so moving up from 4 meets only disabled
    // entries.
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

// In these calls NavigateButtonSet returns 1 for a move, 2 for a blocked move and 0 when it does
// nothing. The first Down only puts keyIndex on the start entry 0. The second passes the disabled
// entries 1 and 2 and lands on 3, playing sound 7. Each of those two calls plays it once.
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
    // Moving keyIndex by hand to test entry 4's link, which points past the end.
    c.set.keyIndex = 4;
    EXPECT_EQ(NavigateButtonSet(c.set, 0, 7), 2) << "a link past the end";
    inputState.repeatedInput = kInUp;
    // Up from 4 goes to 1, then 2, then back to 1, all disabled. The move is refused and keyIndex
    // stays 4.
    EXPECT_EQ(NavigateButtonSet(c.set, 0, 7), 2) << "a loop of disabled entries";
    EXPECT_EQ(c.set.keyIndex, 4);
    inputState.heldInput = kInClick;
    EXPECT_EQ(NavigateButtonSet(c.set, 0, 7), 0) << "nothing while the button is held";
}

// With start entry 1 disabled, the first Enter plays the given sound 9 and returns 2, and keyIndex
// stays -1. A key that is neither a move nor Enter returns 0.
TEST_F(ButtonSetTest, TheFirstKeyOnADisabledStartEntryBeepsAndIsBlocked) {
    Chain c;
    inputState.repeatedInput = kInEnter;
    EXPECT_EQ(NavigateButtonSet(c.set, 1, 9), 2);
    EXPECT_EQ(c.set.keyIndex, -1);
    EXPECT_EQ(Sounds(), std::vector<int>{9});
    inputState.repeatedInput = kInZ;
    EXPECT_EQ(NavigateButtonSet(c.set, 0, 9), 0) << "other keys do not start key moves";
}

// Entries 1 and 2 are both disabled and moved to rows 2 to 11. With the range arguments 0, 1, 3,
// only entry 1 is darkened, to shadeTables[3] of the picture's colour. Entry 2 is left alone, and
// entry 0 is left alone because it is enabled.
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

// A grid of entries (3 by 4 unless told otherwise, at most 12 cells) at (100 c, 50 r), every
// cell filled unless emptied.
struct Grid {
    // Cells are numbered row by row: cell i sits in column i % columns and row i / columns. In a 3
    // by 4 grid, cell 4 is at (100, 50) and cell 10 at (100, 150). Create returns 0 on success,
    // and a null cell counts as empty.
    explicit Grid(int columns = 3, int rows = 4) {
        EXPECT_EQ(grid.Create(columns, rows), 0);
        for (int i = 0; i < columns * rows; ++i) {
            e[i].state = kButtonNormal;
            e[i].x = 100 * (i % columns);
            e[i].y = 50 * (i / columns);
            e[i].width = 90;
            e[i].height = 40;
            grid.Cell(i) = &e[i];
        }
    }
    // Twelve entries, enough for the default 3 by 4 grid.
    ButtonEntry e[12];
    CMenuGrid grid;
};

// The colour blend of 8-bit (r, g, b) over a pixel that keeps wp / 256, per channel.
uint16_t GridCursorBlend(int r, int g, int b, uint16_t pixel, int wp) {
    auto channel = [&](int c8, int shift) {
        const int t8 = ((pixel >> shift) & 31) << 3;
        return ((c8 * (256 - wp) + t8 * wp) >> 11) << shift;
    };
    return static_cast<uint16_t>(channel(r, 10) | channel(g, 5) | channel(b, 0));
}

// Across the cases the fill weight is 256 × (1 − opacity): 0.5 gives 128 and 0.75 gives 64. A
// negative opacity uses the wave plus 0.1, so wave 0.4 gives 128 and wave 0.15 gives 192. The
// frame picks the hand image 26 + ((frame >> 1) & 7): 5 gives 28, 14 gives 33, 16 gives 26 and 3
// gives 27.
TEST_F(ButtonSetTest, GridCursorLightsItsCellWithThreeFramesAndPointsTheHandAtIt) {
    // One column of three 120 by 30 cells at x 200, y 50, 90, 130; the cursor on the middle one.
    // The fill's pixel weight comes from the opacity (a negative one: the first pulse factor
    // + 0.1); the frames keep 25 (0.9), 51 (0.8) and 128 (0.5) of what lies under them.
    struct Case {
        float opacity, wave;
        int fillWeight;
        uint32_t frame;
    } cases[] = {{0.5f, 0.0f, 128, 5}, {0.75f, 0.0f, 64, 14}, {-1.0f, 0.4f, 128, 16}, {-1.0f, 0.15f, 192, 3}};
    // The clocks are the program's: given back however the test ends.
    struct KeepClocks {
        // Captures the global clocks; the destructor restores them even when an ASSERT leaves the
        // test early.
        BlinkPhases phases = blinkPhases;
        uint32_t frame = frameCounter;
        ~KeepClocks() {
            blinkPhases = phases;
            frameCounter = frame;
        }
    } keepClocks;
    // The colour of a freshly made test picture, which is what the cursor leaves untouched.
    const uint16_t back = uitest::TestPicture(1, 1).pixels[0]; // the pictures' own fill
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        ButtonEntry e[4];
        for (int i = 0; i < 3; ++i) {
            e[i].state = kButtonNormal;
            e[i].x = 200;
            e[i].y = 50 + 40 * i;
            e[i].width = 120;
            e[i].height = 30;
        }
        CMenuGrid grid;
        ASSERT_EQ(grid.Create(1, 3), 0);
        for (int i = 0; i < 3; ++i)
            grid.Cell(i) = &e[i];
        // No cell is current yet, so the picture must come out identical to an untouched one.
        uitest::TestPicture none(400, 200);
        grid.DrawCursor(c.opacity, none.View());
        EXPECT_EQ(none.pixels, uitest::TestPicture(400, 200).pixels) << "no current cell: nothing";

        grid.current = 1;
        blinkPhases.wave[0] = c.wave;
        frameCounter = c.frame;
        uitest::TestPicture p(400, 200);
        grid.DrawCursor(c.opacity, p.View());
        // The fill is blended over the background. The three frame rings are blended over the
        // fill, keeping 25, 51 and 128 of it.
        const uint16_t fill = GridCursorBlend(184, 176, 56, back, c.fillWeight);
        const uint16_t edge = GridCursorBlend(230, 220, 68, fill, 25);
        const uint16_t second = GridCursorBlend(220, 200, 50, fill, 51);
        const uint16_t third = GridCursorBlend(220, 200, 50, fill, 128);
        struct Pixel {
            int x, y;
            uint16_t want;
        } pixels[] = {{260, 89, back},    {260, 90, edge},    {260, 91, second}, {260, 92, third},
                      {260, 93, fill},    {260, 105, fill},   {260, 116, fill},  {260, 117, third},
                      {260, 118, second}, {260, 119, edge},   {260, 120, back},  {199, 105, back},
                      {200, 105, edge},   {201, 105, second}, {202, 105, third}, {203, 105, fill},
                      {319, 105, edge},   {318, 105, second}, {317, 105, third}, {320, 105, back}};
        for (const Pixel& px : pixels)
            EXPECT_EQ(p.At(px.x, px.y), px.want) << px.x << "," << px.y;
        // Outside the cell only the hand: frame 26 + ((frame >> 1) & 7), 50 pixels left of the
        // cell, centred on it by the height of frame 26.
        const SheetFrame* first = cursorImage.Frame(26);
        ASSERT_NE(first, nullptr);
        uitest::TestPicture hand(400, 200);
        // The hand is drawn at x 150, which is 50 left of the cell, and centred on the cell's
        // 30-pixel height using the height of frame 26.
        cursorImage.DrawSoft(hand.View(), hand.View(), 150, 90 + (30 - first->height) / 2,
                             26 + int((c.frame >> 1) & 7));
        int handPixels = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x) {
                // Skips the lit cell. Every other pixel must match the reference hand picture.
                if (x >= 200 && x < 320 && y >= 90 && y < 120) continue;
                ASSERT_EQ(p.At(x, y), hand.At(x, y)) << x << "," << y;
                // Counting non-background pixels shows the hand was really drawn, not merely
                // matched against an empty reference.
                handPixels += hand.At(x, y) != back;
            }
        EXPECT_GT(handPixels, 0);
    }
}

TEST_F(ButtonSetTest, GridMovesWrapAndSettleOnUsableCells) {
    struct Case {
        const char* name;
        int start;
        std::vector<int> emptied, disabled;
        uint32_t key;
        int expected;
        int16_t lastMove;
    };
    // Traced on the 3 by 4 grid: up from cell 1 wraps to row 3, giving cell 10. With 10 emptied it
    // settles on 9. With row 2 (cells 6 to 8) disabled, down from 4 skips to 10. Right from 5
    // wraps to 3. With no cursor, any key selects cell 0 and records kGridMoveDown, whatever the
    // key.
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
        // Sounds collect across cases, and ResetUi runs only once per test in SetUp, so they are
        // cleared for each case.
        Sounds().clear();
        g.grid.Update();
        EXPECT_EQ(g.grid.current, c.expected);
        EXPECT_EQ(g.grid.lastMove, c.lastMove);
        EXPECT_EQ(Sounds(), std::vector<int>{2}) << "one cursor sound per move";
    }
}

// In a single-row grid, up and down leave current where it was. They still set lastMove and play
// the cursor sound. lastMove is set to kGridMoveNone first, so the check shows this Update set it.
TEST_F(ButtonSetTest, UpAndDownInAOneRowGridKeepTheCellButCountAsAMove) {
    struct Case {
        const char* name;
        int columns, start;
        uint32_t key;
        int expected;
        int16_t lastMove;
    };
    const Case cases[] = {
        {"up in a row of three", 3, 1, kInUp, 1, kGridMoveUp},
        {"down in a row of three", 3, 2, kInDown, 2, kGridMoveDown},
        {"down in a single cell", 1, 0, kInDown, 0, kGridMoveDown},
        {"right still steps along the row", 3, 1, kInRight, 2, kGridMoveNext},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid g(c.columns, 1);
        g.grid.current = c.start;
        g.grid.lastMove = kGridMoveNone;
        inputState.repeatedInput = c.key;
        Sounds().clear();
        g.grid.Update();
        EXPECT_EQ(g.grid.current, c.expected);
        EXPECT_EQ(g.grid.lastMove, c.lastMove);
        EXPECT_EQ(Sounds(), std::vector<int>{2});
    }
}

TEST_F(ButtonSetTest, GridWithoutKeysResetsItsMoveAndASilentGridPlaysNothing) {
    Grid g;
    // With kGridSilent the move from 4 to 7 still happens but plays no sound.
    g.grid.flags = kGridSilent;
    g.grid.current = 4;
    inputState.repeatedInput = kInDown;
    g.grid.Update();
    EXPECT_EQ(g.grid.current, 7);
    EXPECT_TRUE(Sounds().empty());
    // A frame with no keys clears lastMove and framesSinceMove.
    inputState.repeatedInput = 0;
    g.grid.Update();
    EXPECT_EQ(g.grid.lastMove, kGridMoveNone);
    EXPECT_EQ(g.grid.framesSinceMove, 0);
    EXPECT_EQ(g.grid.Current(), &g.e[7]);
    // Twelve cells exist, so index 12 is out of range and Current returns null.
    g.grid.current = 12;
    EXPECT_EQ(g.grid.Current(), nullptr) << "out of range";
}

TEST_F(ButtonSetTest, GridRefusesBadSizesAndReleasesItsTable) {
    CMenuGrid grid;
    // Zero columns fails, and so does 100000 by 100000, which asks for ten billion cells.
    EXPECT_EQ(grid.Create(0, 4), -1);
    EXPECT_EQ(grid.Create(100000, 100000), -1);
    ASSERT_EQ(grid.Create(1, 16), 0);
    EXPECT_EQ(grid.Current(), nullptr);
    // A new 1 by 16 grid has all cells empty, so Current stays null even with an index set.
    grid.SetIndex(3);
    EXPECT_EQ(grid.Current(), nullptr) << "every cell is empty, so nothing is usable";
    grid.Release();
    EXPECT_EQ(grid.CellCount(), 0);
    EXPECT_EQ(grid.Current(), nullptr);
}

// The face picker's grid: cells column by column; a link to the cell count is the extra cell.
TEST(GridNeighbourLinks, SetGridNeighboursMakesAUsableCellLinkedAcrossTheColumns) {
    // faceGridCount and faceGridColumnHeight are globals. They are saved here and restored at the
    // end of the test.
    const int savedCount = faceGridCount, savedRows = faceGridColumnHeight;
    struct Case {
        int count, rows, index;
        uint8_t up, down, left, right;
    };
    const Case cases[] = {
        // 12 cells in columns of 4: 0-3, 4-7, 8-11; 12 is the extra cell.
        {12, 4, 0, 12, 1, 8, 4},
        {12, 4, 3, 2, 12, 11, 7},
        {12, 4, 5, 4, 6, 1, 9},
        {12, 4, 9, 8, 10, 5, 1},
        {12, 4, 11, 10, 12, 7, 3},
        // The picker's own grid: 30 cells in columns of ten, the back button 30.
        {30, 10, 0, 30, 1, 20, 10},
        {30, 10, 9, 8, 30, 29, 19},
        {30, 10, 15, 14, 16, 5, 25},
        {30, 10, 29, 28, 30, 19, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " cells, " << c.rows << " a column, cell " << c.index);
        faceGridCount = c.count;
        faceGridColumnHeight = c.rows;
        // The entry starts disabled, to show that SetGridNeighbours makes it normal. It keeps the
        // rectangle and id it was built with.
        ButtonEntry e = UsableEntry(5, 6, 7, 8, 3);
        e.state = kButtonDisabled;
        SetGridNeighbours(e, c.index);
        EXPECT_EQ(e.state, kButtonNormal);
        EXPECT_EQ(e.draw, DrawMenuItemHighlight);
        EXPECT_EQ(e.up, c.up);
        EXPECT_EQ(e.down, c.down);
        EXPECT_EQ(e.left, c.left);
        EXPECT_EQ(e.right, c.right);
        EXPECT_EQ(e.x, 5) << "the rectangle is the caller's";
        EXPECT_EQ(e.id, 3);
    }
    // A grid without rows links nothing rather than dividing by zero.
    faceGridCount = 30;
    // With a column height of 0, a default entry keeps kNoNeighbour in its links.
    faceGridColumnHeight = 0;
    ButtonEntry e;
    SetGridNeighbours(e, 4);
    EXPECT_EQ(e.up, kNoNeighbour);
    EXPECT_EQ(e.right, kNoNeighbour);
    faceGridCount = savedCount;
    faceGridColumnHeight = savedRows;
}

} // namespace
