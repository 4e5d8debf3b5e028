// The line-up comparison is a modal page over the field: it runs under the modal contract, marks
// both squads' kill counters, and gives the cursor back.
#include <gtest/gtest.h>

#include <cstring>

#include "army/field/field_hud.h"
#include "army/field/field_scene_hooks.h"
#include "army/field/field_state.h"
#include "army/game_state.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/render/surface.h"
#include "engine/ui/modal_contract.h"

namespace {

SurfaceView backdrop;

void TwoSquads() {
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&fieldState, 0, sizeof fieldState);
    std::memset(&versusState, 0, sizeof versusState);
    for (int s = 0; s < 2; ++s) {
        CPlaNode& squad = gameState.plaNodeTable[10 + s];
        squad.index = static_cast<uint16_t>(10 + s);
        for (int k = 0; k < 7; ++k) {
            const int slot = 20 + 10 * s + k;
            CChr& c = gameState.chrTable[slot];
            c.index = static_cast<uint16_t>(slot);
            c.node = squad.index;
            c.hp = 5;
            squad.children[k] = c.index;
        }
    }
    fieldSceneHooks.waitClickFrame = [](int) { return (inputState.pressedInput & kInClick) ? 1 : 0; };
    fieldSceneHooks.backdropView = &backdrop;
}

TEST(LineUpComparison, ModalContract) {
    uitest::CheckModalContract(
        [] { return ShowLineUpComparison(10, 11); },
        {{"a click goes back", "@3 button left down\n@4 button left up\n", 0,
          [] {
              EXPECT_EQ(gameState.chrTable[20].killDisplayTimer, 60);
              EXPECT_EQ(gameState.chrTable[35].killDisplayTimer, 60);
              // Only the first six slots of each squad.
              EXPECT_EQ(gameState.chrTable[26].killDisplayTimer, 0);
              EXPECT_EQ(sessionFlags & kSessionHideCursor, 0u);
              EXPECT_EQ(backdrop.pixels, savedScreen.pixels);
          }},
         {"window closes", "@2 close\n", -1, [] { EXPECT_EQ(sessionFlags & kSessionHideCursor, 0u); }}},
        TwoSquads);
    fieldSceneHooks.waitClickFrame = nullptr;
    fieldSceneHooks.backdropView = nullptr;
}

} // namespace
