// Conversion between the game's Shift-JIS (CP932) text and UTF-8, for the edges where text
// leaves or enters the program (message boxes, text entry, file names).
#pragma once
#include <string>

// Each character that does not convert becomes one '?'; never fails.
std::string Cp932ToUtf8(const std::string& text);
std::string Utf8ToCp932(const std::string& text);
