// The headless input script: plain text, one event a line, '#' starts a comment.
// Each line reads "@N verb args..." and is applied when the pump count reaches N.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ScriptEvent {
    enum class Kind {
        Key,
        Mouse,
        Button,
        Wheel,
        PadButton,
        PadHat,
        Stick,
        Touch,
        Text,
        Answer,
        Close,
        Shot,
        Compose, // the input method's composition: text (empty ends it), caret a in characters
        Focus,   // down: the window has the focus
    };
    uint32_t pump = 0;
    Kind kind = Kind::Close;
    int32_t a = 0; // scan code, x, button index, wheel steps, hat angle (-1 centred), answer, caret
    int32_t b = 0; // y
    bool down = false;
    std::vector<int32_t> points; // touch: x0, y0, x1, y1, ... (empty: no touch)
    std::string text;            // text entry or composition (UTF-8), or screen-shot path
    int line = 0;                // source line, for messages
};

// Answers as the script writes them; values of ScriptEvent::a for Kind::Answer.
enum ScriptAnswer : int32_t { kAnswerOk = 0, kAnswerCancel = 1, kAnswerYes = 2, kAnswerNo = 3 };

// The largest script file the headless backend reads (a longer file is refused, as is anything
// that is not a plain file).
constexpr size_t kScriptSizeLimit = 4u << 20;

// Words quoted in error messages are cut to this many bytes (on a character boundary).
constexpr size_t kScriptEchoLimit = 40;

// Parses a whole script. Events come back ordered by pump count (lines of the same count keep
// their order). On a bad line returns false with "line L: reason" in *error and no events.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error);
// Parses one event without its "@N" prefix ("key enter down"). False with a reason on error.
bool ParseScriptEvent(const std::string& line, ScriptEvent* event, std::string* error);
