// Runs every Shift-JIS walker, the text tables, the formatter and the code-page conversions over
// arbitrary bytes. Texts are copied into exact-size heap blocks so any read past the NUL shows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/code_page.h"
#include "engine/data/sjis.h"
#include "engine/data/sort_list.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const size_t half = size / 2;
    std::vector<char> a(data, data + half);
    a.push_back(0);
    std::vector<char> b(data + half, data + size);
    b.push_back(0);

    CTextLines lines;
    lines.SplitLines(data, size);
    // Every line is read to its end: a line that runs past its buffer shows under the sanitizer.
    size_t read = 0;
    for (int i = 0; i < lines.Count(); i++)
        read += std::strlen(lines.Get(i));
    if (read > size) __builtin_trap();
    lines.SetStrings(data, size);
    SkipCommentLines(a.data());

    char out[64];
    char* end = FormatText(out, a.data(), {12345, b.data(), -7});
    if (end < out || end >= out + sizeof out || *end != 0) std::abort();
    end = FormatText(out, b.data(), {a.data()});
    if (end < out || end >= out + sizeof out || *end != 0) std::abort();

    std::vector<char> upper = a;
    ToUpperAsciiSjis(upper.data());
    std::vector<char> clean = b;
    SanitizeText(clean.data(), size % 2 == 0);
    const char* found = FindCharSjis(a.data(), size ? static_cast<char>(data[0]) : 'x');
    if (found < a.data() || found > a.data() + std::strlen(a.data())) std::abort();

    ToUtf8(a.data());
    char sjis[32];
    FromUtf8(b.data(), sjis, sizeof sjis);
    if (std::strlen(sjis) >= sizeof sjis) std::abort();

    SortEntry x{0, 0, 1}, y{0, 0, 2};
    x.SetText(a.data());
    y.SetText(b.data());
    if (CompareSortNames(x, y) != -CompareSortNames(y, x)) std::abort();
    return 0;
}
