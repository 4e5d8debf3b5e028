// Pixels brightened by a row of light levels, as the ambient light is drawn over the battle field:
// dst[i] = brightTables[min(levels[i], 60)][dst[i] & 0x7fff] wherever levels[i] is not 0, the
// other pixels left as they are (bit 15 too). Worked out in registers where SSE2 is there, bit for
// bit the tables' entries.
#pragma once
#include <cstdint>

void BrightenRowByLevels(uint16_t* dst, const uint8_t* levels, int n);

// A row of light levels marked in spans of kLevelSpan levels, bit s of a word for the span from
// level kLevelSpan * s (the last span cut at the row's end): the spans of `spans` lowered by step,
// none below 0, the others left alone. Returns the spans of `spans` that still hold light.
constexpr int kLevelSpan = 32;
uint64_t LowerLitSpans(uint8_t* levels, int n, uint64_t spans, uint8_t step);

// Whether BrightenRowByLevels and LowerLitSpans work thirty-two pixels a step (where the processor has
// AVX-512BW); switched off, the eight-pixel form runs instead. Returns the setting in force.
bool UseWidestBrightRows(bool on);

// The thirty-two-pixel form, built for AVX-512BW: call only where the processor has it.
bool WidestBrightRowsBuilt();
void BrightenRowWidest(uint16_t* dst, const uint8_t* levels, int n);
uint64_t LowerLitSpansWidest(uint8_t* levels, int n, uint64_t spans, uint8_t step);
