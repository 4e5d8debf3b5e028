#include <gtest/gtest.h>

#include <string>

#include "engine/app/runtime.h"
#include "engine/app/user_paths.h"

namespace {

class UserPathTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SetExeFolder("/opt/game"), 0); }
    void TearDown() override { SetExeFolder("."); }
};

TEST_F(UserPathTest, ExtensionChoosesTheFolder) {
    struct Case {
        const char* name;
        int plain;
        const char* expected;
    };
    const Case cases[] = {
        {"DATA.LE7", 0, "/opt/game/dt/DATA.LE7"},
        {"data4.le7", 0, "/opt/game/dt/data4.le7"},
        {"DATA.Le7", 0, "/opt/game/DATA.Le7"}, // the comparison keeps case
        {"steam.dll", 0, "/opt/game/dt/steam.dll"},
        {"map.DG", 0, "/opt/game/DG/map.DG"},
        {"opt.sys", 0, "/opt/game/opt.sys"},
        {"save_mg3_1.dat", 0, "/opt/game/save_mg3_1.dat"},
        {"DATA.LE7", 1, "/opt/game/DATA.LE7"}, // plain: always beside the executable
        {"a.b.le7", 0, "/opt/game/a.b.le7"},   // extension runs from the first '.'
        {"noext", 0, "/opt/game/noext"},
        {"face\\01.bmp", 0, "/opt/game/face/01.bmp"}, // Windows separators become '/'
        {"pla\\team.pla1", 0, "/opt/game/pla/team.pla1"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(MakeUserFilePath(c.name, c.plain), c.expected) << c.name;
}

TEST_F(UserPathTest, LongPathsAreBoundedNotOverrun) {
    std::string longDir(kPathMax - 10, 'd');
    longDir[0] = '/';
    ASSERT_EQ(SetExeFolder(longDir.c_str()), 0);
    EXPECT_STREQ(MakeUserFilePath("a", 0), (longDir + "/a").c_str());
    // Would not fit: an empty path, so opening it fails instead of reading a cut name.
    EXPECT_STREQ(MakeUserFilePath("a_long_file_name.sys", 0), "");
    char small[16];
    EXPECT_FALSE(FormatUserFilePath(small, sizeof small, "opt.sys", 0));
    EXPECT_STREQ(small, "");
    // A folder longer than the buffer is refused and exeDir keeps its value.
    std::string tooLong(kPathMax + 5, 'x');
    EXPECT_EQ(SetExeFolder(tooLong.c_str()), -1);
    EXPECT_EQ(std::string(exeDir), longDir);
}

TEST_F(UserPathTest, ExeFolderIsTheRealFolderOfTheExecutable) {
    ASSERT_EQ(GetExeFolder(), 0);
    std::string expected = MG_BINARY_DIR "/tests";
    char real[4096];
    ASSERT_NE(realpath(expected.c_str(), real), nullptr);
    EXPECT_EQ(std::string(exeDir), std::string(real));
    EXPECT_EQ(exeDirLength, int32_t(std::string(real).size()));
    EXPECT_NE(exeDir[exeDirLength - 1], '/');
    // Trailing separators are dropped; UTF-8 names pass as they are.
    ASSERT_EQ(SetExeFolder("/home/\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88/"), 0);
    EXPECT_STREQ(exeDir, "/home/\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88");
}

} // namespace
