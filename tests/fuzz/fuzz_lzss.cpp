// Feeds arbitrary streams to the LZSS expander with a destination bound taken from the input,
// and checks that compressing any input expands back to it; the streaming expander must agree.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/data/lzss.h"

namespace {

// The format as plainly stated: a zeroed 4096-byte ring written from 4078 on. The engine's
// expander must produce the same bytes.
std::vector<uint8_t> ExpandWithRing(const uint8_t* in, size_t size, size_t capacity, bool* overrun) {
    uint8_t ring[4096] = {};
    unsigned r = 4078, flags = 0;
    size_t i = 0;
    std::vector<uint8_t> out;
    *overrun = false;
    for (;;) {
        flags >>= 1;
        if (!(flags & 0x100)) {
            if (i == size) break;
            flags = in[i++] | 0xFF00u;
        }
        if (i == size) break;
        const uint8_t b = in[i++];
        unsigned n = 1, p = 0;
        if (!(flags & 1)) {
            if (i == size) break;
            const uint8_t c = in[i++];
            p = b | ((c & 0xF0u) << 4);
            n = (c & 0x0Fu) + 3;
        }
        for (unsigned k = 0; k < n; k++) {
            if (out.size() == capacity) {
                *overrun = true;
                return out;
            }
            const uint8_t x = (flags & 1) ? b : ring[(p + k) & 4095];
            out.push_back(x);
            ring[r] = x;
            r = (r + 1) & 4095;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t capacity = (static_cast<size_t>(data[0]) << 8 | data[1]) * 4;
    std::vector<uint8_t> out(capacity);
    const int64_t n = ExpandLzss(data + 2, size - 2, out.data(), out.size());
    if (n != kLzssOverrun && (n < 0 || static_cast<size_t>(n) > capacity)) std::abort();
    bool overrun = false;
    const std::vector<uint8_t> expected = ExpandWithRing(data + 2, size - 2, capacity, &overrun);
    if (overrun != (n == kLzssOverrun)) std::abort();
    if (!expected.empty() && std::memcmp(out.data(), expected.data(), expected.size()) != 0) std::abort();
    // The streaming expander hands on the same bytes, and the same overrun.
    std::vector<uint8_t> streamed;
    const int64_t s = ExpandLzssStream(data + 2, size - 2, capacity, [&](const uint8_t* bytes, size_t count) {
        streamed.insert(streamed.end(), bytes, bytes + count);
        return true;
    });
    if (s != n || streamed != expected) std::abort();

    std::vector<uint8_t> packed(LzssBound(size));
    const int64_t m = CompressLzss(data, size, packed.data(), packed.size());
    if (m < 0) std::abort();
    std::vector<uint8_t> back(size);
    if (ExpandLzss(packed.data(), static_cast<size_t>(m), back.data(), back.size()) !=
        static_cast<int64_t>(size))
        std::abort();
    if (size > 0 && std::memcmp(back.data(), data, size) != 0) std::abort();
    return 0;
}
