/*
 * Turns screen vectors into angles measured from pointing right toward screen down, and angles
 * into octants.
 */
#include "engine/render/geometry.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

float AngleBetween(float x0, float y0, float x1, float y1) {
    // The 3 pi/2 shift makes right give 2 pi, which the strict test below keeps; down gives 5
    // pi/2, folded to pi/2.
    double a = std::atan2(static_cast<double>(x1 - x0), static_cast<double>(y0 - y1)) + 3.0 * kPi / 2.0;
    while (a < 0.0)
        a += 2.0 * kPi;
    while (a > 2.0 * kPi)
        a -= 2.0 * kPi;
    return static_cast<float>(a);
}

int AngleOfVector(int dx, int dy, float* angle) {
    if (dx == 0 && dy == 0) return 0;
    const float a = AngleBetween(0.0f, 0.0f, static_cast<float>(dx), static_cast<float>(dy));
    if (angle != nullptr) *angle = a;
    return 1;
}

int AngleToOctant(float angle) {
    // Up, at 3 pi/2, gives 8.5 here and so octant 0.
    const double v = (static_cast<double>(angle) + kPi / 2.0 + kPi / 8.0) / (kPi / 4.0);
    if (!std::isfinite(v)) return 0;
    // Angles below the first sector would give a negative remainder; keep every result a
    // usable octant 0..7.
    return static_cast<int>(((static_cast<long long>(v) % 8) + 8) % 8);
}
