/*
 * Steps the xorshift128 generators and maps their words into ranges and clamps.
 */
#include "engine/app/random.h"

thread_local constinit RandState randState;
thread_local constinit RandState randState2;

void SeedRand(RandState& s, uint32_t w) {
    s.x = 123456789;
    s.y = 362436069;
    s.z = 521288629;
    s.w = w;
}

uint32_t RandNext(RandState& s) {
    const uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

int32_t RandRangeOf(RandState& s, int32_t a, int32_t b) {
    return RangeOfDraw(a, b, [&s] { return RandNext(s); });
}

uint32_t RandBelowOf(RandState& s, uint32_t n) {
    // An n of 0 returns 0 without advancing the state.
    return n == 0 ? 0 : RandNext(s) % n;
}

int32_t Clamp(int32_t v, int32_t a, int32_t b) {
    // The bounds may come in either order: Clamp(10, 8, 3) gives 8.
    const int32_t lo = a < b ? a : b;
    const int32_t hi = a < b ? b : a;
    return v < lo ? lo : (v > hi ? hi : v);
}
