/*
 * Sends the player's score to the web server and shows the ranking it returns. SendScoreRanking
 * shows the caption, makes the blocking request into a reply buffer, parses it into a
 * ScoreRanking, adds the player's own line, and runs RunScoreList. RunScoreList draws the list's
 * frame and title once into savedScreen. Each frame it copies that picture back and draws only the
 * visible rows through DrawScoreRows, which uses ScoreRowsShown and FormatScoreRow. A music pause
 * started for a first-place fanfare is undone by ResumeMusic once the list or the "NO DATA"
 * message closes.
 */
#include "screens/online/score_ranking.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "army/game_state.h"
#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/input.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/data/buffer.h"
#include "engine/data/text_format.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/boxes.h"
#include "engine/ui/list_view.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "online/http_client.h"
#include "online/request_urls.h"
#include "screens/online/online_message.h"
#include "screens/scene_redraw.h"

namespace {

// The size reserved for the server's reply; HttpGetText reports how much of it was filled.
constexpr uint32_t kScoreReplyBytes = 60000;
// The widest a name may be in pixels of font 0; longer names are cut before the row is formatted.
constexpr int kNameWidth = 232;

// The failure of the exchange: sound 18 and the message. 0, or -1.
int ShowScoreFailure() {
    PlayUiSound(18);
    return ShowOnlineMessage("FAILED : Internet connect", 1, 300);
}

// Brings the music back after the fanfare, if it was paused for it.
void ResumeMusic(bool paused) {
    // Sound effects are stopped before the music is unpaused, so the fanfare does not play over
    // the music.
    if (!paused) return;
    StopAllSe();
    ToggleMusicPause();
}

// The list page: the frame and the title drawn once into the saved picture, then the rows over
// a copy of it each frame until the list is closed. 0, or -1.
int RunScoreList(const ScoreRanking& ranking) {
    // The list needs the saved picture as its backdrop; without one the list cannot be shown.
    if (!savedScreen.pixels) return -1;
    const SurfaceView saved = savedScreen.GetView();
    DrawSceneBackground(saved, 0);
    ApplyShadeTable(saved, 3);
    BlurRect(saved, 2, 0, 0, kScreenWidth, kScreenHeight);
    DrawFrameBox(saved, kScoreListX, kScoreListY, kScoreListW, kScoreListH, 0x7FFF, 0x1041, false);
    DrawAutoTextBox(saved, 0, -193, "- $0Grisk world Score Ranking$- -", 0, 0x7FC2);

    // A row for each entry and one more, which holds the own line below a full list.
    const int own = ranking.ownRank > 0 ? ranking.ownRank : 1;
    CListView& view = listView;
    // The content height has one more row than there are entries. The start scroll puts the own
    // rank at the top: for ownRank 5 it is 4 × 21 = 84.
    view.Init(saved, kScoreListX, kScoreListY, kScoreListW, kScoreListH,
              (ranking.count + 1) * kScoreRowHeight, (own - 1) * kScoreRowHeight, kScoreRowHeight, false);
    // Rows are clipped to this band, so a row scrolled half out at the top or bottom is cut at the
    // frame's inside edge.
    const SurfaceView clip{nullptr, kScoreListX, 106, kScoreListW, 327, 0};
    for (;;) {
        // Each frame starts from a clean copy of the frame and title, so rows from the last scroll
        // position never stay on screen.
        std::memcpy(screenView.pixels, saved.pixels, size_t(kScreenWidth) * kScreenHeight * sizeof(uint16_t));
        // An Update result of 1 means the list was closed.
        if (view.Update(screenView, true) == 1) return 0;
        DrawScoreRows(screenView, clip, ranking, view.scroll);
        if (EndFrame(1) == -1) return -1;
    }
}

} // namespace

void FormatScoreRow(const ScoreEntry& entry, int32_t ownRank, const char* name, char* line, size_t lineSize,
                    char* playTime, size_t playTimeSize) {
    const bool own = entry.rank == ownRank;
    // The own line's name is wrapped in the $0…$- markup, which highlights it.
    FormatText(line, lineSize, own ? "Rank.%d : $0%s$- : %s%d" : "Rank.%d : %s : %s%d",
               {int(entry.rank), name, "SC.", entry.score});
    // Hours are whole and rounded down, so 7200 seconds gives "PlayTime 2h" and 3599 gives "0h". A
    // time of zero or less is shown as "---h".
    if (entry.playSeconds > 0)
        FormatText(playTime, playTimeSize, "PlayTime %dh", {entry.playSeconds / 3600});
    else
        FormatText(playTime, playTimeSize, "PlayTime ---h");
}

int ScoreRowsShown(const ScoreRanking& ranking, int scroll, int* out) {
    int n = 0;
    // The first index is the first row the scroll touches; scroll 84 starts at index 4. A negative
    // scroll gives no rows. The bound includes index kScoreEntries, the slot after a full table.
    for (int i = scroll / kScoreRowHeight; i >= 0 && i <= kScoreEntries && n < kScoreRowsShown; ++i) {
        if (ranking.entries[i].rank == 0) break;
        // The count test covers only the table proper, so the slot at kScoreEntries is drawn
        // whenever its rank is set.
        if (i < kScoreEntries && i >= ranking.count) break;
        out[n++] = i;
    }
    return n;
}

void DrawScoreRows(const SurfaceView& target, const SurfaceView& clip, const ScoreRanking& ranking,
                   int scroll) {
    int rows[kScoreRowsShown];
    const int n = ScoreRowsShown(ranking, scroll, rows);
    // A scroll that is not a whole number of rows moves the first row up. For scroll 30 the list
    // starts at index 1 with top 112 − 9 = 103, above the clip's top of 106, so that row is cut.
    const int top = 112 - scroll % kScoreRowHeight;
    for (int k = 0; k < n; ++k) {
        const ScoreEntry& e = ranking.entries[rows[k]];
        char name[sizeof e.name + 4];
        // The stored name may fill its whole field without a terminator, so it is copied and ended
        // here before any text call reads it.
        std::memcpy(name, e.name, sizeof e.name);
        name[sizeof e.name] = 0;
        pfFonts[0].TruncateToWidth(name, kNameWidth);
        char line[160];
        char playTime[32];
        FormatScoreRow(e, ranking.ownRank, name, line, sizeof line, playTime, sizeof playTime);
        const int y = top + k * kScoreRowHeight;
        pfFonts[0].DrawText(target, clip, 138, y, line);
        pfFonts[0].DrawText(target, clip, 822, y, playTime, 2);
    }
}

int SendScoreRanking(int32_t playerId, int32_t score, const char* rankId) {
    const char* name = gameState.chrTable[1].name;
    // The key is a random value with the sign bit cleared, so it is never negative.
    const int32_t key = int32_t(RandNext(randState) & 0x7FFFFFFFu);
    PlayUiSound(19);
    DrawCaptionBand(screenView, 0, 100, "Connecting...", 0);
    // The request blocks the main thread, so the caption is presented before it starts.
    PresentPaced();

    CBuffer reply;
    if (reply.Reserve(kScoreReplyBytes, true) != 0) return -1;
    ResetInputState(inputState);
    if (frameHooks.clearSceneCommand) frameHooks.clearSceneCommand();

    char url[kUrlBufferSize];
    int got = 0;
    if (FormatScoreUrl(url, sizeof url, score, playerId, name, rankId, key, gameState.playSeconds / 12) >=
            0 &&
        HttpConnect() == 0)
        got = HttpGetText(url, &reply);
    // The connection is closed in every case, including when no request was made.
    CloseConnection();
    auto ranking = std::make_unique<ScoreRanking>();
    if (got <= 0 ||
        ParseScoreReply(reinterpret_cast<const char*>(reply.data), size_t(got), ranking.get()) != 0)
        return ShowScoreFailure();

    ApplyShadeTable(screenView, 3);
    bool paused = false;
    // The fanfare plays only for a positive score that the server ranks first. The music is paused
    // for it, and ResumeMusic undoes that on both later paths.
    if (ranking->ownRank == 1 && score > 0) {
        PlayUiSound(111);
        ToggleMusicPause();
        paused = true;
    }
    if (ScoreRankingIsEmpty(*ranking)) {
        PlayUiSound(5);
        if (ShowOnlineMessage("NO DATA") == -1) return -1;
        ResumeMusic(paused);
        return 0;
    }
    // The own line is added only after the emptiness check, so an empty ranking still shows "NO
    // DATA".
    AddOwnScoreLine(ranking.get(), name, score, int32_t(gameState.playSeconds));
    PlayUiSound(22);
    PlayUiSound(20);
    if (RunScoreList(*ranking) == -1) return -1;
    PlayUiSound(5);
    ResumeMusic(paused);
    PlayUiSound(17);
    PlayUiSound(5);
    return 0;
}
