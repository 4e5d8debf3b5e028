// Image sheets: ".v12" palette run-length frames (CV12, CV12HF) and ".vha" direct-colour
// run-length frames (CVHA).
//
// A sheet keeps the file image itself and decodes frames straight into the target on
// every draw. Every offset, row length, run and palette number is checked once when the
// image is loaded, and a sheet that does not fit is refused, so drawing needs no checks
// per pixel. Drawing keeps no state in the object: several threads may draw at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/surface_view.h"

// What the loader learnt about one frame.
struct SheetFrame {
    uint16_t width = 0;  // W of the frame's box
    uint16_t height = 0; // H
    uint16_t top = 0;    // blank rows above the stored rows
    uint16_t bottom = 0; // blank rows below
    uint16_t palette = 0;
    uint32_t rowCount = 0; // stored rows (0: the frame draws nothing)
    uint32_t firstRow = 0; // index of the first stored row in the sheet's row table
    // Non-zero when the frame is opaque: every stored row is one run across the whole box and
    // the rows lie this many bytes apart, so row r's indices start at the first row + 6 +
    // r * rowPitch and the frame draws as a rectangle.
    uint32_t rowPitch = 0;
};

class CV12 {
  public:
    CV12() = default;
    CV12(const CV12&) = delete;
    CV12& operator=(const CV12&) = delete;
    virtual void Release() { Free(); }
    virtual void Free();
    ~CV12(); // runs CV12::Free

    // Copies and checks a ".v12" file image. Returns 0, or -1 leaving the object empty
    // (the reason in *error when given).
    virtual int LoadFromMemory(const void* data, size_t size, std::string* error = nullptr);

    int FrameCount() const { return static_cast<int>(frames.size()); }
    int PaletteCount() const { return paletteCount; }
    // Tells the loads of a sheet apart: moves on with every load and every free, and no two sheets
    // share one. What is drawn from equal serials is the same.
    uint64_t LoadSerial() const { return loadSerial_; }
    // Null for a frame number out of range.
    const SheetFrame* Frame(int frame) const;
    // Ask the cache for what a draw of the frame reads, a draw or two before it (hints only; a
    // frame out of range asks for nothing): first its entries of the row table, then, once those
    // have arrived, its rows.
    void PrefetchFrameRowTable(int frame) const;
    void PrefetchFrameRows(int frame) const;

    // Writes each run's palette index bytes into an 8-bit map whose stride is in bytes.
    void DrawIndices(uint8_t* map, int stride, const SurfaceView& clip, int x, int y, int frame) const;
    // The same with a view whose pixels address bytes and whose width is the stride in bytes.
    void DrawIndices(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const;

    uint8_t* image = nullptr;
    const uint8_t* frameOffsets = nullptr; // image + 8 (little-endian u32, maybe unaligned)
    const uint8_t* palettes = nullptr;     // image + 8 + 4F: P palettes of 256 RGB triples
    uint32_t imageSize = 0;

    // Filled by the loader: frames and the start of every stored row's data.
    std::vector<SheetFrame> frames;
    std::vector<uint32_t> rowStarts;
    int paletteCount = 0;

  private:
    static uint64_t NextLoadSerial();
    uint64_t loadSerial_ = NextLoadSerial();
};

class CV12HF : public CV12 {
  public:
    CV12HF() = default;
    ~CV12HF(); // runs CV12HF::Free
    void Free() override;
    // Loads as CV12 and builds the 15-bit palettes.
    int LoadFromMemory(const void* data, size_t size, std::string* error = nullptr) override;
    // Converts every palette entry to 15 bits (each channel to its nearest five-bit
    // value). Returns 0, or -1 without an image.
    int BuildPalettes();

    // The draws, all clipped to the clip view; a frame out of range or empty draws nothing.
    void Draw(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const;
    // The first and last pixel drawn of each run at 154/256 over the target.
    void DrawSoft(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const;
    // Each colour c drawn as table[c]. A table whose writer counts its changes gives that count
    // as tableGeneration, so the frame's palette mapped through it is kept for the next draws
    // until the palette, the table or the count changes; 0 when nobody counts them.
    void DrawMapped(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame,
                    const uint16_t* table, uint32_t tableGeneration = 0) const;
    // The frame gives the shape only: pixel := table[pixel].
    void DrawShadow(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame,
                    const uint16_t* table) const;
    // DrawSoft mirrored left to right / upside down.
    void DrawMirror(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const;
    void DrawFlip(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const;
    void DrawAlpha(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame,
                   float opacity) const;
    // The same as DrawAlpha at x, x + dx, ... x + (count - 1) * dx in turn (a bar or plate stamped
    // along a row), each stored row walked once for all of them.
    void DrawAlphaRepeated(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame,
                           float opacity, int count, int dx) const;
    // Per 8-bit channel clamp(t + s - bias, 0, 255).
    void DrawAddBias(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame, int r,
                     int g, int b) const;
    // Per 5-bit channel min(t + s, 31).
    void DrawAdd(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const;

    // Draw with a palette of 256 colours given by the caller (the font palettes) instead
    // of the frame's own.
    void DrawWithPalette(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame,
                         const uint16_t* palette) const;

    // 15-bit colour of palette p, index i.
    uint16_t Colour(int p, int i) const { return palettes15[p * 256 + i]; }

    // The current palettes: the sheet's own after a load; a caller may point it at other
    // colours for a while (a font's palettes), and every draw then uses those.
    uint16_t* palettes15 = nullptr;
    // The palettes the sheet built and frees, whatever palettes15 points at.
    uint16_t* ownPalettes15 = nullptr;
    // The 15-bit colour of every run byte, at the byte's offset in the image, built with
    // the sheet's own palettes so the plain draw copies whole runs while they are current
    // (and the blends read their source colours in a row). Null when frames of different
    // palettes share run bytes.
    uint16_t* runColours = nullptr;
};

// Per 8-bit channel min(s * t / divisor, 255), 0 for a zero divisor; clipped to the given clip.
void DrawEffectMultiply(const CV12HF& sheet, const SurfaceView& target, const SurfaceView& clip, int x, int y,
                        int frame, int dr, int dg, int db);
// Adds each run's palette indices into an 8-bit map, each byte held at 6 at most.
void AccumulateDgIndices(const CV12& sheet, uint8_t* map, int stride, const SurfaceView& clip, int x, int y,
                         int frame);

class CVHA {
  public:
    CVHA() = default;
    CVHA(const CVHA&) = delete;
    CVHA& operator=(const CVHA&) = delete;
    virtual void Release() { Free(); }
    virtual void Free();
    ~CVHA(); // runs CVHA::Free

    // Copies and checks a ".vha" file image; every row must add up to its frame's width
    // exactly. Bit 15 of every pixel is cleared. Returns 0, or -1 leaving the object empty.
    int LoadFromMemory(const void* data, size_t size, std::string* error = nullptr);

    int FrameCount() const { return static_cast<int>(frames.size()); }
    const SheetFrame* Frame(int frame) const;

    void Draw(const SurfaceView& target, const SurfaceView& clip, int x, int y, int frame) const;
    // No clipping per row or run, for frames known to lie wholly inside the target; one
    // that does not (checked once per call) is drawn clipped to the target instead.
    void DrawFast(const SurfaceView& target, int x, int y, int frame) const;

    uint8_t* image = nullptr;
    const uint8_t* frameOffsets = nullptr;
    uint32_t imageSize = 0;

    std::vector<SheetFrame> frames;
    std::vector<uint32_t> rowStarts; // offset of each stored row's first word (after N)
};
