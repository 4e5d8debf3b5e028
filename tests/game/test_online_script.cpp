// The online services on the real program, end to end: the game runs headless against the test
// server on a saved game made by the game's own code (turn 20 on the area map, two squads, a
// high score). The arena's ranked single battle registers the player's squad, is fought against
// the server's opponent to its end and reported; the saved game then holds the rank the server
// gave, and the records panel shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "army/field/field_reset.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/new_game.h"
#include "army/platoon_file.h"
#include "army/save_game.h"
#include "army/unit_rules.h"
#include "engine/app/user_paths.h"
#include "engine/data/buffer.h"
#include "fixture_save.h"
#include "game_run.h"
#include "online/test_server.h"
#include "online/transfer_ids.h"
#include "screens/base/base_phase.h"

using namespace gamerun;

namespace {

constexpr uint32_t kFixtureHighScore = 123456;

// A new game at turn 20 on the area map with two squads of two soldiers of `level`, a high
// score and no online rank yet, saved to slot 1.
void SaveFixture(const std::string& folder, int level) {
    ASSERT_TRUE(SaveCampaignFixture(folder, [&] {
        gameState.turnNumber = 20;
        gameState.sceneMode = 2;
        gameState.highScore = kFixtureHighScore;
        gameState.flags |= 0x400; // the platoon files' explanation was seen
        gameState.flags |= kGameFlagFirstSquadFormed;
        gameState.stageProgress[1].flags = kStageOpen | kStageRevealed | kStageCleared;
        gameState.stageProgress[2].flags = kStageOpen | kStageRevealed;
        ASSERT_NO_FATAL_FAILURE(FillEmptySquads(2, [&](int) { return level; }));
        ASSERT_EQ(gameState.onlineBestRank[0], 0);
    }));
}

// The bright pixels of a records panel's rank value (rows 0 and 1: one and two platoons), as a
// mask: the value is drawn in white over the panel's dark ground.
std::vector<bool> RankValueMask(const Picture& shot, int row) {
    std::vector<bool> mask;
    if (shot.width != 960 || shot.height != 540) return mask;
    for (int y = 210 + 22 * row; y < 232 + 22 * row; ++y)
        for (int x = 600; x < 716; ++x) {
            const Rgb c = shot.At(x, y);
            mask.push_back(c.r + c.g + c.b > 500);
        }
    return mask;
}

// The rank the server gives a registration: one more than the registrations of its kind with
// more force.
int ServerRank(const std::vector<TestServer::Ranked>& all, const TestServer::Ranked& own) {
    int rank = 1;
    for (const auto& r : all)
        rank += r.platoons == own.platoons && r.force > own.force ? 1 : 0;
    return rank;
}

// A platoon file of one squad of two soldiers of `level`, made by the game's code from a new game
// of its own: the opponent the server hands out.
std::string OpponentPlatoonFile(int level) {
    resetFieldStateHook = ResetFieldState;
    if (StartNewGame() != 0) return {};
    const int squad = gameState.plaNodeTable[GetPlayerSquadParent()].children[1];
    for (int k = 0; k < 2; ++k) {
        const int slot = CreateChr(false, 3 + k, 0, level, false, 22, 0);
        if (slot <= 0 || AttachUnitToNode(squad, &gameState.chrTable[slot]) < 0) return {};
    }
    CBuffer image;
    const int size = BuildPlatoonFile(image, "Rival", squad, 0);
    if (size <= 0) return {};
    return std::string(reinterpret_cast<const char*>(image.data), size_t(size));
}

// From the area map: the records (the mission list, the panel, the offer to send the high score,
// taken, the ranking page); the arena's ranked single battle with the first squad, fought to its
// end, every page and question after it taken with Enter; back at the base the records again.
// The player's soldiers are of `level`, the opponent's of `rivalLevel`; `wins` the player's wins
// the server should count afterwards.
void RunRankedBattle(int level, int rivalLevel, int wins) {
    TestServer server;
    const std::string rival = OpponentPlatoonFile(rivalLevel);
    ASSERT_FALSE(rival.empty());
    server.PutFile("P" + server.SeededOpponentId() + ".pla1", rival);
    RunFolder folder;
    SaveFixture(folder.path(), level);
    const std::string before = folder.path() + "/records_before.bmp";
    const std::string after = folder.path() + "/records_after.bmp";
    const std::string script =
        kFirstStart + Click(480, 300, 900) + Key("d", 1000) + Key("enter", 1060) + "@1120 shot " + before +
        "\n" + Key("enter", 1140) + Key("enter", 1200) + Key("enter", 1300) + Key("enter", 1400) +
        Click(146, 293, 1800) + Click(475, 299, 1890) + Click(475, 241, 1970) + Click(560, 140, 2050) +
        EnterWithThePointerEvery100(2200, 9200) + Click(940, 150, 9300) + Key("d", 9600) +
        Key("enter", 9700) + "@9800 shot " + after + "\n@10000 close\n";
    const RunResult run = RunHeadlessWithServer(folder, script, server.Address());
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExitWithData(run));

    // The saved game: the next turn at the base, the rank of the server's list after the match.
    ASSERT_EQ(SetExeFolder(folder.path().c_str()), 0);
    ASSERT_EQ(LoadGame(1), 0);
    EXPECT_EQ(gameState.turnNumber, 21u);
    EXPECT_EQ(gameState.highScore, kFixtureHighScore);
    char ownId[kTransferIdBuffer];
    MakeRankId(ownId);

    // The registration under the player's own RankId, won against the server's opponent.
    const auto ranked = server.Registrations();
    const auto own = std::find_if(ranked.begin(), ranked.end(), [&](const TestServer::Ranked& r) {
        return r.id == ownId && r.platoons == 1;
    });
    ASSERT_NE(own, ranked.end()) << run.err;
    EXPECT_EQ(own->name, "Alice");
    EXPECT_EQ(own->wins, wins) << "a win is reported and accepted, a loss is not";
    EXPECT_GT(own->force, 0);
    EXPECT_TRUE(server.HasFile("P" + std::string(ownId) + ".pla1")) << "the squad's platoon file";
    EXPECT_EQ(gameState.onlineBestRank[0], ServerRank(ranked, *own));
    EXPECT_EQ(gameState.onlineBestRank[1], 0);
    bool listed = false;
    for (const auto& r : server.Requests())
        listed |= r.path == "/mg3/stm/rget.php" && r.params.count("id") && r.params.at("id") == ownId;
    EXPECT_TRUE(listed) << "the ranking list was asked for after the match";

    // The high score sent from the records, under the same RankId.
    const auto scores = server.Scores();
    const auto score =
        std::find_if(scores.begin(), scores.end(), [&](const TestServer::Score& s) { return s.id == ownId; });
    ASSERT_NE(score, scores.end());
    EXPECT_EQ(score->score, int32_t(kFixtureHighScore));
    EXPECT_EQ(score->name, "Alice");

    // The records panel: no rank for either kind before the match ("--" twice); after it the
    // single-platoon row shows a number while the double-platoon row still reads "--".
    const auto pre1 = RankValueMask(ReadBmp(before), 0);
    const auto pre2 = RankValueMask(ReadBmp(before), 1);
    const auto post1 = RankValueMask(ReadBmp(after), 0);
    const auto post2 = RankValueMask(ReadBmp(after), 1);
    ASSERT_FALSE(pre1.empty());
    ASSERT_FALSE(post1.empty());
    EXPECT_EQ(pre1, pre2);
    EXPECT_EQ(post2, pre2);
    EXPECT_NE(post1, pre1);
    EXPECT_NE(std::count(post1.begin(), post1.end(), true), 0);
}

} // namespace

// A strong squad wins: the win report moves it up the server's list and the list's rank is
// saved. A weak squad loses: nothing is reported and the rank of its registration is saved.
TEST(OnlineScript, RankedSingleBattleAndHighScoreReachTheServerAndTheRecords) {
    struct Case {
        int level, rivalLevel, wins;
    } cases[] = {{60, 1, 1}, {1, 60, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        RunRankedBattle(c.level, c.rivalLevel, c.wins);
    }
}
