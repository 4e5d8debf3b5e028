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

// The placeholder data set's sound for an entry: `index` is the sound's slot, or the music
// track number when `music`. Effects are short tones, WAV when the path ends in ".wav", else
// Ogg Vorbis; music tracks loop one second of stereo, every third track (the title's among
// them) Ogg Opus and the rest Ogg Vorbis, so the shipped data exercises both decoders. Empty
// with *error set on failure.
std::vector<uint8_t> MakePlaceholderSound(const std::string& path, int index, bool music,
                                          std::string* error = nullptr);
// Whether MakePlaceholderSound makes that music track Ogg Opus.
bool PlaceholderMusicIsOpus(int track);
// The pitch of placeholder sound n: a pentatonic walk over three octaves from middle C.
int PlaceholderFrequency(int n);

// Wraps ready samples in a 16-bit WAV image.
std::vector<uint8_t> MakeWavFromPcm(const std::vector<int16_t>& pcm, int rate, int channels);
