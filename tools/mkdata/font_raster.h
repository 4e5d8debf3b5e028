// FreeType rasterising for the font builder: outline fonts from the Debian font
// packages become coverage bitmaps at data-build time. The game itself never
// links or calls FreeType.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One rasterised glyph: an 8-bit coverage bitmap placed relative to the pen
// position on the baseline (left to the right of the pen, top above the
// baseline), and the hinted advance in whole pixels.
struct RasterGlyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    int advance = 0;
    std::vector<uint8_t> coverage; // rows * width, 0 = empty, 255 = fully covered
};

// An outline font file opened at one pixel size.
class CFontRasteriser {
  public:
    CFontRasteriser();
    ~CFontRasteriser();
    CFontRasteriser(const CFontRasteriser&) = delete;
    CFontRasteriser& operator=(const CFontRasteriser&) = delete;

    // Opens the font file; false with a message naming the file on failure.
    bool Open(const std::string& path, std::string& error);
    // Selects the pixel size (the em square in pixels).
    bool SetPixelSize(int pixels, std::string& error);
    // True when the font maps the code point to a real glyph.
    bool HasGlyph(uint32_t codePoint) const;
    // Rasterises the code point with anti-aliasing; false with a message when
    // FreeType fails (a missing glyph renders the font's own fallback).
    bool Render(uint32_t codePoint, RasterGlyph& out, std::string& error);
    // Ascender of the current size in whole pixels.
    int Ascender() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Decodes one Shift-JIS (code page 932) character of one or two bytes to a
// Unicode code point. Returns false for bytes the code page does not assign.
class CSjisDecoder {
  public:
    CSjisDecoder();
    ~CSjisDecoder();
    CSjisDecoder(const CSjisDecoder&) = delete;
    CSjisDecoder& operator=(const CSjisDecoder&) = delete;

    bool Ready() const;
    bool Decode(const uint8_t* bytes, int length, uint32_t& codePoint);

  private:
    void* handle;
};
