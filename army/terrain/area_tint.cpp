/*
 * Applies an area's tint. It stores the ground and tint sets and takes entry 0 of the tint set as
 * a 15-bit colour. Each 5-bit channel is widened to 8 bits, and every light table is rebuilt to
 * blend toward that colour.
 */
#include "army/terrain/area_tint.h"

#include <algorithm>

#include "army/field/field_state.h"
#include "army/terrain/area_colours.h"
#include "army/terrain/terrain.h"
#include "engine/render/rect_draw.h"

uint16_t areaLightTables[kAreaLightLevels][kColourTableSize];
uint32_t areaLightTablesGeneration = 0;
int heightDivisor = 6;

int SetAreaTint(int groundSet, int tintSet) {
    terrain.minHeight = -100;
    groundColourSet = groundSet;
    cliffColourSet = tintSet;
    heightDivisor = 6;
    // A picture without the set tints in black rather than reading past its pixels.
    const uint16_t* set = TerrainColourSet(tintSet);
    const uint16_t c = set ? static_cast<uint16_t>(set[0] & 0x7fff) : 0;
    // Each channel is its 5 bits shifted left by 3 with the low bits set to 3, so 31 gives 251 and
    // 0 gives 3.
    const int r = (((c >> 10) & 31) << 3) | 3;
    const int g = (((c >> 5) & 31) << 3) | 3;
    const int b = ((c & 31) << 3) | 3;
    for (int k = 0; k < kAreaLightLevels; ++k)
        BuildBlendTable(areaLightTables[k], r, g, b, std::min(1.0f, (k + 0.18f) / 7.0f));
    ++areaLightTablesGeneration;
    fieldState.heroLight[0] = 8;
    fieldState.heroLight[1] = 7;
    fieldState.areaTint = c;
    return c & 31;
}
