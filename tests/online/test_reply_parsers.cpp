/*
 * Feeds the online reply readers hand-written and randomly mutated bodies: the registration, win,
 * rank-list and score replies, the plain-text copier behind their names and messages, and the HTTP
 * reply head reader. Each table pairs a body with the result and fields expected. It also checks
 * what a reader leaves on refusal: a zero rank, an empty id, a count of 0, or kNotRanked. The last
 * test mutates five seed replies 20000 times and checks only ranges and string bounds, so any
 * crash or out-of-range value shows up there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "online/http_client.h"
#include "online/reply_parsers.h"

namespace {

std::string RankId(int64_t id) {
    char out[kTransferIdBuffer];
    MakeRankIdOf(id, out);
    return out;
}

TEST(RegistrationReply, ReadsEveryFormAndRefusesWhatCouldHarmTheGame) {
    const std::string opp = RankId(42);
    std::string illegalLast = opp;
    // Index 12 is the id's last character, since a 12-character prefix counts as too short.
    // Swapping in another alphabet character keeps the id decodable, yet the parser still refuses
    // it.
    illegalLast[12] = rankAlphabet[12]; // decodes, but the game never writes it
    using R = RegistrationResult;
    struct Case {
        std::string body;
        R result;
    };
    // A reply needs the '$' mark; text before it is ignored. "$E" refuses and "$T" carries a
    // message. A registration needs five comma-separated fields: a rank from 1 to 65535, a value
    // that fits, two more values, and a whole, valid id. Trailing CR LF is accepted, but a space,
    // a path, or extra or missing id characters are not.
    const Case cases[] = {
        {"", R::NoReply},
        {"no mark here", R::NoReply},
        {"$", R::NoReply},
        {"junk$E", R::Refused},
        {"$Ehello", R::Refused},
        {"$T", R::ServerMessage},
        {"$12,3456,7,890," + opp, R::Registered},
        {"$12,3456,7,890," + opp + "\r\n", R::Registered},
        {"$1,2", R::Malformed},
        {"$1,2,3,4,", R::Malformed},
        {"$0,2,3,4," + opp, R::Malformed},
        {"$70000,2,3,4," + opp, R::Malformed},
        {"$-1,2,3,4," + opp, R::Malformed},
        {"$12,99999999999,3,4," + opp, R::Malformed},
        {"$12,3,4,5,../x", R::Malformed},
        {"$12,3,4,5," + std::string(255, 'a'), R::Malformed},
        {"$12,3,4,5," + opp + "a", R::Malformed},
        {"$12,3,4,5," + opp.substr(0, 12), R::Malformed},
        {"$12,3,4,5," + illegalLast, R::Malformed},
        {"$12,3,4,5," + opp + "/../x", R::Malformed},
        {"$12 ,3,4,5," + opp, R::Malformed},
    };
    for (const Case& c : cases) {
        const RegistrationReply r = ParseRegistrationReply(c.body.c_str());
        EXPECT_EQ(int(r.result), int(c.result)) << c.body;
        // Whatever the failure, the rank and the id are left empty, so a caller cannot use half of
        // a reply.
        if (r.result != R::Registered) {
            EXPECT_EQ(r.ownRank, 0) << c.body;
            EXPECT_EQ(r.opponentId[0], 0) << c.body;
        }
    }
    // Only the rank has a range. value3 may be negative, here -7.
    const RegistrationReply ok = ParseRegistrationReply(("$12,3456,-7,890," + opp).c_str());
    EXPECT_EQ(ok.ownRank, 12);
    EXPECT_EQ(ok.value2, 3456);
    EXPECT_EQ(ok.value3, -7);
    EXPECT_EQ(ok.value4, 890);
    EXPECT_EQ(std::string(ok.opponentId), opp);
    EXPECT_EQ(ParseRegistrationReply(nullptr).result, R::NoReply);
}

// The message keeps its field plain: '$' and the CR LF pair each become '_'. The UTF-8 "E3 81 82"
// becomes the Shift-JIS pair 82 A0. A 5000-byte message is cut to the field size less one.
TEST(RegistrationReply, AServerMessageIsPlainTextWithinItsField) {
    // Mark-up and control bytes cannot reach the drawing; UTF-8 comes out as Shift-JIS.
    RegistrationReply r = ParseRegistrationReply("$T$0Closed$- today\r\n\xE3\x81\x82");
    ASSERT_EQ(r.result, RegistrationResult::ServerMessage);
    EXPECT_STREQ(r.message, "_0Closed_- today__\x82\xA0");
    const std::string longMessage = "$T" + std::string(5000, 'x');
    r = ParseRegistrationReply(longMessage.c_str());
    EXPECT_EQ(strlen(r.message), sizeof r.message - 1);
    // A NUL ends the text.
    const char withNul[] = "$Tfirst\0second";
    EXPECT_STREQ(ParseRegistrationReply(withNul).message, "first");
}

// The body must be '$', then 'R', then only digits forming 1 to 65535. Lowercase r, a trailing
// letter, a sign, 0, 70000 and an overflowing number all give -1, as does an empty or null body.
TEST(WinReply, WantsRAndARankAfterTheMark) {
    struct Case {
        const char* body;
        int32_t rank;
    };
    const Case cases[] = {
        {"$R5", 5},
        {"x$R65535\r\n", 65535},
        {"$R0", -1},
        {"$R70000", -1},
        {"$R", -1},
        {"$E", -1},
        {"R5", -1},
        {"$r5", -1},
        {"$R5x", -1},
        {"$R-3", -1},
        {"$R99999999999", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseWinReply(c.body), c.rank) << c.body;
    EXPECT_EQ(ParseWinReply(nullptr), -1);
}

// The form is "$own$name,force,name,force,...". The own rank must lie within 1 to 65535, like the
// other readers.
TEST(RankList, ReadsTheOwnRankAndWholeEntriesUpToAForceOfZero) {
    RankList list;
    ASSERT_EQ(ParseRankList("$3$Alpha,900,Beta,800,Me,700,", &list), 0);
    EXPECT_EQ(list.ownRank, 3);
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.entries[0].name, "Alpha");
    EXPECT_EQ(list.entries[2].force, 700);

    ASSERT_EQ(ParseRankList("$1$A,5,B,0,C,9,", &list), 0);
    EXPECT_EQ(list.count, 1); // a force of 0 ends the list

    // "B,6" has no closing comma, so B is dropped and one entry remains.
    ASSERT_EQ(ParseRankList("$1$A,5,B,6", &list), 0);
    EXPECT_EQ(list.count, 1); // the cut entry does not count

    std::string twelve = "$2$";
    for (int i = 0; i < 12; ++i)
        twelve += "n" + std::to_string(i) + "," + std::to_string(100 - i) + ",";
    ASSERT_EQ(ParseRankList(twelve.c_str(), &list), 0);
    // Twelve entries are sent, and only the first 10 are kept.
    EXPECT_EQ(list.count, 10);

    // The 300-character name is cut to its field before the '$' further on, so no '$' survives in
    // it.
    const std::string longName = "$1$" + std::string(300, 'w') + "$0x," + "5,";
    ASSERT_EQ(ParseRankList(longName.c_str(), &list), 0);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(strlen(list.entries[0].name), sizeof list.entries[0].name - 1);
    EXPECT_EQ(strchr(list.entries[0].name, '$'), nullptr);

    // Each malformed head returns -1. The count after the last failure is 0, so a refused reply
    // leaves no entries.
    for (const char* bad : {"", "3$A,1,", "$$A,1,", "$x$A,1,", "$3A,1,", "$70000$A,1,", "$-1$"})
        EXPECT_EQ(ParseRankList(bad, &list), -1) << bad;
    EXPECT_EQ(list.count, 0);
}

// Entries are "score,name,time," triples, with the own rank after a final "P". Ranks count from 1
// in order. The time of 300 reads as 3600 play seconds. A UTF-8 name turns into Shift-JIS, the C2
// 81 pair becomes two '_', and slots past the count keep rank 0.
TEST(ScoreReply, ReadsEntriesNamesTimesAndTheOwnRank) {
    ScoreRanking r;
    const std::string body = "$5000,Alpha,300,4000,\xE5\xA4\xAA\xE9\x83\x8E,25,3000,x\xC2\x81y,0,P2";
    ASSERT_EQ(ParseScoreReply(body.c_str(), body.size(), &r), 0);
    EXPECT_EQ(r.ownRank, 2);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.entries[0].rank, 1);
    EXPECT_EQ(r.entries[0].score, 5000);
    EXPECT_EQ(r.entries[0].playSeconds, 3600);
    EXPECT_STREQ(r.entries[1].name, "\x91\xBE\x98\x59"); // two kanji in Shift-JIS
    EXPECT_EQ(r.entries[1].rank, 2);
    EXPECT_STREQ(r.entries[2].name, "x__y"); // the C2 81 pair
    EXPECT_EQ(r.entries[3].rank, 0);
    EXPECT_FALSE(ScoreRankingIsEmpty(r));
}

// The own rank is taken only from a whole "P" number between 1 and 999. P0, P1000, P12x or no P at
// all leave kNotRanked. ScoreRankingIsEmpty holds with no entries, or with a single entry scoring
// 0, but not with two entries.
TEST(ScoreReply, TableOfEdgeForms) {
    struct Case {
        std::string body;
        int result;
        int32_t ownRank;
        int32_t count;
        bool empty;
    };
    const Case cases[] = {
        {"", -1, kNotRanked, 0, true},
        {"P5", -1, kNotRanked, 0, true},
        {"$", -1, kNotRanked, 0, true},
        {"$P5", 0, 5, 0, true},                 // no entries: NO DATA with own rank 5
        {"$0,Me,3,P1", 0, 1, 1, true},          // one entry scoring 0
        {"$0,Me,3,0,You,1,P1", 0, 1, 2, false}, // two entries are data
        {"$10,A,1,", 0, kNotRanked, 1, false},  // no P: not ranked
        {"$10,A,1,P0", 0, kNotRanked, 1, false},
        {"$10,A,1,P999", 0, 999, 1, false},
        {"$10,A,1,P1000", 0, kNotRanked, 1, false},
        {"$10,A,1,P12x", 0, kNotRanked, 1, false},
        {"$10,A,1,20,B", 0, kNotRanked, 1, false}, // a cut entry does not count
        {"$99999999999,A,99999999999,P1", 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        ScoreRanking r;
        EXPECT_EQ(ParseScoreReply(c.body.c_str(), c.body.size(), &r), c.result) << c.body;
        EXPECT_EQ(r.ownRank, c.ownRank) << c.body;
        EXPECT_EQ(r.count, c.count) << c.body;
        EXPECT_EQ(ScoreRankingIsEmpty(r), c.empty) << c.body;
    }
    ScoreRanking r;
    const std::string huge = "$99999999999,A,99999999999,P1";
    ParseScoreReply(huge.c_str(), huge.size(), &r);
    // A score and a time that overflow int32 both clamp to INT32_MAX.
    EXPECT_EQ(r.entries[0].score, INT32_MAX);
    EXPECT_EQ(r.entries[0].playSeconds, INT32_MAX);
}

TEST(ScoreReply, StopsAtTheNulTheLengthAndAHundredEntries) {
    std::string body = "$";
    for (int i = 0; i < 150; ++i)
        body += std::to_string(10000 - i) + ",name" + std::to_string(i) + ",5,";
    body += "P150";
    ScoreRanking r;
    ASSERT_EQ(ParseScoreReply(body.c_str(), body.size(), &r), 0);
    // 150 entries are sent. count stops at kScoreEntries, entriesInReply still counts all 150, and
    // the own rank comes from P150.
    EXPECT_EQ(r.count, kScoreEntries);
    EXPECT_EQ(r.entriesInReply, 150);
    EXPECT_EQ(r.ownRank, 150);
    EXPECT_STREQ(r.entries[99].name, "name99");
    EXPECT_EQ(r.entries[kScoreEntries].rank, 0);
    // The slot just past the list stays at rank 0 until AddOwnScoreLine fills it with the own
    // rank, name and score.
    AddOwnScoreLine(&r, "Hero", 42, 3600);
    EXPECT_EQ(r.entries[kScoreEntries].rank, 150);
    EXPECT_STREQ(r.entries[kScoreEntries].name, "Hero");
    EXPECT_EQ(r.entries[kScoreEntries].score, 42);

    // A length that cuts the text: the tail with the own rank is gone.
    ASSERT_EQ(ParseScoreReply(body.c_str(), 40, &r), 0);
    EXPECT_EQ(r.ownRank, kNotRanked);
    EXPECT_LT(r.count, 5);
    // A NUL in a name ends the text there.
    const char withNul[] = "$100,Ab\0cd,1,200,X,1,P1";
    // The NUL inside "Ab" ends the text before that entry's time. No whole entry remains, and
    // there is no P.
    ASSERT_EQ(ParseScoreReply(withNul, sizeof withNul - 1, &r), 0);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.ownRank, kNotRanked);
}

TEST(ScoreReply, NamesArePlainTextCutToTheirField) {
    const std::string body = "$1,$0Big$-," + std::string("1,") + "2," + std::string(100, 'n') + ",1," + "3," +
                             std::string(60, '\xE3') + ",1,P1";
    ScoreRanking r;
    ASSERT_EQ(ParseScoreReply(body.c_str(), body.size(), &r), 0);
    ASSERT_EQ(r.count, 3);
    // The name's '$' signs become '_'. The 100-character name is cut to 37 bytes.
    EXPECT_STREQ(r.entries[0].name, "_0Big_-");
    EXPECT_EQ(strlen(r.entries[1].name), 37u);
    // Broken UTF-8 converts to something printable and still fits.
    EXPECT_LE(strlen(r.entries[2].name), 37u);
}

// out holds 3 characters plus the NUL. A two-byte Shift-JIS pair is copied only if both of its
// bytes fit. '$', tab and DEL each become '_', and a null source gives an empty string.
TEST(PlainText, CutsOnCharacterBoundaries) {
    char out[4];
    CopyPlainText(out, sizeof out, "ab\x82\xA0", 4);
    EXPECT_STREQ(out, "ab"); // the pair does not fit whole
    CopyPlainText(out, sizeof out, "a\x82", 2);
    EXPECT_STREQ(out, "a"); // a lead byte without its trail is dropped
    CopyPlainText(out, sizeof out, "$\t\x7F", 3);
    EXPECT_STREQ(out, "___");
    CopyPlainText(out, sizeof out, nullptr, 3);
    EXPECT_STREQ(out, "");
}

} // namespace

namespace {

// Random and mutated replies: every reader keeps to its fields and its ranges (run under the
// sanitizers, this also shows that nothing reads or writes out of bounds).
TEST(ReplyReaders, HoldTheirBoundsOnRandomReplies) {
    // The fixed seed 7 makes every run mutate the same 20000 texts.
    std::mt19937 random(7);
    const std::string seeds[] = {"$12,3456,7,890,abcdefghijkmn", "$R5", "$3$Alpha,900,Beta,800,",
                                 "$5000,Alpha,300,4000,\xE5\xA4\xAA,25,P2",
                                 "HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Type: x\r\n\r\nabcde"};
    // The alphabet mixes every reader's marks, digits, CR LF, and lead and trail bytes. "sizeof
    // alphabet - 1" leaves out the string's terminating NUL.
    const char alphabet[] = "$,PRET0123456789-\r\n\xC2\x81\xE5\xA4\x82\xA0 a";
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[round % 5];
        const int edits = int(random() % 8);
        for (int e = 0; e < edits; ++e) {
            // A position may equal the size, which only an insert can use. Erase and replace skip
            // it.
            const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
            const char c = alphabet[random() % (sizeof alphabet - 1)];
            switch (random() % 3) {
            case 0:
                text.insert(at, 1, c);
                break;
            case 1:
                if (at < text.size()) text.erase(at, 1);
                break;
            default:
                if (at < text.size()) text[at] = c;
                break;
            }
        }
        // Every reader gets the same text. Only the bounds are checked here, never the values
        // read.
        const RegistrationReply reg = ParseRegistrationReply(text.c_str());
        ASSERT_LT(strlen(reg.message), sizeof reg.message);
        if (reg.result == RegistrationResult::Registered) {
            ASSERT_TRUE(IsEncodedTransferId(reg.opponentId, rankAlphabet));
            ASSERT_GE(reg.ownRank, 1);
            ASSERT_LE(reg.ownRank, 65535);
        }
        const int32_t win = ParseWinReply(text.c_str());
        ASSERT_TRUE(win == -1 || (win >= 1 && win <= 65535));
        RankList list;
        ParseRankList(text.c_str(), &list);
        ASSERT_LE(list.count, 10);
        for (int i = 0; i < list.count; ++i)
            ASSERT_LT(strlen(list.entries[i].name), sizeof list.entries[i].name);
        ScoreRanking ranking;
        ParseScoreReply(text.data(), text.size(), &ranking);
        ASSERT_LE(ranking.count, kScoreEntries);
        ASSERT_TRUE(ranking.ownRank == kNotRanked || (ranking.ownRank >= 1 && ranking.ownRank <= 999));
        for (int i = 0; i < ranking.count; ++i) {
            ASSERT_LT(strlen(ranking.entries[i].name), sizeof ranking.entries[i].name);
            ASSERT_EQ(strchr(ranking.entries[i].name, '$'), nullptr);
        }
        HttpReplyHead head;
        const int r = ParseReplyHead(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &head);
        // A result of 1 means a head was read, and its length must then lie within the text given.
        if (r == 1) {
            ASSERT_LE(head.headLength, text.size());
        }
    }
}

} // namespace
