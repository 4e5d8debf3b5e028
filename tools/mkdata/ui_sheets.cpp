/*
 * Builds the message-box sheet of mesbox::kFrameCount palette-indexed frames in the standard
 * palette, drawing each slot that has a fixed size at that size and filling all other slots with
 * numbered placeholder boxes. The help icons come out as direct-colour numbered boxes. Frame turns
 * a finished canvas into a sheet frame, and Corner draws the four corner marks.
 */
#include "tools/mkdata/ui_sheets.h"

#include <string>

#include "tools/mkdata/placeholder_art.h"

using art::Canvas8;

namespace {

// The canvas's pixel vector is moved into the frame, so the canvas must not be used afterwards.
V12Frame Frame(Canvas8&& c) {
    const int w = c.width, h = c.height;
    return V12Frame{w, h, 0, std::move(c.pixels)};
}

// An L-shaped corner mark along the two outer edges of the corner it sits on.
V12Frame Corner(bool right, bool bottom) {
    using namespace mesbox;
    Canvas8 c(kCornerW, kCornerH, -1);
    // The horizontal bar is 4 rows at the top or the bottom, and the vertical bar is 4 columns at
    // the left or the right; the rest stays transparent.
    c.Fill(0, bottom ? kCornerH - 4 : 0, kCornerW, 4, art::kWhite);
    c.Fill(right ? kCornerW - 4 : 0, 0, 4, kCornerH, art::kWhite);
    return Frame(std::move(c));
}

} // namespace

V12Sheet MesBoxSheet() {
    using namespace mesbox;
    V12Sheet sheet;
    sheet.palettes.push_back(art::StandardPalette());
    for (int i = 0; i < kFrameCount; ++i) {
        switch (i) {
        case 4:
        case 5: {
            // Buttons 4 and 5 are grey boxes with a white outline and a label at scale 2, centred
            // vertically using the face's 7-dot height, which is 14 pixels at that scale.
            Canvas8 c(kExtraButtonW, kExtraButtonH, art::kGreyFirst + 30);
            c.Outline(0, 0, kExtraButtonW, kExtraButtonH, art::kWhite);
            const std::string label = i == 4 ? "BACK" : "MORE";
            c.Text((kExtraButtonW - art::TextWidth(label, 2)) / 2, (kExtraButtonH - 14) / 2, label,
                   art::kWhite, 2);
            sheet.frames.push_back(Frame(std::move(c)));
            break;
        }
        case 6: { // a diagonal stripe, so the moving highlight shows its motion
            Canvas8 c(kTileW, kTileH, art::kGreyFirst + 200);
            // Each row holds a 6-pixel white run starting at 2y mod 32, so the run moves two
            // pixels right per row; runs that start near the right edge are clipped by Put rather
            // than wrapped.
            for (int y = 0; y < kTileH; ++y)
                c.Fill((y * 2) % kTileW, y, 6, 1, art::kWhite);
            sheet.frames.push_back(Frame(std::move(c)));
            break;
        }
        case 7:
        case 8:
        case 9:
        case 10:
            // Frames 7 to 10 are, in order, top-left, top-right, bottom-left and bottom-right.
            sheet.frames.push_back(Corner(i == 8 || i == 10, i >= 9));
            break;
        case 11: { // the band ornament: a bar with a diamond
            Canvas8 c(kOrnamentW, kOrnamentH, -1);
            c.Fill(0, 4, kOrnamentW, 2, art::kFirstHue + 6);
            // Rows 4 down to 0 and rows 5 up to 9 widen by 2 pixels per step, from 1 to 9, forming
            // a diamond centred on column 36 over the 2-row bar.
            for (int d = 0; d < 5; ++d) {
                c.Fill(kOrnamentW / 2 - d, 4 - d, 2 * d + 1, 1, art::kWhite);
                c.Fill(kOrnamentW / 2 - d, 5 + d, 2 * d + 1, 1, art::kWhite);
            }
            sheet.frames.push_back(Frame(std::move(c)));
            break;
        }
        case 14: { // the menu window's tile: dark with a faint grid
            Canvas8 c(kWindowTileW, kWindowTileH, art::kGreyFirst + 20);
            c.Fill(0, 0, kWindowTileW, 1, art::kGreyFirst + 32);
            c.Fill(0, 0, 1, kWindowTileH, art::kGreyFirst + 32);
            sheet.frames.push_back(Frame(std::move(c)));
            break;
        }
        case 15: { // the window's side bar
            Canvas8 c(kWindowSideW, kWindowSideH, art::kGreyFirst + 90);
            c.Fill(kWindowSideW / 2, 0, 1, kWindowSideH, art::kWhite);
            sheet.frames.push_back(Frame(std::move(c)));
            break;
        }
        // Slots 0 to 3, 12 and 13 get 96 by 48 boxes in hue 3 showing their number.
        default:
            sheet.frames.push_back(art::NumberedFrame(96, 48, 3, std::to_string(i)));
            break;
        }
    }
    return sheet;
}

std::vector<VhaFrame> HelpIconSheet(int count) {
    return art::NumberedVhaSheet(count, 20, 20, 11);
}
