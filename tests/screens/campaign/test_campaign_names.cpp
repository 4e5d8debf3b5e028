// Naming the heroes, scripted: the second hero refused for the first's name, the pair refused and
// kept, then accepted and saved once; the special appearance after a rename from the status page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "army/save_game.h"
#include "campaign_test_env.h"
#include "engine/app/options.h"
#include "engine/platform/headless.h"
#include "screens/campaign/name_entry.h"

namespace {

namespace fs = std::filesystem;

// A script built from key presses and typed text at pump counts.
struct Script {
    std::string text;
    void Key(int at, const char* k) {
        text += "@" + std::to_string(at) + " key " + k + " down\n@" + std::to_string(at + 3) + " key " + k +
                " up\n";
    }
    void Type(int at, const char* t) { text += "@" + std::to_string(at) + " text " + t + "\n"; }
};

class Names : public testing::Test {
  protected:
    void SetUp() override {
        camptest::ResetCampaign();
        folder_ = std::make_unique<camptest::TempExeFolder>(
            testing::UnitTest::GetInstance()->current_test_info()->name());
        SetCurrentSlot(0);
        for (int i = 1; i <= 2; ++i) {
            gameState.chrTable[i].index = uint16_t(i);
            gameState.chrTable[i].type = uint8_t(i);
        }
    }
    std::unique_ptr<camptest::TempExeFolder> folder_;
};

TEST_F(Names, HeroesNamedThenSaved) {
    Script s;
    s.Key(50, "enter"), s.Type(90, "Alde"), s.Key(100, "enter"), s.Key(140, "enter");   // first hero
    s.Key(200, "enter"), s.Type(240, "Alde"), s.Key(250, "enter"), s.Key(290, "enter"); // refused
    s.Key(340, "enter"); // the refusal dismissed
    s.Key(390, "enter"), s.Type(430, "Brom"), s.Key(440, "enter"), s.Key(480, "enter"); // second hero
    s.Key(545, "enter"), s.Key(580, "esc"), s.Key(620, "esc"); // NO, then CANCEL: the pair again
    s.Key(660, "enter"), s.Key(700, "enter");                  // YES
    s.text += "@3000 close\n";
    std::string error;
    ASSERT_EQ(HeadlessLoadScript(s.text, &error), 0) << error;
    EXPECT_EQ(NameHeroes(), 0);
    EXPECT_STREQ(gameState.chrTable[1].name, "Alde");
    EXPECT_STREQ(gameState.chrTable[2].name, "Brom");
    const auto& played = uitest::Sounds();
    EXPECT_EQ(std::count(played.begin(), played.end(), 18), 1) << "one refusal";
    EXPECT_EQ(std::count(played.begin(), played.end(), 20), 1) << "one CANCEL";
    // Saved once, with both names, to the current slot's file.
    std::memset(&gameState, 0, sizeof gameState);
    ASSERT_EQ(LoadGame(1), 0);
    EXPECT_STREQ(gameState.chrTable[1].name, "Alde");
    EXPECT_STREQ(gameState.chrTable[2].name, "Brom");
}

TEST_F(Names, WindowClosingWhileNaming) {
    std::string error;
    ASSERT_EQ(HeadlessLoadScript("@40 close\n", &error), 0) << error;
    EXPECT_EQ(NameHeroes(), -1);
    EXPECT_FALSE(fs::exists(folder_->path() / "save_mg3_1.dat")) << "nothing saved";
}

TEST_F(Names, SpecialAppearanceOverwritesTheOldOne) {
    CChr& u = gameState.chrTable[5];
    u.index = 5;
    u.type = 3;
    u.level = 10;
    u.appearance = 3;
    std::snprintf(u.name, sizeof u.name, "Sir %s", langText.Get(682));
    std::string error;
    ASSERT_EQ(HeadlessLoadScript(camptest::EnterPulses(), &error), 0) << error;
    EXPECT_EQ(CheckSpecialName(5), 0);
    EXPECT_EQ(u.appearance, 2);
    EXPECT_EQ(camptest::Shown(), std::vector<std::string>({"m668"}));

    camptest::Shown().clear();
    u.level = 9;
    u.appearance = 0;
    EXPECT_EQ(CheckSpecialName(5), 0);
    EXPECT_EQ(u.appearance, 0);
    EXPECT_TRUE(camptest::Shown().empty());
}

// A rename from the status page looks at the special names whether or not the name changed, so
// a soldier who reached level 10 since its last rename gets its appearance on the way back.
TEST_F(Names, StatusPageRenameChecksTheSpecialNameEvenWithoutAChange) {
    struct Case {
        const char* what;
        const char* key; // on the waiting page
        int cancelAt;    // Esc in the text entry, 0 none
    } cases[] = {{"back from the page", "esc", 0}, {"entry cancelled", "enter", 110}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CChr& u = gameState.chrTable[5];
        u.index = 5;
        u.type = 3;
        u.level = 10;
        u.appearance = 0;
        std::snprintf(u.name, sizeof u.name, "Old %s", langText.Get(675));
        const std::string before = u.name;
        camptest::Shown().clear();
        const int base = int(HeadlessPumpCount());
        Script s;
        s.Key(base + 60, c.key);
        if (c.cancelAt) s.Key(base + c.cancelAt, "esc");
        for (int at = base + 200; at < base + 1400; at += 40)
            s.Key(at, "enter"); // the appearance message
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(s.text, &error), 0) << error;
        EXPECT_EQ(RenameSoldier(5, 0), 0);
        EXPECT_EQ(std::string(u.name), before);
        EXPECT_EQ(u.appearance, 1);
        EXPECT_EQ(camptest::Shown(), std::vector<std::string>({"m668"}));
        const auto& played = uitest::Sounds();
        EXPECT_EQ(std::count(played.begin(), played.end(), 17), c.cancelAt ? 0 : 1) << "the way back";
        uitest::Sounds().clear();
    }
}

} // namespace
