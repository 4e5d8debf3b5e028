/*
 * Runs the status page of one soldier or hero. RunSoldierStatus records the unit and its armyList
 * row in currentUnit and statusRow, builds the buttons from kButtonRows, draws the whole page once
 * into workSurface and fades it in. Each frame the page picks at most one button from the keys, a
 * pointer click or a held step button, puts it in sceneCommand and acts on it through
 * RunStatusPageButton. It then copies workSurface back to the screen and adds the highlights and
 * tooltips. Stepping replaces currentUnit and statusRow, redraws workSurface and dissolves to the
 * new page. Leaving saves pending changes and closes back to the sub-view that was current on
 * entry.
 */
#include "screens/army/soldier_status.h"

#include <algorithm>
#include <cstdlib>

#include "army/field/field_hud.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/session_state.h"
#include "army/unit_rules.h"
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
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/message_box.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/item_actions.h"
#include "screens/army/item_rows.h"
#include "screens/army/list_screen.h"
#include "screens/army/soldier_commands.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/squad_rows.h"
#include "screens/army/status_rows.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/name_entry.h"
#include "screens/campaign/save_shortcuts.h"
#include "screens/campaign/story_events.h"
#include "screens/scene_redraw.h"
#include "screens/title.h"

namespace {

// Buttons: rectangle, highlight style and neighbours (up, down, left, right).
struct StatusButtonRow {
    int x, y, w, h;
    int16_t style;
    // Neighbours are button indices for the arrow keys, or kNone where the key leads nowhere.
    uint8_t up, down, left, right;
};
constexpr uint8_t kNone = kNoNeighbour;
// Indexed by the button enum of the header. For example, row 0 (the portrait) goes up to 5 (back),
// down to 1, left to 6 and right to 7. Row 13 (previous) has no upper neighbour and row 14 (next)
// has no lower one.
constexpr StatusButtonRow kButtonRows[kStatusButtonCount] = {
    {99, 28, 157, 210, 1, 5, 1, 6, 7},        {71, 256, 213, 32, 3, 0, 2, 13, 10},
    {71, 304, 213, 32, 3, 1, 3, 13, 11},      {71, 352, 213, 32, 3, 2, 4, 14, 11},
    {71, 400, 213, 32, 3, 3, 5, 14, 12},      {74, 452, 172, 41, 2, 4, 0, 14, 12},
    {306, 27, 271, 27, 1, 12, 7, 0, 0},       {320, 64, 535, 84, 4, 6, 8, 0, 0},
    {344, 159, 501, 32, 5, 7, 9, 1, 13},      {344, 207, 501, 32, 5, 8, 10, 1, 13},
    {344, 255, 501, 32, 5, 9, 11, 1, 13},     {344, 303, 483, 84, 6, 10, 12, 2, 13},
    {344, 393, 483, 84, 6, 11, 6, 4, 14},     {864, 266, 34, 100, 1, kNone, 14, 10, 1},
    {864, 376, 34, 100, 1, 13, kNone, 12, 5},
};

// Language texts of the page.
constexpr int kTextRename = 23;
constexpr int kTextRemoveAppearance = 29;
constexpr int kTextHeroSquad = 86;
constexpr int kTextHeroFormation = 89;
constexpr int kTextFormationRow = 90;
constexpr int kTextHeroSpirit = 93;
constexpr int kTextSpirit = 94;
constexpr int kTextHeroSpiritMessage = 102;
constexpr int kTextSpiritMessage = 103;
constexpr int kTextHeroCommand = 107;
constexpr int kTextForceHelp = 108;
constexpr int kTextSkillHelp = 109;
constexpr int kTextHeroThirdSkill = 110;
constexpr int kTextMarkChoice = 699;
constexpr int kTextFaceChoice = 700;
constexpr int kTextGrowthJapanese = 727;
constexpr int kTextNoFaces = 729;
constexpr int kStartEntry = 5;   // the keyboard's first entry: back
constexpr int kRepeatDelay = 14; // frames before a held step button repeats
// After kRepeatDelay, a held step button acts again every kRepeatEvery frames.
constexpr int kRepeatEvery = 2;

bool IsHeroUnit(const CChr& unit) {
    return ChrIsHero(unit);
}

// Only the entries are set, so the keyboard index and hover keep their defaults until the caller
// changes them.
CButtonSet StatusButtonSet() {
    CButtonSet set;
    set.entries = statusPageButtons;
    return set;
}

// Text centred on x with its shadow.
void DrawCentredLine(const SurfaceView& view, int x, int y, const char* text) {
    DrawShadowText(view, WholeClip(view), x, y, text, -1, 1, 16, CurrentLanguageFont());
}

// Repeats of a wheel value: its size, at most 3 for a positive value.
int WheelRepeats(int wheel) {
    // A positive turn is capped at 3 steps and a negative one is not: 5 gives 3, -5 gives 5.
    return wheel > 0 ? std::min(wheel, 3) : std::abs(wheel);
}

// Steps repeats times in a direction and shows the new unit's page.
int StepStatusPage(int direction, int repeats) {
    int row = statusRow;
    // Steps at least once, so a repeat count of 0 still moves one row.
    for (int i = 0; i < std::max(repeats, 1); ++i)
        row = StatusStepRow(row, direction);
    CChr* unit = LiveUnitAt(ArmyListItem(row));
    // When the final row holds no live unit, statusRow, currentUnit and the page all stay as they
    // were.
    if (!unit) return 0;
    statusRow = row;
    currentUnit = unit;
    PlayUiSound(22);
    DrawSoldierStatusPage();
    // By this point workSurface already shows the new unit even when no transition can run.
    if (!savedScreen.pixels || !workSurface.pixels) return 0;
    const SurfaceView page = savedScreen.GetView();
    // With restore set, workSurface is first copied into savedScreen, and the highlights then go
    // over it before the dissolve.
    DrawStatusPageHover(page, true, false);
    // The step buttons and keys act again while held, so the transition leaves them held.
    HeldInputThroughTransitions keepHeld;
    return RunTransition(page, kTransitionDissolve, 60) < 0 ? -1 : 0;
}

// Offers the mark or the face. Any choice other than 1 or 2 does nothing, and a negative result
// means the window is closing.
int ActOnPortrait(CChr& unit) {
    ApplyShadeTable(screenView, 3);
    PlayUiSound(6);
    const char* texts[2] = {langText.Get(kTextMarkChoice), langText.Get(kTextFaceChoice)};
    ChoiceDialogArgs args;
    args.yOffset = -64;
    args.texts = texts;
    args.count = 2;
    args.chooseSound = 0;
    args.width = 520;
    args.initial = InPointerMode() ? -1 : 0;
    const int choice = ChoiceDialog(args);
    if (choice < 0) return -1;
    if (choice == 1) return ChooseSoldierMark(unit) < 0 ? -1 : 0;
    if (choice != 2) return 0;
    // A negative count means the window is closing. Zero shows the no-faces message instead of the
    // chooser.
    const int found = LoadFacePictures();
    if (found < 0) return -1;
    if (found == 0) {
        ApplyShadeTable(screenView, 3);
        return ShowMessageBox(screenView, langText.Get(kTextNoFaces), 0, 0, CurrentLanguageFont(), 0) < 0 ? -1
                                                                                                          : 0;
    }
    const int face = ChooseFacePicture(unit.face);
    if (face == -1) return -1;
    // Face 0 is accepted too. The page then draws the type or appearance picture in place of a
    // face surface.
    if (face >= 0 && face <= kFaceCount && face != unit.face) {
        unit.face = static_cast<uint8_t>(face);
        PlayUiSound(20);
        DrawSoldierStatusPage();
        MarkUnsaved();
    }
    return 0;
}

// A unit with an appearance is first asked whether to remove it. Answering 0 removes it and ends
// without renaming, and any other answer goes on to the rename prompt.
int ActOnName(CChr& unit) {
    if (unit.appearance != 0) {
        PlayUiSound(25);
        PlayUiSound(6);
        const int r = MessageDialog(0, langText.Get(kTextRemoveAppearance), kDialogYesNo, 0, -1, -1);
        if (r < 0) return -1;
        if (r == 0) {
            PlayUiSound(20);
            unit.appearance = 0;
            DrawSoldierStatusPage();
            MarkUnsaved();
            return 0;
        }
        // Repaints the page over the first dialog before the rename dialog opens.
        DrawStatusPageHover(screenView, true, true);
    }
    PlayUiSound(6);
    char text[256];
    FormatText(text, langText.Get(kTextRename), {unit.name});
    const int r = MessageDialog(-80, text, kDialogOkCancel, 0, -1, -1);
    if (r < 0) return -1;
    if (r == 0) {
        // After the rename, the sub-view is set back to the status page and redrawn. A keyboard
        // user returns to the back button.
        if (RenameSoldier(unit.index, 0) < 0) return -1;
        armyScreenState.subView = kSubViewStatusPage;
        DrawSoldierStatusPage();
        if (activeButtons.keyIndex >= 0) activeButtons.keyIndex = kStartEntry;
    }
    return 0;
}

} // namespace

// The extra last entry is cleared in SetUpStatusPageButtons and closes the set.
ButtonEntry statusPageButtons[kStatusButtonCount + 1];
const int16_t statusButtonStyles[kStatusButtonCount] = {1, 3, 3, 3, 3, 2, 1, 4, 5, 5, 5, 6, 6, 1, 1};

bool StatusPageCanStep() {
    // The read-only flag comes from the readOnly argument of RunSoldierStatus.
    return ArmyListRows() >= 2 && !(armyScreenState.flags & kArmyReadOnlyStatus);
}

// Example with 5 rows: next from row 4 gives 5, which wraps to 0. If row 0 holds no live unit, the
// result becomes min(1, 4) = 1.
int StatusStepRow(int row, int direction) {
    const int rows = ArmyListRows();
    if (rows < 1) return row;
    int next = direction < 0 ? row - 1 : row + 1;
    if (next < 0) next = rows - 1;
    if (next >= rows) next = 0;
    // The row jumped to is not checked again here. StepStatusPage checks the final row before
    // using it.
    if (!LiveUnitAt(ArmyListItem(next))) next = direction < 0 ? rows - 1 : std::min(1, rows - 1);
    return next;
}

void DrawStatusButtonHighlight(const SurfaceView& view, int button) {
    if (button < 0 || button >= kStatusButtonCount) return;
    const ButtonEntry& e = statusPageButtons[button];
    const int x = e.x, y = e.y, w = e.width, h = e.height;
    // p (0..63 from the 64-frame blink) dims the additive colours as it grows. q, half of the
    // 16-frame phase, makes the corner marks of styles 5 and 6 move outwards.
    const int p = BlinkPhase64(), q = BlinkPhase16() / 2;
    const SurfaceView clip = WholeClip(view);
    switch (statusButtonStyles[button]) {
    case 1:
        DrawGlowFrame(view, ClipRect{x, y, w, h});
        break;
    case 2:
        DrawButtonCursor(view, e);
        break;
    case 3:
        mainImage.DrawAddBias(view, clip, x - 1, y - 1, 30, 190 - 3 * p, 190 - 3 * p, 190 - p);
        DrawCursorCorners(view, x - 4, y - 4, x + w - 8, y + 24, 190 - 3 * p, 190 - p);
        break;
    case 4:
        // Advances the shared cursor animation each time a style-4 button is drawn, so drawing
        // this highlight has a side effect.
        StepCursorAnimation(13, 15);
        sysEffImage.DrawAdd(view, clip, x + 12, y - 36, 32 + armyScreenState.cursorFrameA);
        mainImage.DrawAddBias(view, clip, x - 1, y + 6, 29, 200 - 3 * p, 200 - 3 * p, 190 - p);
        break;
    case 5:
        mainImage.DrawAddBias(view, clip, x - 1, y - 1, 31, 195 - 3 * p, 195 - 3 * p, 190 - p);
        mainImage.Draw(view, clip, x - q - 4, y - q - 4, 17);
        mainImage.Draw(view, clip, x + w + q - 9, y + q + 24, 18);
        break;
    case 6:
        mainImage.DrawAddBias(view, clip, x - 1, y - 1, 32, 195 - 3 * p, 195 - 3 * p, 190 - p);
        mainImage.Draw(view, clip, x - q - 4, y - q - 4, 17);
        mainImage.Draw(view, clip, x + w + q - 8, y + h + q - 8, 18);
        break;
    default:
        break;
    }
}

// Everything goes into workSurface only. DrawStatusPageHover later copies it to a view and adds
// the parts that change per frame.
void DrawSoldierStatusPage() {
    if (!workSurface.pixels || !currentUnit) return;
    const CChr& u = *currentUnit;
    const SurfaceView view = workSurface.GetView();
    const SurfaceView clip = WholeClip(view);
    if (sceneSurfaces[1].pixels)
        sceneSurfaces[1].CopyToView(view);
    else
        FillRect(view, 0, 0, view.width, view.height, 0);
    // Frame 3 of sceneVha covers the background. The portrait then uses a loaded face surface for
    // face 1..kFaceCount. Otherwise it uses chrGrpVha frame appearance + 8, or type - 1 without an
    // appearance: appearance 2 draws frame 10, and type 3 draws frame 2.
    sceneVha.Draw(view, clip, 0, 0, 3);
    // Portrait.
    if (u.face >= 1 && u.face <= kFaceCount && faceSurfaces[u.face - 1].pixels)
        faceSurfaces[u.face - 1].Blit(view, clip, 99, 28);
    else
        chrGrpVha.Draw(view, clip, 99, 28, u.appearance ? u.appearance + 8 : u.type - 1);
    // Name and mark.
    SurfaceView nameClip = clip;
    // Keeps a long name from running past a width of 576 pixels.
    nameClip.width = 576;
    DrawShadowTextFaded(view, nameClip, 313, 32, u.name, 28, 25, CurrentLanguageFont());
    // Mark 0 draws no icon, and mark m draws mainImage frame 83 + m.
    if (ChrMark(u) != 0) mainImage.Draw(view, clip, 284, 29, 83 + ChrMark(u));
    // Ranking place, force.
    DrawNumber(view, clip, 823, 66, u.forceRank, u.forceRank >= 1 && u.forceRank <= 12 ? 14 : 15);
    // DrawNumber returns the end x, so frame 7, the cached force and frame 8 follow each other
    // without fixed positions.
    int end = DrawNumber(view, clip, 452, 65, ChrComputeForce(u, 0), 15);
    mainImage.Draw(view, clip, end + 9, 65, 7);
    end = DrawNumber(view, clip, end + 18, 65, u.cachedForce, 14);
    mainImage.Draw(view, clip, end, 65, 8);
    // Experience.
    if (u.level < GetLevelCap()) {
        // The percent is exp / 100, at most 99, and at least 1 once any exp exists. For example,
        // exp 50 shows 1, exp 4321 shows 43 and exp 9999 shows 99. The gauge runs over 10000.
        int percent = std::min(u.exp / 100, 99);
        if (u.exp > 0) percent = std::max(percent, 1);
        DrawDigitsRight(view, clip, 669, 68, percent, kValueDigits, 11);
        mainImage.Draw(view, clip, 673, 68, 55);
        DrawExpGauge(view, clip, 674, 69, u.exp, 10000, false);
    } else {
        DrawAlphaText(view, clip, 661, 71, "Max", 11, 1);
    }
    DrawValuePair(view, 427, u.hp, u.maxHp);
    DrawValuePair(view, 605, u.sp, u.maxSp);
    // The third pair is the free weight over the unit's wp.
    DrawValuePair(view, 783, GetSoldierFreeWeight(u), u.wp);
    // Stats.
    DrawNumber(view, clip, 421, 121, u.atk, 15, 2);
    mainImage.Draw(view, clip, 429, 119, 7);
    end = DrawNumber(view, clip, 438, 121, u.batAtk, 14);
    mainImage.Draw(view, clip, end, 119, 8);
    DrawNumber(view, clip, 599, 121, u.def, 15, 2);
    mainImage.Draw(view, clip, 607, 119, 7);
    end = DrawNumber(view, clip, 616, 121, u.batDef, 14);
    mainImage.Draw(view, clip, end, 119, 8);
    DrawNumber(view, clip, 745, 121, u.batTec, 15, 1);
    DrawNumber(view, clip, 808, 116, u.batHit, 5);
    DrawNumber(view, clip, 808, 129, u.batEva, 5);
    // The three skill rows lie 48 pixels apart, from y 160.
    for (int slot = 0; slot < 3; ++slot)
        DrawSkillRow(view, clip, u, slot, 345, 160 + 48 * slot, false);
    const CItem* weapon = UsedItem(u.weapon);
    const CItem* magic = UsedItem(u.magicWeapon);
    DrawWeaponRow(view, clip, 345, 304, u.weapon, false, true, false, weapon && (weapon->flags & 0x20));
    DrawWeaponRow(view, clip, 345, 394, u.magicWeapon, false, true, false, magic && (magic->flags & 0x20));
    // Squad, formation and spirit.
    const bool hero = IsHeroUnit(u);
    char line[128];
    if (hero)
        FormatText(line, langText.Get(kTextHeroSquad));
    else
        FormatSquadName(line, LiveNodeAt(u.node));
    DrawCentredLine(view, 226, IsJapanese() ? 263 : 264, line);
    const CPlaNode* squad = LiveNodeAt(u.node);
    const int parent = GetPlayerSquadParent();
    // The badge appears only for a live node whose parent is the player's squad parent. A hero
    // shows number 0, and a soldier shows its slot + 1.
    if ((hero || squad) && squad && parent != 0 && squad->parent == parent)
        DrawPlatoonBadge(view, clip, 72, 255, hero ? 0 : NodeSlot(*squad) + 1, 0);
    // The text ids run in order: formation row r uses kTextFormationRow + r, and spirit s uses
    // kTextSpirit + s.
    DrawCentredLine(view, 226, 311,
                    langText.Get(hero ? kTextHeroFormation : kTextFormationRow + ChrFormationRow(u)));
    DrawCentredLine(view, 226, 359, langText.Get(hero ? kTextHeroSpirit : kTextSpirit + ChrSpirit(u)));
    const CButtonSet set = StatusButtonSet();
    DarkenDisabledButtons(set, view, kStatusPrevious, kStatusNext, 3);
}

void DrawStatusPageHover(const SurfaceView& view, bool restore, bool withHover) {
    if (restore && workSurface.pixels) workSurface.CopyToView(view);
    // The keyboard index counts only while activeButtons drives this page's buttons.
    const int key = activeButtons.entries == statusPageButtons ? activeButtons.keyIndex : -1;
    if (withHover) {
        DrawStatusButtonHighlight(view, sceneCommand);
        // The keyboard button gets its own highlight only when it differs from the pointer's, so
        // no button is drawn twice.
        if (key != sceneCommand) DrawStatusButtonHighlight(view, key);
    }
    // Tooltips follow the pointer in pointer mode and the keyboard otherwise.
    const int b = InPointerMode() ? sceneCommand : key;
    if (b < 0 || b >= kStatusButtonCount || !currentUnit) return;
    const ButtonEntry& e = statusPageButtons[b];
    if (b >= kStatusSkill0 && b < kStatusSkill0 + 3)
        DrawSkillTooltip(view, e.x - 5, e.y + e.height - 2, *currentUnit, b - kStatusSkill0);
    if (b == kStatusWeapon || b == kStatusMagicWeapon) {
        const int slot = b == kStatusWeapon ? currentUnit->weapon : currentUnit->magicWeapon;
        // An empty equipment slot shows no tooltip.
        if (UsedItem(slot)) DrawAbilityTooltip(view, e.x - 5, e.y + e.height - 8, slot);
    }
}

void SetUpStatusPageButtons() {
    const bool canStep = StatusPageCanStep();
    for (int i = 0; i < kStatusButtonCount; ++i) {
        const StatusButtonRow& r = kButtonRows[i];
        ButtonEntry& e = statusPageButtons[i];
        // The button id equals its index, so a hit or keyboard index can be used as a button enum
        // value.
        e = UsableEntry(r.x, r.y, r.w, r.h, i);
        e.up = r.up;
        e.down = r.down;
        e.left = r.left;
        e.right = r.right;
    }
    statusPageButtons[kStatusButtonCount] = ButtonEntry{};
    // Both step buttons are disabled together when stepping is not allowed.
    if (!canStep)
        statusPageButtons[kStatusPrevious].state = statusPageButtons[kStatusNext].state = kButtonDisabled;
    activeButtons = StatusButtonSet();
    activeButtons.keyIndex = InPointerMode() ? -1 : kStartEntry;
}

int ShowSoldierStatusPage() {
    armyScreenState.subView = kSubViewStatusPage;
    // Clearing sceneCommand keeps the first frame free of a pointer highlight.
    sceneCommand = -1;
    SetUpStatusPageButtons();
    PlayUiSound(22);
    DrawSoldierStatusPage();
    if (!workSurface.pixels) return 0;
    return RunTransition(workSurface.GetView(), kTransitionCrossFade, 30) < 0 ? -1 : 0;
}

// The button to run is taken from sceneCommand, so callers set it first.
int RunStatusPageButton(CChr* unit) {
    if (!unit) return 0;
    CChr& u = *unit;
    char text[256];
    switch (sceneCommand) {
    case kStatusBack:
        return 1;
    case kStatusPortrait:
        return ActOnPortrait(u);
    case kStatusSquad:
        PlayUiSound(3);
        // A hero has no command menu and gets a message instead.
        if (IsHeroUnit(u)) return ShowMessageOverScene(langText.Get(kTextHeroCommand));
        return ShowSoldierCommandMenu(u);
    case kStatusFormation:
        return ChooseSoldierFormation(u);
    case kStatusSpirit:
        if (IsHeroUnit(u))
            FormatText(text, langText.Get(kTextHeroSpiritMessage), {langText.Get(kTextHeroSpirit)});
        else
            FormatText(text, langText.Get(kTextSpiritMessage + ChrSpirit(u)),
                       {langText.Get(kTextSpirit + ChrSpirit(u))});
        return ShowMessageOverScene(text);
    case kStatusKills:
        return ShowKillRecord(u);
    case kStatusName:
        return ActOnName(u);
    case kStatusForce:
        return ShowMessageOverScene(langText.Get(kTextForceHelp));
    case kStatusWeapon:
    case kStatusMagicWeapon: {
        // The item menu of the equipment slot; 1 closes the page because the list changed.
        const bool magic = sceneCommand == kStatusMagicWeapon;
        // Results pass straight through: 0 redraws the page, 1 closes it and -1 ends the window.
        const int r = ItemActionMenu(-1, magic ? u.magicWeapon : u.weapon, magic ? 1 : 0);
        if (r == 0) DrawSoldierStatusPage();
        return r;
    }
    case kStatusSkill0:
    case kStatusSkill0 + 1:
    case kStatusSkill0 + 2:
        // The special message is shown only for unit index 1 on the third skill button, when it
        // has three or more open slots and no third skill.
        if (u.index == 1 && ChrOpenSlots(u) >= 3 && u.skillId[2] == 0 && sceneCommand == kStatusSkill0 + 2) {
            PlayUiSound(20);
            return ShowMessageOverScene(langText.Get(kTextHeroThirdSkill));
        }
        return ShowMessageOverScene(langText.Get(kTextSkillHelp));
    case kStatusPrevious:
    case kStatusNext: {
        const int wheel = inputState.wheel;
        // A wheel turn can step several rows, and a click or key steps one.
        const int repeats = wheel != 0 ? WheelRepeats(wheel) : 1;
        return StepStatusPage(sceneCommand == kStatusPrevious ? -1 : 1, repeats);
    }
    default:
        return 0;
    }
}

int DecideStatusPageKeys(CButtonSet& set, bool canStep, bool* byKey) {
    int chosen = -1;
    // The closing entry past the last button is chosen without the usable check.
    if (set.keyIndex >= 0 && (inputState.pressedInput & kInEnter)) {
        if (set.keyIndex < kStatusButtonCount && !statusPageButtons[set.keyIndex].Usable())
            PlayUiSound(18);
        else
            chosen = set.keyIndex;
    } else {
        NavigateButtonSet(set, kStartEntry, 2);
        if (canStep) {
            if (inputState.wheel > 0) chosen = kStatusPrevious;
            if (inputState.wheel < 0) chosen = kStatusNext;
            // A repeated arrow on a focused step button steps instead of only moving the focus.
            // Because it is checked after the wheel, it wins when both happen in the same frame.
            if (set.keyIndex == kStatusPrevious && (inputState.repeatedInput & kInUp))
                chosen = kStatusPrevious;
            if (set.keyIndex == kStatusNext && (inputState.repeatedInput & kInDown)) chosen = kStatusNext;
        }
    }
    *byKey = chosen >= 0;
    return chosen;
}

int RunSoldierStatus(CChr* unit, int row, bool readOnly) {
    ArmyScreenState& a = armyScreenState;
    // Restored by CloseListScreen when the page closes.
    const uint8_t savedSubView = a.subView;
    a.subView = kSubViewStatusPage;
    currentUnit = unit;
    statusRow = row;
    if (readOnly)
        a.flags |= kArmyReadOnlyStatus;
    else
        a.flags &= ~kArmyReadOnlyStatus;
    if (ShowSoldierStatusPage() < 0) return -1;
    if (RunTutorialStep() < 0) return -1;
    // Fixed for the whole stay, since the list and the read-only flag do not change while the page
    // is open.
    const bool canStep = StatusPageCanStep();
    // -1 while the click is up. The first held frame on a step button counts 0 and acts.
    int heldFrames = -1;
    for (;;) {
        if (inputState.pressedInput & (kInRightClick | kInEsc)) break;
        bool byKey = false;
        CButtonSet& set = activeButtons;
        int chosen = DecideStatusPageKeys(set, canStep, &byKey);
        int hit = -1;
        const int state = UpdateButtonSet(set, &hit, screenView, inputState.pointerX, inputState.pointerY,
                                          (inputState.heldInput & kInClick) != 0, frameCounter);
        if (state == kSetClicked || byKey) ClearButtonHover(set);
        // A click on a step button is left to the held-button logic below, so one press never
        // steps twice.
        if (!byKey && state == kSetClicked && hit != kStatusPrevious && hit != kStatusNext) chosen = hit;
        // The step buttons act while held: at once, after 14 frames, then every 2 frames.
        const int hovered = set.hovered;
        if (chosen < 0 && (inputState.heldInput & kInClick) &&
            (hovered == kStatusPrevious || hovered == kStatusNext) && statusPageButtons[hovered].Usable()) {
            ++heldFrames;
            // With kRepeatDelay 14 and kRepeatEvery 2, a held step button acts at frames 0, 14,
            // 16, 18 and so on. Holding off the buttons keeps the count, and only releasing the
            // click resets it.
            if (heldFrames == 0 ||
                (heldFrames >= kRepeatDelay && (heldFrames - kRepeatDelay) % kRepeatEvery == 0))
                chosen = hovered;
        } else if (!(inputState.heldInput & kInClick)) {
            heldFrames = -1;
        }
        if (chosen >= 0) {
            sceneCommand = chosen;
            const int r = RunStatusPageButton(currentUnit);
            if (r < 0) return -1;
            if (r == 1) break;
        }
        // The hovered button becomes the highlight for the redraw that follows.
        sceneCommand = set.hovered;
        DrawStatusPageHover(screenView, true, true);
        if (EndFrame(1) < 0) return -1;
    }
    PlayUiSound(5);
    // A failed save reports itself and keeps the unsaved-changes bit for the next save.
    if (campaignFlags & kCampaignUnsaved) SaveToCurrentSlot();
    a.flags &= ~kArmyReadOnlyStatus;
    sceneCommand = -1;
    if (WaitOutHeldInput() < 0) return -1;
    // Back to the view the page was opened from.
    return CloseListScreen(savedSubView);
}

// Builds the record in savedScreen, fades it in over the screen and waits for a click.
int ShowKillRecord(const CChr& unit) {
    if (!savedScreen.pixels) return 0;
    const SurfaceView view = savedScreen.GetView();
    const SurfaceView clip = WholeClip(view);
    DrawSceneBackground(view, 0);
    ApplyShadeTable(view, 3);
    DrawWindowFrame(view, 260, 188, 440, 218);
    // The monster kills (kind 0) and the arena kills (kind 1), each with its place and a rule below.
    for (int kind = 0; kind < 2; ++kind) {
        // The two rows lie 78 pixels apart. The place appears only with kills and a positive
        // place.
        const int y = 214 + 78 * kind;
        const int kills = kind == 0 ? unit.monsterKills : unit.arenaKills;
        DrawAlphaText(view, clip, 292, y, kind == 0 ? "Monster Kill" : "Arena Kill", 5);
        DrawDigitsRight(view, clip, 668, y - 7, kills, kCountDigits, 12);
        if (kills != 0) {
            const int place = RankUnitByKills(unit, kind);
            if (place > 0) DrawKillPlace(view, y + 22, place);
        }
        BlendRectClipped(view, clip, 268, y + 54, 424, 2, 200, 144, 16, 0.7f);
        DrawDropShadow(view, 268, y + 54, 424, 2, 2);
    }
    if (IsJapanese())
        DrawShadowText(view, clip, 292, 370, langText.Get(kTextGrowthJapanese), -1, 0, 0, 1);
    else
        DrawAlphaText(view, clip, 292, 370, "Growth Level", 5);
    // The returned x of the right-aligned percent sign places the digits just left of it.
    const int percentX = DrawAlphaText(view, clip, 668, 367, "%", 5, 2);
    DrawDigitsRight(view, clip, percentX - 2, 363, ChrGrowthPercent(&unit), kCountDigits, 12);
    PlayUiSound(3);
    PlayUiSound(9);
    if (CrossFadeBands(screenView, view, 0.25f, 30) < 0) return -1;
    // While the click is awaited, the record stands as the backdrop, and the old backdrop comes
    // back on return.
    RestoreOnExit<SurfaceView> keepBackdrop(backdropView);
    backdropView = view;
    return RunFrameLoop(WaitClickFrame, 30) < 0 ? -1 : 0;
}
