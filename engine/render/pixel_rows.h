// Row kernels of the per-pixel colour operations: many pixels per step where SSE2 is there,
// bit for bit the arithmetic of pixel.h (which they use for the pixels left over).
//
// The blends work on 5-bit channels: BlendPixels is per channel (s * ws + t * (256 - ws)) >> 8
// and BlendColour (q + t * wp) >> 8 with q = (c8 * (256 - wp)) >> 3; both equal the 8-bit forms
// of pixel.h (the dropped low bits never reach the next multiple of 256), and every sum fits
// 16 bits, so eight pixels go through one register.
#pragma once
#include <cstddef>
#include <cstdint>

// Rows of sixteen pixels or more go sixteen a step on processors with AVX2 (checked once at
// start-up) in the kernels that blend or add; tests switch that off to check the eight-pixel forms
// as well. UseWideRowKernels returns whether the wide forms are now in use.
bool WideRowKernelsAvailable();
bool UseWideRowKernels(bool on);
// The same for rows of thirty-two pixels or more on processors with AVX-512BW, in the surface and
// colour blends and the surface add; tests switch them off to check the narrower forms.
bool WidestRowKernelsAvailable();
bool UseWidestRowKernels(bool on);
// Whether the processor has AVX-512BW (safe to call before main).
bool ProcessorHasAvx512Bw();

// dst[i] = BlendPixels(src[i], dst[i], ws) for i < n; ws in 0..256. Sources never overlap the
// row they are drawn into.
void BlendPixelsRow(uint16_t* dst, const uint16_t* src, int n, uint32_t ws);
// The same with the source colours palette[indices[i]].
void BlendIndexedRow(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n, uint32_t ws);

// dst[i] = BlendColour(r8, g8, b8, dst[i], wp) for i < n; channels in 0..255, wp in 0..256.
void BlendColourRow(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp);
// n pixels of the target from dst.
struct RowPiece {
    uint16_t* dst;
    int n;
};
// The same on each piece (pieces never overlap).
void BlendColourPieces(const RowPiece* pieces, int count, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp);
// The same on h rows of w pixels, stride pixels apart.
void BlendColourRect(uint16_t* dst, ptrdiff_t stride, int w, int h, uint32_t r8, uint32_t g8, uint32_t b8,
                     uint32_t wp);
// The same down a column: dst[0], dst[stride], ... dst[(n - 1) * stride].
void BlendColourColumn(uint16_t* dst, int stride, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp);
// The same on dst[0], dst[2], dst[4], ... below dst + n only.
void BlendColourEveryOther(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp);

// h rows of w pixels copied from rows srcStride pixels apart to rows dstStride apart; the two
// never overlap.
void CopyPixelRect(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src, ptrdiff_t srcStride, int w,
                   int h);

// dst[i] = AddPixels(src[i], dst[i]) / AddPixels(palette[indices[i]], dst[i]) for i < n.
void AddPixelsRow(uint16_t* dst, const uint16_t* src, int n);
void AddIndexedRow(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n);

// dst[i] = AddPixelsBiased(src[i] / palette[indices[i]], dst[i], br, bg, bb) for i < n.
void AddBiasedRow(uint16_t* dst, const uint16_t* src, int n, int br, int bg, int bb);
void AddBiasedIndexedRow(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n, int br,
                         int bg, int bb);

// dst[i] = table[dst[i] & 0x7fff] for i < n (every other pixel from dst[0] in the second form).
void RemapRow(uint16_t* dst, int n, const uint16_t* table);
void RemapEveryOther(uint16_t* dst, int n, const uint16_t* table);
