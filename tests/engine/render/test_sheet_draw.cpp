// Every frame draw compared pixel by pixel with a plain per-pixel drawer that works from
// the source picture, over random frames written by our encoder and a table of
// positions and clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/image_sheet.h"
#include "engine/render/pixel.h"
#include "engine/render/pixel_lookup.h"
#include "engine/render/pixel_rows.h"
#include "engine/render/render_tables.h"
#include "tools/mkdata/image_encode.h"

namespace {

constexpr int kTargetW = 72; // the target's stride
constexpr int kTargetH = 56;

int R5(uint16_t p) {
    return (p >> 10) & 31;
}
int G5(uint16_t p) {
    return (p >> 5) & 31;
}
int B5(uint16_t p) {
    return p & 31;
}
uint16_t PackRgb5(int r, int g, int b) {
    return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}
// Per 8-bit channel f(s8, t8) giving an 8-bit result; packed by its top five bits.
template <class F> uint16_t PerChannel8(uint16_t s, uint16_t t, F f) {
    return PackRgb5(f(R5(s) * 8, R5(t) * 8) >> 3, f(G5(s) * 8, G5(t) * 8) >> 3, f(B5(s) * 8, B5(t) * 8) >> 3);
}

uint16_t NearestFive(int c) {
    return static_cast<uint16_t>(c >= 248 ? 31 : (c >> 3) + ((c >> 2) & 1));
}

struct Picture {
    V12Sheet sheet;
    std::vector<uint8_t> file;
    CV12HF loaded;
};

// Random frames: opaque runs and holes of random lengths, blank margins, one frame
// wholly blank, one whose rows all end at the right edge.
using FrameSizes = std::vector<std::pair<int, int>>;

void MakeSheet(Picture& pic, uint32_t seed,
               const FrameSizes& sizes = {{23, 17}, {1, 1}, {40, 30}, {9, 33}, {16, 12}, {31, 5}}) {
    std::mt19937 rng(seed);
    for (int p = 0; p < 2; ++p) {
        V12Palette pal;
        for (auto& c : pal)
            c = static_cast<uint8_t>(rng());
        pic.sheet.palettes.push_back(pal);
    }
    int n = 0;
    for (const auto& [w, h] : sizes) {
        V12Frame f;
        f.width = w;
        f.height = h;
        f.palette = n++ % 2;
        f.pixels.assign(static_cast<size_t>(f.width) * f.height, -1);
        const int top = static_cast<int>(rng() % 4), bottom = static_cast<int>(rng() % 4);
        for (int y = top; y < f.height - bottom; ++y) {
            bool drawn = rng() % 2 == 0;
            for (int x = 0; x < f.width;) {
                // Mostly short pieces, some long enough for the block copies.
                const int len =
                    rng() % 5 == 0 ? 8 + static_cast<int>(rng() % 30) : 1 + static_cast<int>(rng() % 7);
                for (int i = 0; i < len && x < f.width; ++i, ++x)
                    if (drawn)
                        f.pixels[static_cast<size_t>(y) * f.width + x] = static_cast<int16_t>(rng() % 256);
                drawn = !drawn;
            }
            if (n == 5) f.pixels[static_cast<size_t>(y) * f.width + f.width - 1] = 7;
        }
        pic.sheet.frames.push_back(f);
    }
    V12Frame blank;
    blank.width = 8;
    blank.height = 6;
    blank.pixels.assign(48, -1);
    pic.sheet.frames.push_back(blank);
    // Opaque frames, drawn as rectangles: narrower than a copy step, odd widths either side of
    // the long copies, blank margins above and below; then one with a single hole, which is not.
    const int opaque[][4] = {{1, 1, 0, 0},   {7, 5, 1, 0},  {33, 9, 0, 2},
                             {12, 20, 3, 3}, {70, 4, 1, 0}, {40, 3, 0, 0}};
    for (const auto& o : opaque) {
        V12Frame f;
        f.width = o[0];
        f.height = o[1];
        f.palette = n++ % 2;
        f.pixels.assign(static_cast<size_t>(f.width) * f.height, -1);
        for (int y = o[2]; y < f.height - o[3]; ++y)
            for (int x = 0; x < f.width; ++x)
                f.pixels[static_cast<size_t>(y) * f.width + x] = static_cast<int16_t>(rng() % 256);
        pic.sheet.frames.push_back(f);
    }
    V12Frame holed = pic.sheet.frames.back();
    holed.pixels[static_cast<size_t>(holed.width) + 17] = -1;
    pic.sheet.frames.push_back(holed);
    std::string err;
    ASSERT_TRUE(EncodeV12(pic.sheet, pic.file, &err)) << err;
    ASSERT_EQ(pic.loaded.LoadFromMemory(pic.file.data(), pic.file.size(), &err), 0) << err;
}

// How a reference pixel is made from the source colour s (and index), over target t.
using PixelRef = std::function<uint16_t(uint16_t s, uint16_t t)>;

struct Variant {
    const char* name;
    bool mirror, flip, soft;
    PixelRef ref;
    std::function<void(const CV12HF&, const SurfaceView&, const SurfaceView&, int, int, int)> draw;
};

std::vector<uint16_t> RandomTable(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> t(32768);
    for (auto& v : t)
        v = static_cast<uint16_t>(rng() & 0x7fff);
    return t;
}

const std::vector<uint16_t>& MapTable() {
    static const std::vector<uint16_t> t = RandomTable(99);
    return t;
}

uint16_t SoftRef(uint16_t s, uint16_t t) {
    return PerChannel8(s, t, [](int a, int b) { return (a * 154 + b * 102) >> 8; });
}

std::vector<Variant> Variants() {
    const uint16_t* table = MapTable().data();
    auto copy = [](uint16_t s, uint16_t) { return s; };
    std::vector<Variant> v;
    v.push_back({"Draw", false, false, false, copy,
                 [](const CV12HF& s, const SurfaceView& t, const SurfaceView& k, int x, int y, int f) {
                     s.Draw(t, k, x, y, f);
                 }});
    v.push_back({"DrawSoft", false, false, true, copy,
                 [](const CV12HF& s, const SurfaceView& t, const SurfaceView& k, int x, int y, int f) {
                     s.DrawSoft(t, k, x, y, f);
                 }});
    v.push_back({"DrawMirror", true, false, true, copy,
                 [](const CV12HF& s, const SurfaceView& t, const SurfaceView& k, int x, int y, int f) {
                     s.DrawMirror(t, k, x, y, f);
                 }});
    v.push_back({"DrawFlip", false, true, true, copy,
                 [](const CV12HF& s, const SurfaceView& t, const SurfaceView& k, int x, int y, int f) {
                     s.DrawFlip(t, k, x, y, f);
                 }});
    v.push_back({"DrawMapped", false, false, false, [table](uint16_t s, uint16_t) { return table[s]; },
                 [table](const CV12HF& s, const SurfaceView& t, const SurfaceView& k, int x, int y, int f) {
                     s.DrawMapped(t, k, x, y, f, table);
                 }});
    v.push_back({"DrawShadow", false, false, false, [table](uint16_t, uint16_t t) { return table[t]; },
                 [table](const CV12HF& s, const SurfaceView& t, const SurfaceView& k, int x, int y, int f) {
                     s.DrawShadow(t, k, x, y, f, table);
                 }});
    // A shade table is computed rather than looked up (the test builds the tables first).
    const uint16_t* shade = shadeTables[3];
    v.push_back({"DrawShadow shade", false, false, false, [shade](uint16_t, uint16_t t) { return shade[t]; },
                 [shade](const CV12HF& s, const SurfaceView& t, const SurfaceView& k, int x, int y, int f) {
                     s.DrawShadow(t, k, x, y, f, shade);
                 }});
    for (float opacity : {0.0f, 0.3f, 0.5f, 1.0f}) {
        const int a = static_cast<int>(opacity * 256);
        v.push_back({"DrawAlpha", false, false, false,
                     [a](uint16_t s, uint16_t t) {
                         return PerChannel8(s, t, [a](int c, int d) { return (c * a + d * (256 - a)) >> 8; });
                     },
                     [opacity](const CV12HF& s, const SurfaceView& t, const SurfaceView& k, int x, int y,
                               int f) { s.DrawAlpha(t, k, x, y, f, opacity); }});
    }
    v.push_back({"DrawAddBias", false, false, false,
                 [](uint16_t s, uint16_t t) {
                     const int bias[3] = {40, 0, 300};
                     return PackRgb5(std::clamp(R5(t) * 8 + R5(s) * 8 - bias[0], 0, 255) >> 3,
                                 std::clamp(G5(t) * 8 + G5(s) * 8 - bias[1], 0, 255) >> 3,
                                 std::clamp(B5(t) * 8 + B5(s) * 8 - bias[2], 0, 255) >> 3);
                 },
                 [](const CV12HF& s, const SurfaceView& t, const SurfaceView& k, int x, int y, int f) {
                     s.DrawAddBias(t, k, x, y, f, 40, 0, 300);
                 }});
    v.push_back({"DrawAdd", false, false, false,
                 [](uint16_t s, uint16_t t) {
                     return PackRgb5(std::min(R5(s) + R5(t), 31), std::min(G5(s) + G5(t), 31),
                                 std::min(B5(s) + B5(t), 31));
                 },
                 [](const CV12HF& s, const SurfaceView& t, const SurfaceView& k, int x, int y, int f) {
                     s.DrawAdd(t, k, x, y, f);
                 }});
    v.push_back({"DrawEffectMultiply", false, false, false,
                 [](uint16_t s, uint16_t t) {
                     const int div[3] = {248, 0, 97};
                     auto ch = [](int a, int b, int d) { return d == 0 ? 0 : std::min(a * b / d, 255) >> 3; };
                     return PackRgb5(ch(R5(s) * 8, R5(t) * 8, div[0]), ch(G5(s) * 8, G5(t) * 8, div[1]),
                                 ch(B5(s) * 8, B5(t) * 8, div[2]));
                 },
                 [](const CV12HF& s, const SurfaceView& t, const SurfaceView& k, int x, int y, int f) {
                     DrawEffectMultiply(s, t, k, x, y, f, 248, 0, 97);
                 }});
    return v;
}

struct Clip {
    int x, y, w, h;
};

// Draws frame f of the source picture the plain way: one pixel at a time, each tested
// against the clip; a soft variant blends the first and last visible pixel of each run.
void ReferenceDraw(const Picture& pic, const Variant& v, std::vector<uint16_t>& target, const Clip& k, int x,
                   int y, int f, int stride = kTargetW) {
    const V12Frame& fr = pic.sheet.frames[static_cast<size_t>(f)];
    const V12Palette& pal = pic.sheet.palettes[static_cast<size_t>(fr.palette)];
    auto colour = [&](int idx) {
        return PackRgb5(NearestFive(pal[3 * idx]), NearestFive(pal[3 * idx + 1]), NearestFive(pal[3 * idx + 2]));
    };
    auto tx = [&](int bx) { return v.mirror ? x + fr.width - 1 - bx : x + bx; };
    auto ty = [&](int by) { return v.flip ? y + fr.height - 1 - by : y + by; };
    auto visible = [&](int bx, int by) {
        const int px = tx(bx), py = ty(by);
        return px >= k.x && px < k.x + k.w && py >= k.y && py < k.y + k.h;
    };
    for (int by = 0; by < fr.height; ++by) {
        for (int bx = 0; bx < fr.width;) {
            if (fr.pixels[static_cast<size_t>(by) * fr.width + bx] < 0) {
                ++bx;
                continue;
            }
            int end = bx;
            while (end < fr.width && fr.pixels[static_cast<size_t>(by) * fr.width + end] >= 0)
                ++end;
            int first = -1, last = -1;
            for (int c = bx; c < end; ++c)
                if (visible(c, by)) {
                    if (first < 0) first = c;
                    last = c;
                }
            for (int c = bx; c < end; ++c) {
                if (!visible(c, by)) continue;
                uint16_t& t = target[static_cast<size_t>(ty(by)) * stride + tx(c)];
                const uint16_t s = colour(fr.pixels[static_cast<size_t>(by) * fr.width + c]);
                const uint16_t out = v.ref(s, t);
                t = v.soft && (c == first || c == last) ? SoftRef(out, t) : out;
            }
            bx = end;
        }
    }
}

const Clip kClips[] = {
    {0, 0, kTargetW, kTargetH}, {5, 7, 50, 30}, {20, 10, 1, 40}, {0, 0, 0, 0}, {30, 30, 40, 26}};
const int kPositions[][2] = {{10, 8},  {-5, 3}, {-30, -20}, {60, 40},  {50, -7}, {2, 45},  {-3, -4},
                             {65, 20}, {0, 50}, {100, 10},  {10, 100}, {-41, 0}, {0, -34}, {22, 27}};

TEST(SheetDraw, EveryVariantMatchesThePerPixelReference) {
    BuildShadeTables();
    Picture pic;
    MakeSheet(pic, 12345);
    std::mt19937 rng(7);
    std::vector<uint16_t> background(kTargetW * kTargetH);
    for (auto& p : background)
        p = static_cast<uint16_t>(rng() & 0x7fff);
    for (bool widest : {false, true}) {
        if (widest && !WidestLookupAvailable()) continue;
        UseWidestLookup(widest);
        SCOPED_TRACE(widest ? "widest look-up" : "narrow look-up");
        for (const Variant& v : Variants()) {
            for (int f = 0; f < pic.loaded.FrameCount(); ++f) {
                for (const Clip& k : kClips) {
                    for (const auto& pos : kPositions) {
                        std::vector<uint16_t> got = background, want = background;
                        const SurfaceView target{got.data(), 0, 0, kTargetW, kTargetH, kTargetW * 2};
                        const SurfaceView clip{nullptr, k.x, k.y, k.w, k.h, 0};
                        v.draw(pic.loaded, target, clip, pos[0], pos[1], f);
                        ReferenceDraw(pic, v, want, k, pos[0], pos[1], f);
                        ASSERT_EQ(got, want) << v.name << " frame " << f << " at " << pos[0] << "," << pos[1]
                                             << " clip " << k.x << "," << k.y << " " << k.w << "x" << k.h;
                    }
                }
            }
        }
    }
    UseWidestLookup(true);
}

// Frames far wider than a register and with more visible pieces than one batch of the look-up
// draws: rows of one run across the box, runs of every length up to the box with holes between,
// empty rows; every palette entry used; drawn with each look-up form at odd and even columns, cut
// by each edge of the clip, against the per-pixel reference.
TEST(SheetDraw, LookUpDrawsOfWideFramesMatchThePerPixelReference) {
    constexpr int kW = 200, kH = 90, kBigW = 243, kBigH = 131;
    Picture pic;
    std::mt19937 rng(31);
    V12Palette pal;
    for (auto& c : pal)
        c = static_cast<uint8_t>(rng());
    pic.sheet.palettes.push_back(pal);
    V12Frame f;
    f.width = kW;
    f.height = kH;
    f.pixels.assign(static_cast<size_t>(kW) * kH, -1);
    int next = 0;
    for (int y = 0; y < kH; ++y) {
        if (y % 11 == 5) continue;
        const bool across = y % 7 == 0;
        bool drawn = true;
        for (int x = 0; x < kW;) {
            const int len = across ? kW : 1 + static_cast<int>(rng() % (y % 3 == 0 ? 120 : 40));
            for (int i = 0; i < len && x < kW; ++i, ++x)
                if (drawn) f.pixels[static_cast<size_t>(y) * kW + x] = static_cast<int16_t>(next++ % 256);
            drawn = !drawn;
        }
    }
    pic.sheet.frames.push_back(f);
    std::string err;
    ASSERT_TRUE(EncodeV12(pic.sheet, pic.file, &err)) << err;
    ASSERT_EQ(pic.loaded.LoadFromMemory(pic.file.data(), pic.file.size(), &err), 0) << err;

    std::vector<Variant> lookUps;
    for (const Variant& v : Variants())
        if (std::string(v.name) == "DrawMapped" || std::string(v.name) == "DrawSoft") lookUps.push_back(v);
    ASSERT_EQ(lookUps.size(), 2u);
    std::vector<uint16_t> background(kBigW * kBigH);
    for (auto& p : background)
        p = static_cast<uint16_t>(rng() & 0x7fff);
    const Clip clips[] = {{0, 0, kBigW, kBigH}, {3, 5, 231, 120}, {40, 0, 1, kBigH}, {17, 9, 64, 33}};
    const int positions[][2] = {{0, 0}, {21, 20}, {-37, 3}, {100, 50}, {43, -41}, {5, 77}, {-150, -60}};
    for (bool widest : {false, true}) {
        if (widest && !WidestLookupAvailable()) continue;
        UseWidestLookup(widest);
        for (const Variant& v : lookUps)
            for (const Clip& k : clips)
                for (const auto& pos : positions) {
                    std::vector<uint16_t> got = background, want = background;
                    v.draw(pic.loaded, SurfaceView{got.data(), 0, 0, kBigW, kBigH, 0},
                           SurfaceView{nullptr, k.x, k.y, k.w, k.h, 0}, pos[0], pos[1], 0);
                    ReferenceDraw(pic, v, want, k, pos[0], pos[1], 0, kBigW);
                    ASSERT_EQ(got, want)
                        << v.name << (widest ? " widest" : " narrow") << " at " << pos[0] << "," << pos[1]
                        << " clip " << k.x << "," << k.y << " " << k.w << "x" << k.h;
                }
    }
    UseWidestLookup(true);
}

// A draw through a table whose generation is given keeps the frame's palette mapped through it, per
// thread: it must draw what the plain mapped draw does (generation 0, pinned to the reference above)
// after each of the changes below, in every look-up form. Frames of the sizes that map their
// palette first, of both palettes, cut by each edge of the clip.
TEST(SheetDraw, MappedDrawsKeepTheirMappedPalettesOnlyWhileNothingChanged) {
    Picture pic;
    MakeSheet(pic, 77, {{40, 30}, {64, 64}, {17, 31}, {33, 16}, {97, 41}, {200, 3}});
    std::vector<uint16_t> first = RandomTable(1), second = RandomTable(2);
    const uint16_t* table = first.data();
    uint32_t generation = 7;
    uint16_t* own = pic.loaded.palettes15;
    std::vector<uint16_t> borrowed(own, own + 512);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"first draws", [] {}},
        {"the same again", [] {}},
        {"the table rewritten in place, its generation moved on",
         [&] {
             first = RandomTable(3);
             table = first.data();
             ++generation;
         }},
        {"another table of the same generation", [&] { table = second.data(); }},
        {"back to the first table", [&] { table = first.data(); }},
        {"a borrowed copy of the palettes", [&] { pic.loaded.palettes15 = borrowed.data(); }},
        {"the borrowed palettes rewritten in place",
         [&] {
             for (auto& c : borrowed)
                 c = static_cast<uint16_t>((c * 5 + 1) & 0x7fff);
         }},
        {"the own palettes again", [&] { pic.loaded.palettes15 = own; }},
    };
    std::vector<uint16_t> background(kTargetW * kTargetH);
    std::mt19937 rng(5);
    for (auto& p : background)
        p = static_cast<uint16_t>(rng() & 0x7fff);
    for (bool widest : {false, true}) {
        if (widest && !WidestLookupAvailable()) continue;
        UseWidestLookup(widest);
        for (const Step& step : steps) {
            step.change();
            for (int f = 0; f < pic.loaded.FrameCount(); ++f)
                for (const Clip& k : kClips)
                    for (const auto& pos : kPositions) {
                        std::vector<uint16_t> got = background, want = background;
                        const SurfaceView clip{nullptr, k.x, k.y, k.w, k.h, 0};
                        pic.loaded.DrawMapped(SurfaceView{got.data(), 0, 0, kTargetW, kTargetH, 0}, clip,
                                              pos[0], pos[1], f, table, generation);
                        pic.loaded.DrawMapped(SurfaceView{want.data(), 0, 0, kTargetW, kTargetH, 0}, clip,
                                              pos[0], pos[1], f, table, 0);
                        ASSERT_EQ(got, want) << step.what << (widest ? " widest" : " narrow") << " frame "
                                             << f << " at " << pos[0] << "," << pos[1];
                    }
        }
    }
    UseWidestLookup(true);
}

// The plain draw copies opaque frames a rectangle at a time, with the widest moves where the
// processor has them: the same pictures without them.
TEST(SheetDraw, PlainDrawMatchesTheReferenceWithoutTheWidestKernels) {
    Picture pic;
    MakeSheet(pic, 4321);
    std::vector<uint16_t> background(kTargetW * kTargetH, 0x1234);
    const std::vector<Variant> variants = Variants();
    const Variant& plain = variants[0];
    for (bool widest : {false, true}) {
        UseWidestRowKernels(widest);
        for (int f = 0; f < pic.loaded.FrameCount(); ++f)
            for (const Clip& k : kClips)
                for (const auto& pos : kPositions) {
                    std::vector<uint16_t> got = background, want = background;
                    const SurfaceView target{got.data(), 0, 0, kTargetW, kTargetH, kTargetW * 2};
                    plain.draw(pic.loaded, target, SurfaceView{nullptr, k.x, k.y, k.w, k.h, 0}, pos[0],
                               pos[1], f);
                    ReferenceDraw(pic, plain, want, k, pos[0], pos[1], f);
                    ASSERT_EQ(got, want)
                        << "widest " << widest << " frame " << f << " at " << pos[0] << "," << pos[1]
                        << " clip " << k.x << "," << k.y << " " << k.w << "x" << k.h;
                }
    }
    UseWidestRowKernels(true);
}

TEST(SheetDraw, IndexMapsMatchThePicture) {
    Picture pic;
    MakeSheet(pic, 555);
    for (int f = 0; f < pic.loaded.FrameCount(); ++f) {
        const V12Frame& fr = pic.sheet.frames[static_cast<size_t>(f)];
        for (const Clip& k : kClips) {
            for (const auto& pos : kPositions) {
                std::vector<uint8_t> got(kTargetW * kTargetH, 3), want = got, acc = got, accWant = got;
                const SurfaceView clip{nullptr, k.x, k.y, k.w, k.h, 0};
                pic.loaded.DrawIndices(got.data(), kTargetW, clip, pos[0], pos[1], f);
                AccumulateDgIndices(pic.loaded, acc.data(), kTargetW, clip, pos[0], pos[1], f);
                for (int by = 0; by < fr.height; ++by)
                    for (int bx = 0; bx < fr.width; ++bx) {
                        const int v = fr.pixels[static_cast<size_t>(by) * fr.width + bx];
                        const int px = pos[0] + bx, py = pos[1] + by;
                        if (v < 0 || px < k.x || px >= k.x + k.w || py < k.y || py >= k.y + k.h) continue;
                        want[static_cast<size_t>(py) * kTargetW + px] = static_cast<uint8_t>(v);
                        auto& a = accWant[static_cast<size_t>(py) * kTargetW + px];
                        a = static_cast<uint8_t>(std::min(a + v, 6));
                    }
                ASSERT_EQ(got, want) << "frame " << f << " at " << pos[0] << "," << pos[1];
                ASSERT_EQ(acc, accWant) << "frame " << f << " at " << pos[0] << "," << pos[1];
            }
        }
    }
}

// One hand-made frame for the cases the walk is easiest to get wrong.
struct OneRow {
    CV12HF sheet;
    explicit OneRow(int width, std::vector<std::pair<int, int>> runs, int palIndex = 1) {
        V12Sheet s;
        V12Palette pal{};
        pal[3 * palIndex] = 248; // red 31
        pal[3 * palIndex + 1] = 0;
        pal[3 * palIndex + 2] = 0;
        s.palettes.push_back(pal);
        V12Frame f;
        f.width = width;
        f.height = 1;
        f.pixels.assign(static_cast<size_t>(width), -1);
        for (auto [start, len] : runs)
            for (int i = 0; i < len; ++i)
                f.pixels[static_cast<size_t>(start + i)] = static_cast<int16_t>(palIndex);
        s.frames.push_back(f);
        std::vector<uint8_t> file;
        EXPECT_TRUE(EncodeV12(s, file));
        EXPECT_EQ(sheet.LoadFromMemory(file.data(), file.size()), 0);
    }
};

TEST(SheetDraw, SoftBlendsTheFirstPixelLeftByTheClipAndSinglePixelRunsOnce) {
    const uint16_t red = 0x7c00, grey = PackRgb5(10, 10, 10);
    const uint16_t soft = SoftRef(red, grey);
    {
        // Run at box columns 2..7 drawn at x = -5: columns 0..2 of the target, column 0 soft.
        OneRow one(12, {{2, 6}});
        std::vector<uint16_t> px(16, grey);
        one.sheet.DrawSoft(SurfaceView{px.data(), 0, 0, 16, 1, 32}, SurfaceView{nullptr, 0, 0, 16, 1, 0}, -5,
                           0, 0);
        EXPECT_EQ(px[0], soft);
        EXPECT_EQ(px[1], red);
        EXPECT_EQ(px[2], soft);
        EXPECT_EQ(px[3], grey);
    }
    {
        OneRow one(5, {{3, 1}});
        std::vector<uint16_t> px(5, grey);
        one.sheet.DrawSoft(SurfaceView{px.data(), 0, 0, 5, 1, 10}, SurfaceView{nullptr, 0, 0, 5, 1, 0}, 0, 0,
                           0);
        EXPECT_EQ(px[3], soft); // blended once, not twice
    }
    {
        // Mirrored: [skip 0, run 1, skip W - 1] lands at x + W - 1.
        OneRow one(6, {{0, 1}});
        std::vector<uint16_t> px(10, grey);
        one.sheet.DrawMirror(SurfaceView{px.data(), 0, 0, 10, 1, 20}, SurfaceView{nullptr, 0, 0, 10, 1, 0}, 2,
                             0, 0);
        EXPECT_EQ(px[7], soft);
        EXPECT_EQ(std::count(px.begin(), px.end(), grey), 9);
    }
}

TEST(SheetDraw, EffectMultiplyKeepsToTheGivenClip) {
    OneRow one(20, {{0, 20}});
    std::vector<uint16_t> px(20, 0x7fff);
    // Divisor 248 over white gives the source colour back; a zero divisor clears the channel.
    DrawEffectMultiply(one.sheet, SurfaceView{px.data(), 0, 0, 20, 1, 40},
                       SurfaceView{nullptr, 4, 0, 6, 1, 0}, 0, 0, 0, 248, 0, 0);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(px[static_cast<size_t>(i)], i >= 4 && i < 10 ? 0x7c00 : 0x7fff) << i;
}

// The multiply divides by a multiplier and a shift: every pair of 5-bit channel values over a
// table of divisors (small, powers of two and their neighbours, the largest that can still give
// 1, beyond it, negative), each channel with its own divisor, in runs long enough for the
// eight-pixel steps and in short ones.
TEST(SheetDraw, EffectMultiplyIsExactForEveryDivisor) {
    V12Sheet s;
    V12Palette pal{};
    for (int i = 0; i < 32; ++i)
        pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = static_cast<uint8_t>(i * 8);
    s.palettes.push_back(pal);
    V12Frame f;
    f.width = 40;
    f.height = 32;
    f.pixels.assign(static_cast<size_t>(f.width) * f.height, -1);
    // Row y: the 32 levels in one run, then five single pixels apart.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            f.pixels[static_cast<size_t>(y) * 40 + x] = static_cast<int16_t>((x + y) % 32);
        for (int x = 33; x < 40; x += 2)
            f.pixels[static_cast<size_t>(y) * 40 + x] = static_cast<int16_t>((x * 7 + y) % 32);
    }
    s.frames.push_back(f);
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeV12(s, file));
    CV12HF sheet;
    ASSERT_EQ(sheet.LoadFromMemory(file.data(), file.size()), 0);
    const int divisors[] = {0,    1,    2,    3,    5,    7,    8,     9,          63,
                            64,   97,   110,  127,  128,  248,  255,   256,        1000,
                            4095, 4096, 4097, 7687, 7688, 7689, 65535, 2147483647, -1};
    const int n = static_cast<int>(std::size(divisors));
    for (int k = 0; k < n; ++k) {
        const int d[3] = {divisors[k], divisors[(k + 5) % n], divisors[(k + 11) % n]};
        std::vector<uint16_t> px(40 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x)
                px[static_cast<size_t>(y) * 40 + x] = PackRgb5(y, (y + x) % 32, 31 - y);
        const std::vector<uint16_t> before = px;
        DrawEffectMultiply(sheet, SurfaceView{px.data(), 0, 0, 40, 32, 0},
                           SurfaceView{nullptr, 0, 0, 40, 32, 0}, 0, 0, 0, d[0], d[1], d[2]);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 40; ++x) {
                const size_t at = static_cast<size_t>(y) * 40 + x;
                const int v = f.pixels[at];
                const uint16_t t = before[at];
                if (v < 0) {
                    ASSERT_EQ(px[at], t);
                    continue;
                }
                auto ch = [&](int s5, int t5, int div) {
                    return div <= 0 ? 0
                                    : static_cast<int>(
                                          std::min<int64_t>(int64_t{s5} * 8 * t5 * 8 / div, 255) >> 3);
                };
                const uint16_t want = PackRgb5(ch(v, R5(t), d[0]), ch(v, G5(t), d[1]), ch(v, B5(t), d[2]));
                ASSERT_EQ(px[at], want)
                    << "divisors " << d[0] << "," << d[1] << "," << d[2] << " at " << x << "," << y;
            }
    }
}

TEST(SheetDraw, AccumulateStopsAtSix) {
    V12Sheet s;
    s.palettes.push_back(V12Palette{});
    V12Frame f{2, 1, 0, {4, 4}};
    s.frames.push_back(f);
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeV12(s, file));
    CV12 sheet;
    ASSERT_EQ(sheet.LoadFromMemory(file.data(), file.size()), 0);
    uint8_t map[2] = {0, 5};
    const SurfaceView clip{nullptr, 0, 0, 2, 1, 0};
    AccumulateDgIndices(sheet, map, 2, clip, 0, 0, 0);
    EXPECT_EQ(map[0], 4);
    EXPECT_EQ(map[1], 6);
    AccumulateDgIndices(sheet, map, 2, clip, 0, 0, 0);
    EXPECT_EQ(map[0], 6);
}

TEST(SheetDraw, FramesOutOfRangeOrUnloadedDrawNothing) {
    Picture pic;
    MakeSheet(pic, 3);
    std::vector<uint16_t> px(kTargetW * kTargetH, 0x1234);
    const auto before = px;
    const SurfaceView target{px.data(), 0, 0, kTargetW, kTargetH, kTargetW * 2};
    for (int f : {-1, pic.loaded.FrameCount(), 65535})
        pic.loaded.Draw(target, target, 0, 0, f);
    CV12HF empty;
    empty.Draw(target, target, 0, 0, 0);
    empty.DrawSoft(target, target, 0, 0, 0);
    // The cache hints read no more than a draw would (the sanitiser builds check): every frame,
    // the blank one, frames out of range and a sheet without frames.
    for (int f = -1; f <= pic.loaded.FrameCount(); ++f) {
        pic.loaded.PrefetchFrameRowTable(f);
        pic.loaded.PrefetchFrameRows(f);
    }
    empty.PrefetchFrameRowTable(0);
    empty.PrefetchFrameRows(0);
    EXPECT_EQ(px, before);
}

// Direct-colour sheets: Draw against a per-pixel reference, DrawFast where the frame fits.
TEST(SheetDraw, VhaDrawAndDrawFastMatchThePicture) {
    std::mt19937 rng(21);
    std::vector<VhaFrame> frames;
    for (auto [w, h] : {std::pair{19, 13}, {1, 1}, {33, 20}}) {
        VhaFrame f{w, h, std::vector<int32_t>(static_cast<size_t>(w) * h, -1)};
        for (int y = 1; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rng() % 3 != 0)
                    f.pixels[static_cast<size_t>(y) * w + x] = static_cast<int32_t>(rng() & 0x7fff);
        frames.push_back(f);
    }
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeVha(frames, file));
    CVHA sheet;
    std::string err;
    ASSERT_EQ(sheet.LoadFromMemory(file.data(), file.size(), &err), 0) << err;
    for (size_t f = 0; f < frames.size(); ++f) {
        for (const Clip& k : kClips) {
            for (const auto& pos : kPositions) {
                std::vector<uint16_t> got(kTargetW * kTargetH, 0x0421), want = got;
                const SurfaceView target{got.data(), 0, 0, kTargetW, kTargetH, kTargetW * 2};
                sheet.Draw(target, SurfaceView{nullptr, k.x, k.y, k.w, k.h, 0}, pos[0], pos[1],
                           static_cast<int>(f));
                const VhaFrame& fr = frames[f];
                for (int by = 0; by < fr.height; ++by)
                    for (int bx = 0; bx < fr.width; ++bx) {
                        const int v = fr.pixels[static_cast<size_t>(by) * fr.width + bx];
                        const int px = pos[0] + bx, py = pos[1] + by;
                        if (v < 0 || px < k.x || px >= k.x + k.w || py < k.y || py >= k.y + k.h) continue;
                        want[static_cast<size_t>(py) * kTargetW + px] = static_cast<uint16_t>(v);
                    }
                ASSERT_EQ(got, want) << "frame " << f << " at " << pos[0] << "," << pos[1];
                {
                    // Inside, DrawFast is Draw; a frame that does not fit is drawn clipped to the target.
                    std::vector<uint16_t> fast(kTargetW * kTargetH, 0x0421);
                    sheet.DrawFast(SurfaceView{fast.data(), 0, 0, kTargetW, kTargetH, kTargetW * 2}, pos[0],
                                   pos[1], static_cast<int>(f));
                    std::vector<uint16_t> full(kTargetW * kTargetH, 0x0421);
                    sheet.Draw(SurfaceView{full.data(), 0, 0, kTargetW, kTargetH, kTargetW * 2},
                               SurfaceView{nullptr, 0, 0, kTargetW, kTargetH, 0}, pos[0], pos[1],
                               static_cast<int>(f));
                    ASSERT_EQ(fast, full) << "frame " << f << " at " << pos[0] << "," << pos[1];
                }
            }
        }
    }
}

// The terrain workers draw while the main thread does: concurrent draws of one sheet
// into separate targets give what a single thread gives.
TEST(SheetDraw, ConcurrentDrawsOfOneSheetAgree) {
    Picture pic;
    MakeSheet(pic, 77);
    auto render = [&](std::vector<uint16_t>& out) {
        const SurfaceView target{out.data(), 0, 0, kTargetW, kTargetH, kTargetW * 2};
        for (int i = 0; i < 200; ++i)
            for (int f = 0; f < pic.loaded.FrameCount(); ++f) {
                pic.loaded.DrawSoft(target, target, (i * 7) % 60 - 10, (i * 5) % 50 - 10, f);
                pic.loaded.DrawFlip(target, target, (i * 3) % 60 - 10, (i * 11) % 50 - 10, f);
            }
    };
    std::vector<uint16_t> solo(kTargetW * kTargetH, 0);
    render(solo);
    std::vector<std::vector<uint16_t>> outs(3, std::vector<uint16_t>(kTargetW * kTargetH, 0));
    std::vector<std::thread> threads;
    for (auto& o : outs)
        threads.emplace_back(render, std::ref(o));
    for (auto& t : threads)
        t.join();
    for (const auto& o : outs)
        EXPECT_EQ(o, solo);
}

} // namespace

namespace {

// Glyphs are drawn through palettes other than their own: each pixel takes the given
// palette's colour of its index. A caller may also point palettes15 at other colours: Draw then
// follows them as DrawAdd does (over black the two agree), and goes back to the sheet's own,
// copied whole runs at a time, once they are restored. The sheet frees only what it built.
TEST(SheetDraw, DrawWithPaletteAndTheCurrentPaletteUseTheGivenColours) {
    Picture pic;
    MakeSheet(pic, 31);
    std::vector<uint16_t> other(512);
    for (size_t i = 0; i < other.size(); ++i)
        other[i] = static_cast<uint16_t>((i * 131 + 7) & 0x7fff);
    uint16_t* own = pic.loaded.palettes15;
    for (uint16_t* current : {other.data(), own}) {
        pic.loaded.palettes15 = current;
        for (int f = 0; f < pic.loaded.FrameCount(); ++f) {
            const uint16_t* pal = current + static_cast<size_t>(pic.loaded.Frame(f)->palette) * 256;
            for (const Clip& k : kClips) {
                for (const auto& pos : kPositions) {
                    const SurfaceView clip{nullptr, k.x, k.y, k.w, k.h, 0};
                    auto view = [](std::vector<uint16_t>& px) {
                        return SurfaceView{px.data(), 0, 0, kTargetW, kTargetH, 0};
                    };
                    std::vector<uint16_t> drawn(kTargetW * kTargetH, 0), added = drawn, given = drawn,
                                                                         table = drawn;
                    std::vector<uint8_t> idx(kTargetW * kTargetH, 0);
                    pic.loaded.Draw(view(drawn), clip, pos[0], pos[1], f);
                    pic.loaded.DrawAdd(view(added), clip, pos[0], pos[1], f);
                    pic.loaded.DrawWithPalette(view(given), clip, pos[0], pos[1], f, pal);
                    const char* which = current == own ? " own" : " swapped";
                    ASSERT_EQ(drawn, added) << "frame " << f << which;
                    ASSERT_EQ(drawn, given) << "frame " << f << which;
                    // Any other 256 colours, index by index.
                    pic.loaded.DrawWithPalette(view(table), clip, pos[0], pos[1], f, other.data() + 256);
                    pic.loaded.DrawIndices(idx.data(), kTargetW, clip, pos[0], pos[1], f);
                    for (size_t i = 0; i < table.size(); ++i)
                        ASSERT_EQ(table[i], given[i] == 0 && table[i] == 0 ? 0 : other[256 + idx[i]]) << i;
                }
            }
        }
    }
    // Left pointing at the caller's colours: freeing the sheet must not free them.
    pic.loaded.palettes15 = other.data();
    pic.loaded.Free();
    EXPECT_EQ(pic.loaded.palettes15, nullptr);
}

} // namespace

namespace {

// Pixels a draw of frame f covers: the index maps drawn over 0 and over 255 agree only there.
std::vector<bool> Covered(const CV12HF& sheet, const SurfaceView& clip, int x, int y, int f,
                          std::vector<uint8_t>& indices) {
    std::vector<uint8_t> low(kTargetW * kTargetH, 0), high(kTargetW * kTargetH, 255);
    sheet.DrawIndices(low.data(), kTargetW, clip, x, y, f);
    sheet.DrawIndices(high.data(), kTargetW, clip, x, y, f);
    std::vector<bool> covered(low.size());
    for (size_t i = 0; i < low.size(); ++i)
        covered[i] = low[i] == high[i];
    indices = low;
    return covered;
}

// Two palettes of colours unlike the sheet's, for draws while a caller's palettes are current.
std::vector<uint16_t> OtherPalettes() {
    std::vector<uint16_t> other(512);
    for (size_t i = 0; i < other.size(); ++i)
        other[i] = static_cast<uint16_t>((i * 2654435761u) >> 17);
    return other;
}

// A target of random pixels (bit 15 too when the mask keeps it).
std::vector<uint16_t> RandomTarget(uint32_t seed, uint16_t mask) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> target(kTargetW * kTargetH);
    for (auto& p : target)
        p = static_cast<uint16_t>(rng() & mask);
    return target;
}

// With other colours swapped in, the blends look each colour up in them (the colours cached at
// load are the sheet's own): every covered pixel is the one-pixel blend of the current palette's
// colour, the rest untouched.
TEST(SheetDraw, BlendsFollowASwappedPalette) {
    Picture pic;
    MakeSheet(pic, 77);
    ASSERT_NE(pic.loaded.runColours, nullptr);
    std::vector<uint16_t> other = OtherPalettes();
    uint16_t* own = pic.loaded.palettes15;
    const std::vector<uint16_t> background = RandomTarget(5, 0xffff);
    for (uint16_t* current : {other.data(), own}) {
        pic.loaded.palettes15 = current;
        for (int f = 0; f < pic.loaded.FrameCount(); ++f) {
            const uint16_t* pal = current + static_cast<size_t>(pic.loaded.Frame(f)->palette) * 256;
            for (const Clip& k : kClips) {
                for (const auto& pos : kPositions) {
                    const SurfaceView clip{nullptr, k.x, k.y, k.w, k.h, 0};
                    std::vector<uint8_t> idx;
                    const std::vector<bool> covered = Covered(pic.loaded, clip, pos[0], pos[1], f, idx);
                    for (float opacity : {0.0f, 0.6f, 1.0f}) {
                        std::vector<uint16_t> alpha = background, added = background;
                        pic.loaded.DrawAlpha(SurfaceView{alpha.data(), 0, 0, kTargetW, kTargetH, 0}, clip,
                                             pos[0], pos[1], f, opacity);
                        pic.loaded.DrawAdd(SurfaceView{added.data(), 0, 0, kTargetW, kTargetH, 0}, clip,
                                           pos[0], pos[1], f);
                        const uint32_t ws = OpacityWeight(opacity);
                        for (size_t i = 0; i < alpha.size(); ++i) {
                            const uint16_t t = background[i];
                            ASSERT_EQ(alpha[i], covered[i] ? BlendPixels(pal[idx[i]], t, ws) : t)
                                << "alpha " << opacity << " frame " << f << " pixel " << i;
                            ASSERT_EQ(added[i], covered[i] ? AddPixels(pal[idx[i]], t) : t)
                                << "add frame " << f << " pixel " << i;
                        }
                    }
                }
            }
        }
    }
    pic.loaded.palettes15 = own;
}

// Pointing palettes15 at a copy of the sheet's own palettes turns the cached run colours off but
// keeps every colour: each draw must then give the same picture by the per-pixel path as by the
// cached runs.
// The loader marks the frames whose every stored row is one run across the box (those the plain
// draw copies as a rectangle) and no other.
TEST(SheetDraw, OnlyFramesWithEveryRowOneRunAcrossTheBoxAreOpaque) {
    Picture pic;
    MakeSheet(pic, 12345);
    for (int f = 0; f < pic.loaded.FrameCount(); ++f) {
        const V12Frame& src = pic.sheet.frames[static_cast<size_t>(f)];
        const int top = static_cast<int>(pic.loaded.Frame(f)->top);
        const int rows = static_cast<int>(pic.loaded.Frame(f)->rowCount);
        bool opaque = rows > 0;
        for (int y = top; y < top + rows; ++y)
            for (int x = 0; x < src.width; ++x)
                opaque = opaque && src.pixels[static_cast<size_t>(y) * src.width + x] >= 0;
        const uint32_t pitch = pic.loaded.Frame(f)->rowPitch;
        EXPECT_EQ(pitch != 0, opaque) << "frame " << f;
        if (opaque && rows > 1) {
            EXPECT_EQ(pic.loaded.rowStarts[pic.loaded.Frame(f)->firstRow + 1] -
                          pic.loaded.rowStarts[pic.loaded.Frame(f)->firstRow],
                      pitch)
                << "frame " << f;
        }
    }
    EXPECT_NE(pic.loaded.Frame(pic.loaded.FrameCount() - 2)->rowPitch, 0u);
    EXPECT_EQ(pic.loaded.Frame(pic.loaded.FrameCount() - 1)->rowPitch, 0u);
}

TEST(SheetDraw, CachedRunsGiveThePictureOfThePalettePath) {
    BuildShadeTables();
    Picture pic;
    MakeSheet(pic, 4242);
    ASSERT_NE(pic.loaded.runColours, nullptr);
    std::mt19937 rng(11);
    std::vector<uint16_t> background(kTargetW * kTargetH);
    for (auto& p : background)
        p = static_cast<uint16_t>(rng() & 0x7fff);
    uint16_t* own = pic.loaded.palettes15;
    std::vector<uint16_t> copy(own, own + static_cast<size_t>(pic.loaded.PaletteCount()) * 256);
    for (const Variant& v : Variants()) {
        for (int f = 0; f < pic.loaded.FrameCount(); ++f) {
            for (const Clip& k : kClips) {
                for (const auto& pos : kPositions) {
                    std::vector<uint16_t> cached = background, plain = background;
                    const SurfaceView clip{nullptr, k.x, k.y, k.w, k.h, 0};
                    pic.loaded.palettes15 = own;
                    v.draw(pic.loaded, SurfaceView{cached.data(), 0, 0, kTargetW, kTargetH, 0}, clip, pos[0],
                           pos[1], f);
                    pic.loaded.palettes15 = copy.data();
                    v.draw(pic.loaded, SurfaceView{plain.data(), 0, 0, kTargetW, kTargetH, 0}, clip, pos[0],
                           pos[1], f);
                    pic.loaded.palettes15 = own;
                    ASSERT_EQ(cached, plain) << v.name << " frame " << f << " at " << pos[0] << "," << pos[1]
                                             << " clip " << k.x << "," << k.y << " " << k.w << "x" << k.h;
                }
            }
        }
    }
}

// A frame stamped along a row gives the same pixels as the stamps drawn one by one: abutting and
// spaced stamps leftward and rightward, overlapping ones, runs cut by every clip edge, opacities at
// both ends and between, the cached colours and a palette set by the caller.
TEST(SheetDraw, RepeatedAlphaMatchesTheStampsDrawnInTurn) {
    Picture pic;
    MakeSheet(pic, 4242);
    std::vector<uint16_t> other = OtherPalettes();
    uint16_t* own = pic.loaded.palettes15;
    const std::vector<uint16_t> background = RandomTarget(8, 0x7fff);
    const int positions[][2] = {{10, 8}, {-5, 3}, {60, 40}, {-3, -4}, {65, 20}, {30, 50}};
    for (uint16_t* current : {own, other.data()}) {
        pic.loaded.palettes15 = current;
        for (int f = 0; f < pic.loaded.FrameCount(); ++f) {
            const int w = pic.loaded.Frame(f)->width;
            for (int count : {0, 1, 2, 3, 8, 17}) {
                for (int dx : {w, -w, w + 2, -(w + 3), 1, 0}) {
                    for (const Clip& k : kClips) {
                        const SurfaceView clip{nullptr, k.x, k.y, k.w, k.h, 0};
                        for (const auto& pos : positions) {
                            for (float opacity : {0.0f, 0.45f, 1.0f}) {
                                std::vector<uint16_t> got = background, want = background;
                                const SurfaceView gv{got.data(), 0, 0, kTargetW, kTargetH, 0};
                                const SurfaceView wv{want.data(), 0, 0, kTargetW, kTargetH, 0};
                                pic.loaded.DrawAlphaRepeated(gv, clip, pos[0], pos[1], f, opacity, count, dx);
                                for (int i = 0; i < count; ++i)
                                    pic.loaded.DrawAlpha(wv, clip, pos[0] + i * dx, pos[1], f, opacity);
                                ASSERT_EQ(got, want) << "frame " << f << " count " << count << " dx " << dx
                                                     << " at " << pos[0] << "," << pos[1] << " clip " << k.x
                                                     << "," << k.y << " " << k.w << "x" << k.h << " opacity "
                                                     << opacity << (current == own ? "" : " other palette");
                            }
                        }
                    }
                }
            }
        }
    }
    pic.loaded.palettes15 = own;
}

// Stamps enough to pass the gathered span's size: a one-pixel frame, and frames without holes of
// three and five distinct colours whose abutting stamps repeat them, cut by the clip mid-stamp.
TEST(SheetDraw, RepeatedAlphaOverALongRowMatchesTheStampsDrawnInTurn) {
    V12Sheet s;
    V12Palette pal{};
    for (size_t i = 0; i < pal.size(); ++i)
        pal[i] = static_cast<uint8_t>(i * 37);
    s.palettes.push_back(pal);
    for (int w : {1, 2, 3, 5}) {
        V12Frame f;
        f.width = w;
        f.height = 2;
        for (int i = 0; i < 2 * w; ++i)
            f.pixels.push_back(static_cast<int16_t>(10 + i));
        s.frames.push_back(f);
    }
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeV12(s, file));
    CV12HF sheet;
    ASSERT_EQ(sheet.LoadFromMemory(file.data(), file.size()), 0);
    constexpr int kW = 1700;
    std::vector<uint16_t> background(kW * 2);
    for (size_t i = 0; i < background.size(); ++i)
        background[i] = static_cast<uint16_t>(i * 97 & 0x7fff);
    const SurfaceView clip{nullptr, 4, 0, kW - 11, 2, 0};
    for (int frame = 0; frame < 4; ++frame) {
        const int w = sheet.Frame(frame)->width;
        for (int dx : {w, -w}) {
            const int count = 1600 / w, x = dx > 0 ? 1 : 1600;
            std::vector<uint16_t> got = background, want = background;
            sheet.DrawAlphaRepeated(SurfaceView{got.data(), 0, 0, kW, 2, 0}, clip, x, 0, frame, 0.7f, count,
                                    dx);
            for (int i = 0; i < count; ++i)
                sheet.DrawAlpha(SurfaceView{want.data(), 0, 0, kW, 2, 0}, clip, x + i * dx, 0, frame, 0.7f);
            EXPECT_EQ(got, want) << "frame " << frame << " dx " << dx;
            EXPECT_NE(got[100], background[100]); // the stamps did draw
        }
    }
}

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A crafted sheet whose second frame (palette 1) lies inside the first frame's run (palette 0):
// the same bytes have two colours, so no colour is cached and each frame draws its own.
TEST(SheetDraw, FramesSharingRunBytesDrawTheirOwnPalettes) {
    constexpr size_t kTable = 8 + 2 * 4 + 2 * 768, kA = kTable, kARun = kA + 16 + 6, kB = kARun + 8;
    std::vector<uint8_t> file(kARun + 64, 0);
    Put16(file, 4, 2); // palettes
    Put16(file, 6, 2); // frames
    Put16(file, 8, static_cast<uint16_t>(kA));
    Put16(file, 12, static_cast<uint16_t>(kB));
    for (size_t i = 0; i < 768; ++i) {
        file[16 + i] = static_cast<uint8_t>(i * 7);             // palette 0
        file[16 + 768 + i] = static_cast<uint8_t>(255 - i * 3); // palette 1
    }
    // Frame A: 64 by 1, palette 0, one row of one run of 64 pixels.
    Put16(file, kA + 4, 64);
    Put16(file, kA + 6, 1);
    Put16(file, kA + 16, 68);
    Put16(file, kA + 18, 0);
    Put16(file, kA + 20, 64);
    for (size_t i = 0; i < 64; ++i)
        file[kARun + i] = static_cast<uint8_t>(40 + i);
    // Frame B inside A's run: 8 by 1, palette 1, one run of 8 pixels.
    std::fill(file.begin() + static_cast<ptrdiff_t>(kB), file.begin() + static_cast<ptrdiff_t>(kB + 16),
              uint8_t{0});
    Put16(file, kB + 4, 8);
    Put16(file, kB + 6, 1);
    Put16(file, kB + 8, 1);
    Put16(file, kB + 16, 12);
    Put16(file, kB + 18, 0);
    Put16(file, kB + 20, 8);
    CV12HF sheet;
    std::string err;
    ASSERT_EQ(sheet.LoadFromMemory(file.data(), file.size(), &err), 0) << err;
    EXPECT_EQ(sheet.runColours, nullptr);
    const SurfaceView clip{nullptr, 0, 0, kTargetW, kTargetH, 0};
    for (int f : {0, 1}) {
        const int w = f == 0 ? 64 : 8;
        const uint8_t* run = file.data() + (f == 0 ? kARun : kB + 22);
        std::vector<uint16_t> drawn(kTargetW * kTargetH, 0), alpha = drawn;
        sheet.Draw(SurfaceView{drawn.data(), 0, 0, kTargetW, kTargetH, 0}, clip, 0, 0, f);
        sheet.DrawAlpha(SurfaceView{alpha.data(), 0, 0, kTargetW, kTargetH, 0}, clip, 0, 0, f, 1.0f);
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(drawn[static_cast<size_t>(x)], sheet.Colour(f, run[x]))
                << "frame " << f << " pixel " << x;
            ASSERT_EQ(alpha[static_cast<size_t>(x)], sheet.Colour(f, run[x]))
                << "frame " << f << " pixel " << x;
        }
    }
}

} // namespace
