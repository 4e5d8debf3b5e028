// The software mixer: one voice per sound handle, resampled to the output
// rate by linear interpolation, summed into 32 bits and clipped to 16.
//
// Positions are kept in the sound's own frames as 32.32 fixed point, so the
// play position reported to the game is exact whatever the output rate.
// A looping voice runs from the start to the end of its loop region and
// then again from the loop start; a voice played once stops at the end.
#include "engine/platform/audio.h"

#include <algorithm>
#include <cstring>

namespace {
// Frames a streaming voice decodes ahead of the mixer.
constexpr int kWindowFrames = 4096;
constexpr int kMaxHandles = 0xFFFF;
} // namespace

struct CMixer::Voice {
    int handle = 0;
    std::shared_ptr<CSoundData> data;
    std::unique_ptr<CSoundStream> stream; // compressed sounds only
    std::string label;
    int channels = 1;
    int rate = 48000;
    int64_t frames = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    uint64_t pos = 0; // 32.32 frames
    bool playing = false;
    bool loop = false;
    int volume = 255;

    // Window of decoded frames [winStart, winStart + winCount).
    const int16_t* win = nullptr;
    int64_t winStart = 0;
    int64_t winCount = 0;
    std::vector<int16_t> winBuf;
    int64_t streamNext = -1; // frame the stream reads next, -1 unknown
    int16_t loopHead[2] = {0, 0};

    // Makes frame idx (and idx + 1 when the sound has it) readable.
    bool Ensure(int64_t idx) {
        if (!stream) return idx < frames;
        int64_t winEnd = winStart + winCount;
        int64_t need = std::min(idx + 2, frames);
        if (idx >= winStart && need <= winEnd) return true;
        if (idx >= winStart && idx < winEnd && streamNext == winEnd) {
            int64_t keep = winEnd - idx;
            std::memmove(winBuf.data(), winBuf.data() + (idx - winStart) * channels,
                         size_t(keep) * channels * sizeof(int16_t));
            winStart = idx;
            winCount = keep;
        } else {
            if (streamNext != idx && !stream->Seek(idx)) return false;
            winStart = idx;
            winCount = 0;
            streamNext = idx;
        }
        while (winCount < kWindowFrames && streamNext < frames) {
            int got = stream->Read(winBuf.data() + winCount * channels, int(kWindowFrames - winCount));
            if (got <= 0) break;
            winCount += got;
            streamNext += got;
        }
        win = winBuf.data();
        return idx < winStart + winCount;
    }
};

CMixer::CMixer(int outputRate) : outputRate_(outputRate > 0 ? outputRate : 48000) {}
CMixer::~CMixer() = default;

void CMixer::SetOutputRate(int rate) {
    std::lock_guard lock(mutex_);
    if (rate > 0) outputRate_ = rate;
}

CMixer::Voice* CMixer::Find(int handle) const {
    int index = (handle & 0xFFFF) - 1;
    if (handle <= 0 || index < 0 || index >= int(voices_.size())) return nullptr;
    Voice* v = voices_[size_t(index)].get();
    return v && v->handle == handle ? v : nullptr;
}

int CMixer::Add(std::shared_ptr<CSoundData> data, const std::string& label) {
    if (!data || data->info.frames <= 0 || data->info.channels < 1 || data->info.channels > 2) return -1;
    // Everything that may take time (opening a decoder, reading the loop
    // head) happens before the lock, so loading never stalls the mixer.
    auto v = std::make_unique<Voice>();
    v->data = data;
    v->label = label;
    v->channels = data->info.channels;
    v->rate = data->info.rate;
    v->frames = data->info.frames;
    v->loopStart = data->info.loopStart;
    v->loopEnd = data->info.loopStart + data->info.loopLength;
    if (v->loopEnd <= v->loopStart || v->loopEnd > v->frames) {
        v->loopStart = 0;
        v->loopEnd = v->frames;
    }
    if (data->compressed) {
        v->stream = OpenSoundStream(data);
        if (!v->stream) return -1;
        v->winBuf.assign(size_t(kWindowFrames) * v->channels, 0);
        v->win = v->winBuf.data();
        int16_t head[2] = {0, 0};
        if (v->stream->Seek(v->loopStart) && v->stream->Read(head, 1) == 1) {
            v->loopHead[0] = head[0];
            v->loopHead[1] = head[v->channels - 1];
        }
        v->streamNext = -1;
    } else {
        if (data->pcm.size() < size_t(v->frames) * v->channels) return -1;
        v->win = data->pcm.data();
        v->winStart = 0;
        v->winCount = v->frames;
        const int16_t* head = data->pcm.data() + v->loopStart * v->channels;
        v->loopHead[0] = head[0];
        v->loopHead[1] = head[v->channels - 1];
    }

    std::lock_guard lock(mutex_);
    size_t index;
    if (!freeHandles_.empty()) {
        index = size_t(freeHandles_.back());
        freeHandles_.pop_back();
    } else {
        if (voices_.size() >= size_t(kMaxHandles)) return -1;
        index = voices_.size();
        voices_.emplace_back();
    }
    // The upper bits count reuses of the index, so a stale handle never
    // reaches the sound that took its place.
    generation_ = (generation_ + 1) & 0x3FFF;
    v->handle = (generation_ << 16) | int(index + 1);
    int handle = v->handle;
    voices_[index] = std::move(v);
    return handle;
}

bool CMixer::Remove(int handle) {
    std::unique_ptr<Voice> gone;
    {
        std::lock_guard lock(mutex_);
        Voice* v = Find(handle);
        if (!v) return false;
        size_t index = size_t((handle & 0xFFFF) - 1);
        gone = std::move(voices_[index]);
        freeHandles_.push_back(int(index));
    }
    return true; // the voice is freed outside the lock
}

void CMixer::RemoveAll() {
    std::vector<std::unique_ptr<Voice>> gone;
    std::lock_guard lock(mutex_);
    gone.swap(voices_);
    freeHandles_.clear();
}

bool CMixer::Play(int handle, bool loop, bool fromStart) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(handle);
    if (!v) return false;
    int64_t idx = int64_t(v->pos >> 32);
    if (fromStart || idx >= v->frames) v->pos = 0;
    v->loop = loop;
    v->playing = true;
    return true;
}

bool CMixer::Stop(int handle) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(handle);
    if (!v) return false;
    v->playing = false;
    return true;
}

int CMixer::IsPlaying(int handle) const {
    std::lock_guard lock(mutex_);
    Voice* v = Find(handle);
    return v ? (v->playing ? 1 : 0) : -1;
}

bool CMixer::SetVolume(int handle, int volume) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(handle);
    if (!v) return false;
    v->volume = std::clamp(volume, 0, 255);
    return true;
}

int CMixer::Volume(int handle) const {
    std::lock_guard lock(mutex_);
    Voice* v = Find(handle);
    return v ? v->volume : -1;
}

int64_t CMixer::Position(int handle) const {
    std::lock_guard lock(mutex_);
    Voice* v = Find(handle);
    if (!v) return -1;
    return std::min<int64_t>(int64_t(v->pos >> 32), v->frames);
}

bool CMixer::SetPosition(int handle, int64_t frame) {
    std::lock_guard lock(mutex_);
    Voice* v = Find(handle);
    if (!v || frame < 0 || frame > v->frames) return false;
    v->pos = uint64_t(frame) << 32;
    return true;
}

bool CMixer::Info(int handle, SoundInfo* info) const {
    std::lock_guard lock(mutex_);
    Voice* v = Find(handle);
    if (!v) return false;
    if (info) *info = v->data->info;
    return true;
}

std::string CMixer::Label(int handle) const {
    std::lock_guard lock(mutex_);
    Voice* v = Find(handle);
    return v ? v->label : std::string();
}

int CMixer::Count() const {
    std::lock_guard lock(mutex_);
    return int(std::count_if(voices_.begin(), voices_.end(), [](const auto& v) { return v != nullptr; }));
}

namespace {

// The run of output frames for which frame idx + 1 is inside the window:
// no bounds checks, no loop checks.
template <int Channels>
uint64_t MixRun(const int16_t* base, uint64_t pos, uint64_t step, int gain, int32_t* acc, int count) {
    for (int i = 0; i < count; ++i) {
        const int16_t* s = base + (pos >> 32) * Channels;
        int f = int((pos >> 17) & 0x7FFF);
        if constexpr (Channels == 1) {
            int v = s[0] + (((s[1] - s[0]) * f) >> 15);
            acc[2 * i] += v * gain;
            acc[2 * i + 1] += v * gain;
        } else {
            int l = s[0] + (((s[2] - s[0]) * f) >> 15);
            int r = s[1] + (((s[3] - s[1]) * f) >> 15);
            acc[2 * i] += l * gain;
            acc[2 * i + 1] += r * gain;
        }
        pos += step;
    }
    return pos;
}

} // namespace

void CMixer::MixVoice(Voice& v, int32_t* acc, int frames) {
    // 255 passes samples through unchanged; lower volumes scale linearly.
    int gain = v.volume >= 255 ? 256 : v.volume;
    uint64_t step = (uint64_t(uint32_t(v.rate)) << 32) / uint64_t(outputRate_);
    int done = 0;
    while (done < frames && v.playing) {
        int64_t end = v.loop ? v.loopEnd : v.frames;
        int64_t idx = int64_t(v.pos >> 32);
        if (idx >= end) {
            if (v.loop && idx >= v.loopStart) {
                uint64_t frac = v.pos & 0xFFFFFFFFu;
                idx = v.loopStart + (idx - v.loopStart) % (v.loopEnd - v.loopStart);
                v.pos = (uint64_t(idx) << 32) | frac;
                continue;
            }
            v.playing = false;
            v.pos = uint64_t(v.frames) << 32;
            break;
        }
        if (!v.Ensure(idx)) {
            // The decoder gave up: treat it as the end of the sound.
            v.playing = false;
            break;
        }
        int64_t limit = std::min(end, v.winStart + v.winCount);
        int ch = v.channels;
        if (idx + 1 < limit) {
            uint64_t bound = uint64_t(limit - 1) << 32;
            uint64_t run = (bound - v.pos - 1) / step + 1;
            int count = int(std::min<uint64_t>(run, uint64_t(frames - done)));
            const int16_t* base = v.win - v.winStart * ch;
            if (gain == 0) {
                v.pos += step * uint64_t(count);
            } else if (ch == 1) {
                v.pos = MixRun<1>(base, v.pos, step, gain, acc + 2 * done, count);
            } else {
                v.pos = MixRun<2>(base, v.pos, step, gain, acc + 2 * done, count);
            }
            done += count;
            continue;
        }
        // The last frame before the end or the loop's wrap: interpolate
        // toward the loop head, or hold the last sample.
        const int16_t* s = v.win + (idx - v.winStart) * ch;
        int f = int((v.pos >> 17) & 0x7FFF);
        int l0 = s[0], r0 = s[ch - 1];
        int l1 = v.loop ? v.loopHead[0] : l0;
        int r1 = v.loop ? v.loopHead[1] : r0;
        acc[2 * done] += (l0 + (((l1 - l0) * f) >> 15)) * gain;
        acc[2 * done + 1] += (r0 + (((r1 - r0) * f) >> 15)) * gain;
        v.pos += step;
        ++done;
    }
    // Settle the position so that it always reads as a frame of the sound:
    // inside the loop region for a looping voice, at the end for a finished one.
    int64_t idx = int64_t(v.pos >> 32);
    if (v.playing && v.loop && idx >= v.loopEnd && idx >= v.loopStart) {
        uint64_t frac = v.pos & 0xFFFFFFFFu;
        idx = v.loopStart + (idx - v.loopStart) % (v.loopEnd - v.loopStart);
        v.pos = (uint64_t(idx) << 32) | frac;
    } else if (v.playing && !v.loop && idx >= v.frames) {
        v.playing = false;
        v.pos = uint64_t(v.frames) << 32;
    }
}

void CMixer::Mix(int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard lock(mutex_);
    if (accum_.size() < size_t(frames) * 2) accum_.resize(size_t(frames) * 2);
    int32_t* acc = accum_.data();
    std::fill(acc, acc + size_t(frames) * 2, 0);
    for (auto& v : voices_)
        if (v && v->playing) MixVoice(*v, acc, frames);
    for (int i = 0; i < frames * 2; ++i)
        out[i] = int16_t(std::clamp(acc[i] >> 8, -32768, 32767));
}
