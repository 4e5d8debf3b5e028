/*
 * Writes 64-bit transfer ids as 13 five-bit symbols and reads them back, and derives the RankId's
 * value from SHA-256 of a salt followed by the id's 8 little-endian bytes. It also computes the
 * check values that the request builders embed. Integer lists are mixed by ComputeCheckValue,
 * while text and upload bytes are mixed two at a time by PairCheck. A text result is divided by
 * ten and cut to 32 bits by TenthLow before it joins an integer list. MakeNonNegative clears the
 * top bit, so every check value is at least 0 and -1 stays free to signal failure.
 */
#include "online/transfer_ids.h"

#include <cstring>

#include "army/game_state.h"
#include "online/sha256.h"

const char linkAlphabet[33] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
const char rankAlphabet[33] = "abcdefghijkmnpqrstuvwxyz23456789";

namespace {

// Constants of the check values. The server checks with the same ones.
constexpr uint64_t kCheckSeed = 0x3C6EF372FE94F82Bull;
constexpr uint64_t kPairMultiplier = 0x100000001B3ull;
constexpr uint64_t kFinishMultiplier = 0xD6E8FEB86659FD93ull;
constexpr int32_t kUploadStart = 0x1F2E3D4C;
constexpr int32_t kUploadFinish = 0x0B5A6978;
constexpr int32_t kRegistrationTextStart = 0x24681357;
constexpr int32_t kRegistrationTextFinish = 0x0357ACE1;
constexpr int32_t kWinTextStart = 0x13572468;
constexpr int32_t kWinTextFinish = 0x7531FDB9;
constexpr int32_t kWinFixed = 0x00C0FFEE;

// Text that keeps the RankId's hash apart from any other use of the same id.
constexpr char kRankIdSalt[] = "MorvelGrisk3 rank id";

// A NUL, meaning the text is shorter than 13 characters, gives -1, and so does any character that
// is not among the alphabet's 32.
int SymbolOf(char c, const char* alphabet) {
    if (c == 0) return -1;
    const char* at = static_cast<const char*>(memchr(alphabet, c, 32));
    return at ? int(at - alphabet) : -1;
}

int64_t MakeNonNegative(uint64_t v) {
    // The high bits are folded down before the sign bit is cleared, so they still affect the
    // result.
    v ^= v >> 29;
    return int64_t(v & 0x7FFFFFFFFFFFFFFFull);
}

int64_t PairCheck(const uint8_t* bytes, size_t count, int32_t first, int32_t second) {
    uint64_t v = uint64_t(int64_t(first));
    for (size_t i = 0; i < count; i += 2) {
        // With an odd count the last byte is paired with 0: "abc" is read as the pair of 'a' and
        // 'b' << 8, then 'c' alone.
        const uint64_t pair = uint64_t(bytes[i]) | (i + 1 < count ? uint64_t(bytes[i + 1]) << 8 : 0);
        v = v * kPairMultiplier + pair + 0x9E37;
    }
    v = (v ^ uint64_t(int64_t(second))) * kFinishMultiplier;
    return MakeNonNegative(v ^ (v >> 32));
}

// The low 32 bits of a 64-bit value divided by 10.
int32_t TenthLow(int64_t v) {
    // For example, 1234567 becomes 123456, and -1 becomes 0 because the division truncates toward
    // zero.
    return int32_t(uint32_t(uint64_t(v / 10)));
}

} // namespace

void EncodeTransferId(int64_t id, const char* alphabet, char* out) {
    for (int i = 0; i < kTransferIdChars; ++i) {
        // Arithmetic shift: the thirteenth symbol takes bits 60-63 and a copy of the sign.
        const int shift = 5 * i;
        const int64_t shifted = shift < 64 ? (id >> shift) : (id < 0 ? -1 : 0);
        // The mask keeps five bits. For i = 12 the arithmetic shift leaves bits 60-63 in the low
        // four and a copy of the sign above them, so only 16 last symbols can occur.
        out[i] = alphabet[shifted & 31];
    }
    out[kTransferIdChars] = 0;
}

int DecodeTransferId(const char* text, const char* alphabet, int64_t* id) {
    if (!text || !alphabet) return -1;
    uint64_t v = 0;
    for (int i = 0; i < kTransferIdChars; ++i) {
        const int s = SymbolOf(text[i], alphabet);
        if (s < 0) return -1;
        v |= uint64_t(s) << (5 * i); // 5 * 12 = 60: the top bit of symbol 12 falls off
    }
    // A fourteenth character makes the text invalid, so the text must be exactly 13 characters.
    if (text[kTransferIdChars] != 0) return -1;
    if (id) *id = int64_t(v);
    return 0;
}

bool IsEncodedTransferId(const char* text, const char* alphabet) {
    int64_t id = 0;
    if (DecodeTransferId(text, alphabet, &id) != 0) return false;
    char again[kTransferIdBuffer];
    EncodeTransferId(id, alphabet, again);
    // Decoding drops bit 4 of the last symbol, so two texts can decode to the same id. Only the
    // text whose bit 4 equals its bit 3, the sign, survives this comparison.
    return memcmp(again, text, kTransferIdChars) == 0;
}

int64_t RankIdValue(int64_t transferId) {
    uint8_t input[sizeof kRankIdSalt - 1 + 8];
    // The salt is copied without its NUL, and the id's bytes follow, lowest first.
    memcpy(input, kRankIdSalt, sizeof kRankIdSalt - 1);
    for (int i = 0; i < 8; ++i)
        input[sizeof kRankIdSalt - 1 + i] = uint8_t(uint64_t(transferId) >> (8 * i));
    const auto digest = Sha256(input, sizeof input);
    uint64_t v = 0;
    // The first 8 digest bytes form the value, lowest first, and the result may be negative; the
    // encoding keeps its sign.
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(digest[i]) << (8 * i);
    return int64_t(v);
}

void MakeRankIdOf(int64_t transferId, char* out) {
    EncodeTransferId(RankIdValue(transferId), rankAlphabet, out);
}

void MakeLinkIdOf(int64_t transferId, char* out) {
    EncodeTransferId(transferId, linkAlphabet, out);
}

void MakeRankId(char* out) {
    MakeRankIdOf(int64_t(GetTransferId()), out);
}

void MakeLinkId(char* out) {
    MakeLinkIdOf(int64_t(GetTransferId()), out);
}

int64_t ComputeCheckValue(const int32_t* values, int count) {
    uint64_t v = kCheckSeed;
    for (int i = 0; values && i < count; ++i) {
        // Each position has its own weight, made odd by the | 1, and the value is rotated by 13
        // bits after each one, so the order of the values matters.
        const uint64_t weight = (0x9E3779B97F4A7C15ull ^ (uint64_t(i) * 0xBF58476D1CE4E5B9ull)) | 1;
        v += uint64_t(int64_t(values[i])) * weight;
        v = (v << 13) | (v >> 51);
    }
    return MakeNonNegative(v * kFinishMultiplier);
}

int64_t ComputeTextCheckValue(const char* text, int32_t first, int32_t second) {
    // -1 cannot collide with a real result, since every PairCheck result is at least 0.
    if (!text || !*text) return -1;
    return PairCheck(reinterpret_cast<const uint8_t*>(text), strlen(text), first, second);
}

int64_t ComputeUploadCheckValue(const uint8_t* payload, size_t size) {
    // Sizes of 200, 127 and 7 use 128, 126 and 6 bytes. A null payload uses none, so only the
    // start and finish constants shape its result.
    const size_t count = size > 127 ? 128 : (size & ~size_t(1));
    return PairCheck(payload, payload ? count : 0, kUploadStart, kUploadFinish);
}

int64_t RegistrationCheckValue(int32_t force, int32_t r1, int32_t r2, const char* ownRankId) {
    const int32_t values[4] = {
        force / 5, r1, r2,
        TenthLow(ComputeTextCheckValue(ownRankId, kRegistrationTextStart, kRegistrationTextFinish))};
    return ComputeCheckValue(values, 4);
}

int64_t WinReportCheckValue(const char* opponentRankId, int32_t opponentValue) {
    // A null or empty opponent id gives -1 here, which TenthLow turns into 0.
    const int32_t values[3] = {TenthLow(ComputeTextCheckValue(opponentRankId, kWinTextStart, kWinTextFinish)),
                               opponentValue, kWinFixed};
    return ComputeCheckValue(values, 3);
}

int64_t ScoreCheckValue(int32_t playerId, int32_t score, int32_t key) {
    const int32_t values[3] = {playerId, score, key};
    return ComputeCheckValue(values, 3);
}
