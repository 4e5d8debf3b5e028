#include "engine/data/text_lines.h"

#include <cstring>

#include "engine/data/le7_archive.h"
#include "engine/data/sjis.h"

CTextLines langText;
CTextLines systemText;
CTextLines nameLists[3];

namespace {

// A byte that leads a two-byte character in a comment line: the control bytes and 0x7F-0xA0
// count as lead bytes too, so a comment's CR is only found on a character boundary.
bool IsCommentLead(uint8_t b) {
    if (b == 0x0D || b == 0x0A || b == 0x09) return false;
    return !IsSjisSingle(b);
}

// Steps over a line end at `p`: a CR and the LF after it, if any. The byte after a bare CR is
// the next line's first character (or the text's terminator), so it is never swallowed.
size_t LineEndLength(const char* p) {
    return p[0] == '\r' ? (p[1] == '\n' ? 2 : 1) : 0;
}

} // namespace

size_t SkipCommentLines(const char* text) {
    const char* p = text;
    while (*p == ';') {
        while (*p && *p != '\r') {
            if (IsCommentLead(static_cast<uint8_t>(*p)) && p[1] != 0)
                p += 2;
            else
                p += 1;
        }
        if (!*p) break;
        p += LineEndLength(p);
    }
    return static_cast<size_t>(p - text);
}

int CTextLines::LoadLines(const char* fileName, const char* archiveName) {
    Clear();
    CBuffer raw;
    if (LoadArchiveFile(fileName, raw, archiveName, true) != 0) return -1;
    return SplitLines(raw.data, raw.size);
}

int CTextLines::SplitLines(const void* bytes, size_t size) {
    Clear();
    if (size > UINT32_MAX - 1) return -1;
    // A terminated copy of the input, so the walk below always meets a NUL.
    CBuffer in;
    if (in.Reserve(static_cast<uint32_t>(size + 1), true) != 0) return -1;
    if (size) std::memcpy(in.data, bytes, size);
    CBuffer work;
    if (work.Reserve(static_cast<uint32_t>(size + 1), true) != 0) return -1;

    const char* p = reinterpret_cast<const char*>(in.data);
    char* out = reinterpret_cast<char*>(work.data);
    size_t used = 0;
    int32_t count = 1;
    p += SkipCommentLines(p);
    while (*p) {
        const auto b = static_cast<uint8_t>(*p);
        if (b == '\r') {
            out[used++] = 0;
            count++;
            p += LineEndLength(p);
            p += SkipCommentLines(p);
        } else if (b == '\\' && p[1] == 'n') {
            out[used++] = '\n';
            p += 2;
        } else if (IsSjisSingle(b)) {
            out[used++] = *p++;
        } else if (p[1] != 0) {
            out[used++] = p[0];
            out[used++] = p[1];
            p += 2;
        } else {
            p++; // a lead byte cut off by the end of the text is dropped
        }
    }
    out[used++] = 0;

    CBuffer exact;
    if (exact.Reserve(static_cast<uint32_t>(used), true) != 0) return -1;
    std::memcpy(exact.data, out, used);
    lines_.reserve(static_cast<size_t>(count));
    const char* line = reinterpret_cast<const char*>(exact.data);
    for (int32_t i = 0; i < count; i++) {
        lines_.push_back(line);
        line += std::strlen(line) + 1;
    }
    data_ = std::move(exact);
    count_ = count;
    return 0;
}

int CTextLines::SetStrings(const void* bytes, size_t size) {
    Clear();
    if (size > UINT32_MAX) return -1;
    CBuffer copy;
    if (copy.Reserve(static_cast<uint32_t>(size), false) != 0) return -1;
    if (size) std::memcpy(copy.data, bytes, size);
    const char* base = reinterpret_cast<const char*>(copy.data);
    size_t start = 0;
    for (size_t i = 0; i < size; i++) {
        if (base[i] == 0) {
            lines_.push_back(base + start);
            start = i + 1;
        }
    }
    data_ = std::move(copy);
    count_ = static_cast<int32_t>(lines_.size());
    return 0;
}

const char* CTextLines::Get(int index) const {
    if (index < 0 || index >= count_) return " ";
    return lines_[static_cast<size_t>(index)];
}

void CTextLines::Clear() {
    data_.Release();
    lines_.clear();
    lines_.shrink_to_fit();
    count_ = 0;
}

int LoadLanguage(const char* fileName) {
    langText.Clear();
    CBuffer raw;
    if (LoadArchiveFile(fileName, raw, kArchiveData3, false) != 0) return -1;
    return langText.SetStrings(raw.data, raw.size);
}
