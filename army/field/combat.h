// Combat on the battle field: starting an attack and its timers, the per-tick update of a unit,
// the exchange of a blow, the resolution of damage with the phases of skills and abilities,
// barriers, knock-back, area attacks and blasts, craters, falling, and the experience and score
// credited for a kill.
#pragma once
#include <cstddef>
#include <cstdint>

#include "army/game_state.h"

// Attack timers of BeginAttack.
constexpr int kMeleeActionDelay = 16;
constexpr int kRangedActionDelay = 26;
constexpr int kThrownActionDelay = 21;
constexpr int kRecoveryBase = 16;
constexpr int kShockedRecoveryBase = 48;
// The animation counter value at which a melee blow lands or an object is thrown.
constexpr int kBlowLandsAt = 7;

// Pending blast fields of CChr::blast.
inline int BlastKind(const CChr& c) {
    return c.blast & 0xF;
}
inline int BlastCountdown(const CChr& c) {
    return (c.blast >> 4) & 0xF;
}
inline int BlastPower(const CChr& c) {
    return c.blast >> 8;
}

// The unit's statistics slot, or nullptr for a unit without one (enemies outside versus are the
// caller's concern; a slot of 22 or more has none).
DamageStats* UnitStats(const CChr& unit);
// Whether the rules keep statistics for the unit: the player's side, or anyone in versus.
bool KeepsStats(const CChr& unit);

// Effects over a unit, lifted by the terrain under it: a blast, a critical hit, a status icon
// (kind 0 blocked or resisted, 1 guarded or barrier) and a slaying hit.
void ChrSpawnBlastEffect(const CChr& unit);
void ChrSpawnCriticalEffect(const CChr& unit);
void ChrSpawnStatusEffect(const CChr& unit, int kind);
void ChrSpawnSlayEffect(const CChr& unit);

// Starts a melee, ranged or thrown attack on the target (which must have HP).
void ChrBeginAttack(CChr& unit, CChr& target, bool ranged, bool thrown);
// One field tick of the unit's timers, blows, blasts, damage over time and status. 1 when the
// unit is busy this tick (the AI skips it).
int ChrTick(CChr& unit);
// A blow of the attacker on the unit in slot `target`. 2 for a ranged miss, else 0.
int ExchangeBlows(CChr& attacker, int target, bool ranged);
// Damage of a hit with its phases, guards, knock-back and fall. 1 when the target's HP reached 0.
int ResolveDamage(int damage, uint32_t hitFlags, CChr* attacker, CChr& target);
// The defender's shields and defence skills.
void ReduceDamageByDefender(CChr& defender, int& damage, bool area, bool ranged);
// A hit on a unit with barrier points.
void StrikeBarrier(CChr* attacker, CChr& target);
// Pushes the unit along the pusher's facing: a pixels (b when the pusher is large), c more when
// the unit is smaller.
void ChrKnockBack(CChr& unit, const CChr& pusher, int a, int b, int c);
// Strikes every unit with HP not on `side` in the square of half size radius around (x, y).
void AreaAttack(int origin, float x, float y, int radius, int power, int kind, int side, bool ranged);
// A pending blast going off at the unit.
void ChrDetonatePendingBlast(CChr& unit, int power, int kind, int side, int source);
// A crater dug into the terrain (sprite of dgImage at its centre, or -1): over the ellipse of
// radii rx, ry the ground sinks toward the middle of each row and is coloured anew, and its floor,
// the ellipse one pixel smaller, is blended toward the colour of turned earth.
void DigCrater(int x, int y, int rx, int ry, int sprite);
// The colour of turned earth (8-bit channels) and how much of the ground's own colour a crater's
// floor keeps (out of 256).
inline constexpr uint16_t kCraterRed = 64, kCraterGreen = 48, kCraterBlue = 32;
inline constexpr uint16_t kCraterGroundWeight = 192;
// The unit falls and leaves the field.
void ChrKnockOut(CChr& unit);
// Losses, boss, score and experience of a kill.
void CreditKill(CChr* killer, CChr& victim);
// Player-side units that have fallen but not yet left the field get 1 HP back.
void ReviveDownedUnits();
// A stain of the fallen monster painted into the terrain colours.
void PaintKillStain(const CChr& monster, const CChr* killer);
// Numbers the statistics slots of the squad's members (heroes keep theirs) from *counter; the
// member that would get 22 and every later one get kNoStatsSlot.
void AssignStatSlots(int* counter, int squad);

// The experience of a kill (before the level cap), from the killer's and victim's force.
int KillExperience(int killerForce, int victimForce, int killerLevel, bool doubleExp);

// The unit's name as it goes into a log line: the log's colour marks ('$') are taken out, so a
// name from a platoon file cannot recolour the line or swallow its text.
void ChrPlainName(const CChr& unit, char* out, size_t cap);

