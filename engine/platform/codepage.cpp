#include "engine/platform/codepage.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace {

// Bytes to step over at an unconvertible character: a whole well-formed character when
// there is one, else one byte.
size_t BadCharacterLength(const char* src, size_t left, bool inputIsCp932) {
    const auto b = static_cast<uint8_t>(*src);
    if (inputIsCp932) return (left >= 2 && !IsSingleByteCp932(b)) ? 2 : 1;
    size_t want = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    for (size_t k = 1; k < want; k++)
        if (k >= left || (static_cast<uint8_t>(src[k]) & 0xC0) != 0x80) return 1;
    return want;
}

// One iconv descriptor per call keeps threads apart; conversions are short and rare.
std::string Convert(const char* to, const char* from, const std::string& text, bool inputIsCp932) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter: keep the ASCII part so a message still says something.
        std::string r;
        for (unsigned char c : text)
            r += c < 0x80 ? char(c) : '?';
        return r;
    }
    std::string out;
    char buf[512];
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        if (r != size_t(-1)) break;
        if (errno == E2BIG) continue;
        // An invalid or cut character: mark it with one '?' and step over it.
        const size_t skip = BadCharacterLength(in, inLeft, inputIsCp932);
        in += skip;
        inLeft -= skip;
        out += '?';
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* o = buf;
    size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, size_t(o - buf));
    iconv_close(cd);
    return out;
}

} // namespace

std::string Cp932ToUtf8(const std::string& text) {
    return Convert("UTF-8", "CP932", text, true);
}
std::string Utf8ToCp932(const std::string& text) {
    return Convert("CP932", "UTF-8", text, false);
}

std::vector<std::string> Utf8ToCp932Characters(const std::string& text) {
    std::vector<std::string> out;
    iconv_t cd = iconv_open("CP932", "UTF-8");
    const bool haveConverter = cd != reinterpret_cast<iconv_t>(-1);
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = BadCharacterLength(text.data() + at, text.size() - at, false);
        const auto lead = static_cast<uint8_t>(text[at]);
        // A lone continuation byte or a cut sequence is one bad byte: skip it.
        const bool wellFormed = lead < 0x80 || (lead >= 0xC0 && length > 1);
        if (wellFormed) {
            if (lead < 0x80) {
                out.emplace_back(1, char(lead));
            } else if (haveConverter) {
                char buf[8];
                char* in = const_cast<char*>(text.data() + at);
                size_t inLeft = length;
                char* o = buf;
                size_t oLeft = sizeof buf;
                if (iconv(cd, &in, &inLeft, &o, &oLeft) != size_t(-1) && inLeft == 0 && o > buf)
                    out.emplace_back(buf, size_t(o - buf));
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        at += length;
    }
    if (haveConverter) iconv_close(cd);
    return out;
}
