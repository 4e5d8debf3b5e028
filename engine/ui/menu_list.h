// The modal list menu: up to 14 equal rows in a window frame, drawn once over a background
// picture and then run with pointer, keys and pad until a row is chosen or the menu is
// cancelled. The base class is a complete plain menu; subclasses draw their own rows and react
// to the cursor and to a choice through the virtual operations.
#pragma once
#include <cstdint>

#include "engine/render/surface.h"
#include "engine/render/surface_view.h"
#include "engine/ui/buttons.h"
#include "engine/ui/menu_grid.h"

constexpr int kMenuListMaxRows = 14;

// Results of a run the base class gives.
constexpr int kMenuListBack = 1;   // Esc, right click, the last row, a late click outside
constexpr int kMenuListChosen = 2; // a row was chosen: see selected

class CMenuList {
  public:
    CMenuList();
    CMenuList(const CMenuList&) = delete;
    CMenuList& operator=(const CMenuList&) = delete;

    // The modal loop over background (savedScreen when null), cross-faded in from the screen
    // when fadeIn is set. -1 when the window is closing or the menu is not set up (row height 0,
    // more than 14 rows); otherwise the first non-zero result of Update.
    virtual int Run(CSurface* background, int fadeIn);
    // Called every frame for the selected row; non-zero ends the loop with that result.
    virtual int OnCursor(const SurfaceView& view, int row);
    // The result of a choice of row (-1: a click outside the menu): for -1, 1 once the menu has
    // been open more than 30 frames and 0 (go on) before; 1 for the last row, 2 for any other.
    virtual int OnDecide(const SurfaceView& view, int row);
    // One frame of input; 0 to go on, or the result.
    virtual int Update(const SurfaceView& view);
    // A row's content at its top left (x, y); the base draws nothing.
    virtual void DrawItem(const SurfaceView& view, int x, int y, int row);
    // The separator above y (a row's bottom), width wide.
    virtual void DrawItemBack(const SurfaceView& view, int x, int y, int width);
    // The whole menu: frame, separators, rows, disabled rows darkened.
    virtual void Draw(const SurfaceView& view);
    // The scene behind, dimmed, then the menu.
    virtual void Redraw(const SurfaceView& view, int animate);
    // Darkens a disabled row whose top left is (x, y).
    virtual void DrawDisabled(const SurfaceView& view, int x, int y);
    virtual ~CMenuList();

    // A centred box above the menu with the owner's (multi-line, marked-up) title text.
    void DrawTitleBalloon(const SurfaceView& view, const char* text);
    // The content of a "BACK" row whose top left is (x, y).
    void DrawBackItem(const SurfaceView& view, int x, int y);
    // Redraws everything over the menu's background picture (animated scene).
    void RedrawOverBackground();

    bool RowDisabled(int row) const { return row >= 0 && row < 32 && (disabledMask >> row) & 1u; }

    int32_t x = 0, y = 0, width = 0, height = 0;
    CSurface* background = nullptr;
    uint32_t disabledMask = 0;  // bit i: row i disabled
    uint8_t rowHeight = 0;      // 0: not set up
    uint8_t rowCount = 0;       // at most 14
    int16_t selected = -1;      // the row last chosen or under the cursor, -1 none
    int16_t initialCursor = -2; // -2: none after mouse use, else row 0
    int16_t framesOpen = 0;
    ButtonEntry rows[kMenuListMaxRows + 1];
    CButtonSet buttons;
    CMenuGrid cursor;
};
