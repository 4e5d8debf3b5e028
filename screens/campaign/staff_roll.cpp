/*
 * Scrolls the lines of "DATA3\staff.txt" upward through a window between y 80 and 460 and, on
 * request, shows captions picked from the music's play position. RunStaffRoll loads the lines,
 * fills a StaffRollState and points activeRoll at it, so the one-argument DrawStaffRollFrame can
 * serve RunFrameLoop's plain function callback. Each frame draws the picture and moves the scroll
 * until the end line has risen to y 269. After that, a press of a listed button or pad button
 * fades to black and ends the loop.
 */
#include "screens/campaign/staff_roll.h"

#include <cstring>

#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_lines.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/sound/sound.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/campaign/messages.h"

// The times must rise. StaffRollCaptionAt shows caption k from the previous time up to 10000
// frames before times[k]. For example, 1000000 finds times[1] and shows "The Army", while 1695000
// falls in the last 10000 before 1700000 and gets the band only. Caption 0 shows from position 0.
const uint32_t staffCaptionTimes[kStaffCaptionCount + 1] = {940000,  1700000, 2380000, 2830000,
                                                            3580000, 4250000, 4700000, 5050000,
                                                            5450000, 5820000, 6250000, 0xFFFFFFFFu};

const char* const staffCaptionTitles[kStaffCaptionCount] = {
    "The Heroes",  "The Army",    "The Seals", "The Monsters", "The Tower",  "The Gods",
    "The Journey", "The Friends", "The Road",  "The Light",    "The Ending",
};

namespace {

constexpr int kWindowTop = 80;
constexpr int kWindowBottom = 460;
constexpr int kLineStep = 22;
constexpr int kEndRestY = 269;

StaffRollState* activeRoll = nullptr;

} // namespace

int StaffRollEndLine(const CTextLines& lines) {
    // At most kStaffRollMaxLines lines are searched.
    const int n = lines.Count() < kStaffRollMaxLines ? lines.Count() : kStaffRollMaxLines;
    for (int i = 0; i < n; ++i)
        if (lines.Get(i)[0] == '#') return i;
    // With no '#' line the limit is returned, not the line count. The draw loop also stops at
    // Count.
    return kStaffRollMaxLines;
}

int StaffRollCaptionAt(int64_t position) {
    for (int k = 0; k <= kStaffCaptionCount; ++k) {
        if (int64_t(staffCaptionTimes[k]) <= position) continue;
        if (k == kStaffCaptionCount) return kCaptionNone;
        return position >= int64_t(staffCaptionTimes[k]) - 10000 ? kCaptionBandOnly : k;
    }
    return kCaptionNone;
}

int DrawStaffRollPicture(const SurfaceView& view, const StaffRollState& roll, int64_t playPosition) {
    FillRect(view, 0, 0, 960, 540, 0);
    const int top = 540 - roll.scroll;
    const int end = top + roll.endLine * kLineStep;
    CPfFont& font = pfFonts[1];
    if (roll.lines) {
        // Only the lines that reach into the window are drawn.
        int first = (kWindowTop - kLineStep - top) / kLineStep;
        if (first < 0) first = 0;
        const int count = roll.lines->Count();
        for (int i = first; i < roll.endLine && i < count; ++i) {
            const int y = top + i * kLineStep;
            // Lines go down the screen in index order, so the first one past the window ends the
            // loop.
            if (y >= kWindowBottom) break;
            font.DrawText(view, view, 480, y, roll.lines->Get(i), 1, 20);
        }
    }
    // The black bars cover any line cut by the window's edges.
    FillRect(view, 0, 0, 960, kWindowTop, 0);
    FillRect(view, 0, kWindowBottom, 960, 80, 0);
    // Seven 2-pixel strips on each side, 14 pixels in all, each remapped through shadeTables[k] at
    // the window's edges.
    for (int k = 0; k < 7; ++k) {
        RemapRect(view, 0, kWindowTop + 2 * k, 960, 2, shadeTables[k]);
        RemapRect(view, 0, kWindowBottom - 2 - 2 * k, 960, 2, shadeTables[k]);
    }
    if (roll.captions) {
        const int k = StaffRollCaptionAt(playPosition);
        // The band is drawn for a caption and for the band-only case alike. Titles need k 0..10.
        if (k != kCaptionNone) FillRect(view, 0, 220, 960, 80, 0x0869);
        if (k >= 0) {
            DrawStoryTitle(view, staffCaptionTitles[k], 236);
            const char* text = langText.Get(234 + k);
            font.SelectPalette(7);
            // The same text drawn a pixel lower with palette 7 first, then over it with the
            // default palette.
            font.DrawText(view, view, 480, 263, text, 1, 16, true);
            font.SelectPalette(-1);
            font.DrawText(view, view, 480, 262, text, 1, 16);
        }
    }
    return end;
}

int DrawStaffRollFrame(StaffRollState& roll, int) {
    // The play position is read only for a captioned roll. A negative position is clamped to 0.
    const int64_t position = roll.captions ? GetSoundPlayPosition() : 0;
    const int end = DrawStaffRollPicture(screenView, roll, position < 0 ? 0 : position);
    // Scrolling stops once the end line is at or above 269. At the fast speed of 8 it can stop up
    // to 7 pixels above.
    if (end > kEndRestY) {
        const bool fast = (inputState.heldInput & (kInClick | kInRightClick | kInSpace | kInEsc)) ||
                          inputState.padState != 0;
        roll.scroll += fast ? 8 : 1;
        return 0;
    }
    const bool go = (inputState.pressedInput & (kInClick | kInRightClick | kInSpace | kInEnter | kInEsc)) ||
                    (inputState.padPressed & ~0xFu);
    if (!go) return 0;
    PlayUiSound(3);
    PlayUiSound(17);
    // 1 ends RunFrameLoop.
    return FadeToBlack(screenView, 30) == -1 ? -1 : 1;
}

int DrawStaffRollFrame(int frame) {
    // With no active roll the loop ends at once.
    return activeRoll ? DrawStaffRollFrame(*activeRoll, frame) : 1;
}

int RunStaffRoll(int withCaptions) {
    if (FadeToBlack(screenView, 30) == -1) return -1;
    CTextLines lines;
    // A missing or unreadable file returns -1, the same as a closing window.
    if (lines.LoadLines("DATA3\\staff.txt", kArchiveData3) != 0) return -1;
    StaffRollState roll;
    roll.lines = &lines;
    roll.endLine = StaffRollEndLine(lines);
    roll.captions = withCaptions != 0;
    // The cursor stays hidden on the -1 path, which skips the clearing below.
    sessionFlags |= kSessionHideCursor;
    int r;
    {
        // keepActive puts activeRoll back when the block ends, so the pointer never outlives the
        // local roll.
        const RestoreOnExit<StaffRollState*> keepActive(activeRoll);
        activeRoll = &roll;
        // The cast selects the one-argument overload.
        r = RunFrameLoop(static_cast<int (*)(int)>(DrawStaffRollFrame), CurrentFrameRate());
    }
    if (r == -1) return -1;
    sessionFlags &= ~kSessionHideCursor;
    StopMusic();
    PlayUiSound(17);
    return FadeToBlack(screenView, 30) == -1 ? -1 : 0;
}
