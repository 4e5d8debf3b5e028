// The row kernels thirty-two pixels a step. This file alone is compiled for AVX-512BW, so, as the
// sixteen-lane file, it keeps to intrinsics and its own code: an inline function shared with the
// rest of the program, compiled here, could be the copy the linker keeps for every caller.
#include "engine/render/pixel_rows_widest.h"

#if defined(__AVX512BW__)
#include <immintrin.h>

namespace {

constexpr int kLanes = 32;

inline __m512i Load(const uint16_t* p) {
    return _mm512_loadu_si512(p);
}
inline void Store(uint16_t* p, __m512i v) {
    _mm512_storeu_si512(p, v);
}

// The same channel arithmetic as the eight- and sixteen-lane kernels, on more lanes.
struct Channels {
    __m512i r, g, b;
};
inline Channels Split(__m512i p) {
    const __m512i m = _mm512_set1_epi16(31);
    return {_mm512_and_si512(_mm512_srli_epi16(p, 10), m), _mm512_and_si512(_mm512_srli_epi16(p, 5), m),
            _mm512_and_si512(p, m)};
}
inline __m512i Join(__m512i r, __m512i g, __m512i b) {
    return _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(r, 10), _mm512_slli_epi16(g, 5)), b);
}

struct PixelBlend {
    __m512i ws, wt;
    explicit PixelBlend(uint32_t w)
        : ws(_mm512_set1_epi16(static_cast<short>(w))), wt(_mm512_set1_epi16(static_cast<short>(256 - w))) {}
    __m512i Mix(__m512i x, __m512i y) const {
        return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(x, ws), _mm512_mullo_epi16(y, wt)), 8);
    }
    __m512i operator()(__m512i s, __m512i t) const {
        const Channels a = Split(s), b = Split(t);
        return Join(Mix(a.r, b.r), Mix(a.g, b.g), Mix(a.b, b.b));
    }
};

struct ColourBlend {
    __m512i qr, qg, qb, wp;
    ColourBlend(uint32_t r8, uint32_t g8, uint32_t b8, uint32_t w)
        : qr(Q(r8, w)), qg(Q(g8, w)), qb(Q(b8, w)), wp(_mm512_set1_epi16(static_cast<short>(w))) {}
    static __m512i Q(uint32_t c8, uint32_t w) {
        return _mm512_set1_epi16(static_cast<short>((c8 * (256 - w)) >> 3));
    }
    __m512i Mix(__m512i q, __m512i x) const {
        return _mm512_srli_epi16(_mm512_add_epi16(q, _mm512_mullo_epi16(x, wp)), 8);
    }
    __m512i operator()(__m512i t) const {
        const Channels c = Split(t);
        return Join(Mix(qr, c.r), Mix(qg, c.g), Mix(qb, c.b));
    }
};

inline __m512i Add(__m512i s, __m512i t) {
    const __m512i top = _mm512_set1_epi16(31);
    const Channels a = Split(s), b = Split(t);
    return Join(_mm512_min_epi16(_mm512_add_epi16(a.r, b.r), top),
                _mm512_min_epi16(_mm512_add_epi16(a.g, b.g), top),
                _mm512_min_epi16(_mm512_add_epi16(a.b, b.b), top));
}

// A row of thirty-two pixels or more: the last thirty-two worked out before any store, as in the
// narrower walks.
template <class Step> inline void ForRow(uint16_t* dst, int n, const Step& step) {
    const __m512i last = step(n - kLanes);
    for (int i = 0; i < n - kLanes; i += kLanes)
        Store(dst + i, step(i));
    Store(dst + n - kLanes, last);
}

} // namespace

bool WidestRowKernelsBuilt() {
    return true;
}

void BlendPixelsRowWidest(uint16_t* dst, const uint16_t* src, int n, uint32_t ws) {
    const PixelBlend blend(ws);
    ForRow(dst, n, [&](int i) { return blend(Load(src + i), Load(dst + i)); });
}

void BlendColourRowWidest(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    const ColourBlend blend(r8, g8, b8, wp);
    ForRow(dst, n, [&](int i) { return blend(Load(dst + i)); });
}

void BlendColourEveryOtherWidest(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    const ColourBlend blend(r8, g8, b8, wp);
    // The pixels of even index: the even lanes of a step from an even pixel, the odd lanes else.
    constexpr __mmask32 kEven = 0x55555555u, kOdd = 0xaaaaaaaau;
    ForRow(dst, n, [&](int i) {
        const __m512i t = Load(dst + i);
        return _mm512_mask_mov_epi16(t, i & 1 ? kOdd : kEven, blend(t));
    });
}

void AddPixelsRowWidest(uint16_t* dst, const uint16_t* src, int n) {
    ForRow(dst, n, [&](int i) { return Add(Load(src + i), Load(dst + i)); });
}

#else

// Built without AVX-512BW: never called.
bool WidestRowKernelsBuilt() {
    return false;
}
void BlendPixelsRowWidest(uint16_t*, const uint16_t*, int, uint32_t) {}
void BlendColourRowWidest(uint16_t*, int, uint32_t, uint32_t, uint32_t, uint32_t) {}
void BlendColourEveryOtherWidest(uint16_t*, int, uint32_t, uint32_t, uint32_t, uint32_t) {}
void AddPixelsRowWidest(uint16_t*, const uint16_t*, int) {}

#endif
