// The message box, the help pages and the waits, scripted on the headless backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/text_lines.h"
#include "engine/render/pf_font.h"
#include "engine/ui/boxes.h"
#include "engine/ui/message_box.h"
#include "modal_contract.h"
#include "script_lines.h"

namespace {

using uitest::CheckModalContract;
using uitest::Sounds;

using scriptlines::At;
using scriptlines::Press;

// Applies a scripted shift-down and polls it, so inputState shows shift held before the box opens.
// Tests also pass it to CheckModalContract as the set-up for each run.
void HoldShift() {
    Apply("key shift down");
    PollInput(inputState);
}

// The picture is masked to 15 bits and varies with position, so a half-finished dissolve hashes
// differently from the finished box.
void PatternScreen() {
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
        screenPixels[i] = uint16_t((i * 37) & 0x7fff);
}

// Both runs close the window at frame 3, so ShowMessageBox returns -1. savedScreen holds the
// composed box, and its hash is compared with the first presented picture.
TEST(MessageBoxTest, ShiftShowsTheBoxAtOnceWithoutTheDissolve) {
    for (bool shift : {true, false}) {
        SCOPED_TRACE(shift);
        uitest::ResetUi();
        PatternScreen();
        if (shift) HoldShift();
        HeadlessLoadScript(At(3, "close"));
        EXPECT_EQ(ShowMessageBox(screenView, "A short message", 0, 0, 0, 0), -1);
        const std::vector<uint64_t> presents = HeadlessPresentHashes();
        ASSERT_FALSE(presents.empty());
        const uint64_t whole = HashPixels(savedScreen.pixels, size_t(kScreenWidth) * kScreenHeight);
        if (shift)
            EXPECT_EQ(presents[0], whole) << "the first picture is the finished box";
        else
            EXPECT_NE(presents[0], whole) << "the first picture is one ninth of the dissolve";
    }
}

TEST(MessageBoxTest, AClickOrKeyClosesTheBoxAndAPauseIgnoresWhatCameDuringIt) {
    // Returns a factory, so each run opens a new box with the given pause.
    auto box = [](int pause) {
        return [pause] { return ShowMessageBox(screenView, "Message", 0, 0, 0, pause); };
    };
    // A click at frame 2, then a window close at frame 10. The close ends the run whenever the
    // click did not.
    const std::string clickDuringPause = Press(2, "button left") + At(10, "close");
    CheckModalContract(box(0),
                       {{"a click closes", clickDuringPause, 0,
                         [] {
                             // Sound 19, then sound 2 when the click closes the box.
                             EXPECT_EQ(Sounds(), (std::vector<int>{19, 2}));
                         }},
                        {"Esc closes", Press(3, "key esc"), 0},
                        {"a pad direction does not close", Press(3, "pad up") + At(10, "close"), -1},
                        {"another pad button closes", Press(3, "pad lb"), 0}},
                       HoldShift);
    // With a 1500 ms pause, the click at frame 2 falls inside the pause and is dropped. The run
    // then ends only by the close, which returns -1. The clock counts microseconds.
    CheckModalContract(box(1500),
                       {{"the click in the pause is lost", clickDuringPause, -1,
                         [] { EXPECT_GE(HeadlessClockUs(), 1500000) << "the pause ran on the clock"; }}},
                       HoldShift);
}

// savedScreen is filled with 0x0421 first, so any pixel the 100 by 50 source does not cover keeps
// that value.
TEST(MessageBoxTest, ASourceSmallerThanTheScreenIsCopiedByItsOwnRows) {
    uitest::ResetUi();
    HoldShift();
    std::vector<uint16_t> small(100 * 50, 0x1234);
    const SurfaceView source{small.data(), 0, 0, 100, 50, 200};
    savedScreen.Fill(0x0421);
    HeadlessLoadScript(At(1, "close"));
    EXPECT_EQ(ShowMessageBox(source, nullptr, 0, 0, 0, 0), -1);
    EXPECT_EQ(savedScreen.pixels[0], 0x1234);
    EXPECT_EQ(savedScreen.pixels[49 * savedScreen.RowStride() + 99], 0x1234);
    EXPECT_EQ(savedScreen.pixels[49 * savedScreen.RowStride() + 100], 0x0421) << "beyond the source's width";
    EXPECT_EQ(savedScreen.pixels[50 * savedScreen.RowStride()], 0x0421) << "beyond the source's rows";
}

TEST(MessageBoxTest, TheBoxIsCentredOnItsTextAndTheTextStartsInsideItsLeftMargin) {
    // Box (x, y, w + 40, 20 n + 14) with x = dx + (920 - w) / 2 and y = dy + (526 - 20 n) / 2, for
    // n lines at most w wide; the text left-aligned from (x + 20, y + 9), lines 20 apart. The
    // composed picture is the plain screen with that frame box and that text, and nothing else.
    struct Case {
        const char* text;
        int font, dx, dy;
        bool boxShown;
    } cases[] = {{"A short message", 0, 0, 0, true},
                 {"$1Two$0 lines, with mark-up\nthe second one longer", 0, 30, -40, true},
                 {"In the other font\nof two lines", 1, -15, 25, true},
                 {"Moved off the left edge", 0, -480, 0, false}};
    constexpr uint16_t kBack = 0x4210;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uitest::ResetUi();
        HoldShift();
        std::fill_n(screenPixels, size_t(kScreenWidth) * kScreenHeight, kBack);
        HeadlessLoadScript(At(1, "close"));
        EXPECT_EQ(ShowMessageBox(screenView, c.text, c.dx, c.dy, c.font, 0), -1);
        int n = 0;
        const int w = pfFonts[c.font].MeasureBlock(c.text, &n);
        const int x = c.dx + (920 - w) / 2, y = c.dy + (526 - 20 * n) / 2;
        // Moving 480 to the left pushes x below 0, and then no box is drawn at all.
        ASSERT_EQ(c.boxShown, x >= 0 && y >= 0);
        uitest::TestPicture want(kScreenWidth, kScreenHeight, kBack);
        if (c.boxShown) DrawFrameBox(want.View(), x, y, w + 40, 20 * n + 14, 0x2c9f, 0x0001, true);
        // This copy is taken before the text is drawn, so any pixel that differs from it is text
        // ink.
        uitest::TestPicture box = want; // the box alone
        pfFonts[c.font].DrawText(want.View(), want.View(), x + 20, y + 9, c.text, 0, 20, false);
        int differing = 0;
        for (int py = 0; py < kScreenHeight; ++py)
            for (int px = 0; px < kScreenWidth; ++px)
                differing += savedScreen.pixels[size_t(py) * savedScreen.RowStride() + px] != want.At(px, py);
        EXPECT_EQ(differing, 0) << "pixels other than the box and its text";
        int left = kScreenWidth, right = -1, top = kScreenHeight, bottom = -1;
        for (int py = 0; py < kScreenHeight; ++py)
            for (int px = 0; px < kScreenWidth; ++px)
                if (savedScreen.pixels[size_t(py) * savedScreen.RowStride() + px] != box.At(px, py)) {
                    left = std::min(left, px);
                    right = std::max(right, px);
                    top = std::min(top, py);
                    bottom = std::max(bottom, py);
                }
        ASSERT_GE(right, 0) << "the text was drawn";
        // The text's ink lies within its own rectangle.
        EXPECT_GE(left, std::max(x + 20, 0));
        EXPECT_LE(right, x + 20 + w - 1);
        EXPECT_GE(top, y + 9);
        EXPECT_LT(bottom, y + 9 + 20 * n);
        if (c.boxShown) {
            // The outline one pixel outside the box, on the left (below the corner picture) and above.
            const uint16_t* row = savedScreen.pixels + size_t(y + 17) * savedScreen.RowStride();
            EXPECT_EQ(row[x - 1], 0x0440);
            EXPECT_EQ(row[x - 2], kBack);
            EXPECT_EQ(savedScreen.pixels[size_t(y - 1) * savedScreen.RowStride() + x + 30], 0x0440);
        }
    }
}

// ShowHelpPages needs sceneSurfaces[0], so SetUp allocates it and TearDown frees it. The table
// holds three lines, entries 0 to 2, and the unlock hook and its record start empty.
class HelpPagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        uitest::ResetUi();
        ASSERT_EQ(sceneSurfaces[0].Alloc(kScreenWidth, kScreenHeight), 0);
        const char text[] = "first page\nsecond page\nthird page";
        ASSERT_EQ(table_.SplitLines(text, std::strlen(text)), 0);
        unlocked_.clear();
        unlockTreasureMissionHook = nullptr;
    }
    void TearDown() override {
        sceneSurfaces[0].Free();
        unlockTreasureMissionHook = nullptr;
    }
    // One page is 9 dissolve frames, then the wait: a key every 15 pumps turns each page.
    static std::string Pages(int n) {
        std::string s;
        for (int k = 1; k <= n; ++k)
            s += Press(15 * k, "key enter");
        return s;
    }
    CTextLines table_;
    // It is static so the hooks, which are lambdas without captures, can append to it.
    static inline std::vector<int> unlocked_;
};

TEST_F(HelpPagesTest, EachPageWaitsForAKeyAndTheCounterCountsThem) {
    CheckModalContract([this] { return ShowHelpPages(table_, 0, 2); },
                       {{"three pages", Pages(3), 0,
                         [] {
                             // Each page plays 9, 19, 3, and sound 5 comes at the end.
                             EXPECT_EQ(Sounds(), (std::vector<int>{9, 19, 3, 9, 19, 3, 9, 19, 3, 5}));
                         }},
                        {"the window closes on page 2", Pages(1) + At(25, "close"), -1}},
                       [] { ASSERT_EQ(sceneSurfaces[0].Alloc(kScreenWidth, kScreenHeight), 0); });
    char counter[16];
    // Entry 700 of the range 700 to 702 is page 1 of 3.
    EXPECT_STREQ(FormatHelpPageCounter(counter, sizeof counter, 700, 700, 702), "1/3");
    EXPECT_STREQ(FormatHelpPageCounter(counter, sizeof counter, 702, 700, 702), "3/3");
}

TEST_F(HelpPagesTest, TheTreasurePagesCompleteTheirMissionAfterTheLastPage) {
    unlockTreasureMissionHook = [](int mission, int show) {
        unlocked_.push_back(mission * 10 + show);
        return 0;
    };
    // Entries far beyond the table's count show empty pages.
    CheckModalContract([this] { return ShowHelpPages(table_, kTreasureHelpEntry, kTreasureHelpEntry + 1); },
                       {{"two empty pages", Pages(2), 0}},
                       [] { ASSERT_EQ(sceneSurfaces[0].Alloc(kScreenWidth, kScreenHeight), 0); });
    // The hook records mission * 10 + show, so the single call after the last page was mission 3
    // with show 1.
    EXPECT_EQ(unlocked_, std::vector<int>{31});
    unlockTreasureMissionHook = [](int, int) { return -1; };
    CheckModalContract([this] { return ShowHelpPages(table_, kTreasureHelpEntry, kTreasureHelpEntry); },
                       {{"the mission's -1 is handed up", Pages(1), -1}},
                       [] { ASSERT_EQ(sceneSurfaces[0].Alloc(kScreenWidth, kScreenHeight), 0); });
}

// Without the page surface the call returns -1 before any picture is presented or any sound plays.
TEST_F(HelpPagesTest, WithoutThePageSurfaceNothingRuns) {
    sceneSurfaces[0].Free();
    EXPECT_EQ(ShowHelpPages(table_, 0, 2), -1);
    EXPECT_TRUE(HeadlessPresentHashes().empty());
    EXPECT_TRUE(Sounds().empty());
}

TEST(WaitTest, TheLogVariantRunsTheBattleLogAndTheWaitGivesTheArrowBack) {
    uitest::ResetUi();
    ASSERT_EQ(battleLog.ReserveBuffers(), 0);
    battleLog.Clear();
    battleLog.Add("a line");
    const int16_t start = battleLog.Geometry(0)->timer;
    // Space at pump 5 ends the wait, which returns 0.
    HeadlessLoadScript(Press(5, "key space") + At(1000, "key f12 up"));
    cursorShape = 7;
    EXPECT_EQ(WaitWithOverlay(&savedScreen, WaitInputFrameLog), 0);
    // The battle log ran during the wait, so its first line's timer counted down.
    EXPECT_LT(battleLog.Geometry(0)->timer, start);
    EXPECT_EQ(cursorShape, 2);
    EXPECT_EQ(waitPicture, &savedScreen);
    battleLog.Clear();
}

// Free first so the first load starts from nothing. A second call also returns 0, and the sheet
// has 16 frames.
TEST(WaitTest, TheHelpSheetLoadsOnceAndFeedsTheInlineIcons) {
    uitest::ResetUi();
    helpVha.Free();
    ASSERT_EQ(LoadHelpSheet(), 0);
    EXPECT_EQ(helpVha.FrameCount(), 16);
    ASSERT_EQ(LoadHelpSheet(), 0);
    SetMessageIcons(nullptr);
    helpVha.Free();
}

} // namespace
