// The battle field's shared run-time objects, gathered in one global object that lives for the
// whole run: the three sort lists, the route search, and the worker slots of the field and of
// the online reports with the online reply.
//
// The battle log, the list view, the route search and the ambient layer keep their own global
// homes (battleLog, listView, routeSearch, ambientLayer); battleObject refers to them, so code
// that names either reaches the same object.
#pragma once
#include <cstdint>

#include "army/field/field_ambient.h"
#include "army/field/field_state.h"
#include "army/field/route_search.h"
#include "engine/app/thread_slot.h"
#include "engine/data/buffer.h"
#include "engine/data/sort_list.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/list_view.h"

class CBattle {
  public:
    // Capacities the start-up reserves (ReserveBattleLists).
    static constexpr int32_t kDrawListCapacity = 34198;
    static constexpr int32_t kArmyListCapacity = 1009;
    static constexpr int32_t kBattleOrderCapacity = 366;
    static constexpr uint32_t kOnlineReplyBytes = 2048;

    // Nothing is allocated: the lists, the slots and the reply start empty.
    CBattle();
    // Stops and joins both worker slots (the report workers write into the reply), then releases
    // the reply and frees the lists. The joins wait for each worker's own end: the online workers
    // bound their requests by time-outs.
    ~CBattle();
    CBattle(const CBattle&) = delete;
    CBattle& operator=(const CBattle&) = delete;

    // What the field draws this frame: item = unit index 1..365 or 366 + field object index,
    // key = screen y, sub key = screen x. owner[1] holds the entries in use.
    CSortList drawList;
    // Rows of the army screens; owner[0] holds the index of the last row (-1 empty).
    CSortList armyList;
    // Deployed units in tick order: item = unit index, key = a random 31-bit value; owner[1]
    // holds the entries in use.
    CSortList battleOrder;
    // Log lines and the three timed banners.
    CBattleLog& battleLog;
    // The list view of the army screens and ranking lists.
    CListView& listView;
    // The battle field's route search with its worker slot.
    CRouteSearch& routeSearch;
    // Particles, wind grid and light map.
    CAmbientLayer& ambientLayer;
    // Used by the map generation and then by the ambient effect thread.
    CThreadSlot fieldWorker;
    // The report workers started after a ranked battle.
    CThreadSlot onlineWorker;
    // Reply of an online request, 2048 bytes once allocated.
    CBuffer onlineReply;
};

extern CBattle battleObject;

// Reserves the three sort lists to their capacities and puts the field camera at (0, 0); a
// start-up step of the colour tables. 0, or -1 when a list cannot be made.
int ReserveBattleLists();
