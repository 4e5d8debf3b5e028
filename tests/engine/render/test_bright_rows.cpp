// The light-level row kernel against the plain per-pixel rule (a table lookup wherever the level
// is not 0): every colour at every level, and the layouts the search for lit levels must get
// right — dark and fully lit rows, lit levels at the ends, rows of odd lengths, and runs of light
// across the kernel's 64-level words and 1,024-level pieces — with the pixels around each row left
// alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/bright_rows.h"
#include "engine/render/render_tables.h"

namespace {

constexpr uint16_t kGuard = 0x5a5a;

uint16_t Want(uint8_t level, uint16_t p) {
    return level ? brightTables[std::min<int>(level, kBrightTableCount - 1)][p & 0x7fff] : p;
}

// Brightens `pixels` by `levels` inside a guarded buffer and checks every pixel and both guards,
// with the thirty-two-pixel form where the processor has it and with the eight-pixel form.
void CheckRowBy(bool widest, const std::vector<uint16_t>& pixels, const std::vector<uint8_t>& levels,
                const char* what);
void CheckRow(const std::vector<uint16_t>& pixels, const std::vector<uint8_t>& levels, const char* what) {
    const bool widest = UseWidestBrightRows(true);
    CheckRowBy(widest, pixels, levels, what);
    UseWidestBrightRows(false);
    CheckRowBy(false, pixels, levels, what);
    UseWidestBrightRows(true);
}
void CheckRowBy(bool widest, const std::vector<uint16_t>& pixels, const std::vector<uint8_t>& levels,
                const char* what) {
    SCOPED_TRACE(widest ? "thirty-two pixels a step" : "eight pixels a step");
    const int n = static_cast<int>(pixels.size());
    std::vector<uint16_t> buf(pixels.size() + 2, kGuard);
    std::copy(pixels.begin(), pixels.end(), buf.begin() + 1);
    BrightenRowByLevels(buf.data() + 1, levels.data(), n);
    ASSERT_EQ(buf.front(), kGuard) << what << ": wrote before the row of " << n;
    ASSERT_EQ(buf.back(), kGuard) << what << ": wrote past the row of " << n;
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(buf[static_cast<size_t>(i) + 1],
                  Want(levels[static_cast<size_t>(i)], pixels[static_cast<size_t>(i)]))
            << what << ": pixel " << i << " of " << n << " at level " << int{levels[static_cast<size_t>(i)]};
}

std::vector<uint16_t> Colours(int n, uint32_t seed) {
    std::vector<uint16_t> v(static_cast<size_t>(n));
    for (auto& c : v) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<uint16_t>(seed >> 12); // bit 15 set on about half of them
    }
    return v;
}

class BrightRows : public ::testing::Test {
  protected:
    void SetUp() override { BuildBrightTables(); }
};

// Every 16-bit pixel (bit 15 too) at every level 0..255 in one long row per level: the worked-out
// channels equal the tables' entries, levels above the top table are held to it, and level 0
// keeps the pixel whole.
TEST_F(BrightRows, EveryColourAtEveryLevelIsItsTableEntry) {
    std::vector<uint16_t> pixels(65536);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint16_t>(i * 40503u);
    for (int level = 0; level < 256; ++level) {
        const std::vector<uint8_t> levels(pixels.size(), static_cast<uint8_t>(level));
        CheckRow(pixels, levels, "one level");
    }
}

// Where the lit levels lie in the row, for lengths around every boundary the kernel has.
TEST_F(BrightRows, LitLevelsAnywhereInRowsOfAnyLength) {
    struct Layout {
        const char* name;
        uint8_t (*level)(int i, int n);
    };
    const Layout layouts[] = {
        {"dark", [](int, int) -> uint8_t { return 0; }},
        {"all lit", [](int i, int) -> uint8_t { return static_cast<uint8_t>(1 + i % 60); }},
        {"first only", [](int i, int) -> uint8_t { return i == 0 ? 33 : 0; }},
        {"last only", [](int i, int n) -> uint8_t { return i == n - 1 ? 33 : 0; }},
        {"last two and first", [](int i, int n) -> uint8_t { return i == 0 || i >= n - 2 ? 60 : 0; }},
        {"every ninth", [](int i, int) -> uint8_t { return i % 9 == 4 ? 17 : 0; }},
        {"runs of three",
         [](int i, int) -> uint8_t { return i % 23 < 3 ? static_cast<uint8_t>(8 + i % 50) : 0; }},
        // A step from the last lit level of one word runs into the next word.
        {"word ends", [](int i, int) -> uint8_t { return i % 64 == 61 || i % 64 == 2 ? 40 : 0; }},
        {"piece ends", [](int i, int) -> uint8_t { return i % 1024 >= 1019 || i % 1024 == 3 ? 200 : 0; }},
        {"one before the end", [](int i, int n) -> uint8_t { return i == n - 9 || i == n - 8 ? 12 : 0; }},
    };
    const int lengths[] = {1,  2,  7,   8,   9,   15,  16,  17,   31,   32,   33,   63,  64,
                           96, 65, 127, 143, 286, 572, 636, 1023, 1024, 1025, 1100, 2100};
    for (const Layout& l : layouts)
        for (int n : lengths) {
            std::vector<uint8_t> levels(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                levels[static_cast<size_t>(i)] = l.level(i, n);
            CheckRow(Colours(n, static_cast<uint32_t>(n)), levels, l.name);
        }
}

// Scattered light of every level over many rows, as a light map gives: each length from 0 to 200.
TEST_F(BrightRows, ScatteredLightInRowsOfEveryLength) {
    uint32_t seed = 7;
    for (int n = 0; n <= 200; ++n) {
        std::vector<uint8_t> levels(static_cast<size_t>(n));
        for (auto& l : levels) {
            seed = seed * 1103515245u + 12345u;
            l = (seed >> 16) % 7 == 0 ? static_cast<uint8_t>(seed >> 24) : 0;
        }
        CheckRow(Colours(n, seed), levels, "scattered");
    }
}

// Levels stored above a base: bytes at or below it are dark (left alone, whatever their value), the
// others brighten by their height above it. Every base that matters (none, the smallest, the
// field's decay steps, the highest a map keeps, every byte dark) over rows of lengths around the
// kernels' steps, with every narrower form too.
TEST_F(BrightRows, LevelsAboveABaseBrightenByTheirHeightAboveIt) {
    const uint8_t bases[] = {0, 1, 8, 100, 195, 254, 255};
    const int lengths[] = {1, 7, 8, 15, 16, 17, 31, 32, 33, 64, 65, 143, 286, 636, 1025};
    uint32_t seed = 3;
    for (const uint8_t base : bases)
        for (const int n : lengths) {
            std::vector<uint8_t> stored(static_cast<size_t>(n)), levels(stored.size());
            for (size_t i = 0; i < stored.size(); ++i) {
                seed = seed * 1103515245u + 12345u;
                // Half dark (0 up to the base itself), half lit at every height the bytes allow.
                const uint32_t r = seed >> 8;
                const int room = 255 - base;
                stored[i] = (r & 1) || room == 0 ? static_cast<uint8_t>(r % (base + 1u))
                                                 : static_cast<uint8_t>(base + 1 + (r >> 1) % room);
                levels[i] = stored[i] > base ? static_cast<uint8_t>(stored[i] - base) : 0;
            }
            const std::vector<uint16_t> pixels = Colours(n, seed);
            for (const bool widest : {true, false}) {
                SCOPED_TRACE(UseWidestBrightRows(widest) ? "thirty-two pixels a step" : "narrower forms");
                std::vector<uint16_t> got(pixels.size() + 2, kGuard);
                std::copy(pixels.begin(), pixels.end(), got.begin() + 1);
                BrightenRowByLevels(got.data() + 1, stored.data(), n, base);
                ASSERT_EQ(got.front(), kGuard) << "base " << int{base} << " length " << n;
                ASSERT_EQ(got.back(), kGuard) << "base " << int{base} << " length " << n;
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(got[static_cast<size_t>(i) + 1],
                              Want(levels[static_cast<size_t>(i)], pixels[static_cast<size_t>(i)]))
                        << "base " << int{base} << " length " << n << " pixel " << i << " stored "
                        << int{stored[static_cast<size_t>(i)]};
            }
        }
    UseWidestBrightRows(true);
}

// The bits of 64 levels above a base, at every base that changes the answer.
TEST_F(BrightRows, LevelsAbove64MarksExactlyTheLevelsAboveTheBase) {
    uint8_t levels[64];
    for (int i = 0; i < 64; ++i)
        levels[i] = static_cast<uint8_t>(i * 4 + (i & 3)); // 0 .. 255, every bit's own value
    for (const int base : {0, 1, 3, 4, 5, 100, 127, 128, 251, 254, 255}) {
        uint64_t want = 0;
        for (int i = 0; i < 64; ++i)
            if (levels[i] > base) want |= uint64_t{1} << i;
        EXPECT_EQ(LevelsAbove64(levels, static_cast<uint8_t>(base)), want) << "base " << base;
    }
}

// The lowering of a row's lit spans against the plain rule, with the thirty-two-pixel form where
// the processor has it and with the narrower one: every length around the span and register
// boundaries, spans marked in every pattern, steps small and large. Only marked spans change, each
// level by the saturating step, and a marked span keeps its bit exactly while it holds light.
TEST_F(BrightRows, LowerLitSpansLowersOnlyTheMarkedSpans) {
    const int lengths[] = {1, 16, 31, 32, 33, 63, 64, 65, 100, 636, 1084};
    const uint8_t steps[] = {1, 8, 200, 255};
    uint32_t seed = 5;
    for (const bool widest : {true, false}) {
        SCOPED_TRACE(UseWidestBrightRows(widest) ? "thirty-two pixels a step" : "eight pixels a step");
        for (const int n : lengths)
            for (const uint8_t step : steps)
                for (int pattern = 0; pattern < 5; ++pattern) {
                    const int spanCount = (n + kLevelSpan - 1) / kLevelSpan;
                    const uint64_t all = spanCount == 64 ? ~uint64_t{0} : (uint64_t{1} << spanCount) - 1;
                    const uint64_t marked[] = {0, all, all & 0x5555555555555555ull, 1,
                                               uint64_t{1} << (spanCount - 1)};
                    const uint64_t spans = marked[pattern];
                    std::vector<uint8_t> levels(static_cast<size_t>(n) + 1, 0xee), want;
                    for (int i = 0; i < n; ++i) {
                        seed = seed * 1103515245u + 12345u;
                        // Some spans dark, some lit only faintly, some brightly.
                        const int kind = (i / kLevelSpan) % 3;
                        levels[static_cast<size_t>(i)] =
                            kind == 0
                                ? 0
                                : static_cast<uint8_t>(kind == 1 ? (seed >> 16) % 9 : (seed >> 16) % 256);
                    }
                    want = levels;
                    uint64_t wantLeft = 0;
                    for (int i = 0; i < n; ++i) {
                        const int s = i / kLevelSpan;
                        if (!((spans >> s) & 1)) continue;
                        uint8_t& b = want[static_cast<size_t>(i)];
                        b = b > step ? static_cast<uint8_t>(b - step) : 0;
                        if (b) wantLeft |= uint64_t{1} << s;
                    }
                    const uint64_t left = LowerLitSpans(levels.data(), n, spans, step);
                    ASSERT_EQ(levels, want)
                        << "length " << n << " step " << int{step} << " pattern " << pattern;
                    ASSERT_EQ(left, wantLeft)
                        << "length " << n << " step " << int{step} << " pattern " << pattern;
                }
    }
    UseWidestBrightRows(true);
}

} // namespace
