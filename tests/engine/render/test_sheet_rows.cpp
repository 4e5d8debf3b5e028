// The shared row walk on hand-made rows: what each reader of the sheets relies on.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/render/sheet_rows.h"

namespace {

// A row of u16 fields and one-byte pixels: numbers below 256 after a run length are pixels.
struct Row {
    std::vector<uint8_t> bytes;
    Row& U16(int v) {
        bytes.push_back(static_cast<uint8_t>(v & 0xff));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Row& Pixels(std::initializer_list<int> px) {
        for (int p : px)
            bytes.push_back(static_cast<uint8_t>(p));
        return *this;
    }
};

struct Piece {
    int col, first, n;
    bool operator==(const Piece&) const = default;
};

TEST(SheetRows, BoundedWalkFindsEveryRunAndRefusesCutRows) {
    const int width = 10;
    // skip 1, run 3, skip 2, run 4 reaching the width: no closing skip needed.
    Row full;
    full.U16(1).U16(3).Pixels({7, 8, 9}).U16(2).U16(4).Pixels({1, 2, 3, 4});
    std::vector<Piece> seen;
    int col = 0;
    const uint8_t* end =
        WalkRow<1>(full.bytes.data(), col, width, RowBounded{full.bytes.data() + full.bytes.size()},
                   [&](int at, const uint8_t* px, int n) {
                       seen.push_back({at, px[0], n});
                   });
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end, full.bytes.data() + full.bytes.size());
    EXPECT_EQ(col, width);
    EXPECT_EQ(seen, (std::vector<Piece>{{1, 7, 3}, {6, 1, 4}}));

    // Every shorter cut of the row misses a field it needs.
    for (size_t cut = 0; cut < full.bytes.size(); ++cut) {
        int c = 0;
        EXPECT_EQ(WalkRow<1>(full.bytes.data(), c, width, RowBounded{full.bytes.data() + cut},
                             [](int, const uint8_t*, int) {}),
                  nullptr)
            << cut;
    }

    // A skip that passes the width ends the walk past it; empty runs are not reported.
    Row over;
    over.U16(0).U16(0).U16(12);
    seen.clear();
    col = 0;
    ASSERT_NE(WalkRow<1>(over.bytes.data(), col, width, RowBounded{over.bytes.data() + over.bytes.size()},
                         [&](int at, const uint8_t* px, int n) {
                             seen.push_back({at, px[0], n});
                         }),
              nullptr);
    EXPECT_EQ(col, 12);
    EXPECT_TRUE(seen.empty());
}

TEST(SheetRows, ClippedWalkHandsOutOnlyTheVisiblePieces) {
    Row row;
    row.U16(1).U16(3).Pixels({7, 8, 9}).U16(2).U16(4).Pixels({1, 2, 3, 4});
    const struct {
        int c0, c1;
        std::vector<Piece> want;
    } cases[] = {
        {0, 10, {{1, 7, 3}, {6, 1, 4}}},
        {2, 10, {{2, 8, 2}, {6, 1, 4}}},
        {4, 6, {}},
        {3, 8, {{3, 9, 1}, {6, 1, 2}}},
        {9, 10, {{9, 4, 1}}},
        {0, 1, {}},
    };
    for (const auto& c : cases) {
        std::vector<Piece> seen;
        WalkRowClipped<1>(row.bytes.data(), c.c0, c.c1, [&](int at, const uint8_t* px, int n) {
            seen.push_back({at, px[0], n});
        });
        EXPECT_EQ(seen, c.want) << c.c0 << ".." << c.c1;
    }
}

TEST(SheetRows, TwoBytePixelsStepWholeColours) {
    Row row;
    row.U16(2).U16(2).U16(0x1234).U16(0x0421).U16(1).U16(1).U16(0x7fff);
    std::vector<int> colours;
    int col = 0;
    WalkRow<2>(row.bytes.data(), col, 6, RowUnbounded{}, [&](int, const uint8_t* px, int n) {
        for (int i = 0; i < n; ++i)
            colours.push_back(SheetU16(px + 2 * i));
    });
    EXPECT_EQ(colours, (std::vector<int>{0x1234, 0x0421, 0x7fff}));
    EXPECT_EQ(col, 6);
}

} // namespace
