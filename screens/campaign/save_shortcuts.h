// The two save shortcuts of the whole game: the quiet save to the current slot (the autosaves)
// and the save under a "Saving..." caption (the system menu and the save transfer).
#pragma once

// Saves the game to the current slot (options' slot + 1). The unsaved-changes bit of
// campaignFlags is cleared only when the save was written. The result of SaveGame.
int SaveToCurrentSlot();
// A "Saving..." caption, then the save to slot group * 10 + current slot + 1. Group 1 (the system
// menu's file) also confirms a written save with language text 753. 0 (also after a failed save,
// which SaveGame has reported), -1 the window is closing.
int ShowSavingAndSave(int group);
