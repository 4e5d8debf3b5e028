// Cost of the software mixer: 32 looping voices mixed into one second of
// 48 kHz stereo output, the way the audio callback pulls it (1024 frames at
// a time).
//
// Counters:
//   realtime_percent   time spent per second of output, in percent of that
//                      second (goal: under 1)
//   vs_baseline        time against a plain sum of 32 ready 48 kHz stereo
//                      buffers with clipping, measured in the same run (the
//                      least work any mixer of 32 voices must do)
#include "engine/platform/audio.h"
#include "tools/mkdata/sound_gen.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kOutputRate = 48000;
constexpr int kChunk = 1024;
constexpr int kVoices = 32;

// A plain sum of 32 pre-resampled buffers: one second of output.
double BaselineSeconds() {
    std::vector<std::vector<int16_t>> sources(kVoices, std::vector<int16_t>(size_t(kOutputRate) * 2));
    for (int v = 0; v < kVoices; ++v)
        for (size_t i = 0; i < sources[size_t(v)].size(); ++i)
            sources[size_t(v)][i] = int16_t((i * 37 + v) & 0x3fff);
    std::vector<int32_t> acc(size_t(kChunk) * 2);
    std::vector<int16_t> out(size_t(kChunk) * 2);
    double best = 1e9;
    for (int rep = 0; rep < 20; ++rep) {
        auto t0 = std::chrono::steady_clock::now();
        for (int at = 0; at + kChunk <= kOutputRate; at += kChunk) {
            std::fill(acc.begin(), acc.end(), 0);
            for (const auto& s : sources) {
                const int16_t* p = s.data() + size_t(at) * 2;
                for (int i = 0; i < kChunk * 2; ++i)
                    acc[size_t(i)] += p[i] * 200;
            }
            for (int i = 0; i < kChunk * 2; ++i)
                out[size_t(i)] = int16_t(std::clamp(acc[size_t(i)] >> 8, -32768, 32767));
            benchmark::DoNotOptimize(out.data());
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, s * kOutputRate / double(kOutputRate / kChunk * kChunk));
    }
    return best;
}

void AddVoices(CMixer& mixer, int streamed) {
    // Effects at the rates game data uses, mono and stereo, each looping a
    // region shorter than the sound so the loop wrap is exercised.
    for (int v = 0; v < kVoices; ++v) {
        ToneSpec spec;
        spec.rate = v % 2 ? 44100 : 22050;
        spec.channels = v % 3 ? 1 : 2;
        spec.frames = spec.rate / 2 + v * 100;
        spec.frequency = 220.0 + 20 * v;
        spec.loopStart = spec.frames / 4;
        spec.loopLength = spec.frames / 2;
        bool stream = v < streamed;
        auto image = stream ? MakeVorbisSound(spec) : MakeWavSound(spec);
        auto data = DecodeSoundImage(image.data(), image.size(), stream, nullptr);
        if (!data) continue;
        if (!stream) {
            data->info.loopStart = spec.loopStart;
            data->info.loopLength = spec.loopLength;
        }
        int h = mixer.Add(data, "");
        mixer.SetVolume(h, 200);
        mixer.Play(h, true, true);
    }
}

void RunMix(benchmark::State& state, int streamed) {
    double baseline = BaselineSeconds();
    CMixer mixer(kOutputRate);
    AddVoices(mixer, streamed);
    std::vector<int16_t> out(size_t(kChunk) * 2);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int at = 0; at + kChunk <= kOutputRate; at += kChunk) {
            mixer.Mix(out.data(), kChunk);
            benchmark::DoNotOptimize(out.data());
        }
        mixer.Mix(out.data(), kOutputRate % kChunk);
    }
    double perSecond = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                       double(state.iterations());
    state.counters["realtime_percent"] = perSecond * 100.0;
    state.counters["vs_baseline"] = perSecond / baseline;
}

void BM_Mix32LoopingVoices(benchmark::State& state) {
    RunMix(state, 0);
}
// The same with one voice streamed from Ogg Vorbis, as the music is.
void BM_Mix31VoicesAndStreamedMusic(benchmark::State& state) {
    RunMix(state, 1);
}

BENCHMARK(BM_Mix32LoopingVoices)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix31VoicesAndStreamedMusic)->Unit(benchmark::kMillisecond);

} // namespace
