/*
 * Runs the base phase between battles: opening the turn, the main loop that reads keys, buttons
 * and the list each frame, the end-of-turn checks, the sort and action menu of the list tab, and
 * the drawing of the HUD, panel and cursors. armyScreenState ties them together. panelTab holds
 * the open panel (4..7) or the records (3), close (8) or end-turn (9) entry. panelStep runs 0..7
 * through the dissolve, 8 for the final HUD refresh and 9 when the panel is settled. subView
 * chooses which screen DrawBasePhase draws. OpenBasePhase prepares the turn and enters the scene
 * before RunBasePhase starts looping, and the loop tries an automatic save after every drawn
 * frame.
 */
#include "screens/base/base_phase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "army/field/ambient_layer.h"
#include "army/field/field_ambient.h"
#include "army/field/field_hud.h"
#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "army/session_state.h"
#include "army/unit_rules.h"
#include "army/army_totals.h"
#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/app/system_data.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/buttons.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/list_view.h"
#include "engine/ui/message_box.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/base/army_panel.h"
#include "screens/army/army_draw.h"
#include "screens/army/item_rows.h"
#include "screens/army/list_screen.h"
#include "screens/army/squad_edit.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/soldier_status.h"
#include "screens/army/squad_rows.h"
#include "screens/army/status_rows.h"
#include "screens/campaign/messages.h"
#include "screens/campaign/story_events.h"
#include "screens/campaign/treasure_missions.h"
#include "screens/campaign/save_shortcuts.h"
#include "screens/map/area_map.h"
#include "screens/scene_redraw.h"

namespace {

// Screen offsets of the four panel tabs 4..7 in order. Any other tab uses the first one.
constexpr int kTabAnchors[4][2] = {{0, 75}, {-22, 156}, {-30, 240}, {-21, 321}};
constexpr int kTabRecords = 3;
constexpr int kTabClose = 8;
constexpr int kTabEndTurn = 9;
// Scene numbers for EnterMapScene: they choose the music track (1 or 2), the sceneVha frame (0 or
// 6) and the kyotenImage title frame.
constexpr int kSceneBase = 1;
constexpr int kSceneMap = 2;

// A failed automatic save waits for the next action before it is tried again, so the save's own
// error box does not come back every frame.
AutoSaveGate baseAutoSave;

bool PanelTabOpen(int tab) {
    return tab >= kPanelTabSoldiers && tab <= kPanelTabMagic;
}

// Only moving or equipping a unit shows the prompt box. An item in focus does not.
bool UnitPromptPending() {
    return armyScreenState.unitToMove || armyScreenState.unitEquipping;
}

int B(int i) {
    return static_cast<int>(blinkPhases.phase[i]);
}

void Sound(int slot) {
    PlayUiSound(slot);
}

// One pump step without drawing: quit request or a closing window -1, else clocks and input.
int PumpWithoutDrawing() {
    return PumpFrame(0);
}

// For every player level-6 node the order bits, line flag bit 11, target x and buffs are cleared.
// Empty nodes and enemy nodes are skipped, and each hero with a node leaves it.
void ClearPlayerSquadOrders() {
    for (int i = 1; i < kPlaNodes; ++i) {
        CPlaNode& n = gameState.plaNodeTable[i];
        if (n.index == 0 || NodeLevel(n) != 6 || NodeIsEnemy(n)) continue;
        n.order &= ~kSquadOrderMask;
        n.lineFlags &= ~(1u << 11);
        n.targetX = 0;
        std::fill(std::begin(n.buffs), std::end(n.buffs), int16_t(0));
    }
    for (int hero = 1; hero <= 2; ++hero) {
        CChr& c = gameState.chrTable[hero];
        if (c.index != 0 && c.node != 0) ChrLeaveNode(c);
    }
}

// Red and green always get the same bias here, and blue gets its own.
void DrawBiased(const CV12HF& sheet, const SurfaceView& view, int x, int y, int frame, int rg, int b) {
    sheet.DrawAddBias(view, view, x, y, frame, rg, rg, b);
}

// An OK / CANCEL question of a language text with the confirmation sound: 1 OK, 0 cancelled,
// -1 the window is closing.
int ConfirmAction(int text) {
    Sound(6);
    const int r = MessageDialog(0, langText.Get(text), kDialogOkCancel, kBackdropDim, 0, 1);
    // MessageDialog returns 0 for OK. That is turned into 1, and any other choice into 0, while -1
    // passes through.
    return r == -1 ? -1 : r == 0 ? 1 : 0;
}

// The message of a language text over the darkened scene.
int ShowSceneMessage(int text) {
    return ShowMessage(text, 3, 0, 0);
}

} // namespace

void PanelTabAnchor(int tab, int* x, int* y) {
    const int i = PanelTabOpen(tab) ? tab - kPanelTabSoldiers : 0;
    *x = kTabAnchors[i][0];
    *y = kTabAnchors[i][1];
}

// A copy of the four state fields the menu's inputs are read from at this moment.
BaseMenuInputs CurrentBaseMenuInputs() {
    BaseMenuInputs in;
    in.subView = armyScreenState.subView;
    in.panelTab = armyScreenState.panelTab;
    in.listKind = armyScreenState.listKind;
    in.flags = armyScreenState.flags;
    return in;
}

// ---- The turn's entry work -------------------------------------------------------------

bool RevertDuplicateUniqueItems() {
    // For each unique kind the slot with the higher sort value is kept and the other is reverted
    // to its basic kind. On equal values the later slot wins: if slot 12 and slot 40 both give
    // 30500, slot 12 is reverted. The counts are rebuilt only when something changed.
    int kept[std::size(kUniqueKinds)] = {};
    bool changed = false;
    for (int slot = 1; slot <= kLastItemSlot; ++slot) {
        if (!ItemInUse(slot)) continue;
        const int kind = ItemAt(slot).kind;
        for (size_t u = 0; u < std::size(kUniqueKinds); ++u) {
            if (kind != kUniqueKinds[u]) continue;
            if (kept[u] == 0) {
                kept[u] = slot;
            } else if (GetItemSortValue(kept[u]) > GetItemSortValue(slot)) {
                RevertItemToBasicKind(slot);
                changed = true;
            } else {
                RevertItemToBasicKind(kept[u]);
                kept[u] = slot;
                changed = true;
            }
            break;
        }
    }
    if (changed) RecountArmy();
    return changed;
}

void PrepareBaseTurn(int resume) {
    // Item slot 0 stands for "no item" and is zeroed at the start of each turn.
    std::memset(&gameState.itemTable[0], 0, sizeof gameState.itemTable[0]);
    RecountArmy();
    // The cap must be set before the limit, which is always the cap plus 2.
    unitCap = ComputeUnitCap();
    armySizeLimit = unitCap + 2;
    ReleaseAllEnemies();
    // Character slot 0 is skipped, and the loop never reads past the table.
    for (int i = 1; i < std::min<int>(gameState.unitCount, kChrSlots); ++i) {
        CChr& c = gameState.chrTable[i];
        if (c.index != 0 && !(c.flags & kChrEnemy)) ChrResetForBattle(c);
    }
    ClearPlayerSquadOrders();
    // A resumed turn keeps the volunteers it was saved with, and a new turn draws new ones. The
    // count and the ranking are taken after that.
    if (!resume) RefreshVolunteers();
    volunteerCount = CountVolunteers();
    BuildSoldierRanking();
}

// ---- Saving ----------------------------------------------------------------------------

void AllowAutoSaveRetry() {
    baseAutoSave.Allow();
}

// Called after every drawn frame. The gate decides whether a save is due and holds back a failed
// one until AllowAutoSaveRetry.
int AutoSaveBasePhase() {
    return baseAutoSave.Run();
}

// ---- End of the turn -------------------------------------------------------------------

int RunEndOfTurnChecks() {
    // Returns 0 when the turn ends, 1 to stay in the base phase and -1 when the window closes.
    // Setting panelTab to the end-turn id keeps its cursor lit while the checks run.
    ArmyScreenState& s = armyScreenState;
    s.panelTab = kTabEndTurn;
    s.panelStep = 9;
    baseButtons[2].state = kButtonDisabled;
    DrawSceneBackground(screenView, 1);
    // Too many items stops the end of the turn and opens the list with more items. A tie opens the
    // magic weapons.
    if (armySummary.weapons + armySummary.magicWeapons > kItemLimit) {
        Sound(18);
        ApplyShadeTable(screenView, 3);
        char text[512];
        FormatText(text, langText.Get(155), {kItemLimit});
        if (ShowMessageBox(screenView, text, 0, 0, CurrentLanguageFont(), 0) == -1) return -1;
        Sound(22);
        const int tab = armySummary.magicWeapons >= armySummary.weapons ? kPanelTabMagic : kPanelTabWeapons;
        if (SwitchArmyTab(tab, 1) == -1) return -1;
        return 1;
    }
    // From turn 2 on, the turn cannot end until the list screen has been seen.
    if (gameState.turnNumber > 1 && !(gameState.flags & kGameFlagListScreenSeen)) {
        if (ShowSceneMessage(28) == -1) return -1;
        return 1;
    }
    volunteerCount = CountVolunteers();
    // Before the first squad is formed, waiting volunteers hold back the end of the turn.
    if (!(gameState.flags & kGameFlagFirstSquadFormed) && volunteerCount > 0) {
        if (ShowSceneMessage(639) == -1) return -1;
        return 1;
    }
    Sound(6);
    const int r = MessageDialog(0, langText.Get(17), kDialogOkCancel, kBackdropDim, 0, 1);
    if (r == -1) return -1;
    // OK (0) ends the turn. Cancel stays.
    return r == 0 ? 0 : 1;
}

int ResendDoneMissions() {
    bool anyDone = false, anySent = false;
    // Missions are sent again only when at least one of the 16 is done and none is in the sent
    // set.
    for (int m = 0; m < 16; ++m) {
        anyDone = anyDone || MissionDone(m);
        anySent = anySent || MissionBit(kMissionSetSent, m);
    }
    if (!anyDone || anySent) return 0;
    // The sets keep their most significant bit first: mission 0 leads.
    for (int m = 0; m < 16; ++m) {
        if (!MissionDone(m)) continue;
        if (UnlockTreasureMission(m, 0) == -1) return -1;
        armyScreenState.panelStep = 9;
        // The scene is redrawn after each mission, so every unlock shows over a settled
        // background.
        DrawSceneBackground(screenView, 1);
    }
    return 0;
}

// ---- The scene entry -------------------------------------------------------------------

int EnterMapScene(int scene) {
    battleLog.Clear();
    listView.cursorRow = -1;
    const int track = scene == kSceneBase ? 1 : 2;
    // Music already playing on the right track is not restarted.
    if (!(CurrentMusic() == track && (musicState & kMusicPlaying)))
        if (PlayMusic(track, 1) == -1) return -1;

    CScreenJob job;
    job.InitForScene();
    if (workSurface.pixels == nullptr) return -1;
    // The stored backdrop is copied into the work page, and the hero names go over it before the
    // cross-fade.
    if (sceneSurfaces[1].pixels) sceneSurfaces[1].CopyToView(workSurface.GetView());
    Sound(scene == kSceneMap ? 68 : 11);
    const SurfaceView page = workSurface.GetView();
    DrawHudHeroNames(page);
    if (RunTransition(page, kTransitionCrossFade, 35) == -1) return -1;

    Sound(17);
    sceneVha.Draw(page, page, 0, 0, scene == kSceneBase ? 0 : 6);
    // Base gives frame 0 and the map frame 2, with one more for languages other than Japanese.
    kyotenImage.Draw(page, page, 270, 293, (scene - 1) * 2 + (IsJapanese() ? 0 : 1));
    if (RunTransition(page, kTransitionMelt, 60) == -1) return -1;

    AllowAutoSaveRetry();
    // The automatic save runs once the title is up, except on a resumed campaign.
    if (!(campaignFlags & kCampaignResume)) baseAutoSave.SaveNow();
    if (job.WaitClick(1, AreaMapFrameCallback) == -1) return -1;

    RefreshSceneHud();
    // On the area map the motes drift on into the picture the HUD comes on with.
    if (scene == kSceneMap) {
        UpdateAreaMapEffects();
        ambientLayer.Draw(page, page, -64, 0);
    }
    Sound(9);
    if (RunTransition(page, kTransitionMelt, 60) == -1) return -1;
    // On the map the HUD is drawn again after the melt so it sits over the moving motes.
    if (scene == kSceneMap) RefreshSceneHud();
    return 0;
}

// ---- The list tab of the menu ----------------------------------------------------------

int RunBaseListTab() {
    // Opens the tab's sort and action menu. Entry texts follow from first: soldiers 185..190,
    // squads 191..195, weapons 206..211, magic 212..216. Returns 0 or -1.
    ArmyScreenState& s = armyScreenState;
    Sound(22);
    DimScene(3);

    int tab = s.panelTab;
    if (!PanelTabOpen(tab)) tab = kPanelTabSoldiers;
    // Entry 5 sets bit 4.
    uint32_t mask = 0; // bit k-1: entry k disabled
    auto disable = [&](int entry) { mask |= 1u << (entry - 1); };
    int first = 185, count = 6;
    const bool listKind23 = s.listKind == 2 || s.listKind == 3;
    if (tab == kPanelTabSoldiers && gameState.sceneMode == kSceneField) disable(6);
    if (tab == kPanelTabSquads && !listKind23) {
        RecountArmy();
        int n = 0;
        const CPlaNode* platoon = NodeAt(GetPlayerSquadParent());
        for (int i = 0; platoon && i < 4; ++i)
            if (platoon->children[i]) n += CountUnitsInNode(platoon->children[i]);
        const int r = armySummary.reserveUnits;
        // With no squad members and no reserve, the menu is not opened and message 196 is shown.
        if (n + r == 0) {
            Sound(1);
            return ShowMessageBox(screenView, langText.Get(196), 0, 0, CurrentLanguageFont(), 0) == -1 ? -1
                                                                                                       : 0;
        }
        // Filling from the reserve (entry 5) is off with 20 or more soldiers in squads, or with no
        // reserve. Empty squads turn off entries 1..4.
        if (n >= 20 || r < 1) disable(5);
        if (n == 0) mask |= 0xF;
        if (s.unitToMove) {
            disable(4);
            disable(5);
        }
    }
    if (tab == kPanelTabWeapons && s.unitEquipping) {
        disable(3);
        disable(4);
    }
    if (tab == kPanelTabMagic && s.unitEquipping) {
        disable(4);
        disable(5);
    }
    if (tab == kPanelTabSquads) first = 191, count = 5;
    if (tab == kPanelTabWeapons) first = 206, count = 6;
    if (tab == kPanelTabMagic) first = 212, count = 5;
    int initial = gameState.listSort[tab - kPanelTabSoldiers];
    // List kinds 2 and 3 get only the first five soldier entries with entry 1 off. The starting
    // choice is never below 1, so key 0 is not offered first.
    if (listKind23) {
        tab = kPanelTabSoldiers;
        first = 185;
        count = 5;
        mask = 1;
        initial = std::max<int>(gameState.listSort[0], 1);
    }
    // The list screen's item lists leave out some of their tab's sorts: the two class sorts for
    // one weapon class, the fourth for the magic weapons.
    if (s.listKind == kListWeapons) {
        disable(3);
        disable(4);
    }
    if (s.listKind == kListMagic) disable(4);
    const char* texts[6];
    for (int i = 0; i < count; ++i)
        texts[i] = langText.Get(first + i);
    const int k =
        ChoiceDialog(60, -30, texts, count, false, 0, 1, mask, 0, 0, nullptr, IsJapanese(), initial, nullptr);
    if (k == -1) return -1;
    // A cancelled menu or a choice out of range changes nothing.
    if (k < 1 || k > count) return 0;

    if (tab == kPanelTabSoldiers && k == 6) {
        if (OpenListScreen(kListVolunteers) == -1) return -1;
        BuildSoldierRanking();
        return 0;
    }
    // Entry 4 sends every squad member to the reserve. The list is re-sorted by place and scrolled
    // to its end.
    if (tab == kPanelTabSquads && k == 4) {
        const int r = ConfirmAction(197);
        if (r != 1) return r;
        Sound(11);
        const CPlaNode* platoon = NodeAt(GetPlayerSquadParent());
        for (int i = 0; platoon && i < 4; ++i)
            if (platoon->children[i]) DetachAllUnits(platoon->children[i]);
        RecountArmy();
        SortArmyList(kPanelTabSquads, 0);
        listView.ScrollTo(listView.contentHeight);
    } else if (tab == kPanelTabSquads && k == 5) {
        const int r = ConfirmAction(198);
        if (r != 1) return r;
        // The reserve strongest first; each joins the first squad with room until one finds none.
        const int reserve = CollectReserveUnits();
        Sound(20);
        for (int row = 0; row < reserve; ++row) {
            CChr* c = LiveUnitAt(ArmyListItem(row));
            if (!c || ChrJoinFreeSquad(*c) < 0) break;
        }
        RecountArmy();
        FillArmyList();
        listView.ScrollToRow(0);
    } else if (tab == kPanelTabMagic && k == 5) {
        const int r = ConfirmAction(135);
        if (r != 1) return r;
        Sound(20);
        // Entry 5 of the magic tab takes the magic weapon off every unit in 1..kLastPlayerUnit.
        for (int i = 1; i <= kLastPlayerUnit; ++i) {
            CChr& c = gameState.chrTable[i];
            if (c.index != 0) UnequipMagicWeapon(c);
        }
    } else {
        SortArmyList(tab, k - 1);
    }
    // Every action that gets here, a plain re-sort too, redraws the scene and marks the game
    // unsaved.
    DrawSceneBackground(screenView, 0);
    MarkUnsaved();
    return 0;
}

// ---- Drawing ---------------------------------------------------------------------------

void StepCursorAnimation(int maxA, int maxB) {
    ArmyScreenState& s = armyScreenState;
    // A advances every frame. B advances only on odd frames, so it runs at half speed.
    s.cursorFrameA = static_cast<uint8_t>(s.cursorFrameA + 1);
    if (s.cursorFrameA > maxA) s.cursorFrameA = 0;
    if (frameCounter & 1) {
        s.cursorFrameB = static_cast<uint8_t>(s.cursorFrameB + 1);
        if (s.cursorFrameB > maxB) s.cursorFrameB = 0;
    } else if (s.cursorFrameB > maxB) {
        s.cursorFrameB = 0;
    }
}

void DrawCursorCorners(const SurfaceView& view, int x0, int y0, int x1, int y1, int biasRedGreen,
                       int biasBlue) {
    // Half the blink phase moves the top-left corner up and left and the bottom-right corner down
    // and right, so the corners spread apart as the phase grows.
    const int half = B(2) / 2;
    DrawBiased(mainImage, view, x0 - half, y0 - half, 17, biasRedGreen, biasBlue);
    DrawBiased(mainImage, view, x1 + half, y1 + half, 18, biasRedGreen, biasBlue);
}

void DrawCursorLarge(const SurfaceView& view, int animate) {
    const ButtonEntry& e = baseButtons[3];
    // With blink phase 0 at 10, red and green get 180 - 30 = 150 and blue gets 170. The red-green
    // bias falls three times as fast as blue's.
    const int x = e.x, y = e.y, rg = 180 - 3 * B(0), b = 180 - B(0);
    DrawBiased(mainImage, view, x + 41, y - 1, 19, rg, b);
    DrawCursorCorners(view, x + 39, y - 3, x + 166, y + 23, rg, b);
    if (animate) {
        StepCursorAnimation(13, 15);
        // The two animation sheets use frames 32..45 and 46..61.
        sysEffImage.DrawAdd(view, view, x - 16, y - 22, 32 + armyScreenState.cursorFrameA);
        sysEffImage.DrawAdd(view, view, x - 16, y - 22, 46 + armyScreenState.cursorFrameB);
    }
}

void DrawCursorSmall(const SurfaceView& view, const ButtonEntry& e) {
    const int rg = 170 - 3 * B(0), b = 170 - B(0);
    DrawBiased(mainImage, view, e.x + 3, e.y + 1, 16, rg, b);
    DrawCursorCorners(view, e.x, e.y - 2, e.x + 105, e.y + 24, rg, b);
}

void DrawButtonCursor(const SurfaceView& view, const ButtonEntry& e) {
    // While a selection is pending or the squad editor is open, the button is marked by a glow
    // frame at a fixed rectangle instead.
    if (HasPendingArmySelection() || armyScreenState.subView == kSubViewSquadEditor) {
        DrawGlowFrame(view, ClipRect{86, 466, 131, 30});
        return;
    }
    const int rg = 190 - 3 * B(0), b = 190 - B(0);
    DrawBiased(mainImage, view, e.x + 2, e.y + 2, 20, rg, b);
    DrawCursorCorners(view, e.x + 34, e.y, e.x + 161, e.y + 26, rg, b);
}

void DrawCursorWide(const SurfaceView& view, int x, int y, int w, int) {
    const int rg = 190 - 3 * B(0), b = 190 - B(0);
    DrawBiased(mainImage, view, x + 1, y + 1, 36, rg, b);
    DrawCursorCorners(view, x - 2, y - 2, x + w - 10, y + 24, rg, b);
}

void DrawSealMarks(const SurfaceView& view) {
    // Only the low nibble of sealCount counts. It is held to kMaxSeals, with one mark every 18
    // pixels.
    const int seals = std::min(gameState.sealCount & 0x0F, kMaxSeals);
    for (int i = 0; i < seals; ++i)
        mainImage.Draw(view, view, 99 + 18 * i, 59, 56);
}

void DrawHudHeroNames(const SurfaceView& view) {
    // The names are hidden while the prompt box is up, because the box (240..672, 27..91) covers
    // them.
    if (!UnitPromptPending()) {
        // A long name fades out before the middle of the HUD, as on the battle field.
        const SurfaceView nameClip{nullptr, 0, 0, 614, 540, 0};
        DrawShadowTextFaded(view, nameClip, 397, 37, gameState.chrTable[1].name, 33, 25,
                            CurrentLanguageFont());
        DrawShadowTextFaded(view, nameClip, 397, 63, gameState.chrTable[2].name, 59, 25,
                            CurrentLanguageFont());
    }
    DrawSealMarks(view);
}

void DrawSquadCard(const SurfaceView& view, int x, int y, int squad) {
    const CPlaNode* node = LiveNodeAt(squad);
    // A live player squad shows its 1-based slot badge. Anything else shows the empty frame 39.
    if (node && NodeLevel(*node) == 6 && !NodeIsEnemy(*node))
        DrawPlatoonBadge(view, view, x, y + 6, NodeSlot(*node) + 1, 0);
    else
        mainImage.Draw(view, view, x - 38, y - 24, 39);
    char name[64];
    FormatSquadName(name, node);
    // Text that is not Japanese sits one pixel lower.
    pfFonts[0].DrawText(view, view, x + 20, y + (IsJapanese() ? 0 : 1), name);
}

void DrawTabBackIcon(const SurfaceView& view, int tab, int* anchorX, int* anchorY) {
    // The anchor is written for every tab, but only an open panel tab gets the icon.
    PanelTabAnchor(tab, anchorX, anchorY);
    if (!PanelTabOpen(tab)) return;
    mainImage.DrawShadow(view, view, *anchorX + 170, *anchorY + 30, 53, shadeTables[3]);
    mainImage.Draw(view, view, *anchorX + 169, *anchorY + 29, 53);
}

void DrawBackButton(const SurfaceView& view) {
    ArmyScreenState& s = armyScreenState;
    // The open tab's animation uses the same counters as the large cursor but with limits 14 and
    // 16.
    if (PanelTabOpen(s.panelTab)) {
        int ax = 0, ay = 0;
        PanelTabAnchor(s.panelTab, &ax, &ay);
        StepCursorAnimation(14, 16);
        sysEffImage.DrawAdd(view, view, ax, ay, s.cursorFrameA);
        sysEffImage.DrawAdd(view, view, ax, ay, s.cursorFrameB + 15);
    }
    // During a selection or in the squad editor only "Back" is shown, centred 220 pixels right of
    // the anchor.
    if (HasPendingArmySelection() || s.subView == kSubViewSquadEditor) {
        int ax = 0, ay = 0;
        DrawTabBackIcon(view, s.panelTab, &ax, &ay);
        const int w = MeasureAlphaText("Back", 0);
        DrawAlphaText(view, view, ax + 220 - w / 2, ay + 41, "Back", 0);
        return;
    }
    const int counts[4] = {armySummary.units, armySummary.squads, armySummary.weapons,
                           armySummary.magicWeapons};
    for (int tab = kPanelTabSoldiers; tab <= kPanelTabMagic; ++tab) {
        int ax = 0, ay = 0;
        PanelTabAnchor(tab, &ax, &ay);
        mainImage.Draw(view, view, ax + 169, ay + 29, 53);
        const int count = counts[tab - kPanelTabSoldiers];
        // Soldiers show count over armySizeLimit and squads count over 4. Item tabs show the count
        // alone.
        if (tab == kPanelTabSoldiers || tab == kPanelTabSquads) {
            const int limit = tab == kPanelTabSoldiers ? armySizeLimit : 4;
            DrawNumber(view, view, ax + 213, ay + 42, count, 0, 2);
            DrawAlphaText(view, view, ax + 215, ay + 42, "/", 0);
            DrawNumber(view, view, ax + 225, ay + 42, limit, 0);
        } else {
            DrawNumber(view, view, ax + 220, ay + 42, count, 0, 1);
        }
    }
}

void DrawBasePhaseCursors(const SurfaceView& view, int hovered) {
    const ArmyScreenState& s = armyScreenState;
    const int b0 = B(0), b1 = B(1), b2 = B(2);
    // The hovered id picks the cursor: 4..7 panel tabs, 0 and 1 small buttons, 2 the wide one, 3
    // the records, 8 and 9 buttons, and 10 and 11 a glow frame.
    if (PanelTabOpen(hovered)) {
        int ax = 0, ay = 0;
        PanelTabAnchor(hovered, &ax, &ay);
        kyotenImage.DrawAddBias(view, view, ax, ay, 4, (50 - b0) * 2, (50 - b0) * 2, 100 - b1);
        DrawCursorCorners(view, ax + 121, ay + 57, ax + 246, ay + 81, 190 - 3 * b0, 190 - b0);
    } else if (hovered == 0 || hovered == 1) {
        DrawCursorSmall(view, baseButtons[hovered]);
    } else if (hovered == 2) {
        const ButtonEntry& e = baseButtons[2];
        DrawCursorWide(view, e.x, e.y, e.width, e.height);
    } else if (hovered == kTabRecords) {
        DrawCursorLarge(view, s.panelTab == kTabRecords);
    } else if (hovered == kTabClose || hovered == kTabEndTurn) {
        DrawButtonCursor(view, baseButtons[hovered]);
    } else if (hovered == 10 || hovered == 11) {
        const ButtonEntry& e = baseButtons[hovered];
        DrawGlowFrame(view, ClipRect{e.x, e.y, e.width, e.height});
    }
    // The chosen records or end-turn entry keeps its cursor while the pointer is over something
    // else.
    if ((s.subView == kSubViewBaseMap || s.subView == kSubViewSquadEditor) && s.panelTab != hovered) {
        if (s.panelTab == kTabRecords) DrawCursorLarge(view, 1);
        if (s.panelTab == kTabEndTurn) DrawButtonCursor(view, baseButtons[kTabEndTurn]);
    }
    // The tutorial arrows of the first turns.
    const uint32_t turn = gameState.turnNumber;
    const bool listSeen = (gameState.flags & kGameFlagListScreenSeen) != 0;
    const bool soldiersOpen = s.panelTab == kPanelTabSoldiers;
    // On turn 1, and on turn 2 once the list screen was seen, the arrow points at the same spot.
    // Before that, on turn 2, it points at the soldier list if open, else at its tab.
    if (turn == 1 || (turn == 2 && listSeen)) {
        mainImage.DrawFlip(view, view, 130, 436 - b2, 2);
    } else if (turn == 2) {
        if (soldiersOpen)
            mainImage.Draw(view, view, 552, 157 - b2, 2);
        else
            mainImage.Draw(view, view, 170, 161 - b2, 2);
    } else if (gameState.storyStep == 3 && soldiersOpen) {
        mainImage.Draw(view, view, 552, 231 - b2, 2);
    }
}

void DrawBasePanelList(const SurfaceView& target) {
    switch (armyScreenState.panelTab) {
    case kPanelTabSoldiers:
        DrawSoldierList(target, false, 0, -1);
        break;
    case kPanelTabSquads:
        DrawSquadListPanel(target, 0);
        break;
    case kPanelTabWeapons:
    case kPanelTabMagic:
        DrawItemList(target);
        break;
    default:
        break;
    }
}

// Draws the HUD layers into a surface: backdrop, hero names and frame 1. The panel frame is added
// once panelStep passes 0 or on request, so step 0 gives the dissolve's starting picture.
void RefreshBasePhaseHud(CSurface& surface, int animate) {
    const ArmyScreenState& s = armyScreenState;
    if (s.subView == kSubViewHudCopy || !surface.pixels) return;
    if (s.subView == kSubViewStatusPage) {
        DrawSoldierStatusPage();
        return;
    }
    const SurfaceView view = surface.GetView();
    // The backdrop is not copied when the surface is sceneSurfaces[1] itself.
    if (sceneSurfaces[1].pixels && &surface != &sceneSurfaces[1]) sceneSurfaces[1].CopyToView(view);
    DrawHudHeroNames(view);
    sceneVha.Draw(view, view, 0, 0, 1);
    if ((s.panelStep > 0 || animate) && PanelTabOpen(s.panelTab)) {
        sceneVha.Draw(view, view, 0, 0, 4);
        if (s.subView == kSubViewSquadEditor) {
            mainImage.Draw(view, view, 678, 65, 54);
            if (editSquad) {
                DrawSquadCard(view, 700, 72, editSquad->index);
            } else {
                mainImage.Draw(view, view, 672, 48, 39);
                DrawShadowText(view, view, 738, IsJapanese() ? 72 : 73, langText.Get(184), -1, 0, 0,
                               CurrentLanguageFont());
            }
        } else {
            mainImage.Draw(view, view, 716, 65, 35);
        }
    }
    if (UnitPromptPending()) {
        BlendRect(view, 240, 27, 432, 64, 24, 208, 80, 0.8f);
        RemapRect(view, 242, 29, 428, 60, shadeTables[3]);
        DrawDropShadow(view, 244, 31, 424, 56, 4);
        DrawWindowFrame(view, 244, 31, 424, 56);
        char text[512];
        if (s.unitToMove) {
            const CChr& c = *s.unitToMove;
            char squad[64];
            FormatSquadName(squad, LiveNodeAt(c.node));
            FormatText(text, langText.Get(200), {int(c.cachedForce), squad, c.name});
        } else {
            const CChr& c = *s.unitEquipping;
            // The item named is the unit's weapon on the weapons tab and its magic weapon
            // otherwise.
            const int item = s.panelTab == kPanelTabWeapons ? c.weapon : c.magicWeapon;
            char itemName[64];
            FormatItemNameBySlot(itemName, sizeof itemName, item, 200);
            FormatText(text, langText.Get(125),
                       {itemName, int(GetItemKind(ItemAt(item).kind).weight), c.name, GetSoldierFreeWeight(c),
                        int(c.wp)});
        }
        DrawShadowText(view, view, 260, 39, text, -1, 0, 0, CurrentLanguageFont());
    }
    if (HasPendingArmySelection() || s.subView == kSubViewSquadEditor)
        kyotenImage.Draw(view, view, 0, 468, 34);
}

void DrawBasePhase(const SurfaceView& target, int copyHud, int noList, int withCursor) {
    ArmyScreenState& s = armyScreenState;
    if (s.subView == kSubViewHudCopy) {
        if (copyHud && workSurface.pixels) workSurface.CopyToView(target);
        return;
    }
    if (s.subView == kSubViewStatusPage) {
        DrawStatusPageHover(target, copyHud != 0, withCursor != 0);
        return;
    }
    if (s.subView == kSubViewListScreen) {
        RedrawListScreen(target, copyHud != 0, withCursor != 0);
        return;
    }
    if (s.subView == kSubViewSquadEditor) {
        DrawSquadEditScreen(target, copyHud != 0, withCursor != 0);
        return;
    }
    if (s.subView != kSubViewBaseMap) return;
    // Steps 0..7 each dissolve one step into the work surface, one per frame. Step 8 draws the
    // final HUD, settles at 9 and makes the list draw on that frame.
    if (s.panelStep <= 7) {
        if (workSurface.pixels && sceneSurfaces[0].pixels)
            DissolveStep(workSurface.GetView(), sceneSurfaces[0].GetView(), s.panelStep);
        ++s.panelStep;
    } else if (s.panelStep == 8) {
        RefreshBasePhaseHud(workSurface, 1);
        s.panelStep = 9;
        noList = 0;
    }
    // The drawing order is HUD, then the back button, then the list, with the cursors last on top.
    if (copyHud && workSurface.pixels) workSurface.CopyToView(target);
    if (withCursor) DrawBackButton(target);
    if (!noList) DrawBasePanelList(target);
    if (withCursor) DrawBasePhaseCursors(target, sceneCommand);
}

// ---- The scene -------------------------------------------------------------------------

namespace {

int OpenBasePhase(int resume) {
    gameState.sceneMode = kSceneBasePhase;
    sessionFlags &= ~kSessionHideCursor;
    cursorShape = 2;
    // The base map data is loaded only while the first name list is empty.
    if (nameLists[0].Count() == 0 && LoadBaseMapData() == -1) return -1;
    PrepareBaseTurn(resume);
    ClearArmyScreenState();
    listView.scroll = 0;
    armyScreenState.panelStep = 9;
    armyScreenState.subView = kSubViewBaseMap;
    // -1 means no tab is open. From turn 2 on the soldiers panel opens at once.
    armyScreenState.panelTab = -1;
    if (EnterMapScene(kSceneBase) == -1) return -1;
    SetBaseMenuStates();
    if (RevertDuplicateUniqueItems()) MarkUnsaved();
    if (gameState.turnNumber > 1) {
        armyScreenState.panelTab = kPanelTabSoldiers;
        if (SwitchArmyTab(kPanelTabSoldiers, 1) == -1) return -1;
        char line[64];
        std::snprintf(line, sizeof line, "- Turn. %u - ", gameState.turnNumber);
        battleLog.Add(line);
        if (RunStoryEvents() == -1) return -1;
    }
    if (pendingBaseMessage) {
        armyScreenState.panelStep = 9;
        DrawSceneBackground(screenView, 1);
        // The message is cleared before it is shown, so it appears only once even if showing
        // fails.
        const int text = pendingBaseMessage;
        pendingBaseMessage = 0;
        if (ShowMessage(text, 3, 0, 0) == -1) return -1;
    }
    return ResendDoneMissions();
}

} // namespace

int BaseKeyCommand() {
    const uint32_t pressed = inputState.pressedInput;
    // A right click while the end-turn entry is chosen returns 4, the soldiers tab, which opens
    // that panel. Tab, Esc, D and Z give the menu commands 0, 1, 3 and 2. Z is ignored while
    // button 2 is disabled.
    if ((pressed & kInRightClick) && armyScreenState.panelTab == kTabEndTurn) return 4;
    if (pressed & kInTab) return 0;
    if (pressed & kInEsc) return 1;
    if (pressed & kInD) return 3;
    if ((pressed & kInZ) && baseButtons[2].state != kButtonDisabled) return 2;
    return -1;
}

int StepPanelCursor(int tab, bool up, bool down) {
    if (up == down) return tab;
    // From no tab or a menu entry, Up goes to the records and Down to the soldiers.
    if (tab < kTabRecords) return up ? kTabRecords : kPanelTabSoldiers;
    // Steps through 3..9 with wraparound and skips disabled buttons. Seven tries go round the
    // whole cycle, so with everything disabled it ends where it started.
    for (int tries = 0; tries < 7; ++tries) {
        tab += up ? -1 : 1;
        if (tab < kTabRecords) tab = kTabEndTurn;
        if (tab > kTabEndTurn) tab = kTabRecords;
        if (baseButtons[tab].state != kButtonDisabled) break;
    }
    return tab;
}

namespace {

// Up and Down over the left column (the wheel counts while the pointer is over it); the new
// panelTab as the command, or -1.
int StepLeftColumn() {
    ArmyScreenState& s = armyScreenState;
    const uint32_t repeated = RepeatedWithWheelLeftOf(260);
    const bool up = (repeated & kInUp) != 0, down = (repeated & kInDown) != 0;
    // Both keys pressed, or neither, leaves panelTab as it is.
    if (up == down) return -1;
    s.panelTab = static_cast<int8_t>(StepPanelCursor(s.panelTab, up, down));
    return s.panelTab;
}

} // namespace

int RunBasePhase(int resume) {
    AllowAutoSaveRetry();
    if (OpenBasePhase(resume) == -1) return -1;
    ArmyScreenState& s = armyScreenState;
    sceneCommand = -1;
    for (;;) {
        const uint32_t pressed = inputState.pressedInput;
        // A pending selection is cancelled before anything else.
        if (HasPendingArmySelection() && (pressed & (kInRightClick | kInLeft | kInEsc))) {
            Sound(5);
            CancelArmySelection(1);
            RefreshSceneHud();
            if (PumpWithoutDrawing() == -1) return -1;
            continue;
        }
        int command = BaseKeyCommand();
        if (command < 0 && s.listFocus) {
            // KeyUpdate returns false when it did not use the key. Only then does Enter act on the
            // cursor row or Left give focus back to the column.
            if (!listView.KeyUpdate(false)) {
                if (pressed & kInEnter) {
                    AllowAutoSaveRetry();
                    if (ClickArmyList(listView.cursorRow) == -1) return -1;
                    if (sessionFlags & kSessionReturnToTitle) return 0;
                } else if (pressed & kInLeft) {
                    Sound(5);
                    s.listFocus = 0;
                    listView.cursorRow = -1;
                }
            }
        } else if (command < 0 && !(inputState.heldInput & kInClick)) {
            const bool enter = (pressed & kInEnter) != 0;
            if (enter || ((pressed & kInRight) && PanelTabOpen(s.panelTab))) {
                if (PanelTabOpen(s.panelTab)) {
                    Sound(21);
                    s.listFocus = 1;
                    listView.cursorRow = 0;
                } else if (enter) {
                    // Enter with no tab chosen opens the soldiers. Only the records, end turn and
                    // the panel tabs take Enter.
                    command = s.panelTab < 0 ? kPanelTabSoldiers : s.panelTab;
                    if (command != kTabRecords && command != kTabEndTurn && !PanelTabOpen(command))
                        command = -1;
                }
            } else {
                command = StepLeftColumn();
            }
        }

        const bool listMoving =
            listView.drag.lastX >= 0 || listView.drag.inertia != 0 || listView.bar.dragging;
        // While the list is dragged or coasting, the buttons are not updated, so a drag cannot
        // press one.
        if (!listMoving) {
            const int r =
                UpdateButtonSet(activeButtons, &sceneCommand, screenView, inputState.pointerX,
                                inputState.pointerY, (inputState.heldInput & kInClick) != 0, gameTick);
            // A key command replaces the clicked button's command.
            if (r == kSetClicked || command >= 0) {
                ClearButtonHover(activeButtons);
                if (command >= 0) sceneCommand = command;
                const int cmd = sceneCommand;
                AllowAutoSaveRetry();
                if (cmd >= 0 && cmd <= 3) {
                    const int m = RunMenuTab(cmd);
                    if (m == -1) return -1;
                    // A nonzero result from the menu tab ends the base phase.
                    if (m != 0) return 0;
                    continue;
                }
                if (PanelTabOpen(cmd)) {
                    if (HasPendingArmySelection()) {
                        Sound(5);
                        // The selection is cancelled without a refill because SwitchArmyTab
                        // refills the list once unitEquipping is cleared.
                        CancelArmySelection(0);
                    } else {
                        Sound(22);
                    }
                    if (SwitchArmyTab(cmd, 1) == -1) return -1;
                } else if (cmd == kTabClose) {
                    Sound(5);
                    CancelArmySelection(1);
                } else if (cmd == kTabEndTurn) {
                    if (HasPendingArmySelection()) {
                        Sound(5);
                        CancelArmySelection(1);
                        RefreshSceneHud();
                    } else {
                        const int e = RunEndOfTurnChecks();
                        if (e == -1) return -1;
                        // 0 ends the turn. 1 stays and updates the menu states.
                        if (e == 0) return 0;
                        SetBaseMenuStates();
                    }
                }
            }
        }

        // The list is kept hidden while the dissolve is still running.
        int noList = PanelTabOpen(s.panelTab) && s.panelStep < 9;
        if (s.panelStep == 9 && PanelTabOpen(s.panelTab)) {
            const int row = HitTestArmyList(activeButtons);
            if (row >= 0) {
                AllowAutoSaveRetry();
                if (ClickArmyList(row) == -1) return -1;
                if (sessionFlags & kSessionReturnToTitle) return 0;
                // ClickArmyList already pumped a frame, so this pass skips its own drawing.
                continue;
            }
        }
        DrawBasePhase(screenView, 1, noList, 1);
        if (EndFrame(1) == -1) return -1;
        // The result is not checked here. The gate keeps a failed save waiting until the next
        // action.
        AutoSaveBasePhase();
    }
}
