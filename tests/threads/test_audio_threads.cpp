// Audio from two threads: a worker loads and starts sounds while another
// thread mixes and the main thread plays, stops and changes volumes.
#include "engine/platform/audio.h"
#include "engine/sound/sound.h"
#include "tools/mkdata/sound_gen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <map>
#include <thread>

namespace {

// A WAV and a Vorbis image of one tone, 3000 frames with a loop from frame 500 for 2000 frames,
// are decoded once and shared by every voice.
TEST(AudioThreads, VoicesAddedOnAWorkerWhileAnotherThreadMixes) {
    ToneSpec spec;
    spec.rate = 22050;
    spec.frames = 3000;
    spec.loopStart = 500;
    spec.loopLength = 2000;
    auto wav = MakeWavSound(spec);
    auto ogg = MakeVorbisSound(spec);
    auto decoded = DecodeSoundImage(wav.data(), wav.size(), false, nullptr);
    auto packed = DecodeSoundImage(ogg.data(), ogg.size(), true, nullptr);
    ASSERT_NE(decoded, nullptr);
    ASSERT_NE(packed, nullptr);

    CMixer mixer(48000);
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    // The mixing thread mixes 512 stereo frames per call until done is set, counting its calls.
    std::thread mixing([&] {
        std::vector<int16_t> out(2 * 512);
        while (!done.load()) {
            mixer.Mix(out.data(), 512);
            mixed.fetch_add(1);
        }
    });
    // Two voices of every three use the WAV decode and every third uses the Vorbis one (i = 0, 3,
    // 6 …). Volumes run 0 to 199, since i never reaches 256.
    std::thread loading([&] {
        std::vector<int> handles;
        for (int i = 0; i < 200; ++i) {
            int h = mixer.Add(i % 3 ? decoded : packed, "voice");
            ASSERT_GT(h, 0);
            mixer.Play(h, i % 2 == 0, true);
            mixer.SetVolume(h, i % 256);
            handles.push_back(h);
            // Once a 25th handle is held, the oldest is stopped and removed. That leaves 24 voices
            // after all 200 adds, which the final Count check expects.
            if (handles.size() > 24) {
                mixer.Stop(handles.front());
                EXPECT_TRUE(mixer.Remove(handles.front()));
                handles.erase(handles.begin());
            }
        }
        for (int h : handles)
            EXPECT_GE(mixer.Position(h), 0);
    });
    loading.join();
    // Mixing goes on until at least 20 mix calls have run in all, and only then is the mixing
    // thread told to end.
    while (mixed.load() < 20)
        std::this_thread::yield();
    done.store(true);
    mixing.join();
    EXPECT_EQ(mixer.Count(), 24);
}

// The entries the fake source serves. It is set only for the second test and null otherwise.
std::map<std::string, std::vector<uint8_t>>* archiveEntries = nullptr;

class CMapSource : public CSoundSource {
  public:
    // Paths are upper-cased for the lookup, so "DATA\\pop.ogg" finds the "DATA\\POP.OGG" entry.
    static std::string Key(const char* p) {
        std::string s(p);
        for (char& c : s)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    bool Exists(const char* path) override { return archiveEntries->count(Key(path)) != 0; }
    bool Read(const char* path, std::vector<uint8_t>* out) override {
        auto it = archiveEntries->find(Key(path));
        if (it == archiveEntries->end()) return false;
        *out = it->second;
        return true;
    }
};

// Only "DATA.LE7" opens; any other archive name gets null.
std::unique_ptr<CSoundSource> OpenMap(const char* name) {
    if (std::string(name) != "DATA.LE7") return nullptr;
    return std::make_unique<CMapSource>();
}

TEST(AudioThreads, BattleSetLoadsOnAWorkerWhileTheMainThreadPlays) {
    OpenAudio(AudioBackend::Headless);
    ResetSoundSlots();
    std::map<std::string, std::vector<uint8_t>> entries;
    ToneSpec spec;
    spec.frames = 600;
    auto wav = MakeWavSound(spec);
    char name[40];
    // SE00 to SE44, 45 entries, plus eight named effects, all share the same short WAV.
    for (int n = 0; n <= 44; ++n) {
        std::snprintf(name, sizeof name, "DATA\\SE%02d.OGG", n);
        entries[name] = wav;
    }
    for (const char* e : {"DATA\\TITLE_SE.OGG", "DATA\\CHANGE.OGG", "DATA\\POP.OGG", "DATA\\LEVEL_UP.OGG",
                          "DATA\\BIG_DMG.OGG", "DATA\\SWORD.OGG", "DATA\\V_SA2.OGG", "DATA\\ARROW.OGG"})
        entries[e] = wav;
    archiveEntries = &entries;
    SetSoundSourceOpener(OpenMap);
    uint32_t flags = 3; // music and effects on
    uint8_t musicVolume = 255, seVolume = 220;
    // The three locals are bound by address, so they are unbound with nulls before the test
    // returns.
    BindSoundOptions(&flags, &musicVolume, &seVolume);
    // Set 0 is loaded on the main thread first, and the worker then loads set 1 while the main
    // thread plays.
    ASSERT_EQ(LoadSoundSet(0), 0);

    std::thread worker([] { EXPECT_EQ(LoadSoundSet(1), 0); });
    std::vector<int16_t> out(2 * 256);
    for (int i = 0; i < 200; ++i) {
        // Slots 0 to 44 are played every pass. The second call below walks slots 69 to 122, which
        // the worker may still be filling.
        PlaySoundSlot(i % 45);
        if (i % 7 == 0) PlayOneShot("DATA\\pop.ogg");
        if (i % 11 == 0) StopAllSe();
        if (i % 13 == 0) SetSeVolume(100 + i % 100);
        PlaySoundSlot(69 + i % 54); // may or may not be loaded yet
        PullAudio(out.data(), 256);
    }
    // A second request waits for the worker's load and finds the set there.
    EXPECT_EQ(LoadSoundSet(1), 0);
    worker.join();
    // Bit 1 of soundSetsLoaded marks set 1 as loaded.
    EXPECT_EQ(soundSetsLoaded.load() & 2, 2);
    for (int slot : {69, 72, 74, 97, 122})
        EXPECT_GT(soundHandles[slot].load(), 0) << slot;
    EXPECT_EQ(soundHandles[70].load(), 0);
    // Slots, the source opener and the option bindings are reset, so later tests do not reach this
    // map or these locals.
    ResetSoundSlots();
    SetSoundSourceOpener(nullptr);
    BindSoundOptions(nullptr, nullptr, nullptr);
    archiveEntries = nullptr;
    CloseAudio();
}

} // namespace
