// The battle field serving the calls of the unit rules (items, skills, statuses) that reach it
// through fieldHooks: effects at units, units in a square, craters, area attacks, pushes and the
// visibility of a unit.
#pragma once

// Points those hook entries at the field's own functions.
void InstallFieldRuleHooks();
// The effect a rule asks for at a unit (a RulesEffect number or an effect picture number).
void SpawnRulesEffect(int effect, int unit, int param);
