#include "army/field/field_workers.h"

void StopFieldWorkers() {
    // No field worker exists yet: there is nothing to ask or wait for.
}

void StopOnlineWorker() {
    // No online report worker exists yet: there is nothing to ask or wait for.
}
