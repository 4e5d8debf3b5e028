// The screen transitions run headless: every kind's end picture, clicks, the close path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/input.h"
#include "engine/app/random.h"
#include "engine/engine_test_env.h"
#include "engine/render/render_tables.h"
#include "engine/ui/transitions.h"

namespace {

std::vector<uint16_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint16_t> v(n);
    uint32_t s = seed;
    for (auto& p : v) {
        s = s * 1103515245u + 12345u;
        p = static_cast<uint16_t>((s >> 9) & 0x7fff);
    }
    return v;
}

std::vector<uint16_t> Screen() {
    return std::vector<uint16_t>(screenPixels, screenPixels + kScreenWidth * kScreenHeight);
}

// Writes the screen and the expected picture as BMP files for a person to compare.
void DumpOnFailure(const std::string& name, const std::vector<uint16_t>& expected) {
    const std::string base = MG_BINARY_DIR "/" + name;
    HeadlessDumpLastPresent((base + "_screen.bmp").c_str());
    std::vector<uint16_t> keep = Screen();
    std::memcpy(screenPixels, expected.data(), expected.size() * 2);
    RegisterScreenImage(screenPixels);
    SaveScreenBmp(0, 0, kScreenWidth, kScreenHeight, (base + "_expected.bmp").c_str());
    std::memcpy(screenPixels, keep.data(), keep.size() * 2);
}

class Transitions : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineForTest();
        BuildShadeTables();
        blurOff = 0;
        picture_.Alloc(kScreenWidth, kScreenHeight);
        const auto p = Pattern(size_t(kScreenWidth) * kScreenHeight, 7);
        std::memcpy(picture_.pixels, p.data(), p.size() * 2);
        const auto old = Pattern(size_t(kScreenWidth) * kScreenHeight, 99);
        std::memcpy(screenPixels, old.data(), old.size() * 2);
    }
    // Keeps the window open past the transition (the script closes it after its last line).
    void Script(const std::string& lines) {
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(lines + "@100000 mouse 1 1\n", &error), 0) << error;
    }
    SurfaceView View() const { return picture_.GetView(); }
    CSurface picture_;
};

TEST(DissolveStep, TheNineStepsCopyEveryPixelExactlyOnce) {
    struct Case {
        int w, h, destWidth;
    };
    for (const Case c : {Case{7, 5, 7}, Case{9, 9, 12}, Case{1, 1, 1}, Case{10, 4, 11}}) {
        std::vector<uint16_t> source(size_t(c.w) * c.h, 1);
        std::vector<int> copies(size_t(c.destWidth) * c.h, 0);
        const SurfaceView src{source.data(), 0, 0, c.w, c.h, c.w * 2};
        for (int step = 0; step < 9; ++step) {
            std::vector<uint16_t> dest(size_t(c.destWidth) * c.h, 0);
            DissolveStep(SurfaceView{dest.data(), 0, 0, c.destWidth, c.h, c.destWidth * 2}, src, step);
            for (size_t i = 0; i < dest.size(); ++i)
                copies[i] += dest[i];
        }
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.destWidth; ++x)
                EXPECT_EQ(copies[size_t(y) * c.destWidth + x], x < c.w ? 1 : 0)
                    << c.w << "x" << c.h << " at " << x << "," << y;
    }
}

TEST_F(Transitions, EveryKindLeavesItsOwnEndPictureWithOrWithoutAClick) {
    const std::vector<uint16_t> picture(picture_.pixels, picture_.pixels + kScreenWidth * kScreenHeight);
    // The rise from dark shows the picture at k / 8 on frame k; a click on a frame keeps that
    // frame's shade, without one it ends at 7/8.
    std::vector<std::vector<uint16_t>> shaded(kShadeTableCount, std::vector<uint16_t>(picture.size()));
    for (int k = 0; k < kShadeTableCount; ++k)
        for (size_t i = 0; i < picture.size(); ++i)
            shaded[size_t(k)][i] = shadeTables[k][picture[i]];
    const std::vector<uint16_t> black(picture.size(), 0), white(picture.size(), kWhite15);
    struct Case {
        int kind;
        const std::vector<uint16_t>* end;
        bool clickKeepsTheFrame;
    };
    const Case cases[] = {{1, &picture},         {2, &picture},  {3, &picture}, {4, &picture},
                          {5, &shaded[6], true}, {6, &black},    {7, &white},   {8, &picture},
                          {9, &picture},         {10, &picture}, {11, &black}};
    for (const Case& base : cases) {
        for (const int clickAt : {1, 3, 6, 0}) {
            Case c = base;
            if (c.clickKeepsTheFrame && clickAt > 0) c.end = &shaded[size_t(clickAt - 1)];
            SetUp();
            if (clickAt > 0)
                Script("@" + std::to_string(clickAt) + " button left down\n@" + std::to_string(clickAt + 2) +
                       " button left up\n");
            else
                Script("");
            inputState.inputFlags |= kPointerMode;
            framePeriodUs = 1234;
            const std::string name = "kind" + std::to_string(c.kind) + "_click" + std::to_string(clickAt);
            EXPECT_EQ(RunTransition(View(), c.kind, 30), 0) << name;
            EXPECT_EQ(framePeriodUs, 1234) << name;
            EXPECT_TRUE(inputState.inputFlags & kPointerMode) << name;
            const bool same = Screen() == *c.end;
            EXPECT_TRUE(same) << name;
            EXPECT_EQ(HeadlessLastPresent(), *c.end) << name << ": the end picture was presented";
            EXPECT_EQ(inputState.heldInput, 0u) << name << ": the click was waited out";
            if (!same) DumpOnFailure("transition_" + name, *c.end);
        }
    }
}

TEST_F(Transitions, AClickCutsTheDissolveShort) {
    Script("@3 button right down\n@4 button right up\n");
    EXPECT_EQ(DissolveIn(screenView, View(), 25), 0);
    // Three dissolve frames, then the whole picture.
    EXPECT_EQ(HeadlessPresentHashes().size(), 4u);
    EXPECT_EQ(0, std::memcmp(screenPixels, picture_.pixels, picture_.ByteCount()));

    SetUp();
    Script("");
    EXPECT_EQ(DissolveIn(screenView, View(), 25), 0);
    EXPECT_EQ(HeadlessPresentHashes().size(), 9u);
}

TEST_F(Transitions, FadeToBlackTakesNineDarkeningFramesAndOneBlack) {
    Script("");
    const auto before = Screen();
    EXPECT_EQ(FadeToBlack(screenView, 30), 0);
    EXPECT_EQ(HeadlessPresentHashes().size(), 10u);
    EXPECT_EQ(Screen(), std::vector<uint16_t>(before.size(), 0));

    SetUp();
    Script("@2 button left down\n@3 button left up\n");
    EXPECT_EQ(FadeToBlack(screenView, 30), 0);
    EXPECT_EQ(HeadlessPresentHashes().size(), 3u) << "two darkening frames, then black";
}

TEST_F(Transitions, KindSixFadesTheScreenAndIgnoresThePicture) {
    Script("");
    EXPECT_EQ(RunTransition(SurfaceView{}, kTransitionFadeToBlack, 30), 0);
    EXPECT_EQ(Screen(), std::vector<uint16_t>(Screen().size(), 0));
}

TEST_F(Transitions, UnknownKindsDoNothing) {
    Script("");
    const auto before = Screen();
    EXPECT_EQ(RunTransition(View(), 0, 30), 0);
    EXPECT_EQ(RunTransition(View(), 12, 30), 0);
    EXPECT_TRUE(HeadlessPresentHashes().empty());
    EXPECT_EQ(Screen(), before);
}

TEST_F(Transitions, TheClosingWindowEndsEveryKindWithMinusOneAndThePeriodBack) {
    for (int kind = 1; kind <= 11; ++kind) {
        SetUp();
        std::string error;
        ASSERT_EQ(HeadlessLoadScript("@2 close\n", &error), 0) << error;
        framePeriodUs = 4321;
        EXPECT_EQ(RunTransition(View(), kind, 30), -1) << "kind " << kind;
        EXPECT_EQ(framePeriodUs, 4321) << "kind " << kind;
    }
}

TEST_F(Transitions, TheMeltDrawsFromTheMainGeneratorAndFinishesWhole) {
    Script("");
    randState = RandState{};
    RandState expected = RandState{};
    // One start offset per row, then one step per row in each of the 34 frames.
    for (int i = 0; i < kScreenHeight * 35; ++i)
        RandNext(expected);
    EXPECT_EQ(MeltTransition(View(), 60), 0);
    EXPECT_EQ(randState.x, expected.x);
    EXPECT_EQ(randState.w, expected.w);
    EXPECT_EQ(HeadlessPresentHashes().size(), 35u) << "34 melt frames and the whole picture";
    EXPECT_EQ(0, std::memcmp(screenPixels, picture_.pixels, picture_.ByteCount()));
}

TEST_F(Transitions, APictureSmallerThanTheScreenOnlyCoversItsOwnPart) {
    CSurface small;
    ASSERT_EQ(small.Alloc(100, 50), 0);
    small.Fill(0x1234);
    const auto before = Screen();
    for (int kind : {1, 2, 3, 4, 8, 9}) {
        std::memcpy(screenPixels, before.data(), before.size() * 2);
        Script("");
        ASSERT_EQ(RunTransition(small.GetView(), kind, 60), 0) << kind;
        EXPECT_EQ(screenPixels[49 * kScreenWidth + 99], 0x1234) << kind;
        EXPECT_EQ(screenPixels[50 * kScreenWidth + 99], before[50 * kScreenWidth + 99]) << kind;
        EXPECT_EQ(screenPixels[49 * kScreenWidth + 100], before[49 * kScreenWidth + 100]) << kind;
    }
}

// The surface blend worked out per channel: (s8 * ws + t8 * (256 - ws)) >> 11.
uint16_t TransitMix(uint16_t s, uint16_t t, int ws) {
    auto channel = [&](int shift) {
        const int s8 = ((s >> shift) & 31) << 3, t8 = ((t >> shift) & 31) << 3;
        return ((s8 * ws + t8 * (256 - ws)) >> 11) << shift;
    };
    return static_cast<uint16_t>(channel(10) | channel(5) | channel(0));
}

// The whole screen as a frame in the middle of a transition must leave it: the expected value of
// each pixel from the picture's and the old screen's pixel there.
using TransitExpect = std::vector<uint16_t> (*)(const std::vector<uint16_t>& picture,
                                                const std::vector<uint16_t>& old);

std::vector<uint16_t> TransitPerPixel(const std::vector<uint16_t>& picture, const std::vector<uint16_t>& old,
                                      uint16_t (*at)(int x, int y, uint16_t p, uint16_t o)) {
    std::vector<uint16_t> out(old.size());
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const size_t i = size_t(y) * kScreenWidth + x;
            out[i] = at(x, y, picture[i], old[i]);
        }
    return out;
}

// Kind 1 after 7 frames (i = 2): in each band of 10 rows, rows 0-2 copied; row k of 3-6 blended at
// a quarter (source weight 64) once for each frame i in k - 4 .. 2; rows 7-9 not reached yet.
std::vector<uint16_t> TransitCrossFadeFrame7(const std::vector<uint16_t>& p, const std::vector<uint16_t>& o) {
    return TransitPerPixel(p, o, [](int, int y, uint16_t pic, uint16_t old) {
        const int k = y % 10;
        if (k <= 2) return pic;
        uint16_t d = old;
        for (int n = 0; n < 7 - k; ++n)
            d = TransitMix(pic, d, 64);
        return d;
    });
}

// Kind 4 after 2 frames: frame 1 (j = 1) copies nothing (j / 2 = 0 pixels a row); frame 2 copies,
// in every 20 by 20 block of the top-left quarter, the pixels (1, 0) and (0, 1) of the block
// 18 pixels down and right, and the same mirrored in the other three quarters.
std::vector<uint16_t> TransitBlocksFrame2(const std::vector<uint16_t>& p, const std::vector<uint16_t>& o) {
    std::vector<uint16_t> out = o;
    const int W = kScreenWidth, H = kScreenHeight;
    auto put = [&](int dx, int dy, int sx, int sy) { out[size_t(dy) * W + dx] = p[size_t(sy) * W + sx]; };
    for (int y0 = 0; y0 < H / 2; y0 += 20)
        for (int x0 = 0; x0 < W / 2; x0 += 20)
            for (const auto& [c, y] : {std::pair{x0 + 1, y0}, std::pair{x0, y0 + 1}}) {
                put(c + 18, y + 18, c, y);
                put(W - 1 - c - 18, y + 18, W - 1 - c, y);
                put(c + 18, H - 1 - y - 18, c, H - 1 - y);
                put(W - 1 - c - 18, H - 1 - y - 18, W - 1 - c, H - 1 - y);
            }
    return out;
}

// Kind 4 after 20 frames, the end of the first pass: every block holds its own pixels where its
// row and column within the quarter (mirrored toward the screen's corners) add up to an odd number,
// the rest is the old screen. The top quarters' blocks reach row 279 and the bottom ones' row 260,
// so the rows 260-279 both cover are whole.
std::vector<uint16_t> TransitBlocksFrame20(const std::vector<uint16_t>& p, const std::vector<uint16_t>& o) {
    return TransitPerPixel(p, o, [](int x, int y, uint16_t pic, uint16_t old) {
        const int mx = x < kScreenWidth / 2 ? x : kScreenWidth - 1 - x;
        const bool fromTop = y < 280 && ((mx + y) & 1);
        const bool fromBottom = y >= 260 && ((mx + kScreenHeight - 1 - y) & 1);
        return fromTop || fromBottom ? pic : old;
    });
}

// Kind 7 after 4 frames: the picture faded toward white keeping 1 - 4/16, source weight 192.
std::vector<uint16_t> TransitWhiteFrame4(const std::vector<uint16_t>& p, const std::vector<uint16_t>& o) {
    return TransitPerPixel(p, o,
                           [](int, int, uint16_t pic, uint16_t) { return TransitMix(pic, 0x7fff, 192); });
}

// Kind 9 after 3 frames: bands of 45 rows blended at half from the top (rows 0-134) and from the
// bottom (rows 405-539); the middle is the old screen.
std::vector<uint16_t> TransitSplitFrame3(const std::vector<uint16_t>& p, const std::vector<uint16_t>& o) {
    return TransitPerPixel(p, o, [](int, int y, uint16_t pic, uint16_t old) {
        return y < 135 || y >= 405 ? TransitMix(pic, old, 128) : old;
    });
}

// Kind 9 after 8 frames: the six closing frames blended every row once; the two opening frames
// copied rows 225-314 and then 180-224 and 315-359 from the middle out.
std::vector<uint16_t> TransitSplitFrame8(const std::vector<uint16_t>& p, const std::vector<uint16_t>& o) {
    return TransitPerPixel(p, o, [](int, int y, uint16_t pic, uint16_t old) {
        return y >= 180 && y < 360 ? pic : TransitMix(pic, old, 128);
    });
}

TEST_F(Transitions, AFrameInTheMiddleOfEachKindFollowsItsFormula) {
    struct Case {
        int kind, frames;
        TransitExpect expect;
    };
    const Case cases[] = {{1, 7, TransitCrossFadeFrame7}, {4, 2, TransitBlocksFrame2},
                          {4, 20, TransitBlocksFrame20},  {7, 4, TransitWhiteFrame4},
                          {9, 3, TransitSplitFrame3},     {9, 8, TransitSplitFrame8}};
    for (const Case& c : cases) {
        SetUp();
        const std::vector<uint16_t> picture(picture_.pixels, picture_.pixels + kScreenWidth * kScreenHeight);
        const std::vector<uint16_t> old = Screen();
        // The window closes at the end of the frame: the transition stops with that frame shown.
        std::string error;
        ASSERT_EQ(HeadlessLoadScript("@" + std::to_string(c.frames) + " close\n", &error), 0) << error;
        const std::string name = "kind" + std::to_string(c.kind) + "_frame" + std::to_string(c.frames);
        EXPECT_EQ(RunTransition(View(), c.kind, 30), -1) << name;
        EXPECT_EQ(HeadlessPresentHashes().size(), size_t(c.frames)) << name;
        const std::vector<uint16_t> want = c.expect(picture, old);
        const bool same = Screen() == want;
        EXPECT_TRUE(same) << name;
        if (!same) DumpOnFailure("transition_" + name, want);
    }
}

TEST_F(Transitions, TheWipeBlendsItsFirstBandAtHalfOpacityFromTheBottom) {
    // Stop after the first frame by closing the window: only the bottom band has changed.
    std::string error;
    ASSERT_EQ(HeadlessLoadScript("@1 close\n", &error), 0) << error;
    const auto before = Screen();
    EXPECT_EQ(WipeInVertical(View(), 30), -1);
    const int y = kScreenHeight - 1, top = kScreenHeight - kScreenHeight / 6;
    EXPECT_EQ(screenPixels[y * kScreenWidth + 5],
              BlendPixels(picture_.pixels[y * kScreenWidth + 5], before[y * kScreenWidth + 5], 128));
    EXPECT_EQ(screenPixels[(top - 1) * kScreenWidth + 5], before[(top - 1) * kScreenWidth + 5]);
}

// A button held through a dissolve is waited out at its end, unless the caller keeps held input
// going; once the last guard is gone the next transition waits it out again.
TEST_F(Transitions, HeldInputIsWaitedOutUnlessTheCallerKeepsIt) {
    struct Case {
        const char* name;
        int keepers;
    } cases[] = {{"waited out", 0}, {"kept", 1}, {"kept, nested", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Script("@1 button left down\n@40 button left up\n");
        {
            std::vector<std::unique_ptr<HeldInputThroughTransitions>> keep;
            for (int k = 0; k < c.keepers; ++k)
                keep.push_back(std::make_unique<HeldInputThroughTransitions>());
            EXPECT_EQ(DissolveIn(screenView, View(), 25), 0);
            EXPECT_EQ((inputState.heldInput & kInClick) != 0, c.keepers > 0);
            EXPECT_EQ(HeadlessPumpCount() < 40, c.keepers > 0);
        }
        EXPECT_EQ(DissolveIn(screenView, View(), 25), 0);
        EXPECT_EQ(inputState.heldInput & kInClick, 0u);
        EXPECT_GE(HeadlessPumpCount(), 40u);
    }
}

} // namespace
