// The army screens' scenes drawn by bench_army_screens, set up in one place so the tests that pin
// their pictures draw exactly what the benchmark measures. Each expects the data set's main,
// base-phase and effect sprites, the fonts and the English texts loaded, and the army list
// allocated.
#pragma once
#include <cstdio>
#include <cstring>

#include "army/field/battle.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/runtime.h"
#include "engine/ui/list_view.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/list_screen.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/soldier_status.h"
#include "screens/army/squad_edit.h"
#include "screens/army/status_rows.h"

namespace armyscenes {

// Six soldiers with weapons in rows 0..5 (or their five weapons as item rows), the pointer on
// row 1 with the popup's delay over; workSurface holds the page the lists are drawn over.
inline void PrepareArmy(bool itemRows) {
    // The cursors and highlights pulse with the frame count: the first frame's phases.
    frameCounter = 0;
    blinkPhases = BlinkPhases{};
    std::memset(&gameState, 0, sizeof gameState);
    RestoreGameTables();
    ClearArmyScreenState();
    gameState.sceneMode = 1;
    gameState.unitCount = 9;
    for (int i = 0; i < 6; ++i) {
        CChr& c = gameState.chrTable[3 + i];
        c.index = static_cast<uint16_t>(3 + i);
        c.id = c.index;
        c.type = static_cast<uint8_t>(3 + i % 3);
        c.level = 5;
        c.hp = c.maxHp = 120;
        c.sp = 10;
        c.maxSp = 30;
        c.skillId[0] = static_cast<uint8_t>(1 + i);
        c.skillCap[0] = 10;
        std::snprintf(c.name, sizeof c.name, "Soldier %d", i);
        CItem& it = gameState.itemTable[1 + i];
        it.kind = static_cast<uint16_t>(1 + i);
        it.owner = c.index;
        it.flags = kItemInUse;
        it.exp = 2500;
        c.weapon = static_cast<uint16_t>(1 + i);
        battleObject.armyList.entries[i] = SortEntry{itemRows ? 1 + i : 3 + i, 0, 0};
    }
    const int rows = itemRows ? 5 : 6;
    const int height = itemRows ? 88 : 74;
    battleObject.armyList.owner[0] = rows - 1;
    listView = CListView{};
    listView.Init(SurfaceView{}, 266, 103, 612, 398, rows * height, 0, height, true);
    armyScreenState.panelTab = itemRows ? 6 : 4;
    inputState.inputFlags = kPointerMode;
    inputState.pointerX = 500;
    inputState.pointerY = 103 + height + 20;
    soldierHover = SoldierHoverTimer{1, 50};
    workSurface.Fill(0x2108);
}

// The soldier rows with the first soldier's status page behind and its first skill hovered;
// the status page is drawn into workSurface.
inline void PrepareStatusHover() {
    PrepareArmy(false);
    currentUnit = &gameState.chrTable[3];
    statusRow = 0;
    armyScreenState.flags |= kArmyReadOnlyStatus;
    inputState.inputFlags = kPointerMode;
    SetUpStatusPageButtons();
    DrawSoldierStatusPage();
    sceneCommand = kStatusSkill0;
}

// The squad editor of a squad of five, the first member dragged over the third. False when the
// formation has no player squads.
inline bool PrepareSquadDrag() {
    PrepareArmy(false);
    ResetFormation();
    sideRoots[0] = 1;
    sideRoots[1] = 2;
    const CPlaNode* parent = NodeAt(GetPlayerSquadParent());
    if (!parent) return false;
    CPlaNode* squad = NodeAt(parent->children[0]);
    for (int i = 0; i < 5; ++i)
        AttachUnitToNode(squad->index, &gameState.chrTable[3 + i]);
    armyScreenState.panelTab = 5;
    armyScreenState.subView = kSubViewSquadEditor;
    editSquad = squad;
    FillSquadEditList(squad, true);
    listPressedRow = 0;
    inputState.heldInput = kInClick;
    inputState.pointerX = 500;
    inputState.pointerY = 103 + 2 * 74 + 30;
    listView.drag.lastX = static_cast<int16_t>(inputState.pointerX);
    listView.drag.lastY = static_cast<int16_t>(inputState.pointerY);
    listView.drag.flags |= kDragLeftTapArea;
    sceneCommand = -1;
    return true;
}

// Lets go of the drag PrepareSquadDrag started.
inline void EndSquadDrag() {
    inputState.heldInput = 0;
    listView.drag.Reset();
}

} // namespace armyscenes
