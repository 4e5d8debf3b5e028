// The renderer's precomputed colour and trigonometry tables, built once at start-up.
#pragma once
#include <cstdint>

#include "engine/render/pixel.h"

constexpr int kShadeTableCount = 7;
constexpr int kBrightTableCount = 61;
constexpr int kTrigTableSize = 630;
constexpr int kFontCount = 2;
constexpr int kFontPaletteCount = 8;

// Table i keeps (i + 1) / 8 of every channel.
extern uint16_t shadeTables[kShadeTableCount][kColourTableSize];
// Entry i = sin(i / 100), cos(i / 100).
extern float sinTable[kTrigTableSize];
extern float cosTable[kTrigTableSize];
// Whether BuildTrigTables has filled them (every build writes the same values).
bool TrigTablesBuilt();
// Each colour keeps 102/256 of itself and takes the rest of a red or blue tint.
extern uint16_t hudRedTable[kColourTableSize];
extern uint16_t hudBlueTable[kColourTableSize];
// Table k adds k to red, 12k/10 to green and 4 + 14k/10 to blue on 8-bit channels, cut at 255.
extern uint16_t brightTables[kBrightTableCount][kColourTableSize];
// Per font: palettes 0-6 tinted copies of the glyph sheet's first palette, 7 a flat shadow colour.
extern uint16_t fontPalettes[kFontCount][kFontPaletteCount][256];

// The colour blend a table holds: table[i] = BlendColour(r8, g8, b8, i, wp).
struct BlendTableSpec {
    uint32_t r8 = 0, g8 = 0, b8 = 0, wp = 256;
};
// The blend of shadeTables[k], hudRedTable or hudBlueTable once its builder has run (only the
// builders write them), so a pass through one can be computed rather than looked up; null for
// any other table and before the build.
const BlendTableSpec* FindBlendTable(const uint16_t* table);

// Registers the first 15-bit palette of font f's glyph sheet (256 colours, copied; null forgets
// it) before InitRenderTables builds the font palettes from it. The copy stays right when the
// sheet is loaded again and its own palette freed.
void SetFontSheetPalette(int font, const uint16_t* palette);
// Adds a step of the start-up work that belongs to other layers (session flags, play clock,
// cursor, sort lists, battle log buffers, field camera). InitRenderTables runs the steps after
// the two surfaces, in the order they were added; the first -1 ends the start-up. Adding a
// step twice keeps the first place; no step replaces another.
void AddRenderStartupStep(int (*step)());
// Forgets every step (tests).
void ClearRenderStartupSteps();

// Allocates workSurface and savedScreen, runs the start-up hook and builds every table.
// Returns 0, or -1 when an allocation fails.
int InitRenderTables();

// The table-building steps on their own (InitRenderTables runs them all).
void BuildShadeTables();
void BuildTrigTables();
void BuildHudTables();
void BuildBrightTables();
// Palettes 0-6 from the sheet palette through TintPalette; palette 7 flat 0x1064.
void BuildFontPalettes(int font, const uint16_t* sheetPalette);

// Moves 256 colours toward a tint, brighter colours further: strength in whole percent
// (70 for 0.7), so the result does not depend on how 0.7 rounds in binary.
void TintPalette(uint16_t* colours, uint16_t tint, int strengthPercent);
