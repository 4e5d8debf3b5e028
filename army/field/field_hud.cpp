/*
 * Builds and draws the battle field HUD. BuildFieldHud paints the static copy into workSurface:
 * area tint, scene image, hero or side names, area label and the squad panel rows of members that
 * are off the field or fallen. The per-frame functions (DrawSideBars, DrawHudSquadPanel,
 * DrawKillCounter) then draw the changing gauges, forces and timers over the same panel geometry.
 * Optional pieces come through fieldHudHooks function pointers, each null-checked before it is
 * called here, and MissingFieldHudHooks lists the unset ones. ShowLineUpComparison draws a whole
 * field frame with stat cards, presents it and waits in a hook-supplied frame loop.
 */
#include "army/field/field_hud.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "army/field/field_commands.h"
#include "army/field/field_draw.h"
#include "army/field/field_loop.h"
#include "army/field/field_scene_hooks.h"
#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/session_state.h"
#include "army/skills.h"
#include "army/stage_grid.h"
#include "army/terrain/area_colours.h"
#include "army/terrain/field_grid.h"
#include "army/unit_rules.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/render/alpha_font.h"
#include "engine/render/gauges.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/ui/battle_log.h"

FieldHudHooks fieldHudHooks;

// Fills a function-static array with the names of the unset hooks and writes their number to
// *count. The array is shared by every call and overwritten each time; its eight slots match the
// eight checks.
const char* const* MissingFieldHudHooks(int* count) {
    static const char* names[8];
    int n = 0;
    const FieldHudHooks& h = fieldHudHooks;
    if (!h.drawPlatoonBadge) names[n++] = "fieldHudHooks.drawPlatoonBadge";
    if (!h.drawSealMarks) names[n++] = "fieldHudHooks.drawSealMarks";
    if (!h.getSpiritName) names[n++] = "fieldHudHooks.getSpiritName";
    if (!h.drawHpSpGauges) names[n++] = "fieldHudHooks.drawHpSpGauges";
    if (!h.drawCursorSmall) names[n++] = "fieldHudHooks.drawCursorSmall";
    if (!h.drawCursorLarge) names[n++] = "fieldHudHooks.drawCursorLarge";
    if (!h.drawGlowFrame) names[n++] = "fieldHudHooks.drawGlowFrame";
    if (!h.formatSquadName) names[n++] = "fieldHudHooks.formatSquadName";
    *count = n;
    return names;
}

namespace {

// The two squad panels' left edges. Each panel has kPanelRows rows kRowStep pixels apart, e.g.
// static row 2 sits at y 150 + 2*64 = 278.
constexpr int kRightPanelX = 772;
constexpr int kLeftPanelX = 47;
constexpr int kPanelWidth = 139;
constexpr int kPanelRows = 5;
constexpr int kRowStep = 64;
constexpr int kHeroGaugeX = 269;
constexpr int kHeroGaugeWidth = 114;
// Loss colour of SP gauges, and the default HP loss colour that HpLossColour returns.
constexpr uint16_t kSpLossColour = 2082;

// The helpers here pass screenView as the clip through this, whatever view they draw into.
const SurfaceView& FullClip() {
    return screenView;
}

// Needs a non-null unit with a nonzero index and positive hp.
bool Alive(const CChr* c) {
    return c && c->index != 0 && c->hp > 0;
}
// Deployed by flag only; a unit at 0 hp still counts as on the field.
bool OnField(const CChr* c) {
    return c && c->index != 0 && (c->flags & kChrDeployed);
}

// Null for a missing or empty squad node, a slot outside 0..kNodeMaxChildren-1, or an empty child.
CChr* SquadMember(int squad, int slot) {
    const CPlaNode* n = GetNode(squad);
    if (!n || n->index == 0 || slot < 0 || slot >= kNodeMaxChildren) return nullptr;
    CChr* c = GetChr(n->children[slot]);
    return c && c->index != 0 ? c : nullptr;
}

// The squad shown in a panel: hero 1's on the right and hero 2's on the left, or in a versus
// battle side 1's and side 0's.
int PanelSquad(bool right) {
    if (IsVersusBattle()) {
        const CPlaNode* n = GetVersusSideSquad(right ? 1 : 0);
        return n ? n->index : 0;
    }
    return gameState.heroSquads[right ? 0 : 1];
}

// The player's field platoon: three first-child steps below the player's root.
int FieldPlatoonNode() {
    // Returns 0 as soon as a node on the way is missing or empty. If a first child is 0, the loop
    // stops early and returns 0.
    int node = sideRoots[0];
    for (int step = 0; step < 3 && node; ++step) {
        const CPlaNode* n = GetNode(node);
        if (!n || n->index == 0) return 0;
        node = n->children[0];
    }
    return node;
}

// DrawShadowTextFaded masks the font to one bit, so only 0 and 1 reach the text drawer.
int LanguageFont() {
    return IsJapanese() ? 1 : 0;
}

void DrawForce(const SurfaceView& view, int x, int y, int force, int align) {
    DrawNumber(view, FullClip(), x, y, force, 2, align);
}

// A status of 2 or more replaces the force number with a status icon at frame status + 14, e.g.
// status 2 gives frame 16.
void DrawStatusOrForce(const SurfaceView& view, const CChr& c, int statusX, int forceX, int y, int align) {
    if (c.status >= 2)
        dgImage.Draw(view, FullClip(), statusX, y, c.status + 14);
    else
        DrawForce(view, forceX, y, c.cachedForce, align);
}

// The static rows of one squad panel.
void DrawPanelRows(const SurfaceView& view, int squad, int x) {
    // In a versus battle the rows show slots 0..4 and there is no hero. Otherwise slot 0 is the
    // hero and the rows show slots 1..5.
    const bool versus = IsVersusBattle();
    const int first = versus ? 0 : 1;
    const CChr* hero = versus ? nullptr : SquadMember(squad, 0);
    // The name clip ends at the panel's right edge, so a long name fades out before it leaves the
    // panel.
    const SurfaceView nameClip{nullptr, 0, 0, x + kPanelWidth, 540, 0};
    for (int row = 0; row < kPanelRows; ++row) {
        const int y = 150 + row * kRowStep;
        CChr* c = squad ? SquadMember(squad, first + row) : nullptr;
        if (!c) {
            RemapRectClipped(view, FullClip(), x + 1, y - 4, kPanelWidth, 51, shadeTables[3]);
            continue;
        }
        if (ChrMark(*c)) mainImage.Draw(view, FullClip(), x - 9, y - 14, 83 + ChrMark(*c));
        DrawShadowTextFaded(view, nameClip, x + 5, y + 1, c->name, y, 20, 0);
        mainImage.Draw(view, FullClip(), x + 3, y + 24, c->type + 62);
        if (GetItem(c->weapon).ability == kAbilityOrbBreak)
            mainImage.Draw(view, FullClip(), x + 112, y - 8, 61);
        mainImage.Draw(view, FullClip(), x + 25, y + 25, 56);
        // Living members on the field are left out of the static copy, because DrawHudSquadPanel
        // draws their gauges and force every frame. Only off-field or fallen members get gauges
        // baked in here.
        if (OnField(c) && c->hp > 0) continue;
        DrawHudGauge(view, x + 88, y + 27, 48, 3, c->hp, c->maxHp, kSpLossColour);
        DrawHudGauge(view, x + 88, y + 36, 48, 3, c->sp, c->maxSp, kSpLossColour);
        // A fallen member whose hero still lives, and any member reaching this point in a versus
        // battle, gets the darker shade plus the red tint. Other members show their force under
        // the standard shade.
        if ((c->hp <= 0 && Alive(hero)) || versus) {
            RemapRectClipped(view, FullClip(), x + 4, y - 1, 133, 45, shadeTables[4]);
            RemapRectClipped(view, FullClip(), x + 1, y - 4, kPanelWidth, 51, hudRedTable);
        } else {
            DrawForce(view, x + 80, y + 30, c->cachedForce, 2);
            RemapRectClipped(view, FullClip(), x + 1, y - 4, kPanelWidth, 51, shadeTables[3]);
        }
    }
}

// Draws the hero's HP and SP gauges, status or force, a red flash over the gauges while hitTimer
// is set, and the kill counter. It then draws the hero's squad panel at panelX.
void DrawHeroBar(const SurfaceView& view, CChr& hero, int rowY, int textY, int panelX) {
    DrawHudGauge(view, kHeroGaugeX, rowY, kHeroGaugeWidth, 5, hero.hp, hero.maxHp,
                 HpLossColour(hero.hp, hero.maxHp, frameCounter));
    DrawHudGauge(view, kHeroGaugeX, rowY + 9, kHeroGaugeWidth, 5, hero.sp, hero.maxSp, kSpLossColour);
    DrawStatusOrForce(view, hero, 608, 642, textY, 1);
    if (hero.hitTimer)
        RemapRectClipped(view, FullClip(), kHeroGaugeX, rowY - 2, kHeroGaugeWidth, 18, hudRedTable);
    if (hero.killDisplayTimer) DrawKillCounter(view, hero, 320, textY);
    DrawHudSquadPanel(view, hero.node, panelX);
}

} // namespace

// The colour of a gauge's lost part. At or below a sixth of the maximum it flashes in 4-frame
// blocks: frames 0-3 give 2082, frames 4-11 give 27718, and frames 12-15 give 2082 again. With m
// below 6, m/6 is 0, so only an empty gauge changes colour.
int HpLossColour(int v, int m, uint32_t frame) {
    if (v <= 0) return 12290;
    if (v <= m / 6 && (frame / 4) % 3 != 0) return 27718;
    return 2082;
}

void DrawHudGauge(const SurfaceView& view, int x, int y, int width, int height, int value, int max,
                  int colour) {
    // A gauge at 0 loses its whole bar even where the maximum itself is 0.
    if (max < 1) {
        if (value <= 0) FillRectClipped(view, FullClip(), x, y, width, height, static_cast<uint16_t>(colour));
        return;
    }
    DrawGaugeLoss(view, FullClip(), GaugeRect{x, y, width, height}, value, max, colour);
}

// Returns the x where the text ends, for callers that place more after it.
int DrawShadowTextFaded(const SurfaceView& view, const SurfaceView& clip, int x, int y, const char* text,
                        int fadeY, int fadeHeight, int font) {
    font = font & 1;
    const int end = DrawShadowText(view, clip, x, y, text, -1, 0, 0, font);
    const int edge = clip.x + clip.width - 1;
    // For a clip from x 0 with width 614 the edge is 613. The seven columns then start at 611,
    // 609, ..., 599 and cover 599..612, with shadeTables[0] nearest the edge.
    if (end > edge) {
        // Seven 2-pixel columns darkening towards the edge.
        for (int k = 0; k < 7; ++k)
            RemapRectClipped(view, clip, edge - 2 * (k + 1), fadeY, 2, fadeHeight, shadeTables[k]);
    }
    return end;
}

// BuildFieldHud calls this with 0, so the static copy holds only the box and "SC:" without the
// score.
void DrawScoreBox(const SurfaceView& view, int withValue) {
    RemapRectClipped(view, FullClip(), 93, 61, 119, 16, shadeTables[3]);
    DrawFrameRectClipped(view, FullClip(), 92, 60, 121, 18, 27301);
    DrawAlphaText(view, FullClip(), 97, 65, "SC:", 1);
    if (withValue) DrawNumber(view, FullClip(), 128, 62, static_cast<int>(gameState.score), 0);
}

void BuildFieldHud() {
    // Without pixels in workSurface there is nothing to build, and the HUD copy is left as it was.
    if (!workSurface.pixels) return;
    const SurfaceView view = workSurface.GetView();
    // A second view whose width is the surface's full row stride. Every draw below goes through
    // it, with itself as the clip.
    const SurfaceView view960{view.pixels,      0, 0, workSurface.RowStride(), workSurface.height,
                              workSurface.pitch};
    // The area tint fills the surface first, and the scene image is drawn over it.
    workSurface.Fill(fieldState.areaTint);
    sceneVha.Draw(view960, view960, 0, 0, 0);
    const bool versus = IsVersusBattle();
    // Names fade out before x 614.
    const SurfaceView nameClip{nullptr, 0, 0, 614, 540, 0};
    if (versus) {
        mainImage.Draw(view960, view960, 394, 39, 78);
        mainImage.Draw(view960, view960, 394, 65, 79);
        DrawShadowTextFaded(view960, nameClip, 412, 37, versusState.side[0].name, 33, 25, LanguageFont());
        DrawShadowTextFaded(view960, nameClip, 412, 63, versusState.side[1].name, 59, 25, LanguageFont());
        DrawAlphaText(view960, view960, 786, 74, "--", 1);
        DrawAlphaText(view960, view960, 873, 74, "--", 1);
    } else {
        if (const CChr* h = GetChr(1))
            DrawShadowTextFaded(view960, nameClip, 397, 37, h->name, 33, 25, LanguageFont());
        if (const CChr* h = GetChr(2))
            DrawShadowTextFaded(view960, nameClip, 397, 63, h->name, 59, 25, LanguageFont());
        // On the last area, dgImage frame 4 is drawn over the corner at the origin.
        if (IsLastArea()) dgImage.Draw(view960, view960, 0, 0, 4);
    }
    mainImage.Draw(view960, view960, 605, 38, 56);
    mainImage.Draw(view960, view960, 605, 64, 56);
    if (fieldHudHooks.drawSealMarks) fieldHudHooks.drawSealMarks(view960);

    const StageRow& row = GetStage(gameState.currentStage);
    // An area code beyond the name table gives an empty area name, so the label is just the
    // number.
    const char* area = row.areaCode < kAreaNameCount ? areaNames[row.areaCode] : "";
    char label[64];
    if (versus)
        std::snprintf(label, sizeof label, "%s", area);
    else
        std::snprintf(label, sizeof label, "%s%d", area, gameState.areaNumber);
    // The area number in small digits, lifted to the letters' line.
    numberStyle = 7;
    numberDigitDy = -4;
    DrawAlphaText(view960, view960, 100, 43, label, 1);
    if (IsScoreAttackStage()) DrawScoreBox(view960, 0);

    // The right panel is drawn first, then the left one.
    for (const bool right : {true, false}) {
        const int x = right ? kRightPanelX : kLeftPanelX;
        if (versus) mainImage.Draw(view960, view960, right ? 773 : 50, 108, right ? 77 : 76);
        const int squad = PanelSquad(right);
        const CPlaNode* node = GetNode(squad);
        // The platoon badge shows only when the panel's squad hangs directly under the player's
        // field platoon. Its number is the node's slot plus one, e.g. slot 0 shows 1.
        if (node && node->index != 0 && node->parent != 0 && node->parent == FieldPlatoonNode() &&
            fieldHudHooks.drawPlatoonBadge)
            fieldHudHooks.drawPlatoonBadge(view960, view960, x + 8, 111, NodeSlot(*node) + 1, 1);
        DrawPanelRows(view960, squad, x);
    }
}

void DrawKillCounter(const SurfaceView& view, CChr& unit, int x, int y) {
    DrawNumber(view, FullClip(), x, y - 7, unit.kills, 12, 2);
    DrawAlphaText(view, FullClip(), x + 2, y, "Kill", 1);
    // The timer counts down by one each call unless Ctrl is held, so holding Ctrl keeps the
    // counter up. It never goes below 0.
    if (!(inputState.heldInput & kInCtrl) && unit.killDisplayTimer > 0) --unit.killDisplayTimer;
}

// Overlays the living rows of a static panel every frame. Row y = 177 + row*64 lies 27 below the
// static row's y, which matches the y + 27 gauges of DrawPanelRows.
void DrawHudSquadPanel(const SurfaceView& view, int squad, int panelX) {
    const bool versus = IsVersusBattle();
    const int first = versus ? 0 : 1;
    const CChr* leader = SquadMember(squad, 0);
    // Outside versus, once the squad leader is dead the HP gauges lose their flashing colours and
    // use the plain loss colour.
    const bool liveColours = versus || Alive(leader);
    for (int row = 0; row < kPanelRows; ++row) {
        CChr* c = SquadMember(squad, first + row);
        // A fallen member still on the field shows its empty gauge (and its red row while it falls).
        if (!c || !OnField(c)) continue;
        const int y = 177 + row * kRowStep;
        DrawHudGauge(view, panelX + 88, y, 48, 3, c->hp, c->maxHp,
                     liveColours ? HpLossColour(c->hp, c->maxHp, frameCounter) : kSpLossColour);
        DrawHudGauge(view, panelX + 88, y + 9, 48, 3, c->sp, c->maxSp, kSpLossColour);
        DrawStatusOrForce(view, *c, panelX + 23, panelX + 80, y + 3, 2);
        // y - 31 is the static row's y - 4, so the hit flash covers the same rectangle as the
        // row's shading.
        if (c->hitTimer) RemapRectClipped(view, FullClip(), panelX + 1, y - 31, kPanelWidth, 51, hudRedTable);
        if (c->killDisplayTimer) DrawKillCounter(view, *c, panelX + 66, y - 36);
    }
}

void DrawSideBars(const SurfaceView& view) {
    // In a versus battle each side gets its squad panel, its force and gauges taken from
    // versusState instead of from a hero unit.
    if (IsVersusBattle()) {
        for (int side = 0; side < 2; ++side) {
            const VersusSide& s = versusState.side[side];
            const int rowY = side ? 64 : 38;
            const CPlaNode* squad = GetVersusSideSquad(side);
            DrawHudSquadPanel(view, squad ? squad->index : 0, side ? kRightPanelX : kLeftPanelX);
            DrawForce(view, 643, side ? 67 : 41, static_cast<int>(sideForce[side]), 1);
            DrawHudGauge(view, kHeroGaugeX, rowY, kHeroGaugeWidth, 5, s.hp, s.hpMax,
                         HpLossColour(s.hp, s.hpMax, frameCounter));
            DrawHudGauge(view, kHeroGaugeX, rowY + 9, kHeroGaugeWidth, 5, s.sp, s.spMax, kSpLossColour);
        }
        return;
    }
    // Hero 1 fills the upper bar and the right panel, and hero 2 the lower bar and the left panel.
    if (CChr* h = GetChr(1); h && h->index) DrawHeroBar(view, *h, 38, 42, kRightPanelX);
    if (CChr* h = GetChr(2); h && h->index) DrawHeroBar(view, *h, 64, 68, kLeftPanelX);
    DrawForce(view, 786, 72, static_cast<int>(sideForce[1]), 0);
    // Icon 58 or 59 follows bit 2 of fieldControl.
    mainImage.Draw(view, FullClip(), 870, 68, (gameState.fieldControl & 2) ? 58 : 59);
}

CChr* FindHudPanelUnit() {
    const int px = inputState.pointerX;
    const int py = inputState.pointerY;
    // The hit area uses the panel geometry: 141 pixels wide from the panel's x, rows from y 145,
    // and only the first 53 pixels of each 64-pixel row count.
    const bool right = px >= 481;
    const int x = right ? kRightPanelX : kLeftPanelX;
    if (px < x || px >= x + 141 || py < 145) return nullptr;
    const int row = (py - 145) / kRowStep;
    // E.g. py 260 gives offset 115, which is row 1 at 51 into it, a hit. py 264 is 55 into row 1,
    // a miss.
    if (row >= kPanelRows || (py - 145) % kRowStep >= 53) return nullptr;
    const int squad = PanelSquad(right);
    if (IsVersusBattle()) return SquadMember(squad, row);
    // Outside versus, no row answers while the hero (slot 0) is off the field, and row r maps to
    // slot r + 1.
    if (!OnField(SquadMember(squad, 0))) return nullptr;
    return SquadMember(squad, row + 1);
}

namespace {

// The two corner pieces that bracket a highlighted panel: the upper-left one at (x1, y1) at
// opacity a1 and the lower-right one at (x2, y2) at opacity a2 (0..255).
void DrawHighlightCorners(const SurfaceView& view, int x1, int y1, int a1, int x2, int y2, int a2) {
    mainImage.DrawAlpha(view, FullClip(), x1, y1, kHighlightCornerUpperLeft, static_cast<float>(a1) / 255.0f);
    mainImage.DrawAlpha(view, FullClip(), x2, y2, kHighlightCornerLowerRight,
                        static_cast<float>(a2) / 255.0f);
}

} // namespace

void DrawFieldButtonHighlight(const SurfaceView& view, int entry) {
    // Entries out of range or marked kButtonEnd are ignored, and entries with no case below draw
    // nothing.
    if (entry < 0 || entry >= kFieldHudButtonCount) return;
    const ButtonEntry& b = fieldHudButtons[entry];
    if (b.state == kButtonEnd) return;
    const int x = b.x, y = b.y, w = b.width, h = b.height;
    // The blink phase a drives the opacities 170 - 3a and 170 - a, e.g. a = 10 gives 140 for the
    // upper-left piece and 160 for the lower-right one.
    const int a = static_cast<int>(blinkPhases.phase[0]);
    const FieldHudHooks& hooks = fieldHudHooks;
    switch (entry) {
    case 0:
    case 1:
    case 7:
    case 8:
        if (hooks.drawCursorSmall) hooks.drawCursorSmall(view, b);
        break;
    case 3:
        if (hooks.drawCursorLarge) hooks.drawCursorLarge(view, 1);
        break;
    case 4:
        if (hooks.drawGlowFrame) hooks.drawGlowFrame(view, ClipRect{b.x, b.y, b.width, b.height});
        DrawHighlightCorners(view, x - 5, y - 5, 170 - 3 * a, x + w - 7, y + h - 7, 170 - a);
        break;
    case 20:
        if (hooks.drawGlowFrame) hooks.drawGlowFrame(view, ClipRect{b.x, b.y, b.width, b.height});
        break;
    case 5:
        mainImage.DrawAddBias(view, FullClip(), x - 1, y - 1, 60, 170 - 3 * a, 170 - 3 * a, 170 - a);
        DrawHighlightCorners(view, x + w - 50, y - 5, 170 - 3 * a, x + w - 7, y + h - 7, 170 - a);
        break;
    case 6:
        mainImage.DrawAddBias(view, FullClip(), x + 3, y + 1, 21, 180 - 3 * a, 180 - 3 * a, 180 - a);
        break;
    case 19:
        mainImage.DrawAddBias(view, FullClip(), x, y - 2, 24, 170 - 3 * a, 170 - 3 * a, 170 - a);
        DrawHighlightCorners(view, x - 3, y - 6, 170 - 3 * a, x + w - 9, y + h - 9, 170 - a);
        break;
    default:
        break;
    }
}

void DrawSoldierStatCard(const SurfaceView& view, const SurfaceView& clip, const CChr* unit, int x, int y,
                         int size, int full) {
    // Null, empty and dead units get no card.
    if (!unit || unit->index == 0 || unit->hp <= 0) return;
    // The card takes the field's look on the battle field scene and the screens' look anywhere
    // else, wherever on the screen it stands: on the army screens the same card must not change
    // from one row to the next.
    const bool onField = gameState.sceneMode == kSceneField;
    // On the field outside versus, a card whose squad leader is dead is not drawn either.
    if (onField && !IsVersusBattle()) {
        const CPlaNode* squad = GetNode(unit->node);
        const CChr* leader = squad ? GetChr(squad->children[0]) : nullptr;
        if (!Alive(leader)) return;
    }
    // Size 0 gives 272 by 42 and size 1 gives 360 by 21. A full card adds a 21-pixel header, e.g.
    // size 0 full is 272 by 63.
    const int w = size == 0 ? 272 : 360;
    const int h = (size == 0 ? 42 : 21) + (full ? 21 : 0);
    if (onField) {
        // The field look shades the inside with shadeTables[1] when groundColourSet is 16,
        // otherwise with shadeTables[2].
        RemapRectClipped(view, clip, x + 1, y + 1, w - 2, h - 2, shadeTables[groundColourSet == 16 ? 1 : 2]);
    } else {
        DrawFrameRectClipped(view, clip, x - 1, y - 1, w + 2, h + 2, 1092);
        DrawFrameRectClipped(view, clip, x - 2, y - 2, w + 4, h + 4, 30498);
        RemapRectClipped(view, clip, x, y, w, h, shadeTables[0]);
    }
    DrawFrameRectClipped(view, clip, x + 1, y + 1, w - 2, h - 2, 1092);
    DrawFrameRectClipped(view, clip, x, y, w, h, 4432);
    if (full) {
        mainImage.Draw(view, clip, x, y, 28);
        // The name clip ends by x + 284, before the side icon at x + 290, unless the caller's clip
        // ends sooner.
        const SurfaceView nameClip{nullptr,     clip.x, clip.y, std::min(clip.width, x + 4 + 280 - clip.x),
                                   clip.height, 0};
        DrawShadowText(view, nameClip, x + 4, y + 3, unit->name);
        mainImage.Draw(view, clip, x + 290, y + 2, ChrSide(*unit) ? 57 : 56);
        DrawNumber(view, clip, x + 309, y + 5, unit->cachedForce, 2);
        // The stat row moves below the header.
        y += 21;
    }
    mainImage.Draw(view, clip, x, y, size + 25);
    const int values[5] = {unit->batAtk, unit->batDef, unit->batHit, unit->batEva,
                           unit->batFourth + SumPassiveValue(*unit)};
    // The five values stand 54 pixels apart, at x + 24, 78, 132, 186 and 240. The fifth adds
    // SumPassiveValue to batFourth.
    for (int i = 0; i < 5; ++i)
        DrawNumber(view, clip, x + 24 + 54 * i, y + 4, values[i], 2);
    if (fieldHudHooks.getSpiritName) {
        const char* spirit = fieldHudHooks.getSpiritName(*unit);
        // Size 1 puts the spirit name to the right of the stats; size 0 puts it on the second
        // line.
        if (size == 1)
            DrawShadowText(view, clip, x + 307, y + 1, spirit, -1, 0, 0, LanguageFont());
        else
            DrawShadowText(view, clip, x + 37, y + 22, spirit, -1, 0, 0, LanguageFont());
    }
    if (size == 0 && fieldHudHooks.drawHpSpGauges)
        fieldHudHooks.drawHpSpGauges(view, clip, x + 184, y + 22, *unit);
}

int ShowLineUpComparison(int first, int second) {
    const bool versus = IsVersusBattle();
    // A versus squad is read at slots 0..4. Otherwise slots 0..5 are read, including the hero
    // slot, and every member found gets a 60-frame kill display in the drawn frame.
    const int slots = versus ? 5 : 6;
    for (const int squad : {first, second})
        for (int s = 0; s < slots; ++s)
            if (CChr* c = SquadMember(squad, s)) c->killDisplayTimer = 60;
    BattleLogFreeze hideLog;
    DrawFieldScreen(screenView, 0);
    // The bottom 100 rows darken towards black.
    for (int k = 0; k < 100; ++k)
        BlendRectClipped(screenView, screenView, 0, kScreenHeight - 1 - k, kScreenWidth, 1, 0, 0, 0,
                         static_cast<float>(100 - k) / 100.0f);
    // Outside versus, the two heroes' cards stand at y 99 above the member rows, which start at y
    // 151.
    if (!versus) {
        DrawSoldierStatCard(screenView, screenView, GetChr(1), 494, 99, 0, 0);
        DrawSoldierStatCard(screenView, screenView, GetChr(2), 194, 99, 0, 0);
    }
    const int from = versus ? 0 : 1;
    for (int row = 0; row < kPanelRows; ++row) {
        const int y = 151 + row * kRowStep;
        DrawSoldierStatCard(screenView, screenView, SquadMember(first, from + row), 494, y, 0, 0);
        DrawSoldierStatCard(screenView, screenView, SquadMember(second, from + row), 194, y, 0, 0);
    }
    ClearClickSparkles();
    sessionFlags |= kSessionHideCursor;
    // The destructor clears the hide-cursor flag on every return below, the -1 returns included.
    struct CursorBack {
        ~CursorBack() { sessionFlags &= ~kSessionHideCursor; }
    } cursorBack;
    // A -1 from presenting the frame or from draining input ends the comparison with -1.
    if (EndFrame(1) == -1) return -1;
    if (DrainInput() == -1) return -1;
    // The presented screen is copied into savedScreen, and when the backdrop hook is set it is
    // pointed at that copy.
    if (savedScreen.pixels) {
        savedScreen.CopyFrom(screenPixels, sizeof screenPixels);
        if (fieldSceneHooks.backdropView) *fieldSceneHooks.backdropView = savedScreen.GetView();
    }
    // Without a wait hook the comparison ends right after the frame is shown. Otherwise the loop's
    // -1 passes through and any other result becomes 0.
    if (!fieldSceneHooks.waitClickBlurFrame) return 0;
    return RunFrameLoop(fieldSceneHooks.waitClickBlurFrame, 30) == -1 ? -1 : 0;
}
