/*
 * Keeps a columns × rows table of pointers to button entries, which the owner fills through Cell
 * after Create. Null cells and disabled entries are skipped by every move. Once a frame, Update
 * reads repeated direction keys. Up and Down step one row and settle through StepRow on the
 * nearest usable cell, while Left and Right wrap within the row through StepInRow; lastMove
 * records the kind of move. SetIndex places the cursor, and DrawCursor highlights the current
 * entry with the animated hand.
 */
#include "engine/ui/menu_grid.h"

#include <cstdlib>
#include <new>

#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/data/buffer.h"
#include "engine/render/rect_draw.h"
#include "engine/ui/ui_draw.h"

namespace {
constexpr int kMaxCells = 4096;
constexpr int kCursorSound = 2;
constexpr uint32_t kDirections = kInUp | kInDown | kInLeft | kInRight;
} // namespace

int CMenuGrid::Create(int c, int r) {
    Release();
    // Dividing instead of multiplying caps the table at 4096 cells with no overflow. Example: 64
    // rows allow at most 64 columns.
    if (c <= 0 || r <= 0 || c > kMaxCells / r) {
        errorFlags.fetch_or(1);
        return -1;
    }
    // The trailing () sets every pointer to null, so every cell starts empty.
    cells.reset(new (std::nothrow) ButtonEntry*[size_t(c) * size_t(r)]());
    if (!cells) {
        errorFlags.fetch_or(1);
        return -1;
    }
    columns = c;
    rows = r;
    return 0;
}

void CMenuGrid::Release() {
    cells.reset();
    columns = rows = 0;
    current = -1;
    framesSinceMove = 0;
    lastMove = kGridMoveNone;
}

bool CMenuGrid::Usable(int cell) const {
    return cells && cell >= 0 && cell < CellCount() && cells[cell] && cells[cell]->state != kButtonDisabled;
}

ButtonEntry* CMenuGrid::Current() const {
    if (!cells || current < 0 || current >= CellCount()) return nullptr;
    return cells[current];
}

void CMenuGrid::CursorSound() const {
    if (!(flags & kGridSilent)) PlayUiSound(kCursorSound);
}

void CMenuGrid::SetIndex(int index) {
    if (!cells || index < 0 || index >= CellCount()) {
        current = -1;
        return;
    }
    current = index;
    CursorSound();
    // An unusable start cell walks down its column. The sound has already played.
    if (!Usable(current)) StepRow(kGridMoveDown, nullptr);
    framesSinceMove = 0;
    lastMove = kGridMoveDown;
}

void CMenuGrid::StepInRow(bool forward) {
    if (columns < 2 || current < 0 || current >= CellCount()) return;
    const int row = current / columns;
    int col = current % columns;
    // Tries each other column once, wrapping. If none is usable, the last pass lands back on the
    // cursor's own column, which fails the check unless usable, so the cursor stays where it was.
    for (int i = 0; i < columns; ++i) {
        col = forward ? (col + 1) % columns : (col + columns - 1) % columns;
        if (Usable(row * columns + col)) {
            current = row * columns + col;
            return;
        }
    }
}

void CMenuGrid::StepRow(int direction, const ButtonEntry* from) {
    if (current < 0 || current >= CellCount()) return;
    const int col = current % columns;
    int row = current / columns;
    for (int pass = 0; pass < rows; ++pass) {
        // With from, the whole row is searched for the usable cell nearest to it. Vertical
        // distance weighs 100 times more, so a cell level with from beats one that is only closer
        // sideways. Without from, only the same column is tried in each row, and after rows passes
        // the search gives up.
        if (from) {
            int best = -1, bestDistance = 0;
            for (int c = 0; c < columns; ++c) {
                const int cell = row * columns + c;
                if (!Usable(cell)) continue;
                const int d = std::abs(cells[cell]->x - from->x) + 100 * std::abs(cells[cell]->y - from->y);
                if (best < 0 || d < bestDistance) {
                    best = cell;
                    bestDistance = d;
                }
            }
            if (best >= 0) {
                current = best;
                return;
            }
        }
        row = direction == kGridMoveUp ? (row + rows - 1) % rows : (row + 1) % rows;
        if (Usable(row * columns + col)) {
            current = row * columns + col;
            return;
        }
    }
}

void CMenuGrid::Update() {
    // framesSinceMove is zeroed on any frame without a repeated direction key, so it counts frames
    // while one keeps repeating.
    ++framesSinceMove;
    const uint32_t keys = inputState.repeatedInput;
    if (current < 0 || current >= CellCount()) {
        if (keys & kDirections) SetIndex(0);
        return;
    }
    if (!(keys & kDirections)) {
        framesSinceMove = 0;
        lastMove = kGridMoveNone;
        return;
    }
    // Up and Down count as moves in a grid of one row too: the cursor settles back in its own
    // row, with the cursor sound.
    if (rows > 0 && (keys & (kInUp | kInDown))) {
        const ButtonEntry* left = cells[current];
        const int col = current % columns;
        int row = current / columns;
        const int16_t move = (keys & kInUp) ? kGridMoveUp : kGridMoveDown;
        row = move == kGridMoveUp ? (row + rows - 1) % rows : (row + 1) % rows;
        const int before = current;
        // The cursor steps one row first; StepRow then looks in that row for the cell nearest the
        // one just left.
        current = row * columns + col;
        CursorSound();
        StepRow(move, left);
        // Nothing usable anywhere in the column: the cursor stays where it was.
        if (!Usable(current)) current = before;
        lastMove = move;
    } else if (keys & kInRight) {
        CursorSound();
        StepInRow(true);
        lastMove = kGridMoveNext;
    } else if (keys & kInLeft) {
        CursorSound();
        StepInRow(false);
        lastMove = kGridMovePrevious;
    }
}

void CMenuGrid::DrawCursor(float opacity, const SurfaceView& view) const {
    const ButtonEntry* e = Current();
    if (!e) return;
    // A negative opacity follows the blink wave, raised by 0.1.
    if (opacity < 0.0f) opacity = blinkPhases.wave[0] + 0.1f;
    BlendRectClipped(view, view, e->x, e->y, e->width, e->height, 184, 176, 56, opacity);
    BlendFrameInView(view, e->x, e->y, e->width, e->height, 230, 220, 68, 0.9f);
    BlendFrameInView(view, e->x + 1, e->y + 1, e->width - 2, e->height - 2, 220, 200, 50, 0.8f);
    BlendFrameInView(view, e->x + 2, e->y + 2, e->width - 4, e->height - 4, 220, 200, 50, 0.5f);
    // The hand cycles through frames 26..33 and changes every second frame. Example: frameCounter
    // 5 gives (5 >> 1) & 7 = 2, which is frame 28. It is centred using frame 26's height.
    const int frame = 26 + int((frameCounter >> 1) & 7);
    const SheetFrame* hand = cursorImage.Frame(26);
    const int handHeight = hand ? hand->height : 0;
    cursorImage.DrawSoft(view, view, e->x - 50, e->y + (e->height - handHeight) / 2, frame);
}
