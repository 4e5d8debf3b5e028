// The arena menu's squad list: what a click on one of its rows picks.
#pragma once

struct CButtonSet;

// A click on row `row` of the squad list panel: the row's squad node when it holds members (sound
// 3, one pump step), 0 when the row is empty, out of range or only scrolled into view by the
// click (sound 2), -1 when the window is closing.
int ChooseListedSquad(CButtonSet& panel, int row);
