// The blur and grey filters that popups and picture pages put over the screen.
#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/ui/transitions.h"

uint8_t blurOff = 0;

namespace {

// The rectangle cut to the view's picture; false when nothing is left.
bool CutToView(const SurfaceView& view, int& x0, int& y0, int& x1, int& y1) {
    if (view.pixels == nullptr) return false;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, static_cast<int>(view.width));
    y1 = std::min(y1, static_cast<int>(view.height));
    return x0 < x1 && y0 < y1;
}

inline uint16_t* Row(const SurfaceView& view, int y) {
    return view.pixels + static_cast<ptrdiff_t>(y) * view.width;
}

// v / 3 for v in 0..93 (three 5-bit channels) as a multiply and shift, so that eight channels
// go through one 16-bit multiply.
constexpr uint32_t kThirdMul = 171;
constexpr int kThirdShift = 9;
constexpr bool ThirdIsExact() {
    for (uint32_t v = 0; v <= 93; ++v)
        if (((v * kThirdMul) >> kThirdShift) != v / 3) return false;
    return true;
}
static_assert(ThirdIsExact());
constexpr bool SixthIsExact() {
    for (uint32_t v = 0; v <= 6 * 31; ++v)
        if (((v * 10923) >> 16) != v / 6) return false;
    return true;
}
static_assert(SixthIsExact());

// One blurred pixel: per channel (own + (a + b + c) / 3) / 2. Working on the 5-bit channels gives
// the same result as working on the masked channel bits, since the remainder of the third never
// carries into the channel.
inline uint16_t BlurPixel(uint32_t own, uint32_t a, uint32_t b, uint32_t c) {
    auto ch = [&](int shift) {
        const uint32_t s = ((a >> shift) & 31) + ((b >> shift) & 31) + ((c >> shift) & 31);
        return (((own >> shift) & 31) + ((s * kThirdMul) >> kThirdShift)) >> 1;
    };
    return static_cast<uint16_t>((ch(10) << 10) | (ch(5) << 5) | ch(0));
}

#if defined(__SSE2__)
inline __m128i Load8(const uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// BlurPixel for eight pixels at once, as (3 * own + a + b + c) / 6 per channel, which equals
// (own + (a + b + c) / 3) / 2 since a third's remainder never lifts the half past a whole. The
// sixth is a high multiply: v * 10923 >> 16 == v / 6 for every v up to 6 * 31.
inline __m128i BlurPixel8(__m128i own, __m128i a, __m128i b, __m128i c) {
    const __m128i sixth = _mm_set1_epi16(10923);
    const __m128i m31 = _mm_set1_epi16(31);
    // 3 * own + a + b + c over one field, each value first put through pick.
    auto sum = [&](auto pick) {
        const __m128i o = pick(own);
        return _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(o, o), _mm_add_epi16(o, pick(a))),
                             _mm_add_epi16(pick(b), pick(c)));
    };
    const __m128i blue = _mm_mulhi_epu16(sum([&](__m128i v) { return _mm_and_si128(v, m31); }), sixth);
    // Green summed in place (at most 186 * 32 fits 16 bits), then brought down once.
    const __m128i greenMask = _mm_set1_epi16(0x03e0);
    const __m128i green = _mm_mulhi_epu16(
        _mm_srli_epi16(sum([&](__m128i v) { return _mm_and_si128(v, greenMask); }), 5), sixth);
    const __m128i red =
        _mm_mulhi_epu16(sum([&](__m128i v) { return _mm_and_si128(_mm_srli_epi16(v, 10), m31); }), sixth);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 10), _mm_slli_epi16(green, 5)), blue);
}
#endif

// Forward walk of one row: pixel i of `row` (i in [from, to)) takes its right, below and
// below-right neighbours. Those are all still unchanged when it is reached, so eight pixels can
// go at once from the left: a group writes i .. i + 7 and the next group reads from i + 8 on.
void BlurRowForward(uint16_t* row, const uint16_t* below, int from, int to) {
    int i = from;
#if defined(__SSE2__)
    for (; i + 8 <= to; i += 8) {
        const __m128i out =
            BlurPixel8(Load8(row + i), Load8(row + i + 1), Load8(below + i), Load8(below + i + 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), out);
    }
#endif
    for (; i < to; ++i)
        row[i] = BlurPixel(row[i], row[i + 1], below[i], below[i + 1]);
}

// Backward walk of one row: pixel i of `row` (i in [from, to)) takes its left, above and
// above-left neighbours. Walking from the right keeps every left neighbour unchanged.
void BlurRowBackward(uint16_t* row, const uint16_t* above, int from, int to) {
    int i = to;
#if defined(__SSE2__)
    for (; i - 8 >= from; i -= 8) {
        const int j = i - 8;
        const __m128i out =
            BlurPixel8(Load8(row + j), Load8(row + j - 1), Load8(above + j), Load8(above + j - 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), out);
    }
#endif
    while (i > from) {
        --i;
        row[i] = BlurPixel(row[i], row[i - 1], above[i], above[i - 1]);
    }
}

// Each 2 by 2 cell turns: top-left := bottom-left, bottom-left := bottom-right,
// bottom-right := top-right, top-right := the old top-left.
void RotateCells(const SurfaceView& view, int x0, int y0, int x1, int y1) {
    for (int y = y0; y + 1 < y1; y += 2) {
        uint16_t* top = Row(view, y);
        uint16_t* bottom = Row(view, y + 1);
        for (int x = x0; x + 1 < x1; x += 2) {
            const uint16_t tl = top[x];
            top[x] = bottom[x];
            bottom[x] = bottom[x + 1];
            bottom[x + 1] = top[x + 1];
            top[x + 1] = tl;
        }
    }
}

} // namespace

void BlurRect(const SurfaceView& view, int passes, int x, int y, int w, int h, bool swap) {
    if (blurOff & 1) return;
    int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
    if (w <= 0 || h <= 0 || !CutToView(view, x0, y0, x1, y1)) return;
    if (swap) RotateCells(view, x0, y0, x1, y1);
    for (int p = 0; p < passes; ++p) {
        if ((p & 1) == 0) {
            // Rows y0 .. y1 - 2 top to bottom, columns x0 .. x1 - 2.
            for (int r = y0; r + 1 < y1; ++r)
                BlurRowForward(Row(view, r), Row(view, r + 1), x0, x1 - 1);
        } else {
            // From the bottom right: the pixel below-right of each (column, row), that is rows
            // y0 + 1 .. y1 - 1 bottom to top and columns x0 + 1 .. x1 - 1 right to left. The
            // columns are counted from the rectangle's left edge, as the rows are from its top:
            // counted from the view's edge, a rectangle away from column 0 would be blurred
            // beside itself and keep its right part sharp.
            for (int r = y1 - 1; r > y0; --r)
                BlurRowBackward(Row(view, r), Row(view, r - 1), x0 + 1, x1);
        }
    }
}

void GrayscaleRect(const SurfaceView& view, int x, int y, int w, int h) {
    int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
    if (w <= 0 || h <= 0 || !CutToView(view, x0, y0, x1, y1)) return;
    for (int r = y0; r < y1; ++r) {
        uint16_t* row = Row(view, r);
        for (int i = x0; i < x1; ++i) {
            const uint32_t p = row[i];
            const uint32_t g = ((((p >> 10) & 31) + ((p >> 5) & 31) + (p & 31)) * kThirdMul) >> kThirdShift;
            row[i] = static_cast<uint16_t>(g * 0x0421);
        }
    }
}
