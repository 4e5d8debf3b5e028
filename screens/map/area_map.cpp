/*
 * Runs the area map scene: its entry, the per-frame command loop, the squad picker, the HUD page,
 * and the drifting particles and wind drawn over the map. OpenAreaMap prepares the game state and
 * surfaces, may jump straight to stage 1, and otherwise reveals newly opened stages. RunAreaMap
 * then polls keys, the button set and the stage grid each frame, passing commands to RunCommand
 * until a stage or the base is chosen through areaMapResult. The mode in areaMapState decides
 * which buttons are enabled (InitAreaMapMenu), what RefreshAreaMapHud bakes into workSurface, and
 * what DrawAreaMap lays over that page. Every frame of both loops ends with the effects step, the
 * draw, EndFrame and the autosave gate.
 */
#include "screens/map/area_map.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "army/field/ambient_layer.h"
#include "army/field/field_ambient.h"
#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/stage_grid.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/app/system_data.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/sheet_archive.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/list_view.h"
#include "engine/ui/message_box.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/arena/arena_menu.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/squad_rows.h"
#include "screens/army/status_rows.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/messages.h"
#include "screens/campaign/save_shortcuts.h"
#include "screens/campaign/story_events.h"
#include "screens/map/hub.h"
#include "screens/map/stage_grid_view.h"
#include "screens/scene_redraw.h"

AreaMapState areaMapState;
// Optional entry for command 5 from turn 6 on. While it is null, InitAreaMapMenu disables button 5
// from turn 6 and MissingAreaMapHooks reports it.
int (*areaMapArenaHook)() = nullptr;
// Non-null only while PickSquads runs (its guard sets and clears it), so PickedSquadPlace finds
// nothing outside a pick.
const uint16_t* pickedSquads = nullptr;
int pickedSquadRoom = 0;

// Count is 0 once the hook is set and 1 otherwise; the one-name array is returned in both cases,
// so callers must read the count.
const char* const* MissingAreaMapHooks(int* count) {
    static const char* const kArena[] = {"areaMapArenaHook"};
    *count = areaMapArenaHook ? 0 : 1;
    return kArena;
}

namespace {

// A bit in gameState.flags recording that the seal hint was shown, so OpenAreaMap shows that hint
// only once per game.
constexpr uint32_t kFlagSealHint = 0x800000;
// Values written to areaMapResult: the stage result when a stage is chosen, the base result when
// the player goes back to the base.
constexpr int kStageResult = 1;
constexpr int kBaseResult = 6;

// What one visit of the map learns: the open-stage count and the reveal walk's news.
struct MapVisit {
    // Cleared-stage count shown on the HUD in the modes that are neither platoons nor squad pick.
    int openStages = 0;
    StageReveal reveal;
    // Counts the wind jitters; its low bit alternates the last argument of JitterWind on each
    // eighth frame.
    uint32_t windToggle = 0;
};
// Reset at the start of every OpenAreaMap.
MapVisit visit;
// The turn on which this run of the program first showed the map (0 not yet).
uint32_t firstShownTurn = 0;

// Current phase of blink i, used as a pixel or brightness offset for the pulsing cursors and
// marks.
int B(int i) {
    return static_cast<int>(blinkPhases.phase[i]);
}

// Returns null for any stage outside the table, and StageName then falls back to area code 0.
const StageRow* StageRowOf(int stage) {
    return stage >= 0 && stage < kStageCount ? &stageTable[stage] : nullptr;
}

const char* StageName(int stage) {
    const StageRow* row = StageRowOf(stage);
    return AreaName(row ? row->areaCode : 0);
}

void SetState(int i, uint8_t state) {
    areaMapButtons[i].state = state;
}

// Clears the list's drag, drag row and scroll-bar drag, so a later frame does not treat them as
// still going.
void ResetListPointer() {
    listView.drag.Reset();
    listView.dragRow = -1;
    listView.bar.dragging = 0;
}

// Gives the keyboard cursor to the grid on the grid cursor's row.
void FocusGrid() {
    AreaMapState& s = areaMapState;
    s.listFocus = 1;
    listView.cursorRow = static_cast<int16_t>(s.cursorRow);
}

// The squads panel of modes 2 and 4 (no reserve row).
void DrawSquadPanel(const SurfaceView& view) {
    armyScreenState.reserveRow = -1;
    DrawSquadListPanel(view, 1);
}

// Loads into sceneSurfaces[1], first loading the base map data when that surface has no pixels.
// The archive is closed whether or not the load worked, and any failure gives -1.
int LoadPicture(const char* name) {
    if (!sceneSurfaces[1].pixels && LoadBaseMapData() == -1) return -1;
    if (OpenArchive(kArchiveData, false) != 0) return -1;
    const int r = LoadVhFromArchive(sceneSurfaces[1], name, kArchiveData);
    CloseArchive();
    return r == 0 ? 0 : -1;
}

// The save of unsaved changes at the end of each frame. After a failed save it waits for the
// player's next action (a command or a pick), so the write error is not shown every frame.
AutoSaveGate autoSave;

void Autosave() {
    autoSave.Run();
}

// Sets a wind cell of the layer, skipping cells outside its grid.
void StampWind(int x, int y, int dx, int dy) {
    CAmbientLayer& layer = ambientLayer;
    if (!layer.wind.data || x < 0 || y < 0) return;
    const int cx = x / CAmbientLayer::kCellPixels, cy = y / CAmbientLayer::kCellPixels;
    if (cx >= layer.windWidth || cy >= layer.windHeight) return;
    int8_t* cell = layer.Wind(cx, cy);
    cell[0] = static_cast<int8_t>(std::clamp(dx, -128, 127));
    cell[1] = static_cast<int8_t>(std::clamp(dy, -128, 127));
}

// The particle template of a burst: drift y, drift x, then light, in that order of draws.
AmbientParticle BurstTemplate() {
    AmbientParticle t{};
    t.dy = static_cast<int8_t>(RandRange(-100, 80));
    t.dx = static_cast<int8_t>(RandRange(-20, 120));
    t.light = static_cast<uint8_t>(RandRange(90, 255));
    return t;
}

// The picture is loaded before the result is set, so a failed load leaves areaMapResult unchanged
// and the scene ends with -1.
int ReturnToBase() {
    if (LoadPicture("DATA\\KYOTEN.VH") == -1) return -1;
    areaMapResult = kBaseResult;
    return 0;
}

// Mode 1 with its menus, the grid's list and the left column's keyboard cursor.
void SetUpStageMode() {
    AreaMapState& s = areaMapState;
    const int old = s.mode;
    s.mode = kAreaMapStages;
    // versusState is cleared on every entry to the stage mode, as SetAreaMapMode also does for
    // that mode.
    std::memset(&versusState, 0, sizeof versusState);
    InitAreaMapMenu();
    s.listFocus = 0;
    BuildStageListView();
    // Button 4 is the stage tab; the keyboard cursor goes there in both the state and the button
    // set.
    s.keyButton = 4;
    areaMapButtonSet.keyIndex = 4;
    // Coming back from the platoon list restores the scroll that SetAreaMapMode saved when that
    // list opened.
    if (old == kAreaMapPlatoons) listView.ScrollTo(s.savedScroll);
    RefreshAreaMapHud();
}

// The map picture with the scene's HUD, brought on with the band crossfade.
int CrossFadeMap(int frames) {
    // Draws without buttons into sceneSurfaces[0]; when that surface has no pixels, it returns 0
    // without any fade.
    if (!sceneSurfaces[0].pixels) return 0;
    const SurfaceView page = sceneSurfaces[0].GetView();
    DrawAreaMap(page, 0);
    return CrossFadeBands(screenView, page, 0.25f, frames) == -1 ? -1 : 0;
}

// The two-way question of the right panel's Left key. 1 the choice gave command 7.
int AskBackOrNext() {
    static constexpr const char* back = "$3BACK$-";
    static constexpr const char* next = "$0NEXT$-";
    const char* texts[2] = {back, next};
    DrawAreaMap(screenView, 1);
    ApplyShadeTable(screenView, 3);
    PlayUiSound(6);
    ChoiceDialogArgs args;
    args.texts = texts;
    args.count = 2;
    // In pointer mode neither choice starts highlighted.
    args.initial = InPointerMode() ? -1 : 0;
    const int c = ChoiceDialog(args);
    if (c == -1) return -1;
    // A result of 2 (NEXT) makes the caller run command 7. A result of 1 (BACK) returns to the
    // stages with the cursor in the grid. Anything else changes nothing.
    if (c == 2) return 1;
    if (c == 1) {
        PlayUiSound(22);
        SetUpStageMode();
        PlayUiSound(21);
        FocusGrid();
        if (InPointerMode()) listView.cursorRow = -1;
    }
    return 0;
}

// The dispatch of a command (a click or a key). 0 go on, 1 leave the scene with 0, -1.
int RunCommand(int cmd) {
    AreaMapState& s = areaMapState;
    // Any command lets a blocked autosave try again at the end of the frame.
    autoSave.Allow();
    ClearButtonHover(areaMapButtonSet);
    areaMapButtonSet.keyIndex = s.keyButton;
    // Commands 0 to 3 are the menu tabs, run with the army panel set to tab 5; any nonzero result
    // from a tab ends the scene.
    if (cmd >= 0 && cmd <= 3) {
        armyScreenState.panelTab = 5;
        const int r = RunMenuTab(cmd);
        if (r == -1) return -1;
        return r != 0 ? 1 : 0;
    }
    switch (cmd) {
    case 4:
        PlayUiSound(22);
        SetUpStageMode();
        listView.ScrollToRow(StageListRow());
        return 0;
    case 5: {
        // Turn 2 shows message 59 and stays on the stages. Other turns up to 5 switch to the
        // notice mode. From turn 6, the arena hook runs if one is set, and its 1 sends the player
        // back to the base.
        const uint32_t turn = gameState.turnNumber;
        if (turn == 2) {
            if (ShowMessage(59, 3, 0, 0) == -1) return -1;
            SetUpStageMode();
        } else if (turn <= 5) {
            PlayUiSound(3);
            SetAreaMapMode(kAreaMapNotice);
        } else if (areaMapArenaHook) {
            PlayUiSound(22);
            const int r = areaMapArenaHook();
            if (r == -1) return -1;
            if (r == 1) return ReturnToBase() == -1 ? -1 : 1;
        }
        return 0;
    }
    case 6:
        PlayUiSound(22);
        SetUpStageMode();
        return 0;
    case 7: {
        PlayUiSound(6);
        char text[512];
        FormatText(text, langText.Get(36), {StageName(s.chosenStage)});
        const int r = MessageDialog(0, text, kDialogOkCancel, kBackdropDim, -1, -1);
        if (r == -1) return -1;
        // OK (0) confirms the stage. ConfirmChosenStage always returns 0, so this ends the scene
        // with the stage result already set.
        if (r == 0) return ConfirmChosenStage(s.chosenStage) == 0 ? 1 : -1;
        return 0;
    }
    case 8: {
        // Command 8 goes back to the base after a confirmation. On turn 2 it is refused with
        // message 59. Cancel drops the map to kAreaMapNone, with its menu and HUD rebuilt.
        DrawAreaMap(screenView, 1);
        if (gameState.turnNumber == 2) {
            if (ShowMessage(59, 3, 0, 0) == -1) return -1;
            SetUpStageMode();
            return 0;
        }
        PlayUiSound(6);
        char text[512];
        FormatText(text, langText.Get(37), {StageName(gameState.currentStage)});
        const int r = MessageDialog(0, text, kDialogOkCancel, kBackdropDim, -1, -1);
        if (r == -1) return -1;
        if (r == 0) return ReturnToBase() == -1 ? -1 : 1;
        s.mode = kAreaMapNone;
        InitAreaMapMenu();
        RefreshAreaMapHud();
        return 0;
    }
    default:
        return 0;
    }
}

// The scene's entry up to the command loop. 1 when the first visit went straight to stage 1.
int OpenAreaMap() {
    AreaMapState& s = areaMapState;
    sessionFlags &= ~kSessionHideCursor;
    cursorShape = 2;
    areaMapResult = 0;
    gameState.sceneMode = kSceneAreaMap;
    // The army size limit is set two above the unit cap computed here.
    unitCap = ComputeUnitCap();
    armySizeLimit = unitCap + 2;
    visit = MapVisit{};
    s.mode = kAreaMapNone;
    // Only the low four bits count as seals, capped at kMaxSeals, and a seen link ending adds one
    // level. For example, sealCount 0x13 gives 3, or 4 with that bit set.
    const int seals = std::min(gameState.sealCount & 0x0F, kMaxSeals);
    SealLevel() = static_cast<uint8_t>(seals + ((gameState.campaignBits & kLinkEndingSeen) ? 1 : 0));
    visit.openStages = CountClearedStages();

    // Clears the quiet-find flag on item slots 1 through kArmyListLastItem; slot 0 is left as it
    // is.
    for (int slot = 1; slot <= kArmyListLastItem; ++slot)
        gameState.itemTable[slot].flags &= static_cast<uint8_t>(~kItemFoundQuietly);

    gameState.currentStage = 1;
    gameState.areaNumber = 1;
    // Any arena place still 0 starts at kArenaLadderRows, which the HUD then shows.
    for (uint8_t& place : gameState.arenaPlace)
        if (place == 0) place = kArenaLadderRows;
    // When neither hero squad is recorded, the first two children of the player's squad parent are
    // taken, if that node exists.
    if (gameState.heroSquads[0] == 0 && gameState.heroSquads[1] == 0) {
        if (const CPlaNode* platoon = NodeAt(GetPlayerSquadParent())) {
            gameState.heroSquads[0] = platoon->children[0];
            gameState.heroSquads[1] = platoon->children[1];
        }
    }

    // Until stage 1 is cleared the map is never shown. After the page, stage 1's fixed seed is set
    // and the call returns 1 with the stage result, and RunAreaMap turns that into 0.
    if (!(gameState.stageProgress[1].flags & kStageCleared)) {
        PlayOneShot("DATA\\v_kami01.ogg");
        if (ShowMessagePage(41, kStageOnePageTitle, 0, true, false, 0) == -1) return -1;
        gameState.areaSeed = stageTable[1].fixedAreaSeed;
        areaMapResult = kStageResult;
        return 1;
    }

    // The state is reset only after the stage-1 shortcut, so that path leaves areaMapState as it
    // was.
    s = AreaMapState{};
    ResetListPointer();
    // The grid opens at the top, not at whatever the army list was scrolled to in the base
    // phase; the visit below moves it to a new row or back to the last chosen stage's row.
    listView.scroll = 0;
    inputState.pointerX = -1;
    s.cursorColumn = kFirstStageColumn;
    s.cursorRow = kFirstStageRow;
    if (LoadPicture("DATA\\TENI.VH") == -1) return -1;
    // The layer is 544 pixels wide and is drawn at x -64, so it covers screen x -64 to 479. This
    // is why SettleMapEffects adds 64 to the pointer's x.
    if (ambientLayer.ReservePool(32000) == -1 || ambientLayer.Resize(544, 540) == -1) return -1;
    ambientLayer.RandomizeWind(35, -12);

    if (EnterMapScene(kSceneAreaMap) == -1) return -1;
    // The entry has just saved: a mark that outlived that save means it failed, and the next try
    // waits for an action.
    autoSave.blocked = (campaignFlags & kCampaignUnsaved) != 0;
    PlayUiSound(5);
    // No grid row is highlighted on entry.
    listView.cursorRow = -1;
    s.keyButton = 4;
    SetUpStageMode();
    PlayUiSound(22);
    PlayUiSound(20);
    if (CrossFadeMap(40) == -1) return -1;
    // Recorded once per run of the program, so the mark in DrawAreaMap appears only while the turn
    // still equals that first one.
    if (firstShownTurn == 0) firstShownTurn = gameState.turnNumber;

    // The walk starts at the first stage cell and fills visit.reveal; the cleared count is taken
    // again after it.
    RevealAreas(kFirstStageColumn, kFirstStageRow, visit.reveal);
    visit.openStages = CountClearedStages();
    RefreshAreaMapHud();
    CountStageRows();
    // When new stages appear, the list scrolls to the deepest new row if it lies below row 3, the
    // map fades in again, message 42 is shown, and the progress is saved at once.
    if (visit.reveal.newStage) {
        PlayUiSound(10);
        SetUpStageMode();
        if (visit.reveal.deepestNewRow > 3) listView.ScrollToRow(visit.reveal.deepestNewRow);
        if (CrossFadeMap(15) == -1) return -1;
        PlayUiSound(25);
        if (ShowMessageBox(screenView, langText.Get(42), 0, 0, CurrentLanguageFont(), 0) == -1) return -1;
        autoSave.SaveNow();
    } else if (StageListRow() > 3) {
        listView.ScrollToRow(StageListRow());
    }

    // Input pressed during the entry is dropped, and no scene command is pending when the loop
    // starts.
    ResetInputState(inputState);
    sceneCommand = -1;
    const uint32_t turn = gameState.turnNumber;
    // Turns 6 and 9 show message 656 or 658 with everything outside one rectangle dimmed. On other
    // turns except 4, the seal hint appears once if any seal is held.
    if (turn == 6 || turn == 9) {
        RefreshAreaMapHud();
        DrawAreaMap(screenView, 1);
        DimOutsideRect(screenView, 42, 247, 213, 94);
        mainImage.Draw(screenView, screenView, 132, 318, 2);
        if (ShowMessage(turn == 6 ? 656 : 658, 0, 0, -34) == -1) return -1;
    } else if (turn != 4 && (gameState.sealCount & 0x0F) > 0 && !(gameState.flags & kFlagSealHint)) {
        gameState.flags |= kFlagSealHint;
        if (ShowMessage(667, 3, 0, 0) == -1) return -1;
    }
    return 0;
}

} // namespace

// Builds a usable entry whose up and down fields name the entries that keyboard navigation moves
// to.
ButtonEntry MapButton(int x, int y, int w, int h, uint8_t up, uint8_t down) {
    ButtonEntry e = UsableEntry(x, y, w, h);
    e.up = up;
    e.down = down;
    return e;
}

// The left column chains 3 to 4 to 5 to 8 and back to 3 through the up and down links, so Down
// from 8 wraps to 3. The empty last entry ends the list and is rewritten by InitAreaMapMenu.
ButtonEntry areaMapButtons[kAreaMapButtonCount + 1] = {
    MapButton(796, 27, 116, 35),       MapButton(676, 27, 116, 35),
    MapButton(713, 62, 163, 35),       MapButton(49, 29, 176, 51, 8, 4),
    MapButton(49, 137, 194, 74, 3, 5), MapButton(49, 256, 194, 74, 4, 8),
    MapButton(86, 333, 131, 30),       MapButton(48, 414, 172, 42),
    MapButton(48, 462, 172, 42, 5, 3), ButtonEntry{},
};
CButtonSet areaMapButtonSet;

// Every button is first made normal, then disabled by mode: squad pick disables 4, 5, 7 and 8;
// platoons disables 4, 5 and 8; every other mode disables 2, 6 and 7.
void InitAreaMapMenu() {
    const int mode = areaMapState.mode;
    for (int i = 0; i < kAreaMapButtonCount; ++i)
        SetState(i, kButtonNormal);
    if (mode == kAreaMapSquadPick) {
        for (int i : {4, 5, 7, 8})
            SetState(i, kButtonDisabled);
    } else if (mode == kAreaMapPlatoons) {
        for (int i : {4, 5, 8})
            SetState(i, kButtonDisabled);
    } else {
        for (int i : {2, 6, 7})
            SetState(i, kButtonDisabled);
    }
    if (!areaMapArenaHook && gameState.turnNumber >= 6) SetState(5, kButtonDisabled);
    areaMapButtons[kAreaMapButtonCount] = ButtonEntry{};
    areaMapButtonSet.entries = areaMapButtons;
    areaMapButtonSet.hovered = -1;
    areaMapButtonSet.state = kSetIdle;
    areaMapButtonSet.keyIndex = areaMapState.keyButton;
    hoveredButtonIndex = -1;
}

void SetAreaMapMode(int mode) {
    AreaMapState& s = areaMapState;
    const int old = s.mode;
    // The stage mode clears versusState here, before the mode is stored.
    if (mode == kAreaMapStages) std::memset(&versusState, 0, sizeof versusState);
    s.mode = static_cast<uint8_t>(mode);
    InitAreaMapMenu();
    // kAreaMapNone only rebuilds the menu and the HUD.
    if (mode != kAreaMapNone) {
        // The stage list's scroll is saved only when the platoon list is first entered, so
        // entering it again does not overwrite the saved value.
        if (mode == kAreaMapPlatoons && old != kAreaMapPlatoons) s.savedScroll = listView.scroll;
        s.listFocus = 0;
        if (mode == kAreaMapStages) BuildStageListView();
        if (mode == kAreaMapPlatoons || mode == kAreaMapSquadPick) FillHubPlatoonList(areaMapButtonSet);
        // The menu is built a second time, after the platoon list was filled into the same button
        // set.
        InitAreaMapMenu();
        // Squad pick starts at the top of the list with the list focused; in pointer mode no row
        // is highlighted.
        if (mode == kAreaMapSquadPick) {
            ResetListPointer();
            listView.ScrollTo(0);
            s.listFocus = 1;
            if (InPointerMode()) listView.cursorRow = -1;
        } else if (mode == kAreaMapNotice) {
            // The notice mode puts the keyboard cursor on button 5, the command that opened it.
            s.keyButton = 5;
        } else {
            s.keyButton = 4;
            if (mode == kAreaMapStages && old == kAreaMapPlatoons) listView.ScrollTo(s.savedScroll);
            if (mode == kAreaMapPlatoons) {
                s.listFocus = 1;
                if (InPointerMode()) listView.cursorRow = -1;
            }
        }
        areaMapButtonSet.keyIndex = s.keyButton;
        // In the stage mode with the list focused, the list's cursor follows the grid cursor's
        // row.
        if (mode == kAreaMapStages && s.listFocus) listView.cursorRow = static_cast<int16_t>(s.cursorRow);
    }
    RefreshAreaMapHud();
}

int ConfirmChosenStage(int stage) {
    areaMapResult = kStageResult;
    // Besides the seed, this clears bit 0 of versusState.flags.
    versusState.flags &= ~1u;
    // Stage 0 never counts as cleared, so its table seed is used. An uncleared stage gets its
    // fixed seed; a cleared one, or a number outside the table, gets a fresh 31-bit random seed.
    // Always returns 0.
    const bool cleared =
        stage > 0 && stage < kStageSlots && (gameState.stageProgress[stage].flags & kStageCleared);
    const StageRow* row = StageRowOf(stage);
    if (!cleared && row)
        gameState.areaSeed = row->fixedAreaSeed;
    else
        gameState.areaSeed = RandNext(randState) & 0x7FFFFFFF;
    return 0;
}

// Up and Down over the left column (a wheel step left of the list counts as one). The command
// is the keyboard button reached, so moving the cursor runs that button; -1 none.
int StepAreaMapColumn() {
    AreaMapState& s = areaMapState;
    const uint32_t rep = RepeatedWithWheelLeftOf(260);
    const bool up = (rep & kInUp) != 0, down = (rep & kInDown) != 0;
    // Both directions at once, or neither, do nothing.
    if (up == down) return -1;
    // With no key button yet, Up lands on 3 and Down on 8.
    if (s.keyButton < 0) {
        // No cursor sound: the button reached runs at once and makes its own.
        s.keyButton = up ? 3 : 8;
    } else {
        areaMapButtonSet.keyIndex = s.keyButton;
        // The direction found, a wheel step included, stands alone in repeatedInput for the
        // navigation call, and the old value is put back afterwards.
        const uint32_t saved = inputState.repeatedInput;
        inputState.repeatedInput = up ? kInUp : kInDown;
        const int moved = NavigateButtonSet(areaMapButtonSet, s.keyButton, 2);
        inputState.repeatedInput = saved;
        if (moved != 1) return -1;
        s.keyButton = static_cast<int8_t>(areaMapButtonSet.keyIndex);
    }
    areaMapButtonSet.keyIndex = s.keyButton;
    return s.keyButton;
}

// The place of a squad in the current pick list. It is -1 when no pick is running, when the squad
// is 0 or below, or when the squad is not picked.
int PickedSquadPlace(int squad) {
    if (!pickedSquads || squad <= 0) return -1;
    for (int i = 0; i < pickedSquadRoom; ++i)
        if (pickedSquads[i] == squad) return i;
    return -1;
}

// Picks stay packed at the front with zeros after them. A squad already present is removed and the
// rest shift up (0); otherwise it takes the first zero (1); a full list gives -1. For example, {5,
// 7, 9} minus 7 leaves {5, 9, 0}.
int TogglePickedSquad(uint16_t* picks, int count, uint16_t squad) {
    for (int i = 0; i < count; ++i) {
        if (picks[i] != squad) continue;
        for (int j = i; j + 1 < count; ++j)
            picks[j] = picks[j + 1];
        picks[count - 1] = 0;
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        if (picks[i] == 0) {
            picks[i] = squad;
            return 1;
        }
    }
    return -1;
}

int PickSquads(uint16_t* out, int count, const char* prompt) {
    AreaMapState& s = areaMapState;
    for (int i = 0; i < count; ++i)
        out[i] = 0;
    inputState.pressedInput = 0;
    char text[512];
    // The prompt is copied into this frame; a null prompt becomes empty.
    std::snprintf(text, sizeof text, "%s", prompt ? prompt : "");
    // The prompt points into this frame and the rows read the picks: both are taken back on every
    // way out.
    struct PickGuard {
        PickGuard(const char* p, const uint16_t* picks, int room) {
            armyScreenState.prompt = p;
            pickedSquads = picks;
            pickedSquadRoom = room;
        }
        ~PickGuard() {
            armyScreenState.prompt = nullptr;
            pickedSquads = nullptr;
            pickedSquadRoom = 0;
        }
    } guard(text, out, count);
    SetAreaMapMode(kAreaMapSquadPick);
    // With keys, the list cursor starts on the first row.
    if (!InPointerMode()) listView.cursorRow = 0;

    // Returns ChooseListedSquad's value when that is 0 or below, so -1 ends the picker. Returns 2
    // once the last slot is filled, and 0 otherwise.
    auto pick = [&](int row) -> int {
        autoSave.Allow();
        const int squad = ChooseListedSquad(areaMapButtonSet, row);
        if (squad <= 0) return squad;
        const int r = TogglePickedSquad(out, count, static_cast<uint16_t>(squad));
        if (r == 0) {
            PlayUiSound(5);
        } else if (r == 1) {
            PlayUiSound(27);
            if (count > 0 && out[count - 1] != 0) {
                PlayUiSound(0);
                return 2;
            }
        }
        return 0;
    };

    for (;;) {
        const uint32_t pressed = inputState.pressedInput;
        // Right click acts as command 6, which closes the picker. Tab and D open tabs 0 and 3, and
        // Z opens tab 2 only while button 2 is enabled.
        int cmd = -1;
        if (pressed & kInRightClick)
            cmd = 6;
        else if (pressed & kInTab)
            cmd = 0;
        else if (pressed & kInD)
            cmd = 3;
        else if ((pressed & kInZ) && areaMapButtons[2].state != kButtonDisabled)
            cmd = 2;
        else if (s.listFocus) {
            // When the list does not consume the key, Enter picks the cursor row, and Left or Esc
            // leaves the picker with the picks made so far.
            if (!listView.KeyUpdate(true)) {
                if (pressed & kInEnter) {
                    const int r = pick(listView.cursorRow);
                    if (r == -1) return -1;
                    if (r == 2) break;
                } else if (pressed & (kInLeft | kInEsc)) {
                    PlayUiSound(5);
                    return DrainInput(true) == -1 ? -1 : 0;
                }
            }
        } else if (pressed & kInEsc) {
            cmd = 1;
        }
        // Buttons are skipped while the list is dragged, coasting or having its bar dragged, so a
        // drag is never taken as a button click.
        const bool moving = listView.drag.lastX >= 0 || listView.drag.inertia != 0 || listView.bar.dragging;
        if (!moving) {
            int hit = -1;
            const int st =
                UpdateButtonSet(areaMapButtonSet, &hit, screenView, inputState.pointerX, inputState.pointerY,
                                (inputState.heldInput & kInClick) != 0, gameTick);
            if (st == kSetClicked || cmd >= 0) {
                ClearButtonHover(areaMapButtonSet);
                autoSave.Allow();
                if (cmd < 0) cmd = hit;
                if (cmd >= 0 && cmd <= 3) {
                    armyScreenState.panelTab = 5;
                    const int r = RunMenuTab(cmd);
                    if (r == -1) return -1;
                    // A tab that ends the scene also ends the picker with 0.
                    if (r != 0) return 0;
                    continue;
                }
                // Commands 6 and 8 close the picker, dropping the prompt before the HUD is
                // refreshed.
                if (cmd == 6 || cmd == 8) {
                    PlayUiSound(5);
                    armyScreenState.prompt = nullptr;
                    RefreshSceneHud();
                    return DrainInput(true) == -1 ? -1 : 0;
                }
            }
        }
        // A row tapped in the list is picked in the same way as Enter on it.
        const int row = HitTestArmyList(areaMapButtonSet);
        if (row >= 0) {
            const int r = pick(row);
            if (r == -1) return -1;
            if (r == 2) break;
        }
        UpdateAreaMapEffects();
        DrawAreaMap(screenView, 1);
        if (EndFrame(1) == -1) return -1;
        Autosave();
    }
    // The key or click of the last pick is let go before the caller's next frame.
    return DrainInput(true) == -1 ? -1 : 0;
}

int RunAreaMap() {
    const int opened = OpenAreaMap();
    if (opened == -1) return -1;
    // The stage-1 shortcut has already set the stage result, so the scene ends at once.
    if (opened == 1) return 0;
    AreaMapState& s = areaMapState;
    for (;;) {
        const uint32_t pressed = inputState.pressedInput;
        const bool leftHeld = (inputState.heldInput & kInClick) != 0;
        int cmd = -1;
        if (pressed & kInTab) {
            cmd = 0;
        } else if (pressed & kInD) {
            cmd = 3;
        } else if (s.mode == kAreaMapStages && s.listFocus) {
            if (pressed & kInEnter) autoSave.Allow(); // a stage cell chosen
            const int r = StepStageGrid();
            if (r == -1) return -1;
            if (r == 1) return ConfirmChosenStage(s.chosenStage);
        } else if (pressed & kInRightClick) {
            // Right click leaves for the base from the stage mode (8) and otherwise goes back to
            // the stages (4).
            cmd = s.mode == kAreaMapStages ? 8 : 4;
        } else if (pressed & kInEsc) {
            cmd = 1;
        } else if (s.listFocus) {
            if (!listView.KeyUpdate(true)) {
                if ((pressed & kInEnter) && s.mode == kAreaMapPlatoons) {
                    autoSave.Allow();
                    if (PickHubPlatoon(areaMapButtonSet, listView.cursorRow) == -1) return -1;
                } else if (pressed & kInLeft) {
                    const int r = AskBackOrNext();
                    if (r == -1) return -1;
                    if (r == 1) cmd = 7;
                }
            }
        } else if (!leftHeld) {
            // Enter on button 3, 5 or 8 runs that command; on 4 it enters the grid directly.
            if (pressed & kInEnter) {
                if (s.keyButton == 3 || s.keyButton == 5 || s.keyButton == 8) {
                    cmd = s.keyButton;
                } else if (s.keyButton == 4) {
                    SetUpStageMode();
                    FocusGrid();
                    PlayUiSound(21);
                }
            } else if (pressed & kInRight) {
                if (s.mode == kAreaMapStages) {
                    FocusGrid();
                    PlayUiSound(21);
                } else if (s.mode == kAreaMapNotice) {
                    cmd = 5;
                }
            } else if ((pressed & kInLeft) && s.mode == kAreaMapNone) {
                cmd = 8;
            } else {
                cmd = StepAreaMapColumn();
            }
        }

        const bool moving = listView.drag.lastX >= 0 || listView.drag.inertia != 0 || listView.bar.dragging;
        if (!moving) {
            int hit = -1;
            const int st = UpdateButtonSet(areaMapButtonSet, &hit, screenView, inputState.pointerX,
                                           inputState.pointerY, leftHeld, gameTick);
            if (st == kSetClicked || cmd >= 0) {
                const int command = cmd >= 0 ? cmd : hit;
                const int r = RunCommand(command);
                if (r == -1) return -1;
                if (r == 1) return 0;
                // A command can choose a stage or the base through areaMapResult while still
                // returning 0, so the scene ends in that case too.
                if (areaMapResult != 0) return 0;
                // Only a menu tab starts the next pass at once: its screen has taken new input.
                // Every other command may have run no modal loop, so the pass goes on to its
                // frame and the press it acted on is read once, not again pass after pass.
                if (command >= 0 && command <= 3) continue;
            }
        }

        if (s.mode == kAreaMapPlatoons) {
            const int row = HitTestArmyList(areaMapButtonSet);
            if (row >= 0) {
                autoSave.Allow();
                if (PickHubPlatoon(areaMapButtonSet, row) == -1) return -1;
            }
        } else if (s.mode == kAreaMapStages) {
            // The grid's list is updated with an empty view. The pointer state is reset before the
            // tapped cell is used, so each tap is handled once.
            listView.Update(SurfaceView{}, false);
            if (listView.drag.tapX >= 0) {
                int c = 0, r = 0;
                StageCellAt(listView.drag.tapX, listView.drag.tapY, &c, &r);
                ResetListPointer();
                const StageCell* cell = StageCellOf(c, r);
                // A tap on an empty cell, or off the grid, only plays a sound.
                if (!cell || cell->stage == 0) {
                    PlayUiSound(2);
                } else {
                    s.cursorColumn = static_cast<uint8_t>(c);
                    s.cursorRow = static_cast<uint8_t>(r);
                    s.chosenStage = cell->stage;
                    gameState.currentStage = cell->stage;
                    autoSave.Allow();
                    const int sel = SelectStageCell(*cell);
                    if (sel == -1) return -1;
                    if (sel == 1) return ConfirmChosenStage(s.chosenStage);
                }
            }
        }

        UpdateAreaMapEffects();
        DrawAreaMap(screenView, 1);
        // On turn 2 a pointer bobbing with blink phase 2 is drawn at one of two fixed spots,
        // chosen by mode.
        if (gameState.turnNumber == 2) {
            const int b2 = B(2);
            if (s.mode == kAreaMapStages)
                cursorImage.Draw(screenView, screenView, 506, 264 - b2, 16);
            else
                cursorImage.Draw(screenView, screenView, 124, 117 - b2, 20);
        }
        if (EndFrame(1) == -1) return -1;
        Autosave();
    }
}

// Bakes the static page into workSurface: the map picture from sceneSurfaces[1], the hero names,
// then the layers for the mode. DrawAreaMap copies this page each frame, so a change of mode or
// counts shows only after this runs again.
void RefreshAreaMapHud() {
    const AreaMapState& s = areaMapState;
    if (!workSurface.pixels) return;
    const SurfaceView page = workSurface.GetView();
    if (sceneSurfaces[1].pixels) sceneSurfaces[1].CopyToView(page);
    DrawHudHeroNames(page);
    const int mode = s.mode;
    if (mode == kAreaMapStages || mode == kAreaMapPlatoons || mode == kAreaMapSquadPick)
        sceneVha.Draw(page, page, 0, 0, 9);
    if (mode == kAreaMapSquadPick) {
        sceneVha.Draw(page, page, 0, 0, 8);
        mainImage.Draw(page, page, 716, 65, 35);
        if (armyScreenState.prompt && armyScreenState.prompt[0]) {
            DrawWindowFrame(page, 244, 31, 424, 56);
            CPfFont& font = pfFonts[CurrentLanguageFont()];
            // A one-line prompt sits at y 51; longer prompts start at 39.
            int lines = 1;
            font.MeasureBlock(armyScreenState.prompt, &lines);
            font.DrawText(page, page, 260, lines <= 1 ? 51 : 39, armyScreenState.prompt);
        }
    } else if (mode == kAreaMapPlatoons) {
        sceneVha.Draw(page, page, 0, 0, 8);
        DrawStageCaption(page, 70, 133, s.chosenStage);
        mainImage.Draw(page, page, 716, 65, 35);
    } else {
        // Other modes show the cleared count and the two arena places as a pair separated by ':'.
        sceneVha.Draw(page, page, 0, 0, 7);
        DrawNumber(page, page, 165, 181, visit.openStages, 10, 1);
        DrawNumber(page, page, 141, 300, gameState.arenaPlace[0], 10, 1);
        DrawAlphaText(page, page, 162, 300, ":", 10);
        DrawNumber(page, page, 189, 300, gameState.arenaPlace[1], 10, 1);
    }
}

void DrawAreaMapTabCursor(const SurfaceView& view, const ButtonEntry& e, bool hovered) {
    const int b0 = B(0);
    if (hovered) {
        // The hovered tab is lit with a pulsing bias and gets bracket corners. With b0 at 10,
        // hovered gives 160, 160, 180 and idle gives 200, 200, 170.
        kyotenImage.DrawAddBias(view, view, e.x + 16, e.y + 4, 27, 190 - 3 * b0, 190 - 3 * b0, 190 - b0);
        // The bracket corners are the main sprites' pair every bracket cursor uses, lit with the
        // tab's own bias as every bracket cursor lights them.
        DrawCursorCorners(view, e.x + 23, e.y + 1, e.x + e.width - 38, e.y + 32, 190 - 3 * b0, 190 - b0);
    } else {
        kyotenImage.DrawAddBias(view, view, e.x + 16, e.y + 4, 27, (110 - b0) * 2, (110 - b0) * 2,
                                200 - 3 * b0);
    }
}

void DrawAreaMap(const SurfaceView& target, int withButtons) {
    const AreaMapState& s = areaMapState;
    // Each frame starts from the baked HUD page, and the particles are drawn over it at x -64.
    CopyScenePicture(target, workSurface);
    ambientLayer.Draw(target, target, -64, 0);
    if (withButtons) {
        const int chosen = areaMapButtonSet.hovered;
        const int key = s.keyButton;
        auto cursor = [&](int i, bool hovered) {
            if (i < 0 || i >= kAreaMapButtonCount) return;
            const ButtonEntry& e = areaMapButtons[i];
            static constexpr MapCursorKind kKinds[kAreaMapButtonCount] = {
                kCursorSmall, kCursorSmall, kCursorWide,   kCursorLarge, kCursorSmall,
                kCursorSmall, kCursorGlow,  kCursorButton, kCursorButton};
            if (i == 4 || i == 5)
                DrawAreaMapTabCursor(target, e, hovered);
            else
                DrawMapSceneCursor(target, e, kKinds[i], key == 3);
        };
        // The hovered button is drawn hovered. The keyboard button, if different, looks hovered
        // only while the list has no focus.
        if (chosen >= 0) cursor(chosen, true);
        if (key >= 0 && key != chosen) {
            // The stage tab's keyboard cursor is hidden in the platoon and pick modes, and button
            // 5's in pick mode, the modes where InitAreaMapMenu disables them.
            const bool show = !((key == 4 && (s.mode == kAreaMapPlatoons || s.mode == kAreaMapSquadPick)) ||
                                (key == 5 && s.mode == kAreaMapSquadPick));
            if (show) cursor(key, !s.listFocus);
        }
        // The mark appears from turn 20 on, only on the first turn shown in this run, and only
        // while the first online best rank is 0.
        if (gameState.turnNumber >= 20 && firstShownTurn == gameState.turnNumber &&
            gameState.onlineBestRank[0] == 0)
            mainImage.Draw(target, target, 55 + B(1) / 2, 264, 3);
    }
    switch (s.mode) {
    case kAreaMapStages:
        DrawStageGrid(target);
        break;
    case kAreaMapNotice:
        // Early turns show text 48; later, text 49 appears only when armySummary counts no squads.
        if (gameState.turnNumber <= 5)
            DrawAutoTextBox(target, 0, 0, langText.Get(48), CurrentLanguageFont(), 0x7FC2);
        else if (armySummary.squads == 0) // the arena found no squad to send (it has just counted)
            DrawAutoTextBox(target, 0, 0, langText.Get(49), CurrentLanguageFont(), 0x7FC2);
        break;
    case kAreaMapPlatoons:
    case kAreaMapSquadPick:
        DrawSquadPanel(target);
        break;
    default:
        break;
    }
}

// Copies only the overlapping rows and columns, so a smaller source leaves the rest of the target
// as it was; nothing happens when either side has no pixels.
void CopyScenePicture(const SurfaceView& target, const CSurface& source) {
    if (!source.pixels || !target.pixels) return;
    const SurfaceView src = source.GetView();
    const int w = std::min(target.width, src.width), h = std::min(target.height, src.height);
    for (int y = 0; y < h; ++y)
        std::memcpy(target.pixels + size_t(y) * target.width, src.pixels + size_t(y) * src.width,
                    size_t(w) * sizeof(uint16_t));
}

void DrawMapSceneCursor(const SurfaceView& view, const ButtonEntry& e, MapCursorKind kind, bool animate) {
    switch (kind) {
    case kCursorSmall:
        DrawCursorSmall(view, e);
        break;
    case kCursorWide:
        DrawCursorWide(view, e.x, e.y, e.width, e.height);
        break;
    case kCursorLarge:
        DrawCursorLarge(view, animate ? 1 : 0);
        break;
    case kCursorGlow:
        DrawGlowFrame(view, ClipRect{e.x, e.y, e.width, e.height});
        break;
    case kCursorButton:
        DrawButtonCursor(view, e);
        break;
    }
}

void SpawnMapMotes(bool hub) {
    // The template's draws come first, before the shape is chosen.
    AmbientParticle t = BurstTemplate();
    AmbientRect rect;
    int count = 0;
    // About 90 bursts in 100 are small clusters at a random spot, and the rest are one large
    // sheet. The hub widens the area to 860 and doubles the sheet's count. On the map, for
    // example, a cluster starts at an x from 0 to 350.
    if (RandNext(randState) % 100 < 90) {
        rect.width = RandRange(35, 70);
        rect.height = RandRange(55, 75);
        rect.x = RandRange(0, hub ? 860 - rect.width : 350);
        rect.y = RandRange(80, 540 - rect.height);
        count = RandRange(25, 75);
    } else {
        rect.width = hub ? 860 : 380;
        rect.height = 440;
        rect.x = RandRange(0, 80);
        rect.y = RandRange(80, 100);
        count = (hub ? 2 : 1) * RandRange(100, 250);
    }
    ambientLayer.SpawnInRect(count, rect, t);
}

void SettleMapEffects() {
    CAmbientLayer& layer = ambientLayer;
    // The wind is stirred at the pointer shifted by 64 to the layer's origin. The particles then
    // move on the frame's parity, and the light fades and is summed.
    StirWindAt(inputState.pointerX + 64, inputState.pointerY, RandRange(50, 60));
    layer.UpdateParticles(static_cast<int>(frameCounter & 1), 2);
    layer.DecayLight(8);
    layer.AccumulateLight();
}

void StirWindAt(int x, int y, int strength) {
    ambientLayer.StirWindAt(x, y, strength);
}

void RaiseSmokePlume(int x, int y) {
    // One random strength s in 60 to 100 is stamped into nine cells around (x, y). With s at 80,
    // the cell at (x + 32, y - 24) gets (80, -80).
    const int s = RandRange(60, 100);
    StampWind(x - 8, y + 8, 0, -s / 2);
    StampWind(x - 8, y + 16, 0, s / 2);
    StampWind(x, y - 4, 0, -s);
    StampWind(x, y + 4, 0, s);
    StampWind(x + 8, y - 4, s, -s);
    StampWind(x + 8, y + 4, s, s);
    StampWind(x + 16, y - 8, 0, -s);
    StampWind(x + 24, y - 16, 0, -s);
    StampWind(x + 32, y - 24, s, -s);
}

void UpdateAreaMapEffects() {
    CAmbientLayer& layer = ambientLayer;
    // The wind jitters on frames 1, 9, 17 and so on. Every third frame spawns a burst, the other
    // frames raise the two fixed plumes, and the settle step runs on every frame.
    if (frameCounter % 8 == 1) {
        layer.JitterWind(layer.baseWindX, layer.baseWindY, static_cast<int>(visit.windToggle & 1));
        ++visit.windToggle;
    }
    if (frameCounter % 3 == 0) {
        SpawnMapMotes(false);
    } else {
        RaiseSmokePlume(126, 283);
        RaiseSmokePlume(230, 228);
    }
    SettleMapEffects();
}

// Runs the effects and draws the particles straight onto the screen, but only while the scene mode
// is the area map; always returns 0.
int AreaMapFrameCallback(int) {
    if (gameState.sceneMode != kSceneAreaMap) return 0;
    UpdateAreaMapEffects();
    ambientLayer.Draw(screenView, screenView, -64, 0);
    return 0;
}
