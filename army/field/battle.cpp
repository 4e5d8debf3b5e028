/*
 * Defines the one global battle object, whose reference members are bound to the global homes at
 * construction, and the start-up step that reserves its three sort lists.
 */
#include "army/field/battle.h"

CBattle battleObject;

CBattle::CBattle()
    : battleLog(::battleLog), listView(::listView), routeSearch(::routeSearch), ambientLayer(::ambientLayer) {
}

CBattle::~CBattle() {
    // The report workers write into the reply: they are stopped before it goes.
    onlineWorker.Stop();
    fieldWorker.Stop();
    onlineReply.Release();
    battleOrder.Free();
    armyList.Free();
    drawList.Free();
}

int ReserveBattleLists() {
    fieldCamera = FieldCamera{0, 0};
    // Each failure returns at once and leaves the lists reserved so far in place; the destructor
    // frees them.
    if (battleObject.drawList.Alloc(CBattle::kDrawListCapacity) != 0) return -1;
    if (battleObject.armyList.Alloc(CBattle::kArmyListCapacity) != 0) return -1;
    if (battleObject.battleOrder.Alloc(CBattle::kBattleOrderCapacity) != 0) return -1;
    battleObject.armyList.owner[0] = -1;
    return 0;
}
