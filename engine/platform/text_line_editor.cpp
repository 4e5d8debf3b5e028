/*
 * Keeps one CP932 entry's text with a caret and an anchor, both byte offsets kept on character
 * boundaries, and a state that starts as editing. Every character that enters, whether through
 * SetText or as typed UTF-8, must pass Allowed against the rules and fit the byte limit, so the
 * text holds only permitted, well-formed characters. KeyDown moves the caret by walking boundaries
 * and deletes any selection before acting on a single character. Enter, or Esc where allowed, ends
 * the entry; after that InsertUtf8 and KeyDown do nothing, while SetText still works.
 */
#include "engine/platform/text_line_editor.h"

#include <algorithm>

#include "engine/platform/codepage.h"
#include "engine/platform/scan_codes.h"

namespace {
// The largest text an entry keeps, whatever a caller asks for.
constexpr int kMaxEntryBytes = 4096;
} // namespace

CTextLineEditor::CTextLineEditor(const TextInputRules& rules) : rules_(rules) {
    // A negative limit becomes 0, so nothing can be entered, and one above 4096 becomes 4096; for
    // example, maxBytes 10000 keeps 4096.
    rules_.maxBytes = std::clamp(rules_.maxBytes, 0, kMaxEntryBytes);
}

bool CTextLineEditor::Allowed(const std::string& ch) const {
    // A character is a single CP932 code, either one byte or a lead-and-trail pair, so any other
    // length is refused.
    if (ch.empty() || ch.size() > 2) return false;
    const auto lead = static_cast<uint8_t>(ch[0]);
    const bool single = ch.size() == 1;
    // The length must match what the lead byte calls for, so a two-byte lead standing alone, or a
    // one-byte character followed by a second byte, fails here.
    if (single != IsSingleByteCp932(lead)) return false; // a lone lead byte or a stray pair
    if (single) {
        // A line feed is judged before the control check, which would refuse it, and it needs
        // multiLine with neither byte-width rule set.
        if (lead == '\n') return rules_.multiLine && !rules_.singleByteOnly && !rules_.doubleByteOnly;
        if (lead < 0x20 || lead == 0x7F) return false; // tabs, returns and other controls
        if (rules_.doubleByteOnly) return false;
        if (rules_.digitsOnly && (lead < '0' || lead > '9')) return false;
        return true;
    }
    // Only well-formed pairs: a preset text may come from outside bytes (a save).
    const auto trail = static_cast<uint8_t>(ch[1]);
    // The lead must be 0x81..0x9F or 0xE0..0xFC and the trail 0x40..0xFC without 0x7F; a pair 0x82
    // 0x7F fails on its trail.
    const bool leadOk = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    const bool trailOk = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    if (!leadOk || !trailOk) return false;
    // Two-byte characters are never digits, so digitsOnly refuses them along with singleByteOnly.
    return !rules_.singleByteOnly && !rules_.digitsOnly;
}

void CTextLineEditor::SetText(const std::string& cp932) {
    text_.clear();
    size_t at = 0;
    // The walk stops at the first NUL byte, so a terminated fixed-size buffer can be passed whole.
    while (at < cp932.size() && cp932[at] != 0) {
        const auto lead = static_cast<uint8_t>(cp932[at]);
        size_t length = IsSingleByteCp932(lead) ? 1 : 2;
        // A lead byte in the last position yields a one-byte piece, which Allowed then refuses.
        if (at + length > cp932.size()) length = cp932.size() - at; // a lead byte cut by the end
        const std::string ch = cp932.substr(at, length);
        at += length;
        if (!Allowed(ch)) continue;
        // Refused characters are skipped and the walk goes on, but the first allowed one that
        // would pass maxBytes ends it; with maxBytes 3 and two two-byte characters, only the first
        // is kept.
        if (int(text_.size() + ch.size()) > rules_.maxBytes) break;
        text_ += ch;
    }
    caret_ = anchor_ = int(text_.size());
}

int CTextLineEditor::InsertUtf8(const std::string& utf8) {
    if (state_ != kTextInputEditing) return 0;
    int inserted = 0;
    bool replacedSelection = false;
    for (const std::string& ch : Utf8ToCp932Characters(utf8)) {
        if (!Allowed(ch)) continue;
        if (!replacedSelection) {
            // The selection goes only once something is really typed over it.
            replacedSelection = true;
            DeleteSelection();
        }
        // The limit is checked after the selection has been deleted, so typing over a selection
        // can use the bytes it freed; with maxBytes 4 and all 4 bytes selected, a two-byte
        // character fits.
        if (int(text_.size() + ch.size()) > rules_.maxBytes) break;
        text_.insert(size_t(caret_), ch);
        caret_ += int(ch.size());
        // The anchor follows the caret, so the next insert starts without a selection.
        anchor_ = caret_;
        inserted += int(ch.size());
    }
    return inserted;
}

bool CTextLineEditor::Selection(int* start, int* end) const {
    const int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    if (start) *start = a;
    if (end) *end = b;
    return a != b;
}

int CTextLineEditor::PreviousBoundary(int at) const {
    // Shift-JIS cannot be walked backwards safely: walk forward from the start.
    int p = 0, last = 0;
    // This returns the start of the last character that begins before at, and 0 when at is 0; its
    // cost grows with the offset.
    while (p < at) {
        last = p;
        p = NextBoundary(p);
    }
    return last;
}

int CTextLineEditor::NextBoundary(int at) const {
    // At or past the end this returns the length, and the min below holds a lead byte in the last
    // position to the end.
    if (at >= int(text_.size())) return int(text_.size());
    const auto lead = static_cast<uint8_t>(text_[size_t(at)]);
    const int next = at + (IsSingleByteCp932(lead) ? 1 : 2);
    return std::min(next, int(text_.size()));
}

void CTextLineEditor::DeleteRange(int from, int to) {
    text_.erase(size_t(from), size_t(to - from));
    // Both the caret and the anchor go to from, which clears any selection.
    caret_ = anchor_ = from;
}

bool CTextLineEditor::DeleteSelection() {
    int a = 0, b = 0;
    // With no selection this returns false and changes nothing, so Backspace and Delete can fall
    // back to removing one character.
    if (!Selection(&a, &b)) return false;
    DeleteRange(a, b);
    return true;
}

void CTextLineEditor::MoveCaret(int to, bool extend) {
    caret_ = to;
    // With extend set, the anchor stays where it is, so the selection grows or shrinks between it
    // and the new caret.
    if (!extend) anchor_ = to;
}

bool CTextLineEditor::KeyDown(int scanCode, bool shift) {
    if (state_ != kTextInputEditing) return false;
    const int end = int(text_.size());
    int a = 0, b = 0;
    // The selection is read before any change, since Left and Right collapse it to one of its
    // ends.
    const bool selected = Selection(&a, &b);
    switch (scanCode) {
    case scan::Enter:
    case scan::NumpadEnter:
        state_ = kTextInputConfirmed;
        return true;
    case scan::Esc:
        // When cancelling is not allowed, Esc reports that it did nothing and the state stays
        // editing.
        if (!rules_.cancelAllowed) return false;
        state_ = kTextInputCancelled;
        return true;
    case scan::Backspace:
        if (DeleteSelection()) return true;
        if (caret_ == 0) return false;
        DeleteRange(PreviousBoundary(caret_), caret_);
        return true;
    case scan::Delete:
        if (DeleteSelection()) return true;
        if (caret_ >= end) return false;
        DeleteRange(caret_, NextBoundary(caret_));
        return true;
    case scan::Left:
        // Without Shift a selection collapses to its start.
        MoveCaret(selected && !shift ? a : PreviousBoundary(caret_), shift);
        return true;
    case scan::Right:
        // With the caret at 2 and the anchor at 6, Right without Shift puts both at 6; with Shift,
        // the caret steps one character and the anchor stays at 6.
        MoveCaret(selected && !shift ? b : NextBoundary(caret_), shift);
        return true;
    case scan::Home:
        MoveCaret(0, shift);
        return true;
    case scan::End:
        MoveCaret(end, shift);
        return true;
    default:
        // Any other scan code is left unhandled and reported with false.
        return false;
    }
}
