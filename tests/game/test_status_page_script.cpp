// A soldier's status page on the real program, from a saved game and a face folder the test
// makes: the page opened from the soldiers panel; a mark, a face picture and a formation row
// chosen; the spirit, the kill record and a skill's help read; a step to the next soldier and
// back; a new name typed; the page left. The slot's save is read back through the game's loader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "army/field/field_reset.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "army/unit_rules.h"
#include "engine/app/user_paths.h"
#include "fixture_save.h"
#include "game_run.h"

using namespace gamerun;

namespace {

// A 24-bit 160 x 214 bottom-up picture of one colour.
std::string FacePicture(uint8_t r, uint8_t g, uint8_t b) {
    const int w = 160, h = 214, row = w * 3;
    const uint32_t size = 54 + uint32_t(row) * h;
    std::string f(size, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    f[26] = 1;
    f[28] = 24;
    put32(34, uint32_t(row) * h);
    for (size_t p = 54; p + 2 < size; p += 3) {
        f[p] = char(b);
        f[p + 1] = char(g);
        f[p + 2] = char(r);
    }
    return f;
}

// A new game at turn 3 with both heroes named and two soldiers in the first squad; the save in
// slot 1 and face 02 in the folder. The first soldier's slot.
int SaveStatusFixture(const std::string& folder) {
    int first = 0;
    EXPECT_TRUE(SaveCampaignFixture(folder, [&] {
        const CPlaNode* parent = NodeAt(GetPlayerSquadParent());
        EXPECT_NE(parent, nullptr);
        const char* names[2] = {"Dora", "Emil"};
        for (int i = 0; i < 2; ++i) {
            const int slot = CreateChr(false, 3, 0, 5, false, 0, 0);
            EXPECT_GT(slot, 0);
            std::strcpy(gameState.chrTable[slot].name, names[i]);
            AttachUnitToNode(parent->children[0], &gameState.chrTable[slot]);
            if (i == 0) first = slot;
        }
        AtTheBaseOnTurnThree();
    }));
    std::filesystem::create_directories(folder + "/face");
    std::ofstream(folder + "/face/02.bmp", std::ios::binary) << FacePicture(200, 120, 40);
    return first;
}

} // namespace

TEST(StatusPageScript, MarkFaceFormationAndNameReachTheSave) {
    RunFolder folder;
    const int dora = SaveStatusFixture(folder.path());
    std::string script = ScriptFile("status_page.txt");
    ASSERT_FALSE(script.empty());
    for (size_t at = script.find("{DIR}"); at != std::string::npos; at = script.find("{DIR}", at))
        script.replace(at, 5, folder.path());
    const RunResult run = RunHeadless(folder, script);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(LoadSaveFile(folder.path() + "/save_mg3_1.dat"));
    const CChr& c = gameState.chrTable[dora];
    EXPECT_STREQ(c.name, "Ines");
    EXPECT_EQ(ChrMark(c), 3);
    EXPECT_EQ(c.face, 2);
    EXPECT_EQ(ChrFormationRow(c), 2);
    for (const char* shot : {"status_page.bmp", "kill_record.bmp", "squads.bmp"}) {
        const Picture picture = ReadBmp(folder.path() + "/" + shot);
        EXPECT_EQ(picture.width, 960) << shot;
        EXPECT_EQ(picture.height, 540) << shot;
    }
}
