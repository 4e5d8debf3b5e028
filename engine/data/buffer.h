// Owned memory blocks the rest of the program builds on, and the process-wide error word.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// Bit 0 is set by every failed allocation of the program and never cleared. Worker threads set
// it too, hence atomic.
extern std::atomic<uint32_t> errorFlags;
constexpr uint32_t kErrorAllocation = 1u;

// Sets bit 0 of errorFlags.
void NoteAllocationFailure();

// A block of bytes, owned unless flagged borrowed. The size is the requested size; the
// allocation is rounded up to a multiple of 8 bytes.
struct CBuffer {
    static constexpr uint16_t kBorrowed = 0x8000;

    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint16_t flags = 0;

    CBuffer() = default;
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    CBuffer(CBuffer&& other) noexcept;
    CBuffer& operator=(CBuffer&& other) noexcept;
    ~CBuffer() { Release(); }

    // Keeps an owned block of exactly `size` bytes as it is (contents untouched, flags cleared);
    // otherwise replaces the block (a borrowed one is dropped, never freed). 0 / -1.
    int Reserve(uint32_t size, bool zeroFill);
    // Frees the data unless borrowed; data null, size 0, flags 0.
    void Release();
    // Points the buffer at memory that belongs to someone else.
    void Borrow(void* bytes, uint32_t size);
    // Takes ownership of a block from AllocateBlock (any old data is released first).
    void Adopt(uint8_t* block, uint32_t size);

    bool Borrowed() const { return (flags & kBorrowed) != 0; }
};

// malloc-backed helpers whose blocks CBuffer may adopt: `bytes` rounded up to 8, optionally
// zeroed. A failure sets errorFlags bit 0 and returns null.
uint8_t* AllocateBlock(size_t bytes, bool zeroFill);
void FreeBlock(uint8_t* block);

// A width x height map of bytes over a CBuffer.
struct CByteMap {
    CBuffer buffer;
    int16_t width = 0;
    int16_t height = 0;
    int32_t tag = -1;

    // Keeps an owned block of exactly width x height bytes; otherwise allocates a new one, not
    // zeroed. Negative sizes fail. 0 / -1.
    int Resize(int16_t width, int16_t height);
    // Frees unless borrowed; width and height 0; tag -1.
    void Release();

    uint8_t* Row(int y) { return buffer.data + static_cast<ptrdiff_t>(y) * width; }
};
