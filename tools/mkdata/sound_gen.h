// Generated sounds for the placeholder data set and the decoder tests:
// short tones written as WAV, Ogg Vorbis (libvorbisenc) or Ogg Opus
// (libopusenc), the Ogg ones carrying LOOPSTART / LOOPLENGTH comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ToneSpec {
    int rate = 22050;
    int channels = 1;      // 1 or 2; the right channel sounds a fifth higher
    int64_t frames = 2205; // length in frames at `rate`
    double frequency = 440.0;
    int amplitude = 12000; // peak, 0..32767
    int bits = 16;         // WAV only: 8 or 16
    // Loop comments, written when loopStart >= 0 (Ogg only). Opus decodes
    // at 48 kHz, so its loop points count 48 kHz frames.
    int64_t loopStart = -1;
    int64_t loopLength = -1;
};

// The tone as interleaved 16-bit samples.
std::vector<int16_t> MakeTonePcm(const ToneSpec& spec);

// Each returns the file image, or an empty vector with *error set.
std::vector<uint8_t> MakeWavSound(const ToneSpec& spec, std::string* error = nullptr);
std::vector<uint8_t> MakeVorbisSound(const ToneSpec& spec, std::string* error = nullptr);
std::vector<uint8_t> MakeOpusSound(const ToneSpec& spec, std::string* error = nullptr);

struct Le7PackFolder;
// Adds every sound entry the game reads, each a distinct short tone: to
// `data` (the top folder of "DATA.LE7") the system effects "seNN.ogg" (the
// last one as "se44.wav", the form the loader falls back to), "TITLE_se.ogg",
// "change.ogg" and the battle set; to `data2` (the top folder of
// "DATA2.LE7") the music tracks, looping after their first half second (two
// of them Ogg Opus, the rest Ogg Vorbis). 0, or -1 with *error set.
int AddPlaceholderSounds(Le7PackFolder& data, Le7PackFolder& data2, std::string* error = nullptr);

// Wraps ready samples in a 16-bit WAV image.
std::vector<uint8_t> MakeWavFromPcm(const std::vector<int16_t>& pcm, int rate, int channels);
