// The battle log: short lines that slide in from the left and expire by their timers, and three
// centred banners for big announcements, drawn over every interactive frame by EndFrame. Modal
// loops freeze it while they run.
//
// Its one instance, battleLog, lives here; the battle field object refers to it, so
// battleObject.battleLog and battleLog are the same log.
#pragma once
#include <cstdint>

#include "engine/data/buffer.h"
#include "engine/render/screen_image.h"

struct BattleLogGeometry {
    int16_t timer = 0;
    int16_t start = 0; // the timer's first value: how far the line has slid in
    int16_t width = 0;
    int16_t unused = 0;
};

struct BattleBanner {
    char text[256] = {};
    uint16_t timer = 0;
    uint16_t width = 0;
    uint8_t animation = 0;
};

constexpr uint8_t kBattleLogFrozen = 1; // flags bit 0, set and cleared by owners directly

class CBattleLog {
  public:
    // Makes the two buffers (zero-filled) for lineCount lines of lineLength bytes. 0 / -1.
    int ReserveBuffers();
    // Copies the text (null: keep the slot's own) into the slot at the ring cursor, cut to
    // lineLength - 1 bytes on a character boundary, and starts its timer. Returns the new cursor.
    int Add(const char* text);
    // Shows the text in a banner; with all three busy with other texts and fallBack set it becomes
    // a line instead. soundSlot >= 0 is played by the next draw.
    void AddBanner(const char* text, int soundSlot, bool fallBack);
    // Empties lines, geometry and banners; ring cursor 0, no pending sound, flags 0. A modal
    // freeze in progress stays.
    void Clear();
    // Empties the three banners (text, timer and animation); the lines stay.
    void ClearBanners();
    // One frame of the overlay into the screen; timers run down by speed unless Ctrl is held.
    void Draw(int speed);

    // The nesting count of modal freezes, kept apart from the owners' bit so an inner dialog
    // never unfreezes an outer page.
    void Freeze() { ++freezeDepth; }
    void Unfreeze() {
        if (freezeDepth > 0) --freezeDepth;
    }
    bool Frozen() const { return (flags & kBattleLogFrozen) != 0 || freezeDepth > 0; }

    char* Line(int slot) { return reinterpret_cast<char*>(lines.data) + slot * lineLength; }
    BattleLogGeometry* Geometry(int slot) {
        return reinterpret_cast<BattleLogGeometry*>(geometry.data) + slot;
    }
    bool HasBuffers() const;

    CBuffer lines;
    CBuffer geometry;
    int32_t lineCount = 14;
    int32_t lineLength = 256;
    int32_t ringCursor = 0;
    int32_t pendingSound = -1;
    int16_t originX = 0;
    int16_t originY = 0;
    uint8_t flags = 0;
    BattleBanner banners[3];
    uint32_t freezeDepth = 0;
};

extern CBattleLog battleLog;

// Freezes the battle log for the life of the guard (modal loops).
class BattleLogFreeze {
  public:
    BattleLogFreeze() { battleLog.Freeze(); }
    ~BattleLogFreeze() { battleLog.Unfreeze(); }
    BattleLogFreeze(const BattleLogFreeze&) = delete;
    BattleLogFreeze& operator=(const BattleLogFreeze&) = delete;
};

// One banner band of width w centred on the screen at row y, with its text when given.
void DrawBannerBand(int y, int w, const char* text, const SurfaceView& view = screenView);

// Registers the buffer reservation as a colour-table start-up step and points EndFrame's
// battle-log hooks (draw, add a line) at battleLog.
void InstallBattleLog();
