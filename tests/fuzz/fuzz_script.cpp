// Parses arbitrary bytes as a headless input script and, when it parses, runs its events
// through the headless backend for a few pumps.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/headless.h"
#include "engine/platform/platform.h"
#include "engine/platform/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptEvent> events;
    std::string error;
    if (!ParseScript(text, &events, &error)) {
        if (error.empty()) __builtin_trap(); // a refusal always says why
        return 0;
    }
    HeadlessReset();
    if (HeadlessLoadScript(text, &error) != 0) __builtin_trap(); // parsed once, parses again
    for (int i = 0; i < 8 && PumpMessages() == 0; ++i) {
        int32_t x = 0, y = 0;
        for (int t = 0; t < GetTouchCount(); ++t)
            GetTouchPoint(t, &x, &y);
        PadRawState raw;
        GetPadRawState(&raw);
        GetWheelSteps();
        TakeTextInput();
    }
    return 0;
}
