// The battle field's terrain workers draw bands of the screen image while the main thread
// draws elsewhere: drawing from one shared sheet and walking ellipses on several threads
// into separate bands of one image gives what one thread gives.
#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "engine/render/ellipse.h"
#include "engine/render/image_sheet.h"
#include "engine/render/render_tables.h"
#include "tools/mkdata/image_encode.h"

namespace {

// The image is 240 pixels wide and made of three bands of 60 rows each.
constexpr int kW = 240, kBandH = 60, kBands = 3;

// The target is the whole image, with a row pitch of kW * 2 bytes for 16-bit pixels, and the clip
// covers only this band's rows. Positions run from 20 left of the image to 19 past it, and from 10
// rows above the band top to 69 below it. For i = 1 that is x = 17 and y = band top + 3. Shapes
// therefore cross band edges and the clip cuts them. Ellipse radii run 9 to 38 by 5 to 24.
void DrawBand(const CV12HF& sheet, std::vector<uint16_t>& image, int band) {
    const SurfaceView target{image.data(), 0, 0, kW, kBandH * kBands, kW * 2};
    const SurfaceView clip{nullptr, 0, band * kBandH, kW, kBandH, 0};
    for (int i = 0; i < 300; ++i) {
        const int x = (i * 37) % (kW + 40) - 20, y = band * kBandH + (i * 13) % (kBandH + 20) - 10;
        const int f = i % sheet.FrameCount();
        sheet.Draw(target, clip, x, y, f);
        sheet.DrawSoft(target, clip, x + 3, y, f);
        sheet.DrawMirror(target, clip, x, y + 2, f);
        sheet.DrawFlip(target, clip, x - 2, y, f);
        SpanState span;
        span.r = static_cast<uint16_t>(i % 256);
        span.weight = 100;
        FillEllipseSpans(target, clip, x, y, 9 + i % 30, 5 + i % 20, &BlendSpanPair, span);
    }
}

// The sheet comes from mt19937 seeded with 9, so every run builds the same palette and five
// frames, from 10 by 8 up to 38 by 28. About one pixel in five is -1.
TEST(RenderThreads, BandsDrawnAtOnceMatchOneThread) {
    BuildTrigTables();
    std::mt19937 rng(9);
    V12Sheet s;
    V12Palette pal;
    for (auto& c : pal)
        c = static_cast<uint8_t>(rng());
    s.palettes.push_back(pal);
    for (int f = 0; f < 5; ++f) {
        V12Frame fr{10 + f * 7, 8 + f * 5, 0, {}};
        fr.pixels.resize(static_cast<size_t>(fr.width) * fr.height);
        for (auto& p : fr.pixels)
            p = rng() % 5 == 0 ? -1 : static_cast<int16_t>(rng() % 256);
        s.frames.push_back(fr);
    }
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeV12(s, file));
    CV12HF sheet;
    ASSERT_EQ(sheet.LoadFromMemory(file.data(), file.size()), 0);

    // The serial image is drawn band after band on one thread, and the parallel one with a thread
    // per band. The two are then compared whole.
    std::vector<uint16_t> serial(kW * kBandH * kBands, 0), parallel = serial;
    for (int b = 0; b < kBands; ++b)
        DrawBand(sheet, serial, b);
    std::vector<std::thread> workers;
    for (int b = 0; b < kBands; ++b)
        workers.emplace_back([&, b] { DrawBand(sheet, parallel, b); });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(parallel, serial);
}

} // namespace
