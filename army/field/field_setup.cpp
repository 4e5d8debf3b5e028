#include "army/field/field_setup.h"

#include "army/field/battle.h"
#include "army/field/field_reset.h"
#include "army/field/field_state.h"
#include "army/field_hooks.h"
#include "army/new_game.h"
#include "army/terrain/field_grid.h"
#include "engine/render/render_tables.h"

namespace {
void RequestFieldSound(int word, uint32_t bits) {
    if (word == 0 || word == 1) soundRequests[word] |= bits;
}
bool FieldIsVersus() {
    return IsVersusBattle();
}
} // namespace

void InstallFieldHooks() {
    AddRenderStartupStep(ReserveBattleLists);
    resetFieldStateHook = ResetFieldState;
    fieldHooks.requestSound = RequestFieldSound;
    fieldHooks.isVersus = FieldIsVersus;
    fieldHooks.controlledHero = GetControlledHeroIndex;
}
