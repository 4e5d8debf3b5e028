// The ambient layer on the battle field: its thread on the field's worker slot, the per-frame
// update handed to it, the scrolling that follows the camera, and its drawing over the terrain
// bands.
//
// Hand-over: bit 3 of fieldWorker's flags. The main thread sets it (HandFieldAmbientJob) only
// while it is clear, after the frame's ticks; the thread clears it when the update is done. The
// drawing of the layer and the next frame's ticks both wait for it to clear, since the update
// reads the units and changes the particles.
#pragma once
#include <cstdint>

#include "army/field/ambient_layer.h"
#include "engine/app/thread_slot.h"
#include "engine/render/surface_view.h"

// The one ambient layer of the field, the hub and the area map.
extern CAmbientLayer ambientLayer;

// What one update reads from the main thread's state, taken when the job is handed over so the
// thread never reads a clock or the input record the main thread is changing.
struct AmbientJobInput {
    uint32_t frame = 0;
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    int32_t cameraX = 0;
    int32_t cameraY = 0;
};
// The current frame counter, pointer and camera.
AmbientJobInput CurrentAmbientInput();

// Thread procedure started on fieldWorker: one update per job bit until the stop bit.
void EffectThreadProc(CThreadSlot* slot);
// One update of the field's layer from the current state (the warm-up passes run it on the main
// thread), or from a given one.
void UpdateFieldAmbient();
void UpdateFieldAmbient(const AmbientJobInput& in);
void SpawnAmbientBurst();
void ScrollFieldAmbient(int cameraX, int cameraY);
// The area has an ambient effect.
bool FieldHasAmbient();
// `count` particles in the square `side` pixels wide centred on field point (x, y) lifted by its
// terrain height, as the layer stands now (a fallen unit's burst). Waits for a running update
// first; nothing without an ambient effect, or when the square lies wholly off the layer.
void SpawnAmbientBurstAt(float x, float y, int count, int side);
// Brightens one band of the field: the terrain workers and the main thread's band call it.
void DrawFieldAmbient(const SurfaceView& view, const SurfaceView& band);
// Stops and joins the thread, then switches the effect off (ambientKind 255); the next area
// starts its wind jitter afresh.
void StopEffectThread();

// Main thread: waits until the thread is done with the last job (or does not run), then hands it
// this frame's update. Nothing when the area has no ambient effect.
void HandFieldAmbientJob();
// Main thread: waits until no update is running; the frame's ticks call it first.
void WaitFieldAmbientJob();
