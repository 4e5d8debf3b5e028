/*
 * Keeps the item slots in gameState.itemTable: it creates items from item-kind rows, equips and
 * unequips them, names them, weighs their force and draws random kinds and abilities. Slot 0 is
 * the none slot. ItemAt sends any out-of-range index there, and ItemInUse rejects it. An item
 * copies its kind row's name, stats and fixed ability when it is created, and PickRandomAbility
 * later chooses any random ability. Random kinds come from randState2 on the score-attack stage
 * and from randState on every other stage.
 */
#include "army/items.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "army/field_hooks.h"
#include "engine/app/options.h"
#include "engine/data/sjis.h"
#include "engine/data/text_format.h"
#include "army/formation.h"

namespace {

bool JapaneseNames() {
    return IsJapanese();
}

// Starts from RandRange(100, 0x7FFFFFFF) and steps up by one until no in-use slot holds that
// serial. Past 65534 the search wraps to 100, so a clashing start above that range continues from
// 100.
int32_t NewSerial() {
    int32_t serial = RandRange(100, 0x7FFFFFFF);
    for (;;) {
        bool taken = false;
        for (int i = 1; i < kItemSlots; ++i) {
            const CItem& it = gameState.itemTable[i];
            if ((it.flags & kItemInUse) && it.serial == serial) {
                taken = true;
                break;
            }
        }
        if (!taken) return serial;
        ++serial;
        if (serial > 65534) serial = 100;
    }
}

// Kind-row abilities of 54 and up mean "draw at random later", so the item stores 0 for them. The
// name is the language text when the game runs in Japanese.
void SetKindFields(CItem& it, int kind) {
    const ItemKindRow& row = GetItemKind(kind);
    it.kind = static_cast<uint16_t>(kind);
    CopyTextSjis(it.name, sizeof(it.name), GetItemKindName(kind, JapaneseNames()));
    it.atk = row.atk;
    it.hit = row.hit;
    it.def = row.def;
    it.eva = row.eva;
    it.fourth = row.fourth;
    it.ability = row.ability >= 54 ? 0 : row.ability;
}

} // namespace

// Out-of-range slots read and write slot 0 rather than leaving the table.
CItem& ItemAt(int slot) {
    return gameState.itemTable[slot >= 0 && slot < kItemSlots ? slot : 0];
}

bool ItemInUse(int slot) {
    return slot >= 1 && slot < kItemSlots && (gameState.itemTable[slot].flags & kItemInUse);
}

// Only kinds 1..187 are accepted. It takes the first free slot from 1 and zeroes it, so owner,
// exp, upgrade and ability level start at 0. It returns 0 when the kind is invalid or every slot
// is taken.
int CreateItem(int kind) {
    if (kind < 1 || kind > 187) return 0;
    for (int i = 1; i < kItemSlots; ++i) {
        CItem& it = gameState.itemTable[i];
        if (it.flags & kItemInUse) continue;
        std::memset(&it, 0, sizeof(it));
        it.flags = kItemInUse;
        it.serial = NewSerial();
        SetKindFields(it, kind);
        return i;
    }
    return 0;
}

// The item's owner is cleared only while it still names this unit; the unit's slot is cleared
// either way.
void UnequipWeapon(CChr& unit) {
    if (ItemInUse(unit.weapon) && gameState.itemTable[unit.weapon].owner == unit.index)
        gameState.itemTable[unit.weapon].owner = 0;
    unit.weapon = 0;
}

void UnequipMagicWeapon(CChr& unit) {
    if (ItemInUse(unit.magicWeapon) && gameState.itemTable[unit.magicWeapon].owner == unit.index)
        gameState.itemTable[unit.magicWeapon].owner = 0;
    unit.magicWeapon = 0;
}

// The other slot's item is the weapon when the item is magic, and the magic weapon otherwise. Its
// weight is not counted when it is the item itself. Example: wp 5 with a weight-3 other item
// leaves 2 free, so a weight-3 item fails. *freeWeight is written even on failure.
bool CanEquipItem(const CChr& unit, int item, int* freeWeight) {
    const int other = IsMagicWeapon(item) ? unit.weapon : unit.magicWeapon;
    const int otherWeight = other != item && ItemInUse(other) ? GetItemKind(ItemAt(other).kind).weight : 0;
    const int free = unit.wp - otherWeight;
    if (freeWeight) *freeWeight = free;
    return free >= GetItemKind(ItemAt(item).kind).weight;
}

// The result can go negative when the equipped items outweigh wp.
int GetSoldierFreeWeight(const CChr& unit) {
    int free = unit.wp;
    if (ItemInUse(unit.weapon)) free -= GetItemKind(ItemAt(unit.weapon).kind).weight;
    if (ItemInUse(unit.magicWeapon)) free -= GetItemKind(ItemAt(unit.magicWeapon).kind).weight;
    return free;
}

// Class 6 is kClassMagic.
bool IsMagicWeapon(int item) {
    return GetItemKind(ItemAt(item).kind).itemClass == 6;
}
bool IsNotMagicWeapon(int item) {
    return !IsMagicWeapon(item);
}

// Only the weapon slot is checked, not the magic weapon.
bool ChrHasOrbBreak(const CChr& unit) {
    return ItemAt(unit.weapon).ability == kAbilityOrbBreak;
}

// False unless squad is a live node at squad level. It then checks both slots of each active child
// unit.
bool SquadHasMagicMap(int squad) {
    const CPlaNode* n = LiveNodeAt(squad);
    if (!n || NodeLevel(*n) != kSquadLevel) return false;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        const CChr* c = LiveUnitAt(n->children[i]);
        if (!ChrIsActive(c)) continue;
        if (ItemAt(c->weapon).ability == kAbilityMagicMap ||
            ItemAt(c->magicWeapon).ability == kAbilityMagicMap)
            return true;
    }
    return false;
}

const char* GetItemKindBuiltinName(int kind) {
    return kind >= 0 && kind <= 187 ? GetItemKind(kind).name : "--";
}

const char* GetItemKindName(int kind, bool fromLanguage) {
    // Language texts start at 254, so kind 1 reads text 255.
    if (fromLanguage && kind >= 0 && kind <= 187) return RulesLangText(254 + kind);
    return GetItemKindBuiltinName(kind);
}

// The name is copied into a buffer one byte longer than the field, so it is NUL-terminated even
// when it fills the field. After fitting, the upgrade is appended as "$0+n$-" within the capacity
// that is left.
void FormatItemName(char* dst, size_t cap, int item, int width) {
    if (!dst || cap == 0) return;
    const CItem& it = ItemAt(item);
    char name[sizeof(it.name) + 1];
    std::memcpy(name, it.name, sizeof(it.name));
    name[sizeof(it.name)] = '\0';
    fieldHooks.fitText(dst, cap, name, width, 0);
    if (it.upgrade != 0) {
        const size_t used = std::strlen(dst);
        std::snprintf(dst + used, cap - used, "$0+%d$-", it.upgrade);
    }
}

void FormatItemNameBySlot(char* dst, size_t cap, int slot, int width) {
    if (!dst || cap == 0) return;
    if (slot == 0 || !ItemInUse(slot)) {
        CopyTextSjis(dst, cap, "--");
        return;
    }
    FormatItemName(dst, cap, slot, width);
}

const char* GetItemAbilityName(int item) {
    const int ability = ItemAt(item).ability;
    return ability >= 1 && ability <= 52 ? GetAbility(ability).name : "???";
}

void FormatItemAbilityBySlot(char* dst, size_t cap, int slot) {
    if (!dst || cap == 0) return;
    const CItem& it = ItemAt(slot);
    if (slot == 0 || it.ability < 1 || it.ability > 52) {
        CopyTextSjis(dst, cap, "???");
    } else if (it.abilityLevel == 0) {
        CopyTextSjis(dst, cap, GetAbility(it.ability).name);
    } else {
        std::snprintf(dst, cap, "%s+%d", GetAbility(it.ability).name, it.abilityLevel);
    }
}

// Experience runs to 10000. Example: exp 1234 gives p 12.34, so percent is 12 and tenths is 3.
void GetItemExpPercent(int item, int* percent, int* tenths) {
    // The percentage as a real; its tenths digit is read from ten times it, which gives the digit of
    // the exact value for every experience of 0..10000.
    const int e = item >= 1 && item < kItemSlots ? gameState.itemTable[item].exp : 0;
    const double p = e * 100 / 10000.0;
    if (percent) *percent = static_cast<int>(p);
    if (tenths) *tenths = static_cast<int>(p * 10.0) % 10;
}

// Force is 2 x (hit + eva); withBase adds 2 x (atk + def + fourth). Example: hit 14 and eva 2 give
// 32, plus atk 13, def 2 and fourth 1 gives 64. An undrawn random ability code (54 and up) is
// reset to 0 in the item itself and adds nothing.
int GetItemForce(int slot, bool withBase, bool withoutStatAbilities) {
    if (slot <= 0 || slot >= kItemSlots) return 0;
    CItem& it = gameState.itemTable[slot];
    int f = 2 * (it.hit + it.eva);
    if (withBase) f += 2 * (it.atk + it.def + it.fourth);
    if (it.ability >= 54) {
        it.ability = 0;
        return f;
    }
    if (it.ability >= 1) {
        const bool statCounted =
            it.ability == kAbilityAtkUp || it.ability == kAbilityDefUp || it.ability == kAbilityBarrierAttack;
        if (!(withoutStatAbilities && statCounted)) {
            const AbilityRow& row = GetAbility(it.ability);
            f += row.bonus + row.bonusPerLevel * it.abilityLevel;
        }
    }
    return f;
}

// Each force is scaled by (upgrade + 1) and by randomWeight / 2 + 1, where a negative weight
// counts as 16. For b only, a weight below -1 first becomes 0, so a unique b gets factor 1 while a
// unique a gets 9. A Velis ability on b uses ((w + 2) / 2 + 1) x 12 instead.
int CompareItemPower(int a, int b) {
    const int64_t fa0 = GetItemForce(a, true, false);
    const int64_t fb0 = GetItemForce(b, true, false);
    const CItem& ia = ItemAt(a);
    const CItem& ib = ItemAt(b);
    auto weightOf = [](int w) { return w < 0 ? 16 : w; };
    int wb = GetItemKind(ib.kind).randomWeight;
    if (wb < -1) wb = 0;
    int64_t fb = fb0 * (ib.upgrade + 1);
    if (ib.ability == kAbilityVelis)
        fb *= static_cast<int64_t>((weightOf(wb) + 2) / 2 + 1) * 12;
    else
        fb *= weightOf(wb) / 2 + 1;
    const int64_t fa = fa0 * (ia.upgrade + 1) * (weightOf(GetItemKind(ia.kind).randomWeight) / 2 + 1);
    if (fa == 0) return 0;
    int m = 0;
    if (ib.kind != 0) GetItemExpPercent(b, &m, nullptr);
    // Worked in reals in this order: where the exact value is a whole number the real one may fall
    // just short of it and truncate one lower, and the enhancement's figures are those.
    double worth = static_cast<double>(fb) * 100.0 / static_cast<double>(fa) / 100.0 * (m * 10 + 10000) * 0.5;
    if (ib.flags & kItemTenthWorth) worth /= 10.0;
    return static_cast<int>(
        std::clamp(worth, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// The grade window is maximumGrade-2 .. maximumGrade, floored at 0. Example: maximumGrade 3 allows
// grades 1 to 3. From area 2 on, raiseMinimum lifts a floor of 0 to 1. It returns 0 after 3000
// rejected draws.
int PickRandomItemKind(int maximumGrade, bool raiseMinimum) {
    int minimum = std::max(0, maximumGrade - 2);
    if (raiseMinimum && minimum == 0 && gameState.areaNumber >= 2) minimum = 1;
    RandState& rng = gameState.currentStage == kScoreAttackStage ? randState2 : randState;
    for (int i = 0; i < 3000; ++i) {
        const int kind = 1 + static_cast<int>(RandNext(rng) % 187);
        const ItemKindRow& row = GetItemKind(kind);
        if (row.randomWeight < 0 || row.grade < minimum || row.grade > maximumGrade) continue;
        // Chance 1 / weight: one more draw from the same generator must land on 0.
        if (row.randomWeight <= 1 || RandNext(rng) % static_cast<uint32_t>(row.randomWeight) == 0)
            return kind;
    }
    return 0;
}

// A fixed ability (1..52) is returned as is. Codes 54 and up give a rarity limit of code - 53,
// capped at 8; codes 0 and 53 give limit 1. Candidates must match the class bit 1 << (class - 1),
// have rarity 0 or more, and have a minRarityLimit from 0 up to the limit.
int PickRandomAbility(int item) {
    const CItem& it = ItemAt(item);
    const ItemKindRow& kind = GetItemKind(it.kind);
    if (kind.ability >= 1 && kind.ability <= 52) return kind.ability;
    const int limit = kind.ability >= 54 ? std::min(kind.ability - 53, 8) : 1;
    const int cls = kind.itemClass;
    const uint32_t classBit = cls >= 1 && cls <= 8 ? 1u << (cls - 1) : 0u;
    int candidates[52];
    int n = 0;
    for (int a = 1; a <= 52; ++a) {
        const AbilityRow& row = GetAbility(a);
        if ((row.classMask & classBit) && row.rarity >= 0 && row.minRarityLimit >= 0 &&
            row.minRarityLimit <= limit)
            candidates[n++] = a;
    }
    if (n == 0) return kAbilityPoison;
    for (int i = 0; i < 500; ++i) {
        const int pick = candidates[RandBelow(static_cast<uint32_t>(n))];
        const int rarity = GetAbility(pick).rarity;
        if (rarity == 0) return pick;
        // The chance is 2 in 5 x rarity; rarity 2 gives RandBelow(10) < 2, one draw in five. No
        // candidates, or 500 failed tries, yields kAbilityPoison.
        if (RandBelow(static_cast<uint32_t>(5 * rarity)) < 2) return pick;
    }
    return kAbilityPoison;
}

// The first matching row wins, so table order matters. Grade-255 kinds meet every minGrade. The
// current level must not exceed the kind's maxAbilityLevel.
int LookupAbilityUpgrade(int item) {
    const CItem& it = ItemAt(item);
    const ItemKindRow& kind = GetItemKind(it.kind);
    for (const AbilityUpgrade& row : kAbilityUpgrades) {
        if (row.ability == it.ability && row.minGrade <= kind.grade &&
            kind.maxAbilityLevel >= it.abilityLevel)
            return row.upgraded;
    }
    return 0;
}

// Classes above 6, such as kClassNone, are left unchanged. Owner and serial are kept; exp, upgrade
// and ability level are reset.
void RevertItemToBasicKind(int item) {
    if (!ItemInUse(item)) return;
    CItem& it = gameState.itemTable[item];
    const int cls = GetItemKind(it.kind).itemClass;
    if (cls > 6) return;
    SetKindFields(it, kBasicKindByClass[cls]);
    it.exp = 0;
    it.upgrade = 0;
    it.abilityLevel = 0;
}

// The announced path runs only outside versus and for stages 0..63. It sets stage flag 0x4 for the
// goal kind and 0x8 for the bonus kind, the bonus counting only when that kind's randomWeight is
// -1 or -2. It then marks the item as meeting the goal. The width 1 << 30 is passed to the name
// fitting.
int GiveItem(int kind, bool announce) {
    const int item = CreateItem(kind);
    if (item == 0) return 0;
    CItem& it = gameState.itemTable[item];
    char name[64];
    FormatItemName(name, sizeof(name), item, 1 << 30);
    char text[512];
    if (announce) {
        bool goal = false;
        const bool versus = fieldHooks.isVersus();
        const int stage = gameState.currentStage;
        if (!versus && stage >= 0 && stage < 64) {
            const StageRow& row = GetStage(stage);
            if (kind == row.goalItemKind) {
                gameState.stageProgress[stage].flags |= 0x4;
                goal = true;
            }
            const int weight = GetItemKind(kind).randomWeight;
            if (kind == row.bonusItemKind && (weight == -1 || weight == -2)) {
                gameState.stageProgress[stage].flags |= 0x8;
                goal = true;
            }
        }
        it.flags |= kItemNewThisStage;
        FormatText(text, sizeof(text), RulesLangText(152), {name});
        const int grade = GetItemKind(kind).grade;
        if (grade >= 1) {
            size_t used = std::strlen(text);
            // Grades 1..4 use colour $0 and higher grades use $1. The star count is capped at 6,
            // so grade 255 shows six stars.
            std::snprintf(text + used, sizeof(text) - used, "%s", grade <= 4 ? " $0" : " $1");
            const char* star = RulesLangText(157);
            for (int i = 0; i < std::min(grade, 6); ++i) {
                used = std::strlen(text);
                std::snprintf(text + used, sizeof(text) - used, "%s", star);
            }
            used = std::strlen(text);
            std::snprintf(text + used, sizeof(text) - used, "$-");
        }
        fieldHooks.banner(text, 19);
        if (goal) it.flags |= kItemMeetsGoal;
    } else {
        FormatText(text, sizeof(text), RulesLangText(151), {name});
        fieldHooks.logLine(text);
        it.flags |= kItemFoundQuietly;
    }
    return item;
}

// The weapon is rolled first, then the magic weapon, each slot with its own roll. Example:
// baseChance 20 at ability level 2 succeeds when Percent() is below 40. It returns 1 on the first
// success.
int RollEquippedAbility(const CChr& unit, int ability, int baseChance) {
    for (int slot : {static_cast<int>(unit.weapon), static_cast<int>(unit.magicWeapon)}) {
        const CItem& it = ItemAt(slot);
        if (slot == 0 || it.ability != ability) continue;
        if (Percent() < baseChance + 10 * it.abilityLevel) return 1;
    }
    return 0;
}
