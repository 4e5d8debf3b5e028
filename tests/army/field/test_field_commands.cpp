/*
 * Tests the field's command layer. They cover how pressed keys and the wheel map to commands by
 * priority, which HUD entries are enabled, and what each command does to hero control, squad
 * orders and automatic control. They also check how held keys or a pointer drag give the hero a
 * heading, and how a blocked hero slides along a wall. The fixture zeroes the shared globals and
 * seeds both random streams, then attaches two heroes to the player's two squads at cells (20,20)
 * and (30,20). The derived fixture drives whole FieldTick and RunFieldFrame calls, so those tests
 * check how key commands, HUD clicks, steering and the area end interact within a tick.
 */
#include "army/field/field_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "army/field/effects.h"
#include "army/field/field_draw.h"
#include "army/field/field_loop.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/field/field_tick.h"
#include "army/field/hero_control.h"
#include "army/field/unit_movement.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/app/clocks.h"
#include "engine/app/random.h"

namespace {

// Every test shares the game's global state, so this fixture rebuilds it from scratch before each
// test and keeps the ids of the two hero squads it creates.
class FieldCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The plain data blocks are zeroed byte by byte first, so nothing an earlier test wrote
        // survives into this one.
        std::memset(&gameState, 0, sizeof gameState);
        std::memset(effectPool, 0, sizeof effectPool);
        std::memset(fieldGrid, 0, sizeof fieldGrid);
        ClearSessionState();
        RestoreGameTables();
        ResetFieldHooks();
        InitFieldMapSize();
        // The height clear is sized by terrain.width * terrain.height, so it must come after
        // InitFieldMapSize has set the field's dimensions.
        std::memset(terrain.WriteMaps().Heights(), 0, sizeof(int16_t) * terrain.width * terrain.height);
        fieldState = FieldState{};
        // -1 means no pointer steer has begun; HeadingFromKeysStickAndPointer checks it is still
        // -1 after a drag that started on the HUD.
        fieldState.steerStartX = -1;
        versusState = VersusState{};
        fieldCamera = FieldCamera{0, 0};
        inputState = InputState{};
        ClearFieldObjects();
        // Fixed seeds for both random streams make every tick's random draws repeat from run to
        // run.
        SeedRand(randState, 3);
        SeedRand(randState2, 4);
        ASSERT_GT(ResetFormation(), 0);
        sideRoots[0] = 1;
        sideRoots[1] = 2;
        // The first two children of the player's squad parent become the squads of hero 1 and hero
        // 2, in that order.
        const int parent = GetPlayerSquadParent();
        ASSERT_NE(parent, 0);
        squads[0] = NodeAt(parent)->children[0];
        squads[1] = NodeAt(parent)->children[1];
        // Hero h sits in chrTable[h + 1] with index, id and type h + 1. With 16-pixel cells and +8
        // for the centre, h = 0 gives x = 328 (cell 20) and h = 1 gives x = 488 (cell 30), both at
        // y = 328 (row 20).
        for (int h = 0; h < 2; ++h) {
            CChr& c = gameState.chrTable[h + 1];
            c.index = static_cast<uint16_t>(h + 1);
            c.id = static_cast<uint32_t>(h + 1);
            c.type = static_cast<uint8_t>(h + 1);
            c.flags = kChrHeroType | kChrDeployed;
            c.hp = c.maxHp = 30;
            c.topSpeed = 4;
            c.halfSpeed = 2;
            c.accel = 1.0f;
            c.x = static_cast<float>((20 + 10 * h) * 16 + 8);
            c.y = 20 * 16 + 8;
            ASSERT_GE(AttachUnitToNode(squads[h], &c), 0);
            // The grid cell also records the hero's index, so lookups by cell find the unit that
            // stands there.
            FieldCellAt(20 + 10 * h, 20).unit = c.index;
        }
        // Bit 0 of fieldControl picks the controlled hero (0 is hero 1) and bit 1 is automatic
        // control, as the switch and auto-control tests show.
        gameState.fieldControl = 0;
    }

    // Node ids of the two hero squads; squads[0] is the one that kCommandHero1Order and
    // ToggleSquadOrder(1) act on.
    int squads[2] = {0, 0};
};

// The cases run from the highest priority down. Tab wins over everything; Enter counts only once
// the area is over, and then it beats Esc. Esc beats the three switch keys, those beat D, D beats
// Z, Z beats the wheel, the wheel beats A, and A beats S.
TEST_F(FieldCommandsTest, KeysByPriority) {
    struct Case {
        const char* what;
        uint32_t pressed;
        int wheel;
        bool areaOver;
        int expected;
    } cases[] = {
        {"nothing", 0, 0, false, -1},
        {"tab beats everything", kInTab | kInEsc | kInSpace | kInS, 1, true, kCommandSettings},
        {"enter in a running area", kInEnter, 0, false, -1},
        {"enter once the area is over", kInEnter | kInEsc, 0, true, kCommandGoOn},
        {"esc before switching", kInEsc | kInRightClick, 0, false, kCommandPauseMenu},
        {"right button", kInRightClick, 0, false, kCommandSwitchHero},
        {"space", kInSpace, 0, false, kCommandSwitchHero},
        {"x", kInX | kInD, 0, false, kCommandSwitchHero},
        {"d before z", kInD | kInZ, 0, false, kCommandMonsterInfo},
        {"z before the wheel", kInZ, -1, false, kCommandAutoControl},
        {"wheel before a and s", kInA | kInS, 1, false, kCommandHero1Order},
        {"a before s", kInA | kInS, 0, false, kCommandHero2Order},
        {"s", kInS, 0, false, kCommandHero1Order},
    };
    for (const Case& c : cases) {
        InputState in;
        in.pressedInput = c.pressed;
        in.wheel = c.wheel;
        // The flags are overwritten in every case, so an area-over state cannot carry into the
        // next row.
        fieldState.flags = c.areaOver ? uint32_t{kFieldAreaOver} : 0u;
        EXPECT_EQ(FieldCommandFromKeys(in), c.expected) << c.what;
    }
    // With hero 2 in control, the same wheel turn orders hero 2's squad instead of hero 1's.
    gameState.fieldControl = 1;
    InputState wheel;
    wheel.wheel = -1;
    EXPECT_EQ(FieldCommandFromKeys(wheel), kCommandHero2Order)
        << "the wheel orders the controlled hero's squad";
}

// SetupFieldHudButtons makes fieldHudButtons the active list and ends it with a kButtonEnd entry
// at kFieldHudButtonCount. Go on stays disabled until the results have been shown, and automatic
// control is disabled in a versus battle.
TEST_F(FieldCommandsTest, HudButtonStates) {
    SetupFieldHudButtons();
    EXPECT_EQ(activeButtons.entries, fieldHudButtons);
    EXPECT_EQ(fieldHudButtons[kCommandListTab].state, kButtonDisabled);
    EXPECT_EQ(fieldHudButtons[kCommandGoOn].state, kButtonDisabled);
    EXPECT_EQ(fieldHudButtons[kCommandUnused].state, kButtonDisabled);
    EXPECT_EQ(fieldHudButtons[kCommandAutoControl].state, kButtonNormal);
    EXPECT_EQ(fieldHudButtons[kFieldHudButtonCount].state, kButtonEnd);
    EXPECT_EQ(CountButtons(fieldHudButtons), kFieldHudButtonCount);
    EXPECT_EQ(sceneCommand, -1);

    fieldState.flags |= kFieldResultsShown;
    versusState.flags = kVersusBattle;
    SetupFieldHudButtons();
    EXPECT_EQ(fieldHudButtons[kCommandGoOn].state, kButtonNormal);
    EXPECT_EQ(fieldHudButtons[kCommandAutoControl].state, kButtonDisabled);
}

// Switching to a fallen hero still returns 2 but keeps control and warps nothing in. A real switch
// stops the old hero (speed 0, a delay of at least 2, engagement dropped), delays the new hero by
// at least 4 and adds one effect.
TEST_F(FieldCommandsTest, SwitchingToAFallenHeroKeepsControl) {
    gameState.chrTable[2].hp = 0;
    EXPECT_EQ(RunFieldCommand(kCommandSwitchHero), 2);
    EXPECT_EQ(gameState.fieldControl & 1, 0u);
    EXPECT_EQ(gameState.effectCount, 0) << "no warp-in";

    gameState.chrTable[2].hp = 10;
    gameState.chrTable[1].flags |= kChrEngaged;
    gameState.chrTable[1].speed = 2;
    SwitchHero();
    EXPECT_EQ(gameState.fieldControl & 1, 1u);
    EXPECT_EQ(gameState.chrTable[1].speed, 0);
    EXPECT_GE(gameState.chrTable[1].actionDelay, 2);
    EXPECT_FALSE(gameState.chrTable[1].flags & kChrEngaged);
    EXPECT_GE(gameState.chrTable[2].actionDelay, 4);
    EXPECT_EQ(gameState.effectCount, 1) << "the new hero warps in";
}

// Only the low bits hold the order; the 0x80 bits survive every toggle. Order 0 toggles to 1, and
// 1 or anything larger returns to 0.
TEST_F(FieldCommandsTest, SquadOrderToggles) {
    CPlaNode& squad = *NodeAt(squads[0]);
    squad.order = 0x80; // facing bits stay
    EXPECT_EQ(RunFieldCommand(kCommandHero1Order), 0);
    EXPECT_EQ(squad.order, 0x81u);
    RunFieldCommand(kCommandHero1Order);
    EXPECT_EQ(squad.order, 0x80u) << "pressing twice gives order 0 back";
    squad.order = 0x85;
    ToggleSquadOrder(1);
    EXPECT_EQ(squad.order, 0x80u) << "any larger order becomes 0";

    CChr& hero = gameState.chrTable[1];
    hero.routeLeft = 5;
    hero.targetX = 7;
    // Order 0x80 toggles to 0x81 here, and setting order 1 clears each living member's route and
    // target.
    ToggleSquadOrder(1);
    EXPECT_EQ(hero.routeLeft, 0) << "holding stops every living member";
    EXPECT_EQ(hero.targetX, 0);

    // With hero 1 fallen, the toggle is refused and the squad stays at 0x81.
    hero.hp = 0;
    ToggleSquadOrder(1);
    EXPECT_EQ(squad.order, 0x81u) << "a fallen hero's squad keeps its order";

    // Versus battles refuse squad orders, so hero 2's squad stays at 0.
    versusState.flags = kVersusBattle;
    NodeAt(squads[1])->order = 0;
    ToggleSquadOrder(2);
    EXPECT_EQ(NodeAt(squads[1])->order, 0u);
}

// Stage 3 has three areas and this is area 1, so it is not the last. With hero 2 down, go on
// returns 0 even though the area is over and the results are shown.
TEST_F(FieldCommandsTest, GoOnIsRefusedWhileAHeroIsDownBeforeTheLastArea) {
    stageTable[3].areaCount = 3;
    gameState.currentStage = 3;
    gameState.areaNumber = 1;
    fieldState.flags = kFieldAreaOver | kFieldResultsShown;
    gameState.chrTable[2].hp = 0;
    const uint8_t area = gameState.areaNumber;
    EXPECT_EQ(RunFieldCommand(kCommandGoOn), 0);
    EXPECT_EQ(gameState.areaNumber, area) << "nothing happened";
}

// Each run flips bit 1 of fieldControl; in a versus battle the command leaves it unchanged.
TEST_F(FieldCommandsTest, AutomaticControlToggles) {
    RunFieldCommand(kCommandAutoControl);
    EXPECT_EQ(gameState.fieldControl & 2, 2u);
    RunFieldCommand(kCommandAutoControl);
    EXPECT_EQ(gameState.fieldControl & 2, 0u);
    versusState.flags = kVersusBattle;
    RunFieldCommand(kCommandAutoControl);
    EXPECT_EQ(gameState.fieldControl & 2, 0u);
}

// The hook gets the command number as its tab. Its results map to the command's return value as 0
// to 2, 1 or 2 to 1, and -1 to -1.
TEST_F(FieldCommandsTest, MenuTabsGoThroughTheScenes) {
    // Statics let the captureless lambda report back to the test body.
    static int tabAsked = -1;
    static int tabResult = 0;
    fieldCommandHooks.runMenuTab = [](int tab) {
        tabAsked = tab;
        return tabResult;
    };
    struct Case {
        int result, expected;
    } cases[] = {{0, 2}, {1, 1}, {2, 1}, {-1, -1}};
    for (const Case& c : cases) {
        tabResult = c.result;
        EXPECT_EQ(RunFieldCommand(kCommandMonsterInfo), c.expected);
        EXPECT_EQ(tabAsked, kCommandMonsterInfo);
    }
    // The default hooks go back in, so later tests never call this lambda.
    fieldCommandHooks = FieldCommandHooks{};
}

// Headings are in radians with y growing downward: right is 0, down pi/2, left pi, up 3pi/2, and
// diagonals fall halfway between. The arguments 400, 300 are the point the pointer is measured
// from.
TEST_F(FieldCommandsTest, HeadingFromKeysStickAndPointer) {
    const float pi = kPi;
    struct Case {
        uint32_t held;
        float expected;
    } keys[] = {{kInUp | kInRight, 7 * pi / 4},
                {kInUp | kInLeft, 5 * pi / 4},
                {kInUp, 3 * pi / 2},
                {kInDown | kInRight, pi / 4},
                {kInDown | kInLeft, 3 * pi / 4},
                {kInDown, pi / 2},
                {kInRight, 0},
                {kInLeft, pi}};
    for (const Case& c : keys) {
        InputState in;
        in.heldInput = c.held;
        float h = -1;
        ASSERT_EQ(HeroHeadingFromInput(in, 400, 300, &h), 1);
        EXPECT_FLOAT_EQ(h, c.expected) << c.held;
    }
    InputState none;
    float h = 0;
    EXPECT_EQ(HeroHeadingFromInput(none, 400, 300, &h), 0);

    // A drag that began on the HUD never steers, even once the pointer moves into the field.
    InputState drag;
    // The drag starts at y 40, on the HUD. Moving it to start at y 200 makes it steer, and a
    // pointer at (500, 300) lies straight right of (400, 300).
    drag.heldInput = kInClick;
    drag.dragStartX = 500;
    drag.dragStartY = 40;
    drag.pointerX = 500;
    drag.pointerY = 300;
    EXPECT_EQ(HeroHeadingFromInput(drag, 400, 300, &h), 0);
    EXPECT_EQ(fieldState.steerStartX, -1);
    drag.dragStartY = 200;
    ASSERT_EQ(HeroHeadingFromInput(drag, 400, 300, &h), 1);
    // A pointer straight to the right yields 2pi here, not 0, so the check compares against 2pi.
    EXPECT_NEAR(h, 2 * pi, 1e-5) << "pointing right";
}

TEST_F(FieldCommandsTest, HeldInputKeepsTheHerosPathAndReleasingDropsIt) {
    CChr& hero = gameState.chrTable[1];
    // Wall edges must be computed before ChrStepToward can plan a route from cell (20,20) to
    // (20,26).
    ComputeAllWallEdges();
    ASSERT_EQ(ChrStepToward(hero, 20, 20, 20, 26, kAnySide), 1);
    const int steps = hero.routeLeft;
    ASSERT_GT(steps, 1);
    inputState.heldInput = kInLeft; // any arrow keeps the path, whatever its direction
    // UpdateHeroControl returns 1 while a key holds the hero. Once every key is released it
    // returns 0 and drops the route and the speed.
    EXPECT_EQ(UpdateHeroControl(), 1);
    EXPECT_GT(hero.routeLeft, 0);
    inputState.heldInput = 0;
    EXPECT_EQ(UpdateHeroControl(), 0);
    EXPECT_EQ(hero.routeLeft, 0);
    EXPECT_EQ(hero.speed, 0);
}

// One held Down key sets the angle to pi/2 and the octant to 4, records the heading, gives the
// hero speed and flags the move.
TEST_F(FieldCommandsTest, KeysSteerTheHero) {
    CChr& hero = gameState.chrTable[1];
    ComputeAllWallEdges();
    inputState.heldInput = kInDown;
    EXPECT_EQ(UpdateHeroControl(), 1);
    EXPECT_FLOAT_EQ(hero.angle, kPi / 2);
    EXPECT_EQ(hero.octant, 4);
    EXPECT_FLOAT_EQ(lastHeroHeading, kPi / 2);
    EXPECT_GT(hero.speed, 0);
    EXPECT_TRUE(fieldState.flags & kFieldHeroMoved);
}

// Walls on row 20 from x 21 to 45 block heading 0 (right), so the slide must turn to find a way.
TEST_F(FieldCommandsTest, BlockedHeroSlidesAlongAWall) {
    CChr& hero = gameState.chrTable[1]; // at cell (20, 20)
    for (int x = 21; x <= 45; ++x)
        FieldCellAt(x, 20).flags |= kCellWall;
    ComputeAllWallEdges();
    ASSERT_EQ(SlideAlongWall(hero, 0.0f), 1);
    EXPECT_GT(hero.routeLeft, 0);
    EXPECT_LE(hero.routeLeft, 3) << "the slide is cut to three steps";
    EXPECT_LT(hero.y, 20 * 16 + 8) << "the first turn, -0.20 (wrapped below 0), leads up and over the wall";

    // Walled in on every side: nothing found.
    for (int y = 2; y <= 38; ++y)
        for (int x = 2; x <= 38; ++x)
            if (x != 20 || y != 20) FieldCellAt(x, y).flags |= kCellWall;
    // Position and route are reset so the second search starts from the cell centre, now with
    // every neighbour walled.
    hero.routeLeft = 0;
    hero.x = hero.y = 20 * 16 + 8;
    EXPECT_EQ(SlideAlongWall(hero, 0.0f), 0);
    EXPECT_EQ(hero.routeLeft, 0);
}

// The whole tick with the player at the controls: a held key walks the hero and a click on a HUD
// entry runs that entry's command, while enemies are left so no area end runs.
class FieldTickPlayerTest : public FieldCommandsTest {
  protected:
    // Wall edges are computed for movement, and both sides get a force of 100. A formation rebuild
    // is flagged, and the HUD entries are laid out so TickOnEntry can find them.
    void SetUp() override {
        FieldCommandsTest::SetUp();
        ComputeAllWallEdges();
        sideForce[0] = sideForce[1] = 100;
        fieldState.flags |= kFieldRebuildOrder;
        SetupFieldHudButtons();
    }
    // One tick with the pointer at the centre of HUD entry `entry`, the left button held or not.
    int TickOnEntry(int entry, bool held) {
        // Both the pointer and the drag start lie at the entry's centre, so the press counts as
        // begun on that entry. Clearing pressedInput keeps key commands out of the tick.
        const ButtonEntry& e = fieldHudButtons[entry];
        inputState.pointerX = e.x + e.width / 2;
        inputState.pointerY = e.y + e.height / 2;
        inputState.dragStartX = inputState.pointerX;
        inputState.dragStartY = inputState.pointerY;
        inputState.heldInput = held ? kInClick : 0u;
        inputState.pressedInput = 0;
        return FieldTick();
    }
};

// Twenty ticks with Down held must move hero 1 more than one 16-pixel cell while hero 2 stays put.
// Pressing Space then returns 2, which ends the frame's ticks and hands control to hero 2.
TEST_F(FieldTickPlayerTest, AHeldKeyWalksTheControlledHero) {
    const CChr& hero = gameState.chrTable[1];
    const CChr& other = gameState.chrTable[2];
    const float startY = hero.y, otherY = other.y;
    const uint32_t ticks = fieldTickCount;
    inputState.heldInput = kInDown;
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(FieldTick(), 0) << "tick " << i;
    EXPECT_GT(hero.y, startY + 16) << "the hero walked down at least a cell";
    EXPECT_FLOAT_EQ(hero.angle, kPi / 2);
    EXPECT_FLOAT_EQ(other.y, otherY) << "the other hero is not steered";
    EXPECT_EQ(fieldTickCount - ticks, 20u) << "one count a tick";

    // Control switched to hero 2 (Space): the same key now walks that one.
    inputState.heldInput = 0;
    inputState.pressedInput = kInSpace;
    EXPECT_EQ(FieldTick(), 2) << "the switch ends this frame's ticks";
    ASSERT_EQ(gameState.fieldControl & 1, 1u);
    inputState.pressedInput = 0;
    const float stoppedY = hero.y;
    inputState.heldInput = kInDown;
    for (int i = 0; i < 20; ++i)
        FieldTick();
    EXPECT_GT(other.y, otherY + 16);
    EXPECT_NEAR(hero.y, stoppedY, 4.0f) << "hero 1 was stopped when control left it";
}

// The controlled hero falls while the other is already down: the tick ends the field (it returns
// 1), the defeat is counted (up to the count's maximum), and from turn 2 on the defeat message
// waits for the base phase while the turn is at most 10 or that message was never shown.
TEST_F(FieldTickPlayerTest, BothHeroesDownEndTheFieldAndCountTheDefeat) {
    // Bit 20 of gameState.flags records that the defeat message was shown; kMost checks that the
    // defeat count stops at its maximum and never wraps.
    constexpr uint32_t kShown = 1u << 20;
    constexpr uint32_t kMost = std::numeric_limits<uint32_t>::max();
    struct Case {
        const char* what;
        uint32_t turn;
        bool shownBefore;
        uint32_t defeats, defeatsAfter;
        int32_t message;
    } cases[] = {
        {"turn 1: no message", 1, false, 0, 1, 0},
        {"turn 2", 2, false, 3, 4, 655},
        {"turn 10, shown before", 10, true, 0, 1, 655},
        {"turn 11, shown before", 11, true, 0, 1, 0},
        {"turn 11, never shown", 11, false, 0, 1, 655},
        {"the count stops at its maximum", 5, false, kMost, kMost, 655},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one test body, so the fixture is rebuilt for each case.
        SetUp();
        // SetUp leaves these two globals alone, so each case clears them itself, and they are
        // cleared again after the loop.
        areaOutcome = 0;
        pendingMessage = 0;
        gameState.turnNumber = c.turn;
        gameState.flags = c.shownBefore ? kShown : 0u;
        gameState.defeatCount = c.defeats;
        CChr& steered = gameState.chrTable[1];
        CChr& other = gameState.chrTable[2];
        // The other hero is already down and off the field. The steered hero's hp is 0 with a hit
        // timer of 1, so this tick is the one that ends the field.
        other.hp = 0;
        other.flags &= ~kChrDeployed;
        steered.hp = 0;
        steered.hitTimer = 1; // the blow that felled it shows its last tick
        EXPECT_EQ(FieldTick(), 1);
        EXPECT_EQ(areaOutcome, kAreaOutcomeBothHeroesDown);
        EXPECT_EQ(gameState.defeatCount, c.defeatsAfter);
        EXPECT_EQ(pendingMessage, c.message);
        // The shown bit ends set if it was set before or if this tick queued the message.
        EXPECT_EQ((gameState.flags & kShown) != 0, c.shownBefore || c.message != 0);
    }
    areaOutcome = 0;
    pendingMessage = 0;
}

// A press on an entry runs nothing; the release runs the entry's command, and a second release
// tick runs nothing more. Only switch hero returns 2 and leaves sceneCommand at its entry; the
// other entries return 0 and leave sceneCommand at -1.
TEST_F(FieldTickPlayerTest, AClickOnAHudEntryRunsItsCommand) {
    struct Case {
        const char* what;
        int entry;
        int expected; // the tick's result on release
    } cases[] = {
        {"hero 1's squad order", kCommandHero1Order, 0},
        {"hero 2's squad order", kCommandHero2Order, 0},
        {"automatic control", kCommandAutoControl, 0},
        {"switch hero", kCommandSwitchHero, 2},
    };
    for (const Case& c : cases) {
        const uint32_t control = gameState.fieldControl;
        const uint32_t order1 = NodeAt(squads[0])->order, order2 = NodeAt(squads[1])->order;
        EXPECT_EQ(TickOnEntry(c.entry, true), 0) << c.what << ": a press alone does nothing";
        EXPECT_EQ(gameState.fieldControl, control) << c.what;
        EXPECT_EQ(TickOnEntry(c.entry, false), c.expected) << c.what;
        EXPECT_EQ(sceneCommand, c.expected == 0 ? -1 : c.entry) << c.what;
        switch (c.entry) {
        case kCommandHero1Order:
            EXPECT_NE(NodeAt(squads[0])->order, order1) << c.what;
            EXPECT_EQ(NodeAt(squads[1])->order, order2) << c.what;
            break;
        case kCommandHero2Order:
            EXPECT_NE(NodeAt(squads[1])->order, order2) << c.what;
            EXPECT_EQ(NodeAt(squads[0])->order, order1) << c.what;
            break;
        case kCommandAutoControl:
            EXPECT_EQ(gameState.fieldControl, control ^ 2u) << c.what;
            break;
        default:
            EXPECT_EQ(gameState.fieldControl, control ^ 1u) << c.what;
            break;
        }
        EXPECT_EQ(TickOnEntry(c.entry, false), 0) << c.what << ": the click is taken once";
        // Commands can change which entries are enabled, so the HUD is laid out again before the
        // next case.
        SetupFieldHudButtons();
    }

    // A disabled entry (go on, before the results were shown) takes no click.
    const uint8_t area = gameState.areaNumber;
    TickOnEntry(kCommandGoOn, true);
    EXPECT_EQ(TickOnEntry(kCommandGoOn, false), 0);
    EXPECT_EQ(gameState.areaNumber, area);
}

// The entry under the pointer is the scene's command while the pointer rests on it, and the
// drawing follows it: the labels it stands for show; off the entries there is none.
TEST_F(FieldTickPlayerTest, AHoveredHudEntryIsTheSceneCommandAndTheLabelsFollowIt) {
    // The enemy sits at slot 120 so that it cannot collide with the heroes' slots; it is cleared
    // at the end for later tests.
    CChr& foe = gameState.chrTable[120];
    foe.index = 120;
    foe.type = 20;
    foe.flags = kChrEnemy | kChrDeployed;
    foe.hp = foe.maxHp = 10;
    const CChr& hero1 = gameState.chrTable[1];
    struct Case {
        const char* what;
        int entry;
        bool foeLabel, heroLabel;
    } cases[] = {
        {"automatic control: the enemies' labels", kCommandAutoControl, true, false},
        {"the squad comparison: the heroes' labels", kCommandCompareSquads, false, true},
        {"switch hero: the other hero's label", kCommandSwitchHero, false, false},
    };
    for (const Case& c : cases) {
        // Resting the pointer on an entry makes that entry the scene command; the position 900,
        // 500 is far from the pointer, so only the command can show a label there.
        EXPECT_EQ(TickOnEntry(c.entry, false), 0) << c.what;
        EXPECT_EQ(sceneCommand, c.entry) << c.what;
        // Far from the pointer: only the command can show them.
        EXPECT_EQ(UnitLabelShown(foe, 900, 500), c.foeLabel) << c.what;
        EXPECT_EQ(UnitLabelShown(hero1, 900, 500), c.heroLabel) << c.what;
        // The pointer moves off the entries.
        inputState.pointerX = 500;
        inputState.pointerY = 300;
        EXPECT_EQ(FieldTick(), 0) << c.what;
        EXPECT_EQ(sceneCommand, -1) << c.what;
        EXPECT_FALSE(UnitLabelShown(foe, 900, 500)) << c.what;
        EXPECT_FALSE(UnitLabelShown(hero1, 900, 500)) << c.what;
    }
    foe = CChr{};
}

// A frame polls the newly pressed keys and the wheel once but runs up to five ticks: one press
// runs its command once, however many ticks the frame runs.
TEST_F(FieldTickPlayerTest, OnePressRunsItsCommandOnceInAFrameOfManyTicks) {
    // Both globals are changed by the frame, so they are saved here and restored at the end.
    const uint16_t savedFps = measuredFps;
    const uint32_t savedHints = hintFlags;
    struct Case {
        const char* what;
        uint32_t key;
        int wheel;
        int fps; // with Shift and the double-click latch: 20 gives four ticks, 10 five
    } cases[] = {
        {"S in four ticks", kInS, 0, 20},
        {"Z in four ticks", kInZ, 0, 20},
        {"the wheel in four ticks", 0, 1, 20},
        {"A in five ticks", kInA, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the low four bits of an order are compared, so the facing bits above them cannot
        // change the result.
        const uint32_t order1 = NodeAt(squads[0])->order & 0xF, order2 = NodeAt(squads[1])->order & 0xF;
        const uint32_t control = gameState.fieldControl;
        const uint32_t ticks = fieldTickCount;
        inputState.pointerX = 500;
        inputState.pointerY = 300;
        inputState.heldInput = kInShift;
        inputState.inputFlags = kDoubleClick;
        inputState.pressedInput = c.key;
        inputState.wheel = c.wheel;
        measuredFps = static_cast<uint16_t>(c.fps);
        ASSERT_EQ(RunFieldFrame(FieldTick), 0);
        EXPECT_EQ(fieldTickCount - ticks, c.fps == 20 ? 4u : 5u);
        // With hero 1 in control, both S and a wheel turn toggle hero 1's squad, each exactly once
        // despite four or five ticks.
        const bool hero1 = c.key == kInS || c.wheel != 0;
        EXPECT_EQ((NodeAt(squads[0])->order & 0xF) != order1, hero1);
        EXPECT_EQ((NodeAt(squads[1])->order & 0xF) != order2, c.key == kInA);
        EXPECT_EQ(gameState.fieldControl, c.key == kInZ ? control ^ 2u : control);
        // Once the frame is done, the tick-within-frame counter is back at 0.
        EXPECT_EQ(fieldTickInFrame, 0);
    }
    inputState = InputState{};
    measuredFps = savedFps;
    hintFlags = savedHints;
}

TEST_F(FieldTickPlayerTest, AKeyCommandWinsOverTheHud) {
    // The pointer lies on hero 2's order entry, pressed and released, while S is pressed: the key's
    // command is the one taken.
    const uint32_t order2 = NodeAt(squads[1])->order;
    const uint32_t order1 = NodeAt(squads[0])->order;
    // The first tick presses on hero 2's entry. The release follows with S newly pressed, so both
    // a HUD click and a key command compete in the same tick.
    TickOnEntry(kCommandHero2Order, true);
    const ButtonEntry& e = fieldHudButtons[kCommandHero2Order];
    inputState.pointerX = e.x + 4;
    inputState.pointerY = e.y + 4;
    inputState.heldInput = 0;
    inputState.pressedInput = kInS;
    EXPECT_EQ(FieldTick(), 0);
    EXPECT_NE(NodeAt(squads[0])->order, order1);
    EXPECT_EQ(NodeAt(squads[1])->order, order2);
}

// An item box stands three cells above the hero, at (20, 17). Twelve ticks of Up bring the hero
// against it, and the strike comes only after the key is released.
TEST_F(FieldTickPlayerTest, AHeroWalkingUpToABoxStrikesItOnceItStands) {
    CChr& hero = gameState.chrTable[1]; // on cell (20, 20)
    const int box = PlaceFieldObject(kObjectItemBox, 7, 20, 17);
    ASSERT_GE(box, 1);
    inputState.heldInput = kInUp;
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(FieldTick(), 0);
    EXPECT_EQ(hero.objectTarget, 0) << "no blow while walking";
    inputState.heldInput = 0;
    // The hero is given up to four idle ticks to stand still and turn its contact into an object
    // target.
    for (int i = 0; i < 4 && hero.objectTarget == 0; ++i)
        ASSERT_EQ(FieldTick(), 0);
    EXPECT_EQ(hero.objectTarget, box) << "the tick hands the hero's contact to the objects";
}

} // namespace
