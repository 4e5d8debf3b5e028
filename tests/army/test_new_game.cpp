#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "army/new_game.h"
#include "army/unit_stats.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/text_lines.h"
#include "engine/platform/headless.h"
#include "rules_fixture.h"

namespace {

int fieldResets = 0;
int CountFieldReset() {
    ++fieldResets;
    return 0;
}
int FailFieldReset() {
    return -1;
}

class NewGame : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        // The naming rules are the ones under test here, not the fixture's recording stand-ins.
        ResetFieldHooks();
        HeadlessReset();
        savedOptions = options;
        SetOptionsLanguage(uint32_t(Language::English));
        fieldResets = 0;
        resetFieldStateHook = CountFieldReset;
        campaignFlags = 0;
    }
    void TearDown() override {
        resetFieldStateHook = nullptr;
        for (CTextLines& list : nameLists)
            list.Clear();
        options = savedOptions;
        RulesTest::TearDown();
    }

    // A player unit in a given slot; a volunteer with the volunteer flag.
    static CChr& Soldier(int slot, const char* name, bool volunteer = false) {
        CChr& c = MakeUnit(slot);
        std::strcpy(c.name, name);
        if (volunteer) c.flags |= kChrVolunteer;
        return c;
    }

    // n volunteers made as the base phase makes them.
    static void MakeVolunteers(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_NE(CreateChr(false, 3 + i % 3, 0, 1, true, 0, 0), 0);
    }

    OptionsRecord savedOptions;
};

struct UnitBytes {
    std::vector<uint8_t> bytes;
    bool operator==(const UnitBytes&) const = default;
};
UnitBytes Snapshot() {
    UnitBytes s;
    auto add = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        s.bytes.insert(s.bytes.end(), b, b + n);
    };
    add(&gameState.chrTable[1], 2 * sizeof(CChr));
    add(&gameState.itemTable[1], 2 * sizeof(CItem));
    add(&randState, sizeof randState);
    return s;
}

TEST_F(NewGame, EveryCampaignOpensWithTheSameHeroes) {
    HeadlessSetClockUs(1'000'000);
    Seed(5);
    ASSERT_EQ(StartNewGame(), 0);
    const UnitBytes first = Snapshot();
    const uint64_t firstId = GetTransferId();
    const uint16_t firstPlayer = gameState.playerId;

    HeadlessSetClockUs(987'654'000);
    Seed(77);
    ASSERT_EQ(StartNewGame(), 0);
    EXPECT_TRUE(Snapshot() == first) << "heroes, their weapons and the generator after them";
    EXPECT_NE(GetTransferId(), firstId);
    EXPECT_NE(gameState.playerId, firstPlayer); // clocks 1000 and 987654 ms seed different draws
    EXPECT_EQ(fieldResets, 2);

    const CChr& h1 = gameState.chrTable[1];
    const CChr& h2 = gameState.chrTable[2];
    EXPECT_EQ(h1.id, 1u);
    EXPECT_EQ(h2.id, 2u);
    EXPECT_STREQ(h1.name, "");
    EXPECT_STREQ(h2.name, "");
    EXPECT_EQ(h1.exp, 9999);
    EXPECT_EQ(h2.exp, 9999);
    EXPECT_EQ(GetItem(h1.weapon).kind, 1);
    EXPECT_EQ(GetItem(h2.weapon).kind, 11);
    EXPECT_EQ(GetItem(h2.weapon).ability, 8);
    EXPECT_EQ(GetItem(h1.weapon).owner, 1);
    EXPECT_EQ(gameState.turnNumber, 1u);
    EXPECT_EQ(gameState.arenaPlace[0], 20);
    EXPECT_EQ(gameState.arenaPlace[1], 20);
    EXPECT_GE(gameState.playerId, 1);
    EXPECT_EQ(gameState.unitCount, 3);
    // The hero squads are the first two squads of the player's platoon, still empty.
    const CPlaNode* platoon = LiveNodeAt(FindSquadParent(1));
    ASSERT_NE(platoon, nullptr);
    EXPECT_EQ(NodeLevel(*platoon), 5);
    EXPECT_EQ(gameState.heroSquads[0], platoon->children[0]);
    EXPECT_EQ(gameState.heroSquads[1], platoon->children[1]);
    EXPECT_NE(gameState.heroSquads[0], 0);
    EXPECT_EQ(ValidateGameState(gameState), nullptr);
    EXPECT_EQ(armySummary.units, 2);
}

TEST_F(NewGame, AFailedStepFailsTheNewGame) {
    resetFieldStateHook = FailFieldReset;
    EXPECT_EQ(StartNewGame(), -1);
    resetFieldStateHook = nullptr; // the battle field never installed its reset
    EXPECT_EQ(StartNewGame(), -1);
}

TEST_F(NewGame, TransferIdsAreRandomPositiveAndNeverZero) {
    std::set<uint64_t> seen;
    for (int i = 0; i < 64; ++i) {
        const uint64_t id = DrawTransferId();
        EXPECT_NE(id, 0u);
        EXPECT_EQ(id >> 63, 0u);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64u);
    // The clock no longer gives the low word: two games started in the same millisecond differ.
    HeadlessSetClockUs(42'000);
    ASSERT_EQ(StartNewGame(), 0);
    const uint64_t a = GetTransferId();
    ASSERT_EQ(StartNewGame(), 0);
    EXPECT_NE(GetTransferId(), a);
    EXPECT_NE(gameState.transferIdLow, 42u + 1u);
}

struct VolunteerCase {
    const char* what;
    uint32_t turn;
    int before;
    int after;
};

TEST_F(NewGame, VolunteerCountsByTurn) {
    const VolunteerCase cases[] = {
        {"7 on turn 3: two go, two come", 3, 7, 7},      {"5 on turn 4: none go, two come", 4, 5, 7},
        {"6 on turn 4: two go, two come", 4, 6, 6},      {"none on turn 3: two come", 3, 0, 2},
        {"none on turn 1: the three starters", 1, 0, 3}, {"one on turn 2: two more come", 2, 1, 3},
    };
    for (const VolunteerCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(&gameState, 0, sizeof gameState);
        Seed(3);
        gameState.turnNumber = c.turn;
        MakeVolunteers(c.before);
        campaignFlags = 0;
        RefreshVolunteers();
        EXPECT_EQ(CountVolunteers(), c.after);
        EXPECT_TRUE(campaignFlags & kCampaignUnsaved);
    }
    // From turn 6 on some always go and new ones come, never more than 7 in all.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::memset(&gameState, 0, sizeof gameState);
        Seed(seed);
        gameState.turnNumber = 9;
        MakeVolunteers(7);
        RefreshVolunteers();
        EXPECT_LE(CountVolunteers(), 7);
        EXPECT_GE(CountVolunteers(), 2);
    }
}

TEST_F(NewGame, NewVolunteersWeaponsCountATenthAndJobsRotate) {
    // On turn 8 with no volunteers: three draws decide the (empty) release, then the first adding
    // draw gives the number, 2 + d mod 3, and the second the first job, 3 + d mod 3; each new
    // volunteer then draws its level from the next two. Seeds are walked until every number was seen
    // and a job was kept once (the 10 % of steps that do not move on).
    std::set<int> counts;
    bool kept = false;
    for (uint32_t seed = 1; seed <= 60 && (counts.size() < 3 || !kept); ++seed) {
        SCOPED_TRACE(seed);
        std::memset(&gameState, 0, sizeof gameState);
        gameState.turnNumber = 8;
        Seed(seed);
        RandState replay = randState;
        for (int i = 0; i < 3; ++i)
            RandNext(replay);
        const int count = 2 + static_cast<int>(RandNext(replay) % 3);
        const int firstJob = 3 + static_cast<int>(RandNext(replay) % 3);
        const uint32_t a = RandNext(replay), b = RandNext(replay);
        const int firstLevel = 1 + (a % 100 < 30) + (b % 100 < 10);
        RefreshVolunteers();
        std::vector<const CChr*> made;
        for (int i = kFirstPlayerUnit; i <= kLastPlayerUnit; ++i)
            if (gameState.chrTable[i].index != 0) made.push_back(&gameState.chrTable[i]);
        ASSERT_EQ(static_cast<int>(made.size()), count);
        counts.insert(count);
        EXPECT_EQ(made[0]->type, firstJob);
        EXPECT_EQ(made[0]->level, firstLevel);
        for (size_t i = 0; i < made.size(); ++i) {
            const CChr& c = *made[i];
            EXPECT_TRUE(c.flags & kChrVolunteer);
            ASSERT_NE(c.weapon, 0);
            EXPECT_TRUE(GetItem(c.weapon).flags & kItemTenthWorth);
            EXPECT_EQ(GetItem(c.weapon).kind, kVolunteerWeapons[c.type - 3][0]);
            if (i == 0) continue;
            // The job moves on through 3, 4, 5 and round, or stays.
            const int before = made[i - 1]->type;
            const int next = before == 5 ? 3 : before + 1;
            EXPECT_TRUE(c.type == next || c.type == before) << before << " then " << int(c.type);
            kept = kept || c.type == before;
        }
    }
    EXPECT_EQ(counts, (std::set<int>{2, 3, 4}));
    EXPECT_TRUE(kept);
}

// With every player slot taken, no volunteer can be made: the refresh ends and touches no item.
TEST_F(NewGame, RefreshEndsWhenNoSlotIsFree) {
    for (int i = kFirstPlayerUnit; i <= kLastPlayerUnit; ++i)
        Soldier(i, "Busy");
    gameState.turnNumber = 3;
    const std::vector<uint8_t> items(reinterpret_cast<uint8_t*>(gameState.itemTable),
                                     reinterpret_cast<uint8_t*>(gameState.itemTable + kItemSlots));
    RefreshVolunteers();
    EXPECT_EQ(CountVolunteers(), 0);
    EXPECT_EQ(std::memcmp(items.data(), gameState.itemTable, items.size()), 0);
    // One free slot: one volunteer comes, then the refresh stops.
    ReleaseChr(&gameState.chrTable[50]);
    RefreshVolunteers();
    EXPECT_EQ(CountVolunteers(), 1);
    EXPECT_TRUE(gameState.chrTable[50].flags & kChrVolunteer);
}

// On the first two turns, with no volunteer left, the three starters are made again from their
// seeded generators: the same soldiers every time.
TEST_F(NewGame, StartingVolunteersComeBackTheSameOnTurnTwo) {
    gameState.turnNumber = 1;
    Seed(1);
    RefreshVolunteers();
    ASSERT_EQ(CountVolunteers(), 3);
    std::vector<CChr> first;
    for (int i = 0; i < 3; ++i)
        first.push_back(gameState.chrTable[kFirstPlayerUnit + i]);

    const int wp[3] = {4, 7, 4};
    for (int j = 0; j < 3; ++j) {
        const CChr& c = first[j];
        const StarterVolunteer& v = kStarterVolunteers[j];
        SCOPED_TRACE(v.id);
        EXPECT_EQ(c.id, uint32_t(v.id));
        EXPECT_EQ(c.type, v.job);
        EXPECT_EQ(c.level, 2);
        EXPECT_STREQ(c.name, GetChrType(v.job).name); // English: the job's name
        EXPECT_EQ(ChrSpirit(c), v.spirit);
        EXPECT_EQ(c.skillId[0], v.skill);
        EXPECT_EQ(c.skillLevel[0], 0);
        EXPECT_EQ(c.skillCap[0], std::min<int>(GetSkill(v.skill).maxLevel, v.skillCap));
        EXPECT_GE(ChrOpenSlots(c), 1);
        EXPECT_EQ(c.wp, wp[j]);
        EXPECT_EQ(c.hp, c.maxHp);
        EXPECT_EQ(c.cachedForce, ChrComputeForce(c, 0));
        EXPECT_EQ(GetItem(c.weapon).kind, v.weapon);
    }

    // Taken into the army on turn 1, none is left on turn 2: the same three come again.
    for (int i = 0; i < 3; ++i) {
        CChr& c = gameState.chrTable[kFirstPlayerUnit + i];
        c.flags &= ~kChrVolunteer;
        c.index = 0; // gone (released without touching their items, which the check skips)
    }
    gameState.turnNumber = 2;
    Seed(999);
    RefreshVolunteers();
    ASSERT_EQ(CountVolunteers(), 3);
    for (int i = 0; i < 3; ++i) {
        const CChr& again = gameState.chrTable[kFirstPlayerUnit + i];
        const CChr& was = first[i];
        EXPECT_EQ(again.id, was.id);
        ExpectSameGrowth(again, was);
    }
    // From turn 3 on the starters never return.
    for (int i = 0; i < 3; ++i)
        ReleaseChr(&gameState.chrTable[kFirstPlayerUnit + i]);
    gameState.turnNumber = 3;
    RefreshVolunteers();
    EXPECT_EQ(CountVolunteers(), 2);
    for (int i = kFirstPlayerUnit; i <= kLastPlayerUnit; ++i) {
        if (gameState.chrTable[i].index) {
            EXPECT_GE(gameState.chrTable[i].id, 100u);
        }
    }
}

TEST_F(NewGame, StartingVolunteersTakeTheirJapaneseNames) {
    SetOptionsLanguage(uint32_t(Language::Japanese));
    fieldHooks.langText = [](int n) -> const char* {
        static std::string text;
        text = "Name" + std::to_string(n);
        return text.c_str();
    };
    gameState.turnNumber = 1;
    RefreshVolunteers();
    EXPECT_STREQ(gameState.chrTable[3].name, "Name14");
    EXPECT_STREQ(gameState.chrTable[4].name, "Name15");
    EXPECT_STREQ(gameState.chrTable[5].name, "Name16");
}

TEST_F(NewGame, EnglishNamesNumberTheJobSkippingTakenOnes) {
    char name[24];
    for (const char* want : {"Warrior1", "Warrior2", "Warrior3"}) {
        MakeDefaultSoldierName(name, sizeof name, 0, 3);
        EXPECT_STREQ(name, want);
        Soldier(gameState.unitCount > 3 ? gameState.unitCount : 3, name);
    }
    EXPECT_EQ(gameState.jobNameCounters[0], 4);

    // A number whose name a unit already bears is skipped; each job (mod 4) counts alone.
    std::memset(&gameState, 0, sizeof gameState);
    Soldier(3, "Warrior1");
    Soldier(4, "Warrior2");
    MakeDefaultSoldierName(name, sizeof name, 0, 3);
    EXPECT_STREQ(name, "Warrior3");
    EXPECT_EQ(gameState.jobNameCounters[0], 4);
    MakeDefaultSoldierName(name, sizeof name, 1, 4);
    EXPECT_STREQ(name, "Valkyrie1");
    MakeDefaultSoldierName(name, sizeof name, 0, 7); // (7 - 3) mod 4 shares the Warrior's counter
    EXPECT_STREQ(name, "KENSHIN4");

    // The counter is a byte: after 255 comes 0, which the next name turns into 1.
    std::memset(&gameState, 0, sizeof gameState);
    gameState.jobNameCounters[2] = 255;
    MakeDefaultSoldierName(name, sizeof name, 0, 5);
    EXPECT_STREQ(name, "Shooter255");
    EXPECT_EQ(gameState.jobNameCounters[2], 0);
    MakeDefaultSoldierName(name, sizeof name, 0, 5);
    EXPECT_STREQ(name, "Shooter1");

    // Volunteers made by the base phase get these names.
    std::memset(&gameState, 0, sizeof gameState);
    const int slot = CreateChr(false, 3, 0, 1, true, 0, 0);
    ASSERT_NE(slot, 0);
    EXPECT_STREQ(gameState.chrTable[slot].name, "Warrior1");
}

TEST_F(NewGame, RefusedNamesAreRefusedEvenWhenNobodyBearsThem) {
    const char refused[] = "Traitor\r\nCoward";
    ASSERT_EQ(nameLists[0].SplitLines(refused, sizeof refused - 1), 0);
    EXPECT_EQ(IsNameUnused("Traitor", 0), 0);
    EXPECT_EQ(IsNameUnused("Coward", 0), 0);
    EXPECT_EQ(IsNameUnused("coward", 0), 1); // byte for byte
    EXPECT_EQ(IsNameUnused("Cowar", 0), 1);
    EXPECT_EQ(IsNameUnused("Hero", 0), 1);
    Soldier(7, "Hero");
    EXPECT_EQ(IsNameUnused("Hero", 0), 0);
    EXPECT_EQ(IsNameUnused("Hero", 7), 1); // the unit being renamed may keep its name
    // Enemies (slots past 109) do not take names away.
    CChr& monster = MakeUnit(200, 57, true);
    std::strcpy(monster.name, "Kooni");
    EXPECT_EQ(IsNameUnused("Kooni", 0), 1);
    // A full-length unit name without its end still compares by its 24 bytes.
    CChr& longName = Soldier(8, "");
    std::memset(longName.name, 'A', sizeof longName.name);
    EXPECT_EQ(IsNameUnused(std::string(24, 'A').c_str(), 0), 0);
    EXPECT_EQ(IsNameUnused(std::string(25, 'A').c_str(), 0), 1);
}

TEST_F(NewGame, JapaneseNamesComeFromTheListAndSkipRefusedAndTakenOnes) {
    SetOptionsLanguage(uint32_t(Language::Japanese));
    const char men[] = "Taro\r\nJiro\r\nSaburo";
    const char women[] = "Hanako";
    const char refused[] = "Jiro";
    ASSERT_EQ(nameLists[1].SplitLines(men, sizeof men - 1), 0);
    ASSERT_EQ(nameLists[2].SplitLines(women, sizeof women - 1), 0);
    ASSERT_EQ(nameLists[0].SplitLines(refused, sizeof refused - 1), 0);
    Soldier(3, "Taro");
    char name[24];
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        Seed(seed);
        std::strcpy(name, "Warrior");
        MakeDefaultSoldierName(name, sizeof name, 0, 3);
        EXPECT_STREQ(name, "Saburo"); // the only man's name neither refused nor taken
    }
    MakeDefaultSoldierName(name, sizeof name, 1, 4);
    EXPECT_STREQ(name, "Hanako");
    // Every name taken: after its tries the name stays as it was.
    Soldier(4, "Hanako");
    std::strcpy(name, "Valkyrie");
    MakeDefaultSoldierName(name, sizeof name, 1, 4);
    EXPECT_STREQ(name, "Valkyrie");
    // No list at all: nothing drawn, nothing changed.
    nameLists[2].Clear();
    const RandState before = randState;
    MakeDefaultSoldierName(name, sizeof name, 1, 4);
    EXPECT_STREQ(name, "Valkyrie");
    EXPECT_EQ(randState.w, before.w);
}

} // namespace
