// Calls from the unit rules into the battle field, the battle log and the text layer.
//
// The rules (growth, items, skills, statuses) are plain record code; what they show or play goes
// through this table of function pointers, so the rules build and test without the battle field.
// The battle field fills the table at start-up; every entry has a harmless default.
#pragma once

#include <cstddef>
#include <cstdint>

// Effects the rules ask for, by the effect pool's type numbers where the rules name one.
enum RulesEffect : int {
    kEffectRecovery = 1,   // green sparkle of a heal or SP gain
    kEffectPowerUp = 280,  // buff switched on, drawn 20 pixels above the lifted feet
    kEffectSlayer = 2,     // slayer hit on the target
    kEffectCritical = 3,   // critical hit on the target
    kEffectBlast = 4,      // blast on the target
    kEffectStatusIcon = 5, // status icon over the unit; param = icon (0 guarded, 1 SP wall)
    kEffectDeath = 204,
    kEffectFreeze = 192,
    kEffectDispel = 108,    // mode 2, life 12, tint 80/60/40
    kEffectDarkBlast = 304, // in the blue tint
    kEffectMotionFast = 376,
    kEffectHellWraith = 316,
    kEffectGodSlayer = 486, // 36 pixels left of and 72 above the lifted feet
    kEffectAreaPoison = 384,
    kEffectAreaBurn = 396,
    kEffectAreaFreeze = 408,
    kEffectAreaDarkness = 420,
    kEffectAreaShock = 432,
    kEffectAreaConfusion = 444,
    kEffectAreaSleep = 456,
};

struct FieldHooks {
    // Sound bits for the field loop to play once per frame: word 0 or 1 of the request words.
    void (*requestSound)(int word, uint32_t bits);
    // Plays a sound slot now (system slots and battle slots are two sets).
    void (*playSystemSound)(int slot);
    void (*playBattleSound)(int slot);
    // The unit lies inside the field window on screen.
    bool (*isVisible)(int unit);
    // An effect at a unit (see RulesEffect).
    void (*unitEffect)(int effect, int unit, int param);
    // Battle log: a sliding line, and a timed banner played with a sound slot.
    void (*logLine)(const char* text);
    void (*banner)(const char* text, int soundSlot);
    // Language text n; " " for a number the file lacks. Nullptr means no language file.
    const char* (*langText)(int n);
    // Copies src into dst (cap bytes with the NUL) cut to fit width pixels in the given font.
    void (*fitText)(char* dst, size_t cap, const char* src, int width, int font);
    // Units of a side with HP whose position lies in the square of half size `half` around (x, y);
    // writes at most `cap` slots into out and returns how many.
    int (*findUnitsInRect)(int side, float x, float y, int half, uint16_t* out, int cap);
    // A crater dug into the field at a unit's feet.
    void (*digCrater)(int unit, int width, int height, int sprite);
    // An area attack from a unit's position.
    void (*areaAttack)(int unit, float x, float y, int radius, int power, int kind, int side);
    // Pushes a unit away from another by a distance in pixels.
    void (*knockBack)(int unit, int from, int distance);
    // True when the field is running a versus battle.
    bool (*isVersus)();
    // The unit the player controls on the field (0 none).
    int (*controlledHero)();
    // Gives a new volunteer its default name: MakeDefaultSoldierName by default.
    void (*makeDefaultName)(int unit);
    // Empties the battle log.
    void (*clearBattleLog)();
};

extern FieldHooks fieldHooks;

// Puts every entry back to its default (tests use it between cases).
void ResetFieldHooks();

// Language text n through the hook, never null.
const char* RulesLangText(int n);
