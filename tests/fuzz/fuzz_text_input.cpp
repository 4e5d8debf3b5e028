// Drives a text input with arbitrary typing, editing keys, preset texts and compositions, and
// checks after every step that the text stays within its byte limit, holds only whole
// characters, and that the caret and selection stay on character boundaries inside it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/platform/codepage.h"
#include "engine/platform/headless.h"
#include "engine/platform/scan_codes.h"
#include "engine/platform/text_input.h"

namespace {

// Walks forward from 0 one character at a time, 1 byte for a single-byte code and 2 for a lead
// byte, and holds when the walk lands exactly on `at`. If a lead byte is at 0, at=1 gives p=2, so
// the result is false. Callers check at <= n first, so the walk never reads past the text.
bool OnBoundary(const std::string& text, int at) {
    int p = 0;
    while (p < at)
        p += IsSingleByteCp932(static_cast<uint8_t>(text[size_t(p)])) ? 1 : 2;
    return p == at;
}

void Check(int handle, int maxBytes, bool multiLine) {
    char buf[512];
    // maxBytes is at most 39, so the 512-byte buffer holds any text the input may keep.
    const int n = GetTextInputString(handle, buf, sizeof buf);
    // n must equal strlen, so the text may hold no embedded zero byte.
    if (n < 0 || n > maxBytes || std::strlen(buf) != size_t(n)) __builtin_trap();
    const std::string text(buf, size_t(n));
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<uint8_t>(text[i]);
        if ((b < 0x20 && !(multiLine && b == '\n')) || b == 0x7F) __builtin_trap(); // no other controls
        if (IsSingleByteCp932(b)) {
            ++i;
            continue;
        }
        // A lead byte must be followed by a trail byte inside the text.
        if (i + 1 >= text.size() || text[i + 1] == 0) __builtin_trap(); // a lead byte alone
        i += 2;
    }
    const int caret = GetTextInputCaret(handle);
    if (caret < 0 || caret > n || !OnBoundary(text, caret)) __builtin_trap();
    int a = 0, b = 0;
    if (GetTextInputSelection(handle, &a, &b) != 0) __builtin_trap();
    // a == -1 means nothing is selected. Otherwise the range must be non-empty and inside the
    // text, and both ends must lie on character boundaries.
    if (a != -1 && (a < 0 || b > n || a >= b || !OnBoundary(text, a) || !OnBoundary(text, b)))
        __builtin_trap();
    ImeComposition c;
    // Composition clauses are checked against the composition's own text, not against the input's
    // text.
    if (GetImeComposition(&c)) {
        const int length = int(c.text.size());
        if (c.caret < 0 || c.caret > length) __builtin_trap();
        for (const ImeClause& clause : c.clauses)
            if (clause.start < 0 || clause.length < 0 || clause.start + clause.length > length)
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first two bytes are the header: the byte limit and the flags.
    if (size < 2) return 0;
    // The headless backend is reset only on the first run. Text inputs are reset on every run.
    static bool started = false;
    if (!started) {
        HeadlessReset();
        started = true;
    }
    ResetTextInputs();
    const int maxBytes = data[0] % 40;
    const uint8_t flags = data[1];
    // Flag bits 0 to 4 go to the input as they stand. Bit 4 also lets Check accept '\n', as a
    // multi-line input.
    const int handle = CreateTextInput(maxBytes, flags & 1, (flags >> 1) & 1, (flags >> 2) & 1,
                                       (flags >> 3) & 1, (flags >> 4) & 1);
    if (handle <= 0 || ActivateTextInput(handle) != 0) __builtin_trap();
    static const int kKeys[] = {scan::Backspace, scan::Delete, scan::Left, scan::Right, scan::Home,
                                scan::End,       scan::Enter,  scan::Esc,  scan::A};
    size_t i = 2;
    while (i < size) {
        const uint8_t op = data[i++];
        // The low 3 bits of op pick the action and the high 5 bits give a length from 0 to 31, cut
        // to the bytes left. For op=0x29, 0x29&7=1 is a commit and 0x29>>3 gives 5 bytes.
        const size_t len = std::min<size_t>(op >> 3, size - i);
        const std::string chunk(reinterpret_cast<const char*>(data + i), len);
        switch (op & 7) {
        case 0:
        case 1:
            DeliverTextInputCommit(chunk.c_str());
            i += len;
            break;
        case 2:
            // Key actions consume no payload bytes. The top bit of op gives the second argument.
            DeliverTextInputKey(kKeys[(op >> 3) % 9], (op >> 7) != 0);
            break;
        case 3:
            SetTextInputString(handle, chunk.c_str());
            i += len;
            break;
        case 4:
            DeliverTextInputComposition(chunk.c_str(), op >> 3);
            i += len;
            break;
        // Actions 5 to 7 pick a key by op%9 instead of op>>3.
        default:
            DeliverTextInputKey(kKeys[op % 9], (op & 0x80) != 0);
            break;
        }
        Check(handle, maxBytes, (flags >> 4) & 1);
    }
    DeleteTextInput(handle);
    return 0;
}
