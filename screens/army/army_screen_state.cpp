#include "screens/army/army_screen_state.h"

ArmyScreenState armyScreenState;

void ClearArmyScreenState() {
    armyScreenState = ArmyScreenState{};
}
