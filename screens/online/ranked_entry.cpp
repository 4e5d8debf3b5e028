#include "screens/online/ranked_entry.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "army/field/battle.h"
#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/app/thread_slot.h"
#include "engine/data/buffer.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/platform/platform.h"
#include "engine/render/alpha_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/surface.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/message_box.h"
#include "engine/ui/ui_draw.h"
#include "online/http_client.h"
#include "online/ranked_battle.h"
#include "online/request_urls.h"
#include "screens/online/online_message.h"
#include "screens/scene_redraw.h"

int (*importRankedOpponent)(const PlaRecord& record) = nullptr;

namespace {

constexpr int kCaptionFont = 5;

// Writes the node index of a platoon the import put on the enemy side into a match record entry;
// without that platoon the entry keeps what it held.
void RecordPlatoon(int32_t& entry, const CPlaNode* node) {
    if (!node) return;
    const ptrdiff_t i = node - gameState.plaNodeTable;
    if (i >= 0 && i < kPlaNodes) entry = int32_t(i);
}

// "Connecting" and its dots after it, each dot one pixel after the previous glyph (gap).
void DrawConnectingCaption(const SurfaceView& view, int centreX, int y, int dotsY, int dots, int gap) {
    const char* caption = "Connecting";
    const int width = MeasureAlphaText(caption, kCaptionFont);
    int x = DrawAlphaText(view, view, centreX - width / 2, y, caption, kCaptionFont);
    for (int i = 0; i < dots; ++i)
        x = DrawAlphaText(view, view, x + gap, dotsY, ".", kCaptionFont);
}

// Joins the registration worker and takes what it leaves the game however the entry ends: its
// random numbers, so the game's generator moves on by what the worker drew, and the own rank
// once the registration's reply has named it. From that reply on the server holds the platoon at
// that rank, even when a later step of the entry fails, so the records and the arena show it.
void JoinRegistration(CThreadSlot& slot, int mode) {
    slot.Stop();
    randState = rankedEntryJob.random;
    if (rankedEntryJob.ownRank > 0)
        gameState.onlineBestRank[mode == 1 ? 1 : 0] = uint16_t(std::clamp(rankedEntryJob.ownRank, 0, 0xFFFF));
}

// Ends the registration worker from the main thread: a request waiting on the connection is
// woken by shutting the socket down, the worker is joined, then the connection is closed.
void StopRegistration(CThreadSlot& slot, int mode) {
    slot.SetFlags(CThreadSlot::kStopRequest);
    AbortConnection();
    JoinRegistration(slot, mode);
    CloseConnection();
}

// Takes the worker's results into the game: the opponent as the enemy side and the match
// record's fields. False when the record was refused (nothing else changed).
bool TakeRegistration(const PlaRecord& record, int mode) {
    const RankedEntryJob& job = rankedEntryJob;
    if (!importRankedOpponent || importRankedOpponent(record) == 0) return false;
    RecordPlatoon(versusState.selection[mode == 1 ? 2 : 1], versusState.firstPlatoon[1]);
    RecordPlatoon(versusState.selection[3], versusState.secondPlatoon[1]);
    CleanOwnerName(versusState.opponentName, sizeof versusState.opponentName, record.owner,
                   sizeof versusState.opponentName - 1);
    versusState.platoonsPerSide = uint8_t(mode + 1);
    std::memset(versusState.opponentId, 0, sizeof versusState.opponentId);
    std::memcpy(versusState.opponentId, job.opponentId, kTransferIdChars);
    versusState.selection[6] = job.value3;
    versusState.selection[7] = job.ownRank;
    versusState.selection[9] = job.value2;
    return true;
}

} // namespace

void DrawConnectingDots(const SurfaceView& target, int dots) {
    DrawSceneBackground(target, 0);
    ApplyShadeTable(target, 3);
    DrawCaptionBand(target, 0, 100, nullptr, 0);
    DrawConnectingCaption(target, 476, 258, 262, dots, 1);
}

int RankedBattleEntry(int node, int mode, int second) {
    mode = mode == 1 ? 1 : 0;
    char rankId[kTransferIdBuffer];
    MakeRankId(rankId);
    char fileName[32];
    if (FormatPlatoonFileName(fileName, sizeof fileName, rankId, mode) < 0) return -1;
    PlayUiSound(19);
    const int force = SumSquadForce(node) + (mode == 1 ? SumSquadForce(second) : 0);
    const char* heroName = gameState.chrTable[1].name;
    CBuffer payload;
    if (BuildPlatoonFile(payload, heroName, node, mode == 1 ? second : 0) < 0) return -1;

    SeedRand(randState, GetMilliseconds());
    const int32_t r1 = RandRange(101, 65535);
    const int32_t r2 = RandRange(101, 65535);
    PlaRecord record{};
    int failed = 0;
    if (FormatRegistrationUrl(urlBuffer, sizeof urlBuffer, mode, rankId, force, r1, r2, heroName) < 0) {
        FormatOnlineFailure(urlBuffer, sizeof urlBuffer, 750);
        failed = 1;
    }

    CThreadSlot slot;
    if (!failed) {
        rankedEntryJob = RankedEntryJob{};
        rankedEntryJob.record = &record;
        rankedEntryJob.mode = uint32_t(mode);
        rankedEntryJob.fileName = fileName;
        rankedEntryJob.payload = &payload;
        rankedEntryJob.random = randState;
        if (slot.Start(RankedEntryWorker) != 0) {
            FormatOnlineFailure(urlBuffer, sizeof urlBuffer, 759);
            failed = 1;
        }
    }
    if (!failed) {
        // The wait, at the frame period in force: as many frames as the limit, and as long in
        // real time (at the usual period when frames are not paced), so neither a fast machine,
        // Shift nor a headless run can cut the server's time short.
        const auto start = std::chrono::steady_clock::now();
        const int64_t period = framePeriodUs > 0 ? framePeriodUs : kDefaultFramePeriodUs;
        const auto limit = std::chrono::microseconds(period * int64_t(kRegistrationFrames));
        bool gaveUp = false;
        for (int frame = 0; slot.Running(); ++frame) {
            DrawConnectingDots(screenView, (frame / 3) % 4);
            if (EndFrame(1) == -1) {
                StopRegistration(slot, mode);
                return -1;
            }
            if (frame >= kRegistrationFrames - 1 && slot.Running() &&
                std::chrono::steady_clock::now() - start >= limit) {
                gaveUp = true;
                break;
            }
        }
        if (gaveUp) {
            StopRegistration(slot, mode);
            FormatOnlineFailure(urlBuffer, sizeof urlBuffer, 759);
            failed = 1;
        } else {
            JoinRegistration(slot, mode);
            if (slot.Status() != 0) failed = 1;
        }
    }
    if (!failed && !TakeRegistration(record, mode)) {
        FormatOnlineFailure(urlBuffer, sizeof urlBuffer, 750);
        failed = 1;
    }

    if (failed) {
        DrawSceneBackground(screenView, 0);
        PlayUiSound(18);
        char text[kUrlBufferSize];
        std::memcpy(text, urlBuffer, sizeof text);
        text[sizeof text - 1] = 0;
        if (ShowOnlineMessage(text) == -1) return -1;
        PlayUiSound(3);
        return 1;
    }

    DrawSceneBackground(screenView, 0);
    PlayUiSound(20);
    char text[512];
    FormatText(text, langText.Get(62), {versusState.opponentName, versusState.selection[6]});
    if (ShowOnlineMessage(text) == -1) return -1;
    char rankLine[256];
    FormatText(rankLine, langText.Get(61), {versusState.selection[7]});
    battleLog.AddBanner(rankLine, 19, true);
    battleLog.AddBanner(text, 19, true);
    return 0;
}

int RunConnectingScreen(CThreadSlot& slot) {
    if (!slot.Running()) return 0;
    // Without a saved picture the wait still runs, only without its caption.
    const SurfaceView saved = savedScreen.pixels ? savedScreen.GetView() : SurfaceView{};
    const size_t bytes = size_t(kScreenWidth) * kScreenHeight * sizeof(uint16_t);
    if (saved.pixels) {
        std::memcpy(saved.pixels, screenView.pixels, bytes);
        ApplyShadeTable(saved, 3);
        DrawCaptionBand(saved, 0, 100, nullptr, 0);
        DrawConnectingCaption(saved, 480, 260, 260, 0, 0);
    }
    slot.SetFlags(CThreadSlot::kStopRequest);
    const int captionEnd = 480 + MeasureAlphaText("Connecting", kCaptionFont) / 2;
    while (slot.Running()) {
        Sleep(1);
        if (saved.pixels) {
            std::memcpy(screenView.pixels, saved.pixels, bytes);
            const int dots = int((frameCounter >> 2) & 3);
            for (int i = 0; i < dots; ++i)
                DrawAlphaText(screenView, screenView, captionEnd + 5 * i, 264, ".", kCaptionFont);
        }
        if (EndFrame(0) == -1) return -1;
    }
    return 0;
}
