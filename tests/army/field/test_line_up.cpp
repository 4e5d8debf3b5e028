// The line-up comparison is a modal page over the field: it runs under the modal contract, marks
// both squads' kill counters, and gives the cursor back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "army/field/field_hud.h"
#include "army/field/field_scene_hooks.h"
#include "army/field/field_state.h"
#include "army/game_state.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/render/render_tables.h"
#include "engine/render/surface.h"
#include "engine/ui/modal_contract.h"
#include "engine/render/alpha_font.h"
#include "fnv_hash.h"

namespace {

SurfaceView backdrop;
// Frames of each click wait the page ran.
int plainWaitFrames = 0;
int blurWaitFrames = 0;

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
    plainWaitFrames = blurWaitFrames = 0;
    fieldSceneHooks.waitClickFrame = [](int) {
        ++plainWaitFrames;
        return (inputState.pressedInput & kInClick) ? 1 : 0;
    };
    fieldSceneHooks.waitClickBlurFrame = [](int) {
        ++blurWaitFrames;
        return (inputState.pressedInput & kInClick) ? 1 : 0;
    };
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
              // The page waits with the blurring close.
              EXPECT_GT(blurWaitFrames, 0);
              EXPECT_EQ(plainWaitFrames, 0);
          }},
         {"window closes", "@2 close\n", -1, [] { EXPECT_EQ(sessionFlags & kSessionHideCursor, 0u); }}},
        TwoSquads);
    fieldSceneHooks.waitClickFrame = nullptr;
    fieldSceneHooks.waitClickBlurFrame = nullptr;
    fieldSceneHooks.backdropView = nullptr;
}

} // namespace

namespace {

// A name wider than its space fades out over the last 14 pixels before the clip's edge: seven
// 2-pixel columns through the shade tables, darkest at the edge; a short name is left alone.
TEST(FieldHud, LongNamesFadeOutAtTheEdge) {
    uitest::LoadUiData();
    std::vector<uint16_t> px(400 * 40, 0x7fff);
    const SurfaceView view{px.data(), 0, 0, 400, 40, 800};
    const SurfaceView clip{nullptr, 0, 0, 120, 40, 0};
    const char* longName = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    const int end = DrawShadowTextFaded(view, clip, 5, 10, longName, 8, 20, 0);
    ASSERT_GT(end, 119);
    // Over the background: column 118 (next to the edge) went through table 0, 104 through 6.
    const int row = 27; // below the glyphs, inside the fade rows
    EXPECT_EQ(px[row * 400 + 118], shadeTables[0][0x7fff]);
    EXPECT_EQ(px[row * 400 + 105], shadeTables[6][0x7fff]);
    EXPECT_EQ(px[row * 400 + 104], 0x7fff);
    EXPECT_EQ(px[row * 400 + 120], 0x7fff); // past the clip nothing changes
    std::fill(px.begin(), px.end(), 0x7fff);
    DrawShadowTextFaded(view, clip, 5, 10, "Al", 8, 20, 0);
    EXPECT_EQ(px[row * 400 + 118], 0x7fff);
}

// A member on the field shows its gauges in the squad panel every frame, a fallen one too: its HP
// gauge all in the loss colour and, while its down timer runs, its row tinted red. A member off
// the field is left to the static layer.
TEST(FieldHud, SquadPanelRowsOfMembersOnTheField) {
    uitest::LoadUiData();
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&versusState, 0, sizeof versusState);
    CPlaNode& squad = gameState.plaNodeTable[10];
    squad.index = 10;
    for (int k = 0; k < 2; ++k) {
        CChr& c = gameState.chrTable[1 + k * 19]; // the leader in slot 1, the member in slot 20
        c.index = static_cast<uint16_t>(1 + k * 19);
        c.node = 10;
        c.hp = c.maxHp = 80;
        c.sp = c.maxSp = 20;
        c.flags = kChrDeployed;
        squad.children[k] = c.index;
    }
    CChr& member = gameState.chrTable[20];
    constexpr uint16_t kBack = 0x4210;
    constexpr int kPanelX = 772, kRowY = 177;
    struct Case {
        const char* what;
        int hp;
        uint8_t downTimer;
        bool onField;
        uint16_t gaugeEnd;  // the last pixel of the HP gauge
        uint16_t rowCorner; // a pixel of the row away from the gauges and numbers
    } cases[] = {
        {"fallen, down timer running", 0, 3, true, hudRedTable[12290], hudRedTable[kBack]},
        {"fallen", 0, 0, true, 12290, kBack},
        {"wounded", 40, 0, true, 2082, kBack},
        {"off the field", 0, 3, false, kBack, kBack},
    };
    std::vector<uint16_t> px(960 * 540);
    const SurfaceView view{px.data(), 0, 0, 960, 540, 1920};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        member.hp = static_cast<int16_t>(c.hp);
        member.hitTimer = c.downTimer;
        member.flags = c.onField ? kChrDeployed : 0u;
        std::fill(px.begin(), px.end(), kBack);
        DrawHudSquadPanel(view, 10, kPanelX);
        EXPECT_EQ(px[(kRowY + 1) * 960 + kPanelX + 88 + 47], c.gaugeEnd);
        EXPECT_EQ(px[(kRowY - 20) * 960 + kPanelX + 5], c.rowCorner);
    }
    std::memset(&gameState, 0, sizeof gameState);
}

// The area label's number is drawn in its own style, whatever style a page before left set.
TEST(FieldHud, AreaLabelDigitsKeepTheirOwnStyle) {
    uitest::LoadUiData();
    ASSERT_NE(workSurface.pixels, nullptr);
    std::memset(&gameState, 0, sizeof gameState);
    std::memset(&versusState, 0, sizeof versusState);
    std::memset(&fieldState, 0, sizeof fieldState);
    gameState.currentStage = 3;
    gameState.areaNumber = 2;
    const int savedStyle = numberStyle, savedDy = numberDigitDy;
    const size_t bytes = static_cast<size_t>(workSurface.RowStride()) * workSurface.height * 2;
    struct Left {
        int style, dy;
    } lefts[] = {{7, -4}, {18, 0}, {13, -4}};
    std::vector<uint64_t> layers;
    for (const Left& left : lefts) {
        numberStyle = left.style;
        numberDigitDy = left.dy;
        BuildFieldHud();
        layers.push_back(Fnv(workSurface.pixels, bytes));
        // The label sets the style its number is drawn in: 7, the digits four pixels up.
        EXPECT_EQ(numberStyle, 7);
        EXPECT_EQ(numberDigitDy, -4);
    }
    EXPECT_EQ(layers[1], layers[0]);
    EXPECT_EQ(layers[2], layers[0]);
    numberStyle = savedStyle;
    numberDigitDy = savedDy;
}

} // namespace
