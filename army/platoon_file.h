// Platoon files: one (".pla1") or two (".pla2") of the player's platoons with
// up to five soldiers each, their weapons and magic weapons, and the owner's
// name. They meet in the arena (files in "pla", built-in entries of DATA.LE7)
// and in the ranked battle. The record is compressed, scrambled with a key
// from two seeds and an 8-byte table, guarded by two check words and chained.
#pragma once

#include "army/game_state.h"

#include <cstddef>
#include <cstdint>

struct CBuffer;

// The unpacked content of a platoon file. 6760 bytes.
struct PlaRecord {
    char owner[63];          // 0: NUL-terminated
    uint8_t platoonCount;    // 63: 1 or 2
    uint32_t transferIdHigh; // 64: zero in the files the game writes (once the owner's transfer id)
    uint32_t transferIdLow;  // 68
    uint32_t randomWord;     // 72
    uint8_t zero76[32];      // 76
    uint8_t soldiers[2];     // 108: soldiers in platoon 1 and 2 (0-5)
    uint8_t zero110[2];      // 110
    uint16_t strength[2];    // 112: strength of platoon 1 and 2
    uint8_t zero116[4];      // 116
    CChr units[20];          // 120: platoon 1 in slots 0-4, platoon 2 in 5-9
    CItem weapons[20];       // 4520: the weapon of the soldier in the same slot
    CItem magicWeapons[20];  // 5640: the magic weapon of the soldier in the same slot
};
static_assert(sizeof(PlaRecord) == 6760);
static_assert(offsetof(PlaRecord, platoonCount) == 63 && offsetof(PlaRecord, transferIdHigh) == 64);
static_assert(offsetof(PlaRecord, randomWord) == 72 && offsetof(PlaRecord, soldiers) == 108);
static_assert(offsetof(PlaRecord, strength) == 112 && offsetof(PlaRecord, units) == 120);
static_assert(offsetof(PlaRecord, weapons) == 4520 && offsetof(PlaRecord, magicWeapons) == 5640);

struct PlaFileHeader {
    uint8_t type;    // 0x12 one platoon, 0x22 two
    uint8_t version; // 1
    uint8_t zero;
    uint8_t tableStart; // scramble table start, 0-7
    uint32_t checkA;
    uint32_t checkB;
    uint32_t seed1;
    uint32_t seed2;
    uint32_t bodySize;
    uint32_t rawSize; // 6760
    uint32_t randomWord;
    char owner[64]; // NUL-terminated; readers use at most its first 31 bytes
};
static_assert(sizeof(PlaFileHeader) == 96);

inline constexpr uint8_t kPlaTypeOne = 0x12;
inline constexpr uint8_t kPlaTypeTwo = 0x22;
inline constexpr uint32_t kPlaRawSize = sizeof(PlaRecord);
inline constexpr uint32_t kPlaHeaderSize = sizeof(PlaFileHeader);
inline constexpr uint32_t kPlaMaxFileSize = kPlaHeaderSize + kPlaRawSize; // 6856
inline constexpr int kPlaOwnerCut = 31;
inline constexpr int kPlaSoldiersPerPlatoon = 5;

// The file type of a platoon index: 0 -> ".pla1", 1 -> ".pla2".
inline uint8_t PlatoonFileType(int platoonIndex) {
    return platoonIndex ? kPlaTypeTwo : kPlaTypeOne;
}

// Strength of a squad node as written into a platoon file. The unit rules
// install their squad force sum at start-up; until then the members' cached
// forces are added up.
using SquadStrengthHook = uint32_t (*)(int node);
void SetSquadStrengthHook(SquadStrengthHook hook);

// Fills a record from one or two squad nodes (node2 0 for none) and packs it.
// Returns the file size, or -1 (no memory, a node that is not a squad).
int BuildPlatoonFile(CBuffer& out, const char* ownerName, int node1, int node2);

// Packs a record: reseeds randState from the clock. The owner field is a
// NUL-terminated name of up to 63 bytes (null for none). Returns 96 + B, or -1.
int PackPlatoonFile(CBuffer& out, const PlaRecord& record, uint8_t type, uint32_t randomWord,
                    const char* ownerField);

// Unpacks a file (path) or a memory image (image, path ignored) of the
// expected type into out (6760 bytes and 8 spare). 1 valid, 0 invalid, -1 no memory.
int UnpackPlatoonFile(const char* path, CBuffer& out, uint8_t expectedType, const CBuffer* image);

// The arena's file list: the owner name from the header (cut to 31 bytes on a
// character boundary, mark-up removed), the summed strength and soldier count.
// Valid only when the record's owner, cut and cleaned the same way, matches.
// 1 valid, 0 invalid, -1 no memory.
int ReadPlatoonFileInfo(const char* path, char* outName, size_t outNameSize, int platoonIndex,
                        int* outStrength, int* outSoldiers);

// Unpacks from the memory image, the built-in archive entry or the file, and
// checks the record (ValidatePlaRecord). 1 valid, 0 invalid, -1 no memory.
int LoadPlatoonRecord(const char* path, int platoonIndex, PlaRecord& out, bool fromArchive,
                      const CBuffer* image);

// The checks of LoadPlatoonRecord on a record already in memory: the second
// platoon's soldier count is non-zero exactly when two platoons are expected,
// both counts are at most 5, the owner name ends, and every index the game will
// use is in range (the soldiers' types, skills and names; the item kinds and
// names of all 20 weapon and magic-weapon slots). The platoon count byte is not checked: nothing reads it,
// the file type and the soldier counts say how many platoons there are. nullptr when sound, else what is
// wrong.
const char* ValidatePlaRecord(const PlaRecord& record, int platoonIndex);

// Copies a name with its "$" colour mark-up removed ("$" and a digit, "$-",
// "$G" and a number), cut to at most `cut` bytes on a character boundary first.
void CleanOwnerName(char* out, size_t outSize, const char* name, size_t cut);
