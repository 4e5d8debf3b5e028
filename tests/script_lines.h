// Lines of the headless input script built in code: every event is one line "@pump event", and a
// press is a down event followed some pumps later by its up event.
#pragma once
#include <string>
#include <vector>

namespace scriptlines {

// One event at pump `at`.
inline std::string At(int at, const std::string& event) {
    return "@" + std::to_string(at) + " " + event + "\n";
}

// A key or button ("key enter", "button left", "pad lb") pressed at pump `at` and let go `hold`
// pumps later.
inline std::string Press(int at, const std::string& what, int hold = 2) {
    return At(at, what + " down") + At(at + hold, what + " up");
}

// A key pressed at pump `at` and let go `hold` pumps later.
inline std::string Key(int at, const std::string& key, int hold = 3) {
    return Press(at, "key " + key, hold);
}

// Key presses `step` pumps apart from pump `first` on, each held three pumps.
inline std::string Keys(const std::vector<std::string>& keys, int first, int step) {
    std::string s;
    int at = first;
    for (const std::string& k : keys) {
        s += Key(at, k);
        at += step;
    }
    return s;
}

// The names in `pattern`, `times` over.
inline std::vector<std::string> Repeat(const std::vector<std::string>& pattern, int times) {
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), pattern.begin(), pattern.end());
    return out;
}

// The pointer moved to (x, y) at pump `at`, the left button pressed `down` pumps later and let go
// at `up` pumps after the move.
inline std::string Click(int at, int x, int y, int down, int up) {
    return At(at, "mouse " + std::to_string(x) + " " + std::to_string(y)) +
           At(at + down, "button left down") + At(at + up, "button left up");
}

} // namespace scriptlines
