#include "army/field/rule_hooks.h"

#include "army/field/combat.h"
#include "army/field/effects.h"
#include "army/field_hooks.h"
#include "army/unit_rules.h"

namespace {

void Plain(const CChr& c, int type, int mode, int dx, int dy, int r, int g, int b) {
    SpawnEffectAtUnit(c, type, mode, 12, dx, dy, r, g, b, false);
}

int UnitsOfSide(int side, float x, float y, int half, uint16_t* out, int cap) {
    return FindUnitsInRect(static_cast<int>(x), static_cast<int>(y), half, 1 - (side & 1), out, cap);
}

void Crater(int unit, int width, int height, int sprite) {
    if (const CChr* c = LiveUnitAt(unit))
        DigCrater(static_cast<int>(c->x), static_cast<int>(c->y), width, height, sprite);
}

void AreaAttackFromRules(int unit, float x, float y, int radius, int power, int kind, int side) {
    AreaAttack(unit, x, y, radius, power, kind, side, false);
}

void Push(int unit, int from, int distance) {
    CChr* u = LiveUnitAt(unit);
    const CChr* f = LiveUnitAt(from);
    if (u && f) ChrKnockBack(*u, *f, distance, distance, 0);
}

bool Visible(int unit) {
    const CChr* c = LiveUnitAt(unit);
    return c && QueueSoundIfVisible(*c, 0, 0) != 0;
}

} // namespace

void SpawnRulesEffect(int effect, int unit, int param) {
    const CChr* c = LiveUnitAt(unit);
    if (!c) return;
    switch (effect) {
    case kEffectRecovery:
        ChrSpawnRecoveryEffect(*c);
        break;
    case kEffectPowerUp:
        Plain(*c, kEffectPowerUp, kEffectDrawAdd, 0, -20, 100, 100, 100);
        break;
    case kEffectSlayer:
        ChrSpawnSlayEffect(*c);
        break;
    case kEffectCritical:
        ChrSpawnCriticalEffect(*c);
        break;
    case kEffectBlast:
        ChrSpawnBlastEffect(*c);
        break;
    case kEffectStatusIcon:
        ChrSpawnStatusEffect(*c, param);
        break;
    case kEffectDispel:
        Plain(*c, kEffectDispel, kEffectDrawAddBias, 0, 0, 80, 60, 40);
        break;
    case kEffectDarkBlast:
        Plain(*c, kEffectDarkBlast, kEffectDrawBlueBias, 0, 0, 100, 100, 100);
        break;
    case kEffectGodSlayer:
        Plain(*c, kEffectGodSlayer, kEffectDrawAdd, -36, -72, 100, 100, 100);
        break;
    default:
        Plain(*c, effect, kEffectDrawAdd, 0, 0, 100, 100, 100);
        break;
    }
}

void InstallFieldRuleHooks() {
    fieldHooks.unitEffect = SpawnRulesEffect;
    fieldHooks.findUnitsInRect = UnitsOfSide;
    fieldHooks.digCrater = Crater;
    fieldHooks.areaAttack = AreaAttackFromRules;
    fieldHooks.knockBack = Push;
    fieldHooks.isVisible = Visible;
}
