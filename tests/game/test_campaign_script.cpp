// The campaign's menus on the real program, scripted from a first start: the heroes named (the
// second refused once for the first's name; the pair answered NO, CANCEL, YES), the treasure
// hints completing mission 3, the soldier export, the records tab, the system menu's save and
// the way back to it. The files are read back through the game's own loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "army/game_state.h"
#include "army/save_game.h"
#include "fixture_save.h"
#include "game_run.h"
#include "items_of_kind.h"

using namespace gamerun;

TEST(CampaignScript, NamesHintsExportRecordsAndSystemSave) {
    RunFolder folder;
    const std::string script = ScriptFile("campaign_menus.txt");
    ASSERT_FALSE(script.empty());
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(RunHeadless(folder, script)));

    ASSERT_TRUE(LoadSaveFile(folder.path() + "/save_mg3_1.dat"));
    EXPECT_STREQ(gameState.chrTable[1].name, "Alice");
    EXPECT_STREQ(gameState.chrTable[2].name, "Bruno") << "the refused name never reached the file";

    ASSERT_TRUE(LoadSaveFile(folder.path() + "/save_mg3_11.dat"));
    EXPECT_STREQ(gameState.chrTable[1].name, "Alice");
    EXPECT_STREQ(gameState.chrTable[2].name, "Bruno");
    EXPECT_EQ(ItemsOfKind(74), 1) << "mission 3's Flame Bow";
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(gameState.missionBits)[4] & 0x10, 0x10) << "mission 3 done";

    const std::string csv = ReadFileText(folder.path() + "/soldier_data.csv");
    const std::string header =
        "Name,Job,Growth "
        "(%),Force,Equ.Force,HP,SP,WP,Atk,Def,Tec,Equ.Atk,Equ.Def,Hit,Eva,Skill1,Skill2,Skill3,"
        "Weapon,Magic Weapon,Platoon,Formation,Spirit,Mon.Kill,Arena.Kill,\r\n";
    ASSERT_EQ(csv.compare(0, header.size(), header), 0) << csv;
    EXPECT_NE(csv.find("\r\nAlice,"), std::string::npos);
    EXPECT_NE(csv.find("\r\nBruno,"), std::string::npos);

    EXPECT_NE(ReadFileText(folder.path() + "/steam_achievements.txt").find("ACH04 1"), std::string::npos);
}
