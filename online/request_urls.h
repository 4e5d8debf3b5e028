// The web server's file names and request URLs (server address, path and query, no scheme), as
// the save transfer, the ranked battle and the score ranking send them. Every id is checked to
// be one the game can write (13 characters of its alphabet) before it goes into a path or a
// query, and names are sanitized, converted to UTF-8 and percent-encoded, so nothing taken from
// a save or a reply can change what a request asks for. Each returns the text's length, or -1
// (out then holds "") for a bad id or mode, or when the result would not fit.
#pragma once
#include <cstddef>
#include <cstdint>

// "Z<LinkID>.dat": a save on the server.
int FormatSaveFileName(char* out, size_t size, const char* linkId);
// "P<RankId>.pla1" (mode 0, one platoon) or ".pla2" (mode 1).
int FormatPlatoonFileName(char* out, size_t size, const char* rankId, int mode);

// Save transfer.
int FormatSaveUploadUrl(char* out, size_t size);
int FormatSaveDownloadUrl(char* out, size_t size, const char* linkId);
int FormatSaveDeleteUrl(char* out, size_t size, const char* linkId);
int FormatIsFileUrl(char* out, size_t size, const char* linkId);

// Ranked battle. `nameCp932` is the first hero's name as the game keeps it.
int FormatRegistrationUrl(char* out, size_t size, int mode, const char* rankId, int32_t force, int32_t r1,
                          int32_t r2, const char* nameCp932);
int FormatPlatoonUploadUrl(char* out, size_t size);
int FormatOpponentPlatoonUrl(char* out, size_t size, const char* opponentId, int mode);
int FormatWinReportUrl(char* out, size_t size, int platoonsPerSide, const char* rankId,
                       const char* opponentId, int32_t opponentValue);
int FormatRankListUrl(char* out, size_t size, int platoonsPerSide, const char* rankId);

// Score ranking: the check value is computed from id, score and key.
int FormatScoreUrl(char* out, size_t size, int32_t score, int32_t playerId, const char* nameCp932,
                   const char* rankId, int32_t key, uint32_t playTime12);

// The name as a query value: sanitized (spaces too), UTF-8, percent-encoded.
void FormatNameParameter(char* out, size_t size, const char* nameCp932);
