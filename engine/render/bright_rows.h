// Pixels brightened by a row of light levels, as the ambient light is drawn over the battle field:
// with the level k = levels[i] - base, dst[i] = brightTables[min(k, 60)][dst[i] & 0x7fff] wherever
// levels[i] is above base, the other pixels left as they are (bit 15 too). The base lets a map of
// levels that all fall by the same amount each frame keep its bytes and lower the base instead.
// Worked out in registers where SSE2 is there, bit for bit the tables' entries.
#pragma once
#include <cstdint>

void BrightenRowByLevels(uint16_t* dst, const uint8_t* levels, int n, uint8_t base = 0);

// A row of light levels marked in spans of kLevelSpan levels, bit s of a word for the span from
// level kLevelSpan * s (the last span cut at the row's end): the spans of `spans` lowered by step,
// none below 0, the others left alone. Returns the spans of `spans` that still hold light.
constexpr int kLevelSpan = 32;
uint64_t LowerLitSpans(uint8_t* levels, int n, uint64_t spans, uint8_t step);

// A bit for each of the 64 levels from `levels` that is above base.
uint64_t LevelsAbove64(const uint8_t* levels, uint8_t base);

// Whether BrightenRowByLevels and LowerLitSpans work thirty-two pixels a step (where the processor has
// AVX-512BW); switched off, the eight-pixel form runs instead. Returns the setting in force.
bool UseWidestBrightRows(bool on);

// The thirty-two-pixel form, built for AVX-512BW: call only where the processor has it.
bool WidestBrightRowsBuilt();
void BrightenRowWidest(uint16_t* dst, const uint8_t* levels, int n, uint8_t base);
uint64_t LowerLitSpansWidest(uint8_t* levels, int n, uint64_t spans, uint8_t step);
