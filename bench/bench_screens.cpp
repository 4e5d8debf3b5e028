// Campaign screen drawing as ratios within one run, against a plain copy of the 1,036,800-byte
// screen image: one frame of the staff roll over a 1,000-line credits file, its window full of
// lines in the real Japanese text font (only the lines inside the window are drawn).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/data/text_lines.h"
#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "screens/campaign/staff_roll.h"
#include "tools/mkdata/font_build.h"

namespace {

constexpr size_t kPixels = size_t(kScreenWidth) * kScreenHeight;

struct RollSetUp {
    CTextLines lines;
    bool ready = false;
    RollSetUp() {
        TextFontImage image;
        std::vector<uint8_t> file;
        std::string error;
        if (!BuildTextFont(1, DefaultFontSources(), image, error) ||
            !EncodeFontSheet(image.sheet, file, error) ||
            pfFonts[1].LoadSheet(file.data(), file.size(), &error) != 0 ||
            pfFonts[1].LoadAdvances(image.advances.data(), image.advances.size()) != 0) {
            std::fprintf(stderr, "bench_screens: %s\n", error.c_str());
            return;
        }
        BuildFontPalettes(1, pfFonts[1].defaultPalette);
        AttachFontPalettes();
        BuildShadeTables();
        std::string text;
        for (int i = 0; i < 999; ++i)
            text += (i % 3 == 0 ? "Programming and Direction " : "Placeholder Name Number ") +
                    std::to_string(i) + "\r\n";
        text += "#";
        ready = lines.SplitLines(text.data(), text.size()) == 0;
    }
};

RollSetUp& SetUp() {
    static RollSetUp s;
    return s;
}

void BM_ScreenCopy(benchmark::State& state) {
    std::vector<uint16_t> source(kPixels, 0x1234);
    for (auto _ : state) {
        std::memcpy(screenPixels, source.data(), kPixels * 2);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenCopy);

void BM_StaffRollFrame(benchmark::State& state) {
    RollSetUp& s = SetUp();
    if (!s.ready) {
        state.SkipWithError("fonts or lines not made");
        return;
    }
    StaffRollState roll;
    roll.lines = &s.lines;
    roll.endLine = StaffRollEndLine(s.lines);
    for (auto _ : state) {
        roll.scroll = 11000; // the middle of the file: the window is full of lines
        benchmark::DoNotOptimize(DrawStaffRollFrame(roll, 0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StaffRollFrame);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter({{"BM_StaffRollFrame", "BM_ScreenCopy"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
