/*
 * Implements the program's owned byte blocks. AllocateBlock and FreeBlock wrap malloc and free,
 * CBuffer holds one block with a borrowed flag, and CByteMap sizes a CBuffer as a width x height
 * grid. Every allocation failure, wherever it happens, ORs kErrorAllocation into the shared atomic
 * errorFlags. A CBuffer frees only what it owns, so Reserve, Release, Borrow, Adopt and the move
 * operations drop a borrowed pointer without freeing it.
 */
#include "engine/data/buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

std::atomic<uint32_t> errorFlags{0};

void NoteAllocationFailure() {
    // Relaxed ordering is enough, since only the bit itself is published and no other data is
    // ordered by it.
    errorFlags.fetch_or(kErrorAllocation, std::memory_order_relaxed);
}

uint8_t* AllocateBlock(size_t bytes, bool zeroFill) {
    // Sizes within 8 of SIZE_MAX are refused, so that bytes + 7 below cannot wrap around to a
    // small number.
    if (bytes > SIZE_MAX - 8) {
        NoteAllocationFailure();
        return nullptr;
    }
    // Rounds up to a multiple of 8: 13 becomes 16 and 16 stays 16. A request of 0 becomes 8, so
    // malloc is never asked for zero bytes.
    size_t rounded = (bytes + 7) & ~static_cast<size_t>(7);
    if (rounded == 0) rounded = 8;
    auto* block = static_cast<uint8_t*>(std::malloc(rounded));
    if (!block) {
        NoteAllocationFailure();
        return nullptr;
    }
    // Zeroes the whole rounded block, padding included, not just the requested bytes.
    if (zeroFill) std::memset(block, 0, rounded);
    return block;
}

void FreeBlock(uint8_t* block) {
    std::free(block);
}

CBuffer::CBuffer(CBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)),
      flags(std::exchange(other.flags, 0)) {}

CBuffer& CBuffer::operator=(CBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
        flags = std::exchange(other.flags, 0);
    }
    return *this;
}

int CBuffer::Reserve(uint32_t newSize, bool zeroFill) {
    // An owned block of the same size is kept with its old contents; zeroFill is not applied in
    // that case.
    if (data && !Borrowed()) {
        if (newSize == size) {
            flags = 0;
            return 0;
        }
        FreeBlock(data);
    }
    // The buffer is emptied before allocating, so on failure it is left null with size 0 rather
    // than holding the old block.
    data = nullptr;
    size = 0;
    flags = 0;
    uint8_t* block = AllocateBlock(newSize, zeroFill);
    if (!block) return -1;
    data = block;
    size = newSize;
    return 0;
}

void CBuffer::Release() {
    if (data && !Borrowed()) FreeBlock(data);
    data = nullptr;
    size = 0;
    flags = 0;
}

void CBuffer::Borrow(void* bytes, uint32_t byteCount) {
    Release();
    data = static_cast<uint8_t*>(bytes);
    size = byteCount;
    flags = kBorrowed;
}

void CBuffer::Adopt(uint8_t* block, uint32_t byteCount) {
    Release();
    data = block;
    // Release has cleared the flags, so the adopted block counts as owned; a null block leaves
    // size 0.
    size = block ? byteCount : 0;
}

int CByteMap::Resize(int16_t newWidth, int16_t newHeight) {
    // Width and height are stored first and reset to 0 only on the negative path.
    width = newWidth;
    height = newHeight;
    if (newWidth < 0 || newHeight < 0) {
        buffer.Release();
        width = height = 0;
        return -1;
    }
    // E.g. 320 x 200 gives 64000; both factors are at most 32767, so the product fits in 32 bits.
    const uint32_t n = static_cast<uint32_t>(newWidth) * static_cast<uint32_t>(newHeight);
    if (buffer.data && !buffer.Borrowed() && buffer.size == n) {
        buffer.flags = 0;
        return 0;
    }
    return buffer.Reserve(n, false);
}

void CByteMap::Release() {
    buffer.Release();
    width = 0;
    height = 0;
    tag = -1;
}
