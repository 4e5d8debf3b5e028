// The army's totals: every unit's stats recomputed, the sides' forces, the army summary, and the
// formation's references reset.
#pragma once

// Clears the session records and the battle log, puts the side roots back and recounts.
int ResetFormationRefs();
// Deletes the items marked for deletion (outside a battle), refreshes the deployed squads' buffs,
// recomputes every unit and fills sideForce and armySummary.
void RecountArmy();
