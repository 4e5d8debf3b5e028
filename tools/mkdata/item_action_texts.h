// The language texts of the item actions (menu entries, equip, enhance, rename, discard) and the
// item kinds' language names.
#pragma once
#include <vector>

#include "tools/mkdata/dataset_manifest.h"

void AppendItemActionTexts(std::vector<LangTextRow>& rows);
