// Soldiers' names: the default name of a new soldier and the test of a name against the refused
// names and the names in use.
#pragma once

#include <cstddef>

// Writes a new soldier's default name into dst (cap bytes with the NUL): a random unused name of
// the man's or woman's list (gender bit 0) in Japanese, else the job's name with the job's next
// free number ("Warrior1", "Warrior2", ...). In Japanese dst keeps what it held when no list
// name is free.
void MakeDefaultSoldierName(char* dst, size_t cap, int gender, int job);

// 1 when a name may be used: it is on no line of the refused-name list and no used unit of
// 1..109 other than `except` bears it; else 0.
int IsNameUnused(const char* name, int except);
