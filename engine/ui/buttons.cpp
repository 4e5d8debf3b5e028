#include "engine/ui/buttons.h"

#include "engine/app/input.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/ui/boxes.h"
#include "engine/ui/ui_draw.h"

CButtonSet activeButtons;
int32_t hoveredButtonIndex = -1;
ButtonHoverHook buttonHoverHook = nullptr;
int faceGridCount = 30;
int faceGridColumnHeight = 10;

namespace {

void RunDraw(ButtonEntry& e, const SurfaceView& view, uint32_t frame) {
    if (e.draw) e.draw(view, e, frame);
}

void GoIdle(CButtonSet& set) {
    set.state = kSetIdle;
    set.hovered = -1;
    hoveredButtonIndex = -1;
}

// A hit on entry g (step 4 of the frame).
int HitEntry(CButtonSet& set, int g, int* out, const SurfaceView& view, bool held, uint32_t frame) {
    ButtonEntry& e = set.entries[g];
    // An entry left for one before it (found before the walk) goes back to normal at once. The
    // walk that would do so stops at g, and a press let go over an earlier entry would otherwise
    // stay on it and click it the next time the pointer merely passed over it.
    if (set.hovered > g && set.entries[set.hovered].Usable()) set.entries[set.hovered].state = kButtonNormal;
    if (g != hoveredButtonIndex) {
        if (buttonHoverHook) buttonHoverHook(e, g);
        hoveredButtonIndex = g;
    }
    set.hovered = g;
    if (held) {
        e.state = kButtonPressed;
        set.state = kSetPressed;
    } else if (e.state == kButtonPressed) {
        // Released on the entry it was pressed on: a click, reported once.
        *out = g;
        e.state = kButtonNormal;
        set.keyIndex = -1;
        GoIdle(set);
        return kSetClicked;
    } else {
        // A press let go over another entry clicks nothing and ends the press: a set left pressed
        // would take the next press made elsewhere for a slide off this entry and lose it.
        if (set.state == kSetPressed) set.state = kSetIdle;
        e.state = kButtonHovered;
    }
    RunDraw(e, view, frame);
    *out = g;
    return set.state;
}

} // namespace

int CountButtons(const ButtonEntry* entries) {
    if (!entries) return 0;
    int n = 0;
    while (n < 255 && entries[n].state != kButtonEnd)
        ++n;
    return n;
}

int UpdateButtonSet(CButtonSet& set, int* out, const SurfaceView& view, int px, int py, bool held,
                    uint32_t frame) {
    int ignored = -1;
    if (!out) out = &ignored;
    *out = -1;
    if (!set.entries) return set.state;
    const int count = CountButtons(set.entries);
    if (set.hovered >= count) set.hovered = -1;
    // A keyboard decision leaves the set clicked with the chosen entry hovered.
    if (set.state == kSetClicked && set.hovered >= 0) {
        *out = set.hovered;
        RunDraw(set.entries[set.hovered], view, frame);
        return kSetClicked;
    }
    const int f = set.hovered > 0 ? set.hovered : 0;
    if (!held && f > 0) {
        for (int i = 0; i < f; ++i)
            if (set.entries[i].Usable() && set.entries[i].Holds(px, py))
                return HitEntry(set, i, out, view, held, frame);
    }
    for (int i = f; i < count; ++i) {
        ButtonEntry& e = set.entries[i];
        if (!e.Usable()) {
            RunDraw(e, view, frame);
            continue;
        }
        if (e.Holds(px, py)) return HitEntry(set, i, out, view, held, frame);
        e.state = kButtonNormal;
        if (set.state == kSetPressed && held) {
            // Still pressed but slid off: the entry stays the hovered one until release.
            set.hovered = i;
            return set.state;
        }
        GoIdle(set);
        RunDraw(e, view, frame);
    }
    return set.state;
}

void ClearButtonHover(CButtonSet& set) {
    const int count = CountButtons(set.entries);
    if (set.hovered >= 0 && set.hovered < count && set.entries[set.hovered].state != kButtonDisabled)
        set.entries[set.hovered].state = kButtonNormal;
    set.hovered = -1;
    set.keyIndex = -1;
    hoveredButtonIndex = -1;
    set.state = kSetIdle;
}

int NavigateButtonSet(CButtonSet& set, int start, int soundSlot) {
    if (inputState.heldInput & kInClick) return 0;
    const int count = CountButtons(set.entries);
    const uint32_t keys = inputState.repeatedInput;
    if (set.keyIndex < 0 || set.keyIndex >= count) {
        if (!(keys & (kInUp | kInDown | kInLeft | kInRight | kInEnter | kInEsc))) return 0;
        if (start < 0 || start >= count) return 0;
        PlayUiSound(soundSlot);
        if (set.entries[start].state == kButtonDisabled) return 2;
        set.keyIndex = start;
        return 1;
    }
    uint8_t ButtonEntry::*link = nullptr;
    if (keys & kInUp)
        link = &ButtonEntry::up;
    else if (keys & kInDown)
        link = &ButtonEntry::down;
    else if (keys & kInLeft)
        link = &ButtonEntry::left;
    else if (keys & kInRight)
        link = &ButtonEntry::right;
    if (!link) return 0;
    // Disabled entries are passed over along their own links; the walk is bounded by the number
    // of entries so a loop of disabled entries or a link past the end cannot run away.
    int k = set.keyIndex;
    for (int steps = 0; steps < count; ++steps) {
        const uint8_t next = set.entries[k].*link;
        if (next == kNoNeighbour || next >= count) return 2;
        k = next;
        if (set.entries[k].state != kButtonDisabled) {
            set.keyIndex = k;
            PlayUiSound(soundSlot);
            return 1;
        }
    }
    return 2;
}

void DarkenDisabledButtons(const CButtonSet& set, const SurfaceView& view, int first, int last, int shade) {
    if (shade < 0 || shade >= kShadeTableCount) return;
    const int count = CountButtons(set.entries);
    if (first < 0) first = 0;
    for (int i = first; i <= last && i < count; ++i) {
        const ButtonEntry& e = set.entries[i];
        if (e.state != kButtonDisabled) continue;
        RemapRectClipped(view, view, e.x, e.y, e.width, e.height, shadeTables[shade]);
    }
}

void SetGridNeighbours(ButtonEntry& entry, int index) {
    const int n = faceGridCount, r = faceGridColumnHeight;
    entry.state = kButtonNormal;
    entry.draw = DrawMenuItemHighlight;
    // Links are bytes; a grid that has no columns or does not fit them links nowhere.
    if (r <= 0 || n <= 0 || n >= kNoNeighbour || index < 0 || index >= n) {
        entry.up = entry.down = entry.left = entry.right = kNoNeighbour;
        return;
    }
    entry.up = static_cast<uint8_t>(index % r == 0 ? n : index - 1);
    entry.down = static_cast<uint8_t>(index % r == r - 1 ? n : index + 1);
    entry.left = static_cast<uint8_t>(index - r >= 0 ? index - r : n + index - r);
    entry.right = static_cast<uint8_t>(index + r < n ? index + r : index % r);
}
