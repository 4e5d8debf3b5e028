/*
 * Manages 16-bit pixel surfaces: an owned buffer from Alloc or LoadVh, or pixels borrowed from
 * elsewhere, with rows pitch bytes apart and RowStride pixels apart. Every fill, copy and blit
 * method returns early when pixels is null. Blit and BlendBlit share ForClippedRows, which clips
 * the whole surface box against a clip view and writes into a target whose rows are the target's
 * width apart, not its pitch. Failed allocations go through ReportRenderAllocFailure, which notes
 * the failure and only then calls the optional hook.
 */
#include "engine/render/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/data/buffer.h"
#include "engine/render/pixel.h"
#include "engine/render/pixel_rows.h"
#include "engine/render/rect_draw.h"

CSurface savedScreen;
CSurface workSurface;

namespace {
// Called after each reported allocation failure; null means no hook.
void (*allocFailureHook)() = nullptr;

// Little-endian, read byte by byte so the header needs no alignment.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
} // namespace

void SetRenderAllocFailureHook(void (*hook)()) {
    allocFailureHook = hook;
}

void ReportRenderAllocFailure() {
    NoteAllocationFailure();
    if (allocFailureHook != nullptr) allocFailureHook();
}

// Members start from their empty defaults, so the Free inside the move assignment releases
// nothing.
CSurface::CSurface(CSurface&& other) noexcept {
    *this = std::move(other);
}

// The own buffer is freed first; the source is left empty so its destructor frees nothing it
// handed over. The self check stops a surface freeing the buffer it is about to take.
CSurface& CSurface::operator=(CSurface&& other) noexcept {
    if (this != &other) {
        Free();
        buffer = other.buffer;
        size = other.size;
        flags = other.flags;
        pixels = other.pixels;
        width = other.width;
        height = other.height;
        pitch = other.pitch;
        other.buffer = nullptr;
        other.size = 0;
        other.flags = 0;
        other.pixels = nullptr;
        other.width = other.height = 0;
        other.pitch = 0;
    }
    return *this;
}

int CSurface::Alloc(int w, int h) {
    // Width and height must fit the u16 fields; zero passes here but fails below as a zero-byte
    // buffer.
    if (w < 0 || h < 0 || w > 0xffff || h > 0xffff) {
        ReportRenderAllocFailure();
        return -1;
    }
    // Twice the width rounded up to 4 bytes: w = 3 gives (6 + 3) / 4 * 4 = 8, so each row carries
    // one unused pixel.
    const int32_t newPitch = ((w * 2 + 3) / 4) * 4;
    const uint64_t bytes = static_cast<uint64_t>(newPitch) * static_cast<uint64_t>(h);
    // Buffers are allocated in whole 8-byte units, but one stays in use only when it holds
    // exactly the bytes asked for.
    const uint64_t rounded = (bytes + 7) & ~uint64_t{7};
    // Only a buffer this surface allocated may be reused or freed; borrowed pixels leave buffer
    // null.
    const bool owned = buffer != nullptr && (flags & kNotOwned) == 0;
    // size holds the rounded figure, so reuse needs bytes already a multiple of 8: w = 3, h = 3
    // gives 24 and 24, kept by a second Alloc(3, 3); w = 1, h = 1 gives 4 against a stored 8 and
    // allocates afresh.
    if (!(owned && size == bytes && bytes != 0)) {
        void* old = owned ? buffer : nullptr;
        // Fields are cleared before allocating, so a failure leaves the surface empty with the old
        // buffer already given back.
        buffer = nullptr;
        size = 0;
        pixels = nullptr;
        width = height = 0;
        pitch = 0;
        flags = 0;
        // The new buffer is taken before the old one is given back, so a replaced buffer
        // always has a new address: a view left over the old pixels never aliases the new.
        void* fresh = rounded == 0 || rounded > std::numeric_limits<uint32_t>::max()
                          ? nullptr
                          : std::malloc(static_cast<size_t>(rounded));
        std::free(old);
        if (fresh == nullptr) {
            ReportRenderAllocFailure();
            return -1;
        }
        buffer = fresh;
        size = static_cast<uint32_t>(rounded);
    }
    // Also reached when the buffer is kept: the view is rebuilt over it and flags cleared.
    pixels = static_cast<uint16_t*>(buffer);
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);
    pitch = newPitch;
    flags = 0;
    return 0;
}

void CSurface::Free() {
    if (buffer != nullptr && (flags & kNotOwned) == 0) std::free(buffer);
    buffer = nullptr;
    size = 0;
    flags = 0;
    pixels = nullptr;
    width = height = 0;
    pitch = 0;
}

void CSurface::Borrow(uint16_t* borrowed, int w, int h, int borrowedPitch) {
    Free();
    if (borrowed == nullptr || w <= 0 || h <= 0 || w > 0xffff || h > 0xffff || borrowedPitch < w * 2) return;
    pixels = borrowed;
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);
    pitch = borrowedPitch;
}

int CSurface::LoadVh(const void* data, size_t bytes) {
    Free();
    const auto* in = static_cast<const uint8_t*>(data);
    // Free has run, so every failure below leaves the surface empty; width sits at offset 4 and
    // height at 6 of the 8-byte header.
    if (in == nullptr || bytes < 8) return -1;
    const int w = ReadU16(in + 4), h = ReadU16(in + 6);
    // Header plus two bytes a pixel: a 2 × 3 image needs 8 + 12 = 20 bytes; input past that is
    // ignored.
    const size_t need = 8 + static_cast<size_t>(w) * h * 2;
    if (w == 0 || h == 0 || bytes < need || need > std::numeric_limits<uint32_t>::max()) return -1;
    auto* image = static_cast<uint8_t*>(std::malloc(need));
    if (image == nullptr) {
        ReportRenderAllocFailure();
        return -1;
    }
    // The header is copied too, so buffer is the allocation start and pixels begin 8 bytes into
    // it.
    std::memcpy(image, in, need);
    // The pixels start 8 bytes in, so they stay 2-byte aligned in the allocation.
    auto* px = reinterpret_cast<uint16_t*>(image + 8);
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
        uint16_t v;
        std::memcpy(&v, px + i, 2);
        v &= 0x7fff;
        std::memcpy(px + i, &v, 2);
    }
    buffer = image;
    // size is the exact image size here, not rounded to 8.
    size = static_cast<uint32_t>(need);
    pixels = px;
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);
    pitch = w * 2;
    return 0;
}

void CSurface::Fill(uint16_t colour) {
    if (pixels == nullptr) return;
    // Row by row at RowStride, so only the first width pixels of each row change: w = 3 with pitch
    // 8 leaves every row's fourth pixel as it was.
    const int stride = RowStride();
    for (int j = 0; j < height; ++j)
        std::fill_n(pixels + static_cast<ptrdiff_t>(j) * stride, width, colour);
}

int CSurface::CopyTo(void* block, size_t blockBytes) const {
    if (pixels == nullptr) return 0;
    // Whole rows including padding are copied; an empty surface counts as success with nothing
    // copied.
    if (block == nullptr || blockBytes < ByteCount()) return -1;
    std::memcpy(block, pixels, ByteCount());
    return 0;
}

int CSurface::CopyFrom(const void* block, size_t blockBytes) {
    if (pixels == nullptr) return 0;
    if (block == nullptr || blockBytes < ByteCount()) return -1;
    std::memcpy(pixels, block, ByteCount());
    return 0;
}

void CSurface::CopyToView(const SurfaceView& view) const {
    if (pixels == nullptr || view.pixels == nullptr) return;
    const int cols = std::min<int>(width, view.width);
    // A view height of 0 or less means all of the surface's rows.
    const int rows = view.height > 0 ? std::min<int>(height, view.height) : height;
    if (cols <= 0) return;
    const int stride = RowStride();
    // Destination rows step by view.width pixels and source rows by RowStride, so the padding is
    // dropped.
    for (int j = 0; j < rows; ++j)
        std::memcpy(view.pixels + static_cast<ptrdiff_t>(j) * view.width,
                    pixels + static_cast<ptrdiff_t>(j) * stride, static_cast<size_t>(cols) * 2);
}

namespace {
// Clips the surface's box at (x, y) and hands each visible row (target, source, count) to op.
template <class Op>
void ForClippedRows(const CSurface& s, const SurfaceView& target, const SurfaceView& clip, int x, int y,
                    Op op) {
    if (s.pixels == nullptr || target.pixels == nullptr) return;
    // After clipping, r.x - x and r.y - y are how far into the surface the visible part starts: if
    // r.x moves from -5 to 0, the source begins 5 columns in.
    ClipRect r{x, y, s.width, s.height};
    ClipBlitRect(ClipRect{clip.x, clip.y, clip.width, clip.height}, r, 0);
    if (r.w <= 0 || r.h <= 0) return;
    const int stride = s.RowStride();
    const uint16_t* src = s.pixels + static_cast<ptrdiff_t>(r.y - y) * stride + (r.x - x);
    // Target rows are target.width pixels apart; the target's pitch is not used.
    uint16_t* dst = target.pixels + static_cast<ptrdiff_t>(r.y) * target.width + r.x;
    for (int j = 0; j < r.h; ++j, src += stride, dst += target.width)
        op(dst, src, r.w);
}
} // namespace

void CSurface::Blit(const SurfaceView& target, const SurfaceView& clip, int x, int y) const {
    ForClippedRows(*this, target, clip, x, y, [](uint16_t* dst, const uint16_t* src, int n) {
        // memmove keeps each row correct even when source and target rows overlap.
        std::memmove(dst, src, static_cast<size_t>(n) * 2);
    });
}

void CSurface::BlendBlit(const SurfaceView& target, const SurfaceView& clip, int x, int y,
                         float opacity) const {
    // The weight is worked out once per call, not per row.
    const uint32_t ws = OpacityWeight(opacity);
    ForClippedRows(*this, target, clip, x, y,
                   [ws](uint16_t* dst, const uint16_t* src, int n) { BlendPixelsRow(dst, src, n, ws); });
}

int CSurface::CopyToFadedWhite(void* block, size_t blockBytes, float keep) const {
    if (pixels == nullptr) return 0;
    // Padding pixels are included, so the block has the same layout as CopyTo's.
    const size_t count = ByteCount() / 2;
    if (block == nullptr || blockBytes < count * 2) return -1;
    const uint32_t ws = OpacityWeight(keep);
    auto* out = static_cast<uint16_t*>(block);
    for (size_t i = 0; i < count; ++i)
        out[i] = BlendPixels(pixels[i], kWhite15, ws);
    return 0;
}
