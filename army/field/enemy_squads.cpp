/*
 * Fills the enemy side at the start of an area. SpawnStageEnemies sets the demon abilities, builds
 * a boss squad, then builds list[2].count more squads through SpawnSquadUnits and EnemySquadCell,
 * places each with DeploySquad and recounts the army. Squads are children of the enemy parent
 * node, with child 0 for the boss squad and i + 1 for the others, and positions are terrain grid
 * points times 3.
 */
#include "army/field/enemy_squads.h"

#include <algorithm>

#include "army/field/field_loop.h"
#include "army/formation.h"
#include "army/stage_grid.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "army/unit_rules.h"
#include "engine/app/random.h"
#include "army/field/area_setup.h"
#include "army/field/deployment.h"
#include "army/army_totals.h"

namespace {

// Weapon abilities a demon may carry in an area: Poison, Flame, Freeze, Darkness, Lightning,
// Confuse, Sleep.
constexpr uint8_t kMonsterAbilities[7] = {1, 2, 3, 5, 6, 7, 27};
constexpr uint8_t kAbilityPoison = 1;
constexpr uint8_t kAbilityFlame = 2;
constexpr uint8_t kAbilityLightning = 6;
constexpr int kLesserDemon = 17;
constexpr int kShadowDemon = 32;
constexpr int kExrible = 33;
// Items the score-attack world's final boss carries once the goal item was found.
constexpr uint16_t kScoreAttackBossItems[3] = {36, 63, 86};
constexpr uint32_t kBossMarkOne = kChrBossMark;   // boss bits 1
constexpr uint32_t kBossMarkTwo = kChrLeaderMark; // boss bits 2

const StageRow& CurrentRow() {
    return GetStage(gameState.currentStage);
}

uint16_t StageFlags() {
    const int s = gameState.currentStage;
    // A current stage out of range reads as no flags instead of indexing past stageProgress.
    return s >= 0 && s < kStageSlots ? gameState.stageProgress[s].flags : 0;
}

// The squad node of child `index` of the enemy side's level-5 node, or 0.
int EnemySquadNode(int index) {
    const CPlaNode* parent = LiveNodeAt(GetEnemySquadParent());
    if (!parent || index < 0 || index >= kNodeMaxChildren) return 0;
    return parent->children[index];
}

void SetBossBits(CChr& c, uint32_t bits) {
    c.flags = (c.flags & ~kChrLeaderMask) | bits;
}

CChr* MakeUnit(const EnemyEntry& e, int squad) {
    const int slot = CreateChr(true, e.type, 0, e.level, false, 0, 0);
    CChr* c = LiveUnitAt(slot);
    if (!c) return nullptr; // no free enemy slot: the unit is skipped
    // The unit is made first, so failing to attach it must release its slot again.
    if (AttachUnitToNode(squad, c) < 0) {
        // A unit outside every squad would fight unseen by the army counts: drop it.
        ReleaseChr(c);
        return nullptr;
    }
    return c;
}

// Where a squad stands: grid point p of the terrain as a field cell.
void PointCell(int p, int* x, int* y) {
    *x = 3 * terrain.grid.points[p].x;
    *y = 3 * terrain.grid.points[p].y;
}

} // namespace

void SetDemonAbilities(uint32_t draw) {
    // One draw sets the ability of all three demon types, and Exrible trades Poison or Flame for
    // Lightning. For example, draw 8 gives index 1, Flame, so Exrible gets Lightning.
    const uint8_t ability = kMonsterAbilities[draw % 7];
    chrTypeTable[kLesserDemon].ability = ability;
    chrTypeTable[kShadowDemon].ability = ability;
    chrTypeTable[kExrible].ability =
        ability == kAbilityPoison || ability == kAbilityFlame ? kAbilityLightning : ability;
}

void SpawnSquadUnits(const EnemyEntry& leader, const EnemyEntry& a, const EnemyEntry& b, int squad,
                     bool isBoss) {
    CPlaNode* node = LiveNodeAt(squad);
    if (!node) return;
    // The squad is marked as enemy even when the leader entry is empty and no unit is made.
    node->info |= kNodeEnemyBit;
    if (leader.type == 0) return;
    CChr* boss = MakeUnit(leader, squad);
    if (boss && isBoss) {
        const StageRow& row = CurrentRow();
        const bool scoreAttack = IsScoreAttackStage();
        // In the pending boss area, the leader carries the goal item until goal 1 is set. After
        // that, only a score-attack boss gets an item, one of three.
        if (IsBossAreaPending(false)) {
            SetBossBits(*boss, scoreAttack ? kBossMarkTwo : kBossMarkOne);
            if ((StageFlags() & kStageGoal1) == 0)
                boss->carriedItemKind = row.goalItemKind;
            else if (scoreAttack)
                boss->carriedItemKind = kScoreAttackBossItems[RandBelow(100) % 3];
        } else {
            SetBossBits(*boss, kBossMarkTwo);
        }
        if (IsSpecialStage()) {
            // Barrier and force bonus each rise by 2 per area number, capped at 255; area 4 adds
            // 8.
            const int barrier = std::min(255, boss->barrier + 2 * gameState.areaNumber);
            boss->barrier = static_cast<int16_t>(barrier);
            boss->forceBonus =
                static_cast<int16_t>(std::min(255, boss->forceBonus + 2 * gameState.areaNumber));
        }
    }
    // Members need both entries to be set. Each of up to kEnemySquadMembers members is a 50/50
    // draw between a and b, and a failed creation just leaves the squad one short.
    if (a.type == 0 || b.type == 0) return;
    const int n = std::min<int>(a.count, kEnemySquadMembers);
    for (int i = 0; i < n; ++i) {
        const EnemyEntry& pick = RandNext(randState2) % 100 < 50 ? a : b;
        MakeUnit(pick, squad);
    }
}

void EnemySquadCell(bool isBoss, int i, int* x, int* y) {
    // The boss squad stands at grid point 2, the first two others at points 3 and 1, and the rest
    // at random spawn cells.
    if (isBoss) {
        PointCell(2, x, y);
    } else if (i == 0) {
        PointCell(3, x, y);
    } else if (i == 1) {
        PointCell(1, x, y);
    } else if (PickRandomSpawnCell(randState2, x, y) != 0) {
        // No free spawn cell: near point 3, moved by whole grid cells.
        const int gx = terrain.grid.points[3].x + Rand2Range(-5, 5);
        const int gy = terrain.grid.points[3].y + Rand2Range(-5, 5);
        *x = 3 * gx;
        *y = 3 * gy;
    }
}

int SpawnEnemySquad(const EnemyEntry& leader, const EnemyEntry& a, const EnemyEntry& b, bool isBoss, int i,
                    int* cellX, int* cellY) {
    const int index = isBoss ? 0 : i + 1;
    // An index past kEnemySquadMembers has no squad node, so nothing is spawned.
    if (index > kEnemySquadMembers) return 0;
    const int squad = EnemySquadNode(index);
    if (squad == 0) return 0;
    SpawnSquadUnits(leader, a, b, squad, isBoss);
    EnemySquadCell(isBoss, i, cellX, cellY);
    DeploySquad(squad, *cellX, *cellY, kPi / 4);
    return squad;
}

int SpawnStageEnemies() {
    EnemyEntry* list = stageEnemyList;
    SetDemonAbilities(RandNext(randState2));
    const StageRow& row = CurrentRow();
    const bool lastArea = gameState.areaNumber >= row.areaCount;
    const bool bossDone = (StageFlags() & kStageBossBeaten) != 0;
    // In the last area of a kind-2 stage whose boss was beaten, outside stage 1 and score attack,
    // list[2] leads the boss squad instead of list[0].
    const EnemyEntry& bossRecord =
        gameState.currentStage != 1 && row.kind == 2 && lastArea && bossDone && !IsScoreAttackStage()
            ? list[2]
            : list[0];
    if (bossRecord.type != 0) {
        const int squad = EnemySquadNode(0);
        // Both member entries are list[1], so every member of the boss squad is of that kind.
        SpawnSquadUnits(bossRecord, list[1], list[1], squad, true);
        int x = 0, y = 0;
        EnemySquadCell(true, 0, &x, &y);
        DeploySquad(squad, x, y, kPi / 4);
    }
    // Each regular squad takes its leader from list[2] and its members from list[3] and list[4]; a
    // squad with no node is skipped.
    for (int i = 0; i < list[2].count; ++i) {
        int x = 0, y = 0;
        SpawnEnemySquad(list[2], list[3], list[4], false, i, &x, &y);
    }
    RecountArmy();
    return 0;
}

int FindFreeEnemySquad(int* squad, int* slot) {
    // Takes the first enemy squad with room for one more member, then its first empty child slot;
    // returns 0 when none is found.
    const int s = FindChildWithRoom(GetEnemySquadParent(), kEnemySquadMembers);
    const CPlaNode* node = LiveNodeAt(s);
    if (!node) return 0;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        if (node->children[i] == 0) {
            if (squad) *squad = s;
            if (slot) *slot = i;
            return 1;
        }
    }
    return 0;
}
