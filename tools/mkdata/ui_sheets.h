// Placeholder sheets of the UI toolkit: the message-box sprites (highlight tile, box corners, band
// ornament, window tile and side, the extra buttons of the choice list) and the help pages'
// inline icons, each frame sized as the drawing code expects it.
#pragma once
#include "tools/mkdata/image_encode.h"

// Frame numbers and sizes of the message-box sheet.
namespace mesbox {
constexpr int kFrameCount = 16;
constexpr int kExtraButtonW = 230, kExtraButtonH = 50; // frames 4 and 5
constexpr int kTileW = 32, kTileH = 16;                // frame 6
constexpr int kCornerW = 16, kCornerH = 15;            // frames 7-10
constexpr int kOrnamentW = 73, kOrnamentH = 10;        // frame 11
constexpr int kWindowTileW = 32, kWindowTileH = 32;    // frame 14
constexpr int kWindowSideW = 6, kWindowSideH = 32;     // frame 15
} // namespace mesbox

V12Sheet MesBoxSheet();
// Help-page icons: count frames of 20 by 20, numbered.
std::vector<VhaFrame> HelpIconSheet(int count);
