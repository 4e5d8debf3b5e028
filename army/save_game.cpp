// Save slots. The body is the LZSS-compressed game state, chained byte by
// byte from a seed; a load checks the stored body's sum before undoing the
// chain and the state's own sum after expanding it, and refuses anything that
// does not fit the state exactly or holds indices the rules could not use.
#include "army/save_game.h"
#include "engine/app/options_file.h"
#include "engine/app/runtime.h"

#include "army/session_state.h"
#include "engine/data/buffer.h"
#include "engine/data/file.h"
#include "engine/data/lzss.h"
#include "engine/platform/platform.h"
#include "engine/app/random.h"
#include "engine/app/system_message.h"
#include "engine/data/text_lines.h"
#include "engine/app/user_paths.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

// Zero means no update has run yet, so the first UpdatePlayTime only starts the clock and adds no
// time.
uint32_t playClockRef = 0;

namespace {

// The multiplier used when SumSaveBytes gets number 0; any other number n uses (n *
// kSumMultiplierStep) | 1.
constexpr uint32_t kSumMultiplierZero = 0x2F1B5C3Du;
constexpr uint32_t kSumMultiplierStep = 0x6C8E9CF5u;

// Checks run into this heap copy instead of gameState, so a refused image leaves the game in
// memory as it was. nullptr when allocation fails.
std::unique_ptr<GameState> NewScratchState() {
    return std::unique_ptr<GameState>(new (std::nothrow) GameState);
}

} // namespace

bool IsSaveSlot(int slot) {
    return (slot >= 1 && slot <= 5) || (slot >= 11 && slot <= 15);
}

bool SaveSlotPath(int slot, char* out, size_t size) {
    char name[32];
    std::snprintf(name, sizeof name, "save_mg3_%d.dat", slot);
    return FormatUserFilePath(out, size, name, 0);
}

uint32_t SumSaveBytes(const void* block, size_t length, uint32_t number) {
    const uint8_t* p = static_cast<const uint8_t*>(block);
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += p[i];
    // The OR makes every multiplier odd, and an odd factor is invertible modulo 2^32, so two
    // different sums with the same number never give the same result. Number 3 uses (3 *
    // kSumMultiplierStep) | 1.
    uint32_t multiplier = number == 0 ? kSumMultiplierZero : (number * kSumMultiplierStep) | 1u;
    return sum * multiplier;
}

void UpdatePlayTime() {
    if (playClockRef == 0) {
        playClockRef = GetMilliseconds();
        return;
    }
    uint32_t t = GetMilliseconds();
    // Unsigned subtraction. With the reference at 10000 and t at 12345, elapsed is 2345 and 2
    // seconds are added.
    uint32_t elapsed = t - playClockRef;
    if (t < playClockRef) elapsed = t + (0x7FFFFFFFu - playClockRef);
    uint32_t add = elapsed / 1000;
    AddSaturating(gameState.playSeconds, add);
    // The reference is t cut to a whole thousand, 12000 in the example, so the 345 ms past it fall
    // into the next interval.
    playClockRef = t - t % 1000;
}

char* FormatPlayTime(char* out, size_t size) {
    UpdatePlayTime();
    uint32_t s = gameState.playSeconds;
    if (out && size) std::snprintf(out, size, "PlayTime %u:%02u:%02u", s / 3600, (s / 60) % 60, s % 60);
    return out;
}

int BuildSaveImage(CBuffer& out) {
    UpdatePlayTime();
    // A load refuses a play time of 0 as damaged, so even a save made in the first second of
    // a session records at least one second.
    if (gameState.playSeconds == 0) gameState.playSeconds = 1;
    gameState.versionMark = kGameStateVersion;
    gameState.saveId = RandNext(randState) & 0x7FFFFFFFu;
    // saveCheck is 0 while the state is summed, and a load zeroes it again before summing, so both
    // see the same bytes. The sum's number is playSeconds, fixed above.
    gameState.saveCheck = 0;
    uint32_t rawCheck = SumSaveBytes(&gameState, kGameStateSize, gameState.playSeconds);
    gameState.saveCheck = rawCheck;

    CBuffer work;
    if (work.Reserve(kSaveMaxFileSize, true) == -1) return -1;
    // The output limit leaves room for the header, so a file never exceeds kSaveMaxFileSize, the
    // bound a load enforces.
    int64_t packed = CompressLzss(&gameState, kGameStateSize, work.data, kSaveMaxFileSize - kSaveHeaderSize);
    // A positive count also guarantees body[0] exists for the chain.
    if (packed <= 0) return -1;
    uint32_t bodySize = uint32_t(packed);

    // The save id and the seed are both drawn from randState, so two saves of one state store
    // different bodies.
    uint8_t seed = uint8_t(RandNext(randState) >> 8);
    uint8_t* body = work.data;
    // Each byte is XORed with the chained byte before it. With seed 0x05 and packed bytes 0x10,
    // 0x20, the stored bytes are 0x15, 0x35.
    body[0] ^= seed;
    for (uint32_t i = 1; i < bodySize; ++i)
        body[i] ^= body[i - 1];

    SaveFileHeader header{};
    header.magic = kSaveMagic;
    header.version = kSaveVersion;
    header.rawSize = kGameStateSize;
    header.rawCheck = rawCheck;
    // bodyCheck covers the chained bytes as stored, so a load can test them before undoing the
    // chain.
    header.bodyCheck = SumSaveBytes(body, bodySize, seed);
    header.bodySize = bodySize;
    header.seed = seed;

    if (out.Reserve(kSaveHeaderSize + bodySize, false) == -1) return -1;
    std::memcpy(out.data, &header, kSaveHeaderSize);
    std::memcpy(out.data + kSaveHeaderSize, body, bodySize);
    return 0;
}

int CheckSaveImage(const uint8_t* data, size_t size, GameState& out) {
    // A size above the header guarantees at least one body byte, which the unchaining reads.
    if (!data || size <= kSaveHeaderSize || size > kSaveMaxFileSize) return 1;
    SaveFileHeader header;
    std::memcpy(&header, data, kSaveHeaderSize);
    // The body size must account for every byte after the header, which keeps all reads of
    // `stored` inside data.
    if (header.magic != kSaveMagic || header.version != kSaveVersion || header.rawSize != kGameStateSize ||
        size_t(header.bodySize) + kSaveHeaderSize != size)
        return 1;
    const uint8_t* stored = data + kSaveHeaderSize;
    uint32_t bodySize = header.bodySize;
    if (SumSaveBytes(stored, bodySize, header.seed) != header.bodyCheck) return 1;

    CBuffer body;
    if (body.Reserve(bodySize, false) == -1) return -1;
    // Undo the chain: each stored byte is the packed byte XOR the stored byte before it.
    body.data[0] = uint8_t(stored[0] ^ header.seed);
    for (uint32_t i = 1; i < bodySize; ++i)
        body.data[i] = uint8_t(stored[i] ^ stored[i - 1]);

    // Zeroed first, so the state holds no stale bytes whatever the expansion writes.
    std::memset(&out, 0, sizeof out);
    int64_t expanded = ExpandLzss(body.data, bodySize, &out, kGameStateSize);
    // Any count other than kGameStateSize is refused.
    if (expanded != int64_t(kGameStateSize)) return 1;

    uint32_t loadedCheck = out.saveCheck;
    out.saveCheck = 0;
    // The check stored in the state must match both the sum over the expanded state and the
    // header's rawCheck.
    if (SumSaveBytes(&out, kGameStateSize, out.playSeconds) != loadedCheck || loadedCheck != header.rawCheck)
        return 1;
    if (out.versionMark != kGameStateVersion || out.playSeconds == 0 || out.loadGuard != 0) return 1;
    // ValidateGameState returning anything but nullptr refuses the state.
    if (ValidateGameState(out) != nullptr) return 1;
    return 0;
}

int SaveGame(int slot, CBuffer* outImage, const CBuffer* prepared) {
    char path[kPathMax + 64];
    if (!IsSaveSlot(slot) || !SaveSlotPath(slot, path, sizeof path)) {
        ShowWriteErrorBox();
        return 1;
    }
    CBuffer built;
    const uint8_t* image;
    uint32_t imageSize;
    // A prepared image is checked into scratch, so gameState is neither read nor changed.
    // CheckSaveImage's 1 or -1 is returned without the write-error box.
    if (prepared) {
        auto scratch = NewScratchState();
        if (!scratch) {
            NoteAllocationFailure();
            return -1;
        }
        int check = CheckSaveImage(prepared->data, prepared->size, *scratch);
        if (check != 0) return check;
        image = prepared->data;
        imageSize = prepared->size;
    } else {
        // `built` stays alive to the end, so `image` stays valid through the write and the copy.
        if (BuildSaveImage(built) == -1) return -1;
        image = built.data;
        imageSize = built.size;
    }
    if (WriteFileAtomic(path, image, imageSize) == -1) {
        ShowWriteErrorBox();
        return 1;
    }
    // The copy is made only after the write succeeded.
    if (outImage) {
        if (outImage->Reserve(imageSize, false) == -1) return -1;
        std::memcpy(outImage->data, image, imageSize);
    }
    return 0;
}

int LoadGameImage(const uint8_t* data, size_t size) {
    UpdatePlayTime();
    // Read before the check, so the loaded play time can be raised to the time already played.
    uint32_t now = gameState.playSeconds;
    auto scratch = NewScratchState();
    if (!scratch) {
        NoteAllocationFailure();
        return -1;
    }
    int result = CheckSaveImage(data, size, *scratch);
    if (result != 0) return result;
    // gameState is overwritten only after the image passed every check.
    std::memcpy(&gameState, scratch.get(), sizeof gameState);
    if (gameState.playSeconds < now) gameState.playSeconds = now;
    // The session records are not saved, so they are cleared after each load.
    ClearSessionState();
    return 0;
}

int LoadGame(int slot) {
    char path[kPathMax + 64];
    // An invalid slot returns 1 here without the write-error box that SaveGame shows.
    if (!IsSaveSlot(slot) || !SaveSlotPath(slot, path, sizeof path)) return 1;
    CFile file;
    if (file.Open(path, kFileRead) == -1) return 1;
    int64_t size = file.Size();
    // Same bounds as CheckSaveImage, tested before allocating, so an oversized file is never read
    // into memory.
    if (size <= int64_t(kSaveHeaderSize) || size > int64_t(kSaveMaxFileSize)) return 1;
    CBuffer image;
    if (image.Reserve(uint32_t(size), false) == -1) return -1;
    if (file.Read(image.data, size_t(size)) == -1) return 1;
    file.Close();
    return LoadGameImage(image.data, image.size);
}
