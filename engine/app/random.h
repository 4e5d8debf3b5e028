// The two xorshift128 generators: randState for the rules and screens, randState2 for maps,
// placement and effects. Each thread has its own pair (a new thread starts from the published
// words), so a worker such as the map generation never races the main thread's draws: it is
// seeded when it starts and hands its states back when it is joined.
#pragma once
#include <cstdint>

struct RandState {
    uint32_t x = 123456789, y = 362436069, z = 521288629, w = 88675123;
};

extern thread_local constinit RandState randState;
extern thread_local constinit RandState randState2;

// The published start words; the fourth is the caller's (the millisecond clock at start).
void SeedRand(RandState& s, uint32_t w);
uint32_t RandNext(RandState& s);
// A uniform integer between the smaller and the larger of a and b, both included. The span is
// worked out in unsigned 32 bits, so the widest ranges do not overflow; the full 32-bit range
// returns the lower bound without drawing.
int32_t RandRangeOf(RandState& s, int32_t a, int32_t b);
// RandRangeOf's mapping for any source of 32-bit words: draw() is called once, or not at all for
// the full 32-bit range.
template <class Draw> int32_t RangeOfDraw(int32_t a, int32_t b, Draw&& draw) {
    const int32_t lo = a < b ? a : b;
    const int32_t hi = a < b ? b : a;
    const uint32_t span = uint32_t(hi) - uint32_t(lo) + 1u;
    if (span == 0) return lo;
    return int32_t(uint32_t(lo) + uint32_t(draw()) % span);
}
// [0, n); 0 without drawing when n is 0.
uint32_t RandBelowOf(RandState& s, uint32_t n);

inline int32_t RandRange(int32_t a, int32_t b) {
    return RandRangeOf(randState, a, b);
}
inline int32_t Rand2Range(int32_t a, int32_t b) {
    return RandRangeOf(randState2, a, b);
}
inline uint32_t RandBelow(uint32_t n) {
    return RandBelowOf(randState, n);
}
inline uint32_t Rand2Below(uint32_t n) {
    return RandBelowOf(randState2, n);
}

// v clamped into [min(a, b), max(a, b)].
int32_t Clamp(int32_t v, int32_t a, int32_t b);
