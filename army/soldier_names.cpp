/*
 * Makes a default name for a new soldier and tests whether a name may be used. A Japanese game
 * draws lines from the list for the gender. Otherwise the job's type name gets a number from a
 * per-job counter in gameState, which is saved with the game, so the numbering carries across
 * sessions. Either way a name is taken only when IsNameUnused accepts it.
 */
#include "army/soldier_names.h"

#include <cstdio>
#include <cstring>

#include "army/game_state.h"
#include "army/game_tables.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/data/sjis.h"
#include "engine/data/text_lines.h"

namespace {

// Draws from a name list before giving up on finding an unused name.
constexpr int kNameTries = 2000;

// The same name, byte for byte, as a unit's name of at most 24 bytes.
bool SameName(const char* name, const char (&unitName)[24]) {
    // strnlen keeps the comparison inside the 24 bytes when a unit's name fills them all without a
    // NUL.
    const size_t n = strnlen(unitName, sizeof unitName);
    return std::strlen(name) == n && std::memcmp(name, unitName, n) == 0;
}

} // namespace

void MakeDefaultSoldierName(char* dst, size_t cap, int gender, int job) {
    if (!dst || cap == 0) return;
    if (IsJapanese()) {
        const CTextLines& list = nameLists[1 + (gender & 1)];
        const int lines = list.Count();
        if (lines <= 0) return;
        for (int tries = 0; tries < kNameTries; ++tries) {
            const char* name = list.Get(int(RandNext(randState) % uint32_t(lines)));
            // Empty lines and lines of a single space are skipped as not being names.
            if (name[0] == '\0' || std::strcmp(name, " ") == 0) continue;
            if (!IsNameUnused(name, 0)) continue;
            CopyTextSjis(dst, cap, name);
            return;
        }
        return;
    }
    // The double remainder maps any job to a counter 0-3. Job 3 gets counter 0; job 2 gets (-1 +
    // 4) % 4 = 3.
    uint8_t& counter = gameState.jobNameCounters[((job - 3) % 4 + 4) % 4];
    if (counter == 0) counter = 1;
    const char* stem = GetChrType(job).name;
    char name[48];
    for (int tries = 0; tries < 256; ++tries) {
        // The stem is cut to 24 bytes so the stem and number fit the 48-byte buffer.
        std::snprintf(name, sizeof name, "%.24s%d", stem, counter);
        if (IsNameUnused(name, 0)) {
            CopyTextSjis(dst, cap, name);
            ++counter;
            return;
        }
        ++counter;
    }
}

int IsNameUnused(const char* name, int except) {
    if (!name) return 0;
    const CTextLines& refused = nameLists[0];
    for (int i = 0; i < refused.Count(); ++i)
        if (std::strcmp(name, refused.Get(i)) == 0) return 0;
    for (int i = 1; i <= kLastPlayerUnit; ++i) {
        const CChr& c = gameState.chrTable[i];
        // Slots whose index is 0 are unused and skipped, as is `except`, so a unit keeping its own
        // name passes.
        if (c.index == 0 || i == except) continue;
        if (SameName(name, c.name)) return 0;
    }
    return 1;
}
