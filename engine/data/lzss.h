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

// The compressor's work state: the ring (with its first 17 bytes mirrored behind it, so a
// comparison never wraps), and the binary search trees of ring positions, one per first byte,
// with the longest match the last insertion found. Links are ring positions; kLzssRingSize means
// no node, and the 256 roots sit behind the node links in `right` (root of first byte b at
// kLzssRingSize + 1 + b). Each CompressLzss run has one of its own, so runs share nothing.
struct LzssTrees {
    uint8_t ring[kLzssRingSize + kLzssMaxMatch - 1];
    int parent[kLzssRingSize + 1];
    int left[kLzssRingSize + 1];
    int right[kLzssRingSize + 257];
    int matchPosition = 0;
    int matchLength = 0;

    // Every tree empty, the ring zeroed.
    void Init();
};
// Hangs the string at ring position r into the tree of its first byte, recording on the way the
// longest match (up to 18 bytes; of equal lengths the one found first). A full-length match takes
// the old node's place, which leaves its tree.
void LzssInsertNode(LzssTrees& trees, int r);
// Takes node p out of its tree (nothing when it is in none): a node with one child is replaced by
// it, one with two by the rightmost node of its left subtree.
void LzssDeleteNode(LzssTrees& trees, int p);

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
