// Weapon abilities and skills. Both tables carry only given values; row 0 is
// the none row ("???" where an ability name is shown, "--" for a skill).
#include "army/game_tables.h"

// clang-format off
constexpr std::array<AbilityRow, kAbilityCount> kAbilityRows = {{
    // name, class mask, enhancement threshold, minimum rarity limit, rarity, bonus, bonus per level, phase
    {"???", 0, 0, -1, -1, 0, 0, 0},
    {"Poison", 0xFF, 4, 1, 1, 6, 2, 0x4}, // 1
    {"Flame", 0xFF, 4, 1, 2, 8, 3, 0x4}, // 2
    {"Freeze", 0xFF, 4, 2, 3, 14, 5, 0x4}, // 3
    {"Death", 0xFF, 3, 3, 4, 16, 8, 0x2}, // 4
    {"Darkness", 0xFF, 4, 2, 3, 10, 4, 0x4}, // 5
    {"Lightning", 0xFF, 4, 2, 3, 10, 4, 0x4}, // 6
    {"Confuse", 0xFF, 4, 3, 4, 16, 6, 0x4}, // 7
    {"Critical", 0xFF, 5, 1, 2, 8, 4, 0x2}, // 8
    {"Atk Up", 0xFF, 3, 1, 1, 2, 6, 0x10}, // 9
    {"Def Up", 0xFF, 3, 1, 1, 2, 6, 0x10}, // 10
    {"Hit Up", 0xFF, 3, 1, 1, 2, 6, 0x10}, // 11
    {"Eva Up", 0xFF, 3, 1, 1, 2, 6, 0x10}, // 12
    {"Barrier attack", 0x2F, 2, 2, 3, 2, 4, 0x10}, // 13
    {"Blast", 0x0F, 4, 1, 1, 5, 2, 0x4}, // 14
    {"Slow", 0xFF, 0, -1, -1, 2, 0, 0x40}, // 15
    {"Motion fast", 0x0F, 3, 2, 3, 10, 5, 0x4}, // 16
    {"Vampire", 0x0F, 3, 3, 3, 10, 5, 0x8}, // 17
    {"Magic bolt", 0xFF, 2, 1, 2, 5, 5, 0x4}, // 18
    {"Minimum damage", 0xFF, 4, 1, 1, 5, 3, 0x2}, // 19
    {"Dragon kill", 0x0F, 3, -1, 5, 30, 15, 0x2}, // 20
    {"Hades", 0x1F, 3, 6, -1, 30, 15, 0x4}, // 21
    {"Hell grisk", 0x1F, 4, 7, -1, 60, 30, 0x6}, // 22
    {"Orb break", 0x04, 3, 3, 3, 2, 2, 0x20}, // 23
    {"Arrow shield", 0x20, 4, 1, 2, 8, 4, 0x100}, // 24
    {"Aura shield", 0xFF, 4, 2, 2, 20, 4, 0x100}, // 25
    {"Fairy shield", 0xFF, 6, 1, 1, 9, 3, 0x100}, // 26
    {"Sleep", 0xFF, 4, 3, 3, 12, 4, 0x4}, // 27
    {"Critical square", 0x1F, 3, -1, 10, 2, 4, 0x6}, // 28
    {"Star shine", 0x1F, 5, -1, 10, 16, 8, 0x80}, // 29
    {"Wing kill", 0xFF, 5, 1, 1, 6, 3, 0x2}, // 30
    {"Magic map", 0xFF, 0, 1, 2, 0, 0, 0x400}, // 31
    {"Poison mist", 0xFF, 4, 3, 4, 12, 4, 0x4}, // 32
    {"Flame storm", 0xFF, 4, 3, 5, 16, 6, 0x4}, // 33
    {"Blizzard", 0xFF, 4, 4, 6, 28, 10, 0x4}, // 34
    {"Dark space", 0xFF, 4, 4, 6, 20, 8, 0x4}, // 35
    {"Lightning claw", 0xFF, 4, 4, 6, 20, 8, 0x4}, // 36
    {"Demon fear", 0xFF, 4, 5, 8, 32, 12, 0x4}, // 37
    {"Nightmare", 0xFF, 4, 5, 7, 24, 8, 0x4}, // 38
    {"Critical LT", 0xFF, 6, 1, 1, 6, 3, 0x2}, // 39
    {"Critical S", 0xFF, 5, 3, 6, 12, 6, 0x2}, // 40
    {"Wing kill S", 0xFF, 5, 2, 3, 8, 4, 0x2}, // 41
    {"Vampire S", 0x0F, 3, 4, 6, 15, 8, 0x8}, // 42
    {"Aura shield S", 0xFF, 3, 6, 10, 28, 4, 0x100}, // 43
    {"Velis", 0xFF, 0, 2, -1, 0, 0, 0x80}, // 44
    {"Force break", 0xFF, 6, 1, 2, 6, 2, 0x4}, // 45
    {"Wraith", 0xFF, 6, 3, 4, 9, 3, 0x4}, // 46
    {"Hell wraith", 0xFF, 6, 5, -1, 30, 8, 0x4}, // 47
    {"Fairy shield S", 0xFF, 6, 2, 3, 12, 3, 0x100}, // 48
    {"Life doll", 0xFF, 2, 2, 2, 16, 2, 0x100}, // 49
    {"SP wall", 0xFF, 5, 3, 5, 10, 5, 0x100}, // 50
    {"SP wall S", 0xFF, 5, 5, 10, 20, 5, 0x100}, // 51
    {"Arrow shield S", 0x0F, 5, 5, -1, 16, 4, 0x100}, // 52
}};

// Indexed by skill number, with row 0 the "--" none row: all zeros except a use threshold of 1 and
// a rarity of -1. Rows are listed 0 through 82. std::array value-initializes any rows past the
// list up to kSkillCount, and a longer list fails to compile. Rarity -1 also marks rows 1 to 6 and
// 82. The trigger values are bit sets: 0x1400 is 0x1000 | 0x400, 0x1C00 adds 0x800 to that, and
// 0x208 is 0x200 | 0x8. Rows 4 and 32 share the trigger 0x8000, and like row 0 they have a force
// factor of 0.
constexpr std::array<SkillRow, kSkillCount> kSkillRows = {{
    // name, base, per level, use threshold, max level, SP, stat bits, job rule, rarity, trigger, slot rule,
    // force factor
    {"--", 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0.0f},
    {"Dragon Slayer", 12, 4, 40, 20, 1, 0, 0, -1, 0x2, 0, 0.8f}, // 1
    {"Shine Kiss", 2, 1, 15, 18, 1, 0, 0, -1, 0x400, 0, 1.0f}, // 2
    {"Dark Morvel", 6, 2, 40, 20, 1, 0, 0, -1, 0x4, 2, 0.8f}, // 3
    {"Star Maiden", 2, 1, 40, 10, 0, 0, 0, -1, 0x8000, 2, 0.0f}, // 4
    {"God Slayer", 20, 5, 40, 20, 1, 0, 0, -1, 0x2, 3, 0.8f}, // 5
    {"Angel of Death", 10, 1, 40, 20, 1, 0, 0, -1, 0x2, 3, 1.6f}, // 6
    {"Chris Herb", 35, 5, 6, 10, 0, 0, 0, 0, 0x10, 0, 0.3f}, // 7
    {"Revital", 2, 1, 15, 8, 2, 0, 0, 3, 0x88, 2, 1.0f}, // 8
    {"Spirit", 15, 1, 17, 15, 0, 0, 0, 1, 0x88, 2, 0.3f}, // 9
    {"Claw", 2, 2, 20, 9, 2, 0x1, 0, 1, 0x1400, 0, 2.0f}, // 10
    {"Claw S", 3, 3, 25, 9, 3, 0x1, 1, 5, 0x1400, 2, 2.0f}, // 11
    {"Hawk", 3, 3, 21, 9, 2, 0x10, 1, 1, 0x1400, 0, 2.0f}, // 12
    {"Hawk S", 4, 4, 26, 9, 3, 0x10, 1, 4, 0x1400, 2, 2.0f}, // 13
    {"Sniper", 3, 3, 21, 10, 2, 0x10, 2, 1, 0x1400, 0, 2.0f}, // 14
    {"Sniper S", 4, 3, 26, 12, 3, 0x10, 2, 8, 0x1400, 2, 2.0f}, // 15
    {"Sword Master", 3, 3, 32, 10, 4, 0x11, 1, 9, 0x1400, 0, 4.0f}, // 16
    {"Shadow", 3, 3, 22, 9, 2, 0x20, 0, 1, 0x1400, 0, 2.0f}, // 17
    {"Shadow S", 4, 4, 27, 9, 3, 0x20, 0, 6, 0x1400, 2, 2.0f}, // 18
    {"Armor", 2, 2, 25, 7, 2, 0x2, 0, 1, 0x1400, 0, 2.0f}, // 19
    {"Armor S", 3, 3, 30, 7, 3, 0x2, 0, 6, 0x1400, 2, 2.0f}, // 20
    {"Force Wind", 2, 2, 30, 10, 4, 0x22, 0, 8, 0x1400, 0, 4.0f}, // 21
    {"Arcana", 2, 3, 32, 10, 4, 0x30, 0, 11, 0x1400, 2, 4.0f}, // 22
    {"Quick Attack", 10, 4, 26, 9, 1, 0, 0, 3, 0x1, 0, 0.5f}, // 23
    {"Zwei Schwert", 12, 5, 30, 10, 1, 0, 1, 11, 0x1, 2, 0.5f}, // 24
    {"Critical", 10, 3, 20, 8, 1, 0, 0, 3, 0x2, 0, 0.4f}, // 25
    {"Critical S", 12, 3, 25, 8, 2, 0, 0, 5, 0x2, 2, 0.6f}, // 26
    {"Wizard", 4, 2, 20, 8, 1, 0, 0, 3, 0x4, 0, 0.5f}, // 27
    {"Wizard S", 5, 2, 25, 8, 1, 0, 1, 6, 0x4, 2, 0.6f}, // 28
    {"Morvel", 4, 2, 22, 7, 1, 0, 1, 4, 0x4, 0, 0.7f}, // 29
    {"Morvel S", 5, 2, 28, 7, 2, 0, 1, 7, 0x4, 2, 0.8f}, // 30
    {"Magic Arrow", 3, 3, 18, 9, 1, 0, 2, 9, 0x4, 0, 0.5f}, // 31
    {"REIKEN", 2, 1, 15, 8, 1, 0, 1, 7, 0x8000, 2, 0.0f}, // 32
    {"Fairy Blood", 50, 5, 6, 8, 0, 0, 0, 1, 0x200, 0, 0.2f}, // 33
    {"First Tail", 80, 2, 15, 9, 0, 0, 0, 0, 0x100, 0, 0.1f}, // 34
    {"Half Tail", 6, 3, 19, 9, 1, 0, 0, 2, 0x108, 0, 1.0f}, // 35
    {"Last Tail", 80, 2, 10, 9, 0, 0, 0, 0, 0x100, 0, 0.1f}, // 36
    {"Devil Hand", 2, 2, 15, 8, 1, 0, 0, 2, 0x8, 0, 2.5f}, // 37
    {"Infinity Blue", 40, 5, 15, 12, 0, 0, 0, 5, 0x8, 0, 0.2f}, // 38
    {"Angel Heart", 12, 3, 21, 9, 3, 0x3, 0, 5, 0x3000, 0, 1.9f}, // 39
    {"Ogre Lord", 8, 3, 15, 11, 2, 0x3, 0, 5, 0x5000, 0, 1.4f}, // 40
    {"Ogre Lord S", 10, 4, 20, 10, 3, 0x3, 0, 10, 0x5000, 2, 1.6f}, // 41
    {"Dragforce", 6, 2, 38, 10, 2, 0x3, 0, 9, 0x5000, 0, 2.4f}, // 42
    {"Dragforce S", 8, 3, 45, 10, 3, 0x3, 0, 12, 0x5000, 3, 2.8f}, // 43
    {"Ex Eternal", 2, 1, 32, 10, 5, 0x33, 0, 10, 0x1400, 0, 8.0f}, // 44
    {"Dead Grisk", 15, 4, 20, 5, 3, 0, 0, 8, 0x4000, 2, 2.0f}, // 45
    {"P: SUZAKU", 3, 1, 38, 10, 6, 0x1, 0, 14, 0x1C00, 2, 12.0f}, // 46
    {"P: Blue Dragon", 3, 1, 39, 10, 6, 0x10, 0, 12, 0x1C00, 2, 12.0f}, // 47
    {"P: Xuanwu", 2, 1, 40, 10, 6, 0x2, 0, 13, 0x1C00, 2, 12.0f}, // 48
    {"P: White Tiger", 2, 1, 39, 10, 6, 0x20, 0, 12, 0x1C00, 2, 12.0f}, // 49
    {"Force Break", 25, 5, 3, 10, 1, 0xFF, 0, 2, 0x4, 0, 0.2f}, // 50
    {"Aura Shield", 35, 4, 20, 10, 1, 0, 0, 2, 0x100, 0, 0.4f}, // 51
    {"Aura Shield S", 50, 5, 30, 10, 1, 0, 0, 14, 0x100, 2, 0.4f}, // 52
    {"Confuse Guard", 80, 2, 12, 9, 0, 0, 0, 1, 0x208, 1, 0.15f}, // 53
    {"Dark Guard", 80, 2, 12, 9, 0, 0, 0, 1, 0x208, 1, 0.14f}, // 54
    {"Shock Guard", 80, 2, 12, 9, 0, 0, 0, 1, 0x208, 1, 0.12f}, // 55
    {"Sleep Guard", 80, 2, 12, 9, 0, 0, 0, 1, 0x208, 1, 0.14f}, // 56
    {"Poison Guard", 80, 2, 12, 9, 0, 0, 0, 0, 0x208, 1, 0.05f}, // 57
    {"Flame Guard", 80, 2, 12, 9, 0, 0, 0, 0, 0x208, 1, 0.08f}, // 58
    {"Frozen Guard", 80, 2, 12, 9, 0, 0, 0, 1, 0x208, 1, 0.14f}, // 59
    {"Death Guard", 80, 2, 12, 9, 1, 0, 0, 2, 0x208, 0, 0.2f}, // 60
    {"Shine Blood", 80, 2, 4, 10, 0, 0, 0, 14, 0x200, 3, 0.2f}, // 61
    {"Max HP", 0, 1, 15, 16, 0, 0, 0, 2, 0x8, 0, 1.0f}, // 62
    {"Max SP", 0, 1, 18, 10, 0, 0, 0, 2, 0x8, 0, 1.0f}, // 63
    {"Moon Light", 0, 16, 16, 4, 0, 0, 2, 6, 0x8, 0, 0.4f}, // 64
    {"Back Plus", 2, 1, 20, 7, 0, 0, 1, 1, 0x2, 0, 1.5f}, // 65
    {"Height Plus", 2, 1, 20, 7, 0, 0, 1, 1, 0x2, 0, 1.5f}, // 66
    {"Thorn Armor", 1, 1, 45, 6, 0, 0, 0, 2, 0x4000, 0, 2.0f}, // 67
    {"Dead Heal", 5, 3, 20, 6, 2, 0, 0, 7, 0x4000, 0, 2.5f}, // 68
    {"Force Break S", 32, 6, 4, 11, 2, 0xFF, 1, 7, 0x4, 2, 0.2f}, // 69
    {"Sword Master S", 9, 3, 35, 12, 5, 0x11, 1, 14, 0x1400, 3, 4.0f}, // 70
    {"Arcana S", 7, 3, 35, 12, 5, 0x30, 0, 13, 0x1400, 3, 4.0f}, // 71
    {"Force Wind S", 7, 3, 35, 12, 5, 0x22, 0, 13, 0x1400, 3, 4.0f}, // 72
    {"Ex Eternal S", 5, 2, 35, 10, 6, 0x33, 0, 15, 0x1400, 3, 8.0f}, // 73
    {"Eladirk", 2, 2, 30, 10, 4, 0x3, 0, 8, 0x1400, 0, 4.0f}, // 74
    {"Eladirk S", 7, 3, 35, 12, 5, 0x3, 0, 13, 0x1400, 3, 4.0f}, // 75
    {"Zahler", 2, 2, 30, 10, 4, 0x21, 0, 8, 0x1400, 0, 4.0f}, // 76
    {"Zahler S", 7, 3, 35, 12, 5, 0x21, 0, 13, 0x1400, 3, 4.0f}, // 77
    {"Mikiri", 2, 2, 30, 10, 4, 0x12, 0, 8, 0x1400, 0, 4.0f}, // 78
    {"Mikiri S", 7, 3, 35, 12, 5, 0x12, 0, 13, 0x1400, 3, 4.0f}, // 79
    {"Angel Heart S", 15, 4, 40, 9, 5, 0x3, 0, 16, 0x3000, 3, 1.9f}, // 80
    {"Demon Soul", 14, 3, 45, 10, 4, 0x11, 0, 13, 0x1008, 3, 1.9f}, // 81
    {"God Morvel", 20, 10, 100, 10, 2, 0, 0, -1, 0x4, 3, 1.0f}, // 82
}};
// clang-format on

std::array<AbilityRow, kAbilityCount> abilityTable = kAbilityRows;
// The working tables are copies of the constexpr rows, made at static initialization. Code may
// change abilityTable and skillTable at run time while kAbilityRows and kSkillRows stay as listed.
// Ability rows 1 to 52 are the ones ApplyUnitAbilities accepts from an item's ability field.
std::array<SkillRow, kSkillCount> skillTable = kSkillRows;
