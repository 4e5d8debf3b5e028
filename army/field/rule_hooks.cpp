/*
 * Adapts combat's crater, area attack and knock-back functions to the fieldHooks entries the unit
 * rules call. Crater and Push first resolve unit indices to live units and do nothing if one is
 * missing. InstallFieldRuleHooks must run before any rule reaches those entries.
 */
#include "army/field/rule_hooks.h"

#include "army/field/combat.h"
#include "army/field_hooks.h"
#include "army/unit_rules.h"

namespace {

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

} // namespace

void InstallFieldRuleHooks() {
    fieldHooks.digCrater = Crater;
    fieldHooks.areaAttack = AreaAttackFromRules;
    fieldHooks.knockBack = Push;
}
