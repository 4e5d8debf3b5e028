// Stopping the battle field's worker threads and its online report worker.
//
// Both run at shut-down (through the start-up hooks) and the field ones at every battle end.
// The field's workers are the terrain bands, the route search and the effect thread of the
// field slot; the online report worker has a slot of its own.
#pragma once

// Stops every worker of the battle field: asks each to stop, waits until none is running and
// joins their threads.
void StopFieldWorkers();
// Sets the stop bit of the online report worker and waits until it is no longer running (its
// thread is joined later, when the battle object goes).
void StopOnlineWorker();
