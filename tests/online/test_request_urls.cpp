/*
 * Checks the request formatters against the server address set in SetUp. Each builder writes a
 * file name or URL into the caller's buffer and returns a positive value, or returns -1 and leaves
 * an empty string when an id, platoon number or buffer size is refused. Expectations are built
 * from the text of the generated ids rather than fixed strings, and check values are recomputed
 * with the same helpers the formatters use. TearDown clears the address so later tests start
 * without one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "online/request_urls.h"
#include "online/server_address.h"
#include "online/transfer_ids.h"

namespace {

class RequestUrls : public ::testing::Test {
  protected:
    void SetUp() override {
        SetServerAddress("srv.test:8080");
        // link is made in the link-id alphabet, rank and other in the rank-id alphabet; the
        // refusal test depends on the two alphabets differing.
        MakeLinkIdOf(0x42, link);
        MakeRankIdOf(0x42, rank);
        MakeRankIdOf(0x43, other);
    }
    void TearDown() override { SetServerAddress(nullptr); }

    char link[kTransferIdBuffer];
    char rank[kTransferIdBuffer];
    char other[kTransferIdBuffer];
    char out[1024];
};

TEST_F(RequestUrls, NameEveryFileAndRequestOfTheServer) {
    const std::string L = link, R = rank, O = other;
    ASSERT_GT(FormatSaveFileName(out, sizeof out, link), 0);
    EXPECT_EQ(std::string(out), "Z" + L + ".dat");
    // The platoon argument is zero-based for the file name, opponent and registration formatters
    // (1 gives .pla2 or pla=2, 0 gives .pla1), while FormatRankListUrl and FormatWinReportUrl pass
    // the count through unchanged.
    ASSERT_GT(FormatPlatoonFileName(out, sizeof out, rank, 1), 0);
    EXPECT_EQ(std::string(out), "P" + R + ".pla2");
    ASSERT_GT(FormatSaveUploadUrl(out, sizeof out), 0);
    EXPECT_STREQ(out, "srv.test:8080/mg3/upld.php");
    ASSERT_GT(FormatSaveDownloadUrl(out, sizeof out, link), 0);
    EXPECT_EQ(std::string(out), "srv.test:8080/mg3/dt/Z" + L + ".dat");
    ASSERT_GT(FormatSaveDeleteUrl(out, sizeof out, link), 0);
    EXPECT_EQ(std::string(out), "srv.test:8080/mg3/del.php?f=Z" + L + ".dat");
    ASSERT_GT(FormatIsFileUrl(out, sizeof out, link), 0);
    EXPECT_EQ(std::string(out), "srv.test:8080/mg3/isfile.php?f=Z" + L + ".dat");
    ASSERT_GT(FormatPlatoonUploadUrl(out, sizeof out), 0);
    EXPECT_STREQ(out, "srv.test:8080/mg3/stm/up.php");
    ASSERT_GT(FormatOpponentPlatoonUrl(out, sizeof out, other, 0), 0);
    EXPECT_EQ(std::string(out), "srv.test:8080/mg3/stm/pla/P" + O + ".pla1");
    ASSERT_GT(FormatRankListUrl(out, sizeof out, 2, rank), 0);
    EXPECT_EQ(std::string(out), "srv.test:8080/mg3/stm/rget.php?pla=2&id=" + R);

    // The space in the name comes out as '_', and r1 and r2 sit at the ends of the 101..65535
    // range the test server accepts.
    ASSERT_GT(FormatRegistrationUrl(out, sizeof out, 1, rank, 1234, 101, 65535, "Ann Lee"), 0);
    EXPECT_EQ(std::string(out),
              "srv.test:8080/mg3/stm/rankr.php?pla=2&id=" + R + "&f=1234&r1=101&r2=65535&ch=" +
                  std::to_string(RegistrationCheckValue(1234, 101, 65535, rank)) + "&nm=Ann_Lee");
    ASSERT_GT(FormatWinReportUrl(out, sizeof out, 1, rank, other, 77), 0);
    EXPECT_EQ(std::string(out), "srv.test:8080/mg3/stm/win.php?pla=1&id=" + R + "&id2=" + O +
                                    "&p=" + std::to_string(WinReportCheckValue(other, 77)));
    // The expected nm value is not a byte-for-byte escape of the four input bytes, so the
    // formatter transforms the name before percent-encoding it.
    ASSERT_GT(FormatScoreUrl(out, sizeof out, 5000, 3, "\x91\xBE\x98\x59", rank, 99, 120), 0);
    EXPECT_EQ(std::string(out),
              "srv.test:8080/mg3/rank_sc.php?dg=0&nan=0&sc=5000&id=3&nm=%E5%A4%AA%E9%83%8E&etc=" + R +
                  "&chk=" + std::to_string(ScoreCheckValue(3, 5000, 99)) + "&key=99&t=120");
}

TEST_F(RequestUrls, RefuseIdsTheGameNeverWritesWithoutARequest) {
    const std::string good = rank;
    // Each entry breaks one rule: one character short, one too many, a path, an overlong string, a
    // character outside the alphabet, an id from the link alphabet, and an empty id.
    const std::string bad[] = {good.substr(0, 12),
                               good + "a",
                               "../x",
                               std::string(255, 'a'),
                               good.substr(0, 12) + "_",
                               link /* the other alphabet */,
                               ""};
    for (const std::string& id : bad) {
        // Pre-filling out shows that a refusal writes an empty string rather than leaving the
        // buffer untouched.
        out[0] = 'x';
        EXPECT_EQ(FormatOpponentPlatoonUrl(out, sizeof out, id.c_str(), 0), -1) << id;
        EXPECT_STREQ(out, "");
        EXPECT_EQ(FormatWinReportUrl(out, sizeof out, 1, rank, id.c_str(), 1), -1) << id;
        EXPECT_EQ(FormatRankListUrl(out, sizeof out, 1, id.c_str()), -1) << id;
        EXPECT_EQ(FormatScoreUrl(out, sizeof out, 1, 1, "x", id.c_str(), 1, 1), -1) << id;
    }
    // Link ids are checked against their own alphabet, so a valid rank id is refused here just as
    // a short, long or badly lettered one is.
    const std::string badLinks[] = {std::string(link).substr(0, 12), std::string(link) + "A", rank,
                                    "ABCDEFGHJKLM0"};
    for (const std::string& id : badLinks) {
        EXPECT_EQ(FormatSaveDownloadUrl(out, sizeof out, id.c_str()), -1) << id;
        EXPECT_EQ(FormatIsFileUrl(out, sizeof out, id.c_str()), -1) << id;
    }
    // Index 2 is past the two platoon sizes, so both zero-based formatters refuse it.
    EXPECT_EQ(FormatPlatoonFileName(out, sizeof out, rank, 2), -1);
    EXPECT_EQ(FormatRegistrationUrl(out, sizeof out, 2, rank, 1, 101, 101, "x"), -1);
    // Twenty bytes cannot hold the address plus the download path, so the formatter must refuse
    // rather than truncate.
    char tiny[20];
    EXPECT_EQ(FormatSaveDownloadUrl(tiny, sizeof tiny, link), -1); // would not fit
    EXPECT_STREQ(tiny, "");
}

TEST_F(RequestUrls, ANameCanNeverAddParametersOrBreakTheRequestLine) {
    // '&' and CR hidden as the second byte of a two-byte character, markup, spaces, a long name.
    const char* names[] = {"\x81&x=1", "\x82\r\nHost: evil", "a&b=c d", "$0x$-", "\x81", ""};
    for (const char* name : names) {
        ASSERT_GT(FormatScoreUrl(out, sizeof out, 1, 2, name, rank, 3, 4), 0) << name;
        const std::string url = out;
        // A score URL has nine parameters and so exactly eight separators; any '&' carried through
        // the name would raise the count.
        EXPECT_EQ(std::count(url.begin(), url.end(), '&'), 8) << url;
        EXPECT_EQ(url.find_first_of(" \r\n$"), std::string::npos) << url;
    }
    const std::string longName(300, 'n');
    // The whole URL must stay under 300 bytes, which forces the 300-byte name to be shortened.
    ASSERT_GT(FormatRegistrationUrl(out, sizeof out, 0, rank, 1, 101, 101, longName.c_str()), 0);
    EXPECT_LT(std::string(out).size(), 300u);
}

} // namespace
