// Calls from the unit rules into the battle log, the sound slots and the text layer.
//
// The rules here (growth, items, skill growth) are plain record code that also runs outside a
// battle; what they announce or play goes through this table of function pointers, so they build
// and test without the battle field. The combat effects of abilities, skills and statuses live
// beside combat in army/field/ and call the field directly. The battle field fills the table at
// start-up; every entry has a harmless default.
#pragma once

#include <cstddef>
#include <cstdint>

struct FieldHooks {
    // Plays a sound slot now (system slots and battle slots are two sets).
    void (*playSystemSound)(int slot);
    void (*playBattleSound)(int slot);
    // Battle log: a sliding line, and a timed banner played with a sound slot.
    void (*logLine)(const char* text);
    void (*banner)(const char* text, int soundSlot);
    // Language text n; " " for a number the file lacks. Nullptr means no language file.
    const char* (*langText)(int n);
    // Copies src into dst (cap bytes with the NUL) cut to fit width pixels in the given font.
    void (*fitText)(char* dst, size_t cap, const char* src, int width, int font);
    // True when the field is running a versus battle.
    bool (*isVersus)();
    // Gives a new volunteer its default name: MakeDefaultSoldierName by default.
    void (*makeDefaultName)(int unit);
    // Empties the battle log and sets its line origin for the battle field.
    void (*clearBattleLog)();
};

extern FieldHooks fieldHooks;

// Puts every entry back to its default (tests use it between cases).
void ResetFieldHooks();

// Language text n through the hook, never null.
const char* RulesLangText(int n);
