// The two modal question dialogs: MessageDialog (a text with OK, OK/CANCEL or YES/NO) and
// ChoiceDialog (a column of big buttons with an optional extra button under it). Both freeze
// the current picture in savedScreen, draw themselves into it once and run a frame loop that
// restores it, handles input and draws the highlights.
#pragma once
#include <cstdint>

#include "engine/render/rect_draw.h"
#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"
#include "engine/ui/menu_grid.h"

// ---- MessageDialog ----------------------------------------------------------------------

enum MessageDialogKind : int { kDialogOk = 0, kDialogOkCancel = 1, kDialogYesNo = 2 };
enum DialogBackdrop : int { kBackdropNone = 0, kBackdropDim = 1, kBackdropBlur = 2, kBackdropDimBlur = 3 };

struct MessageDialogState {
    ButtonEntry buttons[3];
    CButtonSet set;
    int32_t x = 0, y = 0;
    int32_t kind = kDialogOk;
    int32_t sound1 = -1, sound2 = -1;
    uint8_t ready = 0;
};
extern MessageDialogState messageDialogState;

// The box of a message dialog for a text whose widest line and wrapped line count are given.
struct MessageDialogLayout {
    int x = 0, y = 0, width = 0, height = 0;
    int wrapWidth = 0; // the text's own width inside the box
};
MessageDialogLayout LayoutMessageDialog(int dy, int widestLine, int lines);
// The layout for a text in the dialog's font: the width from the widest line, the height from
// the lines the text takes once wrapped inside that width.
MessageDialogLayout LayoutMessageDialogText(int dy, const char* text);

// 0 the first button (OK, YES), 1 the second (CANCEL, NO) or a cancel key, -1 window closing.
int MessageDialog(int dy, const char* text, int kind, int backdrop, int sound1, int sound2);
int MessageDialogFrame(int frame);
int MessageDialogDecide(int key);

// ---- ChoiceDialog -----------------------------------------------------------------------

// Draws extra content on entry `entry` whose panel starts at (x, y); returns an x shift for the
// entry's text.
using ChoiceEntryDrawFn = int (*)(const SurfaceView& view, int entry, int x, int y);
// Runs first in every frame; a non-zero result ends the dialog with that result less 1.
using ChoiceFrameFn = int (*)(int frame);

constexpr int kChoiceEntryMax = 16;
constexpr int kChoiceRowHeight = 58;
// The extra button: 58 pixels high, 16 below the entries.
constexpr int kChoiceExtraGap = 16;
constexpr int kChoiceExtraHeight = 58;

// Whether n entries, with or without the extra button, lie wholly on the screen at y offset 0:
// the entries are centred alone, with bars 4 pixels beyond them, and the extra button hangs
// below them.
constexpr bool ChoiceDialogFits(int n, int extraKind) {
    const int top = (540 - kChoiceRowHeight * n) / 2;
    const int bottom =
        top + kChoiceRowHeight * n + (extraKind != 0 ? kChoiceExtraGap + kChoiceExtraHeight : 4);
    return n >= 1 && n <= kChoiceEntryMax && top - 4 >= 0 && bottom <= 540;
}
// The most entries a choice dialog shows: 9 alone, 6 above the extra button.
constexpr int ChoiceEntriesShown(int extraKind) {
    int n = kChoiceEntryMax;
    while (n > 1 && !ChoiceDialogFits(n, extraKind))
        --n;
    return n;
}

struct ChoiceDialogState {
    ButtonEntry entries[kChoiceEntryMax + 1];
    CButtonSet set;
    CMenuGrid grid;
    int16_t chooseSound = -1;
    int16_t cancelSound = -1;
    uint8_t count = 0;
    uint8_t extraKind = 0;
    ButtonEntry* extra = nullptr;
    ClipRect listBox;
    int32_t minFrames = 1;
    ChoiceFrameFn frameCallback = nullptr;
    int32_t entryWidth = 472;
    bool cancelPending = false; // a click outside waits for its release before cancelling
};
extern ChoiceDialogState choiceDialogState;

struct ChoiceDialogArgs {
    int xOffset = 0;
    int yOffset = 0;
    const char* const* texts = nullptr;
    int count = 0;
    bool dim = false;
    int chooseSound = 0;
    int cancelSound = 1; // -2 cannot cancel (beeps), -1 cancels silently, else the cancel sound
    uint32_t disabledMask = 0;
    int extraKind = 0; // 0 none; 1 the back button (Esc and right click always cancel)
    int width = 0;     // below 1: 472
    ChoiceEntryDrawFn drawEntry = nullptr;
    bool japaneseFont = false;
    int initial = 0; // -1: no cursor until a key
    ChoiceFrameFn frameCallback = nullptr;
};

// The 1-based entry chosen (the extra button counts as count + 1), 0 cancelled, -1 window
// closing or no picture to draw into; a frame callback's own result passes through less 1.
// More entries than ChoiceEntriesShown is a programming error: a checked build stops on it, a
// release build says so on stderr and answers 0 without showing anything.
int ChoiceDialog(const ChoiceDialogArgs& args);
int ChoiceDialog(int xOffset, int yOffset, const char* const* texts, int count, bool dim, int chooseSound,
                 int cancelSound, uint32_t disabledMask, int extraKind, int width,
                 ChoiceEntryDrawFn drawEntry, bool japaneseFont, int initial, ChoiceFrameFn frameCallback);
// Lays the entries out (and draws them when the view has pixels); fills the state's entries and
// list box.
void LayoutChoiceDialog(const SurfaceView& view, int xOffset, int yOffset, const char* const* texts,
                        int count, uint32_t disabledMask, int extraKind, ChoiceEntryDrawFn drawEntry,
                        int font);
int ChoiceDialogFrame(int frame);
int ChoiceDialogDecide(int key);

// Per-frame callback that passes every pixel of the screen through shadeTables[6]; 0.
int DimScreenDithered(int frame);
