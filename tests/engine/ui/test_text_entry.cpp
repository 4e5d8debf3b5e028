// The modal text entry and its drawing, scripted on the headless backend over the built data set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/clocks.h"
#include "engine/platform/scan_codes.h"
#include "engine/platform/text_input.h"
#include "engine/render/pf_font.h"
#include "engine/data/text_lines.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/ui/scene_behind.h"
#include "engine/ui/text_entry.h"
#include "modal_contract.h"
#include "ui_test_env.h"

namespace {

// The same character as typed UTF-8 text and as the CP932 bytes the entry stores; the CP932 form
// is two bytes.
const std::string kHiraganaA = "\xe3\x81\x82";
const std::string kHiraganaACp932 = "\x82\xa0";
// Six bytes, four single bytes and then the two-byte pair, so it is one byte past a limit of 5.
const std::string kPresetPair = "abcd" + kHiraganaACp932;

class TextEntryTest : public testing::Test {
  protected:
    void SetUp() override { Reset(); }
    // SetUp and each table row both call this, so every scripted entry starts windowed with text
    // input enabled.
    static void Reset() {
        uitest::ResetUi();
        fullScreen = 0;
        textInputEnabled = 1;
    }
    // Swaps the recorded slots out, so each call returns only the sounds played since the previous
    // call and leaves the record empty.
    static std::vector<int> PlayedSoundSlots() {
        std::vector<int> played;
        played.swap(uitest::Sounds());
        return played;
    }
    // fullScreen is put back because one row turns it on.
    void TearDown() override { fullScreen = 0; }
};

TEST_F(TextEntryTest, ScriptedEntriesEndWithTheirResultTextAndSound) {
    struct Case {
        const char* name;
        std::string script;
        int maxBytes;
        size_t bufferSize;
        const char* initial;
        int fullScreen;
        int result;
        std::string text;
        std::vector<int> sounds;
    };
    // Enter is pressed at frame 8 and released at frame 9, after any typing in the script.
    const std::string enter = "@8 key enter down\n@9 key enter up\n";
    // Results are 0 for confirmed, 1 for cancelled or confirmed empty, and -1 for a closed window.
    // A confirm plays slot 3, a cancel slot 5, and a close plays nothing. A pair that would cross
    // maxBytes is dropped whole: abcd plus two bytes is 6, past 5, while abc plus two bytes is
    // exactly 5. A buffer of 4 keeps 3 bytes and the terminator.
    const Case cases[] = {
        {"typed and confirmed", "@1 text abc\n" + enter, 20, 64, nullptr, 0, 0, "abc", {3}},
        {"confirmed empty", enter, 20, 64, nullptr, 0, 1, "", {3}},
        {"esc cancels", "@1 text abc\n@2 key esc down\n@3 key esc up\n", 20, 64, nullptr, 0, 1, "abc", {5}},
        {"preset text is kept", "@1 text by\n" + enter, 20, 64, "Bob", 0, 0, "Bobby", {3}},
        {"a typed pair past the limit",
         "@1 text abcd" + kHiraganaA + "\n" + enter,
         5,
         64,
         nullptr,
         0,
         0,
         "abcd",
         {3}},
        {"a preset pair past the limit", enter, 5, 64, kPresetPair.c_str(), 0, 0, "abcd", {3}},
        {"a pair within the limit",
         "@1 text abc" + kHiraganaA + "\n" + enter,
         5,
         64,
         nullptr,
         0,
         0,
         "abc" + kHiraganaACp932,
         {3}},
        {"the buffer cuts the limit", "@1 text abcdef\n" + enter, 100, 4, nullptr, 0, 0, "abc", {3}},
        {"focus lost in full screen cancels",
         "@1 text ab\n@3 focus lost\n@5 focus gained\n",
         20,
         64,
         nullptr,
         1,
         1,
         "ab",
         {5}},
        {"focus lost in a window goes on",
         "@1 text ab\n@3 focus lost\n@5 focus gained\n" + enter,
         20,
         64,
         nullptr,
         0,
         0,
         "ab",
         {3}},
        {"the window closing", "@1 text ab\n@3 close\n", 20, 64, nullptr, 0, -1, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        fullScreen = uint8_t(c.fullScreen);
        // A known period is set before the call, so the test can check that the entry restores it
        // on every way out.
        framePeriodUs = 12345;
        ASSERT_EQ(HeadlessLoadScript(c.script), 0);
        // The buffer is filled with # so that a missing terminator shows in the compared string.
        std::vector<char> buffer(c.bufferSize, '#');
        EXPECT_EQ(InputText(100, 116, buffer.data(), buffer.size(), c.maxBytes, c.initial, true, false),
                  c.result);
        // A cancel leaves the typed text in the buffer; only a closed window leaves it empty.
        EXPECT_EQ(std::string(buffer.data()), c.text);
        EXPECT_EQ(PlayedSoundSlots(), c.sounds);
        EXPECT_EQ(framePeriodUs, 12345) << "the frame period is given back";
        EXPECT_EQ(ActiveTextInput(), 0) << "the input is deleted on every way out";
        if (c.result >= 0) {
            EXPECT_EQ(inputState.heldInput & ~kInShift, 0u) << "the input is drained";
        }
    }
}

TEST_F(TextEntryTest, EntryIsPacedAndPollsTheInputEachFrame) {
    // Shift, held for ten frames, skips the wait on exactly those frames: the entry both paces its
    // presents and polls the input every frame.
    ASSERT_EQ(HeadlessLoadScript("@1 text a\n@5 key shift down\n@15 key shift up\n@20 key enter down\n"
                                 "@21 key enter up\n"),
              0);
    char buffer[32];
    const int64_t start = HeadlessClockUs();
    EXPECT_EQ(InputText(100, 116, buffer, 30, nullptr, true, false), 0);
    EXPECT_EQ(std::string(buffer), "a");
    const int64_t presents = int64_t(HeadlessPresentHashes().size());
    ASSERT_EQ(presents, 20); // frames 1 .. 19 and the entered text
    // Ten of the twenty frames are presented with Shift held and skip their wait; each of the
    // others waits one period for a rate of 30.
    const int64_t period = FramePeriodForRate(30), waits = presents - 10;
    const int64_t elapsed = HeadlessClockUs() - start;
    EXPECT_GE(elapsed, waits * period);
    // The upper bound allows under 1000 us of slack per wait, plus 1000 more overall.
    EXPECT_LT(elapsed, waits * (period + 1000) + 1000);
}

TEST_F(TextEntryTest, LimitIsHeldToTheEntryBuffer) {
    // 300 characters typed into an entry asked for 1000 bytes: the entry keeps 259.
    ASSERT_EQ(
        HeadlessLoadScript("@1 text " + std::string(300, 'x') + "\n@3 key enter down\n@4 key enter up\n"), 0);
    std::vector<char> buffer(2000, '#');
    EXPECT_EQ(InputText(0, 116, buffer.data(), buffer.size(), 1000, nullptr, true, false), 0);
    // kTextEntryMaxBytes caps the limit, even though both the buffer and the 1000 asked for are
    // larger.
    EXPECT_EQ(std::strlen(buffer.data()), size_t(kTextEntryMaxBytes));
}

// The frame is 9 pixels per byte plus 16 on each side, capped at 960. It is centred, shifted by
// dx, and then pushed back onto the screen. For dx 500 and n 50: the width is 482, centring puts
// it at 239, the shift moves it to 739, and its right edge at 1221 is past 960, so frameX becomes
// 478. In each case entryX is frameX + 16.
TEST(TextEntryLayout, FrameIsCentredAndKeptOnTheScreen) {
    struct Case {
        int dx, n;
        int frameX, frameW, entryX;
    } const cases[] = {
        {8, 23, 368, 239, 384},   // a name: 9 pixels a byte and 16 each side, centred
        {0, 259, 0, 960, 16},     // the longest entry: held to the screen's width
        {500, 50, 478, 482, 494}, // pushed right by its offset: held to the right edge
        {-600, 20, 0, 212, 16},   // pushed left: held to the left edge
        {0, 1000, 0, 960, 16},    // a limit past the buffer counts as the buffer's
    };
    for (const Case& c : cases) {
        const TextEntryLayout l = LayoutTextEntry(c.dx, c.n);
        EXPECT_EQ(l.frameX, c.frameX) << c.dx << " " << c.n;
        EXPECT_EQ(l.frameW, c.frameW) << c.dx << " " << c.n;
        EXPECT_EQ(l.entryX, c.entryX) << c.dx << " " << c.n;
        // The frame top is fixed at 112, 4 rows above the entry text at 116.
        EXPECT_EQ(l.frameY, 112);
        EXPECT_EQ(l.entryY, 116);
    }
}

// Drawing into a small view: the caret, the selection, the composition with its candidate list.
class TextEntryDrawing : public TextEntryTest {
  protected:
    static constexpr int kW = 320, kH = 160;
    std::vector<uint16_t> pixels_ = std::vector<uint16_t>(size_t(kW) * kH, 0);
    // A 320 by 160 view of 16-bit pixels with a row pitch of kW * 2 bytes.
    SurfaceView view_{pixels_.data(), 0, 0, kW, kH, kW * 2};
    int handle_ = 0;
    void SetUp() override {
        TextEntryTest::SetUp();
        // One text input, created and activated for the whole test and deleted in TearDown.
        handle_ = CreateTextInput(20, 1, 0, 0, 0, 0);
        ASSERT_EQ(ActivateTextInput(handle_), 0);
        blinkPhases = ComputeBlinkPhases(8); // a bright pulse
    }
    void TearDown() override {
        DeleteTextInput(handle_);
        TextEntryTest::TearDown();
    }
    uint16_t At(int x, int y) const { return pixels_[size_t(y) * kW + size_t(x)]; }
    void Clear() { std::fill(pixels_.begin(), pixels_.end(), 0); }
};

TEST_F(TextEntryDrawing, CaretSitsAfterTheShownTextAndASelectionIsTinted) {
    ASSERT_EQ(SetTextInputString(handle_, "ab(c"), 0);
    TextEntryDrawState state;
    // The text is drawn at 10,20, and the returned x is the column where the caret bar starts.
    const int caretX = DrawTextEntry(view_, 10, 20, handle_, true, false, state);
    CPfFont& font = pfFonts[0];
    // The ( is shown as _, so the caret sits after the width of ab_c.
    EXPECT_EQ(caretX, 10 + font.MeasurePrefix("ab_c", 4)) << "measured on the text as shown";
    EXPECT_NE(At(caretX, 37), 0) << "the caret bar, 18 high";
    // Row 38 is the first row below the 18-row bar, and caretX + 2 is past its width.
    EXPECT_EQ(At(caretX, 38), 0);
    EXPECT_EQ(At(caretX + 2, 37), 0);

    // "(" selected, then the same caret without the selection: they differ in its band only.
    DeliverTextInputKey(scan::Left, false);
    DeliverTextInputKey(scan::Left, true);
    int a = 0, b = 0;
    ASSERT_EQ(GetTextInputSelection(handle_, &a, &b), 0);
    ASSERT_EQ(a, 2);
    ASSERT_EQ(b, 3);
    Clear();
    DrawTextEntry(view_, 10, 20, handle_, true, false, state);
    const std::vector<uint16_t> selected = pixels_;
    DeliverTextInputKey(scan::Left, false); // collapses onto the same caret
    ASSERT_EQ(GetTextInputCaret(handle_), 2);
    Clear();
    DrawTextEntry(view_, 10, 20, handle_, true, false, state);
    // The band runs across from the width of ab to the width of ab_, and down over rows 20-37.
    const int left = 10 + font.MeasurePrefix("ab_c", 2), right = 10 + font.MeasurePrefix("ab_c", 3);
    ASSERT_GT(right, left);
    int inside = 0, outside = 0;
    // Counts the pixels that differ inside and outside the band; since only the tint differs
    // between the two drawings, every band pixel and nothing else must change.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (selected[size_t(y) * kW + size_t(x)] != At(x, y))
                ++(x >= left && x < right && y >= 20 && y < 38 ? inside : outside);
    EXPECT_EQ(inside, (right - left) * 18) << "every pixel of the band is tinted";
    EXPECT_EQ(outside, 0);
}

TEST_F(TextEntryDrawing, CompositionDrawsItsCaretClausesAndCandidatePage) {
    ASSERT_EQ(SetTextInputString(handle_, "ab"), 0);
    ImeComposition ime;
    ime.text = "kana";
    ime.caret = 2;
    // Two clauses, ka and na, with the second one selected.
    ime.clauses = {{0, 2}, {2, 2}};
    ime.selectedClause = 1;
    // Seven candidates with the last one selected, so the list shows its second page.
    ime.candidates = {"c0", "c1", "c2", "c3", "c4", "c5", "c6"};
    ime.selectedCandidate = 6;
    DeliverImeComposition(ime);
    TextEntryDrawState state;
    CPfFont& font = pfFonts[0];
    const int x = 10, y = 20;
    // The composition is drawn right after the committed ab.
    const int c = x + font.MeasurePrefix("ab", 2);
    const int caretX = DrawTextEntry(view_, x, y, handle_, true, false, state);
    // The caret follows the composition's caret, two bytes into kana.
    EXPECT_EQ(caretX, c + font.MeasurePrefix("kana", 2));
    EXPECT_EQ(At(caretX, y + 5), 0x7fdd) << "the composition's caret";
    // The second page holds two candidates, under the selected clause.
    const int clauseLeft = c + font.MeasurePrefix("kana", 2) + 1;
    // The box starts 3 columns left of the selected clause and 22 rows below the text, and it is
    // two rows of 20 plus 2 high. The second page holds 2 of the 7 candidates, so a page holds 5.
    const int boxX = clauseLeft - 3, boxY = y + 22, boxH = 20 * 2 + 2;
    EXPECT_EQ(At(boxX, boxY), 0x5a66);
    EXPECT_EQ(At(boxX, boxY + boxH - 1), 0x5a66);
    EXPECT_NE(At(boxX, boxY + boxH + 20), 0x5a66) << "no third row";
    // Only bits 10-14 of the pixel are compared.
    EXPECT_EQ(At(clauseLeft - 1, y + 24 + 20 - 1) & 0x7c00, 0x7c00 & 0x7fc3) << "the selected row's outline";
    EXPECT_EQ(state.lastCandidate, 6);
    // Slot 2 plays when the selected candidate differs from the remembered one, here 6 against the
    // starting 0.
    EXPECT_EQ(PlayedSoundSlots(), std::vector<int>{2});
    DrawTextEntry(view_, x, y, handle_, true, false, state);
    EXPECT_TRUE(PlayedSoundSlots().empty()) << "the same candidate plays nothing";
    // Once the composition ends the caret blinks again and the remembered candidate is reset.
    DeliverTextInputCommit("");
    // Committing an empty string ends the composition, and the next draw sets lastCandidate back
    // to 0.
    DrawTextEntry(view_, x, y, handle_, true, false, state);
    EXPECT_EQ(state.lastCandidate, 0);
}

TEST_F(TextEntryDrawing, ModeNameIsShownUnlessSingleByteOnly) {
    DeliverImeModeName("KANA");
    TextEntryDrawState state;
    // Counts the non-zero screen pixels in x 860-959 and y 515-539, where the mode name is drawn.
    auto inkNearCorner = [] {
        int ink = 0;
        for (int y = 515; y < 540; ++y)
            for (int x = 860; x < 960; ++x)
                ink += screenPixels[y * kScreenWidth + x] != 0;
        return ink;
    };
    ClearScreen();
    // With the last argument true, for single-byte only entry, no mode name is drawn.
    DrawTextEntry(screenView, 10, 20, handle_, true, true, state);
    EXPECT_EQ(inkNearCorner(), 0);
    DrawTextEntry(screenView, 10, 20, handle_, true, false, state);
    EXPECT_GT(inkNearCorner(), 0);
    // Clears the mode name so that later tests start without one.
    DeliverImeModeName("");
}

} // namespace

// The name dialog under the modal contract: results, the name kept, the saves made.
namespace {

// The destination the dialog writes the name into; each row's checks read it back.
char dialogName[32];
int saves = 0;
bool savingBitSeen = false;
int saveResult = 0;

// Stands in for the game's save through textEntrySaveHook. It counts calls, notes whether
// sessionFlags bit 3 was set during the save, and returns saveResult; the failed-save row sets
// that to 1.
int RecordSave() {
    ++saves;
    savingBitSeen = (sessionFlags & (1u << 3)) != 0;
    return saveResult;
}

// Puts the start name into a zeroed buffer and resets the save counting, the hook and the input
// settings; the English language file must load.
void ResetDialog(const char* name) {
    std::memset(dialogName, 0, sizeof dialogName);
    std::strcpy(dialogName, name);
    saves = 0;
    savingBitSeen = false;
    saveResult = 0;
    textEntrySaveHook = RecordSave;
    fullScreen = 0;
    textInputEnabled = 1;
    ASSERT_EQ(LoadLanguage("DATA3\\lang_eng.lang"), 0);
}

int Count(const std::vector<int>& v, int x) {
    return int(std::count(v.begin(), v.end(), x));
}

// Two Enter presses: the first, at frame 3, confirms the entry, and the second, at frame 10,
// answers the confirmation.
const std::string kTypeAndConfirm =
    "@3 key enter down\n@4 key enter up\n@10 key enter down\n@11 key enter up\n";

TEST(TextEntryDialog, KeepsTheModalContract) {
    const std::vector<uitest::ModalRow> rows = {
        {"typed and confirmed", "@1 text abc\n" + kTypeAndConfirm, 0,
         [] {
             EXPECT_STREQ(dialogName, "abc");
             EXPECT_EQ(saves, 1);
             EXPECT_TRUE(savingBitSeen) << "sessionFlags bit 3 is set while the game saves";
             // The bit is cleared again once the dialog returns.
             EXPECT_EQ(sessionFlags & (1u << 3), 0u);
             const std::vector<int>& s = uitest::Sounds();
             // Each of these slots plays exactly once on this path; slot 22 plays each time the
             // dialog opens.
             for (int slot : {22, 3, 6, 0})
                 EXPECT_EQ(Count(s, slot), 1) << "sound " << slot;
         }},
        {"forbidden characters become _", "@1 text a(b\n" + kTypeAndConfirm, 0,
         [] { EXPECT_STREQ(dialogName, "a_b"); }},
        {"cancelled at the entry", "@1 text abc\n@3 key esc down\n@4 key esc up\n", 1,
         [] {
             // Cancelling leaves the name as it was, whatever was typed.
             EXPECT_STREQ(dialogName, "Old");
             EXPECT_EQ(saves, 0);
         }},
        {"confirmed empty",
         "@1 key backspace down\n@2 key backspace up\n@3 key backspace down\n"
         "@4 key backspace up\n@5 key backspace down\n@6 key backspace up\n"
         "@8 key enter down\n@9 key enter up\n",
         1, [] { EXPECT_STREQ(dialogName, "Old"); }},
        {"CANCEL at the confirmation asks again from the old name",
         "@1 text x\n@3 key enter down\n@4 key enter up\n@10 key esc down\n@11 key esc up\n"
         "@20 text y\n@22 key enter down\n@23 key enter up\n@30 key enter down\n@31 key enter up\n",
         0,
         [] {
             EXPECT_STREQ(dialogName, "Oldy") << "the second entry starts from the name as it was";
             EXPECT_EQ(Count(uitest::Sounds(), 22), 2) << "the dialog opened twice";
             // Only the second, confirmed pass saves.
             EXPECT_EQ(saves, 1);
         }},
        {"the window closing at the confirmation",
         "@1 text abc\n@3 key enter down\n@4 key enter up\n@9 close\n", -1,
         [] {
             // A close at the confirmation returns -1 with no save and no change to the name.
             EXPECT_STREQ(dialogName, "Old");
             EXPECT_EQ(saves, 0);
         }},
        {"a failed save still keeps the name", "@1 text abc\n" + kTypeAndConfirm, 0,
         [] {
             // The name is kept even though the save hook returned 1, and the result is still 0.
             EXPECT_STREQ(dialogName, "Oldabc");
             EXPECT_EQ(saves, 1);
         }},
    };
    // Counts calls to choose each row's setup: rows 0 and 1 start from an empty name, the rest
    // from Old, and row 6 makes the save fail.
    int row = 0;
    uitest::CheckModalContract(
        [&row] {
            const bool failSave = row == 6;
            const char* start = (row == 0 || row == 1) ? "" : "Old";
            ++row;
            ResetDialog(start);
            saveResult = failSave ? 1 : 0;
            return InputTextDialog(dialogName, sizeof dialogName, 8, 2, 23, false, true);
        },
        rows);
}

// Counts how often the dialog draws the scene behind it.
int scenesDrawn = 0;
void FakeScene(const SurfaceView& target, int refreshHud) {
    ++scenesDrawn;
    // The dialog asks for the scene without a HUD refresh.
    EXPECT_EQ(refreshHud, 0);
    FillRect(target, 0, 0, target.width, target.height, 0x7fff);
}

TEST(TextEntryDialog, FormWithoutTheSaveAndOverTheScene) {
    uitest::CheckModalContract(
        [] {
            ResetDialog("");
            scenesDrawn = 0;
            // The hook is installed for this call only and removed before returning, so no later
            // test draws the fake scene.
            drawSceneBehindHook = FakeScene;
            const int r = InputTextDialogNoSave(dialogName, sizeof dialogName, 8, -1, 23, true, false);
            drawSceneBehindHook = nullptr;
            return r;
        },
        {{"confirmed, not saved", "@1 text a b\n" + kTypeAndConfirm, 0, [] {
              EXPECT_STREQ(dialogName, "a_b") << "without spaces allowed a space becomes _";
              EXPECT_EQ(saves, 0);
              // Once dimmed and blurred behind the entry, once plain behind the confirmation.
              EXPECT_EQ(scenesDrawn, 2);
          }}});
}

TEST(TextEntryDialog, NameIsHeldToItsDestination) {
    uitest::CheckModalContract(
        [] {
            ResetDialog("");
            char small[5] = "";
            // The limit of 100 is larger than the 5-byte destination, so only 4 bytes and the
            // terminator are kept.
            const int r = InputTextDialog(small, sizeof small, 0, -1, 100, false, true);
            // Copied out so that the row's check, which reads dialogName, can see the result.
            std::strcpy(dialogName, small);
            return r;
        },
        {{"a limit past the destination", "@1 text abcdefgh\n" + kTypeAndConfirm, 0,
          [] { EXPECT_STREQ(dialogName, "abcd"); }}});
}

} // namespace
