// The contract every modal routine keeps, checked as a table: one helper runs any routine under
// a headless input script per row and checks the result, that every value a modal loop borrows
// is given back as it was before the call, and that nothing is left held to read as newly
// pressed by the caller's next frame. Other screens' tests reuse it:
//
//   uitest::CheckModalContract([] { return MyScreen(); },
//                              {{"Esc leaves", "@5 key esc down\n@8 key esc up\n", 0},
//                               {"window closes", "@3 close\n", -1}});
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/frame.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/platform/headless.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/buttons.h"
#include "ui_test_env.h"

namespace uitest {

struct ModalRow {
    std::string name;
    // Headless script lines ("@N event"). Unless it closes the window itself, the window stays
    // open after its last line, so the routine ends by its own decision.
    std::string script;
    int expected;
    // Further checks after the run (sounds, state), optional.
    std::function<void()> check = nullptr;
};

// The values a modal loop borrows and must give back on every way out.
struct GuardedValues {
    int64_t framePeriod = 0;
    ButtonHoverHook hoverHook = nullptr;
    uint8_t padMapping = 0;
    uint32_t logFreezeDepth = 0;
    uint8_t logFlags = 0;

    static GuardedValues Take() {
        GuardedValues g;
        g.framePeriod = framePeriodUs;
        g.hoverHook = buttonHoverHook;
        g.padMapping = inputState.padMapOff;
        g.logFreezeDepth = battleLog.freezeDepth;
        g.logFlags = battleLog.flags;
        return g;
    }
};

inline void DistinctHoverHook(ButtonEntry&, int) {}

inline void ExpectGuardedValues(const GuardedValues& before) {
    const GuardedValues after = GuardedValues::Take();
    EXPECT_EQ(after.framePeriod, before.framePeriod) << "frame period";
    EXPECT_EQ(after.hoverHook, before.hoverHook) << "button hover hook";
    EXPECT_EQ(after.padMapping, before.padMapping) << "pad-mapping byte";
    EXPECT_EQ(after.logFreezeDepth, before.logFreezeDepth) << "battle-log freeze count";
    EXPECT_EQ(after.logFlags, before.logFlags) << "battle-log flags";
}

// Runs routine once per row on a fresh engine (setup, when given, runs after the reset and
// before the script loads).
inline void CheckModalContract(const std::function<int()>& routine, const std::vector<ModalRow>& rows,
                               const std::function<void()>& setup = nullptr) {
    for (const ModalRow& row : rows) {
        SCOPED_TRACE(row.name);
        const bool failedBefore = ::testing::Test::HasFailure();
        ResetUi();
        if (setup) setup();
        std::string script = row.script;
        if (script.find("close") == std::string::npos) script += "@3000 key f12 up\n";
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(script, &error), 0) << error;
        // Values a caller might hold, distinct from anything a loop would set on its own.
        framePeriodUs = 12345;
        buttonHoverHook = DistinctHoverHook;
        inputState.padMapOff = 1;
        const GuardedValues before = GuardedValues::Take();
        const int result = routine();
        EXPECT_EQ(result, row.expected);
        ExpectGuardedValues(before);
        if (result != -1) {
            // The caller's next loop starts from a reset input record: anything still held would
            // read as newly pressed there.
            ResetInputState(inputState);
            PollInput(inputState);
            EXPECT_EQ(inputState.pressedInput & ~kInShift, 0u) << "input left held at the end";
        }
        if (row.check) row.check();
        if (!failedBefore && ::testing::Test::HasFailure()) {
            // The last picture presented, for a person to look at.
            std::string name = row.name;
            for (char& c : name)
                if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
            const std::string path = ::testing::TempDir() + "modal_" + name + ".bmp";
            if (HeadlessDumpLastPresent(path.c_str()) == 0)
                std::fprintf(stderr, "last picture: %s\n", path.c_str());
        }
        buttonHoverHook = nullptr;
        inputState.padMapOff = 0;
    }
}

} // namespace uitest
