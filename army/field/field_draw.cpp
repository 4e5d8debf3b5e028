/*
 * Draws the battle field each frame. DrawFieldScreen copies the HUD around the field window and
 * renders the terrain, which first stamps halos into the light map and starts the band jobs. It
 * then collects the units and objects in a cell window around the camera into the draw list and
 * sorts them by screen row. After the band jobs finish, it draws the sprites, labels and effects,
 * then the minimap and HUD overlays. Each unit's sprite frame is chosen while collecting and read
 * back when drawing. Light levels sampled from the terrain, clamped to 0..6, choose shadow, mapped
 * or full-bright drawing.
 */
#include "army/field/field_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "army/field/area_setup.h"
#include "army/field/battle.h"
#include "army/field/effects.h"
#include "army/field/field_ambient.h"
#include "army/field/field_hud.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "army/stage_grid.h"
#include "army/terrain/area_colours.h"
#include "army/terrain/area_tint.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "army/terrain/terrain_front.h"
#include "army/unit_rules.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/render/alpha_font.h"
#include "engine/render/ellipse.h"
#include "engine/render/gauges.h"
#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"

namespace {

// The window spans 41 columns by 36 rows of cells, starting 3 cells above and left of the camera's
// cell.
constexpr int kCellWindowColumns = 41;
constexpr int kCellWindowRows = 36;
constexpr int kFirstObjectItem = kChrSlots; // draw-list items from here on are field objects
// Type-row flag of units that glow: they cast no shadow, and an enemy leader with it lights the
// field around it.
constexpr uint16_t kTypeGlows = 0x1000;
// The skill that brightens a unit's halo.
constexpr int kSkillLantern = 64;
// Types from 10 on use monsterSheets[type - 10] once that sheet has frames.
constexpr int kMonsterSheetBase = 10;
constexpr float kHalfTurn = 3.14159265358979f;

// Halo frames of dg.v12 stamped into the light map.
constexpr int kHaloBright = 7;
constexpr int kHaloMember = 8;
constexpr int kHaloDim = 9;

// The lit ground of this frame's kept terrain picture, while the draw list is drawn.
const uint16_t* frameLitRows = nullptr;

struct ScreenPoint {
    int x, y, lift;
};

// Screen point of the unit's feet, and the lift its terrain height gives at the current
// heightDivisor.
ScreenPoint UnitScreenPoint(const CChr& c) {
    return ScreenPoint{static_cast<int>(c.x) - fieldCamera.x + kFieldViewX,
                       static_cast<int>(c.y) - fieldCamera.y + kFieldViewY,
                       FieldLift(c.x, c.y, heightDivisor)};
}

bool Alive(const CChr* c) {
    return c && c->index != 0 && c->hp > 0;
}
bool OnField(const CChr* c) {
    return c && (c->flags & kChrDeployed);
}

// Only the unit's open skill slots count.
bool HasOpenSkill(const CChr& c, int skill) {
    for (int k = 0; k < ChrOpenSlots(c); ++k)
        if (c.skillId[k] == skill) return true;
    return false;
}

const ChrTypeRow& TypeOf(const CChr& c) {
    return GetChrType(c.type);
}

// The shade of a shadow under a thing lit at level e (1..6).
const uint16_t* ShadowTable(int light) {
    // Light 3 and above takes table 4, light 2 table 5, and anything lower table 6.
    return light >= 3 ? shadeTables[4] : light == 2 ? shadeTables[5] : shadeTables[6];
}

void DrawShadowEllipse(const SurfaceView& view, const SurfaceView& clip, int cx, int cy, int rx, int ry,
                       int light) {
    ShadeEllipse(view, clip, cx, cy, rx, ry, ShadowTable(light));
}

void StampHaloAt(CLightMap::Stamps& stamps, float fx, float fy, int frame, bool replace) {
    stamps.Add(dgImage, frame, static_cast<int>(fx) - fieldCamera.x - 324,
               static_cast<int>(fy) - fieldCamera.y - 216, replace);
}

void StampHalo(CLightMap::Stamps& stamps, const CChr& c, int frame, bool replace) {
    StampHaloAt(stamps, c.x, c.y, frame, replace);
}

// The unit five first-child steps below a side's root: its first platoon's first squad's leader.
CChr* FirstUnitOfSide(int side) {
    // side & 1 picks root 0 or 1 for any int. A missing or empty node on the way gives null, and
    // so does a zero child.
    int node = sideRoots[side & 1];
    for (int step = 0; step < 5 && node; ++step) {
        const CPlaNode* n = GetNode(node);
        if (!n || n->index == 0) return nullptr;
        node = n->children[0];
    }
    return node ? GetChr(node) : nullptr;
}

template <typename F> void ForEachSquadMember(int squad, F f) {
    const CPlaNode* n = GetNode(squad);
    if (!n || n->index == 0) return;
    // Each non-empty child slot is visited with its slot number; a missing or empty squad visits
    // nothing.
    for (int slot = 0; slot < kNodeMaxChildren; ++slot)
        if (CChr* c = GetChr(n->children[slot]); c && c->index != 0) f(slot, *c);
}

bool InHeroSquad(const CChr& c, int hero) {
    // A zero squad entry never matches, so units whose node is 0 are not counted as its members.
    return gameState.heroSquads[hero] != 0 && c.node == gameState.heroSquads[hero];
}

CChr* ControlledHero() {
    return GetChr(GetControlledHeroIndex());
}

} // namespace

// Same rule as the ambient lift, but with a divisor: no height map, a point off the terrain or a
// divisor of 0 or less gives 0. A height of 30 with divisor 5 gives 6, and a negative height gives
// -1.
int FieldLift(float x, float y, int divisor) {
    if (!terrain.Heights() || divisor <= 0) return 0;
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    if (ix < 0 || iy < 0 || ix >= terrain.width || iy >= terrain.height) return 0;
    const int h = terrain.HeightAt(ix, iy);
    return h < 0 ? -1 : h / divisor;
}

CellWindow FieldCellWindow(int cameraX, int cameraY) {
    CellWindow w;
    // Integer division truncates a negative camera coordinate toward zero; the max with 0 then
    // keeps the window on the field. For a camera in cell 10 the columns are 7..47, capped at
    // kFieldCells.
    w.x0 = std::max(cameraX / kFieldCellPixels - 3, 0);
    w.y0 = std::max(cameraY / kFieldCellPixels - 3, 0);
    w.x1 = std::min(w.x0 + kCellWindowColumns, kFieldCells);
    w.y1 = std::min(w.y0 + kCellWindowRows, kFieldCells);
    return w;
}

const CV12HF& UnitSheet(const CChr& c) {
    // Appearances 1..4 take chrImages[6..9] whatever the type. After that, a monster sheet is used
    // when loaded, else chrImages by type, falling back to sheet 0 for a type out of range.
    if (c.appearance >= 1 && c.appearance <= 4) return chrImages[c.appearance + 5];
    if (c.type >= kMonsterSheetBase) {
        // Monster sprites are loaded per area into sheets of their own.
        const int n = c.type - kMonsterSheetBase;
        if (n < kMonsterSheets && monsterSheets[n].FrameCount() > 0) return monsterSheets[n];
    }
    return chrImages[c.type < kChrImageCount ? c.type : 0];
}

int GetUnitSpriteFrame(const CChr& c) {
    uint32_t t = frameCounter;
    // Sleep halves the clock, so a sleeping unit animates at half speed; adding id offsets each
    // unit's cycle.
    if (c.status == kStatusSleep) t /= 2;
    const uint32_t p = t + c.id;
    const ChrTypeRow& type = TypeOf(c);
    const bool attacking = (c.flags & kChrAttackPhaseMask) != 0;
    const bool walking = c.speed > 0;
    const bool frozen = c.status == kStatusFreeze;
    if (type.flags & kTypeLoopAnim) {
        // Looping types run a 96-frame cycle. When attacking, the cycle is held at a multiple of 8
        // and stepped by 2 * animCounter.
        if (attacking) return static_cast<int>(((p & ~7u) + 2u * c.animCounter) % 96);
        return static_cast<int>(p % 96);
    }
    if (!(c.flags & kChrAngleFrames)) {
        // Eight-direction sheets have 8 frames per octant: idle 0..63 stepping every 3 ticks,
        // walking 64..127 every 2, and attacks from 128.
        const int d = c.octant & 7;
        if (attacking) return 128 + 8 * d + c.animCounter / 2;
        if (walking) return 64 + 8 * d + static_cast<int>((p / 2) % 8);
        if (frozen) return 8 * d;
        return 8 * d + static_cast<int>((p / 3) % 8);
    }
    // Twelve sectors of pi/6, shifted by pi/2 + pi/24: angle 0 gives 3.25, sector 3, and -pi/2
    // gives sector 0. floor can go negative, hence the wrap below.
    int d = static_cast<int>(std::floor((c.angle + kHalfTurn / 2 + kHalfTurn / 24) / (kHalfTurn / 6))) % 12;
    if (d < 0) d += 12;
    if (attacking) return 192 + 8 * d + c.animCounter / 2;
    const int walk = 96 + 8 * d + static_cast<int>((p / 2) % 8);
    if (walking) return walk;
    // A dormant unit at rest shows frame 8d + (15 - dormancy) / 2, so dormancy 15 gives the
    // sector's frame 0 and dormancy 1 its frame 7; dormancy 0 shows the walk frame.
    if (type.flags & kTypeDormant) {
        const int dormancy = ChrDormancy(c);
        return dormancy ? 8 * d + (15 - dormancy) / 2 : walk;
    }
    if (frozen) return 8 * d;
    return 8 * d + static_cast<int>((p / 3) % 8);
}

void StampFieldLights() {
    if (terrain.lightMap.Empty()) return;
    // The map's levels become those of the stamps gathered here, over a cleared map, on every way
    // out of this function.
    CLightMap::Stamps stamps = terrain.lightMap.BeginStamps();
    auto stamp = [&stamps](const CChr& c, int frame, bool replace) { StampHalo(stamps, c, frame, replace); };
    // Versus: every live, deployed unit in battle order gets a halo, the bright one when it has
    // the lantern skill.
    if (IsVersusBattle()) {
        const CSortList& order = battleObject.battleOrder;
        const int used = std::min(order.owner[1], order.capacity);
        for (int i = 0; i < used; ++i) {
            const CChr* c = GetChr(static_cast<int>(order[i].item));
            if (Alive(c) && OnField(c))
                stamp(*c, HasOpenSkill(*c, kSkillLantern) ? kHaloBright : kHaloMember, false);
        }
        return;
    }
    const int controlled = GetControlledHeroIndex();
    const CChr* hero = GetChr(controlled);
    // No hero, or a hero under darkness, leaves the map with no stamps at all.
    if (!hero || hero->status == kStatusDarkness) return;
    const CChr* other = GetChr(3 - controlled);
    if (Alive(hero)) {
        // heroLight is indexed 0 for hero 1 and 1 for hero 2. The controlled hero's halo replaces
        // what is under it, and it falls to the dim frame once the other hero is down.
        const int16_t halo = fieldState.heroLight[(controlled - 1) & 1];
        stamp(*hero, Alive(other) ? halo : kHaloDim, true);
    }
    if (Alive(other)) stamp(*other, kHaloMember, false);
    // Only squads whose leader is alive and on the field light their members; the heroes (indices
    // 1 and 2) are left out here.
    for (int side = 0; side < 2; ++side) {
        const CPlaNode* squad = GetNode(gameState.heroSquads[side]);
        if (!squad || squad->index == 0) continue;
        const CChr* leader = GetChr(squad->children[0]);
        if (!Alive(leader) || !OnField(leader)) continue;
        ForEachSquadMember(gameState.heroSquads[side], [&](int, const CChr& c) {
            if (c.index == 1 || c.index == 2 || !Alive(&c) || !OnField(&c)) return;
            stamp(c, HasOpenSkill(c, kSkillLantern) ? kHaloMember : kHaloDim, false);
        });
    }
    // Only the enemy side's first leader can light the field, and only when its type glows.
    const CChr* enemy = FirstUnitOfSide(1);
    if (Alive(enemy) && OnField(enemy) && (TypeOf(*enemy).flags & kTypeGlows))
        stamp(*enemy, kHaloMember, false);
    // Exits, open gates and treasures shine on the ground around them.
    const int objects = std::clamp<int>(fieldState.objectCount, 0, kFieldObjectSlots);
    for (int i = 1; i < objects; ++i) {
        const FieldObject& o = fieldObjects[i];
        if (o.type != 0 && (o.flags & kObjectLit)) StampHaloAt(stamps, o.x, o.y, kHaloDim, false);
    }
}

void InstallFieldDrawing() {
    // Each terrain band calls DrawFieldAmbient as its overlay once it is drawn.
    terrainBandOverlayHook = DrawFieldAmbient;
}

void RenderFieldTerrain(const SurfaceView& view, const SurfaceView& background) {
    // Halos are stamped before the band jobs start. The list-ready flag is cleared until
    // CollectFieldDrawList sets it again.
    StampFieldLights();
    fieldState.flags &= ~kFieldDrawListReady;
    TerrainPalette palette;
    palette.cliffColours = TerrainColourSet(cliffColourSet);
    palette.lightTables = areaLightTables;
    palette.lightTablesGeneration = areaLightTablesGeneration;
    palette.divisor = heightDivisor;
    terrain.StartBandJobs(view, fieldCamera.x, fieldCamera.y, palette, background);
    terrain.DrawMainBand();
}

bool UnitLabelShown(const CChr& c, int sx, int sy) {
    const int dx = inputState.pointerX - sx;
    const int dy = inputState.pointerY - (sy - 10);
    // Shown when the pointer is within 16 pixels (256 = 16²) of a point 10 above the feet, or when
    // the unit is the hovered one.
    if (dx * dx + dy * dy <= 256) return true;
    if (fieldState.hoveredUnit == &c) return true;
    if (fieldTickCount == 0) return false;
    // Every 30 ticks the parity flips between odd and even indices, so half of a squad's labels
    // show at a time.
    const bool parity = ((c.index & 1u) == ((fieldTickCount / 30) & 1u));
    if (IsVersusBattle()) {
        if (sceneCommand == -1 || !parity) return false;
        return (sceneCommand == 7 && ChrSide(c) == 1) || (sceneCommand == 8 && ChrSide(c) == 0);
    }
    // Enemy labels show while Ctrl is held, during command 5, or while auto control (bit 1 of
    // fieldControl) is on.
    if (ChrSide(c) == 1)
        return (inputState.heldInput & kInCtrl) || sceneCommand == 5 || (gameState.fieldControl & 2);
    if (sceneCommand == -1) return false;
    const bool hero = c.index == 1 || c.index == 2;
    if (hero && sceneCommand == 4) return true;
    // Command 4 labels both heroes, command 6 only the hero not controlled; the squad orders 7 and
    // 8 label hero 1's or hero 2's squad, on the parity's turn.
    if (hero && sceneCommand == 6) return c.index != GetControlledHeroIndex();
    if (!parity) return false;
    return (sceneCommand == 7 && InHeroSquad(c, 0)) || (sceneCommand == 8 && InHeroSquad(c, 1));
}

namespace {

void DrawUnitLabel(const SurfaceView& view, const CChr& c) {
    const ScreenPoint p = UnitScreenPoint(c);
    const int X = p.x;
    const int Y = p.y - p.lift;
    const bool versus = IsVersusBattle();
    // The versus side marker is drawn even when the label itself is hidden.
    if (versus)
        mainImage.DrawAlpha(view, fieldView, X - 6, Y - static_cast<int>(blinkPhases.phase[2] / 2) - 49,
                            78 + ChrSide(c), blinkPhases.wave[0] + 0.3f);
    if (!UnitLabelShown(c, X, Y)) return;
    // Units in light below 3 get no label.
    if (terrain.SampleLight(static_cast<int>(c.x), static_cast<int>(c.y)) < 3) return;
    int x = X;
    if (IsSoldier(c)) {
        DrawShadowText(view, fieldView, X, Y - 20, c.name, -1, 1, 0, 0);
        if (!versus) return;
        x -= 24;
        mainImage.Draw(view, fieldView, x, Y + 4, 56 + ChrSide(c));
    } else {
        DrawAlphaText(view, fieldView, X, Y - 44, c.name, 0, 1);
        if (!versus) return;
        // A force of 1000 or more has a fourth digit, so the number starts 8 pixels further left.
        x -= c.cachedForce < 1000 ? 24 : 32;
        mainImage.Draw(view, fieldView, x, Y + 4, 57);
    }
    DrawNumber(view, fieldView, x + 17, Y + 7, c.cachedForce, 0);
}

} // namespace

void CollectFieldDrawList(const SurfaceView& view, int withNames) {
    CSortList& list = battleObject.drawList;
    int used = 0;
    const CellWindow w = FieldCellWindow(fieldCamera.x, fieldCamera.y);
    // Stops taking cells once the list is full. A cell adds its unit when its count bits are set,
    // keyed by the feet's screen row, and adds its object keyed by the cell's top row, with the
    // cell's screen x + 8 as subKey.
    for (int cy = w.y0; cy < w.y1; ++cy)
        for (int cx = w.x0; cx < w.x1 && used < list.capacity; ++cx) {
            const FieldCell& cell = FieldCellAt(cx, cy);
            if (cell.unit != 0 && (cell.flags & kCellCountMask)) {
                if (CChr* c = GetChr(cell.unit); c && used < list.capacity) {
                    // The frame is fixed here; drawing and prefetching read spriteFrame back.
                    c->spriteFrame = static_cast<uint16_t>(GetUnitSpriteFrame(*c));
                    list[used++] =
                        SortEntry{c->index, static_cast<int>(c->y) - fieldCamera.y + kFieldViewY, 0};
                }
            }
            if (cell.object != 0 && used < list.capacity)
                list[used++] = SortEntry{kFirstObjectItem + cell.object,
                                         cy * kFieldCellPixels - fieldCamera.y + kFieldViewY,
                                         cx * kFieldCellPixels + 8 - fieldCamera.x + kFieldViewX};
        }
    // owner[1] holds the count DrawFieldDrawList and the ambient update read.
    list.owner[1] = used;
    if (used > 0) list.SortByKey(used - 1);
    fieldState.flags |= kFieldDrawListReady;
    DrawSideBars(view);
    // The band jobs must be done before any sprite: terrainInFront redraws ground from the
    // finished bands.
    terrain.MoveSplit(terrain.FinishBandJobs());
    // Nothing changes the terrain while the sprites are drawn: the ground redrawn in front of
    // them takes its colours from the bands just drawn.
    frameLitRows = terrain.picture.LitRows(fieldCamera.x, fieldCamera.y);
    DrawFieldDrawList(view, fieldView);
    frameLitRows = nullptr;
    // Labels come after all sprites so no sprite covers them.
    if (!withNames) return;
    for (int i = 0; i < used; ++i)
        if (list[i].item < kFirstObjectItem)
            if (const CChr* c = GetChr(static_cast<int>(list[i].item))) DrawUnitLabel(view, *c);
}

namespace {

// Treasures and item boxes glow, when fully lit, only for items of a grade above 4.
constexpr int kItemBoxGlowGrade = 4;

void DrawFieldObject(const SurfaceView& view, const SurfaceView& clip, int index, int sx, int key) {
    const FieldObject& o = fieldObjects[index];
    if (o.type == 0) return;
    // A lit object is always drawn at level 6, otherwise at the terrain's level clamped to 0..6. A
    // height of 255 means a lift of -1.
    const int e = (o.flags & kObjectLit)
                      ? 6
                      : std::clamp(terrain.SampleLight(static_cast<int>(o.x), static_cast<int>(o.y)), 0, 6);
    const int lift = o.height == 255 ? -1 : o.height;
    if ((o.flags & kObjectShadow) && e > 0) DrawShadowEllipse(view, clip, sx, key - lift + 3, 11, 9, e);
    int y = key - lift - 129;
    // Bobbing objects rise by (phase + index) / 4, and the index keeps them out of step with each
    // other.
    if (o.flags & kObjectBobs) y -= (static_cast<int>(blinkPhases.phase[1]) + index) / 4;
    if (e == 6)
        mapObjImage.DrawSoft(view, clip, sx - 104, y, o.type);
    else
        mapObjImage.DrawMapped(view, clip, sx - 104, y, o.type, areaLightTables[e],
                               areaLightTablesGeneration);
    if (e == 6 && (o.type == kObjectTreasure || o.type == kObjectItemBox) && o.param < kItemKindCount &&
        itemKindTable[o.param].grade > kItemBoxGlowGrade)
        mainImage.DrawAlpha(view, clip, sx - 12, y + 114, 72, blinkPhases.wave[1] * 2);
    // The strength gauge shows only once damaged and where light is above 2.
    if (o.strength < o.maxStrength && e > 2)
        DrawFramedGauge(view, clip, GaugeRect{sx - 17, y + 109, 34, 2}, o.strength, o.maxStrength, 32766,
                        1058);
}

} // namespace

namespace {

// Where a unit's sprite goes: its sheet, frame and the frame box's top-left corner.
struct SpritePlace {
    const CV12HF* sheet;
    int frame, x, y;
};

SpritePlace PlaceSprite(const CChr& c, const ScreenPoint& p) {
    const CV12HF& sheet = UnitSheet(c);
    const int frame = c.spriteFrame;
    const SheetFrame* f = sheet.Frame(frame);
    const int W = f ? f->width : 0;
    const bool lowered = c.status == kStatusFreeze && (c.flags & kChrFlying);
    // The frame box is centred on the feet: half its width left, and half its width above the
    // lifted feet. A missing frame counts as width 0, and a frozen flying unit sits 5 pixels
    // lower.
    return SpritePlace{&sheet, frame, p.x - W / 2, p.y - p.lift - W / 2 + (lowered ? 5 : 0)};
}

// The sheet and frame of a draw-list entry's unit sprite, or null for an object or a free slot.
const CV12HF* EntrySprite(const SortEntry& e, int& frame) {
    if (e.item >= kFirstObjectItem) return nullptr;
    const CChr* c = GetChr(static_cast<int>(e.item));
    if (!c || c->index == 0) return nullptr;
    frame = c->spriteFrame;
    return &UnitSheet(*c);
}

} // namespace

void DrawFieldDrawList(const SurfaceView& view, const SurfaceView& clip) {
    const CSortList& list = battleObject.drawList;
    const int used = std::min(list.owner[1], list.capacity);
    for (int i = 0; i < used; ++i) {
        // The sprites' bytes come from all over the sheets: each is asked for while the units
        // before it are drawn, its row table two draws ahead and its rows one draw ahead.
        int frame = 0;
        // Entries that are objects or empty units prefetch nothing.
        if (i + 2 < used)
            if (const CV12HF* sheet = EntrySprite(list[i + 2], frame)) sheet->PrefetchFrameRowTable(frame);
        if (i + 1 < used)
            if (const CV12HF* sheet = EntrySprite(list[i + 1], frame)) sheet->PrefetchFrameRows(frame);
        const intptr_t item = list[i].item;
        if (item >= kFirstObjectItem) {
            const intptr_t index = item - kFirstObjectItem;
            // Object entries hold the object's screen x in subKey and its row in key; indices
            // outside 1..kFieldObjectSlots-1 are skipped.
            if (index >= 1 && index < kFieldObjectSlots)
                DrawFieldObject(view, clip, static_cast<int>(index), list[i].subKey,
                                static_cast<int>(list[i].key));
            continue;
        }
        if (CChr* c = GetChr(static_cast<int>(item)); c && c->index != 0) DrawUnitSprite(view, clip, *c);
    }
}

void DrawUnitSprite(const SurfaceView& view, const SurfaceView& clip, CChr& c) {
    const ScreenPoint p = UnitScreenPoint(c);
    const int X = p.x, Y = p.y, h = p.lift;
    const int light = std::clamp(terrain.SampleLight(static_cast<int>(c.x), static_cast<int>(c.y)), 0, 6);
    const ChrTypeRow& type = TypeOf(c);
    // Glowing types and units in darkness (light 0) cast no shadow; a unit with 0 hp still shows
    // its shadow and nothing else.
    if (light > 0 && !(type.flags & kTypeGlows))
        DrawShadowEllipse(view, clip, X, Y - h, type.sizeClass + 10, type.sizeClass + 8, light);
    if (c.hp == 0) return;
    const SpritePlace place = PlaceSprite(c, p);
    const CV12HF& sheet = *place.sheet;
    const int frame = place.frame, sx = place.x, sy = place.y;
    const bool frozen = c.status == kStatusFreeze;
    if (light == 6)
        sheet.DrawSoft(view, clip, sx, sy, frame);
    else
        sheet.DrawMapped(view, clip, sx, sy, frame, areaLightTables[light], areaLightTablesGeneration);
    // A frozen unit that is struck shows both tints, the red one over the blue.
    if (frozen) sheet.DrawShadow(view, clip, sx, sy, frame, hudBlueTable);
    if (c.hitTimer) sheet.DrawShadow(view, clip, sx, sy, frame, hudRedTable);
    // An attacking unit is brightened by 10 on each channel.
    if (c.flags & kChrAttackPhaseMask) sheet.DrawAddBias(view, clip, sx, sy, frame, 10, 10, 10);

    // Ground in front is redrawn only when the lifted feet lie between 8 rows above the clip and 4
    // rows below it, in a 40 × 41 box starting 20 left of and 16 below the feet.
    if (Y - h >= clip.y - 8 && Y - h < clip.y + clip.height + 4) {
        const SurfaceView box{nullptr, X - 20, Y + 16, 40, 41, 0};
        terrainInFront.Draw(c.index, view, box, clip, static_cast<int>(c.x) - 20, static_cast<int>(c.y) + 16,
                            40, 41, h, heightDivisor, frameLitRows);
    }
    // Bars and marks need light 3 or more: the barrier only on a unit that is not dormant, and the
    // health gauge only once damaged, coloured by side.
    if (light >= 3) {
        if (c.barrier > 0 && ChrDormancy(c) == 0) {
            mainImage.Draw(view, clip, X - 26, Y - h - 10, 83);
            DrawGaugeLoss(view, clip, GaugeRect{X - 10, Y - h - 2, 20, 2}, c.barrier, c.forceBonus, 2082);
        }
        if (c.hp < c.maxHp)
            DrawFramedGauge(view, clip, GaugeRect{X - 9, Y - h + 5, 18, 2}, c.hp, c.maxHp,
                            ChrSide(c) ? 31811 : 32645, 1058);
        if (ChrMark(c))
            mainImage.DrawAlpha(view, clip, sx + 92, sy + 54, 83 + ChrMark(c), blinkPhases.wave[0] + 0.35f);
    }
    struct Overlay {
        int base, offset;
        bool additive;
    };
    static constexpr Overlay kOverlays[9] = {{0, 0, false},    {292, 10, true}, {340, 34, false},
                                             {542, 26, true},  {0, 0, false},   {232, 38, true},
                                             {256, 44, false}, {244, 34, true}, {268, 36, true}};
    // Statuses 1..8 except freeze get an effect that steps down from base + 11 over a 12-frame
    // cycle, phased by index + statusTimer.
    if (c.status >= 1 && c.status <= 8 && c.status != kStatusFreeze) {
        const Overlay& o = kOverlays[c.status];
        const int n = o.base + 11 - static_cast<int>((c.index + c.statusTimer) % 12u);
        if (o.additive)
            effectImage.DrawAdd(view, clip, X - 64, sy + o.offset, n);
        else
            effectImage.DrawAlpha(view, clip, X - 64, sy + o.offset, n, 0.8f);
    }
}

uint16_t MinimapFogColour(uint32_t a) {
    // Packs a 5-5-5 colour from a: red grows with a, green with a, and blue shrinks; a = 0 gives
    // red 3, green 1, blue 5.
    const uint32_t r = (a * 896 + 3840) & 0x7C00;
    const uint32_t g = (a * 12 + 32) & 0x3E0;
    const uint32_t b = ((40 - static_cast<int>(a)) / 8) & 0x1F;
    return static_cast<uint16_t>(r | g | b);
}

namespace {

constexpr int kMinimapX = 202;
constexpr int kMinimapY = 107;

void PutMinimapPixel(const SurfaceView& view, int x, int y, uint16_t colour) {
    const int sx = kMinimapX + x, sy = kMinimapY + y;
    // Checked in cells; DrawMinimap has already made sure the view holds the whole map.
    if (x < 0 || y < 0 || x >= kFieldCells || y >= kFieldCells) return;
    view.pixels[static_cast<ptrdiff_t>(sy) * view.width + sx] = colour;
}

void MinimapPlus(const SurfaceView& view, const CChr* c, uint16_t colour) {
    if (!c) return;
    const int x = static_cast<int>(c->x) / kFieldCellPixels, y = static_cast<int>(c->y) / kFieldCellPixels;
    PutMinimapPixel(view, x, y, colour);
    PutMinimapPixel(view, x - 1, y, colour);
    PutMinimapPixel(view, x + 1, y, colour);
    PutMinimapPixel(view, x, y - 1, colour);
    PutMinimapPixel(view, x, y + 1, colour);
}

} // namespace

void DrawMinimap(const SurfaceView& view) {
    if (!view.pixels || view.width < kMinimapX + kFieldCells || view.height < kMinimapY + kFieldCells) return;
    const uint16_t fog = MinimapFogColour(blinkPhases.phase[0]);
    for (int y = 0; y < kFieldCells; ++y) {
        uint16_t* row = view.pixels + static_cast<ptrdiff_t>(kMinimapY + y) * view.width + kMinimapX;
        for (int x = 0; x < kFieldCells; ++x) {
            const FieldCell& cell = FieldCellAt(x, y);
            // Wall cells without an object keep the HUD's pixel. Cells with both fog bits are
            // tinted through the blue table, and cells only partly seen take the pulsing fog
            // colour.
            if ((cell.flags & kCellWall) && cell.object == 0) continue;
            if ((cell.flags & kCellFogMask) == kCellFogMask)
                row[x] = hudBlueTable[row[x] & 0x7fff];
            else if (cell.flags & kCellPartlySeen)
                row[x] = fog;
        }
    }
    if (IsVersusBattle()) {
        MinimapPlus(view, FindVersusSideMember(0), 4065);
        MinimapPlus(view, FindVersusSideMember(1), 31779);
        return;
    }
    // Exit and gate marks appear only once the area is over, and only on cells with both fog bits
    // set.
    if (!(fieldState.flags & kFieldAreaOver)) return;
    const int objects = std::clamp<int>(fieldState.objectCount, 0, kFieldObjectSlots);
    for (int i = 1; i < objects; ++i) {
        const FieldObject& o = fieldObjects[i];
        if ((o.type != kObjectExit && o.type != kObjectGate) || o.cellX >= kFieldCells ||
            o.cellY >= kFieldCells)
            continue;
        if ((FieldCellAt(o.cellX, o.cellY).flags & kCellFogMask) != kCellFogMask) continue;
        const uint16_t colour = o.type == kObjectExit ? 32739 : 31845;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                PutMinimapPixel(view, o.cellX + dx, o.cellY + dy, colour);
    }
    // Both heroes, also once their squads have left the field.
    const int controlled = GetControlledHeroIndex();
    // The other hero is marked first, so the controlled hero's mark lies on top where they meet.
    MinimapPlus(view, LiveUnitAt(3 - controlled), 21457);
    MinimapPlus(view, LiveUnitAt(controlled), 32761);
}

namespace {

// The static HUD layer copied over the target as CSurface::CopyToView does, all but the field
// window, whose background the terrain bands take from the layer as they draw: the layer as a
// target-like view. When the layer and the target do not both cover the window, all of it is
// copied and no view is returned.
SurfaceView CopyHudAroundFieldWindow(const SurfaceView& view) {
    const CSurface& hud = workSurface;
    const int cols = std::min<int>(hud.width, view.width);
    const int rows = view.height > 0 ? std::min<int>(hud.height, view.height) : hud.height;
    const int right = kFieldViewX + kFieldViewWidth, bottom = kFieldViewY + kFieldViewHeight;
    if (!hud.pixels || !view.pixels || cols < right || rows < bottom) {
        hud.CopyToView(view);
        return SurfaceView{};
    }
    const int stride = hud.RowStride();
    // With matching rows, everything between one window row's right edge and the next row's left
    // edge is contiguous, so three kinds of copy cover it all.
    if (stride == view.width && cols == view.width) {
        // Rows end to end in both: from each window row's right edge to the next one's left edge
        // in one piece.
        auto copy = [&](ptrdiff_t from, ptrdiff_t to) {
            std::memcpy(view.pixels + from, hud.pixels + from, static_cast<size_t>(to - from) * 2);
        };
        const ptrdiff_t w = view.width;
        copy(0, kFieldViewY * w + kFieldViewX);
        for (int y = kFieldViewY; y < bottom - 1; ++y)
            copy(y * w + right, (y + 1) * w + kFieldViewX);
        copy((bottom - 1) * w + right, rows * w);
        return SurfaceView{hud.pixels, 0, 0, stride, hud.height, hud.pitch};
    }
    // Otherwise rows are copied one by one: whole rows outside the window, and the parts left and
    // right of it inside.
    for (int y = 0; y < rows; ++y) {
        uint16_t* to = view.pixels + static_cast<ptrdiff_t>(y) * view.width;
        const uint16_t* from = hud.pixels + static_cast<ptrdiff_t>(y) * stride;
        if (y < kFieldViewY || y >= bottom) {
            std::memcpy(to, from, static_cast<size_t>(cols) * 2);
            continue;
        }
        std::memcpy(to, from, static_cast<size_t>(kFieldViewX) * 2);
        std::memcpy(to + right, from + right, static_cast<size_t>(cols - right) * 2);
    }
    return SurfaceView{hud.pixels, 0, 0, stride, hud.height, hud.pitch};
}

} // namespace

void DrawFieldScreen(const SurfaceView& view, int withHud) {
    const SurfaceView background = CopyHudAroundFieldWindow(view);
    const bool versus = IsVersusBattle();
    const int savedDivisor = heightDivisor;
    // Confusion makes the lift divisor pulse with phase[1] + 3 while terrain, sprites and effects
    // are drawn; the saved value is put back before the HUD.
    if (!versus) {
        const CChr* hero = ControlledHero();
        if (hero && hero->status == kStatusConfusion)
            heightDivisor = static_cast<int>(blinkPhases.phase[1]) + 3;
    }
    RenderFieldTerrain(view, background);
    CollectFieldDrawList(view, withHud);
    DrawEffects(view);
    heightDivisor = savedDivisor;

    // The minimap shows once the area is over, once the map is revealed, or in a versus battle.
    if ((fieldState.flags & (kFieldAreaOver | kFieldMapRevealed)) || versus) DrawMinimap(view);
    sceneVha.Draw(view, fieldView, 0, 0, 0);
    if (fieldState.flags & kFieldResultsShown)
        mainImage.Draw(view, view, 385, 91, (fieldState.flags & kFieldStageCleared) ? 23 : 22);
    if (!versus) {
        if (IsScoreAttackStage()) DrawNumber(view, view, 128, 62, static_cast<int>(gameState.score), 0);
        for (int side = 0; side < 2; ++side) {
            const CPlaNode* squad = GetNode(gameState.heroSquads[side]);
            if (squad && squad->index != 0 && (squad->order & kSquadOrderMask) == kSquadOrderHold)
                dgImage.Draw(view, view, side == 0 ? 645 : 208, 476, 3);
        }
    }
    const int c = static_cast<int>(gameState.fieldControl & 1);
    const int b = versus ? 1 - c : c;
    // The marker of the controlled side moves 2 pixels left for side 1. In a versus battle the
    // other frame is chosen.
    dgImage.DrawSoft(view, view, static_cast<int>(blinkPhases.phase[2] / 2) - 2 * c + 395, 472, 1 + b);

    // Cleared after the labels have been drawn, so UnitLabelShown sees last frame's hovered unit.
    fieldState.hoveredUnit = nullptr;
    if (withHud) {
        DrawFieldButtonHighlight(view, sceneCommand);
        if (sceneCommand == 4 && !versus) {
            DrawSoldierStatCard(view, view, GetChr(1), 494, 99, 0, 0);
            DrawSoldierStatCard(view, view, GetChr(2), 194, 99, 0, 0);
        } else if (sceneCommand == -1) {
            const CChr* hero = ControlledHero();
            const bool still = hero && hero->speed <= 0 && inputState.pointerX > 0;
            // With no command chosen, the panel unit is looked up while the hero stands still and
            // the pointer is on the screen, or always in a versus battle. Its card row is 64
            // pixels per slot from 87.
            if (still || versus) {
                if (CChr* u = FindHudPanelUnit()) {
                    fieldState.hoveredUnit = u;
                    if (!versus) {
                        const int x = InHeroSquad(*u, 0) ? 494 : 194;
                        DrawSoldierStatCard(view, view, u, x, NodeSlotOf(*u) * 64 + 87, 0, 0);
                    }
                }
            }
        }
    }
    // Turns 1..3 show a bobbing marker once the results are shown.
    if (gameState.turnNumber >= 1 && gameState.turnNumber <= 3 && (fieldState.flags & kFieldResultsShown))
        mainImage.Draw(view, view, 464, 114 + static_cast<int>(blinkPhases.phase[3]), 2);
}
