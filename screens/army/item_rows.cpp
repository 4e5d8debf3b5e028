/*
 * Draws the rows of the army list's item views and the tooltips and name tags they use.
 * DrawItemList culls rows outside the list window, draws each item's row dimmed when the carrier
 * in use cannot carry it, and for an owned item poses and draws the owner, its tag, badge and
 * force; a row is shaded when its owner is the unit in question, or in enhance mode when it is the
 * focused item. After the rows it draws the scroll bar, then the ability tooltip of the row
 * hovered long enough and a stat comparison with the relevant unit's current item.
 * skillTooltipRect keeps where the last skill tooltip went.
 */
#include "screens/army/item_rows.h"

#include <algorithm>

#include "army/game_tables.h"
#include "army/items.h"
#include "army/unit_rules.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/ui/boxes.h"
#include "engine/ui/list_view.h"
#include "screens/army/army_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/status_rows.h"

// Written by DrawSkillTooltip on each draw; ability tooltips do not record their box.
ClipRect skillTooltipRect;

namespace {

constexpr int kSkillHelpText = 496;
constexpr int kSkillHelpLast = 578; // shared by skills 83 and above
constexpr int kFirstSharedSkillHelp = 83;
constexpr int kAbilityHelpText = 442;
constexpr int kAbilityHelpLast = 495; // shared by abilities 54 and above
constexpr int kFirstSharedAbilityHelp = 54;
constexpr int kTooltipRightEdge = 920;
constexpr uint16_t kEmptyListBorder = 0x2901;

int TextFont() {
    // Font 1 in Japanese, font 0 otherwise.
    return IsJapanese() ? 1 : 0;
}

// A tooltip's window and text at (x, y); the box's rectangle in *box when given.
void DrawTooltipBox(const SurfaceView& view, int x, int y, const char* text, ClipRect* box) {
    CPfFont& font = pfFonts[TextFont()];
    // The box width follows the text's widest line, while its height is always kTooltipHeight.
    const int widest = font.MeasureBlock(text, nullptr);
    int bx = 0, bw = 0;
    TooltipBox(x, widest, &bx, &bw);
    if (box) *box = ClipRect{bx, y, bw, kTooltipHeight};
    DrawWindowFrame(view, bx, y, bw, kTooltipHeight);
    font.DrawText(view, WholeClip(view), bx + 12, y + 3, text, 0, 18);
}

bool IsItemListScreen() {
    const ArmyScreenState& a = armyScreenState;
    return a.subView == kSubViewListScreen && (a.listKind == 4 || a.listKind == 5);
}

int SlotOfItem(const CItem* item) {
    if (!item) return 0;
    // Pointer difference within itemTable; a pointer outside slots 1 to kLastItemSlot, or null,
    // gives slot 0.
    const int slot = static_cast<int>(item - gameState.itemTable);
    return slot >= 1 && slot <= kLastItemSlot ? slot : 0;
}

} // namespace

void TooltipBox(int x, int textWidth, int* boxX, int* boxW) {
    // The text gets 12 pixels of padding on each side, and the box is never narrower than
    // kTooltipMinWidth.
    const int w = std::max(textWidth + 24, kTooltipMinWidth);
    int bx = x;
    // A wide box that would pass the right edge moves left so that it ends there.
    if (w > kTooltipMinWidth && bx + w > kTooltipRightEdge) bx = kTooltipRightEdge - 24 - textWidth;
    *boxX = bx;
    *boxW = w;
}

void DrawSkillTooltip(const SurfaceView& view, int x, int y, const CChr& unit, int slot) {
    // Slots outside 0 to 3 draw nothing.
    if (slot < 0 || slot > 3) return;
    const int skill = unit.skillId[slot];
    // An empty skill (id 0) formats with value 0; skills from 83 up all use the last help text.
    const int value = skill != 0 ? SkillValueAt(skill, unit.skillLevel[slot]) : 0;
    const int text = skill >= kFirstSharedSkillHelp ? kSkillHelpLast : kSkillHelpText + skill;
    char help[512];
    FormatText(help, langText.Get(text), {value});
    DrawTooltipBox(view, x, y, help, &skillTooltipRect);
}

void DrawAbilityTooltip(const SurfaceView& view, int x, int y, int itemSlot) {
    const CItem* item = UsedItem(itemSlot);
    // A slot with no item in use draws no tooltip.
    if (!item) return;
    const int ability = item->ability;
    // The ability table is read through its guarded look-up: a corrupt id reads row 0.
    const char* name = ability != 0 ? GetAbility(ability).name : "--";
    // Abilities from 54 up share the last help text; ability 0 shows "--" with the first help
    // text.
    const int text = ability >= kFirstSharedAbilityHelp ? kAbilityHelpLast : kAbilityHelpText + ability;
    char help[512];
    FormatText(help, "$0%s$-: %s", {name, langText.Get(text)});
    DrawTooltipBox(view, x, y, help, nullptr);
}

void DrawNameTag(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text) {
    RemapRectClipped(view, clip, x + 1, y + 1, 118, 21, shadeTables[3]);
    DrawFrameRectClipped(view, clip, x, y, 120, 23, 0x66c3);
    SurfaceView cut = clip;
    // The text is clipped to the tag's right edge or the clip's, whichever comes first, and the
    // width never goes below 0.
    cut.width = std::max(0, std::min(clip.x + clip.width, x + 119) - clip.x);
    DrawShadowText(view, cut, x + 4, y + 3, text ? text : "", -1, 0, 0, TextFont());
}

void DrawItemList(const SurfaceView& view) {
    const ListRowStates st = ComputeListRowStates();
    const SurfaceView clip = ArmyListClip();
    const SurfaceView band = ArmyBandClip();
    const ArmyScreenState& a = armyScreenState;
    const bool enhance = (a.flags & kArmyEnhanceMode) != 0;
    const int rows = ArmyListRowCount();
    if (rows == 0) {
        if (enhance) return;
        // With no rows, enhance mode draws nothing; otherwise the empty message is chosen by
        // kArmyListCheck2 first, then by panel tab 7.
        const int text = (a.flags & kArmyListCheck2) ? 30 : a.panelTab == 7 ? 25 : 24;
        DrawAutoTextBox(view, 96, 26, langText.Get(text), 0, kEmptyListBorder);
        return;
    }
    const int focusSlot = SlotOfItem(a.itemInFocus);
    for (int i = 0; i < rows; ++i) {
        const int y = kArmyListY - listView.scroll + kItemRowHeight * i;
        const int x = kArmyListX;
        // Rows lying wholly above or below the list window are skipped.
        if (y <= kArmyListY - kItemRowHeight || y >= kArmyListY + kArmyListH) continue;
        const int slot = ArmyListItem(i);
        if (slot <= 0) continue;
        const CItem* item = UsedItem(slot);
        // A slot no longer in use stops this frame's drawing of the remaining rows.
        if (!item) break; // a freed item ends the rows of this frame
        const bool highlighted = i == st.hovered && st.highlighted;
        const bool lit = highlighted || i == st.pressed || i == st.cursor;
        bool canCarry = true;
        // On the item list screen outside enhance mode the current unit decides whether the row
        // reads as carriable; elsewhere the unit being equipped does, and with neither every row
        // reads as carriable.
        if (IsItemListScreen() && !enhance && currentUnit)
            canCarry = CanEquipItem(*currentUnit, slot, nullptr);
        else if (a.unitEquipping)
            canCarry = CanEquipItem(*a.unitEquipping, slot, nullptr);
        DrawWeaponRow(view, clip, x + 10, y + 1, slot, true, canCarry, true, (item->flags & 0x20) != 0);
        if (CChr* owner = LiveUnitAt(item->owner)) {
            // The owner is posed facing one way with its attack phase cleared, and moves with
            // speed 8 only while its row is lit.
            owner->angle = 3.14159265f / 4.0f;
            owner->flags &= ~kChrAttackPhaseMask;
            owner->speed = lit ? 8.0f : 0.0f;
            kyotenImage.Draw(view, clip, x + 448, y - 48, 17);
            if (ChrMark(*owner) != 0) mainImage.Draw(view, clip, x + 519, y + 21, 83 + ChrMark(*owner));
            DrawNameTag(view, clip, x + 492, y + 2, owner->name);
            if (!ChrIsReserve(*owner))
                DrawPlayerSquadBadge(view, band, x + 508, y + 40, owner->node, ChrIsHero(*owner), 1);
            RemapRectClipped(view, clip, x + 494, y + 64, 117, 20, shadeTables[3]);
            DrawAlphaText(view, clip, x + 500, y + 70, "Force", 1);
            DrawDigitsRight(view, clip, x + 604, y + 64, ChrComputeForce(*owner, 0), kValueDigits, 11);
            // The row of the unit being equipped, or of the current unit on the item list screen,
            // is darkened through table 2.
            if (owner == a.unitEquipping || (IsItemListScreen() && owner == currentUnit))
                RemapRectClipped(view, clip, x, y, kArmyListW, 86, shadeTables[2]);
        } else if (enhance && slot == focusSlot) {
            RemapRectClipped(view, clip, x, y, kArmyListW, 86, shadeTables[2]);
        }
        kyotenImage.Draw(view, clip, x, y + 14, 6);
        DrawListRowCursor(view, x, y, kItemRowHeight, highlighted || i == st.cursor, i == st.pressed, 17);
    }
    // The scroll bar is drawn only when the rows are taller than the list window.
    if (int64_t(rows) * kItemRowHeight > kArmyListH) listView.bar.Draw(0.9f, view);

    const int row = st.popup;
    const int frames = CountHoverFrame(row);
    const int hovered = ArmyListItem(row);
    const CItem* item = UsedItem(hovered);
    if (!item) return;
    const int rowTop = kArmyListY - listView.scroll + kItemRowHeight * row;
    int ty = rowTop + 78;
    // A tooltip that would start below 469 moves above the row, further up when a unit is being
    // equipped or an item is in focus.
    if (ty > 469) ty -= (a.unitEquipping || a.itemInFocus) ? 141 : 120;
    if (frames >= kPopupDelay) DrawAbilityTooltip(view, kArmyListX + 4, ty, hovered);

    const CChr* unit = a.unitEquipping;
    if (!unit && a.itemInFocus) unit = LiveUnitAt(a.itemInFocus->owner);
    // A comparison needs a unit (the one being equipped, or the focused item's owner) with a type
    // below 10.
    if (!unit || unit->type >= 10) return;
    const int cls = GetItemKind(item->kind).itemClass;
    const bool magic = cls == kClassMagic;
    if (!magic && cls != unit->type) return;
    // The comparison is against the focused item, or else the unit's current magic weapon or
    // weapon, and is drawn no higher than 80.
    const int current = focusSlot ? focusSlot : (magic ? unit->magicWeapon : unit->weapon);
    DrawItemStatCompare(view, WholeClip(view), kArmyListX + 4, std::max(rowTop - 21, 80), current, hovered);
}
