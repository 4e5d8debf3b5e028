#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct RunResult {
    int status = -1;
    std::string err;
};

// Runs the game with an input script; returns its exit status and standard error.
RunResult RunGame(const std::string& script, bool writeScript = true) {
    const std::string base = "/tmp/mg_exe_" + std::to_string(getpid());
    const std::string scriptPath = base + ".txt", errPath = base + ".err";
    if (writeScript) std::ofstream(scriptPath) << script;
    std::string cmd = "MG3_SCRIPT=" + (writeScript ? scriptPath : script) + " " + MG_BINARY_DIR +
                      "/morvelgrisk3 </dev/null >/dev/null 2>" + errPath;
    RunResult r;
    int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errPath);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    std::remove(scriptPath.c_str());
    std::remove(errPath.c_str());
    return r;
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
    RunResult missing = RunGame("/nonexistent/script.txt", false);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read the input script"), std::string::npos) << missing.err;
}

} // namespace
