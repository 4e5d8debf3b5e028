// The battle field's shared state put back for a new game and at every area start.
#pragma once

// Clears the field grid and its fog, the click sparkles, the effect pool and the registered
// records of the field (the field objects), attaches the terrain maps, sizes the light map and gives the
// route search fresh grids. 0, or -1 when a buffer cannot be made.
int ResetFieldState();
// Adds a record of the field that ResetFieldState clears (the field objects).
// Adding the same function twice has no effect.
void AddFieldResetStep(void (*step)());
