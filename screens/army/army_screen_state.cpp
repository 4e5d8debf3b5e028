#include "screens/army/army_screen_state.h"

#include "army/field/battle.h"
#include "army/session_state.h"

ArmyScreenState armyScreenState;

void ClearArmyScreenState() {
    armyScreenState = ArmyScreenState{};
}

CSortList& ArmyList() {
    return battleObject.armyList;
}

bool ArmyListReady() {
    return ArmyList().entries && ArmyList().capacity >= CBattle::kArmyListCapacity;
}

namespace {
// The record belongs to the session: a new game or a load clears it.
[[maybe_unused]] const bool registered = (RegisterSessionReset(ClearArmyScreenState), true);
} // namespace
