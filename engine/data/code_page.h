// Conversions between the game's CP932 text and UTF-8, through iconv, whatever the locale.
// Bytes that cannot be converted become '?'.
#pragma once
#include <cstddef>
#include <string>

// The text converted to UTF-8 in a 1024-byte buffer of the calling thread, valid until that
// thread's next call. A result that would not fit is cut after the last whole character.
const char* ToUtf8(const char* text);

// Converts a UTF-8 text into CP932 in `dst` of `dstSize` bytes, always NUL-terminated when
// dstSize > 0. 0, or -1 when the result had to be cut (on a character boundary) or dstSize is 0.
int FromUtf8(const char* text, char* dst, size_t dstSize);

// Whole-string forms without a size limit.
std::string ToUtf8String(const std::string& cp932);
std::string FromUtf8String(const std::string& utf8);
