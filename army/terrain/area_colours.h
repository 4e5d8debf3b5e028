// The colour sets of the current area's terrain: runs of 1024 colours in the height colour
// picture. The area set-up picks them from the stage and the seeds; the special stages' enemy
// rewrite and the terrain colouring read them.
#pragma once

extern int groundColourSet;
extern int cliffColourSet;
// The set at the far end of the terrain-kind gradient.
extern int patchColourSet;
