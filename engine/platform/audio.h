// The audio half of the platform layer: sounds decoded from memory images
// (WAV, Ogg Vorbis, Ogg Opus), one voice per sound handle, mixed in software.
//
// Two back ends sit behind the same calls:
//  - SDL2: an audio device whose callback mixes every voice, resampled to the
//    device rate. Without a usable device the mixer still runs but nobody
//    pulls from it (a silent null device), so the game behaves the same.
//  - Headless: nothing is played; every play, stop and volume change is
//    recorded for tests, and tests may pull mixed output themselves.
// The back end follows the rest of the platform layer: MG_SCRIPT set in the
// environment selects headless, else SDL2. Tests select one in-process.
//
// Every call is safe from any thread: the title loads the battle sounds on a
// worker while the main thread plays others.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Decoding

enum class SoundFormat { Wav, Vorbis, Opus };

// Facts about a sound image, in the sound's own sample frames.
struct SoundInfo {
    SoundFormat format = SoundFormat::Wav;
    int rate = 0;           // frames per second
    int channels = 0;       // 1 or 2 after decoding
    int64_t frames = 0;     // total length
    int64_t loopStart = 0;  // first frame of the loop region
    int64_t loopLength = 0; // 0: the whole sound loops
};

// A sound as the mixer holds it: either fully decoded 16-bit PCM, or the
// compressed image that each voice streams from.
class CSoundData {
  public:
    SoundInfo info;
    bool compressed = false;
    std::vector<int16_t> pcm;   // interleaved, decoded sounds only
    std::vector<uint8_t> image; // compressed sounds only (Vorbis / Opus)
};

// Reads a sound image. keepCompressed leaves Vorbis and Opus images
// compressed (streamed while playing); WAV is always kept as PCM.
// Returns null and sets *error on anything it cannot use.
std::shared_ptr<CSoundData> DecodeSoundImage(const void* image, size_t size, bool keepCompressed,
                                             std::string* error);

// Streams frames out of a compressed image (or a decoded one, for symmetry).
class CSoundStream {
  public:
    virtual ~CSoundStream() = default;
    // Moves the read position to a frame; false when the stream refuses.
    virtual bool Seek(int64_t frame) = 0;
    // Reads up to maxFrames interleaved frames; 0 at the end or on a fault.
    virtual int Read(int16_t* out, int maxFrames) = 0;
};
std::unique_ptr<CSoundStream> OpenSoundStream(const std::shared_ptr<CSoundData>& data);

// ---------------------------------------------------------------------------
// The mixer: owns every sound handle and its voice.

class CMixer {
  public:
    explicit CMixer(int outputRate = 48000);
    ~CMixer();
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;

    int OutputRate() const { return outputRate_; }
    void SetOutputRate(int rate);

    // Handles are positive; 0 is never a handle.
    int Add(std::shared_ptr<CSoundData> data, const std::string& label);
    bool Remove(int handle);
    void RemoveAll();

    // loop: play the loop region again and again. fromStart false resumes
    // where the voice stopped (from the start when it had run to its end).
    bool Play(int handle, bool loop, bool fromStart);
    bool Stop(int handle);
    // 1 playing, 0 not, -1 no such handle.
    int IsPlaying(int handle) const;
    bool SetVolume(int handle, int volume); // 0..255, clamped
    int Volume(int handle) const;           // -1 no such handle
    int64_t Position(int handle) const;     // frame of the sound, -1 no such handle
    bool SetPosition(int handle, int64_t frame);
    bool Info(int handle, SoundInfo* info) const;
    std::string Label(int handle) const;
    int Count() const;

    // Mixes every playing voice into frames of interleaved stereo 16-bit
    // output at the output rate.
    void Mix(int16_t* out, int frames);

  private:
    struct Voice;
    Voice* Find(int handle) const;
    void MixVoice(Voice& v, int32_t* acc, int frames);

    std::atomic<int> outputRate_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Voice>> voices_; // index = handle - 1
    std::vector<int> freeHandles_;
    int generation_ = 0;
    std::vector<int32_t> accum_;
};

// ---------------------------------------------------------------------------
// The process-wide device and the calls the game makes.

enum class AudioBackend { Auto, Sdl, Headless };

// What the headless back end records.
struct AudioEvent {
    enum Kind { Load, Play, Stop, Volume, Release } kind;
    int handle;
    int value;         // Play: 1 looped, 0 once; Volume: the volume
    bool fromStart;    // Play only
    std::string label; // the name given at load
};

// Opens the device (Auto: headless when MG_SCRIPT is set, else SDL2 with a
// silent fall-back). Re-opening first closes and releases every sound.
// Returns the back end in use. The first sound call opens it with Auto.
// Open and close while no other thread makes sound calls.
AudioBackend OpenAudio(AudioBackend wanted = AudioBackend::Auto);
void CloseAudio();
AudioBackend CurrentAudioBackend();
// True when an SDL device is really pulling audio.
bool AudioDeviceLive();

// The kit-style sound calls. Handles are ints, 0 meaning none.
// keepCompressed: see DecodeSoundImage. Returns the handle, or -1.
int LoadSoundFromMemory(const void* image, size_t size, bool keepCompressed, const std::string& label = {});
// The reason of the last failed load on this thread.
const std::string& LastSoundError();
int DeleteSoundHandle(int handle);
int PlaySoundHandle(int handle, bool loop, bool fromStart);
int StopSoundHandle(int handle);
int CheckSoundHandlePlaying(int handle); // 1 / 0 / -1
int SetSoundHandleVolume(int handle, int volume);
int64_t GetSoundHandlePosition(int handle);
bool GetSoundHandleInfo(int handle, SoundInfo* info);

// Headless helpers: take the recorded events, and pull mixed output so
// positions move without a device.
std::vector<AudioEvent> TakeAudioEvents();
void PullAudio(int16_t* out, int frames);
// With no device pulling (headless, or no sound card), voices move on with the time slept:
// called by the headless clock, it mixes and drops that much output. Does nothing before
// the first sound call opened the device, or while a real device plays.
void AdvanceSilentAudio(uint32_t ms);
int AudioOutputRate();
