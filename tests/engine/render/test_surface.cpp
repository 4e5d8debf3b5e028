// CSurface: allocation and borrowing, copies, clipped blits and blends.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/surface.h"

namespace {

int failures = 0;
void CountFailure() {
    ++failures;
}

TEST(Surface, AllocKeepsASameSizedBufferAndPadsRows) {
    CSurface s;
    EXPECT_EQ(s.pixels, nullptr);
    ASSERT_EQ(s.Alloc(3, 5), 0);
    // Alloc(3, 5) takes 3 pixels of 2 bytes, so 6 bytes a row, and pads the row to 8; 5 rows then
    // need 40 bytes.
    EXPECT_EQ(s.pitch, 8); // 6 bytes raised to a multiple of 4
    EXPECT_EQ(s.size, 40u);
    void* first = s.buffer;
    // Alloc(4, 5) has an 8-byte pitch as well, so it also needs 40 bytes and keeps the same
    // buffer; only width and the other fields change.
    ASSERT_EQ(s.Alloc(4, 5), 0); // same 40 bytes
    EXPECT_EQ(s.buffer, first);
    EXPECT_EQ(s.width, 4);
    ASSERT_EQ(s.Alloc(7, 1), 0); // pitch 16, 16 bytes: a new buffer
    EXPECT_EQ(s.size, 16u);
    EXPECT_EQ(s.pitch, 16);
    // Free clears the pointers and the sizes, so a freed surface looks the same as a new one.
    s.Free();
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.pitch, 0);
}

TEST(Surface, AllocKeepsABufferOnlyWhenItHoldsExactlyTheBytesAskedFor) {
    struct Case {
        int w1, h1, w2, h2;
        bool kept;
    };
    const Case cases[] = {
        {3, 5, 4, 5, true},  // 40 bytes both times
        {1, 1, 1, 2, true},  // 4 bytes take a buffer of 8; 8 bytes then fit it exactly
        {1, 1, 1, 1, false}, // 4 bytes never match the buffer of 8 they were given
        {1, 2, 1, 1, false}, // nor does a buffer of 8 stay for 4
        {7, 1, 3, 5, false}, // 16 bytes, then 40
    };
    for (const Case& c : cases) {
        CSurface s;
        ASSERT_EQ(s.Alloc(c.w1, c.h1), 0);
        const void* first = s.buffer;
        ASSERT_EQ(s.Alloc(c.w2, c.h2), 0);
        EXPECT_EQ(s.buffer == first, c.kept) << c.w1 << "x" << c.h1 << " then " << c.w2 << "x" << c.h2;
        EXPECT_EQ(s.pixels, s.buffer);
        // The size is always a multiple of 8: a 1x1 surface needs 4 bytes but gets 8, which is why
        // case three loses its buffer.
        EXPECT_EQ(s.size % 8, 0u);
        // Size may exceed pitch times height, as in that 8-byte buffer holding 4 bytes, so only a
        // lower bound is checked.
        EXPECT_GE(s.size, uint32_t(s.pitch) * s.height);
    }
}

TEST(Surface, BorrowedPixelsAreNeverFreed) {
    std::vector<uint16_t> owner(4 * 4, 0x1111);
    CSurface s;
    // The pitch is in bytes: 4 pixels of 2 bytes make 8, so Fill writes the owner's whole vector.
    s.Borrow(owner.data(), 4, 4, 8);
    s.Fill(0x2222);
    EXPECT_EQ(owner[15], 0x2222);
    ASSERT_EQ(s.Alloc(4, 4), 0); // allocates its own; the borrowed pixels stay the owner's
    EXPECT_NE(s.pixels, owner.data());
    s.Free();
    s.Borrow(owner.data(), 4, 4, 8);
    s.Free(); // nothing freed (ASan would object)
    EXPECT_EQ(owner[0], 0x2222);
}

TEST(Surface, AllocFailureIsReported) {
    // The hook runs once for each failed Alloc; it is cleared at the end so that later tests count
    // nothing.
    SetRenderAllocFailureHook(&CountFailure);
    failures = 0;
    CSurface s;
    // A zero width and a very wide row both fail with -1 and leave pixels null.
    EXPECT_EQ(s.Alloc(0, 10), -1);
    EXPECT_EQ(s.Alloc(70000, 10), -1);
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(s.pixels, nullptr);
    SetRenderAllocFailureHook(nullptr);
}

TEST(Surface, RawCopiesCheckTheBlockSize) {
    CSurface s;
    ASSERT_EQ(s.Alloc(3, 2), 0); // pitch 8, 16 bytes
    std::vector<uint16_t> block(8);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint16_t>(i + 1);
    // Raw copies need exactly the surface's 16 bytes; 15 is refused.
    EXPECT_EQ(s.CopyFrom(block.data(), 15), -1);
    ASSERT_EQ(s.CopyFrom(block.data(), 16), 0);
    std::vector<uint16_t> back(8, 0);
    // A refused copy writes nothing, so the target keeps its zeros.
    EXPECT_EQ(s.CopyTo(back.data(), 8), -1);
    EXPECT_EQ(back, std::vector<uint16_t>(8, 0));
    ASSERT_EQ(s.CopyTo(back.data(), 16), 0);
    EXPECT_EQ(back, block);
    // Faded toward white keeping half: (s8 * 128 + 248 * 128) >> 11.
    std::vector<uint16_t> faded(8, 0);
    s.Fill(0);
    ASSERT_EQ(s.CopyToFadedWhite(faded.data(), 16, 0.5f), 0);
    // Each black channel fades to (0 * 128 + 248 * 128) >> 11 = 31744 >> 11 = 15.
    EXPECT_EQ(faded[0], (15 << 10) | (15 << 5) | 15);
    EXPECT_EQ(s.CopyToFadedWhite(faded.data(), 14, 0.5f), -1);
}

TEST(Surface, CopyToViewStepsByTheViewWidth) {
    CSurface s;
    ASSERT_EQ(s.Alloc(3, 2), 0);
    s.Fill(0x7fff);
    std::vector<uint16_t> target(5 * 3, 0);
    // The view's pitch of 10 bytes is 5 pixels, so each 3-pixel surface row lands at the start of
    // a 5-pixel target row, and the third row stays untouched.
    s.CopyToView(SurfaceView{target.data(), 0, 0, 5, 3, 10});
    const std::vector<uint16_t> want = {0x7fff, 0x7fff, 0x7fff, 0, 0, 0x7fff, 0x7fff, 0x7fff,
                                        0,      0,      0,      0, 0, 0,      0};
    EXPECT_EQ(target, want);
    // A smaller view gets only what fits.
    std::vector<uint16_t> small(2, 0);
    s.CopyToView(SurfaceView{small.data(), 0, 0, 2, 1, 4});
    EXPECT_EQ(small, std::vector<uint16_t>(2, 0x7fff));
}

TEST(Surface, BlitAndBlendBlitClipAgainstThePlainLoop) {
    CSurface s;
    // 19 wide: two blocks of eight and a tail; pitch 40, rows padded.
    ASSERT_EQ(s.Alloc(19, 4), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 19; ++x)
            s.pixels[y * s.RowStride() + x] =
                static_cast<uint16_t>((x * 6 + y * 7) % 32 << 5 | (x * 5) % 32 | (31 - x) << 10);
    const int tw = 27, th = 7;
    const SurfaceView clip{nullptr, 1, 1, 24, 5, 0};
    for (auto [x, y] :
         {std::pair{0, 0}, {-3, -2}, {5, 4}, {7, 1}, {2, -3}, {-6, 0}, {3, 9}, {24, 2}, {-19, 0}}) {
        for (float opacity : {-1.0f, 0.0f, 0.25f, 1.0f}) {
            // 0x0c63 has 3 in each channel, and it is the background of both the drawn and the
            // expected buffers.
            std::vector<uint16_t> got(tw * th, 0x0c63), want = got, blended = got, wantBlend = got;
            const SurfaceView target{got.data(), 0, 0, tw, th, tw * 2};
            s.Blit(target, clip, x, y);
            s.BlendBlit(SurfaceView{blended.data(), 0, 0, tw, th, tw * 2}, clip, x, y, opacity);
            // The weight is 0 for opacity at or below zero, so only the target shows; 0.25 gives
            // 64, and 1.0 gives 256, so only the source shows.
            const int ws = opacity <= 0 ? 0 : static_cast<int>(opacity * 256);
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 19; ++sx) {
                    const int px = x + sx, py = y + sy;
                    if (px < 1 || px >= 25 || py < 1 || py >= 6) continue;
                    const uint16_t v = s.pixels[sy * s.RowStride() + sx];
                    want[static_cast<size_t>(py) * tw + px] = v;
                    const uint16_t t = 0x0c63;
                    // Each 5-bit channel is scaled by 8, the two weights add up to 256, and >> 11
                    // brings the sum back to 5 bits; for example, with ws 64, a 31 and b 3: (15872
                    // + 4608) >> 11 = 10.
                    auto ch = [ws](int a, int b) { return (a * 8 * ws + b * 8 * (256 - ws)) >> 11; };
                    wantBlend[static_cast<size_t>(py) * tw + px] =
                        static_cast<uint16_t>(ch((v >> 10) & 31, (t >> 10) & 31) << 10 |
                                              ch((v >> 5) & 31, (t >> 5) & 31) << 5 | ch(v & 31, t & 31));
                }
            ASSERT_EQ(got, want) << x << "," << y;
            ASSERT_EQ(blended, wantBlend) << x << "," << y << " opacity " << opacity;
        }
    }
}

TEST(Surface, EmptySurfaceDoesNothing) {
    CSurface s;
    std::vector<uint16_t> target(4, 9);
    const SurfaceView view{target.data(), 0, 0, 2, 2, 4};
    s.Fill(1);
    // A surface with no pixels ignores every drawing call, so the target keeps its 9s.
    s.Blit(view, view, 0, 0);
    s.BlendBlit(view, view, 0, 0, 0.5f);
    s.CopyToView(view);
    EXPECT_EQ(s.CopyTo(target.data(), 8), 0);
    EXPECT_EQ(target, std::vector<uint16_t>(4, 9));
}

TEST(Surface, MoveHandsTheBufferOver) {
    CSurface a;
    ASSERT_EQ(a.Alloc(4, 4), 0);
    void* buffer = a.buffer;
    // After the move, a has a null buffer and null pixels, so the buffer is freed only once.
    CSurface b(std::move(a));
    EXPECT_EQ(b.buffer, buffer);
    EXPECT_EQ(a.buffer, nullptr);
    EXPECT_EQ(a.pixels, nullptr);
}

} // namespace
