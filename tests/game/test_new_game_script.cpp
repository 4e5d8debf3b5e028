// The scripted new game: the real program from a first start through the title, the settings,
// the naming of the heroes, two base phases and "Game Quit"; then a second run that loads that
// save and reaches the base phase again. The saves are read back through the game's loader.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "army/game_state.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "engine/data/buffer.h"
#include "game_run.h"

using namespace gamerun;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    const std::string s = ReadText(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The second run: settings and prologue passed, the title page, the base phase's entry page,
// the end-turn button (turn 2 asks for the soldier list first: its message is passed), then
// "Game Quit" from the settings tab.
const char kLoadScript[] = "@0 answer no\n"
                           "@20 key esc down\n@21 key esc up\n"
                           "@40 key esc down\n@50 key esc up\n"
                           "@150 key space down\n@151 key space up\n"
                           "@400 key enter down\n@401 key enter up\n"
                           "@500 mouse 130 480\n@501 button left down\n@502 button left up\n"
                           "@540 key enter down\n@541 key enter up\n"
                           "@600 key tab down\n@601 key tab up\n"
                           "@650 key enter down\n@651 key enter up\n"
                           "@670 key enter down\n@671 key enter up\n"
                           "@900 close\n";

void ExpectSavedCampaign(const std::vector<uint8_t>& save) {
    ASSERT_FALSE(save.empty());
    ASSERT_EQ(LoadGameImage(save.data(), save.size()), 0);
    EXPECT_STREQ(gameState.chrTable[1].name, "Alice");
    EXPECT_STREQ(gameState.chrTable[2].name, "Bruno");
    EXPECT_EQ(gameState.turnNumber, 2u);
    EXPECT_EQ(gameState.sceneMode, 1);
    // The base phase that follows the title resumes (the volunteers are left alone), so the
    // three starting volunteers arrive with turn 2.
    EXPECT_EQ(CountVolunteers(), 3);
    for (int i = kFirstPlayerUnit; i <= kLastPlayerUnit; ++i) {
        const CChr& c = gameState.chrTable[i];
        if (c.index != 0 && (c.flags & kChrVolunteer)) {
            EXPECT_TRUE(c.id >= 50 && c.id <= 52) << c.id;
        }
    }
}

} // namespace

TEST(NewGameScript, NewGameReachesTurnTwoSavesAndLoadsAgain) {
    RunFolder folder;
    const std::string script =
        ReadText((fs::path(MG_FIXTURES).parent_path() / "game/scripts/new_game.txt").string());
    ASSERT_FALSE(script.empty());
    const RunResult first = RunHeadless(folder, script);
    ASSERT_TRUE(first.exited) << first.err;
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err.find("Sanitizer"), std::string::npos) << first.err;
    const std::string savePath = folder.path() + "/save_mg3_1.dat";
    const std::vector<uint8_t> firstSave = ReadBytes(savePath);
    ExpectSavedCampaign(firstSave);

    // The second run loads the save (no naming: the heroes have names) and reaches the base
    // phase, whose settings tab saves again on "Game Quit".
    const RunResult second = RunHeadless(folder, kLoadScript);
    ASSERT_TRUE(second.exited) << second.err;
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.err.find("Sanitizer"), std::string::npos) << second.err;
    const std::vector<uint8_t> secondSave = ReadBytes(savePath);
    EXPECT_NE(secondSave, firstSave) << "the second run saved again";
    ExpectSavedCampaign(secondSave);
}

namespace {

// The save of the new-game script with its scene changed, written back through the game's own
// save builder.
bool WriteSaveInScene(const std::vector<uint8_t>& save, int scene, const std::string& path) {
    if (LoadGameImage(save.data(), save.size()) != 0) return false;
    gameState.sceneMode = static_cast<uint8_t>(scene);
    CBuffer image;
    if (BuildSaveImage(image) != 0) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data), image.size);
    return out.good();
}

} // namespace

TEST(NewGameScript, TheSavedSceneDecidesWhereTheTitleGoes) {
    RunFolder folder;
    const std::string script =
        ReadText((fs::path(MG_FIXTURES).parent_path() / "game/scripts/new_game.txt").string());
    ASSERT_EQ(RunHeadless(folder, script).status, 0);
    const std::string savePath = folder.path() + "/save_mg3_1.dat";
    const std::vector<uint8_t> save = ReadBytes(savePath);

    // The settings, the prologue and the title page, then whatever scene follows; a placeholder
    // scene names itself on standard error.
    const std::string fullPath = "@0 answer no\n@20 key esc down\n@21 key esc up\n@40 key esc down\n"
                                 "@50 key esc up\n@150 key space down\n@151 key space up\n@400 close\n";
    // The short path shows only a caption over the title picture.
    const std::string shortPath = "@0 answer no\n@20 key esc down\n@21 key esc up\n@200 close\n";
    const struct {
        int scene;
        const std::string& script;
        const char* placeholder; // the scene reached first, or null for the base phase
    } kCases[] = {
        {2, fullPath, nullptr}, // the area map is built: no placeholder speaks
        {3, shortPath, "the battle field scene"},
        {4, shortPath, "the battle field scene"},
        {5, fullPath, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.scene);
        ASSERT_TRUE(WriteSaveInScene(save, c.scene, savePath));
        const RunResult r = RunHeadless(folder, c.script);
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.placeholder)
            EXPECT_NE(r.err.find(c.placeholder), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err.find("scene is not built yet"), std::string::npos) << r.err;
    }
}
