// Loading pictures straight out of the game's archives.
#pragma once
#include <string>

#include "engine/render/image_sheet.h"
#include "engine/render/surface.h"

// Each reads the entry at `path` of the named archive (DATA.LE7 ...) and loads it; a
// missing entry is reported by the archive layer, a damaged picture by a message naming
// the entry. The object is left empty on failure. 0 / -1 (the reason in *error when given).
int LoadV12FromArchive(CV12& sheet, const char* path, const char* archiveName, std::string* error = nullptr);
int LoadVhaFromArchive(CVHA& sheet, const char* path, const char* archiveName, std::string* error = nullptr);
int LoadVhFromArchive(CSurface& surface, const char* path, const char* archiveName,
                      std::string* error = nullptr);
