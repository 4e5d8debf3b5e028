/*
 * Holds the current area's terrain colour-set indices: ground and patch start at 0, cliff at 1.
 */
#include "army/terrain/area_colours.h"

int groundColourSet = 0;
int cliffColourSet = 1;
int patchColourSet = 0;
