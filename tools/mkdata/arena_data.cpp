/*
 * Builds the built-in arena platoon files by running the game's own formation, unit and
 * platoon-file code against the global game state, and supplies the arena screens' language texts.
 * BuildArenaPlatoon clears the global state and seeds the generator from the entry. It then fills
 * one or two squads under the player's squad parent and packs them with the headless clock pinned,
 * so the bytes repeat from build to build. KeepGameState wraps that work, so the globals and both
 * generators are put back on every return path, including the early failures. ArenaPlatoonLevel
 * gives each entry's soldier level.
 */
#include "tools/mkdata/arena_data.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/platoon_file.h"
#include "army/unit_rules.h"
#include "engine/app/random.h"
#include "engine/data/buffer.h"
#include "engine/platform/headless.h"
#include "engine/platform/platform.h"
#include "tools/mkdata/dataset_manifest.h"

namespace {

// Saves the game state and both generators and puts them back when it goes.
class KeepGameState {
  public:
    // The whole game state is copy-constructed onto the heap, and the two generator states are
    // held by value.
    KeepGameState() : saved_(std::make_unique<GameState>(gameState)), rand_(randState), rand2_(randState2) {}
    // Runs on every exit from the scope that owns it, so a failed build leaves the globals just as
    // a successful one does.
    ~KeepGameState() {
        gameState = *saved_;
        randState = rand_;
        randState2 = rand2_;
    }
    // Not copyable, so exactly one object puts the saved state back.
    KeepGameState(const KeepGameState&) = delete;
    KeepGameState& operator=(const KeepGameState&) = delete;

  private:
    std::unique_ptr<GameState> saved_;
    RandState rand_, rand2_;
};

} // namespace

// The level falls by 2 for each place down the table: n = 19 gives 4, and n = 1 gives 4 + 2 * 18 =
// 40. BuildArenaPlatoon checks n before calling this.
int ArenaPlatoonLevel(int n) {
    return 4 + 2 * (kArenaPlatoonEntries - n);
}

bool BuildArenaPlatoon(int n, int ladder, std::vector<uint8_t>& out, std::string& error) {
    // Only n from 1 to 19 is accepted. Ladder 0 builds one platoon and ladder 1 builds two.
    if (n < 1 || n > kArenaPlatoonEntries || ladder < 0 || ladder > 1) {
        error = "no such arena platoon";
        return false;
    }
    // Declared before the state is wiped, so every return below, success or failure, restores the
    // caller's game state and both generators.
    KeepGameState keep;
    // Zeroes the whole game state, so nothing from the caller's game reaches the packed file.
    std::memset(&gameState, 0, sizeof gameState);
    // The seed depends only on n and ladder, so every build of one entry starts from the same
    // generator state. For example, n = 3 and ladder = 1 give 7919 * 3 + 104729 = 128486.
    SeedRand(randState, static_cast<uint32_t>(7919 * n + 104729 * ladder));
    // A result of 0 means the tree could not be reset.
    if (ResetFormation() == 0) {
        error = "the formation tree could not be made";
        return false;
    }
    // Both side roots are fixed at nodes 1 and 2 before the squad parent is looked up.
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    const CPlaNode* parent = LiveNodeAt(GetPlayerSquadParent());
    if (!parent) {
        error = "no squad parent";
        return false;
    }
    // Jobs 3-5 take turns, each with a volunteer's weapon; the level makes the ladder.
    const int platoons = ladder + 1;
    // For ladder 0 the second entry stays 0, and that 0 is what BuildPlatoonFile receives as its
    // second squad.
    int squads[2] = {0, 0};
    for (int p = 0; p < platoons; ++p) {
        // Platoon p fills the parent's p-th child node.
        squads[p] = parent->children[p];
        for (int j = 0; j < kPlaSoldiersPerPlatoon; ++j) {
            // The job cycles through 3, 4 and 5 by soldier, entry and platoon. For n = 1 and p =
            // 0, soldiers j = 0..4 get 4, 5, 3, 4, 5.
            const int type = 3 + (j + n + p) % 3;
            // The row index type - 3 is always 0..2. Every soldier of a job gets the first weapon
            // in that job's row.
            const int weapon = kVolunteerWeapons[type - 3][0];
            // Slot 0 means no character was made.
            const int slot = CreateChr(false, type, 0, ArenaPlatoonLevel(n), false, weapon, 0);
            // A negative result from AttachUnitToNode counts as failure.
            if (slot == 0 || AttachUnitToNode(squads[p], &gameState.chrTable[slot]) < 0) {
                error = "a soldier could not be made";
                return false;
            }
        }
    }
    char owner[32];
    // The number is zero-padded to two digits, so entry 7 is owned by "Arena 07".
    std::snprintf(owner, sizeof owner, "Arena %02d", n);
    // The packer seeds its scramble from the clock: a fixed reading of the headless clock keeps
    // the data set the same from build to build.
    if (!PlatformIsHeadless()) HeadlessReset();
    // The current reading is saved here and set back right after packing.
    const int64_t clock = HeadlessClockUs();
    // The fixed reading is in microseconds. For example, n = 3 and ladder = 1 give 1000 * (3000 +
    // 100) = 3,100,000.
    HeadlessSetClockUs(int64_t(1000) * (1000 * n + 100 * ladder));
    CBuffer image;
    const int size = BuildPlatoonFile(image, owner, squads[0], squads[1]);
    HeadlessSetClockUs(clock);
    // A size below 1, or a buffer with no data, counts as failure.
    if (size < 1 || !image.data) {
        error = "the platoon file could not be packed";
        return false;
    }
    // Only the first size bytes of the buffer are copied out.
    out.assign(image.data, image.data + size);
    return true;
}

// Both language columns hold the English text. The last field lists, in order, the printf
// conversions each text is given.
void AppendArenaTexts(std::vector<LangTextRow>& rows) {
    static const LangTextRow kRows[] = {
        {5, "Name the platoon file.", "Name the platoon file.", ""},
        {46, "%s's squad", "%s's squad", "s"},
        {47, "%s's platoon", "%s's platoon", "s"},
        {51, "\"%s\" was saved.", "\"%s\" was saved.", "s"},
        {52,
         "Platoon files are kept in the folder \"pla\" beside the game.\nChoose that folder or one under it.",
         "Platoon files are kept in the folder \"pla\" beside the game.\nChoose that folder or one under it.",
         ""},
        {53, "%d platoon files entered the tournament.", "%d platoon files entered the tournament.", "d"},
        {54, "%d platoon files entered the tournament.\nNo more can enter.",
         "%d platoon files entered the tournament.\nNo more can enter.", "d"},
        {55, "%d usable platoon files: a tournament needs two.",
         "%d usable platoon files: a tournament needs two.", "d"},
        {56, "A platoon file could not be loaded.\nThe tournament ends.",
         "A platoon file could not be loaded.\nThe tournament ends.", ""},
        {57, "An odd number remain.\nThe pairings are drawn again.",
         "An odd number remain.\nThe pairings are drawn again.", ""},
        {58, "%s wins the tournament!", "%s wins the tournament!", "s"},
        {65, "Ladder battle", "Ladder battle", ""},
        {66, "Squad tournament", "Squad tournament", ""},
        {67, "Online battle", "Online battle", ""},
        {68, "Platoon files", "Platoon files", ""},
        {69, "Single tournament", "Single tournament", ""},
        {70, "Double tournament", "Double tournament", ""},
        {73, "Single battle", "Single battle", ""},
        {74, "Double battle", "Double battle", ""},
        {75, "Tournament of one-platoon files", "Tournament of one-platoon files", ""},
        {76, "Tournament of two-platoon files", "Tournament of two-platoon files", ""},
        {77, "Save one platoon", "Save one platoon", ""},
        {78, "Save two platoons", "Save two platoons", ""},
        {79, "One platoon: places 1-10", "One platoon: places 1-10", ""},
        {80, "One platoon: places 11-20", "One platoon: places 11-20", ""},
        {81, "Two platoons: places 1-10", "Two platoons: places 1-10", ""},
        {82, "Two platoons: places 11-20", "Two platoons: places 11-20", ""},
        {657, "The arena is not open yet.", "The arena is not open yet.", ""},
    };
    // Rows are appended after any already present. LangFile keeps the last row it finds for a
    // number, so an appended duplicate would win.
    rows.insert(rows.end(), std::begin(kRows), std::end(kRows));
}
