// The row kernels sixteen pixels a step. This file alone is compiled for AVX2, so it keeps to
// intrinsics and its own code: an inline function shared with the rest of the program, compiled
// here, could be the copy the linker keeps for every caller.
#include "engine/render/pixel_rows_wide.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

constexpr int kLanes = 16;

inline __m256i Load(const uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store(uint16_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
inline __m128i Gather8(const uint8_t* i, const uint16_t* p) {
    return _mm_setr_epi16(static_cast<short>(p[i[0]]), static_cast<short>(p[i[1]]),
                          static_cast<short>(p[i[2]]), static_cast<short>(p[i[3]]),
                          static_cast<short>(p[i[4]]), static_cast<short>(p[i[5]]),
                          static_cast<short>(p[i[6]]), static_cast<short>(p[i[7]]));
}
inline __m256i Gather(const uint8_t* indices, const uint16_t* palette) {
    return _mm256_set_m128i(Gather8(indices + 8, palette), Gather8(indices, palette));
}

// The same channel arithmetic as the eight-lane kernels, on twice the lanes.
struct Channels {
    __m256i r, g, b;
};
inline Channels Split(__m256i p) {
    const __m256i m = _mm256_set1_epi16(31);
    return {_mm256_and_si256(_mm256_srli_epi16(p, 10), m), _mm256_and_si256(_mm256_srli_epi16(p, 5), m),
            _mm256_and_si256(p, m)};
}
inline __m256i Join(__m256i r, __m256i g, __m256i b) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r, 10), _mm256_slli_epi16(g, 5)), b);
}

struct PixelBlend {
    __m256i ws, wt;
    explicit PixelBlend(uint32_t w)
        : ws(_mm256_set1_epi16(static_cast<short>(w))), wt(_mm256_set1_epi16(static_cast<short>(256 - w))) {}
    __m256i Mix(__m256i x, __m256i y) const {
        return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x, ws), _mm256_mullo_epi16(y, wt)), 8);
    }
    __m256i operator()(__m256i s, __m256i t) const {
        const Channels a = Split(s), b = Split(t);
        return Join(Mix(a.r, b.r), Mix(a.g, b.g), Mix(a.b, b.b));
    }
};

struct ColourBlend {
    __m256i qr, qg, qb, wp;
    ColourBlend(uint32_t r8, uint32_t g8, uint32_t b8, uint32_t w)
        : qr(Q(r8, w)), qg(Q(g8, w)), qb(Q(b8, w)), wp(_mm256_set1_epi16(static_cast<short>(w))) {}
    static __m256i Q(uint32_t c8, uint32_t w) {
        return _mm256_set1_epi16(static_cast<short>((c8 * (256 - w)) >> 3));
    }
    __m256i Mix(__m256i q, __m256i x) const {
        return _mm256_srli_epi16(_mm256_add_epi16(q, _mm256_mullo_epi16(x, wp)), 8);
    }
    __m256i operator()(__m256i t) const {
        const Channels c = Split(t);
        return Join(Mix(qr, c.r), Mix(qg, c.g), Mix(qb, c.b));
    }
};

inline __m256i Add(__m256i s, __m256i t) {
    const __m256i top = _mm256_set1_epi16(31);
    const Channels a = Split(s), b = Split(t);
    return Join(_mm256_min_epi16(_mm256_add_epi16(a.r, b.r), top),
                _mm256_min_epi16(_mm256_add_epi16(a.g, b.g), top),
                _mm256_min_epi16(_mm256_add_epi16(a.b, b.b), top));
}

// A row of sixteen pixels or more: the last sixteen worked out before any store, as in the
// eight-lane walk.
template <class Step> inline void ForRow(uint16_t* dst, int n, const Step& step) {
    const __m256i last = step(n - kLanes);
    for (int i = 0; i < n - kLanes; i += kLanes)
        Store(dst + i, step(i));
    Store(dst + n - kLanes, last);
}

} // namespace

bool WideRowKernelsBuilt() {
    return true;
}

void BlendPixelsRowWide(uint16_t* dst, const uint16_t* src, int n, uint32_t ws) {
    const PixelBlend blend(ws);
    ForRow(dst, n, [&](int i) { return blend(Load(src + i), Load(dst + i)); });
}

void BlendIndexedRowWide(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n, uint32_t ws) {
    const PixelBlend blend(ws);
    ForRow(dst, n, [&](int i) { return blend(Gather(indices + i, palette), Load(dst + i)); });
}

void BlendColourRowWide(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    const ColourBlend blend(r8, g8, b8, wp);
    ForRow(dst, n, [&](int i) { return blend(Load(dst + i)); });
}

void BlendColourEveryOtherWide(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    const ColourBlend blend(r8, g8, b8, wp);
    const __m256i even = _mm256_set1_epi32(0xffff), odd = _mm256_slli_epi32(even, 16);
    ForRow(dst, n, [&](int i) {
        const __m256i t = Load(dst + i), mask = i & 1 ? odd : even;
        return _mm256_or_si256(_mm256_and_si256(mask, blend(t)), _mm256_andnot_si256(mask, t));
    });
}

void AddPixelsRowWide(uint16_t* dst, const uint16_t* src, int n) {
    ForRow(dst, n, [&](int i) { return Add(Load(src + i), Load(dst + i)); });
}

void AddIndexedRowWide(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n) {
    ForRow(dst, n, [&](int i) { return Add(Gather(indices + i, palette), Load(dst + i)); });
}

#else

// Built without AVX2: never called.
bool WideRowKernelsBuilt() {
    return false;
}
void BlendPixelsRowWide(uint16_t*, const uint16_t*, int, uint32_t) {}
void BlendIndexedRowWide(uint16_t*, const uint8_t*, const uint16_t*, int, uint32_t) {}
void BlendColourRowWide(uint16_t*, int, uint32_t, uint32_t, uint32_t, uint32_t) {}
void BlendColourEveryOtherWide(uint16_t*, int, uint32_t, uint32_t, uint32_t, uint32_t) {}
void AddPixelsRowWide(uint16_t*, const uint16_t*, int) {}
void AddIndexedRowWide(uint16_t*, const uint8_t*, const uint16_t*, int) {}

#endif
