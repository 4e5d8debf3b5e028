#include "army/field/field_reset.h"

#include <cstring>

#include "army/field/effects.h"
#include "army/field/route_search.h"
#include "army/game_state.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/app/input.h"

namespace {
constexpr int kMaxResetSteps = 16;
void (*resetSteps[kMaxResetSteps])() = {};
int resetStepCount = 0;

// The light map covers the field window with a margin of rows for the tallest sprites.
constexpr int kLightMapWidth = 572;
constexpr int kLightMapHeight = 488;
constexpr uint8_t kTerrainAreaReady = 0x4;
} // namespace

void AddFieldResetStep(void (*step)()) {
    for (int i = 0; i < resetStepCount; ++i)
        if (resetSteps[i] == step) return;
    if (step && resetStepCount < kMaxResetSteps) resetSteps[resetStepCount++] = step;
}

int ResetFieldState() {
    // Clearing the cells also clears their fog bits.
    std::memset(fieldGrid, 0, sizeof fieldGrid);
    for (int i = 0; i < resetStepCount; ++i)
        resetSteps[i]();
    ClearClickSparkles();
    gameState.effectCount = 0;
    std::memset(effectPool, 0, sizeof effectPool);
    InitFieldMapSize(); // fieldLayer 0 and the terrain on the field's maps
    if (terrain.Heights())
        std::memset(terrain.WriteMaps().Heights(), 0,
                    sizeof(int16_t) * static_cast<size_t>(terrain.width) * terrain.height);
    if (terrain.lightMap.Resize(kLightMapWidth, kLightMapHeight) != 0) return -1;
    terrain.flags |= kTerrainAreaReady;
    // Init stops the search and keeps grids of the right size.
    if (routeSearch.Init() != 0) return -1;
    return 0;
}
