// The scripted new game: the real program from a first start through the title, the settings,
// the naming of the heroes, the base phase, the end of the turn and the area map's first visit
// into the stage-1 battle, played on the field until the area is won, the battle result and the
// base phase of turn 2; then a second run that loads that save, reaches the base phase again
// and saves on "Game Quit". The saves are read back through the game's loader.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "army/game_state.h"
#include "army/new_game.h"
#include "army/army_totals.h"
#include "army/save_game.h"
#include "engine/data/buffer.h"
#include "field_route.h"
#include "screens/base/base_phase.h"
#include "game_run.h"
#include "game_script.h"

using namespace gamerun;

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    const std::string s = ReadFileText(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The second run: settings and prologue passed, the title page, the base phase's entry page, then
// "Game Quit" from the settings tab.
const char kLoadScript[] = "@0 answer no\n"
                           "@20 key esc down\n@21 key esc up\n"
                           "@40 key esc down\n@50 key esc up\n"
                           "@150 key space down\n@151 key space up\n"
                           "@400 key enter down\n@401 key enter up\n"
                           "@600 key tab down\n@601 key tab up\n"
                           "@650 key enter down\n@651 key enter up\n"
                           "@670 key enter down\n@671 key enter up\n"
                           "@900 close\n";

// The script with its shots written into the run folder.
std::string ShotsInFolder(std::string script, const RunFolder& folder) {
    const std::string word = "shot ";
    for (size_t at = script.find(word); at != std::string::npos; at = script.find(word, at + word.size()))
        script.insert(at + word.size(), folder.path() + "/");
    return script;
}

// True when nearly every sampled pixel (all but its number and the cursors) has the colour of
// the point (100, 100) and it is not black: a page over the whole screen.
bool IsOnePlainPage(const Picture& p) {
    if (p.width != 960 || p.height != 540) return false;
    const Rgb first = p.At(100, 100);
    if (first.r + first.g + first.b == 0) return false;
    int same = 0, all = 0;
    // The samples keep off the picture's one-pixel frame.
    for (int y = 13; y < p.height; y += 27)
        for (int x = 16; x < p.width; x += 32, ++all)
            same += Near(p.At(x, y), first, 0) ? 1 : 0;
    return same * 100 >= all * 97;
}

void ExpectSavedCampaign(const std::vector<uint8_t>& save) {
    ASSERT_FALSE(save.empty());
    ASSERT_EQ(LoadGameImage(save.data(), save.size()), 0);
    EXPECT_STREQ(gameState.chrTable[1].name, "Alice");
    EXPECT_STREQ(gameState.chrTable[2].name, "Bruno");
    // The first battle was won: stage 1 is cleared, the turn has moved on, the heroes gained
    // their experience and the three starting volunteers arrived with turn 2; the army is back
    // in the base phase.
    EXPECT_NE(gameState.stageProgress[1].flags & kStageCleared, 0);
    EXPECT_EQ(gameState.turnNumber, 2u);
    EXPECT_GT(gameState.chrTable[1].level, 1);
    EXPECT_GT(gameState.chrTable[2].level, 1);
    EXPECT_EQ(gameState.sceneMode, 1);
    EXPECT_EQ(CountVolunteers(), 3);
}

// The new-game script, then the stage-1 battle played from pump 2700 on, its end, the result
// pages and the base phase's entry page passed with Enter.
std::string NewGameThroughTheFirstBattle(const std::string& opening) {
    int end = 0;
    std::string script = opening + RouteScript(StageOneRoute(2626), 2700, &end);
    for (int i = 0; i < 12; ++i)
        script += Key("enter", end + 48 + 100 * i);
    return script + "@" + std::to_string(end + 1300) + " close\n";
}

} // namespace

TEST(NewGameScript, NewGameReachesTheFirstBattleSavesAndLoadsAgain) {
    RunFolder folder;
    const std::string script = ScriptFile("new_game.txt");
    ASSERT_FALSE(script.empty());
    const RunResult first = RunHeadless(folder, ShotsInFolder(NewGameThroughTheFirstBattle(script), folder));
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(first));
    const std::string savePath = folder.path() + "/save_mg3_1.dat";
    const std::vector<uint8_t> firstSave = ReadBytes(savePath);
    ExpectSavedCampaign(firstSave);

    // The battle field was set up and started: its area start showed the first turn's hint page
    // over the whole screen, and the battle that followed is drawn (HUD, terrain and units).
    const Picture hint = ReadBmp(folder.path() + "/hint.bmp");
    EXPECT_TRUE(IsOnePlainPage(hint)) << "the area start's hint page";
    const Picture battle = ReadBmp(folder.path() + "/battle.bmp");
    ASSERT_EQ(battle.width, 960);
    EXPECT_FALSE(IsOnePlainPage(battle));
    EXPECT_FALSE(Near(battle.At(100, 100), hint.At(100, 100), 0)) << "the hint page was passed";

    // The second run loads the save (no naming: the heroes have names) and reaches the base
    // phase, whose settings tab saves again on "Game Quit".
    const RunResult second = RunHeadless(folder, kLoadScript);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(second));
    const std::vector<uint8_t> secondSave = ReadBytes(savePath);
    EXPECT_NE(secondSave, firstSave) << "the second run saved again";
    ExpectSavedCampaign(secondSave);
}

namespace {

// The settings tab opened with Tab at pump `at` and its "Game Quit" chosen and confirmed; the
// game saves and ends. A close follows in case it does not.
std::string GameQuit(int at) {
    return Key("tab", at) + Key("enter", at + 50) + Key("enter", at + 70) + "@" + std::to_string(at + 400) +
           " close\n";
}

// The save of the new-game script with its scene changed, written back through the game's own
// save builder. `laterVisit` moves the campaign on to turn 3 with stage 1 cleared and stage 2
// revealed, so that the area map opens as on any later visit (its first visit goes straight into
// stage 1).
bool WriteSaveInScene(const std::vector<uint8_t>& save, int scene, const std::string& path,
                      bool laterVisit = false) {
    if (LoadGameImage(save.data(), save.size()) != 0) return false;
    gameState.sceneMode = static_cast<uint8_t>(scene);
    if (laterVisit) {
        gameState.turnNumber = 3;
        gameState.flags |= kGameFlagFirstSquadFormed;
        gameState.stageProgress[1].flags = kStageOpen | kStageRevealed | kStageCleared;
        gameState.stageProgress[2].flags = kStageOpen | kStageRevealed;
        RecountArmy();
    }
    CBuffer image;
    if (BuildSaveImage(image) != 0) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data), image.size);
    return out.good();
}

} // namespace

TEST(NewGameScript, TheSavedSceneDecidesWhereTheTitleGoes) {
    RunFolder folder;
    const std::string script = ScriptFile("new_game.txt");
    ASSERT_EQ(RunHeadless(folder, ShotsInFolder(script, folder)).status, 0);
    const std::string savePath = folder.path() + "/save_mg3_1.dat";
    const std::vector<uint8_t> save = ReadBytes(savePath);

    // The settings, the prologue and the title page, then the saved scene, left by the settings
    // tab's "Game Quit", which saves the scene the game is in: the save written tells where the
    // title went. The base phase and the area map each open with a page that Enter passes.
    const std::string fullPath = "@0 answer no\n@20 key esc down\n@21 key esc up\n@40 key esc down\n"
                                 "@50 key esc up\n@150 key space down\n@151 key space up\n" +
                                 Key("enter", 400) + GameQuit(600);
    // The short path shows only a caption over the title picture. A battle saved in the field
    // sets up its area (about a thousand pumps) and shows its area start; the hub shows its two
    // messages and waits for the player.
    const std::string shortPath = "@0 answer no\n@20 key esc down\n@21 key esc up\n";
    const std::string inField = shortPath + "@1400 shot scene.bmp\n@1450 close\n";
    const std::string inHub = shortPath + Key("enter", 300) + Key("enter", 450) + GameQuit(650);
    const struct {
        int scene;
        bool laterVisit;
        const std::string& script;
        int savedScene; // the scene the quit saved; -1: the run is closed instead
    } kCases[] = {
        {2, true, fullPath, 2},
        {3, false, inField, -1},
        {4, false, inHub, 4},
        {5, false, fullPath, 1}, // any other scene resumes in the base phase
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.scene);
        ASSERT_TRUE(WriteSaveInScene(save, c.scene, savePath, c.laterVisit));
        const uint32_t turn = gameState.turnNumber;
        const std::vector<uint8_t> written = ReadBytes(savePath);
        fs::remove(folder.path() + "/scene.bmp");
        const RunResult r = RunHeadless(folder, ShotsInFolder(c.script, folder));
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(r));
        const std::vector<uint8_t> after = ReadBytes(savePath);
        if (c.savedScene < 0) {
            // The battle field starts its area: the first turn's hint page shows.
            EXPECT_TRUE(IsOnePlainPage(ReadBmp(folder.path() + "/scene.bmp")));
            continue;
        }
        ASSERT_NE(after, written) << "the run did not save on leaving";
        ASSERT_EQ(LoadGameImage(after.data(), after.size()), 0);
        EXPECT_EQ(gameState.sceneMode, c.savedScene);
        EXPECT_EQ(gameState.turnNumber, turn) << "no turn passed";
    }
}
