// Feeds arbitrary streams to the LZSS expander with a destination bound taken from the input,
// and checks that compressing any input expands back to it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t capacity = (static_cast<size_t>(data[0]) << 8 | data[1]) * 4;
    std::vector<uint8_t> out(capacity);
    const int64_t n = ExpandLzss(data + 2, size - 2, out.data(), out.size());
    if (n != kLzssOverrun && (n < 0 || static_cast<size_t>(n) > capacity)) std::abort();

    std::vector<uint8_t> packed(LzssBound(size));
    const int64_t m = CompressLzss(data, size, packed.data(), packed.size());
    if (m < 0) std::abort();
    std::vector<uint8_t> back(size);
    if (ExpandLzss(packed.data(), static_cast<size_t>(m), back.data(), back.size()) !=
        static_cast<int64_t>(size))
        std::abort();
    if (std::memcmp(back.data(), data, size) != 0) std::abort();
    return 0;
}
