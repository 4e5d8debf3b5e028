// The program entry: the game keeps no command-line options.
#include "engine/startup.h"

int main() {
    return WinMain("") == 0 ? 0 : 1;
}
