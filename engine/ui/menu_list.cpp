#include "engine/ui/menu_list.h"

#include <algorithm>

#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/scene_behind.h"
#include "engine/ui/transitions.h"

CMenuList::CMenuList() {
    background = &savedScreen;
    buttons.entries = rows;
    hoveredButtonIndex = -1;
    inputState.pressedInput = 0;
}

CMenuList::~CMenuList() {
    cursor.Release();
}

int CMenuList::OnCursor(const SurfaceView&, int) {
    return 0;
}

int CMenuList::OnDecide(const SurfaceView&, int row) {
    if (row == -1) return framesOpen > 30 ? kMenuListBack : 0;
    if (row == rowCount - 1) return kMenuListBack;
    return kMenuListChosen;
}

void CMenuList::DrawItem(const SurfaceView&, int, int, int) {}

void CMenuList::DrawItemBack(const SurfaceView& view, int ix, int iy, int w) {
    BlendRectClipped(view, view, ix, iy - 2, w - 1, 2, 200, 144, 16, 0.7f);
    DrawDropShadow(view, ix, iy - 2, w - 1, 2, 2);
}

void CMenuList::DrawDisabled(const SurfaceView& view, int ix, int iy) {
    RemapRectClipped(view, view, ix + 1, iy + 1, width - 3, rowHeight - 2, shadeTables[2]);
}

void CMenuList::Redraw(const SurfaceView& view, int animate) {
    DrawSceneBehind(view, animate);
    RemapRect(view, view.x, view.y, view.width, view.height, shadeTables[3]);
    Draw(view);
}

void CMenuList::RedrawOverBackground() {
    if (background && background->pixels) Redraw(background->GetView(), 1);
}

void CMenuList::Draw(const SurfaceView& view) {
    if (rowHeight == 0) return;
    DrawWindowFrame(view, x, y, width, height);
    for (int i = 0; i < rowCount; ++i) {
        const int top = y + i * rowHeight;
        DrawItemBack(view, x, top + rowHeight, width);
        DrawItem(view, x, top, i);
        if (RowDisabled(i)) DrawDisabled(view, x, top);
    }
}

int CMenuList::Update(const SurfaceView& view) {
    const uint32_t pressed = inputState.pressedInput;
    // 1. Back.
    if (pressed & (kInEsc | kInRightClick)) return kMenuListBack;
    // 2. Enter or Space chooses the cursor row; without one it only puts the cursor on row 0.
    int keyChoice = -1;
    if (pressed & (kInEnter | kInSpace)) {
        if (cursor.current < 0) {
            cursor.SetIndex(0);
            ResetInputState(inputState);
            ClearSceneCommand();
        } else {
            keyChoice = cursor.current;
        }
    } else {
        cursor.Update();
    }
    // 3. Moving with the keys selects the cursor row.
    if (inputState.heldInput & (kInUp | kInDown)) selected = int16_t(cursor.current);
    // 4. The cursor, pulsing.
    const float p = float(frameCounter & 31) * 0.5f;
    cursor.DrawCursor(((p >= 8 ? 16 - p : p) + 2) * 0.03f, view);
    // 5. The pointer; in pointer mode the row under it becomes the cursor row.
    int hit = -1;
    const int state = UpdateButtonSet(buttons, &hit, view, inputState.pointerX, inputState.pointerY,
                                      (inputState.heldInput & kInClick) != 0, gameTick);
    if (hit >= 0 && InPointerMode()) {
        cursor.current = hit;
        selected = int16_t(hit);
    }
    // 6. The subclass's reaction to the selected row.
    if (selected >= 0 && selected < rowCount) {
        if (int r = OnCursor(view, selected)) return r;
    }
    // 7, 8. A click or a key chose a row.
    if (state == kSetClicked && hit >= 0) {
        selected = int16_t(hit);
        return OnDecide(view, hit);
    }
    if (keyChoice >= 0) {
        selected = int16_t(keyChoice);
        return OnDecide(view, keyChoice);
    }
    // 9. A click outside the menu (read afresh: Enter without a cursor row resets the record).
    const int px = inputState.pointerX, py = inputState.pointerY;
    const bool inside = px >= x && px < x + width && py >= y && py < y + height;
    if ((inputState.pressedInput & kInClick) && hit < 0 && !inside) return OnDecide(view, -1);
    return 0;
}

int CMenuList::Run(CSurface* b, int fadeIn) {
    if (rowHeight == 0 || rowCount > kMenuListMaxRows) return -1;
    if (b) background = b;
    if (!background || !background->pixels) return -1;
    const SurfaceView backView = background->GetView();
    Draw(backView);
    if (fadeIn && CrossFadeBands(screenView, backView, 0.25f, 30) == -1) return -1;

    for (int i = 0; i <= kMenuListMaxRows; ++i)
        rows[i] = ButtonEntry{};
    for (int i = 0; i < rowCount; ++i) {
        ButtonEntry& e = rows[i];
        e.state = RowDisabled(i) ? kButtonDisabled : kButtonNormal;
        e.x = x;
        e.y = y + i * rowHeight;
        e.width = width - 1;
        e.height = rowHeight;
        e.draw = DrawMenuItemHighlight;
        e.id = int16_t(i);
    }
    buttons = CButtonSet{};
    buttons.entries = rows;
    hoveredButtonIndex = -1;
    if (cursor.Create(1, rowCount) != 0) return -1;
    for (int i = 0; i < rowCount; ++i)
        cursor.Cell(i) = &rows[i];

    int start = initialCursor;
    if (start == -2) start = InPointerMode() ? -1 : 0;
    start = std::min(start, rowCount - 1);
    if (start >= 0) cursor.SetIndex(start);

    FramePeriodGuard period;
    BattleLogFreeze freeze;
    // The frames open count on from the constructor: a menu run again keeps them, and an owner
    // that wants the early-click guard back sets them to 0 itself. The count stops at its largest
    // value, so a menu left open for hours still goes back on a click outside it.
    int r = 0;
    do {
        if (framesOpen < INT16_MAX) ++framesOpen;
        background->CopyToView(screenView);
        r = Update(screenView);
        if (r == -1 || EndFrame(1) == -1) return -1;
    } while (r == 0);
    if (DrainInput(true) == -1) return -1;
    return r;
}

void CMenuList::DrawBackItem(const SurfaceView& view, int ix, int iy) {
    const int top = iy + (rowHeight - 34) / 2;
    sysImage.DrawSoft(view, view, ix + 10, top, 3);
    DrawAlphaText(view, view, ix + 42, top + 13, "BACK", 5);
}

void CMenuList::DrawTitleBalloon(const SurfaceView& view, const char* text) {
    if (!text) return;
    CPfFont& font = pfFonts[0];
    int lines = 0;
    const int w = font.MeasureBlock(text, &lines);
    const int boxW = w + 28, boxH = lines * 21 + 10;
    const int cx = x + width / 2;
    const int left = cx - boxW / 2;
    const int top = y - (lines * 12 + boxH / 2 + 18);
    if (left < 0 || left > 959 || top < 0 || top > 539) return;
    DrawFrameBox(view, left, top, boxW, boxH, 0x7fc2, 0x1041, true);
    font.DrawText(view, view, cx, top + 7, text, 1, 21);
}
