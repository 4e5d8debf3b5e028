// The mixer: positions across loops, stop and resume, volume, resampling,
// streamed voices, and handle safety.
#include "engine/platform/audio.h"
#include "tools/mkdata/sound_gen.h"

#include <gtest/gtest.h>

namespace {

// A mono ramp: frame i holds i * step, so every output sample names the
// source frame it came from.
std::shared_ptr<CSoundData> Ramp(int frames, int rate, int step = 10, int64_t loopStart = 0,
                                 int64_t loopLength = 0) {
    auto d = std::make_shared<CSoundData>();
    d->info.rate = rate;
    d->info.channels = 1;
    d->info.frames = frames;
    d->info.loopStart = loopStart;
    d->info.loopLength = loopLength ? loopLength : frames - loopStart;
    for (int i = 0; i < frames; ++i)
        d->pcm.push_back(int16_t(i * step));
    return d;
}

std::vector<int16_t> Pull(CMixer& m, int frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    m.Mix(out.data(), frames);
    return out;
}

TEST(AudioMixer, LoopedVoiceWrapsToLoopStartAndReportsPositionInSound) {
    CMixer m(1000);
    int h = m.Add(Ramp(1000, 1000, 10, 200, 300), "ramp");
    ASSERT_GT(h, 0);
    ASSERT_TRUE(m.Play(h, true, true));
    auto out = Pull(m, 700);
    // Frames 0..499 play once, then the loop region 200..499 repeats.
    EXPECT_EQ(out[2 * 0], 0);
    EXPECT_EQ(out[2 * 499], 4990);
    EXPECT_EQ(out[2 * 500], 2000);
    EXPECT_EQ(out[2 * 500 + 1], 2000);
    EXPECT_EQ(out[2 * 699], 3990);
    EXPECT_EQ(m.Position(h), 400);
    EXPECT_EQ(m.IsPlaying(h), 1);
    // Many loops later the position still lies within the loop region.
    Pull(m, 100000);
    EXPECT_EQ(m.Position(h), 200 + (400 - 200 + 100000) % 300);
}

TEST(AudioMixer, OnceVoiceEndsAndResumeAfterStopKeepsPosition) {
    CMixer m(1000);
    int h = m.Add(Ramp(300, 1000), "once");
    ASSERT_TRUE(m.Play(h, false, true));
    Pull(m, 100);
    ASSERT_TRUE(m.Stop(h));
    EXPECT_EQ(m.IsPlaying(h), 0);
    EXPECT_EQ(m.Position(h), 100);
    auto silent = Pull(m, 50);
    EXPECT_EQ(silent[2 * 49], 0);
    EXPECT_EQ(m.Position(h), 100); // a stopped voice does not move
    ASSERT_TRUE(m.Play(h, false, false));
    auto resumed = Pull(m, 50);
    EXPECT_EQ(resumed[0], 1000);
    EXPECT_EQ(m.Position(h), 150);
    // Played once, it stops at its end and stays there.
    auto tail = Pull(m, 400);
    EXPECT_EQ(tail[2 * 149], 2990);
    EXPECT_EQ(tail[2 * 150], 0);
    EXPECT_EQ(m.IsPlaying(h), 0);
    EXPECT_EQ(m.Position(h), 300);
    // Resuming a finished sound starts it over; from the start always does.
    ASSERT_TRUE(m.Play(h, false, false));
    EXPECT_EQ(Pull(m, 1)[0], 0);
    Pull(m, 20);
    ASSERT_TRUE(m.Play(h, false, true));
    EXPECT_EQ(m.Position(h), 0);
}

TEST(AudioMixer, VolumeScalesAndClips) {
    struct VolCase {
        int volume;
        int expect; // output for a source sample of 20000
    };
    const VolCase cases[] = {{255, 20000}, {0, 0}, {128, 10000}, {300, 20000}, {-5, 0}};
    for (const auto& c : cases) {
        CMixer m(1000);
        auto d = Ramp(10, 1000, 0);
        for (auto& s : d->pcm)
            s = 20000;
        int h = m.Add(d, "");
        m.SetVolume(h, c.volume);
        m.Play(h, false, true);
        auto out = Pull(m, 5);
        EXPECT_EQ(out[4], c.expect) << "volume " << c.volume;
        EXPECT_EQ(m.Position(h), 5) << "silent voices still move";
    }
    // Two loud voices clip instead of wrapping around.
    CMixer m(1000);
    for (int i = 0; i < 2; ++i) {
        auto d = Ramp(10, 1000, 0);
        for (auto& s : d->pcm)
            s = int16_t(i ? -30000 : 30000);
        int h = m.Add(d, "");
        m.Play(h, false, true);
    }
    auto both = Pull(m, 2);
    EXPECT_EQ(both[0], 0);
    CMixer m2(1000);
    for (int i = 0; i < 2; ++i) {
        auto d = Ramp(10, 1000, 0);
        for (auto& s : d->pcm)
            s = 30000;
        m2.Play(m2.Add(d, ""), false, true);
    }
    EXPECT_EQ(Pull(m2, 2)[0], 32767);
}

TEST(AudioMixer, ResamplesToOutputRateByInterpolation) {
    CMixer m(48000);
    int h = m.Add(Ramp(2000, 24000), "");
    m.Play(h, false, true);
    auto out = Pull(m, 480);
    EXPECT_EQ(m.Position(h), 240);
    for (int k = 0; k < 200; ++k) {
        ASSERT_EQ(out[size_t(4 * k)], 10 * k);
        ASSERT_EQ(out[size_t(4 * k + 2)], 10 * k + 5); // halfway between two frames
    }
    // Faster source: 3 source frames per output frame.
    CMixer fast(1000);
    int f = fast.Add(Ramp(3000, 3000), "");
    fast.Play(f, false, true);
    auto o = Pull(fast, 100);
    EXPECT_EQ(o[2 * 99], 2970);
    EXPECT_EQ(fast.Position(f), 300);
}

TEST(AudioMixer, StreamedVoiceSoundsLikeDecodedVoiceAcrossLoopsAndWindows) {
    for (bool opus : {false, true}) {
        SCOPED_TRACE(opus ? "opus" : "vorbis");
        ToneSpec spec;
        spec.rate = 48000;
        spec.channels = 2;
        spec.frames = 12000;
        spec.loopStart = 3000;
        spec.loopLength = 7000;
        auto img = opus ? MakeOpusSound(spec) : MakeVorbisSound(spec);
        auto full = DecodeSoundImage(img.data(), img.size(), false, nullptr);
        auto packed = DecodeSoundImage(img.data(), img.size(), true, nullptr);
        ASSERT_NE(full, nullptr);
        ASSERT_NE(packed, nullptr);
        CMixer a(44100), b(44100);
        int ha = a.Add(full, ""), hb = b.Add(packed, "");
        a.Play(ha, true, true);
        b.Play(hb, true, true);
        // 30000 output frames run through several loops and many windows.
        auto oa = Pull(a, 30000), ob = Pull(b, 30000);
        EXPECT_EQ(a.Position(ha), b.Position(hb));
        int worst = 0;
        for (size_t i = 0; i < oa.size(); ++i)
            worst = std::max(worst, std::abs(oa[i] - ob[i]));
        EXPECT_LE(worst, 64);
        int64_t expect = int64_t(30000) * 48000 / 44100;
        expect = 3000 + (expect - 3000) % 7000;
        EXPECT_NEAR(double(b.Position(hb)), double(expect), 1.0);
    }
}

TEST(AudioMixer, StaleAndUnknownHandlesAreRefused) {
    CMixer m(1000);
    int a = m.Add(Ramp(10, 1000), "a");
    ASSERT_TRUE(m.Remove(a));
    int b = m.Add(Ramp(10, 1000), "b");
    EXPECT_NE(a, b); // the reused index gets a new handle
    EXPECT_FALSE(m.Play(a, false, true));
    EXPECT_EQ(m.IsPlaying(a), -1);
    EXPECT_EQ(m.Position(a), -1);
    EXPECT_FALSE(m.Remove(a));
    for (int bad : {0, -1, 0x7fffffff, 12345})
        EXPECT_FALSE(m.SetVolume(bad, 10)) << bad;
    EXPECT_EQ(m.Label(b), "b");
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(m.Add(nullptr, ""), -1);
}

} // namespace
