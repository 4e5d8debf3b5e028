/*
 * Loads run-length picture sheets. Each loader reads the frame table and walks every stored row to
 * check it, gathering frames and row offsets in locals that reach the object only once all pass,
 * so a refused image leaves the object as Free left it. CV12 checks the caller's bytes before
 * copying them; CVHA copies first because its check clears bit 15 of each pixel in place. CV12HF
 * loads as CV12, then builds 15-bit palettes and a per-byte colour cache from the stored rows.
 */
#include "engine/render/image_sheet.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/render/sheet_bytes.h"
#include "engine/render/sheet_rows.h"
#include "engine/render/surface.h"

namespace {

// Always false; the loaders write Fail(error, why), -1 so the reason is stored and -1 returned in
// one statement.
bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

// Copies the file image into a fresh allocation the sheet owns.
uint8_t* CopyImage(const void* data, size_t size) {
    // Both loaders refuse these sizes before calling, so null from here means malloc failed, which
    // is also reported.
    if (size == 0 || size > std::numeric_limits<uint32_t>::max()) return nullptr;
    auto* image = static_cast<uint8_t*>(std::malloc(size));
    if (image == nullptr) {
        ReportRenderAllocFailure();
        return nullptr;
    }
    std::memcpy(image, data, size);
    return image;
}

// One ".v12" row's data of len bytes: a skip, then (run, indices, skip) groups until the
// position reaches the width; the trailing skip may be left out after a run ending there.
// Bytes after that point are never read.
bool CheckV12Row(const uint8_t* p, uint32_t len, uint32_t width) {
    int col = 0;
    const uint8_t* end =
        WalkRow<1>(p, col, static_cast<int>(width), RowBounded{p + len}, [](int, const uint8_t*, int) {});
    // A null end refuses the row; unlike a .vha row, a .v12 row may stop short of the width, and
    // only passing it is refused.
    return end != nullptr && col <= static_cast<int>(width);
}

// One ".vha" row of n words: a skip, then (run, pixels, skip) groups; the skips and runs
// must add up to the width exactly, and any words left after that point must be zero (the
// closing skip, or empty groups). Clears bit 15 of every pixel on the way.
bool CheckVhaRow(uint8_t* p, uint32_t n, uint32_t width) {
    // A row of no words is accepted without a walk, whatever the width.
    if (n == 0) return true;
    int col = 0;
    uint8_t* const rowEnd = p + 2 * static_cast<size_t>(n);
    uint8_t* end =
        WalkRow<2>(p, col, static_cast<int>(width), RowBounded{rowEnd}, [](int, uint8_t* pixels, int run) {
            // Byte 2k+1 is the high byte of pixel word k, so masking it with 0x7f clears bit 15.
            for (int k = 0; k < run; ++k)
                pixels[2 * k + 1] &= 0x7f;
        });
    if (end == nullptr || col != static_cast<int>(width)) return false;
    return std::all_of(end, rowEnd, [](uint8_t b) { return b == 0; });
}

} // namespace

// ---- CV12 ----------------------------------------------------------------------------

CV12::~CV12() {
    CV12::Free();
}

uint64_t CV12::NextLoadSerial() {
    static std::atomic<uint64_t> last{0};
    // fetch_add returns the old value, so serials start at 1; relaxed order is enough because only
    // distinct values matter, not their order against other memory.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CV12::Free() {
    // A fresh serial on every free means nothing keyed to the old load's serial matches the
    // emptied or reloaded sheet.
    loadSerial_ = NextLoadSerial();
    std::free(image);
    image = nullptr;
    frameOffsets = nullptr;
    palettes = nullptr;
    imageSize = 0;
    frames.clear();
    rowStarts.clear();
    paletteCount = 0;
}

const SheetFrame* CV12::Frame(int frame) const {
    if (image == nullptr || frame < 0 || frame >= static_cast<int>(frames.size())) return nullptr;
    return &frames[static_cast<size_t>(frame)];
}

int CV12::LoadFromMemory(const void* data, size_t size, std::string* error) {
    Free();
    const auto* in = static_cast<const uint8_t*>(data);
    if (in == nullptr || size < 8) return Fail(error, "picture sheet too short for its header"), -1;
    if (size > std::numeric_limits<uint32_t>::max()) return Fail(error, "picture sheet too large"), -1;
    const uint32_t total = static_cast<uint32_t>(size);
    // The header needs 8 bytes: the palette count is a u16 at offset 4 and the frame count a u16
    // at 6.
    const uint32_t paletteCountIn = SheetU16(in + 4);
    const uint32_t frameCount = SheetU16(in + 6);
    // For 2 frames and 1 palette the table ends at 8 + 8 + 768 = 784, the earliest offset a frame
    // may start at.
    const uint64_t tableEnd = 8 + 4ull * frameCount + 768ull * paletteCountIn;
    if (tableEnd > total) return Fail(error, "picture sheet too short for its frame table and palettes"), -1;

    std::vector<SheetFrame> found(frameCount);
    std::vector<uint32_t> rows;
    for (uint32_t f = 0; f < frameCount; ++f) {
        const uint32_t off = SheetU32(in + 8 + 4 * f);
        const std::string where = "frame " + std::to_string(f) + ": ";
        // off > total is tested before total - off so the unsigned subtraction cannot wrap; each
        // frame needs a 16-byte header.
        if (off < tableEnd || off > total || total - off < 16)
            return Fail(error, where + "offset outside the sheet"), -1;
        SheetFrame& fr = found[f];
        fr.width = SheetU16(in + off + 4);
        fr.height = SheetU16(in + off + 6);
        fr.palette = SheetU16(in + off + 8);
        fr.top = in[off + 11];
        fr.bottom = in[off + 12];
        fr.firstRow = static_cast<uint32_t>(rows.size());
        // An empty frame keeps rowCount 0 and stores no rows; its palette is not checked.
        if (fr.height == fr.top) continue; // empty frame
        if (fr.top + fr.bottom > fr.height) return Fail(error, where + "blank rows exceed its height"), -1;
        if (fr.palette >= paletteCountIn) return Fail(error, where + "palette number out of range"), -1;
        fr.rowCount = static_cast<uint32_t>(fr.height - fr.top - fr.bottom);
        uint32_t pos = off + 16;
        bool opaque = fr.width > 0;
        for (uint32_t r = 0; r < fr.rowCount; ++r) {
            // Testing total - pos < 2 first keeps total - pos - 2 from wrapping; pos never passes
            // total because a row is only added after it fits.
            if (total - pos < 2) return Fail(error, where + "row past the end of the sheet"), -1;
            const uint32_t len = SheetU16(in + pos);
            if (total - pos - 2 < len) return Fail(error, where + "row past the end of the sheet"), -1;
            // A zero-length row is kept in the table unchecked, and the palette walk later skips
            // it.
            if (len != 0 && !CheckV12Row(in + pos + 2, len, fr.width))
                return Fail(error, where + "row " + std::to_string(r) + " does not fit its width"), -1;
            // A checked row of at least 4 bytes holds its skip and first run length.
            opaque = opaque && len >= 4 && SheetU16(in + pos + 2) == 0 &&
                     SheetU16(in + pos + 4) == fr.width && (r == 0 || 2 + len == pos - rows.back());
            rows.push_back(pos);
            pos += 2 + len;
        }
        // Rows lie back to back, so 3 rows of 20 bytes each span 60 bytes and give a pitch of 20.
        if (opaque && fr.rowCount > 0) fr.rowPitch = (pos - rows[fr.firstRow]) / fr.rowCount;
    }

    image = CopyImage(in, size);
    if (image == nullptr) return Fail(error, "out of memory"), -1;
    imageSize = total;
    frameOffsets = image + 8;
    palettes = image + 8 + 4 * frameCount;
    paletteCount = static_cast<int>(paletteCountIn);
    frames = std::move(found);
    rowStarts = std::move(rows);
    return 0;
}

// ---- CV12HF --------------------------------------------------------------------------

CV12HF::~CV12HF() {
    CV12HF::Free();
}

void CV12HF::Free() {
    // Only the sheet's own palettes are freed; palettes15 may point at a caller's colours.
    std::free(ownPalettes15);
    ownPalettes15 = nullptr;
    palettes15 = nullptr;
    std::free(runColours);
    runColours = nullptr;
    CV12::Free();
}

int CV12HF::LoadFromMemory(const void* data, size_t size, std::string* error) {
    Free();
    if (CV12::LoadFromMemory(data, size, error) != 0) return -1;
    // A failed BuildPalettes is followed by Free, so the object is left empty rather than
    // half-built.
    if (BuildPalettes() != 0) {
        Free();
        Fail(error, "out of memory for the palettes");
        return -1;
    }
    return 0;
}

int CV12HF::BuildPalettes() {
    if (image == nullptr) return -1;
    std::free(ownPalettes15);
    ownPalettes15 = nullptr;
    palettes15 = nullptr;
    // At least one palette's worth, so a sheet of empty frames still has a valid table.
    const size_t count = static_cast<size_t>(paletteCount > 0 ? paletteCount : 1) * 256;
    palettes15 = static_cast<uint16_t*>(std::calloc(count, sizeof(uint16_t)));
    ownPalettes15 = palettes15;
    if (palettes15 == nullptr) {
        ReportRenderAllocFailure();
        return -1;
    }
    // Rounds to the nearest of 32 steps: 12 gives 1 plus bit 2 of 12, so 2; values that would
    // round up to 32 are held at 31.
    auto to5 = [](uint32_t c) { return c >= 248 ? 31u : (c >> 3) + ((c >> 2) & 1); };
    // With no palettes nothing is converted and the one zeroed palette stays as it is.
    for (size_t i = 0, n = static_cast<size_t>(paletteCount) * 256; i < n; ++i) {
        const uint8_t* rgb = palettes + 3 * i;
        // Red goes in bits 10..14, green in 5..9, blue in 0..4.
        palettes15[i] = static_cast<uint16_t>((to5(rgb[0]) << 10) | (to5(rgb[1]) << 5) | to5(rgb[2]));
    }

    std::free(runColours);
    // One colour per image byte, so a run byte's colour sits at the same offset as the byte
    // itself.
    runColours = static_cast<uint16_t*>(std::calloc(imageSize, sizeof(uint16_t)));
    if (runColours == nullptr) {
        std::free(ownPalettes15);
        ownPalettes15 = nullptr;
        palettes15 = nullptr;
        ReportRenderAllocFailure();
        return -1;
    }
    // Every row was checked at load, so this walk stays inside each row. Two frames of
    // different palettes may share row bytes in a crafted sheet: the second walk finds a byte
    // whose cached colour is not its frame's, and the cache is dropped (draws then look every
    // colour up in the palette).
    auto walkRuns = [this](auto&& perRun) {
        for (const SheetFrame& f : frames) {
            const uint16_t* pal = palettes15 + static_cast<size_t>(f.palette) * 256;
            for (uint32_t r = 0; r < f.rowCount; ++r) {
                const uint8_t* row = image + rowStarts[f.firstRow + r];
                // The first u16 is the row's length; empty rows hold no runs.
                if (SheetU16(row) == 0) continue;
                int col = 0;
                WalkRow<1>(row + 2, col, f.width, RowUnbounded{}, [&](int, const uint8_t* indices, int n) {
                    perRun(runColours + (indices - image), indices, n, pal);
                });
            }
        }
    };
    walkRuns([](uint16_t* colours, const uint8_t* indices, int n, const uint16_t* pal) {
        for (int i = 0; i < n; ++i)
            colours[i] = pal[indices[i]];
    });
    // A conflict shows only in a second pass, after a later frame has overwritten an earlier
    // frame's cached colours.
    bool consistent = true;
    walkRuns([&consistent](const uint16_t* colours, const uint8_t* indices, int n, const uint16_t* pal) {
        for (int i = 0; i < n; ++i)
            consistent = consistent && colours[i] == pal[indices[i]];
    });
    if (!consistent) {
        std::free(runColours);
        runColours = nullptr;
    }
    return 0;
}

// ---- CVHA ----------------------------------------------------------------------------

CVHA::~CVHA() {
    CVHA::Free();
}

void CVHA::Free() {
    std::free(image);
    image = nullptr;
    frameOffsets = nullptr;
    imageSize = 0;
    frames.clear();
    rowStarts.clear();
}

const SheetFrame* CVHA::Frame(int frame) const {
    if (image == nullptr || frame < 0 || frame >= static_cast<int>(frames.size())) return nullptr;
    return &frames[static_cast<size_t>(frame)];
}

int CVHA::LoadFromMemory(const void* data, size_t size, std::string* error) {
    Free();
    const auto* in = static_cast<const uint8_t*>(data);
    if (in == nullptr || size < 8) return Fail(error, "picture sheet too short for its header"), -1;
    if (size > std::numeric_limits<uint32_t>::max()) return Fail(error, "picture sheet too large"), -1;
    const uint32_t total = static_cast<uint32_t>(size);
    // Only a frame count, a u16 at offset 4, comes before the table; there are no palettes.
    const uint32_t frameCount = SheetU16(in + 4);
    const uint64_t tableEnd = 8 + 4ull * frameCount;
    if (tableEnd > total) return Fail(error, "picture sheet too short for its frame table"), -1;

    // Checked on the copy, which also gets bit 15 of its pixels cleared.
    uint8_t* copy = CopyImage(in, size);
    if (copy == nullptr) return Fail(error, "out of memory"), -1;
    std::vector<SheetFrame> found(frameCount);
    std::vector<uint32_t> rows;
    for (uint32_t f = 0; f < frameCount; ++f) {
        const uint32_t off = SheetU32(copy + 8 + 4 * f);
        const std::string where = "frame " + std::to_string(f) + ": ";
        auto refuse = [&](const std::string& why) {
            std::free(copy);
            Fail(error, where + why);
            return -1;
        };
        if (off < tableEnd || off > total || total - off < 16) return refuse("offset outside the sheet");
        SheetFrame& fr = found[f];
        fr.width = SheetU16(copy + off + 4);
        fr.height = SheetU16(copy + off + 6);
        // Here the blank row counts are u16 at 8 and 10, not bytes as in CV12.
        fr.top = SheetU16(copy + off + 8);
        fr.bottom = SheetU16(copy + off + 10);
        fr.firstRow = static_cast<uint32_t>(rows.size());
        if (fr.height == fr.top) continue;
        if (static_cast<uint32_t>(fr.top) + fr.bottom > fr.height)
            return refuse("blank rows exceed its height");
        fr.rowCount = static_cast<uint32_t>(fr.height - fr.top - fr.bottom);
        uint32_t pos = off + 16;
        for (uint32_t r = 0; r < fr.rowCount; ++r) {
            if (total - pos < 2) return refuse("row past the end of the sheet");
            const uint32_t words = SheetU16(copy + pos);
            // Words are 2 bytes; comparing against the halved remainder keeps the multiply out of
            // the test and cannot wrap, and an odd spare byte is ignored.
            if ((total - pos - 2) / 2 < words) return refuse("row past the end of the sheet");
            if (!CheckVhaRow(copy + pos + 2, words, fr.width))
                return refuse("row " + std::to_string(r) + " does not add up to its width");
            rows.push_back(pos);
            pos += 2 + 2 * words;
        }
    }
    image = copy;
    imageSize = total;
    frameOffsets = image + 8;
    frames = std::move(found);
    rowStarts = std::move(rows);
    return 0;
}
