// The battle field's short-lived things in one flat pool: hit flashes, explosions, sparkles,
// warp-ins, arrows and shots, and thrown objects. The field tick advances them (delivering the
// hits of shots and thrown objects) and the field drawing draws them every frame.
//
// The pool's count of entries in use (up to the highest one) is gameState.effectCount.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/surface_view.h"

// FieldEffect::flags
enum : uint8_t {
    kEffectMoving = 0x1,
    kEffectModeMask = 0xE, // draw mode, bits 1-3
    kEffectModeShift = 1,
    kEffectHits = 0x10, // delivers a hit
    kEffectShot = 0x20, // single target: a shot
    kEffectKeptBits = 0xE0,
};

// Draw modes.
enum : int {
    kEffectDrawAdd = 0,
    kEffectDrawAlpha = 1,
    kEffectDrawAddBias = 2,
    kEffectDrawMultiply = 3,
    kEffectDrawBlueBias = 4,
};

// One entry of the pool. Positions are field pixels minus 64: the top-left of a 128 by 128 frame
// centred on the point.
struct FieldEffect {
    uint16_t owner; // unit that shot or threw it (0 none)
    uint16_t type;  // effectImage frame of its first picture
    int16_t x, y;
    int16_t startX, startY;
    int16_t targetX, targetY;
    uint8_t life; // ticks left; 0 = the slot is free
    uint8_t age;
    uint8_t speed; // pixels per tick of a moving effect
    uint8_t flags; // kEffect* bits
    uint8_t r, g, b;
    uint8_t style; // animation style 0-3
    // The owner's id when it shot or threw: a hit is credited only while the owner's slot still
    // holds that unit, never to a unit that took the slot over.
    uint32_t ownerId;
};

constexpr int kEffectPoolSize = kEffectPoolEntries;
extern FieldEffect effectPool[kEffectPoolSize];

// The index of a free slot, or -1 when the pool is full; a full pool starts over from an empty
// count (every live effect stops being updated and drawn).
int AllocEffect();

// A plain effect centred on (x, y) in field pixels. With unique set nothing is spawned when a
// live effect of the same type already sits at the same integer position. Returns the slot, or
// -1 when nothing was spawned.
int SpawnEffect(float x, float y, int type, int mode, int life, int r, int g, int b, bool unique);
// At (x + dx, y - lift + dy) of the unit.
int SpawnEffectAtUnit(const CChr& unit, int type, int mode, int life, int dx, int dy, int r, int g, int b,
                      bool unique);
// At the centre of field cell (cx, cy), lifted by its height: mode 0, life 12, colour 100 x 3.
int SpawnEffectAtCell(int cx, int cy, int type);
// The flash every resolved hit leaves on its target.
void ChrSpawnHitEffect(const CChr& unit);
// The sparkle of healing, SP gain and revival.
void ChrSpawnRecoveryEffect(const CChr& unit);

// An arrow or shot from shooter toward target; the shooter turns to face it. Nothing when the
// target has no HP or is not on the field.
void SpawnProjectile(CChr& shooter, const CChr& target);
// A bomb or other thrown thing toward field pixel (tx, ty); the unit enters its throw animation.
void ChrThrowObject(CChr& unit, float tx, float ty, int speed, int life, int type);

// One field tick of every live effect.
void UpdateEffects();
// Every live effect into target, clipped to the field window.
void DrawEffects(const SurfaceView& target);

// Units of the other side than `side` with HP standing in the cells under the square of half
// size `half` around field pixel (x, y), whose positions lie within half + 8 pixels of it on
// both axes. Writes at most cap unit indices into out and returns how many.
int FindUnitsInRect(int x, int y, int half, int side, uint16_t* out, int cap);
// When the unit lies in the field window grown by 64 pixels to the left and top, OR-s the bits
// into the frame's sound requests and returns 1; else 0.
int QueueSoundIfVisible(const CChr& unit, uint32_t bits0, uint32_t bits1);

// ---- steps open for tests ----

// The picture offset of an animation style at an age, or -128 past the end of its list.
int EffectStyleOffset(int style, int age);

// ---- what the combat effects of abilities, skills and statuses ask of the pool ----

// Effects at a unit, by the pool's type numbers (the first picture) where one is named.
enum RulesEffect : int {
    kEffectRecovery = 1,   // green sparkle of a heal or SP gain
    kEffectPowerUp = 280,  // buff switched on, drawn 20 pixels above the lifted feet
    kEffectSlayer = 2,     // slayer hit on the target (ChrSpawnSlayEffect)
    kEffectCritical = 3,   // critical hit on the target (ChrSpawnCriticalEffect)
    kEffectBlast = 4,      // blast on the target (ChrSpawnBlastEffect)
    kEffectStatusIcon = 5, // status icon over the unit; param = icon (0 blocked or resisted, 1 guarded)
    kEffectDeath = 204,
    kEffectFreeze = 192,
    kEffectDispel = 108,    // mode 2, life 12, tint 80/60/40
    kEffectDarkBlast = 304, // in the blue tint
    kEffectMotionFast = 376,
    kEffectHellWraith = 316,
    kEffectGodSlayer = 486, // 36 pixels left of and 72 above the lifted feet
    kEffectAreaPoison = 384,
    kEffectAreaBurn = 396,
    kEffectAreaFreeze = 408,
    kEffectAreaDarkness = 420,
    kEffectAreaShock = 432,
    kEffectAreaConfusion = 444,
    kEffectAreaSleep = 456,
};

// An effect at a unit (see RulesEffect); nothing for a free slot.
void UnitEffect(int effect, int unit, int param);
// The unit lies in the field window grown by 64 pixels to the left and top: only then are
// sounds, effects and status icons requested on it.
bool UnitOnScreen(int unit);
inline bool UnitOnScreen(const CChr& unit) {
    return UnitOnScreen(unit.index);
}
// Units of `side` with HP in the square of half size `half` around (x, y) (see FindUnitsInRect);
// nothing for a position that is not finite.
int UnitsOfSideInRect(int side, float x, float y, int half, uint16_t* out, int cap);
