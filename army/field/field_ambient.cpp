/*
 * Runs the field's ambient particle layer. Each update scrolls the layer with the camera, jitters
 * its wind every eighth frame and spawns a burst every third frame. It then stirs the wind at the
 * pointer, at field objects and at deployed units, moves the particles and refreshes their light.
 * The update runs on the field worker thread, which reads a snapshot of frame, pointer and camera
 * from jobInput. When that thread is not running, the update runs on the main thread instead.
 * Main-thread entries that touch the particles wait for the job bit to clear first, and an
 * ambientKind of 255 makes them all return at once.
 */
#include "army/field/field_ambient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "army/field/area_setup.h"
#include "army/field/battle.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/terrain/terrain.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"

CAmbientLayer ambientLayer;

namespace {

// The ambientKind value for an area without an ambient effect; StopEffectThread sets it.
constexpr uint8_t kNoAmbient = 255;
constexpr int kLightDecay = 8;
// How many random bursts refill the layer when one scroll moves it by a whole layer width or
// height or more.
constexpr int kWarmBursts = 26;

// The input of the job handed over; written only while the job bit is clear.
AmbientJobInput jobInput;
// Alternates the half of the wind grid that the jitter visits.
uint8_t jitterToggle = 0;

bool NoAmbient() {
    return fieldState.ambientKind == kNoAmbient;
}

// The three draws every spawn template starts with, in their order.
AmbientParticle DrawTemplate(CAmbientLayer& layer) {
    // All three draws come from layer.rand, so their order fixes every later value from that
    // state: dy in -100..80, dx in -20..120, light in 90..255.
    AmbientParticle t{};
    t.dy = static_cast<int8_t>(RandRangeOf(layer.rand, -100, 80));
    t.dx = static_cast<int8_t>(RandRangeOf(layer.rand, -20, 120));
    t.light = static_cast<uint8_t>(RandRangeOf(layer.rand, 90, 255));
    return t;
}

// A field point's lift on the screen: the terrain height / 6, -1 for a hole.
int TerrainLift(float fx, float fy) {
    // No height map, or a point off the terrain, gives no lift; inside it a height of 30 lifts 5
    // pixels, and any negative height gives -1.
    if (!terrain.Heights()) return 0;
    const int x = static_cast<int>(fx);
    const int y = static_cast<int>(fy);
    if (x < 0 || y < 0 || x >= terrain.width || y >= terrain.height) return 0;
    const int h = terrain.HeightAt(x, y);
    return h < 0 ? -1 : h / 6;
}

// Spins with yields until either no job is pending or the thread is not running, so a thread that
// never started or has stopped cannot block the main thread.
void WaitJobBit() {
    CThreadSlot& slot = battleObject.fieldWorker;
    for (;;) {
        const uint32_t f = slot.flags.load(std::memory_order_acquire);
        if (!(f & CThreadSlot::kJobPending) || !(f & CThreadSlot::kRunning)) return;
        std::this_thread::yield();
    }
}

} // namespace

AmbientJobInput CurrentAmbientInput() {
    return AmbientJobInput{frameCounter, inputState.pointerX, inputState.pointerY, fieldCamera.x,
                           fieldCamera.y};
}

// One draw picks the shape: when d % 100 is below 90, a small rectangle anywhere on the layer;
// otherwise a large one near the top-left. With darkness 40, a small burst is 40..65 wide and
// 50..80 high and holds 40..69 particles (40 plus 0..29).
void SpawnAmbientBurst() {
    CAmbientLayer& layer = ambientLayer;
    AmbientParticle t = DrawTemplate(layer);
    const uint32_t d = RandNext(layer.rand);
    const int s = ambientSettings.darkness;
    const int W = layer.Width();
    const int H = layer.Height();
    AmbientRect r;
    int count;
    if (d % 100 < 90) {
        r.width = RandRangeOf(layer.rand, 35, 60) + s / 8;
        r.height = RandRangeOf(layer.rand, 45, 75) + s / 7;
        r.x = RandRangeOf(layer.rand, 0, W - r.width);
        r.y = RandRangeOf(layer.rand, 0, H - r.height);
        count = s + static_cast<int>(RandNext(layer.rand) % 30);
    } else {
        // The large burst is half the layer wide less 100 and the layer's height less 100 high,
        // with 2 * darkness + 0..99 particles.
        r.width = W / 2 - 100;
        r.height = H - 100;
        r.x = RandRangeOf(layer.rand, 0, 80);
        r.y = RandRangeOf(layer.rand, 80, 100);
        count = static_cast<int>(RandNext(layer.rand) % 100) + 2 * s;
    }
    layer.SpawnInRect(count, r, t);
}

bool FieldHasAmbient() {
    return !NoAmbient();
}

void SpawnAmbientBurstAt(float x, float y, int count, int side) {
    // Non-finite points and points beyond a million pixels are rejected before the int casts
    // below, so those casts stay in range.
    if (NoAmbient() || count < 1 || side < 1 || !std::isfinite(x) || !std::isfinite(y)) return;
    if (std::fabs(x) > 1e6f || std::fabs(y) > 1e6f) return;
    // The layer's thread reads and moves the particles while an update runs.
    WaitJobBit();
    CAmbientLayer& layer = ambientLayer;
    AmbientParticle t = DrawTemplate(layer);
    // Field point to layer coordinates: camera and layer offset subtracted, and the lift raises
    // it. For example x 500, camera 200 and offset 10 give lx 290, so a side of 20 puts the
    // square's left edge at 280.
    const int lx = static_cast<int>(x) - fieldCamera.x - ambientSettings.offsetX;
    const int ly = static_cast<int>(y) - fieldCamera.y - ambientSettings.offsetY - TerrainLift(x, y);
    const AmbientRect r{lx - side / 2, ly - side / 2, side, side};
    // Off the layer the burst would pile up on its edge: a fall out of sight brings none.
    if (r.x + r.width <= 0 || r.y + r.height <= 0 || r.x >= layer.Width() || r.y >= layer.Height()) return;
    layer.SpawnInRect(count, r, t);
}

void ScrollFieldAmbient(int cameraX, int cameraY) {
    if (NoAmbient()) return;
    CAmbientLayer& layer = ambientLayer;
    int sx = 0, sy = 0;
    // Scroll moves the layer and its offsets and reports the shift in sx, sy; nothing more happens
    // when it reports no move.
    if (!layer.Scroll(cameraX, cameraY, &ambientSettings.offsetX, &ambientSettings.offsetY, &sx, &sy)) return;
    AmbientParticle t = DrawTemplate(layer);
    const int W = layer.Width();
    const int H = layer.Height();
    // A jump of a full layer width or height leaves no old particles in sight, so the whole layer
    // is refilled with bursts instead of edge strips.
    if (std::abs(sx) >= W || std::abs(sy) >= H) {
        for (int i = 0; i < kWarmBursts; ++i)
            SpawnAmbientBurst();
        return;
    }
    // Each strip is 20..50 long at a random place along the edge and depth deep, and gets 2..4
    // particles; vertical strips run down the layer, horizontal ones across it.
    auto strips = [&](int times, bool vertical, int from, int depth) {
        for (int k = 0; k < times; ++k) {
            const int len = RandRangeOf(layer.rand, 20, 50);
            const int at = RandRangeOf(layer.rand, 0, (vertical ? H : W) - len - 1);
            const int n = RandRangeOf(layer.rand, 2, 4);
            const AmbientRect r =
                vertical ? AmbientRect{from, at, depth, len} : AmbientRect{at, from, len, depth};
            layer.SpawnInRect(n, r, t);
        }
    };
    // The strips sit against the right edge for a negative sx and from column 1 for a positive one
    // (top and bottom likewise for sy). For sx = -3 that is 4 strips, 24 deep, starting at x = W -
    // 25.
    if (sx < 0) strips(1 - sx, true, W - (21 - sx) - 1, 21 - sx);
    if (sx > 0) strips(sx + 1, true, 1, sx + 21);
    if (sy < 0) strips(1 - sy, false, H - (21 - sy) - 1, 21 - sy);
    if (sy > 0) strips(sy + 1, false, 1, sy + 21);
}

void UpdateFieldAmbient() {
    UpdateFieldAmbient(CurrentAmbientInput());
}

void UpdateFieldAmbient(const AmbientJobInput& in) {
    if (NoAmbient()) return;
    CAmbientLayer& layer = ambientLayer;
    // The scroll comes first because the offsets read below must be this frame's.
    ScrollFieldAmbient(in.cameraX, in.cameraY);
    // Frames 1, 9, 17, … jitter the wind, alternating between the two halves of the wind grid.
    if (in.frame % 8 == 1) {
        layer.JitterWind(layer.baseWindX, layer.baseWindY, jitterToggle);
        jitterToggle ^= 1;
    }
    if (in.frame % 3 == 0) SpawnAmbientBurst();
    const int ox = ambientSettings.offsetX;
    const int oy = ambientSettings.offsetY;
    {
        const int s = RandRangeOf(layer.rand, 50, 60);
        // The pointer is taken into layer coordinates by removing the layer offset and the field
        // view's origin.
        layer.StirWindAt(in.pointerX - ox - kFieldViewX, in.pointerY - oy - kFieldViewY, s);
    }
    // Objects and units stir the air on the side the wind comes from.
    const int objectSide = layer.baseWindX < 1 ? 8 : 0;
    // The count is clamped to the table, and slot 0 is skipped; empty objects (type 0) stir
    // nothing.
    const int objects = std::clamp<int>(fieldState.objectCount, 0, kFieldObjectSlots);
    for (int i = 1; i < objects; ++i) {
        const FieldObject& o = fieldObjects[i];
        if (o.type == 0) continue;
        const int s = RandRangeOf(layer.rand, 50, 60);
        // An object stirs 4 pixels left of its point, or 4 right when baseWindX is below 1, and 4
        // pixels up plus its terrain lift.
        layer.StirWindAt(static_cast<int>(o.x) - in.cameraX - ox - 4 + objectSide,
                         static_cast<int>(o.y) - in.cameraY - oy - 4 - TerrainLift(o.x, o.y), s);
    }
    // Units stir 6 pixels right of their point when baseWindX is below 1, else 6 pixels left.
    const int v = layer.baseWindX < 1 ? 6 : -6;
    const CSortList& order = battleObject.battleOrder;
    const int used = std::min(order.owner[1], order.capacity);
    // Entries past owner[1] or capacity are never read; items outside 1..kChrSlots-1 and empty,
    // dead or undeployed units are skipped.
    for (int i = 0; i < used; ++i) {
        const intptr_t u = order[i].item;
        if (u < 1 || u >= kChrSlots) continue;
        const CChr& c = gameState.chrTable[u];
        if (c.index == 0 || c.hp <= 0 || !(c.flags & kChrDeployed)) continue;
        const int s = RandRangeOf(layer.rand, 50, 60);
        layer.StirWindAt(static_cast<int>(c.x) - in.cameraX - ox + v,
                         static_cast<int>(c.y) - in.cameraY - oy - 4 - TerrainLift(c.x, c.y), s);
    }
    // The frame's parity goes to the particle update, so its first argument alternates 0, 1 from
    // frame to frame. Light is decayed before the new light is accumulated.
    layer.UpdateParticles(static_cast<int>(in.frame % 2), 2);
    layer.DecayLight(kLightDecay);
    layer.AccumulateLight();
}

// Sets the running bit, then loops until a stop is requested; the stop bit is checked before a
// pending job. Each job runs from jobInput, and clearing the pending bit afterwards is what
// releases WaitJobBit on the main thread.
void EffectThreadProc(CThreadSlot* slot) {
    if (!slot) return;
    slot->SetFlags(CThreadSlot::kRunning);
    for (;;) {
        const uint32_t f = slot->flags.load(std::memory_order_acquire);
        if (f & CThreadSlot::kStopRequest) break;
        if (f & CThreadSlot::kJobPending) {
            UpdateFieldAmbient(jobInput);
            slot->ClearFlags(CThreadSlot::kJobPending);
        } else {
            // A real-time wait: the platform's sleep would move a headless run's clock.
            slot->WaitForFlags(CThreadSlot::kJobPending | CThreadSlot::kStopRequest, 1);
        }
    }
    // A job left pending at the stop is dropped without running.
    slot->ClearFlags(CThreadSlot::kJobPending);
    slot->Finish();
}

void HandFieldAmbientJob() {
    if (NoAmbient()) return;
    // Waiting here keeps jobInput untouched while an update may still be reading it.
    WaitJobBit();
    CThreadSlot& slot = battleObject.fieldWorker;
    if (!slot.Running()) {
        // No thread to take it: the update runs here, so the layer still moves.
        UpdateFieldAmbient();
        return;
    }
    // Written before the bit is set, because the thread reads jobInput as soon as it sees the bit.
    jobInput = CurrentAmbientInput();
    slot.SetFlagsAndWake(CThreadSlot::kJobPending);
}

void WaitFieldAmbientJob() {
    WaitJobBit();
}

void DrawFieldAmbient(const SurfaceView& view, const SurfaceView& band) {
    if (NoAmbient()) return;
    // Drawing waits so no band draws particles halfway through an update. The draw origin is the
    // layer offset moved by the field view's origin.
    WaitJobBit();
    ambientLayer.Draw(view, band, ambientSettings.offsetX + kFieldViewX,
                      ambientSettings.offsetY + kFieldViewY);
}

void StopEffectThread() {
    CThreadSlot& slot = battleObject.fieldWorker;
    // Only a slot with a thread is stopped; the settings and ambientKind are reset in either case,
    // so every entry above returns early until an area sets ambientKind again.
    if (slot.HasThread()) slot.Stop();
    ambientSettings = AmbientSettings{0, 0, 0};
    fieldState.ambientKind = kNoAmbient;
    // Every area's wind jitter starts on the same half.
    jitterToggle = 0;
}
