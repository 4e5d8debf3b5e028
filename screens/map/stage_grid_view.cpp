/*
 * Drives and draws the area map's stage grid inside the shared listView, with the cell cursor kept
 * in areaMapState. CountStageRows finds the last revealed row, and BuildStageListView sizes
 * listView from it; listView.scroll is then read each frame by drawing and hit-testing.
 * StepStageGrid moves the cursor column itself and takes the row from listView. On Enter it passes
 * the cell to SelectStageCell, which either refuses the cell, shows a one-time banner or asks for
 * confirmation. Cells count as present only when gameState's progress flags for their stage have
 * kStageRevealed set.
 */
#include "screens/map/stage_grid_view.h"

#include <algorithm>
#include <cstdio>

#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/list_view.h"
#include "engine/ui/message_box.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/soldier_rows.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/messages.h"
#include "screens/map/area_map.h"
#include "screens/scene_redraw.h"
#include "screens/title.h"

// Stays -1 until CountStageRows runs; BuildStageListView treats -1 as row 0, so the content height
// is never below 104.
int stageGridLastRow = -1;

namespace {

// Bits in gameState.flags marking that the banner of a kind-1 or kind-2 cell was already shown
// once.
constexpr int kGridFlagKind1Banner = 0x100;
constexpr int kGridFlagKind2Banner = 0x200;

int B(int i) {
    return static_cast<int>(blinkPhases.phase[i]);
}

// Stage 0 (an empty cell) and out-of-range stages read as no flags, so they are never revealed or
// open.
uint16_t ProgressFlags(int stage) {
    return stage > 0 && stage < kStageSlots ? gameState.stageProgress[stage].flags : 0;
}

// Null outside the stage table; callers then fall back to area code 0 and count 0.
const StageRow* RowOf(int stage) {
    return stage >= 0 && stage < kStageCount ? &stageTable[stage] : nullptr;
}

// Empty cells and the end marker are rejected before their flags are read.
bool Revealed(const StageCell& cell) {
    return cell.stage != 0 && cell.stage != kStageGridEnd && (ProgressFlags(cell.stage) & kStageRevealed);
}

// The list rectangle cut to the view.
SurfaceView ListClip(const SurfaceView& view) {
    SurfaceView clip = view;
    SurfaceView rect{nullptr, kStageListX, kStageListY, kStageListWidth, kStageListHeight, 0};
    // The rectangle is trimmed to the view; the result keeps the view's pixels but takes the
    // trimmed rectangle, and a negative size becomes 0 so a list lying outside the view clips
    // everything.
    ClipRectToRect(view, rect);
    clip.x = rect.x;
    clip.y = rect.y;
    clip.width = std::max(0, rect.width);
    clip.height = std::max(0, rect.height);
    return clip;
}

// The rows the list holds: up to the end marker or the grid's room.
int GridRows() {
    // Only column 0 is checked for the end marker; without a marker the count stops at
    // kStageGridRows.
    int rows = 0;
    while (rows < kStageGridRows && stageGrid[rows][0].stage != kStageGridEnd)
        ++rows;
    return rows;
}

} // namespace

const StageCell* StageCellOf(int column, int row) {
    // Rows are bounded by the end marker, not the array, so StageCellAt's clamped rows past the
    // marker come back null.
    if (column < 0 || column >= kStageGridColumns || row < 0 || row >= GridRows()) return nullptr;
    return &stageGrid[row][column];
}

void BuildStageListView() {
    // Content height example: last revealed row 3 gives 3 cell heights plus 104; the scroll offset
    // is kept so a rebuild doesn't jump.
    const int last = std::max(stageGridLastRow, 0);
    // From the current offset: the map's entry sets it to 0, and the ways back from the platoon
    // list put the grid's own offset back.
    listView.Init(SurfaceView{}, kStageListX, kStageListY, kStageListWidth, kStageListHeight,
                  last * kStageCellHeight + 104, listView.scroll, kStageCellHeight, true);
    listView.wheelStep = 23;
    listView.bar.width = 28;
    listView.bar.innerColour = 0x3267;
    listView.bar.thumbColour = 0x0D60;
    listView.bar.outerColour = 0x0860;
}

int CountStageRows() {
    // Stored before the build, because BuildStageListView sizes the view from this global.
    stageGridLastRow = LastRevealedStageRow();
    BuildStageListView();
    return stageGridLastRow;
}

void StageCellAt(int x, int y, int* column, int* row) {
    // The 26-pixel margin and the 4-pixel nudge shift the hit area; the scroll is added so rows
    // count from the grid's top. Out-of-range points clamp to edge cells rather than failing.
    int c = (x - kStageListX - 26) / kStageCellWidth;
    int r = (y + listView.scroll - kStageListY + 4) / kStageCellHeight;
    c = std::clamp(c, 0, kStageGridColumns - 1);
    r = std::clamp(r, 0, kStageGridRows - 1);
    if (column) *column = c;
    if (row) *row = r;
}

int StepStageGrid() {
    AreaMapState& s = areaMapState;
    // When listView reports true for this frame's keys, the grid does nothing more this frame.
    if (listView.KeyUpdate(true)) return 0;
    const uint32_t rep = inputState.repeatedInput;
    const uint32_t pressed = inputState.pressedInput;
    if (listView.cursorRow >= 0) s.cursorRow = static_cast<uint8_t>(listView.cursorRow);
    // The column stops at either edge silently; the row comes only from listView's cursor.
    if ((rep & kInRight) && s.cursorColumn < kStageGridColumns - 1) {
        ++s.cursorColumn;
        PlayUiSound(2);
    } else if ((rep & kInLeft) && s.cursorColumn > 0) {
        --s.cursorColumn;
        PlayUiSound(2);
    }
    // Escape hands the keyboard back to the stage buttons (key button 4), keeping the row clamped
    // to at least 0 and clearing listView's cursor.
    if (pressed & kInEsc) {
        s.cursorRow = static_cast<uint8_t>(std::max<int>(listView.cursorRow, 0));
        s.listFocus = 0;
        PlayUiSound(5);
        listView.cursorRow = -1;
        s.mode = kAreaMapStages;
        s.keyButton = 4;
        return 0;
    }
    if (pressed & kInEnter) {
        // Any drag in progress is dropped before a dialog can open.
        listView.drag.Reset();
        listView.dragRow = -1;
        const StageCell* cell = StageCellOf(s.cursorColumn, s.cursorRow);
        if (!cell || cell->stage == 0) {
            PlayUiSound(2);
            return 0;
        }
        // The chosen and current stage are set before SelectStageCell's checks, so a refused cell
        // still becomes current.
        s.chosenStage = cell->stage;
        gameState.currentStage = cell->stage;
        return SelectStageCell(*cell);
    }
    return 0;
}

// Checks run in order: unrevealed gives a sound only; revealed but not open shows text 43; turn 2
// on stage 1 shows message 59; the first pick of a kind-1 or kind-2 cell shows only its banner, so
// confirmation waits for the next pick.
int SelectStageCell(const StageCell& cell) {
    const uint16_t flags = ProgressFlags(cell.stage);
    if (!(flags & kStageRevealed)) {
        PlayUiSound(2);
        return 0;
    }
    if (!(flags & kStageOpen)) {
        PlayUiSound(1);
        ApplyShadeTable(screenView, 3);
        return ShowMessageBox(screenView, langText.Get(43), 0, 0, CurrentLanguageFont(), 0) == -1 ? -1 : 0;
    }
    if (gameState.turnNumber == 2 && cell.stage == 1) return ShowMessage(59, 3, 0, 0) == -1 ? -1 : 0;
    const uint32_t bannerFlag = cell.kind == 1   ? kGridFlagKind1Banner
                                : cell.kind == 2 ? kGridFlagKind2Banner
                                                 : 0;
    if (bannerFlag && !(gameState.flags & bannerFlag)) {
        gameState.flags |= bannerFlag;
        return ShowStageBanner(cell) == -1 ? -1 : 0;
    }
    // The list row is saved from the scroll before the dialog. Example: scroll 0 gives row 0, but
    // a small scroll that rounds to 0 is stored as row 1; the result is clamped to kStageGridRoom
    // - 1.
    int row = (listView.scroll + 47) / kStageCellHeight;
    if (row == 0 && listView.scroll > 0) row = 1;
    StageListRow() = static_cast<uint8_t>(std::clamp(row, 0, kStageGridRoom - 1));

    DimScene(3);
    char first[256];
    char second[256];
    const StageRow* stage = RowOf(cell.stage);
    FormatText(first, langText.Get(64), {AreaName(stage ? stage->areaCode : 0)});
    std::snprintf(second, sizeof second, "%s", langText.Get(63));
    const char* texts[2] = {first, second};
    PlayUiSound(6);
    ChoiceDialogArgs args;
    args.texts = texts;
    args.count = 2;
    args.dim = true;
    // The second entry stays disabled until the game flag for a formed first squad is set; in
    // pointer mode nothing is preselected.
    args.disabledMask = (gameState.flags & kGameFlagFirstSquadFormed) ? 0u : 2u;
    args.drawEntry = DrawStageConfirmIcon;
    args.japaneseFont = IsJapanese();
    args.initial = InPointerMode() ? -1 : 0;
    const int choice = ChoiceDialog(args);
    if (choice == -1) return -1;
    // 1 confirms the stage and 2 switches the map to the platoon list; any other choice stays.
    if (choice == 1) {
        PlayUiSound(11);
        return 1;
    }
    if (choice == 2) SetAreaMapMode(kAreaMapPlatoons);
    return 0;
}

int ShowStageBanner(const StageCell& cell) {
    // The banner is composed in savedScreen, so without that buffer it returns -1 at once.
    if (!savedScreen.pixels) return -1;
    const SurfaceView saved = savedScreen.GetView();
    backdropView = saved;
    DrawSceneBackground(saved, 0);
    ApplyShadeTable(saved, 3);
    const bool jp = IsJapanese();
    // The kind is clamped to 0..2, which keeps the icon at frames 20..22 and the text at 43..45.
    const int kind = std::clamp<int>(cell.kind, 0, 2);
    DrawWindowFrame(saved, jp ? 220 : 180, 230, jp ? 520 : 600, 80);
    kyotenImage.Draw(saved, saved, jp ? 228 : 188, 234, 20 + kind);
    CPfFont& font = pfFonts[CurrentLanguageFont()];
    const char* text = langText.Get(43 + kind);
    // The text is drawn first one pixel lower in palette 7 as a shadow, then in the default
    // palette on top.
    font.SelectPalette(7);
    font.DrawText(saved, saved, jp ? 296 : 256, 251, text);
    font.SelectPalette(-1);
    font.DrawText(saved, saved, jp ? 296 : 256, 250, text);
    PlayUiSound(25);
    if (DissolveIn(screenView, saved, 25) == -1) return -1;
    if (RunFrameLoop(WaitClickFrame, 30) == -1) return -1;
    // After the click wait the scene background is redrawn on the screen.
    DrawSceneBackground(screenView, 0);
    return 0;
}

int DrawStageCaption(const SurfaceView& view, int x, int y, int stage) {
    const StageRow* row = RowOf(stage);
    int end = DrawAlphaText(view, view, x, y, AreaName(row ? row->areaCode : 0), 1);
    end = DrawAlphaText(view, view, end + 4, y, "[", 1);
    if (ProgressFlags(stage) & kStageCleared)
        end = DrawNumber(view, view, end, y - 3, row ? row->areaCount : 0, 7);
    else
        end = DrawAlphaText(view, view, end, y, "??", 1);
    return DrawAlphaText(view, view, end, y, "]", 1);
}

void DrawStageCellCursor(const SurfaceView& view, int column, int row) {
    const SurfaceView clip = ListClip(view);
    const int x = kStageListX + kStageCellWidth * column + 38;
    const int y = kStageListY + kStageCellHeight * row - listView.scroll + 12;
    // The marker is drawn even on empty or unrevealed cells, with alpha pulsing up to a cap of 1.
    kyotenImage.DrawAlpha(view, clip, x, y, 35, std::min(1.0f, blinkPhases.wave[0] + 0.5f));
    const StageCell* cell = StageCellOf(column, row);
    if (!cell || !Revealed(*cell)) return;
    // Half of blink phase 2 pushes the two corner pieces outward, and phase 0 darkens red and
    // green three times faster than blue.
    const int b2 = B(2) / 2, rg = 180 - 3 * B(0), b = 180 - B(0);
    mainImage.DrawAddBias(view, clip, x - b2 - 3, y - b2 - 3, 17, rg, rg, b);
    mainImage.DrawAddBias(view, clip, x + b2 + 59, y + b2 + 59, 18, rg, rg, b);
    kyotenImage.DrawAddBias(view, clip, x, y, 36, rg, rg, b);
    kyotenImage.Draw(view, view, x - 181, y - 30, 37);
    DrawStageCaption(view, x - 174, y - 23, cell->stage);
}

void DrawStageGrid(const SurfaceView& view) {
    const SurfaceView clip = ListClip(view);
    const int rows = GridRows();
    const int scroll = listView.scroll;
    // Links under the cells.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kStageGridColumns; ++c) {
            const StageCell& cell = stageGrid[r][c];
            if (!Revealed(cell)) continue;
            const int X = kStageListX + kStageCellWidth * c;
            const int Y = kStageListY - scroll + 22 + kStageCellHeight * r;
            if (Y < kStageListY - 200 || Y > kStageListY + kStageListHeight + 100) continue;
            if (cell.links & kLinkUp) kyotenImage.Draw(view, clip, X + 50, Y - 53, 25);
            if (cell.links & kLinkDown) kyotenImage.DrawFlip(view, clip, X + 50, Y + 36, 25);
            if (cell.links & kLinkLeft) kyotenImage.DrawMirror(view, clip, X - 8, Y, 26);
            if (cell.links & kLinkRight) kyotenImage.Draw(view, clip, X + 86, Y, 26);
        }
    }
    // Cells with their names.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kStageGridColumns; ++c) {
            const StageCell& cell = stageGrid[r][c];
            if (!Revealed(cell)) continue;
            const int x = kStageListX + 40 + kStageCellWidth * c;
            const int y = kStageListY - scroll + 10 + kStageCellHeight * r;
            if (y < kStageListY - kStageCellHeight || y > kStageListY + kStageListHeight) continue;
            const uint16_t flags = ProgressFlags(cell.stage);
            // Frame 23 marks a closed cell. An open cell uses 20 when cleared and 19 otherwise,
            // but a kind-1 cell without goal 1 uses 21, a kind-2 cell without the boss beaten uses
            // 22, and kinds above 2 use 20 + kind.
            int frame = 23;
            if (flags & kStageOpen) {
                frame = (flags & kStageCleared) ? 20 : 19;
                if (cell.kind == 1 && !(flags & kStageGoal1))
                    frame = 21;
                else if (cell.kind == 2 && !(flags & kStageBossBeaten))
                    frame = 22;
                else if (cell.kind > 2)
                    frame = 20 + cell.kind;
            }
            kyotenImage.Draw(view, clip, x, y, frame);
            const StageRow* row = RowOf(cell.stage);
            const char* name = AreaName(row ? row->areaCode : 0);
            const int w = MeasureAlphaText(name, 0);
            DrawAlphaText(view, clip, x + 32 - w / 2, y, name, 0);
            // Open but uncleared cells get an extra overlay.
            if ((flags & kStageOpen) && !(flags & kStageCleared)) kyotenImage.Draw(view, clip, x, y, 24);
        }
    }
    // The scroll bar appears only when the grid is taller than the list.
    if (listView.contentHeight > listView.height) listView.bar.Draw(0.9f, view);
    const AreaMapState& s = areaMapState;
    if (s.listFocus) {
        if (listView.cursorRow >= 0) areaMapState.cursorRow = static_cast<uint8_t>(listView.cursorRow);
        DrawStageCellCursor(view, s.cursorColumn, s.cursorRow);
    }
    // The pointer cursor is drawn whenever the pointer is inside the list, independently of
    // keyboard focus, so both cursors can show.
    const int px = inputState.pointerX, py = inputState.pointerY;
    if (px >= kStageListX && px < kStageListX + kStageListWidth && py >= kStageListY &&
        py < kStageListY + kStageListHeight) {
        int c = 0, r = 0;
        StageCellAt(px, py, &c, &r);
        DrawStageCellCursor(view, c, r);
    }
}

int DrawStageConfirmIcon(const SurfaceView& view, int entry, int x, int y) {
    if (entry == 0) {
        sysImage.Draw(view, view, x + 8, y + 2, 20);
    } else if (entry == 1) {
        const CPlaNode* platoon = NodeAt(GetPlayerSquadParent());
        int shown = 0;
        // Only heroes whose squad is one of the player platoon's four children get a badge; the
        // badges are packed 30 pixels apart.
        for (int h = 0; h < 2 && platoon; ++h) {
            const int squad = gameState.heroSquads[h];
            bool inPlatoon = false;
            for (int i = 0; i < 4; ++i)
                if (squad != 0 && platoon->children[i] == squad) inPlatoon = true;
            if (!inPlatoon) continue;
            DrawPlayerSquadBadge(view, view, x + 18 + 30 * shown, y + 26, squad, false, 0);
            ++shown;
        }
    }
    // Both entries report the same text shift of 12.
    return 12;
}
