// The language texts of the area map with its stage grid, the hub and the battle result, added to
// the placeholder language files.
#pragma once
#include <vector>

#include "tools/mkdata/dataset_manifest.h"

void AppendMapScreenTexts(std::vector<LangTextRow>& rows);
