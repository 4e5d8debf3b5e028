/*
 * Draws the interface's boxes, caption bands, window frames and button highlights into a
 * SurfaceView. It takes ornaments and tiles from mesBoxImage and uses the shade tables to darken.
 * Each text box takes its size from MeasureTextBlock and draws its lines through DrawCentredLines
 * with the same font, so box and text agree. Highlights combine a button's state with the frame
 * counter: HighlightOpacity gives a pulse while hovered and a fixed value when pressed, and each
 * highlight style scales it by its own step. Drawing clips to the view, and some calls also cut to
 * the screen size.
 */
#include "engine/ui/boxes.h"

#include <algorithm>

#include "engine/app/image_globals.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/ui/buttons.h"
#include "engine/ui/ui_draw.h"

namespace {

// These are mesBoxImage frame numbers. Frame 11 is the caption ornament, repeated every 73 px; 6
// is the moving highlight tile, 14 the window fill and 15 the window side strip.
constexpr int kOrnamentFrame = 11;
constexpr int kOrnamentStep = 73;
constexpr int kHighlightTileFrame = 6;
constexpr int kWindowTileFrame = 14;
constexpr int kWindowSideFrame = 15;

// Any font number other than 1 selects font 0.
CPfFont& Font(int f) {
    return pfFonts[f == 1 ? 1 : 0];
}

// Each line centred on cx from y, step pixels apart, with mark-up.
void DrawCentredLines(const SurfaceView& view, int font, int cx, int y, int step, const char* text) {
    if (!text || !*text) return;
    CPfFont& pf = Font(font);
    if (!pf.glyphSheet.image) return;
    pf.DrawText(view, view, cx, y, text, 1, step, false);
}

// A sprite tiled over (x, y, w, h) every tile size, clipped to that rectangle and the view;
// the first column starts at x0.
void TileSprite(const SurfaceView& view, int x, int y, int w, int h, int x0, int frame) {
    // A zero-sized frame would keep the tiling loops from advancing, so it draws nothing.
    const SheetFrame* f = mesBoxImage.Frame(frame);
    if (!f || f->width == 0 || f->height == 0) return;
    // The clip view is narrowed to the visible part of the rectangle, so tiles hanging past its
    // edges are cut.
    SurfaceView clip = view;
    int cx = x, cy = y, cw = w, ch = h;
    if (!ClipToView(view, cx, cy, cw, ch)) return;
    clip.x = cx;
    clip.y = cy;
    clip.width = cw;
    clip.height = ch;
    // Rows and columns start on the tile grid at or just before the visible edge, skipping tiles
    // wholly outside. With 32 px tiles, x0 = 0 and cx = 70, the first column is 64.
    const int firstRow = y + std::max(0, (cy - y) / f->height) * f->height;
    const int firstCol = x0 + std::max(0, (cx - x0) / f->width) * f->width;
    for (int ty = firstRow; ty < cy + ch; ty += f->height)
        for (int tx = firstCol; tx < cx + cw; tx += f->width)
            mesBoxImage.Draw(view, clip, tx, ty, frame);
}

} // namespace

TextBlockSize MeasureTextBlock(const char* text, int font) {
    TextBlockSize s;
    // Null or empty text gives a default-constructed TextBlockSize.
    if (!text || !*text) return s;
    s.width = Font(font).MeasureBlock(text, &s.lines);
    return s;
}

void DrawCaptionBand(const SurfaceView& view, int dy, int height, const char* text, int font) {
    font = font == 1 ? 1 : 0;
    // The band is centred vertically on the screen, then moved by dy.
    const int top = (kScreenHeight - height) / 2 + dy;
    // Both ends are cut to the view, so a band near the bottom never writes past the last row.
    RemapRectClipped(view, view, 0, top, kScreenWidth, height, shadeTables[2]);
    RemapCheckerInView(view, 0, top, kScreenWidth, height, shadeTables[6]);
    // Ornaments run from x = -8 every 73 px: along the top 2 px above the band, and along the
    // bottom 8 px above its lower edge.
    for (int x = -8; x < kScreenWidth; x += kOrnamentStep) {
        mesBoxImage.Draw(view, view, x, top - 2, kOrnamentFrame);
        mesBoxImage.Draw(view, view, x, top + height - 8, kOrnamentFrame);
    }
    const int lines = MeasureTextBlock(text, font).lines;
    // The start rises 8 px per line for font 0 and 9 px for font 1, and font 0 starts 2 px higher.
    // For height 100, two lines and font 0, y = top − 2 + 50 − 16 = top + 32.
    const int y = (font == 0 ? top - 2 : top) + height / 2 - lines * (8 + font);
    DrawCentredLines(view, font, kScreenWidth / 2, y, 19, text);
}

void DrawFrameBox(const SurfaceView& view, int x, int y, int w, int h, uint16_t border, uint16_t fill,
                  bool cut) {
    // A box whose top-left corner is off the screen is skipped entirely.
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    // With cut set, the size shrinks to the screen edge. Otherwise only the clipped calls cut it
    // to the view.
    if (cut) {
        w = std::min(w, kScreenWidth - x);
        h = std::min(h, kScreenHeight - y);
    }
    if (w <= 0 || h <= 0) return;
    // The layers are an 80% fill, a faint checker, two border frames, a 40% inner frame, a 1 px
    // outline outside the box, a 4 px drop shadow, and corner frames 7 to 10.
    BlendRectClipped15(view, view, x, y, w, h, fill, 0.8f);
    BlendCheckerInView(view, x, y, w, h, 24, 8, 16, 0.1f);
    BlendFrame15InView(view, x, y, w, h, border, 0.8f);
    BlendFrame15InView(view, x + 1, y + 1, w - 2, h - 2, border, 0.8f);
    BlendFrame15InView(view, x + 2, y + 2, w - 4, h - 4, 0x0440, 0.4f);
    DrawFrameRectClipped(view, view, x - 1, y - 1, w + 2, h + 2, 0x0440);
    DrawDropShadow(view, x, y, w, h, 4);
    mesBoxImage.Draw(view, view, x - 2, y - 2, 7);
    mesBoxImage.Draw(view, view, x + w - 14, y - 2, 8);
    mesBoxImage.Draw(view, view, x - 2, y + h - 13, 9);
    mesBoxImage.Draw(view, view, x + w - 14, y + h - 13, 10);
}

void DrawFramedTextBox(const SurfaceView& view, int dx, int dy, int w, int h, const char* text, int font,
                       uint16_t border, uint16_t fill) {
    // The box is centred on the screen, then moved by dx and dy.
    const int x = dx + (kScreenWidth - w) / 2;
    const int y = dy + (kScreenHeight - h) / 2;
    // A box that would start off the screen is left out; its text is still drawn.
    DrawFrameBox(view, x, y, w, h, border, fill, true);
    // Text begins 7 px below the top at 21 px per line, the same spacing DrawAutoTextBox sizes
    // for.
    DrawCentredLines(view, font, x + w / 2, y + 7, 21, text);
}

void DrawAutoTextBox(const SurfaceView& view, int dx, int dy, const char* text, int font, uint16_t border) {
    const TextBlockSize s = MeasureTextBlock(text, font);
    // Text 200 px wide over 3 lines gives a 228 × 73 box.
    DrawFramedTextBox(view, dx, dy, s.width + 28, s.lines * 21 + 10, text, font, border, 0x1041);
}

int DrawWindowFrame(const SurfaceView& view, int x, int y, int w, int h) {
    // Negative coordinates clamp to 0, which moves the window right or down instead of off the
    // screen.
    x = std::max(x, 0);
    y = std::max(y, 0);
    // The window's own pixels stay on the screen; the shadow follows the view's size.
    const int sw = std::min(w, kScreenWidth - x), sh = std::min(h, kScreenHeight - y);
    if (sw > 0 && sh > 0) {
        TileSprite(view, x, y, sw, sh, x, kWindowTileFrame);
        // Side strips go on the left edge and, only when its start is visible, on the right edge.
        if (const SheetFrame* side = mesBoxImage.Frame(kWindowSideFrame); side && side->width > 0) {
            TileSprite(view, x, y, std::min<int>(side->width, sw), sh, x, kWindowSideFrame);
            const int rx = x + w - side->width;
            if (rx < x + sw)
                TileSprite(view, rx, y, std::min<int>(side->width, x + sw - rx), sh, rx, kWindowSideFrame);
        }
        // The bottom row is darkened and the top row tinted.
        RemapRectClipped(view, view, x, y + sh - 1, sw, 1, shadeTables[3]);
        BlendRectClipped(view, view, x, y, sw, 1, 176, 144, 200, 0.28f);
    }
    // The outer shadow is drawn only when all of it fits in the view; otherwise it is left off,
    // not clipped.
    if (x + w + 2 < view.width && y + h + 2 < view.height) {
        RemapRectClipped(view, view, x + w, y + 3, 2, h - 3, shadeTables[4]);
        RemapRectClipped(view, view, x + 3, y + h, w - 1, 2, shadeTables[4]);
        RemapRectClipped(view, view, x + w + 2, y + 3, 1, h - 1, shadeTables[5]);
        RemapRectClipped(view, view, x + 3, y + h + 2, w, 1, shadeTables[5]);
    }
    // Gives the x just past the shadow after clamping. With x = -10 and w = 100, the result is
    // 102.
    return x + w + 2;
}

void DrawWindowTextBox(const SurfaceView& view, int dx, int dy, const char* text) {
    const TextBlockSize s = MeasureTextBlock(text, 0);
    // The box is centred in a 928 × 530 area offset by dx and dy, not on the screen size.
    const int x = dx + (928 - s.width) / 2;
    const int y = dy + (530 - 21 * s.lines) / 2;
    DrawWindowFrame(view, x, y, s.width + 32, 21 * s.lines + 10);
    DrawCentredLines(view, 0, x + (s.width + 32) / 2, y + 7, 21, text);
}

void DrawDropShadow(const SurfaceView& view, int x, int y, int w, int h, int d) {
    // A shadow that reaches past the view is skipped whole. Otherwise it is a (d−1)-px band plus a
    // 1 px outer line on the right and bottom.
    if (x + w + d - 1 >= view.width || y + h + d - 1 >= view.height) return;
    RemapRectClipped(view, view, x + w, y + d, d - 1, h - d, shadeTables[4]);
    RemapRectClipped(view, view, x + d, y + h, w - 1, d - 1, shadeTables[4]);
    RemapRectClipped(view, view, x + w + d - 1, y + d, 1, h - 1, shadeTables[5]);
    RemapRectClipped(view, view, x + d, y + h + d - 1, w, 1, shadeTables[5]);
}

void DrawTiledHighlight(const SurfaceView& view, const ClipRect& rect, float opacity, uint32_t frame) {
    const SheetFrame* f = mesBoxImage.Frame(kHighlightTileFrame);
    if (!f || f->width == 0 || f->height == 0) return;
    int cx = rect.x, cy = rect.y, cw = rect.w, ch = rect.h;
    if (!ClipToView(view, cx, cy, cw, ch)) return;
    SurfaceView clip = view;
    clip.x = cx;
    clip.y = cy;
    clip.width = cw;
    clip.height = ch;
    const int w6 = f->width, h6 = f->height;
    // Tiles shift 2 px per frame, wrapping every tile width, and start one tile to the left so no
    // gap opens. With 16 px tiles at frame 10, 20 % 16 = 4 gives x0 = rect.x − 12. The 64-bit
    // product keeps 2 × frame from wrapping.
    const int x0 = rect.x + int((2 * uint64_t(frame)) % uint64_t(w6)) - w6;
    for (int ty = rect.y; ty < rect.y + rect.h; ty += h6) {
        // Rows wholly above the visible area are skipped.
        if (ty + h6 <= cy) continue;
        for (int tx = x0; tx < rect.x + rect.w; tx += w6)
            mesBoxImage.DrawAlpha(view, clip, tx, ty, kHighlightTileFrame, opacity);
    }
}

// Below hovered the opacity is 0, and pressed or above is fixed at 8 × step. While hovered, p runs
// 0 to 15.5 over 32 frames (64 with half) and folds into a triangle peaking at 8, giving 2 to 10 ×
// step. At frame 20, p = 10 gives (6 + 2) × step.
float HighlightOpacity(uint8_t state, uint32_t frame, float step, bool half) {
    if (state < kButtonHovered) return 0.0f;
    if (state >= kButtonPressed) return 8.0f * step;
    const float p = float(((half ? frame / 2 : frame) & 31)) * 0.5f;
    return ((p >= 8.0f ? 16.0f - p : p) + 2.0f) * step;
}

void DrawDialogButtonHighlight(const SurfaceView& view, ButtonEntry& e, uint32_t frame) {
    if (e.state < kButtonHovered) return;
    // With step 0.0425, hover pulses between 0.085 and 0.425, and pressed holds at 0.34.
    const float a = HighlightOpacity(e.state, frame, 0.0425f, false);
    // The tint reaches 2 px past the button on every side.
    BlendRectClipped(view, view, e.x - 2, e.y - 2, e.width + 4, e.height + 4, 136, 248, 0, a);
    DrawFrameRectClipped(view, view, e.x, e.y, e.width, e.height, 0x5f60);
    DrawFrameRectClipped(view, view, e.x + 1, e.y + 1, e.width - 2, e.height - 2, 0x5f60);
}

void DrawMenuItemHighlight(const SurfaceView& view, ButtonEntry& e, uint32_t frame) {
    if (e.state < kButtonHovered) return;
    // Menu items pulse at half speed with a larger step.
    const float a = HighlightOpacity(e.state, frame, 0.055f, true);
    DrawTiledHighlight(view, ClipRect{e.x, e.y, e.width, e.height}, a, frame);
    BlendFrameInView(view, e.x, e.y, e.width, e.height, 200, 210, 138, 0.9f);
    BlendFrameInView(view, e.x + 1, e.y + 1, e.width - 2, e.height - 2, 180, 200, 100, 0.5f);
}

void DrawChoiceHighlight(const SurfaceView& view, ButtonEntry& e, uint32_t frame) {
    if (e.state < kButtonHovered) return;
    const float a = HighlightOpacity(e.state, frame, 0.0425f, false);
    const int x = e.x, y = e.y, w = e.width, h = e.height;
    // Four bands form a ring 2 px inside the button: top 4 px, left 5 px, right 7 px and bottom 6
    // px thick.
    BlendRectClipped(view, view, x + 2, y + 2, w - 4, 4, 210, 250, 108, a);
    BlendRectClipped(view, view, x + 2, y + 6, 5, h - 14, 210, 250, 108, a);
    BlendRectClipped(view, view, x + w - 9, y + 6, 7, h - 14, 210, 250, 108, a);
    BlendRectClipped(view, view, x + 2, y + h - 8, w - 4, 6, 210, 250, 108, a);
    BlendFrameInView(view, x, y, w, h, 240, 210, 100, 0.9f);
    BlendFrameInView(view, x + 1, y + 1, w - 2, h - 2, 170, 150, 80, 0.9f);
}

void DrawDialogButton(const SurfaceView& view, int x, int y, int w, int h, const char* label, int icon,
                      bool iconSoft) {
    FillRectClipped(view, view, x, y, w, h, 0x18c6);
    DrawFrameRectClipped(view, view, x, y, w, h, 0x35ad);
    DrawFrameRectClipped(view, view, x + 1, y + 1, w - 2, h - 2, 0x35ad);
    // The label sits 50 px in and the icon at (14, 4). iconSoft chooses DrawSoft over Draw for the
    // icon.
    if (label) DrawAlphaText(view, view, x + 50, y + 17, label, 4, 0, true);
    if (iconSoft)
        sysImage.DrawSoft(view, view, x + 14, y + 4, icon);
    else
        sysImage.Draw(view, view, x + 14, y + 4, icon);
}
