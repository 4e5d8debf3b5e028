// The status page of one soldier or hero (sub-view 3 of the base phase): portrait, name, mark,
// force, ranking place, experience, HP, SP, weight, stats, skills, weapons, squad, formation and
// spirit, with fifteen buttons that open the choices, step to the previous or next soldier of
// the list, and leave.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"

constexpr int kStatusButtonCount = 15;
// Buttons of the page.
enum : int {
    kStatusPortrait = 0,
    kStatusSquad = 1,
    kStatusFormation = 2,
    kStatusSpirit = 3,
    kStatusKills = 4,
    kStatusBack = 5,
    kStatusName = 6,
    kStatusForce = 7,
    kStatusSkill0 = 8,
    kStatusWeapon = 11,
    kStatusMagicWeapon = 12,
    kStatusPrevious = 13,
    kStatusNext = 14,
};

// The page's buttons (and the end entry), driven through activeButtons, and each button's
// highlight style (1..6).
extern ButtonEntry statusPageButtons[kStatusButtonCount + 1];
extern const int16_t statusButtonStyles[kStatusButtonCount];

// The page's modal loop for a unit at a row of armyList. 0, or -1 when the window is closing.
int RunSoldierStatus(CChr* unit, int row, bool readOnly);
// All fifteen buttons normal (13 and 14 disabled when stepping is not allowed); activeButtons
// drives them with nothing hovered and the keyboard on the back button (none in pointer mode).
void SetUpStatusPageButtons();
// Sets up the buttons and fades the page in; 0 / -1.
int ShowSoldierStatusPage();
// Acts on the button in sceneCommand: 0 stay, 1 close the page, -1 the window is closing.
int RunStatusPageButton(CChr* unit);
// The whole page into workSurface (nothing without pixels or without currentUnit).
void DrawSoldierStatusPage();
// Restores the page (restore) and draws the highlights (withHover) and the tooltips.
void DrawStatusPageHover(const SurfaceView& view, bool restore, bool withHover);
void DrawStatusButtonHighlight(const SurfaceView& view, int button);
// The kill record window until a click; 0 / -1.
int ShowKillRecord(const CChr& unit);
// The button the keys choose this frame (-1 none): Enter takes the keyboard's button, with the
// warning sound when it is disabled; otherwise the arrows move the keyboard, and while canStep
// a wheel turn or a repeated Up on 13 or Down on 14 steps at once. byKey tells a choice made.
int DecideStatusPageKeys(CButtonSet& set, bool canStep, bool* byKey);
// Whether stepping to other soldiers is allowed: two rows or more and not read-only.
bool StatusPageCanStep();
// The row stepped to from row (direction -1 previous, +1 next) over armyList: wrapping at the
// ends, and a row without a unit jumps to the last row (previous) or to row 1 (next).
int StatusStepRow(int row, int direction);
