// The arena's data: its language texts, and the built-in arena platoons of the data set:
// "DATA\arena01..19.pla1" (ladder 0, one platoon of five) and ".pla2" (ladder 1, two platoons of five),
// soldiers made and packed by the game's own unit rules and platoon-file code, stronger toward place 1.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct LangTextRow;

constexpr int kArenaPlatoonEntries = 19;

// The soldiers' level of built-in platoon n (1 strongest .. 19).
int ArenaPlatoonLevel(int n);
// Packs built-in platoon n of a ladder into out. The game state and the generators are left as
// they were. false (error says why) when the game's code refuses.
bool BuildArenaPlatoon(int n, int ladder, std::vector<uint8_t>& out, std::string& error);

// Appends the arena screens' language texts (English for both languages).
void AppendArenaTexts(std::vector<LangTextRow>& rows);
