// The save transfer on the real program, end to end: the game is started headless against the
// test server, reaches its base phase from a first start, opens the system menu's save transfer,
// enters a LinkID whose save the server holds and downloads it. The slot then holds the server's
// save byte for byte and the server's copy is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "army/game_state.h"
#include "army/save_game.h"
#include "engine/data/buffer.h"
#include "game/game_run.h"
#include "online/transfer_ids.h"
#include "test_server.h"

namespace {

using namespace gamerun;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first start up to the base phase, as the campaign's menu script plays it.
std::string FirstStartToBase() {
    std::istringstream in(
        ReadText((fs::path(MG_FIXTURES).parent_path() / "game/scripts/campaign_menus.txt").string()));
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("@1300", 0) == 0) break;
        out += line + "\n";
    }
    return out;
}

std::string Press(int at, const char* key) {
    return "@" + std::to_string(at) + " key " + key + " down\n@" + std::to_string(at + 1) + " key " + key +
           " up\n";
}

} // namespace

TEST(OnlineGameRun, ALinkIdEnteredOnTheSystemMenuBringsItsSaveDown) {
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
    script += "# A LinkID from another machine: entered, found, the game saved, its message.\n";
    script +=
        Press(1470, "enter") + "@1530 text " + linkId + "\n" + Press(1560, "enter") + Press(1640, "enter");
    script += "# The download: its question, then its message.\n";
    script += Press(1700, "down") + Press(1706, "enter") + Press(1760, "enter") + Press(1840, "enter");
    script += "@2000 close\n";

    RunFolder folder;
    const std::string scriptPath = folder.path() + ".script";
    std::ofstream(scriptPath) << script;
    const RunResult run =
        gamerun::Run({folder.Exe()}, {"MG3_SCRIPT=" + scriptPath, "MG3_SERVER=" + server.Address()}, 120);
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("missing"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("damaged"), std::string::npos) << run.err;

    EXPECT_EQ(ReadText(folder.path() + "/save_mg3_1.dat"), save);
    EXPECT_FALSE(server.HasFile(name));
    bool checked = false;
    for (const auto& r : server.Requests())
        checked |= r.path == "/mg3/isfile.php" && r.params.count("f") && r.params.at("f") == name;
    EXPECT_TRUE(checked);
}
