#include "army/field/field_loop.h"

#include <thread>

#include "army/field/battle.h"
#include "army/field/field_state.h"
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

constexpr int kScoreAttackCode = 63;
constexpr int kMaxTicksPerFrame = 5;
constexpr uint32_t kVersusCountdownStart = 900;
constexpr uint32_t kTicksPerCount = 30;
constexpr int kVersusCountdownSteps = 10;

const StageRow& CurrentRow() {
    return GetStage(gameState.currentStage);
}

uint16_t StageFlags() {
    const int s = gameState.currentStage;
    return s >= 0 && s < kStageSlots ? gameState.stageProgress[s].flags : 0;
}

// One sound row: a bit of word 0 or 1 and its slot.
struct SoundBit {
    uint8_t word;
    uint8_t bit;
    int16_t slot;
};

// Rows whose every bit plays.
constexpr SoundBit kEachRow[] = {{1, 0, 81}, {1, 1, 82}, {1, 2, 78},  {1, 3, 79},
                                 {1, 4, 80}, {0, 0, 14}, {0, 24, 37}, {1, 6, 10}};
// Rows that play only their first bit set, in the order given; kGroups marks where each starts.
constexpr SoundBit kFirstOfA[] = {{0, 12, 106}, {0, 23, 107}, {1, 5, 114}};
constexpr SoundBit kSingle[] = {{0, 11, 90}};
constexpr SoundBit kFirstOfB[] = {{0, 30, 112}, {0, 25, 96}};
constexpr SoundBit kFirstOfC[] = {{0, 26, 94},  {0, 31, 113}, {0, 17, 87},  {0, 18, 103},
                                  {0, 20, 102}, {0, 21, 104}, {0, 22, 105}, {0, 27, 109},
                                  {0, 16, 86},  {0, 19, 95},  {0, 15, 85},  {0, 28, 89}};
// The looped last row; slots below 0 are 34 + r and 39 + r.
constexpr int kVariableA = -1;
constexpr int kVariableB = -2;
constexpr SoundBit kLooped[] = {{0, 29, 72},       {0, 1, 15},  {0, 14, 24},        {0, 6, 73},
                                {0, 7, 75},        {0, 8, 74},  {0, 9, 76},         {0, 10, 77},
                                {0, 5, 38},        {0, 13, 33}, {0, 4, kVariableA}, {0, 2, kVariableB},
                                {0, 3, kVariableB}};

bool Requested(const uint32_t words[2], const SoundBit& s) {
    return (words[s.word] >> s.bit) & 1u;
}

template <size_t N> int FirstOf(const uint32_t words[2], const SoundBit (&row)[N]) {
    for (const SoundBit& s : row)
        if (Requested(words, s)) return s.slot;
    return 0;
}

// Sound has a generator of its own, so a sound drawn never shifts the deployment's draws.
RandState soundRand{123456789u, 362436069u, 521288629u, 88675123u};
int lastLoopedSound = -1;

} // namespace

bool IsLastArea() {
    return gameState.currentStage != 1 && gameState.areaNumber == CurrentRow().areaCount;
}

bool IsBossAreaPending(bool force) {
    const StageRow& row = CurrentRow();
    if (row.kind != 2 || gameState.currentStage == 1 || gameState.areaNumber != row.areaCount) return false;
    return force || row.areaCode == kScoreAttackCode || (StageFlags() & kStageBossBeaten) == 0;
}

bool IsSpecialStage() {
    const int kind = CurrentRow().kind;
    return kind == 1 || kind == 2;
}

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

int FieldBgmTrack() {
    const StageRow& row = CurrentRow();
    const int a = gameState.areaNumber;
    const bool over = (fieldState.flags & kFieldAreaOver) != 0;
    if (row.areaCode == kScoreAttackCode) {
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

void SelectFieldBgm() {
    const int track = FieldBgmTrack();
    if (track == kBgmStopNow) {
        PlayMusic(0, 1);
        return;
    }
    if (track != gameState.currentMusic) PlayMusic(track, 1);
}

void AnnounceLastArea() {
    if (gameState.areaNumber < 2 || gameState.areaNumber != CurrentRow().areaCount) return;
    PlaySoundSlot(106);
    if (fieldHooks.banner) fieldHooks.banner(RulesLangText(610), 19);
}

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

int VersusTimeLoser(int hp0, int hp1) {
    return hp0 < hp1 ? 0 : 1;
}

namespace {
// The tick whose time-out decision was taken, so a frame that runs no tick (a pause, an idle
// frame) cannot take it again.
uint32_t decidedTick = 0;
} // namespace

int RunVersusCountdown(bool paused) {
    if (paused || !IsVersusBattle() || (fieldState.flags & kFieldAreaOver) != 0) return -1;
    if (fieldTickCount < kVersusCountdownStart) return -1;
    const uint32_t t = (fieldTickCount - kVersusCountdownStart) / kTicksPerCount;
    if (t < kVersusCountdownSteps) {
        DrawNumber(screenView, screenView, 480, 100, kVersusCountdownSteps - static_cast<int>(t), 13, 1);
        return -1;
    }
    const VersusSide* s = versusState.side;
    if (s[0].force == 0 || s[1].force == 0 || s[0].hp == 0 || s[1].hp == 0) return -1;
    if (decidedTick == fieldTickCount) return -1;
    decidedTick = fieldTickCount;
    const int loser = VersusTimeLoser(s[0].hp, s[1].hp);
    if (fieldHooks.banner) fieldHooks.banner(RulesLangText(614), 19);
    return loser;
}
