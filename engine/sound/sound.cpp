// Sound slots, the two sound sets and the music state machine.
#include "engine/sound/sound.h"

#include "engine/data/file.h"

#include "engine/app/options.h"
#include "engine/platform/audio.h"
#include "engine/app/user_paths.h"

#include <cstdio>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

// One handle per slot; a value of 0 or below means empty. Slots are emptied by exchanging in 0, so
// only one caller gets to stop and delete a given handle.
std::atomic<int> soundHandles[kSoundSlotCount];

// Indexed by track number after PlayMusic clamps it to the last entry.
const char* const musicTable[kMusicTrackCount] = {
    "Data2\\title.ogg",    "Data2\\h_kyoten.ogg",   "Data2\\h_teni.ogg",      "Data2\\h_dg01.ogg",
    "Data2\\h_dg02.ogg",   "Data2\\h_dg03.ogg",     "Data2\\h_dg04.ogg",      "Data2\\h_dg05.ogg",
    "Data2\\h_dg06.ogg",   "Data2\\s_dg01.ogg",     "Data2\\a_dg01.ogg",      "Data2\\h_boss.ogg",
    "Data2\\h_arena.ogg",  "Data2\\name_entry.ogg", "Data2\\name_entry2.ogg", "Data2\\m_arena.ogg",
    "Data2\\m_arena2.ogg", "Data2\\result.ogg",     "Data2\\ending.ogg",
};

// Bits kMusicAllowed, kMusicPlaying and kMusicLoops; every bit is 0 until InitSoundSlots sets
// kMusicAllowed, and PlayMusic does nothing audible before that.
uint8_t musicState = 0;
// The last one-shot slot used; PlayOneShot advances before loading, so the first one-shot after a
// reset lands in kOneShotFirstSlot + 1 and kOneShotFirstSlot is reached only by wrapping.
int32_t oneShotSlot = kOneShotFirstSlot;
// Bit 0 marks the system set loaded, bit 1 the battle set.
std::atomic<uint8_t> soundSetsLoaded{0};

// Looked up by slot - kBattleSoundFirstSlot when the battle set loads.
const char* const battleSoundTable[kBattleSoundCount] = {
    "DATA\\level_up.ogg",    "DATA\\level_up2.ogg",    "DATA\\level_up3.ogg",   "DATA\\big_dmg.ogg",
    "DATA\\warrior.ogg",     "DATA\\arrow.ogg",        "DATA\\rapier.ogg",      "DATA\\se_mag_atk1.ogg",
    "DATA\\se_mag_atk2.ogg", "DATA\\dead_zako1.ogg",   "DATA\\dead_zako2.ogg",  "DATA\\dead_zako3.ogg",
    "DATA\\dead_01.ogg",     "DATA\\dead_02.ogg",      "DATA\\dead_m01.ogg",    "DATA\\dead_m02.ogg",
    "DATA\\se_mgc_nor1.ogg", "DATA\\se_mgc_fire1.ogg", "DATA\\se_mgc_ice1.ogg", "DATA\\bom.ogg",
    "DATA\\sta_dw.ogg",      "DATA\\kaishin.ogg",      "DATA\\sta_trap.ogg",    "DATA\\freeze.ogg",
    "DATA\\war_atk.ogg",     "DATA\\death.ogg",        "DATA\\poison.ogg",      "DATA\\mg_def.ogg",
    "DATA\\sword.ogg",       "DATA\\aube.ogg",         "DATA\\thunder.ogg",     "DATA\\cre_kyoten.ogg",
    "DATA\\del_kyoten.ogg",  "DATA\\sleep.ogg",        "DATA\\dengeki.ogg",     "DATA\\blind.ogg",
    "DATA\\conf2.ogg",       "DATA\\hell.ogg",         "DATA\\morvel.ogg",      "DATA\\moon_eye.ogg",
    "DATA\\blind2.ogg",      "DATA\\result_in.ogg",    "DATA\\ca_kani_get.ogg", "DATA\\2atk.ogg",
    "DATA\\slime.ogg",       "DATA\\hurr.ogg",         "DATA\\v_wa1.ogg",       "DATA\\v_wa2.ogg",
    "DATA\\v_wb1.ogg",       "DATA\\v_wb2.ogg",        "DATA\\v_va1.ogg",       "DATA\\v_va2.ogg",
    "DATA\\v_sa1.ogg",       "DATA\\v_sa2.ogg",
};

namespace {

constexpr const char* kDataArchive = "DATA.LE7";
constexpr const char* kMusicArchive = "DATA2.LE7";

// The game state's track number lives above the engine; until it is bound
// a private value stands in.
int32_t defaultCurrentMusic = -1;

// Each pointer defaults to a field of options; BindSoundOptions may repoint them, and readers load
// the pointer each time so a rebinding is seen at the next read.
std::atomic<uint32_t*> optionFlags{&options.flags};
std::atomic<uint8_t*> optionMusicVolume{&options.musicVolume};
std::atomic<uint8_t*> optionSeVolume{&options.effectVolume};
std::atomic<int32_t*> currentMusicRef{&defaultCurrentMusic};
// Never null once set through SetSoundSourceOpener, which falls back to OpenLe7SoundSource.
std::atomic<SoundSourceOpener> sourceOpener{OpenLe7SoundSource};

std::mutex folderMutex;
std::string fileFolder;

// Set loading is serialised per set, so a second caller waits for the
// first and then finds the set loaded.
std::mutex setMutex[2];

// The options are written by the main thread and read by a loading worker;
// reads and writes go through atomic views of the record's fields.
uint32_t Flags() {
    // Relaxed atomic reads: each value is read whole, with no ordering against other fields.
    return std::atomic_ref<uint32_t>(*optionFlags.load()).load(std::memory_order_relaxed);
}
int MusicVolume() {
    return std::atomic_ref<uint8_t>(*optionMusicVolume.load()).load(std::memory_order_relaxed);
}
int SeVolume() {
    return std::atomic_ref<uint8_t>(*optionSeVolume.load()).load(std::memory_order_relaxed);
}
// Bit 0 of the option flags gates music, bit 1 gates sound effects.
bool MusicOn() {
    return (Flags() & 1) != 0;
}
bool SeOn() {
    return (Flags() & 2) != 0;
}

// Reads a file beside the executable (or in the folder set for sounds).
bool ReadUserFile(const char* name, std::vector<uint8_t>* out) {
    // The folder is copied under the lock and the lock dropped before any file access; an empty
    // folder means the path comes from FormatUserFilePath instead, and a failure there reads
    // nothing.
    std::string path;
    {
        std::lock_guard lock(folderMutex);
        if (!fileFolder.empty()) path = fileFolder + "/" + name;
    }
    if (path.empty()) {
        char buf[4096];
        if (!FormatUserFilePath(buf, sizeof buf, name, 1)) return false;
        path = buf;
    }
    // A loose sound file is read whole, so its size is bounded like an archive entry's.
    constexpr size_t kMaxSoundFileBytes = 64u << 20;
    std::string bytes;
    if (ReadWholeFile(ToNativePath(path.c_str()), bytes, kMaxSoundFileBytes) != 0) return false;
    // Only a read that ReadWholeFile reports as 0 fills out.
    out->assign(bytes.begin(), bytes.end());
    return true;
}

std::unique_ptr<CSoundSource> OpenSource(const char* archiveName) {
    SoundSourceOpener opener = sourceOpener.load();
    return opener ? opener(archiveName) : nullptr;
}

// Only a positive handle is stopped and then deleted; an empty slot is left as it is.
void ReleaseSlot(int slot) {
    int old = soundHandles[slot].exchange(0);
    if (old > 0) {
        StopSoundHandle(old);
        DeleteSoundHandle(old);
    }
}

// The body of LoadSound once the image source is known.
int LoadSlotFrom(int slot, const char* name, int mode, CSoundSource* source) {
    // The slot is emptied first, so a failed load leaves it empty rather than holding the previous
    // sound. A null source reads a loose file, and an empty image counts as a failure.
    ReleaseSlot(slot);
    std::vector<uint8_t> image;
    bool read = source ? source->Read(name, &image) : ReadUserFile(name, &image);
    if (!read || image.empty()) return -1;
    int handle = LoadSoundFromMemory(image.data(), image.size(), mode != 0, name);
    if (handle <= 0) return -1;
    soundHandles[slot].store(handle);
    // Mode 1 is music, whose volume PlayMusic sets after loading; modes 0 and 2 take the current
    // effect volume.
    if (mode != 1) SetSoundHandleVolume(handle, SeVolume());
    return 0;
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kSoundSlotCount;
}

// The handle is stopped but kept in its slot; with the playing bit cleared, ToggleMusicPause no
// longer acts on it.
void StopMusicSlot() {
    int h = soundHandles[kMusicSlot].load();
    if (h > 0) StopSoundHandle(h);
    std::this_thread::yield();
    musicState &= uint8_t(~kMusicPlaying);
}

} // namespace

void SetSoundSourceOpener(SoundSourceOpener opener) {
    sourceOpener.store(opener ? opener : OpenLe7SoundSource);
}

void SetSoundFileFolder(const char* folder) {
    std::lock_guard lock(folderMutex);
    fileFolder = folder ? folder : "";
}

// A null pointer rebinds that value to its field in options.
void BindSoundOptions(uint32_t* flags, uint8_t* musicVolume, uint8_t* seVolume) {
    optionFlags.store(flags ? flags : &options.flags);
    optionMusicVolume.store(musicVolume ? musicVolume : &options.musicVolume);
    optionSeVolume.store(seVolume ? seVolume : &options.effectVolume);
}

void BindCurrentMusic(int32_t* currentMusic) {
    currentMusicRef.store(currentMusic ? currentMusic : &defaultCurrentMusic);
}

int32_t CurrentMusic() {
    return *currentMusicRef.load();
}

int LoadSound(int slot, const char* name, const char* archiveName, int mode) {
    // Mode must be 0, 1 or 2; anything else, an unknown slot or a null name fails before the slot
    // is touched.
    if (!ValidSlot(slot) || !name || mode < 0 || mode > 2) return -1;
    if (archiveName && *archiveName) {
        // The named archive, read through a source of this call's own.
        auto source = OpenSource(archiveName);
        // If the archive cannot be opened, the slot is still emptied, as a failed load would leave
        // it.
        if (!source) {
            ReleaseSlot(slot);
            return -1;
        }
        return LoadSlotFrom(slot, name, mode, source.get());
    }
    // A null or empty archive name loads a loose file beside the executable or in the sound
    // folder.
    return LoadSlotFrom(slot, name, mode, nullptr);
}

int LoadSoundSet(int set) {
    if (set != 0 && set != 1) return -1;
    // The set's lock is held for the whole load, and the loaded bit is checked under it.
    std::lock_guard lock(setMutex[set]);
    uint8_t bit = uint8_t(1u << set);
    if (soundSetsLoaded.load() & bit) return 0;
    auto source = OpenSource(kDataArchive);
    // A missing archive fails without marking the set loaded, so a later call tries again.
    if (!source) return -1;
    if (set == 0) {
        int result = 0;
        char name[32];
        // System slots 0 to 44 load se00 to se44, so n = 7 reads DATA\se07.ogg, or DATA\se07.wav
        // when the archive lacks the .ogg. The loop stops at the first failure.
        for (int n = 0; n <= 44; ++n) {
            std::snprintf(name, sizeof name, "%s%s%02d.ogg", "DATA\\", "se", n);
            if (!source->Exists(name)) std::snprintf(name, sizeof name, "%s%s%02d.wav", "DATA\\", "se", n);
            result = LoadSlotFrom(n, name, 0, source.get());
            if (result == -1) break;
        }
        // These two load whatever happened above, and their results are ignored.
        LoadSlotFrom(67, "DATA\\TITLE_se.ogg", 0, source.get());
        LoadSlotFrom(68, "DATA\\change.ogg", 0, source.get());
        // Only a complete system set counts as loaded, so a failed load can
        // be tried again (the settings screen does).
        if (result == 0) soundSetsLoaded.fetch_or(bit);
        return result;
    }
    auto load = [&](int slot) {
        LoadSlotFrom(slot, battleSoundTable[slot - kBattleSoundFirstSlot], 0, source.get());
    };
    // Battle slots 72 to 77 load first, then 69 to 71, then 78 to 122; each result is ignored and
    // the set is always marked loaded.
    for (int slot = 72; slot <= 77; ++slot)
        load(slot);
    for (int slot = 69; slot <= 71; ++slot)
        load(slot);
    for (int slot = 78; slot <= 122; ++slot)
        load(slot);
    soundSetsLoaded.fetch_or(bit);
    return 0;
}

int PlayMusic(int track, int loop) {
    int32_t* current = currentMusicRef.load();
    // A negative track records -1 as current and stops any playing music.
    if (track < 0) {
        *current = -1;
        if (musicState & kMusicPlaying) StopMusicSlot();
        return 0;
    }
    if (track > kMusicTrackCount - 1) track = kMusicTrackCount - 1;
    *current = track;
    if (!(musicState & kMusicAllowed)) return 0;
    if (loop)
        musicState |= kMusicLoops;
    else
        musicState &= uint8_t(~kMusicLoops);
    if (musicState & kMusicPlaying) StopMusicSlot();
    // On a failed load the call still returns 0, with the slot empty and the playing bit clear.
    if (LoadSound(kMusicSlot, musicTable[track], kMusicArchive, 1) != 0) return 0;
    int h = soundHandles[kMusicSlot].load();
    SetSoundHandleVolume(h, MusicVolume());
    // With music switched off the track is still loaded and marked playing, only not started;
    // ToggleMusicPause can start it later.
    if (MusicOn()) PlaySoundHandle(h, loop != 0, true);
    musicState |= kMusicPlaying;
    std::this_thread::yield();
    return 0;
}

int StopMusic() {
    if (musicState & kMusicPlaying) StopMusicSlot();
    return 0;
}

int ToggleMusicPause() {
    int h = soundHandles[kMusicSlot].load();
    // Returns 1 when it starts the track again and 0 when it stops it or does nothing; a status
    // other than 1 counts as not playing.
    if (!(musicState & kMusicAllowed) || !(musicState & kMusicPlaying) || h <= 0) return 0;
    if (CheckSoundHandlePlaying(h) != 1) {
        PlaySoundHandle(h, (musicState & kMusicLoops) != 0, false);
        return 1;
    }
    StopSoundHandle(h);
    return 0;
}

int PlayOneShot(const char* fileName) {
    if (!fileName) return 0;
    // Slots rotate from kOneShotFirstSlot to kOneShotLastSlot and wrap, so a new one-shot reuses
    // the oldest slot.
    int slot = oneShotSlot + 1;
    if (slot > kOneShotLastSlot) slot = kOneShotFirstSlot;
    oneShotSlot = slot;
    if (LoadSound(slot, fileName, kDataArchive, 2) == -1) return -1;
    // With effects switched off the sound is loaded but not played, and 0 is returned.
    if (SeOn()) return PlaySoundHandle(soundHandles[slot].load(), false, true);
    return 0;
}

void SetSoundVolume(int slot, int volume) {
    if (!ValidSlot(slot)) return;
    int h = soundHandles[slot].load();
    // The volume is passed on unclamped, and an empty slot is ignored.
    if (h > 0) SetSoundHandleVolume(h, volume);
}

void SetSeVolume(int volume) {
    // Clamped to 0–255: 300 becomes 255 and -5 becomes 0.
    int v = volume < 0 ? 0 : volume > 255 ? 255 : volume;
    // Stored in the bound option too, so sounds loaded later take the same volume.
    std::atomic_ref<uint8_t>(*optionSeVolume.load()).store(uint8_t(v), std::memory_order_relaxed);
    // Every slot below kMusicSlot is set; the music slot keeps its own volume.
    for (int slot = 0; slot < kMusicSlot; ++slot)
        SetSoundVolume(slot, v);
}

void StopAllSe() {
    // Handles are only stopped, not released, so the slots can be played again.
    for (int slot = 0; slot < kMusicSlot; ++slot) {
        int h = soundHandles[slot].load();
        if (h > 0) StopSoundHandle(h);
    }
}

void PlaySoundSlot(int slot) {
    // Does nothing when effects are off or the slot is empty.
    if (!ValidSlot(slot) || !SeOn()) return;
    int h = soundHandles[slot].load();
    if (h > 0) PlaySoundHandle(h, false, true);
}

int64_t GetSoundPlayPosition(int slot) {
    if (!ValidSlot(slot)) return -1;
    int h = soundHandles[slot].load();
    return h > 0 ? GetSoundHandlePosition(h) : -1;
}

void InitSoundSlots() {
    ResetSoundSlots();
    // Runs after the reset, which sets musicState to 0, so music ends up allowed.
    musicState = kMusicAllowed;
}

void ResetSoundSlots() {
    // Both set locks are taken in the order 0 then 1, so the reset waits for any set still loading
    // and no set load runs while slots are released.
    std::lock_guard lock0(setMutex[0]);
    std::lock_guard lock1(setMutex[1]);
    for (int slot = 0; slot < kSoundSlotCount; ++slot)
        ReleaseSlot(slot);
    // Clearing the loaded bits makes the next LoadSoundSet call load each set again.
    soundSetsLoaded.store(0);
    musicState = 0;
    oneShotSlot = kOneShotFirstSlot;
}
