// Angles on the screen. (ToUpperAsciiSjis lives with the other Shift-JIS helpers in engine/data/sjis.h.)
#pragma once

// The direction from (x0, y0) to (x1, y1), measured from +x toward +y (screen down), in [0, 2 pi];
// pointing right gives 2 pi.
float AngleBetween(float x0, float y0, float x1, float y1);
// 0 when dx and dy are both 0; otherwise stores the angle of (dx, dy) and returns 1.
int AngleOfVector(int dx, int dy, float* angle);
// 0 up, 2 right, 4 down, 6 left (clockwise).
int AngleToOctant(float angle);
