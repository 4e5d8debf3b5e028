// The single-line editor behind a text input: CP932 text with a caret and a selection, edited by
// committed characters and the editing keys. Limits are counted in CP932 bytes, so what the
// player types always fits the game's byte buffers; characters a rule forbids are refused whole.
#pragma once
#include <cstdint>
#include <string>

struct TextInputRules {
    int maxBytes = 0;            // at most this many CP932 bytes (without a terminator)
    bool cancelAllowed = true;   // Esc ends the entry as cancelled
    bool singleByteOnly = false; // only one-byte characters
    bool digitsOnly = false;     // only '0' .. '9'
    bool doubleByteOnly = false; // only two-byte characters
    bool multiLine = false;      // line feeds allowed (none of the game's entries asks for it)
};

// What an entry has come to.
enum TextInputStateCode : int { kTextInputEditing = 0, kTextInputConfirmed = 1, kTextInputCancelled = 2 };

class CTextLineEditor {
  public:
    explicit CTextLineEditor(const TextInputRules& rules);

    // Replaces the text by the allowed characters of a CP932 text, as many as fit; the caret goes
    // to the end and the selection is dropped. Works in every state.
    void SetText(const std::string& cp932);
    // Inserts committed characters (UTF-8) at the caret, over the selection. Characters CP932
    // cannot hold or the rules forbid are refused; the first that does not fit the limit ends
    // the insert. Returns the bytes inserted. Nothing happens once the entry has ended.
    int InsertUtf8(const std::string& utf8);
    // One press (or auto-repeat) of an editing key by game scan code: Backspace, Delete, Left,
    // Right, Home, End (with Shift held they extend the selection), Enter ends as confirmed, Esc
    // as cancelled when that is allowed. Other keys are ignored. True when the key did something.
    bool KeyDown(int scanCode, bool shift);

    const std::string& Text() const { return text_; }
    int Caret() const { return caret_; }
    // The selection as ordered byte offsets [start, end); false (both = caret) when empty.
    bool Selection(int* start, int* end) const;
    int State() const { return state_; }
    const TextInputRules& Rules() const { return rules_; }

  private:
    bool Allowed(const std::string& ch) const;
    int PreviousBoundary(int at) const;
    int NextBoundary(int at) const;
    void DeleteRange(int from, int to);
    bool DeleteSelection();
    void MoveCaret(int to, bool extend);

    TextInputRules rules_;
    std::string text_;
    int caret_ = 0;
    int anchor_ = 0; // the other end of the selection; equal to the caret when there is none
    int state_ = kTextInputEditing;
};
