// Screen angles and Shift-JIS upper-casing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/geometry.h"
#include "engine/data/sjis.h"

namespace {

constexpr float kPi = 3.14159265f;

TEST(Angles, MeasuredFromRightTowardScreenDown) {
    struct Case {
        float dx, dy, angle;
        int octant;
    } cases[] = {
        {1, 0, 2 * kPi, 2}, {0, 1, kPi / 2, 4},       {-1, 0, kPi, 6},         {0, -1, 3 * kPi / 2, 0},
        {1, 1, kPi / 4, 3}, {-1, -1, 5 * kPi / 4, 7}, {1, -1, 7 * kPi / 4, 1}, {-1, 1, 3 * kPi / 4, 5},
    };
    for (const Case& c : cases) {
        const float a = AngleBetween(10.0f, 20.0f, 10.0f + c.dx * 3, 20.0f + c.dy * 3);
        EXPECT_NEAR(a, c.angle, 1e-5) << c.dx << "," << c.dy;
        EXPECT_GE(a, 0.0f);
        EXPECT_LE(a, 2 * kPi + 1e-6f);
        EXPECT_EQ(AngleToOctant(a), c.octant) << c.dx << "," << c.dy;
        float out = -1;
        EXPECT_EQ(AngleOfVector(static_cast<int>(c.dx), static_cast<int>(c.dy), &out), 1);
        EXPECT_FLOAT_EQ(out, a);
    }
    float untouched = 42;
    EXPECT_EQ(AngleOfVector(0, 0, &untouched), 0);
    EXPECT_EQ(untouched, 42);
    // Pointing right is 2 pi, not 0.
    EXPECT_GT(AngleBetween(0, 0, 5, 0), 6.28f);
    // Octant boundaries: just either side of 22.5 degrees past straight up.
    EXPECT_EQ(AngleToOctant(3 * kPi / 2 + kPi / 8 - 0.01f), 0);
    EXPECT_EQ(AngleToOctant(3 * kPi / 2 + kPi / 8 + 0.01f), 1);
    // Angles far below zero still name an octant in 0..7.
    for (float a : {-2.0f, -3.5f, -6.0f, -100.0f}) {
        const int o = AngleToOctant(a);
        EXPECT_GE(o, 0) << a;
        EXPECT_LT(o, 8) << a;
    }
    EXPECT_EQ(AngleToOctant(-3.0f), 7);
}

TEST(ToUpperAsciiSjis, UpperCasesSingleBytesOnly) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"abc xyz", "ABC XYZ"},
        {"Mixed Case 123 !?", "MIXED CASE 123 !?"},
        {"\x82"
         "a"
         "b",
         "\x82"
         "a"
         "B"}, // 'a' is the trail byte of a two-byte character
        {"\xb1"
         "a",
         "\xb1"
         "A"}, // half-width kana is a single byte
        {"\x88\x9f"
         "q\t\r\n",
         "\x88\x9f"
         "Q\t\r\n"},
        {"z\x81", "Z\x81"}, // a lead byte right before the end
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        ToUpperAsciiSjis(s.data());
        EXPECT_EQ(s, c.want) << c.in;
    }
    // The walk ends at the zero even when it follows a lead byte: bytes after it stay.
    char buf[] = {'a', '\x81', '\0', 'b', '\0'};
    ToUpperAsciiSjis(buf);
    EXPECT_EQ(buf[0], 'A');
    EXPECT_EQ(buf[3], 'b');
    ToUpperAsciiSjis(nullptr);
}

} // namespace
