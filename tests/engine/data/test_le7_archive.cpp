/*
 * Checks the LE7 archive format end to end. BuildLe7 packs a folder tree into an image, and
 * Le7Reader opens it and finds entries by backslash path, ignoring case. The image is the "LE-7"
 * magic, three 32-bit words (stored directory size S, expanded size E, and a third word), then the
 * LZSS directory with every byte inverted, then the file data. The shared-archive functions read
 * through one global open archive and a directory cache, and they report problems to a hook that
 * the fixture collects. Truncated, bit-flipped and hand-built images check refusal and bounds.
 */
#include "engine/data/le7_archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/data/data_message.h"
#include "engine/data/lzss.h"
#include "engine/data/text_lines.h"
#include "tools/mkdata/le7_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Copies the characters without a terminator.
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The same seed always gives the same bytes, so expected contents can be rebuilt later. Random
// bytes also do not compress.
Bytes Noise(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(gen());
    return b;
}

// A temporary folder for one test, removed afterwards.
class TempDir {
  public:
    TempDir() {
        char name[] = "/tmp/mg_le7_XXXXXX";
        path_ = ::mkdtemp(name);
    }
    // Removes the folder and everything written into it.
    ~TempDir() { fs::remove_all(path_); }
    // Joins the folder and a name with '/', e.g. dir / "DATA.LE7".
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// ASSERT inside a void helper only leaves the helper. fwrite is skipped for empty data.
void WriteBytes(const std::string& path, const Bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!b.empty()) {
        ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
    }
    std::fclose(f);
}

// compress is the only option set. A failed build is recorded, and the image is returned as it
// stands.
Bytes Build(const Le7PackFolder& top, bool compress) {
    Bytes image;
    std::string error;
    EXPECT_EQ(BuildLe7(top, Le7PackOptions{compress}, image, &error), 0) << error;
    return image;
}

// Reads a little-endian word. The top byte is cast first, since 0xFF << 24 in int would overflow.
uint32_t U32At(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The tree has four files in DATA, one of them empty. Sub-folders "Sub" and "SUB" differ only by
// case and both hold a.txt, and mid/deep adds a second level. Only the 3000 sevens compress well.
Le7PackFolder SampleTree() {
    Le7PackFolder top{"DATA", {}, {}};
    top.files.push_back({"logo.v12", Bytes(3000, 7)});
    top.files.push_back({"ver.txt", Text("180 26")});
    top.files.push_back({"noise.bin", Noise(777, 1)});
    top.files.push_back({"empty.txt", {}});
    Le7PackFolder sub{"Sub", {{"a.txt", Text("first a")}}, {}};
    Le7PackFolder twin{"SUB", {{"b.txt", Text("only in the twin")}, {"a.txt", Text("second a")}}, {}};
    Le7PackFolder deep{"deep", {{"x.bin", Noise(5000, 2)}}, {}};
    Le7PackFolder mid{"mid", {}, {deep}};
    top.folders = {sub, twin, mid};
    return top;
}

TEST(Le7Archive, WriterToReaderRoundTrips) {
    struct Lookup {
        const char* path;
        const char* expected; // null: not found
    };
    const Lookup lookups[] = {
        {"DATA\\ver.txt", "180 26"},
        {"data\\VER.TXT", "180 26"},
        {"DATA\\sub\\a.txt", "first a"},          // first of the twin folders wins
        {"DATA\\SUB\\b.txt", "only in the twin"}, // found in the second twin only
        {"DATA\\empty.txt", ""},
        {"DATA2\\ver.txt", nullptr}, // the top folder must match with its separator
        {"DAT\\ver.txt", nullptr},
        {"DATAX\\ver.txt", nullptr},
        {"ver.txt", nullptr},
        {"DATA\\ver.tx", nullptr},
        {"DATA\\sub\\ver.txt", nullptr},
        {"DATA\\mid", nullptr},
        {"DATA\\", nullptr},
        {"", nullptr},
    };
    const Le7PackFolder tree = SampleTree();
    // Uncompressed and compressed images must answer every lookup the same way.
    for (bool compress : {false, true}) {
        TempDir dir;
        WriteBytes(dir / "DATA.LE7", Build(tree, compress));
        Le7Reader reader;
        std::string error;
        ASSERT_EQ(reader.Open(dir / "DATA.LE7", &error), 0) << error;
        for (const Lookup& l : lookups) {
            CBuffer out;
            // Load returns 0 with the contents or -2 when no file has that path. Folders and
            // partial names count as absent.
            const int r = reader.Load(l.path, out);
            if (!l.expected) {
                EXPECT_EQ(r, -2) << l.path;
                continue;
            }
            ASSERT_EQ(r, 0) << l.path;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.size), l.expected) << l.path;
            // kLe7EntrySpare zero bytes follow the data, so text entries can be read as C strings.
            for (size_t k = 0; k < kLe7EntrySpare; k++)
                EXPECT_EQ(out.data[out.size + k], 0);
        }
        for (const char* path : {"DATA\\logo.v12", "DATA\\noise.bin", "data\\MID\\Deep\\X.BIN"}) {
            CBuffer out;
            ASSERT_EQ(reader.Load(path, out), 0) << path;
            const Le7FileEntry* e = reader.Find(path);
            ASSERT_NE(e, nullptr);
            // Compressible entries are stored compressed only when asked; noise never is.
            const bool compressible = std::strstr(path, "logo") != nullptr;
            // storage 1 marks compressed data and 0 plain data. Noise stays plain even when
            // compression is asked for.
            EXPECT_EQ(e->storage, compress && compressible ? 1 : 0) << path;
            const Bytes expected = compressible                 ? Bytes(3000, 7)
                                   : std::strstr(path, "noise") ? Noise(777, 1)
                                                                : Noise(5000, 2);
            EXPECT_EQ(Bytes(out.data, out.data + out.size), expected) << path;
        }
    }
}

TEST(Le7Archive, WriterLaysOutTheFormatByteForByte) {
    // DATA holds a.txt ("hi") and sub-folder S, which holds b ("xyz").
    Le7PackFolder top{"DATA", {{"a.txt", Text("hi")}}, {{"S", {{"b", Text("xyz")}}, {}}}};
    const Bytes image = Build(top, false);
    ASSERT_GE(image.size(), 16u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), Text("LE-7"));
    // S is the directory size as stored in the image and E its size once expanded.
    const uint32_t stored = U32At(image, 4);
    const uint32_t expanded = U32At(image, 8);
    // DATA: 12 + 4; a.txt: 16 + 5; S: 12 + 1; b: 16 + 1.
    // clang-format off
    const Bytes expectedDirectory = {
        4, 0, 0, 0, 21, 0, 0, 0, 30, 0, 0, 0, 'D', 'A', 'T', 'A',               // top folder, F 21, G 30
        5, 0, 0, 0, 2,  0, 0, 0, 2,  0, 0, 0, 83, 0, 0, 0, 'a', '.', 't', 'x', 't', // offset 16 + 67
        1, 0, 0, 0, 17, 0, 0, 0, 0,  0, 0, 0, 'S',                               // sub-folder, F 17, G 0
        1, 0, 0, 0, 3,  0, 0, 0, 3,  0, 0, 0, 85, 0, 0, 0, 'b',                  // offset 16 + 67 + 2
    };
    // clang-format on
    ASSERT_EQ(expanded, expectedDirectory.size());
    // The image is the 16-byte header, S directory bytes and the 5 data bytes "hi" + "xyz".
    ASSERT_EQ(image.size(), 16 + stored + 5);
    Bytes plain(image.begin() + 16, image.begin() + 16 + stored);
    // The directory is stored inverted, so it is flipped back before expanding.
    for (auto& b : plain)
        b = static_cast<uint8_t>(~b);
    Bytes directory(expanded);
    ASSERT_EQ(ExpandLzss(plain.data(), plain.size(), directory.data(), directory.size()), expanded);
    EXPECT_EQ(directory, expectedDirectory);
    // Data sits at offset + S - E.
    EXPECT_EQ(Bytes(image.begin() + 83 + stored - expanded, image.end()), Text("hixyz"));
}

TEST(Le7Archive, DirectoryMayBeStoredLargerOrSmallerThanExpanded) {
    // Many similar names compress well; one long name of noise does not.
    Le7PackFolder big{"DATA", {}, {}};
    for (int i = 0; i < 200; i++)
        big.files.push_back({"picture_" + std::to_string(i) + ".v12", Text("x")});
    std::string noiseName;
    std::mt19937 gen(5);
    // 250 printable characters from 0x21 to 0x7E, leaving out the backslash that separates path
    // parts.
    while (noiseName.size() < 250) {
        const char c = static_cast<char>(0x21 + gen() % 0x5E);
        if (c != '\\') noiseName += c;
    }
    Le7PackFolder tiny{"D", {{noiseName, Text("y")}}, {}};
    for (const Le7PackFolder* tree : {&big, &tiny}) {
        const Bytes image = Build(*tree, false);
        const uint32_t stored = U32At(image, 4);
        const uint32_t expanded = U32At(image, 8);
        // Similar names pack below E; a noise name grows past it. The reader must therefore size
        // the stored and expanded directory separately.
        if (tree == &big)
            EXPECT_LT(stored, expanded);
        else
            EXPECT_GT(stored, expanded);
        TempDir dir;
        WriteBytes(dir / "A.LE7", image);
        Le7Reader reader;
        ASSERT_EQ(reader.Open(dir / "A.LE7"), 0);
        // The last of the 200 files, or the noise-named file, must still be found.
        const std::string path = tree == &big ? "DATA\\picture_199.v12" : "D\\" + noiseName;
        CBuffer out;
        ASSERT_EQ(reader.Load(path, out), 0);
        EXPECT_EQ(out.size, 1u);
    }
}

TEST(Le7Archive, RefusesWrongMagicAndDamagedArchives) {
    TempDir dir;
    Bytes good = Build(SampleTree(), true);
    Bytes wrongMagic = good;
    // The last magic byte no longer reads '7'.
    wrongMagic[3] = '8';
    WriteBytes(dir / "magic.LE7", wrongMagic);
    Le7Reader reader;
    std::string error;
    // The error text is set, and the reader is left closed.
    EXPECT_EQ(reader.Open(dir / "magic.LE7", &error), kLe7WrongMagic);
    EXPECT_EQ(error, "LE7 DATA TYPE ERR!");
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Open(dir / "missing.LE7"), -1);

    // Every shorter prefix is refused at open: the last entry's data reaches the end.
    for (size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 97)) {
        WriteBytes(dir / "cut.LE7", Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(n)));
        // Drops cached directories so the rewritten file at the same path is read afresh.
        ClearArchiveCache();
        EXPECT_NE(reader.Open(dir / "cut.LE7"), 0) << "prefix of " << n << " bytes";
    }
}

TEST(Le7Archive, CorruptedDirectoriesNeverReadOutOfBounds) {
    // Each header and directory byte flipped in turn: the archive is refused, or every entry
    // either reads back in full or fails. ASan watches for stray reads.
    const Bytes good = Build(SampleTree(), true);
    // Flips cover the three header words after the magic and every stored directory byte.
    const size_t dirEnd = 16 + U32At(good, 4);
    TempDir dir;
    for (size_t at = 4; at < dirEnd; at++) {
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes bad = good;
            bad[at] ^= flip;
            WriteBytes(dir / "bad.LE7", bad);
            ClearArchiveCache();
            Le7Reader reader;
            if (reader.Open(dir / "bad.LE7") != 0) continue;
            // Walks every folder depth-first with an explicit stack and tries each file entry.
            std::vector<const Le7Folder*> folders = {&reader.Directory()->top};
            while (!folders.empty()) {
                const Le7Folder* f = folders.back();
                folders.pop_back();
                for (const Le7Folder& sub : f->folders)
                    folders.push_back(&sub);
                for (const Le7FileEntry& e : f->files) {
                    CBuffer out;
                    // A read that succeeds must deliver exactly the size the entry claims.
                    if (reader.ReadEntry(e, out) == 0) {
                        EXPECT_EQ(out.size, e.size);
                    }
                }
            }
        }
    }
}

TEST(Le7Archive, UnknownStorageIsRefused) {
    // Hand-build a directory whose entry claims storage 2.
    Bytes dir = {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'D', 'A', 'T', 'A'};
    // Byte 0 is the name length and byte 1 the storage kind, here 2. It was 0 in the byte-level
    // test. Both size words are 3.
    const Bytes entry = {5, 2, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 'a', '.', 't', 'x', 't'};
    // The folder's file-record count becomes this entry's 21 bytes.
    dir[4] = static_cast<uint8_t>(entry.size());
    dir.insert(dir.end(), entry.begin(), entry.end());
    // The data must sit right after the stored directory, at 16 + S, which by offset + S - E needs
    // offset = 16 + E.
    const uint32_t offset = 16 + static_cast<uint32_t>(dir.size());
    // The entry starts at directory byte 16, and its offset word is 12 bytes in. The value fits in
    // one byte.
    dir[16 + 12] = static_cast<uint8_t>(offset);
    // The buffer is sized for the worst case, then trimmed to what CompressLzss wrote.
    Bytes packed(LzssBound(dir.size()));
    packed.resize(CompressLzss(dir.data(), dir.size(), packed.data(), packed.size()));
    Bytes image = {'L', 'E', '-', '7'};
    // The header words are the packed size, the expanded size and a zero third word.
    for (uint32_t v : {static_cast<uint32_t>(packed.size()), static_cast<uint32_t>(dir.size()), 0u})
        for (int k = 0; k < 4; k++)
            image.push_back(static_cast<uint8_t>(v >> (8 * k)));
    for (uint8_t b : packed)
        image.push_back(static_cast<uint8_t>(~b));
    // The three data bytes of the 3-byte entry.
    image.insert(image.end(), {'a', 'b', 'c'});
    TempDir tmp;
    WriteBytes(tmp / "s.LE7", image);
    Le7Reader reader;
    ASSERT_EQ(reader.Open(tmp / "s.LE7"), 0);
    const Le7FileEntry* e = reader.Find("DATA\\A.TXT");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->storage, 2);
    CBuffer out;
    // An unknown storage kind fails with -1 and leaves the target without data.
    EXPECT_EQ(reader.ReadEntry(*e, out), -1);
    EXPECT_EQ(out.data, nullptr);
}

// Collects what the archive layer reports.
std::vector<std::string> messages;
void CollectMessage(DataMessageKind, const char* caption, const char* text) {
    messages.push_back(std::string(caption) + "|" + text);
}

class SharedArchive : public ::testing::Test {
  protected:
    void SetUp() override {
        messages.clear();
        SetDataMessageHook(&CollectMessage);
        SetArchiveFolder(dir_.path());
        WriteBytes(dir_ / "DATA.LE7", Build(SampleTree(), false));
        // The explicit length 9 keeps the embedded zeros in the string.
        Le7PackFolder data3{"DATA3", {{"lang_eng.lang", Text(std::string("a\0\0b\0tail", 9))}}, {}};
        WriteBytes(dir_ / "DATA3.LE7", Build(data3, true));
        const char sys[] = "l0\r\nl1\r\nl2\r\nOpen failed: %s (%s)\r\nl4\r\nl5\r\nNo such entry\r\nl7";
        // sizeof sys - 1 leaves the terminator out of the split.
        ASSERT_EQ(systemText.SplitLines(sys, sizeof sys - 1), 0);
    }
    void TearDown() override {
        CloseArchive();
        systemText.Clear();
        langText.Clear();
        SetDataMessageHook(nullptr);
        SetArchiveFolder("dt");
    }
    TempDir dir_;
};

TEST_F(SharedArchive, OpensOnceAndForgetsTheNameOnClose) {
    ASSERT_EQ(OpenArchive(kArchiveData, false), 0);
    // The directory read count is noted so later opens can be shown to reuse the cache.
    const uint64_t reads = ArchiveDirectoryReads();
    EXPECT_EQ(OpenArchive(kArchiveData, false), 0);
    EXPECT_STREQ(OpenArchiveName(), kArchiveData);
    CloseArchive();
    EXPECT_EQ(OpenArchiveName(), nullptr);
    // Reopening uses the cached directory.
    ASSERT_EQ(OpenArchive(kArchiveData, false), 0);
    EXPECT_EQ(ArchiveDirectoryReads(), reads);
    CBuffer out;
    // Found gives 0, absent gives -2, and neither reports a message.
    EXPECT_EQ(ReadArchiveEntryByPath("data\\ver.txt", out), 0);
    EXPECT_EQ(ReadArchiveEntryByPath("DATA\\nothing", out), -2);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SharedArchive, ReportsAnArchiveThatCannotBeOpened) {
    // Passing true keeps the failure quiet.
    EXPECT_EQ(OpenArchive(kArchiveData4, true), -1);
    EXPECT_TRUE(messages.empty()) << "quiet";
    EXPECT_EQ(OpenArchive(kArchiveData4, false), -1);
    const std::string path = dir_ / "DATA4.LE7";
    ASSERT_EQ(messages.size(), 1u);
    // Both %s of system text 3 receive the full archive path.
    EXPECT_EQ(messages[0], "MorvelGrisk3|Open failed: " + path + " (" + path + ")");
    EXPECT_EQ(OpenArchiveName(), nullptr);

    // Without the system texts the message still names the archive.
    messages.clear();
    systemText.Clear();
    // With no system text 3 loaded, the message still contains the path.
    EXPECT_EQ(OpenArchive(kArchiveData4, false), -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(path), std::string::npos) << messages[0];

    messages.clear();
    WriteBytes(dir_ / "DATA2.LE7", Text("NOPE and more bytes"));
    // A wrong magic gives two messages; only the first is checked.
    EXPECT_EQ(OpenArchive(kArchiveData2, false), -1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Message|LE7 DATA TYPE ERR!");
}

TEST_F(SharedArchive, LoadArchiveFileLeavesTheOpenArchiveAlone) {
    ASSERT_EQ(OpenArchive(kArchiveData, false), 0);
    CBuffer target;
    // Loading from DATA3 while DATA is open does not change which archive is open.
    ASSERT_EQ(LoadArchiveFile("DATA3\\lang_eng.lang", target, kArchiveData3, true), 0);
    EXPECT_EQ(target.size, 9u);
    // 9 bytes of data, then a zero from the spare bytes.
    EXPECT_EQ(target.data[9], 0);
    EXPECT_STREQ(OpenArchiveName(), kArchiveData);
    ASSERT_EQ(LoadArchiveFile("DATA\\ver.txt", target, kArchiveData, true), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(target.data), "180 26");

    // A missing entry shows system text 6 and keeps the target as it was.
    EXPECT_EQ(LoadArchiveFile("DATA\\none.txt", target, kArchiveData, true), -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Message|No such entry");
    EXPECT_STREQ(reinterpret_cast<char*>(target.data), "180 26");
    // Without system texts the message is a single space.
    systemText.Clear();
    EXPECT_EQ(LoadArchiveFile("DATA\\none.txt", target, kArchiveData, true), -1);
    EXPECT_EQ(messages.back(), "Message| ");
    // A missing archive fails without a message.
    messages.clear();
    // An archive that cannot be opened fails silently, though a missing entry above did show a
    // message with the same flag.
    EXPECT_EQ(LoadArchiveFile("DATA4\\x", target, kArchiveData4, true), -1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SharedArchive, LoadsTheLanguageFile) {
    // The file splits at zero bytes: "a", "" and "b". The text after the last zero is not counted,
    // so there are 3 lines.
    ASSERT_EQ(LoadLanguage("DATA3\\lang_eng.lang"), 0);
    ASSERT_EQ(langText.Count(), 3);
    EXPECT_STREQ(langText.Get(0), "a");
    EXPECT_STREQ(langText.Get(1), "");
    EXPECT_STREQ(langText.Get(2), "b");
    // Indexes out of range, high or negative, give a single space.
    EXPECT_STREQ(langText.Get(3), " ");
    EXPECT_STREQ(langText.Get(-1), " ");
    // A missing file fails with -1 and empties the lines loaded before.
    EXPECT_EQ(LoadLanguage("DATA3\\lang_jp.lang"), -1);
    EXPECT_EQ(langText.Count(), 0);
    EXPECT_STREQ(langText.Get(0), " ");
}

TEST_F(SharedArchive, ReaderOfItsOwnFromAnyThread) {
    CBuffer out;
    std::string error;
    // Opens its own reader and leaves the global open archive alone. 0 means found, -2 an absent
    // entry and -1 an archive that cannot be opened.
    EXPECT_EQ(LoadArchiveFileFrom(kArchiveData, "DATA\\MID\\DEEP\\x.bin", out, false, &error), 0) << error;
    EXPECT_EQ(out.size, 5000u);
    EXPECT_EQ(LoadArchiveFileFrom(kArchiveData, "DATA\\x.bin", out, false, &error), -2);
    EXPECT_EQ(LoadArchiveFileFrom(kArchiveData4, "DATA4\\x.bin", out, false, &error), -1);
    EXPECT_EQ(out.size, 5000u) << "a failed load keeps the target";
    EXPECT_TRUE(messages.empty());
}

TEST_F(SharedArchive, EntryExistsGivesTheFileEntryWithoutReadingIt) {
    // With no archive open every lookup gives null.
    EXPECT_EQ(ArchiveEntryExists("DATA\\ver.txt"), nullptr) << "no archive open";
    ASSERT_EQ(OpenArchive(kArchiveData, false), 0);
    struct Case {
        const char* path;
        const char* name; // null: absent
        uint32_t size;
    };
    const Case cases[] = {
        {"DATA\\ver.txt", "ver.txt", 6},
        {"data\\VER.TXT", "ver.txt", 6},
        {"DATA\\SUB\\b.txt", "b.txt", 16}, // only in the second of the twin folders
        {"DATA\\mid\\deep\\x.bin", "x.bin", 5000},
        {"DATA\\empty.txt", "empty.txt", 0},
        {"DATA\\mid", nullptr, 0}, // a folder is no file
        {"DATA\\none.txt", nullptr, 0},
        {"DATA3\\lang_eng.lang", nullptr, 0}, // in another archive
        {"", nullptr, 0},
        {nullptr, nullptr, 0},
    };
    // Returns the directory entry for a file path, or null for folders, absent names, other
    // archives, empty and null paths.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "null");
        const Le7FileEntry* e = ArchiveEntryExists(c.path);
        if (!c.name) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->name, c.name);
        EXPECT_EQ(e->size, c.size);
    }
    // A reader of its own answers for its own archive only.
    Le7Reader reader;
    ASSERT_EQ(reader.Open(dir_ / "DATA3.LE7"), 0);
    // This overload looks only in the given reader; case is ignored here too.
    const Le7FileEntry* lang = ArchiveEntryExists(reader, "data3\\LANG_ENG.LANG");
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(lang->size, 9u);
    EXPECT_EQ(ArchiveEntryExists(reader, "DATA\\ver.txt"), nullptr);
    EXPECT_EQ(ArchiveEntryExists(Le7Reader{}, "DATA3\\lang_eng.lang"), nullptr)
        << "a reader with nothing open";
    EXPECT_TRUE(messages.empty()) << "looking up shows nothing";
}

TEST(Le7Images, HeaderSizesAreCheckedAgainstTheEntry) {
    struct Case {
        const char* what;
        Le7ImageKind kind;
        Bytes bytes;
        int expected;
    };
    // v12: P at 4, F at 6; vha: F at 4; vh: width at 4, height at 6.
    Bytes v12ok(8 + 4 * 2 + 768, 0);
    v12ok[4] = 1;
    v12ok[6] = 2;
    Bytes v12short(v12ok.begin(), v12ok.end() - 1);
    // Width 2 and height 3 need 8 + 2 * 2 * 3 = 20 bytes, two per pixel.
    Bytes vhOk = {0, 0, 0, 0, 2, 0, 3, 0};
    vhOk.resize(8 + 2 * 2 * 3);
    Bytes vhShort(vhOk.begin(), vhOk.end() - 1);
    // F = 3 needs 12 bytes after the 8-byte header, four per offset.
    Bytes vhaOk = {0, 0, 0, 0, 3, 0, 0, 0};
    vhaOk.resize(8 + 12);
    const Case cases[] = {
        {"v12 fits", Le7ImageKind::V12, v12ok, 0},
        {"v12 palettes cut", Le7ImageKind::V12, v12short, -1},
        {"vh fits", Le7ImageKind::Vh, vhOk, 0},
        {"vh pixels cut", Le7ImageKind::Vh, vhShort, -1},
        {"vha fits", Le7ImageKind::Vha, vhaOk, 0},
        {"vha offsets cut", Le7ImageKind::Vha, Bytes(vhaOk.begin(), vhaOk.end() - 1), -1},
        {"shorter than a header", Le7ImageKind::Vh, Bytes(7, 0), -1},
    };
    // Anything shorter than the 8-byte header is refused before its fields are read.
    for (const Case& c : cases)
        EXPECT_EQ(CheckImageHeader(c.kind, c.bytes.data(), c.bytes.size()), c.expected) << c.what;
}

} // namespace
