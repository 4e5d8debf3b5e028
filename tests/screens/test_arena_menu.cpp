// The arena menu run under scripted keys: the closed arena's message, the squad tournament's
// choices and their way back, and saving a platoon as a file with the cancels that go back to the
// squad pick.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "army/army_setup.h"
#include "army/field/field_state.h"
#include "army/platoon_file.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/ui/dialogs.h"
#include "engine/app/image_globals.h"
#include "engine/data/le7_archive.h"
#include "engine/render/sheet_archive.h"
#include "engine/render/screen_image.h"
#include "engine/ui/modal_contract.h"
#include "engine/ui/text_entry.h"
#include "map/map_test_env.h"
#include "screens/arena/arena_menu.h"
#include "screens/arena/arena_state.h"
#include "screens/scene_redraw.h"
#include "script_lines.h"

namespace {

namespace fs = std::filesystem;

// Key presses 40 pumps apart from pump `first` on.
std::string MenuKeys(const std::vector<std::string>& keys, int first = 20, int step = 40) {
    return scriptlines::Keys(keys, first, step);
}

class ArenaMenu : public maptest::MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        folder_ = std::make_unique<camptest::TempExeFolder>(
            std::string("arena_menu_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            "_" + std::to_string(::getpid()));
    }
    // The scene and army a row starts from: the area map at `turn` with `squads` squads of one
    // soldier each.
    std::function<void()> Setup(int turn, int squads) {
        return [this, turn, squads] {
            camptest::ResetCampaign();
            MapTest::ResetArmy();
            gameState.turnNumber = uint32_t(turn);
            gameState.sceneMode = kSceneAreaMap;
            gameState.flags |= 0x400; // the load explanation was seen
            versusState = VersusState{};
            for (int i = 0; i < squads; ++i)
                AddSoldier(i);
        };
    }
    fs::path Pla() const { return folder_->path() / "pla"; }
    std::unique_ptr<camptest::TempExeFolder> folder_;
};

TEST_F(ArenaMenu, ClosedArenaShowsItsMessage) {
    uitest::CheckModalContract(RunArenaMenu,
                               {{"one squad before turn 9", MenuKeys({"enter"}), 0,
                                 [] { EXPECT_EQ(camptest::Shown(), (std::vector<std::string>{"m657"})); }},
                                {"window closes", "@10 close\n", -1}},
                               Setup(8, 1));
}

TEST_F(ArenaMenu, SquadTournamentChoicesAndTheirWayBack) {
    uitest::CheckModalContract(
        RunArenaMenu,
        {
            // Before turn 9 only the squad tournament is open; single with three squads. The
            // question comes up without a cursor after the menu (the pointer counts as last
            // used), so its first Enter only shows the cursor.
            {"single", MenuKeys({"enter", "enter", "enter"}), kArenaSquads,
             [] {
                 EXPECT_EQ(versusState.kind, kArenaSquads);
                 EXPECT_EQ(versusState.platoonsPerSide, 1);
                 EXPECT_EQ(ArenaBracketCount(), 3);
             }},
            // Cancelling the single/double question goes back to the menu, where Esc leaves.
            {"back to the menu", MenuKeys({"enter", "esc", "esc"}), 0, [] { EXPECT_EQ(ArenaBracketCount(), 0); }},
            {"Esc leaves", MenuKeys({"esc"}), 0},
        },
        Setup(8, 3));
}

// A left click at (x, y) at pump `at`.
std::string Click(int x, int y, int at) {
    return scriptlines::Click(at, x, y, 2, 5);
}

TEST_F(ArenaMenu, SavingAPlatoonWritesAFileTheGameLoads) {
    // The game's own save after a confirmed text entry.
    const auto keptSave = textEntrySaveHook;
    textEntrySaveHook = SaveAfterTextEntry;
    const std::string file = (Pla() / "Warrior_s platoon.pla1").string();
    // Menu entry 4 (platoon files) and its entry 3 (save one platoon) clicked, the first squad
    // picked, the default name (the leader's, its apostrophe made safe) taken and confirmed, the
    // saved message answered.
    std::string toName = Click(475, 357, 20) + Click(475, 299, 80) + MenuKeys({"enter"}, 140);
    const std::string saveScript = toName + MenuKeys({"enter", "enter", "enter", "enter"}, 200);
    // The name entry cancelled (an empty name confirmed): back to the squad pick, not the menu;
    // the pick again, and the default name this time.
    const std::string cancelScript = toName + MenuKeys(std::vector<std::string>(20, "backspace"), 200, 6) +
                                     MenuKeys({"enter", "enter", "enter", "enter", "enter", "enter"}, 340);
    // The squad pick cancelled: back to the file question, then to the menu, where Esc leaves.
    const std::string pickCancelled =
        Click(475, 357, 20) + Click(475, 299, 80) + MenuKeys({"esc", "esc", "esc"}, 140);

    // A confirmed name saves the game to the current slot, as every confirmed text entry does.
    auto gameSaved = [&] {
        const fs::path save = folder_->path() / ("save_mg3_" + std::to_string(CurrentSlot() + 1) + ".dat");
        const bool saved = fs::exists(save);
        fs::remove(save);
        return saved;
    };
    auto loads = [&] {
        PlaRecord record;
        ASSERT_EQ(LoadPlatoonRecord(file.c_str(), 0, record, false, nullptr), 1);
        EXPECT_STREQ(record.owner, "Warrior_s platoon");
        EXPECT_EQ(record.soldiers[0], 1);
        fs::remove(file);
    };
    auto savedAndLoads = [&] {
        EXPECT_TRUE(gameSaved());
        loads();
    };
    uitest::CheckModalContract(RunArenaMenu,
                               {
                                   {"saved", saveScript, 0, savedAndLoads},
                                   {"name cancelled, picked again", cancelScript, 0, savedAndLoads},
                                   {"pick cancelled", pickCancelled, 0,
                                    [&] {
                                        EXPECT_FALSE(fs::exists(file));
                                        EXPECT_FALSE(gameSaved());
                                    }},
                               },
                               Setup(10, 2));

    // A file of that name already there: CANCEL at the overwrite question keeps the old file and
    // Esc then leads back out through the squad pick, the file question and the menu; OK
    // replaces it.
    auto withOldFile = [&, setup = Setup(10, 2)] {
        setup();
        fs::create_directories(Pla());
        std::ofstream(file) << "old";
    };
    uitest::CheckModalContract(
        RunArenaMenu,
        {
            {"overwrite cancelled", toName + MenuKeys({"enter", "enter", "esc", "esc", "esc", "esc", "esc"}, 200),
             0,
             [&] {
                 std::ifstream in(file);
                 std::string text;
                 in >> text;
                 EXPECT_EQ(text, "old");
             }},
            {"overwrite confirmed", toName + MenuKeys({"enter", "enter", "enter", "enter", "enter"}, 200), 0,
             loads},
        },
        withOldFile);
    textEntrySaveHook = keptSave;
}

// What the ranked battle's entry was asked to register.
struct RankedEntry {
    int calls = 0, squad = 0, mode = 0, second = 0;
};
RankedEntry rankedEntry;

TEST_F(ArenaMenu, TheOnlineQuestionAskedAgainTakesTheNewAnswer) {
    const auto keptHook = arenaRankedBattleHook;
    arenaRankedBattleHook = [](int squad, int mode, int second) {
        rankedEntry = RankedEntry{rankedEntry.calls + 1, squad, mode, second};
        return 0;
    };
    auto setup = [base = Setup(10, 3)] {
        base();
        rankedEntry = RankedEntry{};
    };
    // Menu entry 3 (online) and its double battle clicked; the squad pick left empty with Esc, so
    // the question comes again.
    const std::string emptyPick = Click(475, 299, 20) + Click(475, 299, 80) + MenuKeys({"esc"}, 140);
    uitest::CheckModalContract(
        RunArenaMenu,
        {
            // Single this time: one squad picked (the list's first row) registers a single battle.
            {"double, then single", emptyPick + Click(475, 241, 200) + Click(500, 140, 260), kArenaOnline,
             [] {
                 EXPECT_EQ(rankedEntry.calls, 1);
                 EXPECT_NE(rankedEntry.squad, 0);
                 EXPECT_EQ(rankedEntry.mode, 1);
                 EXPECT_EQ(rankedEntry.second, 0);
                 EXPECT_EQ(versusState.platoonsPerSide, 1);
             }},
            // The repeated question cancelled: back to the menu, where the squad tournament (entry
            // 2, single) can still be chosen.
            {"question cancelled",
             emptyPick + MenuKeys({"esc"}, 200) + Click(475, 241, 260) + Click(475, 241, 320), kArenaSquads,
             [] { EXPECT_EQ(rankedEntry.calls, 0); }},
        },
        setup);
    arenaRankedBattleHook = keptHook;
}

// The arena menu's pointer at the online entry: from turn 20 on, while the player has no online
// single rank, and only on the turn on which it first showed in this run of the program.
TEST_F(ArenaMenu, OnlinePointerShowsOnTheFirstTurnItCanInThisRun) {
    camptest::ResetCampaign();
    const bool hadMain = mainImage.FrameCount() > 0;
    if (!hadMain) {
        ASSERT_EQ(OpenArchive(kArchiveData, false), 0);
        ASSERT_EQ(LoadV12FromArchive(mainImage, "DATA\\main.v12", kArchiveData), 0);
        CloseArchive();
    }
    const uint32_t keepLatch = onlinePointerTurn;
    onlinePointerTurn = 0; // a fresh run of the program
    choiceDialogState.entries[2].x = 200;
    choiceDialogState.entries[2].y = 250;
    struct Step {
        uint32_t turn;
        uint16_t singleRank;
        bool shown;
    } steps[] = {
        {19, 0, false}, // too early: nothing latched yet
        {20, 7, false}, // ranked: nothing latched yet
        {20, 0, true},  // the first turn it can: latched
        {20, 0, true},  // again on that turn
        {21, 0, false}, // a later turn of the same run
        {20, 0, true},  // the latched turn itself (a game reloaded)
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(testing::Message() << "turn " << st.turn << ", rank " << st.singleRank);
        gameState.turnNumber = st.turn;
        gameState.onlineBestRank[0] = st.singleRank;
        std::fill(screenPixels, screenPixels + kScreenWidth * kScreenHeight, uint16_t(0x0842));
        EXPECT_EQ(ArenaMenuFrame(0), 0);
        const bool drawn = std::any_of(screenPixels, screenPixels + kScreenWidth * kScreenHeight,
                                       [](uint16_t p) { return p != 0x0842; });
        EXPECT_EQ(drawn, st.shown);
    }
    onlinePointerTurn = keepLatch;
    if (!hadMain) mainImage.Release();
}

} // namespace
