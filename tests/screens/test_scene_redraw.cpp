// The scene redraw through each scene's hook, the menu tabs' dispatch and the base phase's button
// states, with recording fakes in place of the scenes and screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "army/game_state.h"
#include "engine/app/game_loop.h"
#include "engine/platform/headless.h"
#include "engine/ui/modal_contract.h"
#include "screens/scene_redraw.h"

namespace {

// Each fake hook appends a line here, so a test compares the order of draws, HUD refreshes and
// screens.
std::vector<std::string> calls;
// The value every fake menu or screen returns, set per case.
int menuResult = 0;
int heroHp = 10;

void InstallFakes() {
    calls.clear();
    menuResult = 0;
    heroHp = 10;
    // From no hooks at all: an earlier test of the program may have left one of its own.
    sceneRedrawHooks = SceneRedrawHooks{};
    SceneRedrawHooks& h = sceneRedrawHooks;
    // The three flags are joined without separators, so "base 101" means copyHud 1, noList 0,
    // withCursor 1.
    h.drawBasePhase = [](const SurfaceView&, int copyHud, int noList, int withCursor) {
        calls.push_back("base " + std::to_string(copyHud) + std::to_string(noList) +
                        std::to_string(withCursor));
    };
    h.drawAreaMap = [](const SurfaceView&, int withButtons) {
        calls.push_back("map " + std::to_string(withButtons));
    };
    h.drawFieldScreen = [](const SurfaceView&, int withHud) {
        calls.push_back("field " + std::to_string(withHud));
    };
    h.drawHub = [](const SurfaceView&) { calls.push_back("hub"); };
    // Records whether the HUD was refreshed into workSurface or into some other surface.
    h.refreshBasePhaseHud = [](CSurface& s, int animate) {
        calls.push_back(std::string(&s == &workSurface ? "work" : "other") + " hud " +
                        std::to_string(animate));
    };
    h.refreshAreaMapHud = [] { calls.push_back("map hud"); };
    h.buildFieldHud = [] { calls.push_back("field hud"); };
    h.refreshHubHud = [] { calls.push_back("hub hud"); };
    h.runSettings = [](int fromTitle) {
        calls.push_back("settings " + std::to_string(fromTitle));
        return menuResult;
    };
    h.runFieldPauseMenu = [] {
        calls.push_back("pause");
        return menuResult;
    };
    h.runHubHelpMenu = [] {
        calls.push_back("hub help");
        return menuResult;
    };
    h.runHelpMenu = [] {
        calls.push_back("help");
        return menuResult;
    };
    h.chooseListSortOrder = [] {
        calls.push_back("sort");
        return menuResult;
    };
    h.runBaseListTab = [] {
        calls.push_back("list");
        return menuResult;
    };
    h.runMonsterInfoMenu = [] {
        calls.push_back("monsters");
        return menuResult;
    };
    h.runRecordsScreen = [] {
        calls.push_back("records");
        return menuResult;
    };
    // A result of 0 means the controlled hero is down; NoMenuOpensWhileTheControlledHeroIsDown
    // relies on it.
    h.controlledHeroHp = [] { return heroHp; };
}

class SceneRedrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        uitest::ResetUi();
        InstallFakes();
        gameState.sceneMode = 1;
        gameState.turnNumber = 1;
        gameState.sealCount = 0;
        backdropView = SurfaceView{};
    }
    void TearDown() override {
        // All hooks are cleared so later tests in the program do not run these fakes.
        sceneRedrawHooks = SceneRedrawHooks{};
        backdropView = SurfaceView{};
        gameState.sceneMode = 0;
    }
};

TEST_F(SceneRedrawTest, EachSceneIsDrawnThroughItsOwnHook) {
    struct Case {
        int scene;
        int refresh;
        std::vector<std::string> expected;
    };
    // With refresh 1 the scene's HUD hook runs before its draw. Scene 1 refreshes through
    // workSurface with animate 0. Scenes 5, 9 and 0 with no backdrop record nothing.
    const Case cases[] = {
        {1, 0, {"base 101"}},
        {1, 1, {"work hud 0", "base 101"}},
        {2, 1, {"map hud", "map 1"}},
        {3, 0, {"field 1"}},
        {3, 1, {"field hud", "field 1"}},
        {4, 1, {"hub hud", "hub"}},
        {5, 1, {}}, // the result's popups draw over what is on the screen
        {9, 1, {}},
        {0, 1, {}}, // no backdrop: nothing, and no HUD refresh
    };
    for (const Case& c : cases) {
        calls.clear();
        gameState.sceneMode = uint8_t(c.scene);
        DrawSceneBackground(screenView, c.refresh);
        EXPECT_EQ(calls, c.expected) << "scene " << c.scene << " refresh " << c.refresh;
    }
}

TEST_F(SceneRedrawTest, WithoutASceneTheBackdropIsCopiedOrTheTargetLeftAlone) {
    gameState.sceneMode = 0;
    // Every pixel is set to one value, so a single At() shows whether anything was drawn.
    uitest::TestPicture target(960, 540, 0x1111);
    DrawSceneBackground(target.View(), 1);
    EXPECT_EQ(target.At(500, 300), 0x1111) << "a null backdrop leaves the target untouched";
    uitest::TestPicture backdrop(960, 540, 0x2222);
    backdropView = backdrop.View();
    DrawSceneBackground(target.View(), 1);
    EXPECT_EQ(target.At(0, 0), 0x2222);
    EXPECT_EQ(target.At(959, 539), 0x2222);
    // The 64x40 target still gets backdrop pixels in its last corner: the copy is clipped to the
    // target, not skipped.
    uitest::TestPicture small(64, 40, 0x3333); // a smaller target gets only what fits
    DrawSceneBackground(small.View(), 0);
    EXPECT_EQ(small.At(63, 39), 0x2222);
    // With no scene, no hook is called.
    EXPECT_TRUE(calls.empty());
}

TEST_F(SceneRedrawTest, MenuTabsOpenTheScreenThatSuitsTheScene) {
    struct Case {
        int scene, tab, screenResult;
        int expected;
        std::vector<std::string> calls;
        std::vector<int> sounds;
        // Whether exactly one headless pump ran, checked against HeadlessPumpCount.
        bool frame; // one EndFrame before returning
    };
    // For example, scene 1 tab 0 with settings returning 0 draws the base, runs settings from
    // outside the title, redraws the base, plays sound 22 and ends one frame. A result of -1 skips
    // the redraw and the frame and is passed back.
    const Case cases[] = {
        {1, 0, 0, 0, {"base 101", "settings 0", "base 101"}, {22}, true},
        {1, 0, -1, -1, {"base 101", "settings 0"}, {22}, false},
        {3, 1, 1, 1, {"pause"}, {}, false},
        {4, 1, 1, 1, {"hub help"}, {}, false},
        {1, 1, 1, 2, {"base 101", "help"}, {22}, false},
        {2, 1, 0, 0, {"map 1", "help"}, {22}, true},
        {2, 2, 1, 0, {"sort"}, {}, true},
        {4, 2, 0, 0, {"sort"}, {}, true},
        {1, 2, 1, 0, {"list"}, {}, true},
        {3, 2, -1, -1, {"list"}, {}, false},
        {3, 3, 0, 0, {"monsters"}, {}, true},
        {1, 3, 0, 0, {"records", "work hud 0", "base 101"}, {22}, true},
        {1, 3, -1, -1, {"records"}, {}, false},
        {1, 4, 0, 0, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.scene) + " tab " + std::to_string(c.tab));
        uitest::ResetUi();
        HeadlessLoadScript("@100 key f12 up\n");
        calls.clear();
        menuResult = c.screenResult;
        gameState.sceneMode = uint8_t(c.scene);
        // Tab 1 in scene 1 with help returning 1 yields 2, so RunMenuTab's result is not always
        // the screen's result.
        EXPECT_EQ(RunMenuTab(c.tab), c.expected);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(uitest::Sounds(), c.sounds);
        EXPECT_EQ(HeadlessPumpCount(), c.frame ? 1u : 0u);
    }
}

TEST_F(SceneRedrawTest, NoMenuOpensWhileTheControlledHeroIsDown) {
    gameState.sceneMode = 3;
    heroHp = 0;
    // Every tab from 0 to 3 returns 0 without calling a hook or ending a frame while the hero has
    // 0 HP.
    for (int tab = 0; tab < 4; ++tab)
        EXPECT_EQ(RunMenuTab(tab), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(HeadlessPumpCount(), 0u) << "not even a frame";
}

TEST_F(SceneRedrawTest, BaseButtonStatesFollowTheViewAndTheProgress) {
    // Expected states of entries 0..11 as a string of '1' (disabled) and '2' (normal).
    struct Case {
        const char* name;
        BaseMenuInputs in;
        uint32_t turn;
        uint8_t seals;
        const char* states;
    };
    // In "list screen of weapons" and "late" only entry 11 differs: turn 20 makes it normal. At
    // turn 3, seal count 0x21 does the same.
    const Case cases[] = {
        {"base map, no panel", {0, -1, 0, 0}, 1, 0, "221222221211"},
        {"base map, soldier panel", {0, 4, 0, 0}, 1, 0, "222222221211"},
        {"list screen", {2, 4, 1, 0}, 1, 0, "111111112111"},
        {"list screen of weapons", {2, 4, 4, 0}, 1, 0, "112111112111"},
        {"list screen of weapons, late", {2, 4, 4, 0}, 20, 0, "112111112112"},
        {"list screen of weapons, a seal", {2, 4, 5, 0}, 3, 0x21, "112111112112"},
        {"comparing items, late", {2, 4, 4, kArmyFlagItemCompare}, 25, 0, "111111112121"},
        {"comparing items, early", {2, 4, 4, kArmyFlagItemCompare}, 19, 0x10, "111111112111"},
        {"squad editor", {4, 5, 0, 0}, 1, 0, "221222221211"},
    };
    for (const Case& c : cases) {
        gameState.turnNumber = c.turn;
        gameState.sealCount = c.seals;
        // Hover, key index and a clicked state are put in first, so the checks below show that
        // SetBaseMenuStates clears each of them.
        activeButtons = CButtonSet{nullptr, 3, 2, kSetClicked};
        hoveredButtonIndex = 5;
        SetBaseMenuStates(c.in);
        std::string states;
        for (int i = 0; i < kBaseButtonCount; ++i)
            states += char('0' + baseButtons[i].state);
        EXPECT_EQ(states, c.states) << c.name;
        // The active set is pointed at baseButtons, whose entry at kBaseButtonCount must be the
        // kButtonEnd terminator.
        EXPECT_EQ(activeButtons.entries, baseButtons);
        EXPECT_EQ(activeButtons.hovered, -1);
        EXPECT_EQ(activeButtons.keyIndex, -1);
        EXPECT_EQ(activeButtons.state, kSetIdle);
        EXPECT_EQ(hoveredButtonIndex, -1);
        EXPECT_EQ(baseButtons[kBaseButtonCount].state, kButtonEnd);
    }
    // Views the rules do not name keep their states (only the toggles are set).
    SetBaseMenuStates(BaseMenuInputs{0, 4, 0, 0});
    // View 3 is not named in the rules, so entry 3 must stay as disabled here by hand.
    baseButtons[3].state = kButtonDisabled;
    gameState.turnNumber = 1;
    SetBaseMenuStates(BaseMenuInputs{3, 4, 0, 0});
    EXPECT_EQ(baseButtons[3].state, kButtonDisabled);
}

TEST_F(SceneRedrawTest, EveryUnsetHookIsNamed) {
    int count = 0;
    // MissingSceneRedrawHooks stores the number of unset hooks through its argument and returns
    // their names.
    MissingSceneRedrawHooks(&count);
    EXPECT_EQ(count, 1) << "only the base menu inputs are not faked here";
    EXPECT_STREQ(MissingSceneRedrawHooks(&count)[0], "baseMenuInputs");
    sceneRedrawHooks = SceneRedrawHooks{};
    MissingSceneRedrawHooks(&count);
    // With every hook cleared, 18 are reported unset.
    EXPECT_EQ(count, 18);
}

} // namespace
