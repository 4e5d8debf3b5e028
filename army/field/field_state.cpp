/*
 * Defines the battle field's per-battle records and zeroes every one of them whenever the session
 * records are reset.
 */
#include "army/field/field_state.h"

#include <cstring>

#include "army/session_state.h"

FieldState fieldState;
VersusState versusState;
FieldCamera fieldCamera;
uint8_t areaOutcome;
uint32_t fieldTickCount;
uint32_t soundRequests[2];
uint32_t hintFlags;
int32_t pendingMessage;

namespace {
void ClearFieldRecords() {
    std::memset(&fieldState, 0, sizeof fieldState);
    std::memset(&versusState, 0, sizeof versusState);
    areaOutcome = 0;
    fieldTickCount = 0;
    soundRequests[0] = soundRequests[1] = 0;
    hintFlags = 0;
    pendingMessage = 0;
}
} // namespace

// Runs at static start-up: the comma expression registers ClearFieldRecords with the session
// reset, and the bool exists only so that the call happens.
const bool kFieldRecordsRegistered = (RegisterSessionReset(ClearFieldRecords), true);
