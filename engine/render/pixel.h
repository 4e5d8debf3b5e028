// 16-bit X1R5G5B5 pixels and the channel arithmetic shared by every drawing routine.
#pragma once
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Red in bits 10-14, green in 5-9, blue in 0-4; bit 15 stays clear so a pixel can
// index the 32768-entry colour tables directly.
constexpr uint16_t kWhite15 = 0x7fff;
constexpr int kColourTableSize = 32768;

// 8-bit expansions (the low three bits are always 0).
constexpr inline uint32_t Red8(uint32_t p) {
    return (p >> 7) & 0xf8;
}
constexpr inline uint32_t Green8(uint32_t p) {
    return (p >> 2) & 0xf8;
}
constexpr inline uint32_t Blue8(uint32_t p) {
    return (p << 3) & 0xf8;
}

// Packs 5-bit channels (each 0..31).
constexpr inline uint16_t Pack15(uint32_t r5, uint32_t g5, uint32_t b5) {
    return static_cast<uint16_t>((r5 << 10) | (g5 << 5) | b5);
}

// Packs 8-bit channels by keeping their top five bits.
constexpr inline uint16_t Pack8(uint32_t r8, uint32_t g8, uint32_t b8) {
    return Pack15(r8 >> 3, g8 >> 3, b8 >> 3);
}

// The colour blend: colour (r8, g8, b8) over pixel t, the pixel keeping weight wp out of 256.
constexpr inline uint16_t BlendColour(uint32_t r8, uint32_t g8, uint32_t b8, uint32_t t, uint32_t wp) {
    const uint32_t wc = 256 - wp;
    return Pack15((r8 * wc + Red8(t) * wp) >> 11, (g8 * wc + Green8(t) * wp) >> 11,
                  (b8 * wc + Blue8(t) * wp) >> 11);
}

// The surface blend: source s with weight ws over target t.
constexpr inline uint16_t BlendPixels(uint32_t s, uint32_t t, uint32_t ws) {
    const uint32_t wt = 256 - ws;
    return Pack15((Red8(s) * ws + Red8(t) * wt) >> 11, (Green8(s) * ws + Green8(t) * wt) >> 11,
                  (Blue8(s) * ws + Blue8(t) * wt) >> 11);
}

// The additive blend: per 5-bit channel min(s + t, 31).
constexpr inline uint16_t AddPixels(uint32_t s, uint32_t t) {
    auto add = [](uint32_t a, uint32_t b) { return a + b < 31 ? a + b : 31u; };
    return Pack15(add((s >> 10) & 31, (t >> 10) & 31), add((s >> 5) & 31, (t >> 5) & 31),
                  add(s & 31, t & 31));
}

// The biased add: per 8-bit channel clamp(t8 + s8 - bias, 0, 255), top five bits.
inline uint16_t AddPixelsBiased(uint32_t s, uint32_t t, int br, int bg, int bb) {
    auto ch = [](uint32_t a, uint32_t b, int bias) {
        const int v = static_cast<int>(a + b) - bias;
        return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    return Pack8(ch(Red8(t), Red8(s), br), ch(Green8(t), Green8(s), bg), ch(Blue8(t), Blue8(s), bb));
}

// Opacity in 0..1 to a weight out of 256, truncated; out-of-range opacities are held
// to 0..1 so the channel sums never leave 0..255.
inline uint32_t OpacityWeight(float opacity) {
    if (!(opacity > 0.0f)) return 0;
    if (opacity >= 1.0f) return 256;
    return static_cast<uint32_t>(opacity * 256.0f);
}

// The pixel weight of the colour blends: trunc((1 - opacity) * 256). The truncation falls
// on the pixel's share here, not the colour's, so this is not 256 - OpacityWeight(opacity).
inline uint32_t PixelWeightFromOpacity(float opacity) {
    if (!(opacity > 0.0f)) return 256;
    if (opacity >= 1.0f) return 0;
    return static_cast<uint32_t>((1.0f - opacity) * 256.0f);
}

// Runs of sprites and glyphs are mostly short: fixed-size copies, the last one overlapping the
// one before, inline better than a call to memcpy and need few branches. Long runs go to memcpy,
// whose wide moves win there.
inline void CopyPixels(uint16_t* d, const uint16_t* s, int n) {
    if (n >= 32) {
        std::memcpy(d, s, static_cast<size_t>(n) * 2);
    } else if (n >= 8) {
        for (int i = 0; i + 8 < n; i += 8)
            std::memcpy(d + i, s + i, 16);
        std::memcpy(d + n - 8, s + n - 8, 16);
    } else if (n >= 4) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 4, s + n - 4, 8);
    } else if (n >= 2) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 2, s + n - 2, 4);
    } else {
        *d = *s;
    }
}

// n pixels of one colour: eight to a store where SSE2 is there, the last store overlapping the one
// before; shorter rows a pixel at a time.
inline void FillPixels(uint16_t* d, uint16_t colour, int n) {
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i v = _mm_set1_epi16(static_cast<short>(colour));
        for (int i = 0; i + 8 < n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), v);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        d[i] = colour;
}
