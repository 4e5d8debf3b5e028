/*
 * Keeps the list of the open army panel tab in battleObject.armyList and shows it through
 * listView. FillArmyList collects the tab's soldiers, squads or items and stores the last filled
 * index in the list's owner[0]. SortArmyList then gives every entry a key and sorts it, and
 * LayoutArmyList sizes listView to the rows. Each frame HitTestArmyList turns the pointer into a
 * row and ClickArmyList runs that tab's action. All of these share armyScreenState's extra,
 * reserve and hovered rows and saved scrolls, so a fill must come before any sort or hit test.
 * BuildSoldierRanking sorts separately and writes each soldier's force rank.
 */
#include "screens/base/army_panel.h"

#include <algorithm>
#include <cstring>

#include "army/field/battle.h"
#include "army/formation.h"
#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/new_game.h"
#include "army/session_state.h"
#include "army/unit_rules.h"
#include "army/army_totals.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/runtime.h"
#include "engine/render/screen_image.h"
#include "engine/render/rect_draw.h"
#include "engine/render/surface.h"
#include "engine/ui/list_view.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/base/base_phase.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/item_actions.h"
#include "screens/army/list_screen.h"
#include "screens/army/soldier_status.h"
#include "screens/army/squad_edit.h"
#include "screens/army/status_rows.h"
#include "screens/campaign/messages.h"
#include "screens/scene_redraw.h"

// These starting values match a turn with no seals and no high score: ComputeUnitCap gives 45, and
// the limit is 45 + 2 = 47. The base phase sets both again each turn.
int32_t unitCap = 45;
int32_t armySizeLimit = 47;
int32_t volunteerCount = 0;

namespace {

constexpr uint16_t kStageScoreAttackBit = 1u << 1;
constexpr int kLastItemKind = 187;
// Keys that always put the recruiting row first.
constexpr intptr_t kEmptyRowFirstUp = 0;
// Soldier key 0 sorts ascending, so a key of 0 comes first there. Every other soldier key sorts
// descending, so there the largest int32 value comes first.
constexpr intptr_t kEmptyRowFirstDown = 0x7FFFFFFF;

// The list's owner[0] field holds the index of the last filled entry. -1 means the list is empty,
// and ArmyListRows reads the same field.
int32_t& LastIndex() {
    return ArmyList().owner[0];
}

// Index 0 marks an empty character slot. Enemies and volunteers who have not yet joined are left
// out of the soldier list and of the ranking.
bool IsArmyUnit(const CChr& c) {
    return c.index != 0 && (c.flags & (kChrEnemy | kChrVolunteer)) == 0;
}

// Force of an item in the list's terms: its force with base stats, 800 more with the Velis ability.
int64_t ItemListForce(int slot) {
    int64_t f = GetItemForce(slot, true, false);
    if (ItemAt(slot).ability == kAbilityVelis) f += 800;
    return f;
}

// GetItemExpPercent also gives tenths of a percent, but only the whole percent goes into the keys.
int64_t ItemExpPercent(int slot) {
    int percent = 0, tenths = 0;
    GetItemExpPercent(slot, &percent, &tenths);
    return percent;
}

bool BelowMaxUpgrade(const CItem& it) {
    return it.upgrade < GetItemKind(it.kind).maxAbilityLevel;
}

// Key of a soldier row under soldier key 0: heroes first, then squad members by squad and
// place, then everyone else.
int64_t SoldierPlaceKey(const CChr& c) {
    // The two heroes get keys 1 and 2, so they come before every squad key. A member of the squad
    // in slot 2 at place 3 gets 994950 + 200 + 3 = 995153. Soldiers outside a level-6 node get
    // 1000000 and sort after them. Key 0 sorts ascending.
    if (c.index == 1 || c.index == 2) return c.index;
    const CPlaNode* squad = LiveNodeAt(c.node);
    if (squad && NodeLevel(*squad) == 6) return 994950 + int64_t(NodeSlot(*squad)) * 100 + NodeSlotOf(c);
    return 1000000;
}

// The force is computed again for every row and every key. Key 1 scales cachedForce by 10000, so
// it decides the order and the fresh force only breaks ties. Keys 3 and up add (20 - type) *
// 10000, so type 3 gives 170000 and lower types rank higher in the descending sort.
int64_t SoldierKey(int key, CChr& c) {
    const int64_t force = ChrComputeForce(c, 0);
    const int64_t typePart = int64_t(20 - c.type) * 10000;
    switch (key) {
    case 0:
        return SoldierPlaceKey(c);
    case 1:
        return int64_t(c.cachedForce) * 10000 + force;
    case 2:
        return force;
    case 3:
        return typePart + c.cachedForce;
    default:
        return typePart + force;
    }
}

// A drag, a dragged row or a scrollbar grab left from before would otherwise act on the rows of
// the rebuilt or re-sorted list.
void ResetListViewInput() {
    listView.drag.Reset();
    listView.dragRow = -1;
    listView.bar.dragging = 0;
}

} // namespace

// Three seals plus a high score plus the stage bit give 45 + 15 + 5 + 5 = 70. An army of 72
// soldiers raises the cap to 72, and nothing goes past 100, even a larger army.
int ComputeUnitCap() {
    int cap = 45 + 5 * (gameState.sealCount & 0x0F);
    if (gameState.highScore > 0) {
        cap += 5;
        if (gameState.stageProgress[kScoreAttackStage].flags & kStageScoreAttackBit) cap += 5;
    }
    cap = std::max<int>(cap, armySummary.units);
    return std::min(cap, 100);
}

int64_t GetItemSortValue(int item) {
    // Empty slots and slots outside 1..kLastItemSlot give 0, so any real item of grade 1 or more
    // outranks them.
    if (item <= 0 || item > kLastItemSlot || !ItemInUse(item)) return 0;
    const CItem& it = ItemAt(item);
    return int64_t(GetItemKind(it.kind).grade) * 10000 + it.exp;
}

// The sum is of signed chars, so any byte above 127 lowers the key, and the first byte is counted
// twice. For "AB" the key is 1 + 65 + 65 + 66 = 197. Equal names always give equal keys, but the
// order is not alphabetical.
int32_t GetItemNameSortKey(int kind) {
    if (kind < 1 || kind > kLastItemKind) return 1;
    const char* name = GetItemKindName(kind, IsJapanese());
    if (!name || !*name) return 1;
    int32_t key = 1 + static_cast<signed char>(name[0]);
    for (const char* p = name; *p; ++p)
        key += static_cast<signed char>(*p);
    return key;
}

int ArmyListRows() {
    const CSortList& list = battleObject.armyList;
    // With no entries, or with a last index of -1, there are no rows. Otherwise the count is held
    // to the capacity.
    if (!list.entries || list.owner[0] < 0) return 0;
    return std::min(list.owner[0] + 1, list.capacity);
}

// The entries are zeroed only when the list exists, and the three row markers set to -1 stand for
// "no such row" in the hit test and the click.
void ClearArmyList() {
    listView.scroll = 0;
    ResetListViewInput();
    if (ArmyListReady()) std::memset(ArmyList().entries, 0, sizeof(SortEntry) * size_t(ArmyList().capacity));
    LastIndex() = -1;
    armyScreenState.extraRow = -1;
    armyScreenState.reserveRow = -1;
    armyScreenState.hoveredRow = -1;
}

void LayoutArmyList(int scroll, int rows) {
    const ArmyScreenState& s = armyScreenState;
    // Item rows are taller (88) unless enhance mode is on. The base phase's list kinds 4 and 5
    // always use the tall row.
    const bool itemTab = s.panelTab == kPanelTabWeapons || s.panelTab == kPanelTabMagic;
    const bool baseListKind = gameState.sceneMode == kSceneBasePhase && (s.listKind == 4 || s.listKind == 5);
    const int rowHeight =
        baseListKind || ((s.flags & kArmyEnhanceMode) == 0 && itemTab) ? kArmyItemRowHeight : kArmyRowHeight;
    // A negative row count gives a content height of 0. The wheel moves half a row, for example 37
    // pixels on 74-pixel rows.
    listView.Init(SurfaceView{}, kArmyListX, kArmyListY, kArmyListWidth, kArmyListHeight,
                  rowHeight * std::max(rows, 0), scroll, rowHeight, true);
    listView.wheelStep = static_cast<int16_t>(rowHeight / 2);
    listView.bar.width = 28;
    listView.bar.innerColour = 0x3267;
    listView.bar.thumbColour = 0x0D60;
    listView.bar.outerColour = 0x0860;
}

// Only tabs 4..7 are sorted. The key is clamped to the tab's last key and stored in
// gameState.listSort, so the tab reopens with the same sort. Soldiers and squads sort ascending
// only under key 0, while item tabs sort descending unless they sort by name.
void SortArmyList(int tab, int key) {
    if (tab < kPanelTabSoldiers || tab > kPanelTabMagic) return;
    key = std::clamp(key, 0, int(kLastListSortKey[tab - kPanelTabSoldiers]));
    gameState.listSort[tab - kPanelTabSoldiers] = static_cast<uint16_t>(key);
    if (ArmyListReady() && LastIndex() >= 0) {
        CSortList& list = ArmyList();
        const int32_t last = LastIndex();
        bool descending = true, byName = false;
        for (int32_t i = 0; i <= last; ++i) {
            SortEntry& e = list[i];
            const int id = static_cast<int>(e.item);
            e.subKey = 0;
            if (tab == kPanelTabSoldiers) {
                descending = key != 0;
                // Item 0 is the recruiting row.
                if (id == 0)
                    e.key = key == 0 ? kEmptyRowFirstUp : kEmptyRowFirstDown;
                else
                    e.key = static_cast<intptr_t>(SoldierKey(key, gameState.chrTable[id]));
            } else if (tab == kPanelTabSquads) {
                descending = key != 0;
                const CPlaNode* squad = NodeAt(id);
                // Squad key 0 orders by node slot. A missing node sorts as 0.
                if (key == 0) {
                    e.key = squad ? NodeSlot(*squad) : 0;
                } else if (key == 1) {
                    e.key = SumSquadForce(id);
                } else {
                    int hp = 0, sp = 0;
                    SumSquadHpSp(id, &hp, &sp);
                    e.key = intptr_t(hp) + sp;
                }
            } else {
                const CItem& it = ItemAt(id);
                // f is the item's list force and p its whole experience percent. In the keys
                // below, f * 100 + p lets force decide and experience break ties.
                const int64_t f = ItemListForce(id), p = ItemExpPercent(id);
                const int64_t cls = GetItemKind(it.kind).itemClass;
                const bool loose = it.owner == 0;
                const int nameKey =
                    (tab == kPanelTabWeapons && key == 5) || (tab == kPanelTabMagic && key == 3);
                // For the name sort the entry takes the item's name, and subKey holds force * 100
                // + percent. The entry's key is left as it was.
                if (nameKey) {
                    byName = true;
                    e.SetText(it.name);
                    e.subKey = static_cast<int32_t>(f * 100 + p);
                    continue;
                }
                // For every other item sort, subKey is the name key, so items of the same kind
                // share it.
                e.subKey = GetItemNameSortKey(it.kind);
                int64_t k = 0;
                const bool upgradeKey =
                    (tab == kPanelTabWeapons && key == 4) || (tab == kPanelTabMagic && key == 2);
                // Items below their maximum upgrade get their experience plus 5000 added. With
                // force 1200 and experience 300 that gives 6500, while a maxed item of the same
                // force stays at 1200.
                if (upgradeKey)
                    k = f + (BelowMaxUpgrade(it) ? int64_t(it.exp) + 5000 : 0);
                else if (tab == kPanelTabMagic)
                    k = f + (key == 1 && loose ? 100000 : 0);
                else if (key == 0)
                    k = f * 100 + p;
                else if (key == 1)
                    k = (f + (loose ? 10000 : 0)) * 100 + p;
                else if (key == 2)
                    k = ((20 - cls) * 10000 + f) * 100 + p;
                else
                    k = ((loose ? 10 : 0) + 9 - cls) * 10000 * 100 + f * 100 + p;
                e.key = static_cast<intptr_t>(k);
            }
        }
        // All three sorts cover entries 0..last, the same range that was given keys above.
        if (byName)
            list.SortByName(last);
        else if (descending)
            list.SortDescending(last);
        else
            list.SortByKey(last);
        // The recruiting row was appended last, and every soldier key sorts it first: follow it,
        // or a click on the row now holding it would open a soldier, and the last soldier's row
        // would open the volunteers.
        if (tab == kPanelTabSoldiers && armyScreenState.extraRow >= 0) {
            for (int32_t i = 0; i <= last; ++i)
                if (list[i].item == 0) armyScreenState.extraRow = i;
        }
    }
    // Even when nothing was sorted, the view returns to the top. The cursor row is -1 in pointer
    // mode and the first row with keys.
    ResetListViewInput();
    listView.ScrollTo(0);
    listView.cursorRow = static_cast<int16_t>(InPointerMode() ? -1 : 0);
}

void FillArmyList() {
    ArmyScreenState& s = armyScreenState;
    // Focus leaves the list before the rows are rebuilt, so no stale cursor row is kept.
    s.listFocus = 0;
    ClearArmyList();
    if (!ArmyListReady()) return;
    const int tab = s.panelTab;
    if (tab < kPanelTabSoldiers || tab > kPanelTabMagic) return;
    CSortList& list = ArmyList();
    int32_t n = 0;
    auto push = [&](intptr_t item, intptr_t key) {
        // Entries past the list's capacity are dropped without notice.
        if (n >= list.capacity) return;
        list[n].item = item;
        list[n].key = key;
        list[n].subKey = 0;
        ++n;
    };
    if (tab == kPanelTabSoldiers) {
        // Player units reach slot 109, so the list covers it too.
        for (int i = 1; i <= kLastPlayerUnit; ++i)
            if (IsArmyUnit(gameState.chrTable[i])) push(i, i);
        // The recruiting row appears only from turn 2 on and while the soldier count is below
        // armySizeLimit. Its index is taken before the sort, and SortArmyList follows it to its
        // sorted place.
        if (gameState.turnNumber >= 2 && n < armySizeLimit) {
            s.extraRow = n;
            push(0, 0);
        }
    } else if (tab == kPanelTabSquads) {
        const CPlaNode* platoon = NodeAt(GetPlayerSquadParent());
        // All four child slots are pushed, empty ones too, each keyed by its place. The fifth row
        // is the reserve row, which has no entry, so the layout uses 5 rows.
        for (int i = 0; platoon && i < 4; ++i)
            push(platoon->children[i], i);
        s.reserveRow = 4;
    } else {
        for (int slot = 1; slot <= kArmyListLastItem; ++slot) {
            if (!ItemInUse(slot)) continue;
            const CItem& it = ItemAt(slot);
            // Items held by a volunteer are left out. The owner index is clamped to the character
            // table before it is read.
            if (it.owner != 0 &&
                (gameState.chrTable[std::min<int>(it.owner, kChrSlots - 1)].flags & kChrVolunteer))
                continue;
            const bool magic = GetItemKind(it.kind).itemClass == kClassMagic;
            // Magic-class items go only to the magic tab, and all other classes go only to the
            // weapons tab.
            if (magic == (tab == kPanelTabMagic)) push(slot, slot);
        }
    }
    // The last index must be set before SortArmyList, which reads it. The layout comes last so it
    // restores the tab's saved scroll over the new row count.
    LastIndex() = n - 1;
    SortArmyList(tab, gameState.listSort[tab - kPanelTabSoldiers]);
    LayoutArmyList(s.savedScroll[tab - kPanelTabSoldiers], tab == kPanelTabSquads ? 5 : n);
}

void BuildSoldierRanking() {
    // The counts are refreshed first, and each soldier's stats are recalculated so cachedForce is
    // current. Ties are broken by the computed force, as under soldier key 1.
    RecountArmy();
    CSortList ranking;
    // If the ranking list cannot be allocated, the ranks keep their old values.
    if (ranking.Alloc(kLastPlayerUnit) != 0) return;
    int32_t n = 0;
    for (int i = 1; i <= kLastPlayerUnit; ++i) {
        CChr& c = gameState.chrTable[i];
        if (!IsArmyUnit(c)) continue;
        ChrRecalcStats(c, false);
        ranking[n].item = i;
        ranking[n].key = static_cast<intptr_t>(int64_t(c.cachedForce) * 10000 + ChrComputeForce(c, 0));
        ++n;
    }
    // The ascending sort is reversed, so entry 0 is the strongest soldier and gets rank 1. Ranks
    // past 255 stay at 255. With fewer than two soldiers there is nothing to order.
    if (n >= 2) {
        ranking.SortByKey(n - 1);
        ranking.Reverse(n - 1);
    }
    for (int32_t i = 0; i < n; ++i)
        gameState.chrTable[ranking[i].item].forceRank = static_cast<uint8_t>(std::min(i + 1, 255));
}

bool HasPendingArmySelection() {
    const ArmyScreenState& s = armyScreenState;
    return s.unitToMove || s.itemInFocus || s.unitEquipping;
}

// Only an equipping selection changes the list here. With refill it is rebuilt for the normal tab,
// and with keys the focus goes to its first row.
void CancelArmySelection(int refill) {
    ArmyScreenState& s = armyScreenState;
    s.flags &= ~(kArmyFromSquadEditor | kArmyCtrlReorder);
    s.unitToMove = nullptr;
    s.listKind = 0;
    s.itemInFocus = nullptr;
    if (s.unitEquipping) {
        s.unitEquipping = nullptr;
        if (refill) FillArmyList();
        if (!InPointerMode()) {
            s.listFocus = 1;
            listView.cursorRow = 0;
        }
    }
}

int SwitchArmyTab(int tab, int keepScroll) {
    ArmyScreenState& s = armyScreenState;
    // The scroll of the tab being left is saved, so switching back restores it through
    // FillArmyList.
    if (keepScroll && s.panelTab >= kPanelTabSoldiers && s.panelTab <= kPanelTabMagic)
        s.savedScroll[s.panelTab - kPanelTabSoldiers] = listView.scroll;
    s.panelTab = static_cast<int8_t>(tab);
    s.panelStep = 0;
    s.subView = 0;
    baseButtons[2].state = kButtonNormal;
    // With panelStep at 0 and no animation, the HUD is drawn without the panel frame. This is the
    // picture the dissolve starts from.
    RefreshBasePhaseHud(workSurface, 0);
    // During equipping the list keeps its current rows and is not rebuilt.
    if (!s.unitEquipping) FillArmyList();
    // The picture the next eight frames dissolve into.
    RefreshBasePhaseHud(sceneSurfaces[0], 1);
    DrawBasePanelList(sceneSurfaces[0].GetView());
    if (tab == kPanelTabWeapons && gameState.turnNumber >= 3 && !(gameState.flags & kGameFlagWeaponsHint)) {
        // The first look at the weapons list from turn 3 explains it once.
        gameState.flags |= kGameFlagWeaponsHint;
        // The hint takes the place of the dissolve, so the kept HUD gets the open panel's frame
        // here, as the dissolve's last step would give it.
        s.panelStep = 9;
        RefreshBasePhaseHud(workSurface, 1);
        // Without a saved screen the hint is skipped, but the flag is already set, so it never
        // shows.
        if (!savedScreen.pixels) return 0;
        DrawBasePhase(savedScreen.GetView(), 1, 0, 0);
        if (DissolveIn(screenView, savedScreen.GetView(), 25) == -1) return -1;
        // The screen is darkened and blurred behind the hint. Then one example row for item slot 1
        // is drawn at 200, 90 under message 659.
        ApplyShadeTable(screenView, 2);
        BlurRect(screenView, 2, 0, 0, kScreenWidth, kScreenHeight);
        DrawWeaponRow(screenView, screenView, 200, 90, 1, true, true, false, false);
        return ShowMessage(659, 0, 0, 50) == -1 ? -1 : 0;
    }
    return 0;
}

int ClickArmyList(int row) {
    ArmyScreenState& s = armyScreenState;
    if (s.panelTab >= kPanelTabSoldiers && s.panelTab <= kPanelTabMagic)
        s.savedScroll[s.panelTab - kPanelTabSoldiers] = listView.scroll;
    ResetListViewInput();
    if (row < 0) return 0;
    // A row that is only partly in view is first scrolled into view. That click does nothing else,
    // and a second click acts on the row.
    if (listView.EnsureVisible(row)) {
        PlayUiSound(2);
        return 0;
    }
    // The recruiting row must be tested before the general soldier case below, which would
    // otherwise treat it as item 0. The ranking is rebuilt because recruiting can change the army.
    if (s.panelTab == kPanelTabSoldiers && row == s.extraRow) {
        // The recruiting row opens the volunteers.
        if (OpenListScreen(kListVolunteers) == -1) return -1;
        BuildSoldierRanking();
    } else if (s.panelTab == kPanelTabSquads) {
        if (SquadMemberMenu(row) == -1) return -1;
    } else if (s.panelTab == kPanelTabWeapons || s.panelTab == kPanelTabMagic) {
        if (ItemActionMenu(row, 0, 0) == -1) return -1;
    } else if (s.panelTab == kPanelTabSoldiers) {
        PlayUiSound(21);
        // Rows beyond the list, or an entry outside 1..kChrSlots-1, open no page, but keyboard
        // focus still moves to the row.
        const int unit = row < ArmyListRows() ? static_cast<int>(battleObject.armyList[row].item) : 0;
        if (unit > 0 && unit < kChrSlots) {
            // The page closes back into the panel it came from.
            if (RunSoldierStatus(&gameState.chrTable[unit], row, false) == -1) return -1;
        }
        if (!InPointerMode()) {
            s.listFocus = 1;
            listView.cursorRow = static_cast<int16_t>(row);
            PlayUiSound(21);
        }
    }
    // One frame is pumped so the click's result shows, unless the session is going back to the
    // title.
    if ((sessionFlags & kSessionReturnToTitle) == 0 && PumpFrame(0) == -1) return -1;
    return 0;
}

int HitTestArmyList(CButtonSet& set) {
    // While a button of the set is being pressed, the list reports no row.
    if (set.state > kButtonNormal) return -1;
    if (inputState.wheel != 0) PlayUiSound(2);
    listView.Update(screenView, true);
    const int px = inputState.pointerX, py = inputState.pointerY;
    const bool inside = px >= listView.x && px < listView.x + listView.width && py >= listView.y &&
                        py < listView.y + listView.height;
    int row = -1;
    if (inside && listView.rowHeight > 0) {
        // With the pointer at y 250, the list at 103, a scroll of 148 and 74-pixel rows, the row
        // is (147 + 148) / 74 = 3.
        const int r = (py - listView.y + listView.scroll) / listView.rowHeight;
        // The squad editor's empty row and the squads panel's reserve row (the soldiers in no
        // squad) have no entry of their own but are rows of the list.
        const int rows =
            std::max({ArmyListRows(), armyScreenState.extraRow + 1, armyScreenState.reserveRow + 1});
        if (r >= 0 && r < rows) row = r;
    }
    // A finished tap leaves its position in tapX. Clearing it makes each tap report its row once.
    if (listView.drag.tapX >= 0) {
        listView.drag.tapX = listView.drag.tapY = -1;
        return row;
    }
    const bool moving = listView.drag.lastX >= 0 || listView.drag.inertia != 0 || listView.bar.dragging;
    // The hover sound plays only when the hovered row changes while the list is not being dragged
    // or coasting.
    if (!moving && row != armyScreenState.hoveredRow) {
        armyScreenState.hoveredRow = row;
        PlayUiSound(8);
    }
    return -1;
}
