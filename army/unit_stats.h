// A unit's derived stats: equipment stats from its items, battle stats with its active skills and
// its squad's buffs, and its force.
#pragma once

#include "army/game_state.h"

// Recomputes reach, equipment and battle stats and the cached force; with updateTotals the side's
// force total follows the change. Returns the new force.
int ChrRecalcStats(CChr& c, bool updateTotals);
// Adds an item's stats (and its stat abilities) to the unit's equipment stats; slot 0 gives a
// monster its type's hit and evasion bonus.
void ChrApplyItemStats(CChr& c, int itemSlot);
// Force from base stats (mode 0), equipment stats (1) or battle stats (2).
int ChrComputeForce(const CChr& c, int mode);
