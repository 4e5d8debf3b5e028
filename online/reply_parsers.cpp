#include "online/reply_parsers.h"

#include <cstring>
#include <string>

#include "engine/data/code_page.h"
#include "engine/data/sjis.h"

namespace {

// Names go through one conversion together, kept apart by this byte (control bytes inside a
// name are turned into '_' first, so it cannot occur in one).
constexpr char kNameSeparator = '\x01';
// A UTF-8 name longer than this cannot fit any field, whatever its characters.
constexpr size_t kMaxNameUtf8 = 255;

const char* AfterFirstDollar(const char* body) {
    if (!body) return nullptr;
    const char* dollar = strchr(body, '$');
    return dollar ? dollar + 1 : nullptr;
}

// A decimal in int32 range: an optional '-' and 1..10 digits. Advances p past it.
bool ReadStrictInt(const char*& p, int32_t* out) {
    const char* q = p;
    const bool negative = *q == '-';
    if (negative) ++q;
    int64_t v = 0;
    int digits = 0;
    while (*q >= '0' && *q <= '9') {
        if (++digits > 10) return false;
        v = v * 10 + (*q++ - '0');
    }
    if (digits == 0) return false;
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = int32_t(v);
    p = q;
    return true;
}

// The number at the start of a field, read the forgiving way the ranking's numbers always
// were: leading digits only (none reads 0), clamped to int32.
int32_t ReadLenientInt(const char* p, const char* end) {
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    int64_t v = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (v < 0x80000000LL) v = v * 10 + (*p - '0');
    if (negative) v = -v;
    return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

bool IsBlank(const char* p) {
    for (; *p; ++p)
        if (*p != '\r' && *p != '\n' && *p != ' ' && *p != '\t') return false;
    return true;
}

// Appends one UTF-8 name to the joined text: C2 81 pairs read "__", control bytes '_', at most
// kMaxNameUtf8 bytes cut before a continuation byte.
void AppendName(std::string& joined, const char* name, size_t length) {
    if (length > kMaxNameUtf8) {
        length = kMaxNameUtf8;
        while (length > 0 && (uint8_t(name[length]) & 0xC0) == 0x80)
            --length;
    }
    for (size_t i = 0; i < length; ++i) {
        const auto c = uint8_t(name[i]);
        if (c == 0xC2 && i + 1 < length && uint8_t(name[i + 1]) == 0x81) {
            joined += "__";
            ++i;
        } else {
            joined += (c < 0x20 || c == 0x7F) ? '_' : char(c);
        }
    }
    joined += kNameSeparator;
}

bool IsAscii(const std::string& text) {
    for (char c : text)
        if (uint8_t(c) >= 0x80) return false;
    return true;
}

// Converts the joined names from UTF-8 (all in one go) and hands each to `store` in order.
template <typename Store> void ConvertNames(const std::string& joined, int count, Store store) {
    const std::string sjis = IsAscii(joined) ? joined : FromUtf8String(joined);
    size_t start = 0;
    for (int i = 0; i < count; ++i) {
        size_t end = sjis.find(kNameSeparator, start);
        if (end == std::string::npos) end = sjis.size();
        store(i, sjis.data() + std::min(start, sjis.size()), end - std::min(start, end));
        start = end + 1;
    }
}

} // namespace

void CopyPlainText(char* dst, size_t size, const char* src, size_t length) {
    if (!dst || size == 0) return;
    size_t k = 0;
    for (size_t i = 0; src && i < length && src[i] && k + 1 < size;) {
        const auto c = uint8_t(src[i]);
        if (IsSjisSingle(c) || c < 0x20 || c == 0x7F) {
            dst[k++] = (c == '$' || c < 0x20 || c == 0x7F) ? '_' : char(c);
            ++i;
            continue;
        }
        // A pair: both bytes must be there and fit.
        if (i + 1 >= length || src[i + 1] == 0 || k + 2 >= size) break;
        dst[k++] = src[i];
        dst[k++] = src[i + 1];
        i += 2;
    }
    dst[k] = 0;
}

RegistrationReply ParseRegistrationReply(const char* body) {
    RegistrationReply reply;
    const char* p = AfterFirstDollar(body);
    if (!p || *p == 0) return reply;
    if (*p == 'E') {
        reply.result = RegistrationResult::Refused;
        return reply;
    }
    if (*p == 'T') {
        char converted[sizeof reply.message];
        FromUtf8(p + 1, converted, sizeof converted);
        CopyPlainText(reply.message, sizeof reply.message, converted, sizeof converted);
        reply.result = RegistrationResult::ServerMessage;
        return reply;
    }
    reply.result = RegistrationResult::Malformed;
    int32_t values[4];
    for (int32_t& v : values) {
        if (!ReadStrictInt(p, &v) || *p != ',') return reply;
        ++p;
    }
    if (values[0] < 1 || values[0] > 65535) return reply;
    // The opponent's id goes into request paths: exactly 13 characters the game can write.
    char id[kTransferIdBuffer];
    const size_t idLength = strcspn(p, "\r\n \t");
    if (idLength != kTransferIdChars || !IsBlank(p + idLength)) return reply;
    memcpy(id, p, kTransferIdChars);
    id[kTransferIdChars] = 0;
    if (!IsEncodedTransferId(id, rankAlphabet)) return reply;
    reply.ownRank = values[0];
    reply.value2 = values[1];
    reply.value3 = values[2];
    reply.value4 = values[3];
    memcpy(reply.opponentId, id, sizeof id);
    reply.result = RegistrationResult::Registered;
    return reply;
}

int32_t ParseWinReply(const char* body) {
    const char* p = AfterFirstDollar(body);
    if (!p || *p != 'R') return -1;
    ++p;
    int32_t rank = 0;
    if (!ReadStrictInt(p, &rank) || !IsBlank(p) || rank < 1 || rank > 65535) return -1;
    return rank;
}

int ParseRankList(const char* body, RankList* out) {
    if (!out) return -1;
    *out = RankList{};
    const char* p = AfterFirstDollar(body);
    int32_t own = 0;
    if (!p || !ReadStrictInt(p, &own) || *p != '$' || own < 0 || own > 65535) return -1;
    out->ownRank = own;
    ++p;
    std::string joined;
    int32_t forces[10];
    int count = 0;
    while (count < 10) {
        const char* nameEnd = strchr(p, ',');
        if (!nameEnd) break;
        const char* forceEnd = strchr(nameEnd + 1, ',');
        if (!forceEnd) break; // only whole entries count
        const int32_t force = ReadLenientInt(nameEnd + 1, forceEnd);
        if (force == 0) break;
        AppendName(joined, p, size_t(nameEnd - p));
        forces[count++] = force;
        p = forceEnd + 1;
    }
    ConvertNames(joined, count, [&](int i, const char* name, size_t length) {
        CopyPlainText(out->entries[i].name, sizeof out->entries[i].name, name, length);
        out->entries[i].force = forces[i];
    });
    out->count = count;
    return 0;
}

int ParseScoreReply(const char* body, size_t length, ScoreRanking* out) {
    if (!out) return -1;
    *out = ScoreRanking{};
    if (!body) return -1;
    const size_t size = strnlen(body, length);
    const char* end = body + size;
    const auto* dollar = static_cast<const char*>(memchr(body, '$', size));
    if (!dollar || dollar + 1 >= end) return -1;
    const char* text = dollar + 1;
    // Own rank: "P" and one to three digits closing the text; 0 or none is not ranked.
    const size_t textSize = size_t(end - text);
    for (size_t k = 2; k <= 4 && k <= textSize; ++k) {
        if (end[-ptrdiff_t(k)] != 'P') continue;
        bool digits = true;
        for (const char* d = end - k + 1; d < end; ++d)
            digits = digits && *d >= '0' && *d <= '9';
        if (!digits) continue;
        const int32_t rank = ReadLenientInt(end - k + 1, end);
        out->ownRank = rank == 0 ? kNotRanked : rank;
        break;
    }
    // Whole entries only: three comma-terminated fields each. A comma never occurs inside a
    // UTF-8 (or Shift-JIS) character, so counting on the raw text is exact.
    int32_t commas = 0;
    for (const char* c = text; c < end; ++c)
        commas += *c == ',';
    out->entriesInReply = commas / 3;
    const int32_t count = out->entriesInReply < kScoreEntries ? out->entriesInReply : kScoreEntries;
    std::string joined;
    joined.reserve(size_t(count) * 24);
    const char* p = text;
    for (int32_t i = 0; i < count; ++i) {
        const char* scoreEnd = static_cast<const char*>(memchr(p, ',', size_t(end - p)));
        const char* nameEnd = static_cast<const char*>(memchr(scoreEnd + 1, ',', size_t(end - scoreEnd - 1)));
        const char* timeEnd = static_cast<const char*>(memchr(nameEnd + 1, ',', size_t(end - nameEnd - 1)));
        ScoreEntry& e = out->entries[i];
        e.rank = int16_t(i + 1);
        e.score = ReadLenientInt(p, scoreEnd);
        const int64_t seconds = int64_t(ReadLenientInt(nameEnd + 1, timeEnd)) * 12;
        e.playSeconds = int32_t(seconds > INT32_MAX ? INT32_MAX : seconds < 0 ? 0 : seconds);
        AppendName(joined, scoreEnd + 1, size_t(nameEnd - scoreEnd - 1));
        p = timeEnd + 1;
    }
    ConvertNames(joined, count, [&](int i, const char* name, size_t n) {
        CopyPlainText(out->entries[i].name, sizeof out->entries[i].name, name, n);
    });
    out->count = count;
    return 0;
}

bool ScoreRankingIsEmpty(const ScoreRanking& ranking) {
    return ranking.count <= 1 && ranking.entries[0].score == 0;
}

void AddOwnScoreLine(ScoreRanking* ranking, const char* name, int32_t score, int32_t playSeconds) {
    if (!ranking || ranking->ownRank <= kScoreEntries) return;
    ScoreEntry& e = ranking->entries[kScoreEntries];
    e.rank = int16_t(ranking->ownRank > 32767 ? 32767 : ranking->ownRank);
    CopyPlainText(e.name, sizeof e.name, name, sizeof e.name);
    e.score = score;
    e.playSeconds = playSeconds;
}
