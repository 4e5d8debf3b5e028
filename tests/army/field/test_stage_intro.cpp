// The pages an area opens with: the stage's name, and the boss's name with its title.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "army/field/area_setup.h"
#include "army/field/field_state.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "engine/app/options.h"
#include "engine/data/text_lines.h"
#include "engine/render/alpha_font.h"
#include "engine/ui/ui_test_env.h"
#include "fnv_hash.h"

namespace stage_intro_test {

class IntroPage : public ::testing::Test {
  protected:
    void SetUp() override {
        uitest::ResetUi();
        std::memset(&gameState, 0, sizeof gameState);
        std::memset(&versusState, 0, sizeof versusState);
        savedStyle_ = numberStyle;
        savedDy_ = numberDigitDy;
    }
    void TearDown() override {
        numberStyle = savedStyle_;
        numberDigitDy = savedDy_;
        options = DefaultOptions();
        langText.Clear();
    }
    uint64_t Hash() const { return Fnv(page_.data(), page_.size() * 2); }
    SurfaceView View() { return SurfaceView{page_.data(), 0, 0, 960, 540, 1920}; }

    std::vector<uint16_t> page_ = std::vector<uint16_t>(960 * 540, 0x5555);
    int savedStyle_ = 0, savedDy_ = 0;
};

// The stage's name and area number look the same whatever number style a page before left set.
TEST_F(IntroPage, StageNameDigitsKeepTheirOwnStyle) {
    gameState.currentStage = 3;
    gameState.areaNumber = 2;
    struct Left {
        int style, dy;
    } lefts[] = {{13, -4}, {18, 0}, {0, 3}};
    std::vector<uint64_t> pages;
    for (const Left& left : lefts) {
        numberStyle = left.style;
        numberDigitDy = left.dy;
        DrawStageIntro(View());
        pages.push_back(Hash());
        // The page sets the style its number is drawn in: 13, the digits four pixels up.
        EXPECT_EQ(numberStyle, 13);
        EXPECT_EQ(numberDigitDy, -4);
    }
    EXPECT_EQ(pages[1], pages[0]);
    EXPECT_EQ(pages[2], pages[0]);
    // The area number is on the page: another area's name differs.
    gameState.areaNumber = 3;
    DrawStageIntro(View());
    EXPECT_NE(Hash(), pages[0]);
}

// The boss's title is drawn over its shadow in the fonts' flat shadow colour, one pixel lower.
TEST_F(IntroPage, BossTitleShadowIsTheFontsShadowColour) {
    std::string lines;
    for (int i = 0; i < 260; ++i)
        lines +=
            (i == 245 ? std::string("Keeper of the eastern gate") : "line " + std::to_string(i)) + "\r\n";
    ASSERT_EQ(langText.SplitLines(lines.data(), lines.size()), 0);
    SetOptionsLanguage(static_cast<uint32_t>(Language::Japanese));
    gameState.currentStage = 11; // the earth dragon's stage
    gameState.areaNumber = GetStage(11).areaCount;
    DrawBossIntro(View());
    int shadow = 0;
    for (int y = 270; y < 310; ++y)
        for (int x = 300; x < 660; ++x)
            shadow += page_[y * 960 + x] == 0x1064;
    EXPECT_GT(shadow, 20);
    // Nothing of the title is in that colour without one.
    options = DefaultOptions();
    DrawBossIntro(View());
    for (int y = 270; y < 310; ++y)
        for (int x = 300; x < 660; ++x)
            ASSERT_NE(page_[y * 960 + x], 0x1064) << x << ", " << y;
}

} // namespace stage_intro_test
