#include "engine/render/pixel_rows.h"

#include "engine/render/pixel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
constexpr int kLanes = 8;

inline __m128i Load(const uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint16_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// Eight colours looked up through a palette.
inline __m128i Gather(const uint8_t* indices, const uint16_t* palette) {
    return _mm_setr_epi16(static_cast<short>(palette[indices[0]]), static_cast<short>(palette[indices[1]]),
                          static_cast<short>(palette[indices[2]]), static_cast<short>(palette[indices[3]]),
                          static_cast<short>(palette[indices[4]]), static_cast<short>(palette[indices[5]]),
                          static_cast<short>(palette[indices[6]]), static_cast<short>(palette[indices[7]]));
}

// The three 5-bit channels of eight pixels, each in the low bits of its lane (bit 15 dropped,
// as the 8-bit expansions of pixel.h drop it).
struct Channels {
    __m128i r, g, b;
};
inline Channels Split(__m128i p) {
    const __m128i m = _mm_set1_epi16(31);
    return {_mm_and_si128(_mm_srli_epi16(p, 10), m), _mm_and_si128(_mm_srli_epi16(p, 5), m),
            _mm_and_si128(p, m)};
}
inline __m128i Join(__m128i r, __m128i g, __m128i b) {
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, 10), _mm_slli_epi16(g, 5)), b);
}

// BlendPixels of eight pixels.
struct PixelBlend8 {
    __m128i ws, wt;
    explicit PixelBlend8(uint32_t w)
        : ws(_mm_set1_epi16(static_cast<short>(w))), wt(_mm_set1_epi16(static_cast<short>(256 - w))) {}
    __m128i operator()(__m128i s, __m128i t) const {
        const Channels a = Split(s), b = Split(t);
        auto mix = [this](__m128i x, __m128i y) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, ws), _mm_mullo_epi16(y, wt)), 8);
        };
        return Join(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b));
    }
};

// BlendColour of eight pixels.
struct ColourBlend8 {
    __m128i qr, qg, qb, wp;
    ColourBlend8(uint32_t r8, uint32_t g8, uint32_t b8, uint32_t w)
        : qr(Q(r8, w)), qg(Q(g8, w)), qb(Q(b8, w)), wp(_mm_set1_epi16(static_cast<short>(w))) {}
    static __m128i Q(uint32_t c8, uint32_t w) {
        return _mm_set1_epi16(static_cast<short>((c8 * (256 - w)) >> 3));
    }
    __m128i operator()(__m128i t) const {
        const Channels c = Split(t);
        auto mix = [this](__m128i q, __m128i x) {
            return _mm_srli_epi16(_mm_add_epi16(q, _mm_mullo_epi16(x, wp)), 8);
        };
        return Join(mix(qr, c.r), mix(qg, c.g), mix(qb, c.b));
    }
};

// AddPixels of eight pixels.
inline __m128i Add8(__m128i s, __m128i t) {
    const __m128i top = _mm_set1_epi16(31);
    const Channels a = Split(s), b = Split(t);
    return Join(_mm_min_epi16(_mm_add_epi16(a.r, b.r), top), _mm_min_epi16(_mm_add_epi16(a.g, b.g), top),
                _mm_min_epi16(_mm_add_epi16(a.b, b.b), top));
}
#endif

} // namespace

void BlendPixelsRow(uint16_t* dst, const uint16_t* src, int n, uint32_t ws) {
    int i = 0;
#if defined(__SSE2__)
    const PixelBlend8 blend(ws);
    for (; i + kLanes <= n; i += kLanes)
        Store(dst + i, blend(Load(src + i), Load(dst + i)));
#endif
    for (; i < n; ++i)
        dst[i] = BlendPixels(src[i], dst[i], ws);
}

void BlendIndexedRow(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n, uint32_t ws) {
    int i = 0;
#if defined(__SSE2__)
    const PixelBlend8 blend(ws);
    for (; i + kLanes <= n; i += kLanes)
        Store(dst + i, blend(Gather(indices + i, palette), Load(dst + i)));
#endif
    for (; i < n; ++i)
        dst[i] = BlendPixels(palette[indices[i]], dst[i], ws);
}

void BlendColourRow(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    int i = 0;
#if defined(__SSE2__)
    const ColourBlend8 blend(r8, g8, b8, wp);
    for (; i + kLanes <= n; i += kLanes)
        Store(dst + i, blend(Load(dst + i)));
#endif
    for (; i < n; ++i)
        dst[i] = BlendColour(r8, g8, b8, dst[i], wp);
}

void BlendColourEveryOther(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    int i = 0;
#if defined(__SSE2__)
    const ColourBlend8 blend(r8, g8, b8, wp);
    const __m128i even = _mm_set1_epi32(0xffff); // lanes 0, 2, 4, 6
    for (; i + kLanes <= n; i += kLanes) {
        const __m128i t = Load(dst + i);
        Store(dst + i, _mm_or_si128(_mm_and_si128(even, blend(t)), _mm_andnot_si128(even, t)));
    }
#endif
    for (; i < n; i += 2)
        dst[i] = BlendColour(r8, g8, b8, dst[i], wp);
}

void AddPixelsRow(uint16_t* dst, const uint16_t* src, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + kLanes <= n; i += kLanes)
        Store(dst + i, Add8(Load(src + i), Load(dst + i)));
#endif
    for (; i < n; ++i)
        dst[i] = AddPixels(src[i], dst[i]);
}

void AddIndexedRow(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + kLanes <= n; i += kLanes)
        Store(dst + i, Add8(Gather(indices + i, palette), Load(dst + i)));
#endif
    for (; i < n; ++i)
        dst[i] = AddPixels(palette[indices[i]], dst[i]);
}

void RemapRow(uint16_t* dst, int n, const uint16_t* table) {
    int i = 0;
    // Four lookups per step: their loads do not wait on one another.
    for (; i + 4 <= n; i += 4) {
        const uint16_t a = table[dst[i] & 0x7fff], b = table[dst[i + 1] & 0x7fff];
        const uint16_t c = table[dst[i + 2] & 0x7fff], d = table[dst[i + 3] & 0x7fff];
        dst[i] = a;
        dst[i + 1] = b;
        dst[i + 2] = c;
        dst[i + 3] = d;
    }
    for (; i < n; ++i)
        dst[i] = table[dst[i] & 0x7fff];
}

void RemapEveryOther(uint16_t* dst, int n, const uint16_t* table) {
    for (int i = 0; i < n; i += 2)
        dst[i] = table[dst[i] & 0x7fff];
}
