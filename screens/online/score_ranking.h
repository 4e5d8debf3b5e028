// The score ranking of the score-attack world: the high score sent to the web server, and the
// list of up to a hundred lines it returns shown in a scrolling list with the player's own line
// highlighted. The request runs on the main thread behind a caption.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/render/surface_view.h"
#include "online/reply_parsers.h"

// Sends the score with the player id and the RankId text and shows the ranking. 0 done
// (including the failure message), -1 window closing or no memory.
int SendScoreRanking(int32_t playerId, int32_t score, const char* rankId);

// The list's geometry: rectangle, rows, and the rows shown for a scroll offset.
constexpr int kScoreListX = 130, kScoreListY = 104, kScoreListW = 700, kScoreListH = 331;
constexpr int kScoreRowHeight = 21;
constexpr int kScoreRowsShown = 16;

// One row's texts: the line ("Rank.%d : ..."), the play-time label, and whether it is the own
// line. The name is cut to its width by the caller's font.
void FormatScoreRow(const ScoreEntry& entry, int32_t ownRank, const char* name, char* line, size_t lineSize,
                    char* playTime, size_t playTimeSize);

// The entries drawn for a scroll offset: their indices into out (at most kScoreRowsShown), in
// order, from the first visible one up to an empty entry or the end of the table. The count.
int ScoreRowsShown(const ScoreRanking& ranking, int scroll, int* out);

// The rows of the list into the target, clipped, at the scroll offset.
void DrawScoreRows(const SurfaceView& target, const SurfaceView& clip, const ScoreRanking& ranking,
                   int scroll);
