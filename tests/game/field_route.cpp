/*
 * Turns a list of legs into headless input script text. Each leg holds its keys from a frame
 * counter for its frame count, and the next leg starts 2 frames after the last one ends. A leg
 * with no keys instead holds shift and the left mouse button at a fixed point. StageOneRoute
 * builds the fixed route: a 500-frame opening stand, a 13-leg loop repeated six times, then a
 * closing stand of the given length.
 */
#include "field_route.h"

#include <sstream>

namespace gamerun {

std::string RouteScript(const std::vector<RouteLeg>& legs, int first, int* end) {
    std::ostringstream s;
    int at = first;
    for (const RouteLeg& leg : legs) {
        const int until = at + leg.frames;
        const std::string keys = leg.keys;
        if (keys.empty()) {
            s << "@" << at << " mouse 20 92\n@" << at << " key shift down\n@" << at << " button left down\n@"
              << at + 2 << " button left up\n@" << at + 4 << " button left down\n@" << until
              << " button left up\n@" << until << " key shift up\n";
        } else {
            // Shift is put in front of every key list, so it is held with every move. For {"left",
            // 60} starting at 500, shift and left go down @500 and up @560.
            std::istringstream words("shift " + keys);
            std::vector<std::string> held;
            for (std::string w; words >> w;)
                held.push_back(w);
            for (const std::string& k : held)
                s << "@" << at << " key " << k << " down\n";
            for (const std::string& k : held)
                s << "@" << until << " key " << k << " up\n";
        }
        // The next leg starts 2 frames after this one ends, so in the example above it starts at
        // 562.
        at = until + 2;
    }
    // *end receives the frame where the next leg would start.
    if (end) *end = at;
    return s.str();
}

std::vector<RouteLeg> StageOneRoute(int standFrames) {
    std::vector<RouteLeg> legs = {{"", 500}};
    // One loop: west, north, across to the east, south, back west, a step south and north again,
    // standing a while after each step.
    const RouteLeg loop[] = {{"left", 60}, {"", 66},     {"up", 45}, {"", 66},     {"right", 120},
                             {"", 66},     {"down", 45}, {"", 66},   {"left", 60}, {"", 66},
                             {"down", 30}, {"", 66},     {"up", 30}};
    for (int i = 0; i < 6; ++i)
        legs.insert(legs.end(), std::begin(loop), std::end(loop));
    legs.push_back({"", standFrames});
    return legs;
}

} // namespace gamerun
