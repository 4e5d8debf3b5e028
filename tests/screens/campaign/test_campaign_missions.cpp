// Treasure missions against the local Steam stand-in: completed only after Steam stored the
// achievement, the reward given once, and kept open while the item table is full.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "army/field/area_setup.h"
#include "campaign_test_env.h"
#include "engine/app/steam.h"
#include "engine/platform/headless.h"
#include "engine/platform/steam_api.h"
#include "screens/campaign/records.h"
#include "screens/campaign/treasure_missions.h"

namespace {

int ItemsOfKind(int kind) {
    int n = 0;
    for (int i = 1; i <= kLastItemSlot; ++i) {
        const CItem& it = gameState.itemTable[i];
        n += ((it.flags & kItemInUse) && it.kind == kind) ? 1 : 0;
    }
    return n;
}

class Missions : public testing::Test {
  protected:
    void SetUp() override {
        camptest::ResetCampaign();
        folder_ = std::make_unique<camptest::TempExeFolder>(
            testing::UnitTest::GetInstance()->current_test_info()->name());
        SetSteamLocalFolder(folder_->path().c_str());
        SetSteamLocalSwitches({});
        ASSERT_EQ(SetUpSteam(""), 1);
        RunSteamCallbacks(); // the statistics arrive
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(camptest::EnterPulses(), &error), 0) << error;
    }
    void TearDown() override {
        ShutDownSteam();
        SetSteamLocalSwitches({});
        SetSteamLocalFolder(nullptr);
    }
    std::string AchievementFile() {
        std::ifstream in(folder_->path() / "steam_achievements.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::unique_ptr<camptest::TempExeFolder> folder_;
};

TEST_F(Missions, NotCompletedWithoutSteamOrAStore) {
    struct Row {
        const char* name;
        int mission, onlyIfNew;
        bool statsMissing, failStore, alreadyDone;
    } rows[] = {
        {"index 16", 16, 1, false, false, false},        {"negative index", -1, 1, false, false, false},
        {"no statistics", 3, 1, true, false, false},     {"the store fails", 3, 1, false, true, false},
        {"done, only if new", 3, 1, false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        gameState.missionBits[0] = gameState.missionBits[1] = 0;
        if (r.alreadyDone) SetMissionBit(kMissionSetDone, r.mission);
        SteamLocalSwitches sw;
        sw.failStore = r.failStore;
        SetSteamLocalSwitches(sw);
        steamAchievements->statsReceived = r.statsMissing ? 0 : 1;
        EXPECT_EQ(UnlockTreasureMission(r.mission, r.onlyIfNew), 0);
        EXPECT_EQ(ItemsOfKind(74), 0) << "no reward";
        EXPECT_EQ(gameState.missionBits[0], 0u) << "nothing sent";
        if (!r.alreadyDone) {
            EXPECT_EQ(gameState.missionBits[1], 0u);
        }
    }
    EXPECT_EQ(AchievementFile().find("ACH04"), std::string::npos);
}

TEST_F(Missions, CompletedOnceWithItsReward) {
    EXPECT_EQ(UnlockTreasureMission(3, 1), 1);
    EXPECT_TRUE(MissionDone(3));
    EXPECT_TRUE(MissionBit(kMissionSetSent, 3));
    EXPECT_EQ(ItemsOfKind(74), 1) << "a Flame Bow";
    EXPECT_NE(AchievementFile().find("ACH04"), std::string::npos);
    EXPECT_EQ(UnlockTreasureMission(3, 1), 0) << "done, only if new";
    EXPECT_EQ(ItemsOfKind(74), 1);
}

TEST_F(Missions, ResentMissionGivesNoSecondReward) {
    SetMissionBit(kMissionSetDone, 3); // a save moved to another account: done, not sent
    EXPECT_EQ(UnlockTreasureMission(3, 0), 1) << "the popup shows again";
    EXPECT_TRUE(MissionBit(kMissionSetSent, 3));
    EXPECT_EQ(ItemsOfKind(74), 0);
}

TEST_F(Missions, MissionZeroHasNoReward) {
    EXPECT_EQ(UnlockTreasureMission(0, 1), 1);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(gameState.missionBits)[4], 0x80);
    for (int i = 1; i <= kLastItemSlot; ++i)
        EXPECT_EQ(gameState.itemTable[i].flags & kItemInUse, 0) << i;
}

TEST_F(Missions, FullItemTableKeepsTheMissionOpen) {
    for (int i = 1; i <= kLastItemSlot; ++i) {
        gameState.itemTable[i].flags = kItemInUse;
        gameState.itemTable[i].kind = 1;
    }
    EXPECT_EQ(UnlockTreasureMission(3, 1), 0);
    EXPECT_FALSE(MissionDone(3)) << "offered again by the next trigger";
    gameState.itemTable[500].flags = 0;
    EXPECT_EQ(UnlockTreasureMission(3, 1), 1);
    EXPECT_EQ(ItemsOfKind(74), 1);
}

TEST_F(Missions, GrandRewardOnceAllAreDone) {
    gameState.missionBits[0] = gameState.missionBits[1] = 0xFFFF;
    EXPECT_EQ(RunRecordsScreen(), 0);
    EXPECT_NE(gameState.flags & kFlagGrandReward, 0u);
    EXPECT_EQ(ItemsOfKind(kGrandRewardKind), 1);
    std::string error;
    ASSERT_EQ(HeadlessLoadScript(camptest::EnterPulses(), &error), 0) << error;
    EXPECT_EQ(RunRecordsScreen(), 0);
    EXPECT_EQ(ItemsOfKind(kGrandRewardKind), 1) << "once per game";
}

TEST_F(Missions, MonsterInfoListsEachKindOnce) {
    const EnemyEntry list[5] = {{20, 5, 1}, {20, 5, 3}, {0, 1, 5}, {21, 1, 0}, {22, 7, 2}};
    std::copy(std::begin(list), std::end(list), stageEnemyList);
    EXPECT_EQ(CollectMonsterInfoKinds(), 2);
    EXPECT_EQ(monsterInfoKinds[1], 20);
    EXPECT_EQ(monsterInfoKinds[2], 22) << "a type with no count is not listed";
    EXPECT_EQ(monsterInfoKinds[6], 2);
    versusState.flags = kVersusBattle;
    EXPECT_EQ(CollectMonsterInfoKinds(), 0) << "row 0 and BACK only in versus battles";
    EXPECT_EQ(monsterInfoKinds[1], 0);
}

} // namespace
