// mkdata: builds the game's data set and packs, lists and unpacks LE7 archives.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkdata COMMAND ...\n");
        return 2;
    }
    std::fprintf(stderr, "mkdata: unknown command\n");
    return 2;
}
