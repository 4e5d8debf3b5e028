// Unit rules: creating units, growth, battle reset and release. Derived stats and force are in
// army/unit_stats.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/skills.h"
#include "army/unit_stats.h"
#include "engine/app/random.h"

int CreateChr(bool enemy, int type, int slot, int level, bool volunteer, int itemKind, uint32_t id);
void ChrLevelUp(CChr& c, int levels);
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
