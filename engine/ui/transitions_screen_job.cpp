// CScreenJob: picture pages, the picture scroll and the click wait.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/app/clocks.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/render/pixel.h"
#include "engine/render/sheet_archive.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/message_box.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/transitions.h"

namespace {
// Builds full-screen picture pages from a background and an optional image, and shows them in
// three ways: through a transition (Show), as a vertical scroll of the image (Scroll), or held
// still until a click (WaitClick). The page borrows the pixels of a target surface, and the
// background is either borrowed or loaded from the archive. ComposePage is the shared step: it
// copies the background first, then draws the image over it. Scroll and the click wait draw
// straight into screenView and end each frame through EndFrame, whose -1 they pass on.
constexpr uint32_t kSkipInputs = kInClick | kInRightClick | kInSpace | kInEnter | kInEsc;
constexpr int kClickCursorFrame = 13;
constexpr int kClickCursorWidth = 64;
constexpr int kSoundDecide = 2;
constexpr int kSoundPageUp = 19;
} // namespace

// The page starts out as the saved screen. A null background leaves the job without one, so Show
// returns 0 until one is set or loaded.
CScreenJob::CScreenJob(const CSurface* background) {
    SetDefaults();
    SetSurfaces(&savedScreen);
    if (background != nullptr) SetBackground(*background);
}

void CScreenJob::SetDefaults() {
    // A negative speed moves the image up one row per frame. Mode 2 lets right click or Esc end
    // the scroll, and the other skip inputs speed it up.
    scrollSpeed = -1;
    scrollPosition = 0;
    scrollLimit = 540;
    scrollMode = 2;
    speedUpFactor = 19;
    edgeFadeRows = 48;
    imageFrame = 0;
}

// Drops any background, borrowed or loaded, and points the page at the work surface, which also
// clears the image and the click position.
void CScreenJob::InitForScene() {
    SetDefaults();
    background_.Free();
    backgroundView_ = SurfaceView{};
    SetSurfaces(&workSurface);
}

void CScreenJob::SetSurfaces(const CSurface* surface) {
    page_.Free();
    targetView_ = SurfaceView{};
    if (surface != nullptr && surface->pixels != nullptr) {
        page_.Borrow(surface->pixels, surface->width, surface->height, surface->pitch);
        targetView_ = page_.GetView();
        // The view's width is set to the page's row stride, so rows are stepped by the stride
        // rather than by the visible width.
        targetView_.width = page_.RowStride();
    }
    image = nullptr;
    imageX = imageY = 0;
    clickX = clickY = -1;
    cursorY = 440;
}

void CScreenJob::SetBackground(const CSurface& surface) {
    background_.Free();
    backgroundView_ = SurfaceView{};
    if (surface.pixels == nullptr) return;
    background_.Borrow(surface.pixels, surface.width, surface.height, surface.pitch);
    backgroundView_ = background_.GetView();
}

int CScreenJob::LoadBackground(const char* name) {
    if (name == nullptr) return -1;
    const std::string path = std::string("DATA\\") + name;
    CSurface loaded;
    // Loads into a local first, so a failed load keeps the old background.
    if (LoadVhFromArchive(loaded, path.c_str(), "DATA.LE7") != 0) return -1;
    background_ = std::move(loaded);
    backgroundView_ = background_.GetView();
    return 0;
}

void CScreenJob::ComposePage() {
    background_.CopyToView(targetView_);
    if (image != nullptr)
        image->DrawSoft(targetView_, targetView_, imageX, imageY, static_cast<int16_t>(imageFrame));
}

int CScreenJob::Show(int kind, int rate) {
    // With no background or no target there is nothing to compose, so 0 is returned without a
    // transition.
    if (background_.pixels == nullptr || targetView_.pixels == nullptr) return 0;
    ComposePage();
    return RunTransition(targetView_, kind, rate);
}

void CScreenJob::FadeEdges(const SurfaceView& view) const {
    if (view.pixels == nullptr || edgeFadeRows == 0) return;
    const int rows = edgeFadeRows;
    for (int i = 0; i < rows; ++i) {
        // Toward black with opacity (rows - i) / rows: the pixel keeps i / rows of itself.
        const uint32_t keep = static_cast<uint32_t>(i) * 256 / static_cast<uint32_t>(rows);
        const int bottom = view.height - 1 - i;
        // On an odd-height view the middle row is its own mirror and is darkened once, not twice.
        const int count = bottom == i ? 1 : 2;
        for (int k = 0; k < count; ++k) {
            const int y = k == 0 ? i : bottom;
            if (y < 0 || y >= view.height) continue;
            uint16_t* row = view.pixels + static_cast<ptrdiff_t>(y) * view.width;
            for (int x = 0; x < view.width; ++x)
                row[x] = BlendColour(0, 0, 0, row[x], keep);
        }
    }
}

int CScreenJob::Scroll() {
    // Without movement only a skip input could end the loop, and mode 3 has none.
    if (scrollSpeed == 0 && scrollMode != 1 && scrollMode != 2) return 0;
    BattleLogFreeze logFrozen;
    // The position is kept in 64 bits so that adding speedUpFactor * scrollSpeed each frame stays
    // exact; store clamps it into the 32-bit field the image is drawn at.
    int64_t position = scrollPosition;
    const int64_t limit = scrollLimit;
    auto store = [&] {
        scrollPosition = static_cast<int32_t>(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX));
    };
    // Runs until the position is more than scrollLimit from imageY. With scrollPosition and imageY
    // both 0, speed -1 and limit 540, that takes 541 frames without speed-up.
    do {
        position += scrollSpeed;
        store();
        background_.CopyToView(screenView);
        if (image != nullptr)
            image->DrawSoft(screenView, screenView, imageX, scrollPosition, static_cast<int16_t>(imageFrame));
        FadeEdges(screenView);
        const uint32_t held = inputState.heldInput;
        if (scrollMode == 1) {
            // Mode 1 ends on any skip input once the held input is waited out, and 1 tells the
            // caller the scroll was cut short.
            if (held & kSkipInputs) return WaitOutHeldInput() == -1 ? -1 : 1;
        } else if (scrollMode == 2 || scrollMode == 3) {
            if (scrollMode == 2 && (held & (kInRightClick | kInEsc)))
                return WaitOutHeldInput() == -1 ? -1 : 1;
            if (held & (kSkipInputs | kInShift)) {
                // For example, speed -1 and factor 19 move the image 20 rows in a frame while a
                // skip input or Shift is held.
                position += int64_t(speedUpFactor) * scrollSpeed;
                store();
            }
        }
        if (EndFrame(0) == -1) return -1;
    } while (std::llabs(position - imageY) <= limit);
    // Inputs held to speed the scroll up are waited out, so the caller does not read them as new.
    return WaitOutHeldInput();
}

int CScreenJob::WaitClick(int mode, const FrameCallback& frameCallback) {
    BattleLogFreeze logFrozen;
    clickX = clickY = -1;
    if (DrainInput(true) == -1) return -1;
    // The pointer mode bit is kept across the input reset, so the click position below still
    // depends on it.
    const uint8_t pointerMode = PointerModeBit();
    ResetInputState(inputState);
    SetPointerModeBit(pointerMode);

    if (mode == 2) {
        // The page composed once and held still by the picture wait.
        ComposePage();
        // Mode 2 hands the composed page to the overlay wait, while the other modes redraw the
        // page and a blinking cursor each frame themselves.
        if (WaitWithOverlay(&page_, WaitInputFrame) == -1) return -1;
    } else {
        for (;;) {
            page_.CopyToView(screenView);
            if (frameCallback && frameCallback(0) == -1) return -1;
            // The cursor is centred across the screen and rises by half of blink phase 1, with its
            // opacity following wave 1 offset by a half.
            cursorImage.DrawAlpha(screenView, screenView, (kScreenWidth - kClickCursorWidth) / 2,
                                  cursorY - static_cast<int>(blinkPhases.phase[1] / 2), kClickCursorFrame,
                                  blinkPhases.wave[1] + 0.5f);
            if (EndFrame(0) == -1) return -1;
            if ((inputState.heldInput & kSkipInputs) || PadButtonNewlyPressed()) break;
        }
        PlayUiSound(kSoundDecide);
        // After the click the whole screen gets two blur passes and is presented, then input is
        // drained again before the page-up sound.
        BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
        PresentPaced();
        if (DrainInput(true) == -1) return -1;
        PlayUiSound(kSoundPageUp);
    }

    // The click position is recorded only in pointer mode; otherwise it stays at -1, -1.
    if (InPointerMode()) {
        clickX = inputState.previousX;
        clickY = inputState.previousY;
    }
    return 0;
}
