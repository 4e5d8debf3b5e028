/*
 * Builds the fourth menu tab's two screens. RunRecordsScreen runs the treasure missions, then the
 * one-time grand reward, then draws the records panel into savedScreen, cross-fades it in and
 * waits for a click, then may unlock the big-army mission and offer the score ranking. On the
 * field RunMonsterInfoMenu fills monsterInfoKinds through CollectMonsterInfoKinds, draws the
 * darkened scene into savedScreen and runs a CMenuInfo, whose row callbacks read those slots to
 * name rows and draw the detail panel beside the list. Both routines need savedScreen allocated
 * and return -1 without it; the monster menu keeps the battle log frozen while it is open.
 */
#include "screens/campaign/records.h"

#include <cstdio>
#include <cstring>

#include "army/field/area_setup.h"
#include "army/field/field_hud.h"
#include "army/field/field_state.h"
#include "army/field/field_tick.h"
#include "army/formation.h"
#include "army/terrain/field_grid.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/stage_grid.h"
#include "army/army_totals.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/alpha_font.h"
#include "engine/render/ellipse.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/message_box.h"
#include "engine/ui/modal_guards.h"
#include "engine/ui/screen_copy.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_draw.h"
#include "screens/campaign/treasure_missions.h"
#include "screens/campaign/messages.h"
#include "screens/scene_redraw.h"

// Indexed by seal order; in Japanese the name is language text kTextSealItemJp plus the item kind.
const uint16_t sealGoalItems[kSealGoalCount] = {120, 88, 66, 39, 14, 4};
// Slot 0 is never written except by the clear; rows 1..5 read slots 1..5 and slot 6 holds the
// count.
int32_t monsterInfoKinds[7] = {0, 0, 0, 0, 0, 0, 0};

namespace {

constexpr int kTextGrandReward = 748;
constexpr int kTextRankingOffer = 769;
constexpr int kTextSealHeading = 218;
constexpr int kTextSealItemJp = 254;
constexpr int kTextNotReached = 613;
constexpr int kTextCompareRow = 615;
constexpr int kMissionBigArmy = 8;
constexpr int kBigArmyForce = 9999;

// The separator of the records panel: a gold line with a two-pixel drop shadow.
void DrawSeparator(const SurfaceView& view, int y) {
    BlendRectClipped(view, view, 228, y, 504, 2, 200, 144, 16, 0.7f);
    DrawDropShadow(view, 228, y, 504, 2, 2);
}

void DrawRecordRow(const SurfaceView& view, const char* label, int labelY, int64_t value, int valueY) {
    DrawLabelText(view, view, 252, labelY, label, 5);
    // Totals above INT_MAX are shown as 2147483647, e.g. a force of 3,000,000,000.
    DrawNumber(view, view, 708, valueY, int(value > 0x7fffffff ? 0x7fffffff : value), 15, 2);
}

void DrawRankRow(const SurfaceView& view, const char* label, int labelY, int rank, int valueY) {
    // The platoon numbers in these labels are part of the label, at its size, not the values'.
    DrawLabelText(view, view, 252, labelY, label, 5);
    // A rank of 0 or below means none: "--" is drawn in the alpha font, two pixels lower to sit on
    // the digits' line.
    if (rank > 0)
        DrawNumber(view, view, 708, valueY, rank, 15, 2);
    else
        DrawAlphaText(view, view, 708, valueY + 2, "--", 1, 2);
}

// Draws text in a font's shadow palette one pixel lower, then in palette `colour` (-1 the
// sheet's own).
void DrawPaletteText(const SurfaceView& view, int font, int x, int y, const char* text, int colour,
                     int align) {
    // Font 1 selects pfFonts[1]; every other value selects pfFonts[0].
    CPfFont& pf = pfFonts[font == 1 ? 1 : 0];
    pf.SelectPalette(7);
    pf.DrawText(view, view, x, y + 1, text, align, 0, true);
    pf.SelectPalette(colour);
    pf.DrawText(view, view, x, y, text, align, 0, true);
    // Reset so later draws with this font use the sheet's own palette.
    pf.SelectPalette(-1);
}

// Adapts RemapSpanPair to the callback FillEllipseSpans takes.
void RemapSpanPairCb(SpanState& s, int x0, int x1, int y0, int y1) {
    RemapSpanPair(s, x0, x1, y0, y1);
}

} // namespace

// ---- Records ---------------------------------------------------------------------------------

void DrawRecordsPanel(const SurfaceView& view) {
    DrawSceneBackground(view, 0);
    RemapRect(view, 0, 0, 960, 540, shadeTables[3]);
    DrawWindowFrame(view, 220, 82, 520, 376);
    // Sets the shared number style for the rows below; it stays 15 after the panel is drawn.
    numberStyle = 15;
    // Each value is drawn 7 pixels above its label so the larger digits line up with the text.
    DrawRecordRow(view, "Total Force", 99, SumArmyForce(), 92);
    DrawSeparator(view, 119);
    DrawRecordRow(view, "Total Monster Kill", 139, gameState.monsterKillTotal, 132);
    DrawSeparator(view, 159);
    DrawRecordRow(view, "Turn", 179, gameState.turnNumber, 172);
    DrawSeparator(view, 199);
    DrawRankRow(view, "Net.Rank Pla1", 219, gameState.onlineBestRank[0], 212);
    DrawRankRow(view, "Net.Rank Pla2", 241, gameState.onlineBestRank[1], 234);
    DrawSeparator(view, 261);

    DrawShadowText(view, view, 252, 273, langText.Get(kTextSealHeading), -1, 0, 0, CurrentLanguageFont());
    const int placed = gameState.sealCount & 0xF;
    int y = 289;
    for (int i = 0; i < kSealGoalCount; ++i, y += 20) {
        const char* name = "???";
        if (i < placed)
            name = IsJapanese() ? langText.Get(kTextSealItemJp + sealGoalItems[i])
                                : GetItemKindName(sealGoalItems[i], false);
        DrawShadowText(view, view, 480, y, name, -1, 1, 0, 1);
    }
    // y has moved past the last seal line: the separator goes under that line's glyphs, not
    // through them.
    DrawSeparator(view, y + 4);
    // With six seal lines y is 409 here, so the separator lands at 413, the label at 433 and the
    // score at 426.
    DrawAlphaText(view, view, 252, y + 24, "Grisk world High score", 5);
    DrawNumber(view, view, 708, y + 17, int(gameState.highScore & 0x7fffffff), 15, 2);
}

int RunRecordsScreen() {
    // Recounted first so SumArmyForce, here and in the big-army check, sees the current army.
    RecountArmy();
    if (RunTreasureMissionScreen() == -1) return -1;

    bool allDone = true;
    for (int i = 0; i < kMissionCount; ++i)
        allDone = allDone && MissionDone(i);
    if (allDone && !(gameState.flags & kFlagGrandReward)) {
        if (DrainInput(true) == -1) return -1;
        // Like the missions, the grand reward stays open while the item table has no room.
        if (GiveItem(kGrandRewardKind, false) != 0) {
            gameState.flags |= kFlagGrandReward;
            StopMusic();
            PlayUiSound(25);
            PlayUiSound(111);
            RemapRect(screenView, 0, 0, 960, 540, shadeTables[3]);
            // Cleared so the log runs while the reward caption waits.
            battleLog.flags &= uint8_t(~kBattleLogFrozen);
            char text[512];
            FormatText(text, langText.Get(kTextGrandReward),
                       {GetItemKindName(kGrandRewardKind, IsJapanese())});
            DrawCaptionBand(screenView, 0, 100, text, 1);
            // The captioned screen becomes the overlay WaitWithOverlay keeps showing.
            CopyScreenToSurface(savedScreen);
            if (WaitWithOverlay(&savedScreen, WaitInputFrameLog) == -1) return -1;
            PlayUiSound(0);
            PlayMusic(CurrentMusic(), 1);
        }
    }

    // The panel is drawn into savedScreen, overwriting what it held.
    if (!savedScreen.pixels) return -1;
    const SurfaceView view = savedScreen.GetView();
    DrawRecordsPanel(view);
    PlayUiSound(3);
    PlayUiSound(9);
    if (CrossFadeBands(screenView, view, 0.25f, 25) == -1) return -1;
    if (WaitClickOver(view) == -1) return -1;

    if (!MissionDone(kMissionBigArmy) && SumArmyForce() > kBigArmyForce) {
        // The current screen is saved again as the backdrop for the unlock.
        CopyScreenToSurface(savedScreen);
        if (UnlockTreasureMission(kMissionBigArmy, 1) == -1) return -1;
    }
    // With no high score there is nothing to send, so the offer is skipped.
    if (gameState.highScore == 0) return 0;
    RemapRect(screenView, 0, 0, 960, 540, shadeTables[3]);
    PlayUiSound(6);
    // OK sends the high score the way the score-attack world's end does and shows the ranking.
    const int answer =
        MessageDialog(0, langText.Get(kTextRankingOffer), kDialogOkCancel, kBackdropNone, 0, 1);
    if (answer == -1) return -1;
    if (answer == 0 && ShowScoreRanking() == -1) return -1;
    return 0;
}

// ---- Monster info ----------------------------------------------------------------------------

int CollectMonsterInfoKinds() {
    for (int32_t& k : monsterInfoKinds)
        k = 0;
    // In a versus battle slot 6 is also cleared, so the menu has only the comparison and BACK
    // rows.
    if (IsVersusBattle()) return 0;
    int count = 0;
    for (const EnemyEntry& e : stageEnemyList) {
        // Entries with no type or no count are skipped.
        if (e.type == 0 || e.count == 0) continue;
        bool listed = false;
        for (int i = 1; i <= count; ++i)
            listed = listed || monsterInfoKinds[i] == e.type;
        // Duplicates are listed once and only the first five kinds are kept, e.g. types 7, 7, 12
        // give slots 1 = 7, 2 = 12 and a count of 2.
        if (!listed && count < 5) monsterInfoKinds[++count] = e.type;
    }
    monsterInfoKinds[6] = count;
    return count;
}

int MonsterInfoFrame(int type, uint32_t f) {
    const ChrTypeRow& row = GetChrType(type);
    // Looping kinds step through frames 0..95, one frame every two ticks.
    if (row.flags & kTypeLoopAnim) return int((f / 2) % 96);
    // Dormant kinds run a 76-tick cycle: frame 64 held for 16 ticks, 64..71 rising, the 0xa0
    // frames cycled (phase 32 gives 0xa3), then falling back from 71 to 64.
    if (row.flags & kTypeDormant) {
        const int phase = int(f % 76);
        if (phase < 16) return 64;
        if (phase < 32) return 64 + (phase - 16) / 2;
        if (phase <= 60) return 0xa0 + (((phase - 26) / 2) & 7);
        return 64 + (76 - phase) / 2;
    }
    // Adding the type staggers kinds on the same counter; e.g. type 10 at f 100 gives (110 / 2) &
    // 7 = 7, frame 47; size class 3 and up steps three times slower.
    uint32_t a = uint32_t(type) + f;
    if (row.sizeClass >= 3) a /= 3;
    return int((a / 2) & 7) + ((type >= 6 && type <= 56) ? 40 : 56);
}

void DrawMonsterInfo(const SurfaceView& view, int x, int y, int type) {
    DrawWindowFrame(view, x, y, 370, 260);
    const int stage = gameState.currentStage;
    const int best = stage >= 0 && stage < kStageSlots ? gameState.stageProgress[stage].bestArea : 0;
    // An unknown stage counts as best area 0, so any area above 0 shows only the not-reached text.
    if (best < gameState.areaNumber) {
        DrawShadowText(view, view, x + 16, y + 10, langText.Get(kTextNotReached), -1, 0, 0,
                       CurrentLanguageFont());
        return;
    }
    const ChrTypeRow& row = GetChrType(type);
    if (type > 0 && type < kChrImageCount && chrImages[type].FrameCount() > 0) {
        const CV12HF& sheet = chrImages[type];
        const int frame = MonsterInfoFrame(type, frameCounter);
        if (const SheetFrame* fr = sheet.Frame(frame)) {
            const int w = fr->width;
            // The sprite's base line drops for wider frames: under 320 pixels 90, under 340 114,
            // else 138.
            int base = w < 320 ? 90 : w < 340 ? 114 : 138;
            // Size class 3 and up sit 16 pixels lower with no pedestal or shadow ellipse.
            if (row.sizeClass >= 3) {
                base += 16;
            } else {
                kyotenImage.DrawAlpha(view, view, 570, base, 16, 0.6f);
                SpanState spans;
                spans.table = shadeTables[4];
                // The shadow ellipse grows with the size class and is darkened through
                // shadeTables[4] under the sprite's centre.
                FillEllipseSpans(view, view, 674, base + 104, row.sizeClass + 10, row.sizeClass + 8,
                                 RemapSpanPairCb, spans);
            }
            // The sprite is centred on (674, base + 104), fixed screen coordinates rather than the
            // panel's x and y.
            sheet.Draw(view, view, 674 - w / 2, base + 104 - fr->height / 2, frame);
        }
    }

    DrawAlphaText(view, view, x + 16, y + 10, "- Monster Skill -", 4);
    int ly = y + 34;
    int lines = 0;
    // Each listed line moves 24 pixels down and is counted for the "--" fallback.
    auto line = [&](const char* text) {
        DrawPaletteText(view, 1, x + 24, ly, text, 0, 0);
        ly += 24;
        ++lines;
    };
    char text[64];
    // The ability and each skill show "+level" only when their level is above 0.
    if (row.ability) {
        const char* name = GetAbility(row.ability).name;
        if (row.abilityLevel > 0)
            FormatText(text, "%s+%d", {name, int(row.abilityLevel)});
        else
            FormatText(text, "%s", {name});
        line(text);
    }
    for (int k = 0; k < 4; ++k) {
        if (!row.skills[k]) continue;
        const char* name = GetSkill(row.skills[k]).name;
        if (row.skillLevels[k] > 0)
            FormatText(text, "%s+%d", {name, int(row.skillLevels[k])});
        else
            FormatText(text, "%s", {name});
        line(text);
    }
    static constexpr struct {
        uint16_t flag;
        const char* name;
    } kTraits[] = {{0x2, "Heavy"},      {0x80, "Wing"},          {0x100, "Division"},
                   {0x200, "Teleport"}, {0x400, "Stone Statue"}, {0x800, "Kill Xp up"}};
    for (const auto& t : kTraits)
        if (row.flags & t.flag) line(t.name);
    // Size class 3 and up always add this line.
    if (row.sizeClass >= 3) line("Death Guard");
    if (lines == 0) DrawPaletteText(view, 1, x + 24, ly, "--", 6, 0);
}

void ComparisonSquads(int* first, int* second) {
    if (!IsVersusBattle()) {
        *first = gameState.heroSquads[0];
        *second = gameState.heroSquads[1];
        return;
    }
    int squads[2] = {0, 0};
    // Side 1 fills the first squad and side 0 the second; a side with neither member nor platoon
    // gives 0.
    for (int side = 1; side >= 0; --side) {
        if (const CChr* member = FindVersusSideMember(side))
            squads[1 - side] = member->node;
        else if (versusState.firstPlatoon[side])
            squads[1 - side] = versusState.firstPlatoon[side]->index;
    }
    *first = squads[0];
    *second = squads[1];
}

int ShowSquadComparison() {
    PlayUiSound(22);
    int first = 0, second = 0;
    ComparisonSquads(&first, &second);
    return ShowLineUpComparison(first, second) == -1 ? -1 : 0;
}

int CMenuInfo::OnCursor(const SurfaceView& view, int row) {
    // Rows 1..count draw the panel right of the list, at x + width + 8 (398 with the menu's usual
    // layout); row 0 and BACK draw none.
    if (row >= 1 && row <= monsterInfoKinds[6])
        DrawMonsterInfo(view, x + width + 8, y, monsterInfoKinds[row]);
    return 0;
}

int CMenuInfo::OnDecide(const SurfaceView&, int row) {
    // A cancel (row -1) closes the menu only after more than 30 frames open; BACK always closes
    // it.
    if ((row == -1 && framesOpen > 30) || row == rowCount - 1) return kMenuListChosen;
    if (row == 0) return ShowSquadComparison() == -1 ? -1 : kMenuListChosen;
    // Monster rows only play a sound and keep the menu open.
    PlayUiSound(2);
    return 0;
}

void CMenuInfo::DrawItem(const SurfaceView& view, int ix, int iy, int row) {
    if (row == 0) {
        DrawShadowText(view, view, ix + 12, iy + 12, langText.Get(kTextCompareRow), -1, 0, 0,
                       CurrentLanguageFont());
    } else if (row == rowCount - 1) {
        DrawBackItem(view, ix, iy);
    } else if (row <= monsterInfoKinds[6]) {
        DrawAlphaText(view, view, ix + 12, iy + 17, GetChrType(monsterInfoKinds[row]).name, 4);
    }
}

int RunMonsterInfoMenu() {
    RecountArmy();
    const int kinds = CollectMonsterInfoKinds();
    CMenuInfo menu;
    menu.x = 90;
    menu.y = 80;
    menu.width = 300;
    menu.rowHeight = 42;
    // One row per kind plus the comparison and BACK rows, e.g. three kinds give 5 rows and a
    // 210-pixel height.
    menu.rowCount = uint8_t(kinds + 2);
    menu.height = menu.rowCount * 42;
    if (!savedScreen.pixels) return -1;
    const SurfaceView view = savedScreen.GetView();
    DrawSceneBackground(view, 1);
    RemapRect(view, 0, 0, 960, 540, shadeTables[3]);
    if (IsScoreAttackStage()) {
        DrawScoreBox(view, 1);
        RemapRect(view, 93, 40, 149, 18, shadeTables[3]);
        DrawFrameRect(view, 92, 39, 151, 20, 0x6aa5);
        // DrawAlphaText returns where the label ends, so the score follows it 3 pixels on.
        const int end = DrawAlphaText(view, view, 97, 44, "High-SC:", 1);
        DrawNumber(view, view, end + 3, 41, int(gameState.highScore & 0x7fffffff), 0);
    }
    PlayUiSound(3);
    PlayUiSound(9);
    // The log stays frozen while the menu runs; its flags are put back on every return, -1
    // included.
    const RestoreOnExit<uint8_t> keepLogFlags(battleLog.flags);
    battleLog.flags |= kBattleLogFrozen;
    if (menu.Run(&savedScreen, 1) == -1) return -1;
    PlayUiSound(1);
    return 0;
}
