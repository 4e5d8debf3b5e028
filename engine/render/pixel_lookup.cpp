/*
 * Turns rows of palette indices into 16-bit pixels, either through the thirty-two-pixel form or
 * piece by piece here. Whether that form is used is settled during static initialisation from the
 * build and the processor, and can later be switched only within what is available. The soft
 * variant blends each piece's two end pixels at 154/256 and looks the rest up plainly.
 */
#include "engine/render/pixel_lookup.h"

#include "engine/render/pixel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool ProcessorHasAvx512BwVl() {
#if defined(__x86_64__) || defined(__i386__)
    // Run before main: the processor's features are read first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0;
#else
    return false;
#endif
}

const bool widestAvailable = WidestLookupBuilt() && ProcessorHasAvx512BwVl();
bool widestInUse = widestAvailable;

// One piece eight pixels a store where SSE2 is there; a piece of eight or more ends with a step
// over its last eight, which writes some pixels twice with the same colours.
void LookupRow(uint16_t* d, const uint8_t* src, const uint16_t* pal, int n) {
#if defined(__SSE2__)
    if (n >= 8) {
        auto eight = [pal](const uint8_t* i) {
            return _mm_setr_epi16(static_cast<short>(pal[i[0]]), static_cast<short>(pal[i[1]]),
                                  static_cast<short>(pal[i[2]]), static_cast<short>(pal[i[3]]),
                                  static_cast<short>(pal[i[4]]), static_cast<short>(pal[i[5]]),
                                  static_cast<short>(pal[i[6]]), static_cast<short>(pal[i[7]]));
        };
        // The loop stops short of the final step: for n = 10 it writes pixels 0..7, then the last
        // store covers 2..9, rewriting 2..7 with equal colours; for n = 8 only that last store
        // runs.
        for (int i = 0; i + 8 < n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), eight(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), eight(src + n - 8));
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        d[i] = pal[src[i]];
}

} // namespace

bool WidestLookupAvailable() {
    return widestAvailable;
}

bool UseWidestLookup(bool on) {
    // Asking for the wide form where it is not available leaves it off, so callers go by the
    // returned value.
    widestInUse = on && widestAvailable;
    return widestInUse;
}

bool WidestLookupInUse() {
    return widestInUse;
}

void LookupPieces(const LookupPiece* pieces, int count, const uint16_t* palette) {
    if (count <= 0) return;
    if (widestInUse) return LookupPiecesWidest(pieces, count, palette);
    for (int k = 0; k < count; ++k)
        LookupRow(pieces[k].dst, pieces[k].indices, palette, pieces[k].n);
}

void LookupSoftPieces(const LookupPiece* pieces, int count, const uint16_t* palette) {
    if (count <= 0) return;
    if (widestInUse) return LookupSoftPiecesWidest(pieces, count, palette);
    for (int k = 0; k < count; ++k) {
        uint16_t* d = pieces[k].dst;
        const uint8_t* s = pieces[k].indices;
        const int n = pieces[k].n;
        // Ends are blended and the middle is looked up plainly: for n = 5, pixels 0 and 4 blend
        // and 1..3 are looked up; a piece of two has no middle.
        d[0] = BlendPixels(palette[s[0]], d[0], 154);
        if (n == 1) continue;
        d[n - 1] = BlendPixels(palette[s[n - 1]], d[n - 1], 154);
        if (n > 2) LookupRow(d + 1, s + 1, palette, n - 2);
    }
}
