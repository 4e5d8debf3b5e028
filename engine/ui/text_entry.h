// Text entry: the modal single-line entry over a saved picture (names, the transfer id), the
// drawing of the entry with its caret, selection and input-method composition, and the
// complete name dialog with its prompt, confirmation and save.
#pragma once
#include <cstddef>

#include "engine/render/surface_view.h"

// The buffer the entry works on holds at most this many bytes before its terminator.
constexpr int kTextEntryMaxBytes = 259;

// What the entry drawing keeps between frames.
struct TextEntryDrawState {
    int lastCandidate = 0; // the input method's selected candidate when last drawn
};

// Draws one frame of the entry of a text input at (x, y) into view: the text (names' forbidden
// characters shown as "_"), the selection, the input method's mode name (unless singleByteOnly),
// and either the composition with its clauses and candidate list or the blinking caret.
// Returns the x of the caret (or of the composition's caret).
int DrawTextEntry(const SurfaceView& view, int x, int y, int handle, bool allowSpace, bool singleByteOnly,
                  TextEntryDrawState& state);

// The modal entry at (x, y) over the current screen: at most maxBytes bytes (cut to the buffer
// and to kTextEntryMaxBytes), starting from initial when given. The buffer is cleared first and
// holds the typed text afterwards, never ending in half a two-byte character.
// 0 a non-empty text was entered; 1 cancelled, confirmed empty, or the window lost the focus in
// full screen; -1 the window is closing (or the entry could not start). When given, *confirmed
// tells whether the player confirmed the entry (empty or not) rather than cancelled it.
int InputText(int x, int y, char* buffer, size_t bufferSize, int maxBytes, const char* initial,
              bool allowSpace, bool singleByteOnly, bool* confirmed = nullptr);
template <size_t N>
int InputText(int x, int y, char (&buffer)[N], int maxBytes, const char* initial, bool allowSpace,
              bool singleByteOnly, bool* confirmed = nullptr) {
    return InputText(x, y, buffer, N, maxBytes, initial, allowSpace, singleByteOnly, confirmed);
}

// Saves the game to the current slot once a typed text is confirmed. Saving belongs to the army
// layer, which points this at its save at start-up. 0 saved; otherwise the save failed (after
// its own message) and the hook has left the game marked as having unsaved changes, so the next
// automatic save tries again. Null: no save is made.
extern int (*textEntrySaveHook)();

// The name dialog: a prompt (language text prompt, -1 none; with the current text in brackets
// when dest holds one), the entry frame, the entry (at most maxLength bytes, held to dest and
// to kTextEntryMaxBytes), then a confirmation of the typed text with forbidden characters as
// "_". OK copies it into dest and saves the game to the current slot; CANCEL asks again with
// dest unchanged. Without redrawScene the dialog draws over a copy of the current screen;
// with it, over the current scene dimmed and blurred.
// 0 confirmed (and saved), 1 cancelled (dest unchanged), -1 the window is closing or no memory.
int InputTextDialog(char* dest, size_t destSize, int dx, int prompt, int maxLength, bool redrawScene,
                    bool allowSpace);
// The same without the save: for callers that check the name first and save only once they
// accept it.
int InputTextDialogNoSave(char* dest, size_t destSize, int dx, int prompt, int maxLength, bool redrawScene,
                          bool allowSpace);

// The entry frame of the dialog for a limit of n bytes and an x offset: (x, y, w, h) of the
// frame, kept on the screen, and the entry's own position inside it.
struct TextEntryLayout {
    int frameX = 0, frameY = 112, frameW = 0, frameH = 24;
    int entryX = 0, entryY = 116;
};
TextEntryLayout LayoutTextEntry(int dx, int maxBytes);
