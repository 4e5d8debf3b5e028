// Shift-JIS helpers. A byte is a character of its own when it is 0x09, 0x0A, 0x0D, 0x20-0x7E
// or 0xA1-0xDF; any other byte leads a two-byte character. Every walker here stops at a NUL,
// also when it stands where a trail byte should be.
#pragma once
#include <cstddef>
#include <cstdint>

inline bool IsSjisSingle(uint8_t b) {
    return b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

// Number of bytes of the character at `p` (1 or 2); 1 for a lead byte whose trail is NUL, and
// 0 at the NUL itself.
inline size_t SjisCharLength(const char* p) {
    const auto b = static_cast<uint8_t>(p[0]);
    if (b == 0) return 0;
    if (IsSjisSingle(b) || p[1] == 0) return 1;
    return 2;
}

// a-z to A-Z in place; trail bytes are left alone.
void ToUpperAsciiSjis(char* text);

// The position just after the first single-byte `ch`, or the terminating NUL when there is none.
// Trail bytes equal to `ch` do not count.
const char* FindCharSjis(const char* text, char ch);
char* FindCharSjis(char* text, char ch);

// Replaces, in place, every single-byte character the web server's request syntax must not
// see with '_'; spaces too unless `allowSpace`.
void SanitizeText(char* text, bool allowSpace);

// The longest prefix of the first `length` bytes of `text` that ends on a character boundary
// (never keeps a lead byte without its trail).
size_t SjisCutLength(const char* text, size_t length);

// Copies `src` into `dst` of `dstSize` bytes, cut on a character boundary, always terminated
// (when dstSize > 0). Returns the bytes copied.
size_t CopyTextSjis(char* dst, size_t dstSize, const char* src);
