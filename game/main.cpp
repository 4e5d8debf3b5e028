// The program entry: the game keeps no command-line options.
#include "engine/startup.h"
#include "engine/system_data.h"

int main() {
    InstallSystemData();
    // WinMain's -1 (the kit or the start-up failed) leaves the process with status 255.
    return WinMain("");
}
