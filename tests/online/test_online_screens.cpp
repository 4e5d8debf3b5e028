// The online screens run headless against the test server: the save transfer (upload, download,
// LinkID entry), the score ranking and the ranked battle's entry. Dialogs and message boxes are
// answered by Enter presses; what the screens show is traced.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "army/field/field_state.h"
#include "army/save_game.h"
#include "engine/app/frame.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/app/thread_slot.h"
#include "engine/platform/audio.h"
#include "engine/sound/sound.h"
#include "engine/ui/list_view.h"
#include "engine/platform/headless.h"
#include "items_of_kind.h"
#include "online/ranked_battle.h"
#include "online_test_env.h"
#include "army/formation.h"
#include "army/unit_rules.h"
#include "screens/arena/arena_state.h"
#include "screens/campaign/campaign_test_env.h"
#include "screens/map/map_test_env.h"
#include "screens/campaign/story_events.h"
#include "screens/online/online_message.h"
#include "screens/online/ranked_entry.h"
#include "screens/online/save_transfer.h"
#include "screens/online/score_ranking.h"

namespace {

namespace fs = std::filesystem;
using namespace onlinetest;

std::vector<std::string>& Shown() {
    static std::vector<std::string> shown;
    return shown;
}

std::string Bytes(const CBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.data), b.size);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class OnlineScreens : public OnlineFixture {
  protected:
    void SetUp() override {
        camptest::ResetCampaign();
        OnlineFixture::SetUp();
        folder_ = std::make_unique<camptest::TempExeFolder>(
            "online_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        SetCurrentSlot(0);
        gameState.chrTable[1].index = 1;
        gameState.chrTable[1].type = 1;
        gameState.turnNumber = 4;
        Shown().clear();
        onlineMessageTrace = [](const char* text) { Shown().push_back(text); };
    }
    void TearDown() override {
        onlineMessageTrace = nullptr;
        OnlineFixture::TearDown();
    }
    void Script(const std::string& script) {
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(script, &error), 0) << error;
    }
    fs::path SlotFile() const { return folder_->path() / "save_mg3_1.dat"; }
    std::string SaveName() const { return "Z" + OwnLinkId() + ".dat"; }

    std::unique_ptr<camptest::TempExeFolder> folder_;
};

TEST_F(OnlineScreens, AnUploadStoresTheSlotsSaveUnderTheLinkId) {
    Script(camptest::EnterPulses());
    EXPECT_EQ(UploadSave(), 0);
    ASSERT_TRUE(fs::is_regular_file(SlotFile()));
    EXPECT_EQ(server.File(SaveName()), ReadFile(SlotFile()));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Upload...OK!"});

    SetServerAddress("127.0.0.1:1");
    Script(camptest::EnterPulses());
    EXPECT_EQ(UploadSave(), 1);
    EXPECT_EQ(Shown().back(), Text(759));
}

TEST_F(OnlineScreens, ADownloadReplacesTheGameOnlyWithAValidSave) {
    // The save on the server: a game at turn 20.
    gameState.turnNumber = 20;
    CBuffer image;
    ASSERT_EQ(BuildSaveImage(image), 0);
    gameState.turnNumber = 4;
    const std::string valid = Bytes(image);
    std::string damaged = valid;
    damaged[damaged.size() / 2] ^= 0x55;

    // Nothing is replaced: the game in memory, the slot and the server copy stay as they were and
    // the download ends with 0, so the player stays in the menu.
    struct Row {
        const char* name;
        std::string onServer;
        bool unreachable;  // the server cannot be reached
        bool slotBlocked;  // the slot's file cannot be written
        const char* shown; // the message, none when the save's own write error box said it
    };
    const std::string noSave = Text(760), noConnection = Text(759);
    const Row rows[] = {
        {"nothing", "", false, false, noSave.c_str()},
        {"199 bytes", valid.substr(0, 199), false, false, noSave.c_str()},
        {"200 bytes of no save", std::string(200, 'x'), false, false, noSave.c_str()},
        {"a damaged save", damaged, false, false, noSave.c_str()},
        {"4 MiB of no save", std::string(4194304, '\0'), false, false, noSave.c_str()},
        {"no connection", valid, true, false, noConnection.c_str()},
        {"the slot cannot be written", valid, false, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.onServer.empty()) server.PutFile(SaveName(), row.onServer);
        if (row.unreachable) SetServerAddress("127.0.0.1:1");
        // A folder in the slot file's place: the save's write cannot replace it.
        if (row.slotBlocked) fs::create_directories(SlotFile() / "in the way");
        Shown().clear();
        Script(camptest::EnterPulses());
        EXPECT_EQ(DownloadSave(), 0);
        EXPECT_EQ(Shown(), row.shown ? std::vector<std::string>{row.shown} : std::vector<std::string>{});
        EXPECT_EQ(gameState.turnNumber, 4u);
        EXPECT_FALSE(fs::is_regular_file(SlotFile()));
        SetServerAddress(server.Address().c_str());
        fs::remove_all(SlotFile());
        EXPECT_EQ(server.HasFile(SaveName()), !row.onServer.empty()) << "the server copy is kept";
    }

    server.PutFile(SaveName(), valid);
    Shown().clear();
    Script(camptest::EnterPulses());
    EXPECT_EQ(DownloadSave(), 1);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Download...OK!"});
    EXPECT_EQ(gameState.turnNumber, 20u);
    EXPECT_EQ(ReadFile(SlotFile()), valid);
    EXPECT_FALSE(server.HasFile(SaveName())) << "the server copy is deleted after the download";
}

// An upload that fails says why and sends nothing: a slot the save cannot be written to (the
// save's own error box), or a LinkID no server file name can be made of (the request cannot be
// made: text 759, as for no connection).
TEST_F(OnlineScreens, AFailedUploadSaysWhyAndSendsNothing) {
    struct Row {
        const char* name;
        std::string linkId;
        bool slotBlocked;
        std::vector<std::string> shown; // the online screens' own messages
        size_t errorBoxes;              // the save's write-error box
    };
    const Row rows[] = {
        {"the slot cannot be written", OwnLinkId(), true, {}, 1},
        {"no file name for the LinkID", "not a LinkID", false, {Text(759)}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.slotBlocked) fs::create_directories(SlotFile() / "in the way");
        Shown().clear();
        const size_t boxes = HeadlessMessageBoxes().size();
        Script(camptest::EnterPulses());
        EXPECT_EQ(UploadSaveAs(row.linkId.c_str()), 1);
        EXPECT_EQ(Shown(), row.shown);
        EXPECT_EQ(HeadlessMessageBoxes().size() - boxes, row.errorBoxes);
        EXPECT_FALSE(fs::is_regular_file(SlotFile()));
        EXPECT_TRUE(server.Requests().empty());
        fs::remove_all(SlotFile());
    }
}

// The entry: the text typed, then Enter for the entry and for every box after it.
std::string TypeAndConfirm(const std::string& typed) {
    const int base = int(HeadlessPumpCount());
    return "@" + std::to_string(base + 5) + " text " + typed + "\n" + camptest::EnterPulses(150, 10);
}

TEST_F(OnlineScreens, AMalformedLinkIdIsRefusedAfterThePauseWithoutARequest) {
    std::string foreign;
    for (char c = '0'; c <= 'z' && foreign.empty(); ++c)
        if (std::isalnum(uint8_t(c)) && !std::strchr(linkAlphabet, c)) foreign = std::string(1, c);
    ASSERT_FALSE(foreign.empty());
    const std::string other = [] {
        char id[kTransferIdBuffer];
        MakeLinkIdOf(0x7777, id);
        return std::string(id);
    }();
    for (const std::string& typed : {other.substr(0, 12), other + other[0], foreign + other.substr(1)}) {
        SCOPED_TRACE(typed);
        Shown().clear();
        Script(TypeAndConfirm(typed));
        const uint32_t clock = GetMilliseconds();
        EXPECT_EQ(EnterLinkId(), 1);
        EXPECT_GE(GetMilliseconds() - clock, 1000u) << "the refusal waits";
        EXPECT_EQ(Shown(), std::vector<std::string>{Text(766, {typed.c_str()})});
        EXPECT_TRUE(server.Requests().empty());
        EXPECT_EQ(GetTransferId(), kTransferId);
    }
}

TEST_F(OnlineScreens, ALinkIdOnTheServerBecomesTheGames) {
    char other[kTransferIdBuffer];
    MakeLinkIdOf(0x7777, other);

    Script(TypeAndConfirm(other));
    EXPECT_EQ(EnterLinkId(), 1) << "not on the server";
    EXPECT_EQ(Shown().back(), Text(766, {other}));
    EXPECT_EQ(GetTransferId(), kTransferId);

    SetServerAddress("127.0.0.1:1");
    Script(TypeAndConfirm(other));
    EXPECT_EQ(EnterLinkId(), 1) << "no connection";
    EXPECT_EQ(Shown().back(), Text(759));
    EXPECT_EQ(GetTransferId(), kTransferId);
    EXPECT_EQ(gameState.campaignBits & kLinkIdEntered, 0u);

    SetServerAddress(server.Address().c_str());
    server.PutFile("Z" + std::string(other) + ".dat", std::string(300, 's'));
    Script(TypeAndConfirm(other));
    EXPECT_EQ(EnterLinkId(), 0);
    EXPECT_EQ(Shown().back(), Text(767));
    EXPECT_EQ(GetTransferId(), 0x7777u);
    EXPECT_NE(gameState.campaignBits & kLinkIdEntered, 0u);
    EXPECT_TRUE(fs::is_regular_file(SlotFile())) << "the game was saved with its new id";
}

// Each sound the screens played, with the number of frames presented by then.
struct PlayedAt {
    int slot;
    size_t presents;
};
std::vector<PlayedAt>& LinkEntrySounds() {
    static std::vector<PlayedAt> played;
    return played;
}
// The picture last presented when the refusal's sound played.
std::vector<uint16_t>& LinkEntryRefusalPicture() {
    static std::vector<uint16_t> picture;
    return picture;
}

TEST_F(OnlineScreens, TheLinkIdEntryTellsACancelFromAnEmptyEntryAndShowsWhatWasTyped) {
    struct Row {
        const char* name;
        const char* key;              // pressed on an empty entry, or null
        const char* typed;            // typed, then confirmed, or null
        std::vector<int> entrySounds; // the entry's own sound, then the screen's
    };
    const Row rows[] = {
        {"cancelled", "esc", nullptr, {5, 5}},
        {"confirmed empty", "enter", nullptr, {3, 3}},
        {"typed and confirmed", nullptr, "abc", {3, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkEntrySounds().clear();
        frameHooks.playSystemSound = [](int slot) {
            LinkEntrySounds().push_back(PlayedAt{slot, HeadlessPresentHashes().size()});
            if (slot == 18) LinkEntryRefusalPicture() = HeadlessLastPresent();
        };
        Shown().clear();
        const std::string at = "@" + std::to_string(HeadlessPumpCount() + 10);
        const std::string up = "@" + std::to_string(HeadlessPumpCount() + 13);
        Script(row.typed ? TypeAndConfirm(row.typed)
                         : at + " key " + row.key + " down\n" + up + " key " + row.key + " up\n");
        const size_t before = HeadlessPresentHashes().size();
        EXPECT_EQ(EnterLinkId(), 1);
        const std::vector<PlayedAt> played = LinkEntrySounds();
        ASSERT_GE(played.size(), 2u);
        EXPECT_EQ(played[0].slot, row.entrySounds[0]);
        EXPECT_EQ(played[1].slot, row.entrySounds[1]);
        if (!row.typed) {
            EXPECT_EQ(played.size(), 2u);
            EXPECT_TRUE(Shown().empty());
            continue;
        }
        // After the entry the screen presents the typed text once more before it answers.
        ASSERT_GE(played.size(), 3u);
        EXPECT_EQ(played[2].slot, 18);
        EXPECT_EQ(played[2].presents, played[1].presents + 1);
        EXPECT_EQ(Shown(), std::vector<std::string>{Text(766, {row.typed})});
        EXPECT_GT(played[1].presents, before);
        // That picture holds the text inside the entry frame: the row at the text's middle is
        // not one plain colour.
        const std::vector<uint16_t>& picture = LinkEntryRefusalPicture();
        ASSERT_EQ(picture.size(), size_t(960 * 540));
        int changes = 0;
        for (int x = 381; x < 420; ++x)
            changes += picture[size_t(262) * 960 + x] != picture[size_t(262) * 960 + x - 1];
        EXPECT_GT(changes, 2);
    }
    frameHooks.playSystemSound = [](int slot) { uitest::Sounds().push_back(slot); };
}

// The menu ends with 1 (the game in memory was replaced) after a download only; a download that
// fails on the way leaves the player in the menu with the game as it was.
TEST_F(OnlineScreens, TheMenuEndsWithOneOnlyAfterADownloadReplacedTheGame) {
    gameState.turnNumber = 20;
    CBuffer image;
    ASSERT_EQ(BuildSaveImage(image), 0);
    struct Row {
        const char* name;
        bool unreachable;
        int result;
        uint32_t turn;
        std::string shown;
    };
    const Row rows[] = {
        {"a save downloaded", false, 1, 20, "Download...OK!"},
        {"no connection", true, 0, 4, Text(759)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gameState.turnNumber = 4;
        gameState.campaignBits |= kLinkIdEntered;
        server.PutFile(SaveName(), Bytes(image));
        if (row.unreachable) SetServerAddress("127.0.0.1:1");
        Shown().clear();
        // The second entry (down once), Enter for it, the question and the message, then Esc
        // for whatever is open until the menu ends.
        const int base = int(HeadlessPumpCount());
        std::string script = "@" + std::to_string(base + 20) + " key down down\n@" +
                             std::to_string(base + 22) + " key down up\n";
        for (int i = 0; i < 40; ++i) {
            const int at = base + 100 + 40 * i;
            const char* key = i < 3 ? "enter" : "esc";
            script += "@" + std::to_string(at) + " key " + key + " down\n@" + std::to_string(at + 3) +
                      " key " + key + " up\n";
        }
        Script(script + "@" + std::to_string(base + 5000) + " key f12 up\n");
        EXPECT_EQ(RunSaveTransferMenu(), row.result);
        EXPECT_EQ(Shown(), std::vector<std::string>{row.shown});
        EXPECT_EQ(gameState.turnNumber, row.turn);
        SetServerAddress(server.Address().c_str());
    }
}

// A game without an entered LinkID is asked first whether it has one from another machine.
// Declined, it goes on to the menu under its own LinkID: that is how the first machine of a pair
// reaches its upload. Taken, the menu follows only when the LinkID was accepted.
TEST_F(OnlineScreens, TheFirstUseQuestionLeadsToTheMenu) {
    char other[kTransferIdBuffer], unknown[kTransferIdBuffer];
    MakeLinkIdOf(0x7777, other);
    MakeLinkIdOf(0x8888, unknown);
    server.PutFile("Z" + std::string(other) + ".dat", std::string(300, 's'));
    struct Row {
        const char* name;
        const char* answer;  // to the question
        const char* typed;   // the LinkID entered, or null to cancel the entry
        bool onServer;       // the entered LinkID's save is on the server
        bool menu;           // the menu was reached
        uint64_t transferId; // afterwards
    };
    const Row rows[] = {
        {"declined", "esc", nullptr, false, true, kTransferId},
        {"a LinkID on the server", "enter", other, true, true, 0x7777},
        {"a LinkID not on the server", "enter", unknown, false, false, kTransferId},
        {"the entry cancelled", "enter", nullptr, false, false, kTransferId},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetTransferId(kTransferId);
        gameState.campaignBits &= ~kLinkIdEntered;
        uitest::Sounds().clear();
        Shown().clear();
        // The answer; the entry typed and confirmed, or cancelled; Enter for its message; then
        // Esc for whatever is open until the menu has ended.
        const uint32_t base = HeadlessPumpCount();
        auto press = [&](int at, const char* key) {
            return "@" + std::to_string(base + at) + " key " + key + " down\n@" +
                   std::to_string(base + at + 3) + " key " + key + " up\n";
        };
        std::string script = press(20, row.answer);
        if (std::string(row.answer) == "enter") {
            script += row.typed ? "@" + std::to_string(base + 80) + " text " + row.typed + "\n" +
                                      press(120, "enter")
                                : press(120, "esc");
            script += press(220, "enter");
        }
        for (int at = 300; at < 700; at += 40)
            script += press(at, "esc");
        Script(script + "@" + std::to_string(base + 2000) + " close\n");
        EXPECT_EQ(RunSaveTransferMenu(), 0);
        const std::vector<int>& sounds = uitest::Sounds();
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds[0], 6) << "the question first";
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 21), row.menu ? 1 : 0) << "the menu";
        EXPECT_EQ(GetTransferId(), row.transferId);
        EXPECT_EQ((gameState.campaignBits & kLinkIdEntered) != 0, row.transferId != kTransferId);
        if (row.typed) {
            EXPECT_EQ(Shown(), std::vector<std::string>{row.onServer ? Text(767) : Text(766, {row.typed})});
        } else {
            EXPECT_TRUE(Shown().empty());
        }
    }
}

// ---- score ranking ----

TEST_F(OnlineScreens, TheScoreReachesTheServerAndItsRankingIsShown) {
    gameState.playerId = 4321;
    gameState.playSeconds = 7200;
    server.AddScore(TestServer::Score{"AAAAAAAAAAAAA", "Top", 900, 10, 0});
    Script(camptest::EnterPulses());
    EXPECT_EQ(SendScoreRanking(gameState.playerId, 500, OwnRankId().c_str()), 0);
    EXPECT_TRUE(Shown().empty()) << (Shown().empty() ? "" : Shown()[0]);
    const auto scores = server.Scores();
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_EQ(scores[1].id, OwnRankId());
    EXPECT_EQ(scores[1].score, 500);
    EXPECT_EQ(scores[1].time12, 600);
}

TEST_F(OnlineScreens, ScoreRankingRepliesThatShowNoList) {
    struct Row {
        const char* name;
        std::string raw;
        std::string shown;
    };
    const Row rows[] = {
        {"only the own rank", TestServer::Reply(200, "x$P5"), "NO DATA"},
        {"one empty entry", TestServer::Reply(200, "$0,Nobody,0,P0"), "NO DATA"},
        {"no mark", TestServer::Reply(200, "500,Hero,3,P1"), "FAILED : Internet connect"},
        {"nothing after the mark", TestServer::Reply(200, "$"), "FAILED : Internet connect"},
        {"status 500", TestServer::Reply(500, "$500,Hero,3,P1"), "FAILED : Internet connect"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shown().clear();
        Answer(row.raw);
        Script(camptest::EnterPulses());
        EXPECT_EQ(SendScoreRanking(1, 500, OwnRankId().c_str()), 0);
        EXPECT_EQ(Shown(), std::vector<std::string>{row.shown});
    }
    Shown().clear();
    server.QueueScript({{Step::ReadRequest}, {Step::Silence, "", 10000}});
    Script(camptest::EnterPulses());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendScoreRanking(1, 500, OwnRankId().c_str()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << "the request limit holds";
    EXPECT_EQ(Shown(), std::vector<std::string>{"FAILED : Internet connect"});
}

// A score-ranking reply of `entries` entries (scores falling from 9000) and the own rank.
std::string ScoreReplyOf(int entries, int ownRank) {
    std::string body = "$";
    for (int i = 0; i < entries; ++i)
        body += std::to_string(9000 - i) + ",Player" + std::to_string(i) + ",30,";
    return TestServer::Reply(200, body + "P" + std::to_string(ownRank));
}

TEST_F(OnlineScreens, TheRankingListHasARowForEachEntryAndOneMore) {
    struct Row {
        int entries;
        int ownRank;
        int rows; // the list's content in rows
    };
    const Row rows[] = {
        {100, 150, 101}, // the full list and the own line below it
        {100, 3, 101},   // the full list, the own line among it
        {5, 2, 6},
        {40, 150, 41}, // the own line is never reached
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.entries << " entries, own rank " << row.ownRank);
        Answer(ScoreReplyOf(row.entries, row.ownRank));
        Script(camptest::EnterPulses());
        listView.contentHeight = 0;
        EXPECT_EQ(SendScoreRanking(1, 500, OwnRankId().c_str()), 0);
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(listView.contentHeight, row.rows * kScoreRowHeight);
    }
}

// Each sound the ranking played ("m" for its message), marked "+" while the music played at
// that moment and "-" while it was paused.
std::vector<std::string>& ScoreSounds() {
    static std::vector<std::string> played;
    return played;
}
void ScoreSoundPlayed(const std::string& what) {
    const bool music = CheckSoundHandlePlaying(soundHandles[kMusicSlot].load()) == 1;
    ScoreSounds().push_back(what + (music ? "+" : "-"));
}

// Music and effects on for one test; the slots, options and sound recorder put back after it.
struct ScoreMusicOn {
    ScoreMusicOn() {
        BindSoundOptions(&flags, &musicVolume, &seVolume);
        InitSoundSlots();
    }
    ~ScoreMusicOn() {
        StopMusic();
        ResetSoundSlots();
        BindSoundOptions(nullptr, nullptr, nullptr);
        frameHooks.playSystemSound = [](int slot) { uitest::Sounds().push_back(slot); };
    }
    uint32_t flags = 3;
    uint8_t musicVolume = 255, seVolume = 255;
};

TEST_F(OnlineScreens, AFirstPlaceWithAScoreHasItsFanfareWhileTheMusicWaits) {
    ScoreMusicOn music;
    ASSERT_EQ(PlayMusic(1, 1), 0);
    frameHooks.playSystemSound = [](int slot) { ScoreSoundPlayed(std::to_string(slot)); };
    onlineMessageTrace = [](const char* text) {
        Shown().push_back(text);
        ScoreSoundPlayed("m");
    };

    struct Row {
        const char* name;
        std::string reply;
        int score;
        std::vector<std::string> sounds;
    };
    // The list: caption 19, (fanfare 111), opening 22 and 20, the list's own close 5, then 5, 17
    // and 5. "NO DATA": 5 and the message with its own 19 and 2.
    const std::string list = ScoreReplyOf(3, 1);
    const Row rows[] = {
        {"first with a score", list, 500, {"19+", "111+", "22-", "20-", "5-", "5-", "17+", "5+"}},
        {"first without a score", list, 0, {"19+", "22+", "20+", "5+", "5+", "17+", "5+"}},
        {"second", ScoreReplyOf(3, 2), 500, {"19+", "22+", "20+", "5+", "5+", "17+", "5+"}},
        {"first on an empty list",
         TestServer::Reply(200, "$P1"),
         500,
         {"19+", "111+", "5-", "m-", "19-", "2-"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScoreSounds().clear();
        Answer(row.reply);
        Script(camptest::EnterPulses());
        EXPECT_EQ(SendScoreRanking(1, row.score, OwnRankId().c_str()), 0);
        EXPECT_EQ(ScoreSounds(), row.sounds);
        ScoreSounds().clear();
        ScoreSoundPlayed("after");
        EXPECT_EQ(ScoreSounds(), std::vector<std::string>{"after+"}) << "the music goes on afterwards";
    }
}

TEST(ScoreRows, RowsShownStopAtTheFirstEmptyEntryAndTheOwnLineFollowsOnlyAFullList) {
    struct Row {
        int entries;
        int ownRank;
        int scrollRow;
        int first, count;
    };
    const Row rows[] = {
        {100, 150, 95, 95, 6}, // the last five and the own line
        {40, 150, 30, 30, 10}, // the own line is not reached: entry 40 is empty
        {100, 3, 0, 0, 16},    // a full page
        {5, 2, 0, 0, 5},       {0, 101, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.entries << " entries, own rank " << r.ownRank);
        auto ranking = std::make_unique<ScoreRanking>();
        for (int i = 0; i < r.entries; ++i)
            ranking->entries[i] = ScoreEntry{int16_t(i + 1), "N", 1000 - i, 12};
        ranking->count = r.entries;
        ranking->ownRank = r.ownRank;
        AddOwnScoreLine(ranking.get(), "Hero", 7, 3600);
        int shown[kScoreRowsShown];
        const int n = ScoreRowsShown(*ranking, r.scrollRow * kScoreRowHeight + 5, shown);
        ASSERT_EQ(n, r.count);
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(shown[k], r.first + k);
    }
}

TEST(ScoreRows, TheOwnLineIsMarkedAndAMissingPlayTimeShowsDashes) {
    struct Row {
        ScoreEntry entry;
        int ownRank;
        const char* line;
        const char* playTime;
    };
    const Row rows[] = {
        {{3, "A", 900, 7200}, 3, "Rank.3 : $0A$- : SC.900", "PlayTime 2h"},
        {{4, "B", 800, 0}, 3, "Rank.4 : B : SC.800", "PlayTime ---h"},
        {{150, "Hero", 7, 3599}, 150, "Rank.150 : $0Hero$- : SC.7", "PlayTime 0h"},
    };
    for (const Row& r : rows) {
        char line[160], playTime[32];
        FormatScoreRow(r.entry, r.ownRank, r.entry.name, line, sizeof line, playTime, sizeof playTime);
        EXPECT_STREQ(line, r.line);
        EXPECT_STREQ(playTime, r.playTime);
    }
}

} // namespace

namespace {

// ---- ranked battle entry ----

// What the import was given, as the game's import would take it.
struct ImportTrace {
    int calls = 0;
    char owner[64] = {};
    int refuse = 0;
    int firstNode = 20; // the node the opponent's first platoon lands in, 0 none
    int secondNode = 0; // and its second
};
ImportTrace importTrace;

int RecordImport(const PlaRecord& record) {
    ++importTrace.calls;
    std::memcpy(importTrace.owner, record.owner, sizeof importTrace.owner - 1);
    if (importTrace.refuse) return 0;
    versusState.firstPlatoon[1] =
        importTrace.firstNode ? &gameState.plaNodeTable[importTrace.firstNode] : nullptr;
    versusState.secondPlatoon[1] =
        importTrace.secondNode ? &gameState.plaNodeTable[importTrace.secondNode] : nullptr;
    return 1;
}

class RankedEntryScreen : public OnlineScreens {
  protected:
    void SetUp() override {
        OnlineScreens::SetUp();
        std::memset(&versusState, 0, sizeof versusState);
        importTrace = ImportTrace{};
        importRankedOpponent = RecordImport;
        // Squads of two soldiers in nodes 10 and 11.
        for (int n = 10; n <= 11; ++n) {
            CPlaNode& node = gameState.plaNodeTable[n];
            node.index = uint16_t(n);
            node.info = uint16_t(6 | (2 << kNodeChildShift));
            for (int k = 0; k < 2; ++k) {
                const int slot = 3 + 2 * (n - 10) + k;
                CChr& c = gameState.chrTable[slot];
                c.index = uint16_t(slot);
                c.type = uint8_t(3 + k);
                c.node = uint16_t(n);
                c.hp = 10;
                c.level = 1;
                c.cachedForce = 100;
                std::snprintf(c.name, sizeof c.name, "Mine%d", slot);
                node.children[k] = uint16_t(slot);
            }
        }
        gameState.onlineBestRank[0] = 77;
    }
    void TearDown() override {
        importRankedOpponent = nullptr;
        OnlineScreens::TearDown();
    }
};

TEST_F(RankedEntryScreen, ARegistrationSetsUpTheMatchAgainstTheServersOpponent) {
    const std::string rival = server.SeededOpponentId();
    server.PutFile(PlatoonName(rival, 0), MakePlatoonFile(0, 2, "Rival$1X"));
    Script(camptest::EnterPulses());
    ASSERT_EQ(RankedBattleEntry(10, 0, 0), 0) << (Shown().empty() ? "" : Shown()[0]);
    EXPECT_EQ(importTrace.calls, 1);
    EXPECT_STREQ(importTrace.owner, "Rival$1X");
    EXPECT_STREQ(versusState.opponentId, rival.c_str());
    EXPECT_STREQ(versusState.opponentName, "RivalX") << "mark-up removed";
    EXPECT_EQ(versusState.selection[1], 20);
    EXPECT_GT(versusState.selection[7], 0);
    EXPECT_EQ(gameState.onlineBestRank[0], versusState.selection[7]);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], Text(62, {"RivalX", versusState.selection[6]}));
    // The server registered the platoon's force and holds its file (with no transfer id in it).
    const auto regs = server.Registrations();
    ASSERT_FALSE(regs.empty());
    EXPECT_EQ(regs.back().id, OwnRankId());
    EXPECT_EQ(regs.back().force, 200);
    CBuffer file;
    const std::string bytes = server.File(PlatoonName(OwnRankId(), 0));
    file.Reserve(uint32_t(bytes.size()), false);
    std::memcpy(file.data, bytes.data(), bytes.size());
    PlaRecord mine;
    ASSERT_EQ(LoadPlatoonRecord(nullptr, 0, mine, false, &file), 1);
    EXPECT_EQ(mine.transferIdHigh | mine.transferIdLow, 0u);
}

// The opponent's platoons go into the match record's entries of the mode, each only when the
// import brought that platoon in: an entry of a platoon not there keeps what it held.
TEST_F(RankedEntryScreen, TheOpponentsPlatoonsAreRecordedOnlyWhereTheyExist) {
    struct Row {
        const char* name;
        int mode, firstNode, secondNode;
        int32_t selection[3]; // [1], [2], [3] afterwards
    };
    constexpr int32_t kHeld[3] = {7, 8, 9};
    const Row rows[] = {
        {"one platoon", 0, 20, 0, {20, 8, 9}},
        {"one platoon, none brought in", 0, 0, 0, {7, 8, 9}},
        {"two platoons", 1, 20, 21, {7, 20, 21}},
        {"two platoons, the second missing", 1, 20, 0, {7, 20, 9}},
        {"two platoons, the first missing", 1, 0, 21, {7, 8, 21}},
    };
    const std::string rival = server.SeededOpponentId();
    server.PutFile(PlatoonName(rival, 0), MakePlatoonFile(0, 2, "Rival"));
    server.PutFile(PlatoonName(rival, 1), MakePlatoonFile(1, 2, "Rival"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::memset(&versusState, 0, sizeof versusState);
        for (int i = 0; i < 3; ++i)
            versusState.selection[1 + i] = kHeld[i];
        importTrace.firstNode = row.firstNode;
        importTrace.secondNode = row.secondNode;
        Script(camptest::EnterPulses());
        ASSERT_EQ(RankedBattleEntry(10, row.mode, 11), 0) << (Shown().empty() ? "" : Shown()[0]);
        EXPECT_EQ(versusState.selection[1], row.selection[0]);
        EXPECT_EQ(versusState.selection[2], row.selection[1]);
        EXPECT_EQ(versusState.selection[3], row.selection[2]);
    }
}

// The boundary number of an upload's message, or -1 when it has none.
int64_t UploadBoundaryOf(const std::string& raw) {
    const std::string mark = "boundary=---------------------------";
    const size_t at = raw.find(mark);
    if (at == std::string::npos) return -1;
    return std::stoll(raw.substr(at + mark.size(), 10));
}

TEST_F(RankedEntryScreen, EachUploadTakesTheNextDrawOfTheGamesGenerator) {
    const std::string rival = server.SeededOpponentId();
    server.PutFile(PlatoonName(rival, 0), MakePlatoonFile(0, 2, "Rival"));
    std::vector<int64_t> boundaries;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const size_t seen = server.Requests().size();
        const uint32_t from = GetMilliseconds();
        Script(camptest::EnterPulses());
        ASSERT_EQ(RankedBattleEntry(10, 0, 0), 0);
        const uint32_t to = GetMilliseconds();
        const RandState after = randState;
        const auto requests = server.Requests();
        ASSERT_GE(requests.size(), seen + 2);
        const TestServer::Request& registration = requests[seen];
        const TestServer::Request& upload = requests[seen + 1];
        ASSERT_EQ(upload.method, "POST");
        const int64_t boundary = UploadBoundaryOf(upload.raw);
        ASSERT_GE(boundary, 0);
        // The generator restarted from the clock drew r1 and r2 for the registration; its next
        // draw is the upload's boundary, and the game's generator stands after that draw.
        bool found = false;
        for (uint32_t ms = from; ms <= to && !found; ++ms) {
            RandState s;
            SeedRand(s, ms);
            if (std::to_string(RandRangeOf(s, 101, 65535)) != registration.params.at("r1") ||
                std::to_string(RandRangeOf(s, 101, 65535)) != registration.params.at("r2"))
                continue;
            found = true;
            EXPECT_EQ(boundary, int64_t(RandNext(s)));
            EXPECT_TRUE(after.x == s.x && after.y == s.y && after.z == s.z && after.w == s.w);
        }
        EXPECT_TRUE(found) << "r1 and r2 come from the generator restarted at the entry";
        boundaries.push_back(boundary);
    }
    EXPECT_NE(boundaries[0], boundaries[1]);
}

// A failed entry changes nothing of the match. Only the rank stays: once the registration's
// reply has named it, the server holds it, whatever fails afterwards, and the records and the
// arena show the rank the server holds.
TEST_F(RankedEntryScreen, AFailedEntryShowsItsTextAndKeepsOnlyTheRankTheServerGave) {
    struct Row {
        const char* name;
        std::string reply; // the registration's reply; the service answers what follows
        int mode;
        int refuse;
        int text;
        int rank; // the rank kept for the mode, 0: the one held before
    };
    const std::string rival = server.SeededOpponentId();
    server.PutFile(PlatoonName(rival, 0), MakePlatoonFile(0, 2, "Rival"));
    char missing[kTransferIdBuffer]; // an opponent whose platoon file the server lacks
    MakeRankIdOf(0x4444, missing);
    const Row rows[] = {
        {"E", TestServer::Reply(200, "$E"), 0, 0, 750, 0},
        {"no data", TestServer::Reply(200, "hello"), 0, 0, 759, 0},
        {"the opponent's platoon is missing", TestServer::Reply(200, "$5,7,480,0," + std::string(missing)), 0,
         0, 750, 5},
        {"two platoons, the opponent's are missing",
         TestServer::Reply(200, "$6,7,480,0," + std::string(missing)), 1, 0, 750, 6},
        {"the import refuses", TestServer::Reply(200, "$9,7,480,0," + rival), 0, 1, 750, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gameState.onlineBestRank[0] = 77;
        gameState.onlineBestRank[1] = 88;
        Answer(row.reply);
        importTrace.refuse = row.refuse;
        Shown().clear();
        Script(camptest::EnterPulses());
        EXPECT_EQ(RankedBattleEntry(10, row.mode, 11), 1);
        EXPECT_EQ(Shown(), std::vector<std::string>{Text(row.text)});
        EXPECT_EQ(gameState.onlineBestRank[0], row.mode == 0 && row.rank ? row.rank : 77);
        EXPECT_EQ(gameState.onlineBestRank[1], row.mode == 1 && row.rank ? row.rank : 88);
        EXPECT_EQ(versusState.opponentId[0], 0);
        EXPECT_EQ(versusState.selection[7], 0);
        EXPECT_EQ(versusState.selection[6], 0);
    }
}

// The frames of the registration's wait, counted until its outcome is shown, and those of them
// that ran at another frame period than the test's.
struct RegistrationWaitTrace {
    int frames = 0;
    int otherPeriod = 0;
    bool over = false;
};
RegistrationWaitTrace registrationWait;

// The wait runs at the frame period in force and gives up on a worker still running after its
// 391st frame (with a period this short the real-time bound is long past by then).
TEST_F(RankedEntryScreen, TheWaitKeepsTheFramePeriodInForceAndGivesUpAfterFrame390) {
    SetNetTimeouts(NetTimeouts{1000, 60000});
    server.QueueScript({{Step::ReadRequest}, {Step::Silence, "", 30000}});
    Script(camptest::EnterPulses(5000, 20));
    struct Restore {
        const int64_t period = framePeriodUs;
        void (*const frameHook)() = frameHooks.runSteamCallbacks;
        ~Restore() {
            framePeriodUs = period;
            frameHooks.runSteamCallbacks = frameHook;
        }
    } restore;
    registrationWait = RegistrationWaitTrace{};
    frameHooks.runSteamCallbacks = [] {
        if (registrationWait.over) return;
        ++registrationWait.frames;
        if (framePeriodUs != 1) ++registrationWait.otherPeriod;
    };
    onlineMessageTrace = [](const char* text) {
        registrationWait.over = true;
        Shown().push_back(text);
    };
    framePeriodUs = 1;
    EXPECT_EQ(RankedBattleEntry(10, 0, 0), 1);
    EXPECT_EQ(Shown(), std::vector<std::string>{Text(759)});
    EXPECT_EQ(registrationWait.frames, kRegistrationFrames);
    EXPECT_EQ(registrationWait.otherPeriod, 0);
    EXPECT_EQ(framePeriodUs, 1);
}

TEST_F(RankedEntryScreen, ASilentServerEndsTheWaitInTimeAndAClosingWindowAtOnce) {
    SetNetTimeouts(NetTimeouts{1000, 60000});
    server.QueueScript({{Step::ReadRequest}, {Step::Silence, "", 30000}});
    // Frames pass as fast as the machine draws them here, so the Enter that answers the message
    // after the wait comes from a long train of presses.
    Script(camptest::EnterPulses(5000, 20));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RankedBattleEntry(10, 0, 0), 1);
    const auto waited = std::chrono::steady_clock::now() - start;
    // 391 frames of the wait at its frame period, in real time, not the virtual clock.
    EXPECT_GE(waited, std::chrono::milliseconds(391 * 32));
    EXPECT_LT(waited, std::chrono::seconds(25));
    EXPECT_EQ(Shown(), std::vector<std::string>{Text(759)});

    server.QueueScript({{Step::ReadRequest}, {Step::Silence, "", 30000}});
    Script("@" + std::to_string(HeadlessPumpCount() + 30) + " close\n");
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(RankedBattleEntry(10, 0, 0), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(importTrace.calls, 0);
}

} // namespace

namespace {

// ---- the modal contract of the online screens ----

TEST_F(OnlineScreens, EveryOnlineScreenGivesBackWhatItBorrowsAndEndsAtAClose) {
    const std::vector<uitest::ModalRow> closing = {{"window closes", "@3 close\n", -1}};
    uitest::CheckModalContract([] { return ShowLinkId(); }, closing);
    uitest::CheckModalContract([] { return EnterLinkId(); }, closing);
    uitest::CheckModalContract([] { return UploadSave(); }, closing);
    uitest::CheckModalContract([] { return DownloadSave(); }, closing);
    uitest::CheckModalContract([] { return RunSaveTransferMenu(); }, closing);
    uitest::CheckModalContract(
        [] {
            gameState.campaignBits |= kLinkIdEntered;
            return RunSaveTransferMenu();
        },
        {{"Esc leaves the menu", "@20 key esc down\n@22 key esc up\n", 0},
         {"window closes", "@3 close\n", -1}});
    uitest::CheckModalContract([] { return ShowLinkId(); },
                               {{"OK", "@20 key enter down\n@22 key enter up\n", 0}});
}

TEST_F(OnlineScreens, TheConnectingWaitEndsWithItsWorkerOrAtAClose) {
    static std::atomic<bool> release{false};
    CThreadSlot slot;
    const auto worker = [](CThreadSlot* s) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s->SetStatus(1);
        s->Finish();
    };
    EXPECT_EQ(RunConnectingScreen(slot), 0) << "nothing to wait for";

    release = false;
    ASSERT_EQ(slot.Start(worker), 0);
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release = true;
    });
    Script("@" + std::to_string(HeadlessPumpCount() + 1000000) + " close\n");
    EXPECT_EQ(RunConnectingScreen(slot), 0);
    releaser.join();
    EXPECT_TRUE(slot.StopRequested()) << "the worker was asked to finish";
    EXPECT_EQ(slot.Status(), 1);
    slot.Stop();

    release = false;
    ASSERT_EQ(slot.Start(worker), 0);
    Script("@" + std::to_string(HeadlessPumpCount() + 5) + " close\n");
    EXPECT_EQ(RunConnectingScreen(slot), -1);
    release = true;
    slot.Stop();
}

} // namespace

namespace {

// The entry with the game's own import: the opponent's platoon becomes the enemy side's squad.
class RankedEntryImport : public OnlineScreens {
  protected:
    void SetUp() override {
        OnlineScreens::SetUp();
        maptest::MapTest::ResetArmy();
        std::memset(&versusState, 0, sizeof versusState);
        importRankedOpponent = [](const PlaRecord& record) {
            ClearEnemyUnits();
            return ImportPlatoon(1, record);
        };
        squad = gameState.plaNodeTable[GetPlayerSquadParent()].children[0];
        for (int k = 0; k < 2; ++k) {
            const int slot = CreateChr(false, 3, 0, 5, false, 22, 0);
            ASSERT_GT(slot, 0);
            ASSERT_GE(AttachUnitToNode(squad, &gameState.chrTable[slot]), 0);
        }
    }
    void TearDown() override {
        importRankedOpponent = nullptr;
        OnlineScreens::TearDown();
    }
    int squad = 0;
};

TEST_F(RankedEntryImport, TheOpponentsSoldiersStandOnTheEnemySide) {
    const std::string rival = server.SeededOpponentId();
    server.PutFile(PlatoonName(rival, 0), MakePlatoonFile(0, 3, "Rival"));
    Script(camptest::EnterPulses());
    ASSERT_EQ(RankedBattleEntry(squad, 0, 0), 0) << (Shown().empty() ? "" : Shown()[0]);
    ASSERT_NE(versusState.firstPlatoon[1], nullptr);
    const int enemySquad = int(versusState.firstPlatoon[1] - gameState.plaNodeTable);
    EXPECT_EQ(versusState.selection[1], enemySquad);
    EXPECT_EQ(CountUnitsInNode(enemySquad), 3);
    const CChr* first = GetChr(GetFirstMember(enemySquad));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->name).rfind("Rival", 0), 0u) << first->name;
    EXPECT_EQ(versusState.platoonsPerSide, 1);
}

} // namespace

namespace {

TEST_F(OnlineScreens, AFileCheckIsFoundWhenItsReplyEndsInOk) {
    struct Row {
        std::string raw;
        ServerFileCheck expected;
    };
    const Row rows[] = {
        {TestServer::Reply(200, "OK"), ServerFileCheck::Found},
        {TestServer::Reply(200, "file is there: OK"), ServerFileCheck::Found},
        {TestServer::Reply(200, "OK, but no"), ServerFileCheck::NotFound},
        {TestServer::Reply(200, "K"), ServerFileCheck::NotFound},
        {TestServer::Reply(200, ""), ServerFileCheck::Failed},
        {TestServer::Reply(404, "OK"), ServerFileCheck::Failed},
    };
    const std::string id = OwnLinkId();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raw);
        Shown().clear();
        Answer(row.raw);
        Script(camptest::EnterPulses());
        EXPECT_EQ(IsFileOnServer(id.c_str()), row.expected);
        EXPECT_EQ(Shown().size(), row.expected == ServerFileCheck::Failed ? 1u : 0u);
    }
}

TEST_F(OnlineScreens, EveryExchangeFailsCleanlyOnAHostileServer) {
    constexpr int64_t kLimitMs = 800;
    SetNetTimeouts(NetTimeouts{500, kLimitMs});
    // The save another machine left on the server: a game at turn 20.
    gameState.turnNumber = 20;
    CBuffer image;
    ASSERT_EQ(BuildSaveImage(image), 0);
    gameState.turnNumber = 4;
    const std::string id = OwnLinkId();

    // Each exchange with a body it takes from a plain 200 reply and what it leaves on failure.
    struct Exchange {
        const char* name;
        std::string body;
        std::function<void(bool accepted)> runAndCheck;
        bool statusOnly = false; // the upload: a 2xx status is success, its body is dropped
    };
    const Exchange exchanges[] = {
        {"upload", "OK",
         [&](bool accepted) {
             EXPECT_EQ(UploadSave(), accepted ? 0 : 1);
             EXPECT_EQ(Shown(), std::vector<std::string>{accepted ? "Upload...OK!" : Text(759)});
         },
         true},
        {"file check", "OK",
         [&](bool accepted) {
             EXPECT_EQ(IsFileOnServer(id.c_str()),
                       accepted ? ServerFileCheck::Found : ServerFileCheck::Failed);
             EXPECT_EQ(Shown(), accepted ? std::vector<std::string>{} : std::vector<std::string>{Text(759)});
         }},
        {"score ranking", "$500,Hero,3,P1",
         [&](bool accepted) {
             EXPECT_EQ(SendScoreRanking(1, 500, OwnRankId().c_str()), 0);
             EXPECT_EQ(Shown(), accepted ? std::vector<std::string>{}
                                         : std::vector<std::string>{"FAILED : Internet connect"});
         }},
        // Last: a download that is taken replaces the game.
        {"download", Bytes(image),
         [&](bool accepted) {
             const bool hadSlot = fs::exists(SlotFile());
             const std::string slotBefore = hadSlot ? ReadFile(SlotFile()) : "";
             EXPECT_EQ(DownloadSave(), accepted ? 1 : 0);
             EXPECT_EQ(Shown(), std::vector<std::string>{accepted ? "Download...OK!" : Text(760)});
             EXPECT_EQ(gameState.turnNumber, accepted ? 20u : 4u);
             if (accepted) {
                 EXPECT_EQ(ReadFile(SlotFile()), Bytes(image));
             } else {
                 EXPECT_EQ(fs::exists(SlotFile()), hadSlot);
                 if (hadSlot) {
                     EXPECT_EQ(ReadFile(SlotFile()), slotBefore) << "the slot is kept";
                 }
             }
         }},
    };
    for (const Exchange& exchange : exchanges) {
        SCOPED_TRACE(exchange.name);
        for (const HostileReply& hostile : HostileReplies(exchange.body, kLimitMs + 700)) {
            SCOPED_TRACE(hostile.name);
            server.QueueScript(hostile.script);
            Shown().clear();
            Script(camptest::EnterPulses());
            const auto start = std::chrono::steady_clock::now();
            exchange.runAndCheck(exchange.statusOnly && hostile.wholeSuccessHead);
            // A client without its deadlines would sit out the silent server's half minute; the
            // bound leaves a loaded machine room.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLimitMs + 10000))
                << "ended by the request limit";
        }
        // The same body in a plain reply is taken: the rows failed on the server's manner alone.
        Answer(TestServer::Reply(200, exchange.body));
        Shown().clear();
        Script(camptest::EnterPulses());
        exchange.runAndCheck(true);
    }
}

} // namespace

namespace {

int ItemsInUse() {
    int n = 0;
    for (int i = 1; i <= kLastItemSlot; ++i)
        n += (gameState.itemTable[i].flags & kItemInUse) ? 1 : 0;
    return n;
}

TEST_F(RankedEntryImport, TheBattlesRewardsAndTheTrophyOncePerGame) {
    struct Row {
        const char* name;
        bool won;
        int platoons;
        int rank;
        int randomItems;
        int trophyKind; // 0: none given by this row
    };
    const Row rows[] = {
        {"lost, rank 12", false, 1, 12, 1, 0},
        {"lost, rank 10", false, 1, 10, 1, 139},
        {"won again: the trophy was given", true, 1, 40, 2, 0},
        {"won with two platoons", true, 2, 40, 2, 138},
        {"won with two again", true, 2, 3, 2, 0},
    };
    SeedRand(randState, 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        versusState.flags = kVersusBattle | (row.won ? 0u : uint32_t(kVersusSide1Won));
        versusState.platoonsPerSide = uint8_t(row.platoons);
        versusState.selection[7] = row.rank;
        const int before = ItemsInUse();
        const int trophies[2] = {ItemsOfKind(139), ItemsOfKind(138)};
        EXPECT_EQ(GiveOnlineRewards(), 0);
        const int trophyGiven = (ItemsOfKind(139) - trophies[0]) + (ItemsOfKind(138) - trophies[1]);
        EXPECT_EQ(trophyGiven, row.trophyKind ? 1 : 0);
        if (row.trophyKind) {
            EXPECT_EQ(ItemsOfKind(row.trophyKind), 1);
        }
        EXPECT_EQ(ItemsInUse() - before, row.randomItems + trophyGiven);
    }
}

} // namespace
