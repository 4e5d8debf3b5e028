// A game state of arbitrary bytes (as a damaged or hostile save could hold) walked by the army
// rules: recounting, tree walks, growth, stats, releases. Nothing may read outside the tables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "army/field/unit_status.h"
#include "army/formation.h"
#include "army/items.h"
#include "army/skills.h"
#include "army/unit_rules.h"
#include "army/skill_growth.h"
#include "army/army_totals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::memset(&gameState, 0, sizeof(gameState));
    // The interesting part of the record starts at the unit table; lay the input over it from there,
    // and take the counters from its first bytes.
    if (size < 8) return 0;
    gameState.unitCount = static_cast<int32_t>(data[0] | (data[1] << 8));
    gameState.sceneMode = data[2] % 6;
    gameState.sealCount = data[3];
    gameState.currentStage = data[4];
    auto* table = reinterpret_cast<uint8_t*>(&gameState.chrTable);
    const size_t room = sizeof(GameState) - offsetof(GameState, chrTable);
    std::memcpy(table, data + 8, std::min(size - 8, room));
    randState = RandState{};

    RecountArmy();
    CountUnitsInNode(1);
    CountLivingUnitsInNode(2);
    SumArmyForce();
    for (int i = 1; i < kPlaNodes; ++i) {
        SumSquadForce(i);
        RecalcSquadBuffs(i);
        FindSquadParent(i);
        GetFirstMember(i);
    }
    for (int i = 1; i < kChrSlots; i += 9) {
        CChr& c = gameState.chrTable[i];
        ChrLevelUp(c, data[5] % 8);
        PickRandomSkill(c, data[6] % 4, data[7] & 1);
        SkillUseThreshold(c, i % 4);
        ChrTickStatus(c);
        ChrDispelBuff(c);
        CountSkillUse(c, i % 4);
    }
    DetachAllUnits(1);
    ReleaseAllEnemies();
    ResetFormationRefs();
    return 0;
}
