#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "army/field/battle.h"
#include "army/field/field_state.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/app/thread_slot.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/platform/headless.h"
#include "engine/render/alpha_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/ui/boxes.h"
#include "engine/ui/message_box.h"
#include "engine/ui/transitions.h"
#include "map_test_env.h"
#include "screens/army/army_fixture.h"
#include "screens/map/battle_result.h"

namespace {

using Result = maptest::MapTest;

TEST_F(Result, BattleExperienceTurnsIntoLevels) {
    struct Case {
        uint16_t exp, battle;
        int levels;
        uint16_t expAfter;
    } cases[] = {
        {9000, 500, 0, 9500},    // below a level
        {9000, 1000, 1, 0},      // exactly one
        {5000, 30000, 3, 5000},  // several at once
        {60000, 30000, 6, 5535}, // held at 65535 first
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const int slot = AddSoldier(0);
        CChr& u = gameState.chrTable[slot];
        const int level = u.level;
        u.exp = c.exp;
        u.battleExp = c.battle;
        EXPECT_EQ(ApplyBattleExperience(u), c.levels) << c.exp << "+" << c.battle;
        EXPECT_EQ(u.exp, c.expAfter);
        EXPECT_EQ(u.battleExp, 0);
        EXPECT_EQ(u.level, std::min(level + c.levels, GetLevelCap()));
    }
}

TEST_F(Result, AtTheLevelCapTheTenThousandsAreStillTaken) {
    const int slot = AddSoldier(0);
    CChr& u = gameState.chrTable[slot];
    ChrLevelUp(u, GetLevelCap() - u.level);
    ASSERT_EQ(u.level, GetLevelCap());
    const int16_t maxHp = u.maxHp;
    u.exp = 9990;
    u.battleExp = 20;
    EXPECT_EQ(ApplyBattleExperience(u), 1);
    EXPECT_EQ(u.exp, 10);
    EXPECT_EQ(u.level, GetLevelCap());
    EXPECT_EQ(u.maxHp, maxHp);
}

// Before the experience is added, the panel shows what the battle brings in full: 60000 and
// 10000 read 700 (the sum is held at 65535 only when it is added).
TEST_F(Result, ThePanelShowsTheExperienceAfterTheBattleInFull) {
    armytest::LoadArmyData();
    ASSERT_EQ(LoadResultPictures(), 0);
    const int slot = AddSoldier(0);
    CChr& u = gameState.chrTable[slot];
    u.exp = 60000;
    u.battleExp = 10000;
    const int top = 114, numberY = top + 20; // row 0 before turn 6
    uitest::TestPicture drawn(960, 540), expected(960, 540), bare(960, 540);
    DrawExperienceRow(drawn.View(), 1, 0, &u, false);
    DrawExperienceRow(bare.View(), 1, 0, nullptr, false);
    DrawExperienceRow(expected.View(), 1, 0, nullptr, false);
    SurfaceView clip = expected.View();
    clip.y = top;
    clip.height = 58;
    DrawNumber(expected.View(), clip, 781, numberY, 700, 14, 2);
    // Right of the experience before the battle, the row holds only the sum.
    int differ = 0, written = 0;
    for (int y = top; y < top + 58; ++y)
        for (int x = 735; x < 800; ++x) {
            differ += drawn.At(x, y) != expected.At(x, y);
            written += expected.At(x, y) != bare.At(x, y);
        }
    EXPECT_GT(written, 0);
    EXPECT_EQ(differ, 0);
}

// From turn 6 the first experience panel of the game explains the battle statistics, once.
TEST_F(Result, TheStatisticsHintComesOncePerGameFromTurnSix) {
    constexpr uint32_t kStatsHintSeen = 0x40000000;
    const struct {
        const char* name;
        uint32_t turn, flags;
        bool shown;
    } kCases[] = {
        {"turn 5", 5, 0, false},
        {"turn 6, the first panel", 6, 0, true},
        {"turn 6, seen before", 6, kStatsHintSeen, false},
    };
    int unit = 0;
    for (const auto& c : kCases) {
        uitest::CheckModalContract(
            [&] {
                CChr* units[1] = {&gameState.chrTable[unit]};
                return ShowExperiencePanel(units, 1, nullptr);
            },
            {{c.name, camptest::EnterPulses(6, 10), 0,
              [&] {
                  const auto& s = uitest::Sounds();
                  EXPECT_EQ(std::count(s.begin(), s.end(), 25), c.shown ? 1 : 0) << "the hint's sound";
                  EXPECT_EQ((gameState.flags & kStatsHintSeen) != 0, c.shown || c.flags != 0);
              }}},
            [&] {
                SetUp();
                ASSERT_EQ(LoadResultPictures(), 0);
                unit = AddSoldier(0);
                gameState.chrTable[unit].battleExp = 500;
                gameState.turnNumber = c.turn;
                gameState.flags = c.flags;
            });
    }
}

TEST_F(Result, RatesOfNothingTriedAreZero) {
    EXPECT_EQ(RateInTenths(0, 0), 0);
    EXPECT_EQ(RateInTenths(5, 0), 0);
    EXPECT_EQ(RateInTenths(1, 3), 333);
    EXPECT_EQ(RateInTenths(4, 4), 1000);
    EXPECT_EQ(RateInTenths(9, 4), 1000); // a damaged counter cannot read above 100%
}

TEST_F(Result, ANewSkillCapNeverPassesTheSkillsMaximum) {
    EXPECT_EQ(NewSkillCap(0, false), 0);
    int checked = 0;
    for (int skill = 1; skill < kSkillCount; ++skill) {
        const int maximum = skillTable[skill].maxLevel;
        EXPECT_EQ(NewSkillCap(skill, true), maximum);
        for (int i = 0; i < 20; ++i) {
            const int cap = NewSkillCap(skill, false);
            EXPECT_LE(cap, maximum) << "skill " << skill;
            EXPECT_GE(cap, std::min(4, maximum)) << "skill " << skill;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // A skill whose maximum lies below the usual floor of 4 stops at its maximum.
    const uint8_t kept = skillTable[64].maxLevel;
    skillTable[64].maxLevel = 2;
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(NewSkillCap(64, false), 2);
    skillTable[64].maxLevel = kept;
}

TEST_F(Result, TheSameUnitAndSlotDrawTheSameSkill) {
    const int slot = AddSoldier(0, 1234);
    CChr& u = gameState.chrTable[slot];
    const CChr before = u;
    SeedRand(randState, 1);
    const int first = DrawNewSkill(u, 1);
    const uint8_t cap = u.skillCap[1];
    u = before;
    SeedRand(randState, 999); // whatever was drawn before does not matter
    EXPECT_EQ(DrawNewSkill(u, 1), first);
    EXPECT_EQ(u.skillCap[1], cap);
    EXPECT_EQ(u.skillId[1], first);
    EXPECT_EQ(u.skillLevel[1], 0);
    EXPECT_EQ(u.flags & kChrSlotWaiting, 0u);
}

TEST_F(Result, TheBestUnitNeedsAStatisticsSlot) {
    const int a = AddSoldier(0), b = AddSoldier(0), c = AddSoldier(1);
    gameState.chrTable[a].statsSlot = 0;
    gameState.chrTable[b].statsSlot = kNoStatsSlot; // would read slot 0's numbers
    gameState.chrTable[c].statsSlot = 3;
    gameState.damageStats[0].dealt = 500;
    gameState.damageStats[3].dealt = 400;
    EXPECT_EQ(FindBestUnit(), a);
    gameState.damageStats[3].dealt = 500; // a tie: more kills wins
    gameState.chrTable[c].kills = 2;
    EXPECT_EQ(FindBestUnit(), c);
    gameState.chrTable[a].kills = 2; // a full tie: the earlier unit stays
    EXPECT_EQ(FindBestUnit(), a);

    // Whatever lies where a slot past the table would be (here still inside the game state) is
    // never read as a unit's numbers.
    const size_t lastInState =
        (sizeof(GameState) - offsetof(GameState, damageStats)) / sizeof(DamageStats) - 1;
    for (size_t slot : {size_t(kDamageStatSlots), size_t(30), lastInState}) {
        SCOPED_TRACE(slot);
        ASSERT_LT(slot, size_t(kNoStatsSlot));
        const uint32_t most = 0xFFFFFFFFu;
        std::memcpy(reinterpret_cast<uint8_t*>(&gameState) + offsetof(GameState, damageStats) +
                        slot * sizeof(DamageStats) + offsetof(DamageStats, dealt),
                    &most, sizeof most);
        gameState.chrTable[b].statsSlot = uint8_t(slot);
        EXPECT_EQ(FindBestUnit(), a);
    }
}

// A squad here holds six, a panel five rows: a fought squad of six gets a second panel, whose one
// row is the sixth soldier's, and every soldier's battle experience is turned into levels.
TEST_F(Result, ASquadOfSixGetsASecondPanelForItsSixthSoldier) {
    std::vector<int> soldiers;
    std::vector<int> levels;
    auto setup = [&] {
        SetUp();
        std::memset(&versusState, 0, sizeof versusState);
        soldiers.clear();
        levels.clear();
        for (int i = 0; i < 6; ++i) {
            const int slot = AddSoldier(0);
            gameState.chrTable[slot].exp = 0;
            gameState.chrTable[slot].battleExp = 12000;
            soldiers.push_back(slot);
            levels.push_back(gameState.chrTable[slot].level);
        }
        gameState.plaNodeTable[Squad(0)].order |= kNodeOrderFought;
    };
    uitest::CheckModalContract(ShowBattleExperience,
                               {{"six soldiers", camptest::EnterPulses(40, 10), 0,
                                 [&] {
                                     ASSERT_EQ(soldiers.size(), 6u);
                                     for (size_t i = 0; i < soldiers.size(); ++i) {
                                         const CChr& u = gameState.chrTable[soldiers[i]];
                                         EXPECT_EQ(u.level, levels[i] + 1) << "soldier " << i;
                                         EXPECT_EQ(u.exp, 2000) << "soldier " << i;
                                         EXPECT_EQ(u.battleExp, 0) << "soldier " << i;
                                     }
                                     // The level-up sound once for each squad panel that levelled.
                                     const auto& s = uitest::Sounds();
                                     EXPECT_EQ(std::count(s.begin(), s.end(), 71), 2);
                                 }}},
                               setup);
}

TEST_F(Result, HalvingReachesEverySquadOfThePlatoon) {
    const int a = AddSoldier(0), b = AddSoldier(3);
    gameState.chrTable[a].battleExp = 301;
    gameState.chrTable[b].battleExp = 30000;
    gameState.chrTable[1].battleExp = 80; // a hero outside the squads keeps his
    HalveUnitFieldInSquad(GetPlayerSquadParent());
    EXPECT_EQ(gameState.chrTable[a].battleExp, 150);
    EXPECT_EQ(gameState.chrTable[b].battleExp, 15000);
    EXPECT_EQ(gameState.chrTable[1].battleExp, 80);
}

TEST_F(Result, FoundItemsComeTenToAPageFromTheFirst700Slots) {
    struct Case {
        int found;
        std::vector<int> pages;
    } cases[] = {{0, {0}}, {10, {10, 0}}, {11, {10, 1, 0}}};
    for (const Case& c : cases) {
        std::memset(gameState.itemTable, 0, sizeof gameState.itemTable);
        for (int i = 0; i < c.found; ++i)
            gameState.itemTable[5 + 3 * i].flags = kItemInUse | kItemNewThisStage;
        gameState.itemTable[701].flags = kItemInUse | kItemNewThisStage; // beyond the walk
        gameState.itemTable[4].flags = kItemNewThisStage;                // not in use
        ResetFoundItemWalk();
        int from = 1;
        std::vector<int> pages;
        for (int guard = 0; guard < 5; ++guard) {
            int slots[10];
            int next = 0;
            const int n = TakeFoundItems(from, slots, 10, &next);
            pages.push_back(n);
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(gameState.itemTable[slots[i]].flags & kItemNewThisStage, 0);
                EXPECT_NE(gameState.itemTable[slots[i]].flags & kItemFoundQuietly, 0);
            }
            from = next;
            if (n == 0) break;
        }
        EXPECT_EQ(pages, c.pages) << c.found << " found";
        EXPECT_NE(gameState.itemTable[701].flags & kItemNewThisStage, 0);
        EXPECT_EQ(gameState.itemTable[4].flags, kItemNewThisStage);
    }
}

TEST_F(Result, TheRankingReplyIsBoundedAndNeedsItsMark) {
    RankingEntry entries[10];
    int own = -1;
    const std::string reply = "OK$12$Alice,900,Bob,800,Carol,0,Dave,700,";
    EXPECT_EQ(ParseRankingReply(reply.c_str(), reply.size(), &own, entries, 10), 2);
    EXPECT_EQ(own, 12);
    EXPECT_STREQ(entries[0].name, "Alice");
    EXPECT_EQ(entries[1].force, 800);
    // A name's mark-up from the server is shown as plain text.
    const std::string markup = "$3$$1Mal$-lory,500,";
    ASSERT_EQ(ParseRankingReply(markup.c_str(), markup.size(), &own, entries, 10), 1);
    EXPECT_EQ(std::strchr(entries[0].name, '$'), nullptr) << entries[0].name;
    EXPECT_EQ(ParseRankingReply("no mark here", 12, &own, entries, 10), -1);
    EXPECT_EQ(ParseRankingReply("$norank", 7, &own, entries, 10), -1);
    // A name longer than the entry is cut, and the formatted list stays in its buffer.
    std::string longReply = "$3$" + std::string(500, 'x') + ",100,";
    for (int i = 0; i < 12; ++i)
        longReply += std::string(300, 'y') + ",50,";
    const int n = ParseRankingReply(longReply.c_str(), longReply.size(), &own, entries, 10);
    ASSERT_GE(n, 1);
    EXPECT_LE(n, 10);
    EXPECT_EQ(std::strlen(entries[0].name), sizeof entries[0].name - 1);
    char text[256];
    FormatRankingList(text, sizeof text, own, entries, n);
    EXPECT_LT(std::strlen(text), sizeof text);
    EXPECT_NE(std::string(text).find("$03rd$-"), std::string::npos);
}

TEST_F(Result, FoundItemPagesShowEveryPlateOnce) {
    // The right button pressed while the plates fly in (pumps 9 to 23) does not cut them short.
    const std::string rightHeld = "@12 button right down\n@18 button right up\n";
    struct Row {
        const char* name;
        int found;
        int arrivals; // sound 12: a plate reached its place
        int none;     // sound 1: nothing was found
        std::string before;
    } rows[] = {{"none", 0, 0, 1, ""},
                {"ten", 10, 10, 0, ""},
                {"eleven", 11, 11, 0, ""},
                {"ten, the right button held", 10, 10, 0, rightHeld}};
    for (const Row& r : rows) {
        const std::string script = r.before + camptest::EnterPulses(10, r.before.empty() ? 60 : 400);
        uitest::CheckModalContract(ShowFoundItems,
                                   {{r.name, script, 0,
                                     [&] {
                                         const auto& s = uitest::Sounds();
                                         EXPECT_EQ(std::count(s.begin(), s.end(), 12), r.arrivals);
                                         EXPECT_EQ(std::count(s.begin(), s.end(), 1), r.none);
                                         for (int i = 0; i < r.found; ++i)
                                             EXPECT_EQ(gameState.itemTable[20 + i].flags,
                                                       kItemInUse | kItemFoundQuietly);
                                     }}},
                                   [&] {
                                       SetUp();
                                       ASSERT_EQ(LoadResultPictures(), 0);
                                       ResetFoundItemWalk();
                                       for (int i = 0; i < r.found; ++i) {
                                           gameState.itemTable[20 + i].kind = 1;
                                           gameState.itemTable[20 + i].flags = kItemInUse | kItemNewThisStage;
                                       }
                                   });
    }
}

TEST_F(Result, NothingFoundIsSaidOverTheFoundItemsPage) {
    // The screen still shows the page before (a flat colour here); the message comes over the
    // found-items page brought in first.
    constexpr uint16_t kBefore = 0x7C00;
    constexpr int kCorner = (kScreenHeight - 1) * kScreenWidth;
    uitest::CheckModalContract(ShowFoundItems,
                               {{"none", camptest::EnterPulses(10, 60), 0,
                                 [&] {
                                     const auto& s = uitest::Sounds();
                                     const auto dissolve = std::find(s.begin(), s.end(), 9);
                                     const auto none = std::find(s.begin(), s.end(), 1);
                                     ASSERT_NE(none, s.end());
                                     EXPECT_LT(dissolve, none) << "the page comes in before the message";
                                     ASSERT_NE(workSurface.pixels[kCorner], kBefore);
                                     EXPECT_EQ(screenView.pixels[kCorner], workSurface.pixels[kCorner]);
                                 }}},
                               [&] {
                                   SetUp();
                                   ASSERT_EQ(LoadResultPictures(), 0);
                                   ResetFoundItemWalk();
                                   std::fill(screenView.pixels,
                                             screenView.pixels + kScreenWidth * kScreenHeight, kBefore);
                               });
}

TEST_F(Result, ALadderWinTakesTheRowAndItsReward) {
    struct Row {
        const char* name;
        int place, opponentRow;
        bool taken;
    } rows[] = {{"a better row", 5, 2, true}, {"not better", 2, 4, false}};
    for (const Row& r : rows) {
        uitest::CheckModalContract(RunBattleResult,
                                   {{r.name, camptest::EnterPulses(20, 10), 0,
                                     [&] {
                                         EXPECT_EQ(gameState.arenaPlace[0],
                                                   r.taken ? r.opponentRow : r.place);
                                         const int kind = arenaLadderRewards[0][r.opponentRow];
                                         int rewards = 0;
                                         for (int slot = 1; slot <= kLastItemSlot; ++slot)
                                             rewards += ItemInUse(slot) && ItemAt(slot).kind == kind;
                                         EXPECT_EQ(rewards, r.taken ? 1 : 0);
                                         EXPECT_EQ(versusState.flags & 0x4u, 0u);
                                     }}},
                                   [&] {
                                       SetUp();
                                       std::memset(gameState.itemTable, 0, sizeof gameState.itemTable);
                                       std::memset(&versusState, 0, sizeof versusState);
                                       versusState.flags = 1; // a versus battle won by side 0
                                       versusState.kind = 1;
                                       versusState.platoonsPerSide = 1;
                                       versusState.selection[6] = r.opponentRow;
                                       gameState.arenaPlace[0] = static_cast<uint8_t>(r.place);
                                   });
    }
}

TEST_F(Result, TheSequenceRunsAndTheWindowCanClose) {
    auto setup = [this] {
        SetUp();
        const int a = AddSoldier(0);
        gameState.chrTable[1].hp = 10;
        gameState.chrTable[a].battleExp = 12000;
        Platoon(); // the squads exist
        gameState.plaNodeTable[Squad(0)].order |= kNodeOrderFought;
        std::memset(&versusState, 0, sizeof versusState);
    };
    uitest::CheckModalContract(RunBattleResult,
                               {{"no items", camptest::EnterPulses(40, 10), 0,
                                 [] {
                                     EXPECT_EQ(gameState.sceneMode, 5);
                                     // The fought squad's flag was consumed with its panel.
                                     const CPlaNode& p = gameState.plaNodeTable[GetPlayerSquadParent()];
                                     EXPECT_EQ(gameState.plaNodeTable[p.children[0]].order & kNodeOrderFought,
                                               0u);
                                 }},
                                {"window closes", "@30 close\n", -1}},
                               setup);
}

} // namespace

namespace {

// ---- the end of an online match and of a battle both heroes lost ----

// A picture as a plain copy of a view's pixels, row by row.
std::vector<uint16_t> ResultPixelsOf(const SurfaceView& view) {
    std::vector<uint16_t> out;
    if (!view.pixels) return out;
    const int rowPixels = view.pitch / 2;
    for (int y = 0; y < view.height; ++y)
        out.insert(out.end(), view.pixels + size_t(y) * rowPixels,
                   view.pixels + size_t(y) * rowPixels + view.width);
    return out;
}

// The result picture as the pages start from it: optionally blurred and darkened, with a
// caption band of `text` `height` pixels high.
std::vector<uint16_t> ResultPageWithCaption(int height, const char* text, bool dimmed) {
    CSurface page;
    EXPECT_EQ(page.Alloc(workSurface.width, workSurface.height), 0);
    const SurfaceView view = page.GetView();
    sceneSurfaces[1].CopyToView(view);
    if (dimmed) {
        BlurRect(view, 2, 0, 0, view.width, view.height);
        ApplyShadeTable(view, 3);
    }
    DrawCaptionBand(view, 0, height, text, CurrentLanguageFont());
    return ResultPixelsOf(view);
}

// What the sequence played, and the pictures it showed at chosen sounds: the result page when
// the rank page has ended (sound 17), and for a message after sound 18 or 109 the screen under it
// and the box as shown.
struct ResultShowTrace {
    std::vector<int> sounds;
    std::vector<uint16_t> rankPage;
    std::vector<uint16_t> underBox;
    std::vector<uint16_t> box;
    bool boxAwaited = false;
};
ResultShowTrace resultShow;

void TraceResultSound(int slot) {
    resultShow.sounds.push_back(slot);
    if (slot == 17 && resultShow.rankPage.empty())
        resultShow.rankPage = ResultPixelsOf(workSurface.GetView());
    if (slot == 18 || slot == 109) {
        resultShow.underBox = ResultPixelsOf(screenView);
        resultShow.boxAwaited = true;
    }
    if (slot == 19 && resultShow.boxAwaited) {
        resultShow.box = ResultPixelsOf(savedScreen.GetView());
        resultShow.boxAwaited = false;
    }
}

// The box a message of `text` shows over the picture `under`, as the message box draws it (the
// sequence's own trace is left as it was).
std::vector<uint16_t> ResultMessageBox(const std::vector<uint16_t>& under, const char* text, int dy) {
    EXPECT_EQ(under.size(), size_t(kScreenWidth) * kScreenHeight);
    if (under.size() != size_t(kScreenWidth) * kScreenHeight) return {};
    const ResultShowTrace kept = resultShow;
    std::copy(under.begin(), under.end(), screenView.pixels);
    std::string error;
    EXPECT_EQ(HeadlessLoadScript(camptest::EnterPulses(4), &error), 0) << error;
    resultShow.boxAwaited = true;
    resultShow.box.clear();
    frameHooks.playSystemSound = TraceResultSound;
    EXPECT_EQ(ShowMessageBox(screenView, text, 0, dy, CurrentLanguageFont(), 0), 0);
    std::vector<uint16_t> box = std::move(resultShow.box);
    resultShow = kept;
    return box;
}

bool ResultPlayed(int slot) {
    return std::find(resultShow.sounds.begin(), resultShow.sounds.end(), slot) != resultShow.sounds.end();
}

// The online report as the battle result finds it: a worker that ends only once the result has
// begun to wait for it (the wait asks it to finish), leaving its status, the new rank and the
// ranking list's reply.
struct ResultReportPlan {
    int status = 1;
    int newRank = 0;
    std::string reply;
};
ResultReportPlan resultReportPlan;
std::atomic<bool> resultReportGate{false};
bool resultReportAwaited = false;

void ResultReportWorker(CThreadSlot* slot) {
    while (!resultReportGate.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (resultReportPlan.newRank) versusState.selection[8] = resultReportPlan.newRank;
    std::memcpy(battleObject.onlineReply.data, resultReportPlan.reply.data(),
                std::min<size_t>(resultReportPlan.reply.size(), battleObject.onlineReply.size - 1));
    slot->SetStatus(resultReportPlan.status);
    slot->Finish();
}

void OpenResultReportGate() {
    CThreadSlot& worker = battleObject.onlineWorker;
    if (worker.Running() && worker.StopRequested()) {
        resultReportAwaited = true;
        resultReportGate.store(true, std::memory_order_release);
    }
}

TEST_F(Result, AnOnlineMatchShowsTheNewRankAndTheServersListOnceItsReportHasEnded) {
    struct Row {
        const char* name;
        bool won;
        int platoons;
        int rankBefore;
        ResultReportPlan report;
        int rankPageSound; // 71, 111 for a first place, 0: no rank page
        std::string list;  // the ranking list's lines after its heading, empty: no list
        int bestRank;      // onlineBestRank of the platoon size afterwards
        bool failure;      // text 750 shown
    };
    const std::string hero = "Hero";
    const Row rows[] = {
        {"won, up to second",
         true,
         1,
         5,
         {1, 2, "OK$2$Alice,900,Hero,800,Carol,700,"},
         71,
         "$01st$- [ Alice ] Force 900\n$02nd$- [ $0Hero$- ] Force 800\n$03rd$- [ Carol ] Force 700\n",
         2,
         false},
        {"won with two platoons, up to first",
         true,
         2,
         3,
         {1, 1, "$1$Hero,990,"},
         111,
         "$01st$- [ $0Hero$- ] Force 990\n",
         1,
         false},
        {"won, no better",
         true,
         1,
         2,
         {1, 4, "$4$A,9,B,8,C,7,Hero,6,"},
         0,
         "$01st$- [ A ] Force 9\n$02nd$- [ B ] Force 8\n$03rd$- [ C ] Force 7\n4th [ $0Hero$- ] Force 6\n",
         4,
         false},
        {"won, the report failed", true, 1, 5, {-1, 0, ""}, 0, "", 77, true},
        // After a loss no rank page (a rank left from before does not count) and no failure
        // message; the list is shown once its worker has ended.
        {"lost, ranked below the list",
         false,
         1,
         5,
         {1, 0, "$12$A,9,B,0,"},
         0,
         "$01st$- [ A ] Force 9\n:\n12th [ $0Hero$- ]",
         12,
         false},
        {"lost, no list", false, 1, 5, {-1, 0, ""}, 0, "", 77, false},
    };
    for (const Row& r : rows) {
        uitest::CheckModalContract(
            RunBattleResult,
            {{r.name, camptest::EnterPulses(30, 10), 0,
              [&] {
                  resultReportGate.store(true, std::memory_order_release);
                  battleObject.onlineWorker.Stop();
                  EXPECT_TRUE(resultReportAwaited) << "the report was waited for";
                  // The rank page: its caption the rank change text.
                  EXPECT_EQ(ResultPlayed(71), r.rankPageSound == 71);
                  EXPECT_EQ(ResultPlayed(111), r.rankPageSound == 111);
                  if (r.rankPageSound) {
                      char text[512];
                      FormatText(text, langText.Get(34), {r.platoons, r.rankBefore, r.report.newRank});
                      EXPECT_TRUE(resultShow.rankPage == ResultPageWithCaption(100, text, false))
                          << "the rank change over the result picture";
                  }
                  // The ranking list: the last page, with the server's list under its heading.
                  EXPECT_EQ(ResultPlayed(20), !r.list.empty());
                  if (!r.list.empty()) {
                      char heading[256];
                      FormatText(heading, langText.Get(35), {r.platoons});
                      const std::string text = heading + r.list;
                      EXPECT_TRUE(ResultPixelsOf(workSurface.GetView()) ==
                                  ResultPageWithCaption(340, text.c_str(), true))
                          << "the list over the result picture, blurred and darkened";
                  }
                  const int index = r.platoons == 2 ? 1 : 0;
                  EXPECT_EQ(gameState.onlineBestRank[index], r.bestRank);
                  EXPECT_EQ(gameState.onlineBestRank[1 - index], 77);
                  // A failed report: message 750 and nothing after it.
                  EXPECT_EQ(ResultPlayed(18), r.failure);
                  if (r.failure) {
                      EXPECT_EQ(resultShow.sounds.back(), 3) << "nothing after the message";
                      const std::vector<uint16_t> expected =
                          ResultMessageBox(resultShow.underBox, langText.Get(750), 0);
                      EXPECT_TRUE(resultShow.box == expected) << "the box of text 750";
                  }
                  battleObject.onlineReply.Release();
              }}},
            [&] {
                // A worker left by a row cut short ends before its buffers are touched.
                resultReportGate.store(true, std::memory_order_release);
                battleObject.onlineWorker.Stop();
                SetUp();
                std::memset(&versusState, 0, sizeof versusState);
                versusState.flags = kVersusBattle | (r.won ? 0u : uint32_t(kVersusSide1Won));
                versusState.kind = 3; // an online match
                versusState.platoonsPerSide = uint8_t(r.platoons);
                versusState.selection[7] = r.rankBefore;
                // After a loss no new rank is reported: one left from before must not count.
                versusState.selection[8] = r.won ? 0 : 2;
                std::memcpy(gameState.chrTable[1].name, hero.c_str(), hero.size() + 1);
                gameState.onlineBestRank[0] = gameState.onlineBestRank[1] = 77;
                battleObject.onlineReply.Release();
                ASSERT_EQ(battleObject.onlineReply.Reserve(2048, true), 0);
                resultShow = ResultShowTrace{};
                frameHooks.playSystemSound = TraceResultSound;
                frameHooks.runSteamCallbacks = OpenResultReportGate;
                resultReportPlan = r.report;
                resultReportGate.store(false, std::memory_order_release);
                resultReportAwaited = false;
                ASSERT_EQ(battleObject.onlineWorker.Start(ResultReportWorker), 0);
            });
    }
    // A row cut short before its checks leaves no worker waiting.
    resultReportGate.store(true, std::memory_order_release);
    battleObject.onlineWorker.Stop();
}

// When both heroes fell, the screen turns red, every platoon member's battle experience is
// halved before the panels show it, and message 31 says so.
TEST_F(Result, BothHeroesDownHalvesTheExperienceBeforeThePanelsAfterTheRedNotice) {
    struct Row {
        const char* name;
        int heroHp[2];
        bool notice;
        int levels; // the soldier's levels from 20000 battle experience
    };
    const Row rows[] = {
        {"both heroes down", {0, 0}, true, 1},
        {"the second hero standing", {0, 5}, false, 2},
    };
    constexpr uint16_t kFieldColour = 0x2D6B;
    for (const Row& r : rows) {
        int soldier = 0, level = 0;
        uitest::CheckModalContract(
            RunBattleResult,
            {{r.name, camptest::EnterPulses(40, 10), 0,
              [&] {
                  EXPECT_EQ(gameState.chrTable[soldier].level, level + r.levels);
                  EXPECT_EQ(gameState.chrTable[soldier].exp, 0);
                  EXPECT_EQ(ResultPlayed(109), r.notice);
                  EXPECT_EQ(ResultPlayed(110), !r.notice);
                  if (!r.notice) return;
                  // The notice comes first: before the first page of the result is brought in.
                  const auto& s = resultShow.sounds;
                  const auto notice = std::find(s.begin(), s.end(), 109);
                  EXPECT_EQ(std::find(s.begin(), notice, 9), notice);
                  EXPECT_TRUE(std::find(notice, s.end(), 3) < std::find(notice, s.end(), 9))
                      << "the notice is answered before the panels";
                  // Under it the field, blended halfway toward red.
                  uitest::TestPicture red(kScreenWidth, kScreenHeight, kFieldColour);
                  BlendRect(red.View(), 0, 0, kScreenWidth, kScreenHeight, 232, 8, 24, 0.5f);
                  EXPECT_TRUE(resultShow.underBox == red.pixels) << "the red field";
                  const std::vector<uint16_t> expected = ResultMessageBox(red.pixels, langText.Get(31), -20);
                  EXPECT_TRUE(resultShow.box == expected) << "the box of text 31";
              }}},
            [&] {
                SetUp();
                std::memset(&versusState, 0, sizeof versusState);
                gameState.chrTable[1].hp = int16_t(r.heroHp[0]);
                gameState.chrTable[2].hp = int16_t(r.heroHp[1]);
                soldier = AddSoldier(1);
                level = gameState.chrTable[soldier].level;
                gameState.chrTable[soldier].exp = 0;
                gameState.chrTable[soldier].battleExp = 20000;
                gameState.plaNodeTable[Squad(1)].order |= kNodeOrderFought;
                std::fill(screenView.pixels, screenView.pixels + kScreenWidth * kScreenHeight, kFieldColour);
                resultShow = ResultShowTrace{};
                frameHooks.playSystemSound = TraceResultSound;
            });
    }
}

} // namespace
