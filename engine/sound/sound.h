// Sound slots and music. Every sound the game plays sits in one of 124
// numbered slots:
//   0-44    system effects ("DATA\seNN.ogg", or the ".wav" of the same number)
//   45-46   unused
//   47-66   the ring of one-shot sounds played by name (PlayOneShot)
//   67, 68  the title and change sounds
//   69-122  the battle set
//   123     the music
// Effects play only while the sound-effect option is on, music only while
// the music option is on.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kSoundSlotCount = 124;
constexpr int kMusicSlot = 123;
constexpr int kOneShotFirstSlot = 47;
constexpr int kOneShotLastSlot = 66;
constexpr int kMusicTrackCount = 19;

// Audio handles by slot, 0 = empty. Atomic because the title loads the
// battle set on a worker while the main thread plays and stops sounds.
extern std::atomic<int> soundHandles[kSoundSlotCount];

// The music tracks of "DATA2.LE7" by track number.
extern const char* const musicTable[kMusicTrackCount];

// The battle set's entries of "DATA.LE7", for slots 69 onward.
constexpr int kBattleSoundFirstSlot = 69;
constexpr int kBattleSoundCount = 54;
extern const char* const battleSoundTable[kBattleSoundCount];

// Bit 0: a track has been started and not stopped; bit 1: music allowed
// (set at start-up); bit 2: the current track loops.
extern uint8_t musicState;
constexpr uint8_t kMusicPlaying = 0x01;
constexpr uint8_t kMusicAllowed = 0x02;
constexpr uint8_t kMusicLoops = 0x04;

// The last slot of the one-shot ring used; 47 at start.
extern int32_t oneShotSlot;

// Bit 0: system set loaded; bit 1: battle set loaded.
extern std::atomic<uint8_t> soundSetsLoaded;

// ---- Where sounds come from ------------------------------------------------

// One archive opened for reading sounds. Each load opens its own source by
// archive name, so a sound never comes from whichever archive happens to be
// open elsewhere, and a worker thread's source is its own.
class CSoundSource {
  public:
    virtual ~CSoundSource() = default;
    virtual bool Exists(const char* path) = 0;
    // False when the entry is missing or cannot be read.
    virtual bool Read(const char* path, std::vector<uint8_t>* out) = 0;
};
// Opens the named archive ("DATA.LE7", ...) quietly; null when it cannot.
// Must be callable from any thread.
using SoundSourceOpener = std::unique_ptr<CSoundSource> (*)(const char* archiveName);
// The game's archives in their folder (see ArchivePath), each opened quietly
// through an LE7 reader of the source's own. This is the opener in use
// until another is set; setting null returns to it.
std::unique_ptr<CSoundSource> OpenLe7SoundSource(const char* archiveName);
void SetSoundSourceOpener(SoundSourceOpener opener);

// Folder of files read with an empty archive name (the executable's folder
// unless set). The game's '\' separators become '/'.
void SetSoundFileFolder(const char* folder);

// ---- Options the sound code follows ----------------------------------------

// Points the sound code at other fields for the flag word (bit 0 music on,
// bit 1 sound effects on) and the two volumes; null returns to the fields
// of `options`, which are used from the start.
void BindSoundOptions(uint32_t* flags, uint8_t* musicVolume, uint8_t* seVolume);
// Points at the game state's `currentMusic` (a private value until bound).
void BindCurrentMusic(int32_t* currentMusic);
int32_t CurrentMusic();

// ---- Calls -----------------------------------------------------------------

// mode 0: kept decoded, effect volume applied; 1: kept compressed, no volume
// (the music); 2: kept compressed, effect volume applied. 0 / -1.
int LoadSound(int slot, const char* name, const char* archiveName, int mode);
// 0 the system set, 1 the battle set; each loads once per run. A set that
// failed may be asked for again. 0 / -1.
int LoadSoundSet(int set);
int PlayMusic(int track, int loop);
int StopMusic();
// 1 when it resumed the music, else 0.
int ToggleMusicPause();
int PlayOneShot(const char* fileName);
void SetSoundVolume(int slot, int volume);
void SetSeVolume(int volume);
void StopAllSe();
// Plays slot n once from the start when the sound-effect option is on and
// the slot is loaded; -1 or a slot beyond 123 plays nothing.
void PlaySoundSlot(int slot);
// The play position of a slot (the music by default) in the sound's own
// sample frames; -1 when the slot is empty.
int64_t GetSoundPlayPosition(int slot = kMusicSlot);

// Releases every slot and forgets the loaded sets, the ring and the music
// state (shut-down, and tests between cases).
void ResetSoundSlots();
// Start-up: every slot empty, music allowed.
void InitSoundSlots();
// Wires the sound and Steam steps into start-up and the frame loop: the
// slot reset, the frame's system sound and the Steam callback pump.
void InstallSoundHooks();
