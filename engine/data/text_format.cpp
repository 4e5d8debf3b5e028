/*
 * Formats game-data texts into a bounded buffer, with only %d and %s as conversions. WalkFormat
 * splits the format into literal runs and conversions, stepping one Shift-JIS character at a time
 * so that a '%' byte inside a two-byte character is never taken as a conversion. FormatText walks
 * the format twice. ArgumentsMatch first checks the argument kinds and count, and only on a match
 * does the second walk write through BoundedWriter. Otherwise the format and the space-separated
 * arguments are written plainly.
 */
#include "engine/data/text_format.h"

#include <cstring>
#include <string_view>

#include "engine/data/sjis.h"

namespace {

// Appends to a bounded buffer, keeping room for the NUL and never splitting a character.
class BoundedWriter {
  public:
    BoundedWriter(char* dst, size_t size) : dst_(dst), cap_(size ? size - 1 : 0), valid_(size > 0) {}

    void Put(const char* text, size_t length) {
        if (full_ || !valid_) return;
        const size_t room = cap_ - used_;
        // Once a piece does not fit, it is cut to a whole-character length and full_ stops every
        // later write, so the output never resumes after a gap.
        if (length > room) {
            length = SjisCutLength(text, room);
            full_ = true;
        }
        std::memcpy(dst_ + used_, text, length);
        used_ += length;
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void PutNumber(int64_t v) {
        char digits[24];
        char* p = digits + sizeof digits;
        // Negating through uint64_t keeps INT64_MIN representable; e.g. v=-42 gives u=42, and the
        // digits are written backward, '2' then '4', then '-'.
        uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0) *--p = '-';
        Put(p, static_cast<size_t>(digits + sizeof digits - p));
    }
    char* Finish() {
        // With dstSize 0 nothing was written and no terminator fits, so dst itself is returned.
        if (!valid_) return dst_;
        dst_[used_] = 0;
        return dst_ + used_;
    }

  private:
    char* dst_;
    size_t cap_;
    size_t used_ = 0;
    bool valid_;
    bool full_ = false;
};

// Walks the format, calling onText for literal runs and onConversion for "%d" / "%s".
template <class OnText, class OnConversion>
void WalkFormat(const char* format, OnText onText, OnConversion onConversion) {
    const char* run = format;
    const char* p = format;
    while (*p) {
        const size_t n = SjisCharLength(p);
        if (n == 1 && *p == '%' && (p[1] == 'd' || p[1] == 's')) {
            if (p > run) onText(run, static_cast<size_t>(p - run));
            onConversion(p[1]);
            p += 2;
            run = p;
            continue;
        }
        p += n;
    }
    if (p > run) onText(run, static_cast<size_t>(p - run));
}

bool ArgumentsMatch(const char* format, std::initializer_list<TextArg> args) {
    const TextArg* next = args.begin();
    bool ok = true;
    WalkFormat(
        format, [](const char*, size_t) {},
        [&](char conv) {
            // Too few arguments fail the match, while arguments left over after the last
            // conversion still count as a match.
            if (next == args.end()) {
                ok = false;
                return;
            }
            const TextArg::Kind want = conv == 'd' ? TextArg::kInt : TextArg::kText;
            if (next->kind() != want) ok = false;
            ++next;
        });
    return ok;
}

} // namespace

char* FormatText(char* dst, size_t dstSize, const char* format, std::initializer_list<TextArg> args,
                 bool* ok) {
    BoundedWriter out(dst, dstSize);
    // A null format acts as empty; because extra arguments still match, the output is then empty.
    if (!format) format = "";
    const bool match = ArgumentsMatch(format, args);
    if (ok) *ok = match;
    if (match) {
        const TextArg* next = args.begin();
        WalkFormat(
            format, [&](const char* text, size_t length) { out.Put(text, length); },
            [&](char) {
                const TextArg& a = *next++;
                if (a.kind() == TextArg::kInt)
                    out.PutNumber(a.number());
                else
                    out.Put(a.text());
            });
    } else {
        out.Put(format);
        for (const TextArg& a : args) {
            out.Put(" ", 1);
            if (a.kind() == TextArg::kInt)
                out.PutNumber(a.number());
            else
                out.Put(a.text());
        }
    }
    return out.Finish();
}
