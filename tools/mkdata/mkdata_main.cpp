// mkdata: builds the game's data set and packs, lists and unpacks LE7 archives.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/mkdata_commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunMkdata(args, stdout, stderr);
}
