// The palette look-up thirty-two pixels a step. This file alone is compiled for AVX-512BW (with
// the 256-bit masked loads of AVX-512VL) and
// keeps to intrinsics and code of its own, as the other wide kernel files do.
//
// The 256 colours sit in eight registers of 32. A step widens 32 indices to words; four two-table
// permutes pick, by the low six bits, from each quarter of the palette, and bits 6 and 7 choose
// among the four results. A piece's last step, or a piece shorter than 32, is masked, so nothing
// outside the piece is read or written.
#include "engine/render/pixel_lookup.h"

#include "engine/render/pixel_lanes.h"

#if defined(__AVX512BW__) && defined(__AVX512VL__)
#include <immintrin.h>

namespace {

// The registers for the shared channel arithmetic of pixel_lanes.h (the soft edges' blend).
struct Ops {
    using V = __m512i;
    static V Set1(short c) { return _mm512_set1_epi16(c); }
    static V And(V a, V b) { return _mm512_and_si512(a, b); }
    static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    static V Add(V a, V b) { return _mm512_add_epi16(a, b); }
    static V Mul(V a, V b) { return _mm512_mullo_epi16(a, b); }
    template <int N> static V Srl(V a) { return _mm512_srli_epi16(a, N); }
    template <int N> static V Sll(V a) { return _mm512_slli_epi16(a, N); }
};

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

inline __mmask32 FirstLanes(int n) {
    return static_cast<__mmask32>(0xffffffffu >> (32 - n));
}

// The colours of a step, its lanes in `ends` blended over the target's at 154/256.
using SoftBlend = pixel_lanes::PixelBlend<Ops>;
inline __m512i SoftEnds(const SoftBlend& soft, __m512i colours, const uint16_t* d, __mmask32 ends) {
    const __m512i under = _mm512_maskz_loadu_epi16(ends, d);
    return _mm512_mask_blend_epi16(ends, colours, soft(colours, under));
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
        const __mmask32 m = FirstLanes(n);
        const __m512i idx = Widen(_mm256_maskz_loadu_epi8(m, s));
        _mm512_mask_storeu_epi16(d, m, pal(idx));
    }
}

// As above, the first step of a piece blending its first lane and the last step its last lane:
// each pixel is read and written once.
void LookupSoftPiecesWidest(const LookupPiece* pieces, int count, const uint16_t* palette) {
    const Palette32 pal(palette);
    // The weight is hidden from the optimiser, which would otherwise spell each multiply by it out
    // as a chain of shifts and adds, several times the work of one multiply.
    uint32_t weight = 154;
    asm("" : "+r"(weight));
    const SoftBlend soft(weight);
    for (int k = 0; k < count; ++k) {
        uint16_t* d = pieces[k].dst;
        const uint8_t* s = pieces[k].indices;
        int n = pieces[k].n;
        __mmask32 ends = 1;
        if (n > 32) {
            const __m512i first = pal(Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s))));
            _mm512_storeu_si512(d, SoftEnds(soft, first, d, ends));
            ends = 0;
            for (n -= 32, d += 32, s += 32; n > 32; n -= 32, d += 32, s += 32)
                _mm512_storeu_si512(d, pal(Widen(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)))));
        }
        const __mmask32 m = FirstLanes(n);
        ends |= static_cast<__mmask32>(1u << (n - 1));
        const __m512i last = pal(Widen(_mm256_maskz_loadu_epi8(m, s)));
        _mm512_mask_storeu_epi16(d, m, SoftEnds(soft, last, d, ends));
    }
}

#else

// Built without AVX-512BW and VL: never called.
bool WidestLookupBuilt() {
    return false;
}
void LookupPiecesWidest(const LookupPiece*, int, const uint16_t*) {}
void LookupSoftPiecesWidest(const LookupPiece*, int, const uint16_t*) {}

#endif
