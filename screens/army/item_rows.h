// The item rows of the army screens (the weapons and magic weapons panels and the item list
// screens) with the owner of each item, its tooltip and the comparison with the item it would
// replace; and the small boxes other screens reuse: skill tooltip, ability tooltip, name tag.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/rect_draw.h"
#include "engine/render/surface_view.h"

// The rectangle of the last skill tooltip drawn (read by the status page's hover logic).
extern ClipRect skillTooltipRect;
// Tooltip boxes: 41 pixels high, at least 480 wide, ending at x 920 at the latest.
constexpr int kTooltipHeight = 41;
constexpr int kTooltipMinWidth = 480;

// The rows of armyList (item slots) through listView, the hovered row's tooltip and the
// comparison strip.
void DrawItemList(const SurfaceView& view);
// The help of the skill in a unit's slot.
void DrawSkillTooltip(const SurfaceView& view, int x, int y, const CChr& unit, int slot);
// The help of an item's ability.
void DrawAbilityTooltip(const SurfaceView& view, int x, int y, int itemSlot);
// A 120 x 23 tag with a text faded at its right edge.
void DrawNameTag(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text);
// Where a tooltip box of the given text width goes: x, and its width.
void TooltipBox(int x, int textWidth, int* boxX, int* boxW);
