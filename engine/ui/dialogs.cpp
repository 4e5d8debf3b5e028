/*
 * Modal message and choice dialogs drawn over a snapshot of the screen. Each setup function copies
 * the screen into savedScreen, may dim or blur it, draws its box and buttons into that copy once,
 * then runs a frame loop whose callback copies the snapshot back each frame and feeds pointer and
 * key input to a CButtonSet over the dialog's entries. The frame callbacks read everything from
 * messageDialogState or choiceDialogState, so the setup function must fill that global before the
 * loop starts. Both dialogs return the loop's result minus one, or -1 when a frame loop, drain or
 * resource step fails.
 */
#include "engine/ui/dialogs.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/platform/platform.h"
#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/render/surface.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/screen_copy.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"

MessageDialogState messageDialogState;
ChoiceDialogState choiceDialogState;

namespace {

constexpr int kButtonW = 140, kButtonH = 40;
constexpr int kLineStep = 22;
constexpr int kTextMargin = 22;
// The row is picked by the dialog kind (clamped to 0..2) and the column by button index.
constexpr const char* kLabels[3][2] = {{"OK", "--"}, {"OK", "CANCEL"}, {"YES", "NO"}};

bool PointerHeld() {
    return (inputState.heldInput & kInClick) != 0;
}

// The whole screen through shadeTables[6] every other pixel.
void CheckerDimScreen() {
    RemapRectChecker(screenView, 0, 0, kScreenWidth, kScreenHeight, shadeTables[6]);
}

} // namespace

// Ignores its argument and returns 0; it is the per-frame callback RunFrames calls while the dim
// backdrop fades in.
int DimScreenDithered(int) {
    ApplyShadeTable(screenView, 6);
    return 0;
}

// ---- MessageDialog ----------------------------------------------------------------------

MessageDialogLayout LayoutMessageDialog(int dy, int widest, int lines) {
    MessageDialogLayout L;
    // No text gives the minimum 460 by 140 box.
    if (lines <= 0) {
        L.width = 460;
        L.height = 140;
    } else {
        // Example: widest 600 and 5 lines give width 644 and height 5 * 22 + 80 = 190; widest 300
        // and 2 lines are raised to 460 by 140.
        L.width = std::clamp(widest + 2 * kTextMargin, 460, 944);
        L.height = std::clamp(lines * kLineStep + 80, 140, 524);
    }
    // The text starts kTextMargin in from the left edge and wraps as far in from the right, so
    // no line runs past the box (nor, in the widest box, off the screen).
    L.wrapWidth = L.width - 2 * kTextMargin;
    // Centred, but the right edge is held at or left of column 952 and the bottom at or above row
    // 532, and neither origin goes below 0.
    L.x = std::max(0, std::min((kScreenWidth - L.width) / 2, 952 - L.width));
    L.y = std::max(0, std::min(dy + (kScreenHeight - L.height) / 2, 532 - L.height));
    return L;
}

MessageDialogLayout LayoutMessageDialogText(int dy, const char* text) {
    if (!text || !*text) return LayoutMessageDialog(dy, 0, 0);
    CPfFont& pf = pfFonts[CurrentLanguageFont()];
    int lines = 0;
    // Without a glyph sheet nothing can be measured: widest 0 and one line give the minimum box,
    // and the wrapped pass below is skipped.
    const int widest = pf.glyphSheet.image ? pf.MeasureBlock(text, &lines) : 0;
    MessageDialogLayout L = LayoutMessageDialog(dy, widest, std::max(lines, 1));
    if (!pf.glyphSheet.image) return L;
    // The box is sized from the lines the text takes wrapped inside it, so wrapped lines push
    // the buttons down rather than running into them (a line exactly as wide as the text area
    // still fits, hence the one extra pixel of wrap width).
    const int below = pf.DrawWrapped(SurfaceView{}, SurfaceView{}, 0, 0, L.wrapWidth + 1, text, kLineStep);
    // Width depends only on widest, so this second layout keeps the wrapWidth the text was just
    // wrapped to and only the height changes; a reported extent of 88 gives 4 lines and height
    // 168.
    return LayoutMessageDialog(dy, widest, std::max(1, below / kLineStep));
}

namespace {

void DrawMessageDialog(const SurfaceView& sv, const MessageDialogLayout& L, const char* text, int kind) {
    MessageDialogState& st = messageDialogState;
    const int x = L.x, y = L.y, w = L.width, h = L.height;
    // A tinted full-width band reaching 20 pixels above and below the box.
    BlendRectClipped(sv, sv, 0, y - 20, kScreenWidth, h + 40, 104, 120, 8, 0.64f);
    // Two darkenings offset by 3 and 4 pixels overlap, so their common part is darkened twice,
    // giving a two-tone shadow before the box itself goes through shade 2.
    RemapRectClipped(sv, sv, x + 3, y + 3, w, h + 3, shadeTables[6]);
    RemapRectClipped(sv, sv, x + 4, y + 4, w, h + 3, shadeTables[6]);
    RemapRectClipped(sv, sv, x, y, w, h, shadeTables[2]);
    SurfaceView band = sv;
    // Ornament clip is the box width plus one pixel each side; sprite 11 is tiled every 73 pixels
    // across the whole screen but shows only inside it, along the top and bottom edges.
    int cx = x - 1, cy = 0, cw = w + 2, ch = kScreenHeight;
    if (ClipToView(sv, cx, cy, cw, ch)) {
        band.x = cx;
        band.y = cy;
        band.width = cw;
        band.height = ch;
        for (int ox = -8; ox < kScreenWidth; ox += 73) {
            mesBoxImage.Draw(sv, band, ox, y - 2, 11);
            mesBoxImage.Draw(sv, band, ox, y + h - 5, 11);
        }
    }
    // The 40-high buttons end 18 pixels above the box bottom; the text clip below stops at h - 60,
    // just above them.
    const int by = y + h - 58;
    ButtonEntry* b = st.buttons;
    for (int i = 0; i < 2; ++i) {
        b[i] = ButtonEntry{};
        b[i].state = kButtonNormal;
        b[i].y = by;
        b[i].width = kButtonW;
        b[i].height = kButtonH;
        b[i].draw = DrawDialogButtonHighlight;
    }
    // The OK kind has one centred button, the second disabled so it is neither drawn nor hit;
    // otherwise the two 140-wide buttons sit at centre - 160 and centre + 20, 40 pixels apart.
    if (kind == kDialogOk) {
        b[0].x = x + (w - kButtonW) / 2;
        b[1].state = kButtonDisabled;
    } else {
        b[0].x = x + w / 2 - 160;
        b[1].x = x + w / 2 + 20;
    }
    // The end entry that stops CountButtons, so st.buttons needs room for three entries.
    b[2] = ButtonEntry{};
    for (int i = 0; i < 2; ++i)
        if (b[i].state != kButtonDisabled)
            DrawDialogButton(sv, b[i].x, b[i].y, kButtonW, kButtonH, kLabels[kind][i], i == 0 ? 1 : 3,
                             i == 0);
    if (text && *text && pfFonts[CurrentLanguageFont()].glyphSheet.image) {
        // The text keeps to the box above the buttons.
        SurfaceView clip = sv;
        int tx = x, ty = y, tw = w, th = h - 60;
        if (ClipToView(sv, tx, ty, tw, th)) {
            clip.x = tx;
            clip.y = ty;
            clip.width = tw;
            clip.height = th;
            pfFonts[CurrentLanguageFont()].DrawWrapped(sv, clip, x + kTextMargin, y + 16, L.wrapWidth + 1,
                                                       text, kLineStep);
        }
    }
}

} // namespace

// A pointer click wins over a key; key 1 picks the first button, key 2 the second. Returns 1 or 2
// for them and 0 while undecided; in the OK kind the cancel key still returns 2 but plays sound1.
int MessageDialogDecide(int key) {
    MessageDialogState& st = messageDialogState;
    int out = -1;
    const int r = UpdateButtonSet(st.set, &out, screenView, inputState.pointerX, inputState.pointerY,
                                  PointerHeld(), frameCounter);
    int chosen;
    if (r == kSetClicked && out >= 0)
        chosen = out;
    else if (key == 1)
        chosen = 0;
    else if (key == 2)
        chosen = 1;
    else
        return 0;
    if (chosen == 0) {
        PlayUiSound(st.sound1);
        return 1;
    }
    PlayUiSound(st.kind == kDialogOk ? st.sound1 : st.sound2);
    return 2;
}

int MessageDialogFrame(int) {
    MessageDialogState& st = messageDialogState;
    // The snapshot already holds the dialog, so restoring it first keeps the highlights drawn by
    // UpdateButtonSet from piling up frame over frame.
    savedScreen.CopyToView(screenView);
    if (!st.ready) {
        // A button held when the dialog opened must be let go before anything counts.
        if (PointerHeld()) return 0;
        st.ready = 1;
        ResetInputState(inputState);
        ClearSceneCommand();
        ClearButtonHover(st.set);
        return 0;
    }
    // In yes/no dialogs the right-button bits are cleared so only Esc answers the second button;
    // in other kinds a right click does too.
    if (st.kind == kDialogYesNo) inputState.heldInput &= ~(kInRightClick | kInRightCopy);
    const uint32_t held = inputState.heldInput;
    int key = 0;
    if (held & (kInEsc | kInRightClick))
        key = 2;
    else if (held & (kInEnter | kInSpace))
        key = 1;
    return MessageDialogDecide(key);
}

int MessageDialog(int dy, const char* text, int kind, int backdrop, int sound1, int sound2) {
    MessageDialogState& st = messageDialogState;
    // Reset first, so an early return leaves no buttons or ready flag from a previous dialog.
    st = MessageDialogState{};
    if (!savedScreen.pixels) return -1;
    kind = std::clamp(kind, 0, 2);
    ClearClickSparkles();
    sessionFlags &= ~kSessionHideCursor;
    cursorShape = 2;
    PadMappingOff padMapping;
    st.kind = kind;
    st.sound1 = sound1;
    st.sound2 = sound2;
    st.set.entries = st.buttons;
    const MessageDialogLayout L = LayoutMessageDialogText(dy, text);
    st.x = L.x;
    st.y = L.y;

    // The snapshot is taken before the backdrop effects touch the live screen and again after, so
    // the dimmed or blurred image becomes the dialog's background.
    CopyScreenToSurface(savedScreen);
    if (backdrop >= kBackdropDim && backdrop <= kBackdropDimBlur) {
        if (backdrop == kBackdropDim) {
            // Dim fades in over 30 frames of DimScreenDithered, then a checker pass; blur alone;
            // or shade, checker and blur together for the last kind.
            if (RunFrames(30, DimScreenDithered, 2, false) == -1) return -1;
            CheckerDimScreen();
        } else if (backdrop == kBackdropBlur) {
            BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
        } else {
            ApplyShadeTable(screenView, 6);
            CheckerDimScreen();
            BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
        }
        CopyScreenToSurface(savedScreen);
    }
    const SurfaceView sv = savedScreen.GetView();
    // Drawn once into the snapshot; the frame loop only copies it back.
    DrawMessageDialog(sv, L, text, kind);

    {
        // A button already under the pointer starts hovered, without the screen's hover hook.
        HoverHookSwap quiet(IgnoreButtonHover);
        int out = -1;
        if (UpdateButtonSet(st.set, &out, screenView, inputState.pointerX, inputState.pointerY, PointerHeld(),
                            frameCounter) == kSetClicked)
            PlayUiSound(out == 0 || kind == kDialogOk ? sound1 : sound2);
    }
    savedScreen.CopyToView(screenView);
    PresentPaced();
    // Input pressed before the dialog opened is drained so it cannot answer it.
    if (DrainInput() == -1) return -1;
    ClearButtonHover(st.set);

    int r;
    {
        sessionFlags &= ~kSessionHideCursor;
        BattleLogFreeze freeze;
        // ready 0 makes MessageDialogFrame wait for the pointer to be let go before reading input.
        st.ready = 0;
        r = RunFrameLoop(MessageDialogFrame, CurrentFrameRate());
    }
    if (r == -1) return -1;
    PresentPaced();
    Sleep(10);
    if (DrainInput() == -1) return -1;
    ResetFpsMeter();
    // A loop result of 1 or 2 becomes 0 for the first button or 1 for the second.
    return r - 1;
}

// ---- ChoiceDialog -----------------------------------------------------------------------

void LayoutChoiceDialog(const SurfaceView& view, int xOffset, int yOffset, const char* const* texts, int n,
                        uint32_t mask, int extraKind, ChoiceEntryDrawFn drawEntry, int font) {
    ChoiceDialogState& st = choiceDialogState;
    const int W = st.entryWidth;
    // The W-wide entries are centred in 950 columns shifted by xOffset, and n rows of
    // kChoiceRowHeight centred vertically; W 472 gives X = xOffset + 239.
    const int X = xOffset + (950 - W) / 2;
    const int Y = yOffset + (kScreenHeight - kChoiceRowHeight * n) / 2;
    // ChoiceDialogFrame tests presses against listBox to tell a click outside the dialog.
    st.listBox = ClipRect{X, Y, W + 10, kChoiceRowHeight * n};
    // A view without pixels only lays the entries out, drawing nothing.
    const bool draw = view.pixels != nullptr;
    if (draw) {
        RemapRectClipped(view, view, X - 4, Y - 4, W + 18, kChoiceRowHeight * n + 8, shadeTables[2]);
        FillRectClipped(view, view, X - 4, Y - 4, W + 18, 3, 0x3cbd);
        FillRectClipped(view, view, X - 4, Y + kChoiceRowHeight * n + 1, W + 18, 3, 0x3cbd);
        DrawDropShadow(view, X - 4, Y - 4, W + 10, kChoiceRowHeight * n, 4);
    }
    CPfFont& pf = pfFonts[font == 1 ? 1 : 0];
    for (int k = 0; k < n; ++k) {
        const int t = Y + kChoiceRowHeight * k;
        ButtonEntry& e = st.entries[k];
        e.x = X + 5;
        e.y = t + 2;
        e.width = W;
        e.height = 54;
        e.draw = DrawChoiceHighlight;
        // A set mask bit disables an entry; a clear bit leaves the state the caller gave it, so
        // states must be set before this call.
        const bool disabled = ((mask >> k) & 1) != 0;
        if (disabled) e.state = kButtonDisabled;
        if (!draw) continue;
        FillRectClipped(view, view, X + 4, t + 2, W - 8, 54, 0x18c6);
        DrawFrameRectClipped(view, view, X + 4, t + 2, W - 8, 54, 0x35ad);
        DrawFrameRectClipped(view, view, X + 5, t + 3, W - 10, 52, 0x35ad);
        // drawEntry may draw into the row and returns a horizontal shift for the centred text.
        const int shift = drawEntry ? drawEntry(view, k, X + 4, t + 2) : 0;
        const char* text = texts[k] ? texts[k] : "";
        if (pf.glyphSheet.image && *text) {
            int lines = 0;
            pf.MeasureBlock(text, &lines);
            // A single line starts at t + 20, more lines at t + 10.
            pf.DrawText(view, view, X + W / 2 + shift, lines <= 1 ? t + 20 : t + 10, text, 1, kLineStep,
                        false);
        }
        // Disabled rows are darkened through shade 3 and then checker-dimmed over their text.
        if (disabled) {
            RemapRectClipped(view, view, e.x, e.y, e.width, e.height, shadeTables[3]);
            RemapCheckerInView(view, e.x, e.y, e.width, e.height, shadeTables[6]);
        }
    }
    st.extra = nullptr;
    if (extraKind != 0) {
        // The extra button takes the entry slot right after the n rows, 16 pixels below the list,
        // drawn with sprite extraKind + 3.
        const int ex = X + (W - 230) / 2, ey = Y + kChoiceRowHeight * n + 16;
        if (draw) {
            mesBoxImage.Draw(view, view, ex, ey, extraKind + 3);
            DrawDropShadow(view, ex, ey, 240, 58, 4);
        }
        ButtonEntry& e = st.entries[n];
        e.state = kButtonNormal;
        e.x = ex;
        e.y = ey;
        e.width = 240;
        e.height = 58;
        e.draw = DrawMenuItemHighlight;
        // st.extra lets the frame callback count a press on it as inside the dialog.
        st.extra = &e;
    }
}

int ChoiceDialogDecide(int key) {
    ChoiceDialogState& st = choiceDialogState;
    int out = -1;
    const int r = UpdateButtonSet(st.set, &out, screenView, inputState.pointerX, inputState.pointerY,
                                  PointerHeld(), frameCounter);
    // In pointer mode the entry under the pointer becomes the grid cursor, so keys continue from
    // where the pointer was.
    if (out >= 0 && InPointerMode()) st.grid.current = out;
    int chosen;
    if (r == kSetClicked && out >= 0)
        chosen = out;
    else if (key >= 1 && key <= kChoiceEntryMax)
        chosen = key - 1;
    else
        return 0;
    PlayUiSound(st.chooseSound);
    // Entry k returns k + 2, keeping 1 free for cancel and 0 for undecided.
    return chosen + 2;
}

int ChoiceDialogFrame(int frame) {
    ChoiceDialogState& st = choiceDialogState;
    savedScreen.CopyToView(screenView);
    if (st.frameCallback) {
        // Any nonzero value from the frame callback ends the loop with that value.
        if (const int r = st.frameCallback(frame)) return r;
    }
    if (frame < st.minFrames) return 0;
    const uint32_t pressed = inputState.pressedInput, held = inputState.heldInput;
    const int px = inputState.pointerX, py = inputState.pointerY;
    bool cancel = false;
    if (pressed & (kInEsc | kInRightClick)) {
        // With extraKind 1, Esc or right click ends at once with cancelSound, or sound 5 when it
        // is negative, even when cancelSound is -2.
        if (st.extraKind == 1) {
            PlayUiSound(st.cancelSound >= 0 ? st.cancelSound : 5);
            return 1;
        }
        cancel = true;
    } else if (st.cancelPending) {
        if (held & kInClick) return 0; // wait for the release
        cancel = true;
    } else if (st.set.hovered < 0 && (held & kInClick) && frame > 15) {
        const ClipRect& b = st.listBox;
        const bool inList = px >= b.x && px < b.x + b.w && py >= b.y && py < b.y + b.h;
        const bool onExtra = st.extra && st.extra->Holds(px, py);
        if (!inList && !onExtra) {
            st.cancelPending = true;
            return 0;
        }
    }
    if (cancel) {
        st.cancelPending = false;
        // cancelSound -2 plays the refusal sound and the dialog keeps running.
        if (st.cancelSound == -2) {
            PlayUiSound(2); // this question must be answered
        } else {
            PlayUiSound(st.cancelSound);
            return 1;
        }
    }
    int key = 0;
    // Only a new press decides: a key held across frames must not pick an entry by itself.
    if (pressed & (kInEnter | kInSpace)) {
        // The first Enter with no cursor puts it on entry 0 and clears the pressed and repeated
        // bits, so that same press does not also choose.
        if (!st.grid.Current()) {
            st.grid.SetIndex(0);
            inputState.pressedInput = inputState.repeatedInput = 0;
            ClearSceneCommand();
        } else {
            key = st.grid.current + 1;
        }
    } else {
        st.grid.Update();
    }
    // p runs 0..15.5 over 32 frames and folds into a triangle 0..8..0.5; plus 2, times 0.03 gives
    // opacity 0.06 at frameCounter 0 and 0.30 at frameCounter 16.
    const float p = float(frameCounter & 31) * 0.5f;
    st.grid.DrawCursor(((p >= 8.0f ? 16.0f - p : p) + 2.0f) * 0.03f, screenView);
    return ChoiceDialogDecide(key);
}

namespace {

// More entries than fit the screen is the caller's mistake (a caller listing what comes from
// outside caps the list itself): a checked build stops on it; otherwise it is said on stderr and
// answered as a cancel, with nothing shown.
int RefuseChoiceCount(int n, int extraKind) {
    std::fprintf(stderr, "morvelgrisk3: a choice dialog cannot show %d entries (at most %d%s)\n", n,
                 ChoiceEntriesShown(extraKind), extraKind != 0 ? " above its extra button" : "");
    assert(false && "a choice dialog was given more entries than fit the screen");
    return 0;
}

} // namespace

int ChoiceDialog(const ChoiceDialogArgs& a) {
    ChoiceDialogState& st = choiceDialogState;
    if (!savedScreen.pixels) return -1;
    const int n = a.count;
    // No entries or no texts returns 0, the same result as a cancel.
    if (n < 1 || !a.texts) return 0;
    if (!ChoiceDialogFits(n, a.extraKind)) return RefuseChoiceCount(n, a.extraKind);
    // Releases any grid left from an earlier dialog before a new one is created.
    st.grid.Release();
    for (ButtonEntry& e : st.entries)
        e = ButtonEntry{};
    st.set = CButtonSet{};
    st.set.entries = st.entries;
    st.cancelPending = false;
    st.minFrames = 1;
    sessionFlags &= ~kSessionHideCursor;
    st.frameCallback = a.frameCallback;
    st.chooseSound = int16_t(a.chooseSound);
    st.cancelSound = int16_t(a.cancelSound);
    st.count = uint8_t(n);
    st.extraKind = uint8_t(a.extraKind);
    // A width below 1 means the default 472.
    st.entryWidth = a.width < 1 ? 472 : a.width;
    PadMappingOff padMapping;
    if (st.grid.Create(1, kChoiceEntryMax) != 0) return -1;
    // Releases the grid on every return after creation, the -1 paths included.
    struct GridRelease {
        ~GridRelease() { choiceDialogState.grid.Release(); }
    } releaseGrid;

    // Clamped to n - 1; a disabled choice moves to the first enabled entry, or -1 when all are
    // disabled. With mask 0b101 and initial 2 the cursor starts on entry 1; a negative initial
    // leaves no cursor.
    int initial = std::min(a.initial, n - 1);
    if (initial >= 0 && ((a.disabledMask >> initial) & 1)) {
        initial = -1;
        for (int k = 0; k < n && initial < 0; ++k)
            if (!((a.disabledMask >> k) & 1)) initial = k;
    }

    CopyScreenToSurface(savedScreen);
    if (a.dim) {
        if (RunFrames(33, DimScreenDithered, 2, true) == -1) return -1;
        CheckerDimScreen();
        CopyScreenToSurface(savedScreen);
    }
    // Every slot gets a state before layout; slots past n are disabled so they never hit, though
    // the layout then enables slot n for an extra button.
    for (int k = 0; k < kChoiceEntryMax; ++k)
        st.entries[k].state = k < n ? kButtonNormal : kButtonDisabled;
    const int font = IsJapanese() && a.japaneseFont ? 1 : 0;
    LayoutChoiceDialog(savedScreen.GetView(), a.xOffset, a.yOffset, a.texts, n, a.disabledMask, a.extraKind,
                       a.drawEntry, font);
    for (int k = 0; k < kChoiceEntryMax; ++k)
        st.grid.Cell(k) = &st.entries[k];

    {
        // Primes the hover state with the screen's hover hook silenced.
        HoverHookSwap quiet(IgnoreButtonHover);
        ChoiceDialogDecide(0);
    }
    savedScreen.CopyToView(screenView);
    if (DrainInput() == -1) return -1;
    ClearButtonHover(st.set);
    // Set after the priming pass, which in pointer mode would otherwise put the cursor on the
    // entry under the pointer.
    st.grid.current = initial;
    ResetInputState(inputState);
    int r;
    {
        BattleLogFreeze freeze;
        ClearSceneCommand();
        r = RunFrameLoop(ChoiceDialogFrame, CurrentFrameRate());
    }
    if (r == -1) return -1;
    PresentPaced();
    // The pointer-mode bit lives on across the drain (a local, not a campaign flag).
    if (DrainInput(true) == -1) return -1;
    ClearSceneCommand();
    // r - 1 gives 0 for cancel, k + 1 for entry k, n + 1 for the extra button, or a frame
    // callback's value minus one.
    return r - 1;
}

int ChoiceDialog(int xOffset, int yOffset, const char* const* texts, int count, bool dim, int chooseSound,
                 int cancelSound, uint32_t disabledMask, int extraKind, int width,
                 ChoiceEntryDrawFn drawEntry, bool japaneseFont, int initial, ChoiceFrameFn frameCallback) {
    // Fills the argument struct field by field and forwards it to the struct overload.
    ChoiceDialogArgs a;
    a.xOffset = xOffset;
    a.yOffset = yOffset;
    a.texts = texts;
    a.count = count;
    a.dim = dim;
    a.chooseSound = chooseSound;
    a.cancelSound = cancelSound;
    a.disabledMask = disabledMask;
    a.extraKind = extraKind;
    a.width = width;
    a.drawEntry = drawEntry;
    a.japaneseFont = japaneseFont;
    a.initial = initial;
    a.frameCallback = frameCallback;
    return ChoiceDialog(a);
}
