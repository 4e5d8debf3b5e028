// The one formatter for language and system texts used as formats. Such texts are game data,
// so a text is never trusted to match its arguments: only "%d" (an integer argument) and "%s"
// (a text argument) are conversions, any other '%' stands as it is, and the output is bounded
// and never splits a two-byte character. When the text asks for a conversion the arguments do
// not supply (wrong kind, or too few), it is not formatted: the text is copied as it stands and
// the arguments are appended plainly, each after a space.
//
//     FormatText(textScratch, langText.Get(120), {count, unitName});
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

class TextArg {
  public:
    enum Kind : uint8_t { kInt, kText };

    TextArg(int v) : kind_(kInt), number_(v) {}
    TextArg(long v) : kind_(kInt), number_(v) {}
    TextArg(long long v) : kind_(kInt), number_(v) {}
    TextArg(unsigned v) : kind_(kInt), number_(v) {}
    TextArg(unsigned long v) : kind_(kInt), number_(static_cast<int64_t>(v)) {}
    TextArg(const char* s) : kind_(kText), text_(s ? s : "") {}
    TextArg(char* s) : kind_(kText), text_(s ? s : "") {}
    TextArg(const std::string& s) : kind_(kText), text_(s.c_str()) {}

    Kind kind() const { return kind_; }
    int64_t number() const { return number_; }
    const char* text() const { return text_; }

  private:
    Kind kind_;
    int64_t number_ = 0;
    const char* text_ = nullptr;
};

// Formats into `dst` (`dstSize` bytes, always NUL-terminated when dstSize > 0) and returns the
// position of the terminating NUL. `ok`, when given, tells whether the text's conversions
// matched the arguments.
char* FormatText(char* dst, size_t dstSize, const char* format, std::initializer_list<TextArg> args = {},
                 bool* ok = nullptr);

template <size_t N>
char* FormatText(char (&dst)[N], const char* format, std::initializer_list<TextArg> args = {},
                 bool* ok = nullptr) {
    return FormatText(dst, N, format, args, ok);
}
