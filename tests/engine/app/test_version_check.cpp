/*
 * ParseVersionText reads two whitespace-separated numbers from at most the given size, stopping at
 * a NUL. It returns 0 when the major matches and the minor reaches the minimum, 1 when the minor
 * is lower, and 2 for anything else. CheckVersionFile fetches the entry through
 * readArchiveEntryHook and parses it, returning -1 when the hook is unset or fails. The last test
 * packs a real archive and reads it through whatever hook is installed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/app/version_check.h"

namespace {

// The major must match exactly, while leading whitespace and a newline between the numbers are
// accepted. A word before the numbers, or a single number, gives 2. An oversized major also gives
// 2, but an oversized minor still counts as at least the minimum.
TEST(VersionCheckTest, ParseTable) {
    struct Case {
        const char* text;
        int major, minMinor;
        int expected;
    };
    const Case cases[] = {
        {"180 26", 180, 26, 0},
        {"180 27\r\n", 180, 26, 0},
        {"180 25", 180, 26, 1},
        {"181 30", 180, 26, 2},
        {"179 14", 179, 14, 0},
        {"179 13", 179, 14, 1},
        {"  180\n26", 180, 26, 0},
        {"180", 180, 26, 2}, // one number only
        {"", 180, 26, 2},
        {"version 180 26", 180, 26, 2},
        {"99999999999999999999 26", 180, 26, 2}, // no overflow into a match
        {"180 99999999999999999999", 180, 26, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseVersionText(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text), c.major,
                                   c.minMinor),
                  c.expected)
            << '"' << c.text << '"';
    }
}

TEST(VersionCheckTest, TextEndsAtItsSizeOrFirstNul) {
    // Bytes past the entry's size must not be read: "180 2" followed by a '6' outside it.
    const uint8_t bytes[] = {'1', '8', '0', ' ', '2', '6'};
    // Size 5 covers only "180 2", so the minor reads as 2, below 26, and the result is 1; the NUL
    // at index 5 in the next array ends the text the same way.
    EXPECT_EQ(ParseVersionText(bytes, 5, 180, 26), 1);
    const uint8_t withNul[] = {'1', '8', '0', ' ', '2', 0, '6'};
    EXPECT_EQ(ParseVersionText(withNul, sizeof withNul, 180, 26), 1);
}

TEST(VersionCheckTest, ReadsTheEntryThroughTheArchiveHook) {
    // These are static because the lambda must capture nothing to be stored in the hook, and it
    // records its arguments here.
    static std::string lastArchive, lastEntry;
    auto* const saved = readArchiveEntryHook;
    readArchiveEntryHook = [](const char* archive, const char* entry, std::vector<uint8_t>* out) {
        lastArchive = archive;
        lastEntry = entry;
        if (std::strcmp(archive, "DATA.LE7") != 0) return -1;
        const char text[] = "180 26";
        out->assign(text, text + 6);
        return 0;
    };
    EXPECT_EQ(CheckVersionFile("DATA\\ver.txt", "DATA.LE7", 180, 26), 0);
    EXPECT_EQ(lastEntry, "DATA\\ver.txt");
    EXPECT_EQ(CheckVersionFile("DATA\\ver.txt", "DATA.LE7", 180, 27), 1);
    EXPECT_EQ(CheckVersionFile("DATA2\\ver.txt", "DATA2.LE7", 179, 14), -1);
    EXPECT_EQ(lastArchive, "DATA2.LE7");
    // With no hook at all the check cannot read anything and returns -1.
    readArchiveEntryHook = nullptr;
    EXPECT_EQ(CheckVersionFile("DATA\\ver.txt", "DATA.LE7", 180, 26), -1);
    readArchiveEntryHook = saved;
}

} // namespace

#include <cstdio>
#include <unistd.h>

#include "engine/data/le7_archive.h"
#include "tools/mkdata/le7_writer.h"

namespace {

// The archive holds ver.txt as "180 25". Minimum 26 gives 1, 25 gives 0 and major 181 gives 2. A
// missing entry gives -1, and so does an archive absent from the folder.
TEST(VersionCheckTest, ReadsVersionEntriesFromARealArchive) {
    char tmpl[] = "/tmp/mg_ver_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, archive = dir + "/DATA.LE7";
    Le7PackFolder top;
    top.name = "DATA";
    top.files.push_back({"ver.txt", {'1', '8', '0', ' ', '2', '5'}});
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_EQ(BuildLe7(top, Le7PackOptions{}, image, &error), 0) << error;
    FILE* f = std::fopen(archive.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(image.data(), 1, image.size(), f), image.size());
    std::fclose(f);
    SetArchiveFolder(dir);

    EXPECT_EQ(CheckVersionFile("DATA\\ver.txt", "DATA.LE7", 180, 26), 1);
    EXPECT_EQ(CheckVersionFile("DATA\\ver.txt", "DATA.LE7", 180, 25), 0);
    EXPECT_EQ(CheckVersionFile("DATA\\ver.txt", "DATA.LE7", 181, 0), 2);
    EXPECT_EQ(CheckVersionFile("DATA\\missing.txt", "DATA.LE7", 180, 25), -1);
    EXPECT_EQ(CheckVersionFile("DATA2\\ver.txt", "DATA2.LE7", 179, 14), -1); // no such archive

    // This sets the archive folder back to the relative "dt" before the temporary files are
    // removed.
    SetArchiveFolder("dt");
    std::remove(archive.c_str());
    rmdir(dir.c_str());
}

} // namespace
