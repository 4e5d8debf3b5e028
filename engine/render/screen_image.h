// The game's 960 by 540 screen image and the views over it.
#pragma once
#include <cstdint>

#include "engine/render/surface_view.h"

constexpr int kScreenWidth = 960;
constexpr int kScreenHeight = 540;
constexpr int kScreenPitch = kScreenWidth * 2;

// Everything is drawn into this image; the platform layer presents it.
extern uint16_t screenPixels[kScreenWidth * kScreenHeight];
// The whole screen: {screenPixels, 0, 0, 960, 540, 1920}.
extern const SurfaceView screenView;
// The battle field's clip rectangle {194, 99, 572, 392}; a clip only (its width is not the stride).
extern const SurfaceView fieldView;

// Every byte of the view's image := 0 (pitch times height bytes); the screen image by default.
void ClearScreen(const SurfaceView& view = screenView);
