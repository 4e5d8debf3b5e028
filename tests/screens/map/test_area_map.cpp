#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "army/field/ambient_layer.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/stage_grid.h"
#include "engine/app/clocks.h"
#include "engine/app/random.h"
#include "engine/platform/headless.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/list_view.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/text_lines.h"
#include "engine/ui/boxes.h"
#include "screens/arena/arena_run.h"
#include "screens/army/army_fixture.h"
#include "map_test_env.h"
#include "screens/base/base_phase.h"
#include "screens/map/area_map.h"
#include "screens/map/stage_grid_view.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/squad_rows.h"
#include "screens/campaign/system_menu.h"
#include "screens/scene_redraw.h"
#include "script_lines.h"

namespace {

using maptest::MapTest;

// Key presses spaced `step` pumps apart from pump `first` on; "rclick" is the right button.
std::string KeySequence(const std::vector<std::string>& keys, int first, int step) {
    std::string s;
    int at = first;
    for (const std::string& k : keys) {
        s += k == "rclick" ? scriptlines::Press(at, "button right", 3) : scriptlines::Key(at, k);
        at += step;
    }
    return s;
}

using scriptlines::Repeat;

using AreaMap = MapTest;

TEST_F(AreaMap, StageCellAtClampsToTheGrid) {
    struct Case {
        int x, y, scroll, column, row;
    } cases[] = {
        {266 + 26, 103 - 4, 0, 0, 0}, // the first cell's corner
        {0, 0, 0, 0, 0},              // left of and above the list: held at 0
        {266 + 26 + 96 * 2 + 5, 103 + 94 + 10, 0, 2, 1},
        {959, 539, 0, 5, 4},         // right of the last column: column 5
        {400, 110, 94 * 3, 1, 3},    // the scroll moves the rows
        {400, 110, 94 * 200, 1, 89}, // far below: row 89
    };
    for (const Case& c : cases) {
        listView.scroll = c.scroll;
        int column = -1, row = -1;
        StageCellAt(c.x, c.y, &column, &row);
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
    listView.scroll = 0;
}

TEST_F(AreaMap, GridRowsFollowTheLastRevealedRow) {
    gameState.stageProgress[1].flags = kStageRevealed | kStageOpen;
    EXPECT_EQ(CountStageRows(), 0);
    EXPECT_EQ(listView.contentHeight, 104);
    gameState.stageProgress[63].flags = kStageRevealed;
    EXPECT_EQ(CountStageRows(), 13);
    EXPECT_EQ(listView.contentHeight, 13 * 94 + 104);
    EXPECT_EQ(listView.rowHeight, 94);
    EXPECT_EQ(listView.wheelStep, 23);
    ASSERT_NE(StageCellOf(2, 13), nullptr);
    EXPECT_EQ(StageCellOf(2, 13)->stage, 63);
    EXPECT_EQ(StageCellOf(6, 0), nullptr);
    EXPECT_EQ(StageCellOf(0, 16), nullptr); // the end marker's row is not a cell
}

TEST_F(AreaMap, AStageNeverClearedAlwaysGetsItsFixedSeed) {
    const int stage = 2;
    gameState.stageProgress[stage].flags = kStageOpen | kStageRevealed;
    versusState.flags = 1;
    SeedRand(randState, 5);
    EXPECT_EQ(ConfirmChosenStage(stage), 0);
    EXPECT_EQ(areaMapResult, 1);
    EXPECT_EQ(versusState.flags & 1u, 0u);
    EXPECT_EQ(gameState.areaSeed, stageTable[stage].fixedAreaSeed);

    gameState.stageProgress[stage].flags |= kStageCleared;
    SeedRand(randState, 5);
    RandState copy;
    SeedRand(copy, 5);
    ConfirmChosenStage(stage);
    EXPECT_EQ(gameState.areaSeed, RandNext(copy) & 0x7FFFFFFF);
    const uint32_t first = gameState.areaSeed;
    ConfirmChosenStage(stage);
    EXPECT_NE(gameState.areaSeed, first); // a fresh draw each time
}

TEST_F(AreaMap, PickedSquadsToggleAndKeepTheirOrder) {
    uint16_t picks[3] = {};
    EXPECT_EQ(TogglePickedSquad(picks, 3, 7), 1);
    EXPECT_EQ(TogglePickedSquad(picks, 3, 9), 1);
    EXPECT_EQ(TogglePickedSquad(picks, 3, 7), 0); // picked twice: taken out
    EXPECT_EQ(picks[0], 9);
    EXPECT_EQ(picks[1], 0);
    EXPECT_EQ(TogglePickedSquad(picks, 3, 11), 1);
    EXPECT_EQ(TogglePickedSquad(picks, 3, 7), 1);
    EXPECT_EQ((std::vector<uint16_t>{picks[0], picks[1], picks[2]}), (std::vector<uint16_t>{9, 11, 7}));
    EXPECT_EQ(TogglePickedSquad(picks, 3, 12), -1); // full
    EXPECT_EQ(TogglePickedSquad(picks, 3, 11), 0);
    EXPECT_EQ((std::vector<uint16_t>{picks[0], picks[1], picks[2]}), (std::vector<uint16_t>{9, 7, 0}));
}

TEST_F(AreaMap, TheFirstVisitGoesStraightToStageOne) {
    auto setup = [this] {
        camptest::ResetCampaign();
        MapTest::ResetArmy();
        gameState.turnNumber = 2;
        gameState.arenaPlace[0] = 0;
        gameState.arenaPlace[1] = 4;
        gameState.itemTable[700].flags = kItemInUse | kItemFoundQuietly;
        gameState.itemTable[701].flags = kItemInUse | kItemFoundQuietly;
    };
    uitest::CheckModalContract(RunAreaMap,
                               {{"first visit", camptest::EnterPulses(10), 0,
                                 [] {
                                     EXPECT_EQ(areaMapResult, 1);
                                     EXPECT_EQ(gameState.sceneMode, kSceneAreaMap);
                                     EXPECT_EQ(gameState.currentStage, 1);
                                     EXPECT_EQ(gameState.areaSeed, stageTable[1].fixedAreaSeed);
                                     EXPECT_EQ(camptest::Shown(), std::vector<std::string>{"p41"});
                                     EXPECT_EQ(gameState.arenaPlace[0], kArenaLadderRows);
                                     EXPECT_EQ(gameState.arenaPlace[1], 4);
                                     EXPECT_EQ(gameState.itemTable[700].flags & kItemFoundQuietly, 0);
                                     EXPECT_NE(gameState.itemTable[701].flags & kItemFoundQuietly, 0);
                                     const CPlaNode& platoon = gameState.plaNodeTable[GetPlayerSquadParent()];
                                     EXPECT_EQ(gameState.heroSquads[0], platoon.children[0]);
                                     EXPECT_EQ(gameState.heroSquads[1], platoon.children[1]);
                                 }},
                                {"window closes on the page", "@5 close\n", -1}},
                               setup);
}

TEST_F(AreaMap, AStageIsChosenOrTheArmyReturnsToTheBase) {
    camptest::TempExeFolder folder("area_map_runs");
    const std::string confirmStage = KeySequence(Repeat({"enter"}, 30), 20, 40);
    // Down moves the keyboard cursor 4 -> 5 (the arena notice) -> 8 (return to the base).
    const std::string toBase = KeySequence(Repeat({"down", "down", "enter"}, 12), 20, 40);
    // Entry 2 of the stage choice opens the leading-platoon list; Left offers BACK / NEXT.
    const std::string viaSquads =
        KeySequence({"enter"}, 20, 40) +
        KeySequence(Repeat({"right", "enter", "down", "enter", "left", "down", "enter", "enter"}, 4), 400,
                    40);
    uitest::CheckModalContract(
        RunAreaMap,
        {{"stage chosen", confirmStage, 0,
          [] {
              EXPECT_EQ(areaMapResult, 1);
              EXPECT_EQ(gameState.currentStage, 1);
              // Stage 1 was cleared: a fresh seed, not the fixed one.
              EXPECT_NE(gameState.areaSeed, stageTable[1].fixedAreaSeed);
          }},
         {"back to the base", toBase, 0, [] { EXPECT_EQ(areaMapResult, 6); }},
         {"stage chosen with its squads", viaSquads, 0,
          [] {
              EXPECT_EQ(areaMapResult, 1);
              // Confirmed from the leading-platoon list, not from the grid.
              EXPECT_EQ(areaMapState.mode, kAreaMapPlatoons);
          }},
         {"window closes in the loop", KeySequence({"enter"}, 20, 40) + "@400 close\n", -1}},
        maptest::SetUpSecondVisit);
}

int arenaOpened = 0;

// The scene's name card waits for a click before the map takes input, so a click then only
// dismisses the card; after it, one click on the arena button opens the arena, also after a
// press held elsewhere on the map.
TEST_F(AreaMap, OneClickOnTheArenaButtonOpensTheArenaOnceTheMapIsUp) {
    // The map saves when it reveals a stage: keep that save out of the program's folder.
    camptest::TempExeFolder folder("arena_click");
    auto click = [](int x, int y, int at) {
        return "@" + std::to_string(at) + " mouse " + std::to_string(x) + " " + std::to_string(y) + "\n@" +
               std::to_string(at + 10) + " button left down\n@" + std::to_string(at + 40) +
               " button left up\n";
    };
    auto setup = [] {
        maptest::SetUpSecondVisit();
        gameState.turnNumber = 10;
        arenaOpened = 0;
        areaMapArenaHook = [] {
            ++arenaOpened;
            return 1; // back to the base
        };
    };
    auto opened = [] {
        EXPECT_EQ(arenaOpened, 1);
        EXPECT_EQ(areaMapResult, 6);
    };
    const std::string card = click(480, 300, 300); // dismisses the name card
    const std::string held = "@750 mouse 100 100\n@760 button left down\n@820 button left up\n";
    uitest::CheckModalContract(
        RunAreaMap,
        {{"one click", card + click(146, 293, 750) + "@1400 close\n", 0, opened},
         {"after a press held on the map", card + held + click(146, 293, 900) + "@1400 close\n", 0, opened},
         {"a click on the card", click(146, 293, 300) + "@1400 close\n", -1,
          [] { EXPECT_EQ(arenaOpened, 0); }}},
        setup);
    areaMapArenaHook = nullptr;
}

// The game's start-up check names a missing arena, which would otherwise only grey its button.
TEST(AreaMapHooks, AMissingArenaIsNamedAtStartUp) {
    areaMapArenaHook = nullptr;
    int count = -1;
    const char* const* names = MissingAreaMapHooks(&count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(names[0], "areaMapArenaHook");
    areaMapArenaHook = [] { return 0; };
    MissingAreaMapHooks(&count);
    EXPECT_EQ(count, 0);
    areaMapArenaHook = nullptr;
}

} // namespace

namespace {

using maptest::MapTest;
using StageCells = MapTest;

TEST_F(StageCells, ACellAnswersByWhatIsKnownOfItsStage) {
    const StageCell hidden{2, 0, 0}, plain{1, 0, 0}, special{5, 0, 1};
    gameState.stageProgress[5].flags = kStageRevealed | kStageOpen;
    struct Row {
        const char* name;
        const StageCell* cell;
        uint16_t flags; // of the cell's stage
        uint32_t turn;
        std::vector<std::string> shown;
        int sound;
    } rows[] = {
        {"not revealed", &hidden, 0, 3, {}, 2},
        {"revealed, not open", &plain, kStageRevealed, 3, {}, 1},
        {"stage 1 on turn 2", &plain, kStageRevealed | kStageOpen | kStageCleared, 2, {"m59"}, -1},
        {"first choice of a special cell", &special, kStageRevealed | kStageOpen, 3, {}, 25},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        uitest::CheckModalContract([&] { return SelectStageCell(*r.cell); },
                                   {{r.name, camptest::EnterPulses(6, 10), 0,
                                     [&] {
                                         EXPECT_EQ(camptest::Shown(), r.shown);
                                         if (r.sound >= 0) {
                                             const auto& s = uitest::Sounds();
                                             EXPECT_NE(std::find(s.begin(), s.end(), r.sound), s.end())
                                                 << "sound " << r.sound;
                                         }
                                     }}},
                                   [&] {
                                       camptest::ResetCampaign();
                                       MapTest::ResetArmy();
                                       gameState.turnNumber = r.turn;
                                       gameState.stageProgress[r.cell->stage].flags = r.flags;
                                   });
    }
    // The banner shows once: the flag of kind 1 is set, and the next choice goes on to the question.
    EXPECT_NE(gameState.flags & 0x100u, 0u);
}

TEST_F(StageCells, TheGridDrawsOnlyInsideTheList) {
    uitest::TestPicture picture(960, 540, 0x1234);
    gameState.stageProgress[1].flags = kStageRevealed | kStageOpen | kStageCleared;
    gameState.stageProgress[2].flags = kStageRevealed | kStageOpen;
    areaMapState = AreaMapState{};
    inputState.pointerX = -1;
    CountStageRows();
    listView.scroll = 0;
    DrawStageGrid(picture.View());
    // Outside the list rectangle nothing changes.
    for (auto [x, y] : {std::pair{100, 100}, std::pair{265, 300}, std::pair{500, 102}, std::pair{500, 502}})
        EXPECT_EQ(picture.At(x, y), 0x1234) << x << "," << y;
    // Stage 1's cell picture (column 2, row 0) and the link down to stage 2 are drawn.
    int changed = 0;
    for (int y = 113; y < 113 + 48; ++y)
        for (int x = 266 + 40 + 192; x < 266 + 40 + 192 + 64; ++x)
            changed += picture.At(x, y) != 0x1234;
    EXPECT_GT(changed, 0);
    // A hidden stage's cell (stage 47 at column 0, row 0) stays empty.
    int hidden = 0;
    for (int y = 113; y < 113 + 48; ++y)
        for (int x = 266 + 40; x < 266 + 40 + 40; ++x)
            hidden += picture.At(x, y) != 0x1234;
    EXPECT_EQ(hidden, 0);
}

TEST_F(StageCells, SquadsArePickedInOrderAndThePromptIsTakenBack) {
    uint16_t picks[2] = {9, 9};
    int a = 0, b = 0;
    auto setup = [&] {
        camptest::ResetCampaign();
        MapTest::ResetArmy();
        gameState.turnNumber = 8;
        gameState.sceneMode = kSceneAreaMap;
        const CPlaNode& platoon = gameState.plaNodeTable[GetPlayerSquadParent()];
        a = platoon.children[0];
        b = platoon.children[1];
        for (int squad : {a, b}) {
            const int slot = CreateChr(false, 3, 0, 1, false, 0, 0);
            ASSERT_GE(AttachUnitToNode(squad, &gameState.chrTable[slot]), 0);
        }
    };
    auto run = [&] { return PickSquads(picks, 2, "Choose two squads"); };
    // Clicks on rows of 74 pixels from y 103: the empty third row, the second twice, the first,
    // the second.
    std::string clicks;
    int at = 20;
    for (int row : {2, 1, 1, 0, 1}) {
        clicks += scriptlines::Click(at, 500, 103 + 74 * row + 37, 5, 8);
        at += 40;
    }
    uitest::CheckModalContract(run,
                               {{"two picks", KeySequence({"enter", "down", "enter"}, 20, 40), 0,
                                 [&] {
                                     EXPECT_EQ(picks[0], a);
                                     EXPECT_EQ(picks[1], b);
                                     EXPECT_EQ(armyScreenState.prompt, nullptr);
                                     EXPECT_EQ(pickedSquads, nullptr);
                                 }},
                                {"a pick taken back, then two",
                                 KeySequence({"enter", "enter", "down", "enter", "up", "enter"}, 20, 40), 0,
                                 [&] {
                                     EXPECT_EQ(picks[0], b);
                                     EXPECT_EQ(picks[1], a);
                                     EXPECT_EQ(armyScreenState.prompt, nullptr);
                                 }},
                                {"picked by clicks, an empty squad's row beeps", clicks, 0,
                                 [&] {
                                     EXPECT_EQ(picks[0], a);
                                     EXPECT_EQ(picks[1], b);
                                     // The clicks' own sounds: taken in, taken out, taken in,
                                     // taken in and done; the empty row's beep once.
                                     const std::vector<int>& s = uitest::Sounds();
                                     std::vector<int> picked;
                                     for (int sound : s)
                                         if (sound == 27 || sound == 5 || sound == 0) picked.push_back(sound);
                                     EXPECT_EQ(picked, (std::vector<int>{27, 5, 27, 27, 0}));
                                     EXPECT_EQ(std::count(s.begin(), s.end(), 2), 1);
                                 }},
                                {"cancelled", KeySequence({"enter", "esc"}, 20, 40), 0,
                                 [&] {
                                     EXPECT_EQ(picks[0], a);
                                     EXPECT_EQ(picks[1], 0);
                                     EXPECT_EQ(armyScreenState.prompt, nullptr);
                                 }},
                                {"window closes", "@30 close\n", -1,
                                 [&] {
                                     EXPECT_EQ(armyScreenState.prompt, nullptr);
                                     EXPECT_EQ(pickedSquads, nullptr) << "the rows no longer read the picks";
                                 }}},
                               setup);
}

} // namespace

namespace {

using GridKeys = maptest::MapTest;

TEST_F(GridKeys, LeftAndRightMoveTheCellCursorWithinTheRow) {
    struct Case {
        int column;
        uint32_t keys;
        int expected;
        bool sound;
    } cases[] = {
        {2, kInRight, 3, true}, {5, kInRight, 5, false}, {2, kInLeft, 1, true}, {0, kInLeft, 0, false}};
    CountStageRows();
    for (const Case& c : cases) {
        areaMapState = AreaMapState{};
        areaMapState.mode = kAreaMapStages;
        areaMapState.listFocus = 1;
        areaMapState.cursorColumn = static_cast<uint8_t>(c.column);
        uitest::Sounds().clear();
        inputState.pressedInput = 0;
        inputState.repeatedInput = c.keys;
        EXPECT_EQ(StepStageGrid(), 0);
        EXPECT_EQ(areaMapState.cursorColumn, c.expected);
        EXPECT_EQ(!uitest::Sounds().empty(), c.sound);
    }
    // Esc gives the keyboard back to the left column on the stage cells' button.
    inputState.repeatedInput = 0;
    inputState.pressedInput = kInEsc;
    EXPECT_EQ(StepStageGrid(), 0);
    EXPECT_EQ(areaMapState.listFocus, 0);
    EXPECT_EQ(areaMapState.keyButton, 4);
    EXPECT_EQ(listView.cursorRow, -1);
    inputState.pressedInput = 0;
}

TEST_F(GridKeys, EnterOnAnEmptyCellOnlyBeeps) {
    CountStageRows();
    areaMapState = AreaMapState{};
    areaMapState.mode = kAreaMapStages;
    areaMapState.listFocus = 1;
    areaMapState.cursorColumn = 1; // row 0, column 1 holds no stage
    listView.cursorRow = 0;        // the grid has the keyboard cursor
    uitest::Sounds().clear();
    inputState.repeatedInput = 0;
    inputState.pressedInput = kInEnter;
    EXPECT_EQ(StepStageGrid(), 0);
    EXPECT_EQ(uitest::Sounds(), std::vector<int>{2});
    EXPECT_EQ(areaMapState.chosenStage, 0);
    inputState.pressedInput = 0;
}

} // namespace

namespace {

using SquadPickMenus = maptest::MapTest;

// The help tab opened in the middle of a squad pick, through the pick's own menu tab, offers no
// system menu: giving up or going back to the saved state cannot run halfway through a pick.
TEST_F(SquadPickMenus, TheHelpTabGreysTheSystemMenuDuringAPick) {
    const SceneRedrawHooks keptHooks = sceneRedrawHooks;
    sceneRedrawHooks.drawAreaMap = DrawAreaMap;
    uint16_t picks[2] = {0, 0};
    int modeDuringMenu = -1;
    static int* seenMode = nullptr;
    seenMode = &modeDuringMenu;
    sceneRedrawHooks.runHelpMenu = [] {
        *seenMode = areaMapState.mode;
        return RunHelpMenu();
    };
    auto setup = [&] {
        camptest::ResetCampaign();
        MapTest::ResetArmy();
        gameState.turnNumber = 10;
        gameState.sceneMode = kSceneAreaMap;
        modeDuringMenu = -1;
    };
    // The help tab clicked, the help menu cancelled with Esc, the pick cancelled with Esc.
    const std::string script = scriptlines::Click(20, 734, 44, 2, 5) + KeySequence({"esc", "esc"}, 80, 40);
    uitest::CheckModalContract([&] { return PickSquads(picks, 2, "Choose two squads"); },
                               {{"help during the pick", script, 0,
                                 [&] {
                                     EXPECT_EQ(modeDuringMenu, kAreaMapSquadPick) << "the help menu ran";
                                     ASSERT_EQ(choiceDialogState.count, 4) << "the help menu was shown last";
                                     EXPECT_EQ(choiceDialogState.entries[2].state, kButtonDisabled);
                                     EXPECT_NE(choiceDialogState.entries[3].state, kButtonDisabled)
                                         << "the export stays open";
                                 }}},
                               setup);
    sceneRedrawHooks = keptHooks;
}

} // namespace

namespace {

using TabCursor = maptest::MapTest;

// The stage cells' and the arena's buttons: the tab picture, and when hovered its bracket corners
// from the main sprites, lit with the hovered tab's own bias as every other bracket cursor of the
// game lights its corners.
TEST_F(TabCursor, HoveredTabsTakeTheirBracketCornersFromTheMainSprites) {
    armytest::LoadArmyData();
    const ButtonEntry& e = areaMapButtons[5];
    const auto keptFrame = frameCounter;
    const BlinkPhases keptPhases = blinkPhases;
    // Frames where the two biases differ and the corners stand off the tab: a swapped bias or a
    // corner left in place shows.
    for (uint32_t frame : {5u, 13u, 45u})
        for (bool hovered : {false, true}) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << (hovered ? ", hovered" : ""));
            frameCounter = frame;
            blinkPhases = ComputeBlinkPhases(frame);
            const int b0 = int(blinkPhases.phase[0]), b2 = int(blinkPhases.phase[2]);
            ASSERT_NE(b0, 0);
            ASSERT_NE(b2 / 2, 0);
            uitest::TestPicture drawn(400, 400), expected(400, 400);
            DrawAreaMapTabCursor(drawn.View(), e, hovered);
            const SurfaceView view = expected.View();
            if (hovered) {
                kyotenImage.DrawAddBias(view, view, e.x + 16, e.y + 4, 27, 190 - 3 * b0, 190 - 3 * b0,
                                        190 - b0);
                mainImage.DrawAddBias(view, view, e.x - b2 / 2 + 23, e.y - b2 / 2 + 1, 17, 190 - 3 * b0,
                                      190 - 3 * b0, 190 - b0);
                mainImage.DrawAddBias(view, view, e.x + e.width + b2 / 2 - 38, e.y + b2 / 2 + 32, 18,
                                      190 - 3 * b0, 190 - 3 * b0, 190 - b0);
            } else {
                kyotenImage.DrawAddBias(view, view, e.x + 16, e.y + 4, 27, (110 - b0) * 2, (110 - b0) * 2,
                                        200 - 3 * b0);
            }
            int differ = 0;
            for (size_t i = 0; i < drawn.pixels.size(); ++i)
                differ += drawn.pixels[i] != expected.pixels[i];
            EXPECT_EQ(differ, 0);
        }
    frameCounter = keptFrame;
    blinkPhases = keptPhases;
}

} // namespace

namespace {

using PickOrderRows = maptest::MapTest;

// In the area map's squad pick a picked squad's row shows its pick order (the pick mark and the
// number of its place) instead of its badge; a squad not picked keeps its badge.
TEST_F(PickOrderRows, APickedSquadShowsItsPlaceInThePick) {
    armytest::LoadArmyData();
    AddSoldier(0);
    AddSoldier(1);
    gameState.sceneMode = kSceneAreaMap;
    gameState.heroSquads[0] = static_cast<uint16_t>(Squad(0)); // a hero's squad: no figure when picked
    gameState.heroSquads[1] = static_cast<uint16_t>(Squad(3));
    areaMapState = AreaMapState{};
    areaMapState.mode = kAreaMapSquadPick;
    uint16_t picks[3] = {static_cast<uint16_t>(Squad(1)), static_cast<uint16_t>(Squad(0)), 0};
    pickedSquads = picks;
    pickedSquadRoom = 3;
    const int x = 266, y = 103 + 74;
    // Left of the member places and the stats panel the row holds only the badge or the marks.
    auto differInBadgeArea = [&](const uitest::TestPicture& a, const uitest::TestPicture& b) {
        int n = 0;
        for (int py = 103; py < y + 74; ++py)
            for (int px = 0; px < x + 90; ++px)
                n += a.At(px, py) != b.At(px, py);
        return n;
    };
    struct Row {
        const char* name;
        int squad, place; // place -1: not picked
        int hero;
    } rows[] = {{"first pick", Squad(1), 0, 0},
                {"second pick, a hero's squad", Squad(0), 1, 1},
                {"not picked", Squad(2), -1, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        uitest::TestPicture drawn(960, 540), expected(960, 540);
        DrawSquadRow(drawn.View(), x, y, gameState.plaNodeTable[r.squad], false, r.hero);
        const SurfaceView view = expected.View();
        if (r.place >= 0) {
            mainImage.Draw(view, view, x + 8, y - 2, 37);
            mainImage.Draw(view, view, x + 34, y + 17, 40 + r.place);
            EXPECT_EQ(differInBadgeArea(drawn, expected), 0);
        } else {
            EXPECT_GT(differInBadgeArea(drawn, expected), 0) << "the badge is drawn";
            // The same row outside the pick shows the same badge.
            areaMapState.mode = kAreaMapPlatoons;
            uitest::TestPicture outside(960, 540);
            DrawSquadRow(outside.View(), x, y, gameState.plaNodeTable[r.squad], false, r.hero);
            EXPECT_EQ(differInBadgeArea(drawn, outside), 0);
            areaMapState.mode = kAreaMapSquadPick;
        }
    }
    pickedSquads = nullptr;
    pickedSquadRoom = 0;
}

} // namespace

namespace {

using MapEntry = maptest::MapTest;

// The area map's entry brings its HUD on with the drifting motes drawn into the picture, so they
// do not vanish while the HUD comes on; the picture kept afterwards is the plain HUD again.
TEST_F(MapEntry, TheMotesStayOnWhileTheHudComesOn) {
    armytest::LoadArmyData();
    const SceneRedrawHooks keptHooks = sceneRedrawHooks;
    sceneRedrawHooks.refreshAreaMapHud = RefreshAreaMapHud;
    camptest::TempExeFolder folder("map_entry_motes"); // the entry's save
    gameState.sceneMode = kSceneAreaMap;
    gameState.turnNumber = 3;
    areaMapState = AreaMapState{};
    areaMapState.mode = kAreaMapStages;
    ASSERT_EQ(ambientLayer.ReservePool(32000), 0);
    ASSERT_EQ(ambientLayer.Resize(544, 540), 0);
    ambientLayer.RandomizeWind(35, -12);
    std::string error;
    ASSERT_EQ(HeadlessLoadScript(scriptlines::Key(150, "enter") + "@3000 key f12 up\n", &error), 0) << error;
    EXPECT_EQ(EnterMapScene(kSceneAreaMap), 0);
    const std::vector<uint16_t> last = HeadlessLastPresent();
    ASSERT_EQ(last.size(), size_t(960) * 540);
    ASSERT_NE(workSurface.pixels, nullptr);
    int motes = 0;
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 480; ++x) // the layer covers the map's left part
            motes += last[size_t(y) * 960 + x] != workSurface.pixels[size_t(y) * workSurface.width + x];
    EXPECT_GT(motes, 0) << "the last picture of the HUD's transition shows the motes";
    sceneRedrawHooks = keptHooks;
}

} // namespace

namespace {

using MapScroll = maptest::MapTest;

// The stage grid opens at the top whatever list was scrolled before the map; a visit moves it
// only to the row it asks for (the row of the last chosen stage), and only below row 3.
TEST_F(MapScroll, TheGridOpensAtTheTopUnlessAKeptRowCallsForIt) {
    camptest::TempExeFolder folder("map_scroll"); // the map saves on its way in
    const struct {
        const char* name;
        int keptRow, expected;
    } kCases[] = {
        {"no row kept", 0, 0},
        {"a row near the top", 3, 0},
        {"a deeper row", 5, 5 * kStageCellHeight},
    };
    for (const auto& c : kCases) {
        auto setup = [&] {
            maptest::SetUpSecondVisit();
            // A stage far down the grid is known, so the grid can scroll.
            gameState.stageProgress[63].flags = kStageRevealed;
            StageListRow() = static_cast<uint8_t>(c.keptRow);
            // The army list the base phase showed was scrolled.
            listView.Init(SurfaceView{}, 266, 103, 612, 398, 4000, 300, 74, true);
        };
        // The name card takes a click below the list; the window closes in the command loop.
        const std::string script = scriptlines::Click(300, 150, 520, 10, 40) + "@1000 close\n";
        uitest::CheckModalContract(RunAreaMap,
                                   {{c.name, script, -1,
                                     [&] {
                                         EXPECT_EQ(areaMapState.mode, kAreaMapStages);
                                         EXPECT_EQ(listView.scroll, c.expected);
                                     }}},
                                   setup);
    }
}

} // namespace

namespace {

using LeftColumn = maptest::MapTest;

// Up and Down over the left column: with no keyboard button they put it on the records tab (Up)
// or the return to the base (Down), silently, for the button reached runs at once; from a button
// they follow its neighbours with the cursor sound.
TEST_F(LeftColumn, UpAndDownReachTheColumnsButtons) {
    const struct {
        int from;
        uint32_t key;
        int expected;
        std::vector<int> sounds;
    } kCases[] = {
        {-1, kInUp, 3, {}},   {-1, kInDown, 8, {}}, {4, kInUp, 3, {2}},
        {4, kInDown, 5, {2}}, {3, kInUp, 8, {2}},   {8, kInDown, 3, {2}},
    };
    areaMapState = AreaMapState{};
    areaMapState.mode = kAreaMapStages;
    InitAreaMapMenu();
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.key == kInUp ? " up" : " down"));
        areaMapState.keyButton = static_cast<int8_t>(c.from);
        areaMapButtonSet.keyIndex = c.from;
        inputState.heldInput = 0;
        inputState.repeatedInput = c.key;
        uitest::Sounds().clear();
        EXPECT_EQ(StepAreaMapColumn(), c.expected);
        EXPECT_EQ(areaMapState.keyButton, c.expected);
        EXPECT_EQ(uitest::Sounds(), c.sounds);
    }
    inputState.repeatedInput = 0;
}

} // namespace

namespace {

using OnePress = maptest::MapTest;

// A loop that keeps acting on one press without a new frame plays its command's sound pass after
// pass with no pump between: the run stops at the first sign of it, so a frozen map fails the
// test at once instead of spinning until CTest's time-out.
struct FrozenLoop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SoundsInOnePump {
    static inline uint32_t pump = 0;
    static inline int count = 0;
};

void RecordSoundsStoppingAFrozenLoop() {
    SoundsInOnePump::pump = HeadlessPumpCount();
    SoundsInOnePump::count = 0;
    frameHooks.playSystemSound = [](int slot) {
        if (HeadlessPumpCount() != SoundsInOnePump::pump) {
            SoundsInOnePump::pump = HeadlessPumpCount();
            SoundsInOnePump::count = 0;
        }
        if (++SoundsInOnePump::count > 64)
            throw FrozenLoop("sound " + std::to_string(slot) + " played 64 times without a new frame");
        uitest::Sounds().push_back(slot);
    };
}

// Runs the map under one row; a frozen map fails the row with what it kept repeating.
void CheckMapRow(const uitest::ModalRow& row, const std::function<void()>& setup) {
    try {
        uitest::CheckModalContract(RunAreaMap, {row}, setup);
    } catch (const FrozenLoop& e) {
        ADD_FAILURE() << "the map froze: " << e.what();
    }
}

int Played(int sound) {
    const std::vector<int>& s = uitest::Sounds();
    return static_cast<int>(std::count(s.begin(), s.end(), sound));
}

int arenaRuns = 0;

// The arena button's notice (turns 3..5) and the arena with no squad formed (from turn 6) both
// return to the map without a modal loop: Enter or Right on that button runs it once, and the
// map goes on presenting frames and takes the next key (Up brings the stage cells back).
TEST_F(OnePress, EnterOrRightOnTheArenaButtonRunsItOnce) {
    camptest::TempExeFolder folder("arena_button_once");
    const std::string card = scriptlines::Key(300, "enter"); // the scene's name card
    const std::string arenaClick = scriptlines::Click(750, 146, 293, 10, 40);
    const struct {
        const char* name;
        uint32_t turn;
        const char* key;
        int notices;    // the notice's sound 3 (turns 3..5)
        int arenaCalls; // runs of the arena (from turn 6)
    } kCases[] = {
        {"notice, Enter", 4, "enter", 2, 0},
        {"notice, Right", 4, "right", 2, 0},
        {"no squad formed, Enter", 7, "enter", 0, 2},
        {"no squad formed, Right", 7, "right", 0, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto setup = [&] {
            maptest::SetUpSecondVisit();
            gameState.turnNumber = c.turn;
            arenaRuns = 0;
            areaMapArenaHook = [] {
                ++arenaRuns;
                return RunArena(); // every soldier is in the reserve: it stops at once
            };
            RecordSoundsStoppingAFrozenLoop();
            sessionFlags |= kSessionHideCursor; // the map shows the game's cursor
        };
        const std::string script = card + arenaClick + scriptlines::Key(900, c.key) +
                                   scriptlines::Key(1000, "up") + "@1100 close\n";
        CheckMapRow({c.name, script, -1,
                     [&] {
                         EXPECT_EQ(Played(3), c.notices);
                         EXPECT_EQ(arenaRuns, c.arenaCalls);
                         // The Up after it was taken: the grid is back.
                         EXPECT_EQ(areaMapState.mode, kAreaMapStages);
                         EXPECT_EQ(areaMapState.keyButton, 4);
                         EXPECT_EQ(sessionFlags & kSessionHideCursor, 0u);
                     }},
                    setup);
    }
    areaMapArenaHook = nullptr;
}

// A key that moves the keyboard cursor runs the button it reaches, once: the same press neither
// moves on nor runs a second button in the same frame. The right button outside the stage cells
// brings them back and asks nothing.
TEST_F(OnePress, OneKeyOrRightClickRunsOneCommand) {
    camptest::TempExeFolder folder("one_press_one_command");
    const std::string card = scriptlines::Key(300, "enter");
    const std::string rightClick = scriptlines::Press(1000, "button right", 3);
    // The return to the base clicked and its question cancelled leaves mode 0.
    const std::string toModeNone = scriptlines::Click(750, 134, 483, 10, 40) + scriptlines::Key(900, "esc");
    const struct {
        const char* name;
        std::string script;
        int mode, keyButton;
        int notices, questions; // sounds 3 (the arena notice) and 6 (a question asked)
    } kCases[] = {
        {"Down from the stage cells", card + scriptlines::Key(750, "down"), kAreaMapNotice, 5, 1, 0},
        {"Down, then Up from the arena", card + scriptlines::Keys({"down", "up"}, 750, 100), kAreaMapStages, 4,
         1, 0},
        {"right click in mode 0", card + toModeNone + rightClick, kAreaMapStages, 4, 0, 1},
        // The second Down reaches the return to the base, which asks at once (the window then
        // closes on the question).
        {"Down twice", card + scriptlines::Keys({"down", "down"}, 750, 100), kAreaMapNotice, 8, 1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto setup = [] {
            maptest::SetUpSecondVisit();
            gameState.turnNumber = 4;
            RecordSoundsStoppingAFrozenLoop();
        };
        CheckMapRow({c.name, c.script + "@1100 close\n", -1,
                     [&] {
                         EXPECT_EQ(areaMapState.mode, c.mode);
                         EXPECT_EQ(areaMapState.keyButton, c.keyButton);
                         EXPECT_EQ(Played(3), c.notices);
                         EXPECT_EQ(Played(6), c.questions);
                     }},
                    setup);
    }
}

} // namespace

namespace {

using ArenaNotice = maptest::MapTest;

// The arena's notice panel: up to turn 5 it says when the arena opens; later it is what the map
// shows when the arena found no squad to send, and then it says so.
TEST_F(ArenaNotice, TheNoticeSaysWhyTheArenaDidNotOpen) {
    armytest::LoadArmyData();
    const ArmySummary kept = armySummary;
    const struct {
        uint32_t turn;
        uint16_t squads;
        int text; // -1: no text box
    } kCases[] = {{4, 1, 48}, {4, 0, 48}, {7, 0, 49}, {7, 1, -1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "turn " << c.turn << ", " << c.squads << " squads");
        gameState.turnNumber = c.turn;
        armySummary.squads = c.squads;
        areaMapState = AreaMapState{};
        uitest::TestPicture drawn(960, 540), expected(960, 540);
        areaMapState.mode = kAreaMapNotice;
        DrawAreaMap(drawn.View(), 0);
        areaMapState.mode = kAreaMapNone;
        DrawAreaMap(expected.View(), 0);
        if (c.text >= 0)
            DrawAutoTextBox(expected.View(), 0, 0, langText.Get(c.text), CurrentLanguageFont(), 0x7FC2);
        EXPECT_TRUE(drawn.pixels == expected.pixels);
    }
    armySummary = kept;
}

} // namespace

namespace {

using TurnTwo = maptest::MapTest;

// On turn 2 the arena button and the return to the base only show message 59 and put the stage
// cells back: no notice, no arena, no question.
TEST_F(TurnTwo, TheArenaAndTheReturnOnlyShowTheirMessage) {
    camptest::TempExeFolder folder("turn_two_buttons");
    const std::string card = scriptlines::Key(300, "enter");
    // The message is passed with Enter; the window closes back on the map.
    const struct {
        const char* name;
        int x, y; // the button clicked
    } kCases[] = {{"arena", 146, 293}, {"return to the base", 134, 483}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        auto setup = [] {
            maptest::SetUpSecondVisit();
            gameState.turnNumber = 2;
            arenaRuns = 0;
            areaMapArenaHook = [] {
                ++arenaRuns;
                return 0;
            };
            RecordSoundsStoppingAFrozenLoop();
        };
        const std::string script = card + scriptlines::Click(750, c.x, c.y, 10, 40) +
                                   scriptlines::Key(900, "enter") + "@1100 close\n";
        CheckMapRow({c.name, script, -1,
                     [&] {
                         EXPECT_EQ(camptest::Shown(), std::vector<std::string>{"m59"});
                         EXPECT_EQ(areaMapState.mode, kAreaMapStages);
                         EXPECT_EQ(arenaRuns, 0);
                         EXPECT_EQ(Played(3), 0) << "no notice";
                         EXPECT_EQ(Played(6), 0) << "no question";
                     }},
                    setup);
    }
    areaMapArenaHook = nullptr;
}

} // namespace
