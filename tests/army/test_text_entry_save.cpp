// The save a confirmed text entry makes: the current slot, and on a failure the game stays marked
// as having unsaved changes so the next automatic save tries again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "army/army_setup.h"
#include "army/session_state.h"
#include "engine/app/options.h"
#include "engine/app/user_paths.h"
#include "engine/platform/headless.h"
#include "engine/ui/text_entry.h"

namespace fs = std::filesystem;

namespace {

class TextEntrySave : public testing::Test {
  protected:
    void SetUp() override {
        HeadlessReset();
        dir_ =
            fs::temp_directory_path() /
            ("mg_entry_save_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_EQ(SetExeFolder(dir_.c_str()), 0);
        options = DefaultOptions();
        SetCurrentSlot(2); // the file of slot 3
        campaignFlags = 0;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(TextEntrySave, WritesTheCurrentSlot) {
    InstallArmyHooks();
    ASSERT_EQ(textEntrySaveHook, &SaveAfterTextEntry);
    EXPECT_EQ(textEntrySaveHook(), 0);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "save_mg3_3.dat"));
    EXPECT_EQ(campaignFlags & kCampaignUnsaved, 0u);
}

TEST_F(TextEntrySave, FailureLeavesTheUnsavedChangesMark) {
    fs::create_directories(dir_ / "save_mg3_3.dat"); // a folder in the file's place: the write fails
    EXPECT_EQ(SaveAfterTextEntry(), 1);
    EXPECT_NE(campaignFlags & kCampaignUnsaved, 0u);
    EXPECT_FALSE(HeadlessMessageBoxes().empty()) << "the save showed its own message";
}

} // namespace
