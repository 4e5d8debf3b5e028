// SHA-256, for the one-way ids derived from a game's transfer id.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

std::array<uint8_t, 32> Sha256(const void* data, size_t size);
