// A field frame uses four threads: the main thread's band, the two terrain workers' bands and the
// ambient thread's update of the layer the bands brighten. Frames drawn with all of them running
// equal frames drawn on the main thread alone, while the camera moves between frames as the
// ticks move it.
#include <gtest/gtest.h>

#include "army/field/battle_scene_fixture.h"

namespace {

using namespace field_test;

struct FieldDrawThreads : BattleScene {
    // Frames of a camera walking right and down; the hash of every frame.
    std::vector<uint64_t> Run(int frames) {
        std::vector<uint64_t> hashes;
        // As an area starts: the thread (if any) keeps running only for the second run.
        const bool threaded = battleObject.fieldWorker.Running();
        if (!threaded) StopEffectThread();
        fieldState.ambientKind = 0;
        EXPECT_EQ(ambientLayer.ReservePool(32000), 0);
        EXPECT_EQ(ambientLayer.Resize(636, 456), 0);
        ambientLayer.Seed(5);
        ambientLayer.RandomizeWind(33, 12);
        ambientSettings = AmbientSettings{15, -32, -32};
        fieldCamera = FieldCamera{600, 500};
        for (int f = 0; f < frames; ++f) {
            frameCounter = 100 + static_cast<uint32_t>(f);
            WaitFieldAmbientJob();
            fieldCamera.x += 3;
            fieldCamera.y += (f % 3 == 0) ? 5 : 0;
            HandFieldAmbientJob();
            hashes.push_back(Render(f % 2 ? 150 : -150));
        }
        WaitFieldAmbientJob();
        return hashes;
    }
};

TEST_F(FieldDrawThreads, WorkersAndAmbientThreadDrawWhatOneThreadDraws) {
    const std::vector<uint64_t> alone = Run(12);
    ASSERT_EQ(terrain.StartWorkers(), 0);
    StopEffectThread();
    ASSERT_EQ(battleObject.fieldWorker.Start(EffectThreadProc), 0);
    const std::vector<uint64_t> threaded = Run(12);
    StopEffectThread();
    EXPECT_FALSE(battleObject.fieldWorker.Running());
    ASSERT_EQ(alone.size(), threaded.size());
    for (size_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(alone[i], threaded[i]) << "frame " << i;
    EXPECT_GT(ambientLayer.particleCount, 0);
}

} // namespace
