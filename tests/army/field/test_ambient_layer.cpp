#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "army/field/ambient_layer.h"
#include "army/field/area_setup.h"
#include "army/field/battle.h"
#include "army/field/field_ambient.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/game_state.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/app/runtime.h"
#include "engine/platform/headless.h"
#include "engine/render/render_tables.h"

namespace {

// A field-sized layer with a 4000-particle pool and calm air.
struct FieldLayer : ::testing::Test {
    CAmbientLayer layer;
    void SetUp() override {
        ASSERT_EQ(layer.Resize(636, 456), 0);
        ASSERT_EQ(layer.ReservePool(32000), 0);
        layer.Seed(7);
    }
    AmbientParticle& Put(int slot, int age, int light, int x, int y, int dx = 0, int dy = 0) {
        AmbientParticle& p = layer.Particles()[slot];
        p = AmbientParticle{static_cast<uint8_t>(age), static_cast<uint8_t>(light), static_cast<int16_t>(x),
                            static_cast<int16_t>(y),   static_cast<int8_t>(dx),     static_cast<int8_t>(dy)};
        if (slot >= layer.particleCount) layer.particleCount = slot + 1;
        return p;
    }
    int LightSum() const {
        int s = 0;
        for (int y = 0; y < layer.Height(); ++y)
            for (int x = 0; x < layer.Width(); ++x)
                s += layer.LightAt(x, y);
        return s;
    }
};

// Every span of a row whose bit says dark holds only zeros (the drawing and the decay pass it by).
::testing::AssertionResult SpansCoverTheLight(const CAmbientLayer& layer) {
    for (int y = 0; y < layer.Height(); ++y)
        for (int x = 0; x < layer.Width(); ++x)
            if (layer.LightAt(x, y) != 0 && !layer.MayBeLit(y, x / CAmbientLayer::kLitSpan))
                return ::testing::AssertionFailure() << "light " << int{layer.LightAt(x, y)} << " at " << x
                                                     << "," << y << " in a span marked dark";
    return ::testing::AssertionSuccess();
}

// The same, and every span whose bit is set holds light: what a decay leaves.
::testing::AssertionResult SpansMatchTheLight(const CAmbientLayer& layer) {
    if (auto covered = SpansCoverTheLight(layer); !covered) return covered;
    for (int y = 0; y < layer.Height(); ++y)
        for (int x0 = 0, s = 0; x0 < layer.Width(); x0 += CAmbientLayer::kLitSpan, ++s) {
            if (!layer.MayBeLit(y, s)) continue;
            bool lit = false;
            for (int x = x0; x < std::min(x0 + CAmbientLayer::kLitSpan, layer.Width()); ++x)
                lit |= layer.LightAt(x, y) != 0;
            if (!lit)
                return ::testing::AssertionFailure() << "dark span " << s << " of row " << y << " marked lit";
        }
    return ::testing::AssertionSuccess();
}

// The glow of the mote in `slot` of the given age at pixel (x, y) added to a plain w x h map: each
// of the seven additions made where its pixel lies on the map, held at 60.
void GlowByThePlainRule(std::vector<uint8_t>& map, int w, int h, int x, int y, int age, int slot) {
    struct Glow {
        int dx, dy, amount;
        bool (*lit)(int age, int slot);
    };
    auto always = [](int, int) { return true; };
    const Glow glows[] = {{0, 0, 28, always},
                          {-1, 0, 14, always},
                          {1, 0, 14, always},
                          {0, -1, 14, always},
                          {0, 1, 14, always},
                          {-1, -1, 9, [](int a, int) { return a < 35; }},
                          {1, 1, 9, [](int, int i) { return i % 4 == 2; }}};
    if (age <= 18) return;
    for (const Glow& g : glows) {
        const int px = x + g.dx, py = y + g.dy;
        if (!g.lit(age, slot) || px < 0 || py < 0 || px >= w || py >= h) continue;
        uint8_t& b = map[static_cast<size_t>(py) * w + px];
        b = static_cast<uint8_t>(std::min(b + g.amount, 60));
    }
}

TEST_F(FieldLayer, SizesFollowTheField) {
    EXPECT_EQ(layer.windWidth, 79);
    EXPECT_EQ(layer.windHeight, 57);
    EXPECT_EQ(layer.Capacity(), 4000);
    EXPECT_EQ(layer.particleCount, 0);
    EXPECT_EQ(layer.Resize(0, 10), -1);
    EXPECT_EQ(layer.Resize(5000, 100), -1); // positions would not fit their 16 bits
}

// A mote lives from its spawn age to 69 updates: spawned at 53 it moves 16 times, at 1 it moves
// 68 times; the update after the last move frees it.
TEST_F(FieldLayer, ParticleLifetimes) {
    for (const int start : {53, 1, 68}) {
        Put(0, start, 0, 9000, 6000, 0, 0);
        layer.particleCount = 1;
        int moves = 0;
        while (layer.Particles()[0].age != 0) {
            layer.UpdateParticles(0, 1);
            if (layer.Particles()[0].age != 0) ++moves;
            ASSERT_LT(moves, 100);
        }
        EXPECT_EQ(moves, 69 - start) << "spawn age " << start;
        EXPECT_EQ(layer.particleCount, 0); // the free top slot is dropped from the count
    }
}

TEST_F(FieldLayer, UpdateEveryStepFromStart) {
    Put(0, 10, 0, 9000, 6000);
    Put(1, 10, 0, 9000, 6000);
    layer.UpdateParticles(1, 2);
    EXPECT_EQ(layer.Particles()[0].age, 10);
    EXPECT_EQ(layer.Particles()[1].age, 11);
}

TEST_F(FieldLayer, WindPushesAndEdgesKill) {
    // Wind (30, 0) everywhere, light 100: dx = (30 + 2 * 0) / 3 = 10.
    for (int cy = 0; cy < layer.windHeight; ++cy)
        for (int cx = 0; cx < layer.windWidth; ++cx) {
            layer.Wind(cx, cy)[0] = 30;
            layer.Wind(cx, cy)[1] = 0;
        }
    Put(0, 40, 100, 9000, 6000);
    layer.UpdateParticles(0, 1);
    EXPECT_EQ(layer.Particles()[0].dx, 10);
    EXPECT_EQ(layer.Particles()[0].x, 9010);
    // Past the right edge (79 x 240 - 30 = 18930) the mote dies.
    Put(0, 40, 100, 18925, 6000);
    layer.UpdateParticles(0, 1);
    EXPECT_EQ(layer.Particles()[0].age, 0);
}

// Light: only motes older than 18; the up-left pixel only below 35; never above 60.
TEST_F(FieldLayer, LightThresholds) {
    struct Row {
        int age;
        int slot;
        int centre, left, upLeft, downRight;
    };
    const Row rows[] = {
        {18, 0, 0, 0, 0, 0},   {19, 0, 28, 14, 9, 0}, {34, 0, 28, 14, 9, 0},
        {35, 0, 28, 14, 0, 0}, {40, 2, 28, 14, 0, 9}, {69, 6, 28, 14, 0, 9},
    };
    for (const Row& r : rows) {
        ASSERT_EQ(layer.Resize(636, 456), 0);
        std::memset(layer.particles.data, 0, layer.particles.size);
        layer.particleCount = 0;
        Put(r.slot, r.age, 50, 300 * 30, 200 * 30);
        layer.AccumulateLight();
        EXPECT_EQ(layer.LightAt(300, 200), r.centre) << "age " << r.age;
        EXPECT_EQ(layer.LightAt(299, 200), r.left) << "age " << r.age;
        EXPECT_EQ(layer.LightAt(299, 199), r.upLeft) << "age " << r.age;
        EXPECT_EQ(layer.LightAt(301, 201), r.downRight) << "age " << r.age;
    }
    ASSERT_EQ(layer.Resize(636, 456), 0);
    layer.particleCount = 0;
    for (int i = 0; i < 50; ++i)
        Put(i, 30, 50, 100 * 30, 100 * 30);
    layer.AccumulateLight();
    EXPECT_EQ(layer.LightAt(100, 100), 60);
    EXPECT_EQ(layer.LightAt(101, 100), 60);
}

// Motes on and next to every edge and corner, and inside, light the same pixels by the plain rule
// (each of the seven additions made where its pixel lies on the map, held at 60), over a map that
// already holds light.
TEST_F(FieldLayer, LightAtTheEdgesFollowsThePlainRule) {
    const int w = layer.Width(), h = layer.Height();
    const int xs[] = {0, 1, 2, 300, w - 3, w - 2, w - 1};
    const int ys[] = {0, 1, 2, 200, h - 3, h - 2, h - 1};
    const int ages[] = {18, 19, 34, 35, 60};
    std::vector<uint8_t> want(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < want.size(); ++i) {
        want[i] = static_cast<uint8_t>(i % 61);
        layer.SetLight(static_cast<int>(i % w), static_cast<int>(i / w), want[i]);
    }
    int slot = 0;
    for (int y : ys)
        for (int x : xs)
            for (int age : ages) {
                // Placed in the middle of its pixel (a direct write: the spawns keep motes inside).
                Put(slot, age, 50, x * 30 + 15, y * 30 + 15);
                GlowByThePlainRule(want, w, h, x, y, age, slot);
                ++slot;
            }
    layer.AccumulateLight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(layer.LightAt(x, y), want[static_cast<size_t>(y) * w + x]) << x << "," << y;
}

// Decay lowers every level by the amount, never below 0, wherever the level lies in the map
// (odd sizes leave a tail after whole groups of levels); a negative amount raises every level.
TEST_F(FieldLayer, LightDecaysToZero) {
    struct Case {
        int width, height, amount;
    } cases[] = {{636, 456, 3}, {37, 17, 3}, {17, 16, 200}, {16, 16, 0}, {40, 9, 300}, {33, 8, -2}};
    for (const Case& c : cases) {
        ASSERT_EQ(layer.Resize(c.width, c.height), 0);
        std::vector<uint8_t> before(static_cast<size_t>(c.width) * c.height);
        for (size_t i = 0; i < before.size(); ++i) {
            before[i] = static_cast<uint8_t>((i * 37) % 256);
            layer.SetLight(static_cast<int>(i % c.width), static_cast<int>(i / c.width), before[i]);
        }
        layer.DecayLight(c.amount);
        for (size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(layer.LightAt(static_cast<int>(i % c.width), static_cast<int>(i / c.width)),
                      static_cast<uint8_t>(before[i] > c.amount ? before[i] - c.amount : 0))
                << c.width << "x" << c.height << " amount " << c.amount << " at " << i;
        EXPECT_TRUE(SpansCoverTheLight(layer)) << c.width << "x" << c.height << " amount " << c.amount;
    }
}

// A long run of decays, glows and levels set by hand, against a plain copy of the map kept by the
// per-pixel rules: the decay lowers every level (none below 0; a negative one raises every byte),
// a glow adds held at 60, a level set by hand reads back as set. The decay steps carry the map
// past every point where it must bring its bytes down (after some two dozen steps of 8, at once
// by large steps, when a high level is set by hand, before a raise). After each decay the span
// bits are exact.
TEST_F(FieldLayer, DecaysGlowsAndLevelsSetByHandFollowThePlainRule) {
    struct Step {
        int decay;     // 0 for none
        int glowMotes; // motes lit after the decay
        int setLevel;  // -1 for none: one level set by hand after that
    };
    std::vector<Step> steps;
    for (int i = 0; i < 30; ++i)
        steps.push_back({8, 40, i % 7 == 3 ? 60 : -1});
    const Step tail[] = {{200, 10, -1}, {100, 0, -1}, {1, 30, 255}, {8, 30, -1}, {-3, 5, -1}, {8, 20, 250},
                         {0, 20, -1},   {255, 3, 17}, {60, 40, -1}, {7, 0, 0},   {300, 0, -1}};
    steps.insert(steps.end(), std::begin(tail), std::end(tail));
    for (int i = 0; i < 40; ++i)
        steps.push_back({8, 25, -1});
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{95, 33}, Size{636, 456}}) {
        ASSERT_EQ(layer.Resize(size.width, size.height), 0);
        const int w = size.width, h = size.height;
        std::vector<uint8_t> want(static_cast<size_t>(w) * h, 0);
        uint32_t seed = 11;
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        for (size_t k = 0; k < steps.size(); ++k) {
            const Step& st = steps[k];
            SCOPED_TRACE(::testing::Message() << w << "x" << h << " step " << k << " decay " << st.decay);
            layer.DecayLight(st.decay);
            for (uint8_t& b : want)
                b = st.decay < 0 ? static_cast<uint8_t>(b - st.decay)
                                 : static_cast<uint8_t>(std::max(b - st.decay, 0));
            ASSERT_TRUE(SpansMatchTheLight(layer));
            std::memset(layer.particles.data, 0, layer.particles.size);
            layer.particleCount = 0;
            for (int i = 0; i < st.glowMotes; ++i) {
                const int x = static_cast<int>(next(static_cast<uint32_t>(w)));
                const int y = static_cast<int>(next(static_cast<uint32_t>(h)));
                const int age = 19 + static_cast<int>(next(51));
                Put(i, age, 50, x * 30 + 15, y * 30 + 15);
                GlowByThePlainRule(want, w, h, x, y, age, i);
            }
            layer.AccumulateLight();
            if (st.setLevel >= 0) {
                const int x = static_cast<int>(next(static_cast<uint32_t>(w)));
                const int y = static_cast<int>(next(static_cast<uint32_t>(h)));
                layer.SetLight(x, y, static_cast<uint8_t>(st.setLevel));
                want[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(st.setLevel);
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(layer.LightAt(x, y), want[static_cast<size_t>(y) * w + x])
                        << "at " << x << "," << y;
            ASSERT_TRUE(SpansCoverTheLight(layer));
        }
    }
}

// Motes at the far corner light nothing beyond the map (the sanitizer sees any stray write).
TEST_F(FieldLayer, LightStaysInsideTheMap) {
    AmbientParticle t{0, 100, 32767, 32767, 0, 0};
    layer.SpawnParticle(t);
    EXPECT_LT(t.x, 79 * 240 - 30);
    EXPECT_LT(t.y, 57 * 240 - 30);
    layer.Particles()[0].age = 30;
    layer.Particles()[2] = layer.Particles()[0];
    layer.particleCount = 3;
    layer.AccumulateLight();
    EXPECT_GT(layer.LightAt(t.x / 30, t.y / 30), 0);
}

TEST_F(FieldLayer, FullPoolOverwritesFirstFreeElseSlotZero) {
    for (int i = 0; i < 4000; ++i)
        Put(i, 10, 50, 9000, 6000);
    AmbientParticle t{0, 100, 3000, 3000, 0, 0};
    layer.SpawnParticle(t);
    EXPECT_EQ(layer.particleCount, 4000);
    EXPECT_EQ(layer.Particles()[0].x, 3000);
    layer.Particles()[1234].age = 0;
    t.x = 4000;
    layer.SpawnParticle(t);
    EXPECT_EQ(layer.Particles()[1234].x, 4000);
    EXPECT_NE(layer.Particles()[1234].age, 0);
}

TEST_F(FieldLayer, SpawnInRectClipsAndSurvivesEmptyRectangles) {
    AmbientParticle t{0, 100, 0, 0, 0, 0};
    layer.SpawnInRect(0, AmbientRect{10, 10, 20, 20}, t);
    EXPECT_EQ(layer.particleCount, 0);
    layer.SpawnInRect(5, AmbientRect{10, 10, 20, 20}, t);
    ASSERT_EQ(layer.particleCount, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_GE(layer.Particles()[i].x, 300);
        EXPECT_LT(layer.Particles()[i].x, 900);
    }
    // Zero-sized and wholly outside: the particles gather at the nearest edge point.
    layer.SpawnInRect(3, AmbientRect{100, 100, 0, 0}, t);
    layer.SpawnInRect(3, AmbientRect{5000, -400, 30, 30}, t);
    ASSERT_EQ(layer.particleCount, 11);
    EXPECT_EQ(layer.Particles()[10].x, 79 * 240 - 31);
    EXPECT_EQ(layer.Particles()[10].y, 30);
}

// Scroll: offsets, shifts and the anchor for camera moves from the anchor (0, 0).
TEST_F(FieldLayer, ScrollTable) {
    struct Row {
        int camX, camY;
        int offX, offY, shiftX, shiftY, result;
        int anchorX, anchorY;
    };
    const Row rows[] = {
        {0, 0, 111, 222, 0, 0, 0, 0, 0},        // at the anchor: offsets kept
        {7, -7, -39, -25, 0, 0, 0, 0, 0},       // within 7: offsets only
        {13, 0, -37, -32, -8, 0, 1, 8, 0},      // 13 right: content 8 left
        {-20, 9, -28, -33, 16, -8, 1, -16, 8},  // both ways
        {800, 0, -32, -32, -800, 0, 1, 800, 0}, // a jump wider than the layer
    };
    for (const Row& r : rows) {
        layer.anchorX = layer.anchorY = 0;
        int32_t ox = 111, oy = 222;
        int sx = 99, sy = 99;
        EXPECT_EQ(layer.Scroll(r.camX, r.camY, &ox, &oy, &sx, &sy), r.result) << r.camX << "," << r.camY;
        EXPECT_EQ(ox, r.offX) << r.camX << "," << r.camY;
        EXPECT_EQ(oy, r.offY) << r.camX << "," << r.camY;
        EXPECT_EQ(sx, r.shiftX) << r.camX << "," << r.camY;
        EXPECT_EQ(sy, r.shiftY) << r.camX << "," << r.camY;
        EXPECT_EQ(layer.anchorX, r.anchorX);
        EXPECT_EQ(layer.anchorY, r.anchorY);
    }
}

TEST_F(FieldLayer, ScrollMovesParticlesWindAndLight) {
    Put(0, 30, 50, 9000, 6000);
    Put(1, 30, 50, 100, 6000); // pushed off the left edge
    layer.SetLight(100, 100, 40);
    layer.Wind(20, 10)[0] = 77;
    int32_t ox = 0, oy = 0;
    int sx = 0, sy = 0;
    ASSERT_EQ(layer.Scroll(16, 0, &ox, &oy, &sx, &sy), 1); // content 16 pixels left
    EXPECT_EQ(sx, -16);
    EXPECT_EQ(layer.Particles()[0].x, 9000 - 480);
    EXPECT_EQ(layer.Particles()[1].age, 0);
    EXPECT_EQ(layer.LightAt(84, 100), 40);
    EXPECT_EQ(layer.Wind(18, 10)[0], 77);
    // The uncovered right strip keeps its old bytes.
    layer.SetLight(635, 5, 9);
    ASSERT_EQ(layer.Scroll(32, 0, &ox, &oy, &sx, &sy), 1);
    EXPECT_EQ(layer.LightAt(635, 5), 9);
    EXPECT_EQ(layer.LightAt(619, 5), 9);

    // A jump wider than the layer leaves no mote alive.
    ASSERT_EQ(layer.Scroll(5000, 0, &ox, &oy, &sx, &sy), 1);
    EXPECT_EQ(layer.Particles()[0].age, 0);
}

TEST_F(FieldLayer, RandomWindStaysNearTheBase) {
    layer.RandomizeWind(35, -12);
    EXPECT_EQ(layer.baseWindX, 35);
    int far = 0;
    for (int cy = 0; cy < layer.windHeight; ++cy)
        for (int cx = 0; cx < layer.windWidth; ++cx) {
            const int8_t* w = layer.Wind(cx, cy);
            // The first cells of a row lie within the gusts; the rest mirror a draw halfway.
            if (cx < 3) {
                EXPECT_LE(std::abs(w[0] - 35), 24);
                EXPECT_LE(std::abs(w[1] + 12), 17);
            }
            if (cx >= 3) far += std::abs(w[0] - 35) > 12;
        }
    EXPECT_EQ(far, 0);
    for (int pass = 0; pass < 40; ++pass)
        layer.JitterWind(35, -12, pass & 1);
    for (int cy = 0; cy < layer.windHeight; ++cy)
        for (int cx = 0; cx < layer.windWidth; ++cx)
            EXPECT_LE(std::abs(layer.Wind(cx, cy)[0] - 35), 24);
}

TEST_F(FieldLayer, StirWindPushesOutward) {
    layer.StirWindAt(80, 80, 55);
    EXPECT_EQ(layer.Wind(10, 9)[1], -55);
    EXPECT_EQ(layer.Wind(11, 11)[0], 55);
    EXPECT_EQ(layer.Wind(11, 11)[1], 55);
    EXPECT_EQ(layer.Wind(9, 10)[0], -55);
    layer.StirWindAt(0, 0, 55); // cells at negative indices are skipped
    layer.StirWindAt(632, 452, 55);
}

TEST_F(FieldLayer, DrawBrightensOnlyLitPixelsInsideTheClip) {
    BuildBrightTables();
    std::vector<uint16_t> pixels(64 * 40, 0x0421);
    const SurfaceView view{pixels.data(), 0, 0, 64, 40, 128};
    layer.SetLight(0, 0, 10); // layer (0, 0) -> view (-5, -5): outside
    layer.SetLight(6, 6, 10); // -> view (1, 1)
    layer.SetLight(7, 6, 10); // -> view (2, 1): right of the clip
    layer.Draw(view, SurfaceView{nullptr, 0, 0, 2, 40, 0}, -5, -5);
    EXPECT_EQ(pixels[1 * 64 + 1], brightTables[10][0x0421]);
    EXPECT_EQ(pixels[1 * 64 + 2], 0x0421);
    EXPECT_EQ(pixels[0], 0x0421);
}

// The whole band against the plain per-pixel rule: scattered levels (0 in long stretches, all of
// 1..255 somewhere), for a table of clips and layer positions cutting the rows at every phase.
TEST_F(FieldLayer, DrawMatchesThePerPixelRule) {
    BuildBrightTables();
    constexpr int kW = 120, kH = 30;
    const int mw = layer.Width(), mh = layer.Height();
    std::vector<uint8_t> map(static_cast<size_t>(mw) * mh);
    uint32_t seed = 99;
    for (int i = 0; i < 900; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = static_cast<int>((seed >> 8) % 140), y = static_cast<int>((seed >> 20) % 40);
        map[static_cast<size_t>(y) * mw + x] = static_cast<uint8_t>(1 + i % 255);
        layer.SetLight(x, y, map[static_cast<size_t>(y) * mw + x]);
    }
    struct Case {
        int cx, cy, cw, ch, x, y;
    };
    const Case cases[] = {{0, 0, kW, kH, 0, 0},   {3, 2, 77, 20, -5, -1}, {17, 0, 1, 30, 0, -9},
                          {0, 5, 119, 3, -13, 0}, {40, 0, 80, 30, 45, 4}, {0, 0, kW, kH, -130, 0}};
    for (const Case& c : cases) {
        std::vector<uint16_t> got(kW * kH), want;
        for (size_t i = 0; i < got.size(); ++i)
            got[i] = static_cast<uint16_t>((i * 40503u) & 0x7fff);
        want = got;
        layer.Draw(SurfaceView{got.data(), 0, 0, kW, kH, 0}, SurfaceView{nullptr, c.cx, c.cy, c.cw, c.ch, 0},
                   c.x, c.y);
        for (int y = c.cy; y < c.cy + c.ch; ++y)
            for (int x = c.cx; x < c.cx + c.cw; ++x) {
                const int lx = x - c.x, ly = y - c.y;
                if (lx < 0 || ly < 0 || lx >= mw || ly >= mh) continue;
                const int level = map[static_cast<size_t>(ly) * mw + lx];
                uint16_t& p = want[static_cast<size_t>(y) * kW + x];
                if (level) p = brightTables[std::min(level, CAmbientLayer::kMaxLight)][p];
            }
        ASSERT_EQ(got, want) << "clip " << c.cx << "," << c.cy << " " << c.cw << "x" << c.ch << " at " << c.x
                             << "," << c.y;
    }
}

// Sixteen lit levels at a time are worked out rather than looked up: every colour at every level
// (those above the top one held to it) is its table's entry.
TEST_F(FieldLayer, DrawGivesTheBrightTableOfEveryColourAndLevel) {
    BuildBrightTables();
    constexpr int kW = 256, kH = 128; // one pixel of every colour
    std::vector<uint16_t> pixels(kW * kH);
    for (int level = 1; level <= 256; level = level < 64 ? level + 1 : level * 2) {
        const int stored = std::min(level, 255);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                layer.SetLight(x, y, static_cast<uint8_t>(stored));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint16_t>(i | (i & 1) << 15); // bit 15 is ignored
        layer.Draw(SurfaceView{pixels.data(), 0, 0, kW, kH, 0}, SurfaceView{nullptr, 0, 0, kW, kH, 0}, 0, 0);
        for (size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], brightTables[std::min(stored, CAmbientLayer::kMaxLight)][i])
                << "level " << stored << " colour " << i;
    }
}

// The layer's own passes over many frames (spawns on every edge, updates with sparks, decay,
// light, scrolls by the cell and by jumps), for layers of the field's size and of odd sizes:
// after each pass no light hides in a span marked dark, and the drawing equals the per-pixel
// rule over the whole map.
TEST_F(FieldLayer, LitSpansFollowEveryPass) {
    BuildBrightTables();
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{636, 456}, Size{37, 17}, Size{95, 33}}) {
        ASSERT_EQ(layer.Resize(size.width, size.height), 0);
        ASSERT_EQ(layer.ReservePool(32000), 0);
        layer.RandomizeWind(35, -12);
        const int w = size.width, h = size.height;
        int camera = 0;
        for (int frame = 0; frame < 120; ++frame) {
            AmbientParticle t{0, 200, 0, 0, 40, -30};
            const AmbientRect rects[] = {
                {0, 0, 6, h}, {w - 6, 0, 6, h}, {0, 0, w, 4}, {0, h - 4, w, 4}, {w / 3, h / 3, w / 3, h / 3}};
            layer.SpawnInRect(12, rects[frame % 5], t);
            layer.UpdateParticles(frame % 2, 2);
            layer.DecayLight(8);
            ASSERT_TRUE(SpansMatchTheLight(layer)) << w << "x" << h << " frame " << frame << " decay";
            layer.AccumulateLight();
            ASSERT_TRUE(SpansCoverTheLight(layer)) << w << "x" << h << " frame " << frame << " light";
            if (frame % 7 == 3) {
                camera += frame % 21 == 3 ? 5000 : (frame % 2 ? 13 : -21);
                int32_t ox = 0, oy = 0;
                int sx = 0, sy = 0;
                layer.Scroll(camera, -camera / 2, &ox, &oy, &sx, &sy);
                ASSERT_TRUE(SpansCoverTheLight(layer)) << w << "x" << h << " frame " << frame << " scroll";
            }
            if (frame % 10 != 9) continue;
            // The whole map drawn into a view larger than it, against the per-pixel rule.
            const int vw = w + 10, vh = h + 6;
            std::vector<uint16_t> got(static_cast<size_t>(vw) * vh), want;
            for (size_t i = 0; i < got.size(); ++i)
                got[i] = static_cast<uint16_t>((i * 40503u + frame) & 0xffff);
            want = got;
            layer.Draw(SurfaceView{got.data(), 0, 0, vw, vh, 0}, SurfaceView{nullptr, 0, 0, vw, vh, 0}, 3, 2);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (const int level = layer.LightAt(x, y)) {
                        uint16_t& p = want[static_cast<size_t>(y + 2) * vw + x + 3];
                        p = brightTables[std::min(level, CAmbientLayer::kMaxLight)][p & 0x7fff];
                    }
            ASSERT_EQ(got, want) << w << "x" << h << " frame " << frame;
        }
        int lit = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                lit += layer.LightAt(x, y) != 0;
        EXPECT_GT(lit, 0) << w << "x" << h; // the passes did light the map
    }
}

// The field's layer as an area leaves it: 636 by 456 with an empty pool, its offsets at -32 and
// the camera at its anchor, so an update shifts nothing; calm air, flat ground, no objects, no
// units. Everything is put back afterwards.
class FieldAmbientSide : public ::testing::Test {
  protected:
    static constexpr int kCameraX = 40, kCameraY = 24;
    void SetUp() override {
        ASSERT_EQ(ReserveBattleLists(), 0);
        InitFieldMapSize();
        ClearFieldObjects();
        battleObject.battleOrder.owner[1] = 0;
        ASSERT_EQ(ambientLayer.Resize(636, 456), 0);
        ASSERT_EQ(ambientLayer.ReservePool(32000), 0);
        ambientLayer.Seed(21);
        ambientLayer.anchorX = kCameraX;
        ambientLayer.anchorY = kCameraY;
        CalmAir();
        fieldState.ambientKind = 0;
        ambientSettings = AmbientSettings{0, -32, -32};
    }
    void TearDown() override {
        StopEffectThread(); // the effect off again
        ClearFieldObjects();
        battleObject.battleOrder.owner[1] = 0;
        for (int i = 1; i < kChrSlots; ++i)
            gameState.chrTable[i] = CChr{};
        std::fill_n(terrain.WriteMaps().Heights(), terrain.cellCount, int16_t{0});
        ambientLayer.ReleaseLightMap();
    }
    static void CalmAir() {
        std::fill_n(reinterpret_cast<int8_t*>(ambientLayer.wind.data),
                    2 * ambientLayer.windWidth * ambientLayer.windHeight, int8_t{0});
    }
    static void RaiseGround(int x, int y, int16_t height) {
        auto maps = terrain.WriteMaps();
        for (int py = y - 4; py <= y + 4; ++py)
            for (int px = x - 4; px <= x + 4; ++px)
                maps.Heights()[py * terrain.width + px] = height;
    }
    // The particles spawned so far, in layer pixels.
    struct Box {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1; // x1, y1 exclusive
    };
    static Box Spread() {
        Box b;
        for (int i = 0; i < ambientLayer.particleCount; ++i) {
            const AmbientParticle& p = ambientLayer.Particles()[i];
            if (p.age == 0) continue;
            b.x0 = std::min(b.x0, p.x / 30);
            b.y0 = std::min(b.y0, p.y / 30);
            b.x1 = std::max(b.x1, p.x / 30 + 1);
            b.y1 = std::max(b.y1, p.y / 30 + 1);
        }
        return b;
    }
};

// What stirs the air in an update: the pointer, every object and every living deployed unit of
// the battle order, each at a point of its own; the eight wind cells around that point are pushed
// outward with one strength of 50 to 60, and no other cell moves.
TEST_F(FieldAmbientSide, StirringPointsOfThePointerTheObjectsAndTheUnits) {
    enum Thing { kPointer, kObject, kFreeObjectSlot, kUnit, kFallenUnit, kUndeployedUnit };
    struct Case {
        const char* what;
        Thing thing;
        int baseWindX;
        int x, y;       // the pointer on the screen, the object's cell, or the unit's field point
        int16_t ground; // the height under the object or the unit
        bool stirs;
        int px, py; // the stirring point on the layer
    } cases[] = {
        // Screen point less the layer's offset and the field window's corner.
        {"the pointer", kPointer, 0, 398, 303, 0, true, 236, 236},
        // Field point less camera and offset, 4 up and 4 left, 8 right against a wind from the
        // left, lifted by its ground (48 / 6).
        {"an object, wind from the left", kObject, 0, 10, 8, 48, true, 164, 132},
        {"an object, wind from the right", kObject, 5, 10, 8, 48, true, 156, 132},
        {"a free object slot", kFreeObjectSlot, 0, 10, 8, 48, false, 0, 0},
        // Field point less camera and offset, 6 to the side the wind comes from, 4 up, lifted.
        {"a unit, wind from the left", kUnit, 0, 302, 200, 0, true, 300, 204},
        {"a unit, wind from the right, on a rise", kUnit, 5, 314, 200, 48, true, 300, 196},
        {"a fallen unit", kFallenUnit, 0, 302, 200, 0, false, 0, 0},
        {"a unit off the field", kUndeployedUnit, 0, 302, 200, 0, false, 0, 0},
    };
    // The eight cells around the point and the way each is pushed.
    static constexpr int kAround[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                          {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    for (const Case& c : cases) {
        SetUp();
        ambientLayer.baseWindX = static_cast<int8_t>(c.baseWindX);
        AmbientJobInput in{2, 0, 0, kCameraX, kCameraY}; // frame 2: no wind jitter and no burst
        if (c.thing == kPointer) {
            in.pointerX = c.x;
            in.pointerY = c.y;
        } else if (c.thing == kObject || c.thing == kFreeObjectSlot) {
            RaiseGround(c.x * 16 + 8, c.y * 16 + 8, c.ground);
            const int slot = PlaceFieldObject(kObjectItemBox, 3, c.x, c.y);
            ASSERT_GT(slot, 0) << c.what;
            if (c.thing == kFreeObjectSlot) fieldObjects[slot].type = 0;
        } else {
            RaiseGround(c.x, c.y, c.ground);
            CChr& u = gameState.chrTable[5];
            u.index = 5;
            u.hp = c.thing == kFallenUnit ? 0 : 30;
            u.flags = c.thing == kUndeployedUnit ? 0u : uint32_t{kChrDeployed};
            u.x = static_cast<float>(c.x);
            u.y = static_cast<float>(c.y);
            battleObject.battleOrder[0] = SortEntry{5, 0, 0};
            battleObject.battleOrder.owner[1] = 1;
        }
        UpdateFieldAmbient(in);
        int strength = 0;
        for (int cy = 0; cy < ambientLayer.windHeight; ++cy)
            for (int cx = 0; cx < ambientLayer.windWidth; ++cx) {
                const int8_t* w = ambientLayer.Wind(cx, cy);
                int want[2] = {0, 0};
                bool around = false;
                for (const auto& a : kAround)
                    if (c.stirs && cx == (c.px + 8 * a[0]) / 8 && cy == (c.py + 8 * a[1]) / 8) {
                        if (strength == 0) strength = a[0] != 0 ? std::abs(w[0]) : std::abs(w[1]);
                        want[0] = a[0] * strength;
                        want[1] = a[1] * strength;
                        around = true;
                    }
                ASSERT_TRUE(w[0] == want[0] && w[1] == want[1])
                    << c.what << ": cell " << cx << "," << cy << " has " << int{w[0]} << "," << int{w[1]}
                    << (around ? " around the point" : " away from the point");
            }
        if (c.stirs) {
            EXPECT_GE(strength, 50) << c.what;
            EXPECT_LE(strength, 60) << c.what;
        }
        TearDown();
    }
}

// The wind jitter of an area starts on the grid's first half (cells 0, 2, 4, ...) however many
// jitter frames the area before ran, so an area's wind depends on that area alone.
TEST_F(FieldAmbientSide, EveryAreaStartsItsWindJitterOnTheFirstHalf) {
    std::vector<int8_t> fresh;
    for (int earlierJitters : {0, 1, 2, 3}) {
        SCOPED_TRACE(earlierJitters);
        SetUp();
        for (int k = 0; k < earlierJitters; ++k)
            UpdateFieldAmbient(AmbientJobInput{static_cast<uint32_t>(1 + 8 * k), 0, 0, kCameraX, kCameraY});
        StopEffectThread(); // the area ends
        SetUp();            // the next one's layer: calm air, the same generator
        // A base wind far outside the gusts: every cell the jitter visits is drawn anew near it,
        // every other cell keeps its calm air (the pointer stirs nothing off the layer).
        ambientLayer.baseWindX = 100;
        ambientLayer.baseWindY = 100;
        UpdateFieldAmbient(AmbientJobInput{1, 0, 0, kCameraX, kCameraY});
        const int cells = ambientLayer.windWidth * ambientLayer.windHeight;
        const int8_t* wind = reinterpret_cast<const int8_t*>(ambientLayer.wind.data);
        for (int c = 0; c < cells; ++c) {
            const bool visited = c % 2 == 0;
            ASSERT_EQ(wind[2 * c] != 0 && wind[2 * c + 1] != 0, visited) << "cell " << c;
        }
        const std::vector<int8_t> grid(wind, wind + 2 * cells);
        if (earlierJitters == 0)
            fresh = grid;
        else
            EXPECT_TRUE(grid == fresh) << "the same wind as an area with no jitter before it";
        TearDown();
    }
}

// A camera move uncovers an edge of the layer: particles come in strips along it, 1 + the shift
// of them, each 20 to 50 long and 21 + the shift deep, with 2 to 4 particles; the strips are
// drawn after a template of three draws (dy, dx, light), the vertical ones first. A jump wider
// than the layer brings bursts all over instead.
TEST_F(FieldAmbientSide, ScrollingFillsTheUncoveredEdgesWithStrips) {
    struct Case {
        const char* what;
        int cameraX, cameraY;
        int sx, sy; // the content's shift
    } cases[] = {
        {"16 right: the right edge", 16, 0, -16, 0}, {"13 right: 8 shifted", 13, 0, -8, 0},
        {"24 left: the left edge", -24, 0, 24, 0},   {"16 down: the bottom edge", 0, 16, 0, -16},
        {"8 up: the top edge", 0, -8, 0, 8},         {"16 right and 16 up: both", 16, -16, -16, 16},
        {"5 right: within the margin", 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        ambientLayer.anchorX = ambientLayer.anchorY = 0;
        // The same layer drawn by the rule: a second layer with the same generator.
        CAmbientLayer model;
        ASSERT_EQ(model.Resize(636, 456), 0);
        ASSERT_EQ(model.ReservePool(32000), 0);
        model.Seed(21);
        const int W = 636, H = 456;
        if (c.sx != 0 || c.sy != 0) {
            AmbientParticle t{};
            t.dy = static_cast<int8_t>(RandRangeOf(model.rand, -100, 80));
            t.dx = static_cast<int8_t>(RandRangeOf(model.rand, -20, 120));
            t.light = static_cast<uint8_t>(RandRangeOf(model.rand, 90, 255));
            auto strips = [&](int times, bool vertical, int from, int depth) {
                for (int k = 0; k < times; ++k) {
                    const int length = RandRangeOf(model.rand, 20, 50);
                    const int at = RandRangeOf(model.rand, 0, (vertical ? H : W) - length - 1);
                    const int n = RandRangeOf(model.rand, 2, 4);
                    model.SpawnInRect(n,
                                      vertical ? AmbientRect{from, at, depth, length}
                                               : AmbientRect{at, from, length, depth},
                                      t);
                }
            };
            if (c.sx < 0) strips(1 - c.sx, true, W - (21 - c.sx) - 1, 21 - c.sx);
            if (c.sx > 0) strips(c.sx + 1, true, 1, c.sx + 21);
            if (c.sy < 0) strips(1 - c.sy, false, H - (21 - c.sy) - 1, 21 - c.sy);
            if (c.sy > 0) strips(c.sy + 1, false, 1, c.sy + 21);
        }
        ScrollFieldAmbient(c.cameraX, c.cameraY);
        ASSERT_EQ(ambientLayer.particleCount, model.particleCount) << c.what;
        EXPECT_EQ(std::memcmp(ambientLayer.Particles(), model.Particles(),
                              sizeof(AmbientParticle) * static_cast<size_t>(model.particleCount)),
                  0)
            << c.what;
        TearDown();
    }
    // A jump as wide as the layer: 26 bursts, some far from every edge.
    SetUp();
    ambientSettings.darkness = 20;
    ambientLayer.anchorX = ambientLayer.anchorY = 0;
    ScrollFieldAmbient(700, 0);
    int inner = 0;
    for (int i = 0; i < ambientLayer.particleCount; ++i) {
        const AmbientParticle& p = ambientLayer.Particles()[i];
        inner += p.x / 30 >= 100 && p.x / 30 < 500 && p.y / 30 >= 100 && p.y / 30 < 350;
    }
    EXPECT_GE(ambientLayer.particleCount, 26 * 20);
    EXPECT_GT(inner, 0);
}

// A burst is either a small patch somewhere on the layer or, one time in ten, a tall band along
// its left side; the darkness level sets how many particles it brings and widens the patch.
TEST_F(FieldAmbientSide, BurstsAreSmallPatchesOrATallBandOnTheLeft) {
    constexpr int s = 40;
    ambientSettings.darkness = s;
    int patches = 0, bands = 0;
    for (int burst = 0; burst < 300; ++burst) {
        ambientLayer.particleCount = 0;
        SpawnAmbientBurst();
        const int n = ambientLayer.particleCount;
        const Box b = Spread();
        if (n >= s && n < s + 30) {
            ++patches;
            // At most 60 + s / 8 by 75 + s / 7 pixels, inside the layer.
            ASSERT_LE(b.x1 - b.x0, 60 + s / 8) << "burst " << burst;
            ASSERT_LE(b.y1 - b.y0, 75 + s / 7) << "burst " << burst;
            ASSERT_GE(b.x0, 0);
            ASSERT_GE(b.y0, 0);
            ASSERT_LE(b.x1, 636);
            ASSERT_LE(b.y1, 456);
        } else {
            ASSERT_GE(n, 2 * s) << "burst " << burst;
            ASSERT_LT(n, 2 * s + 100) << "burst " << burst;
            ++bands;
            // 218 by 356 pixels from x 0..80, y 80..100.
            ASSERT_GE(b.y0, 80) << "burst " << burst;
            ASSERT_LE(b.x1, 80 + 218) << "burst " << burst;
            ASSERT_LE(b.y1, 100 + 356) << "burst " << burst;
            ASSERT_GT(b.x1 - b.x0, 60 + s / 8) << "burst " << burst << ": wider than any patch";
        }
    }
    EXPECT_GT(patches, bands);
    EXPECT_GT(bands, 0);
}

// The field's update on its thread: the job bit is the only hand-over, and the drawing waits.
TEST(FieldAmbient, ThreadTakesOneUpdatePerJob) {
    ASSERT_EQ(ambientLayer.Resize(636, 456), 0);
    ASSERT_EQ(ambientLayer.ReservePool(32000), 0);
    ambientLayer.RandomizeWind(35, 12);
    fieldState.ambientKind = 0;
    ambientSettings = AmbientSettings{20, -32, -32};
    fieldCamera = FieldCamera{0, 0};
    ASSERT_EQ(battleObject.fieldWorker.Start(EffectThreadProc), 0);
    for (int frame = 0; frame < 12; ++frame) {
        frameCounter = static_cast<uint32_t>(frame);
        WaitFieldAmbientJob();
        fieldCamera.x += 5; // the ticks move the camera while no job runs
        HandFieldAmbientJob();
        std::vector<uint16_t> pixels(960 * 540, 0x0421);
        const SurfaceView view{pixels.data(), 0, 0, 960, 540, 1920};
        DrawFieldAmbient(view, SurfaceView{nullptr, 194, 99, 572, 392, 0});
        EXPECT_FALSE(battleObject.fieldWorker.flags.load() & CThreadSlot::kJobPending);
    }
    EXPECT_GT(ambientLayer.particleCount, 0);
    StopEffectThread();
    EXPECT_FALSE(battleObject.fieldWorker.HasThread());
    EXPECT_EQ(fieldState.ambientKind, 255);
    EXPECT_EQ(ambientSettings.offsetX, 0);
    // Switched off: no job is handed over and nothing moves.
    const int count = ambientLayer.particleCount;
    HandFieldAmbientJob();
    UpdateFieldAmbient();
    EXPECT_EQ(ambientLayer.particleCount, count);
    ambientLayer.ReleaseLightMap();
}

// The thread idles in real time: a headless run's clock moves only by the game's own sleeps, so
// a worker waiting for jobs must leave it alone (or scripted runs would race ahead).
TEST(FieldAmbient, IdleThreadLeavesTheHeadlessClockAlone) {
    HeadlessReset();
    const int64_t before = HeadlessClockUs();
    ASSERT_EQ(battleObject.fieldWorker.Start(EffectThreadProc), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int64_t after = HeadlessClockUs();
    StopEffectThread();
    EXPECT_EQ(after, before);
}

} // namespace
