// The random player: the real program, under the sanitizers of the checked build, played by
// seeded random input from a first start and from saves made here. A run fails when the program
// dies by a signal, reports a sanitizer error, exits with an error status, or freezes. A failed
// run is kept (its script, the save it started from and its standard error) so that it replays
// as a script.
//
// MG_RANDOM_PLAYER_SEEDS plays other seeds ("7", "1,5,9", "100-119") in place of the fixed ones;
// MG_RANDOM_PLAYER_SECONDS goes on with fresh seeds for that many seconds a start;
// MG_RANDOM_PLAYER_OUT names the folder that keeps failed runs (by default random_player/ in the
// build folder); MG_RANDOM_PLAYER_KEEP_ALL keeps every run there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "army/army_totals.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/stage_grid.h"
#include "engine/app/game_loop.h"
#include "engine/platform/headless.h"
#include "engine/platform/script.h"
#include "fixture_save.h"
#include "game_run.h"
#include "game_script.h"
#include "random_player.h"

namespace {

namespace fs = std::filesystem;
using namespace randomplayer;

// How long each run's random part lasts, in pumps. The scenes run about a frame a pump; the
// area set-up behind a battle takes about a thousand pumps.
constexpr uint32_t kRandomPumps = 9000;
// Where the random part starts after the first start's fixed input (the window question,
// language, settings, prologue and title page).
constexpr uint32_t kAfterFirstStart = 300;

// A start of the random player: the save it begins from (none: the first start itself) and
// whether the first start's fixed input comes first.
struct Start {
    const char* name;
    std::function<void()> adjust; // the campaign of the save; null: no save
    bool throughTheTitle;         // the first start's fixed input, then the random part
};

// The campaign moved past its first stage to `turn`: stage 1 cleared, stage 2 open, the first
// squads formed with soldiers.
void LaterTurn(uint32_t turn) {
    gamerun::AtTheBaseOnTurnThree();
    gameState.turnNumber = turn;
    gameState.stageProgress[1].flags = kStageOpen | kStageRevealed | kStageCleared;
    gameState.stageProgress[2].flags = kStageOpen | kStageRevealed;
    gamerun::FillEmptySquads(2, [](int n) { return 3 + n; });
    RecountArmy();
}

// A stage 2 battle under way in its first area.
void InStageTwo(int32_t scene) {
    LaterTurn(4);
    gameState.currentStage = 2;
    gameState.areaNumber = 1;
    gameState.sceneMode = static_cast<uint8_t>(scene);
}

const Start kStarts[] = {
    {"first_start", nullptr, false},
    {"new_game", nullptr, true},
    {"base_phase",
     [] {
         LaterTurn(4);
         gameState.sceneMode = static_cast<uint8_t>(kSceneBasePhase);
     },
     true},
    {"area_map_turn_4",
     [] {
         LaterTurn(4);
         gameState.sceneMode = static_cast<uint8_t>(kSceneAreaMap);
     },
     true},
    {"area_map_turn_7_no_squad",
     [] {
         LaterTurn(7);
         // Every soldier to the reserve: no squad holds a member.
         const CPlaNode& platoon = gameState.plaNodeTable[GetPlayerSquadParent()];
         for (int i = 0; i < kNodeMaxChildren; ++i)
             if (platoon.children[i]) DetachAllUnits(platoon.children[i]);
         RecountArmy();
         gameState.sceneMode = static_cast<uint8_t>(kSceneAreaMap);
     },
     true},
    {"hub", [] { InStageTwo(kSceneHub); }, true},
    {"battle_field", [] { InStageTwo(kSceneField); }, true},
};

// The seeds CI plays from every start.
const std::vector<uint64_t> kFixedSeeds = {1, 2, 3};

const Start& StartNamed(const char* name) {
    for (const Start& s : kStarts)
        if (std::strcmp(s.name, name) == 0) return s;
    ADD_FAILURE() << "no start " << name;
    return kStarts[0];
}

void WriteFileText(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string OutputFolder() {
    const char* out = std::getenv("MG_RANDOM_PLAYER_OUT");
    return out && *out ? out : MG_BINARY_DIR "/random_player";
}

// The script lines around the pump a failed run reached.
std::string LinesNear(const std::string& script, uint32_t pump) {
    std::istringstream in(script);
    std::string line, out;
    while (std::getline(in, line)) {
        const uint32_t at = uint32_t(std::strtoul(line.c_str() + 1, nullptr, 10));
        if (at + 60 >= pump && at <= pump + 5) out += "    " + line + "\n";
    }
    return out;
}

// Plays one seed from one start. The save is made by the game's own code in this process.
void PlayOne(const Start& start, uint64_t seed) {
    gamerun::RunFolder folder;
    std::string save;
    if (start.adjust) {
        // The new game draws from a generator seeded by the clock: the headless one, at 0, makes
        // the same save each time, so a seed replays its run.
        HeadlessReset();
        ASSERT_TRUE(gamerun::SaveCampaignFixture(folder.path(), start.adjust));
        save = gamerun::ReadFileText(folder.path() + "/save_mg3_1.dat");
        ASSERT_FALSE(save.empty());
    }
    const uint32_t from = start.throughTheTitle ? kAfterFirstStart : 1;
    const std::string script =
        (start.throughTheTitle ? std::string(gamerun::kFirstStart) : std::string()) +
        RandomEvents(seed, from, from + kRandomPumps);
    const std::string scriptPath = folder.path() + "/script.txt";
    WriteFileText(scriptPath, script);

    const WatchResult r = RunWatched({folder.Exe()}, {"MG3_SCRIPT=" + scriptPath}, {"MG3_SERVER", "MG3_DUMP_DIR"},
                                     folder.path() + "/progress", WatchLimits{});
    const std::string why = Verdict(r);
    std::printf("random player: %s, seed %llu: %u pumps in %.1f s (longest CPU between pumps %.2f s)%s%s\n",
                start.name, static_cast<unsigned long long>(seed), r.pumps, r.seconds, r.longestStall,
                why.empty() ? "" : ": ", why.c_str());
    const char* keepAll = std::getenv("MG_RANDOM_PLAYER_KEEP_ALL");
    if (why.empty() && !(keepAll && *keepAll)) return;

    // Kept for a replay: the script, the save it started from and what the program wrote.
    const fs::path kept = fs::path(OutputFolder()) / (std::string(start.name) + "_seed" + std::to_string(seed));
    std::error_code ec;
    fs::remove_all(kept, ec);
    fs::create_directories(kept, ec);
    WriteFileText((kept / "script.txt").string(), script);
    if (!save.empty()) WriteFileText((kept / "save_mg3_1.dat").string(), save);
    WriteFileText((kept / "stderr.txt").string(), r.err);
    if (why.empty()) return;
    std::string tail = r.err.size() > 4000 ? r.err.substr(r.err.size() - 4000) : r.err;
    ADD_FAILURE() << "the random player from " << start.name << " with seed " << seed << " failed: " << why
                  << "\nits script near there:\n"
                  << LinesNear(script, r.pumps) << "kept in " << kept.string()
                  << " (replay: copy the game and its dt/ folder there and run MG3_SCRIPT=script.txt "
                     "./morvelgrisk3)\nend of its standard error:\n"
                  << tail;
}

// The fixed seeds of a start, then MG_RANDOM_PLAYER_SECONDS of fresh ones when that is set.
void Play(const char* startName, const std::vector<uint64_t>& fixed) {
    const Start& start = StartNamed(startName);
    std::vector<uint64_t> seeds;
    std::string error;
    ASSERT_TRUE(SeedsToPlay(fixed, &seeds, &error)) << error;
    for (uint64_t seed : seeds) {
        SCOPED_TRACE(seed);
        PlayOne(start, seed);
    }
    const char* seconds = std::getenv("MG_RANDOM_PLAYER_SECONDS");
    if (!seconds || !*seconds) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(seconds));
    std::random_device device;
    while (std::chrono::steady_clock::now() < until) {
        const uint64_t seed = (uint64_t(device()) << 32 | device()) >> 1;
        SCOPED_TRACE(seed);
        PlayOne(start, seed);
    }
}

TEST(RandomPlayer, FromAFirstStart) {
    Play("first_start", kFixedSeeds);
}

TEST(RandomPlayer, FromANewGame) {
    Play("new_game", kFixedSeeds);
}

TEST(RandomPlayer, FromTheBasePhase) {
    Play("base_phase", kFixedSeeds);
}

TEST(RandomPlayer, FromTheAreaMapOnTurnFour) {
    Play("area_map_turn_4", kFixedSeeds);
}

TEST(RandomPlayer, FromTheAreaMapOnTurnSevenWithNoSquadFormed) {
    Play("area_map_turn_7_no_squad", kFixedSeeds);
}

TEST(RandomPlayer, FromTheHub) {
    Play("hub", kFixedSeeds);
}

TEST(RandomPlayer, FromTheBattleField) {
    Play("battle_field", kFixedSeeds);
}

// Every script the player writes parses, a seed gives the same script each time, and over a few
// seeds every kind of event comes up.
TEST(RandomPlayerScript, EverySeedGivesOneParsableScriptUsingEveryEvent) {
    std::string seen;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        const std::string script = RandomEvents(seed, 1, 3000);
        EXPECT_EQ(script, RandomEvents(seed, 1, 3000));
        EXPECT_NE(script, RandomEvents(seed + 1, 1, 3000));
        std::vector<ScriptEvent> events;
        std::string error;
        ASSERT_TRUE(ParseScript(script, &events, &error)) << "seed " << seed << ": " << error;
        ASSERT_FALSE(events.empty());
        EXPECT_GE(events.front().pump, 1u);
        seen += script;
    }
    for (const char* verb : {" key ", " mouse ", " button left ", " button right ", " wheel ", " text ", " compose ",
                             " pad ", " hat ", " stick ", " touch ", " focus lost", " answer "})
        EXPECT_NE(seen.find(verb), std::string::npos) << verb;
}

// MG_RANDOM_PLAYER_SEEDS names seeds and ranges; anything else is refused rather than played as
// no seed at all.
TEST(RandomPlayerScript, TheSeedListReadsSeedsAndRangesAndRefusesTheRest) {
    const struct {
        const char* list; // nullptr: unset
        bool ok;
        std::vector<uint64_t> seeds;
    } kCases[] = {
        {nullptr, true, {1, 2}},  {"", true, {1, 2}},          {"7", true, {7}},
        {"1,5,9", true, {1, 5, 9}}, {"100-102", true, {100, 101, 102}}, {"3,8-9", true, {3, 8, 9}},
        {"5-", false, {}},        {"119-100", false, {}},      {"-5", false, {}},
        {"x", false, {}},         {"1,,2", false, {}},         {"1 2", false, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.list ? c.list : "(unset)");
        if (c.list)
            ::setenv("MG_RANDOM_PLAYER_SEEDS", c.list, 1);
        else
            ::unsetenv("MG_RANDOM_PLAYER_SEEDS");
        std::vector<uint64_t> seeds;
        std::string error;
        EXPECT_EQ(SeedsToPlay({1, 2}, &seeds, &error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(seeds, c.seeds);
        }
        EXPECT_EQ(error.empty(), c.ok);
    }
    ::unsetenv("MG_RANDOM_PLAYER_SEEDS");
}

// The watcher reads the pump count the headless program reports, calls a process that burns CPU
// without a new pump frozen and one that only waits hung once it has waited too long, lets a slow
// one that uses no CPU finish, and reports a run that could not start.
TEST(RandomPlayerWatch, TellsAFreezeFromASlowRunAndReadsThePumps) {
    {
        gamerun::RunFolder folder;
        const std::string scriptPath = folder.path() + "/script.txt";
        WriteFileText(scriptPath, "@0 answer no\n@150 close\n");
        const WatchResult r = RunWatched({folder.Exe()}, {"MG3_SCRIPT=" + scriptPath}, {"MG3_SERVER"},
                                         folder.path() + "/progress", WatchLimits{});
        EXPECT_EQ(Verdict(r), "") << r.err;
        EXPECT_EQ(r.pumps, 150u);
    }
    gamerun::RunFolder folder;
    const std::string progress = folder.path() + "/progress";
    // Each case is ended by one rule only; the others' limits lie far beyond it.
    const struct {
        const char* name;
        std::vector<std::string> argv;
        double stallCpu, stallWall;
        WatchResult::End end;
    } kCases[] = {
        {"spins", {"/bin/sh", "-c", "while :; do :; done"}, 1, 600, WatchResult::End::Froze},
        {"waits too long", {"/bin/sh", "-c", "sleep 600"}, 600, 2, WatchResult::End::Hung},
        {"slow, idle", {"/bin/sh", "-c", "sleep 2"}, 1, 600, WatchResult::End::Exited},
        {"dies", {"/bin/sh", "-c", "kill -SEGV $$"}, 600, 600, WatchResult::End::Signalled},
        {"cannot start", {folder.path() + "/no such program"}, 600, 600, WatchResult::End::Exited},
        {"no progress file", {"/bin/true"}, 600, 600, WatchResult::End::NotStarted},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WatchLimits limits;
        limits.stallCpuSeconds = c.stallCpu;
        limits.stallWallSeconds = c.stallWall;
        const std::string where = c.end == WatchResult::End::NotStarted ? folder.path() + "/none/progress" : progress;
        const WatchResult r = RunWatched(c.argv, {}, {}, where, limits);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(Verdict(r).empty(), c.end == WatchResult::End::Exited && r.status == 0) << Verdict(r);
    }
}

} // namespace
