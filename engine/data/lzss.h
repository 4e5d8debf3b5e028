// LZSS with a 4096-byte ring and 18-byte look-ahead: the one compression format of the
// archives, the save slots and the platoon files.
//
// Stream: groups of one flag byte followed by up to eight items, flag bits taken from the
// least significant upwards; a set bit is a literal byte, a clear bit a two-byte reference
// {low 8 bits of the ring position, (position >> 4 & 0xF0) | (length - 3)}. The ring starts
// zeroed and the write position starts at 4078.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

constexpr int kLzssRingSize = 4096;
constexpr int kLzssMaxMatch = 18;
constexpr int kLzssStart = kLzssRingSize - kLzssMaxMatch; // 4078

// Result of ExpandLzss when the stream would write past the destination.
constexpr int64_t kLzssOverrun = -1;

// The largest stream CompressLzss can write for `length` input bytes.
constexpr size_t LzssBound(size_t length) {
    return length + length / 8 + 1;
}

// Expands `srcLength` stream bytes into `dst`, writing at most `dstCapacity` bytes. Returns the
// number of bytes written, or kLzssOverrun when the stream holds more output than fits (the
// first `dstCapacity` bytes are written then). A stream that ends in the middle of a
// reference simply ends there. The ring is local to each call, so threads may expand at once.
int64_t ExpandLzss(const void* src, size_t srcLength, void* dst, size_t dstCapacity);

// Compresses `length` bytes into `dst`. Returns the stream size, 0 for an empty input, or -1
// when the work memory cannot be had or the stream would not fit `dstCapacity` (a destination of
// LzssBound(length) bytes always suffices).
int64_t CompressLzss(const void* src, size_t length, void* dst, size_t dstCapacity);

// Expands a stream whose output is too large to hold at once: `sink` receives the output in
// order, in chunks of at most 64 KiB, and returns false to stop. The result is the number of
// bytes produced, kLzssOverrun when the stream holds more than `limit` bytes (the first `limit`
// bytes reach the sink, nothing past them), or kLzssStopped when the sink stopped. The same stream gives the
// same bytes as ExpandLzss.
constexpr int64_t kLzssStopped = -2;
int64_t ExpandLzssStream(const void* src, size_t srcLength, uint64_t limit,
                         const std::function<bool(const uint8_t* bytes, size_t count)>& sink);
