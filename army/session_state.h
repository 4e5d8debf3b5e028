// Run-time records of the campaign that are not saved: a new game or a load
// clears them all. Each owner of such a record registers a reset function, so
// clearing the session reaches records that live in other files.
#pragma once

#include <cstdint>

// Written by RecountArmy.
struct ArmySummary {
    int16_t units;        // player units that are not volunteers (heroes included)
    int16_t squads;       // player squads in use
    int16_t weapons;      // items that are weapons (not counting volunteers' items)
    int16_t magicWeapons; // items that are magic weapons
    int32_t reserveForce; // totals over reserve units
    int32_t reserveHp;
    int32_t reserveMaxHp;
    int16_t reserveSp;
    int16_t reserveMaxSp;
    int16_t reserveUnits;
    int16_t reserveByClass[3]; // warriors (types 3 and 6..9), valkyries (4), shooters (5)
};

extern ArmySummary armySummary;
// Force totals of the deployed units of each side (index = side bit).
extern uint32_t sideForce[2];

// The campaign loop's run-time words, read and written by the scene cycle and the scenes.
// campaignFlags bit 0: the scene that runs first after the title resumes the saved game;
// bit 1: unsaved changes (the next automatic save writes them).
extern uint32_t campaignFlags;
constexpr uint32_t kCampaignResume = 1u << 0;
constexpr uint32_t kCampaignUnsaved = 1u << 1;

// The campaign has changed since it was last saved.
inline void MarkUnsaved() {
    campaignFlags |= kCampaignUnsaved;
}

// The area map's result: 1 a stage was chosen, 6 back to the base.
extern int32_t areaMapResult;
// The button chosen in the current scene by the pointer or the keys; -1 none.
extern int32_t sceneCommand;

// Adds a function that clears one more session record; called by
// ClearSessionState. Registering the same function twice has no effect.
void RegisterSessionReset(void (*reset)());
// Clears armySummary, sideForce, the campaign loop's words and every registered record.
void ClearSessionState();
