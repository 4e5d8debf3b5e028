// The status page's loop under input scripts (stepping, read-only pages, leaving with or without
// a save), and the choices it opens: marks, formations, dismissal and face pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "army_fixture.h"
#include "army/unit_rules.h"
#include "engine/app/runtime.h"
#include "engine/data/bmp_image.h"
#include "engine/platform/headless.h"
#include "engine/ui/modal_contract.h"
#include "screens/army/army_draw.h"
#include "screens/army/soldier_commands.h"
#include "screens/army/soldier_status.h"
#include "screens/army/status_rows.h"
#include "screens/campaign/campaign_test_env.h"
#include "screens/scene_redraw.h"
#include "script_lines.h"

namespace {

using armytest::ArmyFixture;
namespace fs = std::filesystem;

using scriptlines::At;
using scriptlines::Press;

struct StatusPage : ArmyFixture {
    std::unique_ptr<camptest::TempExeFolder> folder;
    void SetUp() override {
        ArmyFixture::SetUp();
        armytest::LoadEnglishTexts();
        folder = std::make_unique<camptest::TempExeFolder>(
            std::string("army_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        campaignFlags = 0;
        gameState.storyStep = 0;
        for (int i = 3; i <= 5; ++i)
            MakeUnit(i);
        SetRows({3, 4, 5});
    }
    void Script(const std::string& s) {
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(s, &error), 0) << error;
    }
};

TEST_F(StatusPage, StepRowsWrapAndSkipTheEmptyRow) {
    struct Case {
        int row, direction, expected;
    };
    const Case plain[] = {{0, 1, 1}, {2, 1, 0}, {0, -1, 2}, {1, -1, 0}};
    for (const Case& c : plain)
        EXPECT_EQ(StatusStepRow(c.row, c.direction), c.expected) << c.row;
    // Row 0 is the empty recruit row: stepping onto it jumps to row 1 (next) or the last (previous).
    SetRows({0, 3, 4, 5});
    const Case recruit[] = {{3, 1, 1}, {1, -1, 3}, {2, -1, 1}};
    for (const Case& c : recruit)
        EXPECT_EQ(StatusStepRow(c.row, c.direction), c.expected) << c.row;
}

TEST_F(StatusPage, WheelStepsUnlessReadOnly) {
    uitest::CheckModalContract(
        [&] { return RunSoldierStatus(&gameState.chrTable[3], 0, false); },
        {{"a wheel turn down steps to the next soldier", At(40, "wheel -1") + Press(80, "key esc"), 0,
          [] {
              EXPECT_EQ(currentUnit, &gameState.chrTable[4]);
              EXPECT_EQ(statusRow, 1);
          }},
         {"up steps back, wrapping to the last", At(40, "wheel 1") + Press(80, "key esc"), 0,
          [] { EXPECT_EQ(statusRow, 2); }},
         {"the window closes", At(50, "close"), -1}},
        // Leaving refills the panel the page came from, so each run starts from the same rows.
        [&] {
            SetRows({3, 4, 5});
        });
    uitest::CheckModalContract(
        [&] { return RunSoldierStatus(&gameState.chrTable[3], 0, true); },
        {{"read-only: the wheel does nothing", At(40, "wheel -1") + Press(80, "key esc"), 0, [] {
              EXPECT_EQ(currentUnit, &gameState.chrTable[3]);
              EXPECT_EQ(statusPageButtons[kStatusPrevious].state, kButtonDisabled);
              EXPECT_EQ(statusPageButtons[kStatusNext].state, kButtonDisabled);
          }}});
    // One row only: nothing to step to.
    SetRows({3});
    uitest::CheckModalContract([&] { return RunSoldierStatus(&gameState.chrTable[3], 0, false); },
                               {{"one row", At(40, "wheel -1") + Press(80, "key esc"), 0,
                                 [] { EXPECT_EQ(currentUnit, &gameState.chrTable[3]); }}});
}

// The pumps at which the status page stepped (its sound 22; the first is the page opening).
std::vector<uint32_t> statusStepPumps;

// Holding the left button on the previous or next button steps at once, again after 14 frames
// of the page, then every 2 frames, each step bringing its page on with a transition.
TEST_F(StatusPage, HeldStepButtonsRepeat) {
    for (int i = 6; i <= 20; ++i)
        MakeUnit(i);
    SetRows({3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    constexpr int kRows = 18;
    struct Case {
        const char* name;
        int y;         // a point of the button
        int direction; // of each step
    } cases[] = {{"next", 420, 1}, {"previous", 310, -1}};
    for (const Case& c : cases) {
        uitest::CheckModalContract(
            [&] { return RunSoldierStatus(&gameState.chrTable[3], 0, false); },
            {{c.name,
              At(60, "mouse 880 " + std::to_string(c.y)) + Press(70, "button left", 60) +
                  Press(200, "key esc"),
              0,
              [&] {
                  ASSERT_GE(statusStepPumps.size(), 5u) << "the opening and at least four steps";
                  const std::vector<uint32_t> steps(statusStepPumps.begin() + 1, statusStepPumps.end());
                  EXPECT_EQ(steps[0], 70u) << "the first step comes with the press";
                  // Each gap is the page frames waited plus the one transition between: 14 page
                  // frames to the first repeat, 2 to each one after.
                  const uint32_t first = steps[1] - steps[0];
                  const uint32_t next = steps[2] - steps[1];
                  EXPECT_EQ(first - next, 12u);
                  for (size_t k = 3; k < steps.size(); ++k)
                      EXPECT_EQ(steps[k] - steps[k - 1], next) << k;
                  EXPECT_LT(steps.back(), 130u) << "no step after the release";
                  const int moved = static_cast<int>(steps.size()) * c.direction;
                  EXPECT_EQ(statusRow, ((moved % kRows) + kRows) % kRows);
              }}},
            [&] {
                SetRows({3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
                statusStepPumps.clear();
                frameHooks.playSystemSound = [](int slot) {
                    uitest::Sounds().push_back(slot);
                    if (slot == 22) statusStepPumps.push_back(HeadlessPumpCount());
                };
            });
    }
    frameHooks.playSystemSound = [](int slot) { uitest::Sounds().push_back(slot); };
}

TEST_F(StatusPage, LeavingSavesOnlyAfterAChange) {
    SetCurrentSlot(0);
    const fs::path save = folder->path() / "save_mg3_1.dat";
    Script(Press(40, "key esc"));
    ASSERT_EQ(RunSoldierStatus(&gameState.chrTable[3], 0, false), 0);
    EXPECT_FALSE(fs::exists(save)) << "nothing changed: no save";
    campaignFlags |= kCampaignUnsaved;
    ResetEngineForTest();
    Script(Press(40, "key esc"));
    ASSERT_EQ(RunSoldierStatus(&gameState.chrTable[3], 0, false), 0);
    EXPECT_TRUE(fs::exists(save));
    EXPECT_FALSE(campaignFlags & kCampaignUnsaved);
}

TEST_F(StatusPage, KeysChooseTheButtonUnderTheKeyboardUnlessItIsDisabled) {
    struct Row {
        const char* name;
        bool readOnly; // buttons 13 and 14 disabled
        int keyIndex;
        uint32_t pressed;
        int wheel;
        int chosen;
        bool warned; // sound 18
    };
    const Row rows[] = {
        {"Enter on a disabled button warns and chooses nothing", true, kStatusNext, kInEnter, 0, -1, true},
        {"Enter on the same button enabled chooses it", false, kStatusNext, kInEnter, 0, kStatusNext, false},
        {"Enter on the back button", true, kStatusBack, kInEnter, 0, kStatusBack, false},
        {"a wheel turn up chooses the previous soldier", false, kStatusBack, 0, 1, kStatusPrevious, false},
        {"read-only: the wheel chooses nothing", true, kStatusBack, 0, -1, -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uitest::ResetUi();
        if (row.readOnly)
            armyScreenState.flags |= kArmyReadOnlyStatus;
        else
            armyScreenState.flags &= ~kArmyReadOnlyStatus;
        SetUpStatusPageButtons();
        CButtonSet& set = activeButtons;
        set.keyIndex = static_cast<int16_t>(row.keyIndex);
        inputState.pressedInput = inputState.repeatedInput = row.pressed;
        inputState.wheel = row.wheel;
        bool byKey = false;
        EXPECT_EQ(DecideStatusPageKeys(set, StatusPageCanStep(), &byKey), row.chosen);
        EXPECT_EQ(byKey, row.chosen >= 0);
        EXPECT_EQ(std::count(uitest::Sounds().begin(), uitest::Sounds().end(), 18), row.warned ? 1 : 0);
    }
    armyScreenState.flags &= ~kArmyReadOnlyStatus;
}

TEST_F(StatusPage, RemovingTheSpecialAppearanceIsSavedOnLeaving) {
    SetCurrentSlot(0);
    const fs::path save = folder->path() / "save_mg3_1.dat";
    // From the back button (5) right to the magic weapon (12) and down to the name (6).
    const std::string toName = Press(40, "key right") + Press(50, "key down") + Press(60, "key enter");
    struct Row {
        const char* name;
        std::string answer; // to the removal question, then whatever follows before Esc leaves
        int appearance;
        bool saved;
    };
    const Row rows[] = {
        {"YES removes it and the page saves on leaving", Press(120, "key enter"), 0, true},
        {"NO keeps it (and the rename question is cancelled)", Press(120, "key esc") + Press(200, "key esc"),
         2, false},
    };
    for (const Row& row : rows) {
        uitest::CheckModalContract([&] { return RunSoldierStatus(&gameState.chrTable[3], 0, false); },
                                   {{row.name, toName + row.answer + Press(280, "key esc"), 0,
                                     [&] {
                                         EXPECT_EQ(gameState.chrTable[3].appearance, row.appearance);
                                         EXPECT_EQ(fs::exists(save), row.saved);
                                         EXPECT_FALSE(campaignFlags & kCampaignUnsaved);
                                     }}},
                                   [&] {
                                       fs::remove(save);
                                       campaignFlags = 0;
                                       SetRows({3, 4, 5});
                                       gameState.chrTable[3].appearance = 2;
                                   });
    }
}

struct Choices : StatusPage {};

TEST_F(Choices, FaceNeighboursFollowTheGrid) {
    // Written from the rule: columns of ten, the back button above and below every column.
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const int row = i % 10;
        const int up = row == 0 ? 30 : i - 1;
        const int down = row == 9 ? 30 : i + 1;
        const int right = i < 20 ? i + 10 : row;
        const int left = i >= 10 ? i - 10 : i + 20;
        uint8_t u, d, l, r;
        FaceEntryNeighbours(i, &u, &d, &l, &r);
        EXPECT_EQ(u, up);
        EXPECT_EQ(d, down);
        EXPECT_EQ(l, left);
        EXPECT_EQ(r, right);
    }
    uint8_t u, d, l, r;
    FaceEntryNeighbours(30, &u, &d, &l, &r);
    EXPECT_EQ(u, 9);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(l, kNoNeighbour);
    EXPECT_EQ(r, kNoNeighbour);
}

TEST_F(Choices, FacePickerResults) {
    // Entry 0 sits at (272, 40); entry 30 is the back button at (400, 455); entry 5 (no picture
    // loaded) at (272, 240).
    uitest::CheckModalContract(
        [] { return ChooseFacePicture(3); },
        {{"click Default", At(80, "mouse 300 50") + Press(84, "button left"), 0},
         {"click back", At(80, "mouse 420 470") + Press(84, "button left"), 30},
         {"a missing picture can be chosen", At(80, "mouse 300 250") + Press(84, "button left"), 5},
         {"Enter takes the current entry", Press(80, "key enter"), 3},
         {"Esc cancels", Press(80, "key esc"), kFaceCancelled},
         {"the window closes", At(80, "close"), -1}});
}

// The pointer mode when the face picker took its choice (at the choice's sound 3), and when it
// returned.
bool faceChoicePointerMode = false;
bool faceReturnPointerMode = false;

// The picker hands its caller the pointer mode it ended in, whatever the input does while it
// presents its last frame and waits for the keys and buttons to be let go.
TEST_F(Choices, FacePickerKeepsThePointerModeOfItsChoice) {
    struct Case {
        const char* name;
        std::string script;
        int expected;
        bool pointerMode;
    } cases[] = {
        // Enter chooses; the pointer moves as Enter is let go, during the wait.
        {"chosen by key", At(80, "key enter down") + At(84, "mouse 300 300") + At(84, "key enter up"), 3,
         false},
        // A click chooses; a key goes down on the closing frame and is held through the wait.
        {"chosen by a click", At(76, "mouse 300 50") + Press(80, "button left") + Press(83, "key down", 20),
         0, true},
    };
    for (const Case& c : cases) {
        uitest::CheckModalContract(
            [] {
                const int r = ChooseFacePicture(3);
                faceReturnPointerMode = InPointerMode();
                return r;
            },
            {{c.name, c.script, c.expected,
              [&] {
                  ASSERT_EQ(faceChoicePointerMode, c.pointerMode) << "mode at the choice";
                  EXPECT_EQ(faceReturnPointerMode, c.pointerMode);
              }}},
            [&] {
                faceChoicePointerMode = !c.pointerMode;
                frameHooks.playSystemSound = [](int slot) {
                    uitest::Sounds().push_back(slot);
                    if (slot == 3) faceChoicePointerMode = InPointerMode();
                };
            });
    }
    frameHooks.playSystemSound = [](int slot) { uitest::Sounds().push_back(slot); };
}

TEST_F(Choices, FaceEntriesAreButtonPanelsWithCentredCaptions) {
    Clear();
    const SurfaceView view = picture.View();
    ButtonEntry entries[kFaceEntries + 1];
    DrawFacePickerEntries(view, entries);
    // The panel's inside away from its caption: the fill blended toward the panel's blue.
    const uint16_t inside = picture.At(272 + 6, 40 + 6);
    EXPECT_NE(inside, 0x4210);
    struct Panel {
        int entry, x, y, w, h;
        bool caption;
    };
    const Panel panels[] = {
        {0, 272, 40, 180, 34, true},    // "Default"
        {7, 272, 320, 180, 34, true},   // a picture's name, first column
        {29, 672, 400, 180, 34, true},  // the last picture, third column
        {30, 400, 455, 160, 44, false}, // the back button: its icon and "BACK" instead
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.entry);
        const ButtonEntry& e = entries[p.entry];
        EXPECT_EQ(e.x, p.x);
        EXPECT_EQ(e.y, p.y);
        EXPECT_EQ(e.width, p.w);
        EXPECT_EQ(e.height, p.h);
        // The panel's frames inset by 1 and 2 pixels, and by 3 in the darker colour.
        EXPECT_EQ(picture.At(p.x + 1, p.y + p.h / 2), 0x4251);
        EXPECT_EQ(picture.At(p.x + 2, p.y + p.h / 2), 0x4251);
        EXPECT_EQ(picture.At(p.x + p.w - 4, p.y + p.h / 2), 0x0442);
        if (!p.caption) continue;
        // The caption's columns inside the frames: centred on the panel.
        int left = -1, right = -1;
        for (int x = p.x + 4; x < p.x + p.w - 4; ++x)
            for (int y = p.y + 4; y < p.y + p.h - 4; ++y)
                if (picture.At(x, y) != inside) {
                    if (left < 0) left = x;
                    right = x;
                }
        ASSERT_GE(left, 0) << "a caption is drawn";
        EXPECT_NEAR((left + right) / 2, p.x + p.w / 2, 3);
    }
}

TEST_F(Choices, TheMarkPickerSetsTheChosenMarkAndItsBackRowKeepsTheOldOne) {
    CChr& u = gameState.chrTable[4];
    std::string sevenDown;
    for (int i = 0; i < 7; ++i)
        sevenDown += Press(60 + 10 * i, "key down");
    // The menu opens on the current mark (row 3); rows 0..9 are the marks, row 10 the back row.
    uitest::CheckModalContract([&] { return ChooseSoldierMark(u); },
                               {{"Esc keeps the mark", Press(60, "key esc"), 0,
                                 [&] {
                                     EXPECT_EQ(ChrMark(u), 3);
                                     EXPECT_FALSE(campaignFlags & kCampaignUnsaved);
                                 }},
                                {"two rows down from the current mark",
                                 Press(60, "key down") + Press(70, "key down") + Press(80, "key enter"), 0,
                                 [&] {
                                     EXPECT_EQ(ChrMark(u), 5);
                                     EXPECT_TRUE(campaignFlags & kCampaignUnsaved);
                                 }},
                                {"the back row keeps the old mark", sevenDown + Press(140, "key enter"), 0,
                                 [&] {
                                     EXPECT_EQ(ChrMark(u), 3);
                                     EXPECT_FALSE(campaignFlags & kCampaignUnsaved);
                                     EXPECT_EQ(uitest::Sounds().back(), 1) << "the back sound";
                                 }},
                                {"the window closes", At(60, "close"), -1}},
                               [&] {
                                   u.markDormancy = 0x53; // dormancy 5, mark 3
                                   campaignFlags = 0;
                               });
    EXPECT_EQ(u.markDormancy >> 4, 5) << "the dormancy nibble is kept";
}

TEST_F(Choices, AStoredMarkAboveNineCountsAsNone) {
    // A mark nibble of 10..15 (from a save written elsewhere) opens the picker on "none", and
    // taking that row clears it.
    CChr& u = gameState.chrTable[4];
    for (int stored : {10, 12, 15}) {
        SCOPED_TRACE(stored);
        uitest::CheckModalContract([&] { return ChooseSoldierMark(u); },
                                   {{"Enter on the row the picker opened on", Press(60, "key enter"), 0,
                                     [&] {
                                         EXPECT_EQ(ChrMark(u), 0);
                                         EXPECT_EQ(u.markDormancy >> 4, 5);
                                         EXPECT_TRUE(campaignFlags & kCampaignUnsaved);
                                     }}},
                                   [&] {
                                       u.markDormancy = static_cast<uint8_t>(0x50 | stored);
                                       campaignFlags = 0;
                                   });
    }
}

TEST_F(Choices, FormationPickerOpensOnTheUnitsRow) {
    CChr& u = gameState.chrTable[4];
    for (int row = 0; row <= 3; ++row) {
        SCOPED_TRACE(row);
        u.spiritBits = static_cast<uint8_t>(row << 2);
        // Enter takes the entry the picker opened on; row 3 opens on the last entry.
        const int expected = std::min(row, 2);
        uitest::CheckModalContract(
            [&] { return ChooseSoldierFormation(u); },
            {{"enter", Press(60, "key enter"), 0, [&] { EXPECT_EQ(ChrFormationRow(u), expected); }}});
    }
    // Heroes have no row.
    CChr& hero = MakeUnit(1);
    hero.type = 1;
    uitest::CheckModalContract([&] { return ChooseSoldierFormation(hero); },
                               {{"hero", Press(60, "key enter"), 0}});
}

TEST_F(Choices, DismissalAsksOnceOrTwiceAndSparesTheHeroes) {
    CChr& hero = MakeUnit(1);
    hero.type = 1;
    EXPECT_EQ(DismissSoldier(hero), 0);
    EXPECT_NE(hero.index, 0);
    CChr& marked = gameState.chrTable[4];
    marked.markDormancy = 2;
    const std::string ok = At(60, "answer ok"), cancel = At(60, "answer cancel");
    uitest::CheckModalContract(
        [&] { return DismissSoldier(marked); },
        {{"cancel at the first question", Press(60, "key esc"), 0, [&] { EXPECT_NE(marked.index, 0); }},
         {"cancel at the second", Press(60, "key enter") + Press(120, "key esc"), 0,
          [&] { EXPECT_NE(marked.index, 0); }},
         {"two confirmations dismiss", Press(60, "key enter") + Press(120, "key enter"), 1, [&] {
              EXPECT_EQ(gameState.chrTable[4].index, 0);
              EXPECT_TRUE(campaignFlags & kCampaignUnsaved);
          }}});
    CChr& plain = gameState.chrTable[5];
    uitest::CheckModalContract([&] { return DismissSoldier(plain); },
                               {{"one confirmation for an unmarked soldier", Press(60, "key enter"), 1,
                                 [&] { EXPECT_EQ(gameState.chrTable[5].index, 0); }}});
}

TEST_F(Choices, SpiritNames) {
    CChr& s = gameState.chrTable[4];
    s.spiritBits = 2;
    EXPECT_STREQ(GetSpiritName(s), langText.Get(100));
    CChr& hero = MakeUnit(1);
    hero.type = 1;
    EXPECT_STREQ(GetSpiritName(hero), "--");
    armytest::SetJapanese(true);
    EXPECT_STREQ(GetSpiritName(hero), langText.Get(93));
    armytest::SetJapanese(false);
}

} // namespace

namespace {

TEST_F(StatusPage, ExperienceShowsAPercentBelowTheCapAndMaxAtIt) {
    CChr& u = gameState.chrTable[3];
    currentUnit = &u;
    SetUpStatusPageButtons();
    const SurfaceView page = workSurface.GetView();
    auto gaugeShown = [&] {
        // The experience gauge's empty rows (0x822) in its 3 x 17 column at (674, 69).
        for (int y = 69; y < 69 + 17; ++y)
            if (page.pixels[y * page.width + 675] == 0x822) return true;
        return false;
    };
    u.level = 1;
    u.exp = 1;
    DrawSoldierStatusPage();
    EXPECT_TRUE(gaugeShown()) << "1 point of experience: 1 percent and its gauge";
    EXPECT_NE(page.pixels[(69 + 16) * page.width + 675], 0x822) << "one pixel of the gauge kept";
    u.exp = 0;
    DrawSoldierStatusPage();
    EXPECT_EQ(page.pixels[(69 + 16) * page.width + 675], 0x822) << "no experience: an empty gauge";
    u.level = static_cast<uint8_t>(GetLevelCap());
    u.exp = 5000;
    DrawSoldierStatusPage();
    EXPECT_FALSE(gaugeShown()) << "at the cap: Max";
}

TEST_F(StatusPage, SmallModalsKeepTheContract) {
    CChr& u = gameState.chrTable[4];
    uitest::CheckModalContract([&] { return ShowKillRecord(u); },
                               {{"a click ends the kill record", Press(60, "button left"), 0},
                                {"the window closes", At(40, "close"), -1}});
    uitest::CheckModalContract([] { return ShowMessageOverScene("Message"); },
                               {{"a click ends the message", Press(30, "button left"), 0},
                                {"the window closes", At(10, "close"), -1}});
    uitest::CheckModalContract([&] { return ShowSoldierCommandMenu(u); },
                               {{"Esc", Press(60, "key esc"), 0},
                                {"move: the page closes onto the squads panel", Press(60, "key enter"), 1,
                                 [&] {
                                     EXPECT_EQ(armyScreenState.unitToMove, &u);
                                     EXPECT_EQ(armyScreenState.panelTab, kPanelTabSquads);
                                 }},
                                {"the window closes", At(30, "close"), -1}});
}

} // namespace
