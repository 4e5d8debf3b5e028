// The compressor is the classic binary-tree encoder: one tree of ring positions per first byte, each search
// comparing at most 18 bytes per node.
#include "engine/data/lzss.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/data/buffer.h"

namespace {

constexpr int kN = kLzssRingSize;
constexpr int kF = kLzssMaxMatch;
constexpr int kThreshold = 2;
constexpr int kNil = kN; // "no node"

// One step of a compressed stream: a literal byte, or `count` bytes copied from ring position
// `at`.
struct LzssToken {
    bool literal = false;
    uint8_t byte = 0;
    size_t at = 0;
    size_t count = 0;
};

// Reads the tokens of a compressed stream, eight to a flag byte (a set bit a literal). A token
// cut short by the end of the input ends the stream.
class LzssTokenReader {
  public:
    LzssTokenReader(const void* src, size_t length)
        : in_(static_cast<const uint8_t*>(src)), end_(in_ + length) {}

    // False at the end of the stream.
    bool Next(LzssToken& t) {
        flags_ >>= 1;
        if ((flags_ & 0x100) == 0) {
            if (in_ == end_) return false;
            flags_ = *in_++ | 0xFF00u;
        }
        if (in_ == end_) return false;
        const uint8_t b = *in_++;
        t.literal = (flags_ & 1) != 0;
        if (t.literal) {
            t.byte = b;
            return true;
        }
        if (in_ == end_) return false;
        const uint8_t c = *in_++;
        t.at = b | ((c & 0xF0u) << 4);
        t.count = (c & 0x0Fu) + 3;
        return true;
    }

  private:
    const uint8_t* in_;
    const uint8_t* end_;
    unsigned flags_ = 0;
};

} // namespace

void LzssTrees::Init() {
    for (int i = kN + 1; i <= kN + 256; i++)
        right[i] = kNil;
    for (int i = 0; i < kN; i++)
        parent[i] = kNil;
    std::memset(ring, 0, sizeof ring);
}

void LzssInsertNode(LzssTrees& t, int r) {
    int cmp = 1;
    const uint8_t* key = &t.ring[r];
    int p = kN + 1 + key[0];
    t.right[r] = t.left[r] = kNil;
    t.matchLength = 0;
    for (;;) {
        if (cmp >= 0) {
            if (t.right[p] != kNil) {
                p = t.right[p];
            } else {
                t.right[p] = r;
                t.parent[r] = p;
                return;
            }
        } else {
            if (t.left[p] != kNil) {
                p = t.left[p];
            } else {
                t.left[p] = r;
                t.parent[r] = p;
                return;
            }
        }
        int i = 1;
        for (; i < kF; i++) {
            cmp = key[i] - t.ring[p + i];
            if (cmp != 0) break;
        }
        if (i > t.matchLength) {
            t.matchPosition = p;
            t.matchLength = i;
            if (i >= kF) break;
        }
    }
    t.parent[r] = t.parent[p];
    t.left[r] = t.left[p];
    t.right[r] = t.right[p];
    t.parent[t.left[p]] = r;
    t.parent[t.right[p]] = r;
    if (t.right[t.parent[p]] == p)
        t.right[t.parent[p]] = r;
    else
        t.left[t.parent[p]] = r;
    t.parent[p] = kNil;
}

void LzssDeleteNode(LzssTrees& t, int p) {
    if (t.parent[p] == kNil) return;
    int q;
    if (t.right[p] == kNil) {
        q = t.left[p];
    } else if (t.left[p] == kNil) {
        q = t.right[p];
    } else {
        q = t.left[p];
        if (t.right[q] != kNil) {
            do {
                q = t.right[q];
            } while (t.right[q] != kNil);
            t.right[t.parent[q]] = t.left[q];
            t.parent[t.left[q]] = t.parent[q];
            t.left[q] = t.left[p];
            t.parent[t.left[p]] = q;
        }
        t.right[q] = t.right[p];
        t.parent[t.right[p]] = q;
    }
    t.parent[q] = t.parent[p];
    if (t.right[t.parent[p]] == p)
        t.right[t.parent[p]] = q;
    else
        t.left[t.parent[p]] = q;
    t.parent[p] = kNil;
}

// The ring holds exactly the last 4096 bytes written, so the expander reads them back from the
// output itself: ring position p, seen from the next write position r, lies d = (r - p) mod 4096
// bytes back (4096 when p = r). Bytes further back than the start of the output are the ring's
// initial zeros. No ring is kept, and nothing is shared between calls.
int64_t ExpandLzss(const void* src, size_t srcLength, void* dst, size_t dstCapacity) {
    LzssTokenReader tokens(src, srcLength);
    uint8_t* out = static_cast<uint8_t*>(dst);
    size_t written = 0;
    for (LzssToken t; tokens.Next(t);) {
        if (t.literal) {
            if (written == dstCapacity) return kLzssOverrun;
            out[written++] = t.byte;
            continue;
        }
        const size_t n = t.count;
        size_t d = (kLzssStart + written - t.at) & (kN - 1);
        if (d == 0) d = kN;
        if (n <= dstCapacity - written && d <= written) {
            const uint8_t* from = out + (written - d);
            uint8_t* to = out + written;
            if (d >= n) {
                std::memcpy(to, from, n);
            } else {
                for (size_t k = 0; k < n; k++)
                    to[k] = from[k];
            }
            written += n;
            continue;
        }
        for (size_t k = 0; k < n; k++) {
            if (written == dstCapacity) return kLzssOverrun;
            out[written] = written >= d ? out[written - d] : 0;
            written++;
        }
    }
    return static_cast<int64_t>(written);
}

int64_t CompressLzss(const void* src, size_t length, void* dst, size_t dstCapacity) {
    if (length == 0) return 0;
    std::unique_ptr<LzssTrees> trees(new (std::nothrow) LzssTrees);
    if (!trees) {
        errorFlags.fetch_or(1);
        return -1;
    }
    LzssTrees& t = *trees;
    t.Init();
    const uint8_t* in = static_cast<const uint8_t*>(src);
    const uint8_t* inEnd = in + length;
    uint8_t* out = static_cast<uint8_t*>(dst);
    size_t outSize = 0;

    uint8_t group[1 + 8 * 2];
    int groupSize = 1;
    unsigned mask = 1;
    group[0] = 0;

    int s = 0;
    int r = kLzssStart;
    int len = 0;
    for (; len < kF && in < inEnd; len++)
        t.ring[r + len] = *in++;
    for (int i = 1; i <= kF; i++)
        LzssInsertNode(t, r - i);
    LzssInsertNode(t, r);
    do {
        if (t.matchLength > len) t.matchLength = len;
        if (t.matchLength <= kThreshold) {
            t.matchLength = 1;
            group[0] |= static_cast<uint8_t>(mask);
            group[groupSize++] = t.ring[r];
        } else {
            group[groupSize++] = static_cast<uint8_t>(t.matchPosition);
            group[groupSize++] =
                static_cast<uint8_t>(((t.matchPosition >> 4) & 0xF0) | (t.matchLength - (kThreshold + 1)));
        }
        mask <<= 1;
        if (mask == 0x100) {
            if (outSize + groupSize > dstCapacity) return -1;
            std::memcpy(out + outSize, group, groupSize);
            outSize += groupSize;
            group[0] = 0;
            groupSize = 1;
            mask = 1;
        }
        const int lastMatchLength = t.matchLength;
        int i = 0;
        for (; i < lastMatchLength && in < inEnd; i++) {
            const uint8_t c = *in++;
            LzssDeleteNode(t, s);
            t.ring[s] = c;
            if (s < kF - 1) t.ring[s + kN] = c;
            s = (s + 1) & (kN - 1);
            r = (r + 1) & (kN - 1);
            LzssInsertNode(t, r);
        }
        for (; i < lastMatchLength; i++) {
            LzssDeleteNode(t, s);
            s = (s + 1) & (kN - 1);
            r = (r + 1) & (kN - 1);
            if (--len) LzssInsertNode(t, r);
        }
    } while (len > 0);
    if (groupSize > 1) {
        if (outSize + groupSize > dstCapacity) return -1;
        std::memcpy(out + outSize, group, groupSize);
        outSize += groupSize;
    }
    return static_cast<int64_t>(outSize);
}

// The streaming form keeps the classic 4096-byte ring, since earlier output is gone by the time
// a reference reaches back into it.
int64_t ExpandLzssStream(const void* src, size_t srcLength, uint64_t limit,
                         const std::function<bool(const uint8_t* bytes, size_t count)>& sink) {
    constexpr size_t kChunk = 64 * 1024;
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunk]);
    if (!chunk) return kLzssStopped;
    uint8_t ring[kN] = {};
    size_t r = kLzssStart;
    size_t filled = 0;
    uint64_t written = 0;
    // 0 to go on, else the result to return.
    auto put = [&](uint8_t b) -> int64_t {
        if (written == limit) {
            // As the plain form does, everything up to the limit is handed on.
            if (filled > 0 && !sink(chunk.get(), filled)) return kLzssStopped;
            filled = 0;
            return kLzssOverrun;
        }
        ring[r] = b;
        r = (r + 1) & (kN - 1);
        chunk[filled++] = b;
        written++;
        if (filled == kChunk) {
            if (!sink(chunk.get(), filled)) return kLzssStopped;
            filled = 0;
        }
        return 0;
    };
    LzssTokenReader tokens(src, srcLength);
    for (LzssToken t; tokens.Next(t);) {
        if (t.literal) {
            if (const int64_t stop = put(t.byte)) return stop;
            continue;
        }
        for (size_t k = 0; k < t.count; k++)
            if (const int64_t stop = put(ring[(t.at + k) & (kN - 1)])) return stop;
    }
    if (filled > 0 && !sink(chunk.get(), filled)) return kLzssStopped;
    return static_cast<int64_t>(written);
}
