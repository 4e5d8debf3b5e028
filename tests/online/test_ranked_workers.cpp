// The ranked battle's workers against the test server: the registration (register, upload the
// own platoon, download and check the opponent's), the win report and the ranking list, and the
// field tick's report start. Workers run on their own threads as in the game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <string>

#include "army/field/battle.h"
#include "army/field/field_state.h"
#include "engine/app/thread_slot.h"
#include "online/ranked_battle.h"
#include "online/request_urls.h"
#include "online_test_env.h"

namespace {

using namespace onlinetest;

// Lets the worker run to its end (a stop request would end it early), then joins it.
void WaitForEnd(CThreadSlot& slot) {
    while (slot.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    slot.Stop();
}

class RankedWorkerTest : public OnlineFixture {
  protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        std::memset(&versusState, 0, sizeof versusState);
        ownFile = MakePlatoonFile(0, 2, "Hero");
        payload.Reserve(uint32_t(ownFile.size()), false);
        std::memcpy(payload.data, ownFile.data(), ownFile.size());
        fileName = PlatoonName(OwnRankId(), 0);
    }
    void TearDown() override {
        battleObject.onlineWorker.Stop();
        battleObject.onlineReply.Release();
        OnlineFixture::TearDown();
    }

    // Runs the registration worker to its end as RankedBattleEntry starts it. Its status.
    int Register(int mode = 0) {
        char url[kUrlBufferSize];
        EXPECT_GT(FormatRegistrationUrl(url, sizeof url, mode, OwnRankId().c_str(), 500, 101, 202, "Hero"),
                  0);
        std::memcpy(urlBuffer, url, sizeof url);
        rankedEntryJob = RankedEntryJob{};
        rankedEntryJob.record = &record;
        rankedEntryJob.mode = uint32_t(mode);
        rankedEntryJob.fileName = fileName.c_str();
        rankedEntryJob.payload = &payload;
        CThreadSlot slot;
        EXPECT_EQ(slot.Start(RankedEntryWorker), 0);
        WaitForEnd(slot);
        return slot.Status();
    }

    std::string ownFile;
    std::string fileName;
    CBuffer payload;
    PlaRecord record{};
};

TEST_F(RankedWorkerTest, ARegistrationBringsTheOpponentsCheckedRecordAndUploadsTheOwnPlatoon) {
    const std::string rival = server.SeededOpponentId();
    server.PutFile(PlatoonName(rival, 0), MakePlatoonFile(0, 3, "Rival$1X"));
    ASSERT_EQ(Register(), 0) << urlBuffer;
    EXPECT_EQ(std::string(rankedEntryJob.opponentId), rival);
    EXPECT_GT(rankedEntryJob.ownRank, 0);
    EXPECT_GT(rankedEntryJob.value3, 0); // the rival's rank
    EXPECT_EQ(record.soldiers[0], 3);
    EXPECT_STREQ(record.units[2].name, "Rival2");
    // The server holds the own platoon file byte for byte; the game itself was not touched.
    EXPECT_EQ(server.File(fileName), ownFile);
    EXPECT_EQ(versusState.opponentId[0], 0);
    EXPECT_EQ(gameState.onlineBestRank[0], 0);
}

TEST_F(RankedWorkerTest, RefusedOrUnusableRegistrationsLeaveTheirTextAndNoRecord) {
    const std::string rival = server.SeededOpponentId();
    struct Row {
        const char* name;
        std::string reply; // the registration's raw reply; empty: the service answers
        int text;
        std::string message;
    };
    const std::string good = ",7,480,0," + rival;
    const Row rows[] = {
        {"E", TestServer::Reply(200, "x$E"), 750, ""},
        {"no dollar", TestServer::Reply(200, "5,7,480,0," + rival), 759, ""},
        {"nothing after the dollar", TestServer::Reply(200, "$"), 759, ""},
        {"two values", TestServer::Reply(200, "$1,2"), 750, ""},
        {"rank 0", TestServer::Reply(200, "$0" + good), 750, ""},
        {"rank 70000", TestServer::Reply(200, "$70000" + good), 750, ""},
        {"id with a path", TestServer::Reply(200, "$5,7,480,0,../x"), 750, ""},
        {"id 255 long", TestServer::Reply(200, "$5,7,480,0," + std::string(255, 'A')), 750, ""},
        {"status 500 with data", TestServer::Reply(500, "$5" + good), 759, ""},
        {"server message", TestServer::Reply(200, "$TDown for $2upkeep\r\nback soon"), 751,
         "Down for _2upkeep__back soon"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Answer(row.reply);
        std::memset(&record, 0x5A, sizeof record);
        EXPECT_EQ(Register(), -1);
        EXPECT_EQ(std::string(urlBuffer), Text(row.text, {row.message.c_str()}));
        EXPECT_EQ(record.owner[0], 0x5A) << "no record taken";
        EXPECT_FALSE(server.HasFile(fileName)) << "nothing uploaded";
    }
}

TEST_F(RankedWorkerTest, AnOpponentPlatoonTheImportWouldRefuseIsRefusedBeforeIt) {
    const std::string rival = server.SeededOpponentId();
    struct Row {
        const char* name;
        std::string file;
    };
    const Row rows[] = {
        {"missing", ""},
        {"not a platoon file", std::string(300, 'x')},
        {"bad type", MakePlatoonFile(0, 1, "R", [](PlaRecord& r) { r.units[0].type = 200; })},
        {"ability 53", MakePlatoonFile(0, 1, "R",
                                       [](PlaRecord& r) {
                                           r.weapons[0].kind = 21;
                                           r.weapons[0].ability = 53;
                                       })},
        {"skill 83", MakePlatoonFile(0, 1, "R", [](PlaRecord& r) { r.units[0].skillId[1] = 83; })},
        {"six soldiers", MakePlatoonFile(0, 5, "R", [](PlaRecord& r) { r.soldiers[0] = 6; })},
        {"two platoons for one", MakePlatoonFile(1, 2, "R")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.file.empty()) server.PutFile(PlatoonName(rival, 0), row.file);
        EXPECT_EQ(Register(), -1);
        EXPECT_EQ(std::string(urlBuffer), Text(750));
    }
    // The same registration with a sound file goes through: the rows failed on the file alone.
    server.PutFile(PlatoonName(rival, 0), MakePlatoonFile(0, 1, "R"));
    EXPECT_EQ(Register(), 0) << urlBuffer;
}

TEST_F(RankedWorkerTest, WithNoServerTheRegistrationFailsAsNoConnection) {
    SetServerAddress("127.0.0.1:1");
    EXPECT_EQ(Register(), -1);
    EXPECT_EQ(std::string(urlBuffer), Text(759));
}

// The field tick's report start and the two report workers.
class OnlineReportTest : public RankedWorkerTest {
  protected:
    // A registered match with the seeded rival, as the registration leaves it.
    void Match() {
        const std::string rival = server.SeededOpponentId();
        server.PutFile(PlatoonName(rival, 0), MakePlatoonFile(0, 1, "R"));
        ASSERT_EQ(Register(), 0) << urlBuffer;
        versusState.platoonsPerSide = 1;
        versusState.kind = 3;
        std::memcpy(versusState.opponentId, rankedEntryJob.opponentId, kTransferIdBuffer);
        versusState.selection[7] = rankedEntryJob.ownRank;
        versusState.selection[9] = rankedEntryJob.value2;
    }
    int Report(bool won) {
        versusState.flags = won ? uint32_t(kVersusBattle) : uint32_t(kVersusBattle | kVersusSide1Won);
        EXPECT_EQ(StartOnlineReport(), 0);
        WaitForEnd(battleObject.onlineWorker);
        return battleObject.onlineWorker.Status();
    }
    std::string ReplyText() const {
        const CBuffer& r = battleObject.onlineReply;
        return r.data ? std::string(reinterpret_cast<const char*>(r.data)) : std::string();
    }
};

TEST_F(OnlineReportTest, AWinIsReportedAndTheRankingListFetched) {
    Match();
    const int32_t before = versusState.selection[7];
    EXPECT_EQ(Report(true), 1);
    EXPECT_GE(versusState.selection[8], 1);
    EXPECT_LE(versusState.selection[8], before);
    EXPECT_NE(ReplyText().find('$'), std::string::npos) << "the ranking list is in the reply";
    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2].path, "/mg3/stm/win.php");
    EXPECT_EQ(requests[requests.size() - 2].status, 200) << "the server accepted the check value";
    EXPECT_EQ(requests.back().path, "/mg3/stm/rget.php");
}

TEST_F(OnlineReportTest, ALossOnlyFetchesTheRankingList) {
    Match();
    const size_t before = server.Requests().size();
    EXPECT_EQ(Report(false), 1);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().path, "/mg3/stm/rget.php");
    EXPECT_NE(ReplyText().find('$'), std::string::npos);
}

TEST_F(OnlineReportTest, AWinReplyWithoutRFailsWithoutAskingForTheList) {
    Match();
    for (const char* body : {"$X5", "R5", "$", "$R", "$R0"}) {
        SCOPED_TRACE(body);
        Answer(TestServer::Reply(200, body));
        const size_t before = server.Requests().size();
        versusState.selection[8] = 0;
        EXPECT_EQ(Report(true), -1);
        EXPECT_EQ(server.Requests().size(), before + 1) << "no ranking request";
        EXPECT_EQ(versusState.selection[8], 0);
    }
}

TEST_F(OnlineReportTest, ARankingListWithoutItsMarkIsAFailureAndLeavesNoReply) {
    Match();
    for (const std::string& raw :
         {TestServer::Reply(200, "12,3,"), TestServer::Reply(404, "5$a,1,"),
          std::string("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n5$a,1,")}) {
        Answer(raw);
        EXPECT_EQ(Report(false), -1);
        EXPECT_EQ(ReplyText(), "");
    }
}

TEST_F(OnlineReportTest, AnOpponentIdTheServerCouldNotHaveGivenIsNeverSent) {
    Match();
    std::strcpy(versusState.opponentId, "../../x");
    const size_t before = server.Requests().size();
    EXPECT_EQ(Report(true), -1);
    EXPECT_EQ(server.Requests().size(), before);
}

TEST_F(OnlineReportTest, TheRegistrationAndTheReportsFailCleanlyOnAHostileServer) {
    constexpr int64_t kLimitMs = 800;
    SetNetTimeouts(NetTimeouts{500, kLimitMs});
    Match();
    const std::string rival = server.SeededOpponentId();
    const int32_t ownRank = versusState.selection[7];

    // Each exchange with a body it takes from a plain 200 reply and what it leaves on failure.
    struct Exchange {
        const char* name;
        std::string body;
        std::function<void(bool accepted)> runAndCheck;
    };
    const Exchange exchanges[] = {
        {"registration", "$5,7,480,0," + rival,
         [&](bool accepted) {
             server.PutFile(PlatoonName(rival, 0), MakePlatoonFile(0, 1, "R"));
             std::memset(&record, 0x5A, sizeof record);
             EXPECT_EQ(Register(), accepted ? 0 : -1);
             if (accepted) {
                 EXPECT_EQ(rankedEntryJob.ownRank, 5);
                 EXPECT_STREQ(record.owner, "R");
             } else {
                 EXPECT_EQ(std::string(urlBuffer), Text(759));
                 EXPECT_EQ(record.owner[0], 0x5A) << "no record taken";
             }
         }},
        {"win report", "$R3",
         [&](bool accepted) {
             versusState.selection[8] = 0;
             // The server takes one connection at a time and may still be playing out the row
             // before, or not yet have taken the report's connection when the client gives up:
             // count only once it has taken every connection made so far.
             ASSERT_TRUE(server.WaitUntilIdle(10000));
             const int before = server.ConnectionCount();
             EXPECT_EQ(Report(true), accepted ? 1 : -1);
             EXPECT_EQ(versusState.selection[8], accepted ? 3 : 0);
             if (!accepted) {
                 ASSERT_TRUE(server.WaitUntilIdle(10000));
                 EXPECT_EQ(server.ConnectionCount(), before + 1) << "no ranking request";
             }
         }},
        {"ranking list", "$1$A,5,",
         [&](bool accepted) {
             EXPECT_EQ(Report(false), accepted ? 1 : -1);
             EXPECT_EQ(ReplyText(), accepted ? "$1$A,5," : "");
         }},
    };
    for (const Exchange& exchange : exchanges) {
        SCOPED_TRACE(exchange.name);
        for (const HostileReply& hostile : HostileReplies(exchange.body, kLimitMs + 700)) {
            SCOPED_TRACE(hostile.name);
            server.QueueScript(hostile.script);
            const auto start = std::chrono::steady_clock::now();
            exchange.runAndCheck(false);
            // A client without its deadlines would sit out the silent server's half minute; the
            // bound leaves a loaded machine room.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLimitMs + 10000))
                << "ended by the request limit";
            EXPECT_EQ(versusState.selection[7], ownRank) << "the rank is kept";
        }
        // The same body in a plain reply is taken: the rows failed on the server's manner alone.
        Answer(TestServer::Reply(200, exchange.body));
        exchange.runAndCheck(true);
    }
}

} // namespace
