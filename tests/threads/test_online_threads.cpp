// The online workers beside the main thread: the registration worker stopped while its request
// waits on the connection, and the battle's report running while the main thread goes on. Run
// under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "army/field/battle.h"
#include "army/field/field_state.h"
#include "army/game_state.h"
#include "engine/app/thread_slot.h"
#include "engine/data/buffer.h"
#include "engine/platform/net_socket.h"
#include "online/http_client.h"
#include "online/ranked_battle.h"
#include "online/request_urls.h"
#include "online/server_address.h"
#include "online/transfer_ids.h"
#include "online/test_server.h"

namespace {

using Step = TestServer::Step;

class OnlineThreads : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = GetNetTimeouts();
        SetNetTimeouts(NetTimeouts{1000, 5000});
        ASSERT_EQ(SetServerAddress(server.Address().c_str()), 0);
        std::memset(&gameState, 0, sizeof gameState);
        std::memset(&versusState, 0, sizeof versusState);
        SetTransferId(0x0123456789ABCDEFull);
        MakeRankId(rankId);
        payload.Reserve(256, true);
    }
    void TearDown() override {
        battleObject.onlineWorker.Stop();
        battleObject.onlineReply.Release();
        CloseConnection();
        SetServerAddress(nullptr);
        SetNetTimeouts(saved_);
    }
    void PrepareRegistration(PlaRecord* record) {
        ASSERT_GT(FormatRegistrationUrl(urlBuffer, sizeof urlBuffer, 0, rankId, 100, 101, 202, "Hero"), 0);
        rankedEntryJob = RankedEntryJob{};
        rankedEntryJob.record = record;
        rankedEntryJob.fileName = "Pname.pla1";
        rankedEntryJob.payload = &payload;
    }

    TestServer server;
    char rankId[kTransferIdBuffer] = {};
    CBuffer payload;

  private:
    NetTimeouts saved_;
};

TEST_F(OnlineThreads, ARegistrationWaitingOnTheServerIsStoppedFromTheMainThread) {
    for (int delayMs : {0, 1, 5, 20, 60}) {
        SCOPED_TRACE(delayMs);
        server.QueueScript({{Step::ReadRequest}, {Step::Silence, "", 4000}});
        PlaRecord record{};
        PrepareRegistration(&record);
        CThreadSlot slot;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(slot.Start(RankedEntryWorker), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        // As the entry gives up: stop bit, the connection shut down under the request, join, close.
        slot.SetFlags(CThreadSlot::kStopRequest);
        AbortConnection();
        slot.Stop();
        CloseConnection();
        EXPECT_FALSE(slot.Running());
        EXPECT_EQ(slot.Status(), -1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
            << "woken, not timed out";
    }
}

TEST_F(OnlineThreads, TheReportRunsWhileTheMainThreadGoesOn) {
    // A registered match, so the win report is accepted.
    PlaRecord record{};
    PrepareRegistration(&record);
    CBuffer reply;
    reply.Reserve(2048, true);
    ASSERT_EQ(HttpConnect(), 0);
    ASSERT_GT(HttpGetText(urlBuffer, &reply), 0);
    CloseConnection();
    const char* text = std::strchr(reinterpret_cast<const char*>(reply.data), '$');
    ASSERT_NE(text, nullptr);
    int rank = 0, value2 = 0;
    ASSERT_EQ(std::sscanf(text, "$%d,%d,", &rank, &value2), 2);
    std::memcpy(versusState.opponentId, server.SeededOpponentId().c_str(), kTransferIdChars);
    versusState.selection[7] = rank;
    versusState.selection[9] = value2;
    versusState.platoonsPerSide = 1;
    versusState.kind = 3;
    versusState.flags = kVersusBattle;

    ASSERT_EQ(StartOnlineReport(), 0);
    // The main thread keeps drawing and reading its own state while the report runs.
    int frames = 0;
    while (battleObject.onlineWorker.Running()) {
        volatile int32_t own = versusState.selection[7];
        (void)own;
        ++frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    battleObject.onlineWorker.Stop();
    EXPECT_EQ(battleObject.onlineWorker.Status(), 1);
    EXPECT_GE(versusState.selection[8], 1);
    EXPECT_NE(std::strchr(reinterpret_cast<const char*>(battleObject.onlineReply.data), '$'), nullptr);
    EXPECT_GT(frames, 0);

    // A second report first ends the one before (it shares the reply buffer).
    versusState.flags = kVersusBattle | kVersusSide1Won;
    ASSERT_EQ(StartOnlineReport(), 0);
    ASSERT_EQ(StartOnlineReport(), 0);
    battleObject.onlineWorker.Stop();
    EXPECT_NE(battleObject.onlineWorker.Status(), 0);
}

} // namespace
