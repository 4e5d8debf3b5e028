/*
 * Turns the headless input script's text into a list of ScriptEvent records. ParseScript walks the
 * text line by line, drops blank and comment lines, reads the "@N" pump prefix, strips a trailing
 * '#' comment, and passes the rest to ParseScriptEvent. ParseScriptEvent dispatches on the
 * lower-cased verb and checks the word count and each argument's range, with key names resolved
 * through ScanCodeFromName. The first bad line ends the whole parse with a reason built by Fail,
 * and any script word echoed in a message is shortened by Quote. Events come out stable-sorted by
 * pump.
 */
#include "engine/platform/script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/platform/scan_codes.h"

namespace {

// One name-to-code pair, shared by the key, letter and pad tables; lookups compare the already
// lower-cased word against `name`.
struct NamedCode {
    const char* name;
    int code;
};

// Key names of the script. The keys the game reads, F8, and the usual editing keys.
constexpr NamedCode kKeyNames[] = {
    {"esc", scan::Esc},
    {"escape", scan::Esc},
    {"enter", scan::Enter},
    {"return", scan::Enter},
    {"space", scan::Space},
    {"tab", scan::Tab},
    {"up", scan::Up},
    {"down", scan::Down},
    {"left", scan::Left},
    {"right", scan::Right},
    {"ctrl", scan::LeftCtrl},
    {"lctrl", scan::LeftCtrl},
    {"rctrl", scan::RightCtrl},
    {"shift", scan::LeftShift},
    {"lshift", scan::LeftShift},
    {"rshift", scan::RightShift},
    {"alt", scan::LeftAlt},
    {"backspace", scan::Backspace},
    {"delete", scan::Delete},
    {"home", scan::Home},
    {"end", scan::End},
    {"pageup", scan::PageUp},
    {"pagedown", scan::PageDown},
    {"insert", scan::Insert},
    {"num0", scan::Numpad0},
    {"num1", scan::Numpad1},
    {"num2", scan::Numpad2},
    {"num3", scan::Numpad3},
    {"num4", scan::Numpad4},
    {"num5", scan::Numpad5},
    {"num6", scan::Numpad6},
    {"num7", scan::Numpad7},
    {"num8", scan::Numpad8},
    {"num9", scan::Numpad9},
    {"f1", scan::F1},
    {"f2", scan::F2},
    {"f3", scan::F3},
    {"f4", scan::F4},
    {"f5", scan::F5},
    {"f6", scan::F6},
    {"f7", scan::F7},
    {"f8", scan::F8},
    {"f9", scan::F9},
    {"f10", scan::F10},
    {"f11", scan::F11},
    {"f12", scan::F12},
};

// Letters in keyboard order with their codes; digits likewise.
constexpr NamedCode kLetters[] = {
    {"a", scan::A}, {"b", scan::B}, {"c", scan::C}, {"d", scan::D}, {"e", scan::E}, {"f", scan::F},
    {"g", scan::G}, {"h", scan::H}, {"i", scan::I}, {"j", scan::J}, {"k", scan::K}, {"l", scan::L},
    {"m", scan::M}, {"n", scan::N}, {"o", scan::O}, {"p", scan::P}, {"q", scan::Q}, {"r", scan::R},
    {"s", scan::S}, {"t", scan::T}, {"u", scan::U}, {"v", scan::V}, {"w", scan::W}, {"x", scan::X},
    {"y", scan::Y}, {"z", scan::Z},
};

// Pad button names: codes 0 to 11 are buttons and 16 to 19 the d-pad directions. The numeric
// fallback in ParseScriptEvent accepts only 0 to 11, so the direction codes can be reached only by
// name.
constexpr NamedCode kPadNames[] = {
    {"a", 0},    {"b", 1},      {"x", 2},      {"y", 3},      {"lb", 4},  {"rb", 5},
    {"back", 6}, {"start", 7},  {"lstick", 8}, {"rstick", 9}, {"lt", 10}, {"rt", 11},
    {"up", 16},  {"right", 17}, {"down", 18},  {"left", 19},
};

// Converts byte by byte through unsigned char, so UTF-8 bytes above 0x7F reach tolower without a
// negative value. Only ASCII letters change in the usual C locale.
std::string Lower(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool ParseInt(const std::string& s, long lo, long hi, int32_t* out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = int32_t(v);
    return true;
}

// Case-insensitive "down" or "up"; anything else fails and leaves *down unchanged.
bool ParseUpDown(const std::string& s, bool* down) {
    std::string l = Lower(s);
    if (l == "down") {
        *down = true;
        return true;
    }
    if (l == "up") {
        *down = false;
        return true;
    }
    return false;
}

// Splits on any run of whitespace through stream extraction, so leading, trailing and repeated
// blanks produce no empty words.
std::vector<std::string> Split(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

// A word of the script quoted for an error message, cut so that a huge word stays a short line.
std::string Quote(const std::string& word) {
    // Words up to kScriptEchoLimit bytes are quoted whole; longer ones are cut and marked with
    // "...".
    size_t cut = word.size();
    if (cut > kScriptEchoLimit) {
        cut = kScriptEchoLimit;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands at the start of a
        // character. If byte 40 of a long word is the second byte of a two-byte character, the cut
        // moves to 39 and that character is dropped whole.
        while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
            --cut;
    }
    // Appended piece by piece: gcc 12 at -O3 misreads a prepended literal as an overflow.
    std::string quoted(1, '"');
    quoted.append(word, 0, cut);
    if (cut < word.size()) quoted += "...";
    quoted += '"';
    return quoted;
}

// Always returns false, so a caller can report and bail out in one `return Fail(...)`. A null
// `error` just discards the reason.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

} // namespace

// Lookup order: named keys, then single letters, then the digits 1 to 9 and 0, then a raw "0xNN"
// code. Lower-casing first is what lets "F8", "Enter" and "0X1C" match.
int ScanCodeFromName(const char* name) {
    if (!name) return -1;
    std::string l = Lower(name);
    for (const auto& k : kKeyNames)
        if (l == k.name) return k.code;
    for (const auto& k : kLetters)
        if (l == k.name) return k.code;
    // Digit1 to Digit9 are consecutive codes, so "5" gives 0x02 + 4 = 0x06. "0" sits after "9" and
    // is handled on its own.
    if (l.size() == 1 && l[0] >= '1' && l[0] <= '9') return scan::Digit1 + (l[0] - '1');
    if (l == "0") return scan::Digit0;
    // Any raw code as 0xNN.
    int32_t v = 0;
    // The size check requires at least one hex digit after "0x". ParseInt then limits the code to
    // 1..255, so "0x00" and "0x100" are unknown names.
    if (l.size() > 2 && l[0] == '0' && l[1] == 'x' && ParseInt(l, 1, 255, &v)) return v;
    return -1;
}

// Fills a fresh event and copies it into *ev only when every check passes, so *ev is unchanged on
// failure.
bool ParseScriptEvent(const std::string& line, ScriptEvent* ev, std::string* error) {
    std::vector<std::string> w = Split(line);
    if (w.empty()) return Fail(error, "missing event");
    std::string verb = Lower(w[0]);
    const size_t n = w.size();
    ScriptEvent e;
    // Pump and line are carried over from what the caller stored in *ev; the fresh event would
    // otherwise reset them to zero.
    e.pump = ev->pump;
    e.line = ev->line;
    if (verb == "key") {
        e.kind = ScriptEvent::Kind::Key;
        if (n != 3) return Fail(error, "expected: key NAME down|up");
        e.a = ScanCodeFromName(w[1].c_str());
        if (e.a < 0) return Fail(error, "unknown key " + Quote(w[1]));
        if (!ParseUpDown(w[2], &e.down)) return Fail(error, "expected down or up after the key");
    } else if (verb == "mouse") {
        e.kind = ScriptEvent::Kind::Mouse;
        if (n != 3 || !ParseInt(w[1], -100000, 100000, &e.a) || !ParseInt(w[2], -100000, 100000, &e.b))
            return Fail(error, "expected: mouse X Y");
    } else if (verb == "button") {
        e.kind = ScriptEvent::Kind::Button;
        if (n != 3) return Fail(error, "expected: button left|right down|up");
        std::string b = Lower(w[1]);
        if (b == "left")
            e.a = 0;
        else if (b == "right")
            e.a = 1;
        else
            return Fail(error, "unknown mouse button " + Quote(w[1]));
        if (!ParseUpDown(w[2], &e.down)) return Fail(error, "expected down or up after the button");
    } else if (verb == "wheel") {
        e.kind = ScriptEvent::Kind::Wheel;
        if (n != 2 || !ParseInt(w[1], -10000, 10000, &e.a)) return Fail(error, "expected: wheel STEPS");
    } else if (verb == "pad") {
        e.kind = ScriptEvent::Kind::PadButton;
        if (n != 3) return Fail(error, "expected: pad BUTTON down|up");
        std::string b = Lower(w[1]);
        // -1 means "no name matched"; no valid code is negative, so it cannot be mistaken for a
        // found button.
        e.a = -1;
        for (const auto& p : kPadNames)
            if (b == p.name) e.a = p.code;
        if (e.a < 0 && !ParseInt(b, 0, 11, &e.a)) return Fail(error, "unknown pad button " + Quote(w[1]));
        if (!ParseUpDown(w[2], &e.down)) return Fail(error, "expected down or up after the pad button");
    } else if (verb == "hat") {
        e.kind = ScriptEvent::Kind::PadHat;
        if (n != 2) return Fail(error, "expected: hat DEGREES|none");
        // Degrees are stored in hundredths, so "hat 90" gives a = 9000 and "none" gives -1.
        if (Lower(w[1]) == "none")
            e.a = -1;
        else if (!ParseInt(w[1], 0, 359, &e.a))
            return Fail(error, "hat angle must be 0 .. 359 or none");
        else
            e.a *= 100;
    } else if (verb == "stick") {
        e.kind = ScriptEvent::Kind::Stick;
        if (n != 3 || !ParseInt(w[1], -1000, 1000, &e.a) || !ParseInt(w[2], -1000, 1000, &e.b))
            return Fail(error, "expected: stick X Y (each -1000 .. 1000)");
    } else if (verb == "touch") {
        e.kind = ScriptEvent::Kind::Touch;
        if (n == 2 && Lower(w[1]) == "none") {
            // no points
        } else {
            // Needs one to sixteen X Y pairs: "touch 10 20 30" has three numbers, an odd count,
            // and is refused.
            if (n < 3 || (n - 1) % 2 != 0 || (n - 1) / 2 > 16)
                return Fail(error, "expected: touch none | X Y ...");
            for (size_t i = 1; i < n; ++i) {
                int32_t v = 0;
                if (!ParseInt(w[i], -100000, 100000, &v)) return Fail(error, "bad touch coordinate");
                e.points.push_back(v);
            }
        }
    } else if (verb == "text") {
        e.kind = ScriptEvent::Kind::Text;
        // Everything after the verb and one space, as it stands.
        size_t at = line.find_first_not_of(" \t");
        // Skips from the verb's first character to the blank after it. Only that one blank is
        // dropped, so "text  hi" keeps " hi" with its leading space.
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos) return Fail(error, "expected: text UTF8");
        e.text = line.substr(at + 1);
        if (e.text.empty()) return Fail(error, "expected: text UTF8");
    } else if (verb == "compose") {
        // "compose" alone ends the composition; "compose CARET TEXT" shows TEXT with its caret
        // after CARET characters.
        e.kind = ScriptEvent::Kind::Compose;
        // With "compose" alone, n is 1 and the event keeps an empty text and caret 0, which ends
        // the composition.
        if (n >= 2) {
            if (n < 3 || !ParseInt(w[1], 0, 10000, &e.a))
                return Fail(error, "expected: compose [CARET UTF8]");
            // The text is everything after the caret and its following blanks, as it stands.
            // Blanks are whatever separated the words, so the two walks agree.
            constexpr const char* kBlanks = " \t\r\n\v\f";
            size_t at = line.find_first_not_of(kBlanks); // the verb
            // Two hops: past the verb to the caret, then past the caret to the text. "compose 3
            // ab c" leaves the text "ab c".
            for (int skip = 0; skip < 2 && at != std::string::npos; ++skip) {
                at = line.find_first_of(kBlanks, at);
                if (at != std::string::npos) at = line.find_first_not_of(kBlanks, at);
            }
            if (at == std::string::npos) return Fail(error, "expected: compose [CARET UTF8]");
            e.text = line.substr(at);
        }
    } else if (verb == "focus") {
        e.kind = ScriptEvent::Kind::Focus;
        // Any word count other than two gives an empty word, which fails the check below.
        std::string f = n == 2 ? Lower(w[1]) : "";
        if (f != "gained" && f != "lost") return Fail(error, "expected: focus gained|lost");
        e.down = f == "gained";
    } else if (verb == "answer") {
        e.kind = ScriptEvent::Kind::Answer;
        if (n != 2) return Fail(error, "expected: answer yes|no|ok|cancel");
        std::string a = Lower(w[1]);
        if (a == "yes")
            e.a = kAnswerYes;
        else if (a == "no")
            e.a = kAnswerNo;
        else if (a == "ok")
            e.a = kAnswerOk;
        else if (a == "cancel")
            e.a = kAnswerCancel;
        else
            return Fail(error, "unknown answer " + Quote(w[1]));
    } else if (verb == "close") {
        e.kind = ScriptEvent::Kind::Close;
        if (n != 1) return Fail(error, "close takes nothing");
    } else if (verb == "shot") {
        e.kind = ScriptEvent::Kind::Shot;
        if (n != 2) return Fail(error, "expected: shot PATH");
        // The path is a single word, so a path containing blanks cannot be written.
        e.text = w[1];
    } else {
        return Fail(error, "unknown event " + Quote(w[0]));
    }
    *ev = std::move(e);
    return true;
}

// Builds into a local list and hands it over only at the end, so on any error *events is left as
// it was.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error) {
    std::vector<ScriptEvent> out;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // Drops the CR of a CRLF line, so text and compose events do not carry it into their text.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = raw;
        // A '#' starts a comment, except inside the text of a text event.
        size_t first = line.find_first_not_of(" \t");
        // Lines that are empty, all blanks or start with '#' count toward the line number but
        // produce no event.
        if (first == std::string::npos || line[first] == '#') continue;
        // Every event line must begin with '@' after optional blanks.
        if (line[first] != '@') return Fail(error, "line " + std::to_string(lineNo) + ": expected @N");
        size_t sp = line.find_first_of(" \t", first);
        int32_t pump = 0;
        // The number runs from after '@' to the first blank. "@5" with nothing after it has no
        // blank and fails, as does "@x".
        if (sp == std::string::npos ||
            !ParseInt(line.substr(first + 1, sp - first - 1), 0, 0x7fffffff, &pump))
            return Fail(error, "line " + std::to_string(lineNo) + ": expected @N with N a pump count");
        std::string rest = line.substr(sp + 1);
        std::vector<std::string> w = Split(rest);
        // For text and compose events a '#' stays in the text; for every other verb everything
        // from the first '#' is cut off.
        if (w.empty() || (Lower(w[0]) != "text" && Lower(w[0]) != "compose")) {
            size_t hash = rest.find('#');
            if (hash != std::string::npos) rest.resize(hash);
        }
        ScriptEvent ev;
        // The range check on ParseInt keeps `pump` non-negative, so the cast to unsigned keeps its
        // value.
        ev.pump = uint32_t(pump);
        ev.line = lineNo;
        std::string why;
        if (!ParseScriptEvent(rest, &ev, &why))
            return Fail(error, "line " + std::to_string(lineNo) + ": " + why);
        out.push_back(std::move(ev));
    }
    // A stable sort keeps lines with equal pump counts in file order, so "@5 key a down" written
    // before "@5 key a up" is applied first.
    std::stable_sort(out.begin(), out.end(),
                     [](const ScriptEvent& l, const ScriptEvent& r) { return l.pump < r.pump; });
    *events = std::move(out);
    return true;
}
