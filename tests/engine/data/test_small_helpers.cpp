/*
 * Checks three helpers against tables of cases: GetItem reads a table and falls back to element 0
 * outside it, FollowFirstChild walks child links from a node, and StepLine moves a point one step
 * along a line.
 */
#include "engine/data/small_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(SmallHelpers, GetItemFallsBackToTheNullItem) {
    int table[1001];
    for (int i = 0; i < 1001; i++)
        table[i] = i;
    struct Case {
        int index;
        int expected;
    };
    // Indices 1001, -1 and INT32_MIN all lie outside the 1001 entries and give table[0].
    const Case cases[] = {{0, 0}, {1, 1}, {1000, 1000}, {1001, 0}, {-1, 0}, {INT32_MIN, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetItem(table, c.index), c.expected) << c.index;
}

TEST(SmallHelpers, FollowFirstChild) {
    struct Node {
        Node* child;
    };
    Node n[6] = {{&n[1]}, {&n[2]}, {&n[3]}, {&n[4]}, {&n[5]}, {nullptr}};
    auto first = [](Node* p) { return p->child; };
    // From n[0] four links reach n[4]; from n[3] the chain 3, 4, 5, null runs out before the
    // fourth link, so the result is null.
    EXPECT_EQ(FollowFirstChild(&n[0], first), &n[4]);
    EXPECT_EQ(FollowFirstChild(&n[3], first), nullptr) << "a missing link";
    EXPECT_EQ(FollowFirstChild(static_cast<Node*>(nullptr), first), nullptr);
}

TEST(SmallHelpers, StepLine) {
    struct Case {
        int x0, y0, x1, y1, step, x, y;
    };
    // The step runs along the longer axis and the other coordinate is scaled and truncated: for
    // (-7,10) with step 5, y is 5 and x is 5*-7/10 = -3. The last case needs a product wider than
    // 32 bits.
    const Case cases[] = {
        {0, 0, 10, 3, 4, 4, 1},   {0, 0, 0, -9, 4, 0, -4},
        {0, 0, -10, 3, 4, -4, 1}, // -4 * 3 / -10 truncates to 1
        {5, 5, 5, 5, 3, 5, 5},    {0, 0, 3, 3, 2, 2, 2},
        {0, 0, -7, 10, 5, -3, 5}, {0, 0, 2000000000, -2000000000, 1000000000, 1000000000, -1000000000},
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        StepLine(c.x0, c.y0, c.x1, c.y1, c.step, &x, &y);
        EXPECT_EQ(x, c.x) << c.x1 << "," << c.y1;
        EXPECT_EQ(y, c.y) << c.x1 << "," << c.y1;
    }
}

} // namespace
