// Equipping and deleting items: both change what a unit carries, so its stats are recomputed.
#pragma once

#include "army/game_state.h"

// Deletes an item, taking it from its owner first.
void DeleteItem(int item);
// Equips an item in the weapon or magic weapon slot by its class. 0, or the index of another
// living owner that keeps it.
int EquipItem(CChr& unit, int item);
