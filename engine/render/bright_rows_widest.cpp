// The light-level row kernel thirty-two pixels a step. This file alone is compiled for AVX-512BW
// and called only where the processor has it; the arithmetic is that of bright_rows.cpp's
// eight-pixel form, lane for lane.
#include "engine/render/bright_rows.h"

#if defined(__AVX512BW__)
#include <immintrin.h>

#include <cstring>

#include "engine/render/render_tables.h"

bool WidestBrightRowsBuilt() {
    return true;
}

void BrightenRowWidest(uint16_t* dst, const uint8_t* levels, int n, uint8_t baseLevel) {
    constexpr int kTop = kBrightTableCount - 1;
    const __m512i top = _mm512_set1_epi16(31);
    const __m256i base = _mm256_set1_epi8(static_cast<char>(baseLevel));
    uint8_t tail[32] = {};
    for (int i = 0; i < n; i += 32) {
        // A short last step reads its levels from a copy padded with dark ones; then only the
        // lanes whose level is above the base are read and written.
        const uint8_t* l = levels + i;
        if (n - i < 32) l = static_cast<const uint8_t*>(std::memcpy(tail, l, static_cast<size_t>(n - i)));
        const __m512i level = _mm512_cvtepu8_epi16(
            _mm256_subs_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(l)), base));
        const __mmask32 lit = _mm512_test_epi16_mask(level, level);
        if (!lit) continue;
        const __m512i p = _mm512_maskz_loadu_epi16(lit, dst + i);
        const __m512i k = _mm512_min_epi16(level, _mm512_set1_epi16(kTop));
        const __m512i addR = _mm512_srli_epi16(k, 3);
        const __m512i addG = _mm512_mulhi_epu16(k, _mm512_set1_epi16(9831));
        const __m512i addB = _mm512_mulhi_epu16(
            _mm512_add_epi16(_mm512_mullo_epi16(k, _mm512_set1_epi16(14)), _mm512_set1_epi16(40)),
            _mm512_set1_epi16(820));
        auto channel = [&](__m512i c, __m512i add) {
            return _mm512_min_epi16(_mm512_add_epi16(_mm512_and_si512(c, top), add), top);
        };
        const __m512i out =
            _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(channel(_mm512_srli_epi16(p, 10), addR), 10),
                                            _mm512_slli_epi16(channel(_mm512_srli_epi16(p, 5), addG), 5)),
                            channel(p, addB));
        _mm512_mask_storeu_epi16(dst + i, lit, out);
    }
}

// Two spans a step: the bytes of the lit ones inside the row are lowered, and each span keeps its
// bit while any of its bytes holds light.
uint64_t LowerLitSpansWidest(uint8_t* levels, int n, uint64_t spans, uint8_t step) {
    static_assert(kLevelSpan == 32, "two spans fill a register");
    const __m512i by = _mm512_set1_epi8(static_cast<char>(step));
    uint64_t left = 0;
    for (int c = 0; c * 64 < n; ++c) {
        const uint64_t pair = (spans >> (2 * c)) & 3;
        if (!pair) continue;
        const int m = n - c * 64;
        const uint64_t inside = m >= 64 ? ~uint64_t{0} : (uint64_t{1} << m) - 1;
        const uint64_t mask =
            inside & ((pair & 1 ? 0xffffffffull : 0) | (pair & 2 ? 0xffffffff00000000ull : 0));
        uint8_t* p = levels + c * 64;
        const __m512i v = _mm512_subs_epu8(_mm512_maskz_loadu_epi8(mask, p), by);
        _mm512_mask_storeu_epi8(p, mask, v);
        const uint64_t lit = _mm512_test_epi8_mask(v, v);
        left |=
            (static_cast<uint64_t>((lit & 0xffffffffu) != 0) | static_cast<uint64_t>((lit >> 32) != 0) << 1)
            << (2 * c);
    }
    return left;
}

#else

bool WidestBrightRowsBuilt() {
    return false;
}

void BrightenRowWidest(uint16_t*, const uint8_t*, int, uint8_t) {}
uint64_t LowerLitSpansWidest(uint8_t*, int, uint64_t spans, uint8_t) {
    return spans;
}

#endif
