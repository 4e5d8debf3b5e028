// Message and choice dialogs run on the headless backend under scripts (events at pump N are
// seen by the dialog's frame N - 1), through the modal-contract table.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/image_globals.h"
#include "engine/platform/headless.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/ui/dialogs.h"
#include "modal_contract.h"
#include "script_lines.h"

namespace {

using uitest::CheckModalContract;
using uitest::ModalRow;
using uitest::Sounds;

using scriptlines::At;
using scriptlines::Key;
// Every click in this file goes through here, so the two trailing arguments are the same for all
// of them.
std::string Click(int pump, int x, int y) {
    return scriptlines::Click(pump, x, y, 1, 3);
}

// One fixed text, so the layout that MessageButtons computes matches the dialog under test.
constexpr const char* kQuestion = "Is this the question?";

struct ButtonCentres {
    int firstX, secondX, y;
};
// The button row's top is 58 above the box's bottom, and its centre is 20 below that. Buttons are
// 140 wide. For the default box at x 250, width 460, the single button starts at 250 + 160 = 410.
// The pair start at 480 − 160 = 320 and 480 + 20 = 500. The centres add 70, and y is 200 + 140 −
// 58 + 20 = 302.
ButtonCentres MessageButtons(int kind) {
    const MessageDialogLayout L = LayoutMessageDialogText(0, kQuestion);
    const int y = L.y + L.height - 58 + 20;
    if (kind == kDialogOk) return {L.x + (L.width - 140) / 2 + 70, -1, y};
    return {L.x + L.width / 2 - 160 + 70, L.x + L.width / 2 + 20 + 70, y};
}

class DialogTest : public ::testing::Test {
  protected:
    // Each test starts from the state that ResetUi sets up.
    void SetUp() override { uitest::ResetUi(); }
};

// Each row gives a name, an input script, the dialog's expected answer and an optional check run
// afterwards. OK answers 0 and CANCEL answers 1. A closed window answers -1, even when it closes
// while an Esc answer is still being drained. A right click answers 1 on OK/CANCEL but does
// nothing on YES/NO. Esc on a one-button dialog still answers 1, playing the first sound, 11.
TEST_F(DialogTest, MessageDialogAnswersByClickKeyAndWindow) {
    const ButtonCentres two = MessageButtons(kDialogOkCancel), one = MessageButtons(kDialogOk);
    // Returns a function that opens the dialog of the given kind, so CheckModalContract can run it
    // once per row.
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
    // Backdrop dims and blurs happen on the dialog's first frames. A close at pump 1 must still
    // answer -1, and Enter at pump 8 must still answer 0.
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
    // By the table, width is widest + 44, at least 460 and at most 944: 901 gives 944 and 600
    // gives 644. Height is lines × 22 + 80, at least 140 and at most 524: 3 lines give 146, and 25
    // would give 630 but get 524. The box is centred on a 960 by 540 screen: (540 − 146) / 2 =
    // 197. A dy of 300 would put it at 486, so it is pulled up to end at 532 (y 364). A dy of −400
    // stops at y 0.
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
        // The right edge stays at least 8 pixels inside the 960-wide screen.
        EXPECT_LE(L.x + L.width, 952);
    }
}

TEST_F(DialogTest, ALineTooWideForTheBoxWrapsAndTheBoxGrowsForIt) {
    std::string text;
    // Grows the text until its single line measures at least 3000 pixels. That forces the widest
    // box and several wrapped lines.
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

// The message dialog's picture: the band across the screen blended toward (104, 120, 8) at 0.64,
// the box's two shadows three and four pixels down and right, its body darkened, the ornaments
// cut to the box's columns, one button centred or two either side of the middle with their
// labels and icons, and the text from 22 pixels in and 16 down.
TEST_F(DialogTest, MessageDialogDrawsItsBandBoxButtonsAndTextInPlace) {
    // A neutral fill. Every band, shadow and body colour below is derived from it, so each
    // expected pixel can be computed.
    constexpr uint16_t K = 0x4210;
    constexpr const char* kText = "Read me";
    struct Case {
        int kind;
        std::vector<int> buttonX;
        std::vector<const char*> labels;
    } cases[] = {
        {kDialogOk, {410}, {"OK"}},
        {kDialogOkCancel, {320, 500}, {"OK", "CANCEL"}},
        {kDialogYesNo, {320, 500}, {"YES", "NO"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        uitest::ResetUi();
        std::fill(std::begin(screenPixels), std::end(screenPixels), K);
        std::string error;
        // Esc at pump 4 ends the dialog with 1. The checks then read the picture left in
        // savedScreen.
        ASSERT_EQ(HeadlessLoadScript(Key(4, "esc"), &error), 0) << error;
        ASSERT_EQ(MessageDialog(0, kText, c.kind, kBackdropNone, 1, 2), 1);
        const MessageDialogLayout L = LayoutMessageDialogText(0, kText);
        const int x = L.x, y = L.y, w = L.width, h = L.height;
        ASSERT_EQ(x, 250);
        ASSERT_EQ(y, 200);
        ASSERT_EQ(w, 460);
        ASSERT_EQ(h, 140);
        const int stride = savedScreen.RowStride();
        auto at = [&](int px, int py) {
            return savedScreen.pixels[static_cast<ptrdiff_t>(py) * stride + px];
        };

        uitest::TestPicture one(1, 1, K);
        // Blending a one-pixel picture of K with the dialog's band colour gives the band colour.
        // The ASSERT_NE makes sure the band's edges can be told from K.
        BlendRectClipped(one.View(), one.View(), 0, 0, 1, 1, 104, 120, 8, 0.64f);
        const uint16_t band = one.At(0, 0);
        ASSERT_NE(band, K);
        const uint16_t* s2 = shadeTables[2];
        const uint16_t* s6 = shadeTables[6];
        // Each shadow layer applies shadeTables[6] and the body applies shadeTables[2]. Where both
        // shadows lie under the body, all three apply.
        const uint16_t body = s2[s6[s6[band]]];
        struct Pixel {
            int px, py;
            uint16_t want;
            const char* what;
        } pixels[] = {
            {5, y - 21, K, "above the band"},
            {5, y - 20, band, "the band's first row"},
            {5, y + h + 19, band, "the band's last row"},
            {5, y + h + 20, K, "below the band"},
            {x + 1, y + 60, s2[band], "the body's left edge, outside the shadows"},
            {x + 3, y + 60, s2[s6[band]], "the body over the first shadow"},
            {x + 10, y + 60, body, "the body over both shadows"},
            {x + w - 1, y + 60, body, "the body's right edge"},
            {x + w, y + 60, s6[s6[band]], "both shadows right of the box"},
            {x + w + 2, y + 60, s6[s6[band]], "the first shadow's last column"},
            {x + w + 3, y + 60, s6[band], "the second shadow alone"},
            {x + w + 4, y + 60, band, "right of the shadows"},
            {x + 60, y + h + 5, s6[s6[band]], "both shadows below the box"},
            {x + 60, y + h + 6, s6[band], "the second shadow's last row"},
            {x + 60, y + h + 7, band, "below the shadows"},
            {x - 2, y + 2, band, "no ornament left of the box"},
            {x + w + 1, y + 2, band, "no ornament right of the box"},
        };
        for (const Pixel& p : pixels)
            EXPECT_EQ(at(p.px, p.py), p.want) << p.what << " at " << p.px << "," << p.py;
        bool ornament = false;
        // Row y + 2 lies above both shadows, so without ornaments it would be s2[band] across the
        // whole box.
        for (int px = x; px < x + w; ++px)
            ornament = ornament || at(px, y + 2) != s2[band];
        EXPECT_TRUE(ornament) << "the ornaments along the top";

        // Each button as the buttons are drawn: filled, outlined twice, its label and its icon
        // (the first's drawn soft).
        const int by = y + h - 58;
        for (size_t i = 0; i < c.buttonX.size(); ++i) {
            SCOPED_TRACE(c.labels[i]);
            // A reference button drawn the way the dialog draws it: a 0x18c6 fill, two 0x35ad
            // outlines, the label at (50, 17) and an icon at (14, 4). The first button draws image
            // 1 soft and the others draw image 3. It must match the screen pixel for pixel.
            uitest::TestPicture ref(140, 40, 0x18c6);
            const SurfaceView r = ref.View();
            DrawFrameRectClipped(r, r, 0, 0, 140, 40, 0x35ad);
            DrawFrameRectClipped(r, r, 1, 1, 138, 38, 0x35ad);
            DrawAlphaText(r, r, 50, 17, c.labels[i], 4, 0, true);
            if (i == 0)
                sysImage.DrawSoft(r, r, 14, 4, 1);
            else
                sysImage.Draw(r, r, 14, 4, 3);
            int wrong = 0;
            for (int py = 0; py < 40; ++py)
                for (int px = 0; px < 140; ++px)
                    wrong += at(c.buttonX[i] + px, by + py) != ref.At(px, py);
            EXPECT_EQ(wrong, 0);
        }
        if (c.kind == kDialogOk) {
            // The spot 600, by + 20 lies where a second button would sit. On a one-button dialog
            // it is plain body.
            EXPECT_EQ(at(x + w / 2 + 20 + 100, by + 20), body) << "no second button";
        }

        // The text: its ink where the font puts it from (x + 22, y + 16).
        uitest::TestPicture text(w, h, body);
        pfFonts[0].DrawWrapped(text.View(), text.View(), 22, 16, L.wrapWidth + 1, kText, 22);
        auto inkBox = [&](auto pixel) {
            int x0 = w, y0 = h, x1 = -1, y1 = -1;
            for (int py = 8; py < by - y; ++py)
                for (int px = 4; px < w - 4; ++px)
                    if (pixel(px, py) != body) {
                        x0 = std::min(x0, px);
                        y0 = std::min(y0, py);
                        x1 = std::max(x1, px);
                        y1 = std::max(y1, py);
                    }
            return std::vector<int>{x0, y0, x1, y1};
        };
        const std::vector<int> want = inkBox([&](int px, int py) { return text.At(px, py); });
        ASSERT_GE(want[2], want[0]) << "the text has ink";
        EXPECT_EQ(inkBox([&](int px, int py) { return at(x + px, y + py); }), want);
    }
}

// ---- ChoiceDialog ----

const char* const kTexts[] = {"First", "Second", "Third", "Fourth"};

// Sounds 20 and 21 are distinct, so the checks can tell a choice from a cancel.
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
    // The list box's left edge is (950 − 472) / 2 = 239. Entries start 5 further in, and 236 is
    // half their width, giving x 480.
    return (950 - 472) / 2 + 5 + 236;
}
int EntryY(int n, int k) {
    // The list is centred vertically at 58 pixels per entry. For 3 entries the top is (540 − 174)
    // / 2 = 183, so entry 2's centre is 183 + 116 + 29 = 328.
    return (540 - 58 * n) / 2 + 58 * k + 29;
}

TEST_F(DialogTest, ChoiceDialogChoosesCancelsAndClosesByTheTable) {
    auto run = [](ChoiceDialogArgs a) { return [a] { return ChoiceDialog(a); }; };
    // A chosen entry answers its index plus 1, so clicking entry 2 answers 3. Enter on the initial
    // entry answers 1. A cancel answers 0. A click outside the list is ignored before frame 15 and
    // cancels on release after it.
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

    // The cancelSound value also selects behaviour. With −2, Esc beeps with sound 2 and the dialog
    // stays open. With −1, the dialog closes with no sound. With the back button (extraKind 1),
    // Esc plays 5 and cancels, even though the cancel sound is −2.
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
    // With initial −1 no entry starts selected. The first Enter only brings the cursor to entry 0,
    // with sound 2. Holding it picks nothing, so only a second press answers 1.
    a.initial = -1;
    // The first press only brings the cursor to entry 0; holding it picks nothing.
    CheckModalContract([a] { return ChoiceDialog(a); },
                       {{"held Enter", At(4, "key enter down") + At(20, "key enter up") + At(30, "close"), -1,
                         [] { EXPECT_EQ(Sounds(), std::vector<int>{2}); }},
                        {"a second press picks", Key(4, "enter") + Key(12, "enter"), 1}});
}

TEST_F(DialogTest, ChoiceDialogSkipsDisabledEntries) {
    ChoiceDialogArgs a = Args(3);
    // With entry 0 masked off, the initial cursor moves to entry 1, so Enter answers 2.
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
        // At most 9 entries fit alone and 6 with the back button. Layout with an empty view only
        // sets positions. The check counts the 4-pixel bars above and below the list box.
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
    // 10 entries alone and 7 with the back button are each one over their largest, and the last
    // case is one over kChoiceEntryMax.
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
        // The threadsafe style runs the death test in a freshly started child. The previous style
        // is put back afterwards.
        const std::string style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_DEATH(ChoiceDialog(a), message);
        GTEST_FLAG_SET(death_test_style, style);
#endif
    }
}

TEST_F(DialogTest, AFrameCallbacksResultPassesThroughLessOne) {
    // Static, so the captureless callbacks can record into it.
    static int seenFrames = 0;
    ChoiceDialogArgs a = Args(2);
    // Returning 7 on frame 3 ends the dialog with 6. That seenFrames stays 3 shows no frame ran
    // after it.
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
    // With the saved picture moved out, both dialogs answer −1. It is moved back so later tests
    // have it.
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
    // Entries from 3 on start disabled. This shows that layout with extraKind 1 makes entries[3]
    // the back button and enables it.
    for (int k = 0; k < kChoiceEntryMax; ++k)
        st.entries[k].state = k < 3 ? kButtonNormal : kButtonDisabled;
    const int X = (950 - 472) / 2, Y = (540 - 58 * 3) / 2;
    // 0b010 disables entry 1 only. An empty view lays out without drawing. X is 239 and Y is 183,
    // and entries sit 5 in and 2 down within their 58-pixel rows, 54 high. The list box is 10
    // wider than the entries. The back button, inset (472 − 230) / 2, sits 16 below the list box.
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
    // Drawn for real this time, without the back button.
    LayoutChoiceDialog(p.View(), 0, 0, kTexts, 3, 0b010, 0, nullptr, 0);
    const int px = X + 8, py = Y + 6; // inside entry 0's panel, clear of its outlines and text
    EXPECT_EQ(p.At(px, py), 0x18c6);
    const uint16_t dark = shadeTables[3][0x18c6];
    const uint16_t disabled = p.At(px, py + 58);
    // The disabled entry's panel is darkened by shadeTables[3], possibly followed by
    // shadeTables[6]. The test accepts either.
    EXPECT_TRUE(disabled == dark || disabled == shadeTables[6][dark]) << "entry 1 is darkened";
    EXPECT_EQ(p.At(X - 4, Y - 4), 0x3cbd) << "the bar across the top";
}

} // namespace
