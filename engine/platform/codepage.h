// Conversion between the game's Shift-JIS (CP932) text and UTF-8, for the edges where text
// leaves or enters the program (message boxes, text entry, file names).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// CP932 bytes that stand alone: tab, line feed, carriage return, printable ASCII and
// half-width katakana; any other byte leads a two-byte character.
inline bool IsSingleByteCp932(uint8_t b) {
    return b == 0x09 || b == 0x0A || b == 0x0D || (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

// Each character that does not convert becomes one '?'; never fails.
std::string Cp932ToUtf8(const std::string& text);
std::string Utf8ToCp932(const std::string& text);
// The characters of a UTF-8 text, each converted to CP932 on its own (one or two bytes).
// Characters CP932 cannot hold, and malformed sequences, are left out.
std::vector<std::string> Utf8ToCp932Characters(const std::string& text);
