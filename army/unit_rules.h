// Unit rules: creating units, growth, derived stats, force, battle reset and release.
#pragma once

#include <cstddef>
#include <cstdint>

#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "engine/app/random.h"

// Either leader mark: the boss of a stage's last area, or any other squad leader.
constexpr uint32_t kChrLeaderMask = kChrBossMark | kChrLeaderMark;

// The unit in a slot that is in use, or nullptr (GetChr gives the slot whatever it holds).
CChr* LiveUnitAt(int slot);
int NodeSlotOf(const CChr& c);

// A job unit: a hero or a soldier (character types below 10), as opposed to a monster.
inline bool IsSoldier(const CChr& c) {
    return c.type < 10;
}

// A percentage draw of the rules: 0..99 from randState.
inline int Percent() {
    return static_cast<int>(RandBelow(100));
}

int CreateChr(bool enemy, int type, int slot, int level, bool volunteer, int itemKind, uint32_t id);
void ChrLevelUp(CChr& c, int levels);
int ChrRecalcStats(CChr& c, bool updateTotals);
void ChrApplyItemStats(CChr& c, int itemSlot);
int ChrComputeForce(const CChr& c, int mode);
int ChrSkillValue(const CChr& c, int slot);
bool ChrIsActive(const CChr* c);
bool ChrIsHero(const CChr& c);
bool ChrIsReserve(const CChr& c);
void ChrResetForBattle(CChr& c);
void ReleaseChr(CChr* c);
void ReleaseAllEnemies();
int GetLevelCap();
const char* ChrTypeName(const CChr& c);
void ChrFitName(const CChr& c, char* dst, size_t cap, int width, int font);
void FitUnitName(char* dst, size_t cap, const CChr* c, int font);

// One growth step of a soldier or hero, a pure function of the unit's id and level: the gains and
// the generator state the step leaves behind.
struct GrowthStep {
    int hp = 0;
    int sp = 0;
    int atk = 0;
    int def = 0;
    int tec = 0;
    bool wp = false; // WP rises by one (up to the type's ceiling)
    RandState after{};
};
GrowthStep ComputeGrowthStep(uint32_t id, int level, int type, bool hero);

// Skill force: value times the skill's factor, multiplied in single precision and truncated.
int SkillForce(int skill, int level);
