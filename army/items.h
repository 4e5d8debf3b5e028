// Items: weapons and magic weapons in itemTable, names, worth, random kinds and abilities. Equipping
// is army/equipment.h (it recomputes the unit).
// What the abilities do while a hit is resolved is combat's (army/field/ability_phases.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "engine/app/random.h"

// Equipping and deleting items recompute their owner (equipment.h); item callers find them here.
#include "army/equipment.h"

enum AbilityId : int {
    kAbilityPoison = 1,
    kAbilityFlame = 2,
    kAbilityFreeze = 3,
    kAbilityDeath = 4,
    kAbilityDarkness = 5,
    kAbilityLightning = 6,
    kAbilityConfuse = 7,
    kAbilityCritical = 8,
    kAbilityAtkUp = 9,
    kAbilityDefUp = 10,
    kAbilityHitUp = 11,
    kAbilityEvaUp = 12,
    kAbilityBarrierAttack = 13,
    kAbilityBlast = 14,
    kAbilitySlow = 15,
    kAbilityMotionFast = 16,
    kAbilityVampire = 17,
    kAbilityMagicBolt = 18,
    kAbilityMinimumDamage = 19,
    kAbilityDragonKill = 20,
    kAbilityHades = 21,
    kAbilityHellGrisk = 22,
    kAbilityOrbBreak = 23,
    kAbilityArrowShield = 24,
    kAbilityAuraShield = 25,
    kAbilityFairyShield = 26,
    kAbilitySleep = 27,
    kAbilityWingKill = 30,
    kAbilityMagicMap = 31,
    kAbilityPoisonMist = 32,
    kAbilityNightmare = 38,
    kAbilityCriticalLT = 39,
    kAbilityCriticalS = 40,
    kAbilityWingKillS = 41,
    kAbilityVampireS = 42,
    kAbilityAuraShieldS = 43,
    // An item of this ability gains no experience, cannot be locked from a list and always asks
    // before it is used up as enhancement material.
    kAbilityVelis = 44,
    kAbilityForceBreak = 45,
    kAbilityWraith = 46,
    kAbilityHellWraith = 47,
    kAbilityFairyShieldS = 48,
    kAbilityLifeDoll = 49,
    kAbilitySpWall = 50,
    kAbilitySpWallS = 51,
    kAbilityArrowShieldS = 52,
};

// The item in a slot; an index outside 0..1000 reads the null item in slot 0.
CItem& ItemAt(int slot);
bool ItemInUse(int slot);

int CreateItem(int kind);
void UnequipWeapon(CChr& unit);
void UnequipMagicWeapon(CChr& unit);
bool CanEquipItem(const CChr& unit, int item, int* freeWeight);
int GetSoldierFreeWeight(const CChr& unit);
bool IsMagicWeapon(int item);
bool IsNotMagicWeapon(int item);
bool ChrHasOrbBreak(const CChr& unit);
bool SquadHasMagicMap(int squad);

const char* GetItemKindName(int kind, bool fromLanguage);
const char* GetItemKindBuiltinName(int kind);
void FormatItemName(char* dst, size_t cap, int item, int width);
void FormatItemNameBySlot(char* dst, size_t cap, int slot, int width);
const char* GetItemAbilityName(int item);
void FormatItemAbilityBySlot(char* dst, size_t cap, int slot);
void GetItemExpPercent(int item, int* percent, int* tenths);

int GetItemForce(int slot, bool withBase, bool withoutStatAbilities);
int CompareItemPower(int a, int b);
int PickRandomItemKind(int maximumGrade, bool raiseMinimum);
int PickRandomAbility(int item);
int LookupAbilityUpgrade(int item);
void RevertItemToBasicKind(int item);
int GiveItem(int kind, bool announce);
int RollEquippedAbility(const CChr& unit, int ability, int baseChance);
