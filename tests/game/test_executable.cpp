// The built executable run scripted, each run in a folder of its own beside a copy of dt/.
#include <gtest/gtest.h>

#include <string>

#include "game_run.h"

namespace {

using gamerun::RunResult;

RunResult RunGame(const std::string& script) {
    gamerun::RunFolder folder;
    return gamerun::RunHeadless(folder, script);
}

// The script variable naming a file that does not exist.
RunResult RunGameWithMissingScript() {
    gamerun::RunFolder folder;
    return gamerun::Run({folder.Exe()}, {"MG3_SCRIPT=/nonexistent/script.txt"}, 120);
}

TEST(ExecutableTest, ScriptedRunClosesWithStatusZero) {
    RunResult r = RunGame("@0 answer no\n@2 key enter down\n@3 key enter up\n@6 close\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.err.find("[message box] MorvelGrisk3 - Window Setting -: Full Screen?\n(NO = Window Mode) -> no"),
        std::string::npos)
        << r.err;
}

TEST(ExecutableTest, ScriptEndingWithoutCloseStillEnds) {
    RunResult r = RunGame("@3 key esc down\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ExecutableTest, BadScriptIsAClearErrorNotACrash) {
    RunResult bad = RunGame("@1 key enter down\n@2 fly away\n");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("line 2: unknown event \"fly\""), std::string::npos) << bad.err;
    RunResult missing = RunGameWithMissingScript();
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read the input script"), std::string::npos) << missing.err;
}

} // namespace
