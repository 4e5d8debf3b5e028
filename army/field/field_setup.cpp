#include "army/field/field_setup.h"

#include "army/field/battle.h"
#include "army/field/effects.h"
#include "army/field/field_objects.h"
#include "army/field/field_reset.h"
#include "army/field/field_state.h"
#include "army/field/rule_hooks.h"
#include "army/field_hooks.h"
#include "army/new_game.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/render/render_tables.h"

namespace {
void RequestFieldSound(int word, uint32_t bits) {
    if (word == 0 || word == 1) soundRequests[word] |= bits;
}
bool FieldIsVersus() {
    return IsVersusBattle();
}
void LogLine(const char* text) {
    battleLog.Add(text);
}
void LogBanner(const char* text, int soundSlot) {
    battleLog.AddBanner(text, soundSlot, true);
}
void ClearLog() {
    battleLog.Clear();
}
// Inside the field window on the screen.
bool UnitOnScreen(int unit) {
    const CChr* c = GetChr(unit);
    if (!c || c->index == 0) return false;
    const float x = c->x - static_cast<float>(fieldCamera.x);
    const float y = c->y - static_cast<float>(fieldCamera.y);
    return x >= 0 && y >= 0 && x < static_cast<float>(kFieldViewWidth) &&
           y < static_cast<float>(kFieldViewHeight);
}
} // namespace

void InstallFieldHooks() {
    AddRenderStartupStep(ReserveBattleLists);
    resetFieldStateHook = ResetFieldState;
    fieldHooks.requestSound = RequestFieldSound;
    fieldHooks.isVersus = FieldIsVersus;
    fieldHooks.controlledHero = GetControlledHeroIndex;
    fieldHooks.playSystemSound = PlaySoundSlot;
    fieldHooks.playBattleSound = PlaySoundSlot;
    fieldHooks.logLine = LogLine;
    fieldHooks.banner = LogBanner;
    fieldHooks.clearBattleLog = ClearLog;
    fieldHooks.isVisible = UnitOnScreen;
    // The effect pool and the field objects.
    InstallEffectHooks();
    InstallFieldObjects();
    // Combat's craters, area attacks and pushes for the rules.
    InstallFieldRuleHooks();
}
