// Filled ellipses walked as span pairs.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/render/ellipse.h"
#include "engine/render/pixel.h"
#include "engine/render/pixel_rows.h"
#include "engine/render/render_tables.h"

namespace {

constexpr int kW = 420, kH = 360;

struct Field {
    std::vector<uint16_t> px = std::vector<uint16_t>(kW * kH, 0);
    SurfaceView View() { return SurfaceView{px.data(), 0, 0, kW, kH, kW * 2}; }
};

// Remaps 0 to 1 and 1 to 2, so a pixel touched twice shows up as 2.
const uint16_t* CountTable() {
    static std::vector<uint16_t> t = [] {
        std::vector<uint16_t> v(32768);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<uint16_t>(i + 1 < 32768 ? i + 1 : i);
        return v;
    }();
    return t.data();
}

void Walk(Field& f, const SurfaceView& clip, int cx, int cy, int rx, int ry) {
    SpanState s;
    s.table = CountTable();
    FillEllipseSpans(f.View(), clip, cx, cy, rx, ry, &RemapSpanPair, s);
}

struct Radii {
    int rx, ry;
    int covered; // recorded pixel count
};
const Radii kRadii[] = {{0, 0, 0},   {3, 2, 0},     {20, 10, 0},  {40, 40, 0},
                        {70, 90, 0}, {150, 120, 0}, {120, 170, 0}};

TEST(Ellipse, SpansCoverASymmetricConvexShapeOnce) {
    BuildTrigTables();
    const int cx = 210, cy = 180;
    for (const Radii& r : kRadii) {
        Field f;
        Walk(f, f.View(), cx, cy, r.rx, r.ry);
        int covered = 0;
        int lastWidth = 1 << 30;
        for (int y = cy; y < kH; ++y) {
            int first = -1, last = -1, n = 0;
            for (int x = 0; x < kW; ++x) {
                const uint16_t v = f.px[static_cast<size_t>(y) * kW + x];
                ASSERT_LE(v, 1) << "touched twice at " << x << "," << y;
                if (v == 0) continue;
                if (first < 0) first = x;
                last = x;
                ++n;
            }
            // Mirrored row above the centre: cy + d and cy - d - 1.
            const int mirror = 2 * cy - 1 - y;
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(f.px[static_cast<size_t>(y) * kW + x], f.px[static_cast<size_t>(mirror) * kW + x])
                    << y;
            if (n == 0) continue;
            covered += 2 * n;
            EXPECT_EQ(last - first + 1, n) << "row " << y << " not contiguous";
            EXPECT_EQ(first + last, 2 * cx - 1) << "row " << y << " not centred";
            EXPECT_LE(n, lastWidth) << "row " << y << " wider than the one nearer the centre";
            EXPECT_LE(y, cy + r.ry);
            EXPECT_LE(last, cx + r.rx);
            lastWidth = n;
        }
        if (r.rx > 0 && r.ry > 0) {
            EXPECT_GT(covered, 0) << r.rx << "x" << r.ry;
            // Close to the true area pi * rx * ry (the spans take the outer column).
            const double area = 3.14159265 * r.rx * r.ry;
            EXPECT_GT(covered, 0.6 * area) << r.rx << "x" << r.ry;
            EXPECT_LT(covered, 1.4 * area + 4 * (r.rx + r.ry)) << r.rx << "x" << r.ry;
        }
    }
}

TEST(Ellipse, ClippedWalkIsTheUnclippedOneMasked) {
    BuildTrigTables();
    const SurfaceView clips[] = {
        {nullptr, 100, 90, 150, 120, 0}, {nullptr, 0, 0, 215, 400, 0}, {nullptr, 300, 300, 10, 10, 0}};
    for (const Radii& r : kRadii) {
        Field whole;
        Walk(whole, whole.View(), 200, 170, r.rx, r.ry);
        for (const SurfaceView& k : clips) {
            Field part;
            Walk(part, k, 200, 170, r.rx, r.ry);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    const bool in = x >= k.x && x < k.x + k.width && y >= k.y && y < k.y + k.height;
                    ASSERT_EQ(part.px[static_cast<size_t>(y) * kW + x],
                              in ? whole.px[static_cast<size_t>(y) * kW + x] : 0)
                        << x << "," << y << " radii " << r.rx << "x" << r.ry;
                }
        }
    }
}

// Each row d below the centre (and its mirror, row -d - 1) spans the columns -dx - 1 .. dx of
// the first angle that reaches it: dx = int(cos(a) * rx), d = int(sin(a) * ry). Up to a radius
// of 100 the angles are the table's, a = i / 100 for i = 1, 1 + step, ... (step 3 up to 35, 2 up
// to 50, else 1); above it a = k / max(rx, ry) for k = 1 .. max * pi / 2. Rows worked out by
// hand from those formulas:
//   10 x 10 (step 3): d 1 first at i 13 (sin .13 * 10 = 1.30, cos .13 * 10 = 9.92), d 5 at
//   i 55 (5.23, 8.53), d 8 at i 94 (8.08, 5.90), d 9 at i 112 (9.001, 4.36); d 10 is never
//   reached (sin 1.57 * 10 = 9.99999).
//   60 x 45 (step 2): d 22 first at i 53 (22.75, 51.77), d 44 at i 137 (44.10, 11.97).
//   130 x 101 (direct, 204 steps): d 50 first at k 68 (50.45, 112.62), d 99 at k 179 (99.11,
//   25.05), d 100 at k 186 (100.01, 18.14).
TEST(Ellipse, RowsSpanTheColumnsOfTheFirstAngleReachingThem) {
    BuildTrigTables();
    struct Row {
        int dy, dx;
    };
    struct Case {
        int rx, ry;
        int lastDy; // rows past it stay empty
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {10, 10, 9, {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}, {5, 8}, {6, 7}, {7, 7}, {8, 5}, {9, 4}}},
        {60, 45, 44, {{0, 59}, {1, 59}, {22, 51}, {44, 11}}},
        {130, 101, 100, {{0, 129}, {50, 112}, {99, 25}, {100, 18}}},
    };
    const int cx = 210, cy = 180;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rx) + "x" + std::to_string(c.ry));
        Field f;
        Walk(f, f.View(), cx, cy, c.rx, c.ry);
        auto at = [&](int x, int y) { return f.px[static_cast<size_t>(y) * kW + x]; };
        for (const Row& r : c.rows)
            for (int y : {cy + r.dy, cy - r.dy - 1}) {
                SCOPED_TRACE("row " + std::to_string(y));
                EXPECT_EQ(at(cx - r.dx - 2, y), 0);
                EXPECT_EQ(at(cx - r.dx - 1, y), 1);
                EXPECT_EQ(at(cx, y), 1);
                EXPECT_EQ(at(cx + r.dx, y), 1);
                EXPECT_EQ(at(cx + r.dx + 1, y), 0);
            }
        for (int x = 0; x < kW; ++x) {
            EXPECT_EQ(at(x, cy + c.lastDy + 1), 0) << x;
            EXPECT_EQ(at(x, cy - c.lastDy - 2), 0) << x;
        }
    }
    // Every row of the 10 x 10 ellipse is listed: together they are all of its pixels.
    Field f;
    Walk(f, f.View(), cx, cy, 10, 10);
    int count = 0;
    for (uint16_t v : f.px)
        count += v;
    int expected = 0;
    for (const Row& r : cases[0].rows)
        expected += 2 * (2 * r.dx + 2);
    EXPECT_EQ(count, expected);
}

TEST(Ellipse, BlendSpanUsesTheStateColourAndWeight) {
    std::vector<uint16_t> px(8 * 3, 0x7fff);
    SpanState s;
    s.pixels = px.data();
    s.stride = 8;
    s.clipLeft = 1;
    s.clipRight = 5;
    s.clipTop = 0;
    s.clipBottom = 1;
    s.r = 248;
    s.weight = 0;
    BlendSpan(s, 7, 1, 3); // reversed ends, cut at the right
    BlendSpan(s, 0, 2, 7); // below the clip
    BlendSpan(s, 6, 0, 9); // right of the clip
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(px[8 + static_cast<size_t>(x)], x >= 3 && x <= 5 ? 0x7c00 : 0x7fff) << x;
    EXPECT_EQ(px[0], 0x7fff);
    EXPECT_EQ(px[16], 0x7fff);
    s.weight = 128; // half of each
    s.g = 0;
    BlendSpanPair(s, 1, 1, 0, 1);
    EXPECT_EQ(px[1], (31 << 10) | (15 << 5) | 15);
}

// Long spans go through the row blend: every length up to a few registers, from odd and even
// columns, against the one-pixel blend, the pixels beside the span left alone.
TEST(Ellipse, BlendSpanOfEveryLengthMatchesTheOnePixelBlend) {
    constexpr int kRow = 160;
    std::vector<uint16_t> px(kRow);
    SpanState s;
    s.pixels = px.data();
    s.stride = kRow;
    s.clipLeft = 0;
    s.clipRight = kRow - 1;
    s.clipTop = 0;
    s.clipBottom = 0;
    s.r = 200;
    s.g = 48;
    s.b = 255;
    s.weight = 154;
    for (int start : {0, 1, 2, 5})
        for (int n = 1; start + n <= kRow; ++n) {
            for (int i = 0; i < kRow; ++i)
                px[static_cast<size_t>(i)] =
                    static_cast<uint16_t>((i * 40503u + static_cast<unsigned>(n)) & 0x7fff);
            const std::vector<uint16_t> before = px;
            BlendSpan(s, start + n - 1, 0, start); // ends given right to left
            for (int i = 0; i < kRow; ++i) {
                const uint16_t old = before[static_cast<size_t>(i)];
                const uint16_t want = i >= start && i < start + n ? BlendColour(200, 48, 255, old, 154) : old;
                ASSERT_EQ(px[static_cast<size_t>(i)], want) << "span " << start << "+" << n << " pixel " << i;
            }
        }
}

// The shade and HUD tables are computed rather than looked up: a remap through one of them gives
// what a remap through an unregistered copy of it gives, and so does a blend with the table's own
// colour and weight, at every radius and clip.
TEST(Ellipse, RemapThroughAKnownBlendMatchesTheLookUp) {
    BuildTrigTables();
    BuildShadeTables();
    BuildHudTables();
    const SurfaceView clips[] = {{nullptr, 0, 0, kW, kH, 0}, {nullptr, 190, 150, 37, 44, 0}};
    for (const uint16_t* table : {shadeTables[4], shadeTables[5], shadeTables[6], hudBlueTable}) {
        ASSERT_NE(FindBlendTable(table), nullptr);
        const std::vector<uint16_t> copy(table, table + 32768);
        for (const Radii& r : kRadii)
            for (const SurfaceView& k : clips) {
                Field computed, looked, blended;
                for (size_t i = 0; i < computed.px.size(); ++i)
                    computed.px[i] = looked.px[i] = blended.px[i] =
                        static_cast<uint16_t>((i * 2654435761u) >> 16);
                SpanState a, b, c;
                a.table = table;
                b.table = copy.data();
                const BlendTableSpec& spec = *FindBlendTable(table);
                c.r = static_cast<uint16_t>(spec.r8);
                c.g = static_cast<uint16_t>(spec.g8);
                c.b = static_cast<uint16_t>(spec.b8);
                c.weight = static_cast<uint16_t>(spec.wp);
                FillEllipseSpans(computed.View(), k, 200, 170, r.rx, r.ry, &RemapSpanPair, a);
                FillEllipseSpans(looked.View(), k, 200, 170, r.rx, r.ry, &RemapSpanPair, b);
                FillEllipseSpans(blended.View(), k, 200, 170, r.rx, r.ry, &BlendSpanPair, c);
                ASSERT_EQ(computed.px, looked.px) << "radii " << r.rx << "x" << r.ry << " clip " << k.width;
                ASSERT_EQ(blended.px, looked.px) << "radii " << r.rx << "x" << r.ry << " clip " << k.width;
            }
    }
}

TEST(Ellipse, WalksOnSeveralThreadsAtOnce) {
    BuildTrigTables();
    auto draw = [](Field& f) {
        for (int i = 0; i < 30; ++i) {
            SpanState s;
            s.r = static_cast<uint16_t>(i * 8);
            s.g = 100;
            s.b = 7;
            s.weight = static_cast<uint16_t>(i * 5);
            FillEllipseSpans(f.View(), f.View(), 50 + i * 11, 60 + i * 7, 5 + i * 4, 3 + i * 5,
                             &BlendSpanPair, s);
        }
    };
    Field solo;
    draw(solo);
    std::vector<Field> fields(3);
    std::vector<std::thread> threads;
    for (Field& f : fields)
        threads.emplace_back([&draw, &f] { draw(f); });
    for (auto& t : threads)
        t.join();
    for (const Field& f : fields)
        EXPECT_EQ(f.px, solo.px);
}

// The shaded ellipse against the plain walk through the same table (FillEllipseSpans with
// RemapSpanPair), in every row kernel the processor offers: known blends and a plain table, sizes
// on both sides of the kept ones (half-height 100) and sizes that share a kept slot drawn in turn,
// centres putting the ellipse across each edge of the clip, and clips of one row, one column and
// none.
TEST(Ellipse, ShadedEllipseMatchesThePlainWalkThroughItsTable) {
    BuildTrigTables();
    BuildShadeTables();
    BuildHudTables();
    std::vector<uint16_t> plain(32768);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint16_t>((i * 7 + 3) & 0x7fff);
    const int radii[][2] = {{11, 9},  {0, 0},   {1, 0},    {0, 1},    {3, 2},  {4, 2},  {14, 12}, {45, 33},
                            {50, 40}, {60, 51}, {90, 100}, {90, 101}, {11, 9}, {33, 2}, {2, 33}};
    const SurfaceView clips[] = {{nullptr, 0, 0, kW, kH, 0},
                                 {nullptr, 100, 90, 150, 120, 0},
                                 {nullptr, 150, 150, 1, 60, 0},
                                 {nullptr, 120, 150, 90, 1, 0},
                                 {nullptr, 120, 150, 0, 0, 0}};
    const int centres[][2] = {{175, 150}, {100, 150}, {250, 150}, {175, 90}, {175, 210}, {95, 85}, {5, 3}};
    for (int lanes : {8, 16, 32}) {
        if (lanes >= 16 && !WideRowKernelsAvailable()) continue;
        if (lanes == 32 && !WidestRowKernelsAvailable()) continue;
        UseWideRowKernels(lanes >= 16);
        UseWidestRowKernels(lanes == 32);
        const uint16_t* tables[] = {shadeTables[4], shadeTables[5], shadeTables[6], hudBlueTable,
                                    plain.data()};
        for (const uint16_t* table : tables)
            for (const auto& r : radii)
                for (const SurfaceView& k : clips)
                    for (const auto& c : centres) {
                        Field shaded, walked;
                        for (size_t i = 0; i < shaded.px.size(); ++i)
                            shaded.px[i] = walked.px[i] = static_cast<uint16_t>((i * 2654435761u) >> 17);
                        ShadeEllipse(shaded.View(), k, c[0], c[1], r[0], r[1], table);
                        SpanState s;
                        s.table = table;
                        FillEllipseSpans(walked.View(), k, c[0], c[1], r[0], r[1], &RemapSpanPair, s);
                        ASSERT_EQ(shaded.px, walked.px)
                            << lanes << " lanes, radii " << r[0] << "x" << r[1] << " at " << c[0] << ","
                            << c[1] << " clip " << k.x << "," << k.y << " " << k.width << "x" << k.height;
                    }
    }
    UseWideRowKernels(true);
    UseWidestRowKernels(true);
}

} // namespace
