// The same versus battle run twice gives the same state tick by tick, with the route worker on a
// thread of its own (resident or one-shot): route answers are collected on the tick after the
// request whatever the worker's speed.
#include <gtest/gtest.h>

#include <vector>

#include "army/field/field_tick.h"
#include "army/field_hooks.h"
#include "tests/army/field/versus_field.h"

namespace {

int requestsSeen = 0;

std::vector<uint64_t> RunHashes(bool resident, uint32_t seed) {
    versus_field::ClosedWindow window;
    versus_field::Setup setup;
    setup.residentWorker = resident;
    setup.seed = seed;
    versus_field::StartVersus(setup);
    std::vector<uint64_t> hashes;
    while (versus_field::BattleGoesOn() && hashes.size() < 4000) {
        FieldTick();
        if (routeSearch.requestingUnit != 0) ++requestsSeen;
        hashes.push_back(versus_field::StateHash());
    }
    routeSearch.Stop();
    return hashes;
}

TEST(BattleDeterminism, TheSameBattleTwiceGivesTheSameStateEveryTick) {
    requestsSeen = 0;
    for (uint32_t seed : {7u, 99u}) {
        const std::vector<uint64_t> first = RunHashes(true, seed);
        const std::vector<uint64_t> second = RunHashes(true, seed);
        const std::vector<uint64_t> oneShot = RunHashes(false, seed);
        ASSERT_GT(first.size(), 50u);
        EXPECT_EQ(first, second) << seed;
        EXPECT_EQ(first, oneShot) << seed;
    }
    // The battles did hand work to the worker.
    EXPECT_GT(requestsSeen, 0);
    ResetFieldHooks();
}

} // namespace
