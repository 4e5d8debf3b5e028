// The terrain kept between frames never shows: after every kind of change between two frames the
// frame drawn from the kept picture equals the frame drawn without it, and the picture redraws
// no column, some columns or every column as the change asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "army/field/battle_scene_fixture.h"
#include "army/field/combat.h"
#include "army/terrain/area_colours.h"

namespace {

using namespace field_test;

enum class Redraw { kNone, kSome, kAll };

struct PictureCase {
    const char* name;
    std::function<void()> setUp; // before the first frame
    std::function<void()> change;
    Redraw redraw;
    int splitBefore = 0, splitAfter = 0;
    bool workersBefore = false, workersAfter = false;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

CChr& Hero(int i) {
    return gameState.chrTable[i];
}

const PictureCase kCases[] = {
    {"NothingChanged", nullptr, [] {}, Redraw::kNone},
    {"HaloMovedOneColumn", nullptr, [] { Hero(2).x += 1.0f; }, Redraw::kSome},
    {"HaloVanished", nullptr, [] { Hero(2).hp = 0; }, Redraw::kSome},
    {"HaloAppeared", [] { Hero(2).hp = 0; }, [] { Hero(2).hp = 50; }, Redraw::kSome},
    {"CameraMovedRight", nullptr, [] { fieldCamera.x += 1; }, Redraw::kAll},
    {"CameraMovedDown", nullptr, [] { fieldCamera.y += 1; }, Redraw::kAll},
    {"CraterDug", nullptr, [] { DigCrater(700, 600, 12, 8, -1); }, Redraw::kSome},
    {"KillStain", nullptr, [] { PaintKillStain(gameState.chrTable[120], &Hero(1)); }, Redraw::kSome},
    {"LightTablesRetinted", nullptr, [] { SetAreaTint(groundColourSet, cliffColourSet); }, Redraw::kAll},
    {"CliffColoursRewritten", nullptr,
     [] {
         for (int i = 0; i < 512; ++i)
             heightColourPicture.pixels[1024 + i] ^= 0x1f;
     },
     Redraw::kAll},
    {"DivisorSwungByConfusion", nullptr,
     [] {
         Hero(1).status = kStatusConfusion;
         blinkPhases.phase[1] = 5; // divisor 8 this frame
     },
     Redraw::kAll},
    {"LowestHeightRaised", nullptr, [] { terrain.minHeight = -40; }, Redraw::kAll},
    {"BackgroundChanged", nullptr,
     [] {
         for (int y = kFieldViewY; y < kFieldViewY + kFieldViewHeight; ++y)
             for (int x = 400; x < 420; ++x)
                 workSurface.pixels[y * 960 + x] ^= 0x7fff;
     },
     Redraw::kSome},
    {"SplitMoved", nullptr, [] {}, Redraw::kNone, -200, 200, true, true},
    {"WorkersStarted", nullptr, [] {}, Redraw::kNone, 100, 100, false, true},
    {"WorkersStopped", nullptr, [] {}, Redraw::kNone, -100, -100, true, false},
};

struct TerrainPictureTest : BattleScene, ::testing::WithParamInterface<PictureCase> {
    void SetUp() override {
        BattleScene::SetUp();
        MakeHalos(dgImage, 14); // with the kill stains' blots
        terrain.minHeight = -100;
        // Colour sets 0-2 of the height colour picture; set 1 colours the cliffs.
        ASSERT_EQ(heightColourPicture.Alloc(1024, 3), 0);
        for (int i = 0; i < 3 * 1024; ++i)
            heightColourPicture.pixels[i] = static_cast<uint16_t>((i * 37) & 0x7fff);
        cliffColourSet = 1;
        terrain.picture.enabled = true;
    }
    void TearDown() override {
        terrain.picture.enabled = true;
        heightColourPicture.Free();
        cliffColourSet = 1;
        BattleScene::TearDown();
    }
    void Workers(bool on) {
        if (on)
            ASSERT_EQ(terrain.StartWorkers(), 0);
        else
            terrain.StopWorkers();
    }
};

TEST_P(TerrainPictureTest, FrameEqualsTheFrameDrawnWithoutIt) {
    const PictureCase& c = GetParam();
    if (c.setUp) c.setUp();
    Workers(c.workersBefore);
    for (int i = 0; i < 3; ++i) // the camera stood still for a frame: the picture holds this one
        Render(c.splitBefore);
    ASSERT_EQ(terrain.picture.RedrawnColumns(), 0);

    c.change();
    Workers(c.workersAfter);
    const uint64_t kept = Render(c.splitAfter);
    const int redrawn = terrain.picture.RedrawnColumns();
    terrain.picture.enabled = false;
    const uint64_t drawn = Render(c.splitAfter);
    if (kept != drawn) Save((std::string("terrain_picture_") + c.name).c_str());
    EXPECT_EQ(kept, drawn);
    switch (c.redraw) {
    case Redraw::kNone:
        EXPECT_EQ(redrawn, 0);
        break;
    case Redraw::kSome:
        EXPECT_GT(redrawn, 0);
        EXPECT_LT(redrawn, CTerrainPicture::kColumns);
        break;
    case Redraw::kAll:
        EXPECT_EQ(redrawn, CTerrainPicture::kColumns);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, TerrainPictureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PictureCase>& p) { return p.param.name; });

// A picture that is switched off forgets what it kept: switched on again, it draws every column.
// A camera that moves draws every column each frame, and the picture is taken again once it
// stands still.
TEST_F(BattleScene, TerrainPictureSwitchedOffAndOnDrawsEverything) {
    terrain.picture.enabled = true;
    for (int i = 0; i < 3; ++i)
        Render(0);
    EXPECT_EQ(terrain.picture.RedrawnColumns(), 0);
    terrain.picture.enabled = false;
    Render(0);
    EXPECT_EQ(terrain.picture.RedrawnColumns(), CTerrainPicture::kColumns);
    terrain.picture.enabled = true;
    Render(0);
    EXPECT_EQ(terrain.picture.RedrawnColumns(), CTerrainPicture::kColumns);
    for (int x : {1, 2}) {
        fieldCamera.x = 600 + x;
        Render(0);
        EXPECT_EQ(terrain.picture.RedrawnColumns(), CTerrainPicture::kColumns) << x;
    }
    Render(0); // standing still: taken again
    EXPECT_EQ(terrain.picture.RedrawnColumns(), CTerrainPicture::kColumns);
    Render(0);
    EXPECT_EQ(terrain.picture.RedrawnColumns(), 0);
    // Light tables whose changes nobody counts are never trusted to be the ones drawn with.
    const uint32_t generation = areaLightTablesGeneration;
    areaLightTablesGeneration = 0;
    Render(0);
    Render(0);
    EXPECT_EQ(terrain.picture.RedrawnColumns(), CTerrainPicture::kColumns);
    areaLightTablesGeneration = generation;
}

} // namespace
