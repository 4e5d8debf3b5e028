// The tint of the current area: its colour, the light tables made from it, and the height
// divisor of the terrain colouring.
#pragma once
#include <cstdint>

#include "engine/render/pixel.h"

constexpr int kAreaLightLevels = 7;
// Light level k blends toward the tint colour, keeping min(1, (k + 0.18) / 7) of the pixel.
extern uint16_t areaLightTables[kAreaLightLevels][kColourTableSize];
// Moves on every time areaLightTables is rewritten: whoever writes the tables bumps it, so that
// what was drawn with the old tables is not taken for the new.
extern uint32_t areaLightTablesGeneration;
// Height steps per screen row of the terrain (6).
extern int heightDivisor;

// Sets the terrain's colour sets and minimum height, rebuilds the light tables with the tint
// (entry 0 of the tint set of the height colour picture) and resets the heroes' halos. Returns
// the tint's blue channel (5 bits).
int SetAreaTint(int groundSet, int tintSet);
