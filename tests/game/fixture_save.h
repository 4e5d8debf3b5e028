// Saved games for the scripted runs, made by the game's own code: a new game with both heroes
// named, changed by the test, written to slot 1 of a run folder.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "army/game_state.h"
#include "game_script.h"

namespace gamerun {

// A new game with the heroes "Alice" and "Bruno", then `adjust`, saved as slot 1 in `folder`.
// True when the save was written.
bool SaveCampaignFixture(const std::string& folder, const std::function<void()>& adjust);

// Turn 3 in the base phase, the list screen's, squads' and weapons' hints already seen; the army
// recounted.
void AtTheBaseOnTurnThree();

// Two new soldiers (types 3 and 4, weapon kind 22) in each of the first `squads` empty squads of
// the player's platoon, those of the n-th squad filled at level levelOf(n). Fatal when there are
// fewer empty squads.
void FillEmptySquads(int squads, const std::function<int(int)>& levelOf);

// Loads a save file into the game state through the game's loader. True on success.
bool LoadSaveFile(const std::string& path);

// Runs `script` headless in a new run folder that holds `save` as slot 1; *out receives the game
// of the save the run leaves there, read back through the game's loader.
void RunOverSave(const std::string& save, const std::string& script, GameState* out);

// Two runs of the same input over the same save left the same game but for the play time (and
// the check value that covers it).
void ExpectSameGameButPlayTime(GameState& first, GameState& second);

} // namespace gamerun
