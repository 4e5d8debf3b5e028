// The state the army screens share (the base phase's panels, the list screens, the status page
// and the squad editor): which view is open, the keyboard focus, the special rows of the list
// and the selection in progress. One instance, cleared with the session and again whenever the
// base phase opens.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/data/sort_list.h"

// Flags of ArmyScreenState::flags.
constexpr uint32_t kArmyFromSquadEditor = 1u << 0; // list screen opened from the squad editor
constexpr uint32_t kArmyCtrlReorder = 1u << 1;     // a squad member is being reordered with Ctrl
constexpr uint32_t kArmyReadOnlyStatus = 1u << 2;  // status page opened without stepping
constexpr uint32_t kArmyEnhanceMode = 1u << 3;     // item compare (enhancement) mode
constexpr uint32_t kArmyListCheck1 = 1u << 4;      // the list screen's two check boxes
constexpr uint32_t kArmyListCheck2 = 1u << 5;

// Values of ArmyScreenState::subView.
enum : uint8_t {
    kSubViewBaseMap = 0,
    kSubViewHudCopy = 1,
    kSubViewListScreen = 2,
    kSubViewStatusPage = 3,
    kSubViewSquadEditor = 4,
};

struct ArmyScreenState {
    uint32_t flags = 0;
    uint8_t listFocus = 0;    // 1 while the keyboard cursor is in the army list
    int8_t panelTab = -1;     // -1 none, 3 records, 4 soldiers, 5 squads, 6 weapons, 7 magic, 8, 9
    int8_t returnTab = -1;    // the panel tab to return to after a status page
    int32_t extraRow = -1;    // the list's extra empty row (recruiting row, squad editor's row)
    int32_t reserveRow = -1;  // the squads panel's reserve row
    int32_t hoveredRow = -1;  // the row hovered last frame
    uint8_t cursorFrameA = 0; // cursor animation counters
    uint8_t cursorFrameB = 0;
    uint8_t panelStep = 9;                 // 0..7 a new panel tab dissolves in, 8 its last step, 9 done
    uint8_t subView = 0;                   // kSubView*
    uint8_t listKind = 0;                  // 0..5 of the list screen
    int32_t savedScroll[4] = {0, 0, 0, 0}; // scroll offset of panel tabs 4..7
    CChr* unitToMove = nullptr;
    CItem* itemInFocus = nullptr; // the item to compare
    CChr* unitEquipping = nullptr;
    const char* prompt = nullptr;
};

extern ArmyScreenState armyScreenState;

// The army list the screens share (the battle object keeps it), and whether its buffers are in
// place.
CSortList& ArmyList();
bool ArmyListReady();

// Clears the record (the base phase's entry, a new game or a load).
void ClearArmyScreenState();
