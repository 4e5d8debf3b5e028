// The session records this file owns and the list of resets of the others.
#include "army/session_state.h"

#include <cstring>

ArmySummary armySummary;
uint32_t sideForce[2];
uint32_t campaignFlags = 0;
int32_t areaMapResult = 0;
int32_t sceneCommand = -1;

namespace {
constexpr int kMaxResets = 32;
void (*resets[kMaxResets])();
int resetCount = 0;
} // namespace

void RegisterSessionReset(void (*reset)()) {
    if (!reset) return;
    for (int i = 0; i < resetCount; ++i)
        if (resets[i] == reset) return;
    if (resetCount < kMaxResets) resets[resetCount++] = reset;
}

void ClearSessionState() {
    std::memset(&armySummary, 0, sizeof armySummary);
    std::memset(sideForce, 0, sizeof sideForce);
    campaignFlags = 0;
    areaMapResult = 0;
    sceneCommand = -1; // none chosen
    for (int i = 0; i < resetCount; ++i)
        resets[i]();
}
