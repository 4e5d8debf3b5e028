// Connects the army rules to the engine services they report through.
#pragma once

// Points the army's hooks at the real text fonts, the game state's music field and the squad
// strength sum, and the engine's scene cycle, start-up and frame hooks at the game state, the
// session's run-time words and the workers' stops. Called once by the program entry, before
// start-up.
void InstallArmyHooks();

// The save after a confirmed text entry: the game to the current slot. 0 written; otherwise the
// save failed (after its own message) and the unsaved-changes bit of campaignFlags is left set,
// so the next automatic save tries again. -1 no memory, 1 the file could not be written.
int SaveAfterTextEntry();
