// The staff roll of the endings: the lines of "DATA3\staff.txt" rising through a window in the
// middle of the screen, with the music's captions on request, until the player dismisses the end.
#pragma once
#include <cstdint>

#include "engine/data/text_lines.h"
#include "engine/render/surface_view.h"

constexpr int kStaffRollMaxLines = 1000;
constexpr int kStaffCaptionCount = 11;
// The caption times in sample frames of the playing music, then an end entry (all bits set).
extern const uint32_t staffCaptionTimes[kStaffCaptionCount + 1];
// The caption title lines (display data in the letter code of the title font).
extern const char* const staffCaptionTitles[kStaffCaptionCount];

struct StaffRollState {
    const CTextLines* lines = nullptr;
    int32_t scroll = 74;
    int32_t endLine = kStaffRollMaxLines; // the '#' line, or the line limit
    bool captions = false;
};

// Where the roll stops: the index of the first line starting with '#' (at most 1000).
int StaffRollEndLine(const CTextLines& lines);
// The caption shown at play position p: 0..10 that caption, -1 the band only, -2 nothing.
constexpr int kCaptionBandOnly = -1;
constexpr int kCaptionNone = -2;
int StaffRollCaptionAt(int64_t position);
// Draws the roll's picture for its scroll into view (960 by 540): the lines inside the window,
// the black borders with their faded edges and the caption. Returns the y of the end line.
int DrawStaffRollPicture(const SurfaceView& view, const StaffRollState& roll, int64_t playPosition);

// One frame of the roll shown by RunStaffRoll: 0 go on, 1 done, -1 window closing.
int DrawStaffRollFrame(int frame);
// The same on a given roll.
int DrawStaffRollFrame(StaffRollState& roll, int frame);
// The whole roll, with the music's captions when withCaptions is 1. 0 / -1.
int RunStaffRoll(int withCaptions);
