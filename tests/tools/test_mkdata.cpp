#include "tools/mkdata/mkdata_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/le7_archive.h"
#include "tools/mkdata/le7_writer.h"

namespace {

namespace fs = std::filesystem;

class Mkdata : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/mg_mkdata_XXXXXX";
        root_ = ::mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string P(const std::string& rel) const { return root_ + "/" + rel; }

    void Write(const std::string& rel, const std::string& bytes) {
        fs::create_directories(fs::path(P(rel)).parent_path());
        std::ofstream(P(rel), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& rel) {
        std::ifstream in(P(rel), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Runs a command; returns the exit status and keeps what it printed.
    int Run(std::vector<std::string> args) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int r = RunMkdata(args, out, err);
        out_ = Slurp(out);
        err_ = Slurp(err);
        return r;
    }
    static std::string Slurp(std::FILE* f) {
        std::rewind(f);
        std::string s;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        std::fclose(f);
        return s;
    }

    std::string root_, out_, err_;
};

TEST_F(Mkdata, PackListUnpackRoundTrip) {
    const std::string big(20000, 'z');
    Write("src/DATA2/ver.txt", "179 14");
    Write("src/DATA2/music/title.ogg", big);
    Write("src/DATA2/music/deep/x.bin", std::string("\0\1\2", 3));
    Write("src/DATA2/empty.dat", "");
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        std::vector<std::string> pack = {"pack", P("src/DATA2"), P("DATA2.LE7")};
        if (compress) pack.insert(pack.begin() + 1, "--compress");
        ASSERT_EQ(Run(pack), 0) << err_;
        EXPECT_EQ(err_, "");

        ASSERT_EQ(Run({"list", P("DATA2.LE7")}), 0) << err_;
        EXPECT_EQ(out_, "DATA2\\empty.dat 0\nDATA2\\ver.txt 6\nDATA2\\music\\title.ogg 20000\n"
                        "DATA2\\music\\deep\\x.bin 3\n");

        // The game's reader finds entries in any case.
        Le7Reader reader;
        ASSERT_EQ(reader.Open(P("DATA2.LE7")), 0);
        const Le7FileEntry* e = reader.Find("data2\\MUSIC\\Title.OGG");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->storage, compress ? 1 : 0);
        EXPECT_EQ(reader.Find("DATA2\\empty.dat")->storage, 0) << "nothing to gain on an empty file";

        fs::remove_all(P("out"));
        ASSERT_EQ(Run({"unpack", P("DATA2.LE7"), P("out")}), 0) << err_;
        EXPECT_EQ(Read("out/DATA2/ver.txt"), "179 14");
        EXPECT_EQ(Read("out/DATA2/music/title.ogg"), big);
        EXPECT_EQ(Read("out/DATA2/music/deep/x.bin"), std::string("\0\1\2", 3));
        EXPECT_TRUE(fs::exists(P("out/DATA2/empty.dat")));
    }
    // A compressed archive of a compressible tree is smaller.
    ASSERT_EQ(Run({"pack", P("src/DATA2"), P("plain.LE7")}), 0);
    ASSERT_EQ(Run({"pack", "--compress", P("src/DATA2"), P("small.LE7")}), 0);
    EXPECT_LT(fs::file_size(P("small.LE7")), fs::file_size(P("plain.LE7")) / 4);
}

TEST_F(Mkdata, NamesAreShiftJisInsideAndUtf8OnDisk) {
    // "ソ" is 0x83 0x5C in Shift-JIS: its trail byte is a backslash, which must not split the path.
    Write("src/DATA/\xE3\x82\xBD/\xE3\x82\xBD.txt", "so");
    ASSERT_EQ(Run({"pack", P("src/DATA"), P("DATA.LE7")}), 0) << err_;
    ASSERT_EQ(Run({"list", P("DATA.LE7")}), 0) << err_;
    EXPECT_EQ(out_, "DATA\\\xE3\x82\xBD\\\xE3\x82\xBD.txt 2\n");
    Le7Reader reader;
    ASSERT_EQ(reader.Open(P("DATA.LE7")), 0);
    CBuffer out;
    ASSERT_EQ(reader.Load("data\\\x83\x5C\\\x83\x5C.TXT", out), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.size), "so");
    ASSERT_EQ(Run({"unpack", P("DATA.LE7"), P("out")}), 0) << err_;
    EXPECT_EQ(Read("out/DATA/\xE3\x82\xBD/\xE3\x82\xBD.txt"), "so");
}

TEST_F(Mkdata, FailuresGiveOneLineAndANonZeroStatus) {
    Write("src/DATA/a.txt", "a");
    Write("notanarchive.LE7", "hello, this is not an archive");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"pack", P("src/DATA")}, 2},
        {{"list"}, 2},
        {{"pack", P("missing"), P("x.LE7")}, 1},
        {{"pack", P("src/DATA"), P("no/such/dir/x.LE7")}, 1},
        {{"list", P("missing.LE7")}, 1},
        {{"list", P("notanarchive.LE7")}, 1},
        {{"unpack", P("notanarchive.LE7"), P("out")}, 1},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        EXPECT_EQ(Run(c.args), c.status) << joined;
        EXPECT_FALSE(err_.empty()) << joined;
        EXPECT_EQ(err_.find('\n'), err_.size() - 1) << "one line: " << err_;
    }
    EXPECT_FALSE(fs::exists(P("out"))) << "a failed unpack writes nothing";
}

TEST_F(Mkdata, PackRefusesWhatTheArchiveCannotHold) {
    struct Case {
        const char* what;
        std::string folder;
        std::string file;
        bool ok;
    };
    const Case cases[] = {
        {"255-byte name", "DATA", std::string(255, 'n'), true},
        {"256-byte name", "DATA", std::string(256, 'n'), false},
        {"backslash in a name", "DATA", "a\\b", false},
        {"empty name", "DATA", "", false},
        {"empty top folder", "", "a", false},
    };
    for (const Case& c : cases) {
        Le7PackFolder top{c.folder, {{c.file, {'x'}}}, {}};
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_EQ(BuildLe7(top, {}, image, &error), c.ok ? 0 : -1) << c.what;
        EXPECT_EQ(error.empty(), c.ok) << c.what;
    }
    // A failed pack leaves an existing archive as it was.
    Write("src/DATA/real.txt", "x");
    ASSERT_EQ(Run({"pack", P("src/DATA"), P("x.LE7")}), 0);
    const std::string before = Read("x.LE7");
    Write("src/DATA/a\\b", "backslash");
    EXPECT_EQ(Run({"pack", P("src/DATA"), P("x.LE7")}), 1);
    fs::remove(P("src/DATA/a\\b"));
    fs::create_symlink("/etc/passwd", P("src/DATA/link"));
    EXPECT_EQ(Run({"pack", P("src/DATA"), P("x.LE7")}), 1);
    EXPECT_EQ(Read("x.LE7"), before);
}

TEST_F(Mkdata, UnpackRefusesNamesThatLeaveTheFolder) {
    const std::vector<std::pair<std::string, bool>> topAndFile[] = {
        {{"..", true}, {"x.txt", false}},
        {{"DATA", true}, {"..", false}},
        {{"DATA", true}, {"../escape.txt", false}},
        {{"DATA", true}, {"/etc/evil", false}},
        {{".", true}, {"x.txt", false}},
    };
    for (const auto& names : topAndFile) {
        Le7PackFolder top{names[0].first, {{names[1].first, {'e', 'v', 'i', 'l'}}}, {}};
        std::vector<uint8_t> image;
        ASSERT_EQ(BuildLe7(top, {}, image, nullptr), 0);
        Write("evil.LE7", std::string(image.begin(), image.end()));
        ClearArchiveCache();
        fs::remove_all(P("out"));
        EXPECT_EQ(Run({"unpack", P("evil.LE7"), P("out")}), 1) << names[0].first << "\\" << names[1].first;
        EXPECT_FALSE(fs::exists(P("escape.txt")));
        EXPECT_FALSE(fs::exists(P("out"))) << "nothing written";
    }
    // A folder inside the target that is a link is not followed.
    Le7PackFolder top{"DATA", {{"x.txt", {'x'}}}, {}};
    std::vector<uint8_t> image;
    ASSERT_EQ(BuildLe7(top, {}, image, nullptr), 0);
    Write("ok.LE7", std::string(image.begin(), image.end()));
    fs::create_directories(P("out"));
    fs::create_directories(P("elsewhere"));
    fs::create_directory_symlink(P("elsewhere"), P("out/DATA"));
    EXPECT_EQ(Run({"unpack", P("ok.LE7"), P("out")}), 1);
    EXPECT_FALSE(fs::exists(P("elsewhere/x.txt")));
}

} // namespace
