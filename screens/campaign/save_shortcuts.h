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

// Loads the game of a save slot as the game to play, the one way every load goes (the title's
// and the system menu's way back): the formation rebuilt, the game read, and after a load the
// static tables as built and a clean session, as a new game starts, with the formation's
// references made again. 0 loaded, 1 nothing usable in the slot (the game in memory is left as
// the failed load left it), -1 the formation could not be rebuilt.
int LoadGameToPlay(int slot);

// The automatic save of a map scene. It saves to the current slot while changes are unsaved;
// once a save has failed (SaveGame has shown its write error) it waits until the scene allows it
// again at the player's next action or the scene's next entry, so a full or read-only disk does
// not bring the error box back every frame.
struct AutoSaveGate {
    bool blocked = false;

    void Allow() { blocked = false; }
    // The save of unsaved changes unless a failed one waits. 1 when a save failed just now.
    int Run();
    // A save point of the scene's own: saves whatever the mark says; a failure holds the automatic
    // saves back until the next Allow. The result of SaveToCurrentSlot.
    int SaveNow();
};
