/*
 * Runs a one-line text entry on the platform's text input, draws it with the input method's
 * composition and candidates, and wraps it in a confirmed dialog. InputText saves the screen into
 * savedScreen, creates and activates an input handle, then each frame at 30 per second restores
 * that picture, reads the input state and, while editing, draws the text, selection and caret
 * through DrawTextEntry and moves the input method's window to the caret. RunTextDialog draws a
 * backdrop, prompt and a frame placed by LayoutTextEntry, calls the entry, then asks for
 * confirmation, asking again after CANCEL and on OK copying the text into the destination and
 * optionally running the save hook.
 */
#include "engine/ui/text_entry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/sjis.h"
#include "engine/platform/platform.h"
#include "engine/platform/text_input.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/scene_behind.h"
#include "engine/ui/screen_copy.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"

namespace {

constexpr int kEntryLineStep = 16;
constexpr int kCaretHeight = 18;
constexpr int kCandidatesPerPage = 5;
constexpr int kCandidateStep = 20;
constexpr int kSoundCandidate = 2;
constexpr int kSoundConfirm = 3;
constexpr int kSoundCancel = 5;
constexpr int kEntryFps = 30;

CPfFont& LanguageFont() {
    return pfFonts[CurrentLanguageFont()];
}

// A negative result from the platform gives an empty string.
std::string InputString(int handle) {
    std::vector<char> buf(size_t(4097));
    if (GetTextInputString(handle, buf.data(), buf.size()) < 0) return std::string();
    return std::string(buf.data());
}

// The composition and its candidate list.
int DrawComposition(const SurfaceView& view, CPfFont& font, int x, int y, const ImeComposition& ime,
                    TextEntryDrawState& state) {
    // lastCandidate lives in the caller's state across frames, so the sound plays once per change
    // of candidate.
    if (ime.selectedCandidate != state.lastCandidate) {
        state.lastCandidate = ime.selectedCandidate;
        PlayUiSound(kSoundCandidate);
    }
    const char* text = ime.text.c_str();
    int clauseLeft = x + 1;
    for (size_t i = 0; i < ime.clauses.size(); ++i) {
        const ImeClause& clause = ime.clauses[i];
        const int from = font.MeasurePrefix(text, clause.start);
        const int to = font.MeasurePrefix(text, clause.start + clause.length);
        const int left = x + from + 1;
        RemapRectClipped(view, view, left, y - 1, to - from, 20, shadeTables[1]);
        // The candidate box follows the selected clause, or x + 1 when none is selected.
        if (int(i) == ime.selectedClause) clauseLeft = left;
    }
    font.DrawText(view, view, x, y, text, 0, kEntryLineStep, true);
    const int caretX = x + font.MeasurePrefix(text, ime.caret);
    FillRectClipped(view, view, caretX, y, 2, kCaretHeight, 0x7fdd);

    const int count = int(ime.candidates.size());
    if (count > 0) {
        // Candidates show in pages of 5: with candidate 7 of 8 selected, first is 5 and 3 are
        // shown.
        const int first = (ime.selectedCandidate / kCandidatesPerPage) * kCandidatesPerPage;
        const int shown = std::min(kCandidatesPerPage, count - first);
        int widest = 0;
        for (int i = 0; i < shown; ++i)
            widest = std::max(widest, font.MeasureLine(ime.candidates[size_t(first + i)].c_str()));
        // The box is 5 pixels wider than the widest shown candidate and 20 pixels a row plus 2
        // tall.
        const int boxX = clauseLeft - 3, boxY = y + 22, boxW = widest + 5, boxH = kCandidateStep * shown + 2;
        RemapRectClipped(view, view, boxX + 1, boxY + 1, boxW, boxH, shadeTables[2]);
        DrawFrameRectClipped(view, view, boxX, boxY, boxW, boxH, 0x5a66);
        for (int i = 0; i < shown; ++i) {
            const std::string& candidate = ime.candidates[size_t(first + i)];
            const int rowY = y + 24 + kCandidateStep * i;
            font.DrawText(view, view, clauseLeft, rowY, candidate.c_str(), 0, kEntryLineStep, true);
            // The highlight shows only while a clause is selected; its blend follows the blink
            // wave.
            if (ime.selectedClause >= 0 && first + i == ime.selectedCandidate) {
                const int w = font.MeasureLine(candidate.c_str()) + 2;
                DrawFrameRectClipped(view, view, clauseLeft - 1, rowY - 1, w, 21, 0x7fc3);
                BlendRectClipped(view, view, clauseLeft - 1, rowY - 1, w, 21, 248, 240, 24,
                                 blinkPhases.wave[1] + 0.05f);
            }
        }
    }
    return caretX;
}

} // namespace

int DrawTextEntry(const SurfaceView& view, int x, int y, int handle, bool allowSpace, bool singleByteOnly,
                  TextEntryDrawState& state) {
    CPfFont& font = LanguageFont();
    std::string text = InputString(handle);
    // The copy is cleaned each frame before drawing; the input's own string is left as typed.
    SanitizeText(text.data(), allowSpace);
    font.DrawText(view, view, x, y, text.c_str(), 0, kEntryLineStep, true);
    // The caret is held within the text so the prefix measure never passes its end.
    const int caret = std::clamp(GetTextInputCaret(handle), 0, int(text.size()));
    const int c = font.MeasurePrefix(text.c_str(), caret);

    int selStart = -1, selEnd = -1;
    // Shaded only for a non-empty range the platform reports.
    if (GetTextInputSelection(handle, &selStart, &selEnd) == 0 && selStart >= 0 && selEnd > selStart) {
        const int a = font.MeasurePrefix(text.c_str(), selStart);
        const int b = font.MeasurePrefix(text.c_str(), selEnd);
        BlendRectClipped(view, view, x + a, y, b - a, kCaretHeight, 200, 216, 248, 0.5f);
    }

    // The input method's mode name is shown only when double-byte text is allowed.
    if (!singleByteOnly) {
        char mode[64];
        if (GetImeModeName(mode, sizeof mode) > 0) {
            font.SelectPalette(5);
            font.DrawText(view, view, 956, 520, mode, 2, 0, true);
            font.SelectPalette(-1);
        }
    }

    ImeComposition ime;
    // While composing, the composition is drawn at the caret and its own caret x is returned;
    // otherwise a blinking caret is drawn and lastCandidate returns to 0 for the next composition.
    if (GetImeComposition(&ime)) return DrawComposition(view, font, x + c, y, ime, state);
    BlendRectClipped(view, view, x + c, y, 2, kCaretHeight, 248, 240, 232, 2 * blinkPhases.wave[1]);
    state.lastCandidate = 0;
    return x + c;
}

namespace {

// The entry's own text input, deleted on every way out.
class TextInputHandle {
  public:
    // Handles above 0 are valid; the destructor deletes only those, on every way out of InputText.
    TextInputHandle(int maxBytes, bool singleByteOnly)
        : handle_(CreateTextInput(maxBytes, 1, singleByteOnly ? 1 : 0, 0, 0, 0)) {}
    ~TextInputHandle() {
        if (handle_ > 0) DeleteTextInput(handle_);
    }
    TextInputHandle(const TextInputHandle&) = delete;
    TextInputHandle& operator=(const TextInputHandle&) = delete;
    int get() const { return handle_; }

  private:
    int handle_;
};

// Drops a first byte whose pair would end at or beyond n, so the text never ends in half a
// character.
void CutTrailingHalfPair(char* text, int n) {
    // The buffer must hold n + 1 bytes. With n 5 and a lead byte at index 4, its pair would end at
    // 5, so that byte becomes the end.
    text[n] = 0;
    int i = 0;
    while (i < n && text[i]) {
        const bool single = IsSjisSingle(static_cast<uint8_t>(text[i]));
        if (!single && i + 1 >= n) {
            text[i] = 0;
            break;
        }
        if (!single && text[i + 1] == 0) {
            text[i] = 0; // a lead byte without its trail
            break;
        }
        i += single ? 1 : 2;
    }
}

// 0 when text was entered, 1 otherwise, -1 when draining the input fails; sparkles are cleared
// only for the no-text ends.
int EndEntry(bool entered) {
    if (!entered) ClearClickSparkles();
    return DrainInput(true) == -1 ? -1 : (entered ? 0 : 1);
}

} // namespace

int InputText(int x, int y, char* buffer, size_t bufferSize, int maxBytes, const char* initial,
              bool allowSpace, bool singleByteOnly, bool* confirmed) {
    if (confirmed) *confirmed = false;
    if (!buffer || bufferSize == 0) return -1;
    // n is held to the buffer less its terminator and to kTextEntryMaxBytes: a 9-byte buffer
    // allows at most 8 whatever the limit.
    const int n = std::clamp(maxBytes, 0,
                             std::min(int(std::min<size_t>(bufferSize - 1, 0x7fffffff)), kTextEntryMaxBytes));
    // Zeroed before the later failures, so a -1 after this point leaves an empty string.
    std::memset(buffer, 0, size_t(n) + 1);
    if (!savedScreen.pixels) return -1; // nothing to keep the picture in
    // The picture under the entry, restored every frame so the old text and caret are erased.
    CopyScreenToSurface(savedScreen);

    FramePeriodGuard period;
    framePeriodUs = FramePeriodForRate(kEntryFps);
    TextInputHandle input(n, singleByteOnly);
    if (input.get() <= 0 || ActivateTextInput(input.get()) != 0) return -1;
    if (initial) SetTextInputString(input.get(), initial);

    TextEntryDrawState drawState;
    int state = kTextInputEditing;
    for (;;) {
        if ((appFlags & kAppQuit) || PumpMessages() == -1) return -1;
        // In full screen the input method must not run without the window: losing the focus
        // ends the entry as a cancel; so does the game's exit.
        if ((fullScreen && !PlatformWindowActive()) || !textInputEnabled) {
            state = kTextInputCancelled;
            break;
        }
        TickClocks();
        PollInput(inputState);
        savedScreen.CopyToView(screenView);
        // Read after the restore and before drawing, so a finished entry is not drawn again.
        state = GetTextInputState(input.get());
        if (state != kTextInputEditing) break;
        const int caretX =
            DrawTextEntry(screenView, x, y, input.get(), allowSpace, singleByteOnly, drawState);
        // Keeps the input method's window at the caret.
        SetTextInputRect(caretX, y, 2, kCaretHeight + 2);
        PresentPaced();
    }
    // Read even on cancel, so the buffer holds what was typed.
    GetTextInputString(input.get(), buffer, size_t(n) + 1);

    if (state != kTextInputConfirmed) {
        PlayUiSound(kSoundCancel);
        return EndEntry(false);
    }
    PlayUiSound(kSoundConfirm);
    if (confirmed) *confirmed = true;
    // A confirmed empty text returns 1 like a cancel; *confirmed tells them apart.
    if (buffer[0] == 0) return EndEntry(false);
    // The typed text is drawn and shown once more before returning.
    DrawTextLines(buffer, x, y);
    PresentPaced();
    CutTrailingHalfPair(buffer, n);
    return EndEntry(true);
}

// Null: a confirmed dialog saves nothing.
int (*textEntrySaveHook)() = nullptr;

TextEntryLayout LayoutTextEntry(int dx, int maxBytes) {
    const int n = std::clamp(maxBytes, 0, kTextEntryMaxBytes);
    TextEntryLayout l;
    // The frame is 9 pixels a byte and 16 on each side, centred; a long limit is held to the
    // screen's width rather than drawn off its edges.
    l.frameW = std::min(9 * n + 32, kScreenWidth);
    // A limit of 16 bytes, if within kTextEntryMaxBytes, gives a frame 176 wide with the entry at
    // dx + (kScreenWidth - 144) / 2; the clamp keeps the frame on screen and the entry 16 pixels
    // inside it.
    const int entryX = dx + (kScreenWidth - 9 * n) / 2;
    l.frameX = std::clamp(entryX - 16, 0, kScreenWidth - l.frameW);
    l.entryX = l.frameX + 16;
    return l;
}

namespace {

constexpr int kSoundDialogOpen = 22;
constexpr int kSoundEntered = 6;
constexpr int kConfirmText = 772;
constexpr uint32_t kSessionSaving = 1u << 3;

int RunTextDialog(char* dest, size_t destSize, int dx, int prompt, int maxLength, bool redrawScene,
                  bool allowSpace, bool save) {
    if (!dest || destSize == 0) return -1;
    const int n = std::clamp(maxLength, 0,
                             std::min(int(std::min<size_t>(destSize - 1, 0x7fffffff)), kTextEntryMaxBytes));
    // Only allocated when the scene is not redrawn; it holds the screen as it was.
    CSurface backdrop; // freed on every way out
    if (!redrawScene) {
        if (backdrop.Alloc(kScreenWidth, kScreenHeight) != 0) return -1;
        CopyScreenToSurface(backdrop);
    }
    // Repaints the screen behind the dialog: the saved copy, or the current scene, dimmed and
    // blurred only for the prompt, not for the confirmation.
    auto drawBackdrop = [&](bool dim) {
        if (!redrawScene) {
            backdrop.CopyToView(screenView);
            return;
        }
        DrawSceneBehind(screenView, 0);
        if (dim) {
            ApplyShadeTable(screenView, 2);
            BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
        }
    };
    const TextEntryLayout layout = LayoutTextEntry(dx, n);
    char entered[kTextEntryMaxBytes + 1];
    for (;;) {
        drawBackdrop(true);
        if (prompt >= 0) {
            // With a current value the prompt shows it in brackets under the text, in a box sized
            // to the measured block.
            if (dest[0]) {
                char text[kTextEntryMaxBytes * 2 + 64];
                FormatText(text, "%s\n[ %s ]", {langText.Get(prompt), dest});
                const TextBlockSize size = MeasureTextBlock(text, 1);
                DrawFramedTextBox(screenView, 0, -204, size.width + 28, size.lines * 21 + 10, text, 1, 0x7fc2,
                                  0x1041);
            } else {
                DrawAutoTextBox(screenView, 0, -182, langText.Get(prompt), 1, 0x7fc2);
            }
        }
        DrawWindowFrame(screenView, layout.frameX, layout.frameY, layout.frameW, layout.frameH);
        PresentPaced();
        PlayUiSound(kSoundDialogOpen);
        ResetInputState(inputState);
        ClearSceneCommand();

        const int r = InputText(layout.entryX, layout.entryY, entered, n, dest, allowSpace, false);
        // Any non-zero result from the entry is returned at once, leaving dest as it was.
        if (r != 0) return r;
        SanitizeText(entered, allowSpace);
        PlayUiSound(kSoundEntered);
        drawBackdrop(false);
        char question[kTextEntryMaxBytes * 2 + 256];
        FormatText(question, langText.Get(kConfirmText), {entered});
        const int answer = MessageDialog(0, question, kDialogOkCancel, kBackdropBlur, 0, 1);
        if (answer == -1) return -1;
        // 0 is OK; any other answer but -1 loops back to the prompt.
        if (answer == 0) {
            CopyTextSjis(dest, destSize, entered);
            // Only InputTextDialog saves; kSessionSaving is set while the hook runs, and its
            // result is not checked.
            if (save && textEntrySaveHook) {
                sessionFlags |= kSessionSaving;
                textEntrySaveHook();
                sessionFlags &= ~kSessionSaving;
            }
            return 0;
        }
        // CANCEL: ask again, the prompt showing the text as it was.
    }
}

} // namespace

int InputTextDialog(char* dest, size_t destSize, int dx, int prompt, int maxLength, bool redrawScene,
                    bool allowSpace) {
    return RunTextDialog(dest, destSize, dx, prompt, maxLength, redrawScene, allowSpace, true);
}

int InputTextDialogNoSave(char* dest, size_t destSize, int dx, int prompt, int maxLength, bool redrawScene,
                          bool allowSpace) {
    return RunTextDialog(dest, destSize, dx, prompt, maxLength, redrawScene, allowSpace, false);
}
