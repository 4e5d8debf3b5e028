// The row kernels sixteen pixels a step. This file alone is compiled for AVX2, so it keeps to
// intrinsics and code of its own (the shared arithmetic of pixel_lanes.h is instantiated over a
// type of this file alone): an inline function shared with the rest of the program, compiled here,
// could be the copy the linker keeps for every caller.
#include "engine/render/pixel_rows_wide.h"

#include "engine/render/pixel_lanes.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

// Wraps each AVX2 operation that the shared arithmetic of pixel_lanes.h needs, over sixteen 16-bit
// lanes of a 256-bit register. Because it sits in an unnamed namespace, every template
// instantiated over it stays local to this file.
struct Ops {
    using V = __m256i;
    static constexpr int kLanes = 16;
    // Unaligned load and store, so rows need no particular alignment.
    static V Load(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V Set1(short c) { return _mm256_set1_epi16(c); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V Add(V a, V b) { return _mm256_add_epi16(a, b); }
    // Keeps only the low 16 bits of each lane's product.
    static V Mul(V a, V b) { return _mm256_mullo_epi16(a, b); }
    // A signed compare, which orders values below 0x8000 the same way an unsigned compare would.
    static V Min(V a, V b) { return _mm256_min_epi16(a, b); }
    template <int N> static V Srl(V a) { return _mm256_srli_epi16(a, N); }
    template <int N> static V Sll(V a) { return _mm256_slli_epi16(a, N); }
};

using PixelBlend = pixel_lanes::PixelBlend<Ops>;
using ColourBlend = pixel_lanes::ColourBlend<Ops>;
constexpr auto Load = Ops::Load;
constexpr auto Add = pixel_lanes::Add<Ops>;
template <class Step> inline void ForRow(uint16_t* dst, int n, const Step& step) {
    pixel_lanes::ForRow<Ops>(dst, n, step);
}

// _mm_setr_epi16 puts its first argument in the lowest lane, so lane k holds palette[i[k]]. Each
// lane is a separate scalar read of the palette.
inline __m128i Gather8(const uint8_t* i, const uint16_t* p) {
    return _mm_setr_epi16(static_cast<short>(p[i[0]]), static_cast<short>(p[i[1]]),
                          static_cast<short>(p[i[2]]), static_cast<short>(p[i[3]]),
                          static_cast<short>(p[i[4]]), static_cast<short>(p[i[5]]),
                          static_cast<short>(p[i[6]]), static_cast<short>(p[i[7]]));
}
// _mm256_set_m128i takes the high half first, so indices 8..15 land in lanes 8..15 and the sixteen
// lanes follow indices 0..15 in order.
inline __m256i Gather(const uint8_t* indices, const uint16_t* palette) {
    return _mm256_set_m128i(Gather8(indices + 8, palette), Gather8(indices, palette));
}

} // namespace

bool WideRowKernelsBuilt() {
    return true;
}

void BlendPixelsRowWide(uint16_t* dst, const uint16_t* src, int n, uint32_t ws) {
    const PixelBlend blend(ws);
    // The step receives the index i of the first of its sixteen pixels and returns src[i..i+16)
    // blended over dst[i..i+16).
    ForRow(dst, n, [&](int i) { return blend(Load(src + i), Load(dst + i)); });
}

void BlendIndexedRowWide(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n, uint32_t ws) {
    const PixelBlend blend(ws);
    // Same blend, except that the source pixels come from the palette through sixteen 8-bit
    // indices.
    ForRow(dst, n, [&](int i) { return blend(Gather(indices + i, palette), Load(dst + i)); });
}

void BlendColourRowWide(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    const ColourBlend blend(r8, g8, b8, wp);
    ForRow(dst, n, [&](int i) { return blend(Load(dst + i)); });
}

void BlendColourEveryOtherWide(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    const ColourBlend blend(r8, g8, b8, wp);
    // even sets the low 16-bit half of each 32-bit lane, that is, the 16-bit lanes 0, 2, ..., 14.
    // Shifting it left by 16 moves the mask onto the odd lanes.
    const __m256i even = _mm256_set1_epi32(0xffff), odd = _mm256_slli_epi32(even, 16);
    ForRow(dst, n, [&](int i) {
        // Lane k holds pixel i + k, so for an odd i the even pixels sit in the odd lanes: with i =
        // 17, lane 1 is pixel 18. The blended value is kept where the mask is set and the loaded
        // value everywhere else.
        const __m256i t = Load(dst + i), mask = i & 1 ? odd : even;
        return _mm256_or_si256(_mm256_and_si256(mask, blend(t)), _mm256_andnot_si256(mask, t));
    });
}

void AddPixelsRowWide(uint16_t* dst, const uint16_t* src, int n) {
    // Add from pixel_lanes.h, applied to the source and target lanes; its per-lane rule is defined
    // there.
    ForRow(dst, n, [&](int i) { return Add(Load(src + i), Load(dst + i)); });
}

void AddIndexedRowWide(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n) {
    ForRow(dst, n, [&](int i) { return Add(Gather(indices + i, palette), Load(dst + i)); });
}

#else

// Built without AVX2: never called.
bool WideRowKernelsBuilt() {
    // Returns false so a caller that checks it knows this build has no AVX2 bodies. The stubs
    // below leave their arguments untouched.
    return false;
}
void BlendPixelsRowWide(uint16_t*, const uint16_t*, int, uint32_t) {}
void BlendIndexedRowWide(uint16_t*, const uint8_t*, const uint16_t*, int, uint32_t) {}
void BlendColourRowWide(uint16_t*, int, uint32_t, uint32_t, uint32_t, uint32_t) {}
void BlendColourEveryOtherWide(uint16_t*, int, uint32_t, uint32_t, uint32_t, uint32_t) {}
void AddPixelsRowWide(uint16_t*, const uint16_t*, int) {}
void AddIndexedRowWide(uint16_t*, const uint8_t*, const uint16_t*, int) {}

#endif
