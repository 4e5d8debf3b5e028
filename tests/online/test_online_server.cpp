// The test server's service mode, driven through the game's own client and reply readers: the
// requests of the ranked battle and the score ranking, built as the game builds them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/data/buffer.h"
#include "online/http_client.h"
#include "online/reply_parsers.h"
#include "online/request_urls.h"
#include "online/server_address.h"
#include "online/transfer_ids.h"
#include "test_server.h"

namespace {

// Each test gets its own TestServer. SetUp points the client at that server's address, and
// TearDown closes any open connection before clearing the address. Every helper below opens one
// connection per request and closes it again afterwards.
class OnlineServerTest : public ::testing::Test {
  protected:
    // ASSERT_EQ in SetUp ends the test before its body runs, so a refused address never leads to
    // requests.
    void SetUp() override { ASSERT_EQ(SetServerAddress(server.Address().c_str()), 0); }
    void TearDown() override {
        CloseConnection();
        SetServerAddress(nullptr);
    }

    std::string Get(const std::string& pathAndQuery) { return GetUrl(server.Address() + pathAndQuery); }

    // The reply buffer is reserved at 60000 bytes before HttpGetText fills it. Only the first n
    // bytes become the string, and a failed read (n of zero or less) becomes an empty string. The
    // parsers then see that failure as an empty body.
    std::string GetUrl(const std::string& url) {
        CBuffer reply;
        reply.Reserve(60000, true);
        EXPECT_EQ(HttpConnect(), 0);
        const int n = HttpGetText(url.c_str(), &reply);
        CloseConnection();
        return std::string(reinterpret_cast<char*>(reply.data), size_t(n > 0 ? n : 0));
    }

    // HttpPostFile is passed no URL, so the target is written into the shared urlBuffer first. The
    // payload is sized to exactly the bytes given. The return is HttpPostFile's count, which the
    // tests compare with the uploaded size, or with 0 when the server refuses the upload.
    int Upload(const std::string& path, const std::string& fileName, const std::string& bytes) {
        CBuffer payload;
        payload.Reserve(uint32_t(bytes.size()), false);
        memcpy(payload.data, bytes.data(), bytes.size());
        EXPECT_EQ(HttpConnect(), 0);
        snprintf(urlBuffer, sizeof urlBuffer, "%s%s", server.Address().c_str(), path.c_str());
        const int n = HttpPostFile(fileName.c_str(), payload);
        CloseConnection();
        return n;
    }

    // Converts a numeric transfer id to the text form used in file names and requests, through
    // MakeRankIdOf.
    static std::string Id(int64_t transferId) {
        char out[kTransferIdBuffer];
        MakeRankIdOf(transferId, out);
        return out;
    }

    // As the game registers.
    std::string Register(const std::string& id, int mode, int force, int r1, int r2, const char* nameCp932) {
        char url[1024];
        // The URL comes from FormatRegistrationUrl, the same formatter the game uses. A result
        // above zero means it fit into the buffer.
        EXPECT_GT(FormatRegistrationUrl(url, sizeof url, mode, id.c_str(), force, r1, r2, nameCp932), 0);
        return GetUrl(url);
    }

    // Any registration request, also one the game would never send.
    std::string Registration(const std::string& id, int pla, int force, int r1, int r2, const char* name,
                             int64_t check = -1) {
        char nm[128];
        UrlEncode(name, nm, sizeof nm);
        char query[512];
        snprintf(
            query, sizeof query, "%s?pla=%d&id=%s&f=%d&r1=%d&r2=%d&ch=%lld&nm=%s", "/mg3/stm/rankr.php", pla,
            id.c_str(), force, r1, r2,
            static_cast<long long>(check >= 0 ? check : RegistrationCheckValue(force, r1, r2, id.c_str())),
            nm);
        return Get(query);
    }

    TestServer server;
};

TEST_F(OnlineServerTest, ARankedBattleRunsFromRegistrationToTheRankingList) {
    const std::string me = Id(0x1234567890LL);
    // The opponent's file follows the same "P" + id + ".pla1" pattern that the own upload below
    // uses.
    const std::string opponentFile = "P" + server.SeededOpponentId() + ".pla1";
    server.PutFile(opponentFile, std::string(700, 'o'));

    const RegistrationReply reg =
        ParseRegistrationReply(Register(me, 0, 1500, 101, 65535, "Hero & Co").c_str());
    ASSERT_EQ(reg.result, RegistrationResult::Registered);
    EXPECT_EQ(reg.ownRank, 1); // stronger than the seeded opponent
    EXPECT_EQ(std::string(reg.opponentId), server.SeededOpponentId());
    EXPECT_EQ(reg.value3, 2);
    const auto regs = server.Registrations();
    // The count is the two seeded entries plus this registration.
    ASSERT_EQ(regs.size(), 3u);
    EXPECT_EQ(regs.back().name, "Hero___Co"); // sanitized, and no parameter of its own

    // The upload is accepted at 900 bytes, and the count returned equals the size.
    ASSERT_EQ(Upload("/mg3/stm/up.php", "P" + me + ".pla1", std::string(900, 'p')), 900);
    EXPECT_TRUE(server.HasFile("P" + me + ".pla1"));
    // Only the registered size may be uploaded.
    EXPECT_EQ(Upload("/mg3/stm/up.php", "P" + me + ".pla2", std::string(900, 'p')), 0);

    CBuffer body;
    ASSERT_EQ(HttpConnect(), 0);
    // The opponent file is fetched as a raw body, and its length matches the 700 bytes that were
    // put.
    EXPECT_EQ(HttpGetBody((server.Address() + "/mg3/stm/pla/" + opponentFile).c_str(), body), 700);
    CloseConnection();

    // A report with the wrong check is refused; the right one gives the new rank.
    char query[256];
    // The check is computed for value2 + 1 instead of value2, so the server refuses it and
    // ParseWinReply returns -1.
    snprintf(query, sizeof query, "/mg3/stm/win.php?pla=1&id=%s&id2=%s&p=%lld", me.c_str(), reg.opponentId,
             static_cast<long long>(WinReportCheckValue(reg.opponentId, reg.value2 + 1)));
    EXPECT_EQ(ParseWinReply(Get(query).c_str()), -1);
    char url[1024];
    ASSERT_GT(FormatWinReportUrl(url, sizeof url, 1, me.c_str(), reg.opponentId, reg.value2), 0);
    EXPECT_EQ(ParseWinReply(GetUrl(url).c_str()), 1);
    EXPECT_EQ(ParseWinReply(GetUrl(url).c_str()), -1); // one report per match

    // The own rank stays 1. The two entries come back strongest first, with the sanitized name in
    // place of the one that was sent.
    RankList list;
    ASSERT_GT(FormatRankListUrl(url, sizeof url, 1, me.c_str()), 0);
    ASSERT_EQ(ParseRankList(GetUrl(url).c_str(), &list), 0);
    EXPECT_EQ(list.ownRank, 1);
    ASSERT_EQ(list.count, 2);
    EXPECT_STREQ(list.entries[0].name, "Hero___Co");
    EXPECT_STREQ(list.entries[1].name, "Seeded_Rival");
}

// The first player registers in mode 1 and uploads a .pla2 file. The second, weaker player
// registers in the same mode and is paired with the first, whose file now exists.
TEST_F(OnlineServerTest, ASecondPlayerMeetsTheFirstOnceItsPlatoonIsThere) {
    const std::string first = Id(1), second = Id(2);
    ParseRegistrationReply(Register(first, 1, 800, 200, 300, "First").c_str());
    ASSERT_EQ(Upload("/mg3/stm/up.php", "P" + first + ".pla2", "platoon"), 7);
    const RegistrationReply reg =
        ParseRegistrationReply(Register(second, 1, 100, 200, 300, "Second").c_str());
    ASSERT_EQ(reg.result, RegistrationResult::Registered);
    EXPECT_EQ(std::string(reg.opponentId), first);
    EXPECT_EQ(reg.ownRank, 3);
}

// Each refused request must leave no registration behind: a fixed wrong check (12345), an r1 of
// 100, an id containing a path, and a pla of 3. After that, a set server message takes over the
// reply.
TEST_F(OnlineServerTest, RegistrationsWithABadCheckOrIdAreRefused) {
    const std::string me = Id(7);
    EXPECT_EQ(ParseRegistrationReply(Registration(me, 1, 1000, 101, 200, "x", 12345).c_str()).result,
              RegistrationResult::Refused);
    EXPECT_EQ(ParseRegistrationReply(Registration(me, 1, 1000, 100, 200, "x").c_str()).result,
              RegistrationResult::Refused); // r1 below 101
    EXPECT_EQ(ParseRegistrationReply(Registration("../x", 1, 1000, 101, 200, "x").c_str()).result,
              RegistrationResult::Refused);
    EXPECT_EQ(ParseRegistrationReply(Registration(me, 3, 1000, 101, 200, "x").c_str()).result,
              RegistrationResult::Refused);
    server.SetServerMessage("Maintenance");
    const RegistrationReply message =
        ParseRegistrationReply(Registration(me, 1, 1000, 101, 200, "x").c_str());
    ASSERT_EQ(message.result, RegistrationResult::ServerMessage);
    EXPECT_STREQ(message.message, "Maintenance");
    EXPECT_EQ(server.Registrations().size(), 2u); // only the seeded entries
}

TEST_F(OnlineServerTest, TheScoreRankingKeepsTheBestScoreOfEachPlayer) {
    // There are 120 seeded scores, from 10000 to 10119, so the best of them is 10119.
    for (int i = 0; i < 120; ++i)
        server.AddScore(TestServer::Score{Id(1000 + i), "p" + std::to_string(i), 10000 + i, 50, 0});
    const std::string me = Id(99);
    const auto sendAsGame = [&](int score, int key, const char* nameCp932) {
        char url[1024];
        // The same 300u is sent each time; the replies read it back as 3600 play seconds.
        EXPECT_GT(FormatScoreUrl(url, sizeof url, score, 77, nameCp932, me.c_str(), key, 300u), 0);
        return GetUrl(url);
    };
    // Builds the score request by hand, so the check value can be wrong.
    const auto send = [&](int score, int key, const char* name, int64_t check) {
        char nm[128];
        UrlEncode(name, nm, sizeof nm);
        char query[512];
        snprintf(query, sizeof query,
                 "/mg3/rank_sc.php?dg=0&nan=0&sc=%d&id=%d&nm=%s&etc=%s&chk=%lld&key=%d&t=%u", score, 77, nm,
                 me.c_str(), static_cast<long long>(check), key, 300u);
        return Get(query);
    };
    const std::string reply = sendAsGame(5000, 12345, "\x91\xBE\x98\x59");
    ScoreRanking ranking;
    ASSERT_EQ(ParseScoreReply(reply.c_str(), reply.size(), &ranking), 0);
    // A score of 5000 is below all 120 seeded scores, so the own rank is 121. Only kScoreEntries
    // entries are listed.
    EXPECT_EQ(ranking.ownRank, 121);
    EXPECT_EQ(ranking.count, kScoreEntries);
    EXPECT_EQ(ranking.entries[0].score, 10119);
    // The extra slot at index kScoreEntries carries the own line, with the rank taken from
    // ownRank.
    AddOwnScoreLine(&ranking, "Me", 5000, 3600);
    EXPECT_EQ(ranking.entries[kScoreEntries].rank, 121);

    const std::string top = sendAsGame(20000, 5, "\x91\xBE\x98\x59");
    ASSERT_EQ(ParseScoreReply(top.c_str(), top.size(), &ranking), 0);
    EXPECT_EQ(ranking.ownRank, 1);
    EXPECT_STREQ(ranking.entries[0].name, "\x91\xBE\x98\x59");
    EXPECT_EQ(ranking.entries[0].playSeconds, 3600);
    // A lower score later keeps the best; a wrong check changes nothing and reads as no data.
    sendAsGame(10, 6, "x");
    // A check of 1 does not match. The reply parses as no data (-1), and the stored score stays
    // unchanged.
    const std::string bad = send(99999, 7, "x", 1);
    EXPECT_EQ(ParseScoreReply(bad.c_str(), bad.size(), &ranking), -1);
    // The server keeps exactly one record for this player, holding the best score of 20000 and not
    // the later 10.
    int mine = 0;
    for (const auto& s : server.Scores())
        if (s.id == me) {
            ++mine;
            EXPECT_EQ(s.score, 20000);
        }
    EXPECT_EQ(mine, 1);
}

} // namespace
