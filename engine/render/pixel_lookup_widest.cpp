// The palette look-up thirty-two pixels a step. This file alone is compiled for AVX-512BW (with
// the 256-bit masked loads of AVX-512VL) and
// keeps to intrinsics and code of its own, as the other wide kernel files do.
//
// The 256 colours sit in eight registers of 32. A step widens 32 indices to words; four two-table
// permutes pick, by the low six bits, from each quarter of the palette, and bits 6 and 7 choose
// among the four results. A piece's last step, or a piece shorter than 32, is masked, so nothing
// outside the piece is read or written.
#include "engine/render/pixel_lookup.h"

#if defined(__AVX512BW__) && defined(__AVX512VL__)
#include <immintrin.h>

namespace {

struct Palette32 {
    __m512i q[8];
    explicit Palette32(const uint16_t* p) {
        for (int k = 0; k < 8; ++k)
            q[k] = _mm512_loadu_si512(p + 32 * k);
    }
    __m512i operator()(__m512i idx) const {
        const __m512i a = _mm512_permutex2var_epi16(q[0], idx, q[1]);
        const __m512i b = _mm512_permutex2var_epi16(q[2], idx, q[3]);
        const __m512i c = _mm512_permutex2var_epi16(q[4], idx, q[5]);
        const __m512i d = _mm512_permutex2var_epi16(q[6], idx, q[7]);
        const __mmask32 bit6 = _mm512_test_epi16_mask(idx, _mm512_set1_epi16(64));
        const __mmask32 bit7 = _mm512_test_epi16_mask(idx, _mm512_set1_epi16(128));
        return _mm512_mask_blend_epi16(bit7, _mm512_mask_blend_epi16(bit6, a, b),
                                       _mm512_mask_blend_epi16(bit6, c, d));
    }
};

inline __m512i Widen(__m256i bytes) {
    return _mm512_cvtepu8_epi16(bytes);
}

} // namespace

bool WidestLookupBuilt() {
    return true;
}

void LookupPiecesWidest(const LookupPiece* pieces, int count, const uint16_t* palette) {
    const Palette32 pal(palette);
    for (int k = 0; k < count; ++k) {
        uint16_t* d = pieces[k].dst;
        const uint8_t* s = pieces[k].indices;
        int n = pieces[k].n;
        for (; n > 32; n -= 32, d += 32, s += 32)
            _mm512_storeu_si512(d, pal(Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)))));
        const __mmask32 m = static_cast<__mmask32>(0xffffffffu >> (32 - n));
        const __m512i idx = Widen(_mm256_maskz_loadu_epi8(m, s));
        _mm512_mask_storeu_epi16(d, m, pal(idx));
    }
}

#else

// Built without AVX-512BW and VL: never called.
bool WidestLookupBuilt() {
    return false;
}
void LookupPiecesWidest(const LookupPiece*, int, const uint16_t*) {}

#endif
