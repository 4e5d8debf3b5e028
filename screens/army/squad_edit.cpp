/*
 * Edits one squad, or the reserve when the squad is null, as army list rows plus an extra empty
 * row while there is room. editSquad is shared by every step here. OpenSquadEdit refills the list
 * after each change, SquadEditRowAction handles a chosen row, and ShowSoldierActionMenu offers
 * status, move, leave squad and dismiss for one unit. A move starts by storing the unit in
 * unitToMove, and the next chosen row or member swaps, places or drops it. SquadMemberMenu does
 * the same from the squads panel, picking the member by the pointer column. DrawSquadEditScreen
 * draws the list with its cursors, reorder arrows and drag marks.
 */
#include "screens/army/squad_edit.h"

#include <algorithm>

#include "army/field/battle.h"
#include "army/formation.h"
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
#include "engine/ui/dialogs.h"
#include "engine/ui/list_view.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/list_screen.h"
#include "screens/army/soldier_commands.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/soldier_status.h"
#include "screens/army/squad_rows.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/messages.h"
#include "screens/scene_redraw.h"

// Null means the reserve is being edited.
CPlaNode* editSquad = nullptr;
// The last choice made on the empty row: 0 for volunteers, 1 for the reserve.
uint8_t emptyRowChoice = 0;

namespace {

constexpr int kTextVolunteersEntry = 122;
constexpr int kTextReserveEntry = 123;
constexpr int kTextStatusEntry = 118;
constexpr int kTextMoveLog = 201;
constexpr int kTextSquadsLocked = 640;
// The drag marks of the squad editor.
constexpr uint16_t kDropOutline = 0x7f2a;
constexpr uint16_t kPlateOutline = 0x676a;

// The unit to move is placed: forgotten, the army recounted and the HUD rebuilt.
void FinishMove(bool changed) {
    armyScreenState.unitToMove = nullptr;
    RecountArmy();
    RefreshSceneHud();
    // Only a real change marks the campaign unsaved. Every move still recounts the army and
    // rebuilds the HUD.
    if (changed) MarkUnsaved();
}

// The last line of the squad names for the log: from, to.
void LogMove(const CChr& unit, const CPlaNode* from, const CPlaNode* to) {
    char fromName[96], toName[96], text[320];
    FormatSquadName(fromName, from);
    FormatSquadName(toName, to);
    FormatText(text, langText.Get(kTextMoveLog), {unit.name, fromName, toName});
    battleLog.Add(text);
}

// Row top on the screen of a list row.
int RowTop(int row) {
    return listView.y + row * listView.rowHeight - listView.scroll;
}

void DrawReorderArrows(const SurfaceView& view) {
    const int row = listView.cursorRow;
    if (row < 0 || row >= ArmyListRows()) return;
    const SurfaceView clip = WholeClip(view);
    const int x = listView.x + listView.width / 2 - 10;
    const int top = RowTop(row);
    const int blink = BlinkPhase16();
    // The extra empty row is not a member, so the last member is the row above it.
    const int lastMember = armyScreenState.extraRow >= 0 ? armyScreenState.extraRow - 1 : ArmyListRows() - 1;
    // No up arrow on the first row and no down arrow on the last member. The blink makes both
    // arrows bob.
    if (row != 0) mainImage.DrawFlip(view, clip, x, top - blink - 16, 1);
    if (row != lastMember) mainImage.Draw(view, clip, x, top + blink + listView.rowHeight - 12, 1);
}

void DrawDragMarks(const SurfaceView& view) {
    const ArmyScreenState& s = armyScreenState;
    // Drag marks appear only while editing a squad (not the reserve) with the click held.
    if (!editSquad || !(inputState.heldInput & kInClick)) return;
    const bool moving = listView.drag.lastX >= 0 || listView.drag.inertia != 0;
    if (!moving || !(listView.drag.flags & kDragLeftTapArea)) return;
    const int source = listPressedRow;
    // Only a real unit row can be dragged, so the empty row is never a source.
    if (source < 0 || source >= ArmyListRows() || source == s.extraRow) return;
    const SurfaceView clip = ArmyListClip();
    const SurfaceView band = ArmyBandClip();
    const int lx = listView.x, lw = listView.width, rh = listView.rowHeight;
    BlendRectClipped(view, clip, lx, RowTop(source), lw, rh - 2, 180, 160, 50, 0.6f);
    const int py = inputState.pointerY;
    const int target = listView.RowAt(inputState.pointerX, py);
    // The target gets an outline, three inner frames fading inwards and blinking side arrows. This
    // happens only on another unit row.
    if (target >= 0 && target < ArmyListRows() && target != s.extraRow && target != source) {
        const int top = RowTop(target);
        DrawFrameRectClipped(view, clip, lx - 1, top, lw + 2, rh, kDropOutline);
        const float fades[3] = {0.9f, 0.7f, 0.6f};
        for (int i = 0; i < 3; ++i)
            BlendFrame15InView(view, lx + i, top + 1 + i, lw - 2 * i, rh - 2 - 2 * i, kDropOutline, fades[i]);
        const int blink = BlinkPhase16();
        mainImage.Draw(view, band, lx - blink - 13, top + 18, 3);
        mainImage.DrawMirror(view, band, lx + lw - 20 + blink, top + 18, 3);
    }
    // The plate is centred on the pointer's y and follows it with the dragged unit's name.
    const int plateY = py - rh / 2;
    BlendStageGridChecker(view, lx, plateY, lw, rh, 0.7f);
    DrawFrameRectClipped(view, WholeClip(view), lx, plateY, lw, rh, kPlateOutline);
    if (const CChr* unit = ListedUnit(source)) {
        // The shadow falls one pixel below the name.
        DrawShadowText(view, WholeClip(view), lx + 18, py - 10, unit->name, -1, 0, 0, CurrentLanguageFont());
    }
}

} // namespace

CChr* SquadMemberAt(const CPlaNode* squad, int pointerX) {
    if (!squad || pointerX < kMemberColumnX) return nullptr;
    // Columns start at kMemberColumnX. A pointer 2.5 column widths past it gives column 2, and a
    // column of kPlayerSquadSize or more gives no member.
    const int column = (pointerX - kMemberColumnX) / kMemberColumnWidth;
    if (column >= kPlayerSquadSize) return nullptr;
    return LiveUnitAt(squad->children[column]);
}

int CollectReserveUnits() {
    if (!ArmyListReady()) return 0;
    CSortList& list = ArmyList();
    int32_t n = 0;
    // Player units reach slot 109, so the reserve covers it too.
    for (int i = kFirstPlayerUnit; i <= kLastPlayerUnit && n < list.capacity; ++i) {
        const CChr& c = gameState.chrTable[i];
        if (c.index == 0 || c.node != 0 || ChrIsHero(c)) continue;
        if (c.flags & (kChrEnemy | kChrVolunteer)) continue;
        // Each entry is keyed by the cached force, so the sort puts the strongest reserve unit
        // first.
        list[n++] = SortEntry{i, intptr_t(c.cachedForce), 0};
    }
    // Holds the last index, which is -1 for an empty reserve.
    list.owner[0] = n - 1;
    if (n >= 2) list.SortDescending(n - 1);
    return n;
}

void FillSquadEditList(const CPlaNode* squad, bool withEmptyRow) {
    ClearArmyList();
    if (!ArmyListReady()) return;
    CSortList& list = ArmyList();
    int32_t n = 0;
    if (squad) {
        for (int i = 0; i < kNodeMaxChildren && n < list.capacity; ++i) {
            if (squad->children[i] == 0) break;
            // Members are keyed by their slot, in child order up to the first empty child.
            list[n++] = SortEntry{squad->children[i], i, 0};
        }
        list.owner[0] = n - 1;
        // The empty row appears only while the squad has room, or the reserve is below unitCap.
        if (withEmptyRow && n < kPlayerSquadSize) armyScreenState.extraRow = n;
    } else {
        n = CollectReserveUnits();
        if (withEmptyRow && n < unitCap) armyScreenState.extraRow = n;
    }
    LayoutArmyList(0, n + (armyScreenState.extraRow >= 0 ? 1 : 0));
}

void AssignUnitToSquad(CChr& unit, CPlaNode* squad) {
    // The move is logged even when a full squad keeps the unit where it was.
    LogMove(unit, LiveNodeAt(unit.node), squad);
    // A squad without room keeps the unit where it was rather than dropping it to the reserve.
    if (!squad || NodeChildCount(*squad) < SquadMemberLimit(*squad)) {
        ChrLeaveNode(unit);
        // With a null squad the unit only leaves its node, which puts it in the reserve.
        if (squad) AttachUnitToNode(squad->index, &unit);
    }
    PlaySpecialVoice(&unit);
}

int OpenSquadEdit(CPlaNode* squad, bool noIntro) {
    ArmyScreenState& s = armyScreenState;
    // A reopen inside the editor keeps the scroll, and entering from elsewhere starts at the top.
    const int keep = s.subView == kSubViewSquadEditor ? listView.scroll : 0;
    editSquad = squad;
    s.subView = kSubViewSquadEditor;
    SetBaseMenuStates();
    FillSquadEditList(squad, true);
    listView.drag.Reset();
    listView.dragRow = -1;
    listView.ScrollTo(keep);
    // Without the intro, the list is refilled and no transition runs. Focus is left as it was.
    if (noIntro) return 0;
    CScreenJob job;
    job.SetSurfaces(&sceneSurfaces[0]);
    const SurfaceView page = job.TargetView();
    RefreshBasePhaseHud(workSurface, 1);
    if (page.pixels && workSurface.pixels) {
        workSurface.CopyToView(page);
        // The list is drawn only on the soldier to magic panel tabs, matching DrawSquadEditScreen.
        if (s.panelTab >= kPanelTabSoldiers && s.panelTab <= kPanelTabMagic)
            DrawSoldierList(page, false, 0, -1);
        if (RunTransition(page, kTransitionDissolve, 60) == -1) return -1;
    }
    if (!InPointerMode()) {
        s.listFocus = 1;
        listView.cursorRow = 0;
    }
    return 0;
}

int SquadEditScreen(CPlaNode* squad) {
    if (OpenSquadEdit(squad, false) == -1) return -1;
    CScreenJob job;
    job.SetSurfaces(&sceneSurfaces[0]);
    if (ListScreenLoop(SquadEditRowAction, job) == -1) return -1;
    // When the session returns to the title, the list screen is left without closing to the base
    // map.
    if (sessionFlags & kSessionReturnToTitle) return 0;
    return CloseListScreen(kSubViewBaseMap);
}

int SquadEditRowAction(int row, CScreenJob&) {
    ArmyScreenState& s = armyScreenState;
    CChr* unit = row != s.extraRow ? ListedUnit(row) : nullptr;
    if (CChr* moving = s.unitToMove) {
        // Choosing the moving unit itself only sounds: 1 in pointer mode, the warning 18 with
        // keys.
        if (unit == moving) {
            PlayUiSound(InPointerMode() ? 1 : 18);
            return 0;
        }
        PlayUiSound(20);
        // Both units are logged before the swap, each going to the other's squad.
        if (unit) {
            const CPlaNode* from = LiveNodeAt(moving->node);
            LogMove(*moving, from, editSquad);
            LogMove(*unit, editSquad, from);
            SwapUnitSlots(moving, unit);
            PlaySpecialVoice(moving);
        } else if (row == s.extraRow) {
            AssignUnitToSquad(*moving, editSquad);
        }
        // Any other row also ends the move, and the list reopens with its intro.
        CancelArmySelection(1);
        RecountArmy();
        if (OpenSquadEdit(editSquad, false) == -1) return -1;
        MarkUnsaved();
        return 0;
    }
    if (unit) return ShowSoldierActionMenu(*unit, row, false);
    if (row != s.extraRow) return 0;

    int choice = 0;
    if (editSquad) {
        if (InPointerMode()) {
            // In pointer mode the half of the empty row picks: the right half opens the reserve,
            // the left half the volunteers.
            choice = inputState.pointerX >= listView.x + listView.width / 2 ? 1 : 0;
        } else {
            PlayUiSound(6);
            const char* texts[2] = {langText.Get(kTextVolunteersEntry), langText.Get(kTextReserveEntry)};
            ChoiceDialogArgs args;
            args.texts = texts;
            args.count = 2;
            args.dim = true;
            args.chooseSound = 3;
            args.japaneseFont = IsJapanese();
            args.initial = emptyRowChoice;
            const int r = ChoiceDialog(args);
            if (r == -1) return -1;
            // The dialog's choices are 1 and 2. Anything else cancels without changing
            // emptyRowChoice.
            if (r < 1 || r > 2) return 0;
            choice = r - 1;
        }
        emptyRowChoice = static_cast<uint8_t>(choice);
    }
    // While editing the reserve, choice stays 0, so the empty row always opens the volunteers.
    if (choice == 1) {
        if (OpenListScreen(kListReserve) == -1) return -1;
        RecountArmy();
    } else {
        if (OpenListScreen(kListVolunteers) == -1) return -1;
        BuildSoldierRanking();
    }
    if (!InPointerMode()) {
        s.listFocus = 1;
        PlayUiSound(21);
        // A keyboard user starts on the last row of the list just opened.
        listView.cursorRow = static_cast<int16_t>(std::max(ListScreenRowCount() - 1, 0));
    }
    return 0;
}

int ShowSoldierActionMenu(CChr& unit, int row, bool quiet) {
    ArmyScreenState& s = armyScreenState;
    DimScene(3);
    if (!quiet) PlayUiSound(21);
    DrawWindowTextBox(screenView, 60, -160, unit.name);
    const char* texts[4];
    for (int i = 0; i < 4; ++i)
        texts[i] = langText.Get(kTextStatusEntry + i);
    ChoiceDialogArgs args;
    args.xOffset = 60;
    args.yOffset = -8;
    args.texts = texts;
    args.count = 4;
    args.chooseSound = 0;
    args.japaneseFont = IsJapanese();
    args.initial = InPointerMode() ? -1 : 0;
    // Leaving the squad (the third entry) is disabled for a squadless unit, or until the first
    // squad is formed.
    if (unit.node == 0 || !(gameState.flags & kGameFlagFirstSquadFormed)) args.disabledMask = 1u << 2;
    const int r = ChoiceDialog(args);
    if (r == -1) return -1;
    switch (r) {
    case 1:
        // quiet also opens the status page read-only.
        if (RunSoldierStatus(&unit, row, quiet) == -1) return -1;
        // 1 leaves the list when the status page began equipping, or a squadless unit was picked
        // to move.
        if (s.unitEquipping || (s.unitToMove && unit.node == 0)) return 1;
        if (!InPointerMode()) listView.cursorRow = static_cast<int16_t>(row);
        return 0;
    case 2:
        s.unitToMove = &unit;
        return 1;
    case 3:
        PlayUiSound(20);
        ChrLeaveNode(unit);
        RecountArmy();
        // Quiet callers (the squads panel) do not reopen the editor after a change.
        if (!quiet && OpenSquadEdit(editSquad, false) == -1) return -1;
        MarkUnsaved();
        return 0;
    case 4: {
        const int d = DismissSoldier(unit);
        if (d == -1) return -1;
        RecountArmy();
        // The editor reopens only when the dismissal returned 1.
        if (d == 1 && !quiet && OpenSquadEdit(editSquad, false) == -1) return -1;
        return 0;
    }
    default:
        return 0;
    }
}

int SquadMemberMenu(int row) {
    ArmyScreenState& s = armyScreenState;
    // Rows from 2 on are locked until the first squad is formed.
    if (row >= 2 && !(gameState.flags & kGameFlagFirstSquadFormed))
        return ShowMessage(kTextSquadsLocked, 3, 0, 0) == -1 ? -1 : 0;
    PlayUiSound(21);
    // The reserve row stands for a null squad, so the editor opened below shows the reserve.
    const bool reserve = row == s.reserveRow;
    CPlaNode* squad = reserve ? nullptr : LiveNodeAt(ArmyListItem(row));
    if (!reserve && !squad) return 0;
    const int px = inputState.pointerX;
    if (CChr* moving = s.unitToMove) {
        if (reserve) {
            PlayUiSound(20);
            ChrLeaveNode(*moving);
            FinishMove(true);
            return 0;
        }
        if (CChr* member = SquadMemberAt(squad, px)) {
            PlayUiSound(20);
            // Dropping a unit on its own slot ends the move without marking unsaved.
            const bool other = member != moving;
            if (other) {
                SwapUnitSlots(member, moving);
                PlaySpecialVoice(moving);
            }
            FinishMove(other);
            return 0;
        }
        if (NodeChildCount(*squad) < kPlayerSquadSize) {
            PlayUiSound(20);
            MoveUnitToNode(squad->index, moving);
            PlaySpecialVoice(moving);
            FinishMove(true);
            return 0;
        }
        // A full squad opens as if nothing were being moved.
    }
    editSquad = squad;
    if (squad) {
        if (CChr* member = SquadMemberAt(squad, px)) {
            // A member under the pointer gets the quiet action menu in place of the editor.
            if (ShowSoldierActionMenu(*member, 0, true) == -1) return -1;
            RefreshSceneHud();
            return 0;
        }
    }
    if (SquadEditScreen(editSquad) == -1) return -1;
    // A keyboard user comes back to the row the editor was opened from, unless the session
    // returned to the title.
    if (!(sessionFlags & kSessionReturnToTitle) && !InPointerMode()) {
        s.listFocus = 1;
        PlayUiSound(21);
        listView.cursorRow = static_cast<int16_t>(row);
    }
    return 0;
}

void DrawSquadEditScreen(const SurfaceView& view, bool restore, bool withCursors) {
    const ArmyScreenState& s = armyScreenState;
    if (restore && workSurface.pixels) workSurface.CopyToView(view);
    if (s.panelTab >= kPanelTabSoldiers && s.panelTab <= kPanelTabMagic) DrawSoldierList(view, false, 0, -1);
    if (!withCursors) return;
    DrawBasePhaseCursors(view, sceneCommand);
    if (s.flags & kArmyCtrlReorder) DrawReorderArrows(view);
    // Drawn last, so the drag plate lies over the list and the cursors.
    DrawDragMarks(view);
}
