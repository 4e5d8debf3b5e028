// A cursor grid over clickable entries laid out in rows and columns: wrapping key moves that
// skip empty and disabled cells, and the highlighted cursor with the pointing hand.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"

// Last move values.
constexpr int16_t kGridMoveNone = 0;
constexpr int16_t kGridMoveUp = 1;
constexpr int16_t kGridMoveDown = 2;
constexpr int16_t kGridMoveNext = 4;
constexpr int16_t kGridMovePrevious = 8;
// flags bit 0: no cursor sound.
constexpr uint8_t kGridSilent = 1;

class CMenuGrid {
  public:
    CMenuGrid() = default;
    CMenuGrid(const CMenuGrid&) = delete;
    CMenuGrid& operator=(const CMenuGrid&) = delete;

    // Frees any old table and makes columns * rows empty cells; the cursor on none. 0, or -1
    // (errorFlags bit 0) when the size is not positive or the table cannot be had.
    int Create(int columns, int rows);
    void Release();
    // The current cell's entry, or null.
    ButtonEntry* Current() const;
    // The cursor to a cell with the cursor sound, walking down its column when that cell is empty
    // or disabled.
    void SetIndex(int index);
    // One frame of key moves from inputState.repeatedInput.
    void Update();
    // The next (forward) or previous usable cell of the current row, wrapping.
    void StepInRow(bool forward);
    // Settles on a usable cell in the row reached moving in direction (1 up, 2 down); with from,
    // the cell of the current row nearest to it.
    void StepRow(int direction, const ButtonEntry* from);
    // The cursor on the current cell; a negative opacity pulses. The view is target and clip.
    void DrawCursor(float opacity, const SurfaceView& view) const;

    bool Usable(int cell) const;
    int CellCount() const { return columns * rows; }
    ButtonEntry*& Cell(int i) { return cells[i]; }

    std::unique_ptr<ButtonEntry*[]> cells;
    int32_t columns = 0;
    int32_t rows = 0;
    int32_t current = -1;
    int32_t framesSinceMove = 0;
    int16_t lastMove = kGridMoveNone;
    uint8_t flags = 0;

  private:
    void CursorSound() const;
};
