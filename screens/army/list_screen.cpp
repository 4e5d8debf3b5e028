/*
 * The army base's list screens (volunteers, reserve, the soldiers able to carry an item, and the
 * weapons and magic weapons lists) are opened, run and closed here. OpenListScreen saves the tab
 * and sub-view to return to, fills the shared army list for the kind, and draws the background
 * into workSurface. It then composes the page on sceneSurfaces[0] and dissolves it in. The screen
 * then either shows the empty notice or runs ListScreenLoop with ListScreenRowAction, and ends
 * with CloseListScreen. Row actions and the loop share one convention: -1 aborts everything, 0
 * stays on the list, and 1 closes it.
 */
#include "screens/army/list_screen.h"

#include <algorithm>
#include <cstring>

#include "army/field/battle.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/session_state.h"
#include "army/unit_rules.h"
#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/buttons.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/list_view.h"
#include "engine/ui/message_box.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/item_actions.h"
#include "screens/army/item_rows.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/soldier_status.h"
#include "screens/army/squad_edit.h"
#include "screens/army/status_rows.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/messages.h"
#include "screens/campaign/name_entry.h"
#include "screens/campaign/treasure_missions.h"
#include "screens/map/hub.h"
#include "screens/scene_redraw.h"

// The row pressed in the list, kept for the squad editor's drag and drop, or -1 when none; cleared
// when a pass starts, after a drop and after a row hit.
int32_t listPressedRow = -1;

namespace {

// Language texts of the list screens.
constexpr int kTextNoVolunteers = 18;
constexpr int kTextNoReserve = 19;
constexpr int kTextArmyFull = 20;
constexpr int kTextHireQuestion = 21;
constexpr int kTextRenameRecruit = 22;
constexpr int kTextNoWeapons = 24;
constexpr int kTextNoMagicWeapons = 25;
constexpr int kTextVolunteerHint = 28;
constexpr int kTextEquipHeader = 125;
constexpr int kTextGiveHeader = 126;
constexpr int kTextEnhanceHeader = 127;
constexpr int kTextEquipEmptyHeader = 128;
constexpr int kTextNoHolders = 146;
constexpr int kTextNoMaterials = 147;
constexpr int kTextMaxLevel = 154;
constexpr int kTextSwapLog = 202;
constexpr int kTextSquadsHint = 643;
constexpr int kTextEnhanceCheck = 721;
constexpr int kTextEquipCheck = 722;
// Voices of the special appearances 1..4.
constexpr int kSpecialVoices[4] = {116, 118, 120, 122};
// The army holds 22 units: treasure mission 4.
constexpr int kMissionArmyOf22 = 4;
constexpr int kArmyOf22 = 22;
// Item class passed to the item list fillers for the magic weapons list, whatever the focus item's
// kind.
constexpr int kMagicClass = 6;

ArmyScreenState& State() {
    return armyScreenState;
}

// Clearing dragRow to -1 also means a later DropPressedRow finds no target, so a row that was just
// activated is not also dropped.
void ResetListDrag() {
    listView.drag.Reset();
    listView.dragRow = -1;
    listView.bar.dragging = 0;
}

// The index is range-checked before baseButtons is read, so callers may pass any button number.
bool ButtonUsable(int i) {
    return i >= 0 && i < kBaseButtonCount && baseButtons[i].Usable();
}

// The last member row of the squad editor (the row before the empty row).
int LastMemberRow() {
    // With no empty row (extraRow -1) this is the list's last row; with the empty row at 5 it is
    // row 4, so Ctrl+Down never moves a member onto the empty row.
    const int extra = State().extraRow;
    return extra >= 0 ? extra - 1 : ArmyListRows() - 1;
}

void DrawRows(const SurfaceView& view) {
    if (IsItemListKind())
        DrawItemList(view);
    else
        DrawSoldierList(view, false, 0, -1);
}

// Enhance mode wins over the list kind; kinds not named here, including the weapons list, get the
// no-weapons text.
int EmptyListText() {
    if (State().flags & kArmyEnhanceMode) return kTextNoMaterials;
    switch (State().listKind) {
    case kListVolunteers:
        return kTextNoVolunteers;
    case kListReserve:
        return kTextNoReserve;
    case kListItemHolders:
        return kTextNoHolders;
    case kListMagic:
        return kTextNoMagicWeapons;
    default:
        return kTextNoWeapons;
    }
}

// The header window of the item lists and of the list of soldiers able to carry an item.
void DrawHeaderText(const SurfaceView& view, int x, int y, int w, const char* text) {
    DrawWindowFrame(view, x, y, w, 51);
    DrawShadowText(view, view, x + 14, y + 6, text, -1, 0, 22, CurrentLanguageFont());
}

// A check-box button on a HUD button's rectangle with its caption.
void DrawCheckButton(const SurfaceView& view, int button, int text, bool ticked) {
    const ButtonEntry& e = baseButtons[button];
    DrawButtonPanel(view, view, e.x, e.y, e.width, e.height, "");
    DrawShadowText(view, view, e.x + 46, e.y + e.height - 30, langText.Get(text), -1, 0, 0,
                   CurrentLanguageFont());
    DrawCheckBox(view, view, e.x + 6, e.y + 6, ticked);
}

// Does nothing without pixels. The copy of sceneSurfaces[1] and the two sceneVha frames form the
// common backdrop, and the switch then adds the header for the list kind.
void DrawBackgroundInto(const SurfaceView& view) {
    if (!view.pixels) return;
    if (sceneSurfaces[1].pixels) sceneSurfaces[1].CopyToView(view);
    sceneVha.Draw(view, view, 0, 0, 2);
    sceneVha.Draw(view, view, 0, 0, 4);
    const ArmyScreenState& s = State();
    char text[512], name[128];
    switch (s.listKind) {
    case kListReserve:
        sceneVha.Draw(view, view, 0, 0, 5);
        DrawSquadCard(view, 692, 36, editSquad ? editSquad->index : 0);
        break;
    case kListItemHolders: {
        // The item index is the focus pointer's offset into itemTable, or 0 when no item is in
        // focus.
        const int item = s.itemInFocus ? int(s.itemInFocus - gameState.itemTable) : 0;
        FormatItemName(name, sizeof name, item, 260);
        FormatText(text, langText.Get(kTextGiveHeader), {name, int(GetItemKind(ItemAt(item).kind).weight)});
        DrawWindowFrame(view, 290, 32, 380, 51);
        DrawShadowText(view, view, 304, 38, text, -1, 0, 22, CurrentLanguageFont());
        mainImage.Draw(view, view, 716, 65, 35);
        break;
    }
    case kListWeapons:
    case kListMagic: {
        const int item = s.itemInFocus ? int(s.itemInFocus - gameState.itemTable) : 0;
        // The enhance header shows the item's experience as percent and tenths; its check box (HUD
        // button 10) is drawn only in the late game and ticked from kArmyListCheck1.
        if (s.flags & kArmyEnhanceMode) {
            int percent = 0, tenths = 0;
            GetItemExpPercent(item, &percent, &tenths);
            FormatItemName(name, sizeof name, item, 260);
            FormatText(text, langText.Get(kTextEnhanceHeader), {name, percent, tenths});
            DrawHeaderText(view, 253, 32, 454, text);
            if (IsLateGame()) DrawCheckButton(view, 10, kTextEnhanceCheck, (s.flags & kArmyListCheck1) != 0);
            break;
        }
        // Without a current unit the header reads from chrTable[0], so it always has a unit to
        // show.
        CChr& unit = currentUnit ? *currentUnit : gameState.chrTable[0];
        char unitName[64];
        ChrFitName(unit, unitName, sizeof unitName, 260, CurrentLanguageFont());
        // An in-use focus item adds its name and weight to the header; otherwise the empty-slot
        // header shows only the unit's free weight and wp.
        if (item != 0 && ItemInUse(item)) {
            FormatItemName(name, sizeof name, item, 260);
            FormatText(text, langText.Get(kTextEquipHeader),
                       {name, int(GetItemKind(ItemAt(item).kind).weight), unitName,
                        GetSoldierFreeWeight(unit), int(unit.wp)});
        } else {
            FormatText(text, langText.Get(kTextEquipEmptyHeader),
                       {unitName, GetSoldierFreeWeight(unit), int(unit.wp)});
        }
        DrawHeaderText(view, 253, 32, 454, text);
        if (IsLateGame()) DrawCheckButton(view, 11, kTextEquipCheck, (s.flags & kArmyListCheck2) != 0);
        mainImage.Draw(view, view, 716, 65, 35);
        break;
    }
    default:
        break;
    }
}

// The whole screen darkened and blurred behind a question.
void DimAndBlurScreen() {
    ApplyShadeTable(screenView, 3);
    BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
}

// Counts the units that exist and are neither enemies nor volunteers.
int CountArmyUnits() {
    // Slot 0 is skipped, and a slot whose index is 0 holds no unit.
    int n = 0;
    for (int i = 1; i < kChrSlots; ++i) {
        const CChr& c = gameState.chrTable[i];
        if (c.index != 0 && (c.flags & (kChrEnemy | kChrVolunteer)) == 0) ++n;
    }
    return n;
}

// Where a recruit goes: into the open squad from the squad editor while it has room, without a
// squad from the reserve's editor, else into the first squad with room.
void PlaceRecruit(CChr& unit) {
    // From the squad editor with no open squad the recruit gets no squad at all; a full open squad
    // falls through to the first squad with room.
    if (State().flags & kArmyFromSquadEditor) {
        if (!editSquad) return;
        if (NodeChildCount(*editSquad) < kPlayerSquadSize) {
            AttachUnitToNode(editSquad->index, &unit);
            return;
        }
    }
    ChrJoinFreeSquad(unit);
}

// Returns -1 to abort, 0 to stay on the list, 1 to close it. A full army only shows a notice and
// closes the list. A row that is not a volunteer does nothing.
int HireVolunteer(int row, CScreenJob& job) {
    if (CountArmyUnits() >= armySizeLimit) {
        PlayUiSound(5);
        return MessageDialog(0, langText.Get(kTextArmyFull), kDialogOk, kBackdropNone, -1, -1) == -1 ? -1 : 1;
    }
    DimAndBlurScreen();
    CChr* unit = ListedUnit(row);
    if (!unit || !(unit->flags & kChrVolunteer)) return 0;
    DrawSkillRow(screenView, screenView, *unit, 0, (kScreenWidth - 501) / 2, 305, true);
    DrawSkillTooltip(screenView, 220, 350, *unit, 0);
    PlayUiSound(6);
    char text[512];
    FormatText(text, langText.Get(kTextHireQuestion),
               {ChrTypeName(*unit), unit->name, int(unit->cachedForce)});
    const int answer = MessageDialog(-64, text, kDialogOkCancel, kBackdropNone, -1, -1);
    if (answer == -1) return -1;
    // Only the dialog's first choice (0) hires; any other answer keeps the volunteer.
    if (answer != 0) return 0;

    // Clearing the volunteer flag before the refill drops the hired unit from the volunteers list;
    // the rows are then redrawn over workSurface so the rename question sits over the updated
    // list.
    unit->flags &= ~kChrVolunteer;
    PlaceRecruit(*unit);
    FillArmyListByKind(kListVolunteers);
    MarkUnsaved();
    if (workSurface.pixels) workSurface.CopyToView(screenView);
    DrawRows(screenView);
    DrawBasePhaseCursors(screenView, sceneCommand);
    PlayUiSound(6);
    FormatText(text, langText.Get(kTextRenameRecruit), {unit->name});
    const int rename = MessageDialog(0, text, kDialogOkCancel, kBackdropNone, -1, -1);
    if (rename == -1) return -1;
    // Renaming changes the name the rows show, so the background and the sceneSurfaces[0] page are
    // rebuilt before the frame ends.
    if (rename == 0) {
        if (RenameSoldier(unit->index, 1) == -1) return -1;
        RecountArmy();
        DrawListScreenBackground(workSurface);
        if (sceneSurfaces[0].pixels && workSurface.pixels) {
            workSurface.CopyToView(sceneSurfaces[0].GetView());
            DrawRows(sceneSurfaces[0].GetView());
        }
        if (EndFrame(1) == -1) return -1;
    }
    RecountArmy();
    // The mission unlock runs after RecountArmy so armySummary.units includes the recruit.
    if (armySummary.units >= kArmyOf22 && UnlockTreasureMission(kMissionArmyOf22, 1) == -1) return -1;
    // Hiring stays on the list while volunteers remain; hiring the last one shows the empty notice
    // and closes.
    if (ArmyListRows() > 0) return 0;
    return ShowEmptyListNotice(job) == -1 ? -1 : 1;
}

// Kinds 3 to 5 after an equip: -1, 0 stay, else the list closes with the change kept.
int EquipResult(int r) {
    // Results of zero or less are passed through unchanged; any positive result marks the game
    // unsaved and closes the list.
    if (r <= 0) return r;
    MarkUnsaved();
    return 1;
}

// Enhances the focus item with the row's item as material. Failures (zero or less) are returned as
// they are. The list stays open while the item is below its kind's maxAbilityLevel so more
// materials can be chosen. Reaching the maximum shows a notice and returns 1 to close.
int EnhanceWithRow(int material) {
    ArmyScreenState& s = State();
    if (!s.itemInFocus) return 0;
    const int target = int(s.itemInFocus - gameState.itemTable);
    const int r = EnhanceItem(target, material);
    if (r <= 0) return r;
    MarkUnsaved();
    const CItem& it = ItemAt(target);
    if (it.upgrade < GetItemKind(it.kind).maxAbilityLevel) return 0;
    PlayUiSound(100);
    ApplyShadeTable(screenView, 3);
    DrawCaptionBand(screenView, 0, 100, nullptr, CurrentLanguageFont());
    if (ShowMessageBox(screenView, langText.Get(kTextMaxLevel), 0, 0, CurrentLanguageFont(), 0) == -1)
        return -1;
    PlayUiSound(5);
    return 1;
}

// The current list kind's page drawn over workSurface into a view.
void ComposePage(const SurfaceView& page) {
    // Needs both surfaces; otherwise the page is left untouched.
    if (!page.pixels || !workSurface.pixels) return;
    workSurface.CopyToView(page);
    DrawRows(page);
}

// A squads hint is due once a second squad is full or a third one has a member.
bool SquadsHintDue() {
    // Once kGameFlagFirstSquadFormed is set the hint is never due again.
    if (gameState.flags & kGameFlagFirstSquadFormed) return false;
    // children[1] and children[2] of the player's squad parent are the second and third squads;
    // missing or dead nodes count as not due.
    const CPlaNode* parent = LiveNodeAt(GetPlayerSquadParent());
    if (!parent) return false;
    const CPlaNode* second = LiveNodeAt(parent->children[1]);
    const CPlaNode* third = LiveNodeAt(parent->children[2]);
    return (second && CountUnitsInNode(second->index) >= kPlayerSquadSize) ||
           (third && CountUnitsInNode(third->index) >= 1);
}

int ShowSquadsHint() {
    // The flag is set first, so the hint is not offered again even if a later step returns -1.
    gameState.flags |= kGameFlagFirstSquadFormed;
    if (SwitchArmyTab(kPanelTabSquads, 0) == -1) return -1;
    DrawSceneBackground(screenView, 1);
    DimOutsideRect(screenView, 47, 175, 200, 85);
    mainImage.Draw(screenView, screenView, 155, 240, 2);
    if (ShowMessage(kTextSquadsHint, 3, 0, 0) == -1) return -1;
    MarkUnsaved();
    return 0;
}

// The row under the point in the list view, counting the squad editor's empty row.
int RowUnder(int x, int y) {
    // Rows the list view reports beyond ListScreenRowCount become -1.
    const int row = listView.RowAt(x, y);
    return row >= 0 && row < ListScreenRowCount() ? row : -1;
}

// Drops the row pressed in the squad editor on the row under the release point.
void DropPressedRow() {
    // Returns while the click is still held, keeping listPressedRow, so the drop happens on the
    // pass where the button is released.
    const ArmyScreenState& s = State();
    const int pressed = listPressedRow;
    if (pressed < 0 || (inputState.heldInput & kInClick)) return;
    listPressedRow = -1;
    // listPressedRow is cleared before this check, so a release outside the squad editor simply
    // forgets the press.
    if (s.subView != kSubViewSquadEditor || !editSquad) return;
    const int target = listView.dragRow;
    listView.dragRow = -1;
    // Out-of-range rows, a drop on the pressed row itself, and the empty extra row at either end
    // are ignored.
    if (target < 0 || target >= ListScreenRowCount() || target == pressed) return;
    if (target == s.extraRow || pressed == s.extraRow) return;
    SwapListedUnits(target, pressed);
}

} // namespace

// The squad editor's empty row can lie past the filled rows: 4 rows with extraRow 4 count as 5;
// extraRow -1 adds nothing.
int ListScreenRowCount() {
    return std::max(ArmyListRows(), armyScreenState.extraRow + 1);
}

// The row's entry goes through LiveUnitAt, so the result can be null and callers check it.
CChr* ListedUnit(int row) {
    return LiveUnitAt(ArmyListItem(row));
}

bool IsItemListKind() {
    return State().listKind == kListWeapons || State().listKind == kListMagic;
}

// Appearances 1 to 4 pick kSpecialVoices[0] to [3]; any other appearance, or a null unit, plays
// nothing.
void PlaySpecialVoice(const CChr* unit) {
    if (!unit || unit->appearance < 1 || unit->appearance > 4) return;
    PlayUiSound(kSpecialVoices[unit->appearance - 1]);
}

// A 34 x 34 blended box with a frame; the tick image is drawn 2 pixels inside it.
void DrawCheckBox(const SurfaceView& view, const SurfaceView& clip, int x, int y, bool ticked) {
    BlendRectClipped(view, clip, x, y, 34, 34, 32, 24, 24, 0.7f);
    DrawFrameRectClipped(view, clip, x, y, 34, 34, 0x5a8d);
    if (ticked) sysImage.Draw(view, clip, x + 2, y + 2, 1);
}

void DrawListScreenBackground(CSurface& surface) {
    DrawBackgroundInto(surface.GetView());
}

void RedrawListScreen(const SurfaceView& view, bool restore, bool withCursors) {
    if (restore && workSurface.pixels) workSurface.CopyToView(view);
    DrawRows(view);
    if (withCursors) DrawBasePhaseCursors(view, sceneCommand);
}

// Refills the shared army list for a list kind. Volunteers are collected directly from the player
// slots. The other kinds use the army list helpers. The item kinds do nothing without an item in
// focus, and the weapon kinds also do nothing without a current unit.
void FillArmyListByKind(int kind) {
    ArmyScreenState& s = State();
    switch (kind) {
    case kListVolunteers: {
        ClearArmyList();
        CSortList& list = ArmyList();
        int32_t n = 0;
        // The scan stops once the list is full; each entry uses the unit's slot as both id and
        // key.
        for (int i = kFirstPlayerUnit; i <= kLastPlayerUnit && list.entries && n < list.capacity; ++i) {
            if (!(gameState.chrTable[i].flags & kChrVolunteer) || gameState.chrTable[i].index == 0) continue;
            list[n++] = SortEntry{i, i, 0};
        }
        // owner[0] holds the last filled index, -1 when no volunteer is found.
        list.owner[0] = n - 1;
        LayoutArmyList(0, n);
        break;
    }
    case kListReserve:
        ClearArmyList();
        CollectReserveUnits();
        LayoutArmyList(0, ArmyListRows());
        break;
    case kListItemHolders:
        if (!s.itemInFocus) break;
        FillUnitsForItem(GetItemKind(s.itemInFocus->kind).itemClass,
                         int(s.itemInFocus - gameState.itemTable));
        // A sort setting of 0 is replaced by 1.
        SortArmyList(kPanelTabSoldiers, gameState.listSort[0] ? gameState.listSort[0] : 1);
        break;
    case kListWeapons:
    case kListMagic: {
        if (!s.itemInFocus || !currentUnit) break;
        int itemClass = kMagicClass;
        if (kind == kListWeapons)
            itemClass =
                s.itemInFocus->kind != 0 ? GetItemKind(s.itemInFocus->kind).itemClass : currentUnit->type;
        // Enhance mode lists free items as materials; otherwise the list shows items the class can
        // equip.
        if (s.flags & kArmyEnhanceMode)
            FillFreeItemList(itemClass);
        else
            FillEquippableItemList(itemClass);
        LayoutArmyList(0, ArmyListRows());
        break;
    }
    default:
        break;
    }
}

// Swaps two listed units' slots. Both rows must be in range and both must hold live units, else
// nothing happens.
void SwapListedUnits(int rowA, int rowB) {
    CSortList& list = ArmyList();
    if (rowA < 0 || rowB < 0 || rowA >= ArmyListRows() || rowB >= ArmyListRows()) return;
    CChr* a = ListedUnit(rowA);
    CChr* b = ListedUnit(rowB);
    if (!a || !b) return;
    PlayUiSound(20);
    SwapUnitSlots(a, b);
    RecountArmy();
    // Each row keeps its key and only the unit ids trade places, so the rows stay in their sorted
    // order while showing the swapped units.
    const intptr_t keyA = list[rowA].key, keyB = list[rowB].key;
    list[rowA] = SortEntry{intptr_t(b->index), keyA, 0};
    list[rowB] = SortEntry{intptr_t(a->index), keyB, 0};
    char text[256];
    FormatText(text, langText.Get(kTextSwapLog), {a->name, b->name});
    battleLog.Add(text);
    MarkUnsaved();
    PlaySpecialVoice(a);
}

// Draws the backdrop into the job's target view, shows the empty-list caption with a dissolve, and
// waits for a click.
int ShowEmptyListNotice(CScreenJob& job) {
    PlayUiSound(19);
    const SurfaceView page = job.TargetView();
    DrawBackgroundInto(page);
    // The seen flag, which stops the volunteer hint, is only set from turn 2 on.
    if (gameState.turnNumber >= 2) gameState.flags |= kGameFlagListScreenSeen;
    if (page.pixels) {
        DrawCaptionBand(page, 0, 100, langText.Get(EmptyListText()), 1);
        if (RunTransition(page, kTransitionDissolve, 30) == -1) return -1;
    }
    if (job.WaitClick(1) == -1) return -1;
    PlayUiSound(5);
    return 0;
}

// Leaves the list screen. The focus item, the Ctrl-reorder and enhance flags, and the list kind
// are cleared. A unit being equipped sends the view to the base map; otherwise it returns to the
// sub-view the list was opened from.
int CloseListScreen(int previousSubView) {
    ArmyScreenState& s = State();
    PlayUiSound(17);
    s.itemInFocus = nullptr;
    const int next = s.unitEquipping ? kSubViewBaseMap : previousSubView;
    s.subView = static_cast<uint8_t>(next);
    s.flags &= ~(kArmyCtrlReorder | kArmyEnhanceMode);
    SetBaseMenuStates();
    s.listKind = 0;
    // The status page gets back the tab saved by OpenListScreen, and the army list is rebuilt for
    // it, either through the squad editor or by a plain refill.
    if (next == kSubViewStatusPage) {
        s.panelTab = s.returnTab;
        if (s.panelTab == kPanelTabSquads) {
            if (OpenSquadEdit(editSquad, true) == -1) return -1;
        } else {
            FillArmyList();
        }
        return ShowSoldierStatusPage() == -1 ? -1 : 0;
    }
    if (next == kSubViewSquadEditor) return OpenSquadEdit(editSquad, false) == -1 ? -1 : 0;
    // Returning to the base view is where the one-time squads hint is shown, in place of the plain
    // tab switch.
    if (SquadsHintDue()) return ShowSquadsHint();
    return SwitchArmyTab(s.panelTab, 0) == -1 ? -1 : 0;
}

// Runs the action for the chosen row, with the -1 / 0 / 1 convention.
int ListScreenRowAction(int row, CScreenJob& job) {
    ArmyScreenState& s = State();
    switch (s.listKind) {
    case kListVolunteers:
        return HireVolunteer(row, job);
    case kListReserve: {
        CChr* unit = ListedUnit(row);
        if (!unit) return 0;
        PlayUiSound(20);
        // A reserve unit joins the open squad and the list closes.
        AssignUnitToSquad(*unit, editSquad);
        MarkUnsaved();
        return 1;
    }
    case kListItemHolders: {
        CChr* unit = ListedUnit(row);
        if (!unit || !s.itemInFocus) return 0;
        return EquipResult(EquipItemOnUnit(*unit, int(s.itemInFocus - gameState.itemTable)));
    }
    case kListWeapons:
    case kListMagic: {
        const int item = ArmyListItem(row);
        // Rows must name an in-use item slot from 1 to kLastItemSlot.
        if (item <= 0 || item > kLastItemSlot || !ItemInUse(item)) return 0;
        if (s.flags & kArmyEnhanceMode) return EnhanceWithRow(item);
        if (!currentUnit) return 0;
        return EquipResult(EquipItemOnUnit(*currentUnit, item));
    }
    default:
        return 0;
    }
}

namespace {

// Runs the list one pass per frame until a row action, a key or a button ends it. Keys are matched
// first. Then comes the Ctrl reorder in the squad editor, then the button set when the list isn't
// scrolling, and finally the pointer hits on rows.
int RunListScreenPasses(ListRowCallback callback, CScreenJob& job) {
    ArmyScreenState& s = State();
    listPressedRow = -1;
    for (;;) {
        const uint32_t pressed = inputState.pressedInput;
        const uint32_t repeated = inputState.repeatedInput;
        const uint32_t held = inputState.heldInput;
        int keyButton = -1;
        // Tab, D and Z stand in for HUD buttons 0, 3 and 2 when they are usable; X presses
        // whichever check box (10 or 11) is usable.
        if ((pressed & kInTab) && ButtonUsable(0))
            keyButton = 0;
        else if ((pressed & kInD) && ButtonUsable(3))
            keyButton = 3;
        else if ((pressed & kInZ) && ButtonUsable(2))
            keyButton = 2;
        else if (pressed & kInX)
            keyButton = ButtonUsable(10) ? 10 : ButtonUsable(11) ? 11 : -1;

        if (keyButton < 0) {
            const int cursor = listView.cursorRow;
            // Ctrl reorder works only on a member row of the squad editor, never on the empty row;
            // Up stops at row 0 and Down stops at LastMemberRow.
            if (s.subView == kSubViewSquadEditor && editSquad && (held & kInCtrl) && cursor >= 0 &&
                cursor < ListScreenRowCount() && cursor != s.extraRow) {
                s.flags |= kArmyCtrlReorder;
                if ((repeated & kInUp) && cursor > 0)
                    SwapListedUnits(cursor, cursor - 1);
                else if ((repeated & kInDown) && cursor < LastMemberRow())
                    SwapListedUnits(cursor, cursor + 1);
            } else {
                s.flags &= ~kArmyCtrlReorder;
            }
            // Enter and the back keys act only when the list view did not consume the keys this
            // pass and no click is held.
            if (!listView.KeyUpdate(false) && !(held & kInClick)) {
                if (pressed & kInEnter) {
                    ResetListDrag();
                    PlayUiSound(3);
                    const int row = listView.cursorRow;
                    if (callback && row >= 0 && row < ListScreenRowCount()) {
                        const int r = callback(row, job);
                        if (r == -1) return -1;
                        // A result of 1 from the row action closes the list; 0 pumps a frame and
                        // starts a new pass.
                        if (r == 1) return 0;
                    }
                    if (PumpFrame(0) == -1) return -1;
                    continue;
                }
                if (pressed & (kInRightClick | kInLeft | kInEsc)) {
                    PlayUiSound(5);
                    s.flags &= ~kArmyCtrlReorder;
                    return 0;
                }
            }
        }

        // While the scrollbar is dragged, the pointer drags the list or inertia is left, the
        // buttons are not updated, so a scroll gesture cannot click one.
        const bool listMoving =
            listView.bar.dragging || listView.drag.lastX >= 0 || listView.drag.inertia != 0;
        if (!listMoving) {
            const int state = UpdateButtonSet(activeButtons, &sceneCommand, screenView, inputState.pointerX,
                                              inputState.pointerY, (held & kInClick) != 0, gameTick);
            if (state == kSetClicked || keyButton >= 0) {
                ClearButtonHover(activeButtons);
                if (keyButton >= 0) sceneCommand = keyButton;
                const int button = sceneCommand;
                // Buttons 0 to 3 run menu tabs; the list closes when the tab returns nonzero or
                // when button 3 was chosen, else the pass restarts without drawing.
                if (button >= 0 && button <= 3) {
                    const int m = RunMenuTab(button);
                    if (m == -1) return -1;
                    if (m != 0 || button == 3) return 0;
                    continue;
                }
                switch (button) {
                // Buttons 8 and 9 close the list; 10 and 11 toggle their check flag and redraw the
                // backdrop into workSurface, and 11 also refills the list first.
                case 8:
                case 9:
                    PlayUiSound(5);
                    return 0;
                case 10:
                    PlayUiSound(3);
                    s.flags ^= kArmyListCheck1;
                    DrawListScreenBackground(workSurface);
                    break;
                case 11:
                    PlayUiSound(3);
                    s.flags ^= kArmyListCheck2;
                    FillArmyListByKind(s.listKind);
                    DrawListScreenBackground(workSurface);
                    break;
                // Buttons 4 to 7 leave the list for another army tab.
                case 4:
                case 5:
                case 6:
                case 7:
                    PlayUiSound(22);
                    return SwitchArmyTab(button, 1) == -1 ? -1 : 0;
                default:
                    break;
                }
            }
        }

        // The row pressed, for the squad editor's drag and drop and its drawing.
        if ((pressed & kInClick) && listView.bar.dragging == 0)
            listPressedRow = RowUnder(inputState.pointerX, inputState.pointerY);
        // A row hit scrolls the row into view when it was partly hidden; only a fully visible row
        // runs the action.
        const int row = HitTestArmyList(activeButtons);
        if (row >= 0) {
            listPressedRow = -1;
            PlayUiSound(3);
            ResetListDrag();
            if (listView.EnsureVisible(row)) {
                PlayUiSound(2);
            } else if (callback) {
                const int r = callback(row, job);
                if (r == -1) return -1;
                if (r == 1) return 0;
            }
        } else {
            // Without a row hit this pass, a press held from an earlier pass may be dropped here.
            DropPressedRow();
        }
        // Every pass that gets this far draws the base phase and ends a frame.
        DrawBasePhase(screenView, 1, 0, 1);
        if (EndFrame(1) == -1) return -1;
    }
}

} // namespace

int ListScreenLoop(ListRowCallback callback, CScreenJob& job) {
    if (RunListScreenPasses(callback, job) == -1) return -1;
    // The key or button that ended the list must not read as a new press in the next view.
    return WaitOutHeldInput() == -1 ? -1 : 0;
}

// Opens a list screen of the given kind and runs it until it closes. Returns -1 on abort, else 0.
int OpenListScreen(int kind) {
    ArmyScreenState& s = State();
    // returnTab and the previous sub-view are what CloseListScreen goes back to.
    s.returnTab = s.panelTab;
    const int previous = s.subView;
    s.subView = kSubViewListScreen;
    s.listKind = static_cast<uint8_t>(kind);
    // PlaceRecruit reads kArmyFromSquadEditor to put hires into the open squad.
    if (previous == kSubViewSquadEditor)
        s.flags |= kArmyFromSquadEditor;
    else
        s.flags &= ~kArmyFromSquadEditor;
    // Both check boxes start unticked on each open.
    s.flags &= ~(kArmyListCheck1 | kArmyListCheck2);
    SetBaseMenuStates();
    FillArmyListByKind(kind);
    if (kind == kListReserve) SortArmyList(kPanelTabSoldiers, gameState.listSort[0]);
    PlayUiSound(22);

    CScreenJob job;
    job.SetSurfaces(&sceneSurfaces[0]);
    const SurfaceView page = job.TargetView();
    DrawListScreenBackground(workSurface);
    ComposePage(page);
    if (page.pixels && RunTransition(page, kTransitionDissolve, kind == kListVolunteers ? 45 : 60) == -1)
        return -1;

    // An empty list shows the notice and closes at once; in key mode the cursor goes to the last
    // row of the view it returns to.
    if (ArmyListRows() == 0) {
        if (ShowEmptyListNotice(job) == -1) return -1;
        if (CloseListScreen(previous) == -1) return -1;
        if (!InPointerMode()) {
            s.listFocus = 1;
            PlayUiSound(21);
            listView.cursorRow = static_cast<int16_t>(std::max(ListScreenRowCount() - 1, 0));
        }
        return 0;
    }
    if (!InPointerMode()) {
        s.listFocus = 1;
        listView.cursorRow = 0;
    }
    // The volunteer hint appears only until the list-screen-seen flag is set.
    if (kind == kListVolunteers && !(gameState.flags & kGameFlagListScreenSeen) &&
        ShowMessage(kTextVolunteerHint, 3, 0, 0) == -1)
        return -1;
    const int loop = ListScreenLoop(ListScreenRowAction, job);
    if (loop == -1) return -1;
    return CloseListScreen(previous);
}
