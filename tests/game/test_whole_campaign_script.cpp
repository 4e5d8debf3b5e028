// The whole-campaign script (scripts/campaign.txt) on the real program, twice at once in two run
// folders: from a first start through the naming, the first battle won on the field, the battle
// result, the base phase of turn 2 with the volunteers hired into the second squad, a sortie into
// stage 2 left at once, the base phase of turn 3 where the new volunteers fill that squad, stage 2
// started with the chosen squads and won through both its areas with the hub between them, its
// result and the base phase of turn 4, saved by "Game Quit". Both saves load, and the headless clock is virtual, so
// the two campaigns are the same apart from the values each save draws afresh from the system's
// random source.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "army/formation.h"
#include "army/game_state.h"
#include "army/new_game.h"
#include "fixture_save.h"
#include "game_run.h"
#include "screens/base/base_phase.h"

using namespace gamerun;

namespace {

// The hub's first-visit messages were shown (a game-state flag).
constexpr uint32_t kGameFlagHubSeen = 0x40000;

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

// Slots of the player's soldiers (neither heroes nor volunteers) in slot order.
std::vector<int> Soldiers() {
    std::vector<int> slots;
    for (int i = 3; i < kChrSlots; ++i) {
        const CChr& c = gameState.chrTable[i];
        if (c.index != 0 && !(c.flags & (kChrEnemy | kChrVolunteer))) slots.push_back(i);
    }
    return slots;
}

// The position of a squad among its platoon's children, -1 when it is none of them.
int SquadPosition(int squad) {
    const CPlaNode* node = NodeAt(squad);
    const CPlaNode* platoon = node ? NodeAt(node->parent) : nullptr;
    if (!platoon) return -1;
    for (int i = 0; i < kNodeMaxChildren; ++i)
        if (platoon->children[i] == squad) return i;
    return -1;
}

} // namespace

TEST(WholeCampaignScript, WinsTwoStagesWithASquadFormedAndRepeatsItself) {
    const std::string script =
        ReadFileText((fs::path(MG_FIXTURES).parent_path() / "game/scripts/campaign.txt").string());
    ASSERT_FALSE(script.empty());
    RunFolder first, second;
    // Each run takes minutes under the sanitizers: both go at once.
    auto other = std::async(std::launch::async, [&] { return RunHeadless(second, script, 800); });
    const RunResult a = RunHeadless(first, script, 800);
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
    EXPECT_EQ(gameState.turnNumber, 4u);
    EXPECT_EQ(gameState.sceneMode, 1) << "saved in the base phase";
    EXPECT_NE(gameState.stageProgress[2].flags & kStageCleared, 0) << "stage 2 won";
    EXPECT_EQ(gameState.currentStage, 2);
    EXPECT_EQ(gameState.areaNumber, 2) << "through both areas of stage 2";
    EXPECT_NE(gameState.flags & kGameFlagHubSeen, 0u) << "the hub was visited";
    EXPECT_NE(gameState.flags & kGameFlagFirstSquadFormed, 0u) << "the chosen-squads route is open";
    EXPECT_GT(gameState.chrTable[1].level, 1);
    EXPECT_GT(gameState.chrTable[2].level, 1);
    // The volunteers of turns 2 and 3 were all hired into the second squad; turn 4 brought two.
    EXPECT_EQ(CountVolunteers(), 2);
    EXPECT_NE(gameState.flags & kGameFlagListScreenSeen, 0u);
    const std::vector<int> soldiers = Soldiers();
    ASSERT_EQ(soldiers.size(), 5u);
    for (int slot : soldiers) {
        EXPECT_EQ(SquadPosition(gameState.chrTable[slot].node), 1) << gameState.chrTable[slot].name;
        EXPECT_EQ(gameState.chrTable[slot].node, gameState.chrTable[soldiers[0]].node);
    }
    EXPECT_EQ(FirstDifference(*firstState, *secondState), -1) << "the two runs played the same campaign";
}
