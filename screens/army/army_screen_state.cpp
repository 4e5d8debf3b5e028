#include "screens/army/army_screen_state.h"

#include "army/session_state.h"

ArmyScreenState armyScreenState;

void ClearArmyScreenState() {
    armyScreenState = ArmyScreenState{};
}

namespace {
// The record belongs to the session: a new game or a load clears it.
[[maybe_unused]] const bool registered = (RegisterSessionReset(ClearArmyScreenState), true);
} // namespace
