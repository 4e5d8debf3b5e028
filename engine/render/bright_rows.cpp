#include "engine/render/bright_rows.h"

#include <algorithm>

#include "engine/render/pixel_rows.h"
#include "engine/render/render_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kTopLevel = kBrightTableCount - 1; // higher levels are held to the last table

void BrightenEach(uint16_t* dst, const uint8_t* levels, int n, uint8_t base) {
    for (int i = 0; i < n; ++i)
        if (levels[i] > base)
            dst[i] = brightTables[std::min<int>(levels[i] - base, kTopLevel)][dst[i] & 0x7fff];
}

#if defined(__SSE2__)

// brightTables[k] adds k, 12k / 10 and 4 + 14k / 10 to a pixel's 8-bit red, green and blue, each
// held at 255. The 8-bit channels are the 5-bit ones times 8, so a 5-bit channel c becomes
// min(c + add / 8, 31): red gains k / 8, green 3k / 20 and blue (40 + 14k) / 80, all floored.
// The last two are multiply-highs: 9831 / 65536 and 820 / 65536 stay close enough to 3 / 20 and
// 1 / 80 for every k up to the top level that the floors never move. Lanes of level 0 keep their
// pixel as it is; the others lose bit 15, as the tables' entries do.
inline __m128i Brighten8(__m128i p, __m128i level) {
    const __m128i k = _mm_min_epi16(level, _mm_set1_epi16(kTopLevel));
    const __m128i top = _mm_set1_epi16(31);
    const __m128i addR = _mm_srli_epi16(k, 3);
    const __m128i addG = _mm_mulhi_epu16(k, _mm_set1_epi16(9831));
    const __m128i addB = _mm_mulhi_epu16(
        _mm_add_epi16(_mm_mullo_epi16(k, _mm_set1_epi16(14)), _mm_set1_epi16(40)), _mm_set1_epi16(820));
    auto channel = [&](__m128i c, __m128i add) {
        return _mm_min_epi16(_mm_add_epi16(_mm_and_si128(c, top), add), top);
    };
    const __m128i lit = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(channel(_mm_srli_epi16(p, 10), addR), 10),
                                                  _mm_slli_epi16(channel(_mm_srli_epi16(p, 5), addG), 5)),
                                     channel(p, addB));
    const __m128i dark = _mm_cmpeq_epi16(level, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(dark, p), _mm_andnot_si128(dark, lit));
}

// Eight levels above the base (base in every byte), widened to 16 bits.
inline __m128i Levels8(const uint8_t* l, __m128i base) {
    return _mm_unpacklo_epi8(_mm_subs_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(l)), base),
                             _mm_setzero_si128());
}

inline void Brighten8At(uint16_t* dst, const uint8_t* levels, __m128i base) {
    __m128i* p = reinterpret_cast<__m128i*>(dst);
    _mm_storeu_si128(p, Brighten8(_mm_loadu_si128(p), Levels8(levels, base)));
}

// A bit for each of sixteen levels above the base.
inline uint32_t LitBits16(const uint8_t* l, __m128i base) {
    const __m128i v = _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(l)), base);
    return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) & 0xffff;
}

inline uint64_t LitBits64(const uint8_t* l, __m128i base) {
    return LitBits16(l, base) | static_cast<uint64_t>(LitBits16(l + 16, base)) << 16 |
           static_cast<uint64_t>(LitBits16(l + 32, base)) << 32 |
           static_cast<uint64_t>(LitBits16(l + 48, base)) << 48;
}

// The same for the levels in [from, n), n - from below 64 and n at least 16, so the row's last
// sixteen levels can be read whole.
inline uint64_t LitBitsBefore(const uint8_t* levels, int from, int n, __m128i base) {
    uint64_t bits = 0;
    int k = from;
    for (; k + 16 <= n; k += 16)
        bits |= static_cast<uint64_t>(LitBits16(levels + k, base)) << (k - from);
    if (k < n)
        bits |= static_cast<uint64_t>(LitBits16(levels + n - 16, base) >> (16 - (n - k))) << (k - from);
    return bits;
}

// A row of sixteen pixels or more. Most of a light map is dark, so the row is first read into
// bits (a piece of the row at a time, the reads independent of each other), and the bits are then
// walked: eight pixels from each next lit level are brightened, their dark lanes kept, so no pixel
// is written twice and none outside the row. The walk waits only on bit arithmetic.
void BrightenLitRow(uint16_t* dst, const uint8_t* levels, int n, uint8_t baseLevel) {
    constexpr int kLanes = 8;
    const __m128i above = _mm_set1_epi8(static_cast<char>(baseLevel));
    constexpr int kWords = 16; // a piece of 1,024 levels
    uint64_t bits[kWords];
    int skip = 0; // lanes at the start of this piece brightened by the last step of the one before
    for (int base = 0; base < n; base += 64 * kWords) {
        const int end = n - base < 64 * kWords ? n : base + 64 * kWords;
        const int words = (end - base + 63) / 64;
        for (int w = 0; w < words; ++w) {
            const int at = base + 64 * w;
            bits[w] = end - at >= 64 ? LitBits64(levels + at, above) : LitBitsBefore(levels, at, n, above);
        }
        int w = 0;
        uint64_t lit = bits[0] & (~uint64_t{0} << skip);
        skip = 0;
        for (;;) {
            while (lit == 0) {
                if (++w == words) break;
                lit = bits[w];
            }
            if (lit == 0) break;
            const int i = base + 64 * w + __builtin_ctzll(lit);
            if (i + kLanes > n) {
                // The last step ends with the row; its lanes before i are done or dark.
                const int s = n - kLanes;
                const __m128i below = _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(i - s)),
                                                      _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
                __m128i* p = reinterpret_cast<__m128i*>(dst + s);
                _mm_storeu_si128(
                    p, Brighten8(_mm_loadu_si128(p), _mm_andnot_si128(below, Levels8(levels + s, above))));
                return;
            }
            Brighten8At(dst + i, levels + i, above);
            const int next = i + kLanes - base;
            if (next >> 6 == w) {
                lit &= ~uint64_t{0} << (next & 63);
                continue;
            }
            w = next >> 6;
            if (w >= words) {
                skip = next - 64 * words;
                break;
            }
            lit = bits[w] & (~uint64_t{0} << (next & 63));
        }
    }
}

#endif

const bool widestAvailable = WidestBrightRowsBuilt() && ProcessorHasAvx512Bw();
bool widestInUse = widestAvailable;

} // namespace

bool UseWidestBrightRows(bool on) {
    widestInUse = on && widestAvailable;
    return widestInUse;
}

void BrightenRowByLevels(uint16_t* dst, const uint8_t* levels, int n, uint8_t base) {
    if (widestInUse) {
        BrightenRowWidest(dst, levels, n, base);
        return;
    }
#if defined(__SSE2__)
    if (n >= 16) {
        BrightenLitRow(dst, levels, n, base);
        return;
    }
#endif
    BrightenEach(dst, levels, n, base);
}

uint64_t LevelsAbove64(const uint8_t* levels, uint8_t base) {
#if defined(__SSE2__)
    return LitBits64(levels, _mm_set1_epi8(static_cast<char>(base)));
#else
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i)
        bits |= static_cast<uint64_t>(levels[i] > base) << i;
    return bits;
#endif
}

uint64_t LowerLitSpans(uint8_t* levels, int n, uint64_t spans, uint8_t step) {
    if (widestInUse) return LowerLitSpansWidest(levels, n, spans, step);
    uint64_t left = spans;
    for (uint64_t bits = spans; bits; bits &= bits - 1) {
        const int s = __builtin_ctzll(bits);
        uint8_t* b = levels + s * kLevelSpan;
        const int m = std::min(kLevelSpan, n - s * kLevelSpan);
        int i = 0;
        uint8_t any = 0;
#if defined(__SSE2__)
        const __m128i by = _mm_set1_epi8(static_cast<char>(step));
        __m128i lit = _mm_setzero_si128();
        for (; i + 16 <= m; i += 16) {
            __m128i* p = reinterpret_cast<__m128i*>(b + i);
            const __m128i v = _mm_subs_epu8(_mm_loadu_si128(p), by);
            _mm_storeu_si128(p, v);
            lit = _mm_or_si128(lit, v);
        }
        any = _mm_movemask_epi8(_mm_cmpeq_epi8(lit, _mm_setzero_si128())) != 0xffff;
#endif
        for (; i < m; ++i) {
            b[i] = b[i] > step ? static_cast<uint8_t>(b[i] - step) : 0;
            any |= b[i];
        }
        if (!any) left &= ~(uint64_t{1} << s);
    }
    return left;
}
