// Name entry: the two heroes' names for a new game, the rename of one soldier, and the special
// appearance a seasoned soldier of three jobs takes from a word in its name.
#pragma once

// Names both heroes (the second may not take the first's name nor a refused one), asks to
// confirm the pair and saves the game once it is accepted. 0 named and saved; -1 the window is
// closing or a picture failed to load.
int NameHeroes();
// Renames unit `unit` (a chrTable slot). fromList 1 from a row of the army list screens, 0 from
// the soldier status page (then CheckSpecialName runs and the page is shown again). A
// name is kept only once the name rules accept it, and the game is then saved to the current
// slot; a refused or cancelled name changes nothing in memory or on disk. 0 done (changed or
// not), -1 the window is closing or the picture failed to load.
int RenameSoldier(int unit, int fromList);
// From level 10: the first word of the unit's job lists (language texts 675..697) found in its
// name gives its special appearance, with a message. 0, or -1 when the window is closing.
int CheckSpecialName(int unit);

// The appearance CheckSpecialName would give (0 none), without changing anything.
int SpecialNameAppearance(int type, int level, const char* name);
