// Loading the three picture formats: round trips through our encoders, the layout
// details the encoders promise, and damaged sheets refused at load.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/render/image_sheet.h"
#include "engine/render/surface.h"
#include "tools/mkdata/image_encode.h"

namespace {

// Writes the low 8 bits of `v` at `at` and the next 8 bits at `at + 1`, little-endian, the byte
// order every offset and field in these tests assumes; bits above 16 are dropped.
void SetU16(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    f[at] = static_cast<uint8_t>(v);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Two little-endian halves, low half first, so a 32-bit value spans `at..at+3`.
void SetU32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    SetU16(f, at, v & 0xffff);
    SetU16(f, at + 2, v >> 16);
}
// Reads two bytes little-endian, the inverse of SetU16, so values read back match what the
// encoders wrote.
uint16_t GetU16(const std::vector<uint8_t>& f, size_t at) {
    return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}
uint32_t GetU32(const std::vector<uint8_t>& f, size_t at) {
    return GetU16(f, at) | (uint32_t{GetU16(f, at + 2)} << 16);
}

// Decodes a loaded frame into box-sized indices (-1 transparent) through DrawIndices,
// with a marker byte to tell holes from index values.
std::vector<int> Decode(const CV12& sheet, int frame) {
    // A frame number the sheet does not have yields an empty vector, which then compares unequal
    // to any expected frame.
    const SheetFrame* f = sheet.Frame(frame);
    std::vector<int> out;
    if (f == nullptr) return out;
    // Buffer `a` starts all 0 and `b` all 255: a drawn pixel writes the same index into both,
    // while a hole keeps the two fill values apart. Indices 0 and 255 still decode correctly,
    // since both buffers receive them.
    std::vector<uint8_t> a(static_cast<size_t>(f->width) * f->height, 0), b(a.size(), 255);
    // The clip covers exactly the frame's box at the origin, so no pixel is cut off.
    const SurfaceView clip{nullptr, 0, 0, f->width, f->height, 0};
    sheet.DrawIndices(a.data(), f->width, clip, 0, 0, frame);
    sheet.DrawIndices(b.data(), f->width, clip, 0, 0, frame);
    for (size_t i = 0; i < a.size(); ++i)
        out.push_back(a[i] == b[i] ? a[i] : -1);
    return out;
}

TEST(ImageSheet, V12RoundTripKeepsFramesPalettesAndMargins) {
    // A fixed seed keeps the random palettes and pixels, and so any failure, repeatable.
    std::mt19937 rng(4);
    V12Sheet s;
    for (int p = 0; p < 3; ++p) {
        V12Palette pal;
        for (auto& c : pal)
            c = static_cast<uint8_t>(rng());
        s.palettes.push_back(pal);
    }
    // Rows `from..to-1` get about three pixels in four opaque; every other row stays fully
    // transparent, and those blank rows are what the margin checks below measure.
    auto frame = [&](int w, int h, int pal, int from, int to) {
        V12Frame f{w, h, pal, std::vector<int16_t>(static_cast<size_t>(w) * h, -1)};
        for (int y = from; y < to; ++y)
            for (int x = 0; x < w; ++x)
                if (rng() % 4 != 0)
                    f.pixels[static_cast<size_t>(y) * w + x] = static_cast<int16_t>(rng() % 256);
        return f;
    };
    // Frame 0 has ink on rows 2..6 of 9, so top 2 and bottom 9-7=2. Frame 1 has ink only on rows
    // 300..301 of 600, so both margins exceed one byte. Frames 2 and 3 are fully blank, and frame
    // 4 has no blank rows.
    s.frames = {frame(17, 9, 0, 2, 7), frame(5, 600, 2, 300, 302), frame(3, 300, 1, 0, 0),
                frame(4, 10, 1, 0, 0), frame(12, 4, 1, 0, 4)};
    std::vector<uint8_t> file;
    std::string err;
    ASSERT_TRUE(EncodeV12(s, file, &err)) << err;
    CV12HF sheet;
    ASSERT_EQ(sheet.LoadFromMemory(file.data(), file.size(), &err), 0) << err;
    ASSERT_EQ(sheet.FrameCount(), 5);
    ASSERT_EQ(sheet.PaletteCount(), 3);
    for (int f = 0; f < 5; ++f) {
        const V12Frame& want = s.frames[static_cast<size_t>(f)];
        ASSERT_EQ(sheet.Frame(f)->width, want.width);
        ASSERT_EQ(sheet.Frame(f)->height, want.height);
        ASSERT_EQ(sheet.Frame(f)->palette, want.palette);
        EXPECT_EQ(Decode(sheet, f), std::vector<int>(want.pixels.begin(), want.pixels.end()))
            << "frame " << f;
    }
    // Margins: single bytes, the rest stored as empty rows; a short blank frame is empty.
    EXPECT_EQ(sheet.Frame(0)->top, 2);
    EXPECT_EQ(sheet.Frame(0)->bottom, 2);
    EXPECT_EQ(sheet.Frame(1)->top, 255);
    EXPECT_EQ(sheet.Frame(1)->bottom, 255);
    // Both margins hold at 255, so 600-255-255 = 90 rows are stored, the blank ones among them as
    // empty rows.
    EXPECT_EQ(sheet.Frame(1)->rowCount, 90u);
    EXPECT_EQ(sheet.Frame(2)->top, 255);
    // Blank frame of 300 rows: top holds 255 and the other 45 rows are stored.
    EXPECT_EQ(sheet.Frame(2)->rowCount, 45u);
    EXPECT_EQ(sheet.Frame(3)->rowCount, 0u);
    // Palettes converted to the nearest five-bit value.
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 256; i += 17) {
            const uint8_t* rgb = &s.palettes[static_cast<size_t>(p)][static_cast<size_t>(3 * i)];
            const uint16_t c = sheet.Colour(p, i);
            // Expected rounding: the top five bits, plus one when bit 2 is set, with 248 and above
            // held at 31 so the sum never reaches 32. For example, 12 gives 1 + 1 = 2. Green is
            // not checked here.
            EXPECT_EQ((c >> 10) & 31, rgb[0] >= 248 ? 31 : (rgb[0] >> 3) + ((rgb[0] >> 2) & 1));
            EXPECT_EQ(c & 31, rgb[2] >= 248 ? 31 : (rgb[2] >> 3) + ((rgb[2] >> 2) & 1));
        }
}

TEST(ImageSheet, BuildPalettesRoundsToTheNearestFiveBitValue) {
    V12Sheet s;
    V12Palette pal{};
    const uint8_t in[][3] = {{4, 3, 247}, {248, 255, 0}, {11, 12, 13}};
    for (int i = 0; i < 3; ++i)
        std::memcpy(&pal[static_cast<size_t>(3 * i)], in[i], 3);
    s.palettes.push_back(pal);
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeV12(s, file));
    CV12HF sheet;
    ASSERT_EQ(sheet.LoadFromMemory(file.data(), file.size()), 0);
    // 4 rounds up to 1, 3 down to 0, and 247 gives 30 + 1 = 31.
    EXPECT_EQ(sheet.Colour(0, 0), (1 << 10) | (0 << 5) | 31);
    EXPECT_EQ(sheet.Colour(0, 1), (31 << 10) | (31 << 5) | 0);
    // 11 gives 1 (bit 2 clear), while 12 and 13 give 2.
    EXPECT_EQ(sheet.Colour(0, 2), (1 << 10) | (2 << 5) | 2);
    CV12HF unloaded;
    // A sheet that was never loaded has no palettes to build from, so the call reports -1.
    EXPECT_EQ(unloaded.BuildPalettes(), -1);
}

TEST(ImageSheet, RowReachingTheWidthHasNoTrailingSkip) {
    V12Sheet s;
    s.palettes.push_back(V12Palette{});
    s.frames.push_back(V12Frame{6, 2, 0, {1, 2, 3, 4, 5, 6, -1, 1, 1, -1, -1, -1}});
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeV12(s, file));
    // Bytes 8..11 hold frame 0's offset. Its first row starts 16 bytes into the frame, and each
    // row starts with a length word that counts the bytes after it.
    const size_t frame = GetU32(file, 8);
    EXPECT_EQ(GetU16(file, frame + 16), 2 + 2 + 6);          // skip 0, run 6, six indices
    // Row 0 takes 2 + 10 = 12 bytes, so row 1 starts at +12. Because row 1 stops short of the
    // width, it ends with a closing skip.
    EXPECT_EQ(GetU16(file, frame + 16 + 12), 2 + 2 + 2 + 2); // skip 1, run 2, two indices, skip 3
    // Length word, skip, run and two indices take 8 bytes, so the closing skip of 3 columns sits
    // there.
    EXPECT_EQ(GetU16(file, frame + 16 + 12 + 2 + 6), 3);
}

// A small valid ".v12": one palette, one 4 by 2 frame at 780; row 0 at 796 (skip 1,
// run 2, skip 1), row 1 at 806 (skip 0, run 4).
std::vector<uint8_t> SmallV12() {
    V12Sheet s;
    s.palettes.push_back(V12Palette{});
    s.frames.push_back(V12Frame{4, 2, 0, {-1, 5, 5, -1, 5, 5, 5, 5}});
    std::vector<uint8_t> file;
    EncodeV12(s, file);
    return file;
}

struct Damage {
    const char* what;
    size_t at; // where to write
    uint32_t value;
    // A width of 0 truncates the file to `at` bytes.
    int width; // 1, 2 or 4 bytes; 0 cuts the file to `at` bytes
};

TEST(ImageSheet, DamagedV12IsRefusedAndLeavesTheSheetEmpty) {
    const std::vector<uint8_t> good = SmallV12();
    // These two sizes pin down the byte offsets the damage cases below write at; if the encoder's
    // layout changes, they fail first.
    ASSERT_EQ(good.size(), 816u);
    ASSERT_EQ(GetU32(good, 8), 780u);
    const Damage cases[] = {
        {"header cut short", 6, 0, 0},
        {"frame table past the end", 6, 300, 2},
        {"palettes past the end", 4, 2, 2},
        {"frame offset past the end", 8, 806, 4},
        {"frame offset into the header", 8, 4, 4},
        {"palette number out of range", 788, 1, 2},
        {"blank rows exceed the height", 792, 3, 1},
        {"row length past the end", 806, 9, 2},
        {"row too short for its skip", 796, 1, 2},
        {"run past the width", 800, 4, 2},
        {"skip past the width", 798, 5, 2},
        {"row ends short of the width", 804, 0, 2},
        {"run longer than its row", 806, 6, 2},
        {"rows past the end", 812, 0, 0},
    };
    // Each case applies one write or cut to a fresh copy of the good file, so only that one field
    // is wrong.
    for (const Damage& d : cases) {
        std::vector<uint8_t> bad = good;
        if (d.width == 0) bad.resize(d.at);
        if (d.width == 1) bad[d.at] = static_cast<uint8_t>(d.value);
        if (d.width == 2) SetU16(bad, d.at, d.value);
        if (d.width == 4) SetU32(bad, d.at, d.value);
        CV12HF sheet;
        // Loading the good file first shows that a refused load also empties a sheet that already
        // held data.
        ASSERT_EQ(sheet.LoadFromMemory(good.data(), good.size()), 0);
        std::string err;
        EXPECT_EQ(sheet.LoadFromMemory(bad.data(), bad.size(), &err), -1) << d.what;
        EXPECT_FALSE(err.empty()) << d.what;
        EXPECT_EQ(sheet.FrameCount(), 0) << d.what;
        // After a refusal, no image buffer or converted palette is left behind.
        EXPECT_EQ(sheet.image, nullptr) << d.what;
        EXPECT_EQ(sheet.palettes15, nullptr) << d.what;
    }
    // Blank rows that make the frame empty (H = T) are accepted and draw nothing.
    std::vector<uint8_t> empty = good;
    // Setting this byte to 2, the frame's height, leaves no rows to store; loading still succeeds
    // with rowCount 0.
    empty[791] = 2;
    CV12HF sheet;
    EXPECT_EQ(sheet.LoadFromMemory(empty.data(), empty.size()), 0);
    EXPECT_EQ(sheet.Frame(0)->rowCount, 0u);
}

// A small valid ".vha": one 3 by 1 frame at 12; its row at 28: N = 5, skip 1, run 2,
// two pixels at 34 and 36, skip 0.
std::vector<uint8_t> SmallVha() {
    std::vector<uint8_t> file;
    EncodeVha({VhaFrame{3, 1, {-1, 0x1234, 0x0421}}}, file);
    return file;
}

TEST(ImageSheet, DamagedVhaIsRefused) {
    const std::vector<uint8_t> good = SmallVha();
    ASSERT_EQ(good.size(), 40u);
    // The row's word count is 5, the value the word-count and row-length cases below work against.
    ASSERT_EQ(GetU16(good, 28), 5);
    const Damage cases[] = {
        {"header cut short", 7, 0, 0},
        {"frame table past the end", 4, 9, 2},
        {"frame offset past the end", 8, 30, 4},
        {"blank rows exceed the height", 22, 2, 2},
        {"word count past the end", 28, 6, 2},
        {"row adds up short of the width", 30, 0, 2},
        {"row adds up past the width", 30, 2, 2},
        {"run longer than its row", 32, 4, 2},
        {"row cut short", 38, 0, 0},
        {"closing skip past the width", 38, 1, 2},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bad = good;
        if (d.width == 0) bad.resize(d.at);
        if (d.width == 2) SetU16(bad, d.at, d.value);
        if (d.width == 4) SetU32(bad, d.at, d.value);
        // A fresh sheet per case, so FrameCount 0 reflects the refused load alone.
        CVHA sheet;
        std::string err;
        EXPECT_EQ(sheet.LoadFromMemory(bad.data(), bad.size(), &err), -1) << d.what;
        EXPECT_FALSE(err.empty()) << d.what;
        EXPECT_EQ(sheet.FrameCount(), 0) << d.what;
    }
}

TEST(ImageSheet, VhaAndVhPixelsLoseBit15) {
    std::vector<uint8_t> vha = SmallVha();
    // Sets bit 15 on the first opaque pixel; the loader is expected to strip it, leaving 0x1234.
    SetU16(vha, 34, 0x8000 | 0x1234);
    CVHA sheet;
    ASSERT_EQ(sheet.LoadFromMemory(vha.data(), vha.size()), 0);
    uint16_t px[3] = {0, 0, 0};
    // A pitch of 6 bytes is three 16-bit pixels. Pixel 0 is transparent, so its initial 0
    // survives.
    sheet.Draw(SurfaceView{px, 0, 0, 3, 1, 6}, SurfaceView{nullptr, 0, 0, 3, 1, 0}, 0, 0, 0);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 0x1234);
    EXPECT_EQ(px[2], 0x0421);

    std::vector<uint8_t> vh;
    // EncodeVh accepts only 15-bit colours, so bit 15 is written into the file afterwards.
    ASSERT_TRUE(EncodeVh(2, 2, {1, 2, 3, 0x7fff}, vh));
    // The 8-byte header is followed by pixel data; 8 + 2 is pixel 1, set to 0xffff. It loads as
    // 0x7fff, the same as pixel 3, which was stored as 0x7fff.
    SetU16(vh, 8 + 2, 0xffff);
    CSurface surface;
    ASSERT_EQ(surface.LoadVh(vh.data(), vh.size()), 0);
    // Two pixels of two bytes each.
    EXPECT_EQ(surface.pitch, 4);
    EXPECT_EQ(surface.pixels[1], 0x7fff);
    EXPECT_EQ(surface.pixels[3], 0x7fff);
}

TEST(ImageSheet, VhRoundTripAndRefusals) {
    std::mt19937 rng(8);
    std::vector<uint16_t> pixels(7 * 5);
    for (auto& p : pixels)
        p = static_cast<uint16_t>(rng() & 0x7fff);
    std::vector<uint8_t> vh;
    ASSERT_TRUE(EncodeVh(7, 5, pixels, vh));
    // An 8-byte header plus 7 × 5 pixels at two bytes each.
    ASSERT_EQ(vh.size(), 8u + 70u);
    CSurface surface;
    ASSERT_EQ(surface.LoadVh(vh.data(), vh.size()), 0);
    ASSERT_EQ(surface.width, 7);
    ASSERT_EQ(surface.height, 5);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), surface.pixels));

    std::vector<uint8_t> shortFile(vh.begin(), vh.end() - 1);
    EXPECT_EQ(surface.LoadVh(shortFile.data(), shortFile.size()), -1);
    // A refused load leaves the surface without pixels.
    EXPECT_EQ(surface.pixels, nullptr);
    std::vector<uint8_t> zero = vh;
    // A zero in the 16-bit field at offset 4 must be refused.
    SetU16(zero, 4, 0);
    EXPECT_EQ(surface.LoadVh(zero.data(), zero.size()), -1);
    // Seven bytes do not even hold the header.
    EXPECT_EQ(surface.LoadVh(vh.data(), 7), -1);
}

TEST(ImageEncode, BadPicturesAreRefusedAndOutputUntouched) {
    // The output starts as {42}; after every refused encode below, it must still be exactly that.
    std::vector<uint8_t> out{42};
    std::string err;
    V12Sheet s;
    s.palettes.push_back(V12Palette{});
    // A 2 by 2 frame with only three pixels.
    s.frames.push_back(V12Frame{2, 2, 0, {1, 2, 3}});
    EXPECT_FALSE(EncodeV12(s, out, &err));
    // Palette number 1, but the sheet has only palette 0.
    s.frames[0] = V12Frame{2, 1, 1, {1, 2}};
    EXPECT_FALSE(EncodeV12(s, out, &err));
    // Index 256 does not fit a 256-entry palette.
    s.frames[0] = V12Frame{2, 1, 0, {1, 256}};
    EXPECT_FALSE(EncodeV12(s, out, &err));
    s.frames[0] = V12Frame{65535, 1, 0, std::vector<int16_t>(65535, 1)};
    EXPECT_FALSE(EncodeV12(s, out, &err)); // the row's byte length does not fit 16 bits
    EXPECT_FALSE(EncodeVha({VhaFrame{1, 1, {0x8000}}}, out, &err));
    // The pixel count does not match width × height, here 2 × 1 against one pixel.
    EXPECT_FALSE(EncodeVha({VhaFrame{2, 1, {1}}}, out, &err));
    EXPECT_FALSE(EncodeVh(2, 1, {1}, out, &err));
    // Width zero is refused even with a matching empty pixel list.
    EXPECT_FALSE(EncodeVh(0, 1, {}, out, &err));
    EXPECT_FALSE(EncodeVh(1, 1, {0x8001}, out, &err));
    EXPECT_EQ(out, std::vector<uint8_t>{42});
    EXPECT_FALSE(err.empty());
}

TEST(ImageEncode, PaletteFrom15SurvivesTheLoader) {
    uint16_t colours[256];
    // Multiples of 131 masked to 15 bits give a spread of colours; each must come back exactly
    // after PaletteFrom15, encoding and the loader's five-bit rounding.
    for (int i = 0; i < 256; ++i)
        colours[i] = static_cast<uint16_t>((i * 131) & 0x7fff);
    V12Sheet s;
    s.palettes.push_back(PaletteFrom15(colours, 256));
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeV12(s, file));
    CV12HF sheet;
    ASSERT_EQ(sheet.LoadFromMemory(file.data(), file.size()), 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(sheet.Colour(0, i), colours[i]) << i;
}

} // namespace

namespace {

TEST(ImageEncode, ColourFramesBecomeOnePaletteSheet) {
    std::mt19937 rng(12);
    std::vector<VhaFrame> frames;
    // Two frame shapes, so the conversion handles more than one size.
    for (auto [w, h] : {std::pair{9, 7}, {4, 12}}) {
        VhaFrame f{w, h, std::vector<int32_t>(static_cast<size_t>(w) * h, -1)};
        for (auto& p : f.pixels)
            if (rng() % 4 != 0) p = static_cast<int32_t>((rng() % 200) * 163 & 0x7fff);
        frames.push_back(f);
    }
    V12Sheet sheet;
    std::string err;
    ASSERT_TRUE(V12FromColours(frames, sheet, &err)) << err;
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeV12(sheet, file, &err)) << err;
    CV12HF loaded;
    ASSERT_EQ(loaded.LoadFromMemory(file.data(), file.size(), &err), 0) << err;
    for (size_t f = 0; f < frames.size(); ++f) {
        const VhaFrame& want = frames[f];
        // 0xffff is no 15-bit colour, so any pixel still holding it after the draw was left
        // transparent.
        std::vector<uint16_t> px(want.pixels.size(), 0xffff);
        loaded.Draw(SurfaceView{px.data(), 0, 0, want.width, want.height, 0},
                    SurfaceView{nullptr, 0, 0, want.width, want.height, 0}, 0, 0, static_cast<int>(f));
        for (size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(px[i], want.pixels[i] < 0 ? 0xffff : want.pixels[i]) << "frame " << f << " pixel " << i;
    }
    // 257 colours do not fit one palette.
    VhaFrame many{257, 1, {}};
    for (int i = 0; i < 257; ++i)
        many.pixels.push_back(i);
    V12Sheet untouched;
    EXPECT_FALSE(V12FromColours({many}, untouched, &err));
    // On failure, the output sheet is left without frames.
    EXPECT_TRUE(untouched.frames.empty());
}

} // namespace
