// The placeholder data set builder: makes every manifest entry from code (and the Debian font
// packages) and packs the four archives with the game's own LE7 writer. The same sources give
// the same bytes on every run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/dataset_manifest.h"

struct DatasetArchiveImage {
    std::string name; // "DATA.LE7" ...
    std::vector<uint8_t> bytes;
};

// The bytes of one entry that is not made by the font builder. False with the reason in error.
bool BuildDatasetEntry(const ManifestEntry& entry, std::vector<uint8_t>& out, std::string& error);

// Every archive image, in archive order. False with the reason in error (out left empty).
bool BuildDatasetArchives(std::vector<DatasetArchiveImage>& out, std::string& error);

// Builds the archives and writes them into folder (created when missing), each through a
// temporary name, so a failed build never leaves a half-written archive. 0 / -1.
int BuildDataset(const std::string& folder, std::string& error);

// mkdata build FOLDER. 0 done, 1 failed, -1 wrong use.
int RunBuildCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The text of the system text file and of a language file, as built.
std::string SysTextFile();
std::vector<uint8_t> LangFile(int language);
std::string NameListFile(int list);
// The staff roll of the endings: a few lines of credits, the last one "#".
std::string StaffRollFile();
