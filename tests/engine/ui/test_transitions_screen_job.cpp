// CScreenJob run headless: composing and showing pages, the scroll's modes, the click wait.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/image_globals.h"
#include "engine/data/le7_archive.h"
#include "engine/engine_test_env.h"
#include "engine/render/render_tables.h"
#include "engine/render/pixel.h"
#include "engine/ui/transitions.h"
#include "modal_contract.h"
#include "tools/mkdata/image_encode.h"
#include "tools/mkdata/le7_writer.h"

namespace {

// The sheet's only palette colour, so a screen pixel equal to it shows where the frame was drawn.
constexpr uint16_t kSheetColour = 0x03e0;

// Swaps the program's two screen surfaces for fresh ones in SetUp and hands the old ones back in
// TearDown; background_ (filled 0x2222) and sheet_ (one 6 by 4 frame) are what the tests compose
// pages from.
class ScreenJob : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineForTest();
        BuildShadeTables();
        blurOff = 0;
        // The two screen surfaces are the program's: the UI tests draw into the ones the data
        // set's loading allocated. These tests start from fresh ones and give the old back.
        keptSavedScreen_ = std::move(savedScreen);
        keptWorkSurface_ = std::move(workSurface);
        // Alloc returns 0 on success; the distinct fills 0x0101 and 0x2222 let a test tell an
        // untouched page from drawn background.
        ASSERT_EQ(savedScreen.Alloc(kScreenWidth, kScreenHeight), 0);
        ASSERT_EQ(workSurface.Alloc(kScreenWidth, kScreenHeight), 0);
        savedScreen.Fill(0x0101);
        ASSERT_EQ(background_.Alloc(kScreenWidth, kScreenHeight), 0);
        background_.Fill(0x2222);
        // A 6 by 4 frame of one colour.
        V12Sheet sheet;
        sheet.palettes.push_back(PaletteFrom15(&kSheetColour, 1));
        // 24 = 6 * 4 pixels, each index 0 into the one-entry palette, so every pixel of the frame
        // is kSheetColour.
        sheet.frames.push_back(V12Frame{6, 4, 0, std::vector<int16_t>(24, 0)});
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodeV12(sheet, bytes));
        ASSERT_EQ(sheet_.LoadFromMemory(bytes.data(), bytes.size()), 0);
    }
    void TearDown() override {
        savedScreen = std::move(keptSavedScreen_);
        workSurface = std::move(keptWorkSurface_);
    }
    // ASSERT_EQ inside a helper returns only from the helper, so a bad script stops Script, not
    // the calling test; each script gets a last mouse event at frame 100000.
    void Script(const std::string& lines) {
        std::string error;
        ASSERT_EQ(HeadlessLoadScript(lines + "@100000 mouse 1 1\n", &error), 0) << error;
    }
    // Row-major with no bounds check: callers keep x below kScreenWidth and y on screen.
    static uint16_t ScreenAt(int x, int y) { return screenPixels[y * kScreenWidth + x]; }

    CSurface background_;
    CV12HF sheet_;

  private:
    CSurface keptSavedScreen_;
    CSurface keptWorkSurface_;
};

// A job built over a background targets savedScreen; InitForScene moves the target to workSurface
// and drops the background, and SetSurfaces(nullptr) leaves no target at all.
TEST_F(ScreenJob, StartsWithTheDefaultsOverSavedScreenOrWorkSurface) {
    CScreenJob job(&background_);
    EXPECT_EQ(job.scrollSpeed, -1);
    EXPECT_EQ(job.scrollLimit, 540);
    EXPECT_EQ(job.scrollMode, 2);
    EXPECT_EQ(job.speedUpFactor, 19);
    EXPECT_EQ(job.edgeFadeRows, 48);
    EXPECT_EQ(job.cursorY, 440);
    EXPECT_EQ(job.clickX, -1);
    EXPECT_EQ(job.TargetView().pixels, savedScreen.pixels);
    EXPECT_EQ(job.Background().pixels, background_.pixels);

    job.InitForScene();
    EXPECT_EQ(job.TargetView().pixels, workSurface.pixels);
    EXPECT_EQ(job.Background().pixels, nullptr);

    job.SetSurfaces(nullptr);
    EXPECT_EQ(job.TargetView().pixels, nullptr);
}

// Show returns 0 yet presents nothing both with no page set and, after a background is given, with
// the target surface cleared.
TEST_F(ScreenJob, ShowWithoutABackgroundOrPageShowsNothing) {
    Script("");
    CScreenJob job;
    EXPECT_EQ(job.Show(kTransitionDissolve, 30), 0);
    job.SetBackground(background_);
    job.SetSurfaces(nullptr);
    EXPECT_EQ(job.Show(kTransitionDissolve, 30), 0);
    EXPECT_TRUE(HeadlessPresentHashes().empty());
}

// The frame sits at x 100..105, y 50..53, so (102, 51) is inside it and (99, 51) is background;
// the same pixel is checked on the screen and on savedScreen.
TEST_F(ScreenJob, ShowComposesThePageAndBringsItOn) {
    Script("");
    CScreenJob job(&background_);
    job.image = &sheet_;
    job.imageX = 100;
    job.imageY = 50;
    EXPECT_EQ(job.Show(kTransitionDissolve, 30), 0);
    EXPECT_EQ(HeadlessPresentHashes().size(), 9u);
    EXPECT_EQ(ScreenAt(0, 0), 0x2222);
    EXPECT_EQ(ScreenAt(102, 51), kSheetColour);
    EXPECT_EQ(savedScreen.pixels[51 * kScreenWidth + 102], kSheetColour) << "composed on the page";
    EXPECT_EQ(savedScreen.pixels[51 * kScreenWidth + 99], 0x2222);
}

TEST_F(ScreenJob, LoadBackgroundReadsAVhPictureAndKeepsTheOldOneOnFailure) {
    // mkdtemp replaces the XXXXXX in place and returns null on failure.
    char name[] = "/tmp/mg_screenjob_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string dir = name;
    std::vector<uint8_t> vh;
    // A 2 by 2 picture whose last pixel, index 3, is 0x7fff.
    ASSERT_TRUE(EncodeVh(2, 2, {1, 2, 3, 0x7fff}, vh));
    std::vector<uint8_t> archive;
    ASSERT_EQ(BuildLe7(Le7PackFolder{"DATA", {{"PAGE.VH", vh}}, {}}, Le7PackOptions{}, archive, nullptr), 0);
    std::FILE* f = std::fopen((dir + "/DATA.LE7").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(archive.data(), 1, archive.size(), f), archive.size());
    std::fclose(f);
    SetArchiveFolder(dir);

    CScreenJob job(&background_);
    EXPECT_EQ(job.LoadBackground("PAGE.VH"), 0);
    ASSERT_NE(job.Background().pixels, nullptr);
    EXPECT_EQ(job.Background().width, 2);
    EXPECT_EQ(job.Background().pixels[3], 0x7fff);
    // The failed load returns -1 and the width stays 2, so the picture loaded before is kept.
    EXPECT_EQ(job.LoadBackground("MISSING.VH"), -1);
    EXPECT_EQ(job.Background().width, 2);

    // Points the archives back at the usual folder so later tests read the built data set.
    CloseArchive();
    SetArchiveFolder("dt");
    std::filesystem::remove_all(dir);
}

TEST_F(ScreenJob, FadeEdgesDarkensTheTopAndBottomRows) {
    CScreenJob job;
    std::vector<uint16_t> px(size_t(4) * 100, kWhite15);
    // Pitch is in bytes: 4 pixels * 2 bytes = 8.
    job.FadeEdges(SurfaceView{px.data(), 0, 0, 4, 100, 8});
    EXPECT_EQ(px[0], 0) << "row 0 black";
    EXPECT_EQ(px[99 * 4 + 3], 0) << "the last row black";
    // Row 24 keeps 24 / 48 of itself: (248 * 128) >> 11 = 15 on every channel.
    EXPECT_EQ(px[24 * 4], Pack15(15, 15, 15));
    // Row 75 is 24 rows up from the last row, 99, so it is darkened as row 24 is.
    EXPECT_EQ(px[(99 - 24) * 4], Pack15(15, 15, 15));
    // With edgeFadeRows 48, row 48 and row 51 lie outside both faded bands and keep full white.
    EXPECT_EQ(px[48 * 4], kWhite15) << "past the edge rows";
    EXPECT_EQ(px[51 * 4], kWhite15);
}

// Each case gives the mode, speed and input script with the expected return (1 when skipped),
// number of presents and final scrollPosition. Worked: mode 2 at speed 5 with no input takes 109
// frames, 109 * 5 = 545 being the first position past 540; in mode 3 held Esc moves -3 * 20 = -60
// a frame, reaching -600 in 10 frames.
TEST_F(ScreenJob, ScrollModesAndTheirInputs) {
    struct Case {
        const char* name;
        int mode, speed;
        const char* script;
        int result;
        size_t presents;
        int position;
    };
    const Case cases[] = {
        // Enter held from the start: (1 + 19) * speed a frame, 28 frames to pass 540.
        {"mode 2 speed-up", 2, 1, "@1 key enter down\n@40 key enter up\n", 0, 28, 560},
        {"mode 2 no input", 2, 5, "", 0, 109, 545},
        {"mode 2 Esc skips", 2, 1, "@3 key esc down\n@5 key esc up\n", 1, 3, 4},
        {"mode 2 right button skips", 2, 1, "@2 button right down\n@5 button right up\n", 1, 2, 3},
        {"mode 1 Space skips", 1, 1, "@2 key space down\n@5 key space up\n", 1, 2, 3},
        {"mode 3 Esc only speeds up", 3, -3, "@1 key esc down\n@20 key esc up\n", 0, 10, -600},
        {"mode 3 at speed 0 ends at once", 3, 0, "", 0, 0, 0},
        {"mode 2 at speed 0 waits for Esc", 2, 0, "@4 key esc down\n@5 key esc up\n", 1, 4, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a reset engine and newly allocated surfaces.
        SetUp();
        Script(c.script);
        // A key pressed at frame 1 is also marked held directly, so it counts as held from the
        // first frame of the scroll.
        if (std::strstr(c.script, "@1 key enter") || std::strstr(c.script, "@1 key esc"))
            inputState.heldInput = std::strstr(c.script, "enter") ? kInEnter : kInEsc;
        CScreenJob job(&background_);
        job.image = &sheet_;
        job.scrollMode = uint8_t(c.mode);
        job.scrollSpeed = c.speed;
        EXPECT_EQ(job.Scroll(), c.result) << c.name;
        EXPECT_EQ(HeadlessPresentHashes().size(), c.presents) << c.name;
        EXPECT_EQ(job.scrollPosition, c.position) << c.name;
        // Whatever the mode or outcome, Scroll returns only after the held input is released.
        EXPECT_EQ(inputState.heldInput, 0u) << c.name << ": held inputs are waited out";
    }
}

TEST_F(ScreenJob, ScrollDrawsTheFrameAtItsPositionOverTheBackground) {
    std::string error;
    ASSERT_EQ(HeadlessLoadScript("@1 close\n", &error), 0) << error;
    CScreenJob job(&background_);
    job.image = &sheet_;
    job.imageX = 300;
    job.scrollPosition = 200;
    job.scrollSpeed = 10;
    // The close at frame 1 ends the scroll with -1 after drawing.
    EXPECT_EQ(job.Scroll(), -1);
    EXPECT_EQ(ScreenAt(302, 211), kSheetColour);
    // Rows 211 and 209 fall on either side of the frame's top edge.
    EXPECT_EQ(ScreenAt(302, 209), 0x2222);
    EXPECT_EQ(ScreenAt(302, 0), 0) << "the top edge faded";
}

// Filled by the sound hook set in the click-wait test.
std::vector<int> soundsPlayed;

TEST_F(ScreenJob, WaitClickWaitsForAClickThenBlursTheScreen) {
    soundsPlayed.clear();
    frameHooks.playSystemSound = [](int slot) { soundsPlayed.push_back(slot); };
    Script("@4 mouse 321 123\n@4 button left down\n@6 button left up\n");
    CScreenJob job(&background_);
    // cursorY 5000 keeps the click cursor off the screen, so the last present can be compared with
    // a blur of the page alone.
    job.cursorY = 5000; // the click cursor off the screen: the blurred screen is the page alone
    std::vector<uint16_t> page(size_t(kScreenWidth) * kScreenHeight);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = (i / 7) % 2 ? kWhite15 : 0;
    // Two bytes a pixel, so size() * 2 bytes.
    std::memcpy(savedScreen.pixels, page.data(), page.size() * 2);
    int calls = 0;
    EXPECT_EQ(job.WaitClick(0,
                            [&](int) {
                                ++calls;
                                return 0;
                            }),
              0);
    // The click lands at frame 4, so the per-frame callback ran for the three frames before it.
    EXPECT_EQ(calls, 3) << "one call a frame until the click";
    EXPECT_EQ(job.clickX, 321);
    EXPECT_EQ(job.clickY, 123);
    // The last present is the blurred page.
    std::vector<uint16_t> blurred = page;
    BlurRect(SurfaceView{blurred.data(), 0, 0, kScreenWidth, kScreenHeight, kScreenPitch}, 2, 0, 0,
             kScreenWidth, kScreenHeight);
    EXPECT_EQ(HeadlessLastPresent(), blurred);
    EXPECT_EQ(soundsPlayed, (std::vector<int>{2, 19})) << "the click, then the page leaving";
}

// Mode 2 composes the image onto savedScreen and shows it without the blur that mode 0 applies
// after the click.
TEST_F(ScreenJob, WaitClickModeTwoComposesThePageAndHoldsItStill) {
    Script("@3 mouse 40 50\n@3 button left down\n@5 button left up\n");
    CScreenJob job(&background_);
    job.image = &sheet_;
    job.imageX = 100;
    job.imageY = 50;
    EXPECT_EQ(job.WaitClick(2), 0);
    EXPECT_EQ(savedScreen.pixels[51 * kScreenWidth + 102], kSheetColour) << "composed on the page";
    EXPECT_FALSE(HeadlessPresentHashes().empty());
    // Shown as it is: no blur after the click.
    EXPECT_EQ(ScreenAt(102, 51), kSheetColour);
    EXPECT_EQ(ScreenAt(99, 51), 0x2222);
    EXPECT_EQ(job.clickX, 40);
    EXPECT_EQ(job.clickY, 50);
}

// Any pad button ends the wait, as it ends a message box's, not only those shared with keys.
TEST_F(ScreenJob, WaitClickEndsOnAnyPadButton) {
    // Pad buttons 1, 4 and 9, each pressed at frame 3.
    for (int button : {1, 4, 9}) {
        ResetEngineForTest(); // the script's frames count from here
        Script("@3 pad " + std::to_string(button) + " down\n@5 pad " + std::to_string(button) + " up\n");
        CScreenJob job(&background_);
        int frames = 0;
        EXPECT_EQ(job.WaitClick(0,
                                [&](int) {
                                    ++frames;
                                    // Returning -1 after 20 frames makes a button the wait ignores
                                    // end the test instead of hanging it.
                                    return frames > 20 ? -1 : 0;
                                }),
                  0)
            << "button " << button;
        // Pressed at frame 3, the button must end the wait within 4 callback frames.
        EXPECT_LE(frames, 4) << "button " << button;
    }
}

TEST_F(ScreenJob, WaitClickUnwindsWhenTheCallbackOrTheWindowSaysSo) {
    Script("");
    CScreenJob job(&background_);
    // A callback returning -1 ends the wait at once with -1; a window close does the same.
    EXPECT_EQ(job.WaitClick(0, [](int) { return -1; }), -1);

    std::string error;
    ASSERT_EQ(HeadlessLoadScript("@3 close\n", &error), 0) << error;
    EXPECT_EQ(job.WaitClick(1), -1);
}

} // namespace

namespace {

// Each modal call is run under several input scripts, each paired with the return value it must
// give; the 11 transition kinds share the same three scripts.
TEST(ScreenJobContract, PagesScrollsAndTransitionsGiveBackWhatTheyBorrow) {
    CSurface picture;
    ASSERT_EQ(picture.Alloc(kScreenWidth, kScreenHeight), 0);
    picture.Fill(0x1111);
    uitest::CheckModalContract([] { return CScreenJob(nullptr).WaitClick(2); },
                               {{"a click", "@3 button left down\n@5 button left up\n", 0},
                                {"the window closes", "@2 close\n", -1}});
    uitest::CheckModalContract([] { return CScreenJob(nullptr).WaitClick(0); },
                               {{"a click", "@3 button left down\n@5 button left up\n", 0},
                                {"Esc", "@3 key esc down\n@4 key esc up\n", 0},
                                {"the window closes", "@2 close\n", -1}});
    uitest::CheckModalContract(
        [&] {
            CScreenJob job(&picture);
            // At speed 60 an unhindered scroll runs its course within a few frames.
            job.scrollSpeed = 60;
            return job.Scroll();
        },
        {{"runs its course", "", 0},
         {"Esc skips", "@3 key esc down\n@4 key esc up\n", 1},
         {"Enter speeds up", "@2 key enter down\n@9 key enter up\n", 0},
         {"the window closes", "@2 close\n", -1}});
    for (int kind = 1; kind <= 11; ++kind) {
        SCOPED_TRACE(kind);
        uitest::CheckModalContract([&] { return RunTransition(picture.GetView(), kind, 30); },
                                   {{"runs its course", "", 0},
                                    {"a click", "@2 button left down\n@3 button left up\n", 0},
                                    {"the window closes", "@2 close\n", -1}});
    }
}

} // namespace
