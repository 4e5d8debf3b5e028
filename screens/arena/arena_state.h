// The arena's shared records: the tournament bracket, the listed platoon files, the folder the
// file picker chose, and the units of the enemy side that platoon records become.
#pragma once
#include <cstddef>
#include <cstdint>

#include "army/platoon_file.h"
#include "engine/data/sort_list.h"

// Arena kinds (versusState.kind).
enum ArenaKind : uint8_t {
    kArenaLadder = 1, // against a built-in platoon of a ladder
    kArenaSquads = 2, // tournament of the player's own squads
    kArenaOnline = 3, // ranked battle against a downloaded platoon
    kArenaFiles = 4,  // tournament of platoon files
};

// versusState.selection: the picked squads 0-3, then these words.
enum ArenaSelection : int {
    kSelPickCount = 4, // squads to pick
    kSelFileCount = 5, // files listed
    kSelPlace = 6,     // the chosen ladder place
};

constexpr int kArenaPathSize = 260;
constexpr int kArenaFileMax = 16;
constexpr int kArenaBracketCapacity = 24;

struct ArenaFileEntry {
    char path[kArenaPathSize];
    char owner[64];
    int32_t strength; // of the file's platoons together (0 once knocked out)
    int32_t soldiers;
    int32_t key;
};

extern ArenaFileEntry arenaFileList[kArenaFileMax];
// Items are squad nodes (squad tournament) or arenaFileList indices (file tournament). The
// owner words are the in-use count and the last index.
extern CSortList arenaBracket;
// The folder the platoon files are listed from ("pla" under the executable's folder, or a
// folder under it the picker chose), with its final '/'.
extern char arenaPathBuffer[kArenaPathSize];

inline int32_t& ArenaBracketCount() {
    return arenaBracket.owner[0];
}
inline int32_t& ArenaBracketLast() {
    return arenaBracket.owner[1];
}
// Allocates the bracket's 24 entries the first time, then clears the entries and both counts.
// 0, or -1 when the allocation fails.
int ResetArenaBracket();
// Appends an entry; false when the bracket is full.
bool AddBracketEntry(intptr_t item, intptr_t key, int32_t subKey);

// Releases every enemy unit (slots 110-365) with its weapon and magic weapon deleted, so nothing
// an imported platoon brought joins the player's stock, and marks the enemy side's squads as
// enemy side again.
void ClearEnemyUnits();
// Why a platoon record cannot be imported, or nullptr: the file checks, every soldier's type,
// the weapons' item kinds (below 188) and abilities (below 53), skill ids (below 83), room for the
// units and items, and the enemy squads that receive them.
const char* CheckImportRecord(const PlaRecord& record, int side);
// Makes the record's platoons the enemy side's squads 2*side and 2*side + 1 (unit side bits =
// side) with their weapons, and points versusState's platoons of that side at them. The whole
// record is checked first: 0 (nothing made) when CheckImportRecord refuses it, else 1.
int ImportPlatoon(int side, const PlaRecord& record);
// Every member still standing falls at once (the versus countdown's loser). 0.
int KnockOutSquad(int squad);
