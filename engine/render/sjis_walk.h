// The character rule every text walker of the renderer shares: 0x09, 0x0A,
// 0x0D, 0x20-0x7E and 0xA1-0xDF are single bytes, any other byte starts a pair.
// A pair whose second byte is the terminating zero is cut to its first byte, so
// no walker ever steps over the end of a string.
#pragma once
#include <cstdint>

inline bool IsSingleByteChar(uint8_t b) {
    return b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

// Bytes taken by the character at p: 0 at the end, 1 or 2 otherwise.
inline int SjisCharBytes(const char* p) {
    const uint8_t b = static_cast<uint8_t>(p[0]);
    if (b == 0) return 0;
    if (IsSingleByteChar(b)) return 1;
    return p[1] == 0 ? 1 : 2;
}
