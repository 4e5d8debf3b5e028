// What the player can do with one item of the army: the item action menu (owner's status page,
// equip, enhance, rename, lock, discard), equipping an item on a soldier with its weight check
// and owner swap, enhancing an item by destroying another one, renaming an item, and the fills
// of armyList that offer items or soldiers for these actions.
#pragma once
#include <cstdint>

#include "army/game_state.h"

// CItem::flags bit of an item the player locked (never discarded or used up by mistake).
constexpr uint8_t kItemLocked = 0x20;

// The six text buffers the army screens' choice dialogs fill before calling ChoiceDialog, and the
// table of their pointers.
constexpr int kChoiceTextCount = 6;
constexpr int kChoiceTextSize = 256;
extern char choiceTextBuffers[kChoiceTextCount][kChoiceTextSize];
extern const char* choiceTexts[kChoiceTextCount];

// One offered stat gain of a level-up: the stat index (0 Atk, 1 Hit, 2 Def, 3 Eva, 4 the fourth
// stat, 5 the ability level) and the amount. A list holds up to three, ended by index 255.
struct EnhanceGain {
    uint8_t stat;
    uint8_t gain;
};
constexpr uint8_t kGainListEnd = 255;
constexpr int kGainListSize = 4;

// The item menu's five entries for an item: the language text of each and which are disabled
// (bit i for entry i, 0-based). fromList: the item was picked from an armyList row.
struct ItemMenuEntries {
    int text[5];
    uint32_t disabledMask;
    bool lockEntry; // entry 0 locks or unlocks rather than opening the owner's status page
    int initial;    // the entry the cursor starts on
};
ItemMenuEntries GetItemMenuEntries(int item, bool fromList);

// The experience arithmetic of one enhancement: gain t (ten-thousandths of a level) as compared,
// capped at 60000; the room left to the kind's maximum level; the resulting experience.
struct EnhanceAmounts {
    int gain;   // capped t
    int room;   // (maximum - level) * 10000, capped at 60000
    int newExp; // min(room, exp + gain)
};
EnhanceAmounts ComputeEnhanceAmounts(int target, int rawGain);

// The fourth seed word that makes a level-up's draws follow from the item and its new level.
uint32_t EnhanceSeedWord(int item, int newLevel);
// randState set to the published seeds with that fourth word.
void SeedEnhanceRandom(int item, int newLevel);

// The menu for the item of an armyList row (row >= 0) or for an item slot given directly (row -1;
// magic = 1 for the magic-weapon slot of the status page). 0, 1 when the panel list changed, -1
// when the window is closing.
int ItemActionMenu(int row, int itemSlot, int magic);
// Flips the item's lock and writes "Lock: name" or "Unlock: name" to the battle log.
void ToggleItemLock(int item);
// The item's name (and its owner's) in a window box above the centre of the screen.
void ShowItemNameBox(int itemSlot);
// 0 cancelled, 1 the name changed, -1.
int RenameItem(int itemSlot, bool skipChoice);
// 0 refused or cancelled, 1 equipped, -1.
int EquipItemOnUnit(CChr& unit, int itemSlot);
// 0 refused or cancelled, 1 done, -1 (levels already applied are kept).
int EnhanceItem(int target, int material);
// Draws the stat gains a level-up offers from randState into list (kGainListSize entries).
void RollEnhanceGains(int item, EnhanceGain* list);
// The ability a level reached gives or raises, drawn from randState (seed it first with
// SeedEnhanceRandom): 1 with the message written into text, 0 when nothing happened.
int RollLevelAbility(int item, int newLevel, char (&text)[256]);
// Applies one chosen gain to the item, each stat kept between the gain and its maximum.
void ApplyEnhanceGain(int item, const EnhanceGain& gain);

// armyList fills.
void FillEquippableItemList(int itemClass);
void FillFreeItemList(int itemClass);
void FillUnitsForItem(int itemClass, int item);
