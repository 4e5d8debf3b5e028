/*
 * Tests the transfer-id encoding shared by the game and the test server. A 64-bit id is written as
 * 13 symbols from a 32-letter alphabet, five bits at a time, lowest first. The tests cover the
 * decoder's refusals, the extra rule on the thirteenth symbol, the SHA-256 routine against
 * standard vectors and the RankId built from it, and the check values that requests carry. The
 * Encode helper hands each test a std::string so results compare directly with expected text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "army/game_state.h"
#include "online/sha256.h"
#include "online/transfer_ids.h"

namespace {

std::string Encode(int64_t id, const char* alphabet) {
    char out[kTransferIdBuffer];
    // Prefilled with '#' so any byte the encoder leaves unwritten shows up as '#' in the compared
    // text instead of a stale zero.
    memset(out, '#', sizeof out);
    EncodeTransferId(id, alphabet, out);
    return out;
}

TEST(TransferIds, AlphabetsHold32DistinctLettersAndDigitsWithoutLookAlikes) {
    // Both alphabets must pass: linkAlphabet names save files, rankAlphabet names ranked players.
    for (const char* alphabet : {linkAlphabet, rankAlphabet}) {
        ASSERT_EQ(strlen(alphabet), 32u);
        std::set<char> seen(alphabet, alphabet + 32);
        EXPECT_EQ(seen.size(), 32u);
        for (char c : seen) {
            EXPECT_TRUE(isalnum(static_cast<unsigned char>(c))) << c;
            // strchr on a non-zero character finds it only among the five look-alikes; isalnum
            // above has already ruled out the terminator.
            EXPECT_EQ(strchr("0O1Il", c), nullptr) << "look-alike " << c;
        }
    }
}

TEST(TransferIds, EncodesFiveBitsAtATimeLowestFirst) {
    struct Case {
        int64_t id;
        const char* link;
    };
    // Symbols: A=0, B=1, ... ; the thirteenth carries bits 60-63 and a copy of the sign.
    const Case cases[] = {
        {0, "AAAAAAAAAAAAA"},
        {1, "BAAAAAAAAAAAA"},
        {31 | (int64_t(2) << 5), "9CAAAAAAAAAAA"},
        {-1, "9999999999999"},
        {INT64_MIN, "AAAAAAAAAAAA2"}, // bits 60-63 = 1000, sign copy 1: symbol
                                      // 24
        {INT64_MAX, "999999999999H"}, // bits 60-63 = 0111: symbol 7
    };
    // For 31 | 2 << 5 = 95, the first symbol is 95 & 31 = 31, the alphabet's last ('9'), and the
    // second is 95 >> 5 = 2 ('C'). The thirteenth symbol holds bits 60 to 63 plus the sign copy as
    // its fifth bit, so INT64_MIN gives 8 + 16 = 24.
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.id, linkAlphabet), c.link) << c.id;
}

TEST(TransferIds, DecodeRoundTripsEveryValueIncludingNegatives) {
    // A fixed seed, so a failing id repeats from run to run.
    std::mt19937_64 random(20261212);
    std::vector<int64_t> ids = {0, -1, INT64_MIN, INT64_MAX, 1, -2};
    for (int i = 0; i < 2000; ++i)
        ids.push_back(int64_t(random()));
    for (int64_t id : ids) {
        for (const char* alphabet : {linkAlphabet, rankAlphabet}) {
            const std::string text = Encode(id, alphabet);
            // A value no round trip produces: if the decoder reported success without writing, the
            // comparison below would catch it.
            int64_t back = 12345;
            ASSERT_EQ(DecodeTransferId(text.c_str(), alphabet, &back), 0) << text;
            EXPECT_EQ(back, id);
            EXPECT_TRUE(IsEncodedTransferId(text.c_str(), alphabet));
        }
    }
}

TEST(TransferIds, DecodeRefusesWrongLengthsForeignCharactersAndTheOtherAlphabet) {
    const std::string good = Encode(0x123456789ABCDEFLL, linkAlphabet);
    const std::string bad[] = {
        good.substr(0, 12),                       // 12 characters
        good + "A",                               // 14
        "",                                       // empty
        good.substr(0, 6) + "_" + good.substr(7), // the entry sanitizer's '_'
        good.substr(0, 6) + "0" + good.substr(7), // a look-alike
        good.substr(0, 6) + "\x82" + good.substr(7),
        Encode(0x123456789ABCDEFLL, rankAlphabet),
    };
    for (const std::string& text : bad) {
        int64_t id = 77;
        // Every refusal must return -1 and leave the output at its sentinel 77.
        EXPECT_EQ(DecodeTransferId(text.c_str(), linkAlphabet, &id), -1) << text;
        EXPECT_EQ(id, 77);
        EXPECT_FALSE(IsEncodedTransferId(text.c_str(), linkAlphabet));
    }
    // A null text is refused before any write, so a null output pointer is never touched.
    EXPECT_EQ(DecodeTransferId(nullptr, linkAlphabet, nullptr), -1);
}

TEST(TransferIds, OnlyHalfTheSymbolsAreLegalInTheThirteenthPlace) {
    // Decoding drops the sign copy, so text whose last symbol disagrees with bit 63 decodes but
    // is not something the game ever writes: the server refuses such names.
    int legal = 0;
    for (int s = 0; s < 32; ++s) {
        std::string text = Encode(0, rankAlphabet);
        // Only the last symbol varies. Its low four bits land in bits 60 to 63 and its fifth bit
        // is the sign copy. The text is legal when the copy matches bit 63: symbols 0 to 7 (bit 63
        // clear, copy 0) and 24 to 31 (bit 63 set, copy 1). That is 16 of 32.
        text[12] = rankAlphabet[s];
        int64_t id = 0;
        EXPECT_EQ(DecodeTransferId(text.c_str(), rankAlphabet, &id), 0);
        legal += IsEncodedTransferId(text.c_str(), rankAlphabet);
        EXPECT_EQ(IsEncodedTransferId(text.c_str(), rankAlphabet), s < 8 || s >= 24) << s;
    }
    EXPECT_EQ(legal, 16);
}

TEST(TransferIds, Sha256MatchesTheStandardVectors) {
    // Turns the 32-byte digest into 64 lowercase hex digits, two per byte, to compare with the
    // published vectors.
    const auto hex = [](const std::array<uint8_t, 32>& d) {
        std::string s;
        char b[3];
        for (uint8_t x : d) {
            snprintf(b, sizeof b, "%02x", x);
            s += b;
        }
        return s;
    };
    EXPECT_EQ(hex(Sha256("abc", 3)), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex(Sha256("", 0)), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const char* two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"; // 56 bytes: two blocks
    EXPECT_EQ(hex(Sha256(two, strlen(two))),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(TransferIds, RankIdIsAHashOfTheIdNotTheLinkIdInAnotherAlphabet) {
    std::set<std::string> seen;
    // Zero, both ends of the range, -1 and a mixed pattern; the set below needs all five RankIds
    // to differ.
    for (int64_t id : {int64_t(0), int64_t(1), int64_t(-1), INT64_MIN, int64_t(0x0123456789ABCDEF)}) {
        char rank[kTransferIdBuffer], link[kTransferIdBuffer];
        MakeRankIdOf(id, rank);
        MakeLinkIdOf(id, link);
        EXPECT_EQ(strlen(rank), 13u);
        EXPECT_TRUE(IsEncodedTransferId(rank, rankAlphabet)) << rank;
        // Read back in its own alphabet it is not the transfer id.
        int64_t decoded = 0;
        ASSERT_EQ(DecodeTransferId(rank, rankAlphabet, &decoded), 0);
        EXPECT_NE(decoded, id);
        // RankIdValue gives the value the RankId text decodes to, so that value and the text can
        // be checked against each other.
        EXPECT_EQ(decoded, RankIdValue(id));
        // Neighbouring ids give unrelated RankIds.
        char next[kTransferIdBuffer];
        MakeRankIdOf(id + 1, next);
        int same = 0;
        for (int i = 0; i < 13; ++i)
            same += rank[i] == next[i];
        // Fewer than 7 of the 13 positions may match between the RankIds of id and id + 1.
        EXPECT_LT(same, 7);
        seen.insert(rank);
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST(TransferIds, TheGameIdsComeFromTheGameStateTransferId) {
    // The transfer id is global game state: it is saved here and put back at the end so later
    // tests see it unchanged.
    const uint64_t saved = GetTransferId();
    SetTransferId(0x1122334455667788ull);
    char rank[kTransferIdBuffer], expectRank[kTransferIdBuffer], link[kTransferIdBuffer];
    MakeRankId(rank);
    MakeRankIdOf(0x1122334455667788LL, expectRank);
    MakeLinkId(link);
    EXPECT_STREQ(rank, expectRank);
    EXPECT_EQ(std::string(link), Encode(0x1122334455667788LL, linkAlphabet));
    SetTransferId(saved);
}

TEST(CheckValues, AreNonNegativeAndSeeEveryInput) {
    const int32_t base[4] = {100, 2000, 30000, -5};
    // Four inputs including a negative one; the result must be non-negative and repeatable.
    const int64_t v = ComputeCheckValue(base, 4);
    EXPECT_GE(v, 0);
    EXPECT_EQ(v, ComputeCheckValue(base, 4));
    for (int i = 0; i < 4; ++i) {
        int32_t changed[4] = {base[0], base[1], base[2], base[3]};
        // Raising each position by one in turn must change the value, so no input is ignored.
        changed[i] += 1;
        EXPECT_NE(ComputeCheckValue(changed, 4), v) << i;
    }
    // Positions carry their own weights: swapping two values changes the result.
    const int32_t swapped[4] = {2000, 100, 30000, -5};
    EXPECT_NE(ComputeCheckValue(swapped, 4), v);
    const int32_t extremes[3] = {INT32_MIN, INT32_MAX, -1};
    // The extremes of int32_t must still give a non-negative value.
    EXPECT_GE(ComputeCheckValue(extremes, 3), 0);
}

TEST(CheckValues, TextCheckIsMinusOneForNoTextAndCoversOddLengths) {
    // Both a null text and an empty text give -1, so -1 marks "no text" rather than a computed
    // value.
    EXPECT_EQ(ComputeTextCheckValue(nullptr, 1, 2), -1);
    EXPECT_EQ(ComputeTextCheckValue("", 1, 2), -1);
    const int64_t a = ComputeTextCheckValue("abcde", 1, 2);
    EXPECT_GE(a, 0);
    // "abcde" has an odd length; changing only its fifth byte must change the value.
    EXPECT_NE(ComputeTextCheckValue("abcdf", 1, 2), a); // the odd last byte counts
    EXPECT_NE(ComputeTextCheckValue("abcde", 2, 2), a);
    EXPECT_NE(ComputeTextCheckValue("abcde", 1, 3), a);
    // Bytes above 0x7F together with extreme seeds must still give a non-negative result.
    EXPECT_GE(ComputeTextCheckValue("\xff\xfe\x81", INT32_MIN, INT32_MAX), 0);
}

TEST(CheckValues, UploadCheckCoversTheFirst128BytesOrAnEvenCount) {
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    const int64_t full = ComputeUploadCheckValue(bytes.data(), 300);
    EXPECT_GE(full, 0);
    // With 300 bytes given, only the first 128 count: the value equals that of the first 128
    // alone.
    EXPECT_EQ(ComputeUploadCheckValue(bytes.data(), 128), full); // only 128 bytes count
    bytes[200] ^= 1;
    // A byte past 128 changes nothing; byte 127, the last counted, changes the value.
    EXPECT_EQ(ComputeUploadCheckValue(bytes.data(), 300), full);
    bytes[127] ^= 1;
    EXPECT_NE(ComputeUploadCheckValue(bytes.data(), 300), full);
    // 127 bytes: 126 count.
    EXPECT_EQ(ComputeUploadCheckValue(bytes.data(), 127), ComputeUploadCheckValue(bytes.data(), 126));
    // 126 and 124 bytes must differ, so each counted pair adds to the value.
    EXPECT_NE(ComputeUploadCheckValue(bytes.data(), 126), ComputeUploadCheckValue(bytes.data(), 124));
    // Zero bytes from a null pointer still yields a non-negative value.
    EXPECT_GE(ComputeUploadCheckValue(nullptr, 0), 0);
}

TEST(CheckValues, RequestChecksFollowTheirInputs) {
    char id[kTransferIdBuffer], other[kTransferIdBuffer];
    MakeRankIdOf(5, id);
    MakeRankIdOf(6, other);
    const int64_t reg = RegistrationCheckValue(1000, 101, 65535, id);
    EXPECT_GE(reg, 0);
    // 1004 falls in the same five as 1000, and 1005 starts the next, so only the latter changes
    // the value.
    EXPECT_EQ(RegistrationCheckValue(1004, 101, 65535, id), reg); // force counts in fives
    EXPECT_NE(RegistrationCheckValue(1005, 101, 65535, id), reg);
    EXPECT_NE(RegistrationCheckValue(1000, 102, 65535, id), reg);
    EXPECT_NE(RegistrationCheckValue(1000, 101, 65535, other), reg);
    EXPECT_NE(WinReportCheckValue(id, 7), WinReportCheckValue(other, 7));
    EXPECT_NE(WinReportCheckValue(id, 7), WinReportCheckValue(id, 8));
    EXPECT_NE(ScoreCheckValue(1, 2, 3), ScoreCheckValue(1, 2, 4));
    const int32_t three[3] = {1, 2, 3};
    // The score check is the general check over the three values taken as an array in the order
    // given.
    EXPECT_EQ(ScoreCheckValue(1, 2, 3), ComputeCheckValue(three, 3));
}

} // namespace
