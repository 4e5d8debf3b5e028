// The item action menu and the enhancement of an item by destroying another, with its level-ups.
#include "screens/army/item_actions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "army/field/battle.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/session_state.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/data/sjis.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/list_view.h"
#include "engine/ui/message_box.h"
#include "engine/ui/screen_copy.h"
#include "engine/ui/text_entry.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/army_screen_state.h"
#include "screens/army/item_actions_internal.h"
#include "screens/army/item_rows.h"
#include "screens/army/list_screen.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/soldier_status.h"
#include "screens/army/status_rows.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/treasure_missions.h"
#include "screens/scene_redraw.h"

using namespace itemact;

namespace {

// Material the enhancement list's check box lets go without asking: low grade, never enhanced,
// not locked, without the special ability.
bool IsPlainMaterial(const CItem& it) {
    return GetItemKind(it.kind).grade <= 4 && it.exp == 0 && it.upgrade == 0 && !(it.flags & kItemLocked) &&
           it.ability != kAbilityVelis;
}

// The list screen redrawn over its saved picture, with the cursors.
void RedrawList() {
    RedrawListScreen(screenView, true, true);
}

// The level-up picture's page: the screen copied into a surface of its own.
int CopyScreenPage(CSurface& page) {
    // The page is allocated only while it has no pixels; a failed Alloc gives -1. The current
    // screen is then copied into it.
    if (!page.pixels && page.Alloc(kScreenWidth, kScreenHeight) != 0) return -1;
    CopyScreenToSurface(page);
    return 0;
}

} // namespace

void itemact::DrawGainChoicePage(const SurfaceView& view, int item) {
    const CItem& it = ItemAt(item);
    DrawWindowTextBox(view, 0, -160, langText.Get(kTextChooseGain));
    // Centred across the screen with its top at y 362: the tooltip comes right under the row.
    DrawWeaponRow(view, view, 239, 362, item, true, true, false, (it.flags & kItemLocked) != 0);
    // The ability tooltip is drawn only for items with a nonzero ability.
    if (it.ability != 0) DrawAbilityTooltip(view, 236, 448, item);
}

namespace {

// One level reached: the caption page, the ability, the offered gains and the choice.
int RunLevelUp(int item) {
    CItem& it = gameState.itemTable[item];
    const bool magic = IsMagicWeapon(item);
    char text[256];

    PlayUiSound(69);
    // The level is counted and kLevelExp subtracted before anything is shown. An abort later in
    // this function therefore still leaves the level applied, and EnhanceItem's loop sees the
    // reduced exp.
    it.upgrade = static_cast<uint8_t>(it.upgrade + 1);
    it.exp = static_cast<uint16_t>(it.exp - kLevelExp);
    RedrawList();
    char name[64];
    ItemName(name, item);

    CSurface page;
    if (CopyScreenPage(page) != 0) return -1;
    const SurfaceView pageView = page.GetView();
    // The copied screen is shaded and captioned on the page, and the job dissolves it in and waits
    // for a click.
    ApplyShadeTable(pageView, 3);
    FormatText(text, langText.Get(magic ? kTextLevelMagic : kTextLevelWeapon), {name});
    DrawCaptionBand(pageView, 0, 100, text, CurrentLanguageFont());
    CScreenJob job(&page);
    if (sceneSurfaces[0].pixels) job.SetSurfaces(&sceneSurfaces[0]);
    if (job.Show(kTransitionDissolve, 30) == -1) return -1;
    if (job.WaitClick(2) == -1) return -1;

    // The random source is seeded from the item and its new level before the ability roll and the
    // gain rolls.
    SeedEnhanceRandom(item, it.upgrade);
    if (RollLevelAbility(item, it.upgrade, text) != 0) {
        PlayUiSound(71);
        ApplyShadeTable(pageView, 2);
        BlendRect(pageView, 0, 0, pageView.width, pageView.height, 10, 60, 120, 0.5f);
        DrawAutoTextBox(pageView, 0, 0, text, CurrentLanguageFont(), 0x7fc2);
        DrawAbilityTooltip(pageView, 236, 320, item);
        if (job.Show(kTransitionDissolve, 30) == -1) return -1;
        if (job.WaitClick(2) == -1) return -1;
        // Answer 0 is yes and leads to the rename; -1 aborts the level-up.
        const int answer = MessageDialog(0, langText.Get(kTextRenameAsk), kDialogYesNo, kBackdropNone, 3, -1);
        if (answer == -1) return -1;
        if (answer == 0 && RenameItem(item, true) == -1) return -1;
    }

    EnhanceGain gains[kGainListSize];
    RollEnhanceGains(item, gains);
    int count = 0;
    // Reading stops at kGainListEnd or after kGainListSize - 1 entries. Each gain is formatted
    // into a choice buffer with the text id offset by its stat.
    while (count < kGainListSize - 1 && gains[count].stat != kGainListEnd) {
        FormatText(choiceTextBuffers[count], langText.Get(kTextGainFirst + gains[count].stat),
                   {static_cast<int>(gains[count].gain)});
        ++count;
    }

    RedrawList();
    BlurRect(screenView, 2, 0, 0, screenView.width, screenView.height);
    ApplyShadeTable(screenView, 2);
    BlendRect(screenView, 0, 0, screenView.width, screenView.height, 48, 144, 56, 0.3f);
    DrawGainChoicePage(screenView, item);
    PlayUiSound(9);
    CopyScreenToSurface(page);
    if (job.Show(kTransitionDissolve, 30) == -1) return -1;
    PlayUiSound(21);

    ChoiceDialogArgs args;
    args.yOffset = -32;
    args.texts = choiceTexts;
    args.count = count;
    args.chooseSound = 3;
    args.cancelSound = -2;
    args.japaneseFont = IsJapanese();
    args.initial = InPointerMode() ? -1 : 0;
    // With no gains the dialog is skipped and chosen becomes 1. The clamp keeps entry between 0
    // and count - 1, and is 0 when count is 0.
    const int chosen = count > 0 ? ChoiceDialog(args) : 1;
    if (chosen == -1) return -1;
    const int entry = std::clamp(chosen, 1, std::max(count, 1)) - 1;
    PlayUiSound(20);
    PlayUiSound(70);
    if (count > 0) {
        // With no gains, nothing is applied or logged, but the army is still recounted.
        ApplyEnhanceGain(item, gains[entry]);
        ItemName(name, item); // it may have been renamed on the way
        char line[512];
        std::snprintf(line, sizeof line, "%s : %s", name, choiceTexts[entry]);
        battleLog.Add(line);
    }
    RecountArmy();
    // Each level of a magic weapon reports to the enhancement treasure mission.
    if (magic && UnlockTreasureMission(kMissionEnhanceMagic, 1) == -1) return -1;
    RedrawList();
    return 0;
}

} // namespace

int EnhanceItem(int target, int material) {
    // Returns 1 when the target gained exp, 0 when nothing changed, and -1 on an aborted dialog or
    // transition.
    soldierHover = SoldierHoverTimer{};
    // An invalid target or material returns 0 with no sound. The same item twice, or a target
    // already at its maximum upgrade, plays sound 1 instead.
    if (!ValidItem(target) || !ValidItem(material)) return 0;
    CItem& it = gameState.itemTable[target];
    if (target == material || it.upgrade >= MaxUpgrade(it)) {
        PlayUiSound(1);
        return 0;
    }
    const int font = CurrentLanguageFont();
    BlurDarkenScreen();
    const SurfaceView& v = screenView;
    const CItem& mat = ItemAt(material);
    DrawWeaponRow(v, v, 239, 60, target, true, true, false, (it.flags & kItemLocked) != 0);
    DrawWeaponRow(v, v, 239, 177, material, true, true, false, (mat.flags & kItemLocked) != 0);
    if (const CChr* owner = OwnerOf(it)) {
        char ownerName[64];
        FitName(ownerName, owner->name);
        DrawNameTag(v, v, 727, 62, ownerName);
    }
    mainImage.Draw(v, v, 410, 143, 2);

    const int raw = CompareItemPower(target, material);
    // A material worth nothing to this target shows the no-gain box. A failed box gives -1.
    if (raw <= 0) {
        PlayUiSound(1);
        return ShowMessageBox(screenView, langText.Get(kTextNoGain), 0, 30, font, 0) < 0 ? -1 : 0;
    }
    const EnhanceAmounts a = ComputeEnhanceAmounts(target, raw);
    DrawAlphaText(v, v, 233, 64, "Enhance", 5, 2);
    DrawAlphaText(v, v, 233, 181, "Destroy", 5, 2);

    // The question is skipped only when the first list check box is set and the material is plain.
    const bool skipAsk = (armyScreenState.flags & kArmyListCheck1) && IsPlainMaterial(mat);
    if (!skipAsk) {
        char targetName[64], materialName[64], text[512];
        ItemName(targetName, target);
        ItemName(materialName, material);
        // gain and newExp are passed as whole part and first decimal digit. For example, 1234
        // becomes 12 and 3.
        FormatText(text, langText.Get(kTextEnhanceAsk),
                   {targetName, a.gain / 100, (a.gain / 10) % 10, a.newExp / 100, (a.newExp / 10) % 10,
                    materialName});
        PlayUiSound(6);
        const int answer = MessageDialog(100, text, kDialogOkCancel, kBackdropNone, 3, -1);
        // Only answer 0 goes on. Any other answer cancels, and a negative one aborts with -1.
        if (answer != 0) return answer < 0 ? -1 : 0;
    }

    PlayUiSound(37);
    it.exp = static_cast<uint16_t>(a.newExp);
    DeleteItem(material);
    // The top row is taken before the material's deletion refills the list, so the same row is
    // scrolled back to the top.
    const int topRow = listView.rowHeight > 0 ? listView.scroll / listView.rowHeight : 0;
    FillArmyListByKind(armyScreenState.listKind);
    ScrollRowToTop(topRow);

    // Below one level's exp the gain is only logged as a percentage, and the function returns.
    if (it.exp < kLevelExp) {
        BlurDarkenScreen();
        int percent = 0, tenths = 0;
        GetItemExpPercent(target, &percent, &tenths);
        char line[256];
        FormatText(line, langText.Get(kTextEnhanceExp), {percent, tenths});
        battleLog.Add(line);
        PlayUiSound(19);
        RecountArmy();
        RedrawList();
        return 1;
    }
    // Each RunLevelUp subtracts kLevelExp, so enough exp for two levels runs two level-ups. Exp
    // left over at the maximum upgrade stays on the item.
    while (it.exp >= kLevelExp && it.upgrade < MaxUpgrade(it)) {
        if (RunLevelUp(target) == -1) return -1;
    }
    return 1;
}

int ItemActionMenu(int row, int itemSlot, int magic) {
    ArmyScreenState& s = armyScreenState;
    // With no row and no item slot, the list screen opens with table slot 0 as the item in focus.
    if (row < 0 && itemSlot == 0) {
        s.itemInFocus = &gameState.itemTable[0];
        const int r = OpenListScreen(magic ? kListMagic : kListWeapons);
        CancelArmySelection(1);
        return r == -1 ? -1 : 0;
    }
    int item = itemSlot;
    if (row >= 0) {
        if (row >= ArmyListRows()) return 0;
        // A row's item comes from armyList; otherwise the slot passed in is used.
        item = static_cast<int>(battleObject.armyList[row].item);
    }
    if (!ValidItem(item)) return 0;
    CItem& it = gameState.itemTable[item];
    const bool fromList = row >= 0;
    const bool isMagic = IsMagicWeapon(item);

    // After case 2 has stored a unit, picking an item equips it instead of opening the menu. The
    // panel tab is then rebuilt and scrolled to the first row whose item that unit owns.
    if (CChr* equipping = s.unitEquipping) {
        const int r = EquipItemOnUnit(*equipping, item);
        // Zero or a negative result from EquipItemOnUnit is returned as it is, and the equipping
        // state is kept.
        if (r <= 0) return r;
        CancelArmySelection(0);
        if (SwitchArmyTab(s.panelTab, 1) == -1) return -1;
        const int rows = ArmyListRows();
        for (int i = 0; i < rows; ++i) {
            if (ItemAt(static_cast<int>(battleObject.armyList[i].item)).owner == equipping->index) {
                ScrollRowToTop(i);
                break;
            }
        }
        s.listFocus = 1;
        listView.cursorRow = static_cast<int16_t>(InPointerMode() ? -1 : 0);
        if (!InPointerMode()) PlayUiSound(21);
        MarkUnsaved();
        return 1;
    }

    // Holding Ctrl toggles the lock without opening the menu.
    if (inputState.heldInput & kInCtrl) {
        ToggleItemLock(item);
        return 0;
    }

    PlayUiSound(21);
    DimScene(3, false);
    ShowItemNameBox(item);

    const ItemMenuEntries entries = GetItemMenuEntries(item, fromList);
    // The five entry texts come from GetItemMenuEntries, which also supplies the disabled mask and
    // the keyboard's first entry.
    for (int i = 0; i < 5; ++i)
        CopyTextSjis(choiceTextBuffers[i], kChoiceTextSize, langText.Get(entries.text[i]));
    ChoiceDialogArgs args;
    args.texts = choiceTexts;
    args.count = 5;
    args.chooseSound = 3;
    args.disabledMask = entries.disabledMask;
    args.japaneseFont = IsJapanese();
    args.initial = InPointerMode() ? -1 : entries.initial;
    const int chosen = ChoiceDialog(args);
    // 0 and -1 from the dialog are passed back unchanged.
    if (chosen <= 0) return chosen;

    CChr* owner = OwnerOf(it);
    switch (chosen) {
    case 1:
        // Entry 1 is either the lock toggle or the owner's status page. An unowned item does
        // nothing here.
        if (entries.lockEntry) {
            ToggleItemLock(item);
            return 0;
        }
        if (!owner) return 0;
        if (RunSoldierStatus(owner, row, true) == -1) return -1;
        if (!InPointerMode()) {
            s.listFocus = 1;
            listView.cursorRow = static_cast<int16_t>(row);
        }
        return 0;
    case 2:
        // Outside the list this opens the weapon or magic list with this item in focus. In the
        // list, an unowned item opens the holders list, and an owned item starts equipping mode
        // for its owner with the equippable items of its class.
        if (!fromList) {
            s.itemInFocus = &it;
            const int r = OpenListScreen(isMagic ? kListMagic : kListWeapons);
            CancelArmySelection(1);
            return r == -1 ? -1 : 0;
        }
        if (!owner) {
            s.itemInFocus = &it;
            if (OpenListScreen(kListItemHolders) == -1) return -1;
            CancelArmySelection(0);
            return SwitchArmyTab(s.panelTab, 1) == -1 ? -1 : 1;
        }
        PlayUiSound(22);
        s.unitEquipping = owner;
        FillEquippableItemList(GetItemKind(it.kind).itemClass);
        LayoutArmyList(0, ArmyListRows());
        // Step 0 makes the refilled panel dissolve in again.
        s.panelStep = 0;
        RefreshBasePhaseHud(workSurface, 0);
        RefreshBasePhaseHud(sceneSurfaces[0], 1);
        if (sceneSurfaces[0].pixels) DrawBasePhase(sceneSurfaces[0].GetView(), 1, 0, 0);
        if (!InPointerMode()) {
            s.listFocus = 1;
            listView.cursorRow = 0;
            PlayUiSound(21);
        }
        return 1;
    case 3: {
        // The enhance flag is set only for the length of the list screen call.
        s.flags |= kArmyEnhanceMode;
        s.itemInFocus = &it;
        // An unowned item from the list makes chrTable[0] the current unit.
        if (fromList) currentUnit = owner ? owner : &gameState.chrTable[0];
        const int r = OpenListScreen(isMagic ? kListMagic : kListWeapons);
        s.flags &= ~kArmyEnhanceMode;
        CancelArmySelection(1);
        return r == -1 ? -1 : 0;
    }
    case 4:
        return RenameItem(item, false) == -1 ? -1 : 0;
    case 5: {
        PlayUiSound(6);
        GrayscaleRect(screenView, 0, 0, screenView.width, screenView.height);
        char name[64], text[512];
        ItemName(name, item);
        // An owned magic weapon is unequipped rather than deleted; every other item is deleted.
        const bool removeMagic = owner && isMagic;
        if (removeMagic) {
            char ownerName[64];
            FitName(ownerName, owner->name);
            FormatText(text, langText.Get(kTextRemoveMagicAsk), {ownerName, name});
        } else {
            FormatText(text, langText.Get(kTextDiscardAsk), {name});
        }
        const int answer = MessageDialog(0, text, kDialogOkCancel, kBackdropBlur, 3, -1);
        if (answer != 0) return answer < 0 ? -1 : 0;
        char line[512];
        if (removeMagic) {
            UnequipMagicWeapon(*owner);
            FormatText(line, langText.Get(kTextRemoveLog), {name});
        } else {
            PlayUiSound(23);
            FormatText(line, langText.Get(kTextDiscardLog), {name});
            DeleteItem(item);
        }
        battleLog.Add(line);
        // The soldier ranking is rebuilt after the item leaves, and the panel is refilled only
        // when the menu came from the list.
        BuildSoldierRanking();
        if (fromList && SwitchArmyTab(s.panelTab, 1) == -1) return -1;
        MarkUnsaved();
        return 0;
    }
    default:
        return 0;
    }
}
