// The printable forms of a game's 64-bit transfer id and the check values that requests to the
// web server carry. The game and the server (tests/online/test_server) both use this header, so
// the two sides always agree.
//
// A transfer id is written as 13 characters of a 32-letter alphabet, five bits each, lowest bits
// first; the thirteenth holds bits 60-63 and copies of the sign bit. The LinkID, which names a
// transferred save, is the id itself in linkAlphabet. The RankId, which names the player in
// ranked battles and the score ranking and is handed to opponents, is a one-way hash of the id
// written the same way in rankAlphabet, so knowing a RankId never reveals the LinkID.
#pragma once
#include <cstddef>
#include <cstdint>

// 32 distinct letters and digits each, without look-alikes (0/O, 1/I/l); every one survives
// SanitizeText unchanged.
extern const char linkAlphabet[33];
extern const char rankAlphabet[33];

constexpr int kTransferIdChars = 13;
constexpr size_t kTransferIdBuffer = kTransferIdChars + 1;

// Writes the 13 characters of `id` in `alphabet` and a NUL into out (14 bytes).
void EncodeTransferId(int64_t id, const char* alphabet, char* out);
// Decodes exactly 13 characters of `alphabet` (bits above 63 dropped). 0 and *id set, or -1
// for a null, shorter, longer or foreign text (then *id is untouched).
int DecodeTransferId(const char* text, const char* alphabet, int64_t* id);
// True when the text is exactly what EncodeTransferId can write: 13 characters of the alphabet
// whose last one carries a consistent sign (one of the 16 legal values).
bool IsEncodedTransferId(const char* text, const char* alphabet);

// The RankId's hidden value: a one-way hash of the transfer id.
int64_t RankIdValue(int64_t transferId);
// The RankId and LinkID of a transfer id.
void MakeRankIdOf(int64_t transferId, char* out);
void MakeLinkIdOf(int64_t transferId, char* out);
// The RankId and LinkID of the game in memory.
void MakeRankId(char* out);
void MakeLinkId(char* out);

// A fixed weighted combination of the integers, each position with its own weight; >= 0.
int64_t ComputeCheckValue(const int32_t* values, int count);
// A fixed combination of the text's bytes in pairs, started from `first` and finished with
// `second`; >= 0. -1 for a null or empty text.
int64_t ComputeTextCheckValue(const char* text, int32_t first, int32_t second);
// The "chk" of an upload: the same kind of pair combination, with its own start and finish,
// over the payload's first 128 bytes (all of a shorter payload, rounded down to an even count).
int64_t ComputeUploadCheckValue(const uint8_t* payload, size_t size);

// The check values of the requests, computed the same way by the game and the server.
// Registration "ch": force is the registered platoons' summed force (divided by 5 here).
int64_t RegistrationCheckValue(int32_t force, int32_t r1, int32_t r2, const char* ownRankId);
// Win report "p": the opponent's RankId and the value the registration reply gave second.
int64_t WinReportCheckValue(const char* opponentRankId, int32_t opponentValue);
// Score ranking "chk".
int64_t ScoreCheckValue(int32_t playerId, int32_t score, int32_t key);
