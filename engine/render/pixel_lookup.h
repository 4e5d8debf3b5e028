// Palette look-ups of index rows: dst[i] = palette[indices[i]], the palette 256 colours.
//
// The pieces of a drawing are handed over together, so the thirty-two-pixel form, built for
// processors with AVX-512BW and VL and chosen once at start-up, loads the palette into its registers once
// for all of them; elsewhere each piece goes eight pixels a step (SSE2) or one at a time.
#pragma once
#include <cstdint>

struct LookupPiece {
    uint16_t* dst;
    const uint8_t* indices;
    int n; // at least 1
};

// Whether the processor has the thirty-two-pixel form, and switching it on or off (tests check
// the narrower form as well); UseWidestLookup returns whether it is now in use.
bool WidestLookupAvailable();
bool UseWidestLookup(bool on);
bool WidestLookupInUse();

// Every piece looked up through one palette. Pieces never overlap their own or another's indices.
void LookupPieces(const LookupPiece* pieces, int count, const uint16_t* palette);
// The same with the first and last pixel of each piece blended over the target at 154/256 (the
// one pixel of a piece of one blended once): the soft edges of the sheet draws.
void LookupSoftPieces(const LookupPiece* pieces, int count, const uint16_t* palette);

// The thirty-two-pixel form (pixel_lookup_widest.cpp), called only where the processor has it.
bool WidestLookupBuilt();
void LookupPiecesWidest(const LookupPiece* pieces, int count, const uint16_t* palette);
void LookupSoftPiecesWidest(const LookupPiece* pieces, int count, const uint16_t* palette);
