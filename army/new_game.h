// How a campaign begins: the game state built from nothing with the two heroes and their first
// weapons, the pool of volunteers refreshed at every base phase, and the default names of new
// soldiers with the names that are refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "army/soldier_names.h"

// Builds a new campaign in gameState: transfer id, player id, the organisation tree, the two
// heroes (unnamed; the name entry names them) with their first weapons, the hero squads, and a
// fresh battle-field state. 0, or -1 when a step fails.
int StartNewGame();

// Clears the battle field's shared state for a new game; set by the battle field at start-up
// (0, or -1 when a buffer cannot be made). StartNewGame fails while it is unset.
extern int (*resetFieldStateHook)();

// Once per base phase: releases some volunteers and takes new ones in, by turn; on the first two
// turns with none left, the three starting volunteers are made again. Marks unsaved changes.
void RefreshVolunteers();

// The number of volunteers among the player's slots 3..109.
int CountVolunteers();

// The transfer id of a new game: 63 random bits from the system's random source, never 0.
uint64_t DrawTransferId();
