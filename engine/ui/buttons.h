// Clickable entries and the set that drives a row of them: pointer hit-testing with hover and
// press states, keyboard and pad moves along neighbour links, and the darkening of disabled
// entries.
#pragma once
#include <cstdint>

#include "engine/render/surface_view.h"

struct ButtonEntry;
// Draws an entry's look for its state; called every frame the set processes the entry.
using ButtonDrawFn = void (*)(const SurfaceView& view, ButtonEntry& entry, uint32_t frame);

// Entry states.
constexpr uint8_t kButtonEnd = 0;
constexpr uint8_t kButtonDisabled = 1;
constexpr uint8_t kButtonNormal = 2;
constexpr uint8_t kButtonHovered = 3;
constexpr uint8_t kButtonPressed = 4;
constexpr uint8_t kNoNeighbour = 0xFF;

struct ButtonEntry {
    uint8_t state = kButtonEnd;
    int32_t x = 0, y = 0, width = 0, height = 0;
    ButtonDrawFn draw = nullptr;
    int16_t id = 0;
    uint8_t up = kNoNeighbour, down = kNoNeighbour, left = kNoNeighbour, right = kNoNeighbour;

    bool Usable() const { return state >= kButtonNormal; }
    bool Holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// A usable entry of the rectangle and id given, with no draw function and no neighbours.
constexpr ButtonEntry UsableEntry(int x, int y, int width, int height, int id = 0) {
    ButtonEntry e;
    e.state = kButtonNormal;
    e.x = x;
    e.y = y;
    e.width = width;
    e.height = height;
    e.id = static_cast<int16_t>(id);
    return e;
}

// Set states.
constexpr int32_t kSetIdle = 1;
constexpr int32_t kSetPressed = 4;
constexpr int32_t kSetClicked = 5;

struct CButtonSet {
    ButtonEntry* entries = nullptr; // ends with an entry of state 0
    int32_t hovered = -1;
    int32_t keyIndex = -1;
    int32_t state = kSetIdle;
};

// The current scene's HUD buttons.
extern CButtonSet activeButtons;
// The entry index last reported to the hover hook (-1 none), and the hook run when the hovered
// entry changes (the settings screen installs one; otherwise null).
extern int32_t hoveredButtonIndex;
using ButtonHoverHook = void (*)(ButtonEntry& entry, int index);
extern ButtonHoverHook buttonHoverHook;

// One frame of pointer handling. Returns the set's state (5 when an entry was clicked) and the
// entry reached in *out (-1 none).
int UpdateButtonSet(CButtonSet& set, int* out, const SurfaceView& view, int px, int py, bool held,
                    uint32_t frame);
// The hovered entry back to normal (unless disabled); hovered, keyboard index and
// hoveredButtonIndex -1; the set idle.
void ClearButtonHover(CButtonSet& set);
// Keyboard and pad moves from inputState.repeatedInput along the neighbour links, starting at
// entry start. 1 moved (sound played), 2 blocked, 0 no move.
int NavigateButtonSet(CButtonSet& set, int start, int soundSlot);
// Every disabled entry among first..last has its rectangle remapped through shadeTables[shade].
void DarkenDisabledButtons(const CButtonSet& set, const SurfaceView& view, int first, int last, int shade);
// Number of entries before the end entry (at most 255: neighbour links are bytes).
int CountButtons(const ButtonEntry* entries);

// The face picker's grid: its cells stand column by column, faceGridColumnHeight to a column,
// faceGridCount in all (30 and 10); link number faceGridCount is the picker's extra cell, its
// back button.
extern int faceGridCount;
extern int faceGridColumnHeight;
// Makes `entry` cell `index` of that grid: usable, drawn with the menu-item highlight, linked up
// and down within its column (to the extra cell past either end) and left and right across the
// columns, wrapping round to the far side. The rectangle and id are left to the caller.
void SetGridNeighbours(ButtonEntry& entry, int index);
