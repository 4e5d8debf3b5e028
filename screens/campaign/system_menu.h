// The help tab's menu (help pages, the system menu, the soldier export) and the system menu
// (the second save of the slot and the way back to it, giving up the campaign, the save
// transfer), with the icons their entries draw.
#pragma once
#include <string>

#include "engine/render/surface_view.h"

// 0 back to the scene, 1 the scene must end (the system menu went back to the title), -1.
int RunHelpMenu();
// 0 back to the scene, 1 the scene must end (back to the title), -1.
int RunSystemMenu();

// The entries' icons: each returns the shift of the entry's text.
int DrawHelpMenuIcon(const SurfaceView& view, int entry, int x, int y);
int DrawSystemMenuIcon(const SurfaceView& view, int entry, int x, int y);
int DrawSaveMenuIcon(const SurfaceView& view, int entry, int x, int y);

// Back to the system menu's save of the current slot, else the slot's own file, else a new
// game, loaded as the title loads; the title then resumes the game in memory. 1, or -1 when the
// formation cannot be rebuilt.
int ReturnToSavedState();
// A new campaign over the slot's game that keeps its transfer id and LinkID-entered bit. 0 / -1.
int StartOverKeepingLink();

// The army as CSV text (header and one line per listed unit, CR LF ends).
std::string BuildSoldierCsv();
// Writes "soldier_data.csv" beside the executable (the old file stays whole on a failed write)
// and says how it went. 0 after the closing message, -1.
int ExportSoldierCsv();
