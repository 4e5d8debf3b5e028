#include "fixture_save.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "army/field/field_reset.h"
#include "army/game_state.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "engine/app/user_paths.h"

namespace gamerun {

bool SaveCampaignFixture(const std::string& folder, const std::function<void()>& adjust) {
    resetFieldStateHook = ResetFieldState;
    if (StartNewGame() != 0) return false;
    std::strcpy(gameState.chrTable[1].name, "Alice");
    std::strcpy(gameState.chrTable[2].name, "Bruno");
    if (adjust) adjust();
    if (SetExeFolder(folder.c_str()) != 0) return false;
    return SaveGame(1) == 0;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool LoadSaveFile(const std::string& path) {
    const std::string s = ReadFileText(path);
    return !s.empty() && LoadGameImage(reinterpret_cast<const uint8_t*>(s.data()), s.size()) == 0;
}

} // namespace gamerun
