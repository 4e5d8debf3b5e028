// Readers of the web server's replies. Each takes the body of a 2xx reply as HttpGetText stores
// it (UTF-8, NUL-terminated), reads only up to its NUL and fills fixed fields that it never
// overruns. What follows the first '$' is what counts. Names and messages come out as plain
// Shift-JIS text: cut on a character boundary to fit, with '$' (the text drawing's mark-up) and
// control bytes turned into '_'.
#pragma once
#include <cstddef>
#include <cstdint>

#include "online/transfer_ids.h"

// Copies `length` bytes of `src` (or fewer, up to a NUL) as plain text into dst of `size` bytes.
void CopyPlainText(char* dst, size_t size, const char* src, size_t length);

// ---- ranked battle registration ----

enum class RegistrationResult {
    NoReply,       // no '$', or nothing after it: treated as no connection
    Refused,       // "E"
    ServerMessage, // "T" and a message for the player
    Registered,    // rank, three values and the opponent's RankId
    Malformed,     // anything else, including a rank outside 1..65535 or a bad opponent id
};

struct RegistrationReply {
    RegistrationResult result = RegistrationResult::NoReply;
    int32_t ownRank = 0; // 1 .. 65535
    int32_t value2 = 0;  // goes back to the server with the win report
    int32_t value3 = 0;  // shown beside the opponent's name
    int32_t value4 = 0;
    char opponentId[kTransferIdBuffer] = {}; // exactly 13 characters of rankAlphabet
    char message[256] = {};                  // ServerMessage: Shift-JIS plain text
};

RegistrationReply ParseRegistrationReply(const char* body);

// ---- win report: "R" and the new rank ----

// The new rank (1 .. 65535), or -1.
int32_t ParseWinReply(const char* body);

// ---- ranking list: own rank, '$', then up to ten "name,force," ----

struct RankListEntry {
    char name[64];
    int32_t force;
};

struct RankList {
    int32_t ownRank = 0; // 0 .. 65535
    int count = 0;       // entries before the first force of 0 (at most 10)
    RankListEntry entries[10] = {};
};

// 0, or -1 when there is no '$' or no own rank before the second one.
int ParseRankList(const char* body, RankList* out);

// ---- score ranking: "score,name,time," entries, then "P" and the own rank ----

constexpr int kScoreEntries = 100;
constexpr int32_t kNotRanked = 101;

struct ScoreEntry {
    int16_t rank;  // 1-based position; 0 for an empty entry
    char name[38]; // Shift-JIS, at most 37 bytes
    int32_t score;
    int32_t playSeconds; // the reply's value x 12
};

struct ScoreRanking {
    int32_t ownRank = kNotRanked; // 1 .. 999, or kNotRanked when the reply names none or 0
    int32_t count = 0;            // entries parsed (at most kScoreEntries)
    int32_t entriesInReply = 0;   // whole entries the reply holds (commas / 3)
    // Entry kScoreEntries is the player's own line, added by AddOwnScoreLine.
    ScoreEntry entries[kScoreEntries + 1] = {};
};

// The body's every C2 81 pair reads as "__" and the names are converted from UTF-8. 0, or -1
// when there is no '$' or nothing follows it. `length` bounds the body (it also ends at a NUL).
int ParseScoreReply(const char* body, size_t length, ScoreRanking* out);
// True when the ranking shows "NO DATA": at most one entry and the first one's score is 0.
bool ScoreRankingIsEmpty(const ScoreRanking& ranking);
// Adds the player's own line as entry kScoreEntries when the own rank is above the list.
void AddOwnScoreLine(ScoreRanking* ranking, const char* name, int32_t score, int32_t playSeconds);
