// Text speed, as a ratio within one run: a screen of mixed text (English and
// Japanese lines in both text fonts, colour mark-up, about 2,000 glyphs) drawn
// into the screen image, against a plain copy of the 1 MB screen image.
// The fonts are the real ones, rasterised by the font builder at start.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/data/code_page.h"
#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "tools/mkdata/font_build.h"

namespace {

// lines and fontOf are parallel; ready stays false when any font step fails, and BM_TextScreen
// then skips.
struct TextScreen {
    std::vector<std::string> lines; // Shift-JIS
    std::vector<int> fontOf;        // font index of each line
    long glyphs = 0;
    bool ready = false;

    TextScreen() {
        // Builds, encodes and loads fonts 0 and 1 from memory; a failure prints the error and
        // leaves the object not ready.
        for (int f = 0; f < 2; ++f) {
            TextFontImage image;
            std::vector<uint8_t> file;
            std::string error;
            if (!BuildTextFont(f, DefaultFontSources(), image, error) ||
                !EncodeFontSheet(image.sheet, file, error) ||
                pfFonts[f].LoadSheet(file.data(), file.size(), &error) != 0 ||
                pfFonts[f].LoadAdvances(image.advances.data(), image.advances.size()) != 0) {
                std::fprintf(stderr, "bench_text: %s\n", error.c_str());
                return;
            }
            BuildFontPalettes(f, pfFonts[f].defaultPalette);
        }
        AttachFontPalettes();
        const char* english[] = {
            "$3Level$- 12  HP 340/400  SP 25/60  Sword of the Morning Star +3 (Atk 118, Hit 92, Eva 31)",
            "The platoon advances through the eastern gate; $1two$- squads hold the ridge until dusk falls.",
            "Arena Ladder - Round 4 of 6 - Winner takes the $5Golden Crest$- and 1,200 G. Next: Blue Lances.",
        };
        const char* japanese[] = {
            "剣士アルスの攻撃力が上がった！ "
            "$2スキル「疾風斬り」$-を覚えた。次の戦いに備えて装備を整えよう。今日も良い日だ。",
            "第三小隊は東の門を抜けて前進する。残り時間は$1あと十二ターン$-"
            "です。敵の増援に注意せよ。油断は禁物だ。",
            "ランク戦の結果：勝利　獲得ポイント＋１２０　現在の順位は第４位。$5新記録$-"
            "を達成しました。おめでとう！",
        };
        // 28 lines: even i is English in font 0, odd i is Japanese in font 1, each cycling through
        // its three strings by i / 2 % 3, so i = 5 takes japanese[2].
        for (int i = 0; i < 28; ++i) {
            const bool jp = i % 2 == 1;
            lines.push_back(jp ? FromUtf8String(japanese[i / 2 % 3]) : std::string(english[i / 2 % 3]));
            fontOf.push_back(jp ? 1 : 0);
        }
        for (const std::string& line : lines) {
            char stripped[512];
            StripTextMarkup(stripped, line.c_str());
            for (const char* p = stripped; *p;) {
                const auto b = static_cast<uint8_t>(*p);
                // In Shift-JIS, bytes below 0x80 and 0xA1..0xDF are one-byte characters and other
                // lead bytes take two, unless the next byte ends the string; only the ASCII space
                // is left out of the count, so "HP 340" counts 5.
                const bool single = b < 0x80 || (b >= 0xA1 && b <= 0xDF);
                glyphs += b != ' ';
                p += single || p[1] == 0 ? 1 : 2;
            }
        }
        ready = true;
    }

    void Draw() const {
        for (size_t i = 0; i < lines.size(); ++i) {
            CPfFont& font = pfFonts[fontOf[i]];
            font.DrawText(screenView, screenView, 8, 4 + static_cast<int>(i) * 19, lines[i].c_str());
            font.SelectPalette(-1);
        }
    }
};

const TextScreen& Screen() {
    static const TextScreen screen;
    return screen;
}

void BM_ScreenCopy(benchmark::State& state) {
    std::vector<uint16_t> source(kScreenWidth * kScreenHeight, 0x1234);
    for (auto _ : state) {
        std::memcpy(screenPixels, source.data(), sizeof screenPixels);
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
    // Reports bytes per second: one full screen image per iteration.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof screenPixels));
}
BENCHMARK(BM_ScreenCopy);

void BM_TextScreen(benchmark::State& state) {
    const TextScreen& screen = Screen();
    if (!screen.ready) {
        state.SkipWithError("fonts could not be built");
        return;
    }
    for (auto _ : state) {
        screen.Draw();
        benchmark::DoNotOptimize(screenPixels);
        benchmark::ClobberMemory();
    }
    // Items are glyphs, so the rate reads as glyphs per second; the counter shows the glyphs in
    // one screen.
    state.SetItemsProcessed(state.iterations() * screen.glyphs);
    state.counters["glyphs"] = static_cast<double>(screen.glyphs);
}
BENCHMARK(BM_TextScreen);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Screen(); // build the fonts before timing starts
    RatioReporter reporter({{"BM_TextScreen", "BM_ScreenCopy"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
