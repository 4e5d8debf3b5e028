// Chosen draws for rule tests: a generator state whose next outputs are the given words, so a test
// can put a chance exactly on either side of its threshold and work the expected result out from
// the rule. xorshift128 leaves four consecutive outputs free; later ones follow from them.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/app/random.h"

namespace scripted_draws {

// The part of a step that mixes in the oldest state word: t ^ (t >> 8) with t = x ^ (x << 11).
inline uint32_t Mix(uint32_t x) {
    const uint32_t t = x ^ (x << 11);
    return t ^ (t >> 8);
}

inline uint32_t Unmix(uint32_t y) {
    const uint32_t t = y ^ (y >> 8) ^ (y >> 16) ^ (y >> 24);
    return t ^ (t << 11) ^ (t << 22);
}

// A state whose next one to four outputs are `outputs` (missing ones are arbitrary).
inline RandState StateGiving(std::initializer_list<uint32_t> outputs) {
    uint32_t o[4] = {0x1234567u, 0x89ABCDEu, 0x5A5A5A5u, 0x0F0F0F0u};
    int n = 0;
    for (uint32_t v : outputs)
        if (n < 4) o[n++] = v;
    RandState s;
    s.w = Unmix(o[3] ^ o[2] ^ (o[2] >> 19));
    s.x = Unmix(o[0] ^ s.w ^ (s.w >> 19));
    s.y = Unmix(o[1] ^ o[0] ^ (o[0] >> 19));
    s.z = Unmix(o[2] ^ o[1] ^ (o[1] >> 19));
    return s;
}

// Makes the rules' generator give these outputs next.
inline void Script(std::initializer_list<uint32_t> outputs) {
    randState = StateGiving(outputs);
}

} // namespace scripted_draws
