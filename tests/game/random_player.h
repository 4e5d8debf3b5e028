// A random player for the real program: seeded scripts of random keys, pointer moves, clicks,
// drags, wheel steps, text entries and pad, touch and focus events, played headless from a first
// start or from saves the test makes, and a watcher that tells a run that froze (its pumps stand
// still while it burns CPU) from one that is only slow.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace randomplayer {

// A small generator of its own, so a seed gives the same script with any standard library.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    // A whole number in [lo, hi].
    int Range(int lo, int hi);
    bool Chance(int percent) { return Range(0, 99) < percent; }
    // An index drawn by the weights.
    size_t Pick(std::span<const int> weights);

  private:
    uint64_t state_;
};

// The script's random part: events from pump `from` up to pump `until`, each line "@N event".
// The same seed gives the same text.
std::string RandomEvents(uint64_t seed, uint32_t from, uint32_t until);

// What the watcher gives up on.
struct WatchLimits {
    double stallCpuSeconds = 8;   // CPU spent with the pump count standing still: a freeze
    double stallWallSeconds = 90; // no pump at all for this long: a hang
    double runWallSeconds = 600;  // the whole run
};

struct WatchResult {
    enum class End { NotStarted, Exited, Signalled, Froze, Hung };
    End end = End::Hung;
    int status = -1;         // the exit status, or the signal
    uint32_t pumps = 0;      // the last pump count the program reported
    double seconds = 0;      // wall time of the run
    double longestStall = 0; // the most CPU seconds spent between two reported pumps
    std::string err;         // its standard error
};

// Runs argv with the extra environment entries ("NAME=value"), without the variables named in
// `unset`, watching the pump count it writes to progressPath (MG3_PROGRESS is set to it).
WatchResult RunWatched(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::vector<std::string>& unset, const std::string& progressPath,
                       const WatchLimits& limits);

// Why the run failed, or empty when it passed: a signal, a sanitizer report, an error status, a
// freeze or a hang.
std::string Verdict(const WatchResult& r);

// The seeds to play: the fixed list unless MG_RANDOM_PLAYER_SEEDS names others ("7", "1,5,9" or
// "100-119"). False with the reason in *error when the list does not read as seeds.
bool SeedsToPlay(const std::vector<uint64_t>& fixed, std::vector<uint64_t>* seeds, std::string* error);

} // namespace randomplayer
