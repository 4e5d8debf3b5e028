// The process-wide audio device: one mixer, fed to an SDL audio device or
// kept silent, and the headless recorder of what the game asked for.
#include "engine/platform/audio.h"
#include "engine/platform/platform.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>

namespace {

struct AudioDevice {
    // Sound calls read opened and kind without this lock; sdlDevice and sdlSubsystem change only
    // under it.
    std::mutex openMutex; // guards opening and closing
    std::atomic<bool> opened{false};
    std::atomic<AudioBackend> kind{AudioBackend::Headless};
    // Its address is the SDL callback's user data.
    CMixer mixer{48000};
    SDL_AudioDeviceID sdlDevice = 0;
    bool sdlSubsystem = false;

    // A lock of its own, so recording never waits on opening or closing.
    std::mutex eventMutex;
    std::vector<AudioEvent> events;
};

// Never destroyed: the SDL callback thread may still pull from the mixer
// while static objects are torn down at exit.
AudioDevice& Device() {
    static AudioDevice* device = new AudioDevice;
    return *device;
}

// Per thread, so a failed load on a worker does not overwrite the text another thread is reading;
// LastSoundError returns a reference to it.
thread_local std::string lastError;

void SdlCallback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<CMixer*>(user);
    // len is in bytes; the device is stereo 16-bit, 4 bytes a frame, so 4096 bytes ask for 1024
    // frames.
    mixer->Mix(reinterpret_cast<int16_t*>(stream), len / 4);
}

void CloseLocked(AudioDevice& d) {
    if (d.sdlDevice) {
        // Closing the device first means no callback is mixing while the sounds are removed below.
        SDL_CloseAudioDevice(d.sdlDevice); // waits for a running callback
        d.sdlDevice = 0;
    }
    if (d.sdlSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        d.sdlSubsystem = false;
    }
    d.mixer.RemoveAll();
    {
        std::lock_guard lock(d.eventMutex);
        d.events.clear();
    }
    // Marked closed last, so the next sound call reopens with Auto.
    d.opened.store(false, std::memory_order_release);
}

// Opens an SDL device; without one the mixer stays silent.
void OpenSdl(AudioDevice& d) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    d.sdlSubsystem = true;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = SdlCallback;
    want.userdata = &d.mixer;
    SDL_AudioSpec have{};
    // Only the rate may change; SDL converts format and channels, so the callback always fills
    // stereo 16-bit.
    d.sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!d.sdlDevice) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // On failure sdlDevice stays 0: the mixer runs but nothing pulls from it.
        d.sdlSubsystem = false;
        return;
    }
    // The mixer resamples to the rate SDL granted, such as 44100.
    d.mixer.SetOutputRate(have.freq);
    // Unpausing starts the callback, so it comes after the rate is set.
    SDL_PauseAudioDevice(d.sdlDevice, 0);
}

void OpenLocked(AudioDevice& d, AudioBackend wanted);

// The device, opened with the automatic choice on first use. Two threads
// arriving first together open it once.
AudioDevice& Opened() {
    AudioDevice& d = Device();
    // The atomic read skips the lock once open; the second check under the lock keeps two first
    // callers from opening twice.
    if (!d.opened.load(std::memory_order_acquire)) {
        std::lock_guard lock(d.openMutex);
        if (!d.opened.load(std::memory_order_acquire)) OpenLocked(d, AudioBackend::Auto);
    }
    return d;
}

void Record(AudioDevice& d, AudioEvent::Kind kind, int handle, int value, bool fromStart) {
    if (d.kind.load(std::memory_order_relaxed) != AudioBackend::Headless) return;
    // The label is looked up now, so this must run while the handle still exists.
    AudioEvent e{kind, handle, value, fromStart, d.mixer.Label(handle)};
    std::lock_guard lock(d.eventMutex);
    d.events.push_back(std::move(e));
}

} // namespace

namespace {

void OpenLocked(AudioDevice& d, AudioBackend wanted) {
    if (d.opened.load(std::memory_order_acquire)) CloseLocked(d);
    if (wanted == AudioBackend::Auto) {
        // The same rule as the window: a script file means a headless run.
        wanted = PlatformScriptPath().empty() ? AudioBackend::Sdl : AudioBackend::Headless;
    }
    // Reset so a headless open after an SDL one does not keep the device rate; OpenSdl may change
    // it again.
    d.mixer.SetOutputRate(48000);
    if (wanted == AudioBackend::Sdl) OpenSdl(d);
    // kind is stored before opened is published, so a thread that sees opened also sees the kind.
    d.kind.store(wanted, std::memory_order_relaxed);
    d.opened.store(true, std::memory_order_release);
}

} // namespace

AudioBackend OpenAudio(AudioBackend wanted) {
    AudioDevice& d = Device();
    std::lock_guard lock(d.openMutex);
    OpenLocked(d, wanted);
    return d.kind.load(std::memory_order_relaxed);
}

void CloseAudio() {
    AudioDevice& d = Device();
    std::lock_guard lock(d.openMutex);
    if (d.opened.load(std::memory_order_acquire)) CloseLocked(d);
}

AudioBackend CurrentAudioBackend() {
    return Opened().kind.load(std::memory_order_relaxed);
}

bool AudioDeviceLive() {
    AudioDevice& d = Device();
    std::lock_guard lock(d.openMutex);
    return d.sdlDevice != 0;
}

int LoadSoundFromMemory(const void* image, size_t size, bool keepCompressed, const std::string& label) {
    AudioDevice& d = Opened();
    std::string error;
    auto data = DecodeSoundImage(image, size, keepCompressed, &error);
    if (!data) {
        lastError = error;
        return -1;
    }
    int handle = d.mixer.Add(std::move(data), label);
    if (handle < 0) {
        lastError = "no room for another sound";
        return -1;
    }
    lastError.clear();
    Record(d, AudioEvent::Load, handle, 0, false);
    return handle;
}

const std::string& LastSoundError() {
    return lastError;
}

int DeleteSoundHandle(int handle) {
    AudioDevice& d = Opened();
    // Recorded before Remove so the event still carries the label.
    Record(d, AudioEvent::Release, handle, 0, false);
    return d.mixer.Remove(handle) ? 0 : -1;
}

int PlaySoundHandle(int handle, bool loop, bool fromStart) {
    AudioDevice& d = Opened();
    if (!d.mixer.Play(handle, loop, fromStart)) return -1;
    Record(d, AudioEvent::Play, handle, loop ? 1 : 0, fromStart);
    return 0;
}

int StopSoundHandle(int handle) {
    AudioDevice& d = Opened();
    if (!d.mixer.Stop(handle)) return -1;
    Record(d, AudioEvent::Stop, handle, 0, false);
    return 0;
}

int CheckSoundHandlePlaying(int handle) {
    return Opened().mixer.IsPlaying(handle);
}

int SetSoundHandleVolume(int handle, int volume) {
    AudioDevice& d = Opened();
    if (!d.mixer.SetVolume(handle, volume)) return -1;
    // Records the volume as stored after clamping, so 300 is recorded as 255.
    Record(d, AudioEvent::Volume, handle, d.mixer.Volume(handle), false);
    return 0;
}

int64_t GetSoundHandlePosition(int handle) {
    return Opened().mixer.Position(handle);
}

bool GetSoundHandleInfo(int handle, SoundInfo* info) {
    return Opened().mixer.Info(handle, info);
}

std::vector<AudioEvent> TakeAudioEvents() {
    AudioDevice& d = Opened();
    std::lock_guard lock(d.eventMutex);
    std::vector<AudioEvent> out;
    // Swapping hands over every event and leaves the list empty.
    out.swap(d.events);
    return out;
}

void PullAudio(int16_t* out, int frames) {
    Opened().mixer.Mix(out, frames);
}

void AdvanceSilentAudio(uint32_t ms) {
    AudioDevice& d = Device();
    if (!d.opened.load(std::memory_order_acquire) || AudioDeviceLive()) return;
    // Whole output frames of the time slept; the part of a frame left over carries to the next.
    static std::mutex remainderMutex;
    // Persists across calls, so short sleeps still add up to whole frames.
    static uint64_t remainder = 0; // thousandths of a frame
    uint64_t frames;
    {
        std::lock_guard lock(remainderMutex);
        // Example: rate 44100 and 16 ms give 705600 thousandths, so 705 frames with 600 left; the
        // next 16 ms give 706200, so 706 frames with 200 left.
        const uint64_t scaled = remainder + uint64_t(ms) * uint64_t(d.mixer.OutputRate());
        frames = scaled / 1000;
        remainder = scaled % 1000;
    }
    int16_t scratch[2 * 1024];
    // Mixed 1024 frames at a time into the stereo scratch buffer and dropped; only the voices'
    // positions move.
    while (frames > 0) {
        const int n = int(frames < 1024 ? frames : 1024);
        d.mixer.Mix(scratch, n);
        frames -= uint64_t(n);
    }
}

int AudioOutputRate() {
    return Opened().mixer.OutputRate();
}
