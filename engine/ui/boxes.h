// The framed shapes of every screen, menu and dialog: the darkened caption band, the translucent
// framed box and its text variants, the tiled menu window, the two-tone drop shadow, the moving
// tiled highlight and the standard hover and press highlights of clickable entries.
//
// Every routine draws only into the view it is given (the view is target and clip at once).
#pragma once
#include <cstdint>

#include "engine/render/rect_draw.h"
#include "engine/render/surface_view.h"

struct ButtonEntry;

// A darkened full-width band of the given height centred on row 270 + dy, with ornaments and the
// text centred in pfFonts[font] (0/1).
void DrawCaptionBand(const SurfaceView& view, int dy, int height, const char* text, int font);
// DrawFrameBox centred on the screen moved by (dx, dy), with the text lines centred in it.
void DrawFramedTextBox(const SurfaceView& view, int dx, int dy, int w, int h, const char* text, int font,
                       uint16_t border, uint16_t fill);
// DrawFramedTextBox sized to the text: widest line + 28 by lines * 21 + 10, fill 0x1041.
void DrawAutoTextBox(const SurfaceView& view, int dx, int dy, const char* text, int font, uint16_t border);
// The standard translucent box with border, shadow and corner ornaments; cut shortens it to the
// screen. Nothing when (x, y) lies off the screen.
void DrawFrameBox(const SurfaceView& view, int x, int y, int w, int h, uint16_t border, uint16_t fill,
                  bool cut);
// The tiled window of menus; returns its right edge + 2.
int DrawWindowFrame(const SurfaceView& view, int x, int y, int w, int h);
// DrawWindowFrame sized to the text in pfFonts[0] and centred, with the lines centred in it.
void DrawWindowTextBox(const SurfaceView& view, int dx, int dy, const char* text);
// A two-tone shadow of the given depth along the right and bottom edges of a rectangle; nothing
// when it would reach past the view's right or bottom edge.
void DrawDropShadow(const SurfaceView& view, int x, int y, int w, int h, int depth);
// Sprite 6 of mesBoxImage tiled over the rectangle at the opacity, moving two pixels a frame.
void DrawTiledHighlight(const SurfaceView& view, const ClipRect& rect, float opacity, uint32_t frame);

// The three standard entry draw callbacks: states 1 and 2 draw nothing, 3 a pulsing highlight,
// 4 and above a fixed one.
void DrawDialogButtonHighlight(const SurfaceView& view, ButtonEntry& entry, uint32_t frame);
void DrawMenuItemHighlight(const SurfaceView& view, ButtonEntry& entry, uint32_t frame);
void DrawChoiceHighlight(const SurfaceView& view, ButtonEntry& entry, uint32_t frame);
// The opacity of a highlight: the pulse of the frame times step in state 3, fixed in state 4+,
// 0 in states below 3. half slows the pulse to every other frame.
float HighlightOpacity(uint8_t state, uint32_t frame, float step, bool half);

// The plain dialog button: a dark panel with two outlines, its label in alphaFonts[4] at
// (+50, +17) and an icon of sysImage at (+14, +4), soft when iconSoft.
void DrawDialogButton(const SurfaceView& view, int x, int y, int w, int h, const char* label, int icon,
                      bool iconSoft);

// Text layout helpers of the boxes: widest line and line count in pfFonts[font].
struct TextBlockSize {
    int width = 0;
    int lines = 0;
};
TextBlockSize MeasureTextBlock(const char* text, int font);
