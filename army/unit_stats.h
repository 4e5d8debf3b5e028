// A unit's derived stats: equipment stats from its items, battle stats with its active skills and
// its squad's buffs, and its force.
#pragma once

#include <algorithm>

#include "army/game_state.h"

// v held within [lo, hi] as a 16-bit stat.
inline int16_t ClampI16(int v, int lo, int hi) {
    return static_cast<int16_t>(std::clamp(v, lo, hi));
}
// a + b saturated to the 16-bit range.
inline int16_t SatAdd16(int16_t a, int b) {
    return ClampI16(a + b, -32768, 32767);
}

// Recomputes reach, equipment and battle stats and the cached force; with updateTotals the side's
// force total follows the change. Returns the new force.
int ChrRecalcStats(CChr& c, bool updateTotals);
// Adds an item's stats (and its stat abilities) to the unit's equipment stats; slot 0 gives a
// monster its type's hit and evasion bonus.
void ChrApplyItemStats(CChr& c, int itemSlot);
// Force from base stats (mode 0), equipment stats (1) or battle stats (2).
int ChrComputeForce(const CChr& c, int mode);
