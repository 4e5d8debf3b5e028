// The arena: the ladders' tables, the import of platoon records into the enemy side, the
// tournaments run with a stand-in battle, and the menu's disabled entries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "army/field/field_state.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/platoon_file.h"
#include "army/unit_rules.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/data/buffer.h"
#include "engine/render/alpha_font.h"
#include "engine/render/surface.h"
#include "engine/ui/boxes.h"
#include "engine/platform/headless.h"
#include "army/army_fixture.h"
#include "map/map_test_env.h"
#include "screens/arena/arena_files.h"
#include "screens/arena/arena_ladder.h"
#include "screens/arena/arena_menu.h"
#include "screens/arena/arena_run.h"
#include "screens/arena/arena_state.h"

namespace {

// Fixture for every arena test. It builds on MapTest, empties the arena hooks and the versus
// state, sets turn 10 and puts the player at the bottom row of both ladders. A fatal failure of
// ResetArenaBracket inside SetUp makes gtest skip the test body.
class Arena : public maptest::MapTest {
  protected:
    // Order matters here. MapTest::SetUp comes first so the game tables exist before the arena
    // fields are written. The hooks are cleared before anything runs, so a recording function left
    // by an earlier test is never called.
    void SetUp() override {
        MapTest::SetUp();
        arenaHooks = ArenaHooks{};
        versusState = VersusState{};
        gameState.turnNumber = 10;
        gameState.arenaPlace[0] = gameState.arenaPlace[1] = kArenaLadderRows;
        ASSERT_EQ(ResetArenaBracket(), 0);
    }
    // arenaHooks is global, so it is cleared again on the way out; tests point it at lambdas and
    // fixture functions that must not outlive them.
    void TearDown() override { arenaHooks = ArenaHooks{}; }

    // A soldier of job `type` with a weapon of `weaponKind` in player squad i.
    int AddArmedSoldier(int squadIndex, int type = 3, int weaponKind = 22) {
        // A slot of 0 or less counts as a failed creation. It is reported by EXPECT_GT and
        // returned unchanged.
        const int slot = CreateChr(false, type, 0, 5, false, weaponKind, 0);
        EXPECT_GT(slot, 0);
        // The squad attach only runs for a real slot, so a failed creation never writes into the
        // node tables.
        if (slot > 0) {
            EXPECT_GE(AttachUnitToNode(Squad(squadIndex), &gameState.chrTable[slot]), 0);
        }
        return slot;
    }

    // A record of `n` soldiers (one platoon), or n and m (two), made from player soldiers.
    PlaRecord MakeRecord(int n, int m = 0) {
        // Zeroing the whole record also clears every unused unit and weapon slot. The "unused
        // slot's ability 53" import case relies on slot 19 holding zeros until it is spoiled.
        PlaRecord r;
        std::memset(&r, 0, sizeof r);
        std::strcpy(r.owner, "Tester");
        // The platoon count is 2 only when m is non-zero; a single platoon leaves soldiers[1] at
        // 0.
        r.platoonCount = m ? 2 : 1;
        r.soldiers[0] = uint8_t(n);
        r.soldiers[1] = uint8_t(m);
        // Platoon p's soldiers are made in player squad 5 + p and stored at record slots 5 * p +
        // k. MakeRecord(4, 2) therefore fills slots 0-3 from squad 5 and slots 5-6 from squad 6.
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < (p ? m : n); ++k) {
                const int slot = AddArmedSoldier(5 + p);
                const CChr& c = gameState.chrTable[slot];
                r.units[5 * p + k] = c;
                r.weapons[5 * p + k] = gameState.itemTable[c.weapon];
                // Only the record keeps them.
                DeleteItem(c.weapon);
                ReleaseChr(&gameState.chrTable[slot]);
            }
        return r;
    }

    // Counts the occupied soldier slots in the enemy range, judged by a non-zero index.
    static int EnemyUnits() {
        int n = 0;
        for (int i = kFirstEnemyUnit; i <= kLastEnemyUnit; ++i)
            n += gameState.chrTable[i].index != 0;
        return n;
    }
    // Scans item slots 1 through kLastItemSlot and skips slot 0. The snapshot count in the import
    // test also starts at slot 1, so the two counts compare alike.
    static int ItemsInUse() {
        int n = 0;
        for (int i = 1; i <= kLastItemSlot; ++i)
            n += (gameState.itemTable[i].flags & kItemInUse) != 0;
        return n;
    }
    // The k-th child of the enemy squad parent. The tests find a side-1 import at child 2 and a
    // side-0 import at child 0, and clearing touches children 0-3.
    static int EnemySquad(int k) { return gameState.plaNodeTable[GetEnemySquadParent()].children[k]; }
};

// ---- ladders --------------------------------------------------------------------------------

TEST_F(Arena, LadderPlacesMapToBuiltInPlatoons) {
    struct Case {
        int player, place, platoon;
    } cases[] = {
        {1, 1, 0},    {1, 2, 1},   {1, 20, 19}, // on top: everything below moves down one
        {10, 9, 9},   {10, 10, 0}, {10, 11, 10}, {10, 1, 1},
        {20, 19, 19}, {20, 1, 1},  {20, 20, 0}, // a new game: the player at the bottom
    };
    // LadderPlatoonAt takes the place first and the player's place second. With the player at 10:
    // place 9 gives platoon 9 (rows above are unchanged), place 10 gives 0 (the player's own row),
    // and place 11 gives 10 (rows below shift down by one).
    for (const Case& c : cases)
        EXPECT_EQ(LadderPlatoonAt(c.place, c.player), c.platoon) << c.player << " " << c.place;

    // Ladder 0 has the player at place 10 and ladder 1 at place 1. The name lookups below read
    // ladder 0 except for the ladder-1 lookups.
    gameState.arenaPlace[0] = 10;
    gameState.arenaPlace[1] = 1;
    // The name of soldier slot 1 is what the ladder shows at the player's own row, as the check
    // for place 10 shows.
    std::strcpy(gameState.chrTable[1].name, "Ardan");
    EXPECT_STREQ(GetArenaPlatoonName(0, 9), "Eisprinzessin");   // platoon 9 just above
    EXPECT_STREQ(GetArenaPlatoonName(0, 11), "Meister Flamme"); // platoon 10 pushed down
    EXPECT_STREQ(GetArenaPlatoonName(0, 10), "Ardan");
    EXPECT_STREQ(GetArenaPlatoonName(3, 2), "Spirial Force"); // 2 or more counts as ladder 1
    EXPECT_STREQ(GetArenaPlatoonName(1, 20), "Dragon Kings");

    char text[32];
    // Places 1 to 3 expect the ordinal wrapped in the $ markup shown; places 4 and up are plain
    // text.
    for (auto [place, label] : {std::pair{1, "$01st$-"}, {3, "$03rd$-"}, {4, "4th"}, {20, "20th"}}) {
        FormatLadderPlace(text, sizeof text, place);
        EXPECT_STREQ(text, label);
    }
    // Expects the data path of built-in platoon 7 with its number padded to two digits; the
    // backslash is part of the expected text.
    FormatArenaPlatoonEntry(text, sizeof text, 7, 1);
    EXPECT_STREQ(text, "DATA\\arena07.pla2");
}

TEST_F(Arena, LadderRowsOpenOnlyOnePlaceAboveThePlayer) {
    struct Case {
        int place0, place1;
        uint32_t rank;     // rank menu rows disabled
        uint32_t pages[4]; // each page's disabled rows
    } cases[] = {
        // A new game: only place 19 can be challenged (rows 0-7 of the lower pages are 11-18).
        {20, 20, 0b101, {0x3FF, 0xFF, 0x3FF, 0xFF}},
        {12, 11, 0b001, {0x3FF, 0x0, 0x1FF, 0x0}},
        {2, 1, 0b000, {0x0, 0x0, 0x0, 0x0}},
        {3, 11, 0b000, {0x1, 0x0, 0x1FF, 0x0}},
    };
    // For each pair of places the rank mask and the four page masks are checked. On a new game
    // (20/20), page 1's 0xFF disables rows 0-7, which are places 11-18, so the row after them,
    // place 19, is the one open challenge. With 12/11, page 2's 0x1FF disables rows 0-8.
    for (const Case& c : cases) {
        gameState.arenaPlace[0] = uint8_t(c.place0);
        gameState.arenaPlace[1] = uint8_t(c.place1);
        EXPECT_EQ(RankMenuDisabledRows(), c.rank) << c.place0 << "/" << c.place1;
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(LadderPageDisabledRows(row), c.pages[row])
                << c.place0 << "/" << c.place1 << " page " << row;
    }
}

namespace seenDraw {
int calls = 0;
int lastState = -1;
int lastId = -1;
// Matches ButtonDrawFn. It counts calls and keeps the state and id of the last row drawn; the
// surface and the last argument are ignored.
void Record(const SurfaceView&, ButtonEntry& e, uint32_t) {
    ++calls;
    lastState = e.state;
    lastId = e.id;
}
} // namespace seenDraw

TEST_F(Arena, LadderPageDrawsTheChosenRankRowAsHeld) {
    // Fills menuRank, whose geometry setRows and rowSum below read.
    SetUpRankMenu();
    CSurface picture;
    ASSERT_EQ(picture.Alloc(960, 540), 0);
    CMenuTekiPla page;
    // The page lies at x 360 and below. The rank rows are drawn to its left, which is why rowSum
    // only reads x below 350.
    page.x = 360, page.y = 40, page.width = 400, page.height = 462, page.rowHeight = 42, page.rowCount = 11;
    // Rebuilds every rank row as a normal button. Rows are stacked by rowHeight, one pixel
    // narrower than the menu, each with its index as id and the given draw callback.
    auto setRows = [](ButtonDrawFn fn) {
        for (int i = 0; i < menuRank.rowCount; ++i) {
            menuRank.rows[i] = ButtonEntry{};
            menuRank.rows[i].state = kButtonNormal;
            menuRank.rows[i].x = menuRank.x, menuRank.rows[i].y = menuRank.y + i * menuRank.rowHeight;
            menuRank.rows[i].width = menuRank.width - 1, menuRank.rows[i].height = menuRank.rowHeight;
            menuRank.rows[i].id = int16_t(i);
            menuRank.rows[i].draw = fn;
        }
    };
    // The selected row's callback is called once, seeing state 5, and the state is put back.
    struct Case {
        int selected;
        bool withCallback;
        int calls;
    } cases[] = {{1, true, 1}, {3, true, 1}, {-1, true, 0}, {2, false, 0}, {menuRank.rowCount, true, 0}};
    for (const Case& c : cases) {
        setRows(c.withCallback ? seenDraw::Record : nullptr);
        menuRank.selected = int16_t(c.selected);
        // Counters are reset before each redraw so that a case's count holds only its own calls.
        seenDraw::calls = 0, seenDraw::lastState = -1, seenDraw::lastId = -1;
        page.Redraw(picture.GetView(), 1);
        EXPECT_EQ(seenDraw::calls, c.calls) << "selected " << c.selected;
        if (c.calls) {
            EXPECT_EQ(seenDraw::lastState, 5);
            EXPECT_EQ(seenDraw::lastId, c.selected);
            // The row's state is back to normal after the redraw, although its callback saw state
            // 5 while it ran.
            EXPECT_EQ(menuRank.rows[c.selected].state, kButtonNormal);
        }
    }
    // With the menu's own highlight, the chosen row is lit left of the page and the others are not.
    auto rowSum = [&](int row) {
        // Sums the three 5-bit channels of each 15-bit pixel over the row's inside, 4 pixels in
        // from each edge, up to x 350. A pixel of 0x7FFF adds 31 + 31 + 31 = 93.
        long sum = 0;
        const int top = menuRank.y + row * menuRank.rowHeight;
        for (int y = top + 4; y < top + menuRank.rowHeight - 4; ++y)
            for (int x = menuRank.x + 4; x < 350; ++x) {
                const uint16_t p = picture.pixels[size_t(y) * picture.width + x];
                sum += (p >> 10 & 31) + (p >> 5 & 31) + (p & 31);
            }
        return sum;
    };
    // Every row now draws with the menu's own highlight callback instead of the recorder.
    setRows(DrawMenuItemHighlight);
    menuRank.selected = -1;
    page.Redraw(picture.GetView(), 1);
    // Baseline sums with nothing selected. The same picture is redrawn afterwards, so both sums
    // come from one buffer.
    const long plain1 = rowSum(1), plain2 = rowSum(2);
    menuRank.selected = 1;
    page.Redraw(picture.GetView(), 1);
    EXPECT_GT(rowSum(1), plain1);
    // Only the chosen row changes: row 2's sum is identical to its baseline.
    EXPECT_EQ(rowSum(2), plain2);
}

TEST_F(Arena, BuiltInPlatoonsLoadIntoTheEnemySideWithLadderNames) {
    for (int perSide : {1, 2}) {
        SCOPED_TRACE(perSide);
        versusState = VersusState{};
        // One or two platoons per side, loaded for ladder place 19.
        ASSERT_EQ(LoadArenaPlatoonList(perSide, 19), 0);
        // Names use the prefix table of the per-side count, at index 18 for place 19.
        const char* prefix = arenaUnitPrefixes[perSide - 1][18];
        // The numbering runs on across squads. With two per side, the second squad's soldiers are
        // 06 to 10.
        int d = 0;
        for (int i = 0; i < perSide; ++i) {
            // The enemy squads follow the player's entries in selection, at perSide through 2 *
            // perSide - 1.
            const int squad = versusState.selection[perSide + i];
            ASSERT_EQ(squad, EnemySquad(i));
            const CPlaNode& node = gameState.plaNodeTable[squad];
            ASSERT_EQ(NodeChildCount(node), 5);
            for (int k = 0; k < 5; ++k) {
                const CChr& c = gameState.chrTable[node.children[k]];
                char name[24];
                std::snprintf(name, sizeof name, "%s %02d", prefix, ++d);
                EXPECT_STREQ(c.name, name);
                // Only the low nibble is checked: 3 for each squad's first soldier and 0 for the
                // rest.
                EXPECT_EQ(c.markDormancy & 0xF, k == 0 ? 3 : 0);
                // Built-in platoons load on side 0, while imports for side index 1 get side 1.
                EXPECT_EQ(ChrSide(c), 0);
                ASSERT_TRUE(ItemInUse(c.weapon));
                EXPECT_STREQ(gameState.itemTable[c.weapon].name,
                             GetItemKindBuiltinName(gameState.itemTable[c.weapon].kind))
                    << "English";
                EXPECT_EQ(gameState.itemTable[c.weapon].owner, c.index);
                for (uint16_t use : c.skillUse)
                    EXPECT_EQ(use, 0);
            }
        }
    }
    // The loaded platoon's weapons take their kinds' names in the language of the options: the
    // language file's names in Japanese, the built-in ones in English. The kind names given here
    // differ from both, so a name from the wrong source shows.
    const uint32_t language = OptionsLanguage();
    // The text hook is kept here and restored once both languages have been checked.
    const auto keepTexts = fieldHooks.langText;
    // Maps text numbers 254 onwards to kinds, so text 261 gives "Kind007"; any other number gives
    // a single space. Each kind has its own static buffer, so a returned pointer stays valid after
    // later calls.
    fieldHooks.langText = [](int n) -> const char* {
        static char names[kItemKindCount][16];
        const int kind = n - 254;
        if (kind < 0 || kind >= kItemKindCount) return " ";
        std::snprintf(names[kind], sizeof names[kind], "Kind%03d", kind);
        return names[kind];
    };
    for (uint32_t japanese : {0u, 1u}) {
        SCOPED_TRACE(japanese ? "Japanese" : "English");
        SetOptionsLanguage(japanese);
        ASSERT_EQ(LoadArenaPlatoonList(2, 19), 0);
        int weapons = 0;
        for (int i = 0; i < 2; ++i) {
            const CPlaNode& node = gameState.plaNodeTable[EnemySquad(i)];
            for (int k = 0; k < 5; ++k) {
                const CChr& c = gameState.chrTable[node.children[k]];
                // Both the weapon and the magic weapon are checked; empty slots are skipped.
                for (uint16_t item : {c.weapon, c.magicWeapon}) {
                    if (!ItemInUse(item)) continue;
                    const CItem& it = gameState.itemTable[item];
                    char expected[32];
                    if (japanese)
                        std::snprintf(expected, sizeof expected, "Kind%03d", int(it.kind));
                    else
                        std::snprintf(expected, sizeof expected, "%s", GetItemKindBuiltinName(it.kind));
                    EXPECT_STREQ(it.name, expected);
                    ++weapons;
                }
            }
        }
        // At least one item was compared, so the loop cannot pass with nothing checked.
        EXPECT_GT(weapons, 0);
    }
    SetOptionsLanguage(language);
    fieldHooks.langText = keepTexts;

    // Stronger toward the top: platoon 1 outweighs platoon 19.
    ASSERT_EQ(LoadArenaPlatoonList(1, 19), 0);
    const int weak = SumSquadForce(EnemySquad(0));
    // Moving the player to place 2 leaves place 1 free to name a file.
    gameState.arenaPlace[0] = 2;
    ASSERT_EQ(LoadArenaPlatoonList(1, 1), 0);
    EXPECT_GT(SumSquadForce(EnemySquad(0)), weak);
    // The player's own place names no file.
    EXPECT_EQ(LoadArenaPlatoonList(1, 2), -1);
    // A refused load still leaves the enemy side empty, even though the previous load had filled
    // it.
    EXPECT_EQ(EnemyUnits(), 0);
}

// ---- import and release ---------------------------------------------------------------------

TEST_F(Arena, ImportChecksTheWholeRecordBeforeMakingAnything) {
    struct Case {
        const char* what;
        // Each case spoils one field of a freshly made record. The pairs 187/188, 52/53 and 82/83
        // mark the highest accepted values.
        void (*spoil)(PlaRecord&);
        bool accepted;
    } cases[] = {
        {"as made", [](PlaRecord&) {}, true},
        {"last soldier's weapon kind 187", [](PlaRecord& r) { r.weapons[2].kind = 187; }, true},
        {"last soldier's weapon kind 188", [](PlaRecord& r) { r.weapons[2].kind = 188; }, false},
        {"magic weapon ability 52", [](PlaRecord& r) { r.magicWeapons[2].ability = 52; }, true},
        {"weapon ability 53", [](PlaRecord& r) { r.weapons[2].ability = 53; }, false},
        {"an unused slot's ability 53", [](PlaRecord& r) { r.weapons[19].ability = 53; }, false},
        {"skill 82", [](PlaRecord& r) { r.units[2].skillId[0] = 82; }, true},
        {"skill 83", [](PlaRecord& r) { r.units[2].skillId[1] = 83; }, false},
        {"soldier type 0", [](PlaRecord& r) { r.units[2].type = 0; }, false},
        {"six soldiers", [](PlaRecord& r) { r.soldiers[0] = 6; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with an empty enemy side and no first platoon, so the unchanged checks
        // compare against a known start.
        ClearEnemyUnits();
        versusState = VersusState{};
        PlaRecord r = MakeRecord(3);
        c.spoil(r);
        // Copies of all three tables and the unit count are taken before the import, so a refusal
        // can be checked byte for byte.
        auto units = std::make_unique<CChr[]>(kChrSlots);
        std::memcpy(units.get(), gameState.chrTable, sizeof gameState.chrTable);
        auto items = std::make_unique<CItem[]>(kItemSlots);
        std::memcpy(items.get(), gameState.itemTable, sizeof gameState.itemTable);
        auto nodes = std::make_unique<CPlaNode[]>(kPlaNodes);
        std::memcpy(nodes.get(), gameState.plaNodeTable, sizeof gameState.plaNodeTable);
        const int unitCount = gameState.unitCount;

        // A null result from CheckImportRecord means acceptance. ImportPlatoon returns 1 when it
        // imports and 0 when it refuses.
        EXPECT_EQ(CheckImportRecord(r, 1) == nullptr, c.accepted);
        const int result = ImportPlatoon(1, r);
        EXPECT_EQ(result, c.accepted ? 1 : 0);
        // A refused record leaves every table exactly as it was. The whole record is checked
        // before anything is made, even for a fault in the last soldier.
        if (!c.accepted) {
            EXPECT_EQ(std::memcmp(units.get(), gameState.chrTable, sizeof gameState.chrTable), 0);
            EXPECT_EQ(std::memcmp(items.get(), gameState.itemTable, sizeof gameState.itemTable), 0);
            EXPECT_EQ(std::memcmp(nodes.get(), gameState.plaNodeTable, sizeof gameState.plaNodeTable), 0);
            EXPECT_EQ(gameState.unitCount, unitCount);
            EXPECT_EQ(versusState.firstPlatoon[1], nullptr);
            continue;
        }
        // An import for side index 1 lands in enemy child 2, which becomes that side's first
        // platoon.
        const CPlaNode& squad = gameState.plaNodeTable[EnemySquad(2)];
        EXPECT_EQ(versusState.firstPlatoon[1], &squad);
        ASSERT_EQ(NodeChildCount(squad), 3);
        // Side 1 squads carry the enemy bit; a side 0 import leaves it clear, as the next test
        // checks.
        EXPECT_NE(squad.info & kNodeEnemyBit, 0);
        for (int k = 0; k < 3; ++k) {
            const CChr& u = gameState.chrTable[squad.children[k]];
            EXPECT_GE(u.index, kFirstEnemyUnit);
            EXPECT_EQ(ChrSide(u), 1);
            EXPECT_EQ(u.node, squad.index);
            ASSERT_TRUE(ItemInUse(u.weapon));
            const CItem& w = gameState.itemTable[u.weapon];
            EXPECT_EQ(w.kind, r.weapons[k].kind);
            EXPECT_EQ(w.owner, u.index);
            // The weapon's flags are exactly kItemInUse, with no other bit set.
            EXPECT_EQ(w.flags, kItemInUse); // neither new nor found
        }
        // The in-use count equals the snapshot's count, from slot 1 on, plus one weapon per
        // imported soldier.
        EXPECT_EQ(ItemsInUse(), int(std::count_if(items.get() + 1, items.get() + kItemSlots,
                                                  [](const CItem& i) { return i.flags & kItemInUse; })) +
                                    3);
    }
}

TEST_F(Arena, ImportLowersSkillLevelsToTheSkillsMaximum) {
    PlaRecord r = MakeRecord(1);
    // Skill 5 is given twice: once above its maximum and once at it.
    const int skill = 5;
    const uint8_t top = skillTable[skill].maxLevel;
    r.units[0].skillId[0] = skill;
    // Seven levels over the maximum; the import cuts this down to the maximum.
    r.units[0].skillLevel[0] = uint8_t(top + 7);
    r.units[0].skillId[1] = skill;
    // A level already at the maximum is kept as it is.
    r.units[0].skillLevel[1] = top;
    ASSERT_EQ(ImportPlatoon(0, r), 1);
    const CChr& u = gameState.chrTable[gameState.plaNodeTable[EnemySquad(0)].children[0]];
    EXPECT_EQ(u.skillLevel[0], top);
    EXPECT_EQ(u.skillLevel[1], top);
    // Side index 0 gives side-0 soldiers and a squad without the enemy bit.
    EXPECT_EQ(ChrSide(u), 0);
    EXPECT_EQ(gameState.plaNodeTable[EnemySquad(0)].info & kNodeEnemyBit, 0);
}

TEST_F(Arena, ClearingTheEnemySideDeletesTheItemsImportsMade) {
    // Four soldiers in the first platoon and two in the second, so six units and six weapons.
    PlaRecord r = MakeRecord(4, 2);
    const int withPlayers = ItemsInUse();
    ASSERT_EQ(ImportPlatoon(0, r), 1);
    EXPECT_EQ(EnemyUnits(), 6);
    EXPECT_EQ(ItemsInUse(), withPlayers + 6);
    ClearEnemyUnits();
    EXPECT_EQ(EnemyUnits(), 0);
    EXPECT_EQ(ItemsInUse(), withPlayers);
    for (int k = 0; k < 4; ++k) {
        const CPlaNode& squad = gameState.plaNodeTable[EnemySquad(k)];
        EXPECT_EQ(NodeChildCount(squad), 0);
        // Clearing empties all four enemy squads and leaves the enemy bit set on each of them,
        // including side 0's, whose import had left it clear.
        EXPECT_NE(squad.info & kNodeEnemyBit, 0) << k;
    }
}

TEST_F(Arena, KnockOutFellsOnlyTheStandingMembers) {
    // a stays standing; b is already down with a delay of 3.
    const int a = AddArmedSoldier(0), b = AddArmedSoldier(0);
    gameState.chrTable[b].hp = 0;
    gameState.chrTable[b].actionDelay = 3;
    // Only standing members are felled: hp 0, hit timer 1 and action delay 10.
    EXPECT_EQ(KnockOutSquad(Squad(0)), 0);
    EXPECT_EQ(gameState.chrTable[a].hp, 0);
    EXPECT_EQ(gameState.chrTable[a].hitTimer, 1);
    EXPECT_EQ(gameState.chrTable[a].actionDelay, 10);
    EXPECT_EQ(gameState.chrTable[b].actionDelay, 3); // already down: untouched
    // Node 0 is accepted as well and also returns 0.
    EXPECT_EQ(KnockOutSquad(0), 0);
}

// ---- the tournament with a stand-in battle --------------------------------------------------

struct Fought {
    // The squads of each side, in the order first platoon then second; null platoons are left out.
    std::vector<int> sides[2]; // squads of side 0 and side 1
    // True when the arena stage row's floor type is 1.
    bool final;
    int music;
    bool whole; // every member of both sides had full HP when the battle began
};

// Shared between the fixture and the hook functions: scripted winners, what was fought, the pages
// and music seen, and the choices StandInMenu makes.
struct Recorder {
    std::vector<int> winners; // the side that wins each battle, in order
    std::vector<Fought> fought;
    std::vector<ArenaPage> pages;
    std::vector<int> music;
    int kind = kArenaSquads, perSide = 1;
    bool keepOrder = true;
};
// The hooks are plain function pointers with no context, so they reach the recorder through this
// global. ArenaTournament sets it in SetUp and clears it in TearDown.
Recorder* recorder = nullptr;

// Resets the bracket, sets the kind and per-side count from the recorder, builds the squad bracket
// in slot order or with drawn keys, and returns the kind as the menu's choice.
int StandInMenu() {
    EXPECT_EQ(ResetArenaBracket(), 0);
    versusState.kind = uint8_t(recorder->kind);
    versusState.platoonsPerSide = uint8_t(recorder->perSide);
    BuildSquadBracket(recorder->keepOrder);
    return recorder->kind;
}

// Records both sides, the final flag, the full-HP check and the music of each battle. It then
// drops every member to 1 HP and reports the scripted winner.
int StandInBattle() {
    Fought f;
    for (int s = 0; s < 2; ++s)
        for (CPlaNode* p : {versusState.firstPlatoon[s], versusState.secondPlatoon[s]})
            if (p) f.sides[s].push_back(p->index);
    f.final = stageTable[kArenaStage].floorType == 1;
    f.whole = true;
    for (const auto& side : f.sides)
        for (int squad : side)
            for (uint16_t m : gameState.plaNodeTable[squad].children)
                if (m && gameState.chrTable[m].hp != gameState.chrTable[m].maxHp) f.whole = false;
    f.music = stageTable[kArenaStage].music;
    // The battle flag must already be set while the battle hook runs.
    EXPECT_NE(versusState.flags & kVersusBattle, 0u);
    // Everyone is hurt; the winners must come back whole for their next match.
    for (const auto& side : f.sides)
        for (int squad : side)
            for (uint16_t m : gameState.plaNodeTable[squad].children)
                if (m) gameState.chrTable[m].hp = 1;
    const size_t i = recorder->fought.size();
    recorder->fought.push_back(f);
    // Battles beyond the scripted list are won by side 0. A winner of 1 sets kVersusSide1Won and 0
    // clears it.
    const int winner = i < recorder->winners.size() ? recorder->winners[i] : 0;
    if (winner)
        versusState.flags |= kVersusSide1Won;
    else
        versusState.flags &= ~kVersusSide1Won;
    return 0;
}

int StandInPage(ArenaPage page) {
    recorder->pages.push_back(page);
    return 0;
}

// Records the track number; the second argument is ignored.
int StandInMusic(int track, int) {
    recorder->music.push_back(track);
    return 0;
}

class ArenaTournament : public Arena {
  protected:
    // Installs all four recording hooks. Map music 7 lets the tests check that the map's track is
    // played again once the tournament ends.
    void SetUp() override {
        Arena::SetUp();
        recorder = &rec;
        arenaHooks.runMenu = StandInMenu;
        arenaHooks.runBattle = StandInBattle;
        arenaHooks.showPage = StandInPage;
        arenaHooks.playMusic = StandInMusic;
        gameState.currentMusic = 7;
    }
    void TearDown() override {
        // The global recorder is cleared before the base TearDown empties the hooks.
        recorder = nullptr;
        Arena::TearDown();
    }
    // A menu that chooses a ladder match of the first squad against place 19.
    static int LadderMenuAgainstPlace19() {
        // Chooses a ladder match, one platoon a side, against place 19, with the player's first
        // squad in selection 0.
        versusState.kind = kArenaLadder;
        versusState.platoonsPerSide = 1;
        versusState.selection[kSelPlace] = 19;
        versusState.selection[0] = gameState.plaNodeTable[GetPlayerSquadParent()].children[0];
        // A failed load answers -1, which RunArena passes on as its result, as the way-out test
        // shows.
        return LoadArenaPlatoonList(1, 19) == 0 ? int(kArenaLadder) : -1;
    }
    // Squads 0..n-1 with two soldiers each; their node indices.
    std::vector<int> MakeSquads(int n) {
        // Each squad gets two armed soldiers. The returned node indices follow squad order, so
        // squads[i] is Squad(i).
        std::vector<int> squads;
        for (int i = 0; i < n; ++i) {
            AddArmedSoldier(i);
            AddArmedSoldier(i);
            squads.push_back(Squad(i));
        }
        return squads;
    }
    Recorder rec;
};

TEST_F(ArenaTournament, SingleBracketsPairTheEntriesRoundByRound) {
    struct Case {
        int squads;
        std::vector<int> winners;
        // Expected pairs by squad position (-1: decided by the reshuffle's draw), final flags.
        std::vector<std::pair<int, int>> pairs;
        std::vector<bool> finals;
        bool reshuffle;
    } cases[] = {
        {2, {1}, {{0, 1}}, {true}, false},
        // Three: the third waits; the first bracket page already counts as the final's.
        {3, {0, 1}, {{0, 1}, {0, 2}}, {true, true}, false},
        {4, {1, 0, 1}, {{0, 1}, {2, 3}, {1, 2}}, {false, false, true}, false},
        // Five: three survive round one, the keys are drawn again.
        {5, {0, 0, 0, 0}, {{0, 1}, {2, 3}, {-1, -1}, {-1, -1}}, {false, false, true, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.squads);
        // Every case rebuilds the army and the recorder, so earlier squads and records cannot leak
        // into it.
        ResetArmy();
        rec = Recorder{};
        rec.winners = c.winners;
        const std::vector<int> squads = MakeSquads(c.squads);
        gameState.currentStage = 0;
        // A finished tournament returns 1.
        EXPECT_EQ(RunArena(), 1);
        ASSERT_EQ(rec.fought.size(), c.pairs.size());
        for (size_t m = 0; m < c.pairs.size(); ++m) {
            ASSERT_EQ(rec.fought[m].sides[0].size(), 1u);
            ASSERT_EQ(rec.fought[m].sides[1].size(), 1u);
            // A pair of -1 means the opponents came from the redraw, so only the final flag and
            // the music are checked.
            if (c.pairs[m].first >= 0) {
                EXPECT_EQ(rec.fought[m].sides[0][0], squads[size_t(c.pairs[m].first)]) << "match " << m;
                EXPECT_EQ(rec.fought[m].sides[1][0], squads[size_t(c.pairs[m].second)]) << "match " << m;
            }
            EXPECT_EQ(rec.fought[m].final, c.finals[m]) << "match " << m;
            // Every match of a squads tournament plays track 15, matching the kArenaSquads case of
            // the music test.
            EXPECT_EQ(rec.fought[m].music, 15);
        }
        // The reshuffle page must be shown exactly once when the keys are drawn again, and never
        // otherwise.
        const bool reshuffled = std::count(rec.pages.begin(), rec.pages.end(), ArenaPage::kReshuffle) == 1;
        EXPECT_EQ(reshuffled, c.reshuffle);
        if (c.reshuffle) {
            // Round two: the three survivors (squads 0, 2 and 4); one waits for the final.
            std::vector<int> round2 = {rec.fought[2].sides[0][0], rec.fought[2].sides[1][0]};
            // Subtracting the two fighters from the sum of the three survivors leaves the one
            // waiting. With survivors 10, 12 and 14 and a match of 12 against 14, that gives 10.
            const int waiting = squads[0] + squads[2] + squads[4] - round2[0] - round2[1];
            EXPECT_TRUE(waiting == squads[0] || waiting == squads[2] || waiting == squads[4]);
            EXPECT_EQ(rec.fought[3].sides[0][0], round2[0]); // the winner (side 0) keeps the front
            EXPECT_EQ(rec.fought[3].sides[1][0], waiting);
        }
        // After the tournament the map's track 7 is played again, stage 0 is restored and the
        // enemy side is empty.
        EXPECT_EQ(rec.music.back(), 7); // the map's music again
        EXPECT_EQ(gameState.currentStage, 0);
        EXPECT_EQ(EnemyUnits(), 0);
    }
}

TEST_F(ArenaTournament, WinnersComeBackWholeBetweenMatches) {
    // Match 0 is squad 0 against 1 and side 0 wins; match 1 is squad 2 against 3 and side 1 wins;
    // so the final is squad 0 against squad 3.
    rec.winners = {0, 1, 0};
    const std::vector<int> squads = MakeSquads(4);
    EXPECT_EQ(RunArena(), 1);
    ASSERT_EQ(rec.fought.size(), 3u);
    // The final: squad 0 (won match 0) against squad 3 (won match 1), both hurt in their first
    // match and both whole again.
    EXPECT_EQ(rec.fought[2].sides[0][0], squads[0]);
    EXPECT_EQ(rec.fought[2].sides[1][0], squads[3]);
    // Every battle starts at full HP, although each previous battle left its fighters at 1 HP.
    for (const Fought& f : rec.fought)
        EXPECT_TRUE(f.whole);
    // The losers are not restored.
    for (int lost : {squads[1], squads[2]})
        EXPECT_EQ(gameState.chrTable[gameState.plaNodeTable[lost].children[0]].hp, 1);
}

TEST_F(ArenaTournament, DoubleBracketsFieldTwoSquadsASide) {
    // Two squads a side, with side 1 winning the first match and side 0 the second.
    rec.perSide = 2;
    rec.winners = {1, 0};
    const std::vector<int> squads = MakeSquads(5);
    EXPECT_EQ(RunArena(), 1);
    ASSERT_EQ(rec.fought.size(), 2u);
    // The first match takes the first four squads in slot order: 0 and 1 against 2 and 3.
    EXPECT_EQ(rec.fought[0].sides[0], (std::vector<int>{squads[0], squads[1]}));
    EXPECT_EQ(rec.fought[0].sides[1], (std::vector<int>{squads[2], squads[3]}));
    EXPECT_TRUE(rec.fought[0].final); // four after the first: last 4 <= 2 x 2
    // Squads 2 and 3 won and squad 4 waited: three survive, the keys are drawn again, and the
    // last match has one squad on one side.
    EXPECT_EQ(std::count(rec.pages.begin(), rec.pages.end(), ArenaPage::kReshuffle), 1);
    // Three squads in the last match means one side fields a single squad.
    EXPECT_EQ(rec.fought[1].sides[0].size() + rec.fought[1].sides[1].size(), 3u);
}

TEST_F(ArenaTournament, FinalMusicAndStageRowFollowTheKind) {
    struct Case {
        int kind, place;
        bool final;
        int music;
    } cases[] = {
        {kArenaLadder, 1, true, 12}, {kArenaLadder, 5, true, 16}, {kArenaSquads, 0, true, 15},
        {kArenaOnline, 0, true, 12}, {kArenaFiles, 0, true, 12},  {kArenaFiles, 0, false, 15},
    };
    // Ladder finals play 12 at place 1 and 16 at place 5. Squads tournaments play 15. Online and
    // file finals play 12, and a non-final file match plays 15.
    for (const Case& c : cases) {
        versusState.kind = uint8_t(c.kind);
        versusState.selection[kSelPlace] = c.place;
        EXPECT_EQ(ArenaMatchMusic(c.final), c.music) << c.kind << " " << c.place;
    }
    // An ordinary match's floor and colours come from three draws of randState.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        // A copy of the seeded state replays the three draws SetArenaStageRow makes, so the row
        // can be predicted. The draws pick the floor picture from r1's low three bits, then the
        // colour index by r2's low bit and the second colour by r3's low bit.
        SeedRand(randState, seed);
        RandState copy = randState;
        const uint32_t r1 = RandNext(copy), r2 = RandNext(copy), r3 = RandNext(copy);
        SetArenaStageRow(false);
        const StageRow& row = stageTable[kArenaStage];
        EXPECT_EQ(row.floorPicture, arenaFloorPictures[r1 & 7]);
        const bool six = row.floorPicture == 6;
        // For example, floor picture 6 with an odd r2 gives colour 4. With an even r3 the second
        // colour is 12 + 2 = 14.
        EXPECT_EQ(row.colourIndex, (r2 & 1) ? (six ? 4 : 0) : (six ? 24 : 2));
        EXPECT_EQ(row.colourIndex2, (six ? 12 : 4) + ((r3 & 1) ? 0 : 2));
        EXPECT_EQ(row.floorType, 2);
    }
    // No seals placed: over 20 seeds, every final row has floor type 1, colours 34 and 26, and one
    // of five floor pictures.
    gameState.sealCount = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SeedRand(randState, seed);
        SetArenaStageRow(true);
        const StageRow& row = stageTable[kArenaStage];
        EXPECT_EQ(row.floorType, 1);
        EXPECT_EQ(row.colourIndex, 34); // below six seals always the same colours
        EXPECT_EQ(row.colourIndex2, 26);
        EXPECT_TRUE(row.floorPicture == 11 || row.floorPicture == 2 || row.floorPicture == 8 ||
                    row.floorPicture == 12 || row.floorPicture == 13);
    }
}

// The final's special look needs six seals placed, which the seal count's low nibble holds; its
// high nibble (the last count announced) neither brings the look nor costs the extra draw.
TEST_F(ArenaTournament, TheFinalsLookCountsOnlyTheSealsPlaced) {
    struct Case {
        const char* what;
        uint8_t sealCount;
        bool mayLookSpecial;
    } cases[] = {
        {"five placed, one announced", 0x15, false},     {"five placed, five announced", 0x55, false},
        {"none placed, fifteen announced", 0xF0, false}, {"six placed", 0x06, true},
        {"six placed, six announced", 0x66, true},
    };
    // Compares all four words of the generator state.
    auto same = [](const RandState& a, const RandState& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gameState.sealCount = c.sealCount;
        int special = 0;
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            SeedRand(randState, seed);
            // The expected state after the call. The && skips the second draw when fewer than six
            // seals are placed, so in that case exactly one draw may be made.
            RandState expected = randState;
            RandNext(expected); // the floor
            const bool look = c.mayLookSpecial && RandNext(expected) % 100 < 50;
            SetArenaStageRow(true);
            const StageRow& row = stageTable[kArenaStage];
            EXPECT_TRUE(same(randState, expected)) << "seed " << seed;
            // The special look gives colours 32 and 52 and floor picture 2; otherwise the colours
            // are 34 and 26.
            EXPECT_EQ(row.colourIndex, look ? 32 : 34) << "seed " << seed;
            EXPECT_EQ(row.colourIndex2, look ? 52 : 26) << "seed " << seed;
            if (look) {
                EXPECT_EQ(row.floorPicture, 2) << "seed " << seed;
            }
            special += look;
        }
        // Over 20 seeds, at least one must give the look, so the check is not always false.
        if (c.mayLookSpecial) {
            EXPECT_GT(special, 0) << "some seeds give the special look";
        }
    }
    gameState.sealCount = 0;
}

TEST_F(ArenaTournament, EveryWayOutReleasesTheEnemySide) {
    // Two player squads, so the menu has entries to build.
    MakeSquads(2);
    struct Case {
        const char* what;
        int (*menu)();
        int result;
    } cases[] = {
        {"menu cancelled", [] { return 0; }, 0},
        {"window closing", [] { return -1; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int withPlayers = ItemsInUse();
        // Two imported soldiers and their weapons are on the enemy side before each way out.
        ASSERT_EQ(ImportPlatoon(1, MakeRecord(2)), 1);
        ASSERT_EQ(ItemsInUse(), withPlayers + 2);
        arenaHooks.runMenu = c.menu;
        gameState.currentStage = 0;
        // A cancelled menu returns 0 and a closed window returns -1. Both release the imports and
        // their items.
        EXPECT_EQ(RunArena(), c.result);
        EXPECT_EQ(EnemyUnits(), 0);
        EXPECT_EQ(ItemsInUse(), withPlayers);
        EXPECT_EQ(gameState.currentStage, kArenaStage); // the early ways out leave the arena row
    }
    // A ladder match whose battle ends with the window closing.
    arenaHooks.runMenu = LadderMenuAgainstPlace19;
    // Returns -1 only when the ladder platoon's five soldiers are on the enemy side, so the
    // window-closing exit is taken with a full enemy side.
    arenaHooks.runBattle = [] { return EnemyUnits() == 5 ? -1 : 0; };
    EXPECT_EQ(RunArena(), -1);
    EXPECT_EQ(EnemyUnits(), 0);
}

TEST_F(ArenaTournament, FileTournamentImportsBothSidesAndNamesTheWinner) {
    // The process id keeps the folder name apart from other test runs.
    camptest::TempExeFolder folder(std::string("arena_run_") + std::to_string(::getpid()));
    const std::filesystem::path pla = folder.path() / "pla";
    std::filesystem::create_directories(pla);
    MakeSquads(3);
    for (int i = 0; i < 3; ++i) {
        CBuffer image;
        const std::string owner = "Owner " + std::to_string(i);
        // BuildPlatoonFile returns the image's size, and only a positive size is written to disk.
        const int size = BuildPlatoonFile(image, owner.c_str(), Squad(i), 0);
        ASSERT_GT(size, 0);
        std::ofstream out(pla / ("f" + std::to_string(i) + ".pla1"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data), size);
    }
    // The file listing reads from this folder.
    ASSERT_TRUE(SetArenaFolder(pla.c_str()));
    // Static so that the captureless lambdas below, which convert to the hook's function pointer
    // type, can reach them.
    static std::vector<std::string> names;
    static int enemies = 0;
    names.clear();
    // Files kind, one file a side. The menu answers -1 unless all three files are listed.
    arenaHooks.runMenu = [] {
        versusState.kind = kArenaFiles;
        versusState.platoonsPerSide = 1;
        versusState.selection[kSelPickCount] = 1;
        return ListPlatoonFiles("*.pla1") == 3 ? int(kArenaFiles) : -1;
    };
    // Records both plate names and the enemy count, checks side 0's force against its squad and
    // side 1's HP at its maximum, then leaves the recording to StandInBattle.
    arenaHooks.runBattle = [] {
        names.push_back(versusState.side[0].name);
        names.push_back(versusState.side[1].name);
        enemies = 0;
        for (int i = kFirstEnemyUnit; i <= kLastEnemyUnit; ++i)
            enemies += gameState.chrTable[i].index != 0;
        EXPECT_EQ(versusState.side[0].force, SumSquadForce(versusState.firstPlatoon[0]->index));
        EXPECT_GT(versusState.side[1].hp, 0);
        EXPECT_EQ(versusState.side[1].hp, versusState.side[1].hpMax);
        return StandInBattle();
    };
    // Three files give two matches: side 1 wins the first and side 0 the second.
    rec.winners = {1, 0};
    const int items = ItemsInUse();
    EXPECT_EQ(RunArena(), 1);
    ASSERT_EQ(rec.fought.size(), 2u);
    // The count from the last match: both files' two soldiers each are on the enemy side, four in
    // all.
    EXPECT_EQ(enemies, 4); // both files of the last match on the enemy side
    for (const std::string& n : names)
        EXPECT_EQ(n.rfind("Owner ", 0), 0u) << n;
    // Two files knocked out; the winner's plate keeps its strength and the caption was shown.
    int out = 0;
    // A knocked-out plate shows zero strength and zero soldiers.
    for (int i = 0; i < 3; ++i)
        out += arenaFileList[i].strength == 0 && arenaFileList[i].soldiers == 0;
    EXPECT_EQ(out, 2);
    EXPECT_EQ(std::count(rec.pages.begin(), rec.pages.end(), ArenaPage::kWinner), 1);
    EXPECT_EQ(rec.music.back(), 7);
    EXPECT_EQ(EnemyUnits(), 0);
    EXPECT_EQ(ItemsInUse(), items); // nothing the files brought stays
}

TEST_F(ArenaTournament, AFileSpoiledAfterTheListingEndsTheTournament) {
    camptest::TempExeFolder folder(std::string("arena_spoiled_") + std::to_string(::getpid()));
    // Static so that the captureless menu lambda can name the folder.
    static std::filesystem::path pla;
    pla = folder.path() / "pla";
    std::filesystem::create_directories(pla);
    MakeSquads(2);
    for (int i = 0; i < 2; ++i) {
        CBuffer image;
        const int size = BuildPlatoonFile(image, "Owner", Squad(i), 0);
        ASSERT_GT(size, 0);
        std::ofstream out(pla / ("f" + std::to_string(i) + ".pla1"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data), size);
    }
    ASSERT_TRUE(SetArenaFolder(pla.c_str()));
    arenaHooks.runMenu = [] {
        versusState.kind = kArenaFiles;
        versusState.platoonsPerSide = 1;
        versusState.selection[kSelPickCount] = 1;
        if (ListPlatoonFiles("*.pla1") != 2) return -1;
        // The second file changes on the disk before its match.
        std::ofstream(pla / "f1.pla1", std::ios::binary | std::ios::trunc) << "spoiled";
        return int(kArenaFiles);
    };
    // The Enter pulses give input for the modal steps the refusal brings up.
    ASSERT_EQ(HeadlessLoadScript(camptest::EnterPulses(5)), 0);
    EXPECT_EQ(RunArena(), 1);
    // The tournament ends before any battle, yet still returns 1. Sound 18 must have been played.
    EXPECT_TRUE(rec.fought.empty());
    EXPECT_NE(std::find(uitest::Sounds().begin(), uitest::Sounds().end(), 18), uitest::Sounds().end());
    EXPECT_EQ(EnemyUnits(), 0); // the first file's platoon, imported before the refusal, is gone
    EXPECT_EQ(gameState.currentStage, 0);
}

TEST_F(ArenaTournament, LadderMatchFacesTheChosenPlatoon) {
    MakeSquads(1);
    // Soldier slot 1's name is what the player's plate shows, as with the ladder's own row.
    std::strcpy(gameState.chrTable[1].name, "Ardan");
    arenaHooks.runMenu = LadderMenuAgainstPlace19;
    static std::string sides[2];
    arenaHooks.runBattle = [] {
        sides[0] = versusState.side[0].name;
        sides[1] = versusState.side[1].name;
        // The enemy's first platoon is the one chosen in selection 1, and its soldiers are on side
        // 1.
        EXPECT_EQ(versusState.firstPlatoon[1]->index, versusState.selection[1]);
        EXPECT_EQ(ChrSide(gameState.chrTable[versusState.firstPlatoon[1]->children[0]]), 1);
        EXPECT_EQ(gameState.fieldControl & 1, 0u);
        return StandInBattle();
    };
    EXPECT_EQ(RunArena(), 1);
    ASSERT_EQ(rec.fought.size(), 1u);
    EXPECT_TRUE(rec.fought[0].final);
    // Place 19 is not place 1, so the final plays 16, as in the music test's place-5 case.
    EXPECT_EQ(rec.fought[0].music, 16); // not the top of the ladder
    EXPECT_EQ(sides[0], "Ardan");
    EXPECT_EQ(sides[1], "Moon Goddess");
    EXPECT_EQ(EnemyUnits(), 0);
}

TEST_F(Arena, KnockedOutFilePlateIsDrawnDarkened) {
    ASSERT_NE(workSurface.pixels, nullptr);
    CSurface picture;
    ASSERT_EQ(picture.Alloc(workSurface.width, workSurface.height), 0);
    // A flat grey background, so darkening shows in the channel sums.
    std::fill(picture.pixels, picture.pixels + size_t(picture.width) * picture.height, uint16_t(0x4210));
    versusState.kind = kArenaFiles;
    for (int i = 0; i < 2; ++i) {
        arenaFileList[i] = ArenaFileEntry{};
        std::snprintf(arenaFileList[i].owner, sizeof arenaFileList[i].owner, "Owner %d", i);
        // Entry 0 keeps a strength of 1234; entry 1's strength of 0 marks it as knocked out.
        arenaFileList[i].strength = i == 0 ? 1234 : 0;
        AddBracketEntry(i, 100 - i, i);
    }
    // The bracket is drawn into workSurface, which is why the sums below read workSurface rather
    // than picture.
    DrawArenaBracket(picture);
    // The sum of the channels over the left part of each plate: the knocked-out one is darker.
    auto brightness = [](int x0) {
        long sum = 0;
        for (int y = 132; y < 150; ++y)
            for (int x = x0 + 2; x < x0 + 40; ++x) {
                const uint16_t p = workSurface.pixels[size_t(y) * workSurface.width + x];
                sum += (p >> 10 & 31) + (p >> 5 & 31) + (p & 31);
            }
        return sum;
    };
    EXPECT_LT(brightness(545), brightness(95));
    // Darker but not black: the plate is still drawn.
    EXPECT_GT(brightness(545), 0);
}

// The plate's force is written in the number font's style 7, 10 pixels a digit, centred on the
// plate's x + 285.
TEST_F(Arena, PlateForceIsWrittenInNumberStyleSeven) {
    struct Case {
        int force;
        std::vector<int> frames; // numberFont frames, 12 per style
    } cases[] = {{305, {84 + 3, 84, 84 + 5}}, {8, {84 + 8}}, {1090, {84 + 1, 84, 84 + 9, 84}}};
    armytest::LoadArmyData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        uitest::TestPicture drawn(400, 60), expected(400, 60);
        // The plate at (0, 5) with an empty name, on the same view as both surface and clip.
        DrawBracketPlate(drawn.View(), drawn.View(), 0, 5, "", c.force);
        // The plate with its shadow, then the digits over it.
        const SurfaceView view = expected.View();
        ASSERT_GT(mainImage.FrameCount(), 80);
        const SheetFrame& plate = mainImage.frames[80];
        // The expected picture is built the same way: a drop shadow offset 4 with frame 80's size,
        // then frame 80 itself.
        DrawDropShadow(view, 0, 5, plate.width, plate.height, 4);
        mainImage.Draw(view, view, 0, 5, 80);
        // The digits start half their total width left of 285, using integer division: three
        // digits start at 270, then 280 and 290, and one digit sits at 280.
        int digitX = 285 - 10 * int(c.frames.size()) / 2;
        for (int frame : c.frames) {
            numberFont.Draw(view, view, digitX, 5 + 7, frame);
            digitX += 10;
        }
        // Counts differing pixels; the picture must match exactly.
        int differ = 0;
        for (size_t i = 0; i < drawn.pixels.size(); ++i)
            differ += drawn.pixels[i] != expected.pixels[i];
        EXPECT_EQ(differ, 0);
    }
}

// A double squad tournament's rows each hold one match, four entries: a row's round caption is
// that match's, numbered from 1, and the current match's row gets the final caption (the row the
// page highlights), as in the one-per-side brackets.
TEST_F(Arena, DoubleBracketRowsAreCaptionedByTheirOwnMatch) {
    armytest::LoadArmyData();
    ASSERT_NE(workSurface.pixels, nullptr);
    // Four squads of one soldier each; the twelve entries below cycle through them.
    for (int i = 0; i < 4; ++i)
        AddSoldier(i);
    versusState.kind = kArenaSquads;
    versusState.platoonsPerSide = 2;
    versusState.match = 2; // the third match: rows for matches 1 and 2
    for (int e = 0; e < 12; ++e)
        AddBracketEntry(Squad(e % 4), 100 - e, e);
    CSurface picture;
    ASSERT_EQ(picture.Alloc(workSurface.width, workSurface.height), 0);
    std::fill(picture.pixels, picture.pixels + size_t(picture.width) * picture.height, uint16_t(0x4210));
    DrawArenaBracket(picture);

    // The captions alone on the same background: match 1's number in the first row (caption at
    // 130 + 14), the final caption in the second (130 + 106 + 14).
    uitest::TestPicture expected(workSurface.width, workSurface.height);
    // The bracket's clip rectangle, but writing into the expected picture's pixels.
    SurfaceView clip = bracketClip;
    clip.pixels = expected.pixels.data();
    DrawBracketRoundCaption(expected.View(), clip, 144, false, 2);
    DrawBracketRoundCaption(expected.View(), clip, 250, true, 3);
    int differ = 0, drawn = 0;
    // Compares only the strip between the two sides' plates. The drawn count makes sure the
    // expected captions actually put pixels there.
    for (int y = 110; y < 340; ++y)
        for (int x = 400; x < 540; ++x) { // between the two sides' plates
            differ += workSurface.pixels[size_t(y) * workSurface.width + x] != expected.At(x, y);
            drawn += expected.At(x, y) != 0x4210;
        }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(differ, 0);
}

// ---- the menu ---------------------------------------------------------------------------------

TEST_F(Arena, MenuEntriesOpenByTurnAndSquadCount) {
    struct Case {
        int squads, turn;
        uint32_t menu;
    } cases[] = {
        {0, 8, 0xF},    {1, 8, 0xF},    {2, 8, 0b1101}, {3, 8, 0b1101},
        {0, 9, 0b0110}, {1, 9, 0b0110}, {2, 9, 0b0100}, {3, 9, 0b0100},
    };
    // From turn 9 the lowest entry opens. With two or more squads and turn 9 only bit 2 stays set,
    // which the online hook below clears.
    for (const Case& c : cases)
        EXPECT_EQ(ArenaMenuDisabledEntries(c.squads, c.turn), c.menu)
            << c.squads << " squads, turn " << c.turn;
    // The online entry opens with its hook.
    arenaRankedBattleHook = [](int, int, int) { return 0; };
    EXPECT_EQ(ArenaMenuDisabledEntries(2, 9), 0u);
    arenaRankedBattleHook = nullptr;

    struct Choice {
        int kind, squads;
        uint32_t mask;
    } choices[] = {
        {kArenaSquads, 1, 0b1010}, {kArenaSquads, 2, 0b1010}, {kArenaSquads, 3, 0}, {kArenaOnline, 0, 0b1010},
        {kArenaOnline, 2, 0},      {kArenaFiles, 1, 0b1000},  {kArenaFiles, 2, 0},
    };
    // The mask depends on the kind chosen and the number of squads; for example, squads with three
    // entries leave nothing disabled.
    for (const Choice& c : choices)
        EXPECT_EQ(ArenaChoiceDisabledEntries(c.kind, c.squads), c.mask) << c.kind << " " << c.squads;
}

TEST_F(Arena, SquadBracketKeepsOrderOrDrawsKeys) {
    // Soldiers in squads 0, 2 and 5 leave empty squads between them.
    for (int i : {0, 2, 5})
        AddArmedSoldier(i);
    // Kept order lists the entries by squad slot. The key is 100 minus the slot index, so slot 5
    // gets 95.
    ASSERT_EQ(BuildSquadBracket(true), 3);
    EXPECT_EQ(arenaBracket[0].item, Squad(0));
    EXPECT_EQ(arenaBracket[1].item, Squad(2));
    EXPECT_EQ(arenaBracket[2].item, Squad(5));
    EXPECT_EQ(arenaBracket[2].key, 100 - 5); // the slot counts, empty slots included
    ASSERT_EQ(ResetArenaBracket(), 0);
    // With drawn keys, the last index is 2 for three entries.
    ASSERT_EQ(BuildSquadBracket(false), 3);
    EXPECT_EQ(ArenaBracketLast(), 2);
    // Drawn keys come out in non-increasing order, and every key is at least 10.
    for (int e = 0; e < 2; ++e)
        EXPECT_GE(arenaBracket[e].key, arenaBracket[e + 1].key);
    for (int e = 0; e < 3; ++e)
        EXPECT_GE(arenaBracket[e].key, 10);
}

} // namespace
