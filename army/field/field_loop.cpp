/*
 * Runs a battle on the field. RunFieldBattle numbers the statistics slots, fades out and runs
 * RunFieldLoop. RunFieldLoop resets the field state, loads the pictures, starts the area and calls
 * RunFieldFrame until a tick reports the area finished or a failure. FinishFieldBattle then runs
 * the unlocks and the result or game-over page. Each frame runs one to five ticks while the
 * ambient job is held, plays the sounds the ticks requested through the bit tables, draws the
 * scene and ends the frame. Throughout, -1 means a failure or a closed window.
 */
#include "army/field/field_loop.h"

#include <cstring>
#include <thread>

#include "army/field/battle.h"
#include "army/field/area_setup.h"
#include "army/field/combat.h"
#include "army/field/effects.h"
#include "army/field/field_ambient.h"
#include "army/field/field_commands.h"
#include "army/field/field_scene_hooks.h"
#include "army/field/field_tick.h"
#include "army/formation.h"
#include "army/stage_grid.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/image_globals.h"
#include "engine/platform/platform.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/transitions.h"
#include "army/field/field_state.h"
#include "army/field/field_workers.h"
#include "army/session_state.h"
#include "army/terrain/area_colours.h"
#include "army/terrain/area_tint.h"
#include "army/terrain/terrain.h"
#include "engine/app/system_data.h"
#include "engine/data/le7_archive.h"
#include "engine/render/sheet_archive.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/message_box.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/field_hooks.h"
#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/render/alpha_font.h"
#include "engine/sound/sound.h"

namespace {

// The cap on ticks per frame. Shift, the double-click latch and an fps below 11 together give 1 +
// 1 + 1 + 2 = 5, which is exactly the cap.
constexpr int kMaxTicksPerFrame = 5;
// The versus countdown is drawn from tick 900 and falls by one every 30 ticks over 10 steps. It
// shows on ticks 900 to 1199, and the time-out is decided from tick 1200 on.
constexpr uint32_t kVersusCountdownStart = 900;
constexpr uint32_t kTicksPerCount = 30;
constexpr int kVersusCountdownSteps = 10;

const StageRow& CurrentRow() {
    return GetStage(gameState.currentStage);
}

// A stage index outside 0..kStageSlots-1 reads as no flags set, so its boss counts as not beaten.
uint16_t StageFlags() {
    const int s = gameState.currentStage;
    return s >= 0 && s < kStageSlots ? gameState.stageProgress[s].flags : 0;
}

// One sound row: a bit of word 0 or 1 and its slot.
struct SoundBit {
    // Which of the two request words holds the bit (0 or 1). The bit is 0..31 and is shifted out
    // of that word. A slot of 0 is never played, and only kLooped uses negative slots.
    uint8_t word;
    uint8_t bit;
    int16_t slot;
};

// Rows whose every bit plays.
constexpr SoundBit kEachRow[] = {{1, 0, 81}, {1, 1, 82}, {1, 2, 78},  {1, 3, 79},
                                 {1, 4, 80}, {0, 0, 14}, {0, 24, 37}, {1, 6, 10}};
// Rows that play only their first bit set, in the order given; kGroups marks where each starts.
constexpr SoundBit kFirstOfA[] = {{0, 12, 106}, {0, 23, 107}, {1, 5, 114}};
// A group of one row, so its bit alone decides.
constexpr SoundBit kSingle[] = {{0, 11, 90}};
constexpr SoundBit kFirstOfB[] = {{0, 30, 112}, {0, 25, 96}};
constexpr SoundBit kFirstOfC[] = {{0, 26, 94},  {0, 31, 113}, {0, 17, 87},  {0, 18, 103},
                                  {0, 20, 102}, {0, 21, 104}, {0, 22, 105}, {0, 27, 109},
                                  {0, 16, 86},  {0, 19, 95},  {0, 15, 85},  {0, 28, 89}};
// The looped last row; slots below 0 are 34 + r and 39 + r.
constexpr int kVariableA = -1;
// With r = 1, kVariableA becomes slot 35 and kVariableB becomes slot 40.
constexpr int kVariableB = -2;
// Only the first row whose bit is set counts, in array order. Its slot plays only when it differs
// from the looped slot of the frame before.
constexpr SoundBit kLooped[] = {{0, 29, 72},       {0, 1, 15},  {0, 14, 24},        {0, 6, 73},
                                {0, 7, 75},        {0, 8, 74},  {0, 9, 76},         {0, 10, 77},
                                {0, 5, 38},        {0, 13, 33}, {0, 4, kVariableA}, {0, 2, kVariableB},
                                {0, 3, kVariableB}};

bool Requested(const uint32_t words[2], const SoundBit& s) {
    return (words[s.word] >> s.bit) & 1u;
}

// Scans in array order and returns the slot of the first row that is requested. It returns 0 when
// none is, and add() drops that 0.
template <size_t N> int FirstOf(const uint32_t words[2], const SoundBit (&row)[N]) {
    for (const SoundBit& s : row)
        if (Requested(words, s)) return s.slot;
    return 0;
}

// Sound has a generator of its own, so a sound drawn never shifts the deployment's draws.
RandState soundRand{123456789u, 362436069u, 521288629u, 88675123u};
// The looped slot played last, or -1 for none. It is cleared when no looped bit is set, at
// ResetSoundRepeatGuard and at each RunFieldLoop.
int lastLoopedSound = -1;

} // namespace

// Stage 1 never has a last area. Any other stage is at its last area when areaNumber equals the
// row's areaCount.
bool IsLastArea() {
    return gameState.currentStage != 1 && gameState.areaNumber == CurrentRow().areaCount;
}

// Only a kind-2 stage outside stage 1, and only at its last area. There `force` or a score-attack
// stage always counts as pending; otherwise the area is pending until the stage's boss-beaten flag
// is set.
bool IsBossAreaPending(bool force) {
    const StageRow& row = CurrentRow();
    if (row.kind != 2 || gameState.currentStage == 1 || gameState.areaNumber != row.areaCount) return false;
    return force || IsScoreAttackStage() || (StageFlags() & kStageBossBeaten) == 0;
}

bool IsSpecialStage() {
    const int kind = CurrentRow().kind;
    return kind == 1 || kind == 2;
}

// The treasure mission that FinishFieldBattle unlocks when a stage's last area is won. It returns
// -1 for stages that unlock none.
int StageClearMission(int stage) {
    switch (stage) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 6:
        return 11;
    case 9:
        return 10;
    case 17:
        return 9;
    case 26:
        return 12;
    case 31:
        return 13;
    case 35:
        return 14;
    case 43:
        return 15;
    default:
        return -1;
    }
}

// The checks run in this order, and the first match wins. In score attack, a finished area stops
// the music, areas up to 1 play 0 and areas from 28 play 18. Multiples of 9 are tested before
// multiples of 3, so area 18 plays 12, area 15 plays 11 and area 20 plays the row's music. Outside
// score attack, a finished area plays 0 or 2, and an unbeaten boss area picks by area code. Area 1
// is tested before IsLastArea, so a one-area stage plays the row's music.
int FieldBgmTrack() {
    const StageRow& row = CurrentRow();
    const int a = gameState.areaNumber;
    const bool over = (fieldState.flags & kFieldAreaOver) != 0;
    if (IsScoreAttackStage()) {
        if (over) return kBgmStopNow;
        if (a <= 1) return 0;
        if (a >= 28) return 18;
        if (a % 9 == 0) return 12;
        if (a % 3 == 0) return 11;
        return row.music;
    }
    if (over) return row.areaCode == 58 ? 0 : 2;
    if (row.kind == 2 && gameState.currentStage != 1 && a == row.areaCount &&
        (StageFlags() & kStageBossBeaten) == 0)
        return row.areaCode == 44 ? 0 : row.areaCode == 58 ? 18 : 12;
    if (a == 1) return row.music;
    if (IsLastArea()) return row.areaCode == 62 ? 12 : 11;
    return row.music;
}

// A real track is started only when it differs from the current one, so a running track does not
// restart. A stop request always calls PlayMusic(0, 1).
void SelectFieldBgm() {
    const int track = FieldBgmTrack();
    if (track == kBgmStopNow) {
        PlayMusic(0, 1);
        return;
    }
    if (track != gameState.currentMusic) PlayMusic(track, 1);
}

// Needs at least two areas, so a one-area stage is never announced. Unlike IsLastArea, stage 1 is
// not excluded. The banner is skipped when its hook is unset.
void AnnounceLastArea() {
    if (gameState.areaNumber < 2 || gameState.areaNumber != CurrentRow().areaCount) return;
    PlaySoundSlot(106);
    if (fieldHooks.banner) fieldHooks.banner(RulesLangText(610), 19);
}

// One tick, plus one each for shift and the latch, plus one below 25 fps and another below 11 fps.
// For example, shift held at 20 fps gives 3 ticks and sets *slow. `slow` may be null.
int FieldTicksThisFrame(bool shift, bool doubleClickLatch, int fps, bool* slow) {
    int ticks = 1 + (shift ? 1 : 0) + (doubleClickLatch ? 1 : 0);
    bool measured = false;
    if (fps < 25) {
        ++ticks;
        measured = true;
        if (fps < 11) ++ticks;
    }
    if (slow) *slow = measured;
    return ticks > kMaxTicksPerFrame ? kMaxTicksPerFrame : ticks;
}

// The each-bit rows come first, then at most one slot from each of the four first-of groups, then
// the looped slot. With r at 0, a held request in word 0 bit 4 plays slot 34 once and is then held
// back. If r changes in a later frame, the resolved slot differs, so the sound plays again. Slots
// past `cap` are dropped silently. Returns the count written.
int CollectRequestedSounds(const uint32_t words[2], int r, int* lastLooped, int* out, int cap) {
    int n = 0;
    auto add = [&](int slot) {
        if (slot != 0 && n < cap) out[n++] = slot;
    };
    for (const SoundBit& s : kEachRow)
        if (Requested(words, s)) add(s.slot);
    add(FirstOf(words, kFirstOfA));
    add(FirstOf(words, kSingle));
    add(FirstOf(words, kFirstOfB));
    add(FirstOf(words, kFirstOfC));
    int looped = FirstOf(words, kLooped);
    if (looped == kVariableA) looped = 34 + r;
    if (looped == kVariableB) looped = 39 + r;
    if (looped == 0) {
        *lastLooped = -1;
    } else if (looped != *lastLooped) {
        add(looped);
        *lastLooped = looped;
    }
    return n;
}

// r is drawn once per frame, so both variable looped rows resolve with the same r. At most 8 + 4 +
// 1 = 13 slots come back, well within the 32 here.
void PlayRequestedSounds() {
    const int r = RandRangeOf(soundRand, 0, 2);
    int slots[32];
    const int n = CollectRequestedSounds(soundRequests, r, &lastLoopedSound, slots, 32);
    // PlaySoundSlot checks the sound option and skips empty slots.
    for (int i = 0; i < n; ++i)
        PlaySoundSlot(slots[i]);
}

void ResetSoundRepeatGuard() {
    lastLoopedSound = -1;
}

// A tie in hp makes side 1 the loser. For example, 50 against 50 returns 1.
int VersusTimeLoser(int hp0, int hp1) {
    return hp0 < hp1 ? 0 : 1;
}

namespace {
// The tick whose time-out decision was taken, so a frame that runs no tick (a pause, an idle
// frame) cannot take it again.
uint32_t decidedTick = 0;
// Each battle counts its ticks from 0: a decision of the battle before must not hold back this
// one's at the same tick.
void ForgetVersusDecision() {
    decidedTick = 0;
}
// Runs the registration during static initialisation. The bool exists only to hold that call.
const bool kVersusDecisionResetRegistered = (RegisterSessionReset(ForgetVersusDecision), true);
} // namespace

// At tick 960, t = (960 - 900) / 30 = 2, so 8 is drawn. At tick 1200, t reaches 10 and the
// decision is taken. The decision needs both sides to have a force and nonzero hp, and it is taken
// at most once for each value of fieldTickCount. Returns the losing side's index, otherwise -1.
int RunVersusCountdown(bool paused) {
    if (!IsVersusBattle() || (fieldState.flags & kFieldAreaOver) != 0) return -1;
    if (fieldTickCount < kVersusCountdownStart) return -1;
    const uint32_t t = (fieldTickCount - kVersusCountdownStart) / kTicksPerCount;
    if (t < kVersusCountdownSteps) {
        DrawNumber(screenView, screenView, 480, 100, kVersusCountdownSteps - static_cast<int>(t), 13, 1);
        return -1;
    }
    // The time-out is decided while the battle runs: a pause holds the decision back.
    if (paused) return -1;
    const VersusSide* s = versusState.side;
    if (s[0].force == 0 || s[1].force == 0 || s[0].hp == 0 || s[1].hp == 0) return -1;
    if (decidedTick == fieldTickCount) return -1;
    decidedTick = fieldTickCount;
    const int loser = VersusTimeLoser(s[0].hp, s[1].hp);
    if (fieldHooks.banner) fieldHooks.banner(RulesLangText(614), 19);
    return loser;
}

namespace {

// A gameState.flags bit, so the hero-down hint shows at most once per game.
constexpr uint32_t kHeroDownHintShown = 1u << 15;

bool StageOneNeverCleared() {
    return gameState.currentStage == 1 && (gameState.stageProgress[1].flags & kStageCleared) == 0;
}

// The statistics slots of a platoon node's squads, or of a squad node itself.
void NumberPlatoon(int* counter, CPlaNode* platoon) {
    if (!platoon) return;
    if (NodeLevel(*platoon) == kSquadLevel) {
        AssignStatSlots(counter, platoon->index);
        return;
    }
    for (int i = 0; i < kNodeMaxChildren; ++i)
        if (platoon->children[i] != 0) AssignStatSlots(counter, platoon->children[i]);
}

// With no hook set this returns 0, so a missing unlock hook never fails the battle.
int Unlock(int mission) {
    return unlockTreasureMissionHook ? unlockTreasureMissionHook(mission, 1) : 0;
}

int RunResult() {
    return fieldSceneHooks.runBattleResult ? fieldSceneHooks.runBattleResult() : 0;
}

// Heroes are chrTable entries 1 and 2. An entry with index 0 is empty and never counts as down.
bool HeroDown() {
    const CChr& a = gameState.chrTable[1];
    const CChr& b = gameState.chrTable[2];
    return (a.index != 0 && a.hp <= 0) || (b.index != 0 && b.hp <= 0);
}

void KnockOut(CPlaNode* platoon) {
    if (platoon && fieldSceneHooks.knockOutSquad) fieldSceneHooks.knockOutSquad(platoon->index);
}

} // namespace

// The mission-6 flag is cleared at every call. Statistics are cleared and numbered only at area 1,
// so they build up over a stage's later areas. In versus, side 0 is numbered before side 1, each
// side's first platoon before its second. In the campaign, the heroes take slots 0 and 1 and the
// counter then starts at 2 for up to four children of the player's squad parent.
void BeginFieldBattle() {
    fieldState.flags &= ~kFieldMission6Pending;
    if (gameState.areaNumber != 1) return;
    std::memset(gameState.damageStats, 0, sizeof gameState.damageStats);
    int counter = 0;
    if (IsVersusBattle()) {
        for (int side = 0; side < 2; ++side) {
            NumberPlatoon(&counter, versusState.firstPlatoon[side]);
            if (versusState.platoonsPerSide > 1) NumberPlatoon(&counter, versusState.secondPlatoon[side]);
        }
        return;
    }
    gameState.chrTable[1].statsSlot = 0;
    gameState.chrTable[2].statsSlot = 1;
    counter = 2;
    const CPlaNode* platoon = LiveNodeAt(GetPlayerSquadParent());
    if (!platoon) return;
    for (int i = 0; i < 4; ++i)
        if (platoon->children[i] != 0) AssignStatSlots(&counter, platoon->children[i]);
}

// Returns -1 when the surface cannot be allocated or the window closes during the page. The text
// is centred on x 480. On success it sets kSessionReturnToTitle.
int ShowGameOver() {
    StopMusic();
    CSurface black;
    if (black.Alloc(kScreenWidth, kScreenHeight) != 0) return -1;
    black.Fill(0);
    static constexpr const char* kText = "- GAME  OVER -";
    const SurfaceView view = black.GetView();
    DrawAlphaText(view, view, 480 - MeasureAlphaText(kText, 10) / 2, 236, kText, 10);
    CScreenJob job;
    job.InitForScene();
    job.SetBackground(black);
    PlaySoundSlot(94);
    if (job.Show(1, 20) == -1 || job.WaitClick(1) == -1) return -1;
    PlaySoundSlot(3);
    PlaySoundSlot(17);
    if (job.Show(6, 15) == -1) return -1;
    sessionFlags |= kSessionReturnToTitle;
    return 0;
}

// A pending mission-6 unlock runs before anything else. In the campaign, a battle ended before
// stage 1 was ever cleared goes to the game-over page. Otherwise the stage's clear mission is
// unlocked only when the area is over and it is the stage's last area. Versus kind 4 returns
// without a result page. Only side 1's platoons are set back to side 0. Kind 1 unlocks mission 5
// unless the side-1-won flag is set.
int FinishFieldBattle() {
    battleLog.ClearBanners();
    cursorShape = 2;
    if (fieldState.flags & kFieldMission6Pending) {
        fieldState.flags &= ~kFieldMission6Pending;
        if (Unlock(6) == -1) return -1;
    }
    // A versus match is no stage of the campaign: losing one before stage 1 was ever cleared
    // goes back to its own menus, not to the game-over page.
    if (StageOneNeverCleared() && !IsVersusBattle()) return ShowGameOver();
    if (!IsVersusBattle()) {
        const bool lastAreaWon =
            (fieldState.flags & kFieldAreaOver) != 0 && gameState.areaNumber == CurrentRow().areaCount;
        if (lastAreaWon) {
            const int mission = StageClearMission(gameState.currentStage);
            if (mission >= 0 && Unlock(mission) == -1) return -1;
        }
        return RunResult() == -1 ? -1 : 0;
    }
    if (versusState.kind == 4) return 0;
    for (int side = 1; side < 2; ++side) {
        if (versusState.firstPlatoon[side]) SetNodeSide(0, versusState.firstPlatoon[side]->index);
        if (versusState.secondPlatoon[side]) SetNodeSide(0, versusState.secondPlatoon[side]->index);
    }
    if (versusState.kind == 1 && (versusState.flags & kVersusSide1Won) == 0 && Unlock(5) == -1) return -1;
    return RunResult() == -1 ? -1 : 0;
}

// Returns 0 to go on, 1 when a tick ended the area and -1 on failure. While Ctrl is held, no tick,
// sound or ambient hand-over runs, but the scene and countdown are still drawn. The request words
// are cleared before the ticks, so only this frame's requests play.
int RunFieldFrame(FieldTickFn tick) {
    const bool paused = (inputState.heldInput & kInCtrl) != 0;
    if (paused) {
        // The frame does not count: the battle and its clock stand still, the screen is drawn.
        --frameCounter;
    } else {
        soundRequests[0] = soundRequests[1] = 0;
        const bool shift = (inputState.heldInput & kInShift) != 0;
        const bool latch = (inputState.inputFlags & kDoubleClick) != 0;
        if (shift || latch) hintFlags |= kHintFastTicks; // two or more ticks by the keys
        bool slow = false;
        const int ticks = FieldTicksThisFrame(shift, latch, measuredFps, &slow);
        if (slow) ResetFpsMeter();
        // The ambient job reads the units and the camera that the ticks move.
        WaitFieldAmbientJob();
        int r = 0;
        // A tick result of 2 skips the remaining ticks, but the frame still hands the ambient job
        // and plays the sounds.
        for (int i = 0; i < ticks && r != 2; ++i) {
            fieldTickInFrame = i;
            r = tick ? tick() : 0;
            if (r == -1 || r == 1) break;
        }
        fieldTickInFrame = 0;
        // Returning here skips HandFieldAmbientJob and the sounds, so the ambient job waited on
        // above is not handed again.
        if (r == -1) return -1;
        if (r == 1) return 1;
        HandFieldAmbientJob();
        PlayRequestedSounds();
    }
    if (fieldSceneHooks.drawScene) fieldSceneHooks.drawScene(screenView, 0);
    const int loser = RunVersusCountdown(paused);
    if (loser >= 0) {
        KnockOut(versusState.firstPlatoon[loser]);
        KnockOut(versusState.secondPlatoon[loser]);
    }
    if (EndFrame(1) == -1) return -1;
    // Campaign only, from turn 2, shown once, when either hero is down. The message runs after
    // EndFrame, over the finished screen.
    if (!IsVersusBattle() && gameState.turnNumber >= 2 && (gameState.flags & kHeroDownHintShown) == 0 &&
        HeroDown()) {
        gameState.flags |= kHeroDownHintShown;
        DimOutsideRect(screenView, 161, 23, 122, 43);
        mainImage.DrawSoft(screenView, screenView, 719, 58, 2);
        if (fieldSceneHooks.showMessage && fieldSceneHooks.showMessage(641, 0, 20, -128) == -1) return -1;
    }
    return 0;
}

// The frame period is set for fps + 1; for example, fps 59 gives 1000000 / 60 = 16666 us. A frame
// with Ctrl held is drawn but not counted, so the loop lasts for `frames` unpaused frames.
// Afterwards messages, clocks, input and the fps meter are brought up to date.
int RunIdleFrames(int frames, int fps) {
    FramePeriodGuard period;
    framePeriodUs = 1000000 / (fps + 1);
    int counted = 0;
    while (counted < frames) {
        if ((inputState.heldInput & kInCtrl) == 0) {
            HandFieldAmbientJob();
            UpdateEffects();
            ++counted;
        }
        if (fieldSceneHooks.drawScene) fieldSceneHooks.drawScene(screenView, 0);
        if (EndFrame(1) == -1) return -1;
    }
    if (PumpMessages() == -1) return -1;
    if (displayFlags & 0x4) ClearScreen();
    TickClocks();
    PollInput(inputState);
    ResetFpsMeter();
    return 0;
}

namespace {

constexpr int kSceneField = 3;
constexpr uint32_t kFieldAutoControl = 0x2;
constexpr const char* kFieldArchive = "DATA.LE7";

// The field's pictures. 0, or -1 when one cannot be loaded.
int LoadFieldPictures() {
    ReleaseSceneData();
    if (OpenArchive(kFieldArchive, false) != 0) return -1;
    int r = sceneSurfaces[0].Alloc(kScreenWidth, kScreenHeight);
    if (r == 0) r = LoadVhaFromArchive(sceneVha, "DATA\\main.vha", kFieldArchive);
    if (r == 0) r = LoadV12FromArchive(dgImage, "DATA\\dg.v12", kFieldArchive);
    if (r == 0) r = LoadV12FromArchive(mapObjImage, "DATA\\map_obj.v12", kFieldArchive);
    CloseArchive();
    return r == 0 ? 0 : -1;
}

// From turn 2 on, the first area of stage 1 offers the goddess's word. 0, or -1.
int OfferStageOneMessage() {
    if (gameState.turnNumber < 2 || gameState.currentStage != 1 || gameState.areaNumber != 1) return 0;
    PlaySoundSlot(6);
    // Choice 0 shows the page, -1 is a failure, and any other choice skips it.
    const int choice = MessageDialog(0, RulesLangText(616), kDialogOkCancel, 1, 3, 1);
    if (choice == -1) return -1;
    if (choice != 0) return 0;
    PlayOneShot("DATA\\v_kami01.ogg");
    if (fieldSceneHooks.showMessagePage &&
        fieldSceneHooks.showMessagePage(41, kStageOnePageTitle, 0, false, false, 0) == -1)
        return -1;
    return 0;
}

} // namespace

// fieldState is zeroed first, then the fields whose start value is not 0 are set. A fresh start
// (resume 0) clears automatic control and the score, and after StartArea it clears the order bits
// of the hero squads. The pictures load before the hub; a hub result of 1 returns 0 without
// running the field. Buttons, workers and tints are set up only after the hub.
int RunFieldLoop(int resume, int viaHub, FieldTickFn tick) {
    sessionFlags &= ~kSessionHideCursor;
    gameState.sceneMode = kSceneField;
    areaOutcome = 0;
    std::memset(&fieldState, 0, sizeof fieldState);
    fieldState.hudMode = 0;
    fieldState.steerStartX = -1;
    fieldTickCount = 0;
    ForgetVersusDecision();
    battleLog.Clear();
    ResetSoundRepeatGuard();
    if (!resume) {
        gameState.fieldControl &= ~kFieldAutoControl;
        gameState.score = 0;
    }
    if (LoadFieldPictures() != 0) return -1;
    if (viaHub) {
        campaignFlags |= kCampaignResume;
        const int hub = fieldSceneHooks.runHub ? fieldSceneHooks.runHub() : 0;
        if (hub == -1) return -1;
        if (hub == 1) return 0;
    }
    SetupFieldHudButtons();
    terrain.StartWorkers();
    const StageRow& row = CurrentRow();
    SetAreaTint(row.colourIndex, row.colourIndex + 1);
    patchColourSet = row.colourIndex2;
    if (OfferStageOneMessage() == -1) return -1;
    if (StartArea(0) == -1) return -1;
    if (!resume) {
        for (uint16_t squad : gameState.heroSquads)
            if (CPlaNode* n = LiveNodeAt(squad)) n->order &= ~kSquadOrderMask;
    }
    AnnounceLastArea();
    if (fieldSceneHooks.refreshSceneHud) fieldSceneHooks.refreshSceneHud();
    ResetFpsMeter();
    if (fieldSceneHooks.runAreaStartEvents && fieldSceneHooks.runAreaStartEvents() == -1) return -1;
    for (;;) {
        const int r = RunFieldFrame(tick);
        if (r == -1) return -1;
        if (r == 1) return 0;
    }
}

// `resume` is read from campaignFlags before RunFieldLoop, so the kCampaignResume that the hub
// path sets there applies only to a later battle. The workers are stopped even when the loop
// failed.
int RunFieldBattle(int viaHub, FieldTickFn tick) {
    BeginFieldBattle();
    PlaySoundSlot(68);
    if (FadeToBlack(screenView, 30) == -1) return -1;
    const int r = RunFieldLoop(static_cast<int>(campaignFlags & kCampaignResume), viaHub, tick);
    StopFieldWorkers();
    if (r == -1 || PumpFrame(0) == -1) return -1;
    return FinishFieldBattle();
}

// The default tick is FieldTick.
int RunFieldLoop(int resume, int viaHub) {
    return RunFieldLoop(resume, viaHub, FieldTick);
}

int RunFieldBattle(int viaHub) {
    return RunFieldBattle(viaHub, FieldTick);
}
