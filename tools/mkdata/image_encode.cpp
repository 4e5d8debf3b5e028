/*
 * Serialises in-memory pictures into three picture formats. Each writer builds the whole file in a
 * local buffer and moves it into out only at the end, so a failure leaves out untouched. The two
 * run-length writers share one layout: a magic word and two 16-bit counts, then a table of 32-bit
 * frame offsets that is reserved up front and patched as each frame is written. After that, each
 * frame has a header with its blank top and bottom row counts, followed by one length-prefixed run
 * list per stored row. Margins and RowRuns treat any negative pixel as transparent.
 */
#include "tools/mkdata/image_encode.h"

#include <algorithm>
#include <limits>

namespace {

// Reports the reason only when the caller passed somewhere to put it; it always yields false so a
// writer can return it directly.
bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

// Every multi-byte field in these formats is little-endian; for example 0x0123 is written as 0x23
// then 0x01.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Overwrites two bytes already present in out, so at + 1 must lie inside it; used to patch fields
// reserved earlier.
void SetU16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    SetU16(out, at, v & 0xffff);
    SetU16(out, at + 2, v >> 16);
}

// Rows [first, last) of a picture that hold something drawn.
template <class T> void Margins(const std::vector<T>& px, int w, int h, int& top, int& bottom) {
    // A row is blank only when every pixel is negative, meaning transparent.
    auto rowEmpty = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (px[static_cast<size_t>(y) * w + x] >= 0) return false;
        return true;
    };
    // top counts the blank rows from the top and bottom counts those from the bottom. For example,
    // 5 rows with ink only in row 1 give top 1 and bottom 3.
    top = 0;
    while (top < h && rowEmpty(top))
        ++top;
    bottom = 0;
    // The bound h - top stops the two counts overlapping: an all-blank picture gives top == h and
    // bottom 0, not h twice.
    while (bottom < h - top && rowEmpty(h - 1 - bottom))
        ++bottom;
}

// The runs of one row: pairs of (start, length) of drawn pixels.
template <class T> std::vector<std::pair<int, int>> RowRuns(const T* row, int w) {
    // Each run is a maximal stretch of non-negative pixels. For example, the row -1 -1 7 7 7 -1
    // gives the single pair (2, 3).
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < w;) {
        if (row[x] < 0) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < w && row[x] >= 0)
            ++x;
        runs.emplace_back(start, x - start);
    }
    return runs;
}

// Rejects sizes beyond what a 16-bit field holds, a pixel vector whose length is not w * h, and
// values outside -1..maxValue. The prefix where names the frame in the message.
template <class T>
bool CheckPicture(const std::vector<T>& px, int w, int h, long maxValue, std::string* error,
                  const std::string& where) {
    if (w < 0 || h < 0 || w > 0xffff || h > 0xffff) return Fail(error, where + "size out of range");
    if (px.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return Fail(error, where + "pixel count does not match its size");
    for (T v : px)
        if (v < -1 || v > maxValue) return Fail(error, where + "pixel value out of range");
    return true;
}

} // namespace

// Each 15-bit colour holds red in bits 10-14, green in 5-9 and blue in 0-4, each scaled by << 3.
// For example, 0x7fff gives 248,248,248. Entries past count, or past 256, stay zero.
V12Palette PaletteFrom15(const uint16_t* colours, int count) {
    V12Palette p{};
    for (int i = 0; i < std::min(count, 256); ++i) {
        p[3 * i] = static_cast<uint8_t>(((colours[i] >> 10) & 31) << 3);
        p[3 * i + 1] = static_cast<uint8_t>(((colours[i] >> 5) & 31) << 3);
        p[3 * i + 2] = static_cast<uint8_t>((colours[i] & 31) << 3);
    }
    return p;
}

bool EncodeV12(const V12Sheet& sheet, std::vector<uint8_t>& out, std::string* error) {
    const size_t paletteCount = sheet.palettes.size(), frameCount = sheet.frames.size();
    if (paletteCount > 0xffff || frameCount > 0xffff) return Fail(error, "too many palettes or frames");
    std::vector<uint8_t> file;
    // The 8-byte file header is the magic word, the palette count and the frame count. The frame
    // offset table follows at byte 8 and is zero-filled here, then the 768-byte palettes.
    file.insert(file.end(), {'V', '1', '2', 0});
    PutU16(file, static_cast<uint32_t>(paletteCount));
    PutU16(file, static_cast<uint32_t>(frameCount));
    file.resize(file.size() + 4 * frameCount);
    for (const V12Palette& p : sheet.palettes)
        file.insert(file.end(), p.begin(), p.end());

    for (size_t f = 0; f < frameCount; ++f) {
        const V12Frame& fr = sheet.frames[f];
        const std::string where = "frame " + std::to_string(f) + ": ";
        if (!CheckPicture(fr.pixels, fr.width, fr.height, 255, error, where)) return false;
        // A frame's palette must exist. With no palettes at all, only a zero-height frame may
        // pass, and its palette must be 0.
        if (fr.palette < 0 || static_cast<size_t>(fr.palette) >= std::max<size_t>(paletteCount, 1) ||
            (paletteCount == 0 && fr.height > 0))
            return Fail(error, where + "palette number out of range");
        if (file.size() > std::numeric_limits<uint32_t>::max()) return Fail(error, "sheet too large");
        // The offset is measured from the start of the file and is checked to fit in 32 bits
        // before it is stored.
        SetU32(file, 8 + 4 * f, static_cast<uint32_t>(file.size()));

        // top and bottom are true blank-row counts. Because each is stored in a single byte, they
        // are clamped to 255 just below.
        int top = 0, bottom = 0;
        Margins(fr.pixels, fr.width, fr.height, top, bottom);
        // Margins are single bytes; rows beyond 255 are stored as empty rows.
        int storedTop = std::min(top, 255), storedBottom = std::min(bottom, 255);
        // In an all-blank frame of height 255 or less, nothing is stored. In a taller all-blank
        // frame, storedTop becomes 255 and every row from 255 down is written as an empty row. For
        // example, a blank frame of height 300 gets 45 rows of length 0.
        if (top == fr.height) storedBottom = 0;
        const bool empty = top == fr.height && top <= 255;
        if (top == fr.height && !empty) storedTop = 255;
        // The frame header is 16 bytes: the magic word, width, height and palette number, then a
        // zero byte, the top and bottom margins, and three zero bytes.
        file.insert(file.end(), {'F', 'R', 'M', 0});
        PutU16(file, static_cast<uint32_t>(fr.width));
        PutU16(file, static_cast<uint32_t>(fr.height));
        PutU16(file, static_cast<uint32_t>(fr.palette));
        file.push_back(0);
        file.push_back(static_cast<uint8_t>(storedTop));
        file.push_back(static_cast<uint8_t>(storedBottom));
        file.insert(file.end(), {0, 0, 0});
        if (empty) continue;
        // Rows hidden by a margin over 255 are not skipped here. They fall inside this range, and
        // RowRuns gives them no runs, so they are stored with length 0.
        for (int y = storedTop; y < fr.height - storedBottom; ++y) {
            const int16_t* row = fr.pixels.data() + static_cast<size_t>(y) * fr.width;
            const auto runs = RowRuns(row, fr.width);
            // The row's 16-bit byte length is written as a placeholder and patched once its groups
            // are known.
            const size_t lenAt = file.size();
            PutU16(file, 0);
            if (runs.empty()) continue; // a wholly transparent row has length 0
            int col = 0;
            for (const auto& [start, length] : runs) {
                // Each group is a skip from the end of the previous run, the run length, and then
                // one palette byte per pixel.
                PutU16(file, static_cast<uint32_t>(start - col));
                PutU16(file, static_cast<uint32_t>(length));
                for (int i = 0; i < length; ++i)
                    file.push_back(static_cast<uint8_t>(row[start + i]));
                col = start + length;
            }
            // A trailing skip is written only when the last run stops short of the width.
            if (col < fr.width) PutU16(file, static_cast<uint32_t>(fr.width - col));
            // The length counts the bytes after the length field. For example, width 10 with one
            // run at 2..4 gives skip 2, length 3, 3 bytes and skip 5, so 2+2+3+2 = 9.
            const size_t len = file.size() - lenAt - 2;
            if (len > 0xffff) return Fail(error, where + "a row is too long for its 16-bit length");
            SetU16(file, lenAt, static_cast<uint32_t>(len));
        }
    }
    if (file.size() > std::numeric_limits<uint32_t>::max()) return Fail(error, "sheet too large");
    out = std::move(file);
    return true;
}

// Writes direct-colour frames with no palettes. The second header count is written as 0, and each
// pixel is a 16-bit word rather than a byte.
bool EncodeVha(const std::vector<VhaFrame>& frames, std::vector<uint8_t>& out, std::string* error) {
    if (frames.size() > 0xffff) return Fail(error, "too many frames");
    std::vector<uint8_t> file;
    file.insert(file.end(), {'V', 'H', 'A', 0});
    PutU16(file, static_cast<uint32_t>(frames.size()));
    PutU16(file, 0);
    file.resize(file.size() + 4 * frames.size());
    for (size_t f = 0; f < frames.size(); ++f) {
        const VhaFrame& fr = frames[f];
        const std::string where = "frame " + std::to_string(f) + ": ";
        if (!CheckPicture(fr.pixels, fr.width, fr.height, 0x7fff, error, where)) return false;
        if (file.size() > std::numeric_limits<uint32_t>::max()) return Fail(error, "sheet too large");
        // The offset is measured from the start of the file and is checked to fit in 32 bits
        // before it is stored.
        SetU32(file, 8 + 4 * f, static_cast<uint32_t>(file.size()));
        int top = 0, bottom = 0;
        Margins(fr.pixels, fr.width, fr.height, top, bottom);
        // In an all-blank frame, top equals the height and no row is stored. Margins are full
        // 16-bit fields here, so nothing is clamped.
        if (top == fr.height) bottom = 0;
        // The frame header is eight 16-bit words: 0, 0, width, height, top, bottom, 0, 0.
        PutU16(file, 0);
        PutU16(file, 0);
        PutU16(file, static_cast<uint32_t>(fr.width));
        PutU16(file, static_cast<uint32_t>(fr.height));
        PutU16(file, static_cast<uint32_t>(top));
        PutU16(file, static_cast<uint32_t>(bottom));
        PutU16(file, 0);
        PutU16(file, 0);
        for (int y = top; y < fr.height - bottom; ++y) {
            const int32_t* row = fr.pixels.data() + static_cast<size_t>(y) * fr.width;
            const auto runs = RowRuns(row, fr.width);
            const size_t countAt = file.size();
            PutU16(file, 0);
            if (runs.empty()) continue;
            int col = 0;
            for (const auto& [start, length] : runs) {
                PutU16(file, static_cast<uint32_t>(start - col));
                PutU16(file, static_cast<uint32_t>(length));
                for (int i = 0; i < length; ++i)
                    PutU16(file, static_cast<uint32_t>(row[start + i]));
                col = start + length;
            }
            // The group list always ends with a skip, 0 when the last run reaches the width.
            PutU16(file, static_cast<uint32_t>(fr.width - col));
            // The count is in words after the count field. For example, width 10 with one run at
            // 2..4 gives skip, length, 3 colours and skip, which is 6 words.
            const size_t words = (file.size() - countAt - 2) / 2;
            if (words > 0xffff) return Fail(error, where + "a row is too long for its 16-bit word count");
            SetU16(file, countAt, static_cast<uint32_t>(words));
        }
    }
    if (file.size() > std::numeric_limits<uint32_t>::max()) return Fail(error, "sheet too large");
    out = std::move(file);
    return true;
}

// Unlike the run-length writers, this format rejects a zero width or height. Pixels are stored
// raw, row by row, after an 8-byte header.
bool EncodeVh(int width, int height, const std::vector<uint16_t>& pixels, std::vector<uint8_t>& out,
              std::string* error) {
    if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff)
        return Fail(error, "size out of range");
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return Fail(error, "pixel count does not match its size");
    std::vector<uint8_t> file;
    file.reserve(8 + pixels.size() * 2);
    file.insert(file.end(), {'V', 'H', 0, 0});
    PutU16(file, static_cast<uint32_t>(width));
    PutU16(file, static_cast<uint32_t>(height));
    // Pixels are written while being checked, so a value over 0x7fff stops the write part-way.
    // Only the local buffer is affected, and out is never touched.
    for (uint16_t p : pixels) {
        if (p > 0x7fff) return Fail(error, "pixel value out of range");
        PutU16(file, p);
    }
    out = std::move(file);
    return true;
}
