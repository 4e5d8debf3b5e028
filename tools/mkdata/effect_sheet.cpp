/*
 * Builds the placeholder effect sheet frame by frame. EffectSheet makes count canvases of
 * kFrameSize square on a -1 ground and moves each one's pixels into a V12 sheet that has one
 * standard palette. Frames from kFirstShotFrame through the next kShotFrames get an arrow from
 * DrawShot; every other frame gets a numbered burst from DrawBurst.
 */
#include "tools/mkdata/effect_sheet.h"

#include <cmath>
#include <string>

#include "tools/mkdata/placeholder_art.h"

namespace {

// The arrow of shot frame f: direction d of 36, 0 pointing up, then clockwise by 10 degrees.
void DrawShot(art::Canvas8& c, int f) {
    // Both shot halves map onto 0..35: frames 24..59 and 60..95 repeat the directions, so frame 33
    // and frame 69 both give d 9.
    const int d = (f - effectart::kFirstShotFrame) % 36;
    // d 0 gives -pi/2, so the tip lands at cy - 12, straight up with y growing downward; d 9 gives
    // 0 and points right.
    const double a = d * 3.14159265358979 / 18.0 - 3.14159265358979 / 2.0;
    const int cx = c.width / 2, cy = c.height / 2;
    const int ex = cx + static_cast<int>(std::lround(std::cos(a) * 12.0));
    const int ey = cy + static_cast<int>(std::lround(std::sin(a) * 12.0));
    const int bx = cx - static_cast<int>(std::lround(std::cos(a) * 12.0));
    const int by = cy - static_cast<int>(std::lround(std::sin(a) * 12.0));
    // The first 36 shot frames are white and the second 36 use the fourth hue, so the two sides
    // differ.
    const int hue = f - effectart::kFirstShotFrame < 36 ? art::kWhite : art::kFirstHue + 3;
    c.Line(bx, by, ex, ey, static_cast<int16_t>(hue));
    c.Fill(ex - 1, ey - 1, 3, 3, static_cast<int16_t>(art::kFirstHue));
}

// A round burst whose size steps with the frame, in a hue per group of twelve frames.
void DrawBurst(art::Canvas8& c, int f) {
    const int cx = c.width / 2, cy = c.height / 2;
    // The radius runs 8..30 in steps of 2 across each group of twelve, which stays inside the
    // 128-pixel frame.
    const int r = 8 + (f % 12) * 2;
    const int16_t hue = static_cast<int16_t>(art::kFirstHue + (f / 12) % art::kHueCount);
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= r * r)
                c.Put(cx + x, cy + y, (x * x + y * y) * 4 < r * r ? art::kWhite : hue);
    const std::string label = std::to_string(f);
    c.Text(cx - art::TextWidth(label) / 2, cy - 3, label, art::kBlack);
}

} // namespace

V12Sheet EffectSheet(int count) {
    V12Sheet sheet;
    sheet.palettes.push_back(art::StandardPalette());
    for (int f = 0; f < count; ++f) {
        art::Canvas8 c(effectart::kFrameSize, effectart::kFrameSize, -1);
        if (f >= effectart::kFirstShotFrame && f < effectart::kFirstShotFrame + effectart::kShotFrames)
            DrawShot(c, f);
        else
            DrawBurst(c, f);
        sheet.frames.push_back(V12Frame{c.width, c.height, 0, std::move(c.pixels)});
    }
    return sheet;
}
