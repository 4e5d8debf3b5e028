// Sound image decoders: lengths, formats, loop points, and refusal of bad images.
#include "engine/platform/audio.h"
#include "tools/mkdata/sound_gen.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Passes a byte vector to DecodeSoundImage. With compressed set, the result leaves pcm empty and
// its samples are read later through OpenSoundStream. When error is given, it receives the reason
// for a refusal.
std::shared_ptr<CSoundData> Decode(const std::vector<uint8_t>& img, bool compressed = false,
                                   std::string* error = nullptr) {
    return DecodeSoundImage(img.data(), img.size(), compressed, error);
}

// One WAV layout to generate and decode: sample width in bits, channel count and sample rate.
struct WavCase {
    int bits;
    int channels;
    int rate;
};

TEST(AudioDecode, WavFormatsKeepEverySample) {
    const WavCase cases[] = {{8, 1, 11025}, {8, 2, 22050}, {16, 1, 44100}, {16, 2, 48000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bit, " << c.channels << " ch");
        ToneSpec spec;
        spec.bits = c.bits;
        spec.channels = c.channels;
        spec.rate = c.rate;
        spec.frames = 777;
        auto img = MakeWavSound(spec);
        ASSERT_FALSE(img.empty());
        auto d = Decode(img);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->info.format, SoundFormat::Wav);
        EXPECT_EQ(d->info.rate, c.rate);
        EXPECT_EQ(d->info.channels, c.channels);
        EXPECT_EQ(d->info.frames, 777);
        // These WAV images carry no loop points, so the decoder loops the whole sound: start 0 and
        // a length equal to the frame count.
        EXPECT_EQ(d->info.loopStart, 0);
        EXPECT_EQ(d->info.loopLength, 777);
        // MakeTonePcm gives the 16-bit interleaved samples the image was built from, so pcm must
        // hold exactly as many samples.
        auto ref = MakeTonePcm(spec);
        ASSERT_EQ(d->pcm.size(), ref.size());
        // 8-bit keeps the top byte of each sample; 16-bit is exact.
        int tolerance = c.bits == 8 ? 256 : 0;
        // ASSERT stops at the first bad sample, so a broken case prints one line rather than
        // hundreds.
        for (size_t i = 0; i < ref.size(); ++i)
            ASSERT_LE(std::abs(d->pcm[i] - ref[i]), tolerance) << "sample " << i;
        // The right channel is the higher tone, so a channel swap would show.
        if (c.channels == 2) {
            // Index 2 * 3 is the left sample of frame 3 and 2 * 3 + 1 is its right sample; with
            // the channels at different tones they must differ.
            EXPECT_NE(d->pcm[2 * 3], d->pcm[2 * 3 + 1]);
        }
    }
}

TEST(AudioDecode, WavCutShortKeepsWholeFramesThatAreThere) {
    ToneSpec spec;
    spec.channels = 2;
    spec.frames = 100;
    auto img = MakeWavSound(spec);
    img.erase(img.end() - (4 * 30 + 2), img.end()); // 69.5 frames left
    auto d = Decode(img);
    ASSERT_NE(d, nullptr);
    // At 4 bytes a frame, as the cut assumes, the 400 data bytes lose 122 and keep 278. That is 69
    // whole frames and 2 spare bytes; the decoder drops the partial frame rather than refusing the
    // image.
    EXPECT_EQ(d->info.frames, 69);
}

TEST(AudioDecode, OggFormatsReportLengthAndLoopPoints) {
    struct OggCase {
        bool opus;
        int channels;
        int rate;
        int64_t frames, loopStart, loopLength;
        int64_t wantFrames, wantStart, wantLength;
    };
    // Each row gives the loop comments the generator writes (-1 writes none) and the values the
    // decoder must report. Valid points are kept, a start alone loops to the end, an overlong
    // length is cut, and a start past the end falls back to the whole sound. The last Opus row is
    // encoded at 24 kHz but decodes to 9600 frames at 48 kHz, while its expected loop points 0 and
    // 4800 are not doubled.
    const OggCase cases[] = {
        {false, 1, 22050, 5000, 1000, 2500, 5000, 1000, 2500},
        {false, 2, 44100, 6000, 123, 4000, 6000, 123, 4000},
        {false, 1, 22050, 3000, -1, -1, 3000, 0, 3000},      // no comments: the whole sound loops
        {false, 1, 22050, 3000, 500, -1, 3000, 500, 2500},   // start only: loop to the end
        {false, 1, 22050, 3000, 500, 9000, 3000, 500, 2500}, // overlong length is cut
        {false, 1, 22050, 3000, 4000, 10, 3000, 0, 3000},    // start past the end: whole sound
        {true, 1, 48000, 9600, 4800, 2400, 9600, 4800, 2400},
        {true, 2, 48000, 9600, 100, 9000, 9600, 100, 9000},
        {true, 1, 24000, 4800, 0, 4800, 9600, 0, 4800}, // Opus decodes at 48 kHz
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.opus ? "opus " : "vorbis ") << c.channels << "ch " << c.frames
                                        << " loop " << c.loopStart << "+" << c.loopLength);
        ToneSpec spec;
        spec.channels = c.channels;
        spec.rate = c.rate;
        spec.frames = c.frames;
        spec.loopStart = c.loopStart;
        spec.loopLength = c.loopLength;
        std::string err;
        auto img = c.opus ? MakeOpusSound(spec, &err) : MakeVorbisSound(spec, &err);
        ASSERT_FALSE(img.empty()) << err;
        // Both modes must report the same format, rate, length and loop points. Only the full
        // decode fills pcm, with frames times channels samples, e.g. 6000 × 2 = 12000 for the
        // stereo Vorbis row.
        for (bool compressed : {false, true}) {
            auto d = Decode(img, compressed, &err);
            ASSERT_NE(d, nullptr) << err;
            EXPECT_EQ(d->info.format, c.opus ? SoundFormat::Opus : SoundFormat::Vorbis);
            // Opus always reports 48000 whatever rate the source was made at; Vorbis keeps the
            // source rate.
            EXPECT_EQ(d->info.rate, c.opus ? 48000 : c.rate);
            EXPECT_EQ(d->info.channels, c.channels);
            EXPECT_EQ(d->info.frames, c.wantFrames);
            EXPECT_EQ(d->info.loopStart, c.wantStart);
            EXPECT_EQ(d->info.loopLength, c.wantLength);
            EXPECT_EQ(d->compressed, compressed);
            if (!compressed) {
                EXPECT_EQ(d->pcm.size(), size_t(c.wantFrames * c.channels));
            }
        }
    }
}

TEST(AudioDecode, VorbisSoundsLikeItsSource) {
    ToneSpec spec;
    spec.rate = 22050;
    spec.frames = 4410;
    spec.amplitude = 16000;
    auto d = Decode(MakeVorbisSound(spec));
    ASSERT_NE(d, nullptr);
    auto ref = MakeTonePcm(spec);
    // Lossy, but a 440 Hz tone comes back close to itself in the middle.
    double err = 0, power = 0;
    // Mono frames 1000 to 2999 leave the first and last thousand-odd frames of the 4410 out of the
    // comparison.
    for (size_t i = 1000; i < 3000; ++i) {
        double e = double(d->pcm[i]) - ref[i];
        err += e * e;
        power += double(ref[i]) * ref[i];
    }
    // The error energy must stay under 1% of the tone's energy, a signal-to-noise ratio above 20
    // dB.
    EXPECT_LT(err, power * 0.01);
}

TEST(AudioDecode, StreamOfCompressedImageMatchesFullDecode) {
    for (bool opus : {false, true}) {
        SCOPED_TRACE(opus ? "opus" : "vorbis");
        ToneSpec spec;
        spec.rate = 48000;
        spec.channels = 2;
        spec.frames = 20000;
        auto img = opus ? MakeOpusSound(spec) : MakeVorbisSound(spec);
        auto full = Decode(img, false);
        // The compressed decode holds no samples itself; everything read below comes from the
        // stream opened on it.
        auto packed = Decode(img, true);
        ASSERT_NE(full, nullptr);
        ASSERT_NE(packed, nullptr);
        EXPECT_TRUE(packed->pcm.empty());
        auto stream = OpenSoundStream(packed);
        ASSERT_NE(stream, nullptr);
        // Seek into the middle and read across decoder packet boundaries.
        ASSERT_TRUE(stream->Seek(12345));
        // Room for 3000 stereo frames. Read takes a frame count and may return fewer, so the loop
        // asks again from where it stopped and fails on a zero or negative return.
        std::vector<int16_t> buf(3000 * 2);
        int got = 0;
        while (got < 3000) {
            int n = stream->Read(buf.data() + got * 2, 3000 - got);
            ASSERT_GT(n, 0);
            got += n;
        }
        // A decoder restarted by a seek does not repeat its output bit for
        // bit (Opus warms up again), but it must land on the same frame:
        // the aligned difference is small and far below a one-frame shift.
        auto diff = [&](int shift) {
            double e = 0;
            for (int i = 0; i < 3000 * 2; ++i) {
                // Buffer sample i lines up with full-decode sample (12345 + shift) * 2 + i, the
                // same channel of the frame that lies shift frames later.
                double d = double(buf[size_t(i)]) - full->pcm[size_t((12345 + shift) * 2 + i)];
                e += d * d;
            }
            return e;
        };
        double power = 0;
        for (int i = 0; i < 3000 * 2; ++i)
            power += double(buf[size_t(i)]) * buf[size_t(i)];
        // Vorbis must match the full decode almost exactly, with error under a millionth of the
        // power; Opus is allowed 1%.
        EXPECT_LT(diff(0), power * (opus ? 0.01 : 1e-6));
        // The aligned error must be under a quarter of the error at a shift of one frame for
        // Vorbis, or four frames for Opus. This pins the stream to frame 12345 and not a
        // neighbour.
        EXPECT_LT(diff(0) * 4, diff(opus ? 4 : 1));
    }
}

TEST(AudioDecode, BadImagesAreRefusedWithAReason) {
    ToneSpec spec;
    auto wav = MakeWavSound(spec);
    auto vorbis = MakeVorbisSound(spec);
    // Copies the good WAV and overwrites bytes at offset, so each case breaks one header field.
    // Offsets follow the canonical 44-byte header: 8 is the WAVE tag, 16 the format chunk size, 20
    // the format tag, 22 the channel count, 24 the rate and 34 the bits per sample.
    auto withField = [&](size_t offset, std::vector<uint8_t> bytes) {
        auto v = wav;
        std::memcpy(v.data() + offset, bytes.data(), bytes.size());
        return v;
    };
    struct BadCase {
        const char* name;
        std::vector<uint8_t> image;
    };
    // The first 36 bytes end after the format chunk, before the data chunk header; 44 bytes also
    // hold that header but no sample bytes.
    std::vector<uint8_t> noData(wav.begin(), wav.begin() + 36);
    std::vector<uint8_t> headerOnly(wav.begin(), wav.begin() + 44);
    // An Ogg capture pattern followed by filler, so the Ogg path is taken and must still refuse
    // the image.
    std::vector<uint8_t> oggJunk = {'O', 'g', 'g', 'S'};
    oggJunk.resize(400, 0x5a);
    // A real Vorbis image cut at 60 bytes, inside its header packets.
    std::vector<uint8_t> vorbisCut(vorbis.begin(), vorbis.begin() + 60);
    // Fixed pseudo-random bytes, the same on every run so a failure repeats.
    std::vector<uint8_t> random(1000);
    for (size_t i = 0; i < random.size(); ++i)
        random[i] = uint8_t(i * 2654435761u >> 13);
    const BadCase cases[] = {
        {"empty", {}},
        {"short RIFF", {'R', 'I', 'F', 'F', 0, 0}},
        {"RIFF not WAVE", withField(8, {'A', 'V', 'I', ' '})},
        {"no data chunk", noData},
        {"no samples", headerOnly},
        {"format chunk longer than file", withField(16, {0xff, 0xff, 0, 0})},
        {"float samples", withField(20, {3, 0})},
        {"no channels", withField(22, {0, 0})},
        {"six channels", withField(22, {6, 0})},
        {"12-bit samples", withField(34, {12, 0})},
        {"zero rate", withField(24, {0, 0, 0, 0})},
        {"Ogg junk", oggJunk},
        {"Vorbis cut in its headers", vorbisCut},
        {"random bytes", random},
    };
    // Every case must fail in both modes and leave a reason. err is fresh each time, so a reason
    // left by an earlier case cannot satisfy the check.
    for (const auto& c : cases) {
        for (bool compressed : {false, true}) {
            std::string err;
            auto d = DecodeSoundImage(c.image.data(), c.image.size(), compressed, &err);
            EXPECT_EQ(d, nullptr) << c.name;
            EXPECT_FALSE(err.empty()) << c.name;
        }
    }
}

} // namespace

namespace {

// A WAV with the extensible format chunk, holding the given sub-format tag.
std::vector<uint8_t> ExtensibleWav(uint16_t subFormat, const std::vector<int16_t>& samples) {
    // Builds the image by hand in little-endian order: put writes the low bytes of x first, and
    // tag writes four characters.
    std::vector<uint8_t> v;
    auto put = [&](uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i)
            v.push_back(uint8_t(x >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            v.push_back(uint8_t(t[i]));
    };
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    tag("RIFF");
    // The RIFF size counts everything after its own 8-byte header: WAVE (4), the fmt header (8),
    // the fmt body (40), the data header (8), then the samples.
    put(4 + 8 + 40 + 8 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    // A 40-byte body: the 16 basic bytes, the 2-byte extension size, and 22 bytes of extension.
    put(40, 4);
    // 0xFFFE marks the extensible format, so the real sample type comes from the sub-format
    // written below.
    put(0xFFFE, 2);
    put(1, 2);     // mono
    put(16000, 4); // rate
    put(32000, 4); // bytes a second
    put(2, 2);     // block
    put(16, 2);    // bits
    put(22, 2);    // extension size
    put(16, 2);    // valid bits
    put(4, 4);     // channel mask
    // The sub-format's first two bytes hold the format tag: 1 for integer PCM, 3 for IEEE float.
    put(subFormat, 2);
    for (int i = 0; i < 14; ++i)
        v.push_back(uint8_t(i)); // rest of the GUID
    tag("data");
    put(dataBytes, 4);
    for (int16_t s : samples)
        put(uint16_t(s), 2);
    return v;
}

TEST(AudioDecode, ExtensibleWavNeedsIntegerPcm) {
    std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
    // The samples include both 16-bit extremes, which must come back unchanged.
    auto pcm = ExtensibleWav(1, samples);
    auto d = DecodeSoundImage(pcm.data(), pcm.size(), false, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->info.rate, 16000);
    EXPECT_EQ(d->pcm, samples);
    // The same image with tag 3 (float) must be refused with a reason.
    auto floats = ExtensibleWav(3, samples);
    std::string err;
    EXPECT_EQ(DecodeSoundImage(floats.data(), floats.size(), false, &err), nullptr);
    EXPECT_FALSE(err.empty());
}

} // namespace
