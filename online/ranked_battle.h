// The ranked battle's exchanges with the web server that run on worker threads: the
// registration (register the platoon, upload it, download the opponent's), and the reports at
// the end of the battle (the win report, the ranking list). Workers only talk to the server and
// check what came back; the main thread reads their results after the running bit has cleared
// and makes any change to the game itself.
#pragma once
#include <cstddef>
#include <cstdint>

#include "army/platoon_file.h"
#include "engine/app/random.h"
#include "online/http_client.h"
#include "online/transfer_ids.h"

class CThreadSlot;
struct CBuffer;

// The hand-over to the registration worker. The owner fills the first five fields and the
// registration URL (urlBuffer) before the start; the worker fills the results. On failure the
// worker leaves the text to show in urlBuffer.
struct RankedEntryJob {
    PlaRecord* record = nullptr;      // receives the opponent's checked platoon record
    uint32_t mode = 0;                // 0 one platoon, 1 two
    const char* fileName = nullptr;   // the own platoon file's name on the server
    const CBuffer* payload = nullptr; // the own platoon file
    // The worker's random numbers (the upload's boundary): a copy of the owner's randState when
    // the job starts, taken back by the owner once the worker is joined.
    RandState random;
    // The own rank, set as soon as the registration's reply names it (0 until then) and kept
    // whatever fails afterwards.
    int32_t ownRank = 0;
    // The other results, valid when the worker's status is 0.
    int32_t value2 = 0;
    int32_t value3 = 0;
    char opponentId[kTransferIdBuffer] = {};
};
extern RankedEntryJob rankedEntryJob;

// The win report's URL, prepared by the field tick for WinReportWorker.
extern char onlineRequestUrl[kUrlBufferSize];

// The reply buffer size of the reports (the battle object's onlineReply).
constexpr uint32_t kOnlineReplyBytes = 2048;

// Thread procedures. Status: RankedEntryWorker 0 success, -1 failure (text in urlBuffer); the
// report workers 1 success, -1 failure, 0 without a reply buffer. A stop request ends the
// registration worker between its requests.
void RankedEntryWorker(CThreadSlot* slot);
void WinReportWorker(CThreadSlot* slot);
void RankListWorker(CThreadSlot* slot);

// Asks for the ranking list into reply (2048 zeroed bytes are made when it has none).
// 1 a ranking list arrived, 0 no connection or no list in the reply (reply emptied), -1 no memory.
int FetchRanking(int platoonsPerSide, CBuffer& reply);

// The field tick's part when an online ranked battle ends: prepares onlineReply, ends any
// report still running, and starts the win report (side 0 won) or the ranking list (side 1
// won) on the battle object's onlineWorker. 0, or -1 when the reply buffer cannot be made.
int StartOnlineReport();

// Ends the report worker at once (the program's exit): a request waiting on the server is woken
// by shutting its socket down from this thread, and no further request starts; then the worker
// is joined and the connection closed. The report's status is then -1 (or what it had reached).
// Nothing more when no report runs.
void AbortOnlineReport();

// The field's rewards at the end of an online ranked battle: items by random kind (two after a
// win, one after a loss), and after a win or with a rank of 10 or better the platoon size's
// trophy once per game. 0.
int GiveOnlineRewards();
constexpr uint32_t kGameOnlineTrophyOne = 1u << 24; // gameState.flags
constexpr uint32_t kGameOnlineTrophyTwo = 1u << 25;

// The language text of a failed exchange, formatted into out (the server's message for 751).
void FormatOnlineFailure(char* out, size_t size, int text, const char* message = nullptr);
