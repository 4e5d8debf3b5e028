// The screen transitions run headless: every kind's end picture, clicks, the close path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
    const std::string base = std::string(MG_BINARY_DIR) + "/" + name;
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
    std::vector<uint16_t> riseEnd(picture.size());
    for (size_t i = 0; i < picture.size(); ++i)
        riseEnd[i] = shadeTables[6][picture[i]];
    const std::vector<uint16_t> black(picture.size(), 0), white(picture.size(), kWhite15);
    struct Case {
        int kind;
        const std::vector<uint16_t>* end;
    };
    const Case cases[] = {{1, &picture}, {2, &picture},  {3, &picture}, {4, &picture},
                          {5, &riseEnd}, {6, &black},    {7, &white},   {8, &picture},
                          {9, &picture}, {10, &picture}, {11, &black}};
    for (const Case& c : cases) {
        for (const int clickAt : {1, 3, 6, 0}) {
            SetUp();
            if (clickAt > 0)
                Script("@" + std::to_string(clickAt) + " button left down\n");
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
            if (!same) DumpOnFailure("transition_" + name, *c.end);
        }
    }
}

TEST_F(Transitions, AClickCutsTheDissolveShort) {
    Script("@3 button right down\n");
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
    Script("@2 button left down\n");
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

} // namespace
