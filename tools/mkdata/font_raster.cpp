// FreeType rasterising and code page 932 decoding for the font builder.
#include "tools/mkdata/font_raster.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include <ft2build.h>
#include FT_FREETYPE_H

// Holds the FreeType state behind the pointer. The library is created once on the first Open and
// reused, while the face is replaced on each Open. path is kept only for error messages.
struct CFontRasteriser::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string path;
};

CFontRasteriser::CFontRasteriser() : impl(std::make_unique<Impl>()) {}

// The face is released before the library because FreeType faces belong to the library that
// created them.
CFontRasteriser::~CFontRasteriser() {
    if (impl->face) FT_Done_Face(impl->face);
    if (impl->library) FT_Done_FreeType(impl->library);
}

bool CFontRasteriser::Open(const std::string& path, std::string& error) {
    if (!impl->library && FT_Init_FreeType(&impl->library) != 0) {
        impl->library = nullptr;
        error = "FreeType could not start";
        return false;
    }
    // The previous face is dropped before loading the new one, so a failed Open leaves no font
    // open rather than the old one.
    if (impl->face) {
        FT_Done_Face(impl->face);
        impl->face = nullptr;
    }
    if (FT_New_Face(impl->library, path.c_str(), 0, &impl->face) != 0) {
        impl->face = nullptr;
        error = "cannot open font file " + path + " (install fonts-dejavu-core and fonts-ipafont-gothic)";
        return false;
    }
    impl->path = path;
    return true;
}

bool CFontRasteriser::SetPixelSize(int pixels, std::string& error) {
    // A width of 0 asks FreeType to use the height for the width as well, giving square pixels.
    if (!impl->face || pixels < 1 || FT_Set_Pixel_Sizes(impl->face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        error = "cannot set pixel size " + std::to_string(pixels) + " on " + impl->path;
        return false;
    }
    return true;
}

bool CFontRasteriser::HasGlyph(uint32_t codePoint) const {
    return impl->face && FT_Get_Char_Index(impl->face, codePoint) != 0;
}

// FreeType metrics are 26.6 fixed point; adding 32 before the shift rounds to the nearest pixel.
// For example, 1000 (15.625 px) becomes 1032 >> 6 = 16.
int CFontRasteriser::Ascender() const {
    if (!impl->face || !impl->face->size) return 0;
    return static_cast<int>((impl->face->size->metrics.ascender + 32) >> 6);
}

namespace {

// Loads and renders the glyph with the given flags, then copies its bitmap into out.
bool LoadGlyph(FT_Face face, uint32_t codePoint, FT_Int32 flags, RasterGlyph& out) {
    out = RasterGlyph{};
    if (FT_Load_Char(face, codePoint, flags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Only 8-bit grey bitmaps are accepted. An empty bitmap, such as a space's, passes whatever
    // its mode.
    if (bitmap.rows != 0 && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int>(bitmap.width);
    out.rows = static_cast<int>(bitmap.rows);
    // The advance is 26.6 fixed point, rounded to whole pixels in the same way as Ascender.
    out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows), 0);
    // The copy goes row by row because FreeType's pitch can differ from the width; coverage is
    // stored tightly packed at width bytes per row.
    for (int r = 0; r < out.rows; ++r) {
        const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
        std::memcpy(out.coverage.data() + static_cast<size_t>(r) * static_cast<size_t>(out.width), src,
                    static_cast<size_t>(out.width));
    }
    return true;
}

// Returns the strongest coverage in the glyph, 0 for an empty bitmap.
int MaxCoverage(const RasterGlyph& g) {
    int m = 0;
    for (uint8_t c : g.coverage)
        m = std::max(m, static_cast<int>(c));
    return m;
}

} // namespace

bool CFontRasteriser::Render(uint32_t codePoint, RasterGlyph& out, std::string& error) {
    out = RasterGlyph{};
    if (!impl->face) {
        error = "no font open";
        return false;
    }
    auto fail = [&] {
        error = "FreeType cannot render U+" + std::to_string(codePoint) + " from " + impl->path;
        return false;
    };
    // This first load asks for the outline only, so that an embedded bitmap does not decide
    // whether the glyph has an outline worth re-rendering.
    if (FT_Load_Char(impl->face, codePoint, FT_LOAD_NO_BITMAP) != 0) return fail();
    const bool hasOutline =
        impl->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && impl->face->glyph->outline.n_points > 0;
    if (!LoadGlyph(impl->face, codePoint, FT_LOAD_TARGET_NORMAL, out)) return fail();
    // Hinting can snap a hairline (an underscore, a macron) away entirely at
    // small sizes; such glyphs are taken unhinted, and a still faint one is
    // brought up to full strength so that it shows.
    if (hasOutline && MaxCoverage(out) < 128) {
        // The hinted advance is kept, so that spacing does not change when only the shape is
        // redrawn unhinted.
        const int advance = out.advance;
        if (!LoadGlyph(impl->face, codePoint, FT_LOAD_NO_HINTING, out)) return fail();
        out.advance = advance;
        const int peak = MaxCoverage(out);
        // Coverage is stretched so the peak reaches 255. For example, with peak 64, a value of 32
        // becomes 32*255/64 = 127. An all-zero glyph is left as it is.
        if (peak > 0 && peak < 255)
            for (uint8_t& c : out.coverage)
                c = static_cast<uint8_t>(c * 255 / peak);
    }
    return true;
}

CSjisDecoder::CSjisDecoder() {
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    // iconv_open signals failure with (iconv_t)-1; this is stored as null, so Ready and Decode
    // then report false.
    handle = (cd == reinterpret_cast<iconv_t>(-1)) ? nullptr : cd;
}

CSjisDecoder::~CSjisDecoder() {
    if (handle) iconv_close(static_cast<iconv_t>(handle));
}

bool CSjisDecoder::Ready() const {
    return handle != nullptr;
}

// Accepts only 1 or 2 bytes. Two bytes whose first one is a single-byte character leave input
// over, and are rejected below.
bool CSjisDecoder::Decode(const uint8_t* bytes, int length, uint32_t& codePoint) {
    if (!handle || length < 1 || length > 2) return false;
    iconv_t cd = static_cast<iconv_t>(handle);
    // This call resets the conversion state, so a previous failed or partial call cannot affect
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2] = {static_cast<char>(bytes[0]), length > 1 ? static_cast<char>(bytes[1]) : '\0'};
    unsigned char outBuf[16] = {};
    char* inPtr = in;
    size_t inLeft = static_cast<size_t>(length);
    char* outPtr = reinterpret_cast<char*>(outBuf);
    size_t outLeft = sizeof outBuf;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return false;
    // One character in must give exactly one code point out.
    if (inLeft != 0 || sizeof outBuf - outLeft != 4) return false;
    // The UTF-32LE output is put together least-significant byte first.
    codePoint = static_cast<uint32_t>(outBuf[0]) | (static_cast<uint32_t>(outBuf[1]) << 8) |
                (static_cast<uint32_t>(outBuf[2]) << 16) | (static_cast<uint32_t>(outBuf[3]) << 24);
    return true;
}
