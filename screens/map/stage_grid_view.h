// The stage grid as the area map shows it: the scrolling list of grid rows with the links and
// cells of the revealed stages, the cell cursor and caption, the keyboard and pointer handling
// of a cell, the first-choice banners of the special cells and the confirmation of a stage.
// The rules of the grid (cells, reveal walk, names) live with the army's stage grid.
#pragma once
#include "army/stage_grid.h"
#include "engine/render/surface_view.h"

// The list rectangle the grid scrolls in.
constexpr int kStageListX = 266;
constexpr int kStageListY = 103;
constexpr int kStageListWidth = 612;
constexpr int kStageListHeight = 398;

// The last row holding a revealed stage, as CountStageRows last found it (-1 none).
extern int stageGridLastRow;

// Finds the last revealed row, then sets listView up for the grid (BuildStageListView). Returns
// the row found.
int CountStageRows();
// listView over the grid's rows: content height last row * 94 + 104, rows 94 high, scroll bar,
// scroll step 23, from the current scroll offset.
void BuildStageListView();

// The cell at (column, row), or null outside the grid.
const StageCell* StageCellOf(int column, int row);
// The cell under a screen point with the current scroll: column 0..5, row 0..89.
void StageCellAt(int x, int y, int* column, int* row);

// The grid's keys while it has the keyboard: 0 stay, 1 a stage was confirmed, -1 window closing.
int StepStageGrid();
// A cell was chosen by key or click: 0 stay, 1 the stage was confirmed, -1 window closing.
int SelectStageCell(const StageCell& cell);
// The first-choice banner of a kind-1 or kind-2 cell over the darkened scene. 0 / -1.
int ShowStageBanner(const StageCell& cell);

// Drawing: the grid (links, cells, names, scroll bar, cursors), a cell cursor with its caption,
// a stage's caption (returns the end x), and the icons of the confirmation choice (returns the
// text shift).
void DrawStageGrid(const SurfaceView& view);
void DrawStageCellCursor(const SurfaceView& view, int column, int row);
int DrawStageCaption(const SurfaceView& view, int x, int y, int stage);
int DrawStageConfirmIcon(const SurfaceView& view, int entry, int x, int y);
