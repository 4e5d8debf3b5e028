// The built executable run scripted, each run in a folder of its own beside a copy of dt/.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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

// The one way the tests start a child: the test's environment with the given entries over it,
// standard error caught, standard output dropped, the exit status read back.
TEST(ChildProcessTest, EnvironmentStandardErrorAndStatusComeBack) {
    ::setenv("MG_CHILD_KEPT", "inherited", 1);
    ::setenv("MG_CHILD_GIVEN", "old", 1);
    const RunResult r = gamerun::Run(
        {"/bin/sh", "-c", "echo \"$MG_CHILD_KEPT|$MG_CHILD_GIVEN|$MG_CHILD_NEW\" >&2; echo out; exit 3"},
        {"MG_CHILD_GIVEN=given", "MG_CHILD_NEW=new"}, 30);
    ::unsetenv("MG_CHILD_KEPT");
    ::unsetenv("MG_CHILD_GIVEN");
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "inherited|given|new\n");

    // A child of its own group, found on PATH, is ended and reaped with everything it started.
    gamerun::SpawnOptions group;
    group.ownGroup = true;
    const pid_t pid = gamerun::Spawn({"sh", "-c", "sleep 60 & wait"}, {}, group);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::getpgid(pid), pid);
    gamerun::EndProcessGroup(pid);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

} // namespace
