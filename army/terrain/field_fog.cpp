// The fog of war around the controlled hero, and the look-ups of each side's hero and squads
// with the camera that follows them.
#include <algorithm>

#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "army/unit_rules.h"

bool IsVersusOrMapRevealed() {
    return IsVersusBattle() || (fieldState.flags & kFieldMapRevealed) != 0;
}

void FillFog(int value) {
    // The value's low two bits land in bits 3..4 (kCellFogMask) of every cell: 3 sets both partly
    // and fully seen, 0 clears both, and all other flag bits are kept.
    const uint16_t bits = static_cast<uint16_t>((value & 3) << 3);
    for (FieldCell& c : fieldGrid)
        c.flags = static_cast<uint16_t>((c.flags & ~kCellFogMask) | bits);
}

void RevealFogSpan(SpanState& state, int x0, int y, int x1) {
    // Nothing is marked without a FogReveal or on a row outside the clip.
    if (!state.user || y < state.clipTop || y > state.clipBottom) return;
    const auto& reveal = *static_cast<const FogReveal*>(state.user);
    const int lo = std::min(x0, x1), hi = std::max(x0, x1);
    if (hi < state.clipLeft || lo > state.clipRight) return;
    // c is the first column inside the clip and e is one less than the smaller of clipRight + 1
    // and hi; a span from 10 to 20 in a wide clip gives c = 10 and e = 19.
    const int c = std::max(lo, state.clipLeft);
    const int e = std::min(state.clipRight + 1, hi) - 1;
    // Only rows at least two inside the band's ends get fully seen middles, so the band's first
    // two and last two rows stay partly seen.
    const bool inner = y > reveal.innerTop + 1 && y < reveal.innerBottom - 1;
    const uint16_t middle = inner ? (kCellPartlySeen | kCellFullySeen) : kCellPartlySeen;
    // The span's ends are only partly seen; cells past the clip's right edge are not marked.
    const int last = std::min(state.clipRight, kFieldCells - 1);
    auto mark = [&](int x, uint16_t bits) {
        if (x <= last) FieldCellAt(x, y).flags |= bits;
    };
    // Two cells at each end get only the partly seen bit: with c = 10 and e = 19 that is 10, 11,
    // 20 and 21, while 12..19 get the middle bits.
    mark(c, kCellPartlySeen);
    mark(c + 1, kCellPartlySeen);
    for (int x = c + 2; x <= e; ++x)
        mark(x, middle);
    mark(e + 1, kCellPartlySeen);
    mark(e + 2, kCellPartlySeen);
}

void RevealFogSpanPair(SpanState& state, int x0, int x1, int y0, int y1) {
    // Both rows handed over by the ellipse filler get the same column range.
    RevealFogSpan(state, x0, y0, x1);
    RevealFogSpan(state, x0, y1, x1);
}

void RevealFogEllipse(int cx, int cy, int rx, int ry, int inner) {
    // The span callback only writes fog bits into the grid; the target is one static pixel, and
    // the clip is the whole 130 by 130 grid in cell units.
    static uint16_t unusedPixel;
    const SurfaceView target{&unusedPixel, 0, 0, 1, 1, 2};
    const SurfaceView clip{nullptr, 0, 0, kFieldCells, kFieldCells, 0};
    // Rows cy - inner .. cy + inner form the band whose middle cells can become fully seen.
    FogReveal reveal{cy - inner, cy + inner};
    SpanState state;
    state.user = &reveal;
    FillEllipseSpans(target, clip, cx, cy, rx, ry, RevealFogSpanPair, state);
}

void RevealFogAroundHero() {
    const int side = static_cast<int>(gameState.fieldControl & 1);
    const CChr* hero = GetSideHero(side);
    // No fog is lifted for a missing, undeployed or darkness-struck hero.
    if (!hero || !(hero->flags & kChrDeployed) || hero->status == kStatusDarkness) return;
    // Outside versus the partner is unit 2 - side: side 0's hero is unit 1 with partner 2, and
    // side 1's hero is unit 2 with partner 1.
    const CChr* other = IsVersusBattle() ? GetSideHero(1 - side) : GetChr(2 - side);
    const bool together = other && other != hero && (other->flags & kChrDeployed);
    // Pixel position to cell: x = 200 gives cell 12.
    const int cx = static_cast<int>(hero->x) / kFieldCellPixels,
              cy = static_cast<int>(hero->y) / kFieldCellPixels;
    // With the partner deployed too, the ellipse has radii 15 by 13 and a band of 13 rows each
    // way; alone it is 7 by 6 with a band of 6.
    if (together)
        RevealFogEllipse(cx, cy, 15, 13, 13);
    else
        RevealFogEllipse(cx, cy, 7, 6, 6);
}

CChr* FindActiveMember(const CPlaNode* squad) {
    // Only squad-level nodes are searched, and the first active child in order is returned.
    if (!squad || NodeLevel(*squad) != kSquadLevel) return nullptr;
    for (uint16_t member : squad->children) {
        CChr* c = GetChr(member);
        if (ChrIsActive(c)) return c;
    }
    return nullptr;
}

CChr* FindVersusSideMember(int side) {
    side &= 1;
    // The second platoon is searched only when each side has two platoons.
    if (CChr* c = FindActiveMember(versusState.firstPlatoon[side])) return c;
    if (versusState.platoonsPerSide == 2) return FindActiveMember(versusState.secondPlatoon[side]);
    return nullptr;
}

CPlaNode* GetVersusSideSquad(int side) {
    side &= 1;
    if (const CChr* c = FindVersusSideMember(side)) {
        // The side's first platoon is returned when no member is active or the member's node is
        // not found.
        if (CPlaNode* n = GetNode(c->node)) return n;
    }
    return versusState.firstPlatoon[side];
}

CChr* GetSideHero(int side) {
    side &= 1;
    // Outside versus, side 0's hero is unit 1 and side 1's is unit 2.
    if (!IsVersusBattle()) return GetChr(1 + side);
    if (CChr* c = FindVersusSideMember(side)) return c;
    if (CChr* c = FindVersusSideMember(1 - side)) return c;
    const CPlaNode* first = versusState.firstPlatoon[1 - side];
    return first ? GetChr(first->children[0]) : nullptr;
}

int GetControlledHeroIndex() {
    const int side = static_cast<int>(gameState.fieldControl & 1);
    if (!IsVersusBattle()) return 1 + side;
    const CChr* hero = GetSideHero(side);
    // Returns 0 when no hero is found.
    return hero ? hero->index : 0;
}

CChr* CentreCameraOnHero(int side) {
    CChr* h = GetSideHero(side);
    if (!h) return nullptr;
    auto centre = [](float at, int half, int size, int view) {
        const int edge = size - view;
        // The camera corner is the hero position minus the offset, clamped to 0..size - view, or
        // to size - view..0 for a map smaller than the view; hero x 100 gives 100 - 286 = -186,
        // clamped to 0.
        return std::clamp(static_cast<int>(at) - half, std::min(0, edge), std::max(0, edge));
    };
    fieldCamera.x = centre(h->x, 286, terrain.width, kFieldViewWidth);
    fieldCamera.y = centre(h->y, 196, terrain.height, kFieldViewHeight);
    return h;
}
