/*
 * Runs the hub scene between areas, where the player assigns squads to the two heroes, opens the
 * menu tabs, swaps the heroes' squads and then goes on to the next area or leaves the stage.
 * OpenHub resets the state, loads the scene picture, fades it in and fills the platoon list.
 * RunHub then loops over frames, turning keys and clicks into a command number that matches a hub
 * button's index, and draws, ends the frame and runs the auto-save on each pass. hubState,
 * hubButtonSet and the kept list row and scroll are shared with the drawing functions and with
 * PickHubPlatoon, which the area map also reaches. RunHub returns 0 after GoOn, 1 after
 * LeaveStage, and -1 on failure.
 */
#include "screens/map/hub.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "army/field/ambient_layer.h"
#include "army/field/battle.h"
#include "army/field/field_ambient.h"
#include "army/field/field_hud.h"
#include "army/field/field_state.h"
#include "army/field/field_tick.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/stage_grid.h"
#include "army/army_totals.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_lines.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/render/sheet_archive.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/list_view.h"
#include "engine/ui/message_box.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/squad_rows.h"
#include "screens/army/status_rows.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/messages.h"
#include "screens/campaign/save_shortcuts.h"
#include "screens/map/area_map.h"
#include "screens/scene_redraw.h"

// Shared by the loop and the drawing: whether the list is shown, whether it has keyboard focus,
// and which button carries the keyboard cursor. OpenHub resets it.
HubState hubState;
// Points at RunHub's local button set, so DrawHub can read the hovered button. It is set in
// OpenHub and cleared by RunHub's guard once the command loop exits.
CButtonSet* hubButtonSet = nullptr;

namespace {

// Set by LeaveStage and cleared at each hub entry.
constexpr uint32_t kFieldLeaveStage = 0x100;
// Consumed once on entry: the bit is cleared, a sound plays and a line goes to the battle log.
constexpr uint32_t kCampaignHealedAtAreaEnd = 1u << 3;
// Bit of gameState.flags; while it is clear, entry shows two messages and then sets it.
constexpr uint32_t kFlagHubSeen = 0x40000;
// listSort is indexed by this tab minus kPanelTabSoldiers.
constexpr int kSquadTab = kPanelTabSquads;
// The keys that play the hub from the keyboard: the list's, and those of the left column.
constexpr uint32_t kHubKeyboardKeys = kInEnter | kInUp | kInDown | kInLeft | kInRight;

// The list scroll the hub keeps across a squad's members window.
int32_t keptScroll = 0;
// Row the keyboard cursor returns to when focus comes back to the list.
int16_t keptRow = 0;
// Its low bit alternates the last argument of each wind jitter.
uint32_t hubWindToggle = 0;
// The save of unsaved changes at the end of each frame. After a failed save it waits for the
// player's next action, so the write error is not shown every frame.
AutoSaveGate hubAutoSave;

// May be null; every caller checks for that.
const CPlaNode* FieldPlatoon() {
    return NodeAt(GetPlayerSquadParent());
}

// Music by the current stage: the god's stage and the score-attack world keep their own tracks.
int StartHubMusic() {
    // An out-of-range stage counts as area code 0, which gives track 2.
    const StageRow* row =
        gameState.currentStage < kStageCount ? &stageTable[gameState.currentStage] : nullptr;
    const int code = row ? row->areaCode : 0;
    int track = 2;
    if (code == 58) {
        track = 18;
    } else if (code == kScoreAttackArea) {
        const int current = CurrentMusic();
        // Keeps track 18 or silence (0) if either is current; any other track gives 0. For
        // example, with track 5 playing, 0 is chosen.
        track = (current == 18 || current == 0) ? current : 0;
    }
    // A track that is already playing is not restarted. Returns -1 only when PlayMusic fails.
    if (CurrentMusic() == track && (musicState & kMusicPlaying)) return 0;
    return PlayMusic(track, 1) == -1 ? -1 : 0;
}

// The scene dimmed and blurred behind a hub menu.
void DrawMenuBackdrop(const SurfaceView& view) {
    // Draws the hub, applies shade table 3 and then blur 2 over the whole view.
    DrawHub(view);
    ApplyShadeTable(view, 3);
    BlurRect(view, 2, 0, 0, view.width, view.height);
}

// The hub's menus: a ChoiceDialog over the dimmed scene. 1-based entry, 0 cancel, -1.
int HubMenuChoice(const char* const* texts, int count, int initial) {
    PlayUiSound(21);
    DrawMenuBackdrop(screenView);
    // The backdrop is presented before the dialog opens, so the dialog appears over it.
    if (EndFrame(0) == -1) return -1;
    ChoiceDialogArgs args;
    args.yOffset = -30;
    args.texts = texts;
    args.count = count;
    args.drawEntry = DrawHubMenuIcon;
    args.japaneseFont = IsJapanese();
    // A pointer player gets no preselected entry.
    args.initial = InPointerMode() ? -1 : initial;
    const int c = ChoiceDialog(args);
    // Redraws the backdrop into savedScreen so that the saved picture matches the current hub
    // state.
    if (savedScreen.pixels) DrawMenuBackdrop(savedScreen.GetView());
    return c;
}

// The platoon's squads that hold units.
int SquadsWithUnits() {
    // Counts among the four child slots only; with no platoon the result is 0.
    const CPlaNode* platoon = FieldPlatoon();
    int n = 0;
    for (int i = 0; platoon && i < 4; ++i)
        if (platoon->children[i] && CountUnitsInNode(platoon->children[i]) > 0) ++n;
    return n;
}

} // namespace

// Six buttons plus an empty closing entry. The index is the command: 0–3 are menu tabs, 4 swaps
// the heroes' squads, 5 goes on.
ButtonEntry hubButtons[kHubButtonCount + 1] = {
    MapButton(796, 27, 116, 35),
    MapButton(676, 27, 116, 35),
    MapButton(713, 62, 163, 35),
    MapButton(49, 29, 176, 51),
    MapButton(68, 172, 172, 40),
    MapButton(48, 462, 172, 42),
    ButtonEntry{},
};

// Needs turn 30 or later and all four squad slots holding units; at turn 29 the change button
// stays disabled.
bool CanChangePlatoons() {
    return gameState.turnNumber >= 30 && SquadsWithUnits() >= 4;
}

// Re-enables every button and then disables 2 (list hidden) and 4 (change not allowed), so it must
// run again whenever those conditions change.
void InitHubMenu(CButtonSet& set) {
    for (int i = 0; i < kHubButtonCount; ++i)
        hubButtons[i].state = kButtonNormal;
    hubButtons[2].state = hubState.listShown ? kButtonNormal : kButtonDisabled;
    hubButtons[4].state = CanChangePlatoons() ? kButtonNormal : kButtonDisabled;
    hubButtons[kHubButtonCount] = ButtonEntry{};
    set.entries = hubButtons;
    set.hovered = -1;
    set.keyIndex = -1;
    set.state = kSetIdle;
}

void ResetButtonSetList(CButtonSet&) {
    ClearArmyList();
}

// Writes one row per child slot, empty slots included as node 0, so owner[0] ends as 3. The rows
// are then sorted by the kept key. A list with fewer than four entries of room is only laid out.
void FillHubPlatoonList(CButtonSet& set) {
    ResetButtonSetList(set);
    CSortList& list = battleObject.armyList;
    if (list.entries && list.capacity >= 4) {
        const CPlaNode* platoon = FieldPlatoon();
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            list[n] = SortEntry{platoon ? platoon->children[i] : 0, i, 0};
            ++n;
        }
        list.owner[0] = n - 1;
        SortArmyList(kSquadTab, gameState.listSort[kSquadTab - kPanelTabSoldiers]);
    }
    LayoutArmyList(0, 4);
    armyScreenState.reserveRow = -1;
    // The area map fills this list too; only the hub resets its buttons here.
    if (gameState.sceneMode == kSceneHub) InitHubMenu(set);
}

// The two heroes never end up sharing a squad: if the other hero holds the requested squad, it
// takes this hero's old one. For example, {5,7} with AssignHeroSquad(0,7) gives {7,5}. A hero
// outside 0..1 is ignored.
void AssignHeroSquad(int hero, uint16_t squad) {
    if (hero < 0 || hero > 1) return;
    uint16_t* h = gameState.heroSquads;
    if (h[1 - hero] == squad) h[1 - hero] = h[hero];
    h[hero] = squad;
}

// Fills hero 0, then hero 1, with the first non-empty slots held by neither hero, in slot order.
// For example, children {3,4,5,6} with heroes {3,4} give {5,6}. If only one such slot exists, hero
// 1 keeps its squad.
void RotateHeroSquads() {
    const CPlaNode* platoon = FieldPlatoon();
    if (!platoon) return;
    const uint16_t a = gameState.heroSquads[0], b = gameState.heroSquads[1];
    int written = 0;
    for (int i = 0; i < 4 && written < 2; ++i) {
        const uint16_t squad = platoon->children[i];
        if (squad == 0 || squad == a || squad == b) continue;
        gameState.heroSquads[written++] = squad;
    }
}

// Shows a dialog for one list row with three entries: make it hero 1's squad, make it hero 2's
// squad, or show its members. Returns -1 on failure, otherwise 0.
int PickHubPlatoon(CButtonSet& set, int row) {
    keptScroll = listView.scroll;
    listView.drag.Reset();
    listView.dragRow = -1;
    // The scroll is saved and the drag cancelled even for rows out of range.
    if (row < 0 || row >= ArmyListRows()) return 0;
    // A row that had to be scrolled into view is only revealed, so a second pick is needed to open
    // its dialog.
    if (listView.EnsureVisible(row)) {
        PlayUiSound(2);
        return 0;
    }
    keptRow = static_cast<int16_t>(row);
    const uint16_t squad = static_cast<uint16_t>(battleObject.armyList[row].item);
    const CPlaNode* node = LiveNodeAt(squad);
    PlayUiSound(6);
    DrawSceneBackground(screenView, 0);
    ApplyShadeTable(screenView, 2);
    char name[128];
    FormatSquadName(name, node);
    const TextBlockSize size = MeasureTextBlock(name, CurrentLanguageFont());
    // The height is 21 per text line, at least one line, plus 10; two lines give 52.
    DrawFramedTextBox(screenView, 0, -120, size.width + 28, 21 * std::max(size.lines, 1) + 10, name,
                      CurrentLanguageFont(), 0x7FC2, 0x1041);
    const char* texts[3] = {langText.Get(83), langText.Get(84), langText.Get(85)};
    uint32_t mask = 0;
    // Bits 0, 1 and 2 disable dialog entries 1, 2 and 3. A hero's own squad cannot be chosen
    // again, and an empty slot has no members to show.
    if (squad != 0 && gameState.heroSquads[0] == squad) mask |= 1u;
    if (squad != 0 && gameState.heroSquads[1] == squad) mask |= 2u;
    if (squad == 0 || CountUnitsInNode(squad) == 0) mask |= 4u;
    ChoiceDialogArgs args;
    args.texts = texts;
    args.count = 3;
    args.disabledMask = mask;
    args.drawEntry = DrawHubPlatoonIcon;
    args.japaneseFont = IsJapanese();
    args.initial = InPointerMode() ? -1 : 0;
    const int c = ChoiceDialog(args);
    if (c == -1) return -1;
    if (c == 1 || c == 2) {
        PlayUiSound(10);
        AssignHeroSquad(c - 1, squad);
        MarkUnsaved();
    } else if (c == 3 && node) {
        DrawHub(screenView);
        // The members window can change the squads, so the list is rebuilt afterwards and the
        // scroll and cursor row are restored.
        if (ShowSquadMembers(*node, true, 0, -1) == -1) return -1;
        if (gameState.sceneMode == kSceneHub) {
            FillHubPlatoonList(set);
            listView.ScrollTo(keptScroll);
            hubState.listFocus = 1;
            listView.cursorRow = keptRow;
        } else {
            // Reached from the area map, which gets its platoon list back through its own mode.
            SetAreaMapMode(kAreaMapPlatoons);
            listView.ScrollTo(keptScroll);
        }
    }
    // The HUD is recomposed because hero names may have changed.
    if (gameState.sceneMode == kSceneHub) RefreshHubHud();
    return PumpFrame(0) == -1 ? -1 : 0;
}

// Returns 1 for entry 1 (go on), 2 when leaving is confirmed, 0 on cancel and -1 on failure. A
// declined leave reopens the menu with the leave entry preselected.
int RunHubPauseMenu() {
    const char* texts[2] = {langText.Get(617), langText.Get(619)};
    int initial = 0;
    for (;;) {
        const int c = HubMenuChoice(texts, 2, initial);
        if (c == -1) return -1;
        if (c == 1) return 1;
        if (c != 2) return 0;
        const int r = LeaveFieldPrompt(0);
        if (r == -1) return -1;
        if (r == 1) return 2;
        initial = 1;
    }
}

int RunHubHelpMenu() {
    // The help sheet is loaded only while it has no frames.
    if (helpVha.FrameCount() == 0 && LoadHelpSheet() == -1) return -1;
    const char* texts[3] = {langText.Get(703), langText.Get(708), langText.Get(619)};
    int initial = 0;
    for (;;) {
        const int c = HubMenuChoice(texts, 3, initial);
        if (c == -1) return -1;
        if (c == 1 || c == 2) {
            // Entry 1 shows help pages 709–713 and entry 2 shows 714–717. The menu then reopens on
            // the same entry.
            const int r = c == 1 ? ShowHelpPages(langText, 709, 713) : ShowHelpPages(langText, 714, 717);
            if (r == -1) return -1;
            initial = c - 1;
            continue;
        }
        if (c != 3) return 0;
        const int r = LeaveFieldPrompt(0);
        if (r == -1) return -1;
        // Returns 1 only when the leave is confirmed.
        if (r == 1) return 1;
        initial = 2;
    }
}

int ChooseListSortOrder() {
    PlayUiSound(22);
    DimScene(3);
    const CPlaNode* platoon = FieldPlatoon();
    // With at most two units in the platoon there is nothing to sort, so message 199 is shown
    // instead.
    if (!platoon || CountUnitsInNode(platoon->index) <= 2) {
        PlayUiSound(1);
        return ShowMessageBox(screenView, langText.Get(199), 0, 0, CurrentLanguageFont(), 0) == -1 ? -1 : 0;
    }
    const char* texts[3] = {langText.Get(191), langText.Get(192), langText.Get(193)};
    const int current = gameState.listSort[kSquadTab - kPanelTabSoldiers];
    ChoiceDialogArgs args;
    args.xOffset = 60;
    args.yOffset = -30;
    args.texts = texts;
    args.count = 3;
    args.japaneseFont = IsJapanese();
    // A stored key outside 0–2 preselects the first entry.
    args.initial = current >= 3 ? 0 : current;
    const int c = ChoiceDialog(args);
    if (c == -1) return -1;
    if (c >= 1 && c <= 3) {
        const bool listShown = gameState.sceneMode == kSceneHub ? hubState.listShown != 0
                                                                : (areaMapState.mode == kAreaMapPlatoons ||
                                                                   areaMapState.mode == kAreaMapSquadPick);
        // Without the platoon list on show (the area map's stage grid or notice) only the key is
        // kept: the list then holds the rows of whatever list was filled last, which are no squads
        // to sort, and the platoon list is sorted by the kept key when it is filled.
        if (listShown)
            SortArmyList(kSquadTab, c - 1);
        else
            gameState.listSort[kSquadTab - kPanelTabSoldiers] = static_cast<uint16_t>(c - 1);
        // The background is redrawn after the sort, and the change is marked unsaved whichever
        // path was taken.
        DrawSceneBackground(screenView, 0);
        MarkUnsaved();
    }
    return 0;
}

// Composes the HUD into workSurface: scene picture, hero names, the score box in score-attack,
// overlay frame 2 when the list is shown, frame 1, the area name and number, and the CHANGE panel.
// DrawHub copies this page every frame, so the HUD changes only when this is called.
void RefreshHubHud() {
    if (!workSurface.pixels) return;
    const SurfaceView page = workSurface.GetView();
    CopyScenePicture(page, sceneSurfaces[1]);
    DrawHudHeroNames(page);
    const StageRow* row =
        gameState.currentStage < kStageCount ? &stageTable[gameState.currentStage] : nullptr;
    if (row && row->areaCode == kScoreAttackArea) DrawScoreBox(page, 1);
    if (hubState.listShown) sceneVha.Draw(page, page, 0, 0, 2);
    sceneVha.Draw(page, page, 0, 0, 1);
    const char* name = AreaName(row ? row->areaCode : 0);
    const int end = DrawAlphaText(page, page, 115, 114, name, 1);
    // The number starts where the name ends, 4 pixels higher. It is skipped when bit 0 of
    // versusState.flags is set.
    if (!(versusState.flags & 1u)) DrawNumber(page, page, end, 114 - 4, gameState.areaNumber, 7);
    if (CanChangePlatoons()) {
        const ButtonEntry& e = hubButtons[4];
        DrawButtonPanel(page, page, e.x, e.y, e.width, e.height, "CHANGE");
    }
}

// Fills a blended box, adds a shadow and three nested frames, then draws the caption centred: once
// in palette 7 one pixel lower as a shadow, then in the default palette on top.
void DrawButtonPanel(const SurfaceView& view, const SurfaceView& clip, int x, int y, int w, int h,
                     const char* caption) {
    BlendRectClipped(view, clip, x, y, w, h, 24, 40, 64, 0.75f);
    DrawDropShadow(view, x, y, w, h, 3);
    DrawFrameRectClipped(view, clip, x + 1, y + 1, w - 2, h - 2, 0x4251);
    DrawFrameRectClipped(view, clip, x + 2, y + 2, w - 4, h - 4, 0x4251);
    DrawFrameRectClipped(view, clip, x + 3, y + 3, w - 6, h - 6, 0x0442);
    CPfFont& font = pfFonts[1];
    font.SelectPalette(7);
    font.DrawText(view, clip, x + w / 2, y + h / 2 - 7, caption, 1);
    font.SelectPalette(-1);
    font.DrawText(view, clip, x + w / 2, y + h / 2 - 8, caption, 1);
}

// In area-map mode the area map draws everything. Otherwise the list panel and the cursors are
// added over the composed HUD page.
void DrawHub(const SurfaceView& target) {
    if (gameState.sceneMode == kSceneAreaMap) {
        DrawAreaMap(target, 1);
        return;
    }
    CopyScenePicture(target, workSurface);
    ambientLayer.Draw(target, target, -64, 0);
    if (hubState.listShown) {
        armyScreenState.reserveRow = -1;
        DrawSquadListPanel(target, 1);
    }
    const CButtonSet* set = hubButtonSet;
    const int chosen = set ? set->hovered : -1;
    const int key = hubState.keyButton;
    // Each button index has its own cursor kind; -1 draws nothing.
    auto cursor = [&](int i) {
        if (i < 0 || i >= kHubButtonCount) return;
        static constexpr MapCursorKind kKinds[kHubButtonCount] = {kCursorSmall, kCursorSmall, kCursorWide,
                                                                  kCursorLarge, kCursorGlow,  kCursorButton};
        DrawMapSceneCursor(target, hubButtons[i], kKinds[i], key == 3);
    };
    cursor(chosen);
    // The keyboard cursor, only ever on button 3 or 5, is drawn separately when the mouse hovers
    // another button.
    if (key != chosen) {
        if (key == 3) DrawCursorLarge(target, 1);
        if (key == 5) DrawButtonCursor(target, hubButtons[5]);
    }
}

// Entries 0 and 1 draw the portraits of chrTable[1] and chrTable[2], the two heroes, with the type
// clamped into the image range. Entry 2 draws a system image.
int DrawHubPlatoonIcon(const SurfaceView& view, int entry, int x, int y) {
    if (entry == 0 || entry == 1) {
        const CChr& hero = gameState.chrTable[entry + 1];
        const int type = std::clamp<int>(hero.type, 0, kChrImageCount - 1);
        chrImages[type].Draw(view, view, x - 64, y - (entry ? 62 : 66), 36);
    } else if (entry == 2) {
        sysImage.Draw(view, view, x + 20, y + 7, 22);
    }
    return 8;
}

int DrawHubMenuIcon(const SurfaceView& view, int entry, int x, int y) {
    if (entry == 0) sysImage.Draw(view, view, x + 10, y + 8, 8);
    if (entry == 1) sysImage.Draw(view, view, x + 10, y + 6, 6);
    if (entry == 2) sysImage.Draw(view, view, x + 4, y, 17);
    return 12;
}

// Jitters the wind on every eighth frame. Odd frames raise smoke at four fixed points and even
// frames spawn motes; the effects settle every frame.
void UpdateHubEffects() {
    CAmbientLayer& layer = ambientLayer;
    if (frameCounter % 8 == 1) {
        layer.JitterWind(layer.baseWindX, layer.baseWindY, static_cast<int>(hubWindToggle & 1));
        ++hubWindToggle;
    }
    if (frameCounter & 1) {
        RaiseSmokePlume(268, 258);
        RaiseSmokePlume(406, 184);
        RaiseSmokePlume(504, 317);
        RaiseSmokePlume(659, 257);
    } else {
        SpawnMapMotes(true);
    }
    SettleMapEffects();
}

namespace {

// The hub's entry up to the command loop. 0 / -1.
int OpenHub(CButtonSet& set) {
    // The order matters: the scene mode is set before anything draws, because DrawHub and the list
    // code branch on it.
    fieldState.flags &= ~kFieldLeaveStage;
    hubAutoSave.Allow();
    if (!(campaignFlags & kCampaignResume)) {
        PlayUiSound(67);
        // A resumed campaign skips the entry sound and the fade.
        if (FadeToBlack(screenView, 30) == -1) return -1;
    }
    cursorShape = 2;
    areaMapResult = 0;
    gameState.sceneMode = kSceneHub;
    armyScreenState.panelTab = kSquadTab;
    armyScreenState.listKind = 0;
    // Fails if either the effect pool or the layer size cannot be reserved.
    if (ambientLayer.ReservePool(32000) == -1 || ambientLayer.Resize(1024, 540) == -1) return -1;
    ambientLayer.RandomizeWind(35, -12);
    // With neither hero assigned, they default to the first two squad slots.
    if (gameState.heroSquads[0] == 0 && gameState.heroSquads[1] == 0) {
        if (const CPlaNode* platoon = FieldPlatoon()) {
            gameState.heroSquads[0] = platoon->children[0];
            gameState.heroSquads[1] = platoon->children[1];
        }
    }
    hubButtonSet = &set;
    // Reset after hubButtonSet is set. InitHubMenu then sees the list hidden; FillHubPlatoonList
    // re-inits once listShown is 1.
    hubState = HubState{};
    InitHubMenu(set);
    for (int hero = 1; hero <= 2; ++hero) {
        CChr& c = gameState.chrTable[hero];
        // A hero still placed in a node leaves it before the army is recounted.
        if (c.index != 0 && c.node != 0) ChrLeaveNode(c);
    }
    RecountArmy();
    if (StartHubMusic() == -1) return -1;

    if (OpenArchive(kArchiveData, false) != 0) return -1;
    const int loaded = LoadVhFromArchive(sceneSurfaces[1], "DATA\\HAZAMA.VH", kArchiveData);
    // The archive is closed before the load result is checked, so a failed load does not leave it
    // open.
    CloseArchive();
    if (loaded != 0) return -1;
    PlayUiSound(68);
    // The screen is cleared to black so the first cross-fade starts from black.
    FillRect(screenView, 0, 0, kScreenWidth, kScreenHeight, 0);
    if (CrossFadeBands(screenView, sceneSurfaces[1].GetView(), 0.25f, 25) == -1) return -1;

    hubState.listShown = 1;
    FillHubPlatoonList(set);
    RefreshHubHud();
    PlayUiSound(22);
    PlayUiSound(20);
    // The second fade brings in the full hub, list and cursors included, drawn into
    // sceneSurfaces[0].
    if (sceneSurfaces[0].pixels) {
        const SurfaceView page = sceneSurfaces[0].GetView();
        DrawHub(page);
        if (CrossFadeBands(screenView, page, 0.25f, 25) == -1) return -1;
    }
    if (campaignFlags & kCampaignHealedAtAreaEnd) {
        campaignFlags &= ~kCampaignHealedAtAreaEnd;
        PlayUiSound(24);
        battleLog.Add(langText.Get(40));
    }
    // The flag is set before the messages, so they show once even if a message fails.
    if (!(gameState.flags & kFlagHubSeen)) {
        gameState.flags |= kFlagHubSeen;
        if (ShowMessage(644, 3, 0, 0) == -1) return -1;
        DrawHub(screenView);
        if (ShowMessage(645, 3, 0, 0) == -1) return -1;
    }
    return 0;
}

// Going on with the next area.
int GoOn() {
    gameState.sceneMode = kSceneField;
    battleLog.Clear();
    return 0;
}

// Returns 1 with the leave flag set.
int LeaveStage() {
    fieldState.flags |= kFieldLeaveStage;
    return 1;
}

} // namespace

// Each pass reads input into a command, updates the buttons unless the list is moving, tests list
// clicks, then updates effects, draws, ends the frame and runs the auto-save.
int RunHub() {
    CButtonSet set;
    if (OpenHub(set) == -1) return -1;
    // Created only after OpenHub succeeds, so hubButtonSet is cleared on every return from the
    // loop.
    struct SetGuard {
        ~SetGuard() { hubButtonSet = nullptr; }
    } guard;
    HubState& s = hubState;
    for (;;) {
        const uint32_t pressed = inputState.pressedInput;
        int cmd = -1;
        // Right-click goes on (5) ahead of Tab (tab 0), and both come ahead of Esc.
        if (pressed & kInRightClick) {
            cmd = 5;
        } else if (pressed & kInTab) {
            cmd = 0;
        } else if (pressed & kInEsc) {
            hubAutoSave.Allow();
            const int r = RunHubPauseMenu();
            if (r == -1) return -1;
            if (r == 1) return GoOn();
            if (r == 2) return LeaveStage();
            // Input is cleared after a cancelled pause menu, so its keys are not read again below.
            ResetInputState(inputState);
        }
        if (cmd < 0) {
            const uint32_t now = inputState.pressedInput;
            // The keyboard cursor comes with the first key of the hub's keyboard play and starts
            // on the button that goes on, so Enter goes on; a mouse player never sees it.
            if (s.keyButton != 3 && s.keyButton != 5 && (now & kHubKeyboardKeys)) s.keyButton = 5;
            // D opens tab 3 and Z tab 2. X swaps only when allowed, otherwise it falls through to
            // the checks after it.
            if (now & kInD)
                cmd = 3;
            else if (now & kInZ)
                cmd = 2;
            else if ((now & kInX) && CanChangePlatoons())
                cmd = 4;
            else if (now & kInLeft) {
                // Left leaves the list for the go-on button: once its question is cancelled,
                // Enter asks again and Up, Down or Right go back to the row that was left.
                cmd = 5;
                s.keyButton = 5;
                if (s.listFocus) {
                    if (listView.cursorRow >= 0) keptRow = listView.cursorRow;
                    s.listFocus = 0;
                    listView.cursorRow = -1;
                }
            } else if (s.listFocus) {
                // Enter picks the cursor row only when KeyUpdate returns false for this frame.
                if (!listView.KeyUpdate(true) && (now & kInEnter)) {
                    hubAutoSave.Allow();
                    if (PickHubPlatoon(set, listView.cursorRow) == -1) return -1;
                }
            } else if (!(inputState.heldInput & kInClick)) {
                if (now & kInEnter) {
                    if (s.keyButton == 3 || s.keyButton == 5) cmd = s.keyButton;
                } else if (now & (kInUp | kInDown | kInRight)) {
                    PlayUiSound(21);
                    s.listFocus = 1;
                    listView.cursorRow = keptRow;
                } else if (inputState.wheel != 0 && inputState.pointerX <= 260) {
                    inputState.wheel = 0;
                }
            }
        }

        // While the list is being dragged, flung or scrolled by its bar, the buttons get no
        // update, so ending a drag over a button does not click it.
        const bool moving = listView.drag.lastX >= 0 || listView.drag.inertia != 0 || listView.bar.dragging;
        if (!moving) {
            int hit = -1;
            const int st = UpdateButtonSet(set, &hit, screenView, inputState.pointerX, inputState.pointerY,
                                           (inputState.heldInput & kInClick) != 0, gameTick);
            // A keyboard command takes the same path as a click.
            if (st == kSetClicked || cmd >= 0) {
                ClearButtonHover(set);
                hubAutoSave.Allow();
                if (cmd < 0) cmd = hit;
                if (cmd >= 0 && cmd <= 3) {
                    const int r = RunMenuTab(cmd);
                    if (r == -1) return -1;
                    // Any non-zero tab result leaves the stage. The continue skips the drawing for
                    // that pass.
                    if (r != 0) return LeaveStage();
                    continue;
                }
                if (cmd == 4 && CanChangePlatoons()) {
                    PlayUiSound(10);
                    RotateHeroSquads();
                    MarkUnsaved();
                } else if (cmd == 5) {
                    PlayUiSound(6);
                    const int r = MessageDialog(0, langText.Get(38), kDialogOkCancel, kBackdropDim, -1, -1);
                    if (r == -1) return -1;
                    // Dialog result 0 (OK) goes on; cancelling stays in the hub.
                    if (r == 0) return GoOn();
                }
            }
        }

        // List clicks are ignored while the keyboard cursor sits on button 3.
        if (s.keyButton != 3) {
            const int row = HitTestArmyList(set);
            if (row >= 0) {
                hubAutoSave.Allow();
                if (PickHubPlatoon(set, row) == -1) return -1;
                continue;
            }
        }
        UpdateHubEffects();
        DrawHub(screenView);
        if (EndFrame(1) == -1) return -1;
        // Runs after the frame, so changes made this frame are included in the save.
        hubAutoSave.Run();
    }
}
