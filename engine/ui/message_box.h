// The message box, the help pages and the modal wait over a still picture that both use.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/render/surface.h"
#include "engine/render/surface_view.h"

class CTextLines;

// The picture the wait callbacks copy onto the screen every frame (null: nothing is restored).
extern const CSurface* waitPicture;

// Completes a treasure mission once its achievement is stored (the missions live with the
// screens); the help pages starting at entry 714 complete mission 3. -1 when the window closes.
extern int (*unlockTreasureMissionHook)(int mission, int show);
constexpr int kTreasureHelpEntry = 714;

// A framed text centred over a copy of the source view, shown with a dissolve (at once while
// Shift is held); it waits for a click or key, after a pause in which input is ignored. 0, or
// -1 when the window is closing or there is no saved picture to draw into.
int ShowMessageBox(const SurfaceView& source, const char* text, int dx, int dy, int font, int pauseMs);
// Pages through entries first..last of the table, one page per click, with a page counter.
// 0, or -1 when the window is closing or the page surface (sceneSurfaces[0]) is missing.
int ShowHelpPages(const CTextLines& table, int first, int last);
// Runs the callback at 30 frames a second over the surface until it returns non-zero. 0 / -1.
int WaitWithOverlay(const CSurface* surface, int (*callback)(int frame));
// 0 while waiting; 1 once a click or key came and was let go; -1 when the window is closing.
int WaitInputFrame(int frame);
// WaitInputFrame with the battle log drawn over the picture.
int WaitInputFrameLog(int frame);

// The page counter of the help pages: "page/pages" for entry i of first..last. Returns out.
const char* FormatHelpPageCounter(char* out, size_t size, int i, int first, int last);

// Loads the help pages' icon sheet ("DATA\help.vha") into helpVha when it is not loaded and
// points the text's inline icons at it. 0 / -1.
int LoadHelpSheet();
