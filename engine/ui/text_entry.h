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
// full screen; -1 the window is closing (or the entry could not start).
int InputText(int x, int y, char* buffer, size_t bufferSize, int maxBytes, const char* initial,
              bool allowSpace, bool singleByteOnly);
template <size_t N>
int InputText(int x, int y, char (&buffer)[N], int maxBytes, const char* initial, bool allowSpace,
              bool singleByteOnly) {
    return InputText(x, y, buffer, N, maxBytes, initial, allowSpace, singleByteOnly);
}
