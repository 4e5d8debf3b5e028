/*
 * Checks CBuffer's ownership rules and CByteMap resizing. Reserve keeps the current block only
 * when it is owned and the size is unchanged; any other call replaces it. Borrowed memory is
 * replaced by Reserve and left alone by Release, and moves leave the source empty.
 */
#include "engine/data/buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(Buffer, ReserveKeepsAnEqualSizeAndReplacesOthers) {
    CBuffer b;
    ASSERT_EQ(b.Reserve(13, true), 0);
    EXPECT_EQ(b.size, 13u);
    // A 13-byte request is read as 16 bytes here, so the allocation is rounded up and zeroed in
    // full.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(b.data[i], 0) << i; // the rounded block is zeroed
    b.data[0] = 42;
    uint8_t* first = b.data;
    ASSERT_EQ(b.Reserve(13, true), 0);
    EXPECT_EQ(b.data, first);
    EXPECT_EQ(b.data[0], 42) << "same size keeps the contents, even with zero fill";
    // A different size gets a new block, zeroed again.
    ASSERT_EQ(b.Reserve(14, true), 0);
    EXPECT_EQ(b.size, 14u);
    EXPECT_EQ(b.data[0], 0);
    b.Release();
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.size, 0u);
}

TEST(Buffer, BorrowedMemoryIsNeverFreed) {
    uint8_t outside[16] = {7};
    CBuffer b;
    b.Borrow(outside, sizeof outside);
    EXPECT_TRUE(b.Borrowed());
    ASSERT_EQ(b.Reserve(16, false), 0) << "same size but borrowed: replaced by an owned block";
    EXPECT_NE(b.data, outside);
    EXPECT_FALSE(b.Borrowed());
    b.Borrow(outside, sizeof outside);
    b.Release(); // ASan would report freeing a stack array
    EXPECT_EQ(outside[0], 7);
}

TEST(Buffer, MoveHandsOverOwnership) {
    CBuffer a;
    ASSERT_EQ(a.Reserve(5, true), 0);
    CBuffer b(std::move(a));
    // The moved-from buffer holds no data, so only one object frees the block.
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(b.size, 5u);
    CBuffer c;
    c = std::move(b);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(c.size, 5u);
}

TEST(ByteMap, ResizeKeepsAnExactBlockAndReleaseResetsTheTag) {
    CByteMap m;
    ASSERT_EQ(m.Resize(10, 3), 0);
    m.tag = 5;
    uint8_t* first = m.buffer.data;
    // 10 x 3 and 3 x 10 are both 30 bytes, so the block is reused and only the shape changes.
    ASSERT_EQ(m.Resize(3, 10), 0);
    EXPECT_EQ(m.buffer.data, first) << "same byte count keeps the block";
    EXPECT_EQ(m.width, 3);
    ASSERT_EQ(m.Resize(4, 10), 0);
    EXPECT_EQ(m.buffer.size, 40u);
    // A negative width is refused with -1.
    EXPECT_EQ(m.Resize(-1, 10), -1);
    m.Release();
    // Release resets tag to -1 as well as freeing and zeroing the shape.
    EXPECT_EQ(m.tag, -1);
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(m.buffer.data, nullptr);
}

} // namespace
