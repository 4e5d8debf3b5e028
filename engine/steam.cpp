/*
 * Returns 1 for any command line, so start-up always proceeds with Steam up.
 */
#include "engine/steam.h"

int SetUpSteam(const char*) {
    return 1;
}
