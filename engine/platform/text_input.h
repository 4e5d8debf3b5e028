// Text-input handles and the input method's composition.
//
// A text input is made with its rules, activated (one at a time: only the active input takes
// what is typed, and the system's text input runs only while one is active), read each frame
// and deleted. Text is CP932 (Shift-JIS) throughout; carets and selections are byte offsets.
// Handles are ints above 0; -1 reports a failure or an unknown handle.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine/platform/text_line_editor.h"

// Makes an input that holds at most maxBytes CP932 bytes (clamped to 0 .. 4096). The flags are
// 0 or 1. Returns the handle, or -1.
int CreateTextInput(int maxBytes, int cancelAllowed, int singleByteOnly, int digitsOnly, int doubleByteOnly,
                    int multiLine);
// Makes the input the active one and starts the system's text input. 0, or -1.
int ActivateTextInput(int handle);
// Replaces the input's text (cut to its limit on a character boundary, forbidden characters
// dropped); the caret goes to the end. 0, or -1.
int SetTextInputString(int handle, const char* cp932);
// kTextInputEditing (0), kTextInputConfirmed (1), kTextInputCancelled (2), or -1.
int GetTextInputState(int handle);
// Copies the text into out (size bytes, always terminated, cut on a character boundary).
// Returns the length copied, or -1.
int GetTextInputString(int handle, char* out, size_t size);
// The caret as a byte offset into the text, or -1.
int GetTextInputCaret(int handle);
// The selection as ordered byte offsets; both -1 when nothing is selected. 0, or -1.
int GetTextInputSelection(int handle, int* start, int* end);
// Ends the input; when it was the active one the system's text input stops. 0, or -1.
int DeleteTextInput(int handle);
// The active input's handle, 0 when none is active.
int ActiveTextInput();

// ---- the input method ----------------------------------------------------------------------

struct ImeClause {
    int start = 0;  // byte offset into the composition text
    int length = 0; // bytes
};

// What the input method is converting.
struct ImeComposition {
    std::string text; // CP932
    int caret = 0;    // byte offset into text
    std::vector<ImeClause> clauses;
    int selectedClause = -1;             // -1 none
    std::vector<std::string> candidates; // CP932; empty when the system draws its own list
    int selectedCandidate = 0;
};

// 1 with *out filled while the player is converting, 0 (and *out cleared) when nothing is
// being composed.
int GetImeComposition(ImeComposition* out);
// The input method's mode name (CP932) into out; returns its length, 0 when there is none.
int GetImeModeName(char* out, size_t size);
// Where the entry sits on the screen image, so the system's input method can draw its
// candidate window beside it.
void SetTextInputRect(int x, int y, int w, int h);

// ---- what the backends deliver (and tests) ---------------------------------------------------

// An editing key went down (or repeated) while the system's text input runs. Ignored while
// nothing is active or the input method is composing (its keys are its own then).
void DeliverTextInputKey(int scanCode, bool shift);
// Characters the player committed (UTF-8); they end any composition.
void DeliverTextInputCommit(const char* utf8);
// The input method's composition from a system that reports only its text and caret
// (characters): shown as one clause with no candidate list. An empty text ends it.
void DeliverTextInputComposition(const char* utf8, int caretCharacters);
// A full composition record (clauses and candidates), for input methods that report them.
void DeliverImeComposition(const ImeComposition& composition);
void DeliverImeModeName(const char* cp932);
// Every input deleted, nothing active, no composition (tests, and the kit's end).
void ResetTextInputs();
