// The two band workers of the field window and the hand-over of their jobs.
//
// Each worker's flag word is the only hand-over: the main thread writes a worker's job fields
// only while its job bit is clear, then sets the bit (release); the worker reads the fields after
// seeing the bit (acquire) and clears it when done (release), after which the main thread may use
// the band's pixels. The fields both workers read (camera, palette) are written only once both
// job bits are clear.
#include <algorithm>
#include <cstring>
#include <thread>

#include "army/terrain/terrain.h"

void (*terrainBandOverlayHook)(const SurfaceView& target, const SurfaceView& band) = nullptr;
void (*terrainSideBarsHook)(const SurfaceView& target) = nullptr;

namespace {

// The owning terrain is kept in job words 2 and 3, the worker's index in word 0.
void SetOwner(CThreadSlot& slot, CTerrain* owner, int index) {
    const auto bits = reinterpret_cast<uintptr_t>(owner);
    slot.job[0].store(static_cast<uint32_t>(index), std::memory_order_relaxed);
    slot.job[2].store(static_cast<uint32_t>(bits & 0xffffffffu), std::memory_order_relaxed);
    slot.job[3].store(static_cast<uint32_t>(static_cast<uint64_t>(bits) >> 32), std::memory_order_relaxed);
}

CTerrain* OwnerOf(const CThreadSlot& slot) {
    const uint64_t bits = (static_cast<uint64_t>(slot.job[3].load(std::memory_order_relaxed)) << 32) |
                          slot.job[2].load(std::memory_order_relaxed);
    return reinterpret_cast<CTerrain*>(static_cast<uintptr_t>(bits));
}

void CopyHud(const SurfaceView& target) {
    if (workSurface.pixels && target.pixels && target.height > 0) {
        const size_t capacity = static_cast<size_t>(target.width) * static_cast<size_t>(target.height) * 2;
        std::memcpy(target.pixels, workSurface.pixels, std::min(workSurface.ByteCount(), capacity));
    }
    if (terrainSideBarsHook) terrainSideBarsHook(target);
}

} // namespace

void TerrainWorkerProc(CThreadSlot* slot) {
    if (!slot) return;
    CTerrain* owner = OwnerOf(*slot);
    const int index = static_cast<int>(slot->job[0].load(std::memory_order_relaxed));
    if (!owner || index < 0 || index >= CTerrain::kWorkers) return;
    slot->SetFlags(CThreadSlot::kRunning | CThreadSlot::kStarted);
    for (;;) {
        const uint32_t f = slot->flags.load(std::memory_order_acquire);
        if (f & CThreadSlot::kStopRequest) break;
        if (f & CThreadSlot::kJobPending) {
            if (owner->jobKind[index] == CTerrain::kJobDrawBand) {
                owner->DrawBandJob(owner->workerTargets[index], owner->bandViews[index]);
            } else if (owner->jobKind[index] == CTerrain::kJobCopyHud) {
                CopyHud(owner->workerTargets[index]);
            }
            slot->ClearFlags(CThreadSlot::kJobPending);
        } else {
            slot->WaitForFlags(CThreadSlot::kJobPending | CThreadSlot::kStopRequest, 1);
        }
    }
    // A job still pending stays marked, so the main thread sees it was not done and draws the band.
    slot->ClearFlags(CThreadSlot::kStarted | CThreadSlot::kStopRequest);
    slot->Finish();
}

bool CTerrain::WorkerRunning(int i) const {
    if (i < 0 || i >= kWorkers) return false;
    const uint32_t f = workers[i].flags.load(std::memory_order_acquire);
    return (f & CThreadSlot::kRunning) && (f & CThreadSlot::kStarted);
}

int CTerrain::StartWorkers() {
    int result = 0;
    for (int i = 0; i < kWorkers; ++i) {
        if (WorkerRunning(i)) continue;
        CThreadSlot& slot = workers[i];
        jobKind[i] = 0;
        SetOwner(slot, this, i);
        if (slot.Start(TerrainWorkerProc) != 0) {
            result = -1;
            continue;
        }
        // Wait until the worker is ready for jobs (or has given up), so the first frame's bands
        // go to it.
        for (;;) {
            const uint32_t f = slot.flags.load(std::memory_order_acquire);
            if ((f & CThreadSlot::kStarted) || !(f & CThreadSlot::kRunning)) break;
            std::this_thread::yield();
        }
    }
    return result;
}

void CTerrain::StopWorkers() {
    for (auto& w : workers)
        w.Stop();
}

void CTerrain::SplitFieldBands(int split, SurfaceView* mainView, SurfaceView* band0, SurfaceView* band1) {
    const int s = std::clamp(split, -kSplitLimit, kSplitLimit);
    const int half = kFieldViewWidth / 2; // 286
    const int w0 = (half - s) / 2;
    *mainView = SurfaceView{nullptr, kFieldViewX, kFieldViewY, half + s, kFieldViewHeight, 0};
    *band0 = SurfaceView{nullptr, kFieldViewX + half + s, kFieldViewY, w0, kFieldViewHeight, 0};
    *band1 = SurfaceView{nullptr, band0->x + w0, kFieldViewY, half - s - w0, kFieldViewHeight, 0};
}

void CTerrain::WaitForWorker(int i, int* waits) const {
    if (i < 0 || i >= kWorkers) return;
    for (;;) {
        const uint32_t f = workers[i].flags.load(std::memory_order_acquire);
        if (!(f & CThreadSlot::kJobPending) || !(f & CThreadSlot::kRunning)) return;
        if (waits) ++*waits;
        std::this_thread::yield();
    }
}

void CTerrain::StartBandJobs(const SurfaceView& target, int cameraX, int cameraY,
                             const TerrainPalette& palette, const SurfaceView& background) {
    for (int i = 0; i < kWorkers; ++i)
        WaitForWorker(i);
    SplitFieldBands(splitLine, &mainBand, &bandViews[0], &bandViews[1]);
    jobTarget = target;
    jobBackground = background;
    jobCameraX = cameraX;
    jobCameraY = cameraY;
    jobPalette = palette;
    picture.BeginFrame(*this, target, background.pixels ? background : target, cameraX, cameraY, palette);
    picture.BeginStraightRows(*this, cameraX, cameraY);
    for (int i = 0; i < kWorkers; ++i) {
        bandOwnedByMain[i] = !WorkerRunning(i);
        if (bandOwnedByMain[i]) continue;
        workerTargets[i] = target;
        jobKind[i] = kJobDrawBand;
        workers[i].SetFlagsAndWake(CThreadSlot::kJobPending);
    }
}

void CTerrain::DrawBandJob(const SurfaceView& target, const SurfaceView& band) {
    const SurfaceView& background = jobBackground.pixels ? jobBackground : target;
    if (!picture.DrawBand(*this, target, background, band)) {
        if (jobBackground.pixels && target.pixels && band.width > 0)
            for (int r = band.y; r < band.y + band.height; ++r)
                std::memcpy(target.pixels + static_cast<ptrdiff_t>(r) * target.width + band.x,
                            background.pixels + static_cast<ptrdiff_t>(r) * background.width + band.x,
                            static_cast<size_t>(band.width) * sizeof *target.pixels);
        uint16_t* lit = target.pixels ? picture.StraightLitRows(band) : nullptr;
        DrawBand(band.x - kFieldViewX, target, band, jobCameraX + band.x - kFieldViewX,
                 jobCameraY + band.y - kFieldViewY, jobPalette, lit);
        if (lit) picture.StraightBandDrawn(band.width);
    }
    if (terrainBandOverlayHook) terrainBandOverlayHook(target, band);
}

void CTerrain::DrawMainBand() {
    DrawBandJob(jobTarget, mainBand);
}

int CTerrain::FinishBandJobs() {
    int waits = 0;
    for (int i = 0; i < kWorkers; ++i) {
        if (bandOwnedByMain[i]) continue;
        WaitForWorker(i, &waits);
        if (workers[i].flags.load(std::memory_order_acquire) & CThreadSlot::kJobPending) {
            // The worker ended without taking the job: its band is drawn here.
            workers[i].ClearFlags(CThreadSlot::kJobPending);
            bandOwnedByMain[i] = true;
        }
    }
    for (int i = 0; i < kWorkers; ++i)
        if (bandOwnedByMain[i]) {
            DrawBandJob(jobTarget, bandViews[i]);
            bandOwnedByMain[i] = false;
        }
    return waits;
}

void CTerrain::MoveSplit(int waits) {
    splitLine = std::clamp(splitLine + (waits / 2 >= 1 ? 1 : -1), -kSplitLimit, kSplitLimit);
}

int CTerrain::StartHudCopyJob(int i, const SurfaceView& target) {
    if (!WorkerRunning(i)) return -1;
    WaitForWorker(i);
    workerTargets[i] = target;
    jobKind[i] = kJobCopyHud;
    workers[i].SetFlagsAndWake(CThreadSlot::kJobPending);
    return 0;
}

int CTerrain::DrawFieldBands(const SurfaceView& target, int cameraX, int cameraY,
                             const TerrainPalette& palette) {
    StartBandJobs(target, cameraX, cameraY, palette);
    DrawMainBand();
    return FinishBandJobs();
}
