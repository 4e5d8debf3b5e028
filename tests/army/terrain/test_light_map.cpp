// The light map rebuilt from its halo stamps: whatever changes between two frames (the stamps,
// their order, the sheet, a level set by hand, the size), its levels are those of the stamps drawn
// plainly over a cleared map, and its version stands still only where the levels do.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "army/terrain/light_map.h"
#include "engine/render/image_sheet.h"
#include "tools/mkdata/image_encode.h"

namespace {

constexpr int kW = 90, kH = 70;

// Three frames of `size` pixels: a disc of levels falling outward from `peak`, a ring, a dot.
void MakeStampSheet(CV12& sheet, int peak, int size = 40) {
    V12Sheet s;
    s.palettes.push_back(V12Palette{});
    for (int f = 0; f < 3; ++f) {
        V12Frame fr;
        fr.width = fr.height = size;
        fr.pixels.assign(static_cast<size_t>(size) * size, -1);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int d2 = (x - size / 2) * (x - size / 2) + (y - size / 2) * (y - size / 2);
                const bool in = f == 0 ? d2 < size * size / 4 : f == 1 ? d2 > 40 && d2 < 120 : d2 < 3;
                if (in) fr.pixels[static_cast<size_t>(y) * size + x] = std::max(1, peak - d2 / 60);
            }
        s.frames.push_back(std::move(fr));
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodeV12(s, bytes));
    ASSERT_EQ(sheet.LoadFromMemory(bytes.data(), bytes.size()), 0);
}

struct Stamp {
    int frame, x, y;
    bool replace;
};

// The levels drawn the plain way: a cleared map, each stamp written or added in turn.
std::vector<uint8_t> Plain(const CV12& sheet, const std::vector<Stamp>& stamps) {
    std::vector<uint8_t> map(kW * kH, 0);
    const SurfaceView clip{nullptr, 0, 0, kW, kH, 0};
    for (const Stamp& s : stamps) {
        if (s.replace)
            sheet.DrawIndices(map.data(), kW, clip, s.x, s.y, s.frame);
        else
            AccumulateDgIndices(sheet, map.data(), kW, clip, s.x, s.y, s.frame);
    }
    return map;
}

std::vector<uint8_t> Levels(const CLightMap& map) {
    std::vector<uint8_t> out;
    for (int y = 0; y < map.Height(); ++y)
        out.insert(out.end(), map.Row(y), map.Row(y) + map.Width());
    return out;
}

void StampAll(CLightMap& map, const CV12& sheet, const std::vector<Stamp>& stamps) {
    CLightMap::Stamps frame = map.BeginStamps();
    for (const Stamp& s : stamps)
        frame.Add(sheet, s.frame, s.x, s.y, s.replace);
}

struct LightMapCase {
    const char* name;
    std::vector<Stamp> before, after;
    std::function<void(CLightMap&, CV12&)> between; // after the first frame's stamps
    bool moves;                                     // the version moves
};

void PrintTo(const LightMapCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<Stamp> kTwo = {{0, 10, 5, true}, {1, 30, 20, false}};

const LightMapCase kLightMapCases[] = {
    {"SameStamps", kTwo, kTwo, nullptr, false},
    {"NoStampsTwice", {}, {}, nullptr, false},
    {"StampMovedOnePixel", kTwo, {{0, 10, 5, true}, {1, 31, 20, false}}, nullptr, true},
    {"OtherFrame", kTwo, {{0, 10, 5, true}, {2, 30, 20, false}}, nullptr, true},
    {"AddedInsteadOfWritten", kTwo, {{0, 10, 5, false}, {1, 30, 20, false}}, nullptr, true},
    // A written stamp after an added one covers it: the order counts.
    {"OrderSwapped", kTwo, {{1, 30, 20, false}, {0, 10, 5, true}}, nullptr, true},
    {"StampDropped", kTwo, {{0, 10, 5, true}}, nullptr, true},
    {"AllStampsGone", kTwo, {}, nullptr, true},
    {"StampsOffTheMapEdges",
     {{0, -30, -30, true}, {0, 80, 60, false}},
     {{0, -30, -30, true}, {0, 80, 61, false}},
     nullptr,
     true},
    {"LevelSetByHand", kTwo, kTwo, [](CLightMap& m, CV12&) { m.Set(3, 3, 5); }, true},
    {"LevelSetByHandToWhatItWas", kTwo, kTwo, [](CLightMap& m, CV12&) { m.Set(30, 25, m.At(30, 25)); }, true},
    {"SheetReloadedInPlace", kTwo, kTwo, [](CLightMap&, CV12& s) { MakeStampSheet(s, 4); }, true},
    {"MapResized", kTwo, kTwo, [](CLightMap& m, CV12&) { ASSERT_EQ(m.Resize(kW, kH), 0); }, true},
};

struct LightMapTest : ::testing::TestWithParam<LightMapCase> {};

TEST_P(LightMapTest, LevelsAreThePlainStampsAndTheVersionMovesWithThem) {
    const LightMapCase& c = GetParam();
    CV12 sheet;
    MakeStampSheet(sheet, 6);
    CLightMap map;
    ASSERT_EQ(map.Resize(kW, kH), 0);
    StampAll(map, sheet, c.before);
    ASSERT_EQ(Levels(map), Plain(sheet, c.before));
    if (c.between) c.between(map, sheet);
    const uint64_t version = map.Version();
    StampAll(map, sheet, c.after);
    EXPECT_EQ(Levels(map), Plain(sheet, c.after));
    EXPECT_EQ(map.Version() != version, c.moves);
}

INSTANTIATE_TEST_SUITE_P(Changes, LightMapTest, ::testing::ValuesIn(kLightMapCases),
                         [](const ::testing::TestParamInfo<LightMapCase>& p) { return p.param.name; });

// Two maps never share a version, so a picture kept from one is never taken for the other's.
TEST(LightMap, VersionsOfTwoMapsDiffer) {
    CLightMap a, b;
    ASSERT_EQ(a.Resize(kW, kH), 0);
    ASSERT_EQ(b.Resize(kW, kH), 0);
    EXPECT_NE(a.Version(), b.Version());
    EXPECT_NE(a.Version(), 0u);
    const uint64_t before = a.Version();
    a.Release();
    EXPECT_NE(a.Version(), before);
    EXPECT_TRUE(a.Empty());
    StampAll(a, CV12{}, {}); // stamps over no map are gathered and dropped
    EXPECT_TRUE(a.Empty());
}

} // namespace
