#include "engine/platform/regular_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/data/bmp_image.h"
#include "engine/data/file.h"
#include "engine/platform/atomic_file.h"

namespace {

namespace fs = std::filesystem;

class RegularFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/mg_regular_XXXXXX";
        dir_ = ::mkdtemp(name);
        ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0600), 0);
        fs::create_directory(P("folder"));
        std::ofstream(P("plain")) << "plain bytes";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string P(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

// A FIFO with no writer would block an ordinary open for ever; these return at once.
TEST_F(RegularFile, OnlyPlainFilesAreOpenedAndNothingBlocks) {
    struct Case {
        std::string path;
        bool ok;
    };
    const Case cases[] = {
        {P("plain"), true},   {P("fifo"), false},    {P("folder"), false},
        {"/dev/zero", false}, {P("missing"), false},
    };
    for (const Case& c : cases) {
        std::string text, why;
        EXPECT_EQ(ReadRegularFile(c.path, 1000, text, &why), c.ok ? 0 : -1) << c.path;
        EXPECT_EQ(why.empty(), c.ok) << c.path << ": " << why;
        CFile f;
        EXPECT_EQ(f.Open(c.path.c_str(), kFileRead), c.ok ? 0 : -1) << c.path;
    }
    // A face picture named by the player is such a file too.
    CBmpImage face;
    EXPECT_EQ(face.Load(P("fifo").c_str()), -1);
    EXPECT_EQ(face.Load("/dev/zero"), -1);

    // Writing modes refuse them too, and the atomic writer does not replace them.
    CFile f;
    EXPECT_EQ(f.Open(P("fifo").c_str(), kFileWrite), -1);
    EXPECT_EQ(WriteFileAtomically(P("fifo").c_str(), "x", 1), -1);
    struct stat st;
    ASSERT_EQ(::lstat(P("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The descriptor handed back blocks normally.
    const int fd = OpenRegularFile(P("plain").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
}

TEST_F(RegularFile, ReadingStopsAtTheLimit) {
    std::string text, why;
    EXPECT_EQ(ReadRegularFile(P("plain"), 11, text, &why), 0);
    EXPECT_EQ(text, "plain bytes");
    EXPECT_EQ(ReadRegularFile(P("plain"), 10, text, &why), -1);
    EXPECT_EQ(why, "larger than 10 bytes");
    EXPECT_TRUE(text.empty());
}

} // namespace
