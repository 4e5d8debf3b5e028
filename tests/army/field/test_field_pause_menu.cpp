// The battle field's pause menu as a modal routine, and its entry icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "army/field/field_commands.h"
#include "army/field/field_state.h"
#include "army/game_state.h"
#include "engine/ui/modal_contract.h"

namespace {

bool Played(int slot) {
    const std::vector<int>& s = uitest::Sounds();
    return std::find(s.begin(), s.end(), slot) != s.end();
}

TEST(FieldPauseMenu, KeepsTheModalContract) {
    uitest::CheckModalContract([] { return RunFieldPauseMenu(); },
                               {
                                   {"Esc goes back to the field", "@5 key esc down\n@8 key esc up\n", 0,
                                    [] { EXPECT_TRUE(Played(21)); }},
                                   {"the window closes", "@3 close\n", -1},
                               },
                               [] {
                                   std::memset(&gameState, 0, sizeof gameState);
                                   fieldState = FieldState{};
                                   versusState = VersusState{};
                               });
}

TEST(FieldPauseMenu, IconsOfTheTwoEntries) {
    uitest::ResetUi();
    uitest::TestPicture picture(64, 40);
    EXPECT_EQ(DrawPauseMenuIcon(picture.View(), 0, 0, 0), 8);
    int changed = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
            changed += picture.At(x, y) != 0x4210;
    EXPECT_GT(changed, 0) << "entry 0 draws its icon";
    uitest::TestPicture other(64, 40);
    EXPECT_EQ(DrawPauseMenuIcon(other.View(), 5, 0, 0), 8);
    EXPECT_EQ(std::memcmp(other.pixels.data(), uitest::TestPicture(64, 40).pixels.data(), 64 * 40 * 2), 0)
        << "other entries draw nothing";
}

} // namespace
