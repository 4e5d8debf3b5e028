/*
 * Drives the per-frame entry points RunFrameLoop, RunFrames, EndFrame, PumpFrame and
 * CheckScreenShotKey with scripted headless input. It checks what they return, how many frames
 * they present and that they restore framePeriodUs. Scripts tie events to pump counts with "@n",
 * and the tests read pump counts, present hashes, gameTick and inputState afterwards. Frame hooks
 * are swapped for recorders of battle log lines and system sounds. Each test gets a fresh
 * temporary folder as its executable folder, so screen shots land there and can be read back as
 * BMP files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/platform/bmp_file.h"
#include "engine/app/user_paths.h"
#include "engine/engine_test_env.h"

namespace {

// Filled by the recording hooks set in SetUp and cleared before each test.
std::vector<std::string> logLines;
std::vector<int> soundsPlayed;

class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineForTest();
        logLines.clear();
        soundsPlayed.clear();
        frameHooks.addBattleLogLine = [](const char* t) { logLines.push_back(t); };
        frameHooks.playSystemSound = [](int slot) { soundsPlayed.push_back(slot); };
        // mkdtemp replaces the X's in place, so the template must be a writable array.
        char tmpl[] = "/tmp/mg_frame_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Screen shots are written to the executable folder, so each test's shot lands at shot_.
        ASSERT_EQ(SetExeFolder(dir_.c_str()), 0);
        shot_ = dir_ + "/scr_shot.bmp";
    }
    void TearDown() override {
        // The shot must be removed before rmdir, which only removes an empty folder.
        std::remove(shot_.c_str());
        rmdir(dir_.c_str());
        // Points the executable folder back at the current directory once the temporary one is
        // gone.
        SetExeFolder(".");
    }
    bool ShotExists() const { return access(shot_.c_str(), F_OK) == 0; }
    std::string dir_, shot_;
};

TEST_F(FrameTest, RunFrameLoopReturnsTheCallbacksValueAfterPresentingItsFrame) {
    framePeriodUs = 777;
    std::vector<int> seen;
    int r = RunFrameLoop(
        [&](int n) {
            seen.push_back(n);
            // A nonzero result ends the loop, so only frame 0 runs and its value 5 comes back.
            return n == 0 ? 5 : 0;
        },
        30);
    EXPECT_EQ(r, 5);
    EXPECT_EQ(seen, std::vector<int>{0});
    // The stopping frame is still presented before the loop returns.
    EXPECT_EQ(HeadlessPresentHashes().size(), 1u);
    EXPECT_EQ(framePeriodUs, 777);
}

TEST_F(FrameTest, RunFrameLoopRunsAtItsRateAndRestoresThePeriodOnEveryWayOut) {
    struct Case {
        const char* name;
        const char* script; // "" keeps the window open
        int stopAt;         // frame whose callback returns the stop value
        int stopValue;
        int expected;
    };
    // When the window closes, the loop returns -1 whatever the callback would have returned.
    const Case cases[] = {
        {"callback stops", "", 3, 7, 7},
        {"callback returns -1", "", 2, -1, -1},
        {"window closes", "@2 close\n", 100, 1, -1},
    };
    for (const auto& c : cases) {
        ResetEngineForTest();
        if (*c.script) HeadlessLoadScript(c.script);
        framePeriodUs = 4242;
        int64_t seenPeriod = 0;
        int r = RunFrameLoop(
            [&](int n) {
                seenPeriod = framePeriodUs;
                return n == c.stopAt ? c.stopValue : 0;
            },
            30);
        EXPECT_EQ(r, c.expected) << c.name;
        // Inside the loop the period is the one for rate 30, 32258 µs; afterwards the caller's
        // 4242 is back in every case, including a closed window.
        EXPECT_EQ(seenPeriod, 32258) << c.name;
        EXPECT_EQ(framePeriodUs, 4242) << c.name;
    }
}

TEST_F(FrameTest, FramesAndTheGameTickStandStillWhileTheWindowIsInTheBackground) {
    // The same frames with and without a spell in the background: the frame after the loss
    // comes only once the focus is back, and the game tick has not moved meanwhile.
    struct Run {
        std::vector<uint32_t> pumps;
        uint32_t tick = 0;
        size_t presents = 0;
    };
    auto run = [](const char* script) {
        ResetEngineForTest();
        EXPECT_EQ(HeadlessLoadScript(script), 0);
        Run r;
        EXPECT_EQ(RunFrameLoop(
                      [&r](int) {
                          // Records the pump count each callback sees; a gap shows pumps that ran
                          // without a frame.
                          r.pumps.push_back(HeadlessPumpCount());
                          return 0;
                      },
                      30),
                  -1);
        r.tick = gameTick;
        r.presents = HeadlessPresentHashes().size();
        return r;
    };
    const Run away = run("@3 focus lost\n@10 focus gained\n@12 close\n");
    const Run plain = run("@6 close\n");
    // Focus is lost at pump 3, so pumps 4 through 9 pass with no callback until focus returns at
    // 10; both runs still call back six times.
    EXPECT_EQ(away.pumps, (std::vector<uint32_t>{0, 1, 2, 3, 10, 11}));
    EXPECT_EQ(plain.pumps, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_GT(plain.tick, 0u);
    // Six frames in each run give the same tick and present count, so the time in the background
    // added to neither.
    EXPECT_EQ(away.tick, plain.tick);
    EXPECT_EQ(away.presents, plain.presents);
}

TEST_F(FrameTest, RunFramesResultsAndSkip) {
    struct Case {
        const char* name;
        const char* script;
        int count;
        bool skippable;
        int failAt; // -1 none
        int expected;
        size_t presents;
    };
    // failAt 2 returns 9 and leaves only frames 0 and 1 presented, so the frame whose callback
    // fails is not presented. The right button at pump 3 ends a skippable run after three frames
    // with result 0.
    const Case cases[] = {
        {"all frames", "@100 close\n", 6, false, -1, 0, 6},
        {"callback result", "@100 close\n", 6, false, 2, 9, 2},
        {"right button skips", "@3 button right down\n@100 close\n", 6, true, -1, 0, 3},
        {"right button ignored when not skippable", "@3 button right down\n@100 close\n", 6, false, -1, 0, 6},
        {"window closes", "@4 close\n", 6, false, -1, -1, 3},
    };
    for (const auto& c : cases) {
        ResetEngineForTest();
        HeadlessLoadScript(c.script);
        framePeriodUs = 99;
        std::vector<int> seen;
        int r = RunFrames(
            60,
            [&](int i) {
                seen.push_back(i);
                return i == c.failAt ? 9 : 0;
            },
            c.count, c.skippable);
        EXPECT_EQ(r, c.expected) << c.name;
        EXPECT_EQ(HeadlessPresentHashes().size(), c.presents) << c.name;
        EXPECT_EQ(framePeriodUs, 99) << c.name;
        // Frame indices start at 0 in every case.
        EXPECT_EQ(seen.front(), 0) << c.name;
    }
}

TEST_F(FrameTest, EndFrameTicksPollsAndReportsTheClosingWindow) {
    HeadlessLoadScript("@1 key enter down\n@3 close\n");
    // The first EndFrame polls input, picking up the Enter from pump 1, and moves frameCounter to
    // 1.
    EXPECT_EQ(EndFrame(0), 0);
    EXPECT_EQ(inputState.pressedInput, kInEnter);
    EXPECT_EQ(frameCounter, 1u);
    EXPECT_EQ(EndFrame(0), 0);
    // Once the window has closed at pump 3, this EndFrame and every later one return -1.
    EXPECT_EQ(EndFrame(0), -1);
    EXPECT_EQ(EndFrame(0), -1);
    appFlags = 0;

    ResetEngineForTest();
    // With the quit flag set, EndFrame and PumpFrame both return -1 with no script event.
    appFlags = kAppQuit;
    EXPECT_EQ(EndFrame(0), -1);
    EXPECT_EQ(PumpFrame(0), -1);
}

TEST_F(FrameTest, EndFramePresentsOnlyWhileTheDisplayFlagIsSet) {
    // Without kDisplayPresents the frame still ends, but nothing is presented.
    displayFlags = 0;
    EndFrame(0);
    EXPECT_TRUE(HeadlessPresentHashes().empty());
    displayFlags = kDisplayPresents;
    EndFrame(0);
    EXPECT_EQ(HeadlessPresentHashes().size(), 1u);
}

TEST_F(FrameTest, BattleLogStandsStillWhileCtrlIsHeld) {
    static std::vector<int> advances;
    advances.clear();
    // Static so the captureless lambda can reach it; cleared first because a static outlives the
    // test.
    frameHooks.drawBattleLog = [](int advance) { advances.push_back(advance); };
    EndFrame(0);
    Apply("key ctrl down");
    EndFrame(0); // polls Ctrl
    EndFrame(0);
    // The drawing uses the Ctrl state that was already polled, so the frame that first polls Ctrl
    // still advances by 1; only the next frame stands still.
    EXPECT_EQ(advances, (std::vector<int>{1, 1, 0}));
}

// Reads a 24-bit BMP and checks that it is the screen image.
void ExpectBmpOfScreen(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 54-byte header plus 960 x 540 pixels at 3 bytes each; each 2880-byte row is already a
    // multiple of 4, so the rows need no padding.
    ASSERT_EQ(b.size(), 54u + 960u * 3 * 540);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // BMP header fields are little-endian 32-bit values.
    auto get32 = [&](size_t at) {
        return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
    };
    // Offsets 2, 10, 18, 22 and 28 hold the file size, pixel data offset, width, height and bits
    // per pixel.
    EXPECT_EQ(get32(2), b.size());
    EXPECT_EQ(get32(10), 54u);
    EXPECT_EQ(get32(18), 960u);
    EXPECT_EQ(get32(22), 540u);
    EXPECT_EQ(b[28], 24);
    // Samples every 7th row and every 13th column rather than every pixel.
    for (int y = 0; y < 540; y += 7) {
        for (int x = 0; x < 960; x += 13) {
            uint16_t p = screenPixels[y * 960 + x];
            // BMP rows are stored bottom-up, so screen row y is file row 539 - y; each pixel is
            // stored as blue, green, red.
            const uint8_t* q = &b[54 + size_t(539 - y) * 2880 + size_t(x) * 3];
            // Only the top 5 bits of each byte are compared with the 5-bit channels of the 15-bit
            // screen pixel, so any fill of the low 3 bits passes.
            ASSERT_EQ(q[0] >> 3, p & 31) << x << "," << y;
            ASSERT_EQ(q[1] >> 3, (p >> 5) & 31) << x << "," << y;
            ASSERT_EQ(q[2] >> 3, (p >> 10) & 31) << x << "," << y;
        }
    }
}

TEST_F(FrameTest, F8WritesOneScreenShotPerPress) {
    for (int i = 0; i < 960 * 540; ++i)
        screenPixels[i] = uint16_t((i * 7919) & 0x7fff);
    Apply("key f8 down");
    EndFrame(0);
    ASSERT_TRUE(ShotExists());
    ExpectBmpOfScreen(shot_);
    EXPECT_EQ(logLines, std::vector<std::string>{"Screen shot...Save OK [scr_shot.bmp]"});
    EXPECT_EQ(soundsPlayed, std::vector<int>{19});

    std::remove(shot_.c_str());
    for (int i = 0; i < 5; ++i)
        EndFrame(0); // still held: no new shot
    EXPECT_FALSE(ShotExists());
    // Releasing F8 and pressing it again writes a second shot and a second log line.
    Apply("key f8 up");
    EndFrame(0);
    Apply("key f8 down");
    EndFrame(0);
    EXPECT_TRUE(ShotExists());
    EXPECT_EQ(logLines.size(), 2u);
}

TEST_F(FrameTest, F8ReportsAFailedWriteAndPlaysNoSound) {
    SetExeFolder((dir_ + "/missing").c_str());
    Apply("key f8 down");
    ::testing::internal::CaptureStderr();
    // -1 reports a failed write; with the folder missing, the save cannot succeed.
    EXPECT_EQ(CheckScreenShotKey(), -1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(logLines, std::vector<std::string>{"Screen shot...Save failed [scr_shot.bmp]"});
    // The failure also goes to stderr, prefixed with the program name.
    EXPECT_EQ(err, "morvelgrisk3: Screen shot...Save failed [scr_shot.bmp]\n") << "seen without a window too";
    EXPECT_TRUE(soundsPlayed.empty());

    // With effects off a good shot is logged silently.
    SetExeFolder(dir_.c_str());
    options.flags &= ~kOptionSoundEffects;
    Apply("key f8 up");
    // 0 means no new press, so nothing is written while F8 is up.
    EXPECT_EQ(CheckScreenShotKey(), 0);
    Apply("key f8 down");
    // 1 means a shot was written, here without a sound because effects are off.
    EXPECT_EQ(CheckScreenShotKey(), 1);
    EXPECT_TRUE(soundsPlayed.empty());
}

} // namespace
