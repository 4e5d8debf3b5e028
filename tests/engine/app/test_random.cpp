/*
 * Checks the xorshift128 generator kept in RandState. SeedRand sets it up, RandNext steps it, and
 * RandRangeOf and RandBelowOf build ranged values on top of it. The globals randState and
 * randState2 back RandRange and Rand2Below separately, and Clamp is checked with bounds in either
 * order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "engine/app/random.h"

namespace {

TEST(RandomTest, SequenceIsThePublishedXorshift128) {
    // The first words of Marsaglia's xorshift128 from its published start words.
    RandState s;
    SeedRand(s, 88675123);
    const uint32_t expected[] = {3701687786u, 458299110u,  2500872618u, 3633119408u, 516391518u,
                                 2377269574u, 2599949379u, 717229868u,  137866584u,  395339113u};
    for (uint32_t e : expected)
        EXPECT_EQ(RandNext(s), e);
}

TEST(RandomTest, RangeEdgeCases) {
    struct Case {
        int32_t a, b;
        int32_t lo, hi;
        bool draws;
    };
    // Bounds may come in either order, and equal bounds still draw a word. The full INT_MIN to
    // INT_MAX range returns INT_MIN without drawing. Spans wider than INT_MAX still stay within
    // their bounds.
    const Case cases[] = {
        {5, 2, 2, 5, true},
        {2, 5, 2, 5, true},
        {7, 7, 7, 7, true},
        {-3, 3, -3, 3, true},
        {INT_MIN, INT_MAX, INT_MIN, INT_MIN, false}, // the full range returns the lower bound
        {INT_MAX, INT_MIN, INT_MIN, INT_MIN, false},
        {INT_MIN, 0, INT_MIN, 0, true}, // spans wider than INT_MAX
        {-1, INT_MAX, -1, INT_MAX, true},
        {INT_MAX - 1, INT_MAX, INT_MAX - 1, INT_MAX, true},
    };
    for (const auto& c : cases) {
        RandState s;
        SeedRand(s, 12345);
        for (int i = 0; i < 200; ++i) {
            RandState before = s;
            int32_t v = RandRangeOf(s, c.a, c.b);
            EXPECT_GE(v, c.lo) << c.a << "," << c.b;
            EXPECT_LE(v, c.hi) << c.a << "," << c.b;
            // A draw is detected by a change in the w or x word.
            EXPECT_EQ(before.w != s.w || before.x != s.x, c.draws) << c.a << "," << c.b;
        }
    }
}

TEST(RandomTest, RangeIsLowPlusWordModuloSpan) {
    RandState a, b;
    SeedRand(a, 99);
    SeedRand(b, 99);
    for (int i = 0; i < 50; ++i) {
        uint32_t w = RandNext(b);
        // -10 to 20 spans 31 values, so each result is -10 plus the word mod 31.
        EXPECT_EQ(RandRangeOf(a, -10, 20), int32_t(-10 + int64_t(w % 31)));
    }
    // A wide span: computed in unsigned 32 bits.
    uint32_t w = RandNext(b);
    // INT_MAX - (-1000) + 1 is 2^31 + 1000, too wide for int32, so both the span and the sum are
    // taken in uint32_t.
    const uint32_t span = uint32_t(INT_MAX) + 1u + 1000u;
    EXPECT_EQ(RandRangeOf(a, -1000, INT_MAX), int32_t(uint32_t(-1000) + w % span));
}

TEST(RandomTest, BelowAndTwinGenerators) {
    RandState s;
    SeedRand(s, 7);
    RandState before = s;
    // A bound of 0 returns 0 without drawing, and 500 draws below 6 reach each of 0 to 5.
    EXPECT_EQ(RandBelowOf(s, 0), 0u);
    EXPECT_EQ(s.w, before.w); // no draw
    std::set<uint32_t> seen;
    for (int i = 0; i < 500; ++i) {
        uint32_t v = RandBelowOf(s, 6);
        EXPECT_LT(v, 6u);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);

    // The two generators are independent.
    SeedRand(randState, 1);
    SeedRand(randState2, 1);
    RandRange(0, 100);
    RandRange(0, 100);
    RandState copy = randState2;
    EXPECT_EQ(Rand2Below(1000), RandBelowOf(copy, 1000));
    EXPECT_NE(randState.w, randState2.w);
}

TEST(RandomTest, ClampTakesEitherOrder) {
    struct Case {
        int32_t v, a, b, expected;
    };
    // INT_MIN clamps to -1 and INT_MAX to 1, even with the bounds reversed.
    const Case cases[] = {{5, 0, 10, 5},  {-5, 0, 10, 0},       {15, 0, 10, 10},    {15, 10, 0, 10},
                          {-5, 10, 0, 0}, {INT_MIN, -1, 1, -1}, {INT_MAX, 1, -1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Clamp(c.v, c.a, c.b), c.expected) << c.v << " " << c.a << " " << c.b;
}

} // namespace
