// The battle field serving the combat calls of the unit rules (items, skills, statuses) that
// reach it through fieldHooks: craters, area attacks and pushes.
#pragma once

// Points those hook entries at combat's own functions.
void InstallFieldRuleHooks();
