// Feeds arbitrary bytes to the readers of the web server's replies, as a reply head and as a
// body, and checks what every reader promises: fixed fields never overrun and always end,
// names and messages are plain text, counts and ranks stay in their ranges, and an opponent id
// is one the game could have written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "online/http_client.h"
#include "online/reply_parsers.h"
#include "online/transfer_ids.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// A field of `size` bytes that ends within itself and holds no mark-up or control byte.
void CheckPlain(const char* field, size_t size) {
    const void* end = std::memchr(field, 0, size);
    Check(end != nullptr);
    for (const char* p = field; p < static_cast<const char*>(end); ++p)
        Check(*p != '$' && (static_cast<uint8_t>(*p) >= 0x20 || *p == 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HttpReplyHead head;
    const int headResult = ParseReplyHead(data, size, &head);
    Check(headResult >= -1 && headResult <= 1);
    if (headResult == 1) {
        Check(head.headLength <= size && head.headLength <= kHttpBlock);
        Check(head.contentLength >= -1);
    }

    std::vector<char> body(data, data + size);
    body.push_back(0);
    const char* text = body.data();

    const RegistrationReply reg = ParseRegistrationReply(text);
    CheckPlain(reg.message, sizeof reg.message);
    if (reg.result == RegistrationResult::Registered) {
        Check(reg.ownRank >= 1 && reg.ownRank <= 65535);
        Check(IsEncodedTransferId(reg.opponentId, rankAlphabet));
    }

    const int32_t win = ParseWinReply(text);
    Check(win == -1 || (win >= 1 && win <= 65535));

    RankList list;
    if (ParseRankList(text, &list) == 0) {
        Check(list.ownRank >= 0 && list.ownRank <= 65535);
        Check(list.count >= 0 && list.count <= 10);
        for (int i = 0; i < list.count; ++i)
            CheckPlain(list.entries[i].name, sizeof list.entries[i].name);
    }

    static ScoreRanking ranking;
    ranking = ScoreRanking{};
    if (ParseScoreReply(text, size, &ranking) == 0) {
        Check(ranking.count >= 0 && ranking.count <= kScoreEntries);
        Check(ranking.ownRank == kNotRanked || (ranking.ownRank >= 1 && ranking.ownRank <= 999));
        for (int i = 0; i < ranking.count; ++i) {
            CheckPlain(ranking.entries[i].name, sizeof ranking.entries[i].name);
            Check(ranking.entries[i].rank == i + 1);
        }
        AddOwnScoreLine(&ranking, "Hero", 1, 12);
        CheckPlain(ranking.entries[kScoreEntries].name, sizeof ranking.entries[kScoreEntries].name);
    }
    return 0;
}
