#include "army/new_game.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/session_state.h"
#include "army/unit_rules.h"
#include "army/equipment.h"
#include "army/army_totals.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/data/sjis.h"
#include "engine/data/text_lines.h"
#include "engine/platform/platform.h"

int (*resetFieldStateHook)() = nullptr;

namespace {

constexpr int kMaxVolunteers = 7;
constexpr int kExperienceBeforeNaming = 9999;

bool IsVolunteer(const CChr& c) {
    return c.index != 0 && !(c.flags & kChrEnemy) && (c.flags & kChrVolunteer);
}

std::vector<int> VolunteerSlots() {
    std::vector<int> slots;
    for (int i = kFirstPlayerUnit; i <= kLastPlayerUnit; ++i)
        if (IsVolunteer(gameState.chrTable[i])) slots.push_back(i);
    return slots;
}

// A hero with its first weapon, as the campaign opens.
int MakeHero(int type, int slot, int weaponKind, int ability) {
    if (CreateChr(false, type, slot, 1, false, 0, uint32_t(slot)) != slot) return -1;
    CChr& hero = gameState.chrTable[slot];
    const int item = CreateItem(weaponKind);
    if (item == 0) return -1;
    if (ability) GetItem(item).ability = uint8_t(ability);
    EquipItem(hero, item);
    hero.exp = kExperienceBeforeNaming;
    return 0;
}

// The three volunteers of the first turns, always the same: their stats come from generators
// seeded by their ids, their skills, spirits and extra points are fixed.
void MakeStartingVolunteers() {
    struct Extra {
        int maxHp, sp, atk, def, tec, wp;
    };
    constexpr Extra kExtras[3] = {{3, 2, 2, 0, 0, 4}, {0, 4, 0, 0, 1, 7}, {1, 2, 0, 1, 1, 4}};
    for (int j = 0; j < 3; ++j) {
        const StarterVolunteer& v = kStarterVolunteers[j];
        const int slot = CreateChr(false, v.job, 0, 2, true, v.weapon, uint32_t(v.id));
        if (slot == 0) return; // no free slot: the others would not find one either
        CChr& c = gameState.chrTable[slot];
        if (IsJapanese()) CopyTextSjis(c.name, sizeof c.name, RulesLangText(14 + j));
        c.spiritBits = uint8_t((c.spiritBits & ~3) | (v.spirit & 3));
        c.skillId[0] = uint8_t(v.skill);
        c.skillLevel[0] = 0;
        c.skillUse[0] = 0;
        c.skillActive[0] = 0;
        c.skillCap[0] = uint8_t(std::min<int>(GetSkill(v.skill).maxLevel, v.skillCap));
        if (ChrOpenSlots(c) < 1) SetChrOpenSlots(c, 1);
        const Extra& e = kExtras[j];
        c.maxSp = int16_t(c.maxSp + 1 + e.sp);
        c.sp = int16_t(c.sp + 1 + e.sp);
        if (e.maxHp) {
            c.maxHp = int16_t(c.maxHp + e.maxHp);
            c.hp = c.maxHp;
        }
        c.atk = int16_t(c.atk + e.atk);
        c.def = int16_t(c.def + e.def);
        c.tec = int16_t(c.tec + e.tec);
        c.wp = int16_t(e.wp);
        c.cachedForce = uint16_t(ChrComputeForce(c, 0));
    }
}

// Releases up to `count` volunteers, each picked uniformly among those left.
void ReleaseVolunteers(int count) {
    for (int released = 0; released < count; ++released) {
        const std::vector<int> slots = VolunteerSlots();
        if (slots.empty()) return;
        CChr& c = gameState.chrTable[slots[RandNext(randState) % slots.size()]];
        if (c.weapon) DeleteItem(c.weapon);
        ReleaseChr(&c);
    }
}

} // namespace

uint64_t DrawTransferId() {
    // The id names the player's uploaded save, so it comes from the system's random source rather
    // than the clock; bit 63 stays clear so the id's printable forms read back the same.
    for (int tries = 0; tries < 16; ++tries) {
        uint64_t v = 0;
        const ssize_t got = getrandom(&v, sizeof v, 0);
        if (got == ssize_t(sizeof v)) {
            v &= 0x7FFFFFFFFFFFFFFFull;
            if (v != 0) return v;
        } else if (got < 0 && errno != EINTR) {
            break;
        }
    }
    // No system source: the clock and the rules' generator, still never 0.
    const uint64_t v =
        ((uint64_t(RandNext(randState)) << 32) | (GetMilliseconds() + 1u)) & 0x7FFFFFFFFFFFFFFFull;
    return v ? v : 1;
}

int StartNewGame() {
    std::memset(&gameState, 0, sizeof gameState);
    RestoreGameTables();
    sessionFlags = 0;

    // The rules' generator still gives the id's draw, so every later draw is where it always was.
    RandNext(randState);
    SetTransferId(DrawTransferId());
    gameState.turnNumber = 1;
    gameState.arenaPlace[0] = gameState.arenaPlace[1] = kArenaLadderRows;

    SeedRand(randState, GetMilliseconds());
    gameState.playerId = uint16_t(RandRange(1, 65535));

    if (ResetFormation() == 0) return -1;
    // From here on every draw comes from the heroes' own generators: every campaign opens alike.
    if (MakeHero(1, 1, 1, 0) != 0) return -1;
    if (MakeHero(2, 2, 11, 8) != 0) return -1; // the Naginata comes with "Critical"
    if (ResetFormationRefs() == -1) return -1;

    const CPlaNode* platoon = LiveNodeAt(FindSquadParent(sideRoots[0]));
    if (!platoon) return -1;
    gameState.heroSquads[0] = platoon->children[0];
    gameState.heroSquads[1] = platoon->children[1];

    if (!resetFieldStateHook || resetFieldStateHook() == -1) return -1;
    RecountArmy();
    return 0;
}

int CountVolunteers() {
    return int(VolunteerSlots().size());
}

void RefreshVolunteers() {
    const uint32_t turn = gameState.turnNumber;
    int volunteers = CountVolunteers();
    if (turn <= 2 && volunteers == 0) {
        MakeStartingVolunteers();
        MarkUnsaved();
        return;
    }

    if (volunteers >= 6 || turn >= 6) {
        int release = 2;
        if (turn >= 5) {
            const uint32_t f = RandNext(randState);
            const uint32_t e = RandNext(randState);
            release = RandRange(f % 100 < 30 ? 1 : 2, 3) + (e % 100 < 35);
        }
        ReleaseVolunteers(release);
        volunteers = CountVolunteers();
    }

    const uint32_t first = RandNext(randState);
    const uint32_t second = RandNext(randState);
    const int add = turn < 5 ? 2 : 2 + int(first % 3);
    int job = 3 + int(second % 3);
    for (int added = 0; volunteers < kMaxVolunteers && added < add; ++added) {
        const uint32_t a = RandNext(randState);
        const uint32_t b = RandNext(randState);
        const int level = 1 + (a % 100 < 30) + (b % 100 < 10);
        const int slot = CreateChr(false, job, 0, level, true, 0, 0);
        // No free slot: the next tries would fail the same way, and there is no unit to touch.
        if (slot == 0) break;
        const CChr& c = gameState.chrTable[slot];
        if (c.weapon) GetItem(c.weapon).flags |= kItemTenthWorth;
        ++volunteers;
        if (Percent() < 90) job = job == 5 ? 3 : job + 1;
    }
    MarkUnsaved();
}
