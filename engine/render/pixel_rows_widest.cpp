// The row kernels thirty-two pixels a step. This file alone is compiled for AVX-512BW, so, as the
// sixteen-lane file, it keeps to intrinsics and code of its own (the shared arithmetic of
// pixel_lanes.h is instantiated over a type of this file alone).
#include "engine/render/pixel_rows_widest.h"

#include "engine/render/pixel_lanes.h"

#if defined(__AVX512BW__)
#include <immintrin.h>

namespace {

struct Ops {
    using V = __m512i;
    static constexpr int kLanes = 32;
    static V Load(const uint16_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint16_t* p, V v) { _mm512_storeu_si512(p, v); }
    static V Set1(short c) { return _mm512_set1_epi16(c); }
    static V And(V a, V b) { return _mm512_and_si512(a, b); }
    static V Or(V a, V b) { return _mm512_or_si512(a, b); }
    static V Add(V a, V b) { return _mm512_add_epi16(a, b); }
    static V Mul(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V Min(V a, V b) { return _mm512_min_epi16(a, b); }
    template <int N> static V Srl(V a) { return _mm512_srli_epi16(a, N); }
    template <int N> static V Sll(V a) { return _mm512_slli_epi16(a, N); }
};

using PixelBlend = pixel_lanes::PixelBlend<Ops>;
using ColourBlend = pixel_lanes::ColourBlend<Ops>;
constexpr auto Load = Ops::Load;
constexpr auto Add = pixel_lanes::Add<Ops>;
template <class Step> inline void ForRow(uint16_t* dst, int n, const Step& step) {
    pixel_lanes::ForRow<Ops>(dst, n, step);
}

} // namespace

bool WidestRowKernelsBuilt() {
    return true;
}

void BlendPixelsRowWidest(uint16_t* dst, const uint16_t* src, int n, uint32_t ws) {
    const PixelBlend blend(ws);
    ForRow(dst, n, [&](int i) { return blend(Load(src + i), Load(dst + i)); });
}

// The colour blend as three look-ups: with the colour and weight fixed, each channel's result
// depends on that channel alone, so its 32 results are worked out once (by the same arithmetic,
// over the lanes 0..31) and each pixel's channels are looked up in them. A look-up reads the low
// five bits of its index, so the channels need shifting down but no masking (bit 15 drops out).
struct ColourLookup {
    __m512i r, g, b;
    ColourLookup(uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
        const ColourBlend blend(r8, g8, b8, wp);
        const __m512i lanes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                                               15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        r = _mm512_slli_epi16(blend.Mix(blend.qr, lanes), 10);
        g = _mm512_slli_epi16(blend.Mix(blend.qg, lanes), 5);
        b = blend.Mix(blend.qb, lanes);
    }
    __m512i operator()(__m512i t) const {
        return _mm512_or_si512(_mm512_or_si512(_mm512_permutexvar_epi16(_mm512_srli_epi16(t, 10), r),
                                               _mm512_permutexvar_epi16(_mm512_srli_epi16(t, 5), g)),
                               _mm512_permutexvar_epi16(t, b));
    }
};

void BlendColourRowWidest(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    const ColourLookup blend(r8, g8, b8, wp);
    ForRow(dst, n, [&](int i) { return blend(Load(dst + i)); });
}

void BlendColourRectWidest(uint16_t* dst, ptrdiff_t stride, int w, int h, uint32_t r8, uint32_t g8,
                           uint32_t b8, uint32_t wp) {
    const ColourLookup blend(r8, g8, b8, wp);
    if (w >= 32) {
        for (int j = 0; j < h; ++j, dst += stride)
            ForRow(dst, w, [&](int i) { return blend(Load(dst + i)); });
        return;
    }
    // Narrower rows are one masked step each.
    const __mmask32 mask = (uint32_t{1} << w) - 1;
    for (int j = 0; j < h; ++j, dst += stride)
        _mm512_mask_storeu_epi16(dst, mask, blend(_mm512_maskz_loadu_epi16(mask, dst)));
}

void BlendColourPiecesWidest(const RowPiece* pieces, int count, uint32_t r8, uint32_t g8, uint32_t b8,
                             uint32_t wp) {
    const ColourLookup blend(r8, g8, b8, wp);
    for (int k = 0; k < count; ++k) {
        uint16_t* d = pieces[k].dst;
        int n = pieces[k].n;
        if (n <= 0) continue;
        for (; n > 32; n -= 32, d += 32)
            _mm512_storeu_si512(d, blend(Load(d)));
        const __mmask32 mask = 0xffffffffu >> (32 - n);
        _mm512_mask_storeu_epi16(d, mask, blend(_mm512_maskz_loadu_epi16(mask, d)));
    }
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

void CopyPixelRectWidest(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src, ptrdiff_t srcStride, int w,
                         int h) {
    if (w >= 32) {
        for (int j = 0; j < h; ++j, dst += dstStride, src += srcStride) {
            for (int i = 0; i < w - 32; i += 32)
                Ops::Store(dst + i, Load(src + i));
            Ops::Store(dst + w - 32, Load(src + w - 32));
        }
        return;
    }
    const __mmask32 mask = (uint32_t{1} << w) - 1;
    for (int j = 0; j < h; ++j, dst += dstStride, src += srcStride)
        _mm512_mask_storeu_epi16(dst, mask, _mm512_maskz_loadu_epi16(mask, src));
}

#else

// Built without AVX-512BW: never called.
bool WidestRowKernelsBuilt() {
    return false;
}
void BlendPixelsRowWidest(uint16_t*, const uint16_t*, int, uint32_t) {}
void BlendColourRowWidest(uint16_t*, int, uint32_t, uint32_t, uint32_t, uint32_t) {}
void BlendColourRectWidest(uint16_t*, ptrdiff_t, int, int, uint32_t, uint32_t, uint32_t, uint32_t) {}
void BlendColourPiecesWidest(const RowPiece*, int, uint32_t, uint32_t, uint32_t, uint32_t) {}
void BlendColourEveryOtherWidest(uint16_t*, int, uint32_t, uint32_t, uint32_t, uint32_t) {}
void AddPixelsRowWidest(uint16_t*, const uint16_t*, int) {}
void CopyPixelRectWidest(uint16_t*, ptrdiff_t, const uint16_t*, ptrdiff_t, int, int) {}

#endif
