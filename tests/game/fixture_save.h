// Saved games for the scripted runs, made by the game's own code: a new game with both heroes
// named, changed by the test, written to slot 1 of a run folder.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gamerun {

// A new game with the heroes "Alice" and "Bruno", then `adjust`, saved as slot 1 in `folder`.
// True when the save was written.
bool SaveCampaignFixture(const std::string& folder, const std::function<void()>& adjust);

// Loads a save file into the game state through the game's loader. True on success.
bool LoadSaveFile(const std::string& path);

// The whole file, empty when it cannot be read.
std::string ReadFileText(const std::string& path);

} // namespace gamerun
