// Renderer speed, as ratios within one run:
// - our run-length sprite draw against SDL_BlitSurface with RLE acceleration on the same
//   sprites (BM_SpriteBlit_Ours / BM_SpriteBlit_SDL);
// - a full-screen shade-table pass and a full-screen BlendBlit against a plain 1 MB copy.
// Each ratio is printed after the table.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/render/image_sheet.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "bench/ratio_reporter.h"
#include "tools/mkdata/image_encode.h"

namespace {

constexpr uint16_t kColourKey = 0x7c1f; // never used by a sprite pixel

// Sprite-like frames: a filled blob with ragged edges and a few holes, palette colours
// that avoid the colour key.
struct Sprites {
    V12Sheet sheet;
    // The sheet after being encoded and loaded back from memory; BM_SpriteBlit_Ours draws from
    // this, not from sheet.
    CV12HF loaded;
    // One colour-keyed, run-length surface per frame, owned here and freed in the destructor;
    // index f matches sheet.frames[f].
    std::vector<SDL_Surface*> sdl;
    std::vector<std::pair<int, int>> positions;

    Sprites() {
        // A fixed seed gives the same colours, frame shapes and positions on every run, so both
        // sprite benchmarks draw identical work.
        std::mt19937 rng(2024);
        V12Palette pal{};
        uint16_t colours[256];
        for (int i = 0; i < 256; ++i) {
            uint16_t c = static_cast<uint16_t>(rng() & 0x7fff);
            // Flipping the lowest bit gives a value different from the key, and other colours are
            // left as they are.
            if (c == kColourKey) c ^= 1;
            colours[i] = c;
        }
        pal = PaletteFrom15(colours, 256);
        sheet.palettes.push_back(pal);
        for (int f = 0; f < 16; ++f) {
            // Each side is 32 to 79 pixels, as rng() % 48 yields 0..47.
            const int w = 32 + static_cast<int>(rng() % 48), h = 32 + static_cast<int>(rng() % 48);
            // Every pixel starts at -1, meaning empty; the blob loop below writes palette indices
            // 0..255 over it.
            V12Frame fr{w, h, 0, std::vector<int16_t>(static_cast<size_t>(w) * h, -1)};
            const double cx = w / 2.0, cy = h / 2.0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // dx and dy run from -1 at the left or top edge to near 1 at the other side; a
                    // pixel is filled when it lies inside an ellipse whose per-pixel radius edge
                    // is 0.85 to 0.9985, and rng() % 23 leaves about one inner pixel in 23 empty
                    // as a hole. With w = 40, x = 0 gives dx = -1, always outside.
                    const double dx = (x - cx) / cx, dy = (y - cy) / cy;
                    const double edge = 0.85 + 0.15 * ((rng() % 100) / 100.0);
                    if (dx * dx + dy * dy < edge * edge && rng() % 23 != 0)
                        fr.pixels[static_cast<size_t>(y) * w + x] = static_cast<int16_t>(rng() % 256);
                }
            sheet.frames.push_back(fr);
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB555);
            for (int y = 0; y < h; ++y) {
                // Rows are stepped by s->pitch, not by w, because SDL may pad each row.
                auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
                for (int x = 0; x < w; ++x) {
                    const int v = fr.pixels[static_cast<size_t>(y) * w + x];
                    row[x] = v < 0 ? kColourKey : colours[v];
                }
            }
            SDL_SetColorKey(s, SDL_TRUE, kColourKey);
            // SDL builds the run-length form on the first blit, which BM_SpriteBlit_SDL does
            // before its timed loop.
            SDL_SetSurfaceRLE(s, 1);
            sdl.push_back(s);
        }
        std::vector<uint8_t> file;
        EncodeV12(sheet, file);
        loaded.LoadFromMemory(file.data(), file.size());
        // Mostly inside the screen, some across its edges; one draw a line (y first), so every
        // compiler measures the same positions.
        for (int i = 0; i < 256; ++i) {
            // y falls in -40..539 and x in -40..959.
            const int y = static_cast<int>(rng() % 580) - 40;
            const int x = static_cast<int>(rng() % 1000) - 40;
            positions.emplace_back(x, y);
        }
    }
    ~Sprites() {
        for (SDL_Surface* s : sdl)
            SDL_FreeSurface(s);
    }
};

Sprites& TheSprites() {
    // Built once on the first call, before either timed loop starts, and shared by both sprite
    // benchmarks, so setup cost is never measured.
    static Sprites s;
    return s;
}

void BM_SpriteBlit_Ours(benchmark::State& state) {
    Sprites& sp = TheSprites();
    int64_t pixels = 0;
    // Each iteration draws all 256 positions, position i with frame i % 16, the same pairing
    // BM_SpriteBlit_SDL uses.
    for (auto _ : state) {
        for (size_t i = 0; i < sp.positions.size(); ++i)
            sp.loaded.Draw(screenView, screenView, sp.positions[i].first, sp.positions[i].second,
                           static_cast<int>(i % sp.sheet.frames.size()));
        benchmark::ClobberMemory();
        // pixels counts sprite draws (256 per iteration), so the items rate is sprites per second.
        pixels += static_cast<int64_t>(sp.positions.size());
    }
    state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_SpriteBlit_Ours);

void BM_SpriteBlit_SDL(benchmark::State& state) {
    Sprites& sp = TheSprites();
    // The surface wraps screenPixels without copying, so SDL draws into the same screen memory as
    // our path; freeing it at the end leaves that memory alone.
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormatFrom(screenPixels, kScreenWidth, kScreenHeight, 16,
                                                             kScreenPitch, SDL_PIXELFORMAT_RGB555);
    // One untimed pass lets SDL build its run-length encodings.
    for (size_t i = 0; i < sp.sdl.size(); ++i) {
        // SDL_BlitSurface reads only x and y from the destination rectangle, so the zero width and
        // height do not matter.
        SDL_Rect at{0, 0, 0, 0};
        SDL_BlitSurface(sp.sdl[i], nullptr, screen, &at);
    }
    int64_t count = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < sp.positions.size(); ++i) {
            SDL_Rect at{sp.positions[i].first, sp.positions[i].second, 0, 0};
            SDL_BlitSurface(sp.sdl[i % sp.sdl.size()], nullptr, screen, &at);
        }
        benchmark::ClobberMemory();
        count += static_cast<int64_t>(sp.positions.size());
    }
    state.SetItemsProcessed(count);
    SDL_FreeSurface(screen);
}
BENCHMARK(BM_SpriteBlit_SDL);

// The baseline: a plain copy of one screen image (1,036,800 bytes).
void BM_ScreenCopy_Baseline(benchmark::State& state) {
    // Static so the vector is made and filled once across all runs of this benchmark.
    static std::vector<uint16_t> other(kScreenWidth * kScreenHeight, 0x1234);
    for (auto _ : state) {
        std::memcpy(screenPixels, other.data(), sizeof screenPixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScreenCopy_Baseline);

void BM_ShadeTablePass(benchmark::State& state) {
    // The tables are built before the timed loop; the screen is not restored between iterations,
    // so each pass works on the previous pass's result.
    BuildShadeTables();
    for (auto _ : state) {
        ApplyShadeTable(screenView, 3);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShadeTablePass);

void BM_BlendBlitScreen(benchmark::State& state) {
    CSurface surface;
    // A screen-sized surface of one colour, blended onto the whole screen at 0,0 in every
    // iteration with 0.6 as the factor.
    surface.Alloc(kScreenWidth, kScreenHeight);
    surface.Fill(0x2a5f);
    for (auto _ : state) {
        surface.BlendBlit(screenView, screenView, 0, 0, 0.6f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlendBlitScreen);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Each pair is numerator then baseline; ratios are printed once the console table is done.
    RatioReporter reporter({{"BM_SpriteBlit_Ours", "BM_SpriteBlit_SDL"},
                            {"BM_ShadeTablePass", "BM_ScreenCopy_Baseline"},
                            {"BM_BlendBlitScreen", "BM_ScreenCopy_Baseline"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
