#include "screens/arena/arena_menu.h"

#include "army/field/battle.h"
#include "army/formation.h"
#include "engine/app/frame.h"
#include "engine/ui/list_view.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/base/army_panel.h"

int ChooseListedSquad(CButtonSet&, int row) {
    // The panel's hover row takes the view's; the view forgets its pointer states.
    armyScreenState.hoveredRow = listView.dragRow;
    listView.dragRow = -1;
    listView.drag.Reset();
    if (row < 0 || row >= ArmyListRows()) return 0;
    if (listView.EnsureVisible(row)) {
        PlayUiSound(2);
        return 0;
    }
    const int squad = static_cast<int>(battleObject.armyList[row].item);
    if (squad <= 0 || CountUnitsInNode(squad) == 0) {
        PlayUiSound(2);
        return 0;
    }
    PlayUiSound(3);
    if (PumpFrame(0) == -1) return -1;
    return squad;
}
