// The base phase's end-of-turn checks in their order and its automatic save, which keeps the
// unsaved mark when the save fails and tries again only after the next action.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "army/field/battle.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/game_state.h"
#include "army/new_game.h"
#include "army/save_game.h"
#include "army/session_state.h"
#include "engine/app/game_loop.h"
#include "engine/app/runtime.h"
#include "engine/render/alpha_font.h"
#include "engine/ui/modal_contract.h"
#include "engine/ui/modal_guards.h"
#include "screens/base/army_panel.h"
#include "screens/army/army_fixture.h"
#include "screens/army/status_rows.h"
#include "screens/campaign/messages.h"
#include "screens/base/base_phase.h"
#include "screens/scene_redraw.h"
#include "screens/campaign/campaign_test_env.h"
#include "script_lines.h"

namespace {

namespace fs = std::filesystem;

// Points the executable's folder (where saves go) at a path for the life of the object.
class ExeDirAt {
  public:
    // Saves the whole buffer and its length before changing them, so the destructor can put both
    // back byte for byte.
    explicit ExeDirAt(const std::string& path) {
        std::memcpy(saved_, exeDir, sizeof saved_);
        savedLength_ = exeDirLength;
        Set(path);
    }
    ~ExeDirAt() {
        std::memcpy(exeDir, saved_, sizeof saved_);
        exeDirLength = savedLength_;
    }
    // snprintf cuts a path that is too long to fit the buffer, and the length is then taken with
    // strlen so it matches the stored text.
    static void Set(const std::string& path) {
        std::snprintf(exeDir, sizeof exeDir, "%s", path.c_str());
        exeDirLength = static_cast<int32_t>(std::strlen(exeDir));
    }

  private:
    char saved_[kPathMax];
    int32_t savedLength_ = 0;
};

// Zeroes the game state and clears the session and army screen state, then sets turn 1 and scene
// mode 1 as the starting point for each case.
void FreshBaseCampaign() {
    std::memset(&gameState, 0, sizeof gameState);
    ClearSessionState();
    ClearArmyScreenState();
    gameState.turnNumber = 1;
    gameState.sceneMode = 1;
}

// The messages ShowMessage was asked for, in order.
std::vector<int>& ShownMessages() {
    // The list is static and outlives each test, so the end-of-turn prepare step clears it before
    // every run.
    static std::vector<int> shown;
    return shown;
}
// Only entries of kind 'm' are recorded; every other kind of trace is ignored.
void TraceMessage(char kind, int id) {
    if (kind == 'm') ShownMessages().push_back(id);
}

bool SoundPlayed(int slot) {
    const auto& s = uitest::Sounds();
    return std::find(s.begin(), s.end(), slot) != s.end();
}

TEST(BasePhaseSave, AFailedSaveKeepsTheMarkAndWaitsForTheNextAction) {
    uitest::ResetUi();
    FreshBaseCampaign();
    const fs::path folder = fs::path(::testing::TempDir()) / "mg3_base_autosave";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Clears bits 3 to 6 of the flags and stores 2 in them, which makes the saves go to the file
    // save_mg3_3.dat.
    options.flags = (options.flags & ~(0xFu << 3)) | (2u << 3); // slot 3
    {
        // This path lies two levels below folders that were never created, so the automatic save
        // has nowhere to write.
        ExeDirAt where((folder / "missing" / "deeper").string());
        campaignFlags |= kCampaignUnsaved;
        AllowAutoSaveRetry();
        // A return of 1 reports the failed save.
        EXPECT_EQ(AutoSaveBasePhase(), 1);
        EXPECT_TRUE(campaignFlags & kCampaignUnsaved) << "the mark stays while nothing was written";

        // The folder is usable again, but no action has happened: the save waits.
        ExeDirAt::Set(folder.string());
        // The folder is writable now, but without a new AllowAutoSaveRetry the call returns 0 and
        // writes nothing.
        EXPECT_EQ(AutoSaveBasePhase(), 0);
        EXPECT_FALSE(fs::exists(folder / "save_mg3_3.dat"));
        EXPECT_TRUE(campaignFlags & kCampaignUnsaved);

        AllowAutoSaveRetry();
        EXPECT_EQ(AutoSaveBasePhase(), 0);
        EXPECT_TRUE(fs::exists(folder / "save_mg3_3.dat"));
        EXPECT_FALSE(campaignFlags & kCampaignUnsaved);
        // The turn is changed to 99 before loading, so reading 1 afterwards proves the file on
        // disk restored it.
        gameState.turnNumber = 99;
        EXPECT_EQ(LoadGame(3), 0) << "the automatic save loads";
        EXPECT_EQ(gameState.turnNumber, 1u);
    }
    fs::remove_all(folder);
}

// Two items of one unique kind when the base phase opens: the lesser goes back to its basic kind
// after the entry's automatic save, so that change is saved as well; a reload would otherwise
// bring the duplicate back.
TEST(BasePhaseEntry, ADuplicateUniqueItemTurnedBackIsSavedToo) {
    armytest::LoadArmyData();
    camptest::ResetCampaign();
    const camptest::TempExeFolder folder("base_unique");
    // The destructor puts the three hooks back at scope exit, even when an ASSERT leaves the test
    // early.
    struct KeptHooks {
        SceneRedrawHooks scene = sceneRedrawHooks;
        int (*reset)() = resetFieldStateHook;
        int32_t (*sceneMode)() = gameLoopHooks.sceneMode;
        ~KeptHooks() {
            sceneRedrawHooks = scene;
            resetFieldStateHook = reset;
            gameLoopHooks.sceneMode = sceneMode;
        }
    } keptHooks;
    sceneRedrawHooks.drawBasePhase = DrawBasePhase;
    sceneRedrawHooks.refreshBasePhaseHud = RefreshBasePhaseHud;
    resetFieldStateHook = [] { return 0; }; // the battle field is not part of this
    gameLoopHooks.sceneMode = [] { return int32_t(gameState.sceneMode); };
    ASSERT_EQ(StartNewGame(), 0);
    gameState.turnNumber = 1;
    const int kind = kUniqueKinds[0];
    // Both items must be nonzero, since slot 0 is skipped by the count below.
    const int first = CreateItem(kind), second = CreateItem(kind);
    ASSERT_TRUE(first && second);
    // Giving the first item more exp lets the test check that this one keeps the unique kind.
    gameState.itemTable[first].exp = 500; // the better one keeps its kind
    campaignFlags = 0;
    auto uniqueItems = [kind] {
        int n = 0;
        for (int i = 1; i < kItemSlots; ++i)
            n += (gameState.itemTable[i].flags & kItemInUse) && gameState.itemTable[i].kind == kind;
        return n;
    };
    ASSERT_EQ(uniqueItems(), 2);
    std::string error;
    // Enter at pump 150 and then close at 600, so the base phase returns -1 after its entry steps.
    ASSERT_EQ(HeadlessLoadScript(scriptlines::Key(150, "enter") + "@600 close\n", &error), 0) << error;
    EXPECT_EQ(RunBasePhase(0), -1);
    EXPECT_EQ(uniqueItems(), 1);
    EXPECT_EQ(gameState.itemTable[first].kind, kind);

    // The whole state is wiped before loading slot 1, so the count of 1 can only come from the
    // file on disk.
    std::memset(&gameState, 0, sizeof gameState);
    ASSERT_EQ(LoadGame(1), 0);
    EXPECT_EQ(uniqueItems(), 1) << "the save holds the unique kind once";
    EXPECT_EQ(gameState.itemTable[first].kind, kind);
}

TEST(BasePhaseEndOfTurn, ChecksInTheirOrder) {
    // Each row sets up one situation; the first check that applies decides.
    struct Setup {
        int weapons, magic;
        uint32_t turn, flags;
        bool volunteer;
    };
    // The variable is static because prepare captures nothing, and CheckModalContract calls
    // prepare itself; each row copies its setup here first.
    static Setup setup;
    auto prepare = [] {
        FreshBaseCampaign();
        armySummary.weapons = static_cast<int16_t>(setup.weapons);
        armySummary.magicWeapons = static_cast<int16_t>(setup.magic);
        gameState.turnNumber = setup.turn;
        gameState.flags = setup.flags;
        if (setup.volunteer) {
            CChr& c = gameState.chrTable[5];
            c.index = 5;
            c.flags = kChrVolunteer;
        }
        ShownMessages().clear();
    };
    const std::string click = "@20 button left down\n@22 button left up\n";
    const std::string enter = "@20 key enter down\n@22 key enter up\n";
    const std::string esc = "@20 key esc down\n@22 key esc up\n";
    struct Row {
        const char* name;
        Setup s;
        std::string script;
        int expected;
        bool itemSound, confirmSound;
        int panelTab;
        int message; // the hint shown, 0 none
    };
    // The first two rows add up to 501 items: 300 + 201 opens tab 6, and 200 + 301 opens tab 7
    // because the magic weapons are more. In the third row, 300 + 200 = 500 ends the turn with 0.
    const Row kRows[] = {
        {"501 items: the warning, then the larger list",
         {300, 201, 1, 0, false},
         click,
         1,
         true,
         false,
         6,
         0},
        {"more magic weapons open their list", {200, 301, 1, 0, false}, click, 1, true, false, 7, 0},
        {"500 items end the turn on turn 1", {300, 200, 1, 0, false}, enter, 0, false, true, 9, 0},
        {"turn 2 needs a list screen first", {0, 0, 2, 0, true}, click, 1, false, false, 9, 28},
        {"volunteers and no squad formed",
         {0, 0, 2, kGameFlagListScreenSeen, true},
         click,
         1,
         false,
         false,
         9,
         639},
        {"everything done: cancel stays",
         {0, 0, 2, kGameFlagListScreenSeen | kGameFlagFirstSquadFormed, true},
         esc,
         1,
         false,
         true,
         9,
         0},
        {"everything done: OK ends the turn",
         {0, 0, 3, kGameFlagListScreenSeen, false},
         enter,
         0,
         false,
         true,
         9,
         0},
    };
    // The message trace hook is put back when the test ends.
    const RestoreOnExit<void (*)(char, int)> keepTrace(messageTraceHook);
    messageTraceHook = TraceMessage;
    for (const Row& row : kRows) {
        setup = row.s;
        uitest::CheckModalContract(RunEndOfTurnChecks,
                                   {{row.name, row.script, row.expected,
                                     [&row] {
                                         EXPECT_EQ(SoundPlayed(18), row.itemSound);
                                         EXPECT_EQ(SoundPlayed(6), row.confirmSound);
                                         EXPECT_EQ(armyScreenState.panelTab, row.panelTab);
                                         const std::vector<int> hints =
                                             row.message ? std::vector<int>{row.message} : std::vector<int>{};
                                         EXPECT_EQ(ShownMessages(), hints);
                                     }}},
                                   prepare);
    }
    setup = Setup{0, 0, 1, 0, false};
    // Closing the window during the checks gives -1.
    uitest::CheckModalContract(RunEndOfTurnChecks, {{"window closes", "@5 close\n", -1}}, prepare);
}

TEST(BasePhaseHud, LongHeroNamesFadeBeforeTheHudsMiddle) {
    uitest::ResetUi();
    FreshBaseCampaign();
    // A name of 23 W's, long enough to reach the fade edge, against a short one.
    std::snprintf(gameState.chrTable[1].name, sizeof gameState.chrTable[1].name, "%s",
                  "WWWWWWWWWWWWWWWWWWWWWWW");
    std::snprintf(gameState.chrTable[2].name, sizeof gameState.chrTable[2].name, "%s", "Ann");
    // The picture starts filled with 0x7FFF, so any pixel with another value was touched by the
    // drawing.
    uitest::TestPicture picture(960, 540, 0x7FFF);
    DrawHudHeroNames(picture.View());
    // The rectangle is half-open: x from x0 to x1 - 1 and y from y0 to y1 - 1.
    auto touched = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (picture.At(x, y) != 0x7FFF) return true;
        return false;
    };
    EXPECT_TRUE(touched(397, 420, 37, 60)) << "the first name is drawn";
    EXPECT_TRUE(touched(397, 420, 63, 86)) << "the second name is drawn";
    EXPECT_FALSE(touched(614, 960, 0, 540)) << "nothing past the names' edge";
    // The last 14 pixels before the edge darken towards it, on the long name's rows only.
    EXPECT_NE(picture.At(612, 45), 0x7FFF);
    EXPECT_EQ(picture.At(612, 70), 0x7FFF);
}

TEST(BasePhaseHud, TheListScreenTogglesGlowWhenHovered) {
    uitest::ResetUi();
    FreshBaseCampaign();
    gameState.turnNumber = 5; // no tutorial arrow
    for (int entry : {10, 11}) {
        SCOPED_TRACE(entry);
        const ButtonEntry& e = baseButtons[entry];
        uitest::TestPicture drawn(960, 540), expected(960, 540);
        DrawBasePhaseCursors(drawn.View(), entry);
        // The cursor drawing has to match, pixel for pixel, a glow frame drawn alone on the
        // entry's rectangle.
        DrawGlowFrame(expected.View(), ClipRect{e.x, e.y, e.width, e.height});
        EXPECT_TRUE(drawn.pixels == expected.pixels);
        // Two pixels left of the box the picture keeps 0x4210 while one pixel left it does not,
        // which puts the outline exactly one pixel outside the box.
        EXPECT_EQ(drawn.At(e.x - 2, e.y + e.height / 2), 0x4210) << "nothing outside the glow's outline";
        EXPECT_NE(drawn.At(e.x - 1, e.y + e.height / 2), 0x4210);
    }
}

// The panel tabs' counters are numbers of style 0 whatever number style the screen drawn before
// left behind: the weapons count stays centred on 220 pixels right of its tab's anchor.
TEST(BasePhaseHud, TheTabCountersIgnoreTheNumberStyleLeftBehind) {
    armytest::LoadArmyData();
    uitest::ResetUi();
    FreshBaseCampaign();
    armyScreenState.panelTab = -1;
    armySummary.units = 12;
    armySummary.squads = 3;
    armySummary.magicWeapons = 45;
    armySizeLimit = 47;
    // The number style is saved here and put back at the end, because the loop changes it.
    const int kept = numberStyle;
    // Sets the weapons count and the number style left behind, draws the back button on a fresh
    // 960 by 540 picture and returns its pixels.
    auto draw = [](int leftStyle, int weapons) {
        armySummary.weapons = static_cast<int16_t>(weapons);
        numberStyle = leftStyle;
        uitest::TestPicture picture(960, 540);
        DrawBackButton(picture.View());
        return picture.pixels;
    };
    int ax = 0, ay = 0;
    PanelTabAnchor(6, &ax, &ay);
    // The three digits are centred on ax + 220. With an advance of 10, start is ax + 205 and the
    // digits cover ax + 205 to ax + 234.
    const int advance = numberAdvances[0], start = ax + 220 - 3 * advance / 2;
    const auto styleZero = draw(0, 111);
    for (int left : {0, 5, 7, 13, 15}) {
        SCOPED_TRACE(left);
        const auto ones = draw(left, 111);
        // The pixels drawn must not depend on the style left behind.
        EXPECT_TRUE(ones == styleZero);
        // Only the digits change between two counts of three digits: their columns.
        const auto sevens = draw(left, 777);
        int first = 960, last = -1;
        for (size_t i = 0; i < ones.size(); ++i) {
            if (ones[i] == sevens[i]) continue;
            // The picture is 960 pixels wide, so i % 960 gives a pixel's column.
            first = std::min(first, int(i % 960));
            last = std::max(last, int(i % 960));
        }
        // Every column that changed from 111 to 777 has to fall within the span of the three
        // digits.
        EXPECT_GE(first, start);
        EXPECT_LT(last, start + 3 * advance);
        EXPECT_GE(last, first);
    }
    numberStyle = kept;
}

} // namespace
