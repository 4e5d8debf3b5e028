// Small drawing pieces the army screens share: the list rectangle and its band, digits drawn
// from frames of the number font, the experience gauges and the unit records by index.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/surface_view.h"

// The list rectangle of the army screens and the band decorations left of it are clipped to.
constexpr int kArmyListX = 266;
constexpr int kArmyListY = 103;
constexpr int kArmyListW = 612;
constexpr int kArmyListH = 398;
constexpr int kSoldierRowHeight = 74;
constexpr int kItemRowHeight = 88;

// Clip views (no pixels) of the list rectangle and of the full-width band.
SurfaceView ArmyListClip();
SurfaceView ArmyBandClip();
// The clip of the whole view.
SurfaceView WholeClip(const SurfaceView& view);

// A run of number-font frames: zero is the frame of the digit 0 (digits follow in order), then
// the "+" and "-" frames.
struct DigitFrames {
    int zero;
    int plus;
    int minus;
};
inline constexpr DigitFrames kLargeDigits{144, 154, 155}; // force counts
inline constexpr DigitFrames kSmallDigits{0, 10, 11};     // HP, SP
inline constexpr DigitFrames kCountDigits{180, 190, 191}; // kill and reserve counts
inline constexpr DigitFrames kValueDigits{120, 130, 131}; // item and skill values
inline constexpr DigitFrames kCostDigits{204, 214, 215};  // SP costs and weights
inline constexpr DigitFrames kRedDigits{132, 142, 143};   // a weight too heavy

// Digits of value, step pixels apart, the last digit starting at xEnd - step; returns the x of
// the first character. Negative values get the "-" frame in front.
int DrawDigitsRight(const SurfaceView& view, const SurfaceView& clip, int xEnd, int y, int value,
                    const DigitFrames& frames, int step);
// The same centred on x.
void DrawDigitsCentred(const SurfaceView& view, const SurfaceView& clip, int x, int y, int value,
                       const DigitFrames& frames, int step);
// Width of the digits of value, step pixels apart.
int DigitsWidth(int value, int step);

// The card's 3 x 17 experience gauge filled from the bottom: a full gauge is blended toward
// (248, 48, 16) at 0.75, otherwise the part above value of max is covered in 0x822. A maximum
// below 1 shows an empty gauge.
void DrawExpGauge(const SurfaceView& view, const SurfaceView& clip, int x, int y, int value, int max,
                  bool full);

// The item at an itemTable slot 1..1000 in use, or null.
CItem* UsedItem(int slot);
// The 16-frame blink phase (0..7..0) and the 64-frame one (0..31..0).
int BlinkPhase16();
int BlinkPhase64();

// The rows of listView the pointer and the keyboard point at this frame.
struct ListRowStates {
    int hovered = -1;         // the row under the pointer inside the list rectangle
    bool highlighted = false; // the hovered row counts as highlighted (no drag under way)
    int pressed = -1;         // the hovered row unless the bar or the list is dragged or coasting
    int cursor = -1;          // the keyboard cursor row
    int popup = -1;           // the pointer's row in pointer mode, else the cursor row
};
ListRowStates ComputeListRowStates();
// The number of rows armyList holds (its first owner word keeps the last row's index).
int ArmyListRowCount();
// The item of a row of armyList, or 0 past its end.
int ArmyListItem(int row);

// Latin text in an alphabet font with its digits in number style 5 three pixels up (skill
// names with their level, ability texts); returns the end x.
int DrawLabelText(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text, int font);
