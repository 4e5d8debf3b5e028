// Tone generators and encoders for the generated sounds.
#include "tools/mkdata/sound_gen.h"

#include <opusenc.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Checks a tone against the ranges every encoder accepts and sets *error only when a pointer is
// given. The length limit is ten minutes at the tone's own rate, so 22050 Hz allows at most
// 13,230,000 frames.
bool CheckSpec(const ToneSpec& s, std::string* error) {
    const char* why = nullptr;
    if (s.channels < 1 || s.channels > 2)
        why = "channels must be 1 or 2";
    else if (s.rate < 1000 || s.rate > 192000)
        why = "rate out of range";
    else if (s.frames <= 0 || s.frames > int64_t(s.rate) * 600)
        why = "length out of range";
    else if (s.amplitude < 0 || s.amplitude > 32767)
        why = "amplitude out of range";
    // The first failing check wins, so a spec with both a bad channel count and a bad rate reports
    // only the channel error.
    if (why && error) *error = why;
    return why == nullptr;
}

void PutTag(std::vector<uint8_t>& v, const char* tag) {
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(tag[i]));
}
// These are little-endian writers: Put32 stores the low 16 bits first, so 0x12345678 becomes the
// bytes 78 56 34 12.
void Put16(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// Builds a 44-byte PCM WAV header with one fmt chunk and one data chunk, followed by the samples;
// bits must be 8 or 16.
std::vector<uint8_t> WavImage(const std::vector<int16_t>& pcm, int rate, int channels, int bits) {
    uint32_t dataBytes = uint32_t(pcm.size() * size_t(bits / 8));
    std::vector<uint8_t> v;
    v.reserve(44 + dataBytes + 1);
    PutTag(v, "RIFF");
    // The RIFF size counts everything after its own field: the 36 remaining header bytes, the data
    // and the pad byte.
    Put32(v, 36 + dataBytes + (dataBytes & 1));
    PutTag(v, "WAVE");
    PutTag(v, "fmt ");
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, unsigned(channels));
    Put32(v, uint32_t(rate));
    // These are the byte rate and the block align; for stereo 16-bit at 22050 Hz they are 88200
    // and 4.
    Put32(v, uint32_t(rate * channels * bits / 8));
    Put16(v, unsigned(channels * bits / 8));
    Put16(v, unsigned(bits));
    PutTag(v, "data");
    Put32(v, dataBytes);
    for (int16_t s : pcm) {
        // 8-bit WAV samples are unsigned, so the top byte is shifted up by 128: 12000 gives 46 +
        // 128 = 174, and -32768 gives 0.
        if (bits == 8)
            v.push_back(uint8_t((s >> 8) + 128));
        else
            Put16(v, uint16_t(s));
    }
    // A RIFF chunk must have an even length, so an odd 8-bit data chunk gets one zero byte that
    // the data size leaves out.
    if (dataBytes & 1) v.push_back(0);
    return v;
}

} // namespace

// An invalid spec yields an empty vector. Samples are interleaved frame by frame, and channel 1
// plays at 1.5 times the frequency.
std::vector<int16_t> MakeTonePcm(const ToneSpec& s) {
    std::vector<int16_t> pcm;
    if (!CheckSpec(s, nullptr)) return pcm;
    pcm.resize(size_t(s.frames) * s.channels);
    for (int64_t i = 0; i < s.frames; ++i) {
        for (int c = 0; c < s.channels; ++c) {
            double f = s.frequency * (c == 0 ? 1.0 : 1.5);
            double v = std::sin(2.0 * std::numbers::pi * f * double(i) / s.rate);
            pcm[size_t(i) * s.channels + c] = int16_t(std::lround(v * s.amplitude));
        }
    }
    return pcm;
}

std::vector<uint8_t> MakeWavFromPcm(const std::vector<int16_t>& pcm, int rate, int channels) {
    return WavImage(pcm, rate, channels, 16);
}

std::vector<uint8_t> MakeWavSound(const ToneSpec& s, std::string* error) {
    if (!CheckSpec(s, error)) return {};
    // Bits are checked here rather than in CheckSpec because only WAV uses them.
    if (s.bits != 8 && s.bits != 16) {
        if (error) *error = "WAV bits must be 8 or 16";
        return {};
    }
    return WavImage(MakeTonePcm(s), s.rate, s.channels, s.bits);
}

std::vector<uint8_t> MakeVorbisSound(const ToneSpec& s, std::string* error) {
    if (!CheckSpec(s, error)) return {};
    std::vector<int16_t> pcm = MakeTonePcm(s);
    std::vector<uint8_t> out;

    vorbis_info vi;
    vorbis_info_init(&vi);
    // On failure, vorbis_info_clear still has to release what vorbis_info_init set up.
    if (vorbis_encode_init_vbr(&vi, s.channels, s.rate, 0.3f) != 0) {
        vorbis_info_clear(&vi);
        if (error) *error = "Vorbis encoder refused the format";
        return {};
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "mkdata");
    if (s.loopStart >= 0) {
        vorbis_comment_add_tag(&vc, "LOOPSTART", std::to_string(s.loopStart).c_str());
        if (s.loopLength >= 0)
            vorbis_comment_add_tag(&vc, "LOOPLENGTH", std::to_string(s.loopLength).c_str());
    }
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed stream serial number keeps the output identical for identical tones.
    ogg_stream_init(&os, 0x4d47);

    // With force, ogg_stream_flush writes every buffered packet out as pages, even when a page is
    // not full; otherwise ogg_stream_pageout emits only full pages.
    auto flushPages = [&](bool force) {
        ogg_page og;
        while (force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.insert(out.end(), og.header, og.header + og.header_len);
            out.insert(out.end(), og.body, og.body + og.body_len);
        }
    };
    {
        ogg_packet header, comm, code;
        // The three header packets are flushed at once, so audio packets start on a fresh page
        // after them.
        vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comm);
        ogg_stream_packetin(&os, &code);
        flushPages(true);
    }
    // Samples go in 1024-frame chunks, divided by 32768 into -1..1 and split from interleaved form
    // into per-channel buffers.
    const int64_t chunk = 1024;
    for (int64_t done = 0;;) {
        int64_t n = std::min(chunk, s.frames - done);
        // Once every frame has been written, writing 0 frames marks the end of the stream; the
        // block loop still runs once more to drain the last blocks before the break.
        if (n <= 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, int(n));
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < s.channels; ++c)
                    buf[c][i] = pcm[size_t(done + i) * s.channels + c] / 32768.0f;
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                flushPages(false);
            }
        }
        if (n <= 0) break;
    }
    // A final forced flush writes the last partial page; the states are then cleared in the
    // reverse of their set-up order.
    flushPages(true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

std::vector<uint8_t> MakeOpusSound(const ToneSpec& s, std::string* error) {
    if (!CheckSpec(s, error)) return {};
    std::vector<int16_t> pcm = MakeTonePcm(s);
    std::vector<uint8_t> out;

    OggOpusComments* comments = ope_comments_create();
    if (!comments) {
        if (error) *error = "out of memory";
        return {};
    }
    if (s.loopStart >= 0) {
        ope_comments_add(comments, "LOOPSTART", std::to_string(s.loopStart).c_str());
        if (s.loopLength >= 0) ope_comments_add(comments, "LOOPLENGTH", std::to_string(s.loopLength).c_str());
    }
    OpusEncCallbacks callbacks{};
    // The write callback appends each piece of the stream to the vector passed as user data, here
    // out; returning 0 reports success.
    callbacks.write = [](void* user, const unsigned char* ptr, opus_int32 len) {
        auto* v = static_cast<std::vector<uint8_t>*>(user);
        v->insert(v->end(), ptr, ptr + len);
        return 0;
    };
    callbacks.close = [](void*) { return 0; };
    int err = 0;
    OggOpusEnc* enc = ope_encoder_create_callbacks(&callbacks, &out, comments, s.rate, s.channels, 0, &err);
    ope_comments_destroy(comments);
    if (!enc) {
        if (error) *error = std::string("Opus encoder refused the format: ") + ope_strerror(err);
        return {};
    }
    // A fixed stream number, as for Vorbis, so the same tone always gives the same bytes.
    ope_encoder_ctl(enc, OPE_SET_SERIALNO(0x4d47));
    // The write count is in frames per channel, and draining finishes the stream. On either
    // failure, the partial bytes are dropped.
    bool ok = ope_encoder_write(enc, pcm.data(), int(s.frames)) == OPE_OK && ope_encoder_drain(enc) == OPE_OK;
    ope_encoder_destroy(enc);
    if (!ok) {
        if (error) *error = "Opus encoding failed";
        return {};
    }
    return out;
}

// Tracks 0, 3, 6 and so on are made as Opus.
bool PlaceholderMusicIsOpus(int track) {
    return track % 3 == 0;
}

std::vector<uint8_t> MakePlaceholderSound(const std::string& path, int index, bool music,
                                          std::string* error) {
    ToneSpec tone;
    tone.rate = 22050;
    // Music pitches are offset by 7 slots, so a track does not share the pitch of the effect with
    // the same number.
    tone.frequency = PlaceholderFrequency(index + (music ? 7 : 0));
    if (music) {
        // One second of stereo, looped whole. Opus always decodes at 48 kHz, so an Opus track
        // is made at that rate and its loop counts 48 kHz frames.
        const bool opus = PlaceholderMusicIsOpus(index);
        tone.rate = opus ? 48000 : 22050;
        tone.channels = 2;
        tone.frames = tone.rate;
        tone.loopStart = 0;
        tone.loopLength = tone.frames;
        tone.amplitude = 6000;
        return opus ? MakeOpusSound(tone, error) : MakeVorbisSound(tone, error);
    }
    // Effect lengths cycle with the slot: 2205, 3307, 4409 and 5511 frames.
    tone.frames = 2205 + (index % 4) * 1102; // 0.1 to 0.25 seconds
    // Only the exact endings .wav and .WAV select WAV, so an ending such as .Wav gives Vorbis.
    const bool wav = path.size() >= 4 && (path.compare(path.size() - 4, 4, ".wav") == 0 ||
                                          path.compare(path.size() - 4, 4, ".WAV") == 0);
    return wav ? MakeWavSound(tone, error) : MakeVorbisSound(tone, error);
}

int PlaceholderFrequency(int n) {
    // A pentatonic walk over three octaves, so neighbouring slots sound apart.
    static constexpr int kSteps[5] = {0, 2, 4, 7, 9};
    // n % 5 picks the scale step and n / 5 % 3 the octave, so pitches repeat every 15 slots. For n
    // = 7 the octave is 1 and the step 4, which gives 16 semitones above 261.63 Hz, about 659.3,
    // truncated to 659.
    const int semis = (n / 5 % 3) * 12 + kSteps[n % 5];
    double f = 261.63;
    for (int i = 0; i < semis; ++i)
        f *= 1.0594630943592953;
    return static_cast<int>(f);
}
