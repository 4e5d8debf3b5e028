/*
 * Runs one tick of the battle field and the end sequences it can trigger. FieldTick takes the
 * player's part (effects, hero steering, commands, object contact), reveals fog, steps the units,
 * then compares the side forces. When the enemy force is gone it runs RunAreaEnd, and in versus it
 * runs RunVersusEnd once either side's force is gone. Both end sequences set kFieldAreaOver first,
 * so each runs only once per area. Results follow one scheme: -1 closing, 0 go on, 1 leave the
 * field, 2 results shown. The route prompts then lead into AdvanceToNextArea, which withdraws,
 * recovers, saves and starts the next area.
 */
#include "army/field/field_tick.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "army/field/area_setup.h"
#include "army/field/battle.h"
#include "army/field/combat.h"
#include "army/field/deployment.h"
#include "army/field/effects.h"
#include "army/field/field_commands.h"
#include "army/field/field_draw.h"
#include "army/field/field_hud.h"
#include "army/field/field_loop.h"
#include "army/field/field_objects.h"
#include "army/field/hero_control.h"
#include "army/field/field_scene_hooks.h"
#include "army/field/field_state.h"
#include "army/field/unit_ai.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/items.h"
#include "army/save_game.h"
#include "army/skills.h"
#include "army/stage_grid.h"
#include "army/terrain/field_grid.h"
#include "army/unit_rules.h"
#include "army/skill_growth.h"
#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/input.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/text_format.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/message_box.h"
#include "engine/ui/transitions.h"
#include "engine/app/image_globals.h"

AreaEndHooks areaEndHooks;

// Six hooks are checked, into a static array that later calls overwrite; count may be null.
const char* const* MissingAreaEndHooks(int* count) {
    static const char* names[6];
    int n = 0;
    if (!areaEndHooks.runSealEvent) names[n++] = "areaEndHooks.runSealEvent";
    if (!areaEndHooks.runEndingMessage) names[n++] = "areaEndHooks.runEndingMessage";
    if (!areaEndHooks.showSquadMembers) names[n++] = "areaEndHooks.showSquadMembers";
    if (!areaEndHooks.sendScoreRanking) names[n++] = "areaEndHooks.sendScoreRanking";
    if (!areaEndHooks.startOnlineReport) names[n++] = "areaEndHooks.startOnlineReport";
    if (!areaEndHooks.giveOnlineRewards) names[n++] = "areaEndHooks.giveOnlineRewards";
    if (count) *count = n;
    return names;
}

namespace {

constexpr uint8_t kVersusKindOnline = 3;
constexpr uint32_t kGameSpecialStageSeen = 1u << 11;
constexpr uint32_t kCampaignRecovered = 1u << 3;
constexpr int kRevitalSkill = 8;

const StageRow& StageNow() {
    return GetStage(gameState.currentStage);
}

// Null when currentStage is at or past kStageSlots, and RecordAreaEnd then skips the progress
// record.
StageProgress* ProgressNow() {
    return gameState.currentStage < kStageSlots ? &gameState.stageProgress[gameState.currentStage] : nullptr;
}

SurfaceView SavedView() {
    return savedScreen.GetView();
}

// Draws nothing while the drawScene hook is unset; the 0 leaves the static HUD as it is.
void DrawScene(const SurfaceView& view) {
    if (fieldSceneHooks.drawScene) fieldSceneHooks.drawScene(view, 0);
}

// Whether one of the player's soldiers on the field can break a treasure.
bool TreasureBreakerOnField() {
    // Scans slots 3 up to kFirstEnemyUnit. A unit counts only if its slot is in use, it is alive
    // and deployed, and it is a soldier that can break an orb.
    for (int slot = 3; slot < kFirstEnemyUnit; ++slot) {
        const CChr& c = gameState.chrTable[slot];
        if (c.index != 0 && c.hp > 0 && (c.flags & kChrDeployed) && IsSoldier(c) && ChrHasOrbBreak(c))
            return true;
    }
    return false;
}

// Whether an item box, or a treasure that the army can break, still stands on the field. A
// treasure no soldier on the field can break does not count: heroes never break one, and the
// army would otherwise be kept on the field for good.
bool ItemsLeftOnField() {
    bool treasure = false;
    // Slot 0 is skipped. An item box returns at once, while a treasure is only remembered, so the
    // breaker scan runs at most once and only when no item box stands.
    for (int slot = 1; slot < kFieldObjectSlots; ++slot) {
        const int type = fieldObjects[slot].type;
        if (type == kObjectItemBox) return true;
        treasure = treasure || type == kObjectTreasure;
    }
    return treasure && TreasureBreakerOnField();
}

void HideLog(bool hide) {
    if (hide)
        battleLog.flags |= kBattleLogFrozen;
    else
        battleLog.flags &= static_cast<uint8_t>(~kBattleLogFrozen);
}

void Banner(int text, int sound) {
    battleLog.AddBanner(RulesLangText(text), sound, true);
}

// "Area  Complete!" and the like, over the picture in savedScreen, crossed in band by band.
int ShowCaption(const char* text, int height, int textY) {
    const SurfaceView view = SavedView();
    if (!view.pixels) return 0;
    PlaySoundSlot(10);
    DrawCaptionBand(view, 0, height, nullptr, 1);
    if (text) DrawAlphaText(view, view, 480, textY, text, 10, 1);
    return CrossFadeBands(screenView, view, 0.25f, 15);
}

int DrainKeepingPointer() {
    return DrainInput(true);
}

// The go-on state after an end sequence: the results shown, the go-on entry usable.
int ResultsShown() {
    ResetFpsMeter();
    fieldState.flags |= kFieldResultsShown;
    SetupFieldHudButtons();
    return 2;
}

// Closed gates open when an area is won without clearing the stage. How many opened.
int OpenGates() {
    // Only slots below both objectCount and kFieldObjectSlots are visited. Each closed gate turns
    // into an open one and gets effects on its own cell and the two cells above it. For example, a
    // gate at (10,7) gets 602 at (10,7) and 614 at (10,6) and (10,5).
    int opened = 0;
    for (int i = 1; i < fieldState.objectCount && i < kFieldObjectSlots; ++i) {
        FieldObject& o = fieldObjects[i];
        if (o.type != kObjectClosedGate) continue;
        o.type = kObjectGate;
        o.flags |= kObjectBobs | kObjectLit | kObjectShadow;
        SpawnEffectAtCell(o.cellX, o.cellY, 602);
        SpawnEffectAtCell(o.cellX, o.cellY - 1, 614);
        SpawnEffectAtCell(o.cellX, o.cellY - 2, 614);
        ++opened;
    }
    return opened;
}

// Both hero squads are reset and healed, but the sound plays only once, for the first squad.
void HealHeroSquads() {
    for (int h = 0; h < 2; ++h) {
        const int squad = gameState.heroSquads[h];
        ResetSquadBattleState(squad);
        HealSquad(squad, 5, 12);
        if (h == 0) PlaySoundSlot(24);
    }
}

} // namespace

// Maps a stage's area code to an ending page: for example 41 gives 224, 44 gives 226, and any
// unlisted code such as 30 gives 220.
int EndingPageForAreaCode(int code) {
    switch (code) {
    case 22:
        return 221;
    case 29:
        return 222;
    case 32:
        return 223;
    case 41:
        return 224;
    case 44:
        return 226;
    case 58:
        return 231;
    default:
        return 220;
    }
}

// Returns false when lastKill names no live unit or cap is zero. The name buffer is one byte
// longer than CChr::name, so a name that fills the whole field still gets its terminator.
bool FormatLastKillLine(char* out, size_t cap) {
    const CChr* killer = LiveUnitAt(fieldState.lastKill);
    if (!killer || cap == 0) return false;
    char name[sizeof killer->name + 1];
    ChrPlainName(*killer, name, sizeof name);
    FormatText(out, cap, "Last Kill [ $0%s$- ]", {name});
    return true;
}

// Returns 0 when the area was not the stage's last, 2 when the stage is cleared for the first
// time, and 1 when it had already been cleared. Each hero light above 5 drops by one per area end,
// so 8 becomes 7 while 5 stays at 5.
int RecordAreaEnd() {
    ReviveDownedUnits();
    fieldState.flags |= kFieldAreaOver;
    char line[96];
    if (FormatLastKillLine(line, sizeof line)) battleLog.Add(line);
    for (int16_t& light : fieldState.heroLight)
        if (light > 5) --light;
    int result = 0;
    if (StageProgress* p = ProgressNow()) {
        p->bestArea = std::max(p->bestArea, gameState.areaNumber);
        if (gameState.areaNumber >= StageNow().areaCount) {
            result = (p->flags & kStageCleared) ? 1 : 2;
            p->flags |= kStageOpen | kStageCleared;
            fieldState.flags |= kFieldStageCleared;
        }
    }
    if (IsSpecialStage()) gameState.flags |= kGameSpecialStageSeen;
    return result;
}

// Side 1 wins when side 0's force, read as signed 32 bits, is at or below zero. The 0 or 1
// returned then indexes the side and platoon arrays.
int RecordVersusEnd() {
    fieldState.flags |= kFieldAreaOver;
    char line[96];
    if (FormatLastKillLine(line, sizeof line)) battleLog.Add(line);
    if (static_cast<int32_t>(sideForce[0]) <= 0)
        versusState.flags |= kVersusSide1Won;
    else
        versusState.flags &= ~kVersusSide1Won;
    return (versusState.flags & kVersusSide1Won) ? 1 : 0;
}

void DrawVersusWinnerCaption(const SurfaceView& view, int winner) {
    DrawCaptionBand(view, 0, 110, nullptr, 1);
    DrawAlphaText(view, view, 480, 235, "Winner", 10, 1);
    // The & 1 keeps the winner index within the two sides.
    DrawShadowText(view, view, 480, 287, versusState.side[winner & 1].name, -1, 1, 0, 0);
}

void DrawVersusWinnerBox(const SurfaceView& view, int winner) {
    const bool right = (winner & 1) != 0;
    // The box goes at x 716 for side 1 and at x 56 for side 0.
    DrawFrameBox(view, right ? 716 : 56, 36, 188, 56, right ? 27683 : 7011, 4161, false);
    DrawAlphaText(view, view, right ? 810 : 150, 40, "Winner", 10, 1);
}

// Freezes the log and rebuilds the HUD before drawing, so the caption crosses over a settled
// field. After the input wait it shows the winner's platoons, unless kind is 2. Kind 4 then
// returns 1 to leave the field; every other kind marks the stage cleared and returns 2.
int RunVersusEnd() {
    const int winner = RecordVersusEnd();
    StopMusic();
    HideLog(true);
    BuildFieldHud();
    DrawFieldScreen(screenView, 1);
    // The caption over the field, crossed in band by band.
    if (const SurfaceView view = SavedView(); view.pixels) {
        DrawFieldScreen(view, 0);
        PlaySoundSlot(10);
        DrawVersusWinnerCaption(view, winner);
        if (CrossFadeBands(screenView, view, 0.25f, 15) < 0) return -1;
    }
    SelectFieldBgm();
    if (EndFrame(1) < 0) return -1;
    // An online ranked battle reports its end to the server while the field finishes.
    if (versusState.kind == kVersusKindOnline && areaEndHooks.startOnlineReport &&
        areaEndHooks.startOnlineReport() < 0)
        return -1;
    if (DrainKeepingPointer() < 0) return -1;
    cursorShape = 12;
    waitPicture = &savedScreen;
    // The cursor takes shape 12 over the saved picture while the sequence waits for input, and
    // goes back to 2 afterwards.
    if (RunFrameLoop(WaitInputFrame, 30) < 0) return -1;
    HideLog(false);
    cursorShape = 2;
    if (versusState.kind != 2 && areaEndHooks.showSquadMembers) {
        // Both arrays are indexed by winner, which RecordVersusEnd keeps at 0 or 1. The second
        // platoon is shown only when platoonsPerSide is 2, and null platoons are skipped.
        CPlaNode* platoons[2] = {versusState.firstPlatoon[winner], versusState.secondPlatoon[winner]};
        const int count = versusState.platoonsPerSide == 2 ? 2 : 1;
        // Kind 4 passes the winner itself; other kinds pass 1 when side 1 won and -1 when side 0
        // won.
        const int mode = versusState.kind == 4 ? winner : (winner == 1 ? 1 : -1);
        for (int i = 0; i < count; ++i) {
            if (!platoons[i]) continue;
            // Each platoon's members over the darkened field, under the winner's box.
            PlaySoundSlot(10);
            DrawFieldScreen(screenView, 0);
            ApplyShadeTable(screenView, 3);
            DrawVersusWinnerBox(screenView, winner);
            if (areaEndHooks.showSquadMembers(platoons[i], 0, -98, mode) < 0) return -1;
        }
    }
    if (versusState.kind == kVersusKindOnline && areaEndHooks.giveOnlineRewards)
        areaEndHooks.giveOnlineRewards();
    ResetFpsMeter();
    if (versusState.kind == 4) {
        PlaySoundSlot(11);
        return 1;
    }
    fieldState.flags |= kFieldStageCleared | kFieldResultsShown;
    SetupFieldHudButtons();
    Banner(587, 19);
    return 2;
}

namespace {

// clear comes from RecordAreaEnd: 0 for an area win, and 1 or 2 when the stage is cleared. After
// the caption the sequence runs optional events, heals, opens gates and adds score, then chooses
// how the field goes on. A non-zero prompt result is returned unchanged.
int RunAreaEnd() {
    const int clear = RecordAreaEnd();
    const bool cleared = clear != 0;
    StopMusic();
    HideLog(true);
    if (savedScreen.pixels) DrawFieldScreen(SavedView(), 0);
    if (ShowCaption(cleared ? "World  Complete!" : "Area  Complete!", 100, 245) < 0) return -1;
    const bool boss = (fieldState.flags & kFieldBossBeaten) != 0;
    // After a boss win the music is not reselected here.
    if (!boss) SelectFieldBgm();
    if (EndFrame(1) < 0 || DrainKeepingPointer() < 0) return -1;
    const StageRow& row = StageNow();
    // The message box is skipped only for a boss beaten in area code 58.
    if (!(boss && row.areaCode == 58) &&
        ShowMessageBox(screenView, RulesLangText(591), 0, 100, CurrentLanguageFont(), 0) < 0)
        return -1;
    if (boss) {
        fieldState.flags &= ~kFieldBossBeaten;
        if (areaEndHooks.runSealEvent && areaEndHooks.runSealEvent() < 0) return -1;
    } else if (row.kind == 2 && gameState.currentStage != 1 && gameState.areaNumber >= row.areaCount &&
               !IsScoreAttackStage()) {
        PlaySoundSlot(6);
        const int answer = MessageDialog(0, RulesLangText(616), kDialogOkCancel, kBackdropDim, 3, 1);
        if (answer < 0) return -1;
        if (answer == 0 && areaEndHooks.runEndingMessage) {
            HideLog(true);
            if (areaEndHooks.runEndingMessage(EndingPageForAreaCode(row.areaCode)) < 0) return -1;
            gameState.currentMusic = 0;
            SelectFieldBgm();
        }
    }
    HealHeroSquads();
    HideLog(false);
    if (RunIdleFrames(10, 30) < 0) return -1;
    if (!IsScoreAttackStage() && ShowMessageBox(screenView, RulesLangText(592), 0, 0, 0, 0) < 0) return -1;
    bool gatesOpened = false;
    // Gates open only when the stage itself was not cleared.
    if (!cleared && OpenGates() > 0) {
        gatesOpened = true;
        PlaySoundSlot(20);
        if (RunIdleFrames(8, 30) < 0) return -1;
        if (ShowMessageBox(screenView, RulesLangText(593), 0, 0, 0, 0) < 0) return -1;
        if (RunIdleFrames(4, 30) < 0) return -1;
    }
    if (IsScoreAttackStage()) {
        PlaySoundSlot(12);
        // For example, finishing area 4 adds 400.
        AddScore(gameState.areaNumber * 100);
    }
    if (cleared || gatesOpened) {
        // Reason 2 marks a first clear, and reason 3 falls to the prompt's default banner. Both
        // return 0 unless the window closes, so the sequence normally ends in ResultsShown.
        const int leave = LeaveFieldPrompt(clear == 2 ? 2 : 3);
        if (leave != 0) return leave;
        return ResultsShown();
    }
    // While both chrTable[1] and chrTable[2] are alive, the field only shows a banner. Otherwise
    // the player is asked to leave, and staying returns 2 without setting kFieldResultsShown.
    if (gameState.chrTable[1].hp > 0 && gameState.chrTable[2].hp > 0) {
        Banner(594, 19);
        return ResultsShown();
    }
    const int leave = LeaveFieldPrompt(1);
    if (leave != 0) return leave;
    ResetFpsMeter();
    return 2;
}

} // namespace

// Index of the current tick within its frame; 0 marks the frame's first tick.
int fieldTickInFrame = 0;

int UpdateFieldHudPointer() {
    // The entry under the pointer is the scene's command while it rests there: the HUD draws its
    // highlight, the squad comparison's shows the heroes' stat cards and the others the labels
    // they stand for.
    const int set = UpdateButtonSet(activeButtons, &sceneCommand, screenView, inputState.pointerX,
                                    inputState.pointerY, (inputState.heldInput & kInClick) != 0, gameTick);
    // sceneCommand follows the hover even without a click, but the command is returned only on
    // kSetClicked.
    return set == kSetClicked ? sceneCommand : -1;
}

namespace {

// Steps 2 to 5 of the tick: effects, the steered hero, the player's command, the hero's contact
// with the field objects. 0 go on, else the tick's result.
int PlayerPartOfTick() {
    UpdateEffects();
    const int control = UpdateHeroControl();
    if (control < 0) return -1;
    // A control of 2 ends the tick with 1. A control of 1 still takes keys but skips the HUD
    // pointer, which is read only when control is 0.
    if (control == 2) return 1;
    // The newly pressed keys and the wheel are polled once a frame, and a frame runs up to five
    // ticks: only its first tick takes a command from them, so one press never runs twice.
    int command = fieldTickInFrame == 0 ? FieldCommandFromKeys(inputState) : -1;
    if (command < 0 && control == 0) command = UpdateFieldHudPointer();
    if (command >= 0) {
        sceneCommand = command;
        // Any non-zero command result ends the tick with that result.
        const int r = RunFieldCommand(command);
        if (r != 0) return r;
    }
    const int contact = UpdateHeroObjectContact();
    if (contact != 0) return contact;
    return 0;
}

} // namespace

// The steps must run in this order: the end checks read the forces only after StepBattleUnits has
// updated them. The flag kFieldAreaOver, set by the Record functions, keeps the end sequences from
// starting again. Outside versus, the area ends when sideForce[1] is at or below zero.
int FieldTick() {
    ++fieldTickCount;
    const int player = PlayerPartOfTick();
    if (player != 0) return player;
    // The low bit of fieldControl chooses which side's hero is steered.
    const CChr* hero = GetSideHero(static_cast<int>(gameState.fieldControl & 1));
    // Fog is revealed only while that hero moves, and never in versus or once the map is revealed.
    if (hero && hero->speed != 0.0f && !IsVersusOrMapRevealed()) RevealFogAroundHero();
    const int step = StepBattleUnits();
    if (step < 0) return -1;
    if (step == 1) return 1;
    if (fieldState.flags & kFieldRebuildHud) {
        fieldState.flags &= ~kFieldRebuildHud;
        BuildFieldHud();
    }
    if (IsVersusBattle()) {
        if ((fieldState.flags & kFieldAreaOver) ||
            (static_cast<int32_t>(sideForce[0]) > 0 && static_cast<int32_t>(sideForce[1]) > 0))
            return 0;
        return RunVersusEnd();
    }
    if ((fieldState.flags & kFieldAreaOver) || static_cast<int32_t>(sideForce[1]) > 0) return 0;
    return RunAreaEnd();
}

// Walks the squads under the player's platoon. A downed unit that has Revital in an open slot and
// enough SP pays the cost and gets hp = max(1, skill value); only the first such slot is used.
// Living units outside the hero squads regain HP and SP. kCampaignRecovered is set only when
// something changed.
void ApplyAreaEndRecovery() {
    campaignFlags &= ~kCampaignRecovered;
    const int parent = GetPlayerSquadParent();
    const CPlaNode* platoon = LiveNodeAt(parent);
    if (!platoon) return;
    bool changed = false;
    for (uint16_t squadIndex : platoon->children) {
        const CPlaNode* squad = LiveNodeAt(squadIndex);
        if (!squad || NodeLevel(*squad) != kSquadLevel) continue;
        const bool heroSquad = squadIndex == gameState.heroSquads[0] || squadIndex == gameState.heroSquads[1];
        for (uint16_t m : squad->children) {
            CChr* c = LiveUnitAt(m);
            if (!c) continue;
            if (c->hp < 1) {
                const int open = ChrOpenSlots(*c);
                for (int i = 0; i < open; ++i) {
                    if (c->skillId[i] != kRevitalSkill) continue;
                    const SkillRow& skill = GetSkill(kRevitalSkill);
                    if (c->sp < skill.spCost) continue;
                    ChrPaySkillCost(*c, skill.spCost);
                    // Skill use is counted only for units whose type is below 10.
                    if (c->type < 10) CountSkillUse(*c, i);
                    c->hp = static_cast<int16_t>(std::max(1, SkillValueAt(kRevitalSkill, c->skillLevel[i])));
                    char plain[sizeof c->name + 1];
                    ChrPlainName(*c, plain, sizeof plain);
                    // A copy of the unit carries the plain name, so ChrFitName never alters the
                    // unit itself.
                    CChr shown = *c;
                    std::memcpy(shown.name, plain, sizeof shown.name);
                    char name[64];
                    ChrFitName(shown, name, sizeof name, 260, 0);
                    char line[256];
                    FormatText(line, RulesLangText(39), {name, skill.name});
                    battleLog.Add(line);
                    changed = true;
                    break;
                }
            } else if (!heroSquad) {
                const uint32_t r1 = RandNext(randState), r2 = RandNext(randState);
                // For example, with maxHp 40, hp 10 and r1 % 3 = 2, the new HP is 10 + 2 + 10 + 1
                // = 23, capped at 40. With maxSp 30, sp 5 and r2 % 3 = 0, the new SP is 5 + 0 + 10
                // + 2 = 17.
                const int hp = std::min<int>(c->maxHp, c->hp + static_cast<int>(r1 % 3) + c->maxHp / 4 + 1);
                const int sp = std::min<int>(c->maxSp, c->sp + static_cast<int>(r2 % 3) + c->maxSp / 3 + 2);
                if (hp != c->hp || sp != c->sp) changed = true;
                c->hp = static_cast<int16_t>(hp);
                c->sp = static_cast<int16_t>(sp);
            }
        }
    }
    if (changed) campaignFlags |= kCampaignRecovered;
}

// The squads walk off before the area number rises and the save is made. When the hub returns 1,
// the function returns 0 before StartArea, so no new area starts.
int AdvanceToNextArea(int viaHub) {
    WithdrawSquad(gameState.heroSquads[0]);
    WithdrawSquad(gameState.heroSquads[1]);
    // The withdrawn members' rows show them off the field while the squads walk off.
    BuildFieldHud();
    PlaySoundSlot(20);
    if (RunIdleFrames(12, 30) < 0) return -1;
    if (!IsVersusBattle()) ReleaseAllEnemies();
    ++gameState.areaNumber;
    battleLog.Clear();
    if (fieldState.flags & kFieldMission6Pending) {
        fieldState.flags &= ~kFieldMission6Pending;
        if (unlockTreasureMissionHook && unlockTreasureMissionHook(6, 1) < 0) return -1;
    }
    battleLog.ringCursor = 2;
    ApplyAreaEndRecovery();
    campaignFlags &= ~kCampaignUnsaved;
    if (viaHub) gameState.sceneMode = 4;
    // The save goes to slot CurrentSlot() + 1.
    SaveGame(CurrentSlot() + 1);
    if (viaHub) {
        campaignFlags &= ~kCampaignResume;
        if (fieldSceneHooks.runHub) {
            const int hub = fieldSceneHooks.runHub();
            if (hub < 0) return -1;
            if (hub == 1) return 0;
        }
    }
    if (StartArea(1) < 0) return -1;
    AnnounceLastArea();
    if (fieldSceneHooks.runAreaStartEvents && fieldSceneHooks.runAreaStartEvents() < 0) return -1;
    return 0;
}

int DrawNextAreaChoiceIcon(const SurfaceView& view, int entry, int x, int y) {
    // Entry 0 draws picture 18 and every other entry draws picture 19.
    sysImage.Draw(view, view, x + 4, y + 2, entry == 0 ? 18 : 19);
    return 8;
}

// Returns -1 when the window closes, 0 to stay or when the hub is left, and 1 when a new area
// runs.
int AskNextAreaRoute(int announce) {
    if (announce) {
        DrawScene(screenView);
        PlaySoundSlot(20);
        if (ShowMessageBox(screenView, RulesLangText(596), 0, 0, 0, 200) < 0) return -1;
    }
    PlaySoundSlot(6);
    DrawScene(screenView);
    ApplyShadeTable(screenView, 3);
    if (announce) DrawAutoTextBox(screenView, 0, -50, RulesLangText(597), IsJapanese() ? 1 : 0, 32706);
    const char* texts[2] = {RulesLangText(617), RulesLangText(618)};
    ChoiceDialogArgs args;
    args.yOffset = 50;
    args.texts = texts;
    args.count = 2;
    // Mask 2 disables the second entry until the flag kGameFlagFirstSquadFormed is set.
    args.disabledMask = (gameState.flags & kGameFlagFirstSquadFormed) ? 0u : 2u;
    args.drawEntry = DrawNextAreaChoiceIcon;
    const int choice = ChoiceDialog(args);
    if (choice < 0) return -1;
    if (choice == 0) return 0;
    // A choice of 2 goes through the hub; any other positive choice starts the next area at once.
    if (AdvanceToNextArea(choice == 2 ? 1 : 0) < 0) return -1;
    if (fieldState.flags & kFieldHubLeave) return 0;
    // The new area runs: the go-on entry waits for its results.
    SetupFieldHudButtons();
    return 1;
}

// Reason 0 is the player's own request and 1 follows a lost hero; both ask OK or Cancel. Reason 2
// is a first stage clear, and any other reason shows only a banner. Returns -1 when closing, 0 to
// stay and 1 to leave.
int LeaveFieldPrompt(int reason) {
    // On stage 2 the army may not walk off while items are still lying on the finished field.
    if (reason == 0 && (fieldState.flags & kFieldAreaOver) && gameState.currentStage == 2 && ItemsLeftOnField()) {
        DrawScene(screenView);
        // Only a result of exactly -1 counts as closing; any other result keeps the army on the
        // field.
        if (fieldSceneHooks.showMessage && fieldSceneHooks.showMessage(653, 3, 0, 0) == -1) return -1;
        return 0;
    }
    switch (reason) {
    case 0:
    case 1: {
        if (reason == 1) PlaySoundSlot(20);
        PlaySoundSlot(6);
        DrawScene(screenView);
        const int answer =
            MessageDialog(0, RulesLangText(reason == 0 ? 580 : 581), kDialogOkCancel, kBackdropDim, 0, 1);
        if (answer < 0) return -1;
        // Any answer other than 0 (OK) keeps the army on the field.
        if (answer != 0) return 0;
        if (ShowScoreAttackResult(0) < 0) return -1;
        PlaySoundSlot(10);
        if (FadeToBlack(screenView, 30) < 0) return -1;
        PlaySoundSlot(20);
        PlaySoundSlot(68);
        return 1;
    }
    case 2: {
        PlaySoundSlot(10);
        char text[512];
        if (gameState.currentStage == 1) {
            DrawScene(screenView);
            FormatText(text, RulesLangText(584));
        } else {
            FormatText(text, RulesLangText(582), {AreaName(StageNow().areaCode)});
        }
        if (ShowMessageBox(screenView, text, 0, 0, CurrentLanguageFont(), 500) < 0) return -1;
        Banner(586, 19);
        return 0;
    }
    default:
        Banner(586, 19);
        return 0;
    }
}

// Returns 0 at once outside score-attack stages. A dead run halves the score, so 1500 becomes 750.
// A score equal to the high score still counts as best, and a best score goes straight to the
// ranking. Otherwise an OK answer to the question leads to the ranking.
int ShowScoreAttackResult(int dead) {
    if (!IsScoreAttackStage()) return 0;
    if (dead) gameState.score /= 2;
    const bool best = gameState.score >= gameState.highScore;
    if (best) gameState.highScore = gameState.score;
    const SurfaceView view = SavedView();
    if (view.pixels) {
        DrawScene(view);
        ApplyShadeTable(view, 3);
        char text[256];
        FormatText(text,
                   dead ? "[ $1Dead Results$- ]\n\n$1Score/2$-: %d\nHigh Score: $0%d$-"
                        : "[ $2Grisk world Results$- ]\n\nScore: %d\nHigh Score: $0%d$-",
                   {static_cast<long long>(gameState.score), static_cast<long long>(gameState.highScore)});
        DrawCaptionBand(view, 0, 150, text, 1);
    }
    if (best) {
        StopMusic();
        PlaySoundSlot(71);
    } else {
        PlaySoundSlot(20);
    }
    if (view.pixels && CrossFadeBands(screenView, view, 0.25f, 15) < 0) return -1;
    if (ShowMessageBox(screenView, "", 0, 0, 0, 50) < 0) return -1;
    if (best) return ShowScoreRanking();
    ApplyShadeTable(screenView, 3);
    PlaySoundSlot(6);
    const int answer = MessageDialog(0, RulesLangText(769), kDialogOkCancel, kBackdropNone, 0, 1);
    if (answer < 0) return -1;
    return answer == 0 ? ShowScoreRanking() : 0;
}

// The backdrop hook is pointed at savedScreen only when it is set and savedScreen has pixels. The
// high score is sent only when the ranking hook is set.
int ShowScoreRanking() {
    // The ranking's pages restore the current scene from savedScreen while they run.
    const SurfaceView view = SavedView();
    if (fieldSceneHooks.backdropView && view.pixels) *fieldSceneHooks.backdropView = view;
    DrawScene(view);
    if (areaEndHooks.sendScoreRanking && areaEndHooks.sendScoreRanking(gameState.highScore) < 0) return -1;
    return 0;
}
