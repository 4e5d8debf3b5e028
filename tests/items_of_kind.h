// How many items of a kind the game state holds in use, for tests that check what a step made.
#pragma once

#include "army/game_state.h"

inline int ItemsOfKind(int kind) {
    int n = 0;
    for (int i = 1; i <= kLastItemSlot; ++i) {
        const CItem& it = gameState.itemTable[i];
        n += ((it.flags & kItemInUse) && it.kind == kind) ? 1 : 0;
    }
    return n;
}
