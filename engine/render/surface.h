// CSurface: an owned (or borrowed) 16-bit pixel buffer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/render/surface_view.h"

class CSurface {
  public:
    static constexpr int16_t kNotOwned = static_cast<int16_t>(0x8000);

    CSurface() = default;
    ~CSurface() { Free(); }
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;
    CSurface(CSurface&& other) noexcept;
    CSurface& operator=(CSurface&& other) noexcept;

    // pitch = twice the width raised to a multiple of 4 bytes. An owned buffer of exactly
    // pitch * height bytes is kept; otherwise a new one of that size raised to a multiple of
    // 8 is allocated. Returns 0, or -1 (errorFlags bit 0 set) when the allocation fails, the
    // size is 0 or does not fit 32 bits.
    int Alloc(int width, int height);
    // Frees an owned buffer; every field 0.
    void Free();
    // Shows pixels owned elsewhere; Free never frees them.
    void Borrow(uint16_t* pixels, int width, int height, int pitch);
    // Takes over a ".vh" picture image (8-byte header then width * height pixels):
    // checks its size, clears bit 15 of every pixel and owns the image (pitch = width * 2).
    // Returns 0, or -1 leaving the surface empty when the image is malformed.
    int LoadVh(const void* data, size_t size);

    SurfaceView GetView() const { return SurfaceView{pixels, 0, 0, width, height, pitch}; }
    void GetView(SurfaceView* out) const { *out = GetView(); }

    void Fill(uint16_t colour);
    // Copy height * pitch bytes out of / into a raw block; -1 when the block is smaller.
    int CopyTo(void* block, size_t blockBytes) const;
    int CopyFrom(const void* block, size_t blockBytes);
    // Copies the rows to the view's first pixel, stepping by the view's width; rows and
    // columns beyond the view's size (when it gives one) are left out.
    void CopyToView(const SurfaceView& view) const;
    // Opaque and blended copies of the whole surface to (x, y), clipped.
    void Blit(const SurfaceView& target, const SurfaceView& clip, int x, int y) const;
    void BlendBlit(const SurfaceView& target, const SurfaceView& clip, int x, int y, float opacity) const;
    // Writes height * pitch / 2 pixels into the block, faded toward white keeping trunc(keep * 256) / 256.
    int CopyToFadedWhite(void* block, size_t blockBytes, float keep) const;

    size_t ByteCount() const { return static_cast<size_t>(pitch & ~1) * height; }
    int RowStride() const { return (pitch & ~1) / 2; } // in pixels

    void* buffer = nullptr;
    uint32_t size = 0;
    int16_t flags = 0;
    uint16_t* pixels = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    int32_t pitch = 0;
};

// The two full-screen surfaces behind menus, dialogs, pages and scene HUDs.
extern CSurface savedScreen;
extern CSurface workSurface;

// A failed render allocation sets bit 0 of errorFlags and then calls this hook, if any.
void SetRenderAllocFailureHook(void (*hook)());
void ReportRenderAllocFailure();
