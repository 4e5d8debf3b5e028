/*
 * Generates reproducible random input scripts from a seed and runs the real program under a
 * watcher that tells a clean end from a freeze, a hang, a crash or a sanitizer report. Rng
 * supplies every draw. RandomEvents draws weighted actions one after another, and each action adds
 * timed event lines to a Script that sorts them by pump. RunWatched starts the program in its own
 * process group, reads the pump counter the program writes to the progress file and its CPU time
 * from /proc, and ends the group when a limit is passed; Verdict turns the result into a line that
 * is empty on success. SeedsToPlay takes the seeds from a fixed list or from
 * MG_RANDOM_PLAYER_SEEDS.
 */
#include "random_player.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "game_run.h"

namespace randomplayer {

uint64_t Rng::Next() {
    // splitmix64
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    // The state moves by a fixed step on each call, so the whole sequence depends only on the
    // starting state.
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

int Rng::Range(int lo, int hi) {
    // An empty or reversed range returns lo without drawing.
    if (hi <= lo) return lo;
    // Worked in 64 bits so that even the widest int range does not overflow the span; Range(0, 9)
    // gives a span of 10.
    const uint64_t span = uint64_t(int64_t(hi) - lo) + 1;
    return static_cast<int>(lo + int64_t(Next() % span));
}

size_t Rng::Pick(std::span<const int> weights) {
    int total = 0;
    for (int w : weights)
        total += w;
    // For weights {3, 1}, an r of 0 to 2 picks index 0 and an r of 3 picks index 1.
    int r = Range(0, total - 1);
    for (size_t i = 0; i < weights.size(); ++i) {
        if (r < weights[i]) return i;
        r -= weights[i];
    }
    // Reached when every weight is zero: a total of 0 makes Range return 0, no index passes, and
    // the last one is chosen.
    return weights.size() - 1;
}

namespace {

// The keys, weighted: the ones every screen reads come up most.
struct WeightedKey {
    const char* name;
    int weight;
};
// Weights are relative: a key's chance is its weight over the sum of all weights.
constexpr WeightedKey kKeys[] = {
    {"enter", 40}, {"esc", 22},   {"space", 10},   {"tab", 6},      {"up", 20},       {"down", 20},
    {"left", 16},  {"right", 16}, {"shift", 6},    {"rshift", 1},   {"ctrl", 3},      {"rctrl", 1},
    {"alt", 2},    {"d", 6},      {"z", 6},        {"x", 3},        {"c", 2},         {"s", 2},
    {"a", 2},      {"q", 1},      {"w", 1},        {"e", 1},        {"r", 1},         {"y", 1},
    {"n", 1},      {"m", 1},      {"p", 1},        {"1", 1},        {"2", 1},         {"5", 1},
    {"0", 1},      {"num0", 1},   {"num5", 1},     {"f1", 1},       {"f2", 1},        {"f4", 1},
    {"f8", 1},     {"f12", 1},    {"backspace", 4}, {"delete", 2},  {"home", 2},      {"end", 2},
    {"pageup", 2}, {"pagedown", 2}, {"insert", 1},
};

// Keys a player holds for a while: steering, the field's fast-forward, a held Enter.
constexpr const char* kHeldKeys[] = {"up", "down", "left", "right", "shift", "enter", "space", "ctrl"};

constexpr const char* kPadButtons[] = {"a", "b", "x", "y", "lb", "rb", "back", "start", "lstick", "rstick",
                                       "lt", "rt", "up", "down", "left", "right"};

// Texts typed into a name or a question: plain, long, non-ASCII and format-like.
std::string RandomText(Rng& rng) {
    static const char* const kPieces[] = {
        "Alice",  "Bo",     "%s",      "%n",       "%d%d%d",   "%999999999s", "%%",    "$0NEXT$-", "$3",
        "$-",     "\\n",    "{0}",     "ア",       "漢字",     "ﾃｽﾄ",         "é",     "ß",        "Ω",
        "🙂",     "𝄞",      "\xE2\x80\x8B", // zero width space
        "\xEF\xBF\xBD",                      // the replacement character
        "\xD7\x90\xD7\x91",                  // right-to-left letters
        "e\xCC\x81",                         // a combining accent
        " ",      "\t",     "#",       "@0",       "..",       "/",           "\\",    "'",        "\"",
    };
    std::string t;
    // Kinds 0 to 3 give a short name, 4 and 5 a long text, and 6 to 9 a run of pieces.
    const int kind = rng.Range(0, 9);
    if (kind < 4) { // a short name
        const int n = rng.Range(1, 10);
        for (int i = 0; i < n; ++i)
            t += static_cast<char>(rng.Chance(20) ? '0' + rng.Range(0, 9) : 'a' + rng.Range(0, 25));
    } else if (kind < 6) { // long
        const int n = rng.Range(40, 400);
        // Grows until it holds at least n bytes; a multi-byte piece may overshoot.
        while (static_cast<int>(t.size()) < n)
            t += rng.Chance(70) ? std::string(1, static_cast<char>('A' + rng.Range(0, 25)))
                                : kPieces[rng.Range(0, static_cast<int>(std::size(kPieces)) - 1)];
    } else { // pieces: non-ASCII, format-like, markup
        const int n = rng.Range(1, 8);
        for (int i = 0; i < n; ++i)
            t += kPieces[rng.Range(0, static_cast<int>(std::size(kPieces)) - 1)];
    }
    // A text event reads the rest of its line: it cannot be empty or end in a carriage return.
    if (t.empty() || t.find_first_not_of(" \t") == std::string::npos) t += "x";
    return t;
}

// Builds the event lines; events of one pump keep their order.
class Script {
  public:
    // A multimap puts a new line after those already at its pump, which keeps a press's down
    // before its up when both fall on one pump.
    void Add(uint32_t at, const std::string& event) { lines_.emplace(at, "@" + std::to_string(at) + " " + event); }
    std::string Text() const {
        std::string s;
        for (const auto& [at, line] : lines_)
            s += line + "\n";
        return s;
    }

  private:
    std::multimap<uint32_t, std::string> lines_;
};

std::string Point(int x, int y) {
    return std::to_string(x) + " " + std::to_string(y);
}

} // namespace

std::string RandomEvents(uint64_t seed, uint32_t from, uint32_t until) {
    // The seed is mixed before use, so seed 0 starts from state 1.
    Rng rng(seed * 0x2545F4914F6CDD1Dull + 1);
    Script script;
    // Built in kKeys order so the index Pick returns also indexes kKeys.
    std::vector<int> keyWeights;
    for (const WeightedKey& k : kKeys)
        keyWeights.push_back(k.weight);
    enum Action {
        kTap,
        kHold,
        kMove,
        kClick,
        kDoubleClick,
        kRightClick,
        kDrag,
        kWheel,
        kText,
        kCompose,
        kPad,
        kTouch,
        kFocus,
        kAnswer,
        kActionCount,
    };
    // One weight an action, in the order above.
    static constexpr std::array<int, kActionCount> kActionWeights = {34, 5, 14, 16, 3, 5, 4, 5, 3, 1, 2, 1, 1, 1};
    // std::array fills missing initializers with zero, so a list shorter than the enum fails here.
    static_assert(kActionWeights.back() > 0, "a weight for every action");
    // Positions stay within the 960 by 540 screen, except for the off-screen band below.
    int x = rng.Range(0, 959), y = rng.Range(0, 539);
    // Updates the shared x and y, so the next draw near the last place starts from here, and
    // returns the move line.
    auto somewhere = [&] {
        // Bands out of 100: 5 off the screen or on its edge, 25 the left buttons, 10 the tabs, 20
        // near the last point, 40 anywhere.
        const int where = rng.Range(0, 99);
        if (where < 5) { // off the screen or on its edge
            x = rng.Range(-40, 1000);
            y = rng.Range(-40, 580);
        } else if (where < 30) { // the scenes' left column of buttons
            x = rng.Range(45, 245);
            y = rng.Range(25, 505);
        } else if (where < 40) { // the menu tabs at the top right
            x = rng.Range(675, 912);
            y = rng.Range(27, 97);
        } else if (where < 60) { // near the last place
            x = std::clamp(x + rng.Range(-60, 60), 0, 959);
            y = std::clamp(y + rng.Range(-60, 60), 0, 539);
        } else {
            x = rng.Range(0, 959);
            y = rng.Range(0, 539);
        }
        return "mouse " + Point(x, y);
    };
    // A press let go `hold` pumps later (0: down and up in one pump, read as a short tap).
    auto press = [&](uint32_t down, uint32_t hold, const std::string& what) {
        script.Add(down, what + " down");
        // With a hold of 0 both lines land on one pump, the down first.
        script.Add(down + hold, what + " up");
    };
    // Either 0, or 1 to 8 pumps.
    auto shortHold = [&] { return rng.Chance(15) ? 0u : uint32_t(rng.Range(1, 8)); };
    // A short press: its hold is drawn in the body, after whatever the arguments drew.
    auto tap = [&](uint32_t down, const std::string& what) { press(down, shortHold(), what); };
    // No two values are drawn in one expression: C++ leaves the order of a call's arguments to
    // the compiler, and a seed must give the same script with any compiler.
    uint32_t at = from;
    while (at < until) {
        const Action action = static_cast<Action>(rng.Pick(kActionWeights));
        switch (action) {
        case kTap: {
            // Drawn on its own line, before the key, by the rule on draw order.
            const uint32_t hold = shortHold();
            press(at, hold, std::string("key ") + kKeys[rng.Pick(keyWeights)].name);
            break;
        }
        case kHold: { // held while the rest goes on: steering, fast-forward
            const uint32_t held = uint32_t(rng.Range(20, 900));
            // The hold may run far past the next actions, since `at` moves on only by the pause
            // below.
            press(at, held, std::string("key ") + kHeldKeys[rng.Range(0, int(std::size(kHeldKeys)) - 1)]);
            break;
        }
        case kMove:
            script.Add(at, somewhere());
            break;
        case kClick:
        case kRightClick: {
            script.Add(at, somewhere());
            // The press follows the move by 0 to 3 pumps.
            tap(at + uint32_t(rng.Range(0, 3)), std::string("button ") + (action == kClick ? "left" : "right"));
            break;
        }
        case kDoubleClick:
            script.Add(at, somewhere());
            tap(at + 1, "button left");
            // The second press starts 9 to 19 pumps after the first.
            tap(at + 10 + uint32_t(rng.Range(0, 10)), "button left");
            break;
        case kDrag: { // pressed, moved over some pumps, let go
            script.Add(at, somewhere());
            // With 2 steps: down at at+1, moves at at+4 and at+7, up at at+8, one pump after the
            // last move.
            const uint32_t steps = uint32_t(rng.Range(2, 12));
            script.Add(at + 1, "button left down");
            for (uint32_t i = 1; i <= steps; ++i)
                script.Add(at + 1 + i * 3, somewhere());
            script.Add(at + 2 + steps * 3, "button left up");
            break;
        }
        case kWheel:
            if (rng.Chance(50)) script.Add(at, somewhere());
            // A scroll of 1 to 5 either way; the draw in the condition is sequenced before the
            // draw in the chosen branch.
            script.Add(at, "wheel " + std::to_string(rng.Chance(50) ? rng.Range(1, 5) : -rng.Range(1, 5)));
            break;
        case kText:
            script.Add(at, "text " + RandomText(rng));
            break;
        case kCompose: {
            const int caret = rng.Range(0, 6);
            // A composition with a caret from 0 to 6, ended 1 to 40 pumps later by an empty
            // compose or a committed text.
            script.Add(at, "compose " + std::to_string(caret) + " " + RandomText(rng));
            const uint32_t ends = at + uint32_t(rng.Range(1, 40));
            script.Add(ends, rng.Chance(50) ? "compose" : "text " + RandomText(rng));
            break;
        }
        case kPad:
            switch (rng.Range(0, 2)) {
            case 0: {
                const uint32_t hold = shortHold();
                press(at, hold, std::string("pad ") + kPadButtons[rng.Range(0, int(std::size(kPadButtons)) - 1)]);
                break;
            }
            case 1:
                // Hat angles run from 0 to 315 in steps of 45 and are released 1 to 60 pumps
                // later.
                script.Add(at, "hat " + std::to_string(rng.Range(0, 7) * 45));
                script.Add(at + uint32_t(rng.Range(1, 60)), "hat none");
                break;
            default: {
                // Drawn apart from the call so that X is drawn before Y with any compiler.
                const int stickX = rng.Range(-1000, 1000);
                script.Add(at, "stick " + Point(stickX, rng.Range(-1000, 1000)));
                script.Add(at + uint32_t(rng.Range(1, 200)), "stick 0 0");
                break;
            }
            }
            break;
        case kTouch: {
            std::string points;
            for (int i = rng.Range(1, 3); i > 0; --i) {
                // Only the drawn x and y are kept; the move line it returns is dropped, so the
                // pointer itself does not move.
                somewhere();
                points += " " + Point(x, y);
            }
            script.Add(at, "touch" + points);
            script.Add(at + shortHold(), "touch none");
            break;
        }
        case kFocus: // the window loses the focus for a while
            script.Add(at, "focus lost");
            script.Add(at + uint32_t(rng.Range(1, 100)), "focus gained");
            break;
        case kAnswer: {
            static const char* const kAnswers[] = {"yes", "no", "ok", "cancel"};
            script.Add(at, std::string("answer ") + kAnswers[rng.Range(0, 3)]);
            break;
        }
        // Never drawn: Pick returns only indices below the number of weights.
        case kActionCount:
            break;
        }
        // Mostly quick input, now and then a pause: a page that times out, a battle left to run.
        const int pause = rng.Range(0, 99);
        // 70 in 100 wait 1 to 20 pumps, 26 wait 20 to 150, and 4 wait 150 to 1500. `at` always
        // grows, so the loop ends, though held keys and drags may put lines past `until`.
        at += uint32_t(pause < 70 ? rng.Range(1, 20) : pause < 96 ? rng.Range(20, 150) : rng.Range(150, 1500));
    }
    return script.Text();
}

namespace {

// CPU seconds (user and system, every thread) the process has used so far; -1 when it is gone.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')'); // the command name may hold spaces
    if (close == std::string::npos) return -1;
    // Skipping the ') ' puts the stream at field 3, the state.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3, utime field 14 and stime field 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    // Converts clock ticks to seconds.
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// The pump count the program last wrote (0 before its first pump).
uint32_t ReadProgress(int fd) {
    uint8_t b[4] = {};
    // pread at offset 0 leaves the descriptor's position alone; a short read, as before the first
    // write, gives 0.
    if (fd < 0 || ::pread(fd, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

} // namespace

WatchResult RunWatched(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::vector<std::string>& unset, const std::string& progressPath,
                       const WatchLimits& limits) {
    WatchResult result;
    const gamerun::ErrorFile errors;
    // Truncated so that a count left by an earlier run is not read as progress.
    const int progressFd = ::open(progressPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> fullEnv = env;
    fullEnv.push_back("MG3_PROGRESS=" + progressPath);
    gamerun::SpawnOptions options;
    options.stderrFd = errors.fd();
    options.quietStdout = true;
    options.ownGroup = true;
    options.dieWithParent = true; // a watcher stopped by hand leaves no game spinning
    options.unset = unset;
    // Without both files nothing is started, and the result ends as NotStarted.
    const pid_t pid = errors.fd() >= 0 && progressFd >= 0 ? gamerun::Spawn(argv, fullEnv, options) : -1;

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    auto lastPumpAt = start;
    // Zero, so CPU spent before the first pump counts toward a freeze.
    double cpuAtLastPump = 0;
    int status = 0;
    bool ended = pid <= 0;
    while (!ended) {
        // An exit is checked before any limit, so a program that has ended is never reported as
        // stalled.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        const uint32_t pumps = ReadProgress(progressFd);
        const double cpu = CpuSeconds(pid);
        // Any new count, not only a larger one, restarts both the wall clock and the CPU baseline.
        if (pumps != result.pumps) {
            result.pumps = pumps;
            lastPumpAt = Clock::now();
            cpuAtLastPump = cpu;
        }
        result.longestStall = std::max(result.longestStall, cpu - cpuAtLastPump);
        // A program that is busy without pumping counts as frozen. A blocked program spends no
        // CPU, so only the wall limits catch it, as a hang.
        if (cpu - cpuAtLastPump > limits.stallCpuSeconds) {
            result.end = WatchResult::End::Froze;
        } else if (since(lastPumpAt) > limits.stallWallSeconds || since(start) > limits.runWallSeconds) {
            result.end = WatchResult::End::Hung;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // Ends the whole group. `ended` stays false, so the Froze or Hung end set above is kept
        // and no status is read.
        gamerun::EndProcessGroup(pid);
        break;
    }
    if (ended) {
        // A last read catches pumps made after the previous poll.
        result.pumps = std::max(result.pumps, ReadProgress(progressFd));
        if (WIFEXITED(status)) {
            result.end = WatchResult::End::Exited;
            result.status = WEXITSTATUS(status);
        } else {
            result.end = WatchResult::End::Signalled;
            // -1 when the status shows neither an exit nor a signal.
            result.status = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
        }
    }
    result.seconds = since(start);
    if (progressFd >= 0) ::close(progressFd);
    result.err = errors.Read();
    // Overrides everything set above, including any error text that was read.
    if (pid <= 0) {
        result.end = WatchResult::End::NotStarted;
        result.err = "the program could not be started";
    }
    return result;
}

std::string Verdict(const WatchResult& r) {
    using End = WatchResult::End;
    const std::string at = " at pump " + std::to_string(r.pumps);
    switch (r.end) {
    case End::NotStarted:
        return "not started: " + r.err;
    case End::Froze:
        // The stall is truncated to whole seconds.
        return "froze" + at + ": no new pump while it spent " + std::to_string(int(r.longestStall)) +
               " s of CPU";
    case End::Hung:
        return "hung" + at + ": it did not go on or end in time";
    case End::Signalled:
        return "killed by signal " + std::to_string(r.status) + at;
    case End::Exited:
        break;
    }
    // Reached only for an exit; a sanitizer report in standard error fails the run even with
    // status 0.
    for (const char* report : {"Sanitizer", "runtime error:"})
        if (r.err.find(report) != std::string::npos) return std::string("a sanitizer report (") + report + ")" + at;
    if (r.status != 0) return "exit status " + std::to_string(r.status) + at;
    // An empty verdict means the run passed.
    return "";
}

bool SeedsToPlay(const std::vector<uint64_t>& fixed, std::vector<uint64_t>* seeds, std::string* error) {
    const char* list = std::getenv("MG_RANDOM_PLAYER_SEEDS");
    // When the variable is unset or empty, the fixed seeds are played.
    if (!list || !*list) {
        *seeds = fixed;
        return true;
    }
    seeds->clear();
    // A whole number of decimal digits (no sign, no blank), or false.
    auto number = [](const std::string& text, uint64_t* value) {
        // At most 18 digits, so the value stays below 10^18 and fits uint64_t without overflow.
        if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *value = std::strtoull(text.c_str(), nullptr, 10);
        return true;
    };
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        const size_t dash = item.find('-');
        uint64_t first = 0, last = 0;
        // A plain seed is read as the range from itself to itself.
        const bool ok = dash == std::string::npos
                            ? number(item, &first) && number(item, &last)
                            : number(item.substr(0, dash), &first) && number(item.substr(dash + 1), &last);
        // Each item names at most 100000 seeds: 5-7 gives 5, 6 and 7, while 7-5, -5 and 5- are
        // refused.
        if (!ok || last < first || last - first >= 100000) {
            *error = "MG_RANDOM_PLAYER_SEEDS: \"" + item + "\" is not a seed or a range FIRST-LAST of seeds";
            return false;
        }
        // last is below 10^18, so s never wraps.
        for (uint64_t s = first; s <= last; ++s)
            seeds->push_back(s);
    }
    if (seeds->empty()) {
        *error = "MG_RANDOM_PLAYER_SEEDS names no seed";
        return false;
    }
    return true;
}

} // namespace randomplayer
