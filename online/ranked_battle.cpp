#include "online/ranked_battle.h"

#include <atomic>
#include <cstring>

#include "army/field/battle.h"
#include "army/field/field_state.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "engine/app/thread_slot.h"
#include "engine/data/buffer.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/sound/sound.h"
#include "online/reply_parsers.h"
#include "online/request_urls.h"

RankedEntryJob rankedEntryJob;
char onlineRequestUrl[kUrlBufferSize];

namespace {

constexpr int kTextRefused = 750;
constexpr int kTextServerMessage = 751;
constexpr int kTextNoConnection = 759;

// Set by AbortOnlineReport, cleared by StartOnlineReport. Apart from the slot's stop bit, which
// the Connecting wait sets while it lets the report run to its end.
std::atomic<bool> reportAborted{false};

// One GET of the URL into reply on a fresh connection. The bytes stored; 0 when the connect or
// the request failed or the report was aborted. The abort is looked at again once the socket
// exists (published under the client's socket lock, which AbortOnlineReport takes after setting
// the abort): an abort after that look shuts the socket down under the request, one before it
// is seen here.
int GetTextOnce(const char* url, CBuffer* reply) {
    if (reportAborted.load(std::memory_order_acquire)) return 0;
    if (HttpConnect() != 0 || reportAborted.load(std::memory_order_acquire)) {
        CloseConnection();
        return 0;
    }
    const int n = HttpGetText(url, reply);
    CloseConnection();
    return n;
}

// Beyond the platoon file's own checks, what the import would refuse half-way (after making
// some of the units): an ability outside the table on a soldier's weapon or magic weapon.
bool OpponentRecordUsable(const PlaRecord& record) {
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < record.soldiers[p]; ++k) {
            const int slot = kPlaSoldiersPerPlatoon * p + k;
            for (const CItem* item : {&record.weapons[slot], &record.magicWeapons[slot]})
                if (item->kind != 0 && item->ability >= kAbilityCount) return false;
        }
    return true;
}

// Connects for the registration's next request unless a stop was asked for. The stop is looked
// at again once the socket exists (it is published under the client's socket lock, which the
// owner's AbortConnection takes after setting the stop bit): an owner that asked after that look
// shuts the socket down under the request, one that asked before is seen here, so no stop waits
// out a request.
bool ConnectUnlessStopped(CThreadSlot* slot) {
    if (slot->StopRequested()) return false;
    if (HttpConnect() != 0 || slot->StopRequested()) {
        CloseConnection();
        return false;
    }
    return true;
}

// The registration's steps; a failure's text number, or 0 when everything arrived.
int Register(CThreadSlot* slot, RankedEntryJob& job, CBuffer& reply, char* message, size_t messageSize) {
    if (!ConnectUnlessStopped(slot)) return kTextNoConnection;
    const int got = HttpGetText(urlBuffer, &reply);
    CloseConnection();
    const RegistrationReply parsed =
        ParseRegistrationReply(got > 0 ? reinterpret_cast<const char*>(reply.data) : "");
    switch (parsed.result) {
    case RegistrationResult::Registered:
        break;
    case RegistrationResult::ServerMessage:
        std::memcpy(message, parsed.message, std::min(messageSize, sizeof parsed.message));
        message[messageSize - 1] = 0;
        return kTextServerMessage;
    case RegistrationResult::NoReply:
        return kTextNoConnection;
    default: // refused, or a reply the game cannot use (a bad rank or opponent id)
        return kTextRefused;
    }
    job.ownRank = parsed.ownRank;
    job.value2 = parsed.value2;
    job.value3 = parsed.value3;
    std::memcpy(job.opponentId, parsed.opponentId, sizeof job.opponentId);

    // The own platoon file.
    char url[kUrlBufferSize];
    if (FormatPlatoonUploadUrl(url, sizeof url) < 0) return kTextRefused;
    std::memcpy(urlBuffer, url, sizeof url);
    if (!ConnectUnlessStopped(slot)) return kTextNoConnection;
    const int sent = HttpPostFileWith(job.fileName, *job.payload, job.random);
    CloseConnection();
    if (sent <= 0) return kTextRefused;

    // The opponent's platoon file, checked before anything takes it.
    if (FormatOpponentPlatoonUrl(url, sizeof url, job.opponentId, int(job.mode)) < 0) return kTextRefused;
    if (!ConnectUnlessStopped(slot)) return kTextNoConnection;
    CBuffer body;
    const int length = HttpGetBody(url, body);
    CloseConnection();
    if (length <= 0) return kTextRefused;
    CBuffer image;
    image.Borrow(body.data, uint32_t(length));
    const int loaded = LoadPlatoonRecord(nullptr, int(job.mode), *job.record, false, &image);
    if (loaded < 0) return kTextNoConnection;
    if (loaded == 0 || !OpponentRecordUsable(*job.record)) return kTextRefused;
    return 0;
}

} // namespace

void FormatOnlineFailure(char* out, size_t size, int text, const char* message) {
    const char* format = langText.Get(text);
    if (text == kTextServerMessage)
        FormatText(out, size, format, {message ? message : ""});
    else
        FormatText(out, size, format);
}

void RankedEntryWorker(CThreadSlot* slot) {
    slot->SetStatus(-1);
    RankedEntryJob& job = rankedEntryJob;
    CBuffer reply;
    int failure = kTextNoConnection;
    char message[256] = {};
    if (job.record && job.fileName && job.payload && job.payload->data) {
        if (reply.Reserve(kOnlineReplyBytes, true) == 0)
            failure = Register(slot, job, reply, message, sizeof message);
    } else {
        failure = kTextRefused;
    }
    if (failure == 0) {
        slot->SetStatus(0);
    } else {
        FormatOnlineFailure(urlBuffer, sizeof urlBuffer, failure, message);
    }
    slot->Finish();
}

int FetchRanking(int platoonsPerSide, CBuffer& reply) {
    if (!reply.data || reply.size == 0) {
        if (reply.Reserve(kOnlineReplyBytes, true) != 0) return -1;
    } else {
        std::memset(reply.data, 0, reply.size);
    }
    char rankId[kTransferIdBuffer];
    MakeRankId(rankId);
    char url[kUrlBufferSize];
    if (FormatRankListUrl(url, sizeof url, platoonsPerSide, rankId) < 0) return 0;
    if (GetTextOnce(url, &reply) <= 0) return 0;
    RankList list;
    if (ParseRankList(reinterpret_cast<const char*>(reply.data), &list) != 0) {
        std::memset(reply.data, 0, reply.size);
        return 0;
    }
    return 1;
}

void WinReportWorker(CThreadSlot* slot) {
    slot->SetStatus(0);
    CBuffer& reply = battleObject.onlineReply;
    if (reply.data && reply.size > 0) {
        int status = -1;
        if (GetTextOnce(onlineRequestUrl, &reply) > 0) {
            const int32_t rank = ParseWinReply(reinterpret_cast<const char*>(reply.data));
            if (rank > 0) {
                versusState.selection[8] = rank;
                status = FetchRanking(versusState.platoonsPerSide, reply) >= 1 ? 1 : -1;
            }
        }
        slot->SetStatus(status);
    }
    slot->Finish();
}

void RankListWorker(CThreadSlot* slot) {
    slot->SetStatus(0);
    CBuffer& reply = battleObject.onlineReply;
    if (reply.data && reply.size > 0)
        slot->SetStatus(FetchRanking(versusState.platoonsPerSide, reply) >= 1 ? 1 : -1);
    slot->Finish();
}

int StartOnlineReport() {
    CThreadSlot& worker = battleObject.onlineWorker;
    // A report still running from before ends first: it uses the same reply buffer.
    worker.Stop();
    CBuffer& reply = battleObject.onlineReply;
    if (!reply.data || reply.size != kOnlineReplyBytes) {
        if (reply.Reserve(kOnlineReplyBytes, true) != 0) return -1;
    }
    std::memset(reply.data, 0, reply.size);
    worker.SetStatus(0);
    worker.ClearFlags(CThreadSlot::kStopRequest);
    reportAborted.store(false, std::memory_order_release);
    const bool won = (versusState.flags & kVersusSide1Won) == 0;
    if (!won) {
        if (worker.Start(RankListWorker) != 0) worker.SetStatus(-1);
        return 0;
    }
    char rankId[kTransferIdBuffer];
    MakeRankId(rankId);
    char opponent[kTransferIdBuffer] = {};
    std::memcpy(opponent, versusState.opponentId, kTransferIdChars);
    if (FormatWinReportUrl(onlineRequestUrl, sizeof onlineRequestUrl, versusState.platoonsPerSide, rankId,
                           opponent, versusState.selection[9]) < 0) {
        // An opponent id the server could not have given: nothing to report.
        worker.SetStatus(-1);
        return 0;
    }
    if (worker.Start(WinReportWorker) != 0) worker.SetStatus(-1);
    return 0;
}

void AbortOnlineReport() {
    CThreadSlot& worker = battleObject.onlineWorker;
    if (worker.Running()) {
        reportAborted.store(true, std::memory_order_release);
        worker.SetFlags(CThreadSlot::kStopRequest);
        AbortConnection();
    }
    worker.Stop();
    // The worker closes its own connection; after an abort, none is left to close.
    CloseConnection();
}

int GiveOnlineRewards() {
    PlaySoundSlot(12);
    const bool won = (versusState.flags & kVersusSide1Won) == 0;
    for (int i = 0; i < (won ? 2 : 1); ++i) {
        const int kind = PickRandomItemKind(0, false);
        if (kind) GiveItem(kind, true);
    }
    const int32_t rank = versusState.selection[7];
    if (won || (rank >= 1 && rank <= 10)) {
        // The platoon's trophy, once per game for each size of platoon.
        const bool two = versusState.platoonsPerSide == 2;
        const uint32_t bit = two ? kGameOnlineTrophyTwo : kGameOnlineTrophyOne;
        if (!(gameState.flags & bit)) {
            gameState.flags |= bit;
            GiveItem(two ? 138 : 139, true);
        }
    }
    return 0;
}
