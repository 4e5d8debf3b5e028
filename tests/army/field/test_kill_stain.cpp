// The stain a fallen monster leaves on the ground: its blots, tints and splats come from the
// rules' generator in one fixed order, so the same state paints the same stain whichever compiler
// built the program.
#include <gtest/gtest.h>

#include <cstdint>

#include "army/field/battle_scene_fixture.h"
#include "army/field/combat.h"
#include "engine/app/image_globals.h"
#include "field_fixture.h"

namespace kill_stain_test {

class KillStain : public FieldTest {
  protected:
    void SetUp() override {
        FieldTest::SetUp();
        InitFieldMapSize();
        PaintGround();
        // Frames 11..13 are blots of different colours, so the frame drawn shows.
        field_test::MakeSheet(dgImage, 14, 24, 24);
    }
    void TearDown() override {
        dgImage.Free();
        terrain.Release();
        FieldTest::TearDown();
    }
    static void PaintGround() {
        auto maps = terrain.WriteMaps();
        uint16_t* colours = maps.Colours();
        for (int i = 0; i < terrain.width * terrain.height; ++i)
            colours[i] = static_cast<uint16_t>((i * 7) & 0x3def);
    }
    static uint64_t GroundHash() {
        return Fnv(terrain.ColourMap(),
                   sizeof(uint16_t) * static_cast<size_t>(terrain.width) * terrain.height);
    }
};

// Recorded stains from a fixed seed: one drifting along its killer's facing, one without a killer
// (each burst in a drawn direction), a large one with more bursts and splats. A draw taken in
// another order (the tint before the frame, x's jitter after y's) paints another stain.
TEST_F(KillStain, AFixedSeedPaintsTheRecordedStain) {
    struct Case {
        const char* name;
        bool killer;
        bool large;
        uint64_t ground;
    } const cases[] = {
        {"along the killer's facing", true, false, 0xf5048544b119e418ull},
        {"no killer", false, false, 0xda242242f2bbae6full},
        {"a large monster", true, true, 0x13cdcebafb66e356ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintGround();
        CChr& monster = Place(120, 40, 40, true, 0.0f, 12);
        if (c.large) monster.flags |= kChrLarge;
        CChr& killer = Place(3, 38, 40, false, 0.7f);
        Seed(77);
        const uint64_t before = GroundHash();
        PaintKillStain(monster, c.killer ? &killer : nullptr);
        const uint64_t after = GroundHash();
        EXPECT_NE(after, before);
        EXPECT_EQ(after, c.ground) << std::hex << after;
        ChrLeaveCell(monster);
        ChrLeaveCell(killer);
    }
}

} // namespace kill_stain_test
