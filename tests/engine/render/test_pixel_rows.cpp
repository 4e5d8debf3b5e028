// The row kernels against the one-pixel functions of pixel.h: every 15-bit target value (and
// some with bit 15 set), weights at and between both ends, rows of every length up to a few
// registers starting at odd addresses, and the pixels around each row left alone.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "engine/render/pixel.h"
#include "engine/render/pixel_rows.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"

namespace {

constexpr uint32_t kWeights[] = {0, 1, 31, 32, 102, 128, 154, 224, 255, 256};
constexpr uint16_t kRowGuard = 0x5a5a;

// Every target value 0..0xffff once, in a scrambled order so neighbouring lanes differ.
std::vector<uint16_t> AllTargets() {
    std::vector<uint16_t> v(65536);
    for (uint32_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<uint16_t>(i * 40503u);
    return v;
}

std::vector<uint16_t> RandomColours(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> v(n);
    for (auto& c : v)
        c = static_cast<uint16_t>(rng() & 0x7fff);
    return v;
}

// Runs kernel(dst, n) over the whole of `targets`, in rows of each length 0..72 starting one
// pixel into a guarded buffer (so the vector loads are unaligned), and checks every pixel of the
// row against want(i, old value) and the guards around it unchanged. stride 2 checks only the
// even pixels of a row and the odd ones unchanged. The eight-pixel forms and, where the processor
// has them, the sixteen- and thirty-two-pixel forms are run.
void CheckRowsOnce(const std::vector<uint16_t>& targets, int stride,
                   const std::function<void(uint16_t*, size_t first, int n)>& kernel,
                   const std::function<uint16_t(size_t i, uint16_t t)>& want, const char* what) {
    std::vector<uint16_t> buf(80);
    size_t at = 0;
    for (int n = 0; at < targets.size(); n = (n + 1) % 73) {
        const int len = static_cast<int>(std::min<size_t>(static_cast<size_t>(n), targets.size() - at));
        std::fill(buf.begin(), buf.end(), kRowGuard);
        std::copy_n(targets.begin() + static_cast<ptrdiff_t>(at), len, buf.begin() + 1);
        kernel(buf.data() + 1, at, len);
        ASSERT_EQ(buf[0], kRowGuard) << what << " wrote before the row, length " << len;
        for (int i = 0; i < len; ++i) {
            const uint16_t old = targets[at + static_cast<size_t>(i)];
            const uint16_t expect = i % stride == 0 ? want(at + static_cast<size_t>(i), old) : old;
            ASSERT_EQ(buf[static_cast<size_t>(i) + 1], expect)
                << what << " pixel " << i << " of " << len << " over " << std::hex << old;
        }
        for (size_t i = static_cast<size_t>(len) + 1; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], kRowGuard) << what << " wrote past the row, length " << len;
        at += static_cast<size_t>(len);
    }
}

// Runs body(lanes) with the eight-pixel forms and each wider form the processor has switched on,
// then switches every form back on.
void ForEachRowForm(const std::function<void(int lanes)>& body) {
    for (int lanes : {8, 16, 32}) {
        if (lanes >= 16 && !WideRowKernelsAvailable()) continue;
        if (lanes == 32 && !WidestRowKernelsAvailable()) continue;
        SCOPED_TRACE(testing::Message() << lanes << " a step");
        EXPECT_EQ(UseWideRowKernels(lanes >= 16), lanes >= 16);
        EXPECT_EQ(UseWidestRowKernels(lanes == 32), lanes == 32);
        body(lanes);
    }
    UseWideRowKernels(true);
    UseWidestRowKernels(true);
}

void CheckRows(const std::vector<uint16_t>& targets, int stride,
               const std::function<void(uint16_t*, size_t first, int n)>& kernel,
               const std::function<uint16_t(size_t i, uint16_t t)>& want, const char* what) {
    ForEachRowForm([&](int) { CheckRowsOnce(targets, stride, kernel, want, what); });
}

TEST(PixelRows, SurfaceBlendMatchesBlendPixelsForEveryWeight) {
    const auto targets = AllTargets();
    const auto sources = RandomColours(targets.size(), 3);
    for (uint32_t ws : kWeights) {
        SCOPED_TRACE(ws);
        CheckRows(
            targets, 1,
            [&](uint16_t* d, size_t first, int n) { BlendPixelsRow(d, sources.data() + first, n, ws); },
            [&](size_t i, uint16_t t) { return BlendPixels(sources[i], t, ws); }, "BlendPixelsRow");
    }
}

TEST(PixelRows, IndexedBlendAndAddMatchThePerPixelForms) {
    const auto targets = AllTargets();
    const auto palette = RandomColours(256, 5);
    std::vector<uint8_t> indices(targets.size());
    std::mt19937 rng(11);
    for (auto& i : indices)
        i = static_cast<uint8_t>(rng());
    for (uint32_t ws : kWeights) {
        SCOPED_TRACE(ws);
        CheckRows(
            targets, 1,
            [&](uint16_t* d, size_t first, int n) {
                BlendIndexedRow(d, indices.data() + first, palette.data(), n, ws);
            },
            [&](size_t i, uint16_t t) { return BlendPixels(palette[indices[i]], t, ws); }, "BlendIndexedRow");
    }
    std::vector<uint16_t> sources(targets.size());
    for (size_t i = 0; i < sources.size(); ++i)
        sources[i] = palette[indices[i]];
    CheckRows(
        targets, 1, [&](uint16_t* d, size_t first, int n) { AddPixelsRow(d, sources.data() + first, n); },
        [&](size_t i, uint16_t t) { return AddPixels(sources[i], t); }, "AddPixelsRow");
    CheckRows(
        targets, 1,
        [&](uint16_t* d, size_t first, int n) {
            AddIndexedRow(d, indices.data() + first, palette.data(), n);
        },
        [&](size_t i, uint16_t t) { return AddPixels(palette[indices[i]], t); }, "AddIndexedRow");
}

// Biases far outside the channel range included: the lanes hold them without wrapping.
TEST(PixelRows, BiasedAddMatchesThePerPixelFormForAnyBias) {
    const auto targets = AllTargets();
    const auto palette = RandomColours(256, 29);
    std::vector<uint8_t> indices(targets.size());
    std::mt19937 rng(31);
    for (auto& i : indices)
        i = static_cast<uint8_t>(rng());
    std::vector<uint16_t> sources(targets.size());
    for (size_t i = 0; i < sources.size(); ++i)
        sources[i] = palette[indices[i]];
    const int biases[][3] = {{0, 0, 0},       {40, 0, 300},       {90, 90, 90},  {-255, -256, -257},
                             {496, 497, 498}, {-40000, 40000, 7}, {255, -1, 128}};
    for (const auto& b : biases) {
        SCOPED_TRACE(testing::Message() << b[0] << "," << b[1] << "," << b[2]);
        auto want = [&](size_t i, uint16_t t) { return AddPixelsBiased(sources[i], t, b[0], b[1], b[2]); };
        CheckRows(
            targets, 1,
            [&](uint16_t* d, size_t first, int n) {
                AddBiasedRow(d, sources.data() + first, n, b[0], b[1], b[2]);
            },
            want, "AddBiasedRow");
        CheckRows(
            targets, 1,
            [&](uint16_t* d, size_t first, int n) {
                AddBiasedIndexedRow(d, indices.data() + first, palette.data(), n, b[0], b[1], b[2]);
            },
            want, "AddBiasedIndexedRow");
    }
}

// The 5-bit saturating add, worked out channel by channel apart from the code under test.
TEST(PixelRows, AddPixelsSaturatesEachChannelAtThirtyOne) {
    struct Case {
        uint16_t s, t, want;
    } cases[] = {
        {0x0000, 0x0000, 0x0000}, {0x7fff, 0x0001, 0x7fff}, {0x4210, 0x4210, 0x7fff}, // 16 + 16 -> 31
        {0x3def, 0x0421, 0x4210}, {0x8000, 0x0000, 0x0000},                           // bit 15 dropped
        {0x7c00, 0x03ff, 0x7fff}, {0x0421, 0x0842, 0x0c63},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddPixels(c.s, c.t), c.want) << std::hex << c.s << " + " << c.t;
}

TEST(PixelRows, ColourBlendMatchesBlendColourOnEveryPixelAndEveryOther) {
    const auto targets = AllTargets();
    const uint32_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {64, 144, 104}, {7, 250, 129}, {248, 0, 3}};
    for (const auto& c : colours) {
        for (uint32_t wp : kWeights) {
            SCOPED_TRACE(testing::Message() << c[0] << "," << c[1] << "," << c[2] << " keep " << wp);
            auto want = [&](size_t, uint16_t t) { return BlendColour(c[0], c[1], c[2], t, wp); };
            CheckRows(
                targets, 1, [&](uint16_t* d, size_t, int n) { BlendColourRow(d, n, c[0], c[1], c[2], wp); },
                want, "BlendColourRow");
            CheckRows(
                targets, 2,
                [&](uint16_t* d, size_t, int n) { BlendColourEveryOther(d, n, c[0], c[1], c[2], wp); }, want,
                "BlendColourEveryOther");
        }
    }
}

// Down a column: every length 0..40 around the eight-pixel steps, the pixels beside the column
// and past its end left alone.
TEST(PixelRows, ColourBlendDownAColumnMatchesBlendColour) {
    constexpr int kStride = 3, kRows = 42;
    const uint32_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {7, 250, 129}};
    for (const auto& c : colours) {
        for (uint32_t wp : kWeights) {
            for (int n = 0; n <= 40; ++n) {
                const auto before = RandomColours(static_cast<size_t>(kStride) * kRows, 40 + n);
                std::vector<uint16_t> px = before;
                BlendColourColumn(px.data() + 1, kStride, n, c[0], c[1], c[2], wp);
                for (size_t i = 0; i < px.size(); ++i) {
                    const bool inColumn = i % kStride == 1 && static_cast<int>(i / kStride) < n;
                    ASSERT_EQ(px[i], inColumn ? BlendColour(c[0], c[1], c[2], before[i], wp) : before[i])
                        << "length " << n << " keep " << wp << " pixel " << i;
                }
            }
        }
    }
}

// Narrow rectangles (columns at a time) and wide ones (rows at a time) give the per-pixel blend.
TEST(PixelRows, BlendRectsOfEveryNarrowWidthMatchThePerPixelBlend) {
    constexpr int kW = 24, kH = 30;
    const auto before = RandomColours(kW * kH, 77);
    for (int w : {1, 2, 3, 7, 8, 9, 17}) {
        for (int h : {1, 7, 8, 9, 25}) {
            std::vector<uint16_t> px = before;
            BlendRect(SurfaceView{px.data(), 0, 0, kW, kH, kW * 2}, 2, 3, w, h, 64, 144, 104, 0.6f);
            const uint32_t wp = PixelWeightFromOpacity(0.6f);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const size_t i = static_cast<size_t>(y) * kW + x;
                    const bool in = x >= 2 && x < 2 + w && y >= 3 && y < 3 + h;
                    ASSERT_EQ(px[i], in ? BlendColour(64, 144, 104, before[i], wp) : before[i])
                        << w << "x" << h << " at " << x << "," << y;
                }
        }
    }
}

// Rectangles through the rectangle form: widths around each register size (one masked step each
// below thirty-two pixels where AVX-512 is in use), rows a stride apart, every weight, and the
// pixels between the rows and around the rectangle left alone.
TEST(PixelRows, ColourBlendRectMatchesBlendColourAtEveryWidth) {
    constexpr int kStride = 75, kRows = 7;
    const auto before = RandomColours(static_cast<size_t>(kStride) * kRows, 91);
    const uint32_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {64, 144, 104}};
    for (int lanes : {8, 16, 32}) {
        if (lanes >= 16 && !WideRowKernelsAvailable()) continue;
        if (lanes == 32 && !WidestRowKernelsAvailable()) continue;
        UseWideRowKernels(lanes >= 16);
        UseWidestRowKernels(lanes == 32);
        for (const auto& c : colours)
            for (uint32_t wp : kWeights)
                for (int w : {0, 1, 7, 8, 9, 15, 16, 17, 22, 31, 32, 33, 63, 64, 65, 72})
                    for (int h : {0, 1, 2, 5}) {
                        std::vector<uint16_t> px = before;
                        BlendColourRect(px.data() + kStride + 1, kStride, w, h, c[0], c[1], c[2], wp);
                        for (size_t i = 0; i < px.size(); ++i) {
                            const int x = static_cast<int>(i % kStride) - 1;
                            const int y = static_cast<int>(i / kStride) - 1;
                            const bool in = x >= 0 && x < w && y >= 0 && y < h;
                            ASSERT_EQ(px[i], in ? BlendColour(c[0], c[1], c[2], before[i], wp) : before[i])
                                << lanes << " lanes, " << w << "x" << h << " keep " << wp << " at " << x
                                << "," << y;
                        }
                    }
    }
    UseWideRowKernels(true);
    UseWidestRowKernels(true);
}

// Many pieces of one row blended in one call, each of its own length 0..72 from odd and even
// addresses with untouched pixels between them, in every form, against the one-pixel blend.
TEST(PixelRows, ColourBlendPiecesMatchBlendColourOnEachPieceOnly) {
    constexpr int kRow = 3200;
    const auto before = RandomColours(kRow, 17);
    std::vector<RowPiece> pieces;
    std::vector<bool> in(kRow, false);
    std::vector<uint16_t> px = before;
    for (int at = 1, n = 0; at + n + 3 < kRow; at += n + 1 + n % 3, n = (n + 1) % 73) {
        if (n == 0) continue;
        pieces.push_back(RowPiece{px.data() + at, n});
        for (int i = 0; i < n; ++i)
            in[static_cast<size_t>(at + i)] = true;
    }
    const uint32_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {64, 144, 104}};
    ForEachRowForm([&](int lanes) {
        for (const auto& c : colours)
            for (uint32_t wp : kWeights) {
                px = before;
                BlendColourPieces(pieces.data(), static_cast<int>(pieces.size()), c[0], c[1], c[2], wp);
                for (size_t i = 0; i < px.size(); ++i)
                    ASSERT_EQ(px[i], in[i] ? BlendColour(c[0], c[1], c[2], before[i], wp) : before[i])
                        << lanes << " lanes, keep " << wp << " pixel " << i;
            }
    });
}

// Rectangles copied between rows of different strides: widths around each register size, with
// and without the widest moves, and the pixels around each row left alone.
TEST(PixelRows, CopyPixelRectCopiesExactlyTheRectangle) {
    constexpr int kSrcStride = 81, kDstStride = 75, kRows = 6;
    const auto src = RandomColours(static_cast<size_t>(kSrcStride) * kRows, 5);
    for (bool widest : {false, true}) {
        UseWidestRowKernels(widest);
        for (int w : {0, 1, 7, 8, 9, 15, 16, 31, 32, 33, 63, 64, 65, 72})
            for (int h : {0, 1, 4}) {
                std::vector<uint16_t> dst(static_cast<size_t>(kDstStride) * kRows, kRowGuard);
                CopyPixelRect(dst.data() + kDstStride + 1, kDstStride, src.data() + 3, kSrcStride, w, h);
                for (size_t i = 0; i < dst.size(); ++i) {
                    const int x = static_cast<int>(i % kDstStride) - 1,
                              y = static_cast<int>(i / kDstStride) - 1;
                    const bool in = x >= 0 && x < w && y >= 0 && y < h;
                    ASSERT_EQ(dst[i], in ? src[static_cast<size_t>(y) * kSrcStride + 3 + x] : kRowGuard)
                        << "widest " << widest << " " << w << "x" << h << " at " << x << "," << y;
                }
            }
    }
    UseWidestRowKernels(true);
}

// One colour over every length around the eight-pixel stores, the pixels past either end kept.
TEST(PixelRows, FillPixelsWritesExactlyTheRow) {
    for (int n = 0; n <= 40; ++n) {
        std::vector<uint16_t> buf(44, kRowGuard);
        FillPixels(buf.data() + 1, 0x1234, n);
        for (int i = 0; i < static_cast<int>(buf.size()); ++i)
            ASSERT_EQ(buf[static_cast<size_t>(i)], i >= 1 && i <= n ? 0x1234 : kRowGuard) << "length " << n;
    }
}

TEST(PixelRows, RemapRowsLookUpTheTable) {
    const auto targets = AllTargets();
    const auto table = RandomColours(32768, 17);
    auto want = [&](size_t, uint16_t t) { return table[t & 0x7fff]; };
    CheckRows(
        targets, 1, [&](uint16_t* d, size_t, int n) { RemapRow(d, n, table.data()); }, want, "RemapRow");
    CheckRows(
        targets, 2, [&](uint16_t* d, size_t, int n) { RemapEveryOther(d, n, table.data()); }, want,
        "RemapEveryOther");
}

// The shade and HUD tables are computed rather than looked up: the result must be the table's
// entry for every pixel value, and any other table (a copy with one entry changed) is looked up.
TEST(PixelRows, KnownBlendTablesGiveTheirOwnEntries) {
    BuildShadeTables();
    BuildHudTables();
    std::vector<const uint16_t*> known = {hudRedTable, hudBlueTable};
    for (const auto& t : shadeTables)
        known.push_back(t);
    const auto targets = AllTargets();
    for (size_t k = 0; k < known.size(); ++k) {
        const uint16_t* table = known[k];
        ASSERT_NE(FindBlendTable(table), nullptr) << "table " << k;
        std::vector<uint16_t> px = targets;
        RemapRect(SurfaceView{px.data(), 0, 0, 256, 256, 512}, 0, 0, 256, 256, table);
        for (size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(px[i], table[targets[i] & 0x7fff]) << "table " << k << " pixel " << i;
    }
    std::vector<uint16_t> copy(shadeTables[2], shadeTables[2] + 32768);
    copy[0x1234] = 0x7c00;
    EXPECT_EQ(FindBlendTable(copy.data()), nullptr);
    EXPECT_EQ(FindBlendTable(brightTables[3]), nullptr);
    std::vector<uint16_t> px = {0x1234, 0x1235, 0x1234};
    RemapRect(SurfaceView{px.data(), 0, 0, 3, 1, 6}, 0, 0, 3, 1, copy.data());
    EXPECT_EQ(px, (std::vector<uint16_t>{0x7c00, shadeTables[2][0x1235], 0x7c00}));
}

// The checkerboard forms through the computed and the looked-up paths, with rows of odd width
// whose second row starts one pixel in.
TEST(PixelRows, CheckerRemapKeepsItsPatternThroughBothPaths) {
    BuildShadeTables();
    std::vector<uint16_t> copy(shadeTables[4], shadeTables[4] + 32768);
    for (const uint16_t* table :
         {static_cast<const uint16_t*>(shadeTables[4]), static_cast<const uint16_t*>(copy.data())}) {
        for (int w : {1, 2, 9, 17, 24}) {
            std::vector<uint16_t> px = RandomColours(static_cast<size_t>(w + 4) * 4, 23);
            const std::vector<uint16_t> before = px;
            RemapRectChecker(SurfaceView{px.data(), 0, 0, w + 4, 4, 0}, 2, 1, w, 3, table);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < w + 4; ++x) {
                    const size_t i = static_cast<size_t>(y) * (w + 4) + x;
                    const bool touched = y >= 1 && x >= 2 && x < 2 + w && (x - 2) % 2 == (y - 1) % 2;
                    ASSERT_EQ(px[i], touched ? shadeTables[4][before[i]] : before[i])
                        << w << ": " << x << "," << y;
                }
        }
    }
}

} // namespace
