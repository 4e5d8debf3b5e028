// The hero the player steers on the battle field: its heading from the pointer, the stick or the
// keys each tick, the slide along walls, the switch between the two heroes and the hold order of
// their squads.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/app/input.h"

// The heading the last steered tick gave the hero.
extern float lastHeroHeading;
// Set when a dash starts (a double click while the hero stood); cleared whenever the hero starts
// from standing.
extern bool heroDashLatch;

// One tick of the controlled hero. 0 nothing was done with it (the HUD buttons may take the
// pointer), 1 it moved or acted, 2 the field must end, -1 the window is closing.
int UpdateHeroControl();
// Control passes to the other hero, unless that one has fallen.
void SwitchHero();
// The squad of hero `unit` (1 or 2) switches between its normal order and holding its ground.
void ToggleSquadOrder(int unit);

// ---- pieces open for tests ----

// The heading asked for this tick: 1 with *heading set, 0 none. Pointer drags keep their start in
// the field state's steerStartX/Y; heroScreenX/Y is the hero's point on the screen.
int HeroHeadingFromInput(const InputState& in, float heroScreenX, float heroScreenY, float* heading);
// Turns of the blocked heading tried in order, in hundredths of a radian.
constexpr int kSlideTurns[8] = {-20, 20, -50, 50, -85, 85, -125, 125};
// After a blocked move: the first open cell on a line 16 cells ahead along the heading, or along
// each turn in order, becomes a short step route (at most 3 steps). 1 when a route was made.
int SlideAlongWall(CChr& hero, float heading);
