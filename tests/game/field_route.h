// Scripted play of the battle field for the runs of the real program: a route of legs, each
// either steering the controlled hero with held arrow keys or standing its ground while the
// heroes fight whatever comes into reach, turned into script lines.
#pragma once
#include <string>
#include <vector>

namespace gamerun {

struct RouteLeg {
    const char* keys; // arrow keys held ("left", "up right", ...); empty: stand and fight
    int frames;       // how many pumps the leg lasts
};

// Script lines for `legs` from pump `first` on; *end receives the pump after the last leg.
// A moving leg holds Shift with its arrows (two field ticks a frame). A standing leg holds a
// double click outside the steering rectangle with Shift (three ticks a frame): the hero stands,
// so it strikes the enemies in its reach.
std::string RouteScript(const std::vector<RouteLeg>& legs, int first, int* end);

// The route that wins the first area of stage 1 (its first visit has a fixed map seed): stand
// while the two nearer squads come, then sweep the open ground in loops with pauses to fight,
// then stand until the last enemy wanders in.
std::vector<RouteLeg> StageOneRoute(int standUntilFrames);

} // namespace gamerun
