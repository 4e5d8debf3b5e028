// Filled ellipses walked as span pairs.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/render/ellipse.h"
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

TEST(Ellipse, CoverageChecksums) {
    BuildTrigTables();
    // Pixel counts of ellipses at a few radii, both walks (table below 101, direct above).
    struct Case {
        int rx, ry, count;
    } cases[] = {{10, 10, 344},    {33, 20, 2144},    {60, 45, 8612},
                 {90, 100, 28548}, {130, 101, 41588}, {200, 160, 101044}};
    for (const Case& c : cases) {
        Field f;
        Walk(f, f.View(), 210, 180, c.rx, c.ry);
        int count = 0;
        for (uint16_t v : f.px)
            count += v;
        EXPECT_EQ(count, c.count) << c.rx << "x" << c.ry;
    }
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

} // namespace
