// Sound image decoders: RIFF WAV (8/16/24/32-bit integer PCM), Ogg Vorbis
// through vorbisfile and Ogg Opus through opusfile, all read from memory.
// Every length and offset of the image is checked before it is used.
#include "engine/platform/audio.h"

#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace {

// Longest sound we agree to decode fully: half an hour at 48 kHz. Anything
// longer is damaged or a memory bomb; music is kept compressed anyway.
constexpr int64_t kMaxDecodedFrames = int64_t(48000) * 60 * 30;

// Assembles a little-endian value byte by byte, so the image needs no alignment and the host byte
// order does not matter; the top byte is widened first so shifting it by 24 stays unsigned.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
// Little-endian 16-bit counterpart of Le32, read at any alignment.
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// Returns false so callers can write "return Fail(...)"; a null error pointer just drops the text.
bool Fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

// Parses a non-negative frame count from a comment value ("12345").
bool ParseFrameCount(const char* s, size_t len, int64_t* out) {
    // Leading spaces are skipped, then digits are read up to the first non-digit, whose tail is
    // ignored: " 441000xyz" gives 441000, while an empty value or "x1" gives false and leaves *out
    // untouched.
    int64_t v = 0;
    size_t i = 0;
    while (i < len && s[i] == ' ')
        ++i;
    if (i == len || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    for (; i < len && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        // Rejects before multiplying whenever v * 10 + 9 could pass the int64 limit, so an
        // overlong digit run fails instead of wrapping.
        if (v > (std::numeric_limits<int64_t>::max() - 9) / 10) return false;
        v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
}

// Reads "KEY=value" comments; keys compare without case, as Ogg comments do.
void ReadLoopComment(const char* comment, size_t len, int64_t* start, int64_t* length, bool* haveStart,
                     bool* haveLength) {
    auto match = [&](const char* key) {
        size_t k = std::strlen(key);
        if (len < k) return false;
        // The comment's characters are upper-cased and compared with the key, which must itself be
        // upper case; the '=' belongs to the key, so "LOOPSTARTX=5" does not match.
        for (size_t i = 0; i < k; ++i)
            if (std::toupper(static_cast<unsigned char>(comment[i])) != key[i]) return false;
        return true;
    };
    int64_t v = 0;
    // The offsets 10 and 11 are the key lengths. A value that does not parse leaves the outputs as
    // they were; a later comment with the same key overwrites an earlier one.
    if (match("LOOPSTART=") && ParseFrameCount(comment + 10, len - 10, &v)) {
        *start = v;
        *haveStart = true;
    } else if (match("LOOPLENGTH=") && ParseFrameCount(comment + 11, len - 11, &v)) {
        *length = v;
        *haveLength = true;
    }
}

// Settles the loop region against the sound's length. A start beyond the
// sound drops the loop points (the whole sound loops); a missing or
// overlong length runs the loop to the end of the sound.
void SettleLoop(SoundInfo& info, int64_t start, int64_t length, bool haveStart, bool haveLength) {
    // Starts from the whole-sound loop, which is also what remains when the given points are
    // unusable.
    info.loopStart = 0;
    info.loopLength = info.frames;
    if (!haveStart && !haveLength) return;
    // With only a length given, the loop starts at frame 0.
    if (!haveStart) start = 0;
    if (start < 0 || start >= info.frames) return;
    int64_t rest = info.frames - start;
    // Example: with 1000 frames and start 200, a length of 0, 900 or none gives loopStart 200,
    // loopLength 800; a start of 1000 or more keeps 0 and 1000.
    if (!haveLength || length <= 0 || length > rest) length = rest;
    info.loopStart = start;
    info.loopLength = length;
}

// ---- WAV -------------------------------------------------------------------

bool DecodeWav(const uint8_t* p, size_t size, CSoundData& out, std::string* error) {
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return Fail(error, "not a WAV image");
    const uint8_t* fmt = nullptr;
    uint64_t fmtLen = 0;
    const uint8_t* data = nullptr;
    uint64_t dataLen = 0;
    // Chunks follow the 12-byte RIFF/WAVE header.
    uint64_t pos = 12;
    while (pos + 8 <= size) {
        const uint8_t* chunk = p + pos;
        // Positions are 64-bit, so a chunk length near 4 GiB cannot wrap pos back inside the
        // image.
        uint64_t len = Le32(chunk + 4);
        uint64_t body = pos + 8;
        uint64_t avail = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The format chunk must lie wholly inside the image and hold at least the 16 bytes
            // read below.
            if (len < 16 || len > avail) return Fail(error, "WAV format chunk is damaged");
            fmt = p + body;
            fmtLen = len;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = p + body;
            // A cut-off file keeps the frames that are really there.
            dataLen = std::min(len, avail);
            // A data chunk met before the format chunk does not stop the scan; the loop goes on
            // looking for fmt, and a later data chunk replaces this one.
            if (fmt) break;
        }
        // Chunk bodies are padded to an even length; a position past the image simply ends the
        // loop.
        pos = body + len + (len & 1);
    }
    if (!fmt) return Fail(error, "WAV image has no format chunk");
    if (!data) return Fail(error, "WAV image has no data chunk");
    unsigned tag = Le16(fmt);
    unsigned channels = Le16(fmt + 2);
    uint32_t rate = Le32(fmt + 4);
    unsigned bits = Le16(fmt + 14);
    if (tag == 0xFFFE) {
        // Extensible format: the sub-format's first two bytes give the tag.
        if (fmtLen >= 40 && Le16(fmt + 16) >= 22)
            tag = Le16(fmt + 24);
        else
            return Fail(error, "WAV extensible format chunk is damaged");
    }
    if (tag != 1) return Fail(error, "WAV image is not integer PCM");
    if (channels < 1 || channels > 2) return Fail(error, "WAV image must be mono or stereo");
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(error, "WAV sample size unsupported");
    if (rate < 1000 || rate > 384000) return Fail(error, "WAV sample rate out of range");
    unsigned bytesPerSample = bits / 8;
    uint64_t frameBytes = uint64_t(bytesPerSample) * channels;
    // A trailing partial frame is dropped: 16-bit stereo (4 bytes a frame) with 10 data bytes
    // gives 2 frames.
    int64_t frames = int64_t(dataLen / frameBytes);
    if (frames <= 0) return Fail(error, "WAV image holds no samples");
    if (frames > kMaxDecodedFrames) return Fail(error, "WAV image is too long");
    out.info.format = SoundFormat::Wav;
    out.info.rate = int(rate);
    out.info.channels = int(channels);
    out.info.frames = frames;
    out.pcm.resize(size_t(frames) * channels);
    int16_t* dst = out.pcm.data();
    const uint8_t* src = data;
    size_t count = size_t(frames) * channels;
    // Each sample is reduced to signed 16 bits: 8-bit unsigned samples are centred and scaled (0
    // becomes -32768, 255 becomes 32512), while 24- and 32-bit samples keep their two most
    // significant bytes.
    for (size_t i = 0; i < count; ++i, src += bytesPerSample) {
        switch (bits) {
        case 8:
            dst[i] = int16_t((int(src[0]) - 128) * 256);
            break;
        case 16:
            dst[i] = int16_t(Le16(src));
            break;
        case 24:
            dst[i] = int16_t(src[1] | (src[2] << 8));
            break;
        default:
            dst[i] = int16_t(src[2] | (src[3] << 8));
            break;
        }
    }
    // WAV carries no loop points here, so the whole sound loops.
    SettleLoop(out.info, 0, 0, false, false);
    return true;
}

// ---- Ogg Vorbis ------------------------------------------------------------

struct MemoryReader {
    // The image, its size and the read position, shared by MemRead, MemSeek and MemTell.
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Behaves like fread: copies only whole items of size bytes and returns their count, so a partial
// item at the end stays unread and 0 means the end.
size_t MemRead(void* ptr, size_t size, size_t nmemb, void* source) {
    auto* m = static_cast<MemoryReader*>(source);
    if (size == 0) return 0;
    size_t want = nmemb;
    size_t left = (m->size - m->pos) / size;
    want = std::min(want, left);
    std::memcpy(ptr, m->data + m->pos, want * size);
    m->pos += want * size;
    return want;
}

int MemSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemoryReader*>(source);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->pos) : int64_t(m->size);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    int64_t target = base + offset;
    // Targets outside 0..size are refused with -1 and the position stays where it was.
    if (target < 0 || target > int64_t(m->size)) return -1;
    m->pos = size_t(target);
    return 0;
}

long MemTell(void* source) {
    return long(static_cast<MemoryReader*>(source)->pos);
}

// No close callback: the reader does not own the memory it reads.
const ov_callbacks kMemoryCallbacks = {MemRead, MemSeek, nullptr, MemTell};

// An open vorbisfile decoder over an image it does not own.
class CVorbisReader {
  public:
    // reader_ lives inside this object and the decoder keeps its address, so the object must stay
    // where it is while open.
    bool Open(const uint8_t* p, size_t size, std::string* error) {
        reader_ = {p, size, 0};
        if (ov_open_callbacks(&reader_, &file_, nullptr, 0, kMemoryCallbacks) != 0)
            return Fail(error, "not an Ogg Vorbis image");
        open_ = true;
        return true;
    }
    ~CVorbisReader() {
        // ov_clear runs only after a successful open.
        if (open_) ov_clear(&file_);
    }
    OggVorbis_File* File() { return &file_; }

  private:
    MemoryReader reader_{};
    OggVorbis_File file_{};
    bool open_ = false;
};

// Needs an open decoder. Every link of a chained stream must match the current link's channels and
// rate, since one SoundInfo describes the whole sound.
bool ReadVorbisInfo(OggVorbis_File* vf, SoundInfo& info, std::string* error) {
    vorbis_info* vi = ov_info(vf, -1);
    if (!vi) return Fail(error, "Ogg Vorbis stream has no header");
    long links = ov_streams(vf);
    for (long i = 0; i < links; ++i) {
        vorbis_info* li = ov_info(vf, int(i));
        if (!li || li->channels != vi->channels || li->rate != vi->rate)
            return Fail(error, "Ogg Vorbis links differ in format");
    }
    if (vi->channels < 1 || vi->channels > 2) return Fail(error, "Ogg Vorbis sound must be mono or stereo");
    if (vi->rate < 1000 || vi->rate > 384000) return Fail(error, "Ogg Vorbis sample rate out of range");
    // Total over all links; a non-positive value, error codes included, rejects the stream.
    ogg_int64_t total = ov_pcm_total(vf, -1);
    if (total <= 0) return Fail(error, "Ogg Vorbis stream holds no samples");
    info.format = SoundFormat::Vorbis;
    info.rate = int(vi->rate);
    info.channels = vi->channels;
    info.frames = total;
    int64_t start = 0, length = 0;
    bool haveStart = false, haveLength = false;
    // Loop points are taken from the comments of the current link.
    if (vorbis_comment* vc = ov_comment(vf, -1)) {
        for (int i = 0; i < vc->comments; ++i)
            if (vc->user_comments[i] && vc->comment_lengths[i] > 0)
                ReadLoopComment(vc->user_comments[i], size_t(vc->comment_lengths[i]), &start, &length,
                                &haveStart, &haveLength);
    }
    SettleLoop(info, start, length, haveStart, haveLength);
    return true;
}

int ReadVorbisFrames(OggVorbis_File* vf, int channels, int16_t* out, int maxFrames) {
    // Holes (lost pages) are skipped; a few in a row on a damaged stream end it.
    for (int tries = 0; tries < 8; ++tries) {
        int bitstream = 0;
        // Asks ov_read for little-endian signed 16-bit words; the buffer size is in bytes (1024
        // stereo frames give 4096), and the byte count returned is turned back into frames.
        long got = ov_read(vf, reinterpret_cast<char*>(out), maxFrames * channels * 2, 0, 2, 1, &bitstream);
        if (got == OV_HOLE) continue;
        // 0 is the end of the stream and other negatives are faults; both end reading with 0.
        if (got <= 0) return 0;
        return int(got / (2 * channels));
    }
    return 0;
}

// ---- Ogg Opus --------------------------------------------------------------

struct OpusCloser {
    // Lets OpusPtr free the decoder with op_free.
    void operator()(OggOpusFile* f) const { op_free(f); }
};
using OpusPtr = std::unique_ptr<OggOpusFile, OpusCloser>;

// Mono streams decode as mono; anything else (or chains that change their
// layout) decodes as stereo.
int OpusChannels(OggOpusFile* of) {
    // Example: links of 1 and 2 channels, or all of 6 channels, decode as 2; only all-mono links
    // decode as 1.
    int links = op_link_count(of);
    int first = op_channel_count(of, 0);
    for (int i = 1; i < links; ++i)
        if (op_channel_count(of, i) != first) return 2;
    return first == 1 ? 1 : 2;
}

bool ReadOpusInfo(OggOpusFile* of, SoundInfo& info, std::string* error) {
    ogg_int64_t total = op_pcm_total(of, -1);
    if (total <= 0) return Fail(error, "Ogg Opus stream holds no samples");
    info.format = SoundFormat::Opus;
    info.rate = 48000; // Opus always decodes at 48 kHz
    info.channels = OpusChannels(of);
    info.frames = total;
    int64_t start = 0, length = 0;
    bool haveStart = false, haveLength = false;
    if (const OpusTags* tags = op_tags(of, -1)) {
        for (int i = 0; i < tags->comments; ++i)
            if (tags->user_comments[i] && tags->comment_lengths[i] > 0)
                ReadLoopComment(tags->user_comments[i], size_t(tags->comment_lengths[i]), &start, &length,
                                &haveStart, &haveLength);
    }
    SettleLoop(info, start, length, haveStart, haveLength);
    return true;
}

// op_read counts its buffer in samples, which for mono is maxFrames; op_read_stereo counts
// interleaved stereo samples, hence maxFrames * 2. Both return frames per channel, and eight holes
// in a row end the stream.
int ReadOpusFrames(OggOpusFile* of, int channels, int16_t* out, int maxFrames) {
    for (int tries = 0; tries < 8; ++tries) {
        int got =
            channels == 1 ? op_read(of, out, maxFrames, nullptr) : op_read_stereo(of, out, maxFrames * 2);
        if (got == OP_HOLE) continue;
        return got < 0 ? 0 : got;
    }
    return 0;
}

// ---- Streams ---------------------------------------------------------------

class CPcmStream : public CSoundStream {
  public:
    explicit CPcmStream(std::shared_ptr<CSoundData> d) : data_(std::move(d)) {}
    // A frame equal to the length is accepted; the next Read then returns 0.
    bool Seek(int64_t frame) override {
        if (frame < 0 || frame > data_->info.frames) return false;
        pos_ = frame;
        return true;
    }
    int Read(int16_t* out, int maxFrames) override {
        int64_t n = std::min<int64_t>(maxFrames, data_->info.frames - pos_);
        if (n <= 0) return 0;
        int ch = data_->info.channels;
        std::memcpy(out, data_->pcm.data() + pos_ * ch, size_t(n) * ch * sizeof(int16_t));
        pos_ += n;
        return int(n);
    }

  private:
    std::shared_ptr<CSoundData> data_;
    int64_t pos_ = 0;
};

// Each voice gets its own decoder over the shared compressed image. data_ is declared before
// reader_, so the decoder is destroyed first and the image it reads outlives it.
class CVorbisStream : public CSoundStream {
  public:
    explicit CVorbisStream(std::shared_ptr<CSoundData> d) : data_(std::move(d)) {}
    // Open must succeed before Seek or Read; OpenSoundStream checks it.
    bool Open() { return reader_.Open(data_->image.data(), data_->image.size(), nullptr); }
    bool Seek(int64_t frame) override { return ov_pcm_seek(reader_.File(), frame) == 0; }
    int Read(int16_t* out, int maxFrames) override {
        return ReadVorbisFrames(reader_.File(), data_->info.channels, out, maxFrames);
    }

  private:
    std::shared_ptr<CSoundData> data_;
    CVorbisReader reader_;
};

// Same shape as CVorbisStream; file_ is destroyed before data_ releases the image.
class COpusStream : public CSoundStream {
  public:
    explicit COpusStream(std::shared_ptr<CSoundData> d) : data_(std::move(d)) {}
    bool Open() {
        int err = 0;
        file_.reset(op_open_memory(data_->image.data(), data_->image.size(), &err));
        return file_ != nullptr;
    }
    bool Seek(int64_t frame) override { return op_pcm_seek(file_.get(), frame) == 0; }
    int Read(int16_t* out, int maxFrames) override {
        return ReadOpusFrames(file_.get(), data_->info.channels, out, maxFrames);
    }

  private:
    std::shared_ptr<CSoundData> data_;
    OpusPtr file_;
};

// Decodes a whole stream into PCM, checking it against the length the
// headers promised.
bool DecodeAll(CSoundStream& stream, CSoundData& out, std::string* error) {
    // The length the header reported is checked before anything is decoded.
    if (out.info.frames > kMaxDecodedFrames) return Fail(error, "sound is too long to keep decoded");
    int ch = out.info.channels;
    // The buffer grows with what really decodes: a header that promises a
    // long sound costs nothing until the samples are there.
    out.pcm.clear();
    // Example: a header promising 10 million stereo frames reserves only 2^20 * 2 samples up
    // front.
    out.pcm.reserve(size_t(std::min<int64_t>(out.info.frames, 1 << 20)) * ch);
    int16_t chunk[4096 * 2];
    int64_t done = 0;
    while (done < out.info.frames) {
        int want = int(std::min<int64_t>(4096, out.info.frames - done));
        int got = stream.Read(chunk, want);
        if (got <= 0) break;
        // Caps a stream that returns more than asked, so the copy stays inside chunk.
        got = std::min(got, want);
        out.pcm.insert(out.pcm.end(), chunk, chunk + size_t(got) * ch);
        done += got;
    }
    if (done == 0) return Fail(error, "sound stream could not be decoded");
    // A stream shorter than its header said keeps what it really holds.
    if (done < out.info.frames) {
        out.info.frames = done;
        // Passing the stored points as given clamps them to the new length: 1000 frames cut to 600
        // turn a 200+800 loop into 200+400, and a start at 600 or beyond makes the whole sound
        // loop.
        SettleLoop(out.info, out.info.loopStart, out.info.loopLength, true, true);
    }
    return true;
}

} // namespace

std::shared_ptr<CSoundData> DecodeSoundImage(const void* image, size_t size, bool keepCompressed,
                                             std::string* error) {
    const auto* p = static_cast<const uint8_t*>(image);
    // Null or empty input fails before any format check.
    if (!p || size == 0) {
        Fail(error, "empty sound image");
        return nullptr;
    }
    auto out = std::make_shared<CSoundData>();
    // A RIFF header always goes to the WAV decoder, whatever keepCompressed says.
    if (size >= 12 && std::memcmp(p, "RIFF", 4) == 0) {
        if (!DecodeWav(p, size, *out, error)) return nullptr;
        return out;
    }
    if (size < 4 || std::memcmp(p, "OggS", 4) != 0) {
        Fail(error, "unknown sound format");
        return nullptr;
    }
    {
        // Vorbis is tried first; its decoder closes at the end of this block, before Opus is tried
        // on the same image.
        CVorbisReader vorbis;
        if (vorbis.Open(p, size, nullptr)) {
            // An image that opens as Vorbis but fails the checks is rejected without trying Opus.
            if (!ReadVorbisInfo(vorbis.File(), out->info, error)) return nullptr;
            if (keepCompressed) {
                out->compressed = true;
                // The image is copied, so the caller's buffer need not outlive the sound.
                out->image.assign(p, p + size);
                return out;
            }
            CSoundData& d = *out;
            // A one-pass stream over the decoder already open here, so DecodeAll reads it without
            // opening the image again; it never seeks.
            struct Local : CSoundStream {
                OggVorbis_File* vf;
                int ch;
                bool Seek(int64_t) override { return false; }
                int Read(int16_t* o, int n) override { return ReadVorbisFrames(vf, ch, o, n); }
            } stream;
            stream.vf = vorbis.File();
            stream.ch = d.info.channels;
            if (!DecodeAll(stream, d, error)) return nullptr;
            return out;
        }
    }
    int err = 0;
    // Reached only when the image did not open as Vorbis.
    OpusPtr opus(op_open_memory(p, size, &err));
    if (!opus) {
        Fail(error, "Ogg image is neither Vorbis nor Opus");
        return nullptr;
    }
    if (!ReadOpusInfo(opus.get(), out->info, error)) return nullptr;
    if (keepCompressed) {
        out->compressed = true;
        out->image.assign(p, p + size);
        return out;
    }
    struct Local : CSoundStream {
        OggOpusFile* of;
        int ch;
        bool Seek(int64_t) override { return false; }
        int Read(int16_t* o, int n) override { return ReadOpusFrames(of, ch, o, n); }
    } stream;
    stream.of = opus.get();
    stream.ch = out->info.channels;
    if (!DecodeAll(stream, *out, error)) return nullptr;
    return out;
}

std::unique_ptr<CSoundStream> OpenSoundStream(const std::shared_ptr<CSoundData>& data) {
    if (!data) return nullptr;
    // Decoded sounds get a stream over their PCM; compressed ones get a fresh decoder, so several
    // voices can read one image at different places. Null when the decoder refuses the image.
    if (!data->compressed) return std::make_unique<CPcmStream>(data);
    if (data->info.format == SoundFormat::Vorbis) {
        auto s = std::make_unique<CVorbisStream>(data);
        if (!s->Open()) return nullptr;
        return s;
    }
    // Compressed data that is not Vorbis is opened as Opus.
    auto s = std::make_unique<COpusStream>(data);
    if (!s->Open()) return nullptr;
    return s;
}
