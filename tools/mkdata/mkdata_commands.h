// The commands of the mkdata tool, as a library so tests run them in-process. Each command
// takes its own arguments (after the command name) and writes results to `out` and one-line
// failure messages to `err`; the result is the process exit status.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct MkdataCommand {
    const char* name;
    const char* usage; // arguments, for the usage text
    int (*run)(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
};

// Every command, in the order the usage text lists them. Later commands are added here.
const std::vector<MkdataCommand>& MkdataCommands();

// Dispatches `args` (args[0] is the command name). 0 on success, 1 on a failure, 2 on wrong use.
int RunMkdata(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
