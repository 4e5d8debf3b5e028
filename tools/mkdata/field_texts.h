// The language texts of the battle field: the end of an area, the way on, the leave prompts,
// items found and the battle log's lines, added to the placeholder language files.
#pragma once
#include <vector>

#include "tools/mkdata/dataset_manifest.h"

void AppendFieldTexts(std::vector<LangTextRow>& rows);
