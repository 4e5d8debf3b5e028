// The heights' and colours' versions: every way of writing a map moves the version of the map it
// writes, so an unchanged version can stand in for comparing the map; while a write handle lives
// the maps count as being written.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "army/terrain/terrain.h"
#include "engine/render/surface.h"

namespace {

// Each case is one way of writing the maps, with the maps whose versions it must move.
struct MapWriterCase {
    const char* name;
    std::function<void(CTerrain&)> write;
    bool heights, colours; // the maps it writes
};

// Lets googletest print a case by its name alone in failure messages, instead of dumping the
// struct's bytes.
void PrintTo(const MapWriterCase& c, std::ostream* os) {
    *os << c.name;
}

const uint32_t kVersionScript[] = {7, 1, 4, 2, 9, 0, 5, 3};

// Each call starts a fresh generator over the same scripted words, so every random writer sees the
// same sequence regardless of which case ran before it.
TerrainRng ScriptRng() {
    return TerrainRng(kVersionScript, std::size(kVersionScript));
}

// Only the maps flagged true are checked; a writer flagged false for a map may leave that map's
// version moved or unmoved.
const MapWriterCase kWriters[] = {
    {"HeightWrittenByHand", [](CTerrain& t) { t.WriteMaps().Heights()[5] = 3; }, true, false},
    {"ColourWrittenByHand", [](CTerrain& t) { t.WriteMaps().Colours()[5] = 3; }, false, true},
    {"ColourViewDrawnInto", [](CTerrain& t) { t.WriteMaps().ColourView().pixels[9] = 1; }, false, true},
    {"RoughenRect",
     [](CTerrain& t) {
         auto rng = ScriptRng();
         t.RoughenRect(rng, 30, 30, 8, 8);
     },
     true, false},
    {"RaiseHill",
     [](CTerrain& t) {
         auto rng = ScriptRng();
         t.RaiseHill(rng, 30, 30, 10, 10, 4, 1);
     },
     true, false},
    {"AddRidgeRow", [](CTerrain& t) { t.AddRidgeRow(10, 20, 40, 3, 1); }, true, false},
    {"RaiseMound",
     [](CTerrain& t) {
         auto rng = ScriptRng();
         t.RaiseMound(rng, 30, 30, 12, 3, 1);
     },
     true, false},
    {"RaiseMountain",
     [](CTerrain& t) {
         auto rng = ScriptRng();
         t.RaiseMountain(rng, 30, 30, 10, 3, 1);
     },
     true, false},
    {"SinkEdges",
     [](CTerrain& t) {
         auto rng = ScriptRng();
         t.SinkEdges(rng);
     },
     true, false},
    {"JitterHeights",
     [](CTerrain& t) {
         auto rng = ScriptRng();
         t.JitterHeights(rng, -5, 5, 2);
     },
     true, false},
    {"HeightSpansAdded",
     [](CTerrain& t) {
         TerrainSpanJob job{&t, 2, 1, 0};
         WalkTerrainEllipse(job, 30, 30, 9, 7, AddHeightSpanPair);
     },
     true, false},
    {"HeightSpansCapped",
     [](CTerrain& t) {
         TerrainSpanJob job{&t, 1, 1, 0};
         WalkTerrainEllipse(job, 30, 30, 9, 7, CapHeightSpanPair);
     },
     true, false},
    {"ColourSpansStamped",
     [](CTerrain& t) {
         TerrainSpanJob job{&t, 1, 1, 0};
         WalkTerrainEllipse(job, 30, 30, 9, 7, ColourTerrainSpanPair);
     },
     false, true},
    {"ReliefShaded", [](CTerrain& t) { t.ShadeTerrainRelief(); }, false, true},
    {"TextureBandBlended",
     [](CTerrain& t) {
         // The texture must be allocated before it is filled and blended; a failed allocation
         // stops the case through the assertion inside the lambda.
         CSurface texture;
         ASSERT_EQ(texture.Alloc(4, 4), 0);
         texture.Fill(0x7c00);
         t.BlendTextureBand(texture, -10, 10, 0.5f);
     },
     false, true},
    {"Generated",
     [](CTerrain& t) {
         RandState state;
         SeedRand(state, 11);
         TerrainRng rng(state);
         // The 480 x 480 terrain from SetUp is what Generate runs on here.
         ASSERT_EQ(t.Generate(2, false, rng), 0);
     },
     true, false},
    {"CreatedAgain", [](CTerrain& t) { ASSERT_EQ(t.Create(480, 480), 0); }, true, true},
    {"Released", [](CTerrain& t) { t.Release(); }, true, true},
};

struct MapVersionTest : ::testing::TestWithParam<MapWriterCase> {
    // Every case starts from a freshly created 480 x 480 terrain, so one writer's version changes
    // never carry into the next case.
    void SetUp() override { ASSERT_EQ(terrainMaps.Create(480, 480), 0); }
    CTerrain terrainMaps;
};

TEST_P(MapVersionTest, WriterMovesTheVersionOfWhatItWrites) {
    const MapWriterCase& c = GetParam();
    const uint64_t heights = terrainMaps.HeightsVersion(), colours = terrainMaps.ColoursVersion();
    // A created terrain must already hold nonzero versions; the test rests on that before
    // comparing versions.
    ASSERT_NE(heights, 0u);
    ASSERT_NE(colours, 0u);
    c.write(terrainMaps);
    // Any write handle the writer opened, including a temporary from WriteMaps, must have ended by
    // the time the writer returns.
    EXPECT_FALSE(terrainMaps.MapsBeingWritten());
    if (c.heights) {
        EXPECT_NE(terrainMaps.HeightsVersion(), heights);
    }
    if (c.colours) {
        EXPECT_NE(terrainMaps.ColoursVersion(), colours);
    }
}

// The case name becomes the test name, so each name in kWriters must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Writers, MapVersionTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<MapWriterCase>& p) { return p.param.name; });

// While a handle lives, however long, the maps count as being written; versions are never shared
// between two terrains.
TEST(MapVersions, OpenHandleCountsAsWritingUntilItEnds) {
    CTerrain a, b;
    ASSERT_EQ(a.Create(8, 8), 0);
    ASSERT_EQ(b.Create(8, 8), 0);
    // Two terrains created alike still get different versions, so an equal version can only mean
    // the same terrain's unchanged map.
    EXPECT_NE(a.HeightsVersion(), b.HeightsVersion());
    EXPECT_NE(a.ColoursVersion(), b.ColoursVersion());
    EXPECT_FALSE(a.MapsBeingWritten());
    // Holding the handle on the heap lets it outlive the inner scope and then end at a chosen
    // point through reset.
    auto held = std::unique_ptr<CTerrain::MapWrite>(new CTerrain::MapWrite(a.WriteMaps()));
    {
        auto inner = a.WriteMaps();
        EXPECT_TRUE(a.MapsBeingWritten());
    }
    // A nested handle ending must not clear the writing state while an outer handle is still open.
    EXPECT_TRUE(a.MapsBeingWritten()); // the first handle still lives
    EXPECT_FALSE(b.MapsBeingWritten());
    const uint64_t before = a.HeightsVersion();
    held->Heights()[0] = 1;
    held.reset();
    EXPECT_FALSE(a.MapsBeingWritten());
    // The write made through the held handle has moved the heights' version by the time that
    // handle ends.
    EXPECT_NE(a.HeightsVersion(), before);
}

} // namespace
