// The language texts of the online screens (save transfer, ranked battle, score ranking).
#pragma once
#include <vector>

#include "tools/mkdata/dataset_manifest.h"

void AppendOnlineScreenTexts(std::vector<LangTextRow>& rows);
