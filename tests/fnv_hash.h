// FNV-1a over bytes, for tests that pin a recorded result or compare two runs; `h` carries an
// earlier hash on over more bytes.
#pragma once
#include <cstddef>
#include <cstdint>

inline uint64_t Fnv(const void* data, size_t bytes, uint64_t h = 1469598103934665603ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
