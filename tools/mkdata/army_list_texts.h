// The language texts of the army list screens and the squad editor, added to the placeholder
// language files.
#pragma once
#include <vector>

#include "tools/mkdata/dataset_manifest.h"

void AppendArmyListTexts(std::vector<LangTextRow>& rows);
