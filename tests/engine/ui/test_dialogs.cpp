// Message and choice dialogs run on the headless backend under scripts (events at pump N are
// seen by the dialog's frame N - 1), through the modal-contract table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/pf_font.h"
#include "engine/ui/dialogs.h"
#include "modal_contract.h"
#include "script_lines.h"

namespace {

using uitest::CheckModalContract;
using uitest::ModalRow;
using uitest::Sounds;

using scriptlines::At;
using scriptlines::Key;
std::string Click(int pump, int x, int y) {
    return scriptlines::Click(pump, x, y, 1, 3);
}

constexpr const char* kQuestion = "Is this the question?";

struct ButtonCentres {
    int firstX, secondX, y;
};
ButtonCentres MessageButtons(int kind) {
    const MessageDialogLayout L = LayoutMessageDialogText(0, kQuestion);
    const int y = L.y + L.height - 58 + 20;
    if (kind == kDialogOk) return {L.x + (L.width - 140) / 2 + 70, -1, y};
    return {L.x + L.width / 2 - 160 + 70, L.x + L.width / 2 + 20 + 70, y};
}

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override { uitest::ResetUi(); }
};

TEST_F(DialogTest, MessageDialogAnswersByClickKeyAndWindow) {
    const ButtonCentres two = MessageButtons(kDialogOkCancel), one = MessageButtons(kDialogOk);
    auto run = [](int kind) {
        return [kind] { return MessageDialog(0, kQuestion, kind, kBackdropNone, 11, 12); };
    };
    CheckModalContract(
        run(kDialogOkCancel),
        {{"OK clicked", Click(3, two.firstX, two.y), 0, [] { EXPECT_EQ(Sounds(), std::vector<int>{11}); }},
         {"CANCEL clicked", Click(3, two.secondX, two.y), 1,
          [] { EXPECT_EQ(Sounds(), std::vector<int>{12}); }},
         {"right click answers CANCEL", At(4, "button right down") + At(6, "button right up"), 1},
         {"Enter answers OK", Key(4, "enter"), 0},
         {"Esc answers CANCEL", Key(4, "esc"), 1},
         {"the window closes", At(5, "close"), -1},
         {"the window closes while the answer is drained", Key(4, "esc") + At(6, "close"), -1}});
    CheckModalContract(run(kDialogYesNo),
                       {{"right click does nothing on YES/NO",
                         At(4, "button right down") + At(6, "button right up") + Key(12, "enter"), 0},
                        {"NO clicked", Click(3, two.secondX, two.y), 1}});
    CheckModalContract(run(kDialogOk), {{"OK clicked", Click(3, one.firstX, one.y), 0},
                                        {"Esc on a one-button dialog", Key(4, "esc"), 1,
                                         [] { EXPECT_EQ(Sounds(), std::vector<int>{11}); }}});
}

TEST_F(DialogTest, AClickHeldWhenTheDialogOpensIsIgnored) {
    const ButtonCentres two = MessageButtons(kDialogOkCancel);
    auto run = [] { return MessageDialog(0, kQuestion, kDialogOkCancel, kBackdropNone, 11, 12); };
    // Held over OK from before the dialog opened; released over OK on frame 6.
    auto held = [two] {
        Apply("mouse " + std::to_string(two.firstX) + " " + std::to_string(two.y) + "\nbutton left down");
        PollInput(inputState);
    };
    CheckModalContract(run, {{"the release is not a click", At(7, "button left up") + Key(20, "esc"), 1}},
                       held);
}

TEST_F(DialogTest, DimmedAndBlurredBackdropsKeepTheContract) {
    for (int backdrop : {kBackdropDim, kBackdropBlur, kBackdropDimBlur}) {
        SCOPED_TRACE(backdrop);
        CheckModalContract(
            [backdrop] { return MessageDialog(-40, kQuestion, kDialogOkCancel, backdrop, 1, 2); },
            {{"Enter", Key(8, "enter"), 0}, {"closing while dimming", At(1, "close"), -1}});
    }
}

TEST_F(DialogTest, MessageDialogLayoutFitsLongTextInsideTheScreen) {
    struct Case {
        int dy, widest, lines;
        MessageDialogLayout expected; // x, y, width, height, wrap width
    };
    const Case cases[] = {
        {0, 0, 0, {250, 200, 460, 140, 416}},     // no text
        {0, 300, 2, {250, 200, 460, 140, 416}},   // the smallest box
        {0, 901, 3, {8, 197, 944, 146, 900}},     // wider than 900: 944 wide, left edge 8
        {0, 600, 25, {158, 8, 644, 524, 600}},    // as tall as it may be
        {300, 500, 4, {208, 364, 544, 168, 500}}, // moved up to end at row 532
        {-400, 500, 4, {208, 0, 544, 168, 500}},  // never above row 0
    };
    for (const Case& c : cases) {
        const MessageDialogLayout L = LayoutMessageDialog(c.dy, c.widest, c.lines);
        EXPECT_EQ(L.x, c.expected.x) << c.widest << " " << c.lines;
        EXPECT_EQ(L.y, c.expected.y) << c.widest << " " << c.lines;
        EXPECT_EQ(L.width, c.expected.width) << c.widest << " " << c.lines;
        EXPECT_EQ(L.height, c.expected.height) << c.widest << " " << c.lines;
        EXPECT_EQ(L.wrapWidth, c.expected.wrapWidth) << c.widest << " " << c.lines;
        EXPECT_LE(L.x + L.width, 952);
    }
}

TEST_F(DialogTest, ALineTooWideForTheBoxWrapsAndTheBoxGrowsForIt) {
    std::string text;
    while (pfFonts[0].MeasureLine(text.c_str()) < 3000)
        text += "word ";
    const MessageDialogLayout L = LayoutMessageDialogText(0, text.c_str());
    EXPECT_EQ(L.width, 944);
    EXPECT_GE(L.height, 4 * 22 + 80) << "the wrapped lines count";
    // Every wrapped line ends inside the box's text area.
    const int below =
        pfFonts[0].DrawWrapped(SurfaceView{}, SurfaceView{}, 0, 0, L.wrapWidth + 1, text.c_str(), 22);
    EXPECT_EQ(L.height, below + 80);
}

// ---- ChoiceDialog ----

const char* const kTexts[] = {"First", "Second", "Third", "Fourth"};

ChoiceDialogArgs Args(int n) {
    ChoiceDialogArgs a;
    a.texts = kTexts;
    a.count = n;
    a.chooseSound = 20;
    a.cancelSound = 21;
    return a;
}

// Centre of entry k of an n-entry dialog at the default width.
int EntryX() {
    return (950 - 472) / 2 + 5 + 236;
}
int EntryY(int n, int k) {
    return (540 - 58 * n) / 2 + 58 * k + 29;
}

TEST_F(DialogTest, ChoiceDialogChoosesCancelsAndClosesByTheTable) {
    auto run = [](ChoiceDialogArgs a) { return [a] { return ChoiceDialog(a); }; };
    CheckModalContract(
        run(Args(3)),
        {{"entry 2 clicked", Click(3, EntryX(), EntryY(3, 2)), 3,
          [] { EXPECT_EQ(Sounds(), std::vector<int>{20}); }},
         {"Enter takes the initial entry", Key(4, "enter"), 1},
         {"Down then Enter", Key(4, "down") + Key(10, "enter"), 2},
         {"Esc cancels with the cancel sound", Key(4, "esc"), 0,
          [] { EXPECT_EQ(Sounds(), std::vector<int>{21}); }},
         {"right click cancels", At(4, "button right down") + At(6, "button right up"), 0},
         {"a click outside before frame 15 does nothing", Click(3, 20, 20) + At(30, "close"), -1},
         {"a click outside after frame 15 cancels on release", Click(20, 20, 20), 0},
         {"the window closes", At(6, "close"), -1}});

    ChoiceDialogArgs stay = Args(3);
    stay.cancelSound = -2;
    ChoiceDialogArgs silent = Args(3);
    silent.cancelSound = -1;
    ChoiceDialogArgs back = Args(2);
    back.cancelSound = -2;
    back.extraKind = 1;
    CheckModalContract(run(stay),
                       {{"cancel sound -2 beeps and stays", Key(4, "esc") + Key(12, "enter"), 1, [] {
                             EXPECT_EQ(Sounds(), (std::vector<int>{2, 20}));
                         }}});
    CheckModalContract(run(silent), {{"cancel sound -1 closes silently", Key(4, "esc"), 0,
                                      [] { EXPECT_TRUE(Sounds().empty()); }}});
    CheckModalContract(run(back), {{"the back button always cancels on Esc", Key(4, "esc"), 0,
                                    [] { EXPECT_EQ(Sounds(), std::vector<int>{5}); }},
                                   {"the back button counts as entry count + 1",
                                    Click(3, EntryX(), (540 - 58 * 2) / 2 + 58 * 2 + 16 + 29), 3}});
}

TEST_F(DialogTest, AnEnterHeldAcrossFramesNeverPicksAnEntryByItself) {
    ChoiceDialogArgs a = Args(3);
    a.initial = -1;
    // The first press only brings the cursor to entry 0; holding it picks nothing.
    CheckModalContract([a] { return ChoiceDialog(a); },
                       {{"held Enter", At(4, "key enter down") + At(20, "key enter up") + At(30, "close"), -1,
                         [] { EXPECT_EQ(Sounds(), std::vector<int>{2}); }},
                        {"a second press picks", Key(4, "enter") + Key(12, "enter"), 1}});
}

TEST_F(DialogTest, ChoiceDialogSkipsDisabledEntries) {
    ChoiceDialogArgs a = Args(3);
    a.disabledMask = 1; // entry 0
    CheckModalContract(
        [a] { return ChoiceDialog(a); },
        {{"the initial entry moves off a disabled one", Key(4, "enter"), 2},
         {"a disabled entry cannot be clicked", Click(3, EntryX(), EntryY(3, 0)) + At(20, "close"), -1}});
}

const char* const kManyTexts[kChoiceEntryMax] = {"a", "b", "c", "d", "e", "f", "g", "h",
                                                 "i", "j", "k", "l", "m", "n", "o", "p"};

// The largest dialog of each kind lies wholly on the screen (entries, the bars above and below
// them and the back button under them), and one entry more would not.
TEST_F(DialogTest, TheLargestChoiceDialogFitsTheScreen) {
    struct Case {
        int extraKind;
        int largest;
    };
    const Case cases[] = {{0, 9}, {1, 6}};
    ChoiceDialogState& st = choiceDialogState;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraKind ? "with the back button" : "entries alone");
        EXPECT_EQ(ChoiceEntriesShown(c.extraKind), c.largest);
        for (int n : {c.largest, c.largest + 1}) {
            LayoutChoiceDialog(SurfaceView{}, 0, 0, kManyTexts, n, 0, c.extraKind, nullptr, 0);
            bool onScreen = st.listBox.y - 4 >= 0 && st.listBox.y + st.listBox.h + 4 <= 540;
            for (int k = 0; k < n; ++k)
                onScreen = onScreen && st.entries[k].y >= 0 && st.entries[k].y + st.entries[k].height <= 540;
            if (c.extraKind) {
                ASSERT_NE(st.extra, nullptr);
                onScreen = onScreen && st.extra->y + st.extra->height <= 540;
            }
            EXPECT_EQ(onScreen, n == c.largest) << n << " entries";
        }
    }
}

// A count the dialog cannot show is the caller's mistake: a checked build stops on it, a release
// build says so on stderr and answers "cancelled" without showing anything.
TEST_F(DialogTest, ACountThatCannotFitIsAProgrammingError) {
    struct Case {
        int count;
        int extraKind;
    };
    const Case cases[] = {{10, 0}, {7, 1}, {kChoiceEntryMax + 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        uitest::ResetUi();
        ChoiceDialogArgs a = Args(3);
        a.texts = kManyTexts;
        a.count = c.count;
        a.extraKind = c.extraKind;
        const std::string message = "cannot show " + std::to_string(c.count) + " entries";
#ifdef NDEBUG
        testing::internal::CaptureStderr();
        EXPECT_EQ(ChoiceDialog(a), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find(message), std::string::npos);
        EXPECT_TRUE(HeadlessPresentHashes().empty()) << "nothing was shown";
#else
        const std::string style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_DEATH(ChoiceDialog(a), message);
        GTEST_FLAG_SET(death_test_style, style);
#endif
    }
}

TEST_F(DialogTest, AFrameCallbacksResultPassesThroughLessOne) {
    static int seenFrames = 0;
    ChoiceDialogArgs a = Args(2);
    a.frameCallback = [](int frame) {
        seenFrames = frame;
        return frame == 3 ? 7 : 0;
    };
    CheckModalContract([a] { return ChoiceDialog(a); }, {{"the callback ends the dialog", "", 6}});
    EXPECT_EQ(seenFrames, 3);
    a.frameCallback = [](int frame) { return frame == 2 ? -1 : 0; };
    CheckModalContract([a] { return ChoiceDialog(a); }, {{"a callback's -1 stays -1", "", -1}});
}

TEST_F(DialogTest, DialogsNeedTheSavedPicture) {
    CSurface keep = std::move(savedScreen);
    EXPECT_EQ(MessageDialog(0, kQuestion, kDialogOk, kBackdropNone, 1, 1), -1);
    EXPECT_EQ(ChoiceDialog(Args(2)), -1);
    savedScreen = std::move(keep);
}

} // namespace

namespace {

TEST_F(DialogTest, ChoiceLayoutPlacesEntriesTheExtraButtonAndDarkensDisabledOnes) {
    ChoiceDialogState& st = choiceDialogState;
    st.entryWidth = 472;
    for (int k = 0; k < kChoiceEntryMax; ++k)
        st.entries[k].state = k < 3 ? kButtonNormal : kButtonDisabled;
    const int X = (950 - 472) / 2, Y = (540 - 58 * 3) / 2;
    LayoutChoiceDialog(SurfaceView{}, 0, 0, kTexts, 3, 0b010, 1, nullptr, 0); // layout only
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(st.entries[k].x, X + 5);
        EXPECT_EQ(st.entries[k].y, Y + 58 * k + 2);
        EXPECT_EQ(st.entries[k].width, 472);
        EXPECT_EQ(st.entries[k].height, 54);
    }
    EXPECT_EQ(st.entries[1].state, kButtonDisabled);
    EXPECT_EQ(st.listBox.x, X);
    EXPECT_EQ(st.listBox.y, Y);
    EXPECT_EQ(st.listBox.w, 482);
    EXPECT_EQ(st.listBox.h, 174);
    ASSERT_EQ(st.extra, &st.entries[3]);
    EXPECT_EQ(st.extra->x, X + (472 - 230) / 2);
    EXPECT_EQ(st.extra->y, Y + 174 + 16);
    EXPECT_EQ(st.extra->state, kButtonNormal);

    uitest::TestPicture p(960, 540, 0);
    LayoutChoiceDialog(p.View(), 0, 0, kTexts, 3, 0b010, 0, nullptr, 0);
    const int px = X + 8, py = Y + 6; // inside entry 0's panel, clear of its outlines and text
    EXPECT_EQ(p.At(px, py), 0x18c6);
    const uint16_t dark = shadeTables[3][0x18c6];
    const uint16_t disabled = p.At(px, py + 58);
    EXPECT_TRUE(disabled == dark || disabled == shadeTables[6][dark]) << "entry 1 is darkened";
    EXPECT_EQ(p.At(X - 4, Y - 4), 0x3cbd) << "the bar across the top";
}

} // namespace
