// The terrain in front of the units' feet kept between frames never shows: after every kind of
// change between two frames the frame equals the one drawn afresh, and the units whose redraw
// could be kept are the ones that keep it.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "army/field/battle_scene_fixture.h"
#include "army/field/combat.h"
#include "army/terrain/terrain_front.h"

namespace {

using namespace field_test;

// Unit 5 stands at (728, 616): its block covers terrain columns 708 .. 747 and rows 632 .. 672.
constexpr int kUnit = 5;

CChr& Unit(int slot) {
    return gameState.chrTable[slot];
}

// Columns x0 .. x1 - 1 and rows y0 .. y1 - 1 of the terrain set by f(maps, index) through one
// write handle.
template <typename F> void PaintCells(int x0, int x1, int y0, int y1, F f) {
    auto maps = terrain.WriteMaps();
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            f(maps, y * terrain.width + x);
}
void Stain(int x0, int x1, int y0, int y1) {
    PaintCells(x0, x1, y0, y1, [](auto& m, int i) { m.Colours()[i] ^= 0x1ce7; });
}

enum class Kept { kAll, kNotUnit, kUnit, kNone };

struct FrontCase {
    const char* name;
    std::function<void()> setUp; // before the first frame
    std::function<void()> change;
    Kept kept; // whose redraws are kept in the frame after the change
};

void PrintTo(const FrontCase& c, std::ostream* os) {
    *os << c.name;
}

struct TerrainFrontTest : TintedBattleScene {
    void SetUp() override {
        TintedBattleScene::SetUp();
        terrainInFront.enabled = true;
        // Tall ground in front of the unit's feet: its redraw writes real runs.
        PaintCells(708, 748, 640, 660, [](auto& m, int i) { m.Heights()[i] = 230; });
    }
    void TearDown() override {
        terrainInFront.enabled = true;
        TintedBattleScene::TearDown();
    }
    // The frame with what was kept, and the same frame drawn afresh.
    std::pair<uint64_t, uint64_t> KeptAndAfresh() {
        terrainInFront.reused = terrainInFront.drawn = 0;
        const uint64_t kept = Render(0);
        reused = terrainInFront.reused;
        unitReused = terrainInFront.Reused(kUnit);
        terrainInFront.enabled = false;
        const uint64_t afresh = Render(0);
        terrainInFront.enabled = true;
        return {kept, afresh};
    }
    uint32_t reused = 0;
    bool unitReused = false;
};

struct TerrainFrontChanges : TerrainFrontTest, ::testing::WithParamInterface<FrontCase> {};

const FrontCase kFrontCases[] = {
    {"NothingChanged", nullptr, [] {}, Kept::kAll},
    {"UnitMovedOnePixelRight", nullptr, [] { Unit(kUnit).x += 1.0f; }, Kept::kNotUnit},
    {"UnitMovedOnePixelDown", nullptr, [] { Unit(kUnit).y += 1.0f; }, Kept::kNotUnit},
    // The ground under its feet rose: it stands higher, and fewer pixels hide its feet.
    {"UnitLifted", nullptr,
     [] { PaintCells(726, 731, 614, 619, [](auto& m, int i) { m.Heights()[i] += 24; }); }, Kept::kNotUnit},
    {"CameraMoved", nullptr, [] { fieldCamera.x += 1; }, Kept::kNone},
    {"CraterInTheBlock", nullptr, [] { DigCrater(730, 650, 6, 4, -1); }, Kept::kNotUnit},
    {"CraterJustRightOfTheBlock", nullptr, [] { DigCrater(752, 650, 3, 3, -1); }, Kept::kUnit},
    {"CraterJustBelowTheBlock", nullptr, [] { DigCrater(730, 678, 4, 4, -1); }, Kept::kNotUnit},
    {"StainInTheBlock", nullptr, [] { Stain(740, 745, 641, 645); }, Kept::kNotUnit},
    {"StainJustLeftOfTheBlock", nullptr, [] { Stain(703, 708, 641, 645); }, Kept::kUnit},
    {"KillStainAtTheBlock", nullptr, [] { PaintKillStain(Unit(kUnit), nullptr); }, Kept::kNotUnit},
    {"LightTablesRetinted", nullptr, [] { SetAreaTint(groundColourSet, cliffColourSet); }, Kept::kNone},
    {"DivisorSwungByConfusion", nullptr,
     [] {
         Unit(1).status = kStatusConfusion;
         blinkPhases.phase[1] = 5; // divisor 8 this frame
     },
     Kept::kNone},
    {"PictureSwitchedOffAndOnWhileTheGroundChanged", nullptr,
     [] {
         terrain.picture.enabled = false;
         std::memset(screenPixels, 0, sizeof screenPixels);
         DrawFieldScreen(screenView, 1);
         DigCrater(730, 650, 6, 4, -1);
         terrain.picture.enabled = true;
     },
     Kept::kNone},
    // A frame without the unit (its slot emptied) while the ground in its block changed: what
    // was kept two frames before is old.
    {"UnitAwayForAFrameWhileTheGroundChanged", nullptr,
     [] {
         Unit(kUnit).hp = 0;
         std::memset(screenPixels, 0, sizeof screenPixels);
         DrawFieldScreen(screenView, 1);
         Stain(740, 745, 641, 645);
         DrawFieldScreen(screenView, 1);
         Unit(kUnit).hp = 50;
     },
     Kept::kNotUnit},
    // Another unit in the slot, standing elsewhere.
    {"SlotTakenByAnotherUnit", nullptr,
     [] {
         ChrLeaveCell(Unit(kUnit));
         PlaceUnit(kUnit, 1, 52, 38, 0);
     },
     Kept::kNotUnit},
    // Another unit on the same spot hides its feet behind the same ground.
    {"SlotTakenByAnotherUnitOnTheSameSpot", nullptr,
     [] {
         ChrLeaveCell(Unit(kUnit));
         PlaceUnit(kUnit, 1, 45, 38, 1).hp = 20;
     },
     Kept::kUnit},
    // Ground taller than the terrain ever grows, below the rows the picture compares, lifted
    // into the window in front of a unit at its bottom: the picture cannot vouch for it.
    {"TallGroundBelowTheComparedRows",
     [] {
         ChrLeaveCell(Unit(kUnit));
         PlaceUnit(kUnit, 3, 45, 55, 0); // (728, 888): window row 388
         PaintCells(720, 736, 880, 896, [](auto& m, int i) { m.Heights()[i] = 0; });
         PaintCells(708, 748, 904, 945, [](auto& m, int i) { m.Heights()[i] = 10; });
     },
     [] { PaintCells(708, 748, 936, 945, [](auto& m, int i) { m.Heights()[i] = 600; }); }, Kept::kNotUnit},
};

TEST_P(TerrainFrontChanges, FrameEqualsTheFrameDrawnAfresh) {
    const FrontCase& c = GetParam();
    if (c.setUp) c.setUp();
    for (int i = 0; i < 3; ++i)
        Render(0);
    c.change();
    const auto [kept, afresh] = KeptAndAfresh();
    if (kept != afresh) Save((std::string("terrain_front_") + c.name).c_str());
    EXPECT_EQ(kept, afresh);
    switch (c.kept) {
    case Kept::kAll:
        EXPECT_TRUE(unitReused);
        EXPECT_GT(reused, 0u);
        EXPECT_EQ(terrainInFront.drawn, 0u);
        break;
    case Kept::kNotUnit:
        EXPECT_FALSE(unitReused);
        break;
    case Kept::kUnit:
        EXPECT_TRUE(unitReused);
        break;
    case Kept::kNone:
        EXPECT_EQ(reused, 0u);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, TerrainFrontChanges, ::testing::ValuesIn(kFrontCases),
                         [](const ::testing::TestParamInfo<FrontCase>& p) { return p.param.name; });

// The redraw of one block, asked for directly with everything else held: each of its own
// inputs, changed alone between two frames, draws it afresh.
struct BlockCase {
    const char* name;
    std::function<void(SurfaceView& box, SurfaceView& clip, int& terrainX, int& terrainY, int& threshold,
                       int& divisor, int& rows, int& columns)>
        change;
};

void PrintTo(const BlockCase& c, std::ostream* os) {
    *os << c.name;
}

struct TerrainFrontBlocks : TerrainFrontTest, ::testing::WithParamInterface<BlockCase> {};

const BlockCase kBlockCases[] = {
    {"Nothing", [](SurfaceView&, SurfaceView&, int&, int&, int&, int&, int&, int&) {}},
    {"BoxRight", [](SurfaceView& b, SurfaceView&, int&, int&, int&, int&, int&, int&) { b.x += 1; }},
    {"BoxDown", [](SurfaceView& b, SurfaceView&, int&, int&, int&, int&, int&, int&) { b.y += 1; }},
    {"TerrainRight", [](SurfaceView&, SurfaceView&, int& x, int&, int&, int&, int&, int&) { x += 1; }},
    {"TerrainDown", [](SurfaceView&, SurfaceView&, int&, int& y, int&, int&, int&, int&) { y += 1; }},
    {"LiftRaised", [](SurfaceView&, SurfaceView&, int&, int&, int& h, int&, int&, int&) { h += 15; }},
    {"DivisorChanged", [](SurfaceView&, SurfaceView&, int&, int&, int&, int& d, int&, int&) { d = 5; }},
    {"ClipTopLowered",
     [](SurfaceView&, SurfaceView& c, int&, int&, int&, int&, int&, int&) {
         c.y = 210;
         c.height = 281;
     }},
    {"ClipNarrowed", [](SurfaceView&, SurfaceView& c, int&, int&, int&, int&, int&, int&) { c.width = 130; }},
    {"FewerRows", [](SurfaceView&, SurfaceView&, int&, int&, int&, int&, int& r, int&) { r = 20; }},
    {"FewerColumns", [](SurfaceView&, SurfaceView&, int&, int&, int&, int&, int&, int& n) { n = 30; }},
};

// A block in front of the tall ground, drawn in one frame and again in the next with the change:
// the second is the block drawn afresh, pixel for pixel, over a target of other pixels.
TEST_P(TerrainFrontBlocks, RedrawEqualsTheRedrawDrawnAfresh) {
    constexpr int kSlot = 300;
    SurfaceView box{
        nullptr, 728 - 20 - fieldCamera.x + kFieldViewX, 616 + 16 - fieldCamera.y + kFieldViewY, 40, 41, 0};
    SurfaceView clip = fieldView;
    int terrainX = 708, terrainY = 632, threshold = 4, divisor = 6, rows = 41, columns = 40;
    std::vector<uint16_t> kept(960 * 540), afresh(960 * 540);
    const SurfaceView keptView{kept.data(), 0, 0, 960, 540, 1920};
    const SurfaceView afreshView{afresh.data(), 0, 0, 960, 540, 1920};
    auto frame = [&] {
        Render(0);
        const uint16_t* lit = terrain.picture.LitRows(fieldCamera.x, fieldCamera.y);
        ASSERT_NE(lit, nullptr);
        for (size_t i = 0; i < kept.size(); ++i)
            kept[i] = afresh[i] = static_cast<uint16_t>(i * 7);
        terrainInFront.Draw(kSlot, keptView, box, clip, terrainX, terrainY, columns, rows, threshold, divisor,
                            lit);
        DrawTerrainInFront(afreshView, box, clip, terrainX, terrainY, columns, rows, threshold, divisor, lit);
    };
    Render(0); // the camera stood still a frame before: the picture is drawn from then on
    frame();
    frame(); // kept once it stood still for a frame
    frame();
    ASSERT_TRUE(terrainInFront.Reused(kSlot));
    int written = 0;
    for (size_t i = 0; i < kept.size(); ++i)
        written += kept[i] != static_cast<uint16_t>(i * 7);
    EXPECT_GT(written, 100) << "the block hides real pixels";
    const BlockCase& c = GetParam();
    c.change(box, clip, terrainX, terrainY, threshold, divisor, rows, columns);
    frame();
    EXPECT_EQ(terrainInFront.Reused(kSlot), std::string(c.name) == "Nothing");
    EXPECT_TRUE(kept == afresh);
}

INSTANTIATE_TEST_SUITE_P(Inputs, TerrainFrontBlocks, ::testing::ValuesIn(kBlockCases),
                         [](const ::testing::TestParamInfo<BlockCase>& p) { return p.param.name; });

// Kept only from frames whose terrain the picture holds: a block drawn while the ground differs
// from the picture's (no lit rows) is not reused once the ground is back.
TEST_F(TerrainFrontTest, BlockDrawnOverGroundThePictureDoesNotHoldIsNotKept) {
    constexpr int kSlot = 300;
    const SurfaceView box{
        nullptr, 728 - 20 - fieldCamera.x + kFieldViewX, 616 + 16 - fieldCamera.y + kFieldViewY, 40, 41, 0};
    std::vector<uint16_t> kept(960 * 540), afresh(960 * 540);
    const SurfaceView keptView{kept.data(), 0, 0, 960, 540, 1920};
    const SurfaceView afreshView{afresh.data(), 0, 0, 960, 540, 1920};
    Render(0);
    Render(0);
    const std::vector<int16_t> saved(terrain.Heights(), terrain.Heights() + terrain.cellCount);
    for (int i = 0; i < 2; ++i) {
        PaintCells(708, 748, 640, 660, [](auto& m, int k) { m.Heights()[k] = 120; });
        terrainInFront.Draw(kSlot, keptView, box, fieldView, 708, 632, 40, 41, 4, 6, nullptr);
        std::copy(saved.begin(), saved.end(), terrain.WriteMaps().Heights());
        Render(0);
    }
    const uint16_t* lit = terrain.picture.LitRows(fieldCamera.x, fieldCamera.y);
    ASSERT_NE(lit, nullptr);
    terrainInFront.Draw(kSlot, keptView, box, fieldView, 708, 632, 40, 41, 4, 6, lit);
    DrawTerrainInFront(afreshView, box, fieldView, 708, 632, 40, 41, 4, 6, lit);
    EXPECT_FALSE(terrainInFront.Reused(kSlot));
    EXPECT_TRUE(kept == afresh);
}

// The kept rows write only their marked pixels, over widths in whole steps of eight and not.
TEST(TerrainFrontRows, OnlyMarkedPixelsAreWritten) {
    std::vector<uint16_t> screen(100 * 20, 0x1111);
    const SurfaceView target{screen.data(), 0, 0, 100, 20, 200};
    for (const int width : {1, 7, 8, 33, 40, 64}) {
        std::fill(screen.begin(), screen.end(), 0x1111);
        const uint64_t masks[3] = {0, ~uint64_t{0} >> (64 - width),
                                   0x8000000000000001ull & (~uint64_t{0} >> (64 - width))};
        std::vector<uint16_t> colours(static_cast<size_t>(3 * width));
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = static_cast<uint16_t>(0x2000 + i);
        WriteFrontRows(target, 10, 4, width, masks, 3, colours.data());
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x) {
                const int r = y - 4, j = x - 10;
                const bool marked = r >= 0 && r < 3 && j >= 0 && j < width && ((masks[r] >> j) & 1);
                EXPECT_EQ(screen[static_cast<size_t>(y * 100 + x)],
                          marked ? colours[static_cast<size_t>(r * width + j)] : 0x1111)
                    << "width " << width << " at " << x << ", " << y;
            }
    }
}

} // namespace

namespace {

// The picture vouches for the columns and rows it compares, on a frame drawn from it, and for
// nothing else.
TEST_F(TerrainFrontTest, PictureVouchesOnlyForWhatItCompares) {
    const int x = fieldCamera.x, y = fieldCamera.y;
    const CTerrainPicture& p = terrain.picture;
    terrain.picture.enabled = false;
    Render(0);
    terrain.picture.enabled = true;
    Render(0);
    EXPECT_FALSE(p.Unchanged(x, y, 0, 572, y, y + 20)) << "drawn in full";
    Render(0);
    EXPECT_TRUE(p.Unchanged(x, y, 0, 572, y, y + 435)) << "down to the last light row compared";
    EXPECT_FALSE(p.Unchanged(x, y, 0, 572, y, y + 436));
    EXPECT_FALSE(p.Unchanged(x, y, 0, 572, y - 1, y + 20)) << "colours above the window are not compared";
    EXPECT_FALSE(p.Unchanged(x + 1, y, 0, 572, y, y + 20)) << "another camera";
    EXPECT_FALSE(p.Unchanged(x, y, 0, 573, y, y + 20)) << "past the window";
    EXPECT_FALSE(p.Unchanged(x, y, -1, 20, y, y + 20)) << "left of the window";
    DigCrater(x + 300, y + 200, 5, 5, -1);
    Render(0);
    EXPECT_FALSE(p.Unchanged(x, y, 0, 572, y, y + 20));
    EXPECT_TRUE(p.Unchanged(x, y, 0, 290, y, y + 20));
    EXPECT_TRUE(p.Unchanged(x, y, 310, 572, y, y + 20));
    Render(0);
    EXPECT_TRUE(p.Unchanged(x, y, 0, 572, y, y + 20));
    // A frame not drawn from the picture: what it compared last is old.
    terrain.picture.enabled = false;
    DigCrater(x + 300, y + 200, 5, 5, -1);
    Render(0);
    EXPECT_FALSE(p.Unchanged(x, y, 0, 290, y, y + 20));
}

} // namespace

namespace {

// The lit rows of a frame whose bands were drawn straight onto the target (the camera moving, or
// the picture off) are the colours the ground in front of the units would look up: the light
// table of the window pixel's light level, at its ground colour.

using namespace field_test;

// The window pixels over the terrain whose lit colour differs from the looked-up one (-1 when
// there are no rows), and how many distinct light levels the compared pixels had.
int StraightLitMismatches(const uint16_t* lit, int* levels) {
    if (!lit) return -1;
    bool seen[kLightLevels] = {};
    int wrong = 0;
    const CByteMap& map = terrain.lightMap;
    for (int r = 0; r < kFieldViewHeight; ++r)
        for (int c = 0; c < kFieldViewWidth; ++c) {
            const int tx = fieldCamera.x + c, ty = fieldCamera.y + r;
            if (tx < 0 || tx >= terrain.width || ty < 0 || ty >= terrain.height) continue;
            const int level =
                std::min<int>(map.buffer.data[std::min(r, map.height - 1) * map.width + c], kLightLevels - 1);
            seen[level] = true;
            const uint16_t want =
                areaLightTables[level][terrain.ColourMap()[ty * terrain.width + tx] & 0x7fff];
            wrong += lit[r * kFieldViewWidth + c] != want;
        }
    *levels = static_cast<int>(std::count(seen, seen + kLightLevels, true));
    return wrong;
}

struct StraightLitCase {
    const char* name;
    bool workers;
    int splitBefore, splitAfter;
    std::function<void()> between; // after the first frame
};

void PrintTo(const StraightLitCase& c, std::ostream* os) {
    *os << c.name;
}

void RetintLightTables() {
    for (int k = 0; k < kAreaLightLevels; ++k)
        for (int i = 0; i < kColourTableSize; ++i)
            areaLightTables[k][i] = static_cast<uint16_t>((i * 5 + k * 0x1234) & 0x7fff);
    ++areaLightTablesGeneration;
}

const StraightLitCase kStraightLitCases[] = {
    {"MovingOnOneCore", false, 0, 0, [] {}},
    {"MovingWithWorkers", true, 0, 0, [] {}},
    {"SplitMovedLeft", true, 200, -200, [] {}},
    {"SplitMovedRight", false, -200, 200, [] {}},
    {"LightTablesRetinted", true, 0, 0, RetintLightTables},
    {"HeroMovedItsHalo", false, 0, 0, [] { gameState.chrTable[1].x += 40.0f; }},
    {"StillWithThePictureOff", true, 0, 0, [] { terrain.picture.enabled = false; }},
};

struct StraightLitRows : TerrainFrontTest, ::testing::WithParamInterface<StraightLitCase> {};

TEST_P(StraightLitRows, EqualTheLookUpAndDrawTheSameGroundInFront) {
    const StraightLitCase& c = GetParam();
    if (c.workers) {
        ASSERT_EQ(terrain.StartWorkers(), 0);
    }
    Render(c.splitBefore);
    fieldCamera.x += 3;
    Render(c.splitBefore);
    c.between();
    if (terrain.picture.enabled) fieldCamera.y -= 2;
    Render(c.splitAfter);
    EXPECT_EQ(terrain.picture.RedrawnColumns(), CTerrainPicture::kColumns) << "drawn straight";
    const uint16_t* lit = terrain.picture.LitRows(fieldCamera.x, fieldCamera.y);
    int levels = 0;
    EXPECT_EQ(StraightLitMismatches(lit, &levels), 0);
    EXPECT_GE(levels, 2) << "the halos light some of the window";
    // The ground in front of unit 5 drawn with the rows and looked up, over other pixels.
    std::vector<uint16_t> withRows(960 * 540), lookedUp(960 * 540);
    for (size_t i = 0; i < withRows.size(); ++i)
        withRows[i] = lookedUp[i] = static_cast<uint16_t>(i * 11);
    const SurfaceView box{
        nullptr, 728 - 20 - fieldCamera.x + kFieldViewX, 616 + 16 - fieldCamera.y + kFieldViewY, 40, 41, 0};
    DrawTerrainInFront(SurfaceView{withRows.data(), 0, 0, 960, 540, 1920}, box, fieldView, 708, 632, 40, 41,
                       4, 6, lit);
    DrawTerrainInFront(SurfaceView{lookedUp.data(), 0, 0, 960, 540, 1920}, box, fieldView, 708, 632, 40, 41,
                       4, 6, nullptr);
    int written = 0;
    for (size_t i = 0; i < lookedUp.size(); ++i)
        written += lookedUp[i] != static_cast<uint16_t>(i * 11);
    EXPECT_GT(written, 100) << "the tall ground shows in front";
    EXPECT_TRUE(withRows == lookedUp);
}

INSTANTIATE_TEST_SUITE_P(Frames, StraightLitRows, ::testing::ValuesIn(kStraightLitCases),
                         [](const ::testing::TestParamInfo<StraightLitCase>& p) { return p.param.name; });

// No rows from a frame some band of which was not drawn, for another camera, or once the light
// map changed after the bands read it.
TEST_F(TerrainFrontTest, StraightLitRowsOnlyForTheFrameTheyWereDrawnIn) {
    const CTerrainPicture& p = terrain.picture;
    Render(0);
    fieldCamera.x += 5;
    Render(0);
    ASSERT_NE(p.LitRows(fieldCamera.x, fieldCamera.y), nullptr);
    EXPECT_EQ(p.LitRows(fieldCamera.x + 1, fieldCamera.y), nullptr);
    EXPECT_EQ(p.LitRows(fieldCamera.x, fieldCamera.y - 1), nullptr);
    terrain.lightMap.Set(10, 10, terrain.lightMap.At(10, 10) ^ 1);
    EXPECT_EQ(p.LitRows(fieldCamera.x, fieldCamera.y), nullptr) << "light map changed after the bands";

    // The next frame's main band drawn, the workers' bands (none run) not yet.
    fieldCamera.x += 5;
    Render(0);
    ASSERT_NE(p.LitRows(fieldCamera.x, fieldCamera.y), nullptr);
    fieldCamera.y += 5;
    TerrainPalette palette;
    palette.lightTables = areaLightTables;
    palette.lightTablesGeneration = areaLightTablesGeneration;
    terrain.StartBandJobs(screenView, fieldCamera.x, fieldCamera.y, palette);
    terrain.DrawMainBand();
    EXPECT_EQ(p.LitRows(fieldCamera.x, fieldCamera.y), nullptr);
    terrain.FinishBandJobs();
    int levels = 0;
    EXPECT_EQ(StraightLitMismatches(p.LitRows(fieldCamera.x, fieldCamera.y), &levels), 0);
}

} // namespace
