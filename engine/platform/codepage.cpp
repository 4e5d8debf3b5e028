#include "engine/platform/codepage.h"

#include <cerrno>
#include <iconv.h>

namespace {
std::string Convert(const char* to, const char* from, const std::string& text) {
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
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        if (r == size_t(-1)) {
            if (errno == E2BIG) continue;
            // An invalid or cut sequence: mark it and step over one byte.
            out += '?';
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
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
    return Convert("UTF-8", "CP932", text);
}
std::string Utf8ToCp932(const std::string& text) {
    return Convert("CP932", "UTF-8", text);
}
