// The thirty-two-lane forms of the blends and adds of pixel_rows.h, built for processors with
// AVX-512BW and called only when the processor has it. Each takes rows of thirty-two pixels or more.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/render/pixel_rows.h"

bool WidestRowKernelsBuilt();

void BlendPixelsRowWidest(uint16_t* dst, const uint16_t* src, int n, uint32_t ws);
void BlendColourRowWidest(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp);
// BlendColourRowWidest on h rows of w pixels, stride pixels apart; rows narrower than thirty-two
// pixels (at least one) are one masked step each.
void BlendColourRectWidest(uint16_t* dst, ptrdiff_t stride, int w, int h, uint32_t r8, uint32_t g8,
                           uint32_t b8, uint32_t wp);
// BlendColourRowWidest on pieces of any length, the last step of each (or its only one) masked.
void BlendColourPiecesWidest(const RowPiece* pieces, int count, uint32_t r8, uint32_t g8, uint32_t b8,
                             uint32_t wp);
void BlendColourEveryOtherWidest(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp);
void AddPixelsRowWidest(uint16_t* dst, const uint16_t* src, int n);
// h rows of w pixels (at least one) copied, each row one or more register moves, masked below
// thirty-two pixels. Source and target rows do not overlap.
void CopyPixelRectWidest(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src, ptrdiff_t srcStride, int w,
                         int h);
