/*
 * Carries out the actions on one item of the army: the item menu's entry table, the experience and
 * seeded stat draws of an enhancement, the ability a level gives, lock toggling, renaming,
 * equipping with an owner swap, and the armyList fills that offer items or soldiers. Items live in
 * gameState.itemTable and units in gameState.chrTable, and every action checks its slot with
 * ValidItem first. The enhancement draws all read randState, so SeedEnhanceRandom has to run
 * before RollEnhanceGains and RollLevelAbility for a level-up's results to follow from the item
 * and its new level. Each fill clears battleObject.armyList, appends rows with PushRow, then
 * stores the last row index in owner[0] and sorts or lays out the list.
 */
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
#include "screens/army/soldier_rows.h"
#include "screens/army/soldier_status.h"
#include "screens/army/status_rows.h"
#include "screens/base/army_panel.h"
#include "screens/base/base_phase.h"
#include "screens/campaign/treasure_missions.h"
#include "screens/scene_redraw.h"

// Plain character storage that the dialogs write into, while choiceTexts gives the same six
// buffers as the const char* table that choice dialogs take; the table's six initialisers match
// kChoiceTextCount.
char choiceTextBuffers[kChoiceTextCount][kChoiceTextSize];
const char* choiceTexts[kChoiceTextCount] = {choiceTextBuffers[0], choiceTextBuffers[1],
                                             choiceTextBuffers[2], choiceTextBuffers[3],
                                             choiceTextBuffers[4], choiceTextBuffers[5]};

using namespace itemact;

namespace itemact {

// Slot 0 stands for no item, so it is rejected together with slots past kLastItemSlot and slots
// not in use.
bool ValidItem(int item) {
    return item >= 1 && item <= kLastItemSlot && ItemInUse(item);
}

// The kind's maxAbilityLevel also serves as the cap on an item's upgrade level, both for the
// enhancement room and for disabling the menu's enhance entry.
int MaxUpgrade(const CItem& it) {
    return GetItemKind(it.kind).maxAbilityLevel;
}

// The unit owning an item, or null (an owner number outside the unit table counts as none).
CChr* OwnerOf(const CItem& it) {
    // Owner 0 means the item is free; a unit slot whose index is 0 is empty, so an item pointing
    // at it also counts as unowned.
    if (it.owner == 0 || it.owner >= kChrSlots) return nullptr;
    CChr& c = gameState.chrTable[it.owner];
    return c.index != 0 ? &c : nullptr;
}

// A name cut to the given width in the font of the language, never splitting a character.
void FitName(char (&dst)[64], const char* src, int width) {
    // A null source is copied as an empty text before the width cut.
    CopyTextSjis(dst, sizeof dst, src ? src : "");
    pfFonts[CurrentLanguageFont()].TruncateToWidth(dst, width);
}

void ItemName(char (&dst)[64], int item) {
    FormatItemNameBySlot(dst, sizeof dst, item, kNameWidth);
}

// The kind's name in the language in use: the language file's in Japanese, the built-in one
// otherwise.
const char* KindNameInLanguage(int kind) {
    return GetItemKindName(kind, IsJapanese());
}

// The current picture blurred four times and darkened through table 2 (the equip and enhance
// confirmations).
void BlurDarkenScreen() {
    BlurRect(screenView, 4, 0, 0, screenView.width, screenView.height);
    ApplyShadeTable(screenView, 2);
}

void ScrollRowToTop(int row) {
    // The drag state is forgotten first, so that a drag still in progress cannot pull the view
    // away from the row just scrolled to; negative rows are treated as row 0.
    listView.drag.Reset();
    listView.dragRow = -1;
    listView.bar.dragging = 0;
    listView.ScrollToRow(std::max(row, 0));
}

} // namespace itemact

namespace {

int ShowRefusal(const char* text) {
    // Darkens the picture through table 3 under the message; a negative result from the box,
    // meaning the window is closing, becomes -1 and any other answer becomes 0, the refusal
    // result.
    ApplyShadeTable(screenView, 3);
    return ShowMessageBox(screenView, text, 0, 0, CurrentLanguageFont(), 0) < 0 ? -1 : 0;
}

bool ListHasRoom(const CSortList& list, int32_t n) {
    // A list without storage counts as full, so PushRow never writes through a null entries
    // pointer.
    return list.entries && n < list.capacity;
}

// Appends one row; false when the list is full.
bool PushRow(int32_t& n, intptr_t item, intptr_t key) {
    CSortList& list = battleObject.armyList;
    if (!ListHasRoom(list, n)) return false;
    list[n].item = item;
    list[n].key = key;
    list[n].subKey = 0;
    ++n;
    return true;
}

// The panel tab an item list shows under, then the tab's own sort.
void FinishItemList(int itemClass, int32_t n) {
    // owner[0] holds the index of the last row, so an empty fill stores -1. The panel tab only
    // moves to the weapons or magic tab from a tab at or below kPanelTabSquads, and each tab's
    // saved sort is read from listSort counted from kPanelTabSoldiers.
    battleObject.armyList.owner[0] = n - 1;
    ArmyScreenState& s = armyScreenState;
    if (s.panelTab <= kPanelTabSquads)
        s.panelTab = static_cast<int8_t>(itemClass == kClassMagic ? kPanelTabMagic : kPanelTabWeapons);
    SortArmyList(s.panelTab, gameState.listSort[s.panelTab - kPanelTabSoldiers]);
}

bool OwnedByVolunteer(const CItem& it) {
    // Items whose owner carries kChrVolunteer are left out of the equippable list.
    const CChr* owner = OwnerOf(it);
    return owner && (owner->flags & kChrVolunteer);
}

} // namespace

int RollLevelAbility(int item, int newLevel, char (&text)[256]) {
    if (!ValidItem(item)) return 0;
    CItem& it = gameState.itemTable[item];
    const ItemKindRow& kind = GetItemKind(it.kind);
    // An item with an ability tries to raise it: 32% when it is the kind's own ability, 16%
    // otherwise. The message is formatted before the ability changes, so it names the ability as
    // it was before the raise.
    if (it.ability != 0) {
        const int upgraded = LookupAbilityUpgrade(item);
        if (upgraded == 0) return 0;
        const uint32_t chance = it.ability == kind.ability ? 32 : 16;
        if (RandBelow(100) >= chance) return 0;
        FormatText(text, langText.Get(kTextAbilityUp), {GetItemAbilityName(item)});
        it.ability = static_cast<uint8_t>(upgraded);
        return 1;
    }
    // Without an ability, an item below its kind's maximum level that is not magic gets one only
    // when the draw is below 85 + 10 * newLevel: 85% at level 0, 95% at level 1, and from level 2
    // up the threshold reaches 105, so the draw always passes. Magic items, and items at the
    // maximum level, always get one.
    const bool below = newLevel < kind.maxAbilityLevel;
    if (below && kind.itemClass != kClassMagic && RandBelow(100) >= static_cast<uint32_t>(85 + 10 * newLevel))
        return 0;
    it.ability = static_cast<uint8_t>(PickRandomAbility(item));
    // A new ability starts at ability level 0; the message is formatted after the ability is
    // stored, so it names the new one.
    it.abilityLevel = 0;
    FormatText(text, langText.Get(kTextNewAbility), {GetItemAbilityName(item)});
    return 1;
}

ItemMenuEntries GetItemMenuEntries(int item, bool fromList) {
    const CItem& it = ItemAt(item);
    const ItemKindRow& kind = GetItemKind(it.kind);
    const bool owned = it.owner != 0;
    const bool magic = kind.itemClass == kClassMagic;
    ItemMenuEntries e{};
    // Entry 0 is the owner's status page only for an owned item picked from a list row; otherwise
    // it locks or unlocks.
    e.lockEntry = !(owned && fromList);
    e.text[0] = e.lockEntry ? kTextLockEntry : kTextOwnerStatus;
    e.text[1] = owned ? kTextEquipOwned : kTextEquipFree;
    e.text[2] = kTextEnhance;
    e.text[3] = kTextRename;
    e.text[4] = owned && magic ? kTextRemove : kTextDiscard;
    uint32_t mask = 0;
    // An owned weapon cannot be discarded (entry 4), while an owned magic weapon can be removed. A
    // free item cannot open its entry 0 when it was not picked from a list or has kAbilityVelis,
    // and cannot be discarded while locked or when its kind's randomWeight is -2 or lower.
    if (owned) {
        if (!magic) mask |= 1u << 4;
    } else {
        if (!fromList || it.ability == kAbilityVelis) mask |= 1u << 0;
        if ((it.flags & kItemLocked) || kind.randomWeight <= -2) mask |= 1u << 4;
    }
    // Enhancing is disabled once the upgrade level reaches the kind's maximum. The cursor starts
    // on the equip entry (1) for an owned item, on entry 0 otherwise.
    if (it.upgrade >= kind.maxAbilityLevel) mask |= 1u << 2;
    e.disabledMask = mask;
    e.initial = owned ? 1 : 0;
    return e;
}

EnhanceAmounts ComputeEnhanceAmounts(int target, int rawGain) {
    const CItem& it = ItemAt(target);
    EnhanceAmounts a{};
    a.gain = std::clamp(rawGain, 0, kMaxGain);
    // Example: maximum level 5 and upgrade level 3 give a room of 20000; with exp 15000 and a gain
    // of 8000 the result is min(20000, 23000) = 20000. Room is clamped at 0 when the upgrade level
    // already exceeds the maximum.
    a.room = std::clamp((MaxUpgrade(it) - it.upgrade) * kLevelExp, 0, kMaxGain);
    a.newExp = std::min(a.room, static_cast<int>(it.exp) + a.gain);
    return a;
}

uint32_t EnhanceSeedWord(int item, int newLevel) {
    const CItem& it = ItemAt(item);
    const uint32_t serial = static_cast<uint32_t>(it.serial);
    // Kind in the top byte and level from bit 16 are added to the serial with unsigned
    // wrap-around: serial 0x1234, kind 3 and level 2 give 0x03021234. A sum that wraps to exactly
    // 0 falls back to the serial alone.
    const uint32_t sum =
        serial + (static_cast<uint32_t>(it.kind) << 24) + (static_cast<uint32_t>(newLevel) << 16);
    return sum != 0 ? sum : serial;
}

void SeedEnhanceRandom(int item, int newLevel) {
    SeedRand(randState, EnhanceSeedWord(item, newLevel));
}

void RollEnhanceGains(int item, EnhanceGain* list) {
    if (!list) return;
    // Every entry starts as the end marker, so entries past the drawn count read as the end of the
    // list.
    for (int i = 0; i < kGainListSize; ++i)
        list[i] = EnhanceGain{kGainListEnd, 0};
    const CItem& it = ItemAt(item);
    const ItemKindRow& kind = GetItemKind(it.kind);
    const int level = it.upgrade;
    auto draw = [] { return RandNext(randState); };

    int count = 3;
    // Even levels always offer three gains; odd levels offer three 15% of the time and two
    // otherwise. The number and order of draws depend on these branches, so reproducing a roll
    // needs both the same seed and the same item state.
    if (level % 2 != 0) count = draw() % 100 < 15 ? 3 : 2;

    // From level 25 up the draw's range would be empty: the base gain is 2 without a draw.
    uint32_t m = 0;
    // At level 0 the draw falls in 0..49, so a base gain of 2 comes 10 times in 50; at level 20
    // the range is 0..9 and the base is always 2.
    if (level < 25) m = draw() % static_cast<uint32_t>(50 - 2 * level);
    int base = m < 10 ? 2 : 1;
    // An item at or beyond its kind's maximum level gets one more point on each plain gain.
    if (level >= kind.maxAbilityLevel) ++base;

    const bool abilityCanGrow = it.ability != 0 && it.abilityLevel < GetAbility(it.ability).enhanceThreshold;
    // Index 5, the ability level, is offered only while the item has an ability whose level is
    // still below its enhance threshold.
    const uint32_t indices = abilityCanGrow ? 6 : 5;
    auto taken = [&](int upto, uint32_t index) {
        for (int j = 0; j < upto; ++j)
            if (list[j].stat == index) return true;
        return false;
    };
    for (int i = 0; i < count; ++i) {
        for (;;) {
            uint32_t index = draw() % indices;
            // Each offered stat is different: a repeated index is drawn again.
            if (taken(i, index)) continue;
            // For bows, a drawn fourth stat is replaced 90% of the time by one of stats 0 to 3,
            // drawn again if that stat is already offered.
            if (kind.itemClass == kClassBow && index == 4 && draw() % 100 < 90) {
                index = draw() & 3;
                if (taken(i, index)) continue;
            }
            list[i].stat = static_cast<uint8_t>(index);
            break;
        }
    }
    bool special = false;
    for (int i = 0; i < count; ++i) {
        EnhanceGain& g = list[i];
        g.gain = static_cast<uint8_t>(base);
        // The fourth stat and the ability level always offer 1 (swords' fourth stat offers 2 at
        // 18%); when either is offered, every plain stat offering 1 is raised to 2.
        if (g.stat == 4 || g.stat == 5) {
            special = true;
            g.gain = 1;
            if (g.stat == 4 && kind.itemClass == kClassSword && draw() % 100 < 18) g.gain = 2;
        }
    }
    if (special) {
        for (int i = 0; i < count; ++i)
            if (list[i].stat < 4 && list[i].gain <= 1) list[i].gain = 2;
    }
}

void ApplyEnhanceGain(int item, const EnhanceGain& gain) {
    if (!ValidItem(item)) return;
    CItem& it = gameState.itemTable[item];
    const int g = gain.gain;
    // The sum is computed in int and then kept between the gain and 32767, so a negative stat ends
    // at least at the gain and a high one cannot wrap the int16_t.
    auto raise = [g](int16_t& stat) { stat = static_cast<int16_t>(std::clamp(stat + g, g, 32767)); };
    switch (gain.stat) {
    case 0:
        raise(it.atk);
        break;
    case 1:
        raise(it.hit);
        break;
    case 2:
        raise(it.def);
        break;
    case 3:
        raise(it.eva);
        break;
    case 4:
        raise(it.fourth);
        break;
    case 5:
        // The ability level is kept between the gain and 255 in the same way; indices above 5,
        // such as the end marker, change nothing.
        it.abilityLevel = static_cast<uint8_t>(std::clamp(it.abilityLevel + g, g, 255));
        break;
    default:
        break;
    }
}

void ToggleItemLock(int item) {
    if (!ValidItem(item)) return;
    PlayUiSound(20);
    CItem& it = gameState.itemTable[item];
    // The XOR flips only the lock bit; MarkUnsaved marks the change for saving, and the log line
    // is written in English whatever the language.
    it.flags ^= kItemLocked;
    MarkUnsaved();
    char name[64];
    ItemName(name, item);
    char line[128];
    std::snprintf(line, sizeof line, (it.flags & kItemLocked) ? "Lock: %s" : "Unlock: %s", name);
    battleLog.Add(line);
}

void ShowItemNameBox(int itemSlot) {
    char name[64];
    ItemName(name, itemSlot);
    char text[256];
    // An invalid slot shows only its name, with no owner.
    const CChr* owner = ValidItem(itemSlot) ? OwnerOf(ItemAt(itemSlot)) : nullptr;
    if (owner) {
        char ownerName[64];
        FitName(ownerName, owner->name);
        FormatText(text, langText.Get(kTextNameWithOwner), {name, ownerName});
    } else {
        CopyTextSjis(text, sizeof text, name);
    }
    DrawWindowTextBox(screenView, 0, -182, text);
}

int RenameItem(int itemSlot, bool skipChoice) {
    if (!ValidItem(itemSlot)) return 0;
    CItem& it = gameState.itemTable[itemSlot];
    if (!skipChoice) {
        DimScene(2, true);
        ShowItemNameBox(itemSlot);
        // The three choices are the player's own name and the kind's name from each of
        // GetItemKindName's two tables; choosing 2 or 3 stores that name directly, while choice 1
        // continues into text entry.
        const char* texts[3] = {langText.Get(kTextOwnName), GetItemKindName(it.kind, false),
                                GetItemKindName(it.kind, true)};
        ChoiceDialogArgs args;
        args.yOffset = -50;
        args.texts = texts;
        args.count = 3;
        args.japaneseFont = IsJapanese();
        args.initial = InPointerMode() ? -1 : 0;
        const int r = ChoiceDialog(args);
        // Zero or a negative result (cancel, or the window closing) is passed straight back.
        if (r <= 0) return r;
        if (r == 2 || r == 3) {
            PlayUiSound(0);
            PlayUiSound(20);
            // A kind's name from the language file may be of any length: cut to the name field
            // without splitting a double-byte character.
            CopyTextSjis(it.name, sizeof it.name, texts[r - 1]);
            // A -1 from DrainInput means the window is closing, and is returned before the name is
            // marked for saving.
            if (DrainInput(true) == -1) return -1;
            MarkUnsaved();
            return 1;
        }
    }

    DimScene(2, true);
    DrawWeaponRow(screenView, screenView, 239, 180, itemSlot, true, true, false,
                  (it.flags & kItemLocked) != 0);
    // One byte longer than the name field, so a name filling the whole field still reads as
    // terminated.
    char current[kItemNameBytes + 1];
    std::memcpy(current, it.name, sizeof it.name);
    current[kItemNameBytes] = '\0';
    const char* kindName = KindNameInLanguage(it.kind);
    // When the current name differs from the kind's name in this language, a note gives the kind's
    // name for reference.
    if (std::strcmp(current, kindName) != 0) {
        char note[256];
        FormatText(note, langText.Get(kTextKindNameNote), {kindName});
        DrawShadowText(screenView, screenView, 480, 282, note, -1, 1, 16, CurrentLanguageFont());
    }
    // A name filling the whole field (a damaged save) is cut on a character first, so the entry
    // reads a terminated text; the entry itself then writes the field (and the save it makes
    // holds the new name).
    CopyTextSjis(it.name, sizeof it.name, current);
    const int prompt = IsMagicWeapon(itemSlot) ? kTextMagicNamePrompt : kTextWeaponNamePrompt;
    // Entry writes straight into it.name with at most kItemNameBytes - 1 bytes; -1 means the
    // window is closing and any other non-zero result is a cancel, returned as 0.
    const int r = InputTextDialog(it.name, sizeof it.name, 0, prompt, kItemNameBytes - 1, false, true);
    if (r == -1) return -1;
    if (r != 0) return 0;
    PlayUiSound(20);
    // The entered name is passed through SanitizeText before the change is marked for saving.
    SanitizeText(it.name, true);
    if (DrainInput(true) == -1) return -1;
    MarkUnsaved();
    return 1;
}

int EquipItemOnUnit(CChr& unit, int itemSlot) {
    if (!ValidItem(itemSlot)) return 0;
    CItem& it = gameState.itemTable[itemSlot];
    // Picking the item the unit already carries only plays sound 1 and changes nothing.
    if (it.owner == unit.index) {
        PlayUiSound(1);
        return 0;
    }
    char text[512];
    // Both refusals tell the room the weight check measured: WP less the item kept in the other
    // slot. The item in this slot is the one being replaced, so what is left after both items
    // would understate what the player can put there.
    int freeWeight = 0;
    if (!CanEquipItem(unit, itemSlot, &freeWeight)) {
        PlayUiSound(1);
        FormatText(text, langText.Get(kTextTooHeavy), {freeWeight});
        return ShowRefusal(text);
    }
    const bool magic = IsMagicWeapon(itemSlot);
    // The unit's current item in the matching slot (weapon or magic weapon); in a swap it goes to
    // the item's present owner.
    const int oldItem = magic ? unit.magicWeapon : unit.weapon;
    const bool hadItem = ValidItem(oldItem);
    CChr* owner = OwnerOf(it);
    char unitName[64], ownerName[64];
    FitName(unitName, unit.name);
    if (owner) {
        FitName(ownerName, owner->name);
        int ownerFree = 0;
        // The owner must be able to carry the unit's old item in return, or the whole swap is
        // refused.
        if (hadItem && !CanEquipItem(*owner, oldItem, &ownerFree)) {
            PlayUiSound(1);
            FormatText(text, langText.Get(kTextSwapTooHeavy), {ownerName, ownerFree});
            return ShowRefusal(text);
        }
    }

    BlurDarkenScreen();
    const SurfaceView& v = screenView;
    DrawWeaponRow(v, v, 179, 60, oldItem, true, true, false,
                  hadItem && (ItemAt(oldItem).flags & kItemLocked));
    DrawWeaponRow(v, v, 179, 177, itemSlot, true, true, false, (it.flags & kItemLocked) != 0);
    DrawNameTag(v, v, 667, 62, unitName);
    if (owner) {
        DrawNameTag(v, v, 667, 179, ownerName);
        mainImage.DrawMirror(v, v, 380, 143, 2);
        mainImage.Draw(v, v, 440, 143, 2);
        // With an owner the question is the text right after the plain one (131 or 133), which
        // takes both names.
        FormatText(text, langText.Get((magic ? kTextEquipMagic : kTextEquipWeapon) + 1),
                   {unitName, ownerName});
    } else {
        mainImage.DrawMirror(v, v, 410, 143, 2);
        FormatText(text, langText.Get(magic ? kTextEquipMagic : kTextEquipWeapon), {unitName});
    }
    DrawAlphaText(v, v, 173, 186, "NEW", 5, 2);
    PlayUiSound(6);
    const int answer = MessageDialog(100, text, kDialogOkCancel, kBackdropNone, 3, -1);
    // Any answer other than 0 cancels: a positive one returns 0, a negative one returns -1.
    if (answer != 0) return answer < 0 ? -1 : 0;

    char itemName[64], line[512];
    ItemName(itemName, itemSlot);
    FormatText(line, langText.Get(kTextEquipLog), {unitName, itemName});
    battleLog.Add(line);
    if (owner) {
        if (hadItem) {
            char oldName[64];
            ItemName(oldName, oldItem);
            FormatText(line, langText.Get(kTextEquipLog), {ownerName, oldName});
            battleLog.Add(line);
        }
        // The item is unequipped from its owner first, then equipped on the unit, and only then
        // does the owner receive the unit's old item.
        if (magic)
            UnequipMagicWeapon(*owner);
        else
            UnequipWeapon(*owner);
        EquipItem(unit, itemSlot);
        if (hadItem) EquipItem(*owner, oldItem);
    } else {
        EquipItem(unit, itemSlot);
    }

    PlayUiSound(20);
    // Equipment changes force, so the soldier ranking is rebuilt after the change.
    BuildSoldierRanking();
    // The equipping voice of a special appearance.
    if (unit.appearance >= 1 && unit.appearance <= 4) PlayUiSound(113 + 2 * unit.appearance);
    // Only non-magic weapons count towards the equip treasure mission.
    if (!magic && UnlockTreasureMission(kMissionEquipWeapon, 1) == -1) return -1;
    return 1;
}

void FillEquippableItemList(int itemClass) {
    ClearArmyList();
    const ArmyScreenState& s = armyScreenState;
    const bool itemListScreen = s.subView == kSubViewListScreen && (s.listKind == 4 || s.listKind == 5);
    const CChr* carrier = s.unitEquipping;
    // Without a unit being equipped, the item list screen filters by the current unit when
    // kArmyListCheck2 is set; with no carrier at all, every item of the class is listed.
    if (!carrier && itemListScreen && (s.flags & kArmyListCheck2)) carrier = currentUnit;
    int32_t n = 0;
    for (int slot = 1; slot <= kLastItemSlot; ++slot) {
        if (!ItemInUse(slot)) continue;
        const CItem& it = ItemAt(slot);
        if (GetItemKind(it.kind).itemClass != itemClass || OwnedByVolunteer(it)) continue;
        if (carrier && !CanEquipItem(*carrier, slot, nullptr)) continue;
        // The scan stops at the first row the list cannot hold.
        if (!PushRow(n, slot, slot)) break;
    }
    FinishItemList(itemClass, n);
}

void FillFreeItemList(int itemClass) {
    ClearArmyList();
    int32_t n = 0;
    for (int slot = 1; slot <= kLastItemSlot; ++slot) {
        if (!ItemInUse(slot)) continue;
        const CItem& it = ItemAt(slot);
        const ItemKindRow& kind = GetItemKind(it.kind);
        if (kind.randomWeight <= -2 || it.owner != 0 || (it.flags & kItemLocked)) continue;
        // All non-magic classes are listed together: only the magic and non-magic sides must
        // match.
        if ((kind.itemClass == kClassMagic) != (itemClass == kClassMagic)) continue;
        if (!PushRow(n, slot, slot)) break;
    }
    FinishItemList(itemClass, n);
}

void FillUnitsForItem(int itemClass, int item) {
    ClearArmyList();
    int32_t n = 0;
    // Player units reach slot 109, so the scan covers it too.
    for (int i = 1; i <= kLastPlayerUnit; ++i) {
        const CChr& c = gameState.chrTable[i];
        if (c.index == 0 || (c.flags & kChrVolunteer)) continue;
        // Magic items can go to soldiers of any type; other items only to soldiers whose type
        // equals the item class.
        if (itemClass != kClassMagic && c.type != itemClass) continue;
        if (!CanEquipItem(c, item, nullptr)) continue;
        // Rows are keyed by cached force and sorted descending, so the strongest soldier comes
        // first.
        if (!PushRow(n, i, c.cachedForce)) break;
    }
    CSortList& list = battleObject.armyList;
    list.owner[0] = n - 1;
    if (n >= 2) list.SortDescending(n - 1);
    // The list screens' layout: their rectangle, scroll bar and colours. The row height follows
    // what the base phase shows (the item-list layout only for an item list, or an item tab with
    // no item in focus), not the panel tab alone: these rows are soldiers even when the item was
    // picked in a weapons tab.
    LayoutArmyList(0, n);
    // The scroll bar that LayoutArmyList set up is copied before Init, and its width and colours
    // are put back afterwards so the reinitialised view keeps the screens' bar look.
    const CScrollBar screensBar = listView.bar;
    const int rowHeight = IsItemListLayout() ? kArmyItemRowHeight : kArmyRowHeight;
    listView.Init(SurfaceView{}, kArmyListX, kArmyListY, kArmyListWidth, kArmyListHeight, rowHeight * n, 0,
                  rowHeight, true);
    // The mouse wheel moves half a row per step.
    listView.wheelStep = static_cast<int16_t>(rowHeight / 2);
    listView.bar.width = screensBar.width;
    listView.bar.innerColour = screensBar.innerColour;
    listView.bar.thumbColour = screensBar.thumbColour;
    listView.bar.outerColour = screensBar.outerColour;
}
