// What the scripted runs of the real program share: the scripts kept as files, the first start's
// input, input lines timed for the real program's screens, and the checks on how a run ended.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game_run.h"
#include "script_lines.h"

namespace gamerun {

// The whole file, empty when it cannot be read.
inline std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A script of tests/game/scripts by its file name; empty when it cannot be read.
inline std::string ScriptFile(const std::string& name) {
    return ReadFileText((std::filesystem::path(MG_FIXTURES).parent_path() / "game/scripts" / name).string());
}

// First start (the window question, language, settings, prologue) and the title page: the saved
// scene or the new game comes next.
inline constexpr char kFirstStart[] = "@0 answer no\n"
                                      "@10 key enter down\n@11 key enter up\n"
                                      "@40 key esc down\n@41 key esc up\n"
                                      "@80 key esc down\n@90 key esc up\n"
                                      "@200 key space down\n@201 key space up\n";

// A left click at (x, y) at pump `at`, slow enough for any of the program's screens.
inline std::string Click(int x, int y, int at) {
    return scriptlines::Click(at, x, y, 10, 40);
}

// A key pressed at pump `at`.
inline std::string Key(const char* key, int at) {
    return scriptlines::Key(at, key);
}

// Enter pressed every 100 pumps from `from` on, before `to`.
inline std::string EnterEvery100(int from, int to) {
    std::string s;
    for (int at = from; at < to; at += 100)
        s += Key("enter", at);
    return s;
}

// As EnterEvery100, with the pointer nudged at each press: the game stays in pointer mode, so a
// list shown after the last page keeps no keyboard cursor and the Enters left over do nothing.
inline std::string EnterWithThePointerEvery100(int from, int to) {
    std::string s;
    for (int at = from; at < to; at += 100)
        s += "@" + std::to_string(at) + " mouse " + std::to_string(940 + (at / 100) % 2) + " 150\n" +
             Key("enter", at);
    return s;
}

// Runs the game in the folder headless with the script, its web requests sent to the server at
// `serverAddress`.
inline RunResult RunHeadlessWithServer(const RunFolder& folder, const std::string& script,
                                       const std::string& serverAddress) {
    const std::string scriptPath = folder.path() + ".script";
    std::ofstream(scriptPath) << script;
    RunResult r = Run({folder.Exe()}, {"MG3_SCRIPT=" + scriptPath, "MG3_SERVER=" + serverAddress}, 120);
    std::filesystem::remove(scriptPath);
    return r;
}

// The run ended by itself, with status 0 and no sanitizer report. Fatal when it did not end.
inline void ExpectCleanExit(const RunResult& run) {
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
}

// As ExpectCleanExit, and the data it read was neither missing nor damaged.
inline void ExpectCleanExitWithData(const RunResult& run) {
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExit(run));
    EXPECT_EQ(run.err.find("missing"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;
}

} // namespace gamerun
