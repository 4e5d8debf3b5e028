/*
 * Checks CFile open modes, reads, seeks, atomic whole-file writes and CFileFind pattern search.
 * Each test runs in a fresh folder under /tmp, which the fixture creates in SetUp and removes with
 * its contents in TearDown.
 */
#include "engine/data/file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/mg_file_XXXXXX";
        dir_ = ::mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& n) const { return dir_ + "/" + n; }
    // Reads the whole file through ReadWholeFile. A failed read is recorded as a test failure, and
    // whatever was read is returned.
    std::string Contents(const std::string& n) const {
        std::string s;
        EXPECT_EQ(ReadWholeFile(Path(n), s), 0);
        return s;
    }
    std::string dir_;
};

TEST_F(FileTest, ModesMapToWhatTheyPromise) {
    // keepsContents means an existing "hello" survives Open; creates means Open on a missing path
    // makes the file.
    struct Case {
        int mode;
        bool keepsContents;
        bool creates;
        bool canRead;
        bool canWrite;
    };
    // For example kFileCreate truncates to 0 and only writes, kFileTemporary truncates but also
    // reads, and kFileRead neither creates nor writes.
    const Case cases[] = {
        {kFileWrite, true, true, false, true},     {kFileRead, true, false, true, false},
        {kFileReadWrite, true, true, true, true},  {kFileCreate, false, true, false, true},
        {kFileTemporary, false, true, true, true}, {kFileWriteThrough, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string existing = Path("old"), fresh = Path("new");
        fs::remove(fresh);
        {
            std::FILE* f = std::fopen(existing.c_str(), "wb");
            std::fputs("hello", f);
            std::fclose(f);
        }
        CFile file;
        ASSERT_EQ(file.Open(existing.c_str(), c.mode), 0);
        EXPECT_EQ(file.LastResult(), 0);
        EXPECT_EQ(file.Size(), c.keepsContents ? 5 : 0);
        char b[5];
        // For truncating modes both sides are false whatever Read returns, so only modes that keep
        // contents test the 5-byte read.
        EXPECT_EQ(file.Read(b, c.keepsContents ? 5 : 0) == 0 && c.keepsContents,
                  c.canRead && c.keepsContents);
        file.Seek(0);
        EXPECT_EQ(file.Write("XY", 2) == 0, c.canWrite);
        file.Close();
        // A missing path opens only in creating modes, and the file must then exist on disk.
        EXPECT_EQ(file.Open(fresh.c_str(), c.mode), c.creates ? 0 : -1);
        EXPECT_EQ(fs::exists(fresh), c.creates);
    }
    CFile f;
    // Mode value 7 is refused, and LastResult reports the failure as well.
    EXPECT_EQ(f.Open(Path("x").c_str(), 7), -1);
    EXPECT_EQ(f.LastResult(), -1);
    EXPECT_EQ(f.Open(dir_.c_str(), kFileRead), -1) << "a folder is not a file";
}

TEST_F(FileTest, ReadReportsShortReadsAndSeekTellsThePosition) {
    {
        CFile w;
        ASSERT_EQ(w.Open(Path("f").c_str(), kFileCreate), 0);
        ASSERT_EQ(w.Write("0123456789", 10), 0);
    }
    CFile r;
    // Game paths use '\' separators.
    std::string gamePath = Path("f");
    // The last '/' becomes '\\', so Open must treat the backslash as a separator.
    gamePath[gamePath.rfind('/')] = '\\';
    ASSERT_EQ(r.Open(gamePath.c_str(), kFileRead), 0);
    EXPECT_EQ(r.Size(), 10);
    EXPECT_EQ(r.Seek(6), 6);
    char buf[8] = {};
    // Asking for 8 bytes at position 6 of a 10-byte file fails with -1, yet the 4 available bytes
    // are copied and counted.
    EXPECT_EQ(r.Read(buf, 8), -1);
    EXPECT_EQ(r.BytesTransferred(), 4u);
    EXPECT_EQ(r.LastResult(), -1);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(r.Seek(0), 0);
    EXPECT_EQ(r.Read(buf, 3), 0);
    // A negative position is refused with -1.
    EXPECT_EQ(r.Seek(-1), -1);
    r.Close();
    // After Close, reads fail and Size reports 0.
    EXPECT_EQ(r.Read(buf, 1), -1);
    EXPECT_EQ(r.Size(), 0);
}

TEST_F(FileTest, AtomicWriteReplacesWholeOrNothing) {
    ASSERT_EQ(WriteFileAtomic(Path("save.dat"), "first", 5), 0);
    EXPECT_EQ(Contents("save.dat"), "first");
    ASSERT_EQ(WriteFileAtomic(Path("save.dat"), "second!", 7), 0);
    EXPECT_EQ(Contents("save.dat"), "second!");
    std::string error;
    // A missing folder fails with -1 and fills the error text.
    EXPECT_EQ(WriteFileAtomic(Path("no/such/folder/x"), "a", 1, &error), -1);
    EXPECT_FALSE(error.empty());
    // No temporary files are left behind.
    int count = 0;
    // Every entry other than save.dat counts, so a temporary left over from either write would
    // show up.
    for (const auto& e : fs::directory_iterator(dir_))
        count += e.path().filename() == "save.dat" ? 0 : 1;
    EXPECT_EQ(count, 0);
}

TEST_F(FileTest, FindsFilesByCaseInsensitivePattern) {
    // Only A.PLA1 and b.pla1 may match. .hidden.pla1 is a dot-file, d.pla1x has a longer extension
    // and c.pla2 has another one.
    for (const char* n : {"b.pla1", "A.PLA1", "c.pla2", ".hidden.pla1", "d.pla1x"})
        std::fclose(std::fopen(Path(n).c_str(), "wb"));
    CFileFind find;
    // A leading backslash in the pattern is accepted.
    ASSERT_EQ(find.FindFirst("\\*.pla1", dir_.c_str()), 0);
    std::vector<std::string> found = {find.Name()};
    while (find.FindNext() == 0)
        found.push_back(find.Name());
    // The expected order puts A.PLA1 before b.pla1, which is byte order.
    EXPECT_EQ(found, (std::vector<std::string>{"A.PLA1", "b.pla1"}));
    find.Close();
    EXPECT_EQ(find.Name(), "");
    // No match and a missing folder both give -1.
    EXPECT_EQ(find.FindFirst("*.pla3", dir_.c_str()), -1);
    EXPECT_EQ(find.FindFirst("*.pla1", Path("missing").c_str()), -1);

    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // Matching ignores case. '?' takes exactly one character, '*' may take none, and "*.*" needs a
    // dot in the name.
    const Case cases[] = {
        {"*.pla1", "x.PLA1", true}, {"*.pla1", "x.pla10", false}, {"*", "", true},       {"a?c", "ABC", true},
        {"a?c", "ac", false},       {"*b*", "abc", true},         {"*.*", "abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFilePattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

} // namespace
