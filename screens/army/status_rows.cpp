/*
 * Draws the rows of a soldier's status page and the numbers shown beside them. DrawSkillRow shows
 * one of three skill slots with its cost, value and progress toward the next level. DrawWeaponRow
 * shows an item's grade bar, weight, experience and stats. DrawGlowFrame lights a selected
 * rectangle. RankUnitByKills ranks a unit by kills, using battleObject.battleOrder as scratch
 * space, so it overwrites that list. DrawKillPlace prints the place with its suffix from
 * KillPlaceSuffix, and ChrGrowthPercent turns level and skill levels into a percentage.
 */
#include "screens/army/status_rows.h"

#include <algorithm>
#include <cstdio>

#include "army/field/battle.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/skills.h"
#include "army/unit_rules.h"
#include "engine/app/image_globals.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/text_format.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/ui/boxes.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_draw.h"
#include "screens/army/soldier_rows.h"

CChr* currentUnit = nullptr;
int32_t statusRow = -1;

namespace {

// Pixel step between digits in every digit run drawn here.
constexpr int kDigitStep = 9;

// A row picture with its shadow one step down and right.
void DrawFramedPicture(const SurfaceView& view, const SurfaceView& clip, int x, int y, int frame) {
    mainImage.DrawShadow(view, clip, x + 2, y + 2, frame, shadeTables[3]);
    mainImage.Draw(view, clip, x, y, frame);
}

// "Max" centred on x in alphabet font 11.
void DrawMaxLabel(const SurfaceView& view, const SurfaceView& clip, int x, int y, int align) {
    DrawAlphaText(view, clip, x, y, "Max", 11, align);
}

} // namespace

void DrawSkillRow(const SurfaceView& view, const SurfaceView& clip, const CChr& unit, int slot, int x, int y,
                  bool framed) {
    // Only slots 0 to 2 exist; any other slot draws nothing.
    if (slot < 0 || slot > 2) return;
    if (framed) DrawFramedPicture(view, clip, x, y, 33);
    const int skill = unit.skillId[slot];
    if (skill == 0) {
        DrawAlphaText(view, clip, x + 76, y + 12, "???", 4);
        if (slot >= ChrOpenSlots(unit) && !framed) mainImage.DrawShadow(view, clip, x, y, 33, shadeTables[3]);
        return;
    }
    const int level = unit.skillLevel[slot];
    char name[48];
    FormatSkillName(name, sizeof name, skill, level);
    DrawLabelText(view, clip, x + 76, y + 11, name, 8);
    const int cost = GetSkill(skill).spCost;
    if (cost >= 1)
        DrawDigitsCentred(view, clip, x + 299, y + 5, cost, kCostDigits, kDigitStep);
    else
        DrawNumber(view, clip, x + 299, y + 5, -cost, 10, 1, cost != 0);
    DrawDigitsCentred(view, clip, x + 379, y + 5, SkillValueAt(skill, level), kValueDigits, kDigitStep);
    // At the slot's cap the row shows Max instead of progress.
    if (level >= unit.skillCap[slot]) {
        DrawMaxLabel(view, clip, x + 459, y + 8, 1);
        return;
    }
    const int threshold = SkillUseThreshold(unit, slot);
    const int uses = unit.skillUse[slot];
    // Uses as a percentage of the threshold, multiplied in 64 bits. For example, 3 uses of 7 give
    // 42. Any use lifts it to at least 1, and it is capped at 99 so 100 never shows; a threshold
    // of 0 gives 0 before that lift.
    int progress = threshold > 0 ? static_cast<int>(int64_t(uses) * 100 / threshold) : 0;
    if (uses > 0) progress = std::max(progress, 1);
    progress = std::min(progress, 99);
    DrawDigitsRight(view, clip, x + 466, y + 5, progress, kValueDigits, kDigitStep);
    if (progress >= 1) {
        mainImage.Draw(view, clip, x + 469, y + 6, 55);
        DrawExpGauge(view, clip, x + 470, y + 7, uses, threshold, false);
    }
}

void DrawWeaponRow(const SurfaceView& view, const SurfaceView& clip, int x, int y, int itemSlot, bool framed,
                   bool canCarry, bool showNew, bool locked) {
    if (framed) DrawFramedPicture(view, clip, x, y, 34);
    const CItem* item = UsedItem(itemSlot);
    const int font = IsJapanese() ? 1 : 0;
    if (!item) {
        // Palette 7 holds only for this text and is reset to -1 afterwards.
        pfFonts[font].SelectPalette(7);
        pfFonts[font].DrawText(view, clip, x + 15, y + 7, "None");
        pfFonts[font].SelectPalette(-1);
        return;
    }
    const ItemKindRow& kind = GetItemKind(item->kind);
    DrawItemClassIcon(view, clip, x + 9, y + 5, itemSlot);
    char name[96];
    FormatItemName(name, sizeof name, itemSlot, 210);
    pfFonts[font].DrawText(view, clip, x + 33, y + 7, name);
    if (locked) mainImage.Draw(view, clip, x - 4, y - 4, 85);
    if (item->ability == kAbilityVelis) mainImage.DrawAlpha(view, clip, x + 7, y + 3, 86, 0.75f);
    // Grade stars: special kinds carry grade 255, so the bar and the stars use the shown grade.
    const int grade = std::min<int>(kind.grade, kMaxShownGrade);
    mainImage.DrawAlpha(view, clip, x + 275, y, 74, 0.8f);
    // For example, grade 3 gives 3 * 9 / 2 + 1 = 14 bar steps drawn leftward from x + 273, a left
    // cap at x + 275 − 30 and stars at x + 265, 256 and 247.
    const int barSteps = grade * 9 / 2 + 1;
    mainImage.DrawAlphaRepeated(view, clip, x + 273, y, 75, 0.8f, barSteps, -2);
    mainImage.DrawAlpha(view, clip, x + 275 - 2 * (barSteps + 1), y, 74, 0.8f);
    for (int k = 1; k <= grade; ++k)
        mainImage.Draw(view, clip, x + 274 - 9 * k, y + 1, 73);
    // Bit 0x10 of the frame counter blinks New, on for 16 frames and off for 16.
    if (showNew && (item->flags & kItemFoundQuietly) && (frameCounter & 0x10))
        DrawAlphaText(view, clip, x, y + 5, "New", 8);
    // A weightless item shows a plain 0; one the unit cannot carry shows its weight in red inside
    // a frame.
    if (kind.weight == 0) {
        DrawNumber(view, clip, x + 337, y + 5, 0, 10, 1);
    } else if (canCarry) {
        DrawDigitsCentred(view, clip, x + 337, y + 5, kind.weight, kCostDigits, kDigitStep);
    } else {
        DrawDigitsCentred(view, clip, x + 337, y + 5, kind.weight, kRedDigits, kDigitStep);
        DrawFrameRectClipped(view, clip, x + 309, y + 4, 57, 22, 0x7c61);
    }
    if (item->upgrade < kind.maxAbilityLevel) {
        // exp runs to 10000, so exp / 100 is a percent; for example, 4567 shows 45, and 50 is
        // lifted from 0 to 1.
        int percent = item->exp / 100;
        if (item->exp > 0) percent = std::max(percent, 1);
        DrawDigitsRight(view, clip, x + 439, y + 5, percent, kValueDigits, kDigitStep);
        mainImage.Draw(view, clip, x + 442, y + 5, 55);
        DrawExpGauge(view, clip, x + 443, y + 6, item->exp, 10000, false);
    } else {
        DrawMaxLabel(view, clip, x + 444, y + 8, 2);
    }
    DrawDigitsCentred(view, clip, x + 85, y + 31, item->atk, kValueDigits, kDigitStep);
    DrawDigitsCentred(view, clip, x + 197, y + 31, item->hit, kValueDigits, kDigitStep);
    DrawDigitsCentred(view, clip, x + 316, y + 31, item->def, kValueDigits, kDigitStep);
    DrawDigitsCentred(view, clip, x + 435, y + 31, item->eva, kValueDigits, kDigitStep);
    DrawDigitsCentred(view, clip, x + 85, y + 56, item->fourth, kValueDigits, kDigitStep);
    char ability[96];
    FormatItemAbilityBySlot(ability, sizeof ability, itemSlot);
    DrawLabelText(view, clip, x + 180, y + 62, ability, 1);
    // Velis items show -- in place of a force value.
    if (item->ability == kAbilityVelis)
        DrawAlphaText(view, clip, x + 435, y + 62, "--", 8, 1);
    else
        DrawDigitsCentred(view, clip, x + 435, y + 56, GetItemForce(itemSlot, true, false), kValueDigits,
                          kDigitStep);
}

void DrawGlowFrame(const SurfaceView& view, const ClipRect& r) {
    // A tiled highlight inside, then three frames: one a pixel outside, one on the edge, and a
    // dimmer one a pixel inside.
    DrawTiledHighlight(view, r, blinkPhases.wave[1], frameCounter);
    BlendFrameInView(view, r.x - 1, r.y - 1, r.w + 2, r.h + 2, 240, 230, 64, 0.9f);
    BlendFrameInView(view, r.x, r.y, r.w, r.h, 240, 230, 64, 0.9f);
    BlendFrameInView(view, r.x + 1, r.y + 1, r.w - 2, r.h - 2, 200, 180, 48, 0.5f);
}

int RankUnitByKills(const CChr& unit, int which) {
    // The battle-order list is overwritten here; without storage the rank is 0.
    CSortList& order = battleObject.battleOrder;
    if (!order.entries) return 0;
    int n = 0;
    const int last = std::min<int>(gameState.unitCount, kChrSlots);
    for (int slot = 1; slot < last && n < order.capacity; ++slot) {
        const CChr& c = gameState.chrTable[slot];
        // Slot 0, empty slots, enemies and volunteers are never ranked.
        if (c.index == 0 || (c.flags & (kChrEnemy | kChrVolunteer))) continue;
        const uint32_t count = which == 0 ? static_cast<uint32_t>(c.monsterKills)
                                          : static_cast<uint32_t>(static_cast<uint16_t>(c.arenaKills));
        // The count is split into two sort keys: count >> 4 first, then the low four bits. For
        // example, 37 kills give keys 2 and 5.
        order.entries[n++] =
            SortEntry{slot, static_cast<intptr_t>(count >> 4), static_cast<int32_t>(count & 15)};
    }
    order.SortDescending(n - 1);
    // Returns a 1-based place, or 0 when the unit was not among those ranked.
    for (int i = 0; i < n; ++i)
        if (order.entries[i].item == unit.index) return i + 1;
    return 0;
}

// Only places 1 to 3 get their own suffix; every other place, 0 and 11 included, takes th.
const char* KillPlaceSuffix(int place) {
    switch (place) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

void DrawKillPlace(const SurfaceView& view, int y, int place) {
    const SurfaceView clip = WholeClip(view);
    char right[16], left[32];
    FormatText(right, "%s ]", {KillPlaceSuffix(place)});
    // The top three places are wrapped in the $0 and $- format codes; other places are printed
    // plainly.
    FormatText(left, place >= 1 && place <= 3 ? "[ $0%d$-" : "[ %d", {place});
    const int width = pfFonts[1].MeasureLine(right);
    DrawShadowText(view, clip, 668, y, right, -1, 2, 0, 1);
    // The right part starts at x 668, and the left part starts the right part's width plus six
    // pixels before it.
    DrawShadowText(view, clip, 668 - width - 6, y, left, -1, 2, 0, 1);
}

int ChrGrowthPercent(const CChr* unit) {
    if (!unit) return 0;
    // sum counts the level plus the levels of the skills present. total gives the first slot its
    // cap + 40 (50 when empty) and each other slot its cap (10 when empty).
    int sum = unit->level;
    for (int s = 0; s < 3; ++s)
        if (unit->skillId[s] != 0) sum += unit->skillLevel[s];
    const int total = (unit->skillId[0] ? unit->skillCap[0] + 40 : 50) +
                      (unit->skillId[1] ? unit->skillCap[1] : 10) +
                      (unit->skillId[2] ? unit->skillCap[2] : 10);
    // For example, level 20 with skill 0 at level 5 of cap 20 and no other skills gives 25 * 100 /
    // 80 = 31. A nonzero sum never shows as 0%.
    const int result = total > 0 ? sum * 100 / total : 0;
    return result == 0 && sum != 0 ? 1 : result;
}
