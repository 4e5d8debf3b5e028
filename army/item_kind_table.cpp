// Item kinds (rows 1-187; row 0 "--" is the none row).
//
// Given values: every name; Silver Lance (1) in full; Morvel Grisk (4)
// unique, grade 255, ability 22; Naginata (11) weight, stats, ability 54 and
// grade 1; Bronze Blade (21) in full; the classes of the basic kinds 41, 69,
// 92 and 110 and of the volunteer weapons; Crystal of Velis R and W (138, 139)
// random weight 40 and ability 44; the TEST rows (5-10, 16-20, 45, 94-95)
// never drawn, grade 255; the unique kinds 4, 15, 39, 66, 88 and 120 weight -2.
//
// Authored here: every other class, weight, ability level, random weight,
// stat and grade. Rows 1-10 are lances, 11-20 naginatas, 21-45 blades, 46-70
// swords, 71-95 bows, 96-120 magic weapons; the later rows take the class of
// the weapon they are a variant of (LT light, S and G stronger). Stats rise by
// 60% of the class's grade-0 values per grade; LT variants lose one weight and
// a fifth of their stats. Random weights rise with the grade (1, 2, 4, 7, 12,
// 20); the S, G, LT, "True" and late special kinds are never drawn (-1) and
// come only as stage goals and bonuses. Fixed abilities follow the names and
// always suit the class mask of the ability; the others draw a random ability
// whose rarity limit rises with the grade (54 + grade).
#include "army/game_tables.h"

// clang-format off
constexpr std::array<ItemKindRow, kItemKindCount> kItemKindRows = {{
    // name, class, weight, max ability level, random weight, Atk, Hit, Def, Eva, fourth, ability, grade
    {"--", 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"Silver Lance", 1, 3, 10, 5, 13, 14, 2, 2, 1, 20, 1}, // 1
    {"Dark Claw", 1, 3, 10, 4, 24, 26, 4, 4, 2, 5, 2}, // 2
    {"Dragon Slayer", 1, 3, 10, 7, 30, 33, 5, 5, 2, 20, 3}, // 3
    {"Morvel Grisk", 1, 3, 15, -2, 50, 55, 9, 9, 4, 22, 255}, // 4
    {"TEST grisk", 1, 3, 15, -1, 50, 55, 9, 9, 4, 0, 255}, // 5
    {"TEST grisk", 1, 3, 15, -1, 50, 55, 9, 9, 4, 0, 255}, // 6
    {"TEST grisk", 1, 3, 15, -1, 50, 55, 9, 9, 4, 0, 255}, // 7
    {"TEST grisk", 1, 3, 15, -1, 50, 55, 9, 9, 4, 0, 255}, // 8
    {"TEST grisk", 1, 3, 15, -1, 50, 55, 9, 9, 4, 0, 255}, // 9
    {"TEST grisk", 1, 3, 15, -1, 50, 55, 9, 9, 4, 0, 255}, // 10
    {"Naginata", 2, 3, 10, 2, 7, 16, 0, 8, 2, 54, 1}, // 11
    {"Nag. Ghost light", 2, 3, 10, 4, 15, 30, 2, 15, 2, 46, 2}, // 12
    {"Nag. Silver moon", 2, 3, 10, 7, 19, 39, 2, 19, 2, 26, 3}, // 13
    {"Nag. KUSANAGI", 2, 3, 12, 12, 23, 47, 3, 23, 3, 21, 4}, // 14
    {"Nag. KUSANAGI God", 2, 3, 15, -2, 32, 64, 4, 32, 4, 22, 255}, // 15
    {"TEST KUSANAGI", 2, 3, 15, -1, 32, 64, 4, 32, 4, 0, 255}, // 16
    {"TEST KUSANAGI", 2, 3, 15, -1, 32, 64, 4, 32, 4, 0, 255}, // 17
    {"TEST KUSANAGI", 2, 3, 15, -1, 32, 64, 4, 32, 4, 0, 255}, // 18
    {"TEST KUSANAGI", 2, 3, 15, -1, 32, 64, 4, 32, 4, 0, 255}, // 19
    {"TEST KUSANAGI", 2, 3, 15, -1, 32, 64, 4, 32, 4, 0, 255}, // 20
    {"Bronze Blade", 3, 1, 10, 1, 10, 11, 1, 1, 0, 0, 0}, // 21
    {"Gale Blade", 3, 2, 10, 2, 16, 12, 1, 1, 0, 55, 1}, // 22
    {"Two-handed Sword", 3, 3, 10, 2, 19, 12, 1, 1, 0, 55, 1}, // 23
    {"Bastard Sword", 3, 3, 10, 1, 12, 8, 1, 1, 0, 54, 0}, // 24
    {"Rogue Blade", 3, 2, 10, 2, 16, 12, 1, 1, 0, 55, 1}, // 25
    {"Flamberge", 3, 3, 10, 4, 26, 17, 2, 2, 0, 2, 2}, // 26
    {"Vazeradia", 3, 2, 10, 7, 28, 22, 2, 2, 0, 33, 3}, // 27
    {"Claymore", 3, 3, 10, 4, 26, 17, 2, 2, 0, 56, 2}, // 28
    {"Orb Breaker", 3, 2, 10, 7, 28, 22, 2, 2, 0, 23, 3}, // 29
    {"Silver Blade", 3, 2, 10, 4, 22, 17, 2, 2, 0, 56, 2}, // 30
    {"Zalea Force", 3, 2, 10, 7, 28, 22, 2, 2, 0, 57, 3}, // 31
    {"Dragsword", 3, 2, 12, 12, 34, 27, 3, 3, 0, 20, 4}, // 32
    {"Darkness Blade", 3, 2, 10, 7, 28, 22, 2, 2, 0, 5, 3}, // 33
    {"Raikiri Blade", 3, 2, 12, 12, 34, 27, 3, 3, 0, 6, 4}, // 34
    {"Muramasa Blade", 3, 2, 12, 12, 34, 27, 3, 3, 0, 4, 4}, // 35
    {"Hellgram", 3, 2, 12, 20, 40, 32, 4, 4, 0, 21, 5}, // 36
    {"Excalibur", 3, 3, 12, -1, 47, 32, 4, 4, 0, 40, 5}, // 37
    {"Kusanagi", 3, 2, 12, -1, 40, 32, 4, 4, 0, 28, 5}, // 38
    {"Belzemorv", 3, 2, 15, -2, 46, 36, 4, 4, 0, 22, 255}, // 39
    {"Poison mist Blade", 3, 2, 10, 4, 22, 17, 2, 2, 0, 32, 2}, // 40
    {"Bronze Blade LT", 3, 1, 10, 1, 8, 6, 0, 0, 0, 54, 0}, // 41
    {"Shamshir", 3, 2, 10, 2, 16, 12, 1, 1, 0, 55, 1}, // 42
    {"Hellgram LT", 3, 1, 12, -1, 32, 25, 3, 3, 0, 21, 5}, // 43
    {"Dragsword S", 3, 2, 12, -1, 40, 32, 3, 3, 0, 20, 4}, // 44
    {"TEST Blade", 3, 2, 15, -1, 46, 36, 4, 4, 0, 0, 255}, // 45
    {"Short Sword", 4, 1, 10, 1, 8, 12, 1, 4, 0, 54, 0}, // 46
    {"Rapier", 4, 1, 10, 1, 8, 12, 1, 4, 0, 54, 0}, // 47
    {"Talwar", 4, 1, 10, 2, 12, 19, 1, 6, 0, 55, 1}, // 48
    {"Falchion", 4, 1, 10, 2, 12, 19, 1, 6, 0, 55, 1}, // 49
    {"Long Sword", 4, 1, 10, 4, 17, 26, 2, 8, 0, 56, 2}, // 50
    {"Diagris", 4, 1, 10, 4, 17, 26, 2, 8, 0, 56, 2}, // 51
    {"Firangi", 4, 1, 10, 4, 17, 26, 2, 8, 0, 56, 2}, // 52
    {"Silver Sword", 4, 1, 10, 7, 22, 33, 2, 11, 0, 8, 3}, // 53
    {"Gravirepul", 4, 1, 10, 7, 22, 33, 2, 11, 0, 15, 3}, // 54
    {"Curse Sword", 4, 1, 10, 7, 22, 33, 2, 11, 0, 7, 3}, // 55
    {"Kris Naga", 4, 1, 10, 4, 17, 26, 2, 8, 0, 1, 2}, // 56
    {"Eladirk", 4, 1, 10, 7, 22, 33, 2, 11, 0, 17, 3}, // 57
    {"Schweizer", 4, 1, 10, 7, 22, 33, 2, 11, 0, 57, 3}, // 58
    {"Thunder Sword", 4, 1, 10, 7, 22, 33, 2, 11, 0, 6, 3}, // 59
    {"Silpheed", 4, 1, 12, 12, 27, 40, 3, 13, 0, 30, 4}, // 60
    {"Shinobi Sword", 4, 1, 12, 12, 27, 40, 3, 13, 0, 16, 4}, // 61
    {"Death Firangi", 4, 1, 12, 12, 27, 40, 3, 13, 0, 4, 4}, // 62
    {"Killsvain", 4, 1, 12, 20, 32, 48, 4, 16, 0, 42, 5}, // 63
    {"Zaleavain", 4, 1, 12, 12, 27, 40, 3, 13, 0, 19, 4}, // 64
    {"Nightmare", 4, 1, 12, 20, 32, 48, 4, 16, 0, 38, 5}, // 65
    {"Zodiaclows", 4, 1, 15, -2, 36, 55, 4, 18, 0, 29, 255}, // 66
    {"Athena", 4, 1, 12, 12, 27, 40, 3, 13, 0, 25, 4}, // 67
    {"Red Kris Naga", 4, 1, 12, 12, 27, 40, 3, 13, 0, 1, 4}, // 68
    {"Short Sword LT", 4, 1, 10, 1, 6, 9, 0, 3, 0, 54, 0}, // 69
    {"Force Breaker", 4, 1, 12, 12, 27, 40, 3, 13, 0, 45, 4}, // 70
    {"Long Bow", 5, 2, 10, 1, 8, 12, 0, 3, 0, 54, 0}, // 71
    {"Great Bow", 5, 3, 10, 2, 15, 19, 0, 4, 0, 55, 1}, // 72
    {"Poison Bow", 5, 2, 10, 2, 12, 19, 0, 4, 0, 1, 1}, // 73
    {"Flame Bow", 5, 2, 10, 4, 17, 26, 0, 6, 0, 2, 2}, // 74
    {"Spiral Bow", 5, 2, 10, 4, 17, 26, 0, 6, 0, 18, 2}, // 75
    {"Grim reaper Bow", 5, 2, 12, 12, 27, 40, 0, 10, 0, 4, 4}, // 76
    {"Javelin Shot", 5, 2, 10, 2, 12, 19, 0, 4, 0, 55, 1}, // 77
    {"Pilum Shot", 5, 2, 10, 4, 17, 26, 0, 6, 0, 56, 2}, // 78
    {"Hulbert Shot", 5, 2, 10, 7, 22, 33, 0, 8, 0, 57, 3}, // 79
    {"Varec Shot", 5, 2, 10, 4, 17, 26, 0, 6, 0, 56, 2}, // 80
    {"Lightning Bow", 5, 2, 10, 7, 22, 33, 0, 8, 0, 6, 3}, // 81
    {"Yoichi", 5, 2, 12, 12, 27, 40, 0, 10, 0, 28, 4}, // 82
    {"Hydra Arrow", 5, 3, 10, 7, 27, 33, 0, 8, 0, 32, 3}, // 83
    {"Shooting Star", 5, 2, 12, 12, 27, 40, 0, 10, 0, 29, 4}, // 84
    {"Longinus Shot", 5, 3, 12, 12, 33, 40, 0, 10, 0, 58, 4}, // 85
    {"Hellzerva", 5, 2, 12, 20, 32, 48, 0, 12, 0, 21, 5}, // 86
    {"Mistilteinn", 5, 2, 12, 20, 32, 48, 0, 12, 0, 39, 5}, // 87
    {"Meteor Strike", 5, 3, 15, -2, 44, 55, 0, 13, 0, 22, 255}, // 88
    {"Sagittarius", 5, 2, 10, 7, 22, 33, 0, 8, 0, 41, 3}, // 89
    {"Earth Bow", 5, 2, 10, 7, 22, 33, 0, 8, 0, 10, 3}, // 90
    {"Explosion Bow", 5, 2, 12, 12, 27, 40, 0, 10, 0, 33, 4}, // 91
    {"Long Bow LT", 5, 1, 10, 1, 6, 9, 0, 2, 0, 54, 0}, // 92
    {"Ice Princess Bow", 5, 2, 10, 7, 22, 33, 0, 8, 0, 3, 3}, // 93
    {"TEST Bow", 5, 2, 15, -1, 36, 55, 0, 13, 0, 0, 255}, // 94
    {"TEST Bow", 5, 2, 15, -1, 36, 55, 0, 13, 0, 0, 255}, // 95
    {"Force Emblem", 6, 1, 8, 4, 4, 6, 6, 6, 2, 45, 2}, // 96
    {"Viper Ring", 6, 1, 8, 1, 2, 3, 3, 3, 1, 1, 0}, // 97
    {"Salamander Ring", 6, 1, 8, 2, 3, 4, 4, 4, 1, 2, 1}, // 98
    {"Frau Ring", 6, 1, 8, 2, 3, 4, 4, 4, 1, 12, 1}, // 99
    {"Wizard Ring", 6, 1, 8, 2, 3, 4, 4, 4, 1, 18, 1}, // 100
    {"Rose Ring", 6, 1, 8, 1, 2, 3, 3, 3, 1, 27, 0}, // 101
    {"Lizard Scale", 6, 1, 8, 2, 3, 4, 4, 4, 1, 10, 1}, // 102
    {"Hunter Eye", 6, 1, 8, 2, 3, 4, 4, 4, 1, 11, 1}, // 103
    {"Sylph Ring", 6, 1, 8, 2, 3, 4, 4, 4, 1, 12, 1}, // 104
    {"Grisk Ring", 6, 1, 8, 4, 4, 6, 6, 6, 2, 9, 2}, // 105
    {"Wind Amulet", 6, 1, 8, 4, 4, 6, 6, 6, 2, 30, 2}, // 106
    {"Aura Ring", 6, 1, 8, 1, 2, 3, 3, 3, 1, 25, 0}, // 107
    {"Tapir Ring", 6, 1, 8, 2, 3, 4, 4, 4, 1, 27, 1}, // 108
    {"Fairy Ring", 6, 1, 8, 2, 3, 4, 4, 4, 1, 26, 1}, // 109
    {"Scissors Ring", 6, 1, 8, 1, 2, 3, 3, 3, 1, 0, 0}, // 110
    {"Earth Ring", 6, 1, 8, 2, 3, 4, 4, 4, 1, 10, 1}, // 111
    {"Tiger Ring", 6, 1, 8, 4, 4, 6, 6, 6, 2, 9, 2}, // 112
    {"Dragon Amulet", 6, 1, 8, 7, 5, 8, 8, 8, 2, 30, 3}, // 113
    {"Silver Fangs Ring", 6, 1, 8, 4, 4, 6, 6, 6, 2, 8, 2}, // 114
    {"Poison Gauntlet", 6, 1, 8, 4, 4, 6, 6, 6, 2, 1, 2}, // 115
    {"Shine dog Fang", 6, 1, 8, 4, 4, 6, 6, 6, 2, 9, 2}, // 116
    {"Gold Leo Ring", 6, 1, 8, 4, 4, 6, 6, 6, 2, 9, 2}, // 117
    {"Moon Bracelet", 6, 1, 8, 2, 3, 4, 4, 4, 1, 12, 1}, // 118
    {"Moon Bracelet LT", 6, 1, 8, 2, 2, 3, 3, 3, 0, 12, 1}, // 119
    {"Ring of Gods", 6, 1, 10, -2, 9, 13, 13, 13, 4, 43, 255}, // 120
    {"Vazeradia LT", 3, 1, 10, -1, 17, 13, 1, 1, 0, 56, 2}, // 121
    {"Silver Sword LT", 4, 1, 10, -1, 13, 20, 1, 6, 0, 56, 2}, // 122
    {"Hulbert Shot LT", 5, 1, 10, -1, 13, 20, 0, 4, 0, 56, 2}, // 123
    {"Zalea Force LT", 3, 1, 10, -1, 22, 17, 1, 1, 0, 57, 3}, // 124
    {"Eladirk LT", 4, 1, 10, -1, 17, 26, 1, 8, 0, 57, 3}, // 125
    {"Yoichi LT", 5, 1, 10, -1, 17, 26, 0, 6, 0, 57, 3}, // 126
    {"Dragsword LT", 3, 1, 10, -1, 22, 17, 1, 1, 0, 20, 3}, // 127
    {"Silpheed LT", 4, 1, 10, -1, 17, 26, 1, 8, 0, 57, 3}, // 128
    {"Shooting Star LT", 5, 1, 10, -1, 17, 26, 0, 6, 0, 57, 3}, // 129
    {"Raikiri Blade LT", 3, 1, 12, -1, 27, 21, 2, 2, 0, 6, 4}, // 130
    {"Death Firangi LT", 4, 1, 12, -1, 21, 32, 2, 10, 0, 4, 4}, // 131
    {"Hellzerva LT", 5, 1, 12, -1, 21, 32, 0, 8, 0, 21, 4}, // 132
    {"Muramasa Blade LT", 3, 1, 12, -1, 27, 21, 2, 2, 0, 4, 4}, // 133
    {"Zaleavain LT", 4, 1, 12, -1, 21, 32, 2, 10, 0, 42, 4}, // 134
    {"Mistilteinn LT", 5, 1, 12, -1, 21, 32, 0, 8, 0, 39, 4}, // 135
    {"Elald LT", 2, 2, 10, -1, 15, 31, 1, 15, 1, 18, 3}, // 136
    {"Elald", 2, 3, 12, -1, 23, 47, 3, 23, 3, 18, 4}, // 137
    {"Crystal of Velis R", 6, 1, 8, 40, 5, 8, 8, 8, 2, 44, 3}, // 138
    {"Crystal of Velis W", 6, 1, 8, 40, 5, 8, 8, 8, 2, 44, 3}, // 139
    {"Wraith Ring", 6, 1, 8, 4, 4, 6, 6, 6, 2, 46, 2}, // 140
    {"Orb Breaker S", 3, 2, 10, -1, 33, 26, 2, 2, 0, 23, 3}, // 141
    {"Black Rose Sword", 4, 1, 12, 12, 27, 40, 3, 13, 0, 38, 4}, // 142
    {"Frau Ring S", 6, 1, 8, -1, 6, 9, 9, 9, 2, 12, 3}, // 143
    {"Silver Shield", 6, 1, 10, 12, 6, 10, 10, 10, 3, 24, 4}, // 144
    {"Sylph Ring S", 6, 1, 8, -1, 6, 9, 9, 9, 2, 12, 3}, // 145
    {"Fairy Ring S", 6, 1, 8, -1, 6, 9, 9, 9, 2, 48, 3}, // 146
    {"Wizard Ring S", 6, 1, 8, -1, 6, 9, 9, 9, 2, 18, 3}, // 147
    {"Rose Ring S", 6, 1, 8, -1, 6, 9, 9, 9, 2, 38, 3}, // 148
    {"Lizard Scale S", 6, 1, 8, -1, 6, 9, 9, 9, 2, 10, 3}, // 149
    {"Hunter Eye S", 6, 1, 8, -1, 6, 9, 9, 9, 2, 11, 3}, // 150
    {"Resist Death Ring", 6, 1, 10, 12, 6, 10, 10, 10, 3, 60, 4}, // 151
    {"Orb Breaker G", 3, 2, 12, -1, 44, 35, 3, 3, 0, 23, 4}, // 152
    {"Vital Knife", 4, 1, 10, 7, 22, 33, 2, 11, 0, 49, 3}, // 153
    {"True Raikiri Blade", 3, 2, 12, -1, 40, 32, 4, 4, 0, 36, 5}, // 154
    {"True Muramasa Blade", 3, 2, 12, -1, 40, 32, 4, 4, 0, 4, 5}, // 155
    {"SP Wall Ring", 6, 1, 8, 7, 5, 8, 8, 8, 2, 50, 3}, // 156
    {"SP Wall Ring S", 6, 1, 10, -1, 9, 14, 14, 14, 4, 51, 5}, // 157
    {"Wizard Ring G", 6, 1, 10, -1, 7, 13, 13, 13, 3, 18, 4}, // 158
    {"Zalea Force S", 3, 2, 12, -1, 40, 32, 3, 3, 0, 57, 4}, // 159
    {"Killsvain LT", 4, 1, 12, -1, 21, 32, 2, 10, 0, 42, 4}, // 160
    {"Red Kris Naga S", 4, 1, 12, -1, 32, 48, 3, 15, 0, 32, 4}, // 161
    {"Wraith Ring S", 6, 1, 10, -1, 7, 12, 12, 12, 3, 47, 4}, // 162
    {"Spiral Bow S", 5, 2, 12, -1, 32, 48, 0, 12, 0, 18, 4}, // 163
    {"Grim reaper Bow S", 5, 2, 12, -1, 32, 48, 0, 12, 0, 4, 4}, // 164
    {"Shine dog Fang S", 6, 1, 10, -1, 7, 12, 12, 12, 3, 40, 4}, // 165
    {"Great Aura Stone", 6, 1, 10, 12, 6, 10, 10, 10, 3, 43, 4}, // 166
    {"Star dust Naga", 2, 3, 12, -1, 28, 56, 4, 28, 4, 28, 5}, // 167
    {"Great Aura Stone S", 6, 1, 10, -1, 9, 14, 14, 14, 4, 43, 5}, // 168
    {"Morv Breaker", 1, 3, 12, -1, 44, 48, 8, 8, 4, 40, 5}, // 169
    {"Wind Amulet S", 6, 1, 10, -1, 7, 12, 12, 12, 3, 41, 4}, // 170
    {"Moon Bracelet S", 6, 1, 10, -1, 7, 12, 12, 12, 3, 12, 4}, // 171
    {"Fairy Ring G", 6, 1, 10, -1, 7, 13, 13, 13, 3, 48, 4}, // 172
    {"Black Rose Sword S", 4, 1, 12, -1, 38, 57, 4, 19, 0, 38, 5}, // 173
    {"Shooting Star S", 5, 2, 12, -1, 38, 57, 0, 14, 0, 29, 5}, // 174
    {"Ring of Lord Demon", 6, 1, 10, -1, 8, 12, 12, 12, 4, 37, 5}, // 175
    {"Star Eye Ring", 6, 1, 10, -1, 6, 10, 10, 10, 3, 31, 4}, // 176
    {"Shine Blood Ring", 6, 1, 10, -1, 6, 10, 10, 10, 3, 49, 4}, // 177
    {"Fujin Sword", 4, 1, 12, -1, 32, 48, 4, 16, 0, 41, 5}, // 178
    {"Vital Knife S", 4, 1, 12, -1, 32, 48, 3, 15, 0, 49, 4}, // 179
    {"Dragon Amulet S", 6, 1, 10, -1, 7, 12, 12, 12, 3, 41, 4}, // 180
    {"Golden Dragon Scale", 6, 1, 10, -1, 8, 12, 12, 12, 4, 51, 5}, // 181
    {"Fujin Ring", 6, 1, 10, -1, 6, 10, 10, 10, 3, 12, 4}, // 182
    {"Star Eye Ring", 6, 1, 10, -1, 6, 10, 10, 10, 3, 31, 4}, // 183
    {"Musashi", 3, 3, 12, -1, 47, 32, 4, 4, 0, 28, 5}, // 184
    {"Eden Viper Ring", 6, 1, 10, -1, 6, 10, 10, 10, 3, 32, 4}, // 185
    {"Morv Breaker S", 1, 3, 12, -1, 52, 57, 9, 9, 4, 40, 5}, // 186
    {"Moon Earrings", 6, 1, 10, -1, 6, 10, 10, 10, 3, 12, 4}, // 187
}};
// clang-format on

std::array<ItemKindRow, kItemKindCount> itemKindTable = kItemKindRows;
