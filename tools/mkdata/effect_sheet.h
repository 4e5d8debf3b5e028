// The placeholder sheet of the battle field's effects: frames of 128 by 128 with a transparent
// ground and a small burst at the centre, so additive and blended effects light only their
// middle; the shot frames carry an arrow pointing the way their direction number says.
#pragma once
#include "tools/mkdata/image_encode.h"

namespace effectart {
constexpr int kFrameSize = 128;
// The highest frame the field draws is the warp-in (614) at the last of its 12 ticks.
constexpr int kFrameCount = 627;
// Shots: 36 directions for each side, from frame 24.
constexpr int kFirstShotFrame = 24;
constexpr int kShotFrames = 72;
} // namespace effectart

V12Sheet EffectSheet(int count);
