// The terrain kept between frames never shows: after every kind of change between two frames the
// frame drawn from the kept picture equals the frame drawn without it, and the picture redraws
// no column, some columns or every column as the change asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "army/field/battle_scene_fixture.h"
#include "army/field/area_setup.h"
#include "army/field/combat.h"

namespace {

using namespace field_test;

enum class Redraw { kNone, kSome, kAll, kSomeOrAll };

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

// Rows y0 .. y1 - 1 and columns x0 .. x1 - 1 of the terrain, relative to the camera, set by
// f(maps, index, row) through one write handle.
template <typename F> void Paint(int x0, int x1, int y0, int y1, F f) {
    auto maps = terrain.WriteMaps();
    for (int y = fieldCamera.y + y0; y < fieldCamera.y + y1; ++y)
        for (int x = fieldCamera.x + x0; x < fieldCamera.x + x1; ++x)
            f(maps, y * terrain.width + x, y - fieldCamera.y);
}
void PaintColours(int x0, int x1, int y0, int y1) {
    Paint(x0, x1, y0, y1, [](auto& m, int i, int) { m.Colours()[i] ^= 0x3def; });
}

const PictureCase kCases[] = {
    {"NothingChanged", nullptr, [] {}, Redraw::kNone},
    {"HaloMovedOneColumn", nullptr, [] { Hero(2).x += 1.0f; }, Redraw::kSome},
    {"HaloVanished", nullptr, [] { Hero(2).hp = 0; }, Redraw::kSome},
    {"HaloAppeared", [] { Hero(2).hp = 0; }, [] { Hero(2).hp = 50; }, Redraw::kSome},
    {"CameraMovedRight", nullptr, [] { fieldCamera.x += 1; }, Redraw::kAll},
    {"CameraMovedDown", nullptr, [] { fieldCamera.y += 1; }, Redraw::kAll},
    // Every writer of the heights and colours, each through its own way to the maps.
    {"CraterDug", nullptr, [] { DigCrater(700, 600, 12, 8, -1); }, Redraw::kSome},
    {"CraterStained", nullptr, [] { DigCrater(700, 600, 12, 8, 10); }, Redraw::kSome},
    {"KillStain", nullptr, [] { PaintKillStain(gameState.chrTable[120], &Hero(1)); }, Redraw::kSome},
    {"HillRaised", nullptr,
     [] {
         TerrainRng rng(randState2);
         terrain.RaiseHill(rng, fieldCamera.x + 200, fieldCamera.y + 150, 30, 20, 5, 1);
     },
     Redraw::kSome},
    {"ColourSpansStamped", nullptr,
     [] {
         TerrainSpanJob job{&terrain, 1, 1, 0};
         WalkTerrainEllipse(job, fieldCamera.x + 300, fieldCamera.y + 200, 20, 14, ColourTerrainSpanPair);
     },
     Redraw::kSome},
    {"Generated", nullptr,
     [] {
         TerrainRng rng(randState2);
         ASSERT_EQ(terrain.Generate(2, false, rng), 0);
     },
     Redraw::kSomeOrAll},
    {"ReliefShaded", nullptr, [] { terrain.ShadeTerrainRelief(); }, Redraw::kSomeOrAll},
    {"CliffFacesCut", nullptr, [] { CutCliffFaces(); }, Redraw::kSomeOrAll},
    {"StageTextureApplied", nullptr,
     [] {
         ASSERT_EQ(floorTexture.Alloc(8, 8), 0);
         floorTexture.Fill(0x7c00);
         fieldState.stageFloorType = 2;
         fieldState.floorBandLow = 60;
         fieldState.floorBandHigh = 70;
         ApplyStageTexture();
         floorTexture.Free();
     },
     Redraw::kSome},
    {"HeightWrittenByHand", nullptr,
     [] { terrain.WriteMaps().Heights()[(fieldCamera.y + 200) * terrain.width + fieldCamera.x + 250] += 30; },
     Redraw::kSome},
    {"MapsAttachedAgain", nullptr, [] { InitFieldMapSize(); }, Redraw::kNone},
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
    // Rows above the window are read for the cliff faces hanging into it, not for their colours.
    {"ColourAboveTheWindowRepainted", nullptr, [] { PaintColours(100, 300, -80, 0); }, Redraw::kNone},
    {"ColourOfTheWindowTopRepainted", nullptr, [] { PaintColours(100, 300, 0, 2); }, Redraw::kSome},
    {"ColourBelowTheWindowRepainted",
     [] { Paint(100, 300, 392, 400, [](auto& m, int i, int) { m.Heights()[i] = 200; }); },
     [] { PaintColours(100, 300, 392, 400); }, Redraw::kSome},
    // A hole at the window's top edge gets the cliff face of an edge above the window.
    {"CliffAboveTheWindowDug",
     [] { Paint(300, 320, 0, 5, [](auto& m, int i, int) { m.Heights()[i] = -90; }); },
     [] {
         Paint(300, 320, -30, 0,
               [](auto& m, int i, int y) { m.Heights()[i] = static_cast<int16_t>(y < -29 ? -1 : -90); });
     },
     Redraw::kSome},
    // Light-map rows below the window light the ground lifted into it from below.
    {"HaloBelowTheWindowMoved",
     [] {
         Hero(2).x = static_cast<float>(fieldCamera.x + 300);
         Hero(2).y = static_cast<float>(fieldCamera.y + 600);
         Paint(150, 450, 400, 440, [](auto& m, int i, int) { m.Heights()[i] = 250; });
     },
     [] { Hero(2).x += 1.0f; }, Redraw::kSome},
    // The halos' sheet loaded again with other pictures: the same stamps light other levels.
    {"HaloSheetReloaded", nullptr, [] { MakeSheet(dgImage, 14, 48, 48); }, Redraw::kSome},
    // A level set by hand is stamped over by the next frame's halos.
    {"LightLevelSetByHand", nullptr,
     [] { terrain.lightMap.Set(300, 100, terrain.lightMap.At(300, 100) ^ 1); }, Redraw::kNone},
    {"SplitMoved", nullptr, [] {}, Redraw::kNone, -200, 200, true, true},
    {"WorkersStarted", nullptr, [] {}, Redraw::kNone, 100, 100, false, true},
    {"WorkersStopped", nullptr, [] {}, Redraw::kNone, -100, -100, true, false},
};

struct TerrainPictureTest : TintedBattleScene, ::testing::WithParamInterface<PictureCase> {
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
    case Redraw::kSomeOrAll:
        EXPECT_GT(redrawn, 0);
        break;
    }
}

// A write handle held over frames, written through between them: its maps are compared for as
// long as it lives, so the frame shows the write although no version moved yet.
TEST_F(TintedBattleScene, TerrainPictureComparesMapsWhileAWriteHandleLives) {
    for (int i = 0; i < 3; ++i)
        Render(0);
    ASSERT_EQ(terrain.picture.RedrawnColumns(), 0);
    auto held = std::unique_ptr<CTerrain::MapWrite>(new CTerrain::MapWrite(terrain.WriteMaps()));
    Render(0);
    EXPECT_EQ(terrain.picture.RedrawnColumns(), 0);
    int16_t* heights = held->Heights();
    uint16_t* colours = held->Colours();
    for (int round = 0; round < 2; ++round) {
        const ptrdiff_t at =
            static_cast<ptrdiff_t>(fieldCamera.y + 100 + round) * terrain.width + fieldCamera.x + 150;
        heights[at] = static_cast<int16_t>(heights[at] + 40);
        colours[at + 200] ^= 0x5555;
        const uint64_t kept = Render(0);
        EXPECT_GT(terrain.picture.RedrawnColumns(), 0) << round;
        terrain.picture.enabled = false;
        EXPECT_EQ(kept, Render(0)) << round;
        terrain.picture.enabled = true;
        Render(0);
        Render(0);
    }
    held.reset();
    Render(0);
    Render(0);
    EXPECT_EQ(terrain.picture.RedrawnColumns(), 0);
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

// The field window's background comes from the HUD layer whichever way the bands are drawn:
// what the target held before the frame never shows.
TEST_F(BattleScene, FrameDoesNotDependOnWhatTheTargetHeld) {
    auto frameOver = [&](uint16_t before) {
        std::fill(std::begin(screenPixels), std::end(screenPixels), before);
        for (int i = 1; i < kChrSlots; ++i)
            gameState.chrTable[i].killDisplayTimer = 0;
        DrawFieldScreen(screenView, 1);
        return Fnv(screenPixels, sizeof screenPixels);
    };
    // Drawn from the picture (taken the frame before), with the camera moving (no picture), and
    // with the picture off.
    frameOver(0);
    const uint64_t taken = frameOver(0);
    EXPECT_EQ(frameOver(0x5a5a), taken) << "kept picture";
    EXPECT_EQ(terrain.picture.RedrawnColumns(), 0);
    auto moving = [&](uint16_t before) {
        fieldCamera.x -= 1;
        frameOver(before);
        fieldCamera.x += 1;
        return frameOver(before);
    };
    EXPECT_EQ(moving(0), moving(0x5a5a)) << "camera moving";
    EXPECT_EQ(terrain.picture.RedrawnColumns(), CTerrainPicture::kColumns);
    terrain.picture.enabled = false;
    EXPECT_EQ(frameOver(0), frameOver(0x5a5a)) << "picture off";
    terrain.picture.enabled = true;
}

// A HUD layer whose rows are longer than the target's is copied row by row: the frame is the
// same as from a layer of the target's own width holding the same pixels.
TEST_F(BattleScene, HudLayerOfAnotherRowLengthGivesTheSameFrame) {
    terrain.picture.enabled = false;
    const uint64_t same = Render(0);
    std::vector<uint16_t> rows(workSurface.pixels, workSurface.pixels + 960 * 540);
    ASSERT_EQ(workSurface.Alloc(961, 540), 0);
    ASSERT_NE(workSurface.RowStride(), 960);
    for (int y = 0; y < 540; ++y) {
        std::copy_n(rows.data() + y * 960, 960, workSurface.pixels + y * workSurface.RowStride());
        workSurface.pixels[y * workSurface.RowStride() + 960] = 0x7fff;
    }
    EXPECT_EQ(Render(0), same);
    terrain.picture.enabled = true;
    for (int i = 0; i < 3; ++i) // the kept picture too, once taken
        EXPECT_EQ(Render(0), same) << i;
    // The layer of the screen's size back, as the other tests expect it.
    ASSERT_EQ(workSurface.Alloc(960, 540), 0);
    std::copy(rows.begin(), rows.end(), workSurface.pixels);
}

} // namespace
