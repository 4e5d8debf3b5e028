#include "engine/app/random.h"

constinit thread_local RandState randState;
constinit thread_local RandState randState2;

void SeedRand(RandState& s, uint32_t w) {
    s.x = 123456789;
    s.y = 362436069;
    s.z = 521288629;
    s.w = w;
}

int32_t RandRangeOf(RandState& s, int32_t a, int32_t b) {
    const int32_t lo = a < b ? a : b;
    const int32_t hi = a < b ? b : a;
    const uint32_t span = uint32_t(hi) - uint32_t(lo) + 1u;
    if (span == 0) return lo;
    return int32_t(uint32_t(lo) + RandNext(s) % span);
}

uint32_t RandBelowOf(RandState& s, uint32_t n) {
    return n == 0 ? 0 : RandNext(s) % n;
}

int32_t Clamp(int32_t v, int32_t a, int32_t b) {
    const int32_t lo = a < b ? a : b;
    const int32_t hi = a < b ? b : a;
    return v < lo ? lo : (v > hi ? hi : v);
}
