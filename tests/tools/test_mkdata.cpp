/*
 * Exercises the mkdata archive tool end to end: pack, list and unpack run in-process through
 * RunMkdata with stdout and stderr captured to temporary files, while BuildLe7 and UnpackArchive
 * are called directly where a test needs a given image or limit. The game's Le7Reader reads what
 * pack writes, so case-insensitive lookup and Shift-JIS names are checked on the reading side too.
 * Archives the packer would refuse to write are assembled byte by byte from FileEntry, FolderEntry
 * and RawArchive. Each test runs in a fresh mkdtemp folder removed at teardown, and tests that
 * rewrite an archive call ClearArchiveCache before unpacking it again.
 */
#include "tools/mkdata/mkdata_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Appends v little-endian, low byte first: 0x01020304 becomes 04 03 02 01.
void PutU32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; i++)
        s.push_back(static_cast<char>(v >> (8 * i)));
}

// Archive bytes put together by hand, so that names and layouts the project's packer refuses
// can be tried. Directory entries are built from a data base offset, the file offset of the
// data area as the directory records it.
std::string FileEntry(const std::string& name, uint8_t storage, uint32_t size, uint32_t storedSize,
                      uint32_t offset) {
    // Layout: one byte of name length, keeping only the low 8 bits, the storage byte (0 raw, 1
    // LZSS in these tests), two zero bytes, then size, stored size and data offset as 32-bit
    // words, and finally the name: a 16-byte head plus the name.
    std::string e;
    e.push_back(static_cast<char>(name.size()));
    e.push_back(static_cast<char>(storage));
    e.append(2, '\0');
    PutU32(e, size);
    PutU32(e, storedSize);
    PutU32(e, offset);
    return e + name;
}
std::string FolderEntry(const std::string& name, const std::string& files, const std::string& folders) {
    // Same head size as a file entry, but the two words give the byte lengths of the files block
    // and subfolders block that follow the name, not entry counts; nesting comes from passing a
    // FolderEntry string as folders.
    std::string e;
    e.push_back(static_cast<char>(name.size()));
    e.append(3, '\0');
    PutU32(e, static_cast<uint32_t>(files.size()));
    PutU32(e, static_cast<uint32_t>(folders.size()));
    return e + name + files + folders;
}
// An LZSS stream of literals only: a flag byte of ones before every eight bytes.
std::string LiteralLzss(const std::string& bytes) {
    // Ten bytes come out as FF b0..b7 FF b8 b9, twelve bytes in all; a short final group still
    // gets a full flag byte.
    std::string out;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (i % 8 == 0) out.push_back('\xFF');
        out.push_back(bytes[i]);
    }
    return out;
}
// The archive: `directory(base)` gives the expanded directory for data starting at `base`.
template <class Directory> std::string RawArchive(Directory directory, const std::string& data) {
    // The directory is built twice: first with base 0 only to learn its expanded length, which the
    // offset words cannot change since each is a fixed four bytes, then with the real base of
    // header size plus that length.
    const uint32_t expanded = static_cast<uint32_t>(directory(0).size());
    const std::string dir = directory(static_cast<uint32_t>(kLe7HeaderSize) + expanded);
    std::string stored = LiteralLzss(dir);
    // The stored directory is the literal stream with every byte inverted.
    for (char& c : stored)
        c = static_cast<char>(~c);
    // Header: the tag, the stored and expanded directory lengths and a zero word, followed by the
    // stored directory and then the data area.
    std::string out = "LE-7";
    PutU32(out, static_cast<uint32_t>(stored.size()));
    PutU32(out, expanded);
    PutU32(out, 0);
    return out + stored + data;
}

class Mkdata : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/mg_mkdata_XXXXXX";
        // mkdtemp rewrites the X's in place, so the template has to be a writable array.
        root_ = ::mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Turns a path relative to the test folder into an absolute one.
    std::string P(const std::string& rel) const { return root_ + "/" + rel; }

    void Write(const std::string& rel, const std::string& bytes) {
        // Parents are made first so a test can write a deep path in one call.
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
        // Fresh temporary files for every run, so out_ and err_ hold only this command's output.
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int r = RunMkdata(args, out, err);
        out_ = Slurp(out);
        err_ = Slurp(err);
        return r;
    }
    static std::string Slurp(std::FILE* f) {
        // Rewinds because the position sits after whatever RunMkdata wrote; closing the tmpfile
        // also removes it.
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
    // Both modes must list, find and unpack the same tree; only the storage byte differs.
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        std::vector<std::string> pack = {"pack", P("src/DATA2"), P("DATA2.LE7")};
        // The option may come right after the command, before the paths.
        if (compress) pack.insert(pack.begin() + 1, "--compress");
        ASSERT_EQ(Run(pack), 0) << err_;
        EXPECT_EQ(err_, "");

        ASSERT_EQ(Run({"list", P("DATA2.LE7")}), 0) << err_;
        // list prints each file with its uncompressed size and backslashed path, a folder's own
        // files before its subfolders, and here those files in name order.
        EXPECT_EQ(out_, "DATA2\\empty.dat 0\nDATA2\\ver.txt 6\nDATA2\\music\\title.ogg 20000\n"
                        "DATA2\\music\\deep\\x.bin 3\n");

        // The game's reader finds entries in any case.
        Le7Reader reader;
        ASSERT_EQ(reader.Open(P("DATA2.LE7")), 0);
        const Le7FileEntry* e = reader.Find("data2\\MUSIC\\Title.OGG");
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->storage, compress ? 1 : 0);
        // Even under --compress an empty file is stored raw.
        EXPECT_EQ(reader.Find("DATA2\\empty.dat")->storage, 0) << "nothing to gain on an empty file";

        // Cleared so the second pass unpacks into an empty target.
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
    // 20000 repeated bytes let the compressed archive come out under a quarter of the plain one.
    EXPECT_LT(fs::file_size(P("small.LE7")), fs::file_size(P("plain.LE7")) / 4);
}

TEST_F(Mkdata, NamesAreShiftJisInsideAndUtf8OnDisk) {
    // "ソ" is 0x83 0x5C in Shift-JIS: its trail byte is a backslash, which must not split the path.
    Write("src/DATA/\xE3\x82\xBD/\xE3\x82\xBD.txt", "so");
    ASSERT_EQ(Run({"pack", P("src/DATA"), P("DATA.LE7")}), 0) << err_;
    ASSERT_EQ(Run({"list", P("DATA.LE7")}), 0) << err_;
    // list converts the stored names back to UTF-8.
    EXPECT_EQ(out_, "DATA\\\xE3\x82\xBD\\\xE3\x82\xBD.txt 2\n");
    Le7Reader reader;
    ASSERT_EQ(reader.Open(P("DATA.LE7")), 0);
    CBuffer out;
    // Lookup by the raw Shift-JIS bytes in a different case from the packed name.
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
    // Status 2 for usage errors (no command, an unknown one, a missing path), 1 for commands that
    // fail on the files they were given.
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
        // The first newline must be the last character; err_ is checked non-empty first because on
        // an empty string both find and size() - 1 give npos.
        EXPECT_EQ(err_.find('\n'), err_.size() - 1) << "one line: " << err_;
    }
    // Both unpack cases fail before creating the target.
    EXPECT_FALSE(fs::exists(P("out"))) << "a failed unpack writes nothing";
}

TEST_F(Mkdata, PackRefusesWhatTheArchiveCannotHold) {
    struct Case {
        const char* what;
        std::string folder;
        std::string file;
        bool ok;
    };
    // The name length has one byte, so 255 fits and 256 does not.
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
        // error is filled exactly when BuildLe7 fails.
        EXPECT_EQ(error.empty(), c.ok) << c.what;
    }
    // A failed pack leaves an existing archive as it was.
    Write("src/DATA/real.txt", "x");
    ASSERT_EQ(Run({"pack", P("src/DATA"), P("x.LE7")}), 0);
    const std::string before = Read("x.LE7");
    // A file whose name holds a backslash, which the archive cannot represent.
    Write("src/DATA/a\\b", "backslash");
    EXPECT_EQ(Run({"pack", P("src/DATA"), P("x.LE7")}), 1);
    fs::remove(P("src/DATA/a\\b"));
    // A symbolic link anywhere in the source tree also makes pack fail.
    fs::create_symlink("/etc/passwd", P("src/DATA/link"));
    EXPECT_EQ(Run({"pack", P("src/DATA"), P("x.LE7")}), 1);
    // After both failures the archive from the first pack is byte for byte unchanged.
    EXPECT_EQ(Read("x.LE7"), before);
}

TEST_F(Mkdata, UnpackRefusesNamesThatLeaveTheFolder) {
    // Each pair gives the top folder name and the file name; BuildLe7 accepts these dot names, so
    // refusing them is left to unpack.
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
        // escape.txt would sit in the test folder, outside the target.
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
    // out/DATA is a link to a folder outside out; unpack must fail rather than write x.txt through
    // it.
    fs::create_directory_symlink(P("elsewhere"), P("out/DATA"));
    EXPECT_EQ(Run({"unpack", P("ok.LE7"), P("out")}), 1);
    EXPECT_FALSE(fs::exists(P("elsewhere/x.txt")));
}

// Names the packer would never write, put in archives byte by byte: each is refused, and the
// unpack leaves nothing anywhere (not even its target folder).
TEST_F(Mkdata, UnpackRefusesHandMadeHostileNames) {
    struct Case {
        const char* what;
        std::string top, sub, file;
    };
    // Five backslash-separated climbs.
    const std::string back5 = "..\\..\\..\\..\\..\\";
    const Case cases[] = {
        {"backslashes climbing out in a file name", "DATA", "", "..\\..\\x"},
        {"backslashes climbing out in a folder name", "DATA", "..\\..", "x"},
        {"climbing then an absolute-looking path", "DATA", "", back5 + "tmp\\pwn"},
        {"backslashes in the top folder", "..\\DATA", "", "x"},
        {"slash in a file name", "DATA", "", "a/b"},
        {"a dot folder", "DATA", ".", "x"},
        {"a dot-dot folder", "DATA", "..", "x"},
        {"a lone lead byte that does not convert back", "DATA", "", "x\x83"},
        {"a NUL inside a name", "DATA", "", std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        const std::string data = "evil";
        // The file sits directly in the top folder when sub is empty, otherwise inside a subfolder
        // named sub; every entry points at the four data bytes.
        auto dir = [&](uint32_t base) {
            const std::string file = FileEntry(c.file, 0, 4, 4, base);
            const std::string inner = c.sub.empty() ? "" : FolderEntry(c.sub, file, "");
            return FolderEntry(c.top, c.sub.empty() ? file : "", inner);
        };
        // The whole test folder is emptied per case so the listing below can demand that only the
        // archive remains.
        fs::remove_all(root_);
        fs::create_directories(root_);
        Write("evil.LE7", RawArchive(dir, data));
        ClearArchiveCache();
        EXPECT_EQ(Run({"unpack", P("evil.LE7"), P("out")}), 1) << c.what;
        EXPECT_NE(err_.find("refused"), std::string::npos) << c.what << ": " << err_;
        EXPECT_FALSE(fs::exists("/tmp/pwn")) << c.what;
        std::vector<std::string> here;
        for (const auto& e : fs::directory_iterator(root_))
            here.push_back(e.path().filename());
        EXPECT_EQ(here, std::vector<std::string>{"evil.LE7"}) << c.what;
    }
    // The same layout with a harmless Shift-JIS name whose trail byte is '\' unpacks.
    auto dir = [](uint32_t base) { return FolderEntry("DATA", FileEntry("\x83\x5C", 0, 2, 2, base), ""); };
    Write("ok.LE7", RawArchive(dir, "ok"));
    ClearArchiveCache();
    ASSERT_EQ(Run({"unpack", P("ok.LE7"), P("out")}), 0) << err_;
    EXPECT_EQ(Read("out/DATA/\xE3\x82\xBD"), "ok");
}

TEST_F(Mkdata, UnpackRefusesANameGivenTwice) {
    const std::pair<const char*, bool> twice[] = {{"two files", false}, {"a file and a folder", true}};
    for (const auto& [what, asFolder] : twice) {
        auto dir = [&](uint32_t base) {
            // Either way DATA holds "same" twice, as two file entries or as a file and a
            // subfolder; unpack must name the duplicate and write nothing.
            const std::string files = FileEntry("a.txt", 0, 1, 1, base) + FileEntry("same", 0, 1, 1, base);
            const std::string second = FileEntry("same", 0, 1, 1, base);
            return asFolder
                       ? FolderEntry("DATA", files, FolderEntry("same", FileEntry("b", 0, 1, 1, base), ""))
                       : FolderEntry("DATA", files + second, "");
        };
        Write("twice.LE7", RawArchive(dir, "x"));
        ClearArchiveCache();
        EXPECT_EQ(Run({"unpack", P("twice.LE7"), P("out")}), 1) << what;
        EXPECT_NE(err_.find("twice"), std::string::npos) << err_;
        EXPECT_FALSE(fs::exists(P("out"))) << what;
    }
}

// An LZSS stream of zeros, `groups` * 144 bytes long: each reference copies 18 bytes of the
// ring's initial zeros.
std::string ZeroLzss(size_t groups) {
    // Each group is a flag byte of 0, marking all eight items as references, then eight two-byte
    // references: 17 stream bytes for 144 output bytes.
    std::string s;
    for (size_t g = 0; g < groups; g++) {
        s.push_back('\0');
        for (int k = 0; k < 8; k++)
            s += std::string("\x00\x0F", 2);
    }
    return s;
}

TEST_F(Mkdata, UnpackStreamsSharedStreamsAndRefusesTooMuchInAll) {
    const size_t groups = 7282;
    // 7282 * 144 = 1,048,608 bytes per entry, 32 over 1 MiB, from a stream of 7282 * 17 = 123,794
    // bytes.
    const uint32_t size = static_cast<uint32_t>(groups * 144); // just over 1 MiB
    const std::string stream = ZeroLzss(groups);
    auto archive = [&](int entries) {
        auto dir = [&](uint32_t base) {
            std::string files;
            for (int i = 0; i < entries; i++)
                files +=
                    FileEntry("e" + std::to_string(i), 1, size, static_cast<uint32_t>(stream.size()), base);
            return FolderEntry("DATA", files, "");
        };
        return RawArchive(dir, stream);
    };
    // 2,000 entries sharing one stream claim 2 GiB from an archive of under 200 KB.
    Write("bomb.LE7", archive(2000));
    // 2000 entries claim about 2.1e9 bytes while the file holds only the 123,794-byte stream and a
    // directory of roughly 46 KB.
    EXPECT_LT(fs::file_size(P("bomb.LE7")), 200000u);
    ASSERT_EQ(Run({"unpack", P("bomb.LE7"), P("out")}), 1);
    EXPECT_NE(err_.find("more than"), std::string::npos) << err_;
    EXPECT_FALSE(fs::exists(P("out")));
    // No arguments prints the help with status 2, and the help must state kUnpackTotalLimit in
    // MiB.
    ASSERT_EQ(Run({}), 2);
    EXPECT_NE(err_.find(std::to_string(kUnpackTotalLimit >> 20) + " MiB"), std::string::npos)
        << "the help states the limit: " << err_;

    // Within the limit the shared stream expands into every file; the limit counts exactly.
    Write("three.LE7", archive(3));
    ClearArchiveCache();
    std::string error;
    // The limit is on the summed expanded size: three entries need 3,145,824 bytes, so a limit one
    // byte lower fails before writing anything and exactly that amount succeeds.
    EXPECT_EQ(UnpackArchive(P("three.LE7"), P("out"), &error, 3ull * size - 1), -1);
    EXPECT_FALSE(fs::exists(P("out")));
    ASSERT_EQ(UnpackArchive(P("three.LE7"), P("out"), &error, 3ull * size), 0) << error;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Read("out/DATA/e" + std::to_string(i)), std::string(size, '\0'));
}

TEST_F(Mkdata, FailedUnpackLeavesNoPartialOutput) {
    // Existing output: an old file that must survive, and a folder where the archive has a file.
    Write("out/DATA/a.txt", "old");
    Write("out/DATA/z/inner", "keep");
    // The archive wants a.txt, which already exists, a new file, a file z where a folder z already
    // stands, and a new folder made.
    auto clash = [](uint32_t base) {
        return FolderEntry("DATA",
                           FileEntry("a.txt", 0, 3, 3, base) + FileEntry("new.txt", 0, 3, 3, base) +
                               FileEntry("z", 0, 3, 3, base),
                           FolderEntry("made", FileEntry("m", 0, 3, 3, base), ""));
    };
    // A compressed entry whose stream ends early is damaged.
    auto damaged = [](uint32_t base) {
        // Entry short claims 100 bytes, but its four stored bytes, a flag byte and three literals,
        // yield only three.
        return FolderEntry("DATA",
                           FileEntry("a.txt", 0, 3, 3, base) + FileEntry("new.txt", 0, 3, 3, base) +
                               FileEntry("short", 1, 100, 4, base),
                           FolderEntry("made", FileEntry("m", 0, 3, 3, base), ""));
    };
    const std::string images[] = {RawArchive(clash, "new"), RawArchive(damaged, "\xFFnew")};
    for (const std::string& image : images) {
        Write("x.LE7", image);
        ClearArchiveCache();
        EXPECT_EQ(Run({"unpack", P("x.LE7"), P("out")}), 1);
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(P("out")))
            left.push_back(fs::relative(e.path(), P("out")));
        std::sort(left.begin(), left.end());
        // Only what existed before remains: no new.txt, no made folder, and z is still the old
        // folder.
        EXPECT_EQ(left, (std::vector<std::string>{"DATA", "DATA/a.txt", "DATA/z", "DATA/z/inner"})) << err_;
        // a.txt keeps its old contents.
        EXPECT_EQ(Read("out/DATA/a.txt"), "old");
    }
}

} // namespace
