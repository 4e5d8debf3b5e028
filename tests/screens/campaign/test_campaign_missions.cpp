// Treasure missions against the local Steam stand-in: completed only after Steam stored the
// achievement, the reward given once, and kept open while the item table is full.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "army/field/area_setup.h"
#include "army/field/field_tick.h"
#include "army/formation.h"
#include "engine/data/le7_archive.h"
#include "engine/render/sheet_archive.h"
#include "campaign_test_env.h"
#include "engine/app/game_loop.h"
#include "engine/app/steam.h"
#include "engine/platform/headless.h"
#include "engine/platform/steam_api.h"
#include "items_of_kind.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/records.h"
#include "screens/campaign/treasure_missions.h"
#include "script_lines.h"

namespace {

// Fixture shared by every mission test. Each test gets a reset campaign, a temporary folder named
// after the test with the local Steam started in it, and the camptest::EnterPulses() script loaded
// so popups get answered. TearDown stops that Steam again.
class Missions : public testing::Test {
  protected:
    void SetUp() override {
        camptest::ResetCampaign();
        folder_ = std::make_unique<camptest::TempExeFolder>(
            testing::UnitTest::GetInstance()->current_test_info()->name());
        // ASSERT_NO_FATAL_FAILURE ends SetUp at once if Steam did not start, so no script is
        // loaded on top of a failed start.
        ASSERT_NO_FATAL_FAILURE(camptest::StartLocalSteam(folder_->path()));
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(camptest::EnterPulses(), &error), 0) << error;
    }
    void TearDown() override { camptest::StopLocalSteam(); }
    // Reads steam_achievements.txt from the test's folder, where the checks look for achievement
    // IDs. If the file is missing, the stream has nothing to give and the result is empty, so a
    // find for any ID returns npos.
    std::string AchievementFile() {
        std::ifstream in(folder_->path() / "steam_achievements.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::unique_ptr<camptest::TempExeFolder> folder_;
};

// Each row is a case where UnlockTreasureMission must return 0 and leave things as they were. The
// cases are an index outside 0 to 15, statistics not received, a failing store, and a mission
// already done with onlyIfNew set.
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
        // Both mission sets are cleared for each row so bits from an earlier row cannot make a
        // later one pass or fail.
        gameState.missionBits[0] = gameState.missionBits[1] = 0;
        // A preset done bit is why the done set is only checked for zero on rows without
        // alreadyDone.
        if (r.alreadyDone) SetMissionBit(kMissionSetDone, r.mission);
        // Switches are rebuilt from defaults each row, so failStore holds only for the row that
        // sets it.
        SteamLocalSwitches sw;
        sw.failStore = r.failStore;
        SetSteamLocalSwitches(sw);
        steamAchievements->statsReceived = r.statsMissing ? 0 : 1;
        EXPECT_EQ(UnlockTreasureMission(r.mission, r.onlyIfNew), 0);
        EXPECT_EQ(ItemsOfKind(74), 0) << "no reward";
        // missionBits[0] is the sent set: mission 15 of kMissionSetSent lands in its byte 1, as
        // the mission-bit rules test shows.
        EXPECT_EQ(gameState.missionBits[0], 0u) << "nothing sent";
        if (!r.alreadyDone) {
            EXPECT_EQ(gameState.missionBits[1], 0u);
        }
    }
    // ACH04 is the ID that mission 3 stores, as CompletedOnceWithItsReward shows. It is absent
    // even after the rows that use mission 3.
    EXPECT_EQ(AchievementFile().find("ACH04"), std::string::npos);
}

// The first call returns 1, sets the done and sent bits, adds one item of kind 74 and stores
// ACH04. The repeat with onlyIfNew returns 0 and gives no second item.
TEST_F(Missions, CompletedOnceWithItsReward) {
    EXPECT_EQ(UnlockTreasureMission(3, 1), 1);
    EXPECT_TRUE(MissionDone(3));
    EXPECT_TRUE(MissionBit(kMissionSetSent, 3));
    EXPECT_EQ(ItemsOfKind(74), 1) << "a Flame Bow";
    EXPECT_NE(AchievementFile().find("ACH04"), std::string::npos);
    EXPECT_EQ(UnlockTreasureMission(3, 1), 0) << "done, only if new";
    EXPECT_EQ(ItemsOfKind(74), 1);
}

// With onlyIfNew 0, a mission already done is passed to Steam again and marked sent. The reward is
// skipped because the done bit was set before the call.
TEST_F(Missions, ResentMissionGivesNoSecondReward) {
    SetMissionBit(kMissionSetDone, 3); // a save moved to another account: done, not sent
    EXPECT_EQ(UnlockTreasureMission(3, 0), 1) << "the popup shows again";
    EXPECT_TRUE(MissionBit(kMissionSetSent, 3));
    EXPECT_EQ(ItemsOfKind(74), 0);
}

// Mission 0 sets bit 7 of byte 4, the first byte of the done set. No slot from 1 to kLastItemSlot
// becomes in use, so no item is given.
TEST_F(Missions, MissionZeroHasNoReward) {
    EXPECT_EQ(UnlockTreasureMission(0, 1), 1);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(gameState.missionBits)[4], 0x80);
    for (int i = 1; i <= kLastItemSlot; ++i)
        EXPECT_EQ(gameState.itemTable[i].flags & kItemInUse, 0) << i;
}

// Every slot from 1 to kLastItemSlot is taken. With no room for the reward, the call returns 0 and
// leaves the done bit clear.
TEST_F(Missions, FullItemTableKeepsTheMissionOpen) {
    for (int i = 1; i <= kLastItemSlot; ++i) {
        gameState.itemTable[i].flags = kItemInUse;
        gameState.itemTable[i].kind = 1;
    }
    EXPECT_EQ(UnlockTreasureMission(3, 1), 0);
    EXPECT_FALSE(MissionDone(3)) << "offered again by the next trigger";
    // Freeing one slot is enough for the same call to succeed and place the reward.
    gameState.itemTable[500].flags = 0;
    EXPECT_EQ(UnlockTreasureMission(3, 1), 1);
    EXPECT_EQ(ItemsOfKind(74), 1);
}

TEST_F(Missions, GrandRewardOnceAllAreDone) {
    // 0xFFFF fills the first two bytes of each set, which hold missions 0 to 15, so all sixteen
    // count as done and sent.
    gameState.missionBits[0] = gameState.missionBits[1] = 0xFFFF;
    EXPECT_EQ(RunRecordsScreen(), 0);
    EXPECT_NE(gameState.flags & kFlagGrandReward, 0u);
    EXPECT_EQ(ItemsOfKind(kGrandRewardKind), 1);
    std::string error;
    // The first run used up its script, so a new one is loaded. The second visit must not add
    // another grand reward.
    ASSERT_EQ(HeadlessLoadScript(camptest::EnterPulses(), &error), 0) << error;
    EXPECT_EQ(RunRecordsScreen(), 0);
    EXPECT_EQ(ItemsOfKind(kGrandRewardKind), 1) << "once per game";
}

// The records end with the offer to send the high score: taken, the score ranking's exchange
// runs once with the high score; without a high score there is no offer and no exchange.
TEST_F(Missions, RecordsSendTheHighScoreOnlyWhenThereIsOne) {
    // The vector is static so the captureless lambda can record into it.
    static std::vector<uint32_t> sent;
    // The previous hook is kept and put back at the end so tests run after this one see it
    // unchanged.
    const auto saved = areaEndHooks.sendScoreRanking;
    areaEndHooks.sendScoreRanking = [](uint32_t highScore) {
        sent.push_back(highScore);
        return 0;
    };
    // A high score of 0 expects no exchange at all. 4321 expects exactly one call, carrying 4321.
    for (const uint32_t highScore : {0u, 4321u}) {
        SCOPED_TRACE(highScore);
        sent.clear();
        gameState.highScore = highScore;
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(camptest::EnterPulses(), &error), 0) << error;
        EXPECT_EQ(RunRecordsScreen(), 0);
        EXPECT_EQ(sent, highScore ? std::vector<uint32_t>{highScore} : std::vector<uint32_t>{});
    }
    areaEndHooks.sendScoreRanking = saved;
}

TEST_F(Missions, MonsterInfoListsEachKindOnce) {
    // Type 20 appears twice, type 0 is skipped and type 21 has 0 in its third field. That leaves
    // two kinds, written from index 1 in list order: 20, then 22.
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

namespace {

// Outside versus battles the two results are heroSquads[0] and heroSquads[1]. In versus the first
// result comes from side 1 and the second from side 0.
TEST_F(Missions, ComparedSquadsOutsideAndInVersusBattles) {
    gameState.heroSquads[0] = 11;
    gameState.heroSquads[1] = 12;
    int a = 0, b = 0;
    ComparisonSquads(&a, &b);
    EXPECT_EQ(a, 11);
    EXPECT_EQ(b, 12);

    // Versus: side 1 first; side 1's platoon 0 has no active member, its platoon 1 has one.
    CPlaNode* p[4] = {&gameState.plaNodeTable[20], &gameState.plaNodeTable[21], &gameState.plaNodeTable[22],
                      &gameState.plaNodeTable[23]};
    // Each node's index is set to its table position, so a returned value names the node chosen
    // (20 to 23).
    for (int i = 0; i < 4; ++i)
        p[i]->index = uint16_t(20 + i);
    versusState.flags = kVersusBattle;
    versusState.platoonsPerSide = 2;
    versusState.firstPlatoon[0] = p[0];
    versusState.secondPlatoon[0] = p[1];
    versusState.firstPlatoon[1] = p[2];
    versusState.secondPlatoon[1] = p[3];
    ComparisonSquads(&a, &b);
    EXPECT_EQ(a, 22) << "side 1 without active members: its platoon 0";
    EXPECT_EQ(b, 20) << "side 0 without active members: its platoon 0";

    // An active member of side 1's platoon 1 and of side 0's platoon 0: their squads.
    for (int i = 0; i < 4; ++i)
        p[i]->info = kSquadLevel;
    CChr& m1 = gameState.chrTable[130];
    m1.index = 130;
    m1.hp = 5;
    m1.flags = kChrDeployed;
    m1.node = 23;
    p[3]->children[0] = 130;
    CChr& m0 = gameState.chrTable[40];
    // m0 copies m1's hp of 5 and kChrDeployed, which make a member active here. Only its index and
    // node are changed.
    m0 = m1;
    m0.index = 40;
    m0.node = 20;
    p[0]->children[0] = 40;
    ComparisonSquads(&a, &b);
    // Side 1's active member sits in node 23 and side 0's in node 20, so those nodes are returned.
    EXPECT_EQ(a, 23);
    EXPECT_EQ(b, 20);
}

} // namespace

namespace {

// Only the area's best reached value changes between draws. Best area 1 leaves current area 2
// unreached, and best area 2 marks it reached.
TEST_F(Missions, MonsterPictureOnlyForAreasReachedBefore) {
    // The sheet is this test's own: the screens drawn by later tests of the program find it as
    // it was.
    const bool hadSheet = chrImages[3].FrameCount() > 0;
    ASSERT_EQ(LoadV12FromArchive(chrImages[3], "DATA\\chr03.v12", kArchiveData), 0);
    // Unload runs on every exit from the test body. It releases sheet 3 only if that sheet was not
    // loaded before this test.
    struct Unload {
        bool keep;
        ~Unload() {
            if (!keep) chrImages[3].Release();
        }
    } unload{hadSheet};
    gameState.currentStage = 1;
    gameState.areaNumber = 2;
    // Each call draws into a fresh 960 by 540 picture, so the picture depends only on bestArea.
    auto draw = [](int best) {
        gameState.stageProgress[1].bestArea = uint8_t(best);
        uitest::TestPicture picture(960, 540);
        DrawMonsterInfo(picture.View(), 398, 80, 3);
        return picture;
    };
    const uitest::TestPicture unvisited = draw(1), visited = draw(2), again = draw(2);
    // figure counts pixels that differ between the two pictures in the box x 640 to 709, y 150 to
    // 239. outside counts pixels of the visited picture outside x 380 to 789 and below y 360 that
    // are not 0x4210.
    int figure = 0, outside = 0;
    for (int y = 150; y < 240; ++y)
        for (int x = 640; x < 710; ++x)
            figure += unvisited.At(x, y) != visited.At(x, y) ? 1 : 0;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 960; ++x)
            outside += (x < 380 || x >= 790 || y >= 360) && visited.At(x, y) != 0x4210 ? 1 : 0;
    EXPECT_GT(figure, 100) << "the figure and its shadow only where the area was reached before";
    EXPECT_EQ(outside, 0) << "nothing far outside the 370 by 260 window";
    // Drawing twice from the same state must give identical pixels, so nothing carries over
    // between draws.
    EXPECT_EQ(visited.pixels, again.pixels);
}

} // namespace

namespace {

// A save whose missions are done but none marked as sent (brought from a machine whose Steam
// never stored them): the base phase passes every done mission to Steam again, lowest mission
// first, without a second reward. Once any mission is marked as sent nothing is passed again.
TEST_F(Missions, TheBasePhaseResendsDoneMissionsWhileNoneIsMarkedSent) {
    // popups is the expected number of sound 98 plays, one for each mission passed again.
    struct Row {
        const char* name;
        std::vector<int> done, sent;
        int popups;
    } rows[] = {
        {"done, none sent: each passed again", {2, 9}, {}, 2},
        {"one marked as sent: nothing passed", {2, 9}, {9}, 0},
        {"nothing done", {}, {}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(camptest::EnterPulses(), &error), 0) << error;
        gameState.missionBits[0] = gameState.missionBits[1] = 0;
        for (int m : r.done)
            SetMissionBit(kMissionSetDone, m);
        for (int m : r.sent)
            SetMissionBit(kMissionSetSent, m);
        // panelStep starts at 0, so the 9 expected after any popup can only come from the resend.
        armyScreenState.panelStep = 0;
        uitest::Sounds().clear();
        EXPECT_EQ(ResendDoneMissions(), 0);
        const auto& sounds = uitest::Sounds();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 98), r.popups) << "one popup a mission";
        for (int m = 0; m < kMissionCount; ++m) {
            const bool sentBefore = std::find(r.sent.begin(), r.sent.end(), m) != r.sent.end();
            const bool done = std::find(r.done.begin(), r.done.end(), m) != r.done.end();
            // A mission counts as sent if it was marked before, or if this row passed missions and
            // it is done. Done bits never change.
            EXPECT_EQ(MissionBit(kMissionSetSent, m), sentBefore || (r.popups > 0 && done)) << m;
            EXPECT_EQ(MissionDone(m), done) << m;
        }
        EXPECT_EQ(armyScreenState.panelStep, r.popups > 0 ? 9 : 0) << "the panel settled for the redraw";
        for (int m : r.done)
            EXPECT_EQ(ItemsOfKind(missionRewardKinds[m]), 0) << "no second reward for " << m;
    }
    // ACH03 and ACH10 come from passing missions 2 and 9 in the first row.
    EXPECT_NE(AchievementFile().find("ACH03"), std::string::npos);
    EXPECT_NE(AchievementFile().find("ACH10"), std::string::npos);

    // The base phase's opening does it: the scene opened on such a save passes both missions
    // before its command loop, where the window closes.
    gameState.missionBits[0] = gameState.missionBits[1] = 0;
    // The same save is now opened through the base phase. The close at 1500 pumps past the start
    // falls in its command loop, so RunBasePhase returns -1 after both popups.
    SetMissionBit(kMissionSetDone, 2);
    SetMissionBit(kMissionSetDone, 9);
    uitest::Sounds().clear();
    const int from = int(HeadlessPumpCount());
    std::string scriptError;
    ASSERT_EQ(
        HeadlessLoadScript(camptest::EnterPulses(30) + scriptlines::At(from + 1500, "close"), &scriptError),
        0)
        << scriptError;
    // The loop hooks are copied before sceneMode is pointed at gameState.sceneMode, and restored
    // right after the run.
    const GameLoopHooks keptHooks = gameLoopHooks;
    gameLoopHooks.sceneMode = [] { return int32_t(gameState.sceneMode); };
    EXPECT_EQ(RunBasePhase(1), -1);
    gameLoopHooks = keptHooks;
    EXPECT_TRUE(MissionBit(kMissionSetSent, 2));
    EXPECT_TRUE(MissionBit(kMissionSetSent, 9));
    const auto& opened = uitest::Sounds();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), 98), 2) << "one popup a mission";
    HeadlessReset(); // a fresh window for the case below

    // The window closes during the second popup: the lower mission was passed first.
    gameState.missionBits[0] = gameState.missionBits[1] = 0;
    // The bits are set 9 first, then 2. Enter at 10 pumps dismisses the first popup and the close
    // at 200 falls in the second, so only mission 2 ends up marked sent.
    SetMissionBit(kMissionSetDone, 9);
    SetMissionBit(kMissionSetDone, 2);
    const int at = int(HeadlessPumpCount());
    std::string error;
    ASSERT_EQ(
        HeadlessLoadScript(scriptlines::Key(at + 10, "enter") + scriptlines::At(at + 200, "close"), &error),
        0)
        << error;
    EXPECT_EQ(ResendDoneMissions(), -1);
    EXPECT_TRUE(MissionBit(kMissionSetSent, 2));
    EXPECT_FALSE(MissionBit(kMissionSetSent, 9));
}

} // namespace
