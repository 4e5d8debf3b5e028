#include "army/field/field_state.h"

#include <cstring>

#include "army/session_state.h"

FieldState fieldState;
VersusState versusState;
FieldCamera fieldCamera;

namespace {
void ClearFieldRecords() {
    std::memset(&fieldState, 0, sizeof fieldState);
    std::memset(&versusState, 0, sizeof versusState);
}
} // namespace

const bool kFieldRecordsRegistered = (RegisterSessionReset(ClearFieldRecords), true);
