// The text-input handles, their line editor and the input method's composition, fed through the
// headless backend's script as the SDL backend feeds them from its events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/headless.h"
#include "engine/platform/platform.h"
#include "engine/platform/scan_codes.h"
#include "engine/platform/text_input.h"
#include "engine/platform/text_line_editor.h"

namespace {

// "a" in hiragana, as UTF-8 and as CP932; a character CP932 cannot hold.
const std::string kHiraganaA = "\xe3\x81\x82";
// The expected texts compare against these CP932 bytes, since the editor stores CP932 while it
// takes UTF-8 in.
const std::string kHiraganaACp932 = "\x82\xa0";
const std::string kEmoji = "\xf0\x9f\x98\x80";

// Only maxBytes is set. The cases show that the defaults let Esc cancel and accept two-byte pairs
// and letters.
TextInputRules Rules(int maxBytes) {
    TextInputRules r;
    r.maxBytes = maxBytes;
    return r;
}

// One step of an editing session: committed text, or a key (with or without Shift).
struct Step {
    std::string text;
    int key = 0;
    bool shift = false;
};
// T builds a text step and K a key step. A key of 0 marks a text step, because the loop below
// branches on s.key.
Step T(const std::string& s) {
    return Step{s, 0, false};
}
Step K(int key, bool shift = false) {
    return Step{"", key, shift};
}

// Text, caret and selection are in CP932 bytes. State reads 0 while editing, 1 after Enter or
// numpad Enter, and 2 after Esc when cancelling is allowed. Once confirmed, later input changes
// nothing. A character past the limit ends the insert, so with limit 5 "abcd" keeps neither the
// pair nor the "e" after it. A character CP932 cannot hold, or a control character, is skipped and
// the insert carries on.
TEST(TextLineEditor, EditingSessionsEndInTheExpectedTextCaretAndSelection) {
    struct Case {
        const char* name;
        TextInputRules rules;
        std::vector<Step> steps;
        std::string text; // CP932
        int caret;
        int selStart, selEnd; // -1 -1: none
        int state;
    };
    TextInputRules singleByte = Rules(20);
    singleByte.singleByteOnly = true;
    TextInputRules digits = Rules(20);
    digits.digitsOnly = true;
    TextInputRules noCancel = Rules(20);
    noCancel.cancelAllowed = false;
    const Case cases[] = {
        {"typed and confirmed", Rules(20), {T("ab"), T("c"), K(scan::Enter)}, "abc", 3, -1, -1, 1},
        {"numpad enter confirms", Rules(20), {T("x"), K(scan::NumpadEnter)}, "x", 1, -1, -1, 1},
        {"esc cancels", Rules(20), {T("ab"), K(scan::Esc)}, "ab", 2, -1, -1, 2},
        {"esc ignored without cancel", noCancel, {T("ab"), K(scan::Esc)}, "ab", 2, -1, -1, 0},
        {"nothing changes after the end",
         Rules(20),
         {T("a"), K(scan::Enter), T("b"), K(scan::Backspace)},
         "a",
         1,
         -1,
         -1,
         1},
        {"a pair fits to the last byte",
         Rules(5),
         {T("abc" + kHiraganaA)},
         "abc" + kHiraganaACp932,
         5,
         -1,
         -1,
         0},
        {"a pair past the limit is refused whole",
         Rules(5),
         {T("abcd" + kHiraganaA + "e")},
         "abcd",
         4,
         -1,
         -1,
         0},
        {"characters cp932 cannot hold are refused", Rules(20), {T("a" + kEmoji + "b")}, "ab", 2, -1, -1, 0},
        {"controls are refused on one line", Rules(20), {T("a\tb\nc\rd")}, "abcd", 4, -1, -1, 0},
        {"single-byte only refuses pairs", singleByte, {T("a" + kHiraganaA + "b")}, "ab", 2, -1, -1, 0},
        {"digits only", digits, {T("a1b2")}, "12", 2, -1, -1, 0},
        {"backspace takes a whole pair",
         Rules(20),
         {T("a" + kHiraganaA), K(scan::Backspace)},
         "a",
         1,
         -1,
         -1,
         0},
        {"backspace at the start does nothing",
         Rules(20),
         {T("ab"), K(scan::Home), K(scan::Backspace)},
         "ab",
         0,
         -1,
         -1,
         0},
        {"delete after the caret",
         Rules(20),
         {T(kHiraganaA + "b"), K(scan::Home), K(scan::Delete)},
         "b",
         0,
         -1,
         -1,
         0},
        {"left steps over a pair",
         Rules(20),
         {T("a" + kHiraganaA), K(scan::Left), T("x")},
         "ax" + kHiraganaACp932,
         2,
         -1,
         -1,
         0},
        {"home and end",
         Rules(20),
         {T("bc"), K(scan::Home), T("a"), K(scan::End), T("d")},
         "abcd",
         4,
         -1,
         -1,
         0},
        {"shift extends a selection",
         Rules(20),
         {T("abcd"), K(scan::Left, true), K(scan::Left, true)},
         "abcd",
         2,
         2,
         4,
         0},
        {"typing replaces the selection",
         Rules(20),
         {T("abcd"), K(scan::Home, true), T("x")},
         "x",
         1,
         -1,
         -1,
         0},
        {"backspace deletes the selection",
         Rules(20),
         {T("abcd"), K(scan::Left), K(scan::Home, true), K(scan::Backspace)},
         "d",
         0,
         -1,
         -1,
         0},
        {"left collapses a selection to its start",
         Rules(20),
         {T("abcd"), K(scan::Home), K(scan::End, true), K(scan::Left)},
         "abcd",
         0,
         -1,
         -1,
         0},
        {"a refused character keeps the selection",
         Rules(20),
         {T("ab"), K(scan::Home, true), T(kEmoji)},
         "ab",
         0,
         0,
         2,
         0},
    };
    // Each case runs on a fresh editor, so no text or state carries over between cases.
    for (const Case& c : cases) {
        CTextLineEditor e(c.rules);
        for (const Step& s : c.steps) {
            if (s.key)
                e.KeyDown(s.key, s.shift);
            else
                e.InsertUtf8(s.text);
        }
        EXPECT_EQ(e.Text(), c.text) << c.name;
        EXPECT_EQ(e.Caret(), c.caret) << c.name;
        int a = 0, b = 0;
        // Selection returns false when nothing is selected; the test writes that as -1, -1.
        bool selected = e.Selection(&a, &b);
        EXPECT_EQ(selected ? a : -1, c.selStart) << c.name;
        EXPECT_EQ(selected ? b : -1, c.selEnd) << c.name;
        EXPECT_EQ(e.State(), c.state) << c.name;
    }
}

// With limit 5, the pair after "abcd" would end at byte 6, so it is dropped whole. A tab and a
// lead byte with no trail byte are dropped too. A requested limit of 1<<30 is lowered to 4096.
TEST(TextLineEditor, PresetTextIsCutOnACharacterBoundaryAndFiltered) {
    CTextLineEditor e(Rules(5));
    e.SetText("abcd" + kHiraganaACp932);
    EXPECT_EQ(e.Text(), "abcd") << "the pair whose second byte lies past the limit goes whole";
    EXPECT_EQ(e.Caret(), 4);
    e.SetText("a\tb\x82"); // a tab and a lead byte cut by the end
    EXPECT_EQ(e.Text(), "ab");
    e.SetText("a\x10?b\xfd\x40"); // pairs CP932 has no such character for
    EXPECT_EQ(e.Text(), "ab");
    TextInputRules single = Rules(10);
    single.singleByteOnly = true;
    CTextLineEditor s(single);
    s.SetText(kHiraganaACp932 + "z");
    EXPECT_EQ(s.Text(), "z");
    CTextLineEditor huge(Rules(1 << 30));
    EXPECT_EQ(huge.Rules().maxBytes, 4096);
}

class TextInputHandles : public testing::Test {
  protected:
    // Registered as the screen image before InitKit; every element starts at zero.
    uint16_t image_[kPresentWidth * kPresentHeight]{};
    void SetUp() override {
        HeadlessReset();
        RegisterScreenImage(image_);
        ASSERT_EQ(InitKit(), 0);
    }
    // ResetTextInputs clears handles left by a test, so each test starts with none.
    void TearDown() override { ResetTextInputs(); }
    static std::string Text(int handle) {
        char buf[300];
        return GetTextInputString(handle, buf, sizeof buf) < 0 ? "<none>" : std::string(buf);
    }
};

TEST_F(TextInputHandles, OnlyTheActiveInputTakesTheScriptsTyping) {
    // Handles are positive and distinct. Typing before any input is active goes to neither.
    const int a = CreateTextInput(10, 1, 0, 0, 0, 0);
    const int b = CreateTextInput(10, 1, 0, 0, 0, 0);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_NE(a, b);
    ASSERT_EQ(HeadlessApply("text lost"), 0); // nothing active yet
    ASSERT_EQ(ActivateTextInput(a), 0);
    // The text verb keeps the inner space, and backspace removes the "c", leaving "ab " with the
    // caret at 3.
    ASSERT_EQ(HeadlessApply("text ab c"), 0);
    ASSERT_EQ(HeadlessApply("key backspace down"), 0);
    ASSERT_EQ(HeadlessApply("key backspace up"), 0);
    EXPECT_EQ(Text(a), "ab ");
    EXPECT_EQ(Text(b), "");
    EXPECT_EQ(GetTextInputCaret(a), 3);
    // Shift held selects.
    ASSERT_EQ(HeadlessApply("key shift down"), 0);
    ASSERT_EQ(HeadlessApply("key home down"), 0);
    ASSERT_EQ(HeadlessApply("key shift up"), 0);
    int s = 0, e = 0;
    ASSERT_EQ(GetTextInputSelection(a, &s, &e), 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 3);
    // Enter confirms only the active input, a; b stays editing.
    ASSERT_EQ(HeadlessApply("key enter down"), 0);
    EXPECT_EQ(GetTextInputState(a), kTextInputConfirmed);
    EXPECT_EQ(GetTextInputState(b), kTextInputEditing);
    EXPECT_EQ(DeleteTextInput(a), 0);
    // Once deleted, the handle fails every call with -1, including a second delete.
    EXPECT_EQ(DeleteTextInput(a), -1);
    for (int r : {GetTextInputState(a), GetTextInputCaret(a), GetTextInputSelection(a, &s, &e),
                  SetTextInputString(a, "x"), ActivateTextInput(a)})
        EXPECT_EQ(r, -1);
    EXPECT_EQ(DeleteTextInput(b), 0);
}

TEST_F(TextInputHandles, CompositionShowsAsOneClauseAndHoldsTheEditingKeys) {
    const int h = CreateTextInput(20, 1, 0, 0, 0, 0);
    ImeComposition c;
    // Nothing is composed for an input that is not active.
    ASSERT_EQ(HeadlessApply("compose 1 " + kHiraganaA + "k"), 0);
    EXPECT_EQ(GetImeComposition(&c), 0);
    ASSERT_EQ(ActivateTextInput(h), 0);
    ASSERT_EQ(HeadlessApply("text x"), 0);
    ASSERT_EQ(HeadlessApply("compose 1 " + kHiraganaA + "k"), 0);
    ASSERT_EQ(GetImeComposition(&c), 1);
    EXPECT_EQ(c.text, kHiraganaACp932 + "k");
    // The composition caret counts characters. Caret 1 stands after the hiragana, which is two
    // CP932 bytes, so it reads 2. The single clause spans the whole 3-byte text.
    EXPECT_EQ(c.caret, 2) << "one character in, as CP932 bytes";
    ASSERT_EQ(c.clauses.size(), 1u);
    EXPECT_EQ(c.clauses[0].start, 0);
    EXPECT_EQ(c.clauses[0].length, 3);
    EXPECT_TRUE(c.candidates.empty());
    // While composing, the input method owns the keys.
    ASSERT_EQ(HeadlessApply("key backspace down"), 0);
    ASSERT_EQ(HeadlessApply("key enter down"), 0);
    EXPECT_EQ(Text(h), "x");
    EXPECT_EQ(GetTextInputState(h), kTextInputEditing);
    // Committing ends the composition.
    ASSERT_EQ(HeadlessApply("text " + kHiraganaA), 0);
    EXPECT_EQ(GetImeComposition(&c), 0);
    EXPECT_TRUE(c.text.empty());
    EXPECT_EQ(Text(h), "x" + kHiraganaACp932);
    // "compose 0 zz" starts a new composition, and a bare "compose" with no words ends it.
    ASSERT_EQ(HeadlessApply("compose 0 zz"), 0);
    ASSERT_EQ(HeadlessApply("compose"), 0);
    EXPECT_EQ(GetImeComposition(&c), 0);
    char name[16] = "junk";
    // The mode name is written as an empty string, overwriting "junk".
    EXPECT_EQ(GetImeModeName(name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    DeleteTextInput(h);
}

TEST_F(TextInputHandles, FullCompositionRecordsAreKeptInsideTheirText) {
    const int h = CreateTextInput(20, 1, 0, 0, 0, 0);
    ASSERT_EQ(ActivateTextInput(h), 0);
    ImeComposition in;
    in.text = "abcd";
    in.caret = 99;
    in.clauses = {{0, 2}, {2, 50}, {70, 3}};
    in.selectedClause = 5;
    in.candidates = {"x", "y"};
    in.selectedCandidate = 7;
    // Out-of-range fields are clamped to the 4-byte text. Caret 99 becomes 4. Clause {2,50} is cut
    // to length 2 and {70,3} becomes start 4 with length 0. Selected clause 5 becomes -1, and
    // candidate 7 becomes 1, the last of the two.
    DeliverImeComposition(in);
    ImeComposition c;
    ASSERT_EQ(GetImeComposition(&c), 1);
    EXPECT_EQ(c.caret, 4);
    EXPECT_EQ(c.clauses[1].length, 2);
    EXPECT_EQ(c.clauses[2].start, 4);
    EXPECT_EQ(c.clauses[2].length, 0);
    EXPECT_EQ(c.selectedClause, -1);
    EXPECT_EQ(c.selectedCandidate, 1);
    // Deleting the active input ends the composition.
    DeleteTextInput(h);
    EXPECT_EQ(GetImeComposition(&c), 0);
}

TEST_F(TextInputHandles, StringsAreCutOnACharacterBoundary) {
    const int h = CreateTextInput(20, 1, 0, 0, 0, 0);
    // The string is taken as CP932: "a", one two-byte pair, "b".
    ASSERT_EQ(SetTextInputString(h, ("a" + kHiraganaACp932 + "b").c_str()), 0);
    char small[3];
    // Three bytes hold "a" plus the terminator but not the pair, which would need four. The pair
    // is dropped whole and the result is the byte count, 1.
    EXPECT_EQ(GetTextInputString(h, small, sizeof small), 1);
    EXPECT_STREQ(small, "a");
    char fits[4];
    EXPECT_EQ(GetTextInputString(h, fits, sizeof fits), 3);
    EXPECT_EQ(std::string(fits), "a" + kHiraganaACp932);
    // A zero size or a null buffer fails with -1.
    EXPECT_EQ(GetTextInputString(h, fits, 0), -1);
    EXPECT_EQ(GetTextInputString(h, nullptr, 4), -1);
    DeleteTextInput(h);
}

TEST_F(TextInputHandles, ScriptFocusAndCompositionLinesParse) {
    EXPECT_TRUE(PlatformWindowActive());
    // Events run in pump order. The first PumpMessages applies only the pump-1 focus loss, and the
    // second applies both pump-2 lines.
    ASSERT_EQ(HeadlessLoadScript("@1 focus lost\n@2 focus gained\n@2 compose 2 a # b\n"), 0);
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_FALSE(PlatformWindowActive());
    ASSERT_EQ(PumpMessages(), 0);
    EXPECT_TRUE(PlatformWindowActive());
    std::string error;
    // The rejected lines are: focus with no state, an unknown state, compose with a caret but no
    // text, and a caret that is not a number or is negative.
    for (const char* bad : {"focus", "focus away", "compose 1", "compose x abc", "compose -1 abc"})
        EXPECT_EQ(HeadlessApply(bad, &error), -1) << bad;
}

} // namespace

// The SDL backend's half on SDL's dummy video driver: its text, editing, key and focus events
// reach the active input.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/platform/backend.h"

namespace {

// Each test gets an 8-byte input that is already active, with SDL text input switched on. TearDown
// resets the inputs before turning text input off and ending the backend.
class SdlTextInput : public testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        backend_ = MakeSdlBackend();
        if (backend_->Init(true, "test") != 0) GTEST_SKIP() << "SDL dummy video is not available";
        handle_ = CreateTextInput(8, 1, 0, 0, 0, 0);
        ASSERT_EQ(ActivateTextInput(handle_), 0);
        backend_->TextInput(true);
    }
    void TearDown() override {
        ResetTextInputs();
        if (backend_) {
            backend_->TextInput(false);
            backend_->End();
        }
    }
    static void Push(const SDL_Event& e) {
        SDL_Event copy = e;
        ASSERT_EQ(SDL_PushEvent(&copy), 1);
    }
    // The event is zeroed first and strncpy copies at most size-1 bytes, so the text is always
    // terminated. start is used only for editing events, as the composition caret.
    static void PushText(Uint32 type, const std::string& utf8, int start = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_TEXTINPUT) {
            std::strncpy(e.text.text, utf8.c_str(), sizeof e.text.text - 1);
        } else {
            std::strncpy(e.edit.text, utf8.c_str(), sizeof e.edit.text - 1);
            e.edit.start = start;
        }
        Push(e);
    }
    static void PushKey(SDL_Scancode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = code;
        Push(e);
    }
    std::string Text() const {
        char buf[64];
        GetTextInputString(handle_, buf, sizeof buf);
        return buf;
    }
    PlatformBackend* backend_ = nullptr;
    int handle_ = 0;
};

TEST_F(SdlTextInput, EventsEditTheActiveInput) {
    // Events queued before one Pump are applied in the order they were pushed.
    PushText(SDL_TEXTINPUT, "abc");
    PushKey(SDL_SCANCODE_BACKSPACE);
    PushText(SDL_TEXTINPUT, kHiraganaA + kHiraganaA + kHiraganaA + "z"); // six bytes are left
    ASSERT_EQ(backend_->Pump(), 0);
    // "abc" minus the backspace leaves 2 bytes, and the three pairs fill the 8-byte limit exactly.
    // The "z" is refused.
    EXPECT_EQ(Text(), "ab" + kHiraganaACp932 + kHiraganaACp932 + kHiraganaACp932);

    // Editing start 1 puts the caret after the hiragana, 2 CP932 bytes in, and the composition is
    // one clause.
    PushText(SDL_TEXTEDITING, kHiraganaA + "k", 1);
    ASSERT_EQ(backend_->Pump(), 0);
    ImeComposition c;
    ASSERT_EQ(GetImeComposition(&c), 1);
    EXPECT_EQ(c.caret, 2);
    EXPECT_EQ(c.clauses.size(), 1u);
    // An empty editing text ends the composition.
    PushText(SDL_TEXTEDITING, "");
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_EQ(GetImeComposition(&c), 0);

    // Return reaches the input as a confirm only because the composition has ended.
    PushKey(SDL_SCANCODE_RETURN);
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_EQ(GetTextInputState(handle_), kTextInputConfirmed);
}

TEST_F(SdlTextInput, FocusEventsAreReported) {
    EXPECT_TRUE(backend_->WindowActive());
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_FALSE(backend_->WindowActive());
    // Focus comes back before the next Pump, so that pump returns and does not wait for focus.
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Push(e);
    ASSERT_EQ(backend_->Pump(), 0);
    EXPECT_TRUE(backend_->WindowActive());
    backend_->TextInputRect(100, 116, 2, 20); // mapped to the window without trouble
}

} // namespace
