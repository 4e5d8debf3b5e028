// Stopping the battle field's worker threads and its online report worker.
//
// Both run at shut-down (through the start-up hooks) and the field ones at every battle end.
// The field's workers (the terrain bands, the route search, the effect thread) and the online
// report worker are not built yet: each stop below is where its worker's stop goes when it
// lands, so shut-down already runs them in their place and order.
#pragma once

// Stops every worker of the battle field: asks each to stop and waits until none is running.
void StopFieldWorkers();
// Sets the stop bit of the online report worker and waits until it is no longer running (its
// thread is joined later, when the battle object goes).
void StopOnlineWorker();
