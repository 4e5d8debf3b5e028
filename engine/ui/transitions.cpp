// The screen transitions: fades, dissolves, wipes, the melt and the block dissolve.
#include "engine/ui/transitions.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "engine/app/clocks.h"
#include "engine/app/input.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/render/pixel.h"
#include "engine/render/render_tables.h"

namespace {

constexpr uint32_t kClickBits = kInClick | kInRightClick;

// Row and column of the dissolve's position in every 3 by 3 cell, by step.
constexpr int kDissolveRows[9] = {0, 2, 0, 2, 1, 0, 2, 1, 1};
constexpr int kDissolveColumns[9] = {0, 2, 2, 0, 1, 1, 1, 0, 2};

// Sets the frame period for a transition's rate and gives the old one back on every way out.
class TransitionRate {
  public:
    explicit TransitionRate(int rate) { framePeriodUs = FramePeriodForRate(rate); }

  private:
    FramePeriodGuard guard_;
};

// Keeps the pointer-mode bit of the input record as it was when made.
class PointerModeKeeper {
  public:
    PointerModeKeeper() : bit_(PointerModeBit()) {}
    ~PointerModeKeeper() { SetPointerModeBit(bit_); }
    PointerModeKeeper(const PointerModeKeeper&) = delete;
    PointerModeKeeper& operator=(const PointerModeKeeper&) = delete;

  private:
    uint8_t bit_;
};

// The second half of every transition frame: present, pump, tick and poll. -1 when the window
// is closing, 1 when the left or right button was newly pressed, else 0.
int EndTransitionFrame() {
    PresentPaced();
    if (PumpFrame(0) == -1) return -1;
    return (inputState.pressedInput & kClickBits) ? 1 : 0;
}

// Live HeldInputThroughTransitions guards.
int heldInputKeepers = 0;

// The normal end of a transition: the click sparkles cleared, and a click or key that is still
// held waited out, so the caller's next loop does not read it as a new press (unless a caller
// keeps held input going). 0, or -1 when the window closes during that wait.
int EndTransition() {
    ClearClickSparkles();
    return heldInputKeepers > 0 ? 0 : WaitOutHeldInput();
}

// The last frame of a transition: present, then end it.
int FinishTransition() {
    PresentPaced();
    return EndTransition();
}

inline uint16_t* RowOf(const SurfaceView& v, int y) {
    return v.pixels + static_cast<ptrdiff_t>(y) * v.width;
}

// The part two pictures have in common, from their top-left corners.
struct Overlap {
    int w = 0, h = 0;
};
Overlap OverlapOf(const SurfaceView& a, const SurfaceView& b) {
    if (a.pixels == nullptr || b.pixels == nullptr) return {};
    return {std::max(0, std::min(a.width, b.width)), std::max(0, std::min(a.height, b.height))};
}

void CopyRows(const SurfaceView& dest, const SurfaceView& source, int y, int rows) {
    const Overlap o = OverlapOf(dest, source);
    const int y0 = std::max(y, 0), y1 = std::min(y + rows, o.h);
    for (int r = y0; r < y1; ++r)
        std::memmove(RowOf(dest, r), RowOf(source, r), static_cast<size_t>(o.w) * 2);
}

void CopyWhole(const SurfaceView& dest, const SurfaceView& source) {
    CopyRows(dest, source, 0, OverlapOf(dest, source).h);
}

// dest := table[source] over the overlap.
void MapWhole(const SurfaceView& dest, const SurfaceView& source, const uint16_t* table) {
    const Overlap o = OverlapOf(dest, source);
    for (int r = 0; r < o.h; ++r) {
        uint16_t* d = RowOf(dest, r);
        const uint16_t* s = RowOf(source, r);
        for (int i = 0; i < o.w; ++i)
            d[i] = table[s[i] & 0x7fff];
    }
}

void FillWhole(const SurfaceView& view, uint16_t colour) {
    if (view.pixels == nullptr) return;
    for (int r = 0; r < view.height; ++r)
        std::fill_n(RowOf(view, r), view.width, colour);
}

// The picture as a borrowed surface, for the clipped blits.
CSurface Borrowed(const SurfaceView& picture) {
    CSurface s;
    s.Borrow(picture.pixels, picture.width, picture.height, picture.width * 2);
    return s;
}

// Shows the picture at k / 8 brightness for k = 1 .. 7; a click stops it at the shade reached.
int RiseFromDark(const SurfaceView& picture, int rate) {
    TransitionRate period(rate);
    for (int k = 0; k < kShadeTableCount; ++k) {
        MapWhole(screenView, picture, shadeTables[k]);
        const int r = EndTransitionFrame();
        if (r == -1) return -1;
        if (r == 1) break;
    }
    return EndTransition();
}

// The picture fades toward white over 15 frames, then the screen turns white.
int FadeToWhite(const SurfaceView& picture, int rate) {
    TransitionRate period(rate);
    const Overlap o = OverlapOf(screenView, picture);
    for (int i = 1; i <= 15; ++i) {
        const float keep = 1.0f - static_cast<float>(i) / 16.0f;
        for (int r = 0; r < o.h; ++r) {
            CSurface row;
            row.Borrow(RowOf(picture, r), o.w, 1, o.w * 2);
            row.CopyToFadedWhite(RowOf(screenView, r), static_cast<size_t>(o.w) * 2, keep);
        }
        const int r = EndTransitionFrame();
        if (r == -1) return -1;
        if (r == 1) break;
    }
    FillWhole(screenView, kWhite15);
    return FinishTransition();
}

// A grey copy of the picture dissolves in, then the picture itself; with clearPicture the
// picture is cleared to black once its grey copy is made.
int GreyThenPicture(const SurfaceView& picture, int rate, bool clearPicture) {
    CSurface grey;
    if (picture.pixels == nullptr || grey.Alloc(picture.width, picture.height) != 0) return -1;
    SurfaceView greyView = grey.GetView();
    greyView.width = grey.RowStride();
    CopyWhole(greyView, picture);
    GrayscaleRect(greyView, 0, 0, picture.width, picture.height);
    if (clearPicture) FillWhole(picture, 0);
    if (DissolveIn(screenView, greyView, rate) == -1) return -1;
    return DissolveIn(screenView, picture, rate);
}

} // namespace

HeldInputThroughTransitions::HeldInputThroughTransitions() {
    ++heldInputKeepers;
}
HeldInputThroughTransitions::~HeldInputThroughTransitions() {
    --heldInputKeepers;
}

int WaitOutHeldInput() {
    if ((inputState.heldInput & ~kInShift) == 0) return 0;
    return DrainInput(true);
}

int RunTransition(const SurfaceView& picture, int kind, int rate) {
    PointerModeKeeper pointerMode;
    switch (kind) {
    case kTransitionCrossFade:
        return CrossFadeBands(screenView, picture, 0.25f, rate);
    case kTransitionDissolve:
        return DissolveIn(screenView, picture, rate);
    case kTransitionMelt:
        return MeltTransition(picture, rate);
    case kTransitionBlocks:
        return BlockDissolve(picture, 20, rate);
    case kTransitionRiseFromDark:
        return RiseFromDark(picture, rate);
    case kTransitionFadeToBlack:
        return FadeToBlack(screenView, rate);
    case kTransitionFadeToWhite:
        return FadeToWhite(picture, rate);
    case kTransitionWipeUp:
        return WipeInVertical(picture, rate);
    case kTransitionSplitOpen:
        return SplitOpenTransition(picture, rate);
    case kTransitionGreyThenPicture:
        return GreyThenPicture(picture, rate, false);
    case kTransitionGreyThenBlack:
        return GreyThenPicture(picture, rate, true);
    default:
        return 0;
    }
}

int FadeToBlack(const SurfaceView& view, int rate) {
    TransitionRate period(rate);
    const uint16_t* darker = shadeTables[kShadeTableCount - 1];
    for (int f = 0; f < 9; ++f) {
        MapWhole(view, view, darker);
        const int r = EndTransitionFrame();
        if (r == -1) return -1;
        if (r == 1) break;
    }
    FillWhole(view, 0);
    return FinishTransition();
}

void DissolveStep(const SurfaceView& dest, const SurfaceView& source, int step) {
    if (step < 0 || step > 8) return;
    const Overlap o = OverlapOf(dest, source);
    for (int y = kDissolveRows[step]; y < o.h; y += 3) {
        uint16_t* d = RowOf(dest, y);
        const uint16_t* s = RowOf(source, y);
        for (int x = kDissolveColumns[step]; x < o.w; x += 3)
            d[x] = s[x];
    }
}

int DissolveIn(const SurfaceView& dest, const SurfaceView& source, int rate) {
    TransitionRate period(rate);
    for (int step = 0; step < 9; ++step) {
        DissolveStep(dest, source, step);
        const int r = EndTransitionFrame();
        if (r == -1) return -1;
        if (r == 1) {
            CopyWhole(dest, source);
            return FinishTransition();
        }
    }
    return EndTransition();
}

int CrossFadeBands(const SurfaceView& dest, const SurfaceView& source, float opacity, int rate) {
    TransitionRate period(rate);
    const uint32_t weight = OpacityWeight(opacity);
    const Overlap o = OverlapOf(dest, source);
    const int bands = source.height / 10;
    for (int i = -4; i <= 9; ++i) {
        for (int m = 0; m < bands; ++m) {
            const int top = 10 * m;
            if (i >= 0) CopyRows(dest, source, top + i, 1);
            for (int k = std::max(i + 1, 0); k <= std::min(i + 4, 9); ++k) {
                const int y = top + k;
                if (y >= o.h) break;
                uint16_t* d = RowOf(dest, y);
                const uint16_t* s = RowOf(source, y);
                for (int x = 0; x < o.w; ++x)
                    d[x] = BlendPixels(s[x], d[x], weight);
            }
        }
        const int r = EndTransitionFrame();
        if (r == -1) return -1;
        if (r == 1) {
            CopyWhole(dest, source);
            return FinishTransition();
        }
    }
    return EndTransition();
}

int MeltTransition(const SurfaceView& picture, int rate) {
    constexpr int W = kScreenWidth, H = kScreenHeight;
    std::unique_ptr<int32_t[]> offsets(new (std::nothrow) int32_t[H]);
    if (!offsets) return -1;
    TransitionRate period(rate);
    const Overlap o = OverlapOf(screenView, picture);
    for (int y = 0; y < H; ++y)
        offsets[y] = -static_cast<int32_t>(RandBelow(W / 11));
    const int frames = (W / 11 + W) / 30;
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < H; ++y) {
            const int from = offsets[y];
            offsets[y] += static_cast<int32_t>(RandBelow(15)) + 30;
            if (y >= o.h) continue;
            const int a = std::max(from, 0), b = std::min(offsets[y], o.w);
            if (a < b)
                std::memcpy(RowOf(screenView, y) + a, RowOf(picture, y) + a, static_cast<size_t>(b - a) * 2);
        }
        const int r = EndTransitionFrame();
        if (r == -1) return -1;
        if (r == 1) break;
    }
    // The slowest rows may not have reached the right edge in the frames given.
    CopyWhole(screenView, picture);
    return FinishTransition();
}

int BlockDissolve(const SurfaceView& picture, int block, int rate) {
    constexpr int W = kScreenWidth, H = kScreenHeight;
    TransitionRate period(rate);
    const Overlap o = OverlapOf(screenView, picture);
    // Both ends stay within the picture's part of the screen, so a smaller picture leaves no
    // sliding pixels outside it.
    auto put = [&](int dx, int dy, int sx, int sy) {
        if (dx < 0 || dy < 0 || dx >= o.w || dy >= o.h || sx < 0 || sy < 0 || sx >= o.w || sy >= o.h) return;
        RowOf(screenView, dy)[dx] = RowOf(picture, sy)[sx];
    };
    for (int pass = 0; block > 0 && pass < 2; ++pass) {
        for (int j = 1; j <= block; ++j) {
            const int h = block - j, n = j / 2;
            for (int y0 = 0; y0 < H / 2; y0 += block) {
                for (int x0 = 0; x0 < W / 2; x0 += block) {
                    for (int s = 0; s < j; ++s) {
                        const int y = y0 + s, b = 1 - ((pass + s) & 1);
                        for (int k = 0; k < n; ++k) {
                            const int c = x0 + b + 2 * k;
                            put(c + h, y + h, c, y);
                            put(W - 1 - c - h, y + h, W - 1 - c, y);
                            put(c + h, H - 1 - y - h, c, H - 1 - y);
                            put(W - 1 - c - h, H - 1 - y - h, W - 1 - c, H - 1 - y);
                        }
                    }
                }
            }
            const int r = EndTransitionFrame();
            if (r == -1) return -1;
            if (r == 1) break; // ends this pass; the next still runs
        }
    }
    CopyWhole(screenView, picture);
    return FinishTransition();
}

namespace {
// Runs the band frames of the two-phase wipes: phase one blends bands in at half opacity, phase
// two copies them; a click ends the phase it falls in. bandAt(phase, i, k) gives the top row of
// band k (0 or 1) of frame i, or -1 for none.
template <class BandAt>
int RunBandPhases(const SurfaceView& picture, int rate, int bandRows, const int (&frames)[2], BandAt bandAt) {
    TransitionRate period(rate);
    const CSurface surface = Borrowed(picture);
    for (int phase = 0; phase < 2; ++phase) {
        for (int i = 0; i < frames[phase]; ++i) {
            for (int k = 0; k < 2; ++k) {
                const int y = bandAt(phase, i, k);
                if (y < 0) continue;
                const SurfaceView band{nullptr, 0, y, kScreenWidth, bandRows, 0};
                if (phase == 0)
                    surface.BlendBlit(screenView, band, 0, 0, 0.5f);
                else
                    surface.Blit(screenView, band, 0, 0);
            }
            const int r = EndTransitionFrame();
            if (r == -1) return -1;
            if (r == 1) break;
        }
    }
    CopyWhole(screenView, picture);
    return FinishTransition();
}
} // namespace

int WipeInVertical(const SurfaceView& picture, int rate) {
    constexpr int H = kScreenHeight, g = H / 6;
    return RunBandPhases(picture, rate, g, {6, 5}, [](int phase, int i, int k) {
        if (k == 1) return -1;
        return phase == 0 ? std::max(0, H - (i + 1) * g) : i * g;
    });
}

int SplitOpenTransition(const SurfaceView& picture, int rate) {
    constexpr int H = kScreenHeight, g = H / 12;
    return RunBandPhases(picture, rate, g, {6, 5}, [](int phase, int i, int k) {
        const int t = i * g;
        if (phase == 0) return k == 0 ? t : std::max(0, H - (t + g));
        return k == 0 ? std::max(0, H / 2 - g - t) : H / 2 + t;
    });
}
