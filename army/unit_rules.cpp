/*
 * Creates, levels, resets and releases units in the slots of gameState.chrTable, where a slot with
 * index 0 is free. CreateChr wipes a slot, fills it from its type row with random bonuses, then
 * adds skills and items and levels the unit through ChrLevelUp. Those bonuses are drawn from
 * randState, or, for ids of 99 and below, from a generator seeded by the id. ChrLevelUp steps
 * types below 10 one level at a time with ComputeGrowthStep, whose result depends only on the id,
 * level, type and hero flag and which hands its final state back to randState. ReleaseChr detaches
 * items from a unit and clears its slot, and gameState.unitCount is kept one past the highest slot
 * that was used.
 */
#include "army/unit_rules.h"

#include <algorithm>
#include <cstring>

#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/items.h"
#include "army/skills.h"
#include "army/equipment.h"

namespace {

// Fixed mixing constants of the growth seed chain; the same for every step, so a unit grows the same
// way at a given level whatever happened before.
constexpr uint32_t kGrowthMix[3] = {0x9E3779B9u, 0x85EBCA6Bu, 0xC2B2AE35u};

// Scans slots 1 to unitCount - 1, held to the table size. Free slots are skipped, and slot 0 is
// never looked at.
bool IdTakenByPlayer(uint32_t id) {
    const int top = std::min(gameState.unitCount, kChrSlots);
    for (int i = 1; i < top; ++i) {
        const CChr& u = gameState.chrTable[i];
        if (u.index != 0 && u.id == id) return true;
    }
    return false;
}

// After a raise past 0xFFFFFFFD the search goes on from 100, so raised ids stay at 100 or above.
uint32_t UniquePlayerId(uint32_t id) {
    // Raise until unique; every raise scans again from the start. A full wrap restarts at 100.
    for (;;) {
        if (!IdTakenByPlayer(id)) return id;
        ++id;
        if (id >= 0xFFFFFFFEu) id = 100;
    }
}

// Returns 0 when the side's range is full; callers treat slot 0 as no slot.
int FindFreeSlot(bool enemy) {
    const int first = enemy ? kFirstEnemyUnit : kFirstPlayerUnit;
    const int last = enemy ? kLastEnemyUnit : kLastPlayerUnit;
    for (int i = first; i <= last; ++i)
        if (gameState.chrTable[i].index == 0) return i;
    return 0;
}

void CopyName(char* dst, size_t cap, const char* src) {
    fieldHooks.fitText(dst, cap, src, 1 << 30, 0);
}

} // namespace

// Only the low four bits of sealCount count, so the cap runs from 16 to 76. Example: sealCount
// 0x13 gives 16 + 12 = 28.
int GetLevelCap() {
    return 16 + 4 * (gameState.sealCount & 0x0F);
}

// Heroes are defined by slot, not by type.
bool ChrIsHero(const CChr& c) {
    return c.index == 1 || c.index == 2;
}

bool ChrIsReserve(const CChr& c) {
    return !(c.flags & kChrEnemy) && c.node == 0 && !ChrIsHero(c) && !(c.flags & kChrVolunteer);
}

const char* ChrTypeName(const CChr& c) {
    return c.type < 10 ? GetChrType(c.type).name : "Monster";
}

// The stored name may fill the whole array with no terminator, so it is copied into a buffer one
// byte longer and terminated there.
void ChrFitName(const CChr& c, char* dst, size_t cap, int width, int font) {
    char name[sizeof(c.name) + 1];
    std::memcpy(name, c.name, sizeof(c.name));
    name[sizeof(c.name)] = '\0';
    fieldHooks.fitText(dst, cap, name, width, font);
}

void FitUnitName(char* dst, size_t cap, const CChr* c, int font) {
    if (!dst || cap == 0) return;
    if (!c || c->index == 0) {
        dst[0] = '\0';
        return;
    }
    ChrFitName(*c, dst, cap, 260, font);
}

// Returns the slot used, or 0 for a type outside 1..86, a full side or a bad slot. A slot that is
// given explicitly is wiped as it is, without ReleaseChr.
int CreateChr(bool enemy, int type, int slot, int level, bool volunteer, int itemKind, uint32_t id) {
    if (type < 1 || type > 86) return 0;
    if (slot == 0) {
        slot = FindFreeSlot(enemy);
        if (slot == 0) return 0;
    } else if (slot < 1 || slot >= kChrSlots) {
        return 0;
    }
    CChr& c = gameState.chrTable[slot];
    std::memset(&c, 0, sizeof(c));
    const ChrTypeRow& row = GetChrType(type);
    // Types 1 and 2 get no copied name, so their name stays zeroed.
    if (type < 3)
        c.flags |= kChrHeroType;
    else
        CopyName(c.name, sizeof(c.name), row.name);

    // An id of 0 means a new one is drawn. Only player ids are made unique.
    if (id == 0) {
        id = static_cast<uint32_t>(RandRange(100, 0x7FFFFFFF));
        if (!enemy) id = UniquePlayerId(id);
    }
    c.id = id;

    // The first units of a campaign draw from a generator seeded by their id, so every campaign opens
    // the same; the generator's state then carries on in randState.
    RandState rng = id <= 99 ? RandState{123456789u, 362436069u, 521288629u, id} : randState;

    c.index = static_cast<uint16_t>(slot);
    c.type = static_cast<uint8_t>(type);
    c.level = 1;
    if (enemy) c.flags |= kChrEnemy;
    if (volunteer) c.flags |= kChrVolunteer;
    if (type == 2 || type == 4) c.flags |= kChrFemaleNames;
    if (type < 6 || type > 56) c.flags |= kChrAngleFrames;

    c.hp = c.maxHp = row.hp;
    c.sp = c.maxSp = row.sp;

    // The draws happen in a fixed order; reordering them would change every unit made from the
    // seeded generator.
    const uint32_t d1 = RandNext(rng), d2 = RandNext(rng);
    int wp = row.wp + (d2 % 100 < 2) + (d1 % 100 < 10);
    if (type == 4) wp += (RandNext(rng) % 100 < 20);
    c.wp = static_cast<int16_t>(wp);
    const uint32_t a = RandNext(rng), b = RandNext(rng);
    c.atk = static_cast<int16_t>(row.atk + static_cast<int>(a % 3) + (b % 100 < 10));
    const uint32_t cd = RandNext(rng), dd = RandNext(rng);
    c.def = static_cast<int16_t>(row.def + (cd % 100 < 30) + (dd % 100 < 10));
    const uint32_t e = RandNext(rng), f = RandNext(rng), g = RandNext(rng);
    c.tec = static_cast<int16_t>(row.tec + static_cast<int>(e % 3) + (f % 100 < 15) + (g % 100 < 10));
    c.fourth = row.fourth;
    c.barrier = row.barrier;
    c.forceBonus = row.barrier;
    c.topSpeed = row.speed;
    // Half of the speed, rounded up and at least 1: speed 5 gives 3, and speed 0 gives 1.
    c.halfSpeed = static_cast<uint8_t>(std::max(1, row.speed - row.speed / 2));
    c.accel = static_cast<float>(row.speed) * 0.25f;
    c.reach = row.reach;
    const uint32_t h = RandNext(rng);
    c.spiritBits = static_cast<uint8_t>((c.spiritBits & ~0x3) | (h % 4));
    // Writing the generator back makes the next unit carry on from it. For ids of 99 and below
    // this replaces randState with the seeded chain.
    randState = rng;

    if (type >= 3 && type <= 5) {
        const uint32_t draw = RandNext(randState);
        // Types 3 to 5 get a random first skill always when level is 2 or more, and otherwise when
        // the draw falls under 35.
        if (level >= 2 || draw % 100 < 35) c.skillId[0] = static_cast<uint8_t>(PickRandomSkill(c, 0, true));
    }

    int open = 0;
    for (int i = 0; i < 4; ++i) {
        // The open slots are the leading slots that have a skill; counting stops at the first slot
        // empty in both the row and the unit.
        if (row.skills[i] == 0 && c.skillId[i] == 0) break;
        ++open;
        int initial = 0;
        if (c.skillId[i] != 0) {
            c.skillLevel[i] = 0;
        } else {
            c.skillId[i] = row.skills[i];
            c.skillLevel[i] = row.skillLevels[i];
            initial = row.skillLevels[i];
        }
        int cap = 0;
        if (c.skillId[i] != 0) {
            const int max = GetSkill(c.skillId[i]).maxLevel;
            // A hero's cap is the skill's maxLevel. Other units draw a cap between half that and
            // maxLevel but get at least 4, and the cap is never below the starting level.
            cap = ChrIsHero(c) ? max : std::max(4, RandRange(max / 2, max));
        }
        c.skillCap[i] = static_cast<uint8_t>(std::clamp(std::max(cap, initial), 0, 255));
    }
    SetChrOpenSlots(c, open);

    if (itemKind != 0) {
        const int item = CreateItem(itemKind);
        if (item != 0) EquipItem(c, item);
    } else if (volunteer) {
        if (fieldHooks.makeDefaultName) fieldHooks.makeDefaultName(slot);
        // The + 300 keeps the index non-negative for types 1 and 2: type 1 gives 298 % 3 = 1, and
        // type 3 gives 0.
        const int kind = kVolunteerWeapons[(type - 3 + 3 * 100) % 3][0];
        const int item = CreateItem(kind);
        if (item != 0) EquipItem(c, item);
    }

    if (row.flags & 0x80) c.flags |= kChrFlying;
    if ((row.flags & 0x2) || row.sizeClass > 1) c.flags |= kChrLarge;

    // Levelling comes after the items, and ChrLevelUp ends by recomputing the stats.
    if (level >= 2) ChrLevelUp(c, level - 1);

    c.cachedForce = static_cast<uint16_t>(ChrComputeForce(c, 1));
    // unitCount only grows here, so it stays one past the highest slot that was created.
    gameState.unitCount = std::max(gameState.unitCount, slot + 1);
    return slot;
}

// Gives the same step for the same inputs. Example: id 100 at level 3 seeds 9 + 100 = 109, and a
// seed of 0 becomes 1.
GrowthStep ComputeGrowthStep(uint32_t id, int level, int type, bool hero) {
    uint32_t s = static_cast<uint32_t>(level) * static_cast<uint32_t>(level) + id;
    if (s == 0) s = 1;
    uint32_t w[3];
    uint32_t prev = s;
    for (int i = 0; i < 3; ++i) {
        prev = prev ^ (prev >> 19) ^ kGrowthMix[i];
        w[i] = prev;
    }
    RandState rng{w[0], w[1], w[2], s};
    GrowthStep step;

    int hp = 1;
    // The hp gain is 1 to 4: a 40% chance of +1 for types 1, 3 and 6 and above, then a 34% chance
    // and a 6% chance of +1 each.
    if ((type == 1 || type == 3 || type >= 6) && w[0] % 100 < 40) hp = 2;
    hp += (w[1] % 100 < 34);
    hp += (w[2] % 100 < 6);
    step.hp = hp;

    const uint32_t o = RandNext(rng) % 100, r = RandNext(rng) % 100;
    // The same draw o decides both the 70% chance and the type bonus: o = 63 passes the first and
    // gives 3 < 4, which adds one for type 3.
    step.sp = (o < 70) + (r < 10) + ((type == 3 && o % 10 < 4) || (type == 5 && o % 10 < 2));

    const uint32_t wa = RandNext(rng) % 100, va = RandNext(rng) % 100;
    if (wa < ((type == 1 || type == 3) ? 80u : 70u)) step.atk = 1 + (va < 10);

    const uint32_t defLimit = type == 3 ? 40u : type == 5 ? 31u : 30u;
    // The second draw happens only on a hit, so a hit shifts every later draw in this step.
    if (RandNext(rng) % 100 < defLimit) step.def = 1 + (RandNext(rng) % 100 < 4);

    const uint32_t tecLimit = (type == 2 || type == 4) ? 80u : 70u;
    if (RandNext(rng) % 100 < tecLimit) step.tec = 1 + (RandNext(rng) % 100 < 5);

    // These four draws become randState after the level, so the global generator depends on the
    // last step taken.
    RandState after;
    after.x = RandNext(rng);
    after.y = RandNext(rng);
    after.z = RandNext(rng);
    after.w = RandNext(rng);
    step.after = after;

    // The chance of +1 wp is 32% for keen units and 22% for the rest.
    const bool keen = hero || type == 4 || (type == 5 && after.z % 100 < 30);
    step.wp = after.w % 100 < (keen ? 32u : 22u);
    return step;
}

// Types 10 and above jump straight to the new level, held to 1..255; levels may be negative there.
// Each stat becomes base + level * base / 10, so base 50 at level 4 gives 70, and hp and sp are
// refilled. Lower types gain one step per level until the cap or 255.
void ChrLevelUp(CChr& c, int levels) {
    const ChrTypeRow& row = GetChrType(c.type);
    if (c.type >= 10) {
        const int lv = std::clamp(static_cast<int>(c.level) + levels, 1, 255);
        c.level = static_cast<uint8_t>(lv);
        auto grow = [lv](int base) { return ClampI16(base + lv * base / 10, 1, 32767); };
        c.maxHp = c.hp = grow(row.hp);
        c.maxSp = c.sp = grow(row.sp);
        c.atk = grow(row.atk);
        c.def = grow(row.def);
        c.tec = grow(row.tec);
        c.fourth = grow(row.fourth);
    } else if (levels > 0) {
        const int cap = GetLevelCap();
        while (c.level < cap && c.level < 255 && levels > 0) {
            // The step is keyed on the level before it is raised.
            const GrowthStep step = ComputeGrowthStep(c.id, c.level, c.type, ChrIsHero(c));
            c.maxHp = ClampI16(c.maxHp + step.hp, 1, 32767);
            c.hp = c.maxHp;
            c.maxSp = ClampI16(c.maxSp + step.sp, 0, 32767);
            c.sp = c.maxSp;
            c.atk = SatAdd16(c.atk, step.atk);
            c.def = SatAdd16(c.def, step.def);
            c.tec = SatAdd16(c.tec, step.tec);
            randState = step.after;
            if (step.wp) {
                const int ceiling = (c.type == 1 || c.type == 5) ? 17 : c.type == 3 ? 16 : 20;
                // A wp below -1 jumps straight to 0, and otherwise it stops at the type's ceiling.
                if (c.wp < -1)
                    c.wp = 0;
                else if (c.wp < ceiling)
                    ++c.wp;
            }
            ++c.level;
            --levels;
        }
    }
    // Runs even when no level was gained.
    ChrRecalcStats(c, false);
}

// Refills hp and sp and clears the battle-only flags, timers and targets.
void ChrResetForBattle(CChr& c) {
    c.hp = c.maxHp;
    c.sp = c.maxSp;
    c.flags &= ~(0x600u | 0x20000u | kChrDeployed | 0x1000000u | 0x2000000u);
    c.spiritBits &= 0x0F; // straight-move counter
    c.targetX = 0;
    c.status = 0;
    c.statusTimer = 0;
    c.angle = 0.0f;
    c.octant = 4;
    c.animCounter = 0;
    c.hitTimer = 0;
    c.actionDelay = 0;
    c.attackRecovery = 0;
    c.rangedCooldown = 0;
    c.lastDamage = 0;
    c.attackTarget = 0;
    c.routeSteps[0] = c.routeSteps[1] = 0;
    c.routeLeft = 0;
    c.blast = 0;
    c.blastArmer = 0;
    c.dotTicks = c.dotCountdown = c.dotDamage = 0;
    // Only the skills in open slots are switched off.
    const int open = ChrOpenSlots(c);
    for (int i = 0; i < open; ++i)
        c.skillActive[i] = 0;
}

// The unit leaves its node first. Then each item whose bit 1 is set and whose owner is this slot
// loses its owner, before the slot is zeroed and becomes free.
void ReleaseChr(CChr* c) {
    if (!c || c->index == 0) return;
    const int slot = c->index;
    ChrLeaveNode(*c);
    // Whatever the unit's kind, no item may keep pointing at a released unit.
    for (int i = 1; i <= 1000; ++i) {
        CItem& it = gameState.itemTable[i];
        if ((it.flags & 1) && it.owner == slot) it.owner = 0;
    }
    c->weapon = c->magicWeapon = 0;
    // unitCount drops by one only when this was the last slot; empty slots below it are not
    // counted off.
    if (slot == gameState.unitCount - 1) --gameState.unitCount;
    std::memset(c, 0, sizeof(*c));
}

// Goes over every slot, because ReleaseChr may lower unitCount during the loop.
void ReleaseAllEnemies() {
    for (int i = 1; i < kChrSlots; ++i) {
        CChr& c = gameState.chrTable[i];
        if (c.index != 0 && (c.flags & kChrEnemy)) ReleaseChr(&c);
    }
}
