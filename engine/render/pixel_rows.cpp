#include "engine/render/pixel_rows.h"

#include <cstddef>

#include "engine/render/pixel.h"
#include "engine/render/pixel_lanes.h"
#include "engine/render/pixel_rows_wide.h"
#include "engine/render/pixel_rows_widest.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool ProcessorHasAvx512Bw() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") != 0;
#else
    return false;
#endif
}

namespace {

bool ProcessorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    // Run before main: the processor's features are read first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

const bool wideAvailable = WideRowKernelsBuilt() && ProcessorHasAvx2();
bool wideInUse = wideAvailable;
const bool widestAvailable = WidestRowKernelsBuilt() && ProcessorHasAvx512Bw();
bool widestInUse = widestAvailable;

// A register of the eight-pixel forms.
constexpr int kLanesSse = 8;
// Rows this long or longer go to the sixteen-pixel forms when they are in use.
constexpr int kWideFrom = 16;
inline bool Wide(int n) {
    return n >= kWideFrom && wideInUse;
}
// And rows of thirty-two or more to the thirty-two-pixel forms of the blends and adds.
constexpr int kWidestFrom = 32;
inline bool Widest(int n) {
    return n >= kWidestFrom && widestInUse;
}

#if defined(__SSE2__)
// The eight-pixel registers, for the channel arithmetic of pixel_lanes.h that the wider forms
// share.
struct Ops {
    using V = __m128i;
    static constexpr int kLanes = 8;
    static V Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V Set1(short c) { return _mm_set1_epi16(c); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V Add(V a, V b) { return _mm_add_epi16(a, b); }
    static V Mul(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V Min(V a, V b) { return _mm_min_epi16(a, b); }
    template <int N> static V Srl(V a) { return _mm_srli_epi16(a, N); }
    template <int N> static V Sll(V a) { return _mm_slli_epi16(a, N); }
};

constexpr int kLanes = Ops::kLanes;
constexpr auto Load = Ops::Load;
// BlendPixels, BlendColour and AddPixels of eight pixels.
using PixelBlend8 = pixel_lanes::PixelBlend<Ops>;
using ColourBlend8 = pixel_lanes::ColourBlend<Ops>;
constexpr auto Add8 = pixel_lanes::Add<Ops>;

// Eight colours looked up through a palette.
inline __m128i Gather(const uint8_t* indices, const uint16_t* palette) {
    return _mm_setr_epi16(static_cast<short>(palette[indices[0]]), static_cast<short>(palette[indices[1]]),
                          static_cast<short>(palette[indices[2]]), static_cast<short>(palette[indices[3]]),
                          static_cast<short>(palette[indices[4]]), static_cast<short>(palette[indices[5]]),
                          static_cast<short>(palette[indices[6]]), static_cast<short>(palette[indices[7]]));
}

// AddPixelsBiased of eight pixels. A bias below -256 or above 497 gives the same results as those
// bounds (every sum is then at least 255, or below 0), which keep the lanes inside 16 bits.
struct BiasedAdd8 {
    __m128i br, bg, bb;
    static __m128i Bias(int b) {
        return _mm_set1_epi16(static_cast<short>(b < -256 ? -256 : b > 497 ? 497 : b));
    }
    BiasedAdd8(int r, int g, int b) : br(Bias(r)), bg(Bias(g)), bb(Bias(b)) {}
    __m128i operator()(__m128i s, __m128i t) const {
        const auto a = pixel_lanes::Split<Ops>(s), c = pixel_lanes::Split<Ops>(t);
        auto ch = [](__m128i x, __m128i y, __m128i bias) {
            const __m128i v = _mm_sub_epi16(_mm_slli_epi16(_mm_add_epi16(x, y), 3), bias);
            return _mm_srli_epi16(_mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255)),
                                  3);
        };
        return pixel_lanes::Join<Ops>(ch(a.r, c.r, br), ch(a.g, c.g, bg), ch(a.b, c.b, bb));
    }
};

// Runs a row eight pixels a step: step(i) gives the new dst[i .. i + 8) from the pixels there,
// one(i) the new dst[i]. A row of eight or more ends with a step over its last eight pixels,
// worked out before any store, so no pixel is worked out from a value already changed and
// a row never needs the one-pixel form.
template <class Step, class One> inline void ForRow(uint16_t* dst, int n, const Step& step, const One& one) {
    if (n < kLanes) {
        for (int i = 0; i < n; ++i)
            dst[i] = one(i);
        return;
    }
    pixel_lanes::ForRow<Ops>(dst, n, step);
}
#endif

} // namespace

bool WideRowKernelsAvailable() {
    return wideAvailable;
}

bool UseWideRowKernels(bool on) {
    wideInUse = on && wideAvailable;
    return wideInUse;
}

bool WidestRowKernelsAvailable() {
    return widestAvailable;
}

bool UseWidestRowKernels(bool on) {
    widestInUse = on && widestAvailable;
    return widestInUse;
}

void BlendPixelsRow(uint16_t* dst, const uint16_t* src, int n, uint32_t ws) {
    if (Widest(n)) return BlendPixelsRowWidest(dst, src, n, ws);
    if (Wide(n)) return BlendPixelsRowWide(dst, src, n, ws);
#if defined(__SSE2__)
    const PixelBlend8 blend(ws);
    ForRow(
        dst, n, [&](int i) { return blend(Load(src + i), Load(dst + i)); },
        [&](int i) { return BlendPixels(src[i], dst[i], ws); });
#else
    for (int i = 0; i < n; ++i)
        dst[i] = BlendPixels(src[i], dst[i], ws);
#endif
}

void BlendIndexedRow(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n, uint32_t ws) {
    if (Wide(n)) return BlendIndexedRowWide(dst, indices, palette, n, ws);
#if defined(__SSE2__)
    const PixelBlend8 blend(ws);
    ForRow(
        dst, n, [&](int i) { return blend(Gather(indices + i, palette), Load(dst + i)); },
        [&](int i) { return BlendPixels(palette[indices[i]], dst[i], ws); });
#else
    for (int i = 0; i < n; ++i)
        dst[i] = BlendPixels(palette[indices[i]], dst[i], ws);
#endif
}

void BlendColourRow(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    if (Widest(n)) return BlendColourRowWidest(dst, n, r8, g8, b8, wp);
    if (n >= kWideFrom && widestInUse) return BlendColourRectWidest(dst, 0, n, 1, r8, g8, b8, wp);
    if (Wide(n)) return BlendColourRowWide(dst, n, r8, g8, b8, wp);
#if defined(__SSE2__)
    const ColourBlend8 blend(r8, g8, b8, wp);
    ForRow(
        dst, n, [&](int i) { return blend(Load(dst + i)); },
        [&](int i) { return BlendColour(r8, g8, b8, dst[i], wp); });
#else
    for (int i = 0; i < n; ++i)
        dst[i] = BlendColour(r8, g8, b8, dst[i], wp);
#endif
}

void BlendColourPieces(const RowPiece* pieces, int count, uint32_t r8, uint32_t g8, uint32_t b8,
                       uint32_t wp) {
    // The thirty-two-pixel form works its look-ups out once for all the pieces.
    if (widestInUse) return BlendColourPiecesWidest(pieces, count, r8, g8, b8, wp);
    for (int k = 0; k < count; ++k)
        BlendColourRow(pieces[k].dst, pieces[k].n, r8, g8, b8, wp);
}

void BlendColourRect(uint16_t* dst, ptrdiff_t stride, int w, int h, uint32_t r8, uint32_t g8, uint32_t b8,
                     uint32_t wp) {
    if (w <= 0 || h <= 0) return;
    // The thirty-two-pixel form works its look-ups out once for the whole rectangle, and takes
    // rows of a register or more in one masked step.
    if (w >= kLanesSse && widestInUse) return BlendColourRectWidest(dst, stride, w, h, r8, g8, b8, wp);
    for (int j = 0; j < h; ++j, dst += stride)
        BlendColourRow(dst, w, r8, g8, b8, wp);
}

void CopyPixelRect(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src, ptrdiff_t srcStride, int w,
                   int h) {
    if (w <= 0 || h <= 0) return;
    if (w >= kLanesSse && widestInUse) return CopyPixelRectWidest(dst, dstStride, src, srcStride, w, h);
    for (int j = 0; j < h; ++j, dst += dstStride, src += srcStride)
        CopyPixels(dst, src, w);
}

void BlendColourColumn(uint16_t* dst, int stride, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    int i = 0;
#if defined(__SSE2__)
    // Eight pixels a step gathered from eight rows and put back one by one.
    const ColourBlend8 blend(r8, g8, b8, wp);
    const ptrdiff_t s = stride;
    for (; i + kLanes <= n; i += kLanes) {
        uint16_t* d = dst + i * s;
        const __m128i v = blend(_mm_setr_epi16(static_cast<short>(d[0]), static_cast<short>(d[s]),
                                               static_cast<short>(d[2 * s]), static_cast<short>(d[3 * s]),
                                               static_cast<short>(d[4 * s]), static_cast<short>(d[5 * s]),
                                               static_cast<short>(d[6 * s]), static_cast<short>(d[7 * s])));
        d[0] = static_cast<uint16_t>(_mm_extract_epi16(v, 0));
        d[s] = static_cast<uint16_t>(_mm_extract_epi16(v, 1));
        d[2 * s] = static_cast<uint16_t>(_mm_extract_epi16(v, 2));
        d[3 * s] = static_cast<uint16_t>(_mm_extract_epi16(v, 3));
        d[4 * s] = static_cast<uint16_t>(_mm_extract_epi16(v, 4));
        d[5 * s] = static_cast<uint16_t>(_mm_extract_epi16(v, 5));
        d[6 * s] = static_cast<uint16_t>(_mm_extract_epi16(v, 6));
        d[7 * s] = static_cast<uint16_t>(_mm_extract_epi16(v, 7));
    }
#endif
    for (; i < n; ++i) {
        uint16_t& p = dst[static_cast<ptrdiff_t>(i) * stride];
        p = BlendColour(r8, g8, b8, p, wp);
    }
}

void BlendColourEveryOther(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp) {
    if (Widest(n)) return BlendColourEveryOtherWidest(dst, n, r8, g8, b8, wp);
    if (Wide(n)) return BlendColourEveryOtherWide(dst, n, r8, g8, b8, wp);
#if defined(__SSE2__)
    const ColourBlend8 blend(r8, g8, b8, wp);
    // The pixels of even index: the even lanes of a step from an even pixel, the odd lanes else.
    const __m128i even = _mm_set1_epi32(0xffff), odd = _mm_slli_epi32(even, 16);
    ForRow(
        dst, n,
        [&](int i) {
            const __m128i t = Load(dst + i), mask = i & 1 ? odd : even;
            return _mm_or_si128(_mm_and_si128(mask, blend(t)), _mm_andnot_si128(mask, t));
        },
        [&](int i) { return i & 1 ? dst[i] : BlendColour(r8, g8, b8, dst[i], wp); });
#else
    for (int i = 0; i < n; i += 2)
        dst[i] = BlendColour(r8, g8, b8, dst[i], wp);
#endif
}

void AddPixelsRow(uint16_t* dst, const uint16_t* src, int n) {
    if (Widest(n)) return AddPixelsRowWidest(dst, src, n);
    if (Wide(n)) return AddPixelsRowWide(dst, src, n);
#if defined(__SSE2__)
    ForRow(
        dst, n, [&](int i) { return Add8(Load(src + i), Load(dst + i)); },
        [&](int i) { return AddPixels(src[i], dst[i]); });
#else
    for (int i = 0; i < n; ++i)
        dst[i] = AddPixels(src[i], dst[i]);
#endif
}

void AddIndexedRow(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n) {
    if (Wide(n)) return AddIndexedRowWide(dst, indices, palette, n);
#if defined(__SSE2__)
    ForRow(
        dst, n, [&](int i) { return Add8(Gather(indices + i, palette), Load(dst + i)); },
        [&](int i) { return AddPixels(palette[indices[i]], dst[i]); });
#else
    for (int i = 0; i < n; ++i)
        dst[i] = AddPixels(palette[indices[i]], dst[i]);
#endif
}

void AddBiasedRow(uint16_t* dst, const uint16_t* src, int n, int br, int bg, int bb) {
#if defined(__SSE2__)
    const BiasedAdd8 add(br, bg, bb);
    ForRow(
        dst, n, [&](int i) { return add(Load(src + i), Load(dst + i)); },
        [&](int i) { return AddPixelsBiased(src[i], dst[i], br, bg, bb); });
#else
    for (int i = 0; i < n; ++i)
        dst[i] = AddPixelsBiased(src[i], dst[i], br, bg, bb);
#endif
}

void AddBiasedIndexedRow(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n, int br,
                         int bg, int bb) {
#if defined(__SSE2__)
    const BiasedAdd8 add(br, bg, bb);
    ForRow(
        dst, n, [&](int i) { return add(Gather(indices + i, palette), Load(dst + i)); },
        [&](int i) { return AddPixelsBiased(palette[indices[i]], dst[i], br, bg, bb); });
#else
    for (int i = 0; i < n; ++i)
        dst[i] = AddPixelsBiased(palette[indices[i]], dst[i], br, bg, bb);
#endif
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
