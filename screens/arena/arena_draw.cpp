// The bracket page of the arena: the pairings of the matches around the current one, with each
// side's plate, its force and a marker per standing soldier.
#include <cstdio>
#include <cstring>

#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/unit_rules.h"
#include "engine/app/image_globals.h"
#include "engine/app/runtime.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/surface.h"
#include "engine/ui/boxes.h"
#include "engine/ui/ui_draw.h"
#include "screens/arena/arena_ladder.h"
#include "screens/arena/arena_run.h"
#include "screens/arena/arena_state.h"

namespace {

// Draws the arena bracket onto workSurface: a same-sized background picture is copied in, a header
// frame is drawn, then one of three layouts is picked by versusState.kind (a single pairing for
// ladder and online play, rows of file-tournament pairs, or rows of squad pairs). Each side gets
// plates from DrawBracketPlate with a name and force, a row of soldier markers above, and a round
// caption between the sides. The first entry drawn is derived from versusState.match.
// ArenaBracketFrame separately blends a pulsing highlight onto screenView over the current match's
// row, using the same row heights, 78 or 106.
constexpr int kLeftX = 95;
constexpr int kRightX = 545;
constexpr int kPlateFrame = 80;

// Keeps bracketClip's clip rectangle but points it at the view's pixels and pitch, so drawing on
// any surface stays inside the bracket area.
SurfaceView ClipOver(const SurfaceView& view) {
    SurfaceView clip = bracketClip;
    clip.pixels = view.pixels;
    clip.pitch = view.pitch;
    return clip;
}

int PlateWidth() {
    // Falls back to 380 when the image lacks frame 80, so markers still centre on a plate of the
    // expected width.
    return mainImage.FrameCount() > kPlateFrame ? mainImage.frames[kPlateFrame].width : 380;
}

// Centres count markers 16 pixels apart over the plate; with w 380 and count 3 they start at
// plateX + 166, 182 and 198. Frame 78 is used for the left side and 79 for the right.
void DrawMarkers(const SurfaceView& view, const SurfaceView& clip, int plateX, int y, int count, int side) {
    const int w = PlateWidth();
    for (int k = 0; k < count; ++k)
        mainImage.DrawSoft(view, clip, plateX + w / 2 - 8 * count + 16 * k, y, side == 0 ? 78 : 79);
}

int SquadsForce(const int* squads, int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += SumSquadForce(squads[i]);
    return sum;
}

int SquadsLiving(const int* squads, int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += CountLivingUnitsInNode(squads[i]);
    return sum;
}

// Read as an index into arenaFileList in file tournaments and as a squad node in squad brackets.
int EntryItem(int entry) {
    return static_cast<int>(arenaBracket[entry].item);
}

} // namespace

void DrawBracketPlate(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* name,
                      int force) {
    const int w = PlateWidth();
    const int h = mainImage.FrameCount() > kPlateFrame ? mainImage.frames[kPlateFrame].height : 40;
    // The shadow goes first so the plate covers its upper-left part.
    DrawDropShadow(view, x, y, w, h, 4);
    mainImage.Draw(view, clip, x, y, kPlateFrame);
    CPfFont& font = pfFonts[0];
    font.SelectPalette(7);
    // The name is drawn a pixel lower in palette 7 first, then in the default palette on top,
    // giving it an outline below.
    font.DrawText(view, clip, x + 106, y + 7, name, 1);
    font.SelectPalette(-1);
    font.DrawText(view, clip, x + 106, y + 6, name, 1);
    // The force in number style 7 (10 pixels a digit), centred on the plate's right part.
    DrawNumber(view, clip, x + 285, y + 7, force, 7, 1);
    // A side with no force left has its whole plate remapped through shade table 3.
    if (force <= 0) RemapRectClipped(view, clip, x, y, w, h, shadeTables[3]);
}

void DrawBracketSquad(const SurfaceView& view, const SurfaceView& clip, int x, int y, int squad) {
    // Squad 0, or a squad whose first member is not a live unit, draws no plate at all.
    const CChr* leader = squad > 0 ? LiveUnitAt(GetFirstMember(squad)) : nullptr;
    if (!leader) return;
    // The name field may fill its array without a terminator, so it is copied with a length limit
    // into a buffer one byte longer.
    char name[sizeof leader->name + 1];
    std::snprintf(name, sizeof name, "%.*s", int(sizeof leader->name), leader->name);
    // Truncation needs glyph widths, so it is skipped while the font sheet is not loaded.
    if (pfFonts[0].glyphSheet.FrameCount() > 0) pfFonts[0].TruncateToWidth(name, 174);
    char text[128];
    FormatText(text, langText.Get(46), {name});
    DrawBracketPlate(view, clip, x, y, text, SumSquadForce(squad));
}

void DrawBracketRoundCaption(const SurfaceView& view, const SurfaceView& clip, int y, bool final,
                             int number) {
    const int frame = final ? 82 : 81;
    const int w = mainImage.FrameCount() > frame ? mainImage.frames[frame].width : 0;
    if (final) {
        // The final caption has no number and sits 7 pixels above the row's y.
        mainImage.DrawSoft(view, clip, 480 - w / 2, y - 7, frame);
        return;
    }
    mainImage.DrawSoft(view, clip, 480 - w / 2, y + 12, frame);
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%d", number);
    // The number is centred on x 480 at 9 pixels per digit: for 12, n is 2 and it starts at 471.
    DrawNumber(view, clip, 480 - n * 9 / 2, y, number, 0);
}

void DrawArenaBracket(const CSurface& picture) {
    if (!workSurface.pixels) return;
    const SurfaceView view = workSurface.GetView();
    // The copy is 2 bytes per pixel and happens only for a picture of exactly the work surface's
    // size.
    if (picture.pixels && picture.width == workSurface.width && picture.height == workSurface.height)
        std::memcpy(workSurface.pixels, picture.pixels, size_t(picture.width) * size_t(picture.height) * 2);
    const SurfaceView clip = ClipOver(view);
    const int kind = versusState.kind;
    kyotenImage.DrawSoft(view, clip, 0, 47, kind == kArenaLadder ? 38 : 39);
    const int m = versusState.match;
    const int a = BracketPlatoonsPerSide();
    // With one platoon a side the first shown entry moves by 2 per match from match 3 (match 4
    // starts at entry 4); with two a side it moves by 4 per match from match 2, so the current
    // match stays in the last shown row.
    int first = m >= 3 ? 2 * m - 4 : 0;
    if (a == 2) first = m >= 2 ? 4 * m - 4 : 0;
    const int last = ArenaBracketLast();

    if (kind == kArenaLadder || kind == kArenaOnline) {
        // Selections hold the own squads first: one a side uses slots 0 and 1, two a side uses 0-1
        // for own and 2-3 for the other.
        const int two = versusState.platoonsPerSide == 2;
        const int own[2] = {versusState.selection[0], two ? versusState.selection[1] : 0};
        const int other[2] = {two ? versusState.selection[2] : versusState.selection[1],
                              two ? versusState.selection[3] : 0};
        char hero[sizeof gameState.chrTable[1].name + 1];
        std::snprintf(hero, sizeof hero, "%.*s", int(sizeof gameState.chrTable[1].name),
                      gameState.chrTable[1].name);
        const char* name = kind == kArenaLadder ? GetArenaPlatoonName(two, versusState.selection[kSelPlace])
                                                : versusState.opponentName;
        DrawBracketPlate(view, clip, kLeftX, 130, hero, SquadsForce(own, 1 + two));
        DrawBracketPlate(view, clip, kRightX, 130, name, SquadsForce(other, 1 + two));
        DrawMarkers(view, clip, kLeftX, 115, SquadsLiving(own, 1 + two), 0);
        DrawMarkers(view, clip, kRightX, 115, SquadsLiving(other, 1 + two), 1);
        // The caption is unnumbered when first / 2 equals the match, which at match 0 it does; at
        // match 4, first is 4 and the caption reads 3.
        DrawBracketRoundCaption(view, clip, 130, first / 2 == m, first / 2 + 1);
        return;
    }
    if (kind == kArenaFiles) {
        for (int k = 0;; ++k) {
            const int e0 = first + 2 * k, e1 = e0 + 1;
            // Entries are taken in pairs; the loop ends at the first pair starting past the last
            // entry.
            if (e0 > last) break;
            const int y = 130 + 78 * k;
            for (int s = 0; s < 2; ++s) {
                const int e = s ? e1 : e0;
                if (e > last) break;
                const int index = EntryItem(e);
                // A bracket item outside the file list ends this row's sides without drawing the
                // rest.
                if (index < 0 || index >= kArenaFileMax) break;
                const ArenaFileEntry& file = arenaFileList[index];
                const int x = s ? kRightX : kLeftX;
                DrawBracketPlate(view, clip, x, y, file.owner, file.strength);
                DrawMarkers(view, clip, x, y - 15, file.soldiers, s);
            }
            DrawBracketRoundCaption(view, clip, y, first / 2 + k == m, first / 2 + k + 1);
            // An odd last entry is drawn alone and ends the rows.
            if (e1 > last) break;
        }
        return;
    }
    if (kind != kArenaSquads) return;
    const int rowHeight = a == 2 ? 106 : 78;
    for (int k = 0;; ++k) {
        const int base = first + 2 * a * k;
        // A row is drawn only while its first entry is a live squad node.
        if (base > last || LiveNodeAt(EntryItem(base)) == nullptr) break;
        const int y = 130 + rowHeight * k;
        bool stop = false;
        for (int s = 0; s < 2 && !stop; ++s) {
            int squads[2] = {0, 0};
            int n = 0;
            for (int p = 0; p < a; ++p) {
                const int e = base + a * s + p;
                // A missing or dead entry stops the row and all following rows, but the markers
                // and caption of this row are still drawn for what was read.
                if (e > last || !LiveNodeAt(EntryItem(e))) {
                    stop = true;
                    break;
                }
                squads[n++] = EntryItem(e);
                // A second squad of a side is drawn 28 pixels below the first.
                DrawBracketSquad(view, clip, s ? kRightX : kLeftX, y + 28 * p, squads[n - 1]);
            }
            DrawMarkers(view, clip, s ? kRightX : kLeftX, y - 15, SquadsLiving(squads, n), s);
        }
        // Each row is one match of 2a entries, so its match is first / (2a) + k: the caption
        // numbers and marks the rows as the one-per-side brackets do theirs (first / 2 + k), and
        // with two a side the current match's caption stays on the highlighted row.
        DrawBracketRoundCaption(view, clip, a == 2 ? y + 14 : y, first / (2 * a) + k == m,
                                first / (2 * a) + k + 1);
        if (stop) break;
    }
}

// The highlight row follows the same clamping as the bracket's first entry: row 1 at most with two
// a side, row 2 at most otherwise, starting 20 pixels above the plates to cover the markers. The
// argument is ignored.
int ArenaBracketFrame(int) {
    const int m = versusState.match;
    int top = 0, height = 0;
    if (BracketPlatoonsPerSide() == 2) {
        top = 110 + 106 * (m < 1 ? m : 1);
        height = 84;
    } else {
        top = 110 + 78 * (m < 2 ? m : 2);
        height = 56;
    }
    // Five rings inset by a pixel each, in colour 240, 216, 24; the first ring's alpha is 0.95
    // with the wave at 0, each inner ring 0.1 lower, and a wave of 1 lowers every ring by 0.7
    // more.
    for (int i = 0; i < 5; ++i)
        BlendFrameInView(screenView, 81 + i, top + i, 798 - 2 * i, height - 2 * i, 240, 216, 24,
                         0.95f - 0.1f * static_cast<float>(i) - 0.7f * blinkPhases.wave[0]);
    return 0;
}
