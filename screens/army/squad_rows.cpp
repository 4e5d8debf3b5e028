/*
 * Draws how squads appear on the map scenes' list screens and in a read-only members window.
 * DrawSquadListPanel walks armyList by row: the reserve row goes to DrawReserveRow, and every
 * squad row goes to DrawSquadRow. DrawSquadRow draws each member with DrawMemberFigure, adds up
 * the members with SumSquadRow, and feeds those totals and the FormatSquadName title to
 * DrawSquadStatsPanel. The panel reads listView's scroll, armyScreenState.reserveRow and
 * armySummary, all filled by other code. ShowSquadMembers refills armyList with one squad's
 * members and borrows listView only for the time it draws them.
 */
#include "screens/army/squad_rows.h"

#include <cstring>

#include "army/field/battle.h"
#include "army/field/field_hud.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/session_state.h"
#include "army/skills.h"
#include "army/unit_rules.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/alpha_font.h"
#include "engine/render/gauges.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/ui/boxes.h"
#include "engine/ui/list_view.h"
#include "engine/ui/screen_copy.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/squad_edit.h"
#include "screens/base/army_panel.h"
#include "screens/map/area_map.h"

// Indexed by the reserve row's line number, in step with its pictures 65 + line and with
// armySummary.reserveByClass[line].
const char* const messageTitles[3] = {"War.", "Val.", "Sho."};

namespace {

// Language text for the reserve's name, used both as a squad name and as the reserve row's title.
constexpr int kReserveNameText = 184;
// First of the per-slot texts; a squad in slot n reads text 171 + n.
constexpr int kSlotNameText = 171;
constexpr int kSquadNameTextLow = 87;  // slots 0 and 1
constexpr int kSquadNameTextHigh = 88; // slots 2 and above
constexpr int kMemberX = 188;          // first member place from the row's x
constexpr int kMemberStep = 70;
// Member places drawn on every squad row; places past kNodeMaxChildren are drawn empty.
constexpr int kRowPlaces = 5;
// HP gauge colours by side bit.
constexpr int kHpGaugeColour[2] = {0x7f85, 0x7c43};
constexpr int kSpGaugeColour = 0x2a9f;

} // namespace

void FormatSquadName(char* out, size_t cap, const CPlaNode* squad) {
    // With no room there is nothing to write, so out is left untouched.
    if (!out || cap == 0) return;
    // A null node and node index 0 both mean the soldiers in no squad.
    if (!squad || squad->index == 0) {
        FormatText(out, cap, langText.Get(kReserveNameText));
        return;
    }
    if (NodeIsEnemy(*squad)) {
        FormatText(out, cap, "Monster");
        return;
    }
    const int slot = NodeSlot(*squad);
    const char* slotName = langText.Get(kSlotNameText + slot);
    // Outside Japanese the slot texts carry a lead byte that the name leaves out; an empty
    // text has none to drop.
    if (!IsJapanese() && slotName[0] != '\0') ++slotName;
    // For example, slot 3 reads text 174, drops its lead byte outside Japanese, and puts it into
    // text 88; slots 0 and 1 use text 87 instead.
    FormatText(out, cap, langText.Get(slot < 2 ? kSquadNameTextLow : kSquadNameTextHigh), {slotName});
}

void DrawSquadStatsPanel(const SurfaceView& view, int x, int y, const char* title, int count, int value,
                         int max, int value2, int max2) {
    const SurfaceView clip = ArmyListClip();
    const int font = IsJapanese() ? 1 : 0;
    // Non-Japanese titles sit one pixel lower than Japanese ones.
    pfFonts[font].DrawText(view, clip, x + 93, y + 6 + (IsJapanese() ? 0 : 1), title ? title : "", 0, 16);
    // The count is right-aligned at x + 247 in the large digits; each value below it gets a gauge
    // of its loss against its max.
    DrawDigitsRight(view, clip, x + 247, y + 24, count, kLargeDigits, 12);
    DrawDigitsRight(view, clip, x + 167, y + 47, value, kSmallDigits, 9);
    DrawGaugeLoss(view, clip, GaugeRect{x + 121, y + 62, 48, 3}, value, max, 0x822);
    DrawDigitsRight(view, clip, x + 247, y + 47, value2, kSmallDigits, 9);
    DrawGaugeLoss(view, clip, GaugeRect{x + 201, y + 62, 48, 3}, value2, max2, 0x822);
}

void DrawReserveRow(const SurfaceView& view, int x, int y) {
    const SurfaceView clip = ArmyListClip();
    mainImage.Draw(view, clip, x + 8, y, 39);
    // armySummary is read as it stands, so the row shows whatever the last recount left in it.
    const ArmySummary& a = armySummary;
    DrawSquadStatsPanel(view, x, y, langText.Get(kReserveNameText), a.reserveForce, a.reserveHp,
                        a.reserveMaxHp, a.reserveSp, a.reserveMaxSp);
    // The same 150×28 box is shaded twice: first three pixels down and right as its shadow, then
    // in place, and then framed.
    RemapRectClipped(view, clip, x + 273, y + 23, 150, 28, shadeTables[5]);
    RemapRectClipped(view, clip, x + 270, y + 20, 150, 28, shadeTables[4]);
    DrawFrameRectClipped(view, clip, x + 271, y + 21, 149, 27, 0x51e1);
    DrawAlphaText(view, clip, x + 280, y + 32, "Soldier :", 4);
    DrawDigitsRight(view, clip, x + 410, y + 24, a.reserveUnits, kCountDigits, 12);
    // Three lines of 23 pixels, one per job group, each with its picture, label and count.
    for (int line = 0; line < 3; ++line) {
        const int ly = y + 2 + 23 * line;
        mainImage.Draw(view, clip, x + 452, ly, 65 + line);
        RemapRectClipped(view, clip, x + 474, ly, 92, 20, shadeTables[4]);
        FillRectClipped(view, clip, x + 452, ly + 20, 114, 1, 0x6766);
        DrawAlphaText(view, clip, x + 478, ly + 7, messageTitles[line], 1);
        DrawDigitsRight(view, clip, x + 562, ly + 4, a.reserveByClass[line], kSmallDigits, 9);
    }
}

void DrawMemberFigure(const SurfaceView& view, const SurfaceView& clip, int x, int y, CChr& unit,
                      bool animate) {
    // A fallen member shows only the empty pedestal, with no figure, marks or gauges.
    if (unit.hp < 1) {
        kyotenImage.Draw(view, clip, x, y, 16);
        return;
    }
    kyotenImage.Draw(view, clip, x, y, 17);
    const CItem* weapon = UsedItem(unit.weapon);
    const CItem* magic = UsedItem(unit.magicWeapon);
    if (weapon && weapon->ability == kAbilityOrbBreak) mainImage.Draw(view, clip, x + 66, y + 82, 61);
    // The magic-map marker bobs with the blink phase, moving up to half of BlinkPhase16's range.
    if ((weapon && weapon->ability == kAbilityMagicMap) || (magic && magic->ability == kAbilityMagicMap))
        mainImage.Draw(view, clip, x + 114, y + 80 + BlinkPhase16() / 2, 62);
    // Facing south-west, standing or walking in place.
    DrawStandingUnit(view, clip, x, y, unit, 5, animate, true);
    if (ChrMark(unit) != 0) mainImage.Draw(view, clip, x + 92, y + 56, 83 + ChrMark(unit));
    // Scene mode 4 always shows both gauges; elsewhere a gauge appears only once its value is
    // below its max.
    const bool hub = gameState.sceneMode == 4;
    if (unit.hp < unit.maxHp || hub)
        DrawFramedGauge(view, clip, GaugeRect{x + 87, y + 109, 48, 3}, unit.hp, unit.maxHp,
                        kHpGaugeColour[ChrSide(unit)], -1);
    if (unit.sp < unit.maxSp || hub)
        DrawFramedGauge(view, clip, GaugeRect{x + 87, y + 113, 48, 3}, unit.sp, unit.maxSp, kSpGaugeColour,
                        -1);
    if (gameState.flags & 0x1000) {
        // DrawAlphaText returns where the label ends, so the number starts two pixels after it.
        const int end = DrawAlphaText(view, clip, x + 70, y + 120, "BA:", 0);
        DrawNumber(view, clip, end + 2, y + 117, SumPassiveValue(unit) + unit.batFourth, 0);
    }
}

// A fallen member adds only its max HP and SP, so its loss shows in the gauges. For example, two
// members with max HP 100 each, one at 80 and one fallen, give hp 80 out of 200, and only the
// living one adds force.
SquadTotals SumSquadRow(const CPlaNode& squad) {
    SquadTotals t;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        const CChr* m = LiveUnitAt(squad.children[i]);
        if (!m) continue;
        if (m->hp > 0) {
            t.force += m->cachedForce;
            t.hp += m->hp;
            t.sp += m->sp;
        }
        t.maxHp += m->maxHp;
        t.maxSp += m->maxSp;
    }
    return t;
}

void DrawSquadRow(const SurfaceView& view, int x, int y, const CPlaNode& squad, bool highlighted,
                  int heroSquad) {
    const SurfaceView clip = ArmyListClip();
    const SurfaceView band = ArmyBandClip();
    // In the area map's squad pick a picked squad shows its place in the pick instead of its badge.
    const int pickPlace = gameState.sceneMode == kSceneAreaMap && areaMapState.mode == kAreaMapSquadPick
                              ? PickedSquadPlace(squad.index)
                              : -1;
    if (pickPlace >= 0) {
        mainImage.Draw(view, band, x + 8, y - 2, 37);
        mainImage.Draw(view, band, x + 34, y + 17, 40 + pickPlace);
    } else if (heroSquad == 1 || heroSquad == 2) {
        if (CChr* hero = LiveUnitAt(heroSquad))
            DrawMemberFigure(view, band, x - 54, y - 62, *hero, highlighted);
        DrawPlayerSquadBadge(view, band, x + 16, y + 16, squad.index, false, 1);
    } else {
        DrawPlayerSquadBadge(view, band, x + 46, y + 28, squad.index, false, 0);
    }
    for (int place = 0; place < kRowPlaces; ++place) {
        const int px = x + kMemberX + kMemberStep * place;
        // An empty or missing child leaves a grey-brightened empty pedestal, which sets it apart
        // from a fallen member's plain one.
        CChr* member = place < kNodeMaxChildren ? LiveUnitAt(squad.children[place]) : nullptr;
        if (member) {
            DrawMemberFigure(view, clip, px, y - 62, *member, highlighted);
        } else {
            kyotenImage.DrawAddBias(view, clip, px, y - 62, 16, 90, 90, 90);
        }
    }
    const SquadTotals t = SumSquadRow(squad);
    char name[96];
    // The array overload passes sizeof name as the cap.
    FormatSquadName(name, &squad);
    DrawSquadStatsPanel(view, x, y, name, t.force, t.hp, t.maxHp, t.sp, t.maxSp);
}

void DrawSquadListPanel(const SurfaceView& view, int showHeroSquads) {
    const ListRowStates st = ComputeListRowStates();
    const SurfaceView clip = ArmyListClip();
    int rows = ArmyListRows();
    // Without the hero marks the panel has one more row than armyList, for the reserve.
    if (showHeroSquads == 0) ++rows;
    for (int i = 0; i < rows; ++i) {
        const int y = kArmyListY - listView.scroll + kArmyRowHeight * i;
        // A row is skipped only when it lies wholly above or below the list rectangle, so rows cut
        // off at either edge are still drawn and clipped.
        if (y <= kArmyListY - kArmyRowHeight || y >= kArmyListY + kArmyListHeight) continue;
        const int x = kArmyListX;
        // A row is lit when it is hovered while the highlight is on, pressed, or under the
        // keyboard cursor.
        const bool hi = (i == st.hovered && st.highlighted) || i == st.pressed || i == st.cursor;
        kyotenImage.DrawAlpha(view, clip, x, y, 32, hi ? 0.84f : 0.74f);
        kyotenImage.Draw(view, clip, x, y, 6);
        kyotenImage.Draw(view, clip, x, y, 33);
        if (i == armyScreenState.reserveRow && showHeroSquads == 0) {
            DrawReserveRow(view, x, y);
        } else if (const CPlaNode* squad = LiveNodeAt(ArmyListItem(i))) {
            int hero = 0;
            if (showHeroSquads != 0) {
                // heroSquads[1] is checked first, so a squad that is both gets mark 2.
                if (squad->index == gameState.heroSquads[1])
                    hero = 2;
                else if (squad->index == gameState.heroSquads[0])
                    hero = 1;
            }
            DrawSquadRow(view, x, y, *squad, i == st.hovered && st.highlighted, hero);
        }
        DrawListRowCursor(view, x, y, kArmyRowHeight, (i == st.hovered && st.highlighted) || i == st.cursor,
                          i == st.pressed, 10);
    }
    // The multiplication is done in 64 bits; the scroll bar appears only when the rows overflow
    // the list height.
    if (int64_t(rows) * kArmyRowHeight > kArmyListHeight) listView.bar.Draw(0.9f, view);
    // The member under the pointer on the hovered squad row: its column marked and its card.
    if (st.hovered < 0 || st.hovered == armyScreenState.reserveRow) return;
    const int px = inputState.pointerX;
    CChr* member = SquadMemberAt(LiveNodeAt(ArmyListItem(st.hovered)), px);
    if (!member) return;
    // Snaps the pointer to its column's left edge; for example, x 600 gives (600 − 522) / 70 = 1,
    // so the column is at 592.
    const int column = kMemberColumnX + kMemberColumnWidth * ((px - kMemberColumnX) / kMemberColumnWidth);
    const int top = kArmyListY - listView.scroll + kArmyRowHeight * st.hovered;
    // The outline goes on last, so the blend does not tint it.
    BlendRectClipped(view, clip, column, top, kMemberColumnWidth, 67, 200, 176, 8,
                     blinkPhases.wave[0] + 0.1f);
    DrawFrameRectClipped(view, clip, column, top, kMemberColumnWidth, 67, 0x7fc3);
    // The card is placed 263 pixels left of the column, so over the first column it starts at x
    // 259.
    DrawSoldierStatCard(view, WholeClip(view), member, column - (kMemberColumnX - 259), top - 44, 1, 1);
}

int ShowSquadMembers(const CPlaNode& squad, bool dim, int xOffset, int icon) {
    // The members in slot order, up to the first empty place.
    ClearArmyList();
    CSortList& list = battleObject.armyList;
    // Stops at the first empty child, at the list's capacity, or at once when the list has no
    // storage.
    for (int i = 0; i < kNodeMaxChildren && list.entries && i < list.capacity; ++i) {
        if (squad.children[i] == 0) break;
        list.entries[i] = SortEntry{squad.children[i], 0, 0};
        list.owner[0] = i;
    }
    PlayUiSound(22);
    CScreenJob job(&sceneSurfaces[0]);
    job.SetSurfaces(&savedScreen);
    const SurfaceView page = savedScreen.GetView();
    // Both surfaces start as the current screen: sceneSurfaces[0] is the job's surface and
    // savedScreen the page the window is built on.
    CopyScreenToSurface(sceneSurfaces[0]);
    CopyScreenToSurface(savedScreen);
    if (dim) {
        // Dimming shades the live screen, and blurs and then shades the page, so the backdrop
        // matches before the transition.
        ApplyShadeTable(screenView, 3);
        BlurRect(page, 2, 0, 0, page.width, page.height);
        ApplyShadeTable(page, 3);
    }
    DrawWindowFrame(page, kArmyListX + xOffset - 8, 99, 629, 378);
    kyotenImage.Draw(page, WholeClip(page), kArmyListX + xOffset, 29, 6);
    ResetInputState(inputState);
    sceneCommand = -1;
    ResetSoldierPopupHover();
    // With the pointer off-screen, no row starts out hovered in the drawing below.
    inputState.pointerX = -1;
    {
        // The rows are drawn from the window's top with no cursor; the list view they go through
        // belongs to the caller's list (its layout, row height and cursor), so it lends a layout
        // only for this drawing. Laid out without pixels, it frames no scroll-bar track: the
        // window shows every member at once and has no bar.
        const CListView callers = listView;
        listView.Init(SurfaceView{}, kArmyListX, kArmyListY, kArmyListWidth, kArmyListHeight,
                      ArmyListRows() * kArmyRowHeight, 0, kArmyRowHeight, true);
        DrawSoldierList(page, true, xOffset, icon);
        listView = callers;
    }
    // A negative result from the transition or from the click wait means the window is closing,
    // and it is passed on as -1.
    if (RunTransition(page, kTransitionDissolve, 40) < 0) return -1;
    PlayUiSound(8);
    // Places the click cursor at y 476 before waiting.
    job.cursorY = 476;
    if (job.WaitClick(1) < 0) return -1;
    PlayUiSound(5);
    return 0;
}
