// The language texts of the army screens (soldier, item and squad rows, the status page and the
// choices it opens), added to the placeholder language files.
#pragma once
#include <vector>

#include "tools/mkdata/dataset_manifest.h"

void AppendArmyScreenTexts(std::vector<LangTextRow>& rows);
