// The battle result: the click-to-continue pages after an area or a match that hand the army
// what it earned: newly opened skill slots, experience with level-ups, the items found, the
// arena ladder's reward and the online rank change and ranking list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "army/game_state.h"
#include "engine/render/surface_view.h"

// The battle's best soldier (0 none).
extern int resultBestUnit;
// Item kinds given for taking a new row of a ladder: [ladder 0 one platoon, 1 two][new row].
extern const uint16_t arenaLadderRewards[2][20];

// The whole sequence: 0, or -1 when the window is closing (or the result pictures fail).
int RunBattleResult();
// The result picture and its panels ("DATA\RESULT.VH", "DATA\RESULT.VHA"). 0 / -1.
int LoadResultPictures();
int ShowNewSkillSlots();
int ShowBattleExperience();
int ShowFoundItems();
int ShowRankingList();
// One experience panel of up to five units (the heroes, or a squad's members). 0 / -1.
int ShowExperiencePanel(CChr* const* units, int count, const CPlaNode* squad);
// One row of a panel: phase 1 before, 2 after the experience is added.
void DrawExperienceRow(const SurfaceView& view, int phase, int row, const CChr* unit, bool dim);
// A rank page with the caption prepared in text. 0 / -1.
int ShowRankChange(const char* text, int rank);
// Halves the battle experience of every unit under a node (recursive through the tree).
void HalveUnitFieldInSquad(int node);

// The rules the pages show, apart from their drawing.

// Draws the skill of a newly opened slot from a generator seeded by the unit's id and the slot,
// so the same unit and slot always draw the same skill; sets the slot (level 0, cap by
// NewSkillCap) and clears the pending flag. Returns the skill.
int DrawNewSkill(CChr& unit, int slot);
// Adds the battle experience (held at 65535), clears it and turns whole ten-thousands into
// levels. Returns the levels handed to the level-up (0 below 10000).
int ApplyBattleExperience(CChr& unit);
// The best soldier of the player's first platoon: most damage dealt, then most kills, the earlier
// on a tie. Units without a statistics slot take no part. 0 none.
int FindBestUnit();
// Hit and evasion rates in tenths of a percent; 0 when nothing was tried.
int RateInTenths(int part, int whole);
// The level cap of a newly drawn skill: none 0, a hero type the maximum, else a draw between
// half the maximum and the maximum raised to at least 4 but never above the maximum.
int NewSkillCap(int skill, bool heroType);
// The found items of slots from..700: up to `room` slots whose found bit is set go to out (their
// found bit cleared, their "new" mark set). Returns how many; *next is the slot to go on from.
int TakeFoundItems(int from, int* out, int room, int* next);
// The found-item pages start again from slot 1 (each time the result opens).
void ResetFoundItemWalk();

// One entry of the online ranking reply.
struct RankingEntry {
    char name[64];
    int force;
};
// Reads "%d$" and up to ten "name,force," pairs from the reply's first "$" on (at most 2048
// bytes looked at). Returns the entries read, or -1 when the reply holds no "$" or no rank.
int ParseRankingReply(const char* reply, size_t size, int* ownRank, RankingEntry* out, int room);
// Formats the ranking list's caption into out (cap bytes, always terminated).
void FormatRankingList(char* out, size_t cap, int ownRank, const RankingEntry* entries, int count);
