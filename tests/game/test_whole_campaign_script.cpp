// The whole-campaign script (scripts/campaign.txt) on the real program, twice at once in two run
// folders: from a first start through the naming, the first battle won on the field, the battle
// result and the base phase of turn 2, saved by "Game Quit". Both saves load, and the headless
// clock is virtual, so the two campaigns are the same apart from the values each save draws
// afresh from the system's random source.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <future>
#include <memory>
#include <string>

#include "army/game_state.h"
#include "army/new_game.h"
#include "fixture_save.h"
#include "game_run.h"

using namespace gamerun;

namespace {

// The loaded campaign with the values drawn afresh by each save cleared.
std::unique_ptr<GameState> LoadComparable(const std::string& path) {
    if (!LoadSaveFile(path)) return nullptr;
    auto state = std::make_unique<GameState>();
    std::memcpy(state.get(), &gameState, sizeof(GameState));
    state->saveId = 0;
    state->transferIdHigh = state->transferIdLow = 0;
    return state;
}

// Offset of the first byte where the two differ, or -1.
long FirstDifference(const GameState& a, const GameState& b) {
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    for (size_t i = 0; i < sizeof(GameState); ++i)
        if (pa[i] != pb[i]) return static_cast<long>(i);
    return -1;
}

} // namespace

TEST(WholeCampaignScript, WinsTheFirstBattleSavesAtTurnTwoAndRepeatsItself) {
    const std::string script =
        ReadFileText((fs::path(MG_FIXTURES).parent_path() / "game/scripts/campaign.txt").string());
    ASSERT_FALSE(script.empty());
    RunFolder first, second;
    // Each run takes most of a minute under the sanitizers: both go at once.
    auto other = std::async(std::launch::async, [&] { return RunHeadless(second, script, 400); });
    const RunResult a = RunHeadless(first, script, 400);
    const RunResult b = other.get();
    for (const RunResult* r : {&a, &b}) {
        ASSERT_TRUE(r->exited) << r->err;
        EXPECT_EQ(r->status, 0) << r->err;
        EXPECT_EQ(r->err.find("Sanitizer"), std::string::npos) << r->err;
        EXPECT_EQ(r->err.find("missing"), std::string::npos) << r->err;
        EXPECT_EQ(r->err.find("damaged"), std::string::npos) << r->err;
    }

    const std::unique_ptr<GameState> secondState = LoadComparable(second.path() + "/save_mg3_1.dat");
    ASSERT_TRUE(secondState);
    const std::unique_ptr<GameState> firstState = LoadComparable(first.path() + "/save_mg3_1.dat");
    ASSERT_TRUE(firstState);
    // The first campaign is the one now loaded.
    EXPECT_STREQ(gameState.chrTable[1].name, "Alice");
    EXPECT_STREQ(gameState.chrTable[2].name, "Bruno");
    EXPECT_NE(gameState.stageProgress[1].flags & kStageCleared, 0) << "stage 1 won";
    EXPECT_EQ(gameState.turnNumber, 2u);
    EXPECT_EQ(gameState.sceneMode, 1) << "saved in the base phase";
    EXPECT_GT(gameState.chrTable[1].level, 1);
    EXPECT_GT(gameState.chrTable[2].level, 1);
    EXPECT_EQ(CountVolunteers(), 3);
    EXPECT_EQ(FirstDifference(*firstState, *secondState), -1) << "the two runs played the same campaign";
}
