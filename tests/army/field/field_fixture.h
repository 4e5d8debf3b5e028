// A small battle field for the rule tests: the field grid drawn from text ('#' a wall, anything
// else open, everything outside the picture a wall), units placed on cells, the sounds gathered in
// the field's request words and the effects in the effect pool.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "army/field/battle.h"
#include "army/field/effects.h"
#include "army/field/field_state.h"
#include "army/field/route_search.h"
#include "army/field/unit_movement.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/render/render_tables.h"
#include "engine/ui/ui_test_env.h"
#include "../rules_fixture.h"

// The field's frame as a game starts it: no UI left over from another test, the field and versus
// states cleared, no ambient light kind chosen and the tick count at zero.
inline void ResetFieldFrame() {
    uitest::ResetUi();
    std::memset(&fieldState, 0, sizeof fieldState);
    std::memset(&versusState, 0, sizeof versusState);
    fieldState.ambientKind = 255;
    fieldTickCount = 0;
}

class FieldTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        std::memset(&fieldState, 0, sizeof fieldState);
        std::memset(&versusState, 0, sizeof versusState);
        areaOutcome = 0;
        fieldTickCount = 0;
        soundRequests[0] = soundRequests[1] = 0;
        std::memset(effectPool, 0, sizeof effectPool);
        fieldCamera = FieldCamera{};
        // No ground heights, as in a program that made none: a test that needs some makes them.
        terrain.Release();
        // The start-up's tables that the field's ellipses (craters, shadows) are walked with.
        BuildTrigTables();
        fieldHooks.isVersus = IsVersusBattle;
        LoadMap({});
    }
    void TearDown() override {
        routeSearch.Stop();
        RulesTest::TearDown();
    }

    // Rows of the picture from cell (0, 0); an empty picture is one open field inside a wall ring.
    static void LoadMap(const std::vector<std::string>& rows) {
        std::memset(fieldGrid, 0, sizeof fieldGrid);
        for (int y = 0; y < kFieldCells; ++y)
            for (int x = 0; x < kFieldCells; ++x) {
                bool wall;
                if (rows.empty())
                    wall = x == 0 || y == 0 || x == kFieldCells - 1 || y == kFieldCells - 1;
                else
                    wall = y >= static_cast<int>(rows.size()) || x >= static_cast<int>(rows[y].size()) ||
                           rows[y][x] == '#';
                if (wall) FieldCellAt(x, y).flags |= kCellWall;
            }
        ComputeAllWallEdges();
    }

    // A unit standing on the centre of a cell, deployed, facing `angle`.
    static CChr& Place(int slot, int cx, int cy, bool enemy = false, float angle = 0.0f, int type = 3) {
        CChr& c = MakeUnit(slot, type, enemy);
        c.x = static_cast<float>(cx * 16 + 8);
        c.y = static_cast<float>(cy * 16 + 8);
        c.angle = angle;
        c.octant = static_cast<uint8_t>(AngleToOctantOf(angle));
        c.accel = 1.0f;
        c.topSpeed = 4;
        c.batAtk = 20;
        c.batHit = 20;
        c.batEva = 10;
        c.batDef = 4;
        c.flags |= kChrDeployed;
        PlaceUnitInCell(&FieldCellAt(cx, cy), &c);
        return c;
    }
    static int AngleToOctantOf(float a) {
        CChr probe{};
        probe.angle = a;
        ChrRefreshOctant(probe);
        return probe.octant;
    }
    // The frame's sound requests hold every bit of `bits` in word `word`.
    static bool HasSound(int word, uint32_t bits) { return (soundRequests[word] & bits) == bits; }
    static void ClearSounds() { soundRequests[0] = soundRequests[1] = 0; }
    // A live effect of the type stands in the pool.
    static bool HasEffect(int type) {
        for (int i = 0; i < gameState.effectCount && i < kEffectPoolSize; ++i)
            if (effectPool[i].life != 0 && effectPool[i].type == type) return true;
        return false;
    }
    static int CellX(const CChr& c) { return FieldCellOf(c.x); }
    static int CellY(const CChr& c) { return FieldCellOf(c.y); }
};
