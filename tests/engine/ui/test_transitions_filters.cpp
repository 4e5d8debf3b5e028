// The blur and grey filters: golden pixels, a literal reference walk, cutting to the view.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/pixel.h"
#include "engine/ui/transitions.h"

namespace {

constexpr uint16_t Grey(uint16_t v) {
    return static_cast<uint16_t>(v * 0x0421);
}

struct Picture {
    Picture(int w, int h, uint16_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    SurfaceView View() { return SurfaceView{pixels.data(), 0, 0, width, height, width * 2}; }
    uint16_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    int width, height;
    std::vector<uint16_t> pixels;
};

// The blur as a plain walk, pixel by pixel on the masked channel bits, each pixel written before
// the next is worked out.
void ReferenceBlur(Picture& p, int passes, int x, int y, int w, int h, bool swap) {
    const uint32_t masks[3] = {0x7c00, 0x03e0, 0x001f};
    auto mix = [&](uint32_t own, uint32_t a, uint32_t b, uint32_t c) {
        uint32_t out = 0;
        for (uint32_t m : masks)
            out |= (((own & m) + ((a & m) + (b & m) + (c & m)) / 3) / 2) & m;
        return static_cast<uint16_t>(out);
    };
    if (swap) {
        for (int r = y; r + 1 < y + h; r += 2)
            for (int c = x; c + 1 < x + w; c += 2) {
                const uint16_t tl = p.At(c, r);
                p.At(c, r) = p.At(c, r + 1);
                p.At(c, r + 1) = p.At(c + 1, r + 1);
                p.At(c + 1, r + 1) = p.At(c + 1, r);
                p.At(c + 1, r) = tl;
            }
    }
    for (int pass = 0; pass < passes; ++pass) {
        if (pass % 2 == 0) {
            for (int r = y; r <= y + h - 2; ++r)
                for (int c = x; c <= x + w - 2; ++c)
                    p.At(c, r) = mix(p.At(c, r), p.At(c + 1, r), p.At(c, r + 1), p.At(c + 1, r + 1));
        } else {
            for (int r = y + h - 2; r >= y; --r)
                for (int c = x + w - 2; c >= x; --c)
                    p.At(c + 1, r + 1) = mix(p.At(c + 1, r + 1), p.At(c, r + 1), p.At(c + 1, r), p.At(c, r));
        }
    }
}

TEST(BlurRect, GoldenPixelsOfOneAndTwoPassesOnAnEightByEightRectangleAtXThree) {
    // A white dot at the rectangle's second-last column: the backward walk must reach the
    // rectangle's last column (3 + 8 - 1 = 10), not stop at column w - 1 = 7.
    struct Case {
        int passes;
        std::vector<std::pair<std::pair<int, int>, uint16_t>> expected; // (x, y) -> grey level
    };
    const Case cases[] = {
        {1, {{{8, 3}, 5}, {{9, 3}, 5}, {{8, 4}, 5}, {{9, 4}, 15}, {{10, 4}, 0}, {{9, 5}, 0}}},
        {2,
         {{{8, 3}, 2},
          {{9, 3}, 3},
          {{10, 3}, 0},
          {{8, 4}, 3},
          {{9, 4}, 10},
          {{10, 4}, 3},
          {{8, 5}, 0},
          {{9, 5}, 3},
          {{10, 5}, 2}}},
    };
    for (const Case& c : cases) {
        Picture p(14, 11);
        p.At(9, 4) = kWhite15;
        p.At(2, 4) = kWhite15; // left of the rectangle: neither read nor written
        BlurRect(p.View(), c.passes, 3, 1, 8, 8);
        for (const auto& [at, level] : c.expected)
            EXPECT_EQ(p.At(at.first, at.second), Grey(level))
                << c.passes << " passes at " << at.first << "," << at.second;
        EXPECT_EQ(p.At(2, 4), kWhite15);
        EXPECT_EQ(p.At(3, 4), 0);
        EXPECT_EQ(p.At(11, 4), 0);
    }
}

TEST(BlurRect, MatchesThePlainWalkForEveryPassCountAndTheSwap) {
    for (int passes = 0; passes <= 3; ++passes) {
        for (bool swap : {false, true}) {
            Picture a(40, 13), b(40, 13);
            uint32_t s = 12345;
            for (auto& px : a.pixels) {
                s = s * 1664525u + 1013904223u;
                px = static_cast<uint16_t>(s >> 17);
            }
            b.pixels = a.pixels;
            BlurRect(a.View(), passes, 3, 2, 29, 9, swap);
            ReferenceBlur(b, passes, 3, 2, 29, 9, swap);
            EXPECT_EQ(a.pixels, b.pixels) << passes << " passes, swap " << swap;
        }
    }
}

TEST(BlurRect, IsCutToTheViewAndStopsWhileTurnedOff) {
    Picture p(10, 6, 0x7fff);
    p.At(4, 2) = 0;
    // Reaching past every edge must neither crash nor write outside (ASan checks the buffer).
    BlurRect(p.View(), 2, -5, -5, 40, 40, true);
    Picture q(10, 6, 0x7fff);
    q.At(4, 2) = 0;
    ReferenceBlur(q, 2, 0, 0, 10, 6, true);
    EXPECT_EQ(p.pixels, q.pixels);

    blurOff = 1;
    Picture r(10, 6);
    r.At(5, 3) = kWhite15;
    const auto still = r.pixels;
    BlurRect(r.View(), 2, 0, 0, 10, 6);
    EXPECT_EQ(r.pixels, still);
    blurOff = 0;
}

TEST(BlurRect, TheSwapTurnsEachCell) {
    Picture p(3, 3);
    p.At(0, 0) = 1; // top-left
    p.At(1, 0) = 2; // top-right
    p.At(0, 1) = 3; // bottom-left
    p.At(1, 1) = 4; // bottom-right
    p.At(2, 2) = 9; // outside any whole cell
    BlurRect(p.View(), 0, 0, 0, 3, 3, true);
    EXPECT_EQ(p.At(0, 0), 3);
    EXPECT_EQ(p.At(0, 1), 4);
    EXPECT_EQ(p.At(1, 1), 2);
    EXPECT_EQ(p.At(1, 0), 1);
    EXPECT_EQ(p.At(2, 2), 9);
}

TEST(GrayscaleRect, EachPixelTakesTheMeanOfItsChannels) {
    Picture p(4, 2, Pack15(31, 1, 0));
    p.At(1, 0) = Pack15(3, 4, 5);
    GrayscaleRect(p.View(), 1, 0, 2, 5);
    EXPECT_EQ(p.At(0, 0), Pack15(31, 1, 0)) << "left of the rectangle";
    EXPECT_EQ(p.At(1, 0), Grey(4));
    EXPECT_EQ(p.At(2, 1), Grey(10));
    EXPECT_EQ(p.At(3, 1), Pack15(31, 1, 0));
}

} // namespace
