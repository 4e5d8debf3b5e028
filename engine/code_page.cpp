#include "engine/code_page.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "engine/sjis.h"

namespace {

// One iconv descriptor per call keeps threads apart; conversions are short and rare.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`, replacing each unconvertible input character with '?'.
    std::string Run(const char* in, size_t inLength, bool inputIsSjis) {
        std::string out;
        if (!Ok()) return out;
        char buffer[256];
        char* src = const_cast<char*>(in);
        size_t left = inLength;
        while (left > 0) {
            char* dst = buffer;
            size_t room = sizeof buffer;
            const size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: skip one input character and write a '?'.
            size_t skip = 1;
            if (inputIsSjis) {
                skip = (left >= 2 && !IsSjisSingle(static_cast<uint8_t>(*src))) ? 2 : 1;
            } else {
                const auto b = static_cast<uint8_t>(*src);
                size_t want = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
                // Only a well-formed sequence is skipped whole; a broken one loses one byte.
                for (size_t k = 1; k < want; k++) {
                    if (k >= left || (static_cast<uint8_t>(src[k]) & 0xC0) != 0x80) {
                        want = 1;
                        break;
                    }
                }
                skip = want;
            }
            src += skip;
            left -= skip;
            out += '?';
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

  private:
    iconv_t cd_;
};

// Length of the longest prefix of a UTF-8 text within `limit` bytes that ends on a whole
// character.
size_t Utf8CutLength(const std::string& s, size_t limit) {
    if (s.size() <= limit) return s.size();
    size_t n = limit;
    while (n > 0 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80)
        n--;
    return n;
}

} // namespace

std::string ToUtf8String(const std::string& cp932) {
    Converter c("UTF-8", "CP932");
    return c.Run(cp932.data(), cp932.size(), true);
}

std::string FromUtf8String(const std::string& utf8) {
    Converter c("CP932", "UTF-8");
    return c.Run(utf8.data(), utf8.size(), false);
}

const char* ToUtf8(const char* text) {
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
    const size_t n = SjisCutLength(s.c_str(), dstSize - 1);
    std::memcpy(dst, s.data(), n);
    dst[n] = 0;
    return n == s.size() ? 0 : -1;
}
