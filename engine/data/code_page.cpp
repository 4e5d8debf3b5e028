/*
 * Wraps the platform's CP932 and UTF-8 converters and adds fixed-size forms that cut a result only
 * at a character boundary. ToUtf8 returns its text in a buffer of the calling thread, while
 * FromUtf8 writes into the caller's buffer and reports a cut.
 */
#include "engine/data/code_page.h"

#include <cstring>

#include "engine/platform/codepage.h"
#include "engine/data/sjis.h"

namespace {

// Length of the longest prefix of a UTF-8 text within `limit` bytes that ends on a whole
// character.
size_t Utf8CutLength(const std::string& s, size_t limit) {
    if (s.size() <= limit) return s.size();
    // Backs up from `limit` while the byte there is a UTF-8 continuation byte (10xxxxxx), so the
    // cut falls just before a lead byte. A 3-byte character starting at 1022 with limit 1023 gives
    // 1022.
    size_t n = limit;
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80)
        n--;
    return n;
}

} // namespace

std::string ToUtf8String(const std::string& cp932) {
    return Cp932ToUtf8(cp932);
}

std::string FromUtf8String(const std::string& utf8) {
    return Utf8ToCp932(utf8);
}

const char* ToUtf8(const char* text) {
    // A null text converts as empty.
    thread_local char buffer[1024];
    const std::string s = ToUtf8String(text ? text : "");
    const size_t n = Utf8CutLength(s, sizeof buffer - 1);
    std::memcpy(buffer, s.data(), n);
    buffer[n] = 0;
    return buffer;
}

int FromUtf8(const char* text, char* dst, size_t dstSize) {
    if (!dst || dstSize == 0) return -1;
    const std::string s = FromUtf8String(text ? text : "");
    // SjisCutLength keeps double-byte characters whole within dstSize - 1 bytes, which leaves room
    // for the NUL.
    const size_t n = SjisCutLength(s.c_str(), dstSize - 1);
    std::memcpy(dst, s.data(), n);
    dst[n] = 0;
    // A cut result is still written and terminated; only the return value tells the caller it is
    // incomplete.
    return n == s.size() ? 0 : -1;
}
