// The item actions: the menu's entries, locking, the enhancement arithmetic and its seeded draws
// (gains offered at a level-up, the ability it brings), equipping with the weight check and the
// owner swap, renaming, and the lists of items and soldiers offered for these actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "army_fixture.h"
#include "army/items.h"
#include "army/save_game.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/data/text_format.h"
#include "engine/platform/headless.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/message_box.h"
#include "engine/ui/modal_contract.h"
#include "engine/ui/text_entry.h"
#include "engine/ui/transitions.h"
#include "screens/army/item_actions.h"
#include "screens/army/item_actions_internal.h"
#include "screens/army/list_screen.h"
#include "screens/army/status_rows.h"
#include "screens/campaign/campaign_test_env.h"
#include "screens/campaign/treasure_missions.h"
#include "engine/app/steam.h"
#include "engine/platform/steam_api.h"
#include "screens/base/army_panel.h"
#include "script_lines.h"

namespace {

using armytest::ArmyFixture;

// Item kinds of the loaded data set; the classes, weights and maximum levels noted are the ones
// the cases below depend on.
constexpr int kLance = 1;  // class 1, weight 3, maximum level 10
constexpr int kUnique = 4; // class 1, never random (unique), maximum level 15
constexpr int kSword = 46; // class 4
constexpr int kBow = 71;   // class 5, weight 2
constexpr int kRing = 97;  // class 6 (magic), weight 1, maximum level 8

using scriptlines::Press;

// Scans every line of the battle-log ring for an exact match; the lines.data test keeps a log
// without buffers from being read.
bool LogHas(const std::string& text) {
    for (int i = 0; i < battleLog.lineCount; ++i)
        if (battleLog.lines.data && text == battleLog.Line(i)) return true;
    return false;
}

// Counts the lines that start with the prefix (rfind at 0 is a starts-with test). Empty lines are
// skipped, so an empty prefix counts every line written.
int LogCount(const std::string& prefix) {
    int n = 0;
    for (int i = 0; i < battleLog.lineCount; ++i)
        if (battleLog.lines.data && *battleLog.Line(i) &&
            std::string(battleLog.Line(i)).rfind(prefix, 0) == 0)
            ++n;
    return n;
}

// Whether the sound slot appears among the sounds uitest recorded.
bool Played(int slot) {
    const std::vector<int>& s = uitest::Sounds();
    return std::find(s.begin(), s.end(), slot) != s.end();
}

// The army list's rows in their listed order, as item (or unit) indices.
std::vector<int> ListedItems() {
    std::vector<int> v;
    for (int i = 0; i < ArmyListRows(); ++i)
        v.push_back(static_cast<int>(battleObject.armyList[i].item));
    return v;
}

// For comparisons where the list's order is not what the test checks.
std::vector<int> Sorted(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Each test starts with no unsaved flag and an empty battle log, so LogHas, LogCount and the
// unsaved-flag checks see only what the test itself did.
struct ItemActions : ArmyFixture {
    void SetUp() override {
        ArmyFixture::SetUp();
        armytest::LoadEnglishTexts();
        campaignFlags = 0;
        if (!battleLog.HasBuffers()) {
            ASSERT_EQ(battleLog.ReserveBuffers(), 0);
        }
        battleLog.Clear();
    }
    // A unit of the given type whose wp is the weight it can carry; the equipping and list tests
    // compare it with item weights.
    CChr& Soldier(int index, int type, int wp) {
        CChr& c = MakeUnit(index);
        c.type = static_cast<uint8_t>(type);
        c.wp = static_cast<int16_t>(wp);
        return c;
    }
    CItem& Item(int slot, int kind, int owner = 0) {
        CItem& it = MakeItem(slot, kind);
        // A distinct non-zero serial per slot; the serial is part of the enhancement seed, so two
        // slots of the same kind draw differently.
        it.serial = slot * 7 + 1;
        if (owner) {
            CChr& c = gameState.chrTable[owner];
            // The item goes into the slot of its class, magicWeapon for magic and weapon
            // otherwise, and owner points back at the unit. Without an owner it stays 0, as
            // MakeItem cleared it.
            if (GetItemKind(kind).itemClass == kClassMagic)
                c.magicWeapon = static_cast<uint16_t>(slot);
            else
                c.weapon = static_cast<uint16_t>(slot);
            it.owner = static_cast<uint16_t>(owner);
        }
        return it;
    }
};

// ---- The menu's entries ---------------------------------------------------------------------

TEST_F(ItemActions, MenuEntriesAndDisabledEntries) {
    // Soldier 3 owns the item in the "owned" rows; a wp of 20 carries any kind used here.
    Soldier(3, 1, 20);
    // One row: the item's kind and state, the five text lines the menu must show, the mask of
    // disabled entries, whether the lock entry is present, and where the cursor starts.
    struct Case {
        const char* name;
        int kind;
        bool owned, fromList, locked;
        int ability, upgrade;
        int texts[5];
        uint32_t disabled;
        bool lockEntry;
        int initial;
    } cases[] = {
        {"owned weapon from a list",
         kLance,
         true,
         true,
         false,
         0,
         0,
         {118, 159, 160, 161, 162},
         1u << 4,
         false,
         1},
        {"owned magic weapon from a list",
         kRing,
         true,
         true,
         false,
         0,
         0,
         {118, 159, 160, 161, 163},
         0,
         false,
         1},
        {"owned weapon given directly",
         kLance,
         true,
         false,
         false,
         0,
         0,
         {720, 159, 160, 161, 162},
         1u << 4,
         true,
         1},
        {"free weapon from a list", kLance, false, true, false, 0, 0, {720, 158, 160, 161, 162}, 0, true, 0},
        {"free locked weapon", kLance, false, true, true, 0, 0, {720, 158, 160, 161, 162}, 1u << 4, true, 0},
        {"free unique weapon",
         kUnique,
         false,
         true,
         false,
         0,
         0,
         {720, 158, 160, 161, 162},
         1u << 4,
         true,
         0},
        {"free weapon with ability 44",
         kLance,
         false,
         true,
         false,
         44,
         0,
         {720, 158, 160, 161, 162},
         1u << 0,
         true,
         0},
        {"free weapon given directly",
         kLance,
         false,
         false,
         false,
         0,
         0,
         {720, 158, 160, 161, 162},
         1u << 0,
         true,
         0},
        {"free locked weapon given directly",
         kLance,
         false,
         false,
         true,
         0,
         0,
         {720, 158, 160, 161, 162},
         (1u << 0) | (1u << 4),
         true,
         0},
        {"at the maximum level",
         kLance,
         false,
         true,
         false,
         0,
         10,
         {720, 158, 160, 161, 162},
         1u << 2,
         true,
         0},
        {"one below the maximum", kLance, false, true, false, 0, 9, {720, 158, 160, 161, 162}, 0, true, 0},
        {"owned magic weapon at its maximum",
         kRing,
         true,
         true,
         false,
         0,
         8,
         {118, 159, 160, 161, 163},
         1u << 2,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Item only sets the slot of its own class, so a lance from one row and a ring from the
        // next would otherwise both stay on the soldier.
        gameState.chrTable[3].weapon = gameState.chrTable[3].magicWeapon = 0;
        // Slot 20 is rebuilt from zero each row, so a lock or level from one row never reaches the
        // next.
        CItem& it = Item(20, c.kind, c.owned ? 3 : 0);
        it.ability = static_cast<uint8_t>(c.ability);
        it.upgrade = static_cast<uint8_t>(c.upgrade);
        if (c.locked) it.flags |= kItemLocked;
        const ItemMenuEntries e = GetItemMenuEntries(20, c.fromList);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(e.text[i], c.texts[i]) << "entry " << i;
        // In the table, bit 2 is set only at the kind's maximum level (10 for the lance, 8 for the
        // ring; 9 leaves it clear). Bit 0 is set for ability 44 and for a free item given
        // directly. Bit 4 is set for a locked or unique free item and for an owned lance from a
        // list, but not for an owned ring.
        EXPECT_EQ(e.disabledMask, c.disabled);
        EXPECT_EQ(e.lockEntry, c.lockEntry);
        // An owned item opens with the cursor on entry 1 and a free one on entry 0; the ItemMenu
        // scripts count their key-downs from there.
        EXPECT_EQ(e.initial, c.initial);
    }
}

TEST_F(ItemActions, LockTogglesWithALogLine) {
    // The item starts locked, so the first toggle unlocks it and the second locks it again.
    Item(30, kLance).flags |= kItemLocked;
    std::strcpy(gameState.itemTable[30].name, "Spear");
    ToggleItemLock(30);
    EXPECT_FALSE(gameState.itemTable[30].flags & kItemLocked);
    EXPECT_TRUE(LogHas("Unlock: Spear"));
    EXPECT_TRUE(campaignFlags & kCampaignUnsaved) << "a lock is a change to save";
    ToggleItemLock(30);
    EXPECT_TRUE(gameState.itemTable[30].flags & kItemLocked);
    EXPECT_TRUE(LogHas("Lock: Spear"));
    EXPECT_TRUE(gameState.itemTable[30].flags & kItemInUse) << "the other flags stay";
    // Sound 20 is played once per toggle.
    EXPECT_EQ(std::count(uitest::Sounds().begin(), uitest::Sounds().end(), 20), 2);
    // An unused slot is left alone.
    ToggleItemLock(31);
    // Slot 31 was never made, so its flags are still the fixture's zero after the toggle.
    EXPECT_EQ(gameState.itemTable[31].flags, 0);
}

// ---- Enhancement arithmetic and seeded draws -------------------------------------------------

TEST_F(ItemActions, EnhancementGainIsCappedAndCutAtTheMaximumLevel) {
    // A row gives the target's exp and level, the raw gain and the three amounts expected back.
    // The rows read as: room is the lesser of 60000 and 10000 per level left to the kind's
    // maximum, and newExp is exp + gain cut to room. At level 8 of 10, two levels give 20000, so
    // 500 + 30000 stops there while gain itself stays 30000.
    struct Case {
        const char* name;
        int exp, upgrade, raw;
        int gain, room, newExp;
    } cases[] = {
        {"no gain", 1200, 0, 0, 0, 60000, 1200},
        {"a negative comparison counts as none", 1200, 0, -500, 0, 60000, 1200},
        {"plain gain", 1200, 0, 3000, 3000, 60000, 4200},
        {"exactly one level", 4000, 3, 6000, 6000, 60000, 10000},
        {"gain capped at six levels", 0, 0, 75000, 60000, 60000, 60000},
        {"room to the maximum cuts it", 500, 8, 30000, 30000, 20000, 20000},
        {"one level left", 9000, 9, 5000, 5000, 10000, 10000},
        {"level above the kind's maximum leaves no room", 0, 12, 5000, 5000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CItem& it = Item(40, kLance);
        it.exp = static_cast<uint16_t>(c.exp);
        it.upgrade = static_cast<uint8_t>(c.upgrade);
        // Computed for slot 40, a lance, rebuilt each row with the row's exp and level.
        const EnhanceAmounts a = ComputeEnhanceAmounts(40, c.raw);
        EXPECT_EQ(a.gain, c.gain);
        EXPECT_EQ(a.room, c.room);
        EXPECT_EQ(a.newExp, c.newExp);
    }
}

TEST_F(ItemActions, GainChoicePageShowsTheRowCentredAcrossWithItsTopAt362) {
    // The row stands centred across the screen (as the enhancement's other rows at x 239) with
    // its top at y 362, so the ability tooltip at y 448 comes right under its 84-pixel height.
    for (int ability : {0, int(kAbilityHitUp)}) {
        SCOPED_TRACE(ability);
        Clear();
        Item(40, kLance).ability = static_cast<uint8_t>(ability);
        itemact::DrawGainChoicePage(picture.View(), 40);
        // Scanning from y 200 down, top is the first row holding any non-fill pixel and left the
        // leftmost such column anywhere below it.
        int top = -1, left = picture.width;
        for (int y = 200; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.At(x, y) != 0x4210) {
                    if (top < 0) top = y;
                    left = std::min(left, x);
                }
        EXPECT_EQ(top, 362) << "nothing of the page below the question box comes above the row";
        // With an ability the tooltip's left edge at 236 lies three pixels left of the row's 239.
        EXPECT_EQ(left, ability ? 236 : 239);
        EXPECT_TRUE(Touched(239, 362, 1, 1)) << "the row's framed picture starts at its corner";
        // The tooltip's rectangle is touched exactly when the item has an ability.
        EXPECT_EQ(Touched(236, 448, 484, 92), ability != 0) << "the tooltip only with an ability";
    }
}

TEST_F(ItemActions, LevelSeedFollowsTheItemAndItsLevel) {
    CItem& it = Item(41, kSword);
    it.serial = 0x1234;
    // The seed word is serial + kind << 24 + level << 16: 0x1234 + (46 << 24) + (3 << 16) for this
    // sword at level 3.
    EXPECT_EQ(EnhanceSeedWord(41, 3), 0x1234u + (46u << 24) + (3u << 16));
    // A sum of 0 falls back to the serial alone.
    it.serial = -static_cast<int32_t>((46u << 24) + (2u << 16));
    EXPECT_EQ(EnhanceSeedWord(41, 2), static_cast<uint32_t>(it.serial));
    SeedEnhanceRandom(41, 5);
    RandState expected;
    SeedRand(expected, EnhanceSeedWord(41, 5));
    // SeedEnhanceRandom seeds the global randState from that same word: its state and first draw
    // match a state seeded by hand.
    EXPECT_EQ(randState.w, expected.w);
    EXPECT_EQ(RandNext(randState), RandNext(expected));
}

// The first n draws after seeding with w.
std::vector<uint32_t> Draws(uint32_t w, int n) {
    // A private state, so working out the expected draws never moves the global randState the code
    // under test uses.
    RandState s;
    SeedRand(s, w);
    std::vector<uint32_t> d;
    for (int i = 0; i < n; ++i)
        d.push_back(RandNext(s));
    return d;
}

// The first seed whose draws satisfy the condition.
uint32_t FindSeed(const std::function<bool(const std::vector<uint32_t>&)>& wanted) {
    // Searches seeds from 1 up for the first whose first 12 draws meet the condition. On failure
    // it reports and returns 1, so the row still runs and fails on its own checks.
    for (uint32_t w = 1; w < 2000000; ++w)
        if (wanted(Draws(w, 12))) return w;
    ADD_FAILURE() << "no seed found";
    return 1;
}

// Sorted, no two neighbours equal means no two values equal.
bool Distinct(std::initializer_list<uint32_t> v) {
    std::vector<uint32_t> s(v);
    std::sort(s.begin(), s.end());
    return std::adjacent_find(s.begin(), s.end()) == s.end();
}

struct GainRow {
    const char* name;
    int kind, upgrade, ability, abilityLevel;
    std::function<bool(const std::vector<uint32_t>&)> seed;
    // The expected list, worked out from the seed's draws.
    std::function<std::vector<EnhanceGain>(const std::vector<uint32_t>&)> expected;
};

TEST_F(ItemActions, GainRollGoldenRows) {
    // The poison ability's threshold stands for "ability at its maximum" in the last row.
    const int poisonMax = GetAbility(kAbilityPoison).enhanceThreshold;
    ASSERT_GT(poisonMax, 0);
    const GainRow rows[] = {
        {"even level: three entries, base 1", kLance, 2, 0, 0,
         [](const auto& d) {
             // At level 2 the first draw is taken modulo 46; the other rows use 42 at level 4, 44
             // at 3, 48 at 1 and 30 at 10, which reads as 50 less twice the level. A result of 10
             // or more leaves the base gain at 1. Then each entry takes one draw modulo 5: an
             // index below 4, with no two the same.
             return d[0] % 46 >= 10 && d[1] % 5 < 4 && d[2] % 5 < 4 && d[3] % 5 < 4 &&
                    Distinct({d[1] % 5, d[2] % 5, d[3] % 5});
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{
                 {uint8_t(d[1] % 5), 1}, {uint8_t(d[2] % 5), 1}, {uint8_t(d[3] % 5), 1}};
         }},
        {"even level: base 2 below ten", kLance, 4, 0, 0,
         [](const auto& d) {
             // At level 4 a first draw below 10 raises the base gain to 2 for every entry.
             return d[0] % 42 < 10 && d[1] % 5 < 4 && d[2] % 5 < 4 && d[3] % 5 < 4 &&
                    Distinct({d[1] % 5, d[2] % 5, d[3] % 5});
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{
                 {uint8_t(d[1] % 5), 2}, {uint8_t(d[2] % 5), 2}, {uint8_t(d[3] % 5), 2}};
         }},
        {"odd level: two entries", kLance, 3, 0, 0,
         [](const auto& d) {
             // At odd levels the first draw, modulo 100, sets the count: 15 or more gives two
             // entries. The base draw comes second, so the indices start at d[2].
             return d[0] % 100 >= 15 && d[1] % 44 >= 10 && d[2] % 5 < 4 && d[3] % 5 < 4 &&
                    d[2] % 5 != d[3] % 5;
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{{uint8_t(d[2] % 5), 1}, {uint8_t(d[3] % 5), 1}};
         }},
        {"odd level: three entries below 15", kLance, 1, 0, 0,
         [](const auto& d) {
             // Below 15 an odd level offers three entries, drawn from d[2] to d[4].
             return d[0] % 100 < 15 && d[1] % 48 >= 10 && d[2] % 5 < 4 && d[3] % 5 < 4 && d[4] % 5 < 4 &&
                    Distinct({d[2] % 5, d[3] % 5, d[4] % 5});
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{
                 {uint8_t(d[2] % 5), 1}, {uint8_t(d[3] % 5), 1}, {uint8_t(d[4] % 5), 1}};
         }},
        {"a repeated index is drawn again", kLance, 2, 0, 0,
         [](const auto& d) {
             // d[2] repeats d[1]'s index, so it is thrown away and the entries come from d[1],
             // d[3] and d[4].
             return d[0] % 46 >= 10 && d[1] % 5 < 4 && d[2] % 5 == d[1] % 5 && d[3] % 5 < 4 && d[4] % 5 < 4 &&
                    Distinct({d[1] % 5, d[3] % 5, d[4] % 5});
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{
                 {uint8_t(d[1] % 5), 1}, {uint8_t(d[3] % 5), 1}, {uint8_t(d[4] % 5), 1}};
         }},
        {"the maximum level adds one", kLance, 10, 0, 0,
         [](const auto& d) {
             // Level 10 is the lance's maximum: a base of 1 (30 leaves d[0] % 30 at 10 or more)
             // becomes 2.
             return d[0] % 30 >= 10 && d[1] % 5 < 4 && d[2] % 5 < 4 && d[3] % 5 < 4 &&
                    Distinct({d[1] % 5, d[2] % 5, d[3] % 5});
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{
                 {uint8_t(d[1] % 5), 2}, {uint8_t(d[2] % 5), 2}, {uint8_t(d[3] % 5), 2}};
         }},
        {"index 4 gains 1 and lifts the others to 2", kLance, 2, 0, 0,
         [](const auto& d) {
             // An index of 4 drawn first keeps a gain of 1 while the two later entries are lifted
             // to 2.
             return d[0] % 46 >= 10 && d[1] % 5 == 4 && d[2] % 5 < 4 && d[3] % 5 < 4 && d[2] % 5 != d[3] % 5;
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{{4, 1}, {uint8_t(d[2] % 5), 2}, {uint8_t(d[3] % 5), 2}};
         }},
        {"a bow keeps index 4 on 90 or more", kBow, 2, 0, 0,
         [](const auto& d) {
             // For a bow an index of 4 costs one more draw: 90 or more modulo 100 keeps it, and
             // the next two entries then come from d[3] and d[4].
             return d[0] % 46 >= 10 && d[1] % 5 == 4 && d[2] % 100 >= 90 && d[3] % 5 < 4 && d[4] % 5 < 4 &&
                    d[3] % 5 != d[4] % 5;
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{{4, 1}, {uint8_t(d[3] % 5), 2}, {uint8_t(d[4] % 5), 2}};
         }},
        {"a bow replaces index 4 below 90", kBow, 2, 0, 0,
         [](const auto& d) {
             // Below 90 the bow's index 4 is replaced by d[3] & 3 (an index 0 to 3), the other
             // entries come from d[4] and d[5], and all gains stay 1.
             return d[0] % 46 >= 10 && d[1] % 5 == 4 && d[2] % 100 < 90 && d[4] % 5 < 4 && d[5] % 5 < 4 &&
                    Distinct({d[3] & 3, d[4] % 5, d[5] % 5});
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{
                 {uint8_t(d[3] & 3), 1}, {uint8_t(d[4] % 5), 1}, {uint8_t(d[5] % 5), 1}};
         }},
        {"a sword's index 4 gains 2 below 18", kSword, 2, 0, 0,
         [](const auto& d) {
             // For a sword the draw deciding index 4's gain comes after the other two entries:
             // d[4] % 100 below 18 gives it 2.
             return d[0] % 46 >= 10 && d[1] % 5 == 4 && d[2] % 5 < 4 && d[3] % 5 < 4 &&
                    d[2] % 5 != d[3] % 5 && d[4] % 100 < 18;
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{{4, 2}, {uint8_t(d[2] % 5), 2}, {uint8_t(d[3] % 5), 2}};
         }},
        {"a sword's index 4 gains 1 from 18", kSword, 2, 0, 0,
         [](const auto& d) {
             return d[0] % 46 >= 10 && d[1] % 5 == 4 && d[2] % 5 < 4 && d[3] % 5 < 4 &&
                    d[2] % 5 != d[3] % 5 && d[4] % 100 >= 18;
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{{4, 1}, {uint8_t(d[2] % 5), 2}, {uint8_t(d[3] % 5), 2}};
         }},
        {"a growing ability offers index 5", kLance, 2, kAbilityPoison, 0,
         [](const auto& d) {
             // With an ability that can still grow, indices are drawn modulo 6, index 5 being the
             // ability level.
             return d[0] % 46 >= 10 && d[1] % 6 == 5 && d[2] % 6 < 4 && d[3] % 6 < 4 && d[2] % 6 != d[3] % 6;
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{{5, 1}, {uint8_t(d[2] % 6), 2}, {uint8_t(d[3] % 6), 2}};
         }},
        {"an ability at its maximum does not", kLance, 2, kAbilityPoison, poisonMax,
         [](const auto& d) {
             // At poisonMax the draws stay modulo 5. The seed is chosen so that d[1] % 6 is 5, and
             // the row shows index 5 is not offered even then.
             return d[0] % 46 >= 10 && d[1] % 5 < 4 && d[2] % 5 < 4 && d[3] % 5 < 4 &&
                    Distinct({d[1] % 5, d[2] % 5, d[3] % 5}) && d[1] % 6 == 5;
         },
         [](const auto& d) {
             return std::vector<EnhanceGain>{
                 {uint8_t(d[1] % 5), 1}, {uint8_t(d[2] % 5), 1}, {uint8_t(d[3] % 5), 1}};
         }},
    };
    for (const GainRow& r : rows) {
        SCOPED_TRACE(r.name);
        CItem& it = Item(50, r.kind);
        it.upgrade = static_cast<uint8_t>(r.upgrade);
        it.ability = static_cast<uint8_t>(r.ability);
        it.abilityLevel = static_cast<uint8_t>(r.abilityLevel);
        const uint32_t w = FindSeed(r.seed);
        // The global state is seeded with the found seed; RollEnhanceGains draws from it, and
        // Draws(w, 12) below replays the same sequence on a copy.
        SeedRand(randState, w);
        EnhanceGain list[kGainListSize];
        RollEnhanceGains(50, list);
        const std::vector<EnhanceGain> want = r.expected(Draws(w, 12));
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(list[i].stat, want[i].stat) << "entry " << i;
            EXPECT_EQ(list[i].gain, want[i].gain) << "entry " << i;
        }
        // The entry after the last expected one must be the end marker, so a list with an extra
        // entry fails.
        EXPECT_EQ(list[want.size()].stat, kGainListEnd);
    }
}

TEST_F(ItemActions, LevelTwentyFiveAndAboveTakeNoBaseDraw) {
    // At 25 (and above, where the draw's range would be empty) the base gain is 2 without a draw:
    // the first draw already picks the first index.
    for (int level : {25, 26, 40}) {
        SCOPED_TRACE(level);
        CItem& it = Item(51, kLance);
        it.upgrade = static_cast<uint8_t>(level);
        const uint32_t w = FindSeed([level](const auto& d) {
            // At odd levels the first draw sets the count, so the stat draws start one later.
            // Requiring d[0] % 100 >= 15 picks the two-entry case.
            const int off = level % 2 ? 1 : 0;
            return (level % 2 == 0 || d[0] % 100 >= 15) && d[off] % 5 < 4 && d[off + 1] % 5 < 4 &&
                   d[off] % 5 != d[off + 1] % 5;
        });
        SeedRand(randState, w);
        EnhanceGain list[kGainListSize];
        RollEnhanceGains(51, list);
        const std::vector<uint32_t> d = Draws(w, 4);
        const int off = level % 2 ? 1 : 0;
        EXPECT_EQ(list[0].stat, d[off] % 5);
        EXPECT_EQ(list[1].stat, d[off + 1] % 5);
        EXPECT_EQ(list[0].gain, 3) << "2, plus 1 above the kind's maximum";
    }
}

TEST_F(ItemActions, GainRollProperties) {
    // Four kinds, levels 1 to 10 and 60 seeds; odd seeds give the item the poison ability, so the
    // six-index case is covered too.
    for (int kind : {kLance, kSword, kBow, kRing}) {
        for (int level = 1; level <= 10; ++level) {
            for (uint32_t w = 1; w <= 60; ++w) {
                CItem& it = Item(52, kind);
                it.upgrade = static_cast<uint8_t>(level);
                it.ability = w % 2 ? kAbilityPoison : 0;
                SeedRand(randState, w * 7919u);
                EnhanceGain list[kGainListSize];
                RollEnhanceGains(52, list);
                int n = 0;
                // Counts entries up to the end marker, bounded by the list's size so a missing
                // marker cannot run past it.
                while (n < kGainListSize && list[n].stat != kGainListEnd)
                    ++n;
                ASSERT_GE(n, 2);
                ASSERT_LE(n, 3);
                if (level % 2 == 0) {
                    EXPECT_EQ(n, 3);
                }
                // With an ability the stat indices run to 5 (the ability level); without one only
                // to 4.
                const int indices = it.ability ? 6 : 5;
                for (int i = 0; i < n; ++i) {
                    EXPECT_LT(list[i].stat, indices);
                    EXPECT_GE(list[i].gain, 1);
                    EXPECT_LE(list[i].gain, 3);
                    for (int j = 0; j < i; ++j)
                        EXPECT_NE(list[i].stat, list[j].stat);
                }
            }
        }
    }
}

TEST_F(ItemActions, SameItemAndLevelDrawTheSameOutcome) {
    // A saved and reloaded item is the same bytes in its slot: its level-up draws repeat.
    CItem& a = Item(60, kLance);
    a.upgrade = 3;
    a.serial = 987654;
    // Slot 61 holds the same bytes as slot 60, serial included.
    std::memcpy(&gameState.itemTable[61], &a, sizeof a);
    // Each outcome is restored from a copy afterwards, so every call starts from the same item.
    // The result gathers the ability roll's return, the ability it leaves and every (stat, gain)
    // pair of the list.
    auto outcome = [](int slot) {
        CItem saved = gameState.itemTable[slot];
        SeedEnhanceRandom(slot, 3);
        char text[256];
        const int changed = RollLevelAbility(slot, 3, text);
        const int ability = gameState.itemTable[slot].ability;
        EnhanceGain list[kGainListSize];
        RollEnhanceGains(slot, list);
        gameState.itemTable[slot] = saved;
        std::vector<int> v{changed, ability};
        for (const EnhanceGain& g : list)
            v.insert(v.end(), {g.stat, g.gain});
        return v;
    };
    // The global state is set to a known value before the first outcome; the later outcomes must
    // not depend on it.
    randState = RandState{};
    const std::vector<int> first = outcome(60);
    for (int i = 0; i < 17; ++i)
        RandNext(randState); // whatever ran between does not matter
    EXPECT_EQ(outcome(60), first);
    EXPECT_EQ(outcome(61), first) << "the same item in another slot";
    // Through a save file and back.
    CBuffer image;
    ASSERT_EQ(BuildSaveImage(image), 0);
    // The serial is changed in memory so only the load can bring 987654 back.
    gameState.itemTable[60].serial = 1;
    ASSERT_EQ(LoadGameImage(image.data, image.size), 0);
    EXPECT_EQ(gameState.itemTable[60].serial, 987654);
    EXPECT_EQ(outcome(60), first) << "after a save and a load";
    // Another item (serial) draws from another seed.
    bool differs = false;
    // The serial is bumped up to 20 times; one different outcome is enough, since two seeds may
    // happen to draw alike.
    for (int s = 1; s <= 20 && !differs; ++s) {
        gameState.itemTable[61].serial = 987654 + s;
        differs = outcome(61) != first;
    }
    EXPECT_TRUE(differs);
}

TEST_F(ItemActions, LevelAbilityRules) {
    // A magic weapon without an ability always gains one; so does any item at its maximum level.
    for (uint32_t w = 1; w <= 30; ++w) {
        CItem& ring = Item(70, kRing);
        ring.ability = 0;
        SeedRand(randState, w);
        char text[256];
        // A ring without an ability, at level 1, must gain one for every seed.
        EXPECT_EQ(RollLevelAbility(70, 1, text), 1);
        EXPECT_NE(gameState.itemTable[70].ability, 0);
        CItem& lance = Item(71, kLance);
        lance.ability = 0;
        SeedRand(randState, w);
        // Level 10 is the lance's maximum, so it must gain an ability too.
        EXPECT_EQ(RollLevelAbility(71, 10, text), 1);
        EXPECT_NE(gameState.itemTable[71].ability, 0);
        // An ability with no upgrade stays as it is.
        CItem& plain = Item(72, kLance);
        plain.ability = kAbilityHitUp;
        SeedRand(randState, w);
        // Hit-up has no upgrade, so the roll returns 0 and the ability stays.
        EXPECT_EQ(RollLevelAbility(72, 2, text), 0);
        EXPECT_EQ(gameState.itemTable[72].ability, kAbilityHitUp);
    }
    // Below the maximum a weapon without an ability misses one only when its draw reaches
    // 85 + 10 * level: at level 1 a draw of 95 or more, from level 2 on never.
    int missed = 0;
    for (int level : {1, 2, 5}) {
        for (uint32_t w = 1; w <= 300; ++w) {
            CItem& lance = Item(73, kLance);
            lance.ability = 0;
            SeedRand(randState, w);
            // The copy previews the first draw the roll will take without consuming it from the
            // global state.
            RandState copy = randState;
            const bool miss = level == 1 && RandBelowOf(copy, 100) >= 95;
            missed += miss ? 1 : 0;
            char text[256];
            EXPECT_EQ(RollLevelAbility(73, level, text), miss ? 0 : 1) << level << " " << w;
            EXPECT_EQ(gameState.itemTable[73].ability == 0, miss);
        }
    }
    // Proves the 300 seeds include a level-1 draw of 95 or more, so the miss branch actually ran.
    EXPECT_GT(missed, 0) << "the seeds reach the miss";
}

TEST_F(ItemActions, ChosenGainIsKeptInRange) {
    struct Case {
        const char* name;
        uint8_t stat, gain;
        int before, after;
    } cases[] = {
        {"Atk", 0, 2, 10, 12},
        {"Hit", 1, 1, 5, 6},
        {"Def", 2, 3, 0, 3},
        {"Eva", 3, 2, 7, 9},
        {"fourth", 4, 1, 4, 5},
        {"Atk at the top", 0, 2, 32767, 32767},
        {"negative Def", 2, 2, -10, 2},
        {"ability level", 5, 3, 3, 6},
        {"ability at 254", 5, 3, 254, 255},
    };
    // The rows read as follows. A gain adds to the stat, but Atk at 32767 stays there, and a Def
    // of -10 counts as 0, so it ends at 2. Index 5 raises the ability level, which stops at 255
    // (254 + 3 gives 255).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CItem& it = Item(80, kLance);
        // All five stats start at 0, so the loop below can tell that only the chosen one moved.
        it.atk = it.hit = it.def = it.eva = it.fourth = 0;
        // Indices 0 to 4 map to these fields in order; index 5 is abilityLevel.
        int16_t* stats[5] = {&it.atk, &it.hit, &it.def, &it.eva, &it.fourth};
        if (c.stat < 5)
            *stats[c.stat] = static_cast<int16_t>(c.before);
        else
            it.abilityLevel = static_cast<uint8_t>(c.before);
        ApplyEnhanceGain(80, EnhanceGain{c.stat, c.gain});
        EXPECT_EQ(c.stat < 5 ? int(*stats[c.stat]) : int(it.abilityLevel), c.after);
        for (int i = 0; i < 5; ++i)
            if (i != c.stat) {
                EXPECT_EQ(*stats[i], 0) << "stat " << i << " untouched";
            }
    }
}

// ---- Lists -----------------------------------------------------------------------------------

struct ItemLists : ItemActions {
    void SetUp() override {
        ItemActions::SetUp();
        // Soldiers 3 and 109 can carry a lance. 50 is a volunteer, 60 is of another type, and 70's
        // wp of 2 is below the lance's weight of 3. Their cachedForce values give the ordering
        // checked later.
        Soldier(3, 1, 10).cachedForce = 100;
        Soldier(109, 1, 10).cachedForce = 200; // the last player slot
        Soldier(50, 1, 10).flags |= kChrVolunteer;
        Soldier(60, 2, 10).cachedForce = 50; // another class
        Soldier(70, 1, 2).cachedForce = 70;  // too weak for a lance
        Item(10, kLance, 3);
        Item(11, kLance);                      // free
        Item(12, kLance).flags |= kItemLocked; // free, locked
        Item(13, kUnique);                     // free, unique
        Item(14, kBow);                        // free, another weapon class
        Item(15, kRing);                       // free magic weapon
        Item(16, kLance, 50);                  // a volunteer's
        // Slot 1000 and soldier 109 are the last slots; the lists must reach them.
        Item(1000, kLance);                    // the last slot
        Item(17, kRing, 109);                  // owned magic weapon
        // -1 is no tab, so the fills' choice of tab shows.
        armyScreenState.panelTab = -1;
    }
};

TEST_F(ItemLists, FreeItems) {
    FillFreeItemList(1);
    // Free means unowned, unlocked and not unique. 10 (owned), 12 (locked), 13 (unique) and 16 (a
    // volunteer's) are left out. The bow 14 is listed with the lances, while the ring waits for
    // the magic list.
    EXPECT_EQ(Sorted(ListedItems()), (std::vector<int>{11, 14, 1000}));
    // Filling a free list switches the panel to the tab of the class asked for.
    EXPECT_EQ(armyScreenState.panelTab, kPanelTabWeapons);
    armyScreenState.panelTab = 4;
    FillFreeItemList(kClassMagic);
    EXPECT_EQ(Sorted(ListedItems()), (std::vector<int>{15}));
    EXPECT_EQ(armyScreenState.panelTab, kPanelTabMagic);
    // A panel tab above 5 is kept.
    armyScreenState.panelTab = kPanelTabMagic;
    FillFreeItemList(5);
    EXPECT_EQ(armyScreenState.panelTab, kPanelTabMagic);
}

TEST_F(ItemLists, EquippableItems) {
    FillEquippableItemList(1);
    // Here owned, locked and unique lances are listed, but not the volunteer's 16 nor the bow 14.
    EXPECT_EQ(Sorted(ListedItems()), (std::vector<int>{10, 11, 12, 13, 1000}))
        << "owned, locked and unique too";
    FillEquippableItemList(kClassMagic);
    // Ring 15 is free and ring 17 belongs to soldier 109; both are listed for the magic class.
    EXPECT_EQ(Sorted(ListedItems()), (std::vector<int>{15, 17}));
    // While a unit is being equipped only what it can carry.
    armyScreenState.unitEquipping = &gameState.chrTable[70];
    FillEquippableItemList(1);
    // Soldier 70 has wp 2 against the lance's weight of 3, so no lance is offered; the rings weigh
    // 1 and stay.
    EXPECT_TRUE(ListedItems().empty());
    FillEquippableItemList(kClassMagic);
    EXPECT_EQ(Sorted(ListedItems()), (std::vector<int>{15, 17}));
    armyScreenState.unitEquipping = nullptr;
    // On an item list screen with the carry check box, what the current unit can carry.
    armyScreenState.subView = kSubViewListScreen;
    armyScreenState.listKind = 4;
    armyScreenState.flags |= kArmyListCheck2;
    currentUnit = &gameState.chrTable[70];
    FillEquippableItemList(1);
    EXPECT_TRUE(ListedItems().empty());
    armyScreenState.flags &= ~kArmyListCheck2;
    FillEquippableItemList(1);
    // With the check box off, the five lances of the unfiltered list come back.
    EXPECT_EQ(ListedItems().size(), 5u);
    currentUnit = nullptr;
}

TEST_F(ItemLists, UnitsForAnItemReachTheLastSlotStrongestFirst) {
    FillUnitsForItem(1, 11);
    // Strongest first, by cachedForce: 109 at 200, then 3 at 100. 50 (volunteer), 60 (type 2) and
    // 70 (too weak to carry a lance) are left out.
    EXPECT_EQ(ListedItems(), (std::vector<int>{109, 3})) << "no volunteer, other class or weak soldier";
    EXPECT_EQ(listView.rowHeight, kArmyRowHeight);
    EXPECT_EQ(listView.contentHeight, 2 * kArmyRowHeight);
    // A magic weapon goes to any type.
    FillUnitsForItem(kClassMagic, 15);
    // A ring goes to any type, so 70 (force 70) and 60 (force 50) join. The volunteer 50 still
    // does not.
    EXPECT_EQ(ListedItems(), (std::vector<int>{109, 3, 70, 60}));
    armyScreenState.listKind = 4;
    FillUnitsForItem(kClassMagic, 15);
    // With list kind 4 the rows take the item-list height.
    EXPECT_EQ(listView.rowHeight, kArmyItemRowHeight);
}

// The soldiers offered for an item are laid out as the list screens lay out their lists: the
// list rectangle, the wider scroll bar in the list screens' colours, and rows of the soldier
// height unless the base phase shows the item-list layout.
TEST_F(ItemLists, UnitsForAnItemGetTheListScreensLayout) {
    // The list screens' bar, as the army list lays it out.
    LayoutArmyList(0, 2);
    // The bar as the list screens lay it out, kept so every case can be compared with it.
    const CScrollBar screensBar = listView.bar;
    struct Case {
        const char* name;
        int scene, listKind, panelTab;
        bool focus;
        int rowHeight;
    } cases[] = {
        {"soldiers for a free item picked in the weapons tab", 1, 3, kPanelTabWeapons, true, kArmyRowHeight},
        {"soldiers for an item from the soldiers tab", 1, 3, kPanelTabSoldiers, true, kArmyRowHeight},
        {"an item list open", 1, 4, kPanelTabSoldiers, true, kArmyItemRowHeight},
        {"the magic weapons tab with no item in focus", 1, 0, kPanelTabMagic, false, kArmyItemRowHeight},
        {"an item list outside the base phase", 4, 5, kPanelTabSoldiers, true, kArmyRowHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameState.sceneMode = static_cast<uint8_t>(c.scene);
        armyScreenState.listKind = static_cast<uint8_t>(c.listKind);
        armyScreenState.panelTab = static_cast<int8_t>(c.panelTab);
        armyScreenState.itemInFocus = c.focus ? &gameState.itemTable[11] : nullptr;
        // Reset, so every field checked below was set by FillUnitsForItem and not left from the
        // fixture.
        listView = CListView{};
        FillUnitsForItem(1, 11);
        EXPECT_EQ(listView.x, 266);
        EXPECT_EQ(listView.y, 103);
        EXPECT_EQ(listView.width, 612);
        EXPECT_EQ(listView.height, 398);
        EXPECT_EQ(listView.scroll, 0);
        EXPECT_EQ(listView.rowHeight, c.rowHeight);
        // The wheel scrolls half a row.
        EXPECT_EQ(listView.wheelStep, c.rowHeight / 2);
        EXPECT_EQ(listView.contentHeight, 2 * c.rowHeight);
        // The bar stands at the list's right edge, 266 + 612 = 878.
        EXPECT_EQ(listView.bar.x, 266 + 612);
        EXPECT_EQ(listView.bar.width, screensBar.width);
        EXPECT_EQ(listView.bar.width, 28);
        EXPECT_EQ(listView.bar.height, 398);
        EXPECT_EQ(listView.bar.innerColour, screensBar.innerColour);
        EXPECT_EQ(listView.bar.thumbColour, screensBar.thumbColour);
        EXPECT_EQ(listView.bar.outerColour, screensBar.outerColour);
    }
    // Restores the fixture's scene and focus for the tests that follow.
    gameState.sceneMode = 1;
    armyScreenState.itemInFocus = nullptr;
}

// ---- Equipping -------------------------------------------------------------------------------

struct Equipping : ItemActions {
    void SetUp() override {
        ItemActions::SetUp();
        gameState.missionBits[1] = 0xFF; // missions already done: no popups
        Fresh();
    }
    // Run before every case: soldiers 3 and 4 with wp 10, lance 10 on 3, lance 11 on 4, a free
    // lance 12 and a free ring 13, and an empty log.
    void Fresh() {
        std::memset(gameState.itemTable, 0, sizeof gameState.itemTable);
        Soldier(3, 1, 10);
        Soldier(4, 1, 10);
        Item(10, kLance, 3);
        Item(11, kLance, 4);
        Item(12, kLance);
        Item(13, kRing);
        battleLog.Clear();
    }
};

TEST_F(Equipping, Table) {
    // Enter at 60 answers the question or closes the refusal box; Esc at 60 answers no.
    const std::string ok = Press(60, "key enter");
    const std::string cancel = Press(60, "key esc");
    // References into chrTable stay valid across Fresh, which rebuilds the same slots in place.
    CChr& a = gameState.chrTable[3];
    CChr& b = gameState.chrTable[4];
    struct Case {
        const char* name;
        std::function<void()> setup;
        int item;
        std::string script;
        int expected;
        std::function<void()> check;
    } cases[] = {
        {"its own item", [] {}, 10, "", 0,
         [&] {
             EXPECT_TRUE(Played(1));
             EXPECT_EQ(a.weapon, 10);
         }},
        {"too heavy", [&] { a.wp = 2; }, 12, ok, 0,
         [&] {
             EXPECT_TRUE(Played(1));
             EXPECT_EQ(a.weapon, 10);
             EXPECT_EQ(gameState.itemTable[12].owner, 0);
         }},
        {"the owner cannot carry the swapped item", [&] { b.wp = 2; }, 11, ok, 0,
         [&] {
             EXPECT_TRUE(Played(1));
             EXPECT_EQ(a.weapon, 10);
             EXPECT_EQ(b.weapon, 11);
         }},
        {"swap cancelled", [] {}, 11, cancel, 0,
         [&] {
             EXPECT_EQ(a.weapon, 10);
             EXPECT_EQ(b.weapon, 11);
             EXPECT_EQ(LogCount(""), 0);
         }},
        {"swap", [] {}, 11, ok, 1,
         [&] {
             EXPECT_EQ(a.weapon, 11);
             EXPECT_EQ(b.weapon, 10);
             EXPECT_EQ(gameState.itemTable[11].owner, 3);
             EXPECT_EQ(gameState.itemTable[10].owner, 4);
             EXPECT_EQ(LogCount(""), 2) << "a line for each owner";
             EXPECT_TRUE(LogHas("Unit3 equipped Item11"));
             EXPECT_TRUE(LogHas("Unit4 equipped Item10"));
             EXPECT_TRUE(Played(20));
         }},
        {"the owner had nothing to take back",
         [&] {
             a.weapon = 0;
             gameState.itemTable[10].owner = 0;
         },
         11, ok, 1,
         [&] {
             EXPECT_EQ(a.weapon, 11);
             EXPECT_EQ(b.weapon, 0);
             EXPECT_EQ(LogCount("Unit"), 1);
         }},
        {"a free item", [] {}, 12, ok, 1,
         [&] {
             EXPECT_EQ(a.weapon, 12);
             EXPECT_EQ(gameState.itemTable[12].owner, 3);
             EXPECT_EQ(gameState.itemTable[10].owner, 0) << "the old weapon is free";
             EXPECT_EQ(LogCount("Unit"), 1);
         }},
        {"a free magic weapon", [] {}, 13, ok, 1,
         [&] {
             EXPECT_EQ(a.magicWeapon, 13);
             EXPECT_EQ(a.weapon, 10);
         }},
        {"the window closes", [] {}, 12, "@60 close\n", -1, [&] { EXPECT_EQ(a.weapon, 10); }},
    };
    // Each case runs as its own contract. The third argument readies every run: Fresh, then the
    // case's setup.
    for (const Case& c : cases) {
        uitest::CheckModalContract([&] { return EquipItemOnUnit(a, c.item); },
                                   {{c.name, c.script, c.expected, c.check}},
                                   [&] {
                                       Fresh();
                                       c.setup();
                                   });
    }
}

// The frames a refusal presents: the routine run from a plain screen, Enter closing its box.
std::vector<uint64_t> EquipRefusalFrames(const std::function<void()>& routine) {
    // The picture starts from the fixture's fill colour and a reset UI, so the two routines
    // compared below present from identical frames.
    uitest::ResetUi();
    std::fill(screenPixels, screenPixels + 960 * 540, uint16_t(0x4210));
    std::string error;
    // Enter at 60 closes whatever box the routine shows.
    EXPECT_EQ(HeadlessLoadScript(Press(60, "key enter") + "@3000 key f12 up\n", &error), 0) << error;
    routine();
    // The hashes of every frame presented, so two routines match only if they showed the same box.
    return HeadlessPresentHashes();
}

// A refusal tells the weight the unit has for an item in that slot: its WP less the item it
// keeps in the other slot, the room the refused item would have to fit in. The item being
// replaced does not count against it. The owner who would take the unit's item back is told
// the same of itself.
TEST_F(Equipping, RefusalsTellTheRoomForAnItemInThatSlot) {
    CChr& a = gameState.chrTable[3];
    CChr& b = gameState.chrTable[4];
    struct Case {
        const char* name;
        std::function<void()> setup;
        int item;
        int text;
        const char* owner; // the name in the text, or null
        int room;          // WP less the other slot's item
        // Unit 3 with wp 3 keeps ring 14 (weight 1) in its magic slot, so the room is 3 - 1 = 2
        // and the lance (weight 3) does not fit. Counting the lance it holds as well would give 3
        // - 1 - 3 = -1. Unit 4 is in the same position for the lance it would take back.
        int freeOfBoth;    // WP less both items: not the number told
    } cases[] = {
        {"too heavy",
         [&] {
             a.wp = 3;
             Item(14, kRing, 3);
         },
         12, itemact::kTextTooHeavy, nullptr, 2, -1},
        {"the owner cannot carry the item given back",
         [&] {
             b.wp = 3;
             Item(14, kRing, 4);
         },
         11, itemact::kTextSwapTooHeavy, "Unit4", 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The real refusal, run from scratch.
        auto refuse = [&] {
            Fresh();
            c.setup();
            EXPECT_EQ(EquipItemOnUnit(a, c.item), 0);
        };
        // The box built by hand with a chosen number. The screen is shaded as the refusal shades
        // it, and the owner's name comes first when the text names one.
        auto told = [&](int number) {
            return [this, &c, number] {
                Fresh();
                c.setup();
                char text[512];
                if (c.owner)
                    FormatText(text, langText.Get(c.text), {c.owner, number});
                else
                    FormatText(text, langText.Get(c.text), {number});
                ApplyShadeTable(screenView, 3);
                EXPECT_EQ(ShowMessageBox(screenView, text, 0, 0, CurrentLanguageFont(), 0), 0);
            };
        };
        const std::vector<uint64_t> shown = EquipRefusalFrames(refuse);
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(Played(1));
        // Equal frames mean the refusal told exactly the room; the next check shows the both-items
        // number would have looked different.
        EXPECT_TRUE(shown == EquipRefusalFrames(told(c.room))) << "the box tells " << c.room;
        EXPECT_FALSE(shown == EquipRefusalFrames(told(c.freeOfBoth))) << "the box tells " << c.freeOfBoth;
    }
}

// ---- Renaming --------------------------------------------------------------------------------

TEST_F(ItemActions, RenameFromTheKindNamesNeverOverrunsTheField) {
    // Texts by line: 156 and the lance's language name (254 + 1), far longer than the field and
    // with a double-byte character across its end.
    std::string lines;
    for (int i = 0; i < 260; ++i) {
        if (i == 156)
            lines += "A name of my own";
        else if (i == 255) {
            lines += "AB";
            for (int k = 0; k < 20; ++k)
                lines += "\x82\xa0";
        } else {
            // Every other line gets its own text, so a wrong index shows as a wrong name.
            lines += "t" + std::to_string(i);
        }
        lines += "\r\n";
    }
    // Replaces the English texts loaded by the fixture with exactly these lines.
    armytest::SetTexts(lines);
    struct Case {
        const char* name;
        std::string script;
        int expected;
        std::string result;
    } cases[] = {
        {"the kind's built-in name", Press(60, "key down") + Press(80, "key enter"), 1, "Silver Lance"},
        {"the kind's language name, cut on a character",
         Press(60, "key down") + Press(80, "key down") + Press(100, "key enter"), 1,
         "AB\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0\x82\xa0"},
        {"cancelled", Press(60, "key esc"), 0, "Item90"},
        {"window closes", "@60 close\n", -1, "Item90"},
    };
    for (const Case& c : cases) {
        // The name is 23 X at most in the typing test. A 42-byte language name therefore keeps
        // "AB" and ten pairs, 22 bytes: one more pair would pass 23.
        uitest::CheckModalContract(
            [] { return RenameItem(90, false); },
            {{c.name, c.script, c.expected,
              [&] {
                  const CItem& it = gameState.itemTable[90];
                  EXPECT_EQ(std::string(it.name, strnlen(it.name, sizeof it.name)), c.result);
                  EXPECT_LT(strnlen(it.name, sizeof it.name), sizeof it.name) << "terminated";
                  // 1234 sits in atk, the field after the name, and is set by the readying lambda
                  // below.
                  EXPECT_EQ(it.atk, 1234) << "the field after the name is untouched";
                  // The unsaved flag is set only when a rename is confirmed (result 1).
                  EXPECT_EQ((campaignFlags & kCampaignUnsaved) != 0, c.expected == 1);
              }}},
            [this] {
                campaignFlags = 0;
                Item(90, kLance).atk = 1234;
            });
    }
}

TEST_F(ItemActions, RenameByTyping) {
    // Three Enter presses, at 30, 90 and 150.
    const std::string enters = Press(30, "key enter") + Press(90, "key enter") + Press(150, "key enter");
    const std::string full(24, 'X'); // a damaged name without its terminating zero
    struct Case {
        const char* name;
        std::string preset;
        std::string script;
        int expected;
        std::string result;
    } cases[] = {
        {"typed after the old name", "Pike", "@5 text  II\n" + enters, 1, "Pike II"},
        {"cancelled", "Pike", "@5 text  II\n" + Press(30, "key esc"), 0, "Pike"},
        {"a full field is cut, typing past the limit refused", full, "@5 text YZ\n" + enters, 1,
         std::string(23, 'X')},
    };
    for (const Case& c : cases) {
        uitest::CheckModalContract(
            [] { return RenameItem(91, true); },
            {{c.name, c.script, c.expected,
              [&] {
                  const CItem& it = gameState.itemTable[91];
                  EXPECT_EQ(std::string(it.name, strnlen(it.name, sizeof it.name)), c.result);
                  EXPECT_LT(strnlen(it.name, sizeof it.name), sizeof it.name);
                  EXPECT_EQ(it.atk, 1234) << "the field after the name is untouched";
                  EXPECT_EQ((campaignFlags & kCampaignUnsaved) != 0, c.expected == 1);
              }}},
            [&] {
                campaignFlags = 0;
                // Text input must be on for the script's typed text to reach the entry field.
                textInputEnabled = 1;
                CItem& it = Item(91, kLance);
                it.atk = 1234;
                std::memset(it.name, 0, sizeof it.name);
                // The name is cleared first, so a shorter preset ends in zeros, and the copy is
                // capped at the field's size.
                std::memcpy(it.name, c.preset.data(), std::min(c.preset.size(), sizeof it.name));
            });
    }
}

} // namespace

// ---- Enhancement and the item menu under input scripts ---------------------------------------

namespace {

// count Enter presses, the first at first and then every step.
std::string Pulses(int first, int count, int step = 80) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += Press(first + step * i, "key enter");
    return s;
}

struct Enhancing : ItemActions {
    void SetUp() override {
        ItemActions::SetUp();
        gameState.missionBits[1] = 0xFF; // missions already done: no popups
    }
    // Target 20 and material 21, both lances with the same stats; the material's level sets the
    // gain (level 0 gives half a level, level 1 a whole one).
    void Make(int targetExp, int targetLevel, int materialLevel) {
        std::memset(gameState.itemTable, 0, sizeof gameState.itemTable);
        for (int slot : {20, 21}) {
            CItem& it = Item(slot, kLance);
            it.atk = 13;
            it.hit = 14;
            it.def = 2;
            it.eva = 2;
            it.fourth = 1;
            it.ability = kAbilityHitUp; // has no upgrade: no ability page
        }
        gameState.itemTable[20].exp = static_cast<uint16_t>(targetExp);
        gameState.itemTable[20].upgrade = static_cast<uint8_t>(targetLevel);
        gameState.itemTable[21].upgrade = static_cast<uint8_t>(materialLevel);
        ArmyScreenState& s = armyScreenState;
        // The screen state enhancement runs in: a weapons list screen in enhance mode with the
        // target in focus.
        s.subView = kSubViewListScreen;
        s.listKind = kListWeapons;
        s.flags = kArmyEnhanceMode;
        s.itemInFocus = &gameState.itemTable[20];
        s.panelTab = kPanelTabWeapons;
        campaignFlags = 0;
        // The log and the unsaved flag start empty, so each check sees only this run's lines.
        battleLog.Clear();
    }
};

TEST_F(Enhancing, RefusalsChangeNothing) {
    struct Case {
        const char* name;
        int targetExp, targetLevel, material;
        bool zeroStats;
        std::string script;
    } cases[] = {
        {"the same item", 0, 0, 20, false, ""},
        {"at the maximum level", 0, 10, 21, false, ""},
        {"no experience to give", 0, 0, 21, true, Press(60, "key enter")},
    };
    for (const Case& c : cases) {
        // In all three rows the routine returns 0 and plays sound 1. The first two refuse with no
        // input; the zero-stat row shows a box that Enter closes.
        uitest::CheckModalContract([&] { return EnhanceItem(20, c.material); },
                                   {{c.name, c.script, 0,
                                     [&] {
                                         EXPECT_TRUE(Played(1));
                                         EXPECT_TRUE(ItemInUse(21)) << "the material is kept";
                                         EXPECT_EQ(gameState.itemTable[20].exp, c.targetExp);
                                         EXPECT_EQ(gameState.itemTable[20].upgrade, c.targetLevel);
                                     }}},
                                   [&] {
                                       Make(c.targetExp, c.targetLevel, 0);
                                       if (c.zeroStats) {
                                           CItem& t = gameState.itemTable[20];
                                           t.atk = t.hit = t.def = t.eva = t.fourth = 0;
                                           // With every stat at 0 and no ability, the target's exp
                                           // and level are what the row expects to stay unchanged.
                                           t.ability = 0;
                                       }
                                   });
    }
}

TEST_F(Enhancing, ExperienceWithoutALevel) {
    uitest::CheckModalContract(
        [] { return EnhanceItem(20, 21); },
        {{"confirmed", Press(60, "key enter"), 1,
          [&] {
              const CItem& t = gameState.itemTable[20];
              // 1000 + 5000 = 6000, which the log reports as 60.0% of a 10000 level.
              EXPECT_EQ(t.exp, 1000 + 5000) << "half a level from an equal item of level 0";
              EXPECT_EQ(t.upgrade, 0);
              EXPECT_FALSE(ItemInUse(21)) << "the material is destroyed";
              EXPECT_TRUE(LogHas("Experience 60.0%"));
              // Sound 37 marks the enhancement.
              EXPECT_TRUE(Played(37));
          }},
         {"cancelled", Press(60, "key esc"), 0,
          [&] {
              EXPECT_EQ(gameState.itemTable[20].exp, 1000);
              EXPECT_TRUE(ItemInUse(21));
          }},
         {"the window closes", "@60 close\n", -1, [&] { EXPECT_TRUE(ItemInUse(21)); }}},
        [this] { Make(1000, 0, 0); });
}

TEST_F(Enhancing, CheckBoxSkipsTheQuestionOnlyForPlainMaterial) {
    struct Case {
        const char* name;
        std::function<void(CItem&)> material;
        bool asks;
    } cases[] = {
        {"plain", [](CItem&) {}, false},
        {"locked", [](CItem& m) { m.flags |= kItemLocked; }, true},
        {"has experience", [](CItem& m) { m.exp = 10; }, true},
        {"special ability", [](CItem& m) { m.ability = kAbilityVelis; }, true},
    };
    for (const Case& c : cases) {
        // Without a question nothing needs answering; with one, Esc cancels it.
        uitest::CheckModalContract(
            [] { return EnhanceItem(20, 21); },
            {{c.name, Press(60, "key esc"), c.asks ? 0 : 1, [&] { EXPECT_EQ(ItemInUse(21), c.asks); }}},
            [&] {
                Make(1000, 0, 0);
                // The check box skips the question, but only for the plain material.
                armyScreenState.flags |= kArmyListCheck1;
                c.material(gameState.itemTable[21]);
            });
    }
}

TEST_F(Enhancing, ALevelOffersTheSeededGainsAndAppliesTheChosenOne) {
    // What the level will offer, worked out on a copy of the item (same kind, serial and level).
    Make(9000, 0, 1);
    // The copy in slot 30 has the same kind and serial at the level the target will reach. Seeding
    // and rolling it gives the gains the real run will offer, and applying the first gives the
    // stats expected.
    std::memcpy(&gameState.itemTable[30], &gameState.itemTable[20], sizeof(CItem));
    gameState.itemTable[30].upgrade = 1;
    SeedEnhanceRandom(30, 1);
    char text[256];
    // Hit-up has no upgrade, so no ability page comes before the gains.
    ASSERT_EQ(RollLevelAbility(30, 1, text), 0);
    EnhanceGain gains[kGainListSize];
    RollEnhanceGains(30, gains);
    // The stats before any gain, for the row where the window closes before a gain is chosen.
    const CItem before = gameState.itemTable[20];
    ApplyEnhanceGain(30, gains[0]);
    const CItem expected = gameState.itemTable[30];

    uitest::CheckModalContract(
        [] { return EnhanceItem(20, 21); },
        {{"the first gain chosen", Pulses(60, 12), 1,
          [&] {
              const CItem& t = gameState.itemTable[20];
              EXPECT_EQ(t.upgrade, 1);
              EXPECT_EQ(t.exp, 9000) << "19000 less one level";
              EXPECT_EQ(t.atk, expected.atk);
              EXPECT_EQ(t.hit, expected.hit);
              EXPECT_EQ(t.def, expected.def);
              EXPECT_EQ(t.eva, expected.eva);
              EXPECT_EQ(t.fourth, expected.fourth);
              EXPECT_EQ(t.abilityLevel, expected.abilityLevel);
              EXPECT_FALSE(ItemInUse(21));
              // The log line carries the item's name with its new level in the log's own markup.
              EXPECT_EQ(LogCount("Item20$0+1$- : "), 1) << "the name with its new level";
              // Sound 69 marks the level reached.
              EXPECT_TRUE(Played(69));
          }},
         {"the window closes on the level page", Press(60, "key enter") + "@140 close\n", -1,
          [&] {
              const CItem& t = gameState.itemTable[20];
              EXPECT_EQ(t.upgrade, 1) << "the level reached is kept";
              EXPECT_EQ(t.atk, before.atk);
              EXPECT_FALSE(ItemInUse(21));
          }}},
        [this] { Make(9000, 0, 1); });
}

TEST_F(Enhancing, ReachingTheKindsMaximumLevelIsToldAndClosesTheList) {
    CScreenJob job;
    struct Row {
        const char* name;
        int targetLevel;
        std::string script;
        int expected;
        bool told, closed;
    };
    const Row rows[] = {
        {"the maximum reached: told, and the list closes", 9, Pulses(60, 12), 1, true, true},
        // Three answers take the level's pages (the gains open with their cursor on the first for
        // a keyboard player); the message then waits for a click of its own.
        {"the message waits for a click", 9, Pulses(60, 3), -1, true, false},
        {"a level below the maximum: the list stays", 0, Pulses(60, 12), 0, false, false},
    };
    for (const Row& row : rows) {
        uitest::CheckModalContract([&] { return ListScreenRowAction(0, job); },
                                   {{row.name, row.script, row.expected,
                                     [&] {
                                         EXPECT_EQ(gameState.itemTable[20].upgrade, row.targetLevel + 1);
                                         EXPECT_FALSE(ItemInUse(21)) << "the material is used up";
                                         EXPECT_TRUE(campaignFlags & kCampaignUnsaved);
                                         EXPECT_EQ(Played(100), row.told);
                                         EXPECT_EQ(Played(5), row.closed);
                                     }}},
                                   [&] {
                                       // The target starts one level below the lance's maximum of
                                       // 10 in the first two rows; material level 1 gives a whole
                                       // level.
                                       Make(9000, row.targetLevel, 1);
                                       // Row 0 of the list is the material, 21; the target 20 is
                                       // the item in focus.
                                       SetRows({21});
                                   });
    }
}

struct ItemMenu : Enhancing {
    void MakeMenu() {
        std::memset(gameState.itemTable, 0, sizeof gameState.itemTable);
        Soldier(3, 1, 20);
        Item(10, kLance, 3);
        Item(11, kLance);
        Item(12, kRing, 3);
        ArmyScreenState& s = armyScreenState;
        // A fresh screen state, so no enhance mode, focus or equipping is left from Enhancing.
        s = ArmyScreenState{};
        s.panelTab = kPanelTabWeapons;
        campaignFlags = 0;
        battleLog.Clear();
        // Rows 0, 1 and 2 are items 10 (soldier 3's lance), 11 (free) and 12 (soldier 3's ring).
        SetRows({10, 11, 12});
    }
};

TEST_F(ItemMenu, Entries) {
    const std::string down = Press(60, "key down");
    struct Case {
        const char* name;
        int row;
        bool ctrl;
        std::string script;
        int expected;
        std::function<void()> check;
    } cases[] = {
        {"Ctrl locks without a menu", 1, true, "", 0,
         [] { EXPECT_TRUE(gameState.itemTable[11].flags & kItemLocked); }},
        {"the lock entry", 1, false, Press(60, "key enter"), 0,
         [] { EXPECT_TRUE(gameState.itemTable[11].flags & kItemLocked); }},
        {"cancelled", 1, false, Press(60, "key esc"), 0,
         [] {
             EXPECT_FALSE(gameState.itemTable[11].flags & kItemLocked);
             EXPECT_TRUE(ItemInUse(11));
         }},
        {"discard a free item", 1, false,
         Press(60, "key down") + Press(80, "key down") + Press(100, "key down") + Press(120, "key down") +
             Press(140, "key enter") + Press(220, "key enter"),
         0,
         [] {
             EXPECT_FALSE(ItemInUse(11));
             EXPECT_TRUE(LogHas("Discarded Item11"));
             EXPECT_TRUE(campaignFlags & kCampaignUnsaved);
         }},
        {"discard cancelled", 1, false,
         Press(60, "key down") + Press(80, "key down") + Press(100, "key down") + Press(120, "key down") +
             Press(140, "key enter") + Press(220, "key esc"),
         0, [] { EXPECT_TRUE(ItemInUse(11)); }},
        {"take an owned magic weapon off", 2, false,
         Press(60, "key down") + Press(80, "key down") + Press(100, "key down") + Press(120, "key enter") +
             Press(200, "key enter"),
         0,
         [] {
             EXPECT_TRUE(ItemInUse(12)) << "kept, only taken off";
             EXPECT_EQ(gameState.itemTable[12].owner, 0);
             EXPECT_EQ(gameState.chrTable[3].magicWeapon, 0);
             EXPECT_TRUE(LogHas("Took off Item12"));
         }},
        {"rename to the kind's name", 1, false,
         Press(60, "key down") + Press(80, "key down") + Press(100, "key down") + Press(120, "key enter") +
             // The menu's dialog saw the pointer: the next opens without a cursor until a key.
             Press(300, "key down") + Press(340, "key down") + Press(380, "key enter"),
         0, [] { EXPECT_STREQ(gameState.itemTable[11].name, "Silver Lance"); }},
        {"change an owned weapon: the owner is being equipped", 0, false, Press(60, "key enter"), 1,
         [] {
             EXPECT_EQ(armyScreenState.unitEquipping, &gameState.chrTable[3]);
             std::vector<int> rows = Sorted(ListedItems());
             EXPECT_EQ(rows, (std::vector<int>{10, 11}));
         }},
        {"the owner's status page", 0, false,
         Press(60, "key up") + Press(80, "key enter") + Press(300, "key esc"), 0,
         [] { EXPECT_EQ(currentUnit, &gameState.chrTable[3]); }},
        {"the window closes", 1, false, "@60 close\n", -1, nullptr},
    };
    for (const Case& c : cases) {
        uitest::CheckModalContract(
            [&] {
                // Ctrl is held only around the call, so no other case sees it.
                if (c.ctrl) inputState.heldInput |= kInCtrl;
                const int r = ItemActionMenu(c.row, 0, 0);
                inputState.heldInput &= ~kInCtrl;
                return r;
            },
            {{c.name, c.script, c.expected, c.check}},
            [this] {
                MakeMenu();
                currentUnit = nullptr;
            });
    }
}

TEST_F(ItemMenu, APickWhileEquippingEquipsTheOwner) {
    uitest::CheckModalContract([] { return ItemActionMenu(1, 0, 0); },
                               {{"equipped", Press(60, "key enter"), 1,
                                 [] {
                                     EXPECT_EQ(gameState.chrTable[3].weapon, 11);
                                     EXPECT_EQ(gameState.itemTable[10].owner, 0);
                                     EXPECT_EQ(armyScreenState.unitEquipping, nullptr);
                                     EXPECT_TRUE(campaignFlags & kCampaignUnsaved);
                                 }},
                                {"cancelled", Press(60, "key esc"), 0,
                                 [] {
                                     EXPECT_EQ(gameState.chrTable[3].weapon, 10);
                                     EXPECT_EQ(armyScreenState.unitEquipping, &gameState.chrTable[3]);
                                 }}},
                               [this] {
                                   MakeMenu();
                                   armyScreenState.unitEquipping = &gameState.chrTable[3];
                               });
}

TEST_F(ItemMenu, ListsOpenedFromTheMenuLeaveNoSelectionBehind) {
    // Esc leaves the list screen the entry opened; the selection and enhancement mode are gone.
    const std::string leaveList = Press(400, "key esc") + Press(600, "key esc");
    struct Case {
        const char* name;
        int row, slot, magic;
        std::string script;
        std::function<void()> check;
    } cases[] = {
        {"an empty equipment slot", -1, 0, 1, leaveList, nullptr},
        {"enhance from a list", 1, 0, 0,
         Press(60, "key down") + Press(80, "key down") + Press(100, "key enter") + leaveList,
         [] { EXPECT_EQ(currentUnit, &gameState.chrTable[0]) << "a free item has the empty unit record"; }},
        {"enhance an owned item", 0, 0, 0, Press(60, "key down") + Press(80, "key enter") + leaveList,
         [] { EXPECT_EQ(currentUnit, &gameState.chrTable[3]); }},
    };
    for (const Case& c : cases) {
        uitest::CheckModalContract([&] { return ItemActionMenu(c.row, c.slot, c.magic); },
                                   {{c.name, c.script, 0,
                                     [&] {
                                         const ArmyScreenState& st = armyScreenState;
                                         // Every case must leave enhance mode off, no focus, no
                                         // list kind and no unit being equipped.
                                         EXPECT_EQ(st.flags & kArmyEnhanceMode, 0u);
                                         EXPECT_EQ(st.itemInFocus, nullptr);
                                         EXPECT_EQ(st.listKind, 0);
                                         EXPECT_EQ(st.unitEquipping, nullptr);
                                         if (c.check) c.check();
                                     }}},
                                   [this] {
                                       MakeMenu();
                                       currentUnit = nullptr;
                                   });
    }
}

// Treasure missions against the local Steam stand-in: equipping a weapon (not a magic weapon)
// completes mission 2, a magic weapon's level completes mission 7.
struct ItemMissions : Enhancing {
    std::unique_ptr<camptest::TempExeFolder> folder;
    void SetUp() override {
        Enhancing::SetUp();
        folder = std::make_unique<camptest::TempExeFolder>(
            std::string("items_") + testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_NO_FATAL_FAILURE(camptest::StartLocalSteam(folder->path()));
    }
    // Stopped after every test, so the next fixture starts its own.
    void TearDown() override { camptest::StopLocalSteam(); }
};

TEST_F(ItemMissions, EquipAndEnhanceCompleteTheirMissions) {
    struct Case {
        const char* name;
        std::function<int()> run;
        int expected;
        bool mission2, mission7;
    } cases[] = {
        {"a weapon equipped", [] { return EquipItemOnUnit(gameState.chrTable[3], 12); }, 1, true, false},
        {"a magic weapon equipped", [] { return EquipItemOnUnit(gameState.chrTable[3], 13); }, 1, false,
         false},
        {"a weapon's level", [] { return EnhanceItem(20, 21); }, 1, false, false},
        {"a magic weapon's level", [] { return EnhanceItem(22, 23); }, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(9000, 0, 1);
        // Rings 22 and 23 are an enhancement pair like 20 and 21: 9000 exp on the target and a
        // level-1 material bring ring 22 to a level.
        for (int slot : {22, 23}) {
            CItem& it = Item(slot, kRing);
            it.atk = it.hit = it.def = it.eva = 4;
            it.ability = kAbilityHitUp;
        }
        gameState.itemTable[22].exp = 9000;
        gameState.itemTable[23].upgrade = 1;
        Soldier(3, 1, 20);
        Item(10, kLance, 3);
        Item(12, kLance);
        Item(13, kRing);
        // Both mission bytes are cleared, so only what this case runs can complete a mission.
        gameState.missionBits[0] = gameState.missionBits[1] = 0;
        uitest::ResetUi();
        std::string error;
        // Enter presses answer whatever boxes the routine shows on its way.
        ASSERT_EQ(HeadlessLoadScript(camptest::EnterPulses(40, 60), &error), 0) << error;
        EXPECT_EQ(c.run(), c.expected);
        // Only the equipped lance completes mission 2 and only the ring's level completes mission
        // 7; the ring equip and the lance's level complete neither.
        EXPECT_EQ(MissionDone(2), c.mission2);
        EXPECT_EQ(MissionDone(7), c.mission7);
    }
}

} // namespace
