// The process-wide device: back-end choice, the headless recorder, and the
// SDL back end on SDL's dummy driver (no sound card needed).
#include "engine/platform/audio.h"
#include "engine/platform/headless.h"
#include "engine/platform/platform.h"
#include "tools/mkdata/sound_gen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Makes a WAV tone at 48000 Hz, so the frame counts given here are also frame counts at the output
// rate the silent-audio test relies on.
std::vector<uint8_t> Tone(int frames) {
    ToneSpec spec;
    spec.rate = 48000;
    spec.frames = frames;
    return MakeWavSound(spec);
}

// Restores an environment variable when the test ends.
class EnvGuard {
  public:
    // Saves any old value as a copy, since a later setenv may change the memory getenv returned. A
    // null value unsets the variable.
    EnvGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts back the saved value, or unsets the variable if it had none before.
    ~EnvGuard() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Kept as a pointer, not copied, so the name must outlive the guard; every caller passes a
    // string literal.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(AudioDevice, ScriptVariableSelectsHeadless) {
    {
        EnvGuard script("MG_SCRIPT", "some-script.txt");
        EXPECT_EQ(OpenAudio(AudioBackend::Auto), AudioBackend::Headless);
        // The headless back end reports no live device.
        EXPECT_FALSE(AudioDeviceLive());
    }
    {
        EnvGuard script("MG_SCRIPT", nullptr);
        EnvGuard driver("SDL_AUDIODRIVER", "no-such-driver");
        // No usable device: SDL is chosen, and the mixer runs silently.
        EXPECT_EQ(OpenAudio(AudioBackend::Auto), AudioBackend::Sdl);
        EXPECT_FALSE(AudioDeviceLive());
        auto img = Tone(480);
        int h = LoadSoundFromMemory(img.data(), img.size(), false, "t");
        ASSERT_GT(h, 0);
        // Play returns 0 and the voice counts as playing even though no device pulls its samples.
        EXPECT_EQ(PlaySoundHandle(h, false, true), 0);
        EXPECT_EQ(CheckSoundHandlePlaying(h), 1);
        EXPECT_TRUE(TakeAudioEvents().empty()); // only headless records
    }
    // Runs after both blocks, when the guards have already restored the environment.
    CloseAudio();
}

TEST(AudioDevice, HeadlessRecordsWhatTheGameAsked) {
    OpenAudio(AudioBackend::Headless);
    auto img = Tone(4800);
    int h = LoadSoundFromMemory(img.data(), img.size(), false, "DATA\\beep.ogg");
    ASSERT_GT(h, 0);
    PlaySoundHandle(h, true, true);
    // 300 lies above the volume range; the recorded Volume event holds 255.
    SetSoundHandleVolume(h, 300);
    StopSoundHandle(h);
    PlaySoundHandle(h, false, false);
    DeleteSoundHandle(h);
    EXPECT_EQ(PlaySoundHandle(h, false, true), -1); // gone: refused, not recorded
    auto events = TakeAudioEvents();
    struct Want {
        AudioEvent::Kind kind;
        int value;
        bool fromStart;
    };
    // Play events record the loop flag as value (1 looped, 0 once) along with the from-start flag;
    // Load, Stop and Release carry 0.
    const Want want[] = {{AudioEvent::Load, 0, false},     {AudioEvent::Play, 1, true},
                         {AudioEvent::Volume, 255, false}, {AudioEvent::Stop, 0, false},
                         {AudioEvent::Play, 0, false},     {AudioEvent::Release, 0, false}};
    ASSERT_EQ(events.size(), std::size(want));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, want[i].kind) << i;
        EXPECT_EQ(events[i].value, want[i].value) << i;
        EXPECT_EQ(events[i].fromStart, want[i].fromStart) << i;
        EXPECT_EQ(events[i].handle, h) << i;
        EXPECT_EQ(events[i].label, "DATA\\beep.ogg") << i;
    }
    // A failed load says why.
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(LoadSoundFromMemory(junk, sizeof junk, false), -1);
    EXPECT_FALSE(LastSoundError().empty());
    CloseAudio();
}

TEST(AudioDevice, SdlDeviceMixesVoicesInItsCallback) {
    EnvGuard driver("SDL_AUDIODRIVER", "dummy");
    ASSERT_EQ(OpenAudio(AudioBackend::Sdl), AudioBackend::Sdl);
    if (!AudioDeviceLive()) GTEST_SKIP() << "SDL has no dummy audio driver here";
    auto img = Tone(48000 * 5);
    int h = LoadSoundFromMemory(img.data(), img.size(), false);
    ASSERT_GT(h, 0);
    ASSERT_EQ(PlaySoundHandle(h, false, true), 0);
    // The device pulls on its own thread; wait (bounded) until it has.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetSoundHandlePosition(h) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(GetSoundHandlePosition(h), 0);
    StopSoundHandle(h);
    // The 50 ms pause lets a callback already under way finish. After it the position must stay
    // put for another 100 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int64_t at = GetSoundHandlePosition(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(GetSoundHandlePosition(h), at);
    CloseAudio();
    EXPECT_FALSE(AudioDeviceLive());
}

} // namespace

namespace {

TEST(SilentAudio, VoicesPlayOutOnTheHeadlessClock) {
    // HeadlessReset puts the clock back at zero, so the positions below follow only from these
    // sleeps.
    HeadlessReset();
    OpenAudio(AudioBackend::Headless);
    const auto image = Tone(24000); // half a second at the output rate
    const int once = LoadSoundFromMemory(image.data(), image.size(), false);
    const int looped = LoadSoundFromMemory(image.data(), image.size(), false);
    ASSERT_GT(once, 0);
    ASSERT_GT(looped, 0);
    ASSERT_EQ(PlaySoundHandle(once, false, true), 0);
    ASSERT_EQ(PlaySoundHandle(looped, true, true), 0);

    Sleep(250);
    EXPECT_EQ(CheckSoundHandlePlaying(once), 1);
    // 250 ms at 48000 frames a second is 12000 frames.
    EXPECT_EQ(GetSoundHandlePosition(once), 12000);
    // Many short sleeps move the voices as far as one long one.
    for (int i = 0; i < 100; ++i)
        Sleep(1);
    // 100 sleeps of 1 ms add 4800 frames: 12000 + 4800 = 16800.
    EXPECT_EQ(GetSoundHandlePosition(once), 16800);

    Sleep(400);
    // 400 ms more is 19200 frames. The once voice would reach 36000, past its 24000, so it has
    // stopped; the looped one wraps to 12000.
    EXPECT_EQ(CheckSoundHandlePlaying(once), 0);
    EXPECT_EQ(CheckSoundHandlePlaying(looped), 1);
    EXPECT_EQ(GetSoundHandlePosition(looped), (16800 + 19200) % 24000);
    CloseAudio();
}

} // namespace
