// The sixteen-lane forms of the row kernels of pixel_rows.h, built for processors with AVX2 and
// called only when the processor has it. Each takes rows of sixteen pixels or more.
#pragma once
#include <cstdint>

bool WideRowKernelsBuilt();

void BlendPixelsRowWide(uint16_t* dst, const uint16_t* src, int n, uint32_t ws);
void BlendIndexedRowWide(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n, uint32_t ws);
void BlendColourRowWide(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp);
void BlendColourEveryOtherWide(uint16_t* dst, int n, uint32_t r8, uint32_t g8, uint32_t b8, uint32_t wp);
void AddPixelsRowWide(uint16_t* dst, const uint16_t* src, int n);
void AddIndexedRowWide(uint16_t* dst, const uint8_t* indices, const uint16_t* palette, int n);
