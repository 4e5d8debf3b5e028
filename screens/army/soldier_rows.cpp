/*
 * Draws the rows of the army list: a unit on its pedestal, its squad badge and mark, and a card
 * with name, force, experience, HP and SP, three skill slots, weapon and magic weapon, plus the
 * row cursor and a hover popup. DrawSoldierList walks the rows by listView's scroll and calls
 * DrawSoldierCard and DrawListRowCursor for each row it shows, then DrawSoldierPopup for the
 * hovered row. The popup relies on two timers kept for the session: soldierHover counts frames on
 * one row, and skillPreview counts frames on one volunteer. Clips taken from ArmyListClip and
 * ArmyBandClip cut texts at fixed x positions, and those cuts move with a row shifted by xOffset.
 */
#include "screens/army/soldier_rows.h"

#include <algorithm>

#include "army/field/field_hud.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/session_state.h"
#include "army/skills.h"
#include "army/unit_rules.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/render/alpha_font.h"
#include "engine/render/gauges.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/ui/list_view.h"
#include "screens/army/army_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/item_rows.h"
#include "screens/army/squad_edit.h"
#include "screens/army/status_rows.h"

// The row under the pointer and how many frames it has stayed there.
SoldierHoverTimer soldierHover;
// The volunteer whose first skill is being previewed and its frame count.
SkillPreviewTimer skillPreview;

namespace {

// The loss colour of the card's HP and SP gauges.
constexpr uint16_t kCardLossColour = 0x822;

void ClearHoverTimers() {
    soldierHover = SoldierHoverTimer{};
    skillPreview = SkillPreviewTimer{};
}

// The timers belong to the session: a new game or a load clears them.
[[maybe_unused]] const bool registered = (RegisterSessionReset(ClearHoverTimers), true);

// A band of 28 one-pixel lines across the view, clipped to the list: line k at y0 + dir * k
// blended toward (64, 144, 104) at (28 - k) / 28.
void DrawPopupBand(const SurfaceView& view, int y0, int dir) {
    const SurfaceView clip = ArmyListClip();
    for (int k = 0; k < 28; ++k)
        BlendRectClipped(view, clip, 0, y0 + dir * k, view.width, 1, 64, 144, 104, float(28 - k) / 28.0f);
}

// A clip of the band cut at the right edge x.
SurfaceView BandClipTo(int right) {
    SurfaceView c = ArmyBandClip();
    // A cut left of the clip's start gives width 0, never a negative width.
    c.width = std::max(0, right - c.x);
    return c;
}

// Where a card in the list's own place (x 266) cuts its name, its weapon's name and its magic
// weapon's name. A card shifted with its row (the members window) moves its cuts with it.
constexpr int kCardNameCut = 570;
constexpr int kCardWeaponCut = 613;
constexpr int kCardMagicCut = 820;
SurfaceView CardCut(int cardX, int cut) {
    // A card 60 pixels left of kArmyListX cuts its name at 510 instead of 570.
    return BandClipTo(cut + cardX - kArmyListX);
}

bool ItemAtCap(const CItem* item) {
    // A missing item is never at its cap.
    return item && item->upgrade >= GetItemKind(item->kind).maxAbilityLevel;
}

} // namespace

void ResetSoldierPopupHover() {
    soldierHover.row = -1;
    soldierHover.frames = 0;
}

int CountHoverFrame(int row) {
    if (row == soldierHover.row) {
        // The count stops at 0xFFFF, so a long hover never wraps back under the popup delay.
        if (soldierHover.frames < 0xFFFF) ++soldierHover.frames;
    } else {
        // The frame that moves onto a row is its first hovered frame, so the popup comes on the
        // 10th frame on a row, not the 11th.
        soldierHover.row = row;
        soldierHover.frames = 1;
    }
    return soldierHover.frames;
}

// Returns 0..2, added to icon 68. Grade 5 and up is always 2. Otherwise randomWeight decides: -1
// gives 1, -2 and below give 2, 0..4 give 0, 5..9 give 1 (weight 7 gives 1), and 10 and up give 2,
// except for the Velis ability, which gives 1.
int MagicWeaponTier(int kind) {
    const ItemKindRow& k = GetItemKind(kind);
    if (k.grade >= 5) return 2;
    const int w = k.randomWeight;
    if (w == -1) return 1;
    if (w <= -2) return 2;
    if (w < 5) return 0;
    if (w < 10) return 1;
    return k.ability == kAbilityVelis ? 1 : 2;
}

bool IsItemListLayout() {
    const ArmyScreenState& a = armyScreenState;
    // Scene mode 1 with an item list open (kinds 4 or 5), or with no item in focus and panel tab 6
    // or above.
    return gameState.sceneMode == 1 &&
           (a.listKind == 4 || a.listKind == 5 || (!a.itemInFocus && a.panelTab >= 6));
}

bool IsSquadPickMode() {
    // The squad editor with a squad open and no unit being moved.
    return armyScreenState.subView == kSubViewSquadEditor && editSquad &&
           armyScreenState.unitToMove == nullptr;
}

void DrawListRowCursor(const SurfaceView& view, int x, int y, int height, bool selected, bool hovered,
                       int dy) {
    const SurfaceView clip = ArmyListClip();
    // The hand rests 6 pixels left of the row and blinks 8 pixels left, plus half the blink phase,
    // when the row is selected or hovered.
    int handX = x - 6;
    if (selected) {
        kyotenImage.DrawAdd(view, clip, x, y, IsItemListLayout() ? 9 : 8);
        handX = x - 8 + BlinkPhase16() / 2;
    }
    if (hovered) {
        DrawFrameRectClipped(view, clip, x, y, kArmyListWidth - 1, height - 3, 0x6f87);
        DrawFrameRectClipped(view, clip, x + 1, y + 1, kArmyListWidth - 3, height - 5, 0x5725);
        handX = x - 8 + BlinkPhase16() / 2;
    }
    // The hand uses the band clip, so it can stand left of the list clip.
    kyotenImage.Draw(view, ArmyBandClip(), handX, y + dy, 18);
}

void DrawItemClassIcon(const SurfaceView& view, const SurfaceView& clip, int x, int y, int itemSlot) {
    const CItem* item = UsedItem(itemSlot);
    if (!item) return;
    const ItemKindRow& k = GetItemKind(item->kind);
    // Magic items show their tier icon, 68..70; other items show 62 plus their class.
    if (k.itemClass == kClassMagic)
        mainImage.Draw(view, clip, x, y, 68 + MagicWeaponTier(item->kind));
    else
        mainImage.Draw(view, clip, x, y, 62 + k.itemClass);
}

void DrawPlatoonBadge(const SurfaceView& view, const SurfaceView& clip, int x, int y, int number, int kind) {
    mainImage.Draw(view, clip, x - 38, y - 30, 37 + kind);
    // Number 0 means unnumbered; kind 2 never shows a number.
    if (number >= 1 && kind != 2) mainImage.Draw(view, clip, x - 12, y - 11, 39 + number);
}

void DrawPlayerSquadBadge(const SurfaceView& view, const SurfaceView& clip, int x, int y, int squad,
                          bool unnumbered, int kind) {
    // Kind 2 draws only its fixed badge and needs no squad.
    if (kind == 2) {
        mainImage.Draw(view, clip, x - 38, y - 30, 39);
        return;
    }
    const CPlaNode* node = LiveNodeAt(squad);
    const int parent = GetPlayerSquadParent();
    // Only a live, non-root node directly under the player's squad parent gets a badge.
    if (!node || node->index == 0 || parent == 0 || node->parent != parent) return;
    // Heroes come in unnumbered; other units show their slot in the squad plus one.
    DrawPlatoonBadge(view, clip, x, y, unnumbered ? 0 : NodeSlot(*node) + 1, kind);
}

void DrawHpSpGauges(const SurfaceView& view, const SurfaceView& clip, int x, int y, const CChr& unit) {
    // HP below 0 (a unit fallen on the field) shows 0 and an empty gauge.
    const int hp = std::max<int>(unit.hp, 0), sp = std::max<int>(unit.sp, 0);
    DrawDigitsRight(view, clip, x, y, hp, kSmallDigits, 9);
    // Each gauge lies under its digits: the HP gauge is 43 pixels left of the HP number's x, and
    // the SP gauge 43 pixels left of the SP number's x.
    DrawGaugeLoss(view, clip, GaugeRect{x - 43, y + 15, 48, 3}, hp, unit.maxHp, kCardLossColour);
    DrawDigitsRight(view, clip, x + 80, y, sp, kSmallDigits, 9);
    DrawGaugeLoss(view, clip, GaugeRect{x + 37, y + 15, 48, 3}, sp, unit.maxSp, kCardLossColour);
}

void DrawItemStatCompare(const SurfaceView& view, const SurfaceView& clip, int x, int y, int current,
                         int other) {
    DrawFrameRectClipped(view, clip, x - 1, y - 1, 340, 21, 0x444);
    DrawFrameRectClipped(view, clip, x - 2, y - 2, 344, 25, 0x7f22);
    RemapRectClipped(view, clip, x + 1, y + 1, 338, 19, shadeTables[0]);
    DrawFrameRectClipped(view, clip, x + 1, y + 1, 338, 19, 0x444);
    DrawFrameRectClipped(view, clip, x, y, 338, 19, 0x1150);
    mainImage.Draw(view, clip, x, y, 27);
    // A missing item counts as all zero, so the deltas show the other item's whole stats.
    const CItem* a = UsedItem(current);
    const CItem* b = UsedItem(other);
    const auto stats = [](const CItem* it, int i) -> int {
        if (!it) return 0;
        const int16_t v[5] = {it->atk, it->def, it->hit, it->eva, it->fourth};
        return v[i];
    };
    static constexpr int kX[5] = {24, 92, 159, 226, 293};
    for (int i = 0; i < 5; ++i) {
        // Other minus current. Attack 12 against 15 gives +3 in style 3; a zero delta is drawn 3
        // pixels lower in style 7.
        const int d = stats(b, i) - stats(a, i);
        const int style = d > 0 ? 3 : d < 0 ? 9 : 7;
        DrawNumber(view, clip, x + kX[i], y + 4 + (d == 0 ? 3 : 0), d, style, 0, true);
    }
}

void DrawAbilityBox(const SurfaceView& view, const SurfaceView& clip, int x, int y, int itemSlot) {
    RemapRectClipped(view, clip, x + 1, y + 1, 229, 20, shadeTables[0]);
    DrawFrameRectClipped(view, clip, x, y, 231, 22, 0x1447);
    DrawFrameRectClipped(view, clip, x + 1, y + 1, 229, 20, 0x309a);
    char text[96];
    FormatItemAbilityBySlot(text, sizeof text, itemSlot);
    DrawLabelText(view, clip, x + 6, y + 6, text, 1);
}

void DrawSoldierCard(const SurfaceView& view, int x, int y, CChr& unit) {
    const SurfaceView band = ArmyBandClip();
    // X, Y is the card's text origin inside the row.
    const int X = x + 92, Y = y + 6;
    const int font = IsJapanese() ? 1 : 0;
    pfFonts[font].DrawText(view, CardCut(x, kCardNameCut), X, Y, unit.name);
    DrawDigitsRight(view, band, X + 350, Y - 3, unit.cachedForce, kLargeDigits, 12);
    DrawExpGauge(view, band, X + 278, Y - 2, unit.exp, 10000, unit.level >= GetLevelCap());
    DrawHpSpGauges(view, band, X + 430, Y - 2, unit);
    const int open = ChrOpenSlots(unit);
    // Three skill slots, 175 pixels apart.
    for (int slot = 0; slot < 3; ++slot) {
        const int sx = X - 2 + 175 * slot;
        const int skill = unit.skillId[slot];
        if (skill != 0) {
            // The gauge shows use toward the next level and reads as full once the level reaches
            // the slot's cap.
            const bool atCap = unit.skillLevel[slot] >= unit.skillCap[slot];
            DrawExpGauge(view, band, sx, Y + 21, unit.skillUse[slot], SkillUseThreshold(unit, slot), atCap);
            char name[48];
            FormatSkillName(name, sizeof name, skill, unit.skillLevel[slot]);
            DrawLabelText(view, band, sx + 7, Y + 25, name, 8);
        } else {
            DrawExpGauge(view, band, sx, Y + 21, 0, 1, false);
            // Slots at or past ChrOpenSlots are locked and drawn shaded.
            const bool closed = slot >= open;
            kyotenImage.Draw(view, band, sx + 60, Y + 17, closed ? 11 : 10);
            kyotenImage.Draw(view, band, sx + 3, Y + 20, 12 + slot);
            if (closed) RemapRectClipped(view, band, sx, Y + 19, 169, 19, shadeTables[3]);
        }
    }
    // Weapon.
    mainImage.Draw(view, band, X - 3, Y + 42, 62 + unit.type);
    char name[96];
    if (UsedItem(unit.weapon))
        FormatItemName(name, sizeof name, unit.weapon, 200);
    else
        std::snprintf(name, sizeof name, "--");
    pfFonts[font].DrawText(view, CardCut(x, kCardWeaponCut), X + 24, Y + 44, name);
    const CItem* weapon = UsedItem(unit.weapon);
    DrawExpGauge(view, band, X + 18, Y + 43, weapon ? weapon->exp : 0, 10000, ItemAtCap(weapon));
    // Magic weapon.
    const CItem* magic = UsedItem(unit.magicWeapon);
    DrawExpGauge(view, band, X + 280, Y + 43, magic ? magic->exp : 0, 10000, ItemAtCap(magic));
    if (magic) {
        FormatItemName(name, sizeof name, unit.magicWeapon, magic->upgrade ? 154 : 174);
        pfFonts[font].DrawText(view, CardCut(x, kCardMagicCut), X + 286, Y + 44, name);
        mainImage.Draw(view, band, X + 259, Y + 42, 68 + MagicWeaponTier(magic->kind));
    }
    // An item in focus this unit cannot carry.
    if (const CItem* focus = armyScreenState.itemInFocus) {
        // The focused item's slot is its offset in itemTable; only slots 1..kLastItemSlot are
        // checked.
        const int slot = static_cast<int>(focus - gameState.itemTable);
        if (slot >= 1 && slot <= kLastItemSlot && !CanEquipItem(unit, slot, nullptr)) {
            const bool isMagic = GetItemKind(focus->kind).itemClass == kClassMagic;
            // The frame goes around the magic half or the weapon half, whichever matches the
            // focused item's class.
            DrawFrameRectClipped(view, band, isMagic ? X + 259 : X - 3, Y + 41, 259, 21, 0x7c61);
        }
    }
}

void DrawSoldierPopup(int row, const SurfaceView& view, int rowCount) {
    // Counted before the bounds check, so a frame with no row (-1) restarts the count for the next
    // row.
    const int frames = CountHoverFrame(row);
    if (row < 0 || row >= rowCount || frames < kPopupDelay) return;
    CChr* unit = LiveUnitAt(ArmyListItem(row));
    if (!unit) return;
    const int rowTop = kArmyListY - listView.scroll + kArmyRowHeight * row;
    // The popup never starts above y 80; its band ends 20 pixels below its top.
    const int top = std::max(rowTop - 21, 80);
    DrawPopupBand(view, top + 20, -1);
    const SurfaceView whole = WholeClip(view);
    // With an item in focus, the popup compares that item with the unit's item of the same class
    // instead of showing the stat card.
    if (const CItem* focus = armyScreenState.itemInFocus) {
        const int focusSlot = static_cast<int>(focus - gameState.itemTable);
        const bool isMagic = GetItemKind(focus->kind).itemClass == kClassMagic;
        DrawItemStatCompare(view, whole, kArmyListX - 8, top, isMagic ? unit->magicWeapon : unit->weapon,
                            focusSlot);
    } else {
        DrawSoldierStatCard(view, whole, unit, kArmyListX - 8, top, 1, 1);
    }
    if (unit->flags & kChrVolunteer) {
        // The preview starts its count again whenever another volunteer is hovered.
        if (skillPreview.unit == unit->index) {
            if (skillPreview.frames < kPreviewDelay) ++skillPreview.frames;
        } else {
            skillPreview.unit = unit->index;
            skillPreview.frames = 0;
        }
        // The skill row shows only when its centre, 90 below the top, stays above 500. From 470
        // down the tooltip goes above it instead of below.
        if (skillPreview.frames >= kPreviewDelay && unit->skillId[0] != 0 && top + 90 < 500) {
            DrawSkillRow(view, whole, *unit, 0, kArmyListX + (kArmyListWidth - kSkillRowWidth) / 2,
                         top + 90 - kSkillRowHeight / 2, true);
            DrawSkillTooltip(view, 220, top + 90 >= 470 ? top + 49 : top + 120, *unit, 0);
        }
        // Volunteers never show the ability boxes.
        return;
    }
    if (!UsedItem(unit->weapon) && !UsedItem(unit->magicWeapon)) return;
    // The band below the row is clamped to the list's bottom edge.
    const int bandTop = std::min(rowTop + kArmyRowHeight - 4, kArmyListY + kArmyListHeight);
    DrawPopupBand(view, bandTop, 1);
    if (UsedItem(unit->weapon)) DrawAbilityBox(view, whole, kArmyListX + 113, bandTop, unit->weapon);
    if (UsedItem(unit->magicWeapon))
        DrawAbilityBox(view, whole, kArmyListX + 375, bandTop, unit->magicWeapon);
}

void DrawSoldierList(const SurfaceView& view, bool noCursor, int xOffset, int icon) {
    const ListRowStates st = ComputeListRowStates();
    // The row clip moves with the rows: the members window shifts them (left of the list, for a
    // versus match's winners) inside a window framed around the shifted place, and a row there
    // shows whole, as it would in the list's own place.
    SurfaceView clip = ArmyListClip();
    clip.x += xOffset;
    const SurfaceView band = ArmyBandClip();
    const ArmyScreenState& a = armyScreenState;
    // The editor's empty row has no armyList entry, so it is added to the count here.
    int rows = ArmyListRows();
    const bool editorRow = a.subView == kSubViewSquadEditor && a.extraRow >= 0;
    if (editorRow) ++rows;
    for (int i = 0; i < rows; ++i) {
        const int y = kArmyListY - listView.scroll + kArmyRowHeight * i;
        const int x = kArmyListX + xOffset;
        // Rows wholly above or below the list window are skipped.
        if (y <= kArmyListY - kArmyRowHeight || y >= kArmyListY + kArmyListHeight) continue;
        const bool highlighted = i == st.hovered && st.highlighted;
        const bool lit = highlighted || i == st.pressed || i == st.cursor;
        if (editorRow && i == a.extraRow) {
            const float opacity = lit ? 0.9f : 0.68f;
            if (IsSquadPickMode()) {
                kyotenImage.DrawAlpha(view, clip, x, y, 30, opacity);
                kyotenImage.Draw(view, band, x - 144, y, 29);
                kyotenImage.Draw(view, clip, x, y, 31);
                mainImage.Draw(view, clip, x + 370, y + 4, 39);
                if (highlighted || i == st.pressed) {
                    // The arrow jumps 292 pixels right when the pointer is on the list's right
                    // half.
                    const bool right = inputState.pointerX > kArmyListX + kArmyListWidth / 2;
                    mainImage.Draw(view, clip, x + 54 + BlinkPhase16() + (right ? 292 : 0), y + 19, 3);
                }
            } else {
                kyotenImage.DrawAlpha(view, clip, x, y, 28, opacity);
                if (!a.unitToMove) kyotenImage.Draw(view, clip, x, y, 29);
            }
            kyotenImage.Draw(view, clip, x, y, 6);
            DrawListRowCursor(view, x, y, kArmyRowHeight, highlighted || i == st.cursor, i == st.pressed, 10);
            continue;
        }
        const int item = ArmyListItem(i);
        // Entries 0 and below draw nothing but keep their row's place.
        if (item <= 0) continue;
        CChr* unit = item < kChrSlots ? &gameState.chrTable[item] : nullptr;
        if (!unit || unit->type == 0) break; // a freed unit ends the rows of this frame
        const bool volunteer = (unit->flags & kChrVolunteer) != 0;
        if (!volunteer && !ChrIsReserve(*unit))
            DrawPlayerSquadBadge(view, band, x + 14, y + 13, unit->node, ChrIsHero(*unit), 1);
        if (icon >= 0) mainImage.Draw(view, clip, x + 4, y + 4, 78 + icon);
        // Standing facing south-east on its pedestal; the lit row walks in place.
        kyotenImage.Draw(view, band, x - 56, y - 62, 17);
        DrawStandingUnit(view, band, x - 56, y - 62, *unit, 3, lit, false);
        if (ChrMark(*unit) != 0) mainImage.Draw(view, band, x + 36, y - 6, 83 + ChrMark(*unit));
        // Game flag bit 0x1000 adds a BA: line under every non-volunteer.
        if ((gameState.flags & 0x1000) && !volunteer) {
            const int end = DrawAlphaText(view, band, x + 4, y + 58, "BA:", 0);
            DrawNumber(view, band, end + 2, y + 55, SumPassiveValue(*unit) + unit->batFourth, 0);
        }
        kyotenImage.DrawAlpha(view, clip, x, y, 5, lit ? 0.84f : 0.74f);
        kyotenImage.Draw(view, clip, x, y, 6);
        kyotenImage.Draw(view, clip, x, y, 7);
        DrawSoldierCard(view, x, y, *unit);
        // Shades the unit that is being moved.
        if (unit == a.unitToMove) RemapRectClipped(view, clip, x, y, kArmyListWidth - 2, 71, shadeTables[2]);
        if (!noCursor)
            DrawListRowCursor(view, x, y, kArmyRowHeight, highlighted || i == st.cursor, i == st.pressed, 10);
    }
    // Without cursors there is no scroll bar or popup either.
    if (noCursor) return;
    // The scroll bar shows only when the rows overflow the list height; the product is widened to
    // 64 bits.
    if (int64_t(rows) * kArmyRowHeight > kArmyListHeight) listView.bar.Draw(0.9f, view);
    // The editor's empty row has no unit, so it gets no popup.
    if (!(editorRow && st.popup == a.extraRow)) DrawSoldierPopup(st.popup, view, rows);
}
