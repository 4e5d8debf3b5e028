/*
 * Implements the Shift-JIS walkers declared in sjis.h, each stepping through a NUL-terminated
 * string by SjisCharLength so trail bytes are never read as ASCII. Only single-byte characters are
 * edited or matched; the cut and copy helpers end on character boundaries.
 */
#include "engine/data/sjis.h"

#include <cstring>

void ToUpperAsciiSjis(char* text) {
    if (!text) return;
    char* p = text;
    while (*p) {
        const size_t n = SjisCharLength(p);
        if (n == 1 && *p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
        p += n;
    }
}

const char* FindCharSjis(const char* text, char ch) {
    const char* p = text;
    while (*p) {
        const size_t n = SjisCharLength(p);
        const bool single = IsSjisSingle(static_cast<uint8_t>(*p));
        p += n;
        // p has already passed the character, so p[-1] is its byte and the result lies just after
        // it.
        if (single && p[-1] == ch) return p;
    }
    // With no match p rests on the terminating NUL, never null.
    return p;
}

char* FindCharSjis(char* text, char ch) {
    return const_cast<char*>(FindCharSjis(static_cast<const char*>(text), ch));
}

namespace {

bool IsRequestSyntax(char c) {
    static const char kSet[] = "!#()*/{}:;-+=^~|[]@?,.&%$<>`\"'\\\n\t\r";
    return c != 0 && std::strchr(kSet, c) != nullptr;
}

} // namespace

void SanitizeText(char* text, bool allowSpace) {
    if (!text) return;
    char* p = text;
    while (*p) {
        const size_t n = SjisCharLength(p);
        if (IsSjisSingle(static_cast<uint8_t>(*p))) {
            if ((*p == ' ' && !allowSpace) || IsRequestSyntax(*p)) *p = '_';
        }
        p += n;
    }
}

size_t SjisCutLength(const char* text, size_t length) {
    size_t i = 0;
    while (i < length && text[i]) {
        const size_t n = SjisCharLength(text + i);
        if (i + n > length) break;
        // E.g. "A", 0x82, NUL with length 3 gives 1: the lead byte's length is 1 only because its
        // trail is NUL.
        if (n == 1 && !IsSjisSingle(static_cast<uint8_t>(text[i]))) break; // lone lead byte
        i += n;
    }
    return i;
}

size_t CopyTextSjis(char* dst, size_t dstSize, const char* src) {
    if (dstSize == 0) return 0;
    // One byte is kept for the terminator; dstSize 1 writes only the NUL.
    const size_t n = src ? SjisCutLength(src, dstSize - 1) : 0;
    if (n) std::memcpy(dst, src, n);
    dst[n] = 0;
    return n;
}
