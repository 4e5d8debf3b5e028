// The reset of the battle field's shared state that a new game and every area start run.
#include "army/field/field_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "army/field/effects.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/field/route_search.h"
#include "army/game_state.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/app/input.h"

namespace field_reset_test {

// Everything the reset clears or makes, left in the state a finished area leaves it in: fog,
// walls, objects, effects and sparkles, a raised terrain with an odd light map, a route worker.
void LeaveAFinishedArea() {
    for (FieldCell& c : fieldGrid) {
        c.flags = kCellWall | kCellFogMask;
        c.unit = 7;
    }
    ASSERT_GT(PlaceFieldObject(kObjectItemBox, 3, 20, 20), 0);
    ASSERT_GT(PlaceFieldObject(kObjectExit, 0, 22, 20), 0);
    fieldState.contactObject = 2;
    fieldState.contactDistance = 12.5f;
    for (ClickSparkle& s : clickSparkles)
        s = ClickSparkle{5, 6, 9};
    gameState.effectCount = 9;
    std::memset(effectPool, 0x5a, sizeof effectPool);
    gameState.fieldLayer = 1;
    std::fill_n(terrain.WriteMaps().Heights(), terrain.cellCount, int16_t{77});
    ASSERT_EQ(terrain.lightMap.Resize(40, 30), 0);
    terrain.flags &= static_cast<uint8_t>(~0x4u);
    ASSERT_EQ(routeSearch.Init(), 0);
    ASSERT_EQ(routeSearch.StartResidentWorker(), 0);
}

TEST(FieldReset, ClearsTheAreaAndMakesTheFieldsBuffers) {
    InstallFieldObjects(); // the objects are cleared with the field
    InitFieldMapSize();
    LeaveAFinishedArea();

    ASSERT_EQ(ResetFieldState(), 0);

    EXPECT_TRUE(std::all_of(std::begin(fieldGrid), std::end(fieldGrid), [](const FieldCell& c) {
        return c.flags == 0 && c.unit == 0 && c.object == 0;
    })) << "every cell clear, fog included";
    EXPECT_TRUE(std::all_of(std::begin(fieldObjects), std::end(fieldObjects),
                            [](const FieldObject& o) { return o.type == 0; }));
    EXPECT_EQ(fieldState.objectCount, 1);
    EXPECT_EQ(fieldState.contactObject, 0);
    EXPECT_EQ(fieldState.contactDistance, 0.0f);
    EXPECT_TRUE(std::all_of(std::begin(clickSparkles), std::end(clickSparkles),
                            [](const ClickSparkle& s) { return s.life == 0; }));
    EXPECT_EQ(gameState.effectCount, 0);
    const auto* pool = reinterpret_cast<const uint8_t*>(effectPool);
    EXPECT_TRUE(std::all_of(pool, pool + sizeof effectPool, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(gameState.fieldLayer, 0);
    ASSERT_EQ(terrain.width, 2080);
    ASSERT_EQ(terrain.height, 2080);
    EXPECT_TRUE(std::all_of(terrain.Heights(), terrain.Heights() + terrain.cellCount,
                            [](int16_t h) { return h == 0; }));
    EXPECT_EQ(terrain.lightMap.Width(), 572);
    EXPECT_EQ(terrain.lightMap.Height(), 488);
    EXPECT_NE(terrain.flags & 0x4, 0);
    // The route search is stopped (its worker joined) and has fresh grids for the field.
    EXPECT_FALSE(routeSearch.worker.Running());
    EXPECT_FALSE(routeSearch.worker.HasThread());
    EXPECT_EQ(routeSearch.flags.load(), 0u);
    EXPECT_EQ(routeSearch.costGrid.size, 33930u);
    EXPECT_EQ(routeSearch.passability.size, 130u * 130u);
    EXPECT_EQ(routeSearch.width, 130);
    EXPECT_EQ(routeSearch.height, 130);
    routeSearch.Stop();
}

} // namespace field_reset_test
