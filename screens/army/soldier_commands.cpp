/*
 * Runs the small modal choices for one unit, each drawn over screenView and each answering -1 once
 * a dialog, menu or frame reports the window closing. The command menu sends its choices to the
 * move request (armyScreenState), to leaving the squad, or to DismissSoldier, which asks once or
 * twice before releasing the unit. The mark and formation pickers write their choice into bit
 * fields of the unit, and every change calls MarkUnsaved and redraws the status page. The face
 * picker builds its page in savedScreen and runs its own frame loop with a CMenuGrid and a
 * CButtonSet sharing one cursor.
 */
#include "screens/army/soldier_commands.h"

#include <algorithm>
#include <cstdio>

#include "army/formation.h"
#include "army/session_state.h"
#include "army/unit_rules.h"
#include "army/army_totals.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/bmp_image.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/menu_grid.h"
#include "engine/ui/message_box.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/screen_copy.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/soldier_status.h"
#include "screens/base/army_panel.h"
#include "screens/map/hub.h"
#include "screens/scene_redraw.h"

namespace {

// Indices into langText. Some are bases with an offset added: the spirit name plus ChrSpirit, and
// the command and formation texts plus 0..2.
constexpr int kTextHeroSpirit = 93;
constexpr int kTextSpiritName = 98;
constexpr int kTextMarkNone = 111;
constexpr int kTextMark = 112;
constexpr int kTextFormationPrompt = 113;
constexpr int kTextFormationRows = 114;
constexpr int kTextHeroFormation = 117;
constexpr int kTextCommands = 119;
constexpr int kTextDismiss = 203;
constexpr int kTextDismissMarked = 204;
constexpr int kTextDismissed = 205;
// Mark rows 0..9, where row 0 means no mark; the back row comes after them.
constexpr int kMarkRows = 10;
constexpr int kLastMark = 9;

// Every other pixel darkened once more (the checkerboard through table 5).
void CheckerScene() {
    RemapCheckerInView(screenView, 0, 0, screenView.width, screenView.height, shadeTables[5]);
}

// The face picker's entry rectangle.
ClipRect FaceEntryRect(int entry) {
    // The back button sits apart at the bottom; entries 0..29 stand in columns of ten.
    if (entry == kFaceBackEntry) return ClipRect{400, 455, 160, 44};
    if (entry == 0) return ClipRect{272, 40, 180, 34};
    // Column entry / 10, row entry % 10: entry 13 lands at (472, 160).
    return ClipRect{272 + 200 * (entry / 10), 40 + 40 * (entry % 10), 180, 34};
}

} // namespace

// Each entry gets its rectangle, the highlight draw callback and its neighbours, and is drawn into
// the page. The clip has no pixels and only bounds drawing to the page.
void DrawFacePickerEntries(const SurfaceView& page, ButtonEntry* entries) {
    const SurfaceView clip{nullptr, 0, 0, page.width, page.height, 0};
    for (int i = 0; i < kFaceEntries; ++i) {
        const ClipRect r = FaceEntryRect(i);
        ButtonEntry& e = entries[i];
        e = UsableEntry(r.x, r.y, r.w, r.h, i);
        e.draw = DrawMenuItemHighlight;
        FaceEntryNeighbours(i, &e.up, &e.down, &e.left, &e.right);
        if (i == kFaceBackEntry) {
            // The back panel has an empty label, so its icon and the BACK text can be drawn over
            // it.
            DrawButtonPanel(page, clip, r.x, r.y, r.w, r.h, "");
            sysImage.Draw(page, clip, 410, 461, 3);
            DrawAlphaText(page, clip, 446, 474, "BACK", 5);
            continue;
        }
        // A picture that did not load is still offered, its name greyed.
        char text[32];
        // Entry i shows faceSurfaces[i - 1]; entry 0 has no picture of its own.
        if (i == 0)
            std::snprintf(text, sizeof text, "Default");
        else if (faceSurfaces[i - 1].pixels)
            std::snprintf(text, sizeof text, "%02d.bmp", i);
        else
            std::snprintf(text, sizeof text, "$6%02d.bmp$-", i);
        DrawButtonPanel(page, clip, r.x, r.y, r.w, r.h, text);
    }
    // An empty entry ends the list, so entries must hold kFaceEntries + 1 slots.
    entries[kFaceEntries] = ButtonEntry{};
}

void FaceEntryNeighbours(int entry, uint8_t* up, uint8_t* down, uint8_t* left, uint8_t* right) {
    uint8_t u = kNoNeighbour, d = kNoNeighbour, l = kNoNeighbour, r = kNoNeighbour;
    // From the back button, up goes to the bottom of the first column (9) and down goes to entry
    // 0. Any entry outside the grid gets no neighbours at all.
    if (entry == kFaceBackEntry) {
        u = 9;
        d = 0;
    } else if (entry >= 0 && entry < faceGridCount) {
        // A scratch entry lets SetGridNeighbours compute the grid links without touching the
        // caller's entries.
        ButtonEntry cell;
        SetGridNeighbours(cell, entry);
        u = cell.up;
        d = cell.down;
        l = cell.left;
        r = cell.right;
    }
    // Null pointers are skipped, so a caller can ask for only some directions.
    if (up) *up = u;
    if (down) *down = d;
    if (left) *left = l;
    if (right) *right = r;
}

const char* GetSpiritName(const CChr& unit) {
    // A hero has a spirit text only in Japanese; in any other language the name is "--". Every
    // other unit indexes the texts by its spirit value.
    if (ChrIsHero(unit)) return IsJapanese() ? langText.Get(kTextHeroSpirit) : "--";
    return langText.Get(kTextSpiritName + ChrSpirit(unit));
}

int ShowMessageOverScene(const char* text) {
    PlayUiSound(3);
    DimScene(3);
    return ShowMessageBox(screenView, text, 0, 0, CurrentLanguageFont(), 0) < 0 ? -1 : 0;
}

int DismissSoldier(CChr& unit) {
    // A hero is never dismissed: the answer is 0, with no dialog.
    if (ChrIsHero(unit)) return 0;
    // Redraws the blurred, grey scene before each dialog, because the dialog draws straight over
    // screenView.
    auto picture = [] {
        DrawSceneBackground(screenView, 0);
        BlurRect(screenView, 2, 0, 0, screenView.width, screenView.height);
        GrayscaleRect(screenView, 0, 0, screenView.width, screenView.height);
    };
    char text[256];
    picture();
    PlayUiSound(6);
    FormatText(text, langText.Get(kTextDismiss), {unit.name});
    int r = MessageDialog(0, text, kDialogOkCancel, 0, 3, -1);
    // 0 is the confirming answer. Any other positive answer refuses with 0; a negative one means
    // the window is closing.
    if (r != 0) return r < 0 ? -1 : 0;
    // A marked unit needs a second confirmation before it goes.
    if (ChrMark(unit) != 0) {
        picture();
        PlayUiSound(6);
        PlayUiSound(25);
        FormatText(text, langText.Get(kTextDismissMarked), {unit.name});
        r = MessageDialog(-100, text, kDialogOkCancel, 0, 3, -1);
        if (r != 0) return r < 0 ? -1 : 0;
    }
    // The log line is formatted before ReleaseChr, while the unit's name is still read from it.
    PlayUiSound(94);
    FormatText(text, langText.Get(kTextDismissed), {unit.name});
    battleLog.Add(text);
    ReleaseChr(&unit);
    BuildSoldierRanking();
    MarkUnsaved();
    return 1;
}

int ShowSoldierCommandMenu(CChr& unit) {
    DimScene(3);
    PlayUiSound(21);
    DrawWindowTextBox(screenView, 60, -128, unit.name);
    const char* texts[3] = {langText.Get(kTextCommands), langText.Get(kTextCommands + 1),
                            langText.Get(kTextCommands + 2)};
    ChoiceDialogArgs args;
    args.xOffset = 60;
    args.yOffset = -8;
    args.texts = texts;
    args.count = 3;
    args.chooseSound = 0;
    args.initial = 0;
    // Leaving the squad needs a squad, and the squads hint seen.
    if (unit.node == 0 || !(gameState.flags & kGameFlagFirstSquadFormed)) args.disabledMask = 1u << 1;
    // 1..3 are the three commands and -1 means closing; any other answer stays on the page with 0.
    // The 1 from moving, or from a completed dismissal, tells the caller to close the status page.
    switch (ChoiceDialog(args)) {
    case -1:
        return -1;
    case 1:
        // The move itself happens on the squads tab, which picks up unitToMove.
        armyScreenState.unitToMove = &unit;
        armyScreenState.panelTab = kPanelTabSquads;
        return 1;
    case 2:
        PlayUiSound(20);
        ChrLeaveNode(unit);
        RecountArmy();
        DrawSoldierStatusPage();
        MarkUnsaved();
        return 0;
    case 3:
        return DismissSoldier(unit);
    default:
        return 0;
    }
}

void CMenuChrMk::DrawItem(const SurfaceView& view, int x, int y, int row) {
    // The last row is always the back row.
    if (row == rowCount - 1) {
        DrawBackItem(view, x, y);
        return;
    }
    char text[64];
    if (row == 0) {
        FormatText(text, langText.Get(kTextMarkNone));
    } else {
        // Uses the same icon number, 83 + mark, that the list rows draw beside a marked unit.
        mainImage.Draw(view, view, x + 12, y + 10, 83 + row);
        FormatText(text, langText.Get(kTextMark), {row});
    }
    DrawShadowText(view, view, x + 40, y + 13, text, -1, 0, 0, 1);
}

int ChooseSoldierMark(CChr& unit) {
    DimScene(3);
    CheckerScene();
    PlayUiSound(21);
    CMenuChrMk menu;
    menu.x = 320;
    menu.y = 40;
    menu.width = 320;
    menu.height = 462;
    menu.rowHeight = 42;
    menu.rowCount = kMarkRows + 1;
    // A mark above nine (from a save written elsewhere) counts as none.
    const int current = ChrMark(unit) > kLastMark ? 0 : ChrMark(unit);
    menu.initialCursor = static_cast<int16_t>(current);
    // Captures the dimmed, checkered scene as the backdrop the menu redraws on each frame.
    CopyScreenToSurface(savedScreen);
    int r = 0;
    {
        // The battle log is held for the menu's lifetime only and is released before the result is
        // read.
        BattleLogFreeze hideLog;
        r = menu.Run(&savedScreen, 0);
    }
    if (r < 0) return -1;
    if (r == kMenuListChosen && menu.selected >= 0) {
        PlayUiSound(0);
        // A selection past row 9, the back row, is stored as mark 0.
        const int mark = menu.selected > kLastMark ? 0 : menu.selected;
        if (mark != ChrMark(unit)) {
            // The mark lives in the low four bits, and the high four bits are kept. With
            // markDormancy 0x37, mark 2 gives 0x32.
            unit.markDormancy = static_cast<uint8_t>((unit.markDormancy & 0xF0) | mark);
            MarkUnsaved();
        }
        DrawSoldierStatusPage();
    } else if (r == kMenuListBack) {
        PlayUiSound(1);
    }
    return 0;
}

int ChooseSoldierFormation(CChr& unit) {
    DimScene(3);
    // Heroes get only a message; their formation row is not offered.
    if (ChrIsHero(unit)) {
        PlayUiSound(1);
        return ShowMessageBox(screenView, langText.Get(kTextHeroFormation), -60, 0, CurrentLanguageFont(),
                              0) < 0
                   ? -1
                   : 0;
    }
    CheckerScene();
    PlayUiSound(21);
    DrawWindowTextBox(screenView, 60, -160, langText.Get(kTextFormationPrompt));
    const char* texts[3] = {langText.Get(kTextFormationRows), langText.Get(kTextFormationRows + 1),
                            langText.Get(kTextFormationRows + 2)};
    ChoiceDialogArgs args;
    args.xOffset = 60;
    args.yOffset = -30;
    args.texts = texts;
    args.count = 3;
    args.chooseSound = 0;
    // A stored row above 2 starts the cursor on the last choice.
    args.initial = std::min(ChrFormationRow(unit), 2);
    const int choice = ChoiceDialog(args);
    if (choice < 0) return -1;
    // Choices 1..3 map to formation rows 0..2; anything else changes nothing.
    if (choice >= 1 && choice <= 3) {
        const int row = choice - 1;
        if (row != ChrFormationRow(unit)) {
            // The row lives in bits 2..3. With spiritBits 0x0F, row 1 gives (0x0F & ~0x0C) | 0x04
            // = 0x07.
            unit.spiritBits = static_cast<uint8_t>((unit.spiritBits & ~0x0C) | (row << 2));
            MarkUnsaved();
        }
        DrawSoldierStatusPage();
    }
    return 0;
}

int ChooseFacePicture(int current) {
    // Without the saved surface there is no page to draw, so the picker cancels at once.
    if (!savedScreen.pixels) return kFaceCancelled;
    const SurfaceView page = savedScreen.GetView();
    DrawSceneBackground(page, 0);
    BlurRect(page, 2, 0, 0, page.width, page.height);
    ApplyShadeTable(page, 3);
    RemapCheckerInView(page, 0, 0, page.width, page.height, shadeTables[5]);
    ButtonEntry entries[kFaceEntries + 1];
    DrawFacePickerEntries(page, entries);
    CButtonSet set;
    set.entries = entries;
    CMenuGrid grid;
    if (grid.Create(1, kFaceEntries) < 0) return kFaceCancelled;
    for (int i = 0; i < kFaceEntries; ++i)
        grid.Cell(i) = &entries[i];
    // The cursor is clamped into the entries 0..30 before it is shared with the button set.
    grid.current = std::clamp(current, 0, kFaceBackEntry);
    set.keyIndex = grid.current;
    // Restores activeButtons on every return path, including the -1 ones.
    RestoreOnExit<CButtonSet> keepActive(activeButtons);
    PlayUiSound(21);
    if (DissolveIn(screenView, page, 60) < 0) return -1;
    if (EndFrame(1) < 0) return -1;
    if (WaitOutHeldInput() < 0) return -1;
    int preview = grid.current;
    int result = kFaceCancelled;
    for (;;) {
        // Each frame starts from the clean page, then draws the cursor, the preview and the button
        // states over it.
        savedScreen.CopyToView(screenView);
        const uint32_t pressed = inputState.pressedInput;
        int chosen = -1;
        // Right click or Esc leaves with kFaceCancelled.
        if (pressed & (kInRightClick | kInEsc)) {
            PlayUiSound(1);
            break;
        }
        if (pressed & (kInEnter | kInSpace)) {
            // With no entry under the cursor, the first Enter only places the cursor on entry 0.
            if (grid.current < 0)
                grid.current = set.keyIndex = 0;
            else
                chosen = grid.current;
        } else {
            // keyIndex and grid.current are copied both ways, so the keys and the grid keep one
            // cursor.
            set.keyIndex = grid.current;
            NavigateButtonSet(set, 0, 2);
            grid.current = set.keyIndex;
            if (inputState.heldInput & (kInUp | kInDown)) preview = grid.current;
        }
        // t runs 0..15 over 32 frames; folding it gives 0..8..1, so the cursor scale swings from
        // 0.06 to 0.30 and back.
        const int t = static_cast<int>((frameCounter & 31) / 2);
        grid.DrawCursor(static_cast<float>((t < 8 ? t : 16 - t) + 2) * 0.03f, screenView);
        int hit = -1;
        const int state = UpdateButtonSet(set, &hit, screenView, inputState.pointerX, inputState.pointerY,
                                          (inputState.heldInput & kInClick) != 0, frameCounter);
        if (InPointerMode() && set.hovered >= 0) {
            grid.current = set.hovered;
            preview = set.hovered;
        }
        // Only entries 1..kFaceCount with a loaded picture show a preview; Default and back show
        // none.
        if (preview >= 1 && preview <= kFaceCount && faceSurfaces[preview - 1].pixels)
            faceSurfaces[preview - 1].Blit(screenView, screenView, 75, 78);
        // A click counts only on one of the 31 entries.
        if (state == kSetClicked && hit >= 0 && hit < kFaceEntries) chosen = hit;
        if (chosen >= 0) {
            PlayUiSound(3);
            result = chosen;
            break;
        }
        if (EndFrame(1) < 0) return -1;
    }
    // The closing frame and the wait for released keys still read the input, and a key held or
    // a pointer nudged there would switch the cursor mode the caller's next screen starts in;
    // it gets the mode the choice was made in.
    const uint8_t pointerMode = PointerModeBit();
    if (EndFrame(1) < 0) return -1;
    if (WaitOutHeldInput() < 0) return -1;
    sceneCommand = -1;
    SetPointerModeBit(pointerMode);
    return result;
}
