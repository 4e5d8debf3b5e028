/*
 * Shows still pictures that wait for the player: a framed message over a copy of a source view,
 * and a run of help pages. Each draws into a surface (savedScreen or sceneSurfaces[0]), brings it
 * on screen with a dissolve, then points waitPicture at it and runs WaitInputFrame through
 * RunFrameLoop at 30 frames a second, so every frame repaints that picture until a click, key or
 * new pad press. A -1 from any drain, dissolve, loop or hook is passed straight up.
 */
#include "engine/ui/message_box.h"

#include <cstdio>

#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_lines.h"
#include "engine/platform/platform.h"
#include "engine/platform/scan_codes.h"
#include "engine/render/pf_font.h"
#include "engine/render/sheet_archive.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/screen_copy.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"

const CSurface* waitPicture = nullptr;
int (*unlockTreasureMissionHook)(int mission, int show) = nullptr;

namespace {

constexpr int kWaitShape = 12; // the bobbing hand
constexpr int kArrowShape = 2;
constexpr int kSoundShown = 19;
constexpr int kSoundClosed = 2;
constexpr int kSoundPageComing = 9;
constexpr int kSoundPageDone = 3;
constexpr int kSoundPagesClosed = 5;
// Any of these held bits, or a new pad press, ends a wait; Shift and other keys do not.
constexpr uint32_t kWaitKeys = kInClick | kInRightClick | kInSpace | kInEnter | kInEsc | kInTab;

// The input record was just reset, so the keys themselves are asked.
bool ShiftHeld() {
    return (inputState.heldInput & kInShift) || CheckKey(scan::LeftShift) || CheckKey(scan::RightShift);
}

// On a press the restored picture is presented once, the input drained, and 1 returned, which ends
// RunFrameLoop; otherwise 0.
int WaitFrame(bool withLog) {
    ClearClickSparkles();
    if (waitPicture) waitPicture->CopyToView(screenView);
    if (withLog) battleLog.Draw(1);
    // Queried before the test so the pad is read every frame, even while a key is already held and
    // short-circuiting would skip it.
    const bool pad = PadButtonNewlyPressed();
    const bool go = (inputState.heldInput & kWaitKeys) || pad;
    if (!go) return 0;
    PresentPaced();
    if (DrainInput(true) == -1) return -1;
    ClearClickSparkles();
    return 1;
}

} // namespace

int WaitInputFrame(int) {
    return WaitFrame(false);
}

int WaitInputFrameLog(int) {
    return WaitFrame(true);
}

// The input record is reset so a press still recorded from before does not end the wait on its
// first frame.
int WaitWithOverlay(const CSurface* surface, int (*callback)(int frame)) {
    ResetInputState(inputState);
    sessionFlags &= ~kSessionHideCursor;
    waitPicture = surface;
    ClearSceneCommand();
    int r;
    {
        SetDuring<int16_t> shape(cursorShape, kWaitShape, kArrowShape);
        r = RunFrameLoop(callback, 30);
    }
    if (r == -1) return -1;
    return PumpFrame(0) == -1 ? -1 : 0;
}

int ShowMessageBox(const SurfaceView& source, const char* text, int dx, int dy, int font, int pauseMs) {
    ResetInputState(inputState);
    ClearSceneCommand();
    if (!savedScreen.pixels) return -1;
    // Only the source's own rows and width are copied: it may be smaller than the screen.
    CopyViewToSurface(source, savedScreen);
    const SurfaceView sv = savedScreen.GetView();
    font = font == 1 ? 1 : 0;
    CPfFont& pf = pfFonts[font];
    if (text && *text && pf.glyphSheet.image) {
        const TextBlockSize size = MeasureTextBlock(text, font);
        // The box is centred in a 920 by 526 area shifted by dx, dy: a block 300 wide and 2 lines
        // gives x = dx + 310, y = dy + 243, and a frame 340 by 54.
        const int x = dx + (920 - size.width) / 2;
        const int y = dy + (526 - 20 * size.lines) / 2;
        // The frame is skipped when its corner is off screen, but the text is still drawn.
        if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
            DrawFrameBox(sv, x, y, size.width + 40, 20 * size.lines + 14, 0x2c9f, 0x0001, true);
        pf.DrawText(sv, sv, x + 20, y + 9, text, 0, 20, false);
    }
    BattleLogFreeze freeze;
    PlayUiSound(kSoundShown);
    // With Shift held the message appears at once instead of dissolving in.
    if (ShiftHeld()) {
        savedScreen.CopyToView(screenView);
        PresentPaced();
    } else if (DissolveIn(screenView, sv, 25) == -1) {
        return -1;
    }
    if (pauseMs > 0) {
        // Whatever is pressed during the pause is waited out and lost.
        if (DrainInput(true) == -1) return -1;
        Sleep(uint32_t(pauseMs));
        if (DrainInput(true) == -1) return -1;
    }
    int r;
    {
        SetDuring<int16_t> shape(cursorShape, kWaitShape, kArrowShape);
        PadMappingOff padMapping;
        waitPicture = &savedScreen;
        r = RunFrameLoop(WaitInputFrame, 30);
    }
    if (r == -1) return -1;
    // Cleared again so the closing press is not seen by the caller's next frame.
    ResetInputState(inputState);
    ClearSceneCommand();
    PlayUiSound(kSoundClosed);
    return 0;
}

// Counts from 1 within the range: i 716 of 714..718 gives "3/5"; size 0 leaves out untouched.
const char* FormatHelpPageCounter(char* out, size_t size, int i, int first, int last) {
    if (size > 0) std::snprintf(out, size, "%d/%d", i - first + 1, last - first + 1);
    return out;
}

// Loads only when helpVha has no frames; the archive is closed whether the load worked or not.
int LoadHelpSheet() {
    if (helpVha.FrameCount() == 0) {
        if (OpenArchive(kArchiveData, false) != 0) return -1;
        const int r = LoadVhaFromArchive(helpVha, "DATA\\help.vha", kArchiveData);
        CloseArchive();
        if (r != 0) return -1;
    }
    SetMessageIcons(&helpVha);
    return 0;
}

int ShowHelpPages(const CTextLines& table, int first, int last) {
    CSurface& page = sceneSurfaces[0];
    if (!page.pixels || !savedScreen.pixels) return -1;
    const bool japanese = IsJapanese();
    CPfFont& pf = pfFonts[japanese ? 1 : 0];
    const int step = japanese ? 20 : 18;
    const SurfaceView pv = page.GetView();
    {
        BattleLogFreeze freeze;
        for (int i = first; i <= last; ++i) {
            savedScreen.Blit(pv, pv, 0, 0);
            DrawWindowFrame(pv, 130, 70, 700, 400);
            if (pf.glyphSheet.image) pf.DrawMessage(pv, pv, table.Get(i), step);
            const SheetFrame* mark = cursorImage.Frame(13);
            cursorImage.DrawSoft(pv, pv, (kScreenWidth - (mark ? mark->width : 0)) / 2, 462, 13);
            if (pfFonts[0].glyphSheet.image) {
                char counter[32];
                FormatHelpPageCounter(counter, sizeof counter, i, first, last);
                // The counter is drawn twice, once in palette 7 one pixel lower and once in the
                // default palette above it.
                pfFonts[0].SelectPalette(7);
                pfFonts[0].DrawText(pv, pv, kScreenWidth / 2, 464, counter, 1, 16, true);
                pfFonts[0].SelectPalette(-1);
                pfFonts[0].DrawText(pv, pv, kScreenWidth / 2, 463, counter, 1, 16, false);
            }
            PlayUiSound(kSoundPageComing);
            if (DissolveIn(screenView, pv, 25) == -1) return -1;
            PlayUiSound(kSoundShown);
            if (WaitWithOverlay(&page, WaitInputFrame) == -1) return -1;
            PlayUiSound(kSoundPageDone);
        }
        PlayUiSound(kSoundPagesClosed);
    }
    // Runs only after every page was shown, so an earlier -1 skips it; a range with first past
    // last still reaches it.
    if (first == kTreasureHelpEntry && unlockTreasureMissionHook) {
        if (unlockTreasureMissionHook(3, 1) == -1) return -1;
    }
    return 0;
}
