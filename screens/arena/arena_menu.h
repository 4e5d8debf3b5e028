// The arena menu: what to play (a ladder battle, a tournament of the player's squads, an online
// ranked battle, a tournament of platoon files) and the saving of squads as platoon files; and
// the click on a row of the squad list when squads are picked on the area map.
#pragma once
#include <cstdint>

#include "engine/render/surface_view.h"

struct CButtonSet;

// A click on row `row` of the squad list panel: the row's squad node when it holds members (sound
// 3, one pump step), 0 when the row is empty, out of range or only scrolled into view by the
// click (sound 2), -1 when the window is closing.
int ChooseListedSquad(CButtonSet& panel, int row);

// The arena kind 1..4 when a match is prepared, 0 when nothing is to be played (cancel, a saved
// file, an error already shown), -1 when the window is closing.
int RunArenaMenu();
// A sub-choice of the arena menu: heading text, `count` entries from text `first`. The entry
// 1..count (also the platoons-per-side byte), 0 cancelled, -1 window closing.
int AskArenaChoice(int heading, int first, int count);
// The entries the arena menu disables (bit i = entry i + 1): the squad tournament with one squad
// or none, everything else before turn 9, the online battle while its entry is not wired.
uint32_t ArenaMenuDisabledEntries(int squadCount, int turn);
// The entries a sub-choice of the arena menu disables for the squad count.
uint32_t ArenaChoiceDisabledEntries(int kind, int squadCount);
// The bracket of a squad tournament from the player's squads: single (random keys), or double
// with random keys (order 1) or keys that keep the squads' order (order 2). The entry count.
int BuildSquadBracket(bool keepOrder);
int DrawArenaMenuIcon(const SurfaceView& view, int entry, int x, int y);
// The arena menu's frame: from turn 20 on, while the player has no online single rank, a
// bouncing pointer at the online entry, on the first turn it showed in this run only.
int ArenaMenuFrame(int frame);
// The turn on which that pointer first showed in this run of the program, 0 before; kept in
// memory only, so every run shows it again once.
extern uint32_t onlinePointerTurn;

// The online ranked battle (set by the online screens; while null its entry stays disabled):
// first squad, mode (1 single, 2 double), second squad -> 1 registration failed (its text shown),
// -1 window closing, else the match is prepared.
extern int (*arenaRankedBattleHook)(int squad, int mode, int second);
