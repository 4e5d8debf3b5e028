// The arena's platoon files: the listing of a folder for a file tournament, the save path and
// its bound, the write through a temporary name, the overwrite question and the folder picker.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "army/field/field_state.h"
#include "army/platoon_file.h"
#include "engine/app/random.h"
#include "engine/data/buffer.h"
#include "engine/platform/headless.h"
#include "engine/ui/dialogs.h"
#include "map/map_test_env.h"
#include "screens/arena/arena_files.h"
#include "screens/arena/arena_state.h"
#include "script_lines.h"

namespace {

namespace fs = std::filesystem;

class ArenaFiles : public maptest::MapTest {
  protected:
    void SetUp() override {
        MapTest::SetUp();
        versusState = VersusState{};
        // The test's name and the process id go into the folder name, so tests running at the same
        // time never share a platoon folder.
        folder_ = std::make_unique<camptest::TempExeFolder>(
            std::string("arena_files_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            "_" + std::to_string(::getpid()));
        pla_ = folder_->path() / "pla";
        fs::create_directories(pla_);
        ASSERT_TRUE(SetArenaFolder(pla_.c_str()));
        // Two soldiers go into each of squads 0 and 1, so one-platoon images carry two soldiers
        // and two-platoon images four, while Squad(2) stays empty for the soldierless file below.
        for (int i = 0; i < 2; ++i) {
            for (int k = 0; k < 2; ++k)
                AddSoldier(i);
        }
    }

    // A platoon file image of one platoon (or two) with the owner's name.
    std::vector<uint8_t> Image(const char* owner, bool two = false) {
        CBuffer image;
        // A second squad of 0 builds a one-platoon image; any other squad adds a second platoon.
        const int size = BuildPlatoonFile(image, owner, Squad(0), two ? Squad(1) : 0);
        EXPECT_GT(size, 0);
        // On a failed build the EXPECT reports it and an empty vector comes back, so the test goes
        // on without reading past the buffer.
        return std::vector<uint8_t>(image.data, image.data + (size > 0 ? size : 0));
    }
    void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // n valid one-platoon files "f00.pla1" ...
    void WriteValid(int n) {
        const std::vector<uint8_t> bytes = Image("Owner");
        for (int i = 0; i < n; ++i) {
            char name[32];
            // Zero-padded names such as "f00.pla1" give each file a distinct name.
            std::snprintf(name, sizeof name, "f%02d.pla1", i);
            Write(pla_ / name, bytes);
        }
    }

    std::unique_ptr<camptest::TempExeFolder> folder_;
    fs::path pla_;
};

// Sixteen is the listing's cap: 17 valid files still list 16. The bracket's last index is count
// minus one, or 0 for an empty listing.
TEST_F(ArenaFiles, ListingCountsValidFilesUpToSixteen) {
    struct Case {
        int valid, listed;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {16, 16}, {17, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valid);
        fs::remove_all(pla_);
        fs::create_directories(pla_);
        WriteValid(c.valid);
        versusState.selection[kSelPickCount] = 1;
        EXPECT_EQ(ListPlatoonFiles("*.pla1"), c.listed);
        EXPECT_EQ(ArenaBracketCount(), c.listed);
        EXPECT_EQ(ArenaBracketLast(), c.listed > 0 ? c.listed - 1 : 0);
        std::set<intptr_t> items;
        for (int e = 0; e < c.listed; ++e) {
            // Each bracket entry's item is an index into arenaFileList, and its key copies that
            // file's key.
            const ArenaFileEntry& file = arenaFileList[arenaBracket[e].item];
            items.insert(arenaBracket[e].item);
            EXPECT_STREQ(file.owner, "Owner");
            EXPECT_EQ(file.soldiers, 2);
            EXPECT_GT(file.strength, 0);
            EXPECT_EQ(arenaBracket[e].key, file.key);
            EXPECT_GE(file.key, 10);
            if (e > 0) {
                // Keys are not increasing down the bracket, so the bracket is ordered by key,
                // largest first.
                EXPECT_GE(arenaBracket[e - 1].key, arenaBracket[e].key);
            }
        }
        EXPECT_EQ(int(items.size()), c.listed); // every listed file once
    }
}

TEST_F(ArenaFiles, ListingSkipsWhatIsNotAUsablePlatoonFile) {
    WriteValid(1);
    // Only this file and f00.pla1 are expected in the listing, so the extension match ignores
    // case.
    Write(pla_ / "upper.PLA1", Image("Owner"));                                   // the case of the extension
    Write(pla_ / "two.pla1", Image("Owner", true));                               // a two-platoon file
    Write(pla_ / "long.pla1", Image("An owner name of forty characters ......")); // over 31
    Write(pla_ / ".hidden.pla1", Image("Owner"));                                 // a dot-file
    Write(pla_ / "broken.pla1", std::vector<uint8_t>(200, 7));                    // not a platoon file
    Write(pla_ / "other.txt", Image("Owner"));                                    // another extension
    {
        // A file made of a squad without soldiers.
        CBuffer image;
        const int size = BuildPlatoonFile(image, "Owner", Squad(2), 0);
        ASSERT_GT(size, 0);
        Write(pla_ / "empty.pla1", std::vector<uint8_t>(image.data, image.data + size));
    }
    fs::create_directories(pla_ / "folder.pla1");               // a folder
    ASSERT_EQ(::mkfifo((pla_ / "pipe.pla1").c_str(), 0600), 0); // never opened
    // A name that does not fit the 260-byte path beside the folder's.
    const std::string longName = std::string(250, 'n') + ".pla1";
    ASSERT_GT(pla_.string().size() + 1 + longName.size(), size_t(kArenaPathSize));
    Write(pla_ / longName, Image("Owner"));
    versusState.selection[kSelPickCount] = 1;
    // Of everything written here, only two files pass: every other entry is skipped without
    // failing the listing.
    ASSERT_EQ(ListPlatoonFiles("*.pla1"), 2);
    std::set<std::string> listed;
    for (int e = 0; e < 2; ++e)
        listed.insert(fs::path(arenaFileList[arenaBracket[e].item].path).filename().string());
    EXPECT_EQ(listed, (std::set<std::string>{"f00.pla1", "upper.PLA1"}));

    // Two-platoon files are what a pick of two asks for.
    versusState.selection[kSelPickCount] = 2;
    Write(pla_ / "two.pla2", Image("Owner", true));
    ASSERT_EQ(ListPlatoonFiles("*.pla2"), 1);
    // Four soldiers are the two soldiers of squad 0 plus the two of squad 1.
    EXPECT_EQ(arenaFileList[arenaBracket[0].item].soldiers, 4);
}

// The same seed must give the same bracket order, and the keys must come straight from the
// generator.
TEST_F(ArenaFiles, ListingKeysFollowTheGenerator) {
    WriteValid(5);
    versusState.selection[kSelPickCount] = 1;
    SeedRand(randState, 99);
    ASSERT_EQ(ListPlatoonFiles("*.pla1"), 5);
    std::vector<intptr_t> first;
    for (int e = 0; e < 5; ++e)
        first.push_back(arenaBracket[e].item);
    SeedRand(randState, 99);
    ASSERT_EQ(ListPlatoonFiles("*.pla1"), 5);
    for (int e = 0; e < 5; ++e)
        EXPECT_EQ(arenaBracket[e].item, first[size_t(e)]);
    // The keys are the generator's words in file order, each taken modulo 2147483638 plus 10.
    SeedRand(randState, 99);
    for (int i = 0; i < 5; ++i) {
        const int32_t key = int32_t(RandNext(randState) % 2147483638u + 10);
        EXPECT_EQ(arenaFileList[i].key, key) << i;
    }
}

TEST_F(ArenaFiles, SavedFilesLoadBackAndLeaveNoTemporary) {
    char folder[kArenaPathSize];
    ASSERT_EQ(EnsurePlatoonFolder(folder, sizeof folder), 0);
    EXPECT_EQ(fs::path(folder), pla_);
    char path[kArenaPathSize];
    ASSERT_TRUE(FormatPlatoonSavePath(path, sizeof path, folder, "My Platoon", 2));
    EXPECT_EQ(fs::path(path).filename(), "My Platoon.pla2");
    const std::vector<uint8_t> bytes = Image("My Platoon", true);
    // WritePlatoonFile returns 0 on success.
    ASSERT_EQ(WritePlatoonFile(path, bytes.data(), bytes.size()), 0);
    PlaRecord record;
    EXPECT_EQ(LoadPlatoonRecord(path, 1, record, false, nullptr), 1);
    EXPECT_STREQ(record.owner, "My Platoon");
    // Written again over the old one; nothing else stays in the folder.
    ASSERT_EQ(WritePlatoonFile(path, bytes.data(), bytes.size()), 0);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(pla_)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    // A name that would not fit the path is refused, not cut.
    const std::string tooLong(kArenaPathSize, 'x');
    EXPECT_FALSE(FormatPlatoonSavePath(path, sizeof path, folder, tooLong.c_str(), 1));
    // On refusal the output is cleared rather than holding a cut path.
    EXPECT_STREQ(path, "");
}

TEST_F(ArenaFiles, MissingPlaFolderIsMadeAndAFileInItsWayRefused) {
    fs::remove_all(pla_);
    char folder[kArenaPathSize];
    ASSERT_EQ(EnsurePlatoonFolder(folder, sizeof folder), 0);
    EXPECT_TRUE(fs::is_directory(pla_));
    fs::remove_all(pla_);
    // A plain file now sits where the folder should be, and EnsurePlatoonFolder answers -1 instead
    // of using it.
    std::ofstream(pla_) << "not a folder";
    EXPECT_EQ(EnsurePlatoonFolder(folder, sizeof folder), -1);
    char tiny[8];
    // Eight bytes cannot hold the folder path, so the call fails with -1 rather than truncating.
    EXPECT_EQ(EnsurePlatoonFolder(tiny, sizeof tiny), -1);
}

TEST_F(ArenaFiles, ArenaFolderMustFitItsBuffer) {
    ASSERT_TRUE(SetArenaFolder("/some/folder"));
    // SetArenaFolder adds a trailing slash when the folder has none and keeps one that is already
    // there.
    EXPECT_STREQ(arenaPathBuffer, "/some/folder/");
    ASSERT_TRUE(SetArenaFolder("/other/"));
    EXPECT_STREQ(arenaPathBuffer, "/other/");
    // kArenaPathSize - 1 characters plus the added slash plus the terminator need kArenaPathSize +
    // 1 bytes, so the call is refused and the buffer keeps its old folder.
    EXPECT_FALSE(SetArenaFolder(std::string(kArenaPathSize - 1, 'a').c_str()));
    EXPECT_STREQ(arenaPathBuffer, "/other/"); // unchanged
}

// Key presses from pump `first` on, 40 pumps apart.
std::string Keys(const std::vector<std::string>& keys, int first = 10) {
    // The offset counts from the current pump, so the keys fire after the pumps already spent.
    return scriptlines::Keys(keys, int(HeadlessPumpCount()) + first, 40);
}

TEST_F(ArenaFiles, OverwriteIsAskedOnlyForAnExistingFile) {
    const std::string path = (pla_ / "x.pla1").string();
    ASSERT_EQ(HeadlessLoadScript(Keys({"escape"})), 0);
    // With no file at the path the answer is 1 at once, and the scripted escape is never read.
    EXPECT_EQ(ConfirmPlatoonOverwrite(path.c_str()), 1); // nothing there: no question
    std::ofstream(path) << "old";
    struct Case {
        const char* key;
        int result;
    } cases[] = {{"escape", 0}, {"enter", 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(HeadlessLoadScript(Keys({c.key, c.key, c.key})), 0);
        EXPECT_EQ(ConfirmPlatoonOverwrite(path.c_str()), c.result) << c.key;
    }
}

TEST_F(ArenaFiles, PickerOffersPlaThenTheFoldersUnderIt) {
    fs::create_directories(pla_ / "beta");
    fs::create_directories(pla_ / "alpha");
    fs::create_directories(pla_ / ".dot");
    std::ofstream(pla_ / "file.pla1") << "x";
    // ListSubfolders returns subfolder names in name order, skipping dot-folders and plain files
    // and stopping at the given count.
    EXPECT_EQ(ListSubfolders(pla_.c_str(), 7), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(ListSubfolders(pla_.c_str(), 1), (std::vector<std::string>{"alpha"}));
    struct Case {
        std::vector<std::string> keys;
        int result;
        std::string folder;
    } cases[] = {
        {{"enter"}, 1, pla_.string() + "/"},
        {{"down", "enter"}, 1, (pla_ / "alpha").string() + "/"},
        {{"down", "down", "enter"}, 1, (pla_ / "beta").string() + "/"},
        {{"escape"}, 0, "unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(SetArenaFolder("unchanged"));
        ASSERT_EQ(HeadlessLoadScript(Keys(c.keys)), 0);
        EXPECT_EQ(PickPlatoonFolder(), c.result);
        // SetArenaFolder("unchanged") stored "unchanged/", so a cancelled pick must leave exactly
        // that.
        EXPECT_EQ(std::string(arenaPathBuffer), c.result ? c.folder : std::string("unchanged/"));
    }
}

// With more folders than fit above the back button, the picker offers "pla" and the first
// folders by name, and its back button stays on the screen.
TEST_F(ArenaFiles, PickerOffersOnlyWhatFitsAboveTheBackButton) {
    for (const char* name : {"g", "f", "e", "d", "c", "b", "a"})
        fs::create_directories(pla_ / name);
    ASSERT_TRUE(SetArenaFolder("unchanged"));
    // The number of entries that fit above the back button.
    const int shown = ChoiceEntriesShown(1);
    // shown - 1 down keys move from entry 0 ("pla") to the last entry shown.
    std::vector<std::string> keys(size_t(shown - 1), "down"); // to the last entry
    keys.push_back("enter");
    ASSERT_EQ(HeadlessLoadScript(Keys(keys)), 0);
    EXPECT_EQ(PickPlatoonFolder(), 1);
    const ChoiceDialogState& st = choiceDialogState;
    EXPECT_EQ(st.count, shown);
    ASSERT_NE(st.extra, nullptr);
    EXPECT_LE(st.extra->y + st.extra->height, 540);
    // Entry k >= 1 is the k-th folder by name, so the last entry is 'a' + shown - 2; for example,
    // with shown = 4 the entries are pla, a, b, c, and c is chosen.
    EXPECT_EQ(std::string(arenaPathBuffer), (pla_ / std::string(1, char('a' + shown - 2))).string() + "/");
}

} // namespace
