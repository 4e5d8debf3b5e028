/*
 * Keeps a table of line editors keyed by int handle, at most one of them active, plus the input
 * method's current composition and mode name. CreateTextInput, ActivateTextInput and
 * DeleteTextInput manage the table and start or stop the system's text input as the active input
 * changes, while the Get calls read one editor by its handle. Backends push keys, commits and
 * compositions through the Deliver calls, which reach only the active editor. Keys are dropped
 * while composing, a commit ends the composition before inserting, and every composition is
 * clamped to its own text before it is kept for drawing.
 */
#include "engine/platform/text_input.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "engine/platform/codepage.h"
#include "engine/platform/platform.h"

namespace {

// The map owns the editors, so erasing a handle destroys its editor. Handles start at 1, which
// keeps 0 free to mean none in active.
struct TextInputs {
    std::map<int, std::unique_ptr<CTextLineEditor>> inputs;
    int nextHandle = 1;
    int active = 0; // 0: none
    ImeComposition composition;
    bool composing = false;
    std::string modeName;
};

TextInputs& Inputs() {
    static TextInputs state;
    return state;
}

CTextLineEditor* Find(int handle) {
    auto& all = Inputs().inputs;
    auto it = all.find(handle);
    // Uses find, so looking up an unknown handle never inserts an entry.
    return it == all.end() ? nullptr : it->second.get();
}

CTextLineEditor* Active() {
    return Inputs().active ? Find(Inputs().active) : nullptr;
}

void EndComposition() {
    // Restores the default record: empty text, no clauses, selectedClause -1.
    Inputs().composition = ImeComposition{};
    Inputs().composing = false;
}

// Byte offset in CP932 of the first `characters` characters of a UTF-8 text.
int Cp932OffsetOfCharacters(const std::string& utf8, int characters) {
    std::string prefix;
    int seen = 0;
    // Each character is a lead byte plus its 10xxxxxx continuation bytes. A count past the end
    // takes the whole text.
    for (size_t i = 0; i < utf8.size() && seen < characters; ++seen) {
        size_t next = i + 1;
        while (next < utf8.size() && (static_cast<uint8_t>(utf8[next]) & 0xC0) == 0x80)
            ++next;
        prefix.append(utf8, i, next - i);
        i = next;
    }
    // Converting the prefix gives the offset that matches the converted full text; for example,
    // two kana plus "a" with 2 characters gives 4 bytes.
    return int(Utf8ToCp932(prefix).size());
}

} // namespace

int CreateTextInput(int maxBytes, int cancelAllowed, int singleByteOnly, int digitsOnly, int doubleByteOnly,
                    int multiLine) {
    TextInputRules rules;
    rules.maxBytes = maxBytes;
    rules.cancelAllowed = cancelAllowed != 0;
    rules.singleByteOnly = singleByteOnly != 0;
    rules.digitsOnly = digitsOnly != 0;
    rules.doubleByteOnly = doubleByteOnly != 0;
    rules.multiLine = multiLine != 0;
    TextInputs& s = Inputs();
    // Numbering restarts at 1 if the counter has reached 0 or gone negative.
    if (s.nextHandle <= 0) s.nextHandle = 1; // after a wrap, start again
    const int handle = s.nextHandle++;
    s.inputs[handle] = std::make_unique<CTextLineEditor>(rules);
    return handle;
}

int ActivateTextInput(int handle) {
    if (!Find(handle)) return -1;
    TextInputs& s = Inputs();
    // Activating the already-active handle keeps its composition. Switching ends the composition
    // and calls StartTextInput without a StopTextInput in between.
    if (s.active != handle) {
        s.active = handle;
        EndComposition();
        StartTextInput();
    }
    return 0;
}

int SetTextInputString(int handle, const char* cp932) {
    CTextLineEditor* e = Find(handle);
    if (!e) return -1;
    // A null pointer is treated as empty text.
    e->SetText(cp932 ? cp932 : "");
    return 0;
}

int GetTextInputState(int handle) {
    CTextLineEditor* e = Find(handle);
    return e ? e->State() : -1;
}

int GetTextInputString(int handle, char* out, size_t size) {
    CTextLineEditor* e = Find(handle);
    if (!e || !out || size == 0) return -1;
    const std::string& t = e->Text();
    // Leaves one byte for the terminator.
    size_t n = std::min(t.size(), size - 1);
    // Never keep a lead byte without its trail.
    size_t cut = 0;
    while (cut < n) {
        // Example: "A" then a two-byte character with size 3 gives n = 2; cut reaches 1, the next
        // step needs 3 bytes, so only "A" is copied and 1 is returned.
        size_t step = IsSingleByteCp932(static_cast<uint8_t>(t[cut])) ? 1 : 2;
        if (cut + step > n) break;
        cut += step;
    }
    std::memcpy(out, t.data(), cut);
    out[cut] = 0;
    return int(cut);
}

int GetTextInputCaret(int handle) {
    CTextLineEditor* e = Find(handle);
    return e ? e->Caret() : -1;
}

int GetTextInputSelection(int handle, int* start, int* end) {
    CTextLineEditor* e = Find(handle);
    if (!e) return -1;
    int a = -1, b = -1;
    // With no selection, both values become -1; null output pointers are skipped.
    if (!e->Selection(&a, &b)) a = b = -1;
    if (start) *start = a;
    if (end) *end = b;
    return 0;
}

int DeleteTextInput(int handle) {
    TextInputs& s = Inputs();
    // erase returns 0 for an unknown handle.
    if (!s.inputs.erase(handle)) return -1;
    // Deleting an input that is not active leaves the system's text input running.
    if (s.active == handle) {
        s.active = 0;
        EndComposition();
        StopTextInput();
    }
    return 0;
}

int ActiveTextInput() {
    return Inputs().active;
}

int GetImeComposition(ImeComposition* out) {
    const TextInputs& s = Inputs();
    if (out) *out = s.composing ? s.composition : ImeComposition{};
    return s.composing ? 1 : 0;
}

int GetImeModeName(char* out, size_t size) {
    const std::string& name = Inputs().modeName;
    // With no buffer, the full length is returned so the caller can size one; otherwise the
    // possibly shorter copied length is returned.
    if (!out || size == 0) return int(name.size());
    const size_t n = std::min(name.size(), size - 1);
    std::memcpy(out, name.data(), n);
    out[n] = 0;
    return int(n);
}

void DeliverTextInputKey(int scanCode, bool shift) {
    // While composing, the input method owns the keys.
    if (Inputs().composing) return;
    if (CTextLineEditor* e = Active()) e->KeyDown(scanCode, shift);
}

void DeliverTextInputCommit(const char* utf8) {
    // The composition ends even when nothing is active or utf8 is null.
    EndComposition();
    if (CTextLineEditor* e = Active(); e && utf8) e->InsertUtf8(utf8);
}

void DeliverTextInputComposition(const char* utf8, int caretCharacters) {
    if (!utf8 || !*utf8 || !Active()) {
        EndComposition();
        return;
    }
    ImeComposition c;
    c.text = Utf8ToCp932(utf8);
    // A negative caret counts as 0. For example, "かな" with caret 1 gives byte offset 2.
    c.caret = std::clamp(Cp932OffsetOfCharacters(utf8, std::max(caretCharacters, 0)), 0, int(c.text.size()));
    // One clause over the whole text, selected, with no candidates.
    c.clauses.push_back({0, int(c.text.size())});
    c.selectedClause = 0;
    DeliverImeComposition(c);
}

void DeliverImeComposition(const ImeComposition& composition) {
    // Repeats the checks because backends and tests may call this directly.
    if (composition.text.empty() || !Active()) {
        EndComposition();
        return;
    }
    TextInputs& s = Inputs();
    s.composition = composition;
    // Keep every offset inside the text, so drawing never measures past its end.
    const int length = int(s.composition.text.size());
    s.composition.caret = std::clamp(s.composition.caret, 0, length);
    for (ImeClause& clause : s.composition.clauses) {
        clause.start = std::clamp(clause.start, 0, length);
        // With 6 bytes of text, clause {4,5} becomes {4,2} and clause {9,1} becomes {6,0}.
        clause.length = std::clamp(clause.length, 0, length - clause.start);
    }
    // An index past the clause list becomes -1, meaning none selected.
    if (s.composition.selectedClause >= int(s.composition.clauses.size())) s.composition.selectedClause = -1;
    const int candidates = int(s.composition.candidates.size());
    s.composition.selectedCandidate =
        candidates ? std::clamp(s.composition.selectedCandidate, 0, candidates - 1) : 0;
    s.composing = true;
}

void DeliverImeModeName(const char* cp932) {
    Inputs().modeName = cp932 ? cp932 : "";
}

void ResetTextInputs() {
    TextInputs& s = Inputs();
    const bool wasActive = s.active != 0;
    s.inputs.clear();
    s.active = 0;
    EndComposition();
    s.modeName.clear();
    // Stops the system's text input only if something was active, matching DeleteTextInput.
    // nextHandle is not reset, so handles keep rising.
    if (wasActive) StopTextInput();
}
