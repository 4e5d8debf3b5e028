#include "engine/platform/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/mg_atomic_XXXXXX";
        dir_ = ::mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string P(const std::string& name) const { return dir_ + "/" + name; }
    std::string Contents(const std::string& name) const {
        std::ifstream in(P(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    mode_t Mode(const std::string& name) const {
        struct stat st {};
        ::stat(P(name).c_str(), &st);
        return st.st_mode & 07777;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string dir_;
};

TEST_F(AtomicFile, NewFilesAre0644AndReplacedFilesKeepTheirMode) {
    ASSERT_EQ(WriteFileAtomically(P("new").c_str(), "a", 1), 0);
    EXPECT_EQ(Mode("new"), 0644u);
    for (mode_t mode : {0600u, 0755u, 0640u}) {
        ASSERT_EQ(::chmod(P("new").c_str(), mode), 0);
        ASSERT_EQ(WriteFileAtomically(P("new").c_str(), "bb", 2), 0);
        EXPECT_EQ(Mode("new"), mode);
        EXPECT_EQ(Contents("new"), "bb");
    }
}

TEST_F(AtomicFile, StaleTemporariesOfTheNameAreClearedOnTheNextWrite) {
    // Left by interrupted writes of "save.dat", and names that only look alike.
    const char* stale[] = {"save.dat.tmpAb12Cd", "save.dat.tmp000000"};
    const char* others[] = {"save.dat.tmpAb12C", "save.dat.tmpAb12C!", "other.dat.tmpAb12Cd",
                            "save.dat.tmpAb12Cd7"};
    for (const char* n : stale)
        std::ofstream(P(n)) << "half";
    for (const char* n : others)
        std::ofstream(P(n)) << "not ours";
    // A temporary another writer holds open (and locked) right now is left alone.
    std::ofstream(P("save.dat.tmpINUSE1")) << "busy";
    const int busy = ::open(P("save.dat.tmpINUSE1").c_str(), O_RDONLY);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);
    // A folder of a temporary's name is not a file the writer left.
    fs::create_directory(P("save.dat.tmpFOLDER"));

    ASSERT_EQ(WriteFileAtomically(P("save.dat").c_str(), "whole", 5), 0);
    ::close(busy);
    EXPECT_EQ(Contents("save.dat"), "whole");
    std::vector<std::string> expected = {"save.dat", "save.dat.tmpFOLDER", "save.dat.tmpINUSE1"};
    for (const char* n : others)
        expected.push_back(n);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

TEST_F(AtomicFile, EachFolderAndNameIsClearedOnceARun) {
    // The first write of a name in a folder clears what an interrupted run left; later writes
    // of it do not list the folder again. Another name, or another folder, gets its own first
    // clearing.
    char second[] = "/tmp/mg_atomic_XXXXXX";
    const std::string other = ::mkdtemp(second);
    struct Step {
        std::string folder;
        const char* name;
        bool staleCleared;
    };
    const Step steps[] = {
        {dir_, "frame.bmp", true},  {dir_, "frame.bmp", false},  {dir_, "shot.bmp", true},
        {other, "frame.bmp", true}, {other, "frame.bmp", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.folder + " " + s.name);
        const std::string stale = s.folder + "/" + s.name + ".tmpStale1";
        std::ofstream(stale) << "half";
        ASSERT_EQ(WriteFileAtomically((s.folder + "/" + s.name).c_str(), "x", 1), 0);
        EXPECT_EQ(::access(stale.c_str(), F_OK) != 0, s.staleCleared);
        std::remove(stale.c_str());
    }
    fs::remove_all(other);
}

TEST_F(AtomicFile, AnAbandonedOrFailedWriteKeepsTheOldFileAndLeavesNothing) {
    ASSERT_EQ(WriteFileAtomically(P("f").c_str(), "old", 3), 0);
    const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    {
        CAtomicFile f;
        std::string error;
        ASSERT_EQ(f.Begin(folder, "f", &error), 0) << error;
        ASSERT_EQ(f.Write("new bytes", 9, &error), 0);
        EXPECT_EQ(Names().size(), 2u) << "the temporary sits beside the file";
    } // dropped without Commit
    EXPECT_EQ(Contents("f"), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"f"});

    // Names that are not one plain component, and a folder in the way, are refused.
    fs::create_directory(P("sub"));
    for (const char* bad : {"", ".", "..", "a/b", "sub"}) {
        std::string error;
        EXPECT_EQ(WriteFileAtomicallyAt(folder, bad, "x", 1, &error), -1) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"f", "sub"}));

    // A commit renames and reports success; committing twice is an error.
    CAtomicFile f;
    ASSERT_EQ(f.Begin(folder, "f", nullptr), 0);
    ASSERT_EQ(f.Write("new", 3, nullptr), 0);
    EXPECT_EQ(f.Commit(nullptr), 0);
    EXPECT_EQ(f.Commit(nullptr), -1);
    EXPECT_EQ(Contents("f"), "new");
    EXPECT_EQ(SyncFolder(folder), 0);
    ::close(folder);
}

} // namespace
