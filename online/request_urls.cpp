/*
 * Builds the web server's file names and request URLs, where each public function checks its ids
 * and mode first and then hands a path and query to Format, which puts the server address text
 * from ServerHostText in front of them. Finish turns every formatting result into the shared
 * convention of the length, or -1 with out emptied. Ids must pass IsEncodedTransferId before they
 * enter a path or query, and names go through FormatNameParameter. The check values come from
 * transfer_ids and are printed as long long.
 */
#include "online/request_urls.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/data/code_page.h"
#include "engine/data/sjis.h"
#include "online/http_client.h"
#include "online/server_address.h"
#include "online/transfer_ids.h"

namespace {

// Names longer than this are cut before they are sent (a hero's name is far shorter).
constexpr size_t kMaxName = 64;

// A result of n equal to or above size means snprintf needed more room than out has, so a cut URL
// is never returned: for size 16 and n 16 the NUL would need a seventeenth byte, and the answer is
// -1 with out emptied.
int Finish(char* out, size_t size, int n) {
    if (n < 0 || size_t(n) >= size) {
        if (out && size) out[0] = 0;
        return -1;
    }
    return n;
}

// The server address, then the formatted path and query.
int Format(char* out, size_t size, const char* format, ...) {
    // A null or zero-sized out cannot even hold the empty text, so it is left alone.
    if (!out || size == 0) return -1;
    char host[256];
    ServerHostText(host, sizeof host);
    const int h = snprintf(out, size, "%s", host);
    // When the host text alone fills out, no path is appended and Finish clears what was written.
    if (h < 0 || size_t(h) >= size) return Finish(out, size, -1);
    va_list args;
    va_start(args, format);
    // The path goes after the host into the bytes left over, and Finish checks the total h + n
    // against the whole size: a 10-byte host, a 60-byte path and size 64 give 70, so the answer is
    // -1.
    const int n = vsnprintf(out + h, size - size_t(h), format, args);
    va_end(args);
    return Finish(out, size, n < 0 ? -1 : h + n);
}

// Decoding alone would also let through a last symbol with an inconsistent sign, but
// IsEncodedTransferId re-encodes the id, so only texts EncodeTransferId can write pass.
bool IsLinkId(const char* id) {
    return IsEncodedTransferId(id, linkAlphabet);
}

bool IsRankId(const char* id) {
    return IsEncodedTransferId(id, rankAlphabet);
}

// Returning null for any other mode lets one call serve both as the mode check and as the
// extension.
const char* PlatoonExtension(int mode) {
    return mode == 0 ? ".pla1" : mode == 1 ? ".pla2" : nullptr;
}

} // namespace

int FormatSaveFileName(char* out, size_t size, const char* linkId) {
    if (!out || size == 0) return -1;
    if (!IsLinkId(linkId)) return Finish(out, size, -1);
    // "Z", 13 id characters and ".dat" make 18 characters, which fits the 32-byte name buffers of
    // the callers below.
    return Finish(out, size, snprintf(out, size, "%s%s.dat", "Z", linkId));
}

int FormatPlatoonFileName(char* out, size_t size, const char* rankId, int mode) {
    if (!out || size == 0) return -1;
    // The mode is checked through PlatoonExtension, so only 0 and 1 ever reach the snprintf.
    if (!IsRankId(rankId) || !PlatoonExtension(mode)) return Finish(out, size, -1);
    return Finish(out, size, snprintf(out, size, "%s%s%s", "P", rankId, PlatoonExtension(mode)));
}

int FormatSaveUploadUrl(char* out, size_t size) {
    return Format(out, size, "%s", "/mg3/upld.php");
}

int FormatSaveDownloadUrl(char* out, size_t size, const char* linkId) {
    if (!IsLinkId(linkId)) return Finish(out, size, -1);
    return Format(out, size, "%s%s%s.dat", "/mg3/dt/", "Z", linkId);
}

int FormatSaveDeleteUrl(char* out, size_t size, const char* linkId) {
    char name[32];
    // The file name is built the same way the save itself is named, and a bad id empties out
    // before anything is formatted.
    if (FormatSaveFileName(name, sizeof name, linkId) < 0) return Finish(out, size, -1);
    return Format(out, size, "%s?f=%s", "/mg3/del.php", name);
}

int FormatIsFileUrl(char* out, size_t size, const char* linkId) {
    char name[32];
    if (FormatSaveFileName(name, sizeof name, linkId) < 0) return Finish(out, size, -1);
    return Format(out, size, "%s?f=%s", "/mg3/isfile.php", name);
}

void FormatNameParameter(char* out, size_t size, const char* nameCp932) {
    char name[kMaxName + 1];
    // A null name is treated as empty, and the copy lands in a buffer of kMaxName + 1 bytes, so at
    // most kMaxName bytes reach the sanitizing and encoding steps.
    CopyTextSjis(name, sizeof name, nameCp932 ? nameCp932 : "");
    SanitizeText(name, false);
    UrlEncode(ToUtf8(name), out, size);
}

int FormatRegistrationUrl(char* out, size_t size, int mode, const char* rankId, int32_t force, int32_t r1,
                          int32_t r2, const char* nameCp932) {
    if (!IsRankId(rankId) || (mode != 0 && mode != 1)) return Finish(out, size, -1);
    // Twelve output bytes for each byte of the cut name leave room for the growth from the UTF-8
    // conversion and for the %XX escaping, which triples each byte.
    char name[kMaxName * 12 + 1];
    FormatNameParameter(name, sizeof name, nameCp932);
    // The mode goes out as 1 or 2, and "ch" is computed from the same force, r1, r2 and id that
    // the query carries.
    return Format(out, size, "%s?pla=%d&id=%s&f=%d&r1=%d&r2=%d&ch=%lld&nm=%s", "/mg3/stm/rankr.php", mode + 1,
                  rankId, force, r1, r2,
                  static_cast<long long>(RegistrationCheckValue(force, r1, r2, rankId)), name);
}

int FormatPlatoonUploadUrl(char* out, size_t size) {
    return Format(out, size, "%s", "/mg3/stm/up.php");
}

int FormatOpponentPlatoonUrl(char* out, size_t size, const char* opponentId, int mode) {
    char name[32];
    // The opponent's id is validated inside FormatPlatoonFileName, so a malformed id taken from a
    // reply never reaches the path.
    if (FormatPlatoonFileName(name, sizeof name, opponentId, mode) < 0) return Finish(out, size, -1);
    return Format(out, size, "%s%s", "/mg3/stm/pla/", name);
}

int FormatWinReportUrl(char* out, size_t size, int platoonsPerSide, const char* rankId,
                       const char* opponentId, int32_t opponentValue) {
    // Both ids are checked, because the opponent's id comes from a registration reply rather than
    // from the game.
    if (!IsRankId(rankId) || !IsRankId(opponentId)) return Finish(out, size, -1);
    return Format(out, size, "%s?pla=%d&id=%s&id2=%s&p=%lld", "/mg3/stm/win.php", platoonsPerSide, rankId,
                  opponentId, static_cast<long long>(WinReportCheckValue(opponentId, opponentValue)));
}

int FormatRankListUrl(char* out, size_t size, int platoonsPerSide, const char* rankId) {
    if (!IsRankId(rankId)) return Finish(out, size, -1);
    return Format(out, size, "%s?pla=%d&id=%s", "/mg3/stm/rget.php", platoonsPerSide, rankId);
}

int FormatScoreUrl(char* out, size_t size, int32_t score, int32_t playerId, const char* nameCp932,
                   const char* rankId, int32_t key, uint32_t playTime12) {
    if (!IsRankId(rankId)) return Finish(out, size, -1);
    char name[kMaxName * 12 + 1];
    FormatNameParameter(name, sizeof name, nameCp932);
    // The dg and nan fields are always sent as 0, and the own RankId travels as etc.
    return Format(out, size, "%s?dg=%d&nan=%d&sc=%d&id=%d&nm=%s&etc=%s&chk=%lld&key=%d&t=%u",
                  "/mg3/rank_sc.php", 0, 0, score, playerId, name, rankId,
                  static_cast<long long>(ScoreCheckValue(playerId, score, key)), key, playTime12);
}
