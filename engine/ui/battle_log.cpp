/*
 * Holds the one battle log and runs it. ReserveBuffers, run as a render start-up step, makes two
 * zero-filled arrays: lineCount text rows of lineLength bytes, and one timer-and-width record per
 * row. Add writes the row at ringCursor. AddBanner reuses or replaces one of three banner slots,
 * or hands its text to Add. Draw, called through EndFrame's hook each frame, runs the timers down,
 * paints rows and banners, then plays any pending banner sound. While the log is frozen by the
 * flag bit or by depth, Draw returns at once, so timers stop and the pending sound waits.
 */
#include "engine/ui/battle_log.h"

#include <algorithm>
#include <cstring>

#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/data/sjis.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/ui/ui_draw.h"

CBattleLog battleLog;

namespace {

// kLineStep is the pixel gap between rows, kBannerTop and kBannerStep place the three banners, and
// kBannerGrowFrames is the length of a banner's widening animation.
constexpr int kLineStep = 28;
constexpr int kBannerTop = 367;
constexpr int kBannerStep = 34;
constexpr int kBannerGrowFrames = 9;

// Gives 0 while the font's glyph sheet is absent, so a width falls back to its padding alone (28
// for rows, 40 for banners).
int MeasureLogText(const char* text) {
    return pfFonts[0].glyphSheet.image ? pfFonts[0].MeasureLine(text) : 0;
}

// Wraps the member call in the no-argument form a start-up step takes.
int ReserveBattleLog() {
    return battleLog.ReserveBuffers();
}

} // namespace

// With the defaults of 14 rows of 256 bytes, this needs 3584 text bytes and 14 × 8 = 112 geometry
// bytes.
bool CBattleLog::HasBuffers() const {
    return lineCount > 0 && lineLength > 1 && lines.data && geometry.data &&
           lines.size >= uint32_t(lineCount) * uint32_t(lineLength) &&
           geometry.size >= uint32_t(lineCount) * sizeof(BattleLogGeometry);
}

int CBattleLog::ReserveBuffers() {
    // The caps keep the product at most 256 × 4096 = 1,048,576 bytes, well inside uint32_t.
    if (lineCount <= 0 || lineLength <= 1 || lineCount > 256 || lineLength > 4096) return -1;
    if (lines.Reserve(uint32_t(lineCount) * uint32_t(lineLength), true) != 0) return -1;
    if (geometry.Reserve(uint32_t(lineCount) * sizeof(BattleLogGeometry), true) != 0) return -1;
    // Zeroing leaves every row empty and every timer 0, and Draw skips rows whose timer is 0.
    std::memset(lines.data, 0, lines.size);
    std::memset(geometry.data, 0, geometry.size);
    return 0;
}

int CBattleLog::Add(const char* text) {
    if (!HasBuffers()) return ringCursor;
    // A cursor left outside the ring, for example after lineCount shrank, restarts at row 0.
    if (ringCursor < 0 || ringCursor >= lineCount) ringCursor = 0;
    const int k = ringCursor;
    char* line = Line(k);
    if (text) CopyTextSjis(line, size_t(lineLength), text);
    // The forced terminator keeps strlen inside the row even when the slot held unterminated
    // bytes.
    line[lineLength - 1] = 0;
    const int n = int(std::strlen(line));
    BattleLogGeometry* g = Geometry(k);
    // Longer text stays longer: a 20-byte row gets 68 + 50 = 118 timer units. start keeps that
    // value so Draw can tell how far the row has slid in.
    g->timer = g->start = int16_t(68 + 5 * n / 2);
    g->width = int16_t(MeasureLogText(line) + 28);
    // With 14 rows, writing row 13 wraps the cursor to 0.
    ringCursor = k + 1 >= lineCount ? 0 : k + 1;
    return ringCursor;
}

void CBattleLog::AddBanner(const char* text, int soundSlot, bool fallBack) {
    if (!text) return;
    char cut[256];
    CopyTextSjis(cut, sizeof cut, text);
    int chosen = -1, shortest = -1;
    // The first banner that is idle or already shows this text wins, so the same announcement
    // never takes two bands. Otherwise the loop tracks the busy banner with the least time left.
    for (int k = 0; k < 3 && chosen < 0; ++k) {
        const BattleBanner& b = banners[k];
        if (b.timer == 0 || std::strcmp(b.text, cut) == 0)
            chosen = k;
        else if (shortest < 0 || b.timer < banners[shortest].timer)
            shortest = k;
    }
    // When all three banners are busy with other texts, fallBack sends the text to the log.
    // Without it, the banner nearest to expiring is overwritten.
    if (chosen < 0) {
        if (fallBack) {
            Add(cut);
            return;
        }
        chosen = shortest;
    }
    BattleBanner& b = banners[chosen];
    std::memcpy(b.text, cut, sizeof cut);
    const int n = int(std::strlen(cut));
    b.animation = kBannerGrowFrames;
    // A 10-byte text stays 9 × 10 / 2 + 10 = 55 frames at full width. Draw lowers this by 1 a
    // frame, not by speed.
    b.timer = uint16_t(9 * n / 2 + 10);
    b.width = uint16_t(MeasureLogText(cut) + 40);
    // Only one sound can wait. A later banner before the next draw replaces it.
    if (soundSlot >= 0) pendingSound = soundSlot;
}

void CBattleLog::Clear() {
    if (lines.data) std::memset(lines.data, 0, lines.size);
    if (geometry.data) std::memset(geometry.data, 0, geometry.size);
    ringCursor = 0;
    pendingSound = -1;
    for (BattleBanner& b : banners)
        b = BattleBanner{};
    flags = 0;
}

void CBattleLog::ClearBanners() {
    for (BattleBanner& b : banners) {
        b.text[0] = '\0';
        b.timer = 0;
        b.animation = 0;
    }
}

void CBattleLog::Draw(int speed) {
    if (!HasBuffers() || Frozen()) return;
    // Holding Ctrl still draws everything but stops every timer and animation.
    const bool ctrl = (inputState.heldInput & kInCtrl) != 0;
    const SurfaceView& view = screenView;
    bool shown = false;
    for (int j = 0; j < lineCount; ++j) {
        BattleLogGeometry* g = Geometry(j);
        // A timer can go below zero when speed exceeds what is left. Any value of 0 or less counts
        // as expired.
        if (g->timer <= 0) continue;
        shown = true;
        if (!ctrl) g->timer = int16_t(g->timer - speed);
        // A row's height comes from its slot, not its age.
        const int y = originY + kLineStep * j;
        // The row starts 200 px left of originX and moves 16 px per elapsed timer unit, capped at
        // originX. At speed 1 it is fully in after 13 frames: 13 × 16 − 200 = 8, which the cap
        // clamps to 0.
        const int x = std::min((g->start - g->timer) * 16 + originX - 200, int(originX));
        // The order is a shadow offset by 2 px, then the blue band, then a 1 px line under it at y
        // + 24.
        RemapRectClipped(view, view, x + 2, y + 2, g->width, 24, shadeTables[4]);
        RemapRectClipped(view, view, x, y, g->width, 24, hudBlueTable);
        FillRectClipped(view, view, x, y + 24, g->width, 1, 0x6f84);
        if (pfFonts[0].glyphSheet.image) pfFonts[0].DrawText(view, view, x + 22, y + 4, Line(j), 0, 0, false);
    }
    // Once every row has expired, new rows start again from the top slot.
    if (!shown && !ctrl) ringCursor = 0;
    for (int k = 0; k < 3; ++k) {
        BattleBanner& b = banners[k];
        if (b.timer == 0) continue;
        const int y = kBannerTop + kBannerStep * k;
        // Animation counts 9 down to 2 while the band widens from w/9 toward w − w/9. The text
        // appears once it reaches 1, and the timer runs only after that.
        if (b.animation < 2) {
            DrawBannerBand(y, b.width, b.text, view);
            if (!ctrl) --b.timer;
        } else {
            if (!ctrl) --b.animation;
            DrawBannerBand(y, b.width - b.animation * b.width / kBannerGrowFrames,
                           b.animation < 2 ? b.text : nullptr, view);
        }
    }
    // The sound fires on the first unfrozen draw after AddBanner, then clears.
    if (pendingSound >= 0) {
        PlayUiSound(pendingSound);
        pendingSound = -1;
    }
}

// Draws a 27 px shaded band with two 1 px lines, mainImage frame 6 at both ends, and the text
// centred on the screen's middle.
void DrawBannerBand(int y, int w, const char* text, const SurfaceView& view) {
    const int x = (kScreenWidth - w) / 2;
    RemapRectClipped(view, view, x, y, w, 27, shadeTables[3]);
    FillRectClipped(view, view, x + 5, y + 1, w - 7, 1, 0x3def);
    FillRectClipped(view, view, x + 1, y + 25, w - 7, 1, 0x3def);
    mainImage.DrawSoft(view, view, x - 8, y - 6, 6);
    mainImage.DrawSoft(view, view, x + w - 8, y - 6, 6);
    if (text && pfFonts[0].glyphSheet.image)
        pfFonts[0].DrawText(view, view, kScreenWidth / 2, y + 5, text, 1, 0, false);
}

void InstallBattleLog() {
    AddRenderStartupStep(ReserveBattleLog);
    // The frame's advance becomes Draw's speed.
    frameHooks.drawBattleLog = [](int advance) { battleLog.Draw(advance); };
    frameHooks.addBattleLogLine = [](const char* text) { battleLog.Add(text); };
}
