// Save slots: the whole game state, compressed and guarded by two check
// values, one file per slot beside the executable ("save_mg3_%d.dat"; slots
// 1-5 are the five save slots, 11-15 the system menu's second save of each),
// and the play-time clock kept inside the game state.
#pragma once

#include "army/game_state.h"

#include <cstddef>
#include <cstdint>

struct CBuffer;

// The 32-byte header in front of the compressed body.
struct SaveFileHeader {
    uint16_t magic;     // 0x5A31
    uint16_t version;   // 211
    uint32_t rawSize;   // 152712
    uint32_t rawCheck;  // SumSaveBytes over the state with saveCheck 0, number playSeconds
    uint32_t bodyCheck; // SumSaveBytes over the stored body, number the seed byte
    uint32_t bodySize;  // B
    uint8_t seed;       // start of the byte chain
    uint8_t zero[11];
};
static_assert(sizeof(SaveFileHeader) == 32);

inline constexpr uint16_t kSaveMagic = 0x5A31;
inline constexpr uint16_t kSaveVersion = 211;
inline constexpr uint32_t kSaveHeaderSize = 32;
// A file is at most twice the raw size: the work buffer the body is built in.
inline constexpr uint32_t kSaveMaxFileSize = 2 * kGameStateSize;

// Millisecond clock of the last play-time update; 0 before the first.
extern uint32_t playClockRef;

// True for the slot numbers the game uses: 1-5 and 11-15.
bool IsSaveSlot(int slot);
// "save_mg3_<slot>.dat" in the executable's folder; false when it does not fit.
bool SaveSlotPath(int slot, char* out, size_t size);

// Sum of the block's bytes (unsigned, 32 bits) times an odd multiplier chosen
// by the number, so any change of the sum changes the result.
uint32_t SumSaveBytes(const void* block, size_t length, uint32_t number);

// Adds the seconds passed since the last update to playSeconds (saturating).
void UpdatePlayTime();
// "PlayTime h:mm:ss" of the current play time into out; returns out.
char* FormatPlayTime(char* out, size_t size);

// Builds a complete save file from gameState (version, save id and check
// values are written into the state first). 0, or -1 when memory or the
// compression fails.
int BuildSaveImage(CBuffer& out);

// Checks a save file image and expands it into `out` (which is scratch: it
// holds garbage on failure). 0 valid, 1 invalid or damaged, -1 no memory.
int CheckSaveImage(const uint8_t* data, size_t size, GameState& out);

// Writes the slot. Without a prepared image the file is built from gameState;
// a prepared image (a complete save file from the save transfer) is checked and
// written as it is. The file goes to a temporary name and is renamed over the
// slot, so a failure keeps the old save. When outImage is given it receives
// the bytes written. 0 written; 1 the file could not be written (after the
// write-error box) or the prepared image is not a valid save; -1 no memory or
// the compression failed.
int SaveGame(int slot, CBuffer* outImage = nullptr, const CBuffer* prepared = nullptr);

// Loads the slot into gameState. 0 loaded; 1 missing, invalid or damaged (the
// game in memory is then left as it was); -1 no memory. After a load
// saveCheck is 0 and playSeconds never falls below the time already played.
int LoadGame(int slot);
// The same from a save file image in memory.
int LoadGameImage(const uint8_t* data, size_t size);

