// Sound slots and music on the headless audio back end, with archives
// served from memory.
#include "engine/sound/sound.h"

#include "engine/platform/audio.h"
#include "engine/app/user_paths.h"
#include "tools/mkdata/sound_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Upper-cases byte by byte through unsigned char so std::toupper never sees a negative value.
// Entries are stored under this form, so a lookup ignores the case of the requested path:
// "Data2\\title.ogg" finds the key "DATA2\\TITLE.OGG".
std::string Upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Archives by name, entries by upper-cased path, and what was asked of them.
struct FakeArchives {
    // Maps archive name to a map from upper-cased entry path to bytes. opens counts successful
    // opens per archive name, and reads logs every Read call, misses included, with the path spelt
    // as the caller gave it.
    std::map<std::string, std::map<std::string, std::vector<uint8_t>>> archives;
    std::map<std::string, int> opens;
    std::vector<std::string> reads; // "ARCHIVE:path"
};
// Global so the free-function opener and each CFakeSource can reach the fixture's archives. SetUp
// sets it and TearDown clears it, so a source used outside a test would dereference null.
FakeArchives* fake = nullptr;

// In-memory source for one archive. It keeps a pointer into the fixture's map, so it must not
// outlive the fixture or be used after its archive is erased from the map.
class CFakeSource : public CSoundSource {
  public:
    CFakeSource(std::string name, const std::map<std::string, std::vector<uint8_t>>* entries)
        : name_(std::move(name)), entries_(entries) {}
    bool Exists(const char* path) override { return entries_->count(Upper(path)) != 0; }
    // Logs the read before the lookup, so failed reads are counted too. On a miss *out is left
    // untouched and false is returned.
    bool Read(const char* path, std::vector<uint8_t>* out) override {
        fake->reads.push_back(name_ + ":" + path);
        auto it = entries_->find(Upper(path));
        if (it == entries_->end()) return false;
        *out = it->second;
        return true;
    }

  private:
    std::string name_;
    const std::map<std::string, std::vector<uint8_t>>* entries_;
};

// An unknown archive name yields nullptr and is not counted. A known one bumps its open count and
// returns a source over that archive's entries.
std::unique_ptr<CSoundSource> OpenFake(const char* name) {
    auto it = fake->archives.find(name);
    if (it == fake->archives.end()) return nullptr;
    ++fake->opens[name];
    return std::make_unique<CFakeSource>(name, &it->second);
}

// Builds system-effect entry names, e.g. n=5 with "ogg" gives "DATA\\se05.ogg"; %02d pads single
// digits to two.
std::string SeName(int n, const char* ext) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "DATA\\se%02d.%s", n, ext);
    return buf;
}

class SoundSlots : public testing::Test {
  protected:
    // The headless back end, fake opener and option and music bindings are all in place before any
    // sound is loaded.
    void SetUp() override {
        OpenAudio(AudioBackend::Headless);
        ResetSoundSlots();
        fake = &archives_;
        SetSoundSourceOpener(OpenFake);
        BindSoundOptions(&flags_, &musicVolume_, &seVolume_);
        BindCurrentMusic(&currentMusic_);
        ToneSpec spec;
        spec.frames = 400;
        auto wav = MakeWavSound(spec);
        ToneSpec musicSpec;
        musicSpec.rate = 8000;
        musicSpec.frames = 8000;
        musicSpec.loopStart = 2000;
        musicSpec.loopLength = 4000;
        auto music = MakeVorbisSound(musicSpec);
        // DATA.LE7 gets se00 to se44 plus six named effects, all the same short WAV. DATA2.LE7
        // gets every musicTable entry as one Vorbis track at 8000 Hz, looping 4000 frames from
        // frame 2000.
        auto& data = archives_.archives["DATA.LE7"];
        for (int n = 0; n <= 44; ++n)
            data[Upper(SeName(n, "ogg"))] = wav;
        for (const char* name : {"DATA\\TITLE_se.ogg", "DATA\\change.ogg", "DATA\\level_up.ogg",
                                 "DATA\\v_sa2.ogg", "DATA\\big_dmg.ogg", "DATA\\pop.ogg"})
            data[Upper(name)] = wav;
        auto& data2 = archives_.archives["DATA2.LE7"];
        for (const char* track : musicTable)
            data2[Upper(track)] = music;
        // Allows music and drains the events setup produced, so each test sees only its own
        // events.
        musicState = kMusicAllowed;
        TakeAudioEvents();
    }
    // Unbinds everything so later tests start with no opener, options or music variable bound.
    void TearDown() override {
        ResetSoundSlots();
        SetSoundSourceOpener(nullptr);
        BindSoundOptions(nullptr, nullptr, nullptr);
        BindCurrentMusic(nullptr);
        fake = nullptr;
        CloseAudio();
    }

    // TakeAudioEvents empties the queue, so this also discards events of other kinds. A later call
    // sees only events raised after this one.
    std::vector<AudioEvent> Events(AudioEvent::Kind kind) {
        auto all = TakeAudioEvents();
        std::vector<AudioEvent> out;
        std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                     [&](auto& e) { return e.kind == kind; });
        return out;
    }

    FakeArchives archives_;
    // The tests clear bit 1 to turn music off and bit 2 to turn effects off.
    uint32_t flags_ = 0x22407;
    uint8_t musicVolume_ = 200;
    uint8_t seVolume_ = 150;
    // Bound through BindCurrentMusic. The first PlayMusic overwrites this starting value of 7.
    int32_t currentMusic_ = 7;
};

TEST_F(SoundSlots, PlayMusicPicksTrackFromMusicArchiveAndClampsTrack) {
    struct MusicCase {
        int track, loop;
        int wantCurrent;
        const char* wantEntry;
    };
    // Track 25 is out of range and is clamped to 18. The loop argument goes through unchanged to
    // the Play event's value and to kMusicLoops.
    const MusicCase cases[] = {
        {0, 1, 0, "Data2\\title.ogg"},
        {5, 0, 5, "Data2\\h_dg03.ogg"},
        {25, 1, 18, "Data2\\ending.ogg"},
    };
    // Each case replaces the music the previous case started, so every case sees exactly one Play
    // event.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        PlayMusic(c.track, c.loop);
        EXPECT_EQ(CurrentMusic(), c.wantCurrent);
        auto plays = Events(AudioEvent::Play);
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].label, c.wantEntry);
        EXPECT_EQ(plays[0].value, c.loop);
        EXPECT_TRUE(plays[0].fromStart);
        // The log names the archive in upper case and the entry exactly as musicTable spells it,
        // which shows the lookup matched ignoring case.
        EXPECT_EQ(archives_.reads.back(), std::string("DATA2.LE7:") + c.wantEntry);
        EXPECT_EQ(musicState & (kMusicPlaying | kMusicLoops), kMusicPlaying | (c.loop ? kMusicLoops : 0));
        EXPECT_EQ(CheckSoundHandlePlaying(soundHandles[kMusicSlot]), 1);
    }
    // The music takes the music volume, not the effect volume.
    SoundInfo info;
    // The loop start written into the generated Vorbis data reaches the handle's info.
    ASSERT_TRUE(GetSoundHandleInfo(soundHandles[kMusicSlot], &info));
    EXPECT_EQ(info.loopStart, 2000);
    int h = soundHandles[kMusicSlot];
    // A negative track stops the music: the current track becomes -1, the playing bit clears, and
    // the old handle stops.
    PlayMusic(-1, 0);
    EXPECT_EQ(CurrentMusic(), -1);
    EXPECT_EQ(musicState & kMusicPlaying, 0);
    EXPECT_EQ(CheckSoundHandlePlaying(h), 0);
}

TEST_F(SoundSlots, MusicVolumeAndEffectVolumeGoToTheirSounds) {
    // The music volume of 200 is applied to the music's label; a later LoadSound applies the
    // effect volume of 150.
    PlayMusic(3, 1);
    auto vols = Events(AudioEvent::Volume);
    ASSERT_FALSE(vols.empty());
    EXPECT_EQ(vols.back().label, "Data2\\h_dg01.ogg");
    EXPECT_EQ(vols.back().value, 200);
    ASSERT_EQ(LoadSound(5, "DATA\\pop.ogg", "DATA.LE7", 0), 0);
    vols = Events(AudioEvent::Volume);
    ASSERT_EQ(vols.size(), 1u);
    EXPECT_EQ(vols[0].value, 150);
    // SetSeVolume writes through the bound pointer and re-applies the volume only to effect slots.
    SetSeVolume(90);
    EXPECT_EQ(seVolume_, 90);
    vols = Events(AudioEvent::Volume);
    ASSERT_EQ(vols.size(), 1u); // slot 5 only; the music keeps its volume
    EXPECT_EQ(vols[0].value, 90);
}

TEST_F(SoundSlots, MusicOffLoadsWithoutPlayingAndToggleStartsAndStopsIt) {
    // With the music bit clear, PlayMusic still loads the track and sets kMusicPlaying, but emits
    // no Play until ToggleMusicPause, which resumes rather than restarting.
    flags_ &= ~1u;
    PlayMusic(2, 1);
    EXPECT_TRUE(Events(AudioEvent::Play).empty());
    EXPECT_EQ(musicState & kMusicPlaying, kMusicPlaying);
    int h = soundHandles[kMusicSlot];
    ASSERT_GT(h, 0);
    EXPECT_EQ(ToggleMusicPause(), 1);
    auto plays = Events(AudioEvent::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].value, 1);
    EXPECT_FALSE(plays[0].fromStart);
    // Let the music run, pause it, and find it where it stopped.
    std::vector<int16_t> out(2 * 4000);
    PullAudio(out.data(), 4000);
    int64_t at = GetSoundPlayPosition();
    EXPECT_GT(at, 0);
    // Pausing emits a Stop yet keeps kMusicPlaying set. The position then stays frozen across
    // pulls and advances again after resuming.
    EXPECT_EQ(ToggleMusicPause(), 0);
    EXPECT_EQ(Events(AudioEvent::Stop).size(), 1u);
    EXPECT_EQ(musicState & kMusicPlaying, kMusicPlaying);
    PullAudio(out.data(), 4000);
    EXPECT_EQ(GetSoundPlayPosition(), at);
    EXPECT_EQ(ToggleMusicPause(), 1);
    PullAudio(out.data(), 100);
    EXPECT_GT(GetSoundPlayPosition(), at);
}

TEST_F(SoundSlots, MusicNotAllowedOnlyRemembersTheTrack) {
    // Without kMusicAllowed, PlayMusic only stores the track: no handle, no archive read,
    // ToggleMusicPause returns 0, and StopMusic raises no event.
    musicState = 0;
    PlayMusic(4, 1);
    EXPECT_EQ(CurrentMusic(), 4);
    EXPECT_EQ(soundHandles[kMusicSlot], 0);
    EXPECT_TRUE(archives_.reads.empty());
    EXPECT_EQ(ToggleMusicPause(), 0);
    StopMusic();
    EXPECT_TRUE(TakeAudioEvents().empty());
}

TEST_F(SoundSlots, MissingTrackLeavesMusicSilent) {
    // A missing entry still returns 0 and records track 9 as current, but leaves the music slot
    // empty and not playing.
    archives_.archives["DATA2.LE7"].erase(Upper(musicTable[9]));
    EXPECT_EQ(PlayMusic(9, 1), 0);
    EXPECT_EQ(soundHandles[kMusicSlot], 0);
    EXPECT_EQ(musicState & kMusicPlaying, 0);
    EXPECT_EQ(CurrentMusic(), 9);
}

TEST_F(SoundSlots, OneShotRingWrapsFrom66To47) {
    std::vector<int> used;
    // 22 calls fill slots 48 to 66, then 47, then wrap back to 48 and 49. The ring is the 20 slots
    // 47..66. Slot 47 was empty when first used, so only the reuses of 48 and 49 release a sound,
    // which gives 2.
    for (int i = 0; i < 22; ++i) {
        ASSERT_EQ(PlayOneShot("DATA\\pop.ogg"), 0);
        used.push_back(oneShotSlot);
    }
    EXPECT_EQ(used[0], 48);
    EXPECT_EQ(used[18], 66);
    EXPECT_EQ(used[19], 47);
    EXPECT_EQ(used[20], 48);
    for (int slot = 47; slot <= 66; ++slot)
        EXPECT_GT(soundHandles[slot], 0) << slot;
    // Each reuse released the sound it replaced.
    EXPECT_EQ(Events(AudioEvent::Release).size(), 2u);
    // A null name returns 0 and leaves the ring at 49.
    EXPECT_EQ(PlayOneShot(nullptr), 0);
    EXPECT_EQ(oneShotSlot, 50 - 1);
    // A missing file returns -1 and leaves the slot it took empty.
    EXPECT_EQ(PlayOneShot("DATA\\nothing.ogg"), -1);
    EXPECT_EQ(soundHandles[oneShotSlot], 0);
    // Effects off: loaded but not played.
    flags_ &= ~2u;
    // With effects off, the one-shot is loaded but not played.
    EXPECT_EQ(PlayOneShot("DATA\\pop.ogg"), 0);
    EXPECT_TRUE(Events(AudioEvent::Play).empty());
    EXPECT_GT(soundHandles[oneShotSlot], 0);
}

TEST_F(SoundSlots, SystemSetFallsBackToWavAndLoadsOnce) {
    // se05 exists only as a .wav, so that load falls back to it. The 47 loads are the 45 system
    // sounds plus the two in slots 67 and 68, and they arrive in slot order, so index 5 is the
    // WAV.
    auto& data = archives_.archives["DATA.LE7"];
    data.erase(Upper(SeName(5, "ogg")));
    data[Upper(SeName(5, "wav"))] = MakeWavSound(ToneSpec{});
    ASSERT_EQ(LoadSoundSet(0), 0);
    auto loads = Events(AudioEvent::Load);
    ASSERT_EQ(loads.size(), 47u);
    EXPECT_EQ(loads[5].label, "DATA\\se05.wav");
    EXPECT_EQ(loads[6].label, "DATA\\se06.ogg");
    for (int n = 0; n <= 44; ++n)
        EXPECT_GT(soundHandles[n], 0) << n;
    EXPECT_GT(soundHandles[67], 0);
    EXPECT_GT(soundHandles[68], 0);
    EXPECT_EQ(soundSetsLoaded & 1, 1);
    int reads = int(archives_.reads.size());
    // The set's bit is already set in soundSetsLoaded, so the second call reads nothing, and the
    // whole set opened DATA.LE7 only once.
    EXPECT_EQ(LoadSoundSet(0), 0);
    EXPECT_EQ(int(archives_.reads.size()), reads);
    EXPECT_EQ(archives_.opens["DATA.LE7"], 1);
}

TEST_F(SoundSlots, MissingSystemSoundStopsTheSetAndStaysRetryable) {
    auto& data = archives_.archives["DATA.LE7"];
    auto saved = data[Upper(SeName(10, "ogg"))];
    data.erase(Upper(SeName(10, "ogg")));
    // The set stops at the missing se10: slots 0 to 9 are loaded and 10 to 44 stay empty, but slot
    // 67 still loads. Bit 0 stays clear, so a later call tries again.
    EXPECT_EQ(LoadSoundSet(0), -1);
    for (int n = 0; n < 10; ++n)
        EXPECT_GT(soundHandles[n], 0) << n;
    for (int n = 10; n <= 44; ++n)
        EXPECT_EQ(soundHandles[n], 0) << n;
    EXPECT_GT(soundHandles[67], 0); // the title sounds still load
    EXPECT_EQ(soundSetsLoaded & 1, 0);
    // Once the entry is there, asking again completes the set.
    data[Upper(SeName(10, "ogg"))] = saved;
    EXPECT_EQ(LoadSoundSet(0), 0);
    for (int n = 0; n <= 44; ++n)
        EXPECT_GT(soundHandles[n], 0) << n;
    // Without the archive at all: -1, nothing loaded.
    ResetSoundSlots();
    archives_.archives.erase("DATA.LE7");
    EXPECT_EQ(LoadSoundSet(0), -1);
    EXPECT_EQ(LoadSoundSet(1), -1);
    EXPECT_EQ(soundHandles[0], 0);
    EXPECT_EQ(soundSetsLoaded, 0);
}

TEST_F(SoundSlots, BattleSetLoadsInItsOrderIgnoringMissingSounds) {
    // The battle set reads 54 entries in a fixed order, from big_dmg first to v_sa2 last. Entries
    // absent from the archive are skipped, so slot 70 stays empty and the set still succeeds and
    // sets bit 1.
    ASSERT_EQ(LoadSoundSet(1), 0);
    auto& reads = archives_.reads;
    ASSERT_EQ(reads.size(), 54u);
    EXPECT_EQ(reads[0], "DATA.LE7:DATA\\big_dmg.ogg");
    EXPECT_EQ(reads[6], "DATA.LE7:DATA\\level_up.ogg");
    EXPECT_EQ(reads[53], "DATA.LE7:DATA\\v_sa2.ogg");
    EXPECT_GT(soundHandles[69], 0);
    EXPECT_GT(soundHandles[72], 0);
    EXPECT_GT(soundHandles[122], 0);
    EXPECT_EQ(soundHandles[70], 0); // not in this archive
    EXPECT_EQ(soundSetsLoaded & 2, 2);
    // Bit 1 is now set, so the repeat adds no reads.
    EXPECT_EQ(LoadSoundSet(1), 0);
    EXPECT_EQ(reads.size(), 54u);
}

TEST_F(SoundSlots, SlotCallsIgnoreBadAndEmptySlots) {
    ASSERT_EQ(LoadSound(3, "DATA\\pop.ogg", "DATA.LE7", 0), 0);
    TakeAudioEvents();
    // Slots -1, 124 and 1000 are out of range and slot 4 is empty. None of them raises an event,
    // and each reports position -1.
    for (int slot : {-1, 124, 1000, 4}) {
        PlaySoundSlot(slot);
        SetSoundVolume(slot, 10);
        EXPECT_EQ(GetSoundPlayPosition(slot), -1);
    }
    EXPECT_EQ(LoadSound(124, "DATA\\pop.ogg", "DATA.LE7", 0), -1);
    EXPECT_EQ(LoadSound(-1, "DATA\\pop.ogg", "DATA.LE7", 0), -1);
    // A last argument of 7 makes the load fail before any audio event, like the out-of-range
    // slots.
    EXPECT_EQ(LoadSound(3, "DATA\\pop.ogg", "DATA.LE7", 7), -1);
    EXPECT_TRUE(TakeAudioEvents().empty());
    ASSERT_EQ(LoadSound(3, "DATA\\pop.ogg", "DATA.LE7", 0), 0);
    PlaySoundSlot(3);
    EXPECT_EQ(Events(AudioEvent::Play).size(), 1u);
    // Clearing the effects bit stops PlaySoundSlot from playing. StopAllSe then emits one Stop,
    // for the single effect playing.
    flags_ &= ~2u;
    PlaySoundSlot(3);
    EXPECT_TRUE(Events(AudioEvent::Play).empty());
    flags_ |= 2u;
    PlaySoundSlot(3);
    StopAllSe();
    EXPECT_EQ(Events(AudioEvent::Stop).size(), 1u);
    // A reload into a loaded slot releases the old sound; a failed one
    // leaves the slot empty.
    int before = soundHandles[3];
    // A failed reload still releases the old sound, so its handle reports -1, and the slot is left
    // at 0. An unknown archive fails the same way.
    EXPECT_EQ(LoadSound(3, "DATA\\gone.ogg", "DATA.LE7", 0), -1);
    EXPECT_EQ(soundHandles[3], 0);
    EXPECT_EQ(CheckSoundHandlePlaying(before), -1);
    EXPECT_EQ(LoadSound(3, "DATA\\pop.ogg", "NOPE.LE7", 0), -1);
}

TEST_F(SoundSlots, EmptyArchiveNameReadsBesideTheExecutable) {
    // An empty or null archive name reads a real file. "sub\\x.wav" is found at dir/sub/x.wav
    // under the folder set with SetSoundFileFolder, and a missing file gives -1.
    std::string dir = testing::TempDir() + "sound_files";
    std::string cmd = "mkdir -p " + dir + "/sub";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto wav = MakeWavSound(ToneSpec{});
    FILE* f = std::fopen((dir + "/sub/x.wav").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    SetSoundFileFolder(dir.c_str());
    EXPECT_EQ(LoadSound(2, "sub\\x.wav", "", 0), 0);
    EXPECT_EQ(LoadSound(2, "sub\\y.wav", nullptr, 0), -1);
    // Without a folder of its own, the executable's folder is used.
    SetSoundFileFolder(nullptr);
    ASSERT_EQ(SetExeFolder(dir.c_str()), 0);
    EXPECT_EQ(LoadSound(2, "sub\\x.wav", "", 0), 0);
    SetExeFolder(".");
}

} // namespace
