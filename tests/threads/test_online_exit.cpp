// The program's exit while the battle's report waits on a server that says nothing: the exit
// wakes the report from the main thread and joins it within a moment, instead of waiting out the
// request's deadline. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "army/field/battle.h"
#include "army/field/field_state.h"
#include "army/game_state.h"
#include "engine/app/thread_slot.h"
#include "engine/data/buffer.h"
#include "engine/platform/net_socket.h"
#include "online/http_client.h"
#include "online/ranked_battle.h"
#include "online/server_address.h"
#include "online/test_server.h"
#include "online/transfer_ids.h"

namespace {

using Step = TestServer::Step;
using Clock = std::chrono::steady_clock;

// The longest the exit may take: well below the 15-second request limit set below, which an exit
// that waited the request out would reach, with room for a loaded machine under the sanitizers.
constexpr auto kPromptExit = std::chrono::milliseconds(8000);

class OnlineExit : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = GetNetTimeouts();
        // The game's own limits: waiting either out would take seconds.
        SetNetTimeouts(NetTimeouts{5000, 15000});
        ASSERT_EQ(SetServerAddress(server.Address().c_str()), 0);
        std::memset(&gameState, 0, sizeof gameState);
        std::memset(&versusState, 0, sizeof versusState);
        SetTransferId(0x0123456789ABCDEFull);
        const std::string rival = server.SeededOpponentId();
        std::memcpy(versusState.opponentId, rival.data(), kTransferIdChars);
        versusState.platoonsPerSide = 1;
        versusState.kind = 3;
        versusState.selection[7] = 40;
        versusState.selection[9] = 7;
    }
    void TearDown() override {
        AbortOnlineReport();
        battleObject.onlineReply.Release();
        SetServerAddress(nullptr);
        SetNetTimeouts(saved_);
    }
    void StartReport(bool won) {
        versusState.flags = won ? uint32_t(kVersusBattle) : uint32_t(kVersusBattle | kVersusSide1Won);
        ASSERT_EQ(StartOnlineReport(), 0);
    }
    // Waits (bounded) until the server has taken `count` connections in all.
    bool WaitForConnections(int count) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (server.ConnectionCount() < count && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return server.ConnectionCount() >= count;
    }

    TestServer server;

  private:
    NetTimeouts saved_;
};

TEST_F(OnlineExit, AReportWaitingOnASilentServerEndsAtOnce) {
    const TestServer::Script silent = {{Step::ReadRequest}, {Step::Silence, "", 8000}};
    const TestServer::Script rankReply = {{Step::ReadRequest}, {Step::Send, TestServer::Reply(200, "$R3")}};
    struct Case {
        const char* name;
        bool won;
        std::vector<TestServer::Script> scripts;
        int silentConnection; // the connection (1-based, of this case) the exit comes during
        int32_t newRank;      // selection[8] afterwards
    };
    const Case cases[] = {
        {"the win report itself", true, {silent}, 1, 0},
        {"the ranking list after the win report", true, {rankReply, silent}, 2, 3},
        {"the ranking list after a loss", false, {silent}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = server.ConnectionCount();
        for (const auto& script : c.scripts)
            server.QueueScript(script);
        versusState.selection[8] = 0;
        StartReport(c.won);
        ASSERT_TRUE(WaitForConnections(before + c.silentConnection));
        // Well inside the silent request.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(battleObject.onlineWorker.Running()) << "still waiting on the server";

        const auto start = Clock::now();
        AbortOnlineReport();
        EXPECT_LT(Clock::now() - start, kPromptExit) << "woken, not timed out";
        EXPECT_FALSE(battleObject.onlineWorker.Running());
        EXPECT_FALSE(battleObject.onlineWorker.HasThread()) << "joined";
        EXPECT_EQ(battleObject.onlineWorker.Status(), -1);
        EXPECT_EQ(versusState.selection[8], c.newRank);
        EXPECT_EQ(httpConnection.socket.load(), kNoSocket) << "the connection is closed";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(server.ConnectionCount(), before + c.silentConnection) << "no request after the exit";
    }
}

TEST_F(OnlineExit, AnExitAtAnyMomentOfTheReportEndsPromptly) {
    // Before the connect, during it, or inside the request: each moment ends soon, and no
    // request is started after the exit has returned.
    for (int delayMs : {0, 1, 3, 10, 40}) {
        SCOPED_TRACE(delayMs);
        server.QueueScript({{Step::ReadRequest}, {Step::Silence, "", 8000}});
        StartReport(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const auto start = Clock::now();
        AbortOnlineReport();
        EXPECT_LT(Clock::now() - start, kPromptExit);
        EXPECT_FALSE(battleObject.onlineWorker.Running());
        EXPECT_EQ(battleObject.onlineWorker.Status(), -1);
        // A connection the report made before the exit may still wait to be taken: the count
        // is taken once the server has found none waiting, and must not grow after it.
        ASSERT_TRUE(server.WaitUntilIdle(10000));
        const int after = server.ConnectionCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(server.ConnectionCount(), after);
    }
}

TEST_F(OnlineExit, AReportAfterAnExitRunsAgain) {
    server.QueueScript({{Step::ReadRequest}, {Step::Silence, "", 8000}});
    StartReport(false);
    ASSERT_TRUE(WaitForConnections(1));
    AbortOnlineReport();
    EXPECT_EQ(battleObject.onlineWorker.Status(), -1);

    // The next battle's report is not refused by the abort before it.
    server.QueueScript({{Step::ReadRequest}, {Step::Send, TestServer::Reply(200, "$R2")}});
    server.QueueScript({{Step::ReadRequest}, {Step::Send, TestServer::Reply(200, "$2$Alpha,900,Me,700,")}});
    StartReport(true);
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (battleObject.onlineWorker.Running() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    battleObject.onlineWorker.Stop();
    EXPECT_EQ(battleObject.onlineWorker.Status(), 1);
    EXPECT_EQ(versusState.selection[8], 2);
}

TEST_F(OnlineExit, WithoutAReportTheExitDoesNothing) {
    AbortOnlineReport();
    EXPECT_FALSE(battleObject.onlineWorker.HasThread());
    EXPECT_EQ(server.ConnectionCount(), 0);
}

} // namespace
