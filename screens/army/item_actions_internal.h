// Shared by the item action files (the menu and enhancement, and the rest): language texts,
// sizes and the small helpers both use.
#pragma once
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/surface_view.h"

namespace itemact {
// Language texts.
constexpr int kTextWeaponNamePrompt = 3;
constexpr int kTextMagicNamePrompt = 4;
constexpr int kTextRenameAsk = 26;
constexpr int kTextOwnerStatus = 118;
constexpr int kTextNameWithOwner = 124;
constexpr int kTextKindNameNote = 129;
constexpr int kTextEquipWeapon = 130; // 131 with an owner
constexpr int kTextEquipMagic = 132;  // 133 with an owner
constexpr int kTextRemoveMagicAsk = 134;
constexpr int kTextDiscardAsk = 136;
constexpr int kTextEnhanceAsk = 137;
constexpr int kTextEnhanceExp = 138;
constexpr int kTextLevelWeapon = 139;
constexpr int kTextLevelMagic = 140;
constexpr int kTextTooHeavy = 141;
constexpr int kTextSwapTooHeavy = 142;
constexpr int kTextEquipLog = 143;
constexpr int kTextDiscardLog = 144;
constexpr int kTextRemoveLog = 145;
constexpr int kTextNoGain = 148;
constexpr int kTextNewAbility = 149;
constexpr int kTextAbilityUp = 150;
constexpr int kTextOwnName = 156;
constexpr int kTextEquipFree = 158;
constexpr int kTextEquipOwned = 159;
constexpr int kTextEnhance = 160;
constexpr int kTextRename = 161;
constexpr int kTextDiscard = 162;
constexpr int kTextRemove = 163;
constexpr int kTextChooseGain = 164;
constexpr int kTextGainFirst = 165;
constexpr int kTextLockEntry = 720;

constexpr int kMissionEquipWeapon = 2;
constexpr int kMissionEnhanceMagic = 7;

constexpr int kNameWidth = 260;
constexpr int kLevelExp = 10000;
constexpr int kMaxGain = 60000;
constexpr int kItemNameBytes = static_cast<int>(sizeof(CItem::name));

bool ValidItem(int item);
int MaxUpgrade(const CItem& it);
// The unit owning an item, or null (an owner number outside the unit table counts as none).
CChr* OwnerOf(const CItem& it);
// A name cut to the width in the font of the language, never splitting a character.
void FitName(char (&dst)[64], const char* src, int width = kNameWidth);
// The item's name ("--" for none) fitted to kNameWidth.
void ItemName(char (&dst)[64], int item);
// The kind's name in the language in use.
const char* KindNameInLanguage(int kind);
// The current picture blurred four times and darkened through table 2.
void BlurDarkenScreen();
// Scrolls the list view so a row stands at the top (clamped by the view), drags forgotten.
void ScrollRowToTop(int row);
// The gain choice of a level over the prepared backdrop: the question, the item's row and its
// ability tooltip.
void DrawGainChoicePage(const SurfaceView& view, int item);

} // namespace itemact
