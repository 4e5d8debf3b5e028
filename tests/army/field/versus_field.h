// A headless versus battle for tests and benchmarks: an open field inside a wall ring, two sides
// of two full soldier platoons each, set up and deployed facing each other, the route worker running, and a
// hash of everything the battle changes, so runs can be compared tick by tick.
#pragma once
#include <cstdint>
#include <cstring>

#include "army/field/battle.h"
#include "army/field/deployment.h"
#include "army/field/effects.h"
#include "army/field/field_state.h"
#include "army/field/field_tick.h"
#include "army/field/route_search.h"
#include "army/formation.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "army/unit_rules.h"
#include "army/army_totals.h"
#include "engine/app/input.h"
#include "engine/platform/headless.h"
#include "engine/ui/buttons.h"
#include "../../fnv_hash.h"

namespace versus_field {

// The job types the sides draw their soldiers from (shooters among them).
inline constexpr int kJobs[6] = {3, 4, 5, 6, 7, 8};

// An open field: everything open inside a one-cell wall ring.
inline void OpenField() {
    std::memset(fieldGrid, 0, sizeof fieldGrid);
    for (int y = 0; y < kFieldCells; ++y)
        for (int x = 0; x < kFieldCells; ++x)
            if (x == 0 || y == 0 || x == kFieldCells - 1 || y == kFieldCells - 1)
                FieldCellAt(x, y).flags |= kCellWall;
    ComputeAllWallEdges();
}

// A squad node of the side (its members take the side from it), or 0 when the table is full.
inline int NewSquad(int side) {
    const int n = AllocNode(0, 0, kSquadLevel);
    if (n != 0 && side == 1) NodeAt(n)->info |= kNodeEnemyBit;
    return n;
}

// Two full platoons a side: the largest versus battle.
struct Setup {
    int platoonsPerSide = 2;
    int membersPerSquad = 6;
    int level = 20;
    uint32_t seed = 12345;
    bool residentWorker = true;
};

// Clears the game and field state, builds both sides and deploys them. The number of units.
inline int StartVersus(const Setup& s) {
    std::memset(&gameState, 0, sizeof gameState);
    ClearSessionState();
    RestoreGameTables();
    std::memset(effectPool, 0, sizeof effectPool);
    std::memset(&fieldState, 0, sizeof fieldState);
    std::memset(&versusState, 0, sizeof versusState);
    areaOutcome = 0;
    fieldTickCount = 0;
    soundRequests[0] = soundRequests[1] = 0;
    // Nobody at the controls: no input, and no button set under the pointer.
    ResetInputState(inputState);
    activeButtons = CButtonSet{};
    SeedRand(randState, s.seed);
    SeedRand(randState2, s.seed ^ 0x5A5A5A5Au);
    // A flat field: no ground heights left by an area set up before.
    terrain.Release();
    OpenField();
    routeSearch.Stop();
    routeSearch.Init();
    routeSearch.FillPassability();
    if (s.residentWorker) routeSearch.StartResidentWorker();
    gameState.sceneMode = 3;
    versusState.flags = kVersusBattle;
    versusState.kind = 4;
    versusState.platoonsPerSide = static_cast<uint8_t>(s.platoonsPerSide);
    int units = 0;
    uint32_t id = 1000;
    for (int side = 0; side < 2; ++side) {
        for (int q = 0; q < s.platoonsPerSide && q < 2; ++q) {
            const int squad = NewSquad(side);
            if (squad == 0) break;
            (q == 0 ? versusState.firstPlatoon : versusState.secondPlatoon)[side] = NodeAt(squad);
            for (int m = 0; m < s.membersPerSquad; ++m) {
                const int type = kJobs[(q + m) % 6];
                const int slot = CreateChr(side == 1, type, 0, s.level, false, 0, id++);
                CChr* c = LiveUnitAt(slot);
                if (!c) break;
                if (AttachUnitToNode(squad, c) < 0) {
                    ReleaseChr(c);
                    break;
                }
                ++units;
            }
            // Side 0 on the left facing right, side 1 on the right facing left.
            const int x = side == 0 ? 30 : 100;
            const int y = 50 + q * 30;
            DeploySquad(squad, x, y, side == 0 ? 0.0f : kPi);
        }
    }
    RecountArmy();
    BuildBattleOrder();
    return units;
}

// While it lives, the headless window's script is empty: the winner's pages at a battle's end
// read the window as closing, so the game's tick returns -1 on the battle's last tick instead of
// waiting for a click. It leaves a fresh headless window for what runs next.
struct ClosedWindow {
    ClosedWindow() {
        HeadlessReset();
        HeadlessLoadScript("");
    }
    ~ClosedWindow() { HeadlessReset(); }
    ClosedWindow(const ClosedWindow&) = delete;
    ClosedWindow& operator=(const ClosedWindow&) = delete;
};

// Both sides still have force on the field.
inline bool BattleGoesOn() {
    return static_cast<int32_t>(sideForce[0]) > 0 && static_cast<int32_t>(sideForce[1]) > 0 &&
           areaOutcome == 0;
}

// FNV-1a over every unit's position, HP, flags and timers, the generator and the tick count.
inline uint64_t StateHash() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) { h = Fnv(p, n, h); };
    for (int i = 1; i < kChrSlots; ++i) {
        const CChr& c = gameState.chrTable[i];
        if (c.index == 0) continue;
        mix(&c.x, sizeof c.x);
        mix(&c.y, sizeof c.y);
        mix(&c.angle, sizeof c.angle);
        mix(&c.hp, sizeof c.hp);
        mix(&c.flags, sizeof c.flags);
        mix(&c.actionDelay, 4);
        mix(&c.targetX, 4);
    }
    mix(&randState, sizeof randState);
    mix(&fieldTickCount, sizeof fieldTickCount);
    return h;
}

} // namespace versus_field
