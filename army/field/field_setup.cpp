#include "army/field/field_setup.h"

#include "army/field/battle.h"
#include "army/field/effects.h"
#include "army/field/field_draw.h"
#include "army/field/field_objects.h"
#include "army/field/field_reset.h"
#include "army/field/field_state.h"
#include "army/field_hooks.h"
#include "army/new_game.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/render/render_tables.h"

namespace {
bool FieldIsVersus() {
    return IsVersusBattle();
}
void LogLine(const char* text) {
    battleLog.Add(text);
}
void LogBanner(const char* text, int soundSlot) {
    battleLog.AddBanner(text, soundSlot, true);
}
// A new game, a load or the title empties the log and puts its lines back at the battle
// field's origin, under the HUD pictures along the top of the screen.
void ClearLog() {
    battleLog.Clear();
    battleLog.originX = 0;
    battleLog.originY = 93;
}
} // namespace

void InstallFieldHooks() {
    AddRenderStartupStep(ReserveBattleLists);
    resetFieldStateHook = ResetFieldState;
    fieldHooks.isVersus = FieldIsVersus;
    fieldHooks.playSystemSound = PlaySoundSlot;
    fieldHooks.playBattleSound = PlaySoundSlot;
    fieldHooks.logLine = LogLine;
    fieldHooks.banner = LogBanner;
    fieldHooks.clearBattleLog = ClearLog;
    // The field objects.
    InstallFieldObjects();
    // The ambient layer over the terrain bands.
    InstallFieldDrawing();
}
