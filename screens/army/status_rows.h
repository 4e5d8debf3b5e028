// The rows and small pieces of the soldier status page that other screens draw too: the skill
// row, the weapon row, the glow frame around a chosen box, the kill ranking with its place
// text, and the growth percentage.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/rect_draw.h"
#include "engine/render/surface_view.h"

// The unit the status page shows, and its row in armyList (the position for stepping).
extern CChr* currentUnit;
extern int32_t statusRow;

// The size of a skill row's box (mainImage frame 33) and a weapon row's (frame 34).
constexpr int kSkillRowWidth = 501;
constexpr int kSkillRowHeight = 32;
// Grade stars shown at most; larger grades (255 marks special kinds) show this many.
constexpr int kMaxShownGrade = 6;

// A unit's skill slot: name with level, SP cost, value and progress toward the next level.
void DrawSkillRow(const SurfaceView& view, const SurfaceView& clip, const CChr& unit, int slot, int x, int y,
                  bool framed);
// An item's row: class icon, name, grade stars, weight (red when it cannot be carried),
// experience and stats. Slot 0 shows "None".
void DrawWeaponRow(const SurfaceView& view, const SurfaceView& clip, int x, int y, int itemSlot, bool framed,
                   bool canCarry, bool showNew, bool locked);
// The pulsing highlight and glowing outline of a chosen box.
void DrawGlowFrame(const SurfaceView& view, const ClipRect& rect);
// The unit's 1-based place among the army's soldiers by monster kills (which 0) or arena kills
// (which 1); 0 when it is not ranked. Borrows battleOrder.
int RankUnitByKills(const CChr& unit, int which);
// "[ n st ]"-style place text right-aligned at x 668.
void DrawKillPlace(const SurfaceView& view, int y, int place);
// The place suffix "st", "nd", "rd" or "th".
const char* KillPlaceSuffix(int place);
// How far the unit has grown: level and skill levels against their caps, in percent (1 for any
// growth that rounds to 0); 0 for no unit.
int ChrGrowthPercent(const CChr* unit);
