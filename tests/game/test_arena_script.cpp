// The arena on the real program, from a saved game made by the game's own code (turn 10 on the
// area map, four squads, five valid platoon files and a broken one in "pla"): a platoon saved as
// a file from the arena menu, which the game's own loader accepts.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <iterator>
#include <set>
#include <vector>
#include <fstream>
#include <string>

#include "army/formation.h"
#include "army/game_state.h"
#include "army/platoon_file.h"
#include "army/save_game.h"
#include "engine/app/user_paths.h"
#include "engine/data/buffer.h"
#include "fixture_save.h"
#include "game_run.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/treasure_missions.h"
#include "screens/map/battle_result.h"

using namespace gamerun;

namespace {

// The fixture: a new game at turn 10 on the area map with four squads of two soldiers, saved to
// slot 1; "pla" holds five valid one-platoon files (the fifth of the first squad again) and one
// that is not a platoon file.
void SaveFixture(const std::string& folder, int firstSquadLevel = 5) {
    ASSERT_TRUE(SaveCampaignFixture(folder, [&] {
        gameState.turnNumber = 10;
        gameState.sceneMode = 2;
        gameState.flags |= 0x400; // the platoon files' explanation was seen
        // Past the first battle, with stage 2 seen before: no page or message opens the map.
        gameState.flags |= kGameFlagFirstSquadFormed;
        gameState.stageProgress[1].flags = kStageOpen | kStageRevealed | kStageCleared;
        gameState.stageProgress[2].flags = kStageOpen | kStageRevealed;
        ASSERT_NO_FATAL_FAILURE(FillEmptySquads(4, [&](int n) { return n == 0 ? firstSquadLevel : 5; }));
        const CPlaNode& platoon = gameState.plaNodeTable[GetPlayerSquadParent()];
        std::filesystem::create_directories(folder + "/pla");
        for (int i = 0; i < 5; ++i) {
            CBuffer image;
            char owner[16];
            std::snprintf(owner, sizeof owner, "Owner %d", i);
            const int size = BuildPlatoonFile(image, owner, platoon.children[i % 4], 0);
            ASSERT_GT(size, 0);
            std::ofstream out(folder + "/pla/file" + std::to_string(i) + ".pla1", std::ios::binary);
            out.write(reinterpret_cast<const char*>(image.data), size);
        }
        std::ofstream(folder + "/pla/broken.pla1") << "not a platoon file";
    }));
}

// The platoon files, each as its path followed by its bytes, in order.
std::vector<std::string> PlatoonFiles(const RunFolder& folder) {
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(folder.path() + "/pla"))
        files.push_back(f.path().string() + ReadFileText(f.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

namespace {

// What the game in memory holds before a run: the serials of the items in use (unique among
// them, so an item made in a freed slot still counts as new) and the treasure missions done.
struct Before {
    std::set<int32_t> serials;
    bool missions[kMissionCount] = {};
};
Before TakeBefore() {
    Before b;
    for (int i = 1; i <= kLastItemSlot; ++i)
        if (gameState.itemTable[i].flags & kItemInUse) b.serials.insert(gameState.itemTable[i].serial);
    for (int m = 0; m < kMissionCount; ++m)
        b.missions[m] = MissionDone(m);
    return b;
}

// The saved game the run left in slot 1, loaded by the game's code: no enemy unit left and no
// item made but the rewards (item kinds in `rewards`, each at most once), the rewards of the
// treasure missions done meanwhile and the weapons of the new turn's volunteers.
void ExpectCleanArenaSave(const RunFolder& folder, const Before& before, std::multiset<int> rewards) {
    ASSERT_EQ(SetExeFolder(folder.path().c_str()), 0);
    ASSERT_EQ(LoadGame(1), 0);
    for (int slot = kFirstEnemyUnit; slot <= kLastEnemyUnit; ++slot)
        EXPECT_EQ(gameState.chrTable[slot].index, 0) << "enemy slot " << slot;
    for (int m = 0; m < kMissionCount; ++m)
        if (MissionDone(m) && !before.missions[m] && missionRewardKinds[m] != 0)
            rewards.insert(missionRewardKinds[m]);
    for (int item = 1; item <= kLastItemSlot; ++item) {
        const CItem& it = gameState.itemTable[item];
        if (!(it.flags & kItemInUse) || before.serials.count(it.serial)) continue;
        const int owner = it.owner;
        if (owner > 0 && owner < kFirstEnemyUnit && (gameState.chrTable[owner].flags & kChrVolunteer) &&
            gameState.chrTable[owner].weapon == item)
            continue;
        const auto reward = rewards.find(it.kind);
        if (reward == rewards.end()) {
            ADD_FAILURE() << "new item " << item << " of kind " << it.kind << " owner " << owner;
        } else {
            rewards.erase(reward);
        }
    }
    for (int kind : rewards)
        ADD_FAILURE() << "no reward of kind " << kind;
}

// From the area map: the arena button, the menu's ladder entry.
std::string ToArenaMenuEntry(int entryY) {
    return kFirstStart + Click(480, 300, 900) + Click(146, 293, 1200) + Click(475, entryY, 1290);
}

} // namespace

namespace {

// The corner of the screen holding the versus end's "Winner" box: 0 the left one in side 0's
// green, 1 the right one in side 1's red, -1 neither or both.
int WinnerBoxCorner(const Picture& shot) {
    if (shot.width != 960 || shot.height != 540) return -1;
    const Rgb left = shot.At(56, 64), right = shot.At(716, 64);
    const bool green = left.g > 160 && left.r < 90;
    const bool red = right.r > 160 && right.g < 90;
    return green && !red ? 0 : red && !green ? 1 : -1;
}

} // namespace

// Ladder 0 from the last place: the first squad against place 19 (ladder page of places 11-20,
// row 8). A squad far above the platoon wins the place; a weak one loses and keeps place 20. The
// battle's end names the winner over the field (shot "winner.bmp") and shows the winning
// platoon's members under the winner's box in its corner (shot "members.bmp").
TEST(ArenaScript, LadderMatchMovesThePlaceOnlyOnAWin) {
    // Enter goes on until the run is back at the base (a win's end takes three presses more), and
    // no further: pressed on there it would hire a volunteer and rename it, which saves the game.
    struct Case {
        int level;
        int place;
        int winnerShot, membersShot; // pumps: the weak squad is beaten sooner than the strong one wins
        int lastEnter;
    } cases[] = {{60, 19, 2250, 2350, 3100}, {1, 20, 2110, 2200, 2800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        RunFolder folder;
        SaveFixture(folder.path(), c.level);
        const Before before = TakeBefore();
        const std::string script =
            ToArenaMenuEntry(183) + Click(240, 183, 1370) + Click(560, 397, 1450) + Key("enter", 1530) +
            Key("enter", 1570) + Click(480, 300, 1700) + Click(480, 300, 1900) + Click(480, 300, 2100) +
            EnterEvery100(2300, c.lastEnter + 1) + "@" + std::to_string(c.winnerShot) + " shot " +
            folder.path() + "/winner.bmp\n@" + std::to_string(c.membersShot) + " shot " + folder.path() +
            "/members.bmp\n@5000 close\n";
        ASSERT_NO_FATAL_FAILURE(ExpectCleanExitWithData(RunHeadless(folder, script)));
        // The player's squad is side 0: a win puts the box on the left, a loss on the right.
        EXPECT_EQ(ReadBmp(folder.path() + "/winner.bmp").width, 960);
        EXPECT_EQ(WinnerBoxCorner(ReadBmp(folder.path() + "/winner.bmp")), -1);
        EXPECT_EQ(WinnerBoxCorner(ReadBmp(folder.path() + "/members.bmp")), c.place == 19 ? 0 : 1);
        std::multiset<int> rewards;
        if (c.place == 19 && arenaLadderRewards[0][19] != 0) rewards.insert(arenaLadderRewards[0][19]);
        ExpectCleanArenaSave(folder, before, rewards);
        EXPECT_EQ(gameState.arenaPlace[0], c.place);
        EXPECT_EQ(gameState.arenaPlace[1], kArenaLadderRows);
        EXPECT_EQ(gameState.turnNumber, 11u); // back at the base for the next turn
        EXPECT_EQ(gameState.currentStage, 0); // the arena's normal end
    }
}

// A whole tournament of the player's four squads (single: two matches, then the final) and one
// of the five valid platoon files (two matches, the reshuffle of the three left, two more): the
// arena ends normally, the army goes back to the base for the next turn, the save holds no
// enemy and no item but mission rewards, and the player's soldiers, their weapons and the files
// are all still there.
TEST(ArenaScript, TournamentsEndAtTheBaseWithACleanSave) {
    struct Case {
        const char* name;
        std::string script;
    } cases[] = {
        {"squads",
         ToArenaMenuEntry(241) + Click(475, 241, 1370) + EnterEvery100(1600, 4600) + "@5000 close\n"},
        // Enter stops soon after the base is back (between pumps 4300 and 4400): pressed on for long there it
        // would hire a volunteer and rename it, which saves the game.
        {"files",
         ToArenaMenuEntry(357) + Click(475, 183, 1370) + EnterEvery100(1500, 4500) + "@6000 close\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        SaveFixture(folder.path());
        const Before before = TakeBefore();
        // The player's soldiers and the serials of their weapons.
        std::vector<std::pair<int, int32_t>> soldiers;
        const CPlaNode& platoon = gameState.plaNodeTable[GetPlayerSquadParent()];
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 2; ++k) {
                const CChr& u = gameState.chrTable[gameState.plaNodeTable[platoon.children[i]].children[k]];
                soldiers.emplace_back(u.index, gameState.itemTable[u.weapon].serial);
            }
        const std::vector<std::string> files = PlatoonFiles(folder);

        ASSERT_NO_FATAL_FAILURE(ExpectCleanExitWithData(RunHeadless(folder, c.script)));
        ExpectCleanArenaSave(folder, before, {});
        EXPECT_EQ(gameState.turnNumber, 11u);
        EXPECT_EQ(gameState.currentStage, 0);
        EXPECT_EQ(gameState.arenaPlace[0], kArenaLadderRows);
        for (const auto& [slot, serial] : soldiers) {
            const CChr& u = gameState.chrTable[slot];
            EXPECT_EQ(u.index, slot);
            EXPECT_EQ(gameState.itemTable[u.weapon].serial, serial) << "unit " << slot;
        }
        EXPECT_EQ(PlatoonFiles(folder), files);
    }
}

TEST(ArenaScript, SavedPlatoonFileLoadsBack) {
    RunFolder folder;
    SaveFixture(folder.path());
    const Before before = TakeBefore();
    // The arena button, the menu's platoon files, "save one platoon", the first squad, the
    // default name and its confirmation, the saved message; then back to the base (its
    // question answered OK), whose entry saves the game.
    // The first click dismisses the area map's name card; the map takes input from about pump 1000.
    const std::string script = kFirstStart + Click(480, 300, 900) + Click(146, 293, 1200) +
                               Click(475, 357, 1290) + Click(475, 299, 1370) + Key("enter", 1450) +
                               Key("enter", 1520) + Key("enter", 1570) + Key("enter", 1620) +
                               Key("enter", 1670) + Click(134, 483, 1800) + Key("enter", 1900) +
                               Key("enter", 2000) + "@3500 close\n";
    const RunResult run = RunHeadless(folder, script);
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExitWithData(run));
    PlaRecord record;
    const std::string file = folder.path() + "/pla/Warrior_s platoon.pla1";
    EXPECT_EQ(LoadPlatoonRecord(file.c_str(), 0, record, false, nullptr), 1) << run.err;
    EXPECT_EQ(record.soldiers[0], 2) << run.err;
    // The menu's way out leaves the arena's stage set; nothing of the arena is in the save.
    ExpectCleanArenaSave(folder, before, {});
    EXPECT_EQ(gameState.turnNumber, 11u);
    EXPECT_EQ(gameState.currentStage, 13);
}
