// The soldier rows of the army screens (the soldiers panel, the list screens, the squad editor
// and the squad members window) with the hover popup, and the small elements other screens reuse:
// the soldier card, the HP and SP gauges, the item comparison strip, the ability box, the row
// cursor, the item class icon and the platoon badges.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/surface_view.h"

// The popup's hover timer: the row last hovered and the frames it has been hovered (the first
// frame on a row counts 1; the popup shows from frame kPopupDelay on).
struct SoldierHoverTimer {
    int32_t row = -1;
    uint16_t frames = 0;
};
// The volunteer's skill preview: the unit last previewed and its frames (up to 10), counted
// only while its popup shows.
struct SkillPreviewTimer {
    int32_t unit = -1;
    int32_t frames = 0;
};
constexpr int kPopupDelay = 10;
constexpr int kPreviewDelay = 10;
extern SoldierHoverTimer soldierHover;
extern SkillPreviewTimer skillPreview;
// Forgets both timers (nothing counts as hovered).
void ResetSoldierPopupHover();
// Counts one frame on the row; returns the frames it has been hovered.
int CountHoverFrame(int row);

// The rows of armyList (unit indices) through listView; unless noCursor also the cursors, the
// scroll bar and the popup. icon >= 0 adds mainImage frame 78 + icon to every row. xOffset
// shifts the rows, their clip and their cards' cuts together, so a shifted row shows whole.
void DrawSoldierList(const SurfaceView& view, bool noCursor, int xOffset, int icon);
// The hover popup of a row (counts the hover timer).
void DrawSoldierPopup(int row, const SurfaceView& view, int rowCount);
void DrawSoldierCard(const SurfaceView& view, int x, int y, CChr& unit);
void DrawHpSpGauges(const SurfaceView& view, const SurfaceView& clip, int x, int y, const CChr& unit);
// other minus current for the five stats of two item slots (0 counts as all zero).
void DrawItemStatCompare(const SurfaceView& view, const SurfaceView& clip, int x, int y, int current,
                         int other);
void DrawAbilityBox(const SurfaceView& view, const SurfaceView& clip, int x, int y, int itemSlot);
void DrawListRowCursor(const SurfaceView& view, int x, int y, int height, bool selected, bool hovered,
                       int dy);
void DrawItemClassIcon(const SurfaceView& view, const SurfaceView& clip, int x, int y, int itemSlot);
void DrawPlatoonBadge(const SurfaceView& view, const SurfaceView& clip, int x, int y, int number, int kind);
// The badge of a unit's node: numbered by its slot under the player's squad parent (0 when
// unnumbered); any other node draws nothing. kind 2 draws the plain plate.
void DrawPlayerSquadBadge(const SurfaceView& view, const SurfaceView& clip, int x, int y, int squad,
                          bool unnumbered, int kind);
// The squad editor picks a squad: sub-view 4 with no unit to move pending.
bool IsSquadPickMode();
// The magic weapon tier 0..2 of an item kind (icons mainImage 68..70).
int MagicWeaponTier(int kind);
// Whether the base phase shows the item-list layout of the row cursor.
bool IsItemListLayout();
