// The terrain's band workers draw two bands of the field window while the main thread draws the
// third: for every split the picture equals one band drawn alone, frame after frame. A worker
// without a terrain ends at once, and the generator on a thread of its own gives the same field
// while the main thread draws from the shared generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "army/terrain/terrain.h"
#include "engine/render/render_tables.h"
#include "army/terrain/terrain_fixture.h"

namespace {

constexpr uint16_t kUntouched = 0xffff;

class TerrainThreads : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        BuildTrigTables();
        area = new CTerrain;
        ASSERT_EQ(area->Create(1040, 1040), 0);
        area->minHeight = -100;
        RandState state;
        SeedRand(state, 31);
        TerrainRng rng(state);
        ASSERT_EQ(area->Generate(1, false, rng), 0);
        terrain_test::PrepareForDrawing(*area);
        terrain_test::FillLightMap(*area);
    }
    static void TearDownTestSuite() {
        delete area;
        area = nullptr;
    }
    static CTerrain* area;
};
CTerrain* TerrainThreads::area = nullptr;

SurfaceView ScreenOf(std::vector<uint16_t>& pixels) {
    return SurfaceView{pixels.data(), 0, 0, 960, 540, 1920};
}

TEST_F(TerrainThreads, WorkerBandsMatchOneBandForEverySplit) {
    terrain_test::TestPalette pal;
    CTerrain& t = *area;
    ASSERT_EQ(t.StartWorkers(), 0);
    ASSERT_TRUE(t.WorkerRunning(0));
    ASSERT_TRUE(t.WorkerRunning(1));
    for (int frame = 0; frame < 6; ++frame) {
        const int cx = 100 + frame * 57, cy = 80 + frame * 41;
        for (int split : {-200, 0, 200}) {
            // A few light-map columns change between the frames of one camera: the workers
            // redraw them in the kept terrain picture while the other columns are copied.
            for (int y = 100; y < 200; ++y) {
                const int x = (split + 286 + frame * 7) % 572;
                t.lightMap.Set(x, y, t.lightMap.At(x, y) ^ 1);
            }
            std::vector<uint16_t> whole(960 * 540, kUntouched);
            t.DrawBand(0, ScreenOf(whole), SurfaceView{nullptr, kFieldViewX, kFieldViewY, 572, 392, 0}, cx,
                       cy, pal.palette);
            std::vector<uint16_t> parts(960 * 540, kUntouched);
            t.splitLine = split;
            t.StartBandJobs(ScreenOf(parts), cx, cy, pal.palette);
            t.DrawMainBand();
            t.MoveSplit(t.FinishBandJobs());
            EXPECT_TRUE(parts == whole) << "frame " << frame << " split " << split;
            if (split == 200) { // the frame before took the picture from this camera
                EXPECT_LT(t.picture.RedrawnColumns(), 572) << "frame " << frame;
            }
        }
    }
    t.StopWorkers();
    EXPECT_FALSE(t.WorkerRunning(0));
    EXPECT_FALSE(t.workers[0].HasThread());

    // With the workers gone the main thread draws their bands.
    std::vector<uint16_t> whole(960 * 540, kUntouched), parts(960 * 540, kUntouched);
    t.DrawBand(0, ScreenOf(whole), SurfaceView{nullptr, kFieldViewX, kFieldViewY, 572, 392, 0}, 300, 300,
               pal.palette);
    t.splitLine = 0;
    t.DrawFieldBands(ScreenOf(parts), 300, 300, pal.palette);
    EXPECT_TRUE(parts == whole);
}

TEST_F(TerrainThreads, HudCopyJobCopiesTheWorkSurface) {
    CTerrain& t = *area;
    ASSERT_EQ(t.StartWorkers(), 0);
    std::vector<uint16_t> screen(960 * 540, 0);
    const bool hadSurface = workSurface.pixels != nullptr;
    if (!hadSurface) {
        ASSERT_EQ(workSurface.Alloc(960, 540), 0);
    }
    workSurface.Fill(0x1234);
    ASSERT_EQ(t.StartHudCopyJob(0, ScreenOf(screen)), 0);
    t.WaitForWorker(0);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), 0x1234), 960 * 540);
    if (!hadSurface) workSurface.Free();
    t.StopWorkers();
    EXPECT_EQ(t.StartHudCopyJob(0, ScreenOf(screen)), -1);
}

// A band worker that is ready for jobs, and that meets its stop request together with a job
// not yet taken: it then runs the worker's own loop, which must end without doing the job.
void TerrainWorkerMeetingStopAndJobAtOnce(CThreadSlot* slot) {
    slot->SetFlags(CThreadSlot::kStarted);
    constexpr uint32_t both = CThreadSlot::kStopRequest | CThreadSlot::kJobPending;
    while ((slot->flags.load(std::memory_order_acquire) & both) != both)
        std::this_thread::yield();
    TerrainWorkerProc(slot);
}

// A worker that stops with its band's job still pending leaves the job marked, so the frame's
// finish sees that band was not drawn and draws it on the main thread.
TEST_F(TerrainThreads, AWorkerStoppedWithItsJobPendingLeavesTheBandToTheMainThread) {
    terrain_test::TestPalette pal;
    CTerrain& t = *area;
    ASSERT_EQ(t.StartWorkers(), 0); // ties both slots to this terrain
    t.StopWorkers();
    ASSERT_EQ(t.workers[0].Start(TerrainWorkerMeetingStopAndJobAtOnce), 0);
    while (!t.WorkerRunning(0))
        std::this_thread::yield();
    ASSERT_FALSE(t.WorkerRunning(1));

    std::vector<uint16_t> whole(960 * 540, kUntouched), parts(960 * 540, kUntouched);
    t.DrawBand(0, ScreenOf(whole), SurfaceView{nullptr, kFieldViewX, kFieldViewY, 572, 392, 0}, 210, 170,
               pal.palette);
    t.splitLine = 0;
    t.StartBandJobs(ScreenOf(parts), 210, 170, pal.palette);
    t.workers[0].SetFlagsAndWake(CThreadSlot::kStopRequest);
    while (t.workers[0].Running())
        std::this_thread::yield();
    EXPECT_TRUE(t.workers[0].flags.load() & CThreadSlot::kJobPending) << "the job is still marked";
    t.DrawMainBand();
    t.FinishBandJobs();
    EXPECT_TRUE(parts == whole);
    EXPECT_EQ(t.workers[0].flags.load() & CThreadSlot::kJobPending, 0u);
    t.workers[0].Stop();
}

TEST(TerrainWorker, WithoutATerrainItEndsAndItsStopDoesNotHang) {
    CThreadSlot slot; // job words zero: no owning terrain
    ASSERT_EQ(slot.Start(TerrainWorkerProc), 0);
    while (slot.Running())
        std::this_thread::yield();
    EXPECT_EQ(slot.flags.load() & CThreadSlot::kStarted, 0u);
    slot.Stop();
    EXPECT_FALSE(slot.HasThread());
}

TEST(TerrainWorker, StartFailureLeavesTheBandToTheMainThread) {
    CTerrain t;
    ASSERT_EQ(t.Create(800, 600), 0);
    {
        auto maps = t.WriteMaps();
        for (int i = 0; i < t.cellCount; ++i)
            maps.Colours()[i] = static_cast<uint16_t>(i & 0x7fff);
    }
    CThreadSlot::FailNextStarts(1);
    EXPECT_EQ(t.StartWorkers(), -1);
    EXPECT_FALSE(t.WorkerRunning(0));
    EXPECT_TRUE(t.WorkerRunning(1));
    std::vector<uint16_t> parts(960 * 540, kUntouched);
    t.DrawFieldBands(ScreenOf(parts), 0, 0, TerrainPalette{});
    for (int x = kFieldViewX; x < kFieldViewX + kFieldViewWidth; ++x)
        ASSERT_NE(parts[200 * 960 + x], kUntouched) << x;
    t.StopWorkers();
}

TEST(TerrainGenerateThread, OwnGeneratorGivesTheSameFieldWhileTheMainThreadDraws) {
    BuildTrigTables();
    CTerrain a, b;
    ASSERT_EQ(a.Create(720, 720), 0);
    ASSERT_EQ(b.Create(720, 720), 0);
    RandState sa, sb;
    SeedRand(sa, 2024);
    sb = sa;
    TerrainRng ra(sa);
    ASSERT_EQ(a.Generate(3, false, ra), 0);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        TerrainRng rb(sb);
        b.Generate(3, false, rb);
        done.store(true);
    });
    uint32_t sink = 0;
    while (!done.load())
        sink ^= RandNext(randState) ^ RandNext(randState2);
    worker.join();
    EXPECT_EQ(terrain_test::HeightsHash(a), terrain_test::HeightsHash(b));
    EXPECT_EQ(terrain_test::GridHash(a.grid), terrain_test::GridHash(b.grid));
    EXPECT_EQ(std::memcmp(&sa, &sb, sizeof sa), 0);
    (void)sink;
}

} // namespace
