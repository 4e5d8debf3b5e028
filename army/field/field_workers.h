// Stopping the battle field's worker threads.
//
// It runs at shut-down (through the start-up hooks) and at every battle end. The field's
// workers are the terrain bands, the route search and the effect thread of the field slot; the
// online report worker, which has a slot of its own, is ended by the online layer's hook.
#pragma once

// Stops every worker of the battle field: asks each to stop, waits until none is running and
// joins their threads.
void StopFieldWorkers();
