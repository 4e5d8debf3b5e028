// The save transfer on the real program, end to end: the game is started headless against the
// test server, reaches its base phase from a first start and opens the system menu's save
// transfer. It uploads its save under its own LinkID, then enters another machine's LinkID whose
// save the server holds and downloads it: the slot then holds that save byte for byte and the
// server's copy is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "army/game_state.h"
#include "army/save_game.h"
#include "engine/data/buffer.h"
#include "game/game_run.h"
#include "game/game_script.h"
#include "online/transfer_ids.h"
#include "test_server.h"

namespace {

using namespace gamerun;

// The first start up to the base phase, as the campaign's menu script plays it.
std::string FirstStartToBase() {
    std::istringstream in(ScriptFile("campaign_menus.txt"));
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("@1300", 0) == 0) break;
        out += line + "\n";
    }
    return out;
}

// A key pressed at pump `at` and let go at the next.
std::string Press(int at, const char* key) {
    return scriptlines::Key(at, key, 1);
}

} // namespace

TEST(OnlineGameRun, TheSystemMenuUploadsThenTakesAnotherMachinesLinkIdAndDownloadsItsSave) {
    TestServer server;
    // The save on the server: another machine's game at turn 20.
    std::memset(&gameState, 0, sizeof gameState);
    std::strcpy(gameState.chrTable[1].name, "Faraway");
    gameState.turnNumber = 20;
    SetTransferId(0x5151515151ull);
    CBuffer image;
    ASSERT_EQ(BuildSaveImage(image), 0);
    const std::string save(reinterpret_cast<const char*>(image.data), image.size);
    char linkId[kTransferIdBuffer];
    MakeLinkId(linkId);
    const std::string name = "Z" + std::string(linkId) + ".dat";
    server.PutFile(name, save);

    std::string script = FirstStartToBase();
    script += "# The help menu's system menu, its save transfer.\n";
    script += Press(1300, "esc") + Press(1330, "down") + Press(1336, "down") + Press(1342, "enter");
    script += Press(1400, "down") + Press(1406, "down") + Press(1412, "enter");
    script += "# No LinkID from another machine yet: the menu, its upload, the question and the message.\n";
    script += Press(1470, "esc") + Press(1530, "enter") + Press(1590, "enter") + Press(1670, "enter");
    script += "# A LinkID from another machine: entered, found, the game saved, its message.\n";
    script += Press(1730, "down") + Press(1736, "down") + Press(1742, "down") + Press(1748, "enter");
    script += "@1800 text " + std::string(linkId) + "\n" + Press(1830, "enter") + Press(1910, "enter");
    script += "# The download: its question, then its message.\n";
    script += Press(1970, "down") + Press(1976, "enter") + Press(2030, "enter") + Press(2110, "enter");
    script += "@2300 close\n";

    RunFolder folder;
    const RunResult run = RunHeadlessWithServer(folder, script, server.Address());
    ASSERT_NO_FATAL_FAILURE(ExpectCleanExitWithData(run));

    // The upload: the slot's save as it was then, the game of this run.
    const auto requests = server.Requests();
    const auto upload = std::find_if(requests.begin(), requests.end(),
                                     [](const TestServer::Request& r) { return r.path == "/mg3/upld.php"; });
    ASSERT_NE(upload, requests.end());
    EXPECT_EQ(upload->status, 200);
    EXPECT_EQ(server.File(upload->fileName), upload->fileBytes);
    ASSERT_EQ(
        LoadGameImage(reinterpret_cast<const uint8_t*>(upload->fileBytes.data()), upload->fileBytes.size()),
        0);
    EXPECT_STREQ(gameState.chrTable[1].name, "Alice");
    char ownLink[kTransferIdBuffer];
    MakeLinkId(ownLink);
    EXPECT_EQ(upload->fileName, "Z" + std::string(ownLink) + ".dat");

    // The download: the other machine's save in the slot, the server's copy gone.
    EXPECT_EQ(ReadFileText(folder.path() + "/save_mg3_1.dat"), save);
    EXPECT_FALSE(server.HasFile(name));
    bool checked = false;
    for (const auto& r : requests)
        checked |= r.path == "/mg3/isfile.php" && r.params.count("f") && r.params.at("f") == name;
    EXPECT_TRUE(checked);
}
