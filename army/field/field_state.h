// The per-battle records of the battle field: the state of the area being fought, the match
// record of versus battles and the camera. fieldState and versusState belong to the session
// records, so a new game or a load clears them with the rest.
#pragma once
#include <cstdint>

#include "army/game_state.h"

// FieldState::flags
enum : uint32_t {
    kFieldAreaOver = 0x1,
    kFieldStageCleared = 0x2,
    kFieldRebuildOrder = 0x4,
    kFieldTreasureSought = 0x8,
    kFieldRebuildHud = 0x10,
    kFieldHeroMoved = 0x20,
    kFieldMapRevealed = 0x40, // the whole map is seen, so the fog is not revealed around the hero
    kFieldDrawListReady = 0x80,
    kFieldHubLeave = 0x100,
    kFieldResultsShown = 0x200,
    kFieldBossBeaten = 0x800,
    kFieldMission6Pending = 0x1000,
};

struct FieldState {
    uint32_t flags;
    uint8_t hudMode;
    uint16_t areaTint;
    int32_t steerStartX;
    int32_t steerStartY;
    int16_t objectCount;
    uint16_t contactObject;
    float contactDistance;
    int32_t mapSeed;
    int32_t enemySeed;
    int16_t heroLight[2];
    CChr* hoveredUnit;
    uint16_t lastKill;
    int16_t floorBandLow;
    int16_t floorBandHigh;
    uint8_t stageFloorType;
    uint8_t ambientKind;
};

// VersusState::flags
enum : uint32_t {
    kVersusBattle = 0x1,
    kVersusSide1Won = 0x2,
};

struct VersusSide {
    char name[68];
    int32_t force;
    int32_t hp;
    int32_t hpMax;
    int32_t sp;
    int32_t spMax;
};

struct VersusState {
    uint32_t flags;
    uint8_t platoonsPerSide;
    uint8_t kind;
    int16_t match;
    CPlaNode* firstPlatoon[2];
    CPlaNode* secondPlatoon[2];
    VersusSide side[2];
    int32_t selection[10];
    char opponentId[16];
    char opponentName[64];
};

// Top-left corner, in field pixels, of the field window of 572 by 392 pixels.
struct FieldCamera {
    int32_t x;
    int32_t y;
};

extern FieldState fieldState;
extern VersusState versusState;
extern FieldCamera fieldCamera;

// The battle field's single words, cleared with the session records.
//
// areaOutcome: 0 while the battle goes on, 2 once the controlled hero fell while the other hero
// had fallen too; cleared when the field loop starts.
extern uint8_t areaOutcome;
constexpr uint8_t kAreaOutcomeBothHeroesDown = 2;
// Ticks run since the field loop started (raised at the start of every field tick).
extern uint32_t fieldTickCount;
// The sound requests of the current frame's ticks: each sound the field wants is an OR-ed bit of
// word 0 or 1; the field loop clears both before the ticks and plays them after.
extern uint32_t soundRequests[2];
// Asks for the sound bits of word 0 or 1 (any other word asks nothing).
inline void RequestFieldSound(int word, uint32_t bits) {
    if (word == 0 || word == 1) soundRequests[word] |= bits;
}
// Hint counters of the area-start events; bits 5-6 are set when a frame runs two or more ticks.
extern uint32_t hintFlags;
constexpr uint32_t kHintFastTicks = 0x60;
// Language-text number the base phase shows at its next opportunity (0 none). The base phase
// calls it pendingBaseMessage: one word under both names.
extern int32_t pendingMessage;
inline int32_t& pendingBaseMessage = pendingMessage;

inline bool IsVersusBattle() {
    return (versusState.flags & kVersusBattle) != 0;
}
