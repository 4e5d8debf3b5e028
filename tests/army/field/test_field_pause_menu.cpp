// The battle field's pause menu as a modal routine, and its entry icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "army/field/field_commands.h"
#include "army/field/field_state.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "engine/app/image_globals.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/modal_contract.h"

namespace {

bool Played(int slot) {
    const std::vector<int>& s = uitest::Sounds();
    return std::find(s.begin(), s.end(), slot) != s.end();
}

long TimesPlayed(int slot) {
    const std::vector<int>& s = uitest::Sounds();
    return std::count(s.begin(), s.end(), slot);
}

// A key pressed and let go every ten pumps from pump `from` to pump `to`.
std::string PressEvery(const char* key, int from, int to) {
    std::string script;
    for (int at = from; at <= to; at += 10)
        script += "@" + std::to_string(at) + " key " + key + " down\n@" + std::to_string(at + 3) + " key " +
                  key + " up\n";
    return script;
}

constexpr int kChooseSound = 0;      // the menu took an entry
constexpr int kCancelSound = 1;      // a dialog was cancelled
constexpr int kMenuSound = 21;       // the menu opens (again)
constexpr int kPagesClosedSound = 5; // the help pages were shown to their end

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

// The leave entry is greyed out on stage 1 until it was first cleared and in a versus battle
// still going on; Enter then takes the help, whose pages lead back to the menu. Otherwise Enter
// takes leave, and the field is left when its prompt is confirmed.
TEST(FieldPauseMenu, LeaveEntryGreyedOrLeavingAndTheHelpLoop) {
    // Enter a few times (enough for the menu, long before the five help pages are through), then
    // Esc until the end: the pages, then the menu shown again, are dismissed with it.
    const std::string helpThenEsc = PressEvery("enter", 5, 45) + PressEvery("esc", 200, 2000);
    const std::string enterThroughout = PressEvery("enter", 5, 1000);
    // The pointer is in use, so no entry starts selected: the first Enter brings the cursor and
    // the second takes the entry.
    const std::string enterThenEsc = PressEvery("enter", 5, 15) + PressEvery("esc", 60, 600);
    struct Case {
        const char* what;
        int stage;
        bool stageCleared;
        bool versus;
        bool areaOver;
        std::string script;
        int result;
        bool greyed;
        long menus; // times the menu was shown
        bool help;  // the help pages were shown
    } cases[] = {
        {"stage 1 before its first clear", 1, false, false, false, helpThenEsc, 0, true, 2, true},
        {"stage 1 cleared, leave confirmed", 1, true, false, false, enterThroughout, 1, false, 1, false},
        {"another stage, leave confirmed", 3, false, false, false, enterThroughout, 1, false, 1, false},
        {"another stage, leave cancelled at the prompt", 3, false, false, false, enterThenEsc, 0, false, 1,
         false},
        {"a versus battle going on", 3, false, true, false, helpThenEsc, 0, true, 2, true},
        {"a versus battle whose area is over", 3, false, true, true, enterThroughout, 1, false, 1, false},
    };
    CSurface& page = sceneSurfaces[0];
    const bool hadPage = page.pixels != nullptr;
    if (!hadPage) {
        ASSERT_EQ(page.Alloc(960, 540), 0);
    }
    for (const Case& c : cases) {
        uitest::CheckModalContract(
            [] { return RunFieldPauseMenu(); },
            {{c.what, c.script, c.result,
              [&c] {
                  EXPECT_EQ(choiceDialogState.entries[0].state == kButtonDisabled, c.greyed) << c.what;
                  EXPECT_EQ(TimesPlayed(kMenuSound), c.menus) << c.what;
                  EXPECT_EQ(Played(kPagesClosedSound), c.help) << c.what;
                  EXPECT_TRUE(Played(kChooseSound)) << c.what << ": an entry was taken";
                  if (c.result == 0) {
                      EXPECT_TRUE(Played(kCancelSound)) << c.what;
                  }
              }}},
            [&c] {
                std::memset(&gameState, 0, sizeof gameState);
                fieldState = FieldState{};
                versusState = VersusState{};
                gameState.currentStage = static_cast<uint16_t>(c.stage);
                if (c.stageCleared) gameState.stageProgress[1].flags = kStageCleared;
                if (c.versus) versusState.flags = kVersusBattle;
                if (c.areaOver) fieldState.flags = kFieldAreaOver;
            });
    }
    std::memset(&gameState, 0, sizeof gameState);
    versusState = VersusState{};
    fieldState = FieldState{};
    if (!hadPage) page.Free();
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
