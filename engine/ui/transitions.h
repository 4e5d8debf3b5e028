// Screen transitions, picture pages and the blur and grey filters used around dialogs.
//
// Each transition is a small modal loop of its own: it sets the frame period for its rate,
// draws a step, presents, pumps, ticks and polls, and stops early when the left or right
// button is newly pressed, leaving its end picture on the screen. Every one restores the frame
// period on the way out and returns -1 at once when the window is closing.
//
// Pictures are views: the pixels of (x, y) lie at pixels + y * width + x and the picture is
// width by height. Where a picture and the screen differ in size only their overlap is used.
#pragma once
#include <cstdint>

#include "engine/app/frame.h"
#include "engine/render/image_sheet.h"
#include "engine/render/surface.h"
#include "engine/render/surface_view.h"

// Bit 0 set makes BlurRect do nothing (the map scenes set it around a page wait).
extern uint8_t blurOff;

// The transition kinds of RunTransition.
enum TransitionKind : int {
    kTransitionCrossFade = 1,
    kTransitionDissolve = 2,
    kTransitionMelt = 3,
    kTransitionBlocks = 4,
    kTransitionRiseFromDark = 5, // ends at 7/8 brightness, or at the shade a click stops it on
    kTransitionFadeToBlack = 6,  // the new picture is not used
    kTransitionFadeToWhite = 7,
    kTransitionWipeUp = 8,
    kTransitionSplitOpen = 9,
    kTransitionGreyThenPicture = 10,
    kTransitionGreyThenBlack = 11, // clears the picture to black after taking its grey copy
};

// When anything but Shift is held, waits until it is released (DrainInput, keeping the
// pointer-mode bit), so the caller's next loop does not read it as a new press. 0, or -1 when
// the window is closing.
int WaitOutHeldInput();

// While one lives, transitions end without waiting for held input to be let go: a button or key
// that acts again while it is held goes on acting across the transitions it starts (the status
// page's step buttons). Nests.
class HeldInputThroughTransitions {
  public:
    HeldInputThroughTransitions();
    ~HeldInputThroughTransitions();
    HeldInputThroughTransitions(const HeldInputThroughTransitions&) = delete;
    HeldInputThroughTransitions& operator=(const HeldInputThroughTransitions&) = delete;
};

// Brings the picture onto the screen with one of the kinds above (other kinds do nothing). The
// pointer-mode bit of the input record is kept. 0, or -1 when the window is closing or memory
// runs out.
int RunTransition(const SurfaceView& picture, int kind, int rate);

// Darkens the view's picture a step a frame through the 7/8 shade table; after 9 frames, or the
// frame of a click, fills it with black and presents once more.
int FadeToBlack(const SurfaceView& view, int rate);

// The 3 by 3 dissolve: step s (0..8) copies one position of every 3 by 3 cell of the source onto
// the destination. The nine steps together copy every pixel once.
void DissolveStep(const SurfaceView& dest, const SurfaceView& source, int step);
// The nine dissolve steps, one a frame; a click copies the source whole. 0 / -1.
int DissolveIn(const SurfaceView& dest, const SurfaceView& source, int rate);

// Bands of 10 rows fill from their top row down, the four rows ahead of the copied one blended
// with the source at the given opacity each frame. 14 frames; a click copies the source whole.
int CrossFadeBands(const SurfaceView& dest, const SurfaceView& source, float opacity, int rate);

// The screen-wide effects below take the new picture and draw onto the screen image.

// Rows fill from left to right at random speeds after random delays (draws from randState);
// the picture is complete on the screen at the end. -1 also when the row table cannot be made.
int MeltTransition(const SurfaceView& picture, int rate);
// Blocks of the given size grow from their corners toward the screen's centre in two
// checkerboard passes while their content slides into place.
int BlockDissolve(const SurfaceView& picture, int block, int rate);
// Bands of a sixth of the screen blend in from the bottom up, then are copied from the top down.
int WipeInVertical(const SurfaceView& picture, int rate);
// Bands of a twelfth blend in from the top and bottom toward the middle, then the picture is
// copied opening from the middle outwards.
int SplitOpenTransition(const SurfaceView& picture, int rate);

// Blurs the rectangle (cut to the view's picture) in place with the given number of passes,
// alternating a forward and a backward walk; with swap, every 2 by 2 cell is rotated first.
void BlurRect(const SurfaceView& view, int passes, int x, int y, int w, int h, bool swap = false);
// Turns the rectangle (cut to the view's picture) grey: each pixel := g * 0x0421 with g the
// mean of its three channels.
void GrayscaleRect(const SurfaceView& view, int x, int y, int w, int h);

// A background picture, a page to compose on, an optional sheet frame and a vertical scroll:
// composes pages, runs transitions, scrolls pictures and waits for clicks. Lives on the stack of
// the screen that shows pages; it borrows savedScreen or workSurface for its page and frees only
// buffers of its own.
class CScreenJob {
  public:
    // The defaults; page := savedScreen; background := the given surface (none for null).
    explicit CScreenJob(const CSurface* background = nullptr);
    ~CScreenJob() = default;
    CScreenJob(const CScreenJob&) = delete;
    CScreenJob& operator=(const CScreenJob&) = delete;

    // The same defaults with page := workSurface and no background.
    void InitForScene();
    // page := the surface's pixels and size (null: no page); no image, image at (0, 0), no click
    // position, cursor row 440.
    void SetSurfaces(const CSurface* surface);
    // background := the surface's pixels and size, borrowed.
    void SetBackground(const CSurface& surface);
    // Loads "DATA\" + name (a ".VH" picture of DATA.LE7) as a background of its own. On failure
    // the old background stays. 0 / -1.
    int LoadBackground(const char* name);

    // Composes the page (background, then the image frame drawn soft at (imageX, imageY)) and runs
    // RunTransition on it. 0 without a background or page, else the transition's result.
    int Show(int kind, int rate);
    // Waits for a click over the page. Mode 2 composes the page and waits through the picture
    // wait; the other modes redraw the page each frame with frameCallback (when given) and the
    // bouncing click cursor, then blur the screen. In pointer mode clickX, clickY := where the
    // pointer was. 0 / -1.
    int WaitClick(int mode, const FrameCallback& frameCallback = nullptr);
    // Scrolls the image frame over the background by scrollSpeed a frame until it has moved more
    // than scrollLimit from imageY. 0 when the distance is covered, 1 skipped, -1 window closing.
    int Scroll();
    // Darkens the top and bottom edgeFadeRows rows of the view toward black (row 0 black).
    void FadeEdges(const SurfaceView& view) const;

    const CSurface& Background() const { return background_; }
    const CSurface& Page() const { return page_; }
    const SurfaceView& BackgroundView() const { return backgroundView_; }
    const SurfaceView& TargetView() const { return targetView_; }

    int32_t scrollSpeed = -1; // pixels a frame
    int32_t scrollPosition = 0;
    int32_t scrollLimit = 540;
    uint8_t scrollMode =
        2; // 1 any skip input ends; 2 right button or Esc ends, others speed up; 3 speed up only
    uint8_t speedUpFactor = 19;
    uint16_t edgeFadeRows = 48;
    CV12HF* image = nullptr;
    int32_t imageFrame = 0; // used as a 16-bit frame number
    int32_t imageX = 0;
    int32_t imageY = 0; // also where the scroll distance is measured from
    int32_t clickX = -1, clickY = -1;
    int32_t cursorY = 440;

  private:
    void SetDefaults();
    void ComposePage();

    CSurface background_;
    CSurface page_;
    SurfaceView backgroundView_;
    SurfaceView targetView_;
};
