// The version files inside the archives ("DATA\ver.txt" holds "MAJOR MINOR").
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// 0 when the major equals `major` and the minor is at least `minMinor`, 1 when the major matches
// and the minor is smaller, 2 when the major differs or the text holds no two numbers.
int ParseVersionText(const uint8_t* data, size_t size, int major, int minMinor);

// Reads one archive entry whole. 0, or -1 when the archive or entry cannot be read. Reads
// from the game's archives unless a test replaces it.
extern int (*readArchiveEntryHook)(const char* archive, const char* entry, std::vector<uint8_t>* out);

// Reads the entry and checks it as ParseVersionText does; -1 when it cannot be read.
int CheckVersionFile(const char* entry, const char* archive, int major, int minMinor);
