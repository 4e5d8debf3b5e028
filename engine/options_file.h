// Reading and writing "opt.sys", the 12-byte options record beside the executable.
#pragma once

#include "engine/options.h"

// Puts a record's fields into their valid ranges: the save slot (bits 3-6) at
// most 4, the language (bits 14-16) English or Japanese (anything else reads as
// English), the two spare bytes zero. Returns true when something changed.
bool ClampOptions(OptionsRecord& record);

// Writes options to "opt.sys" (through a temporary file, so a failed write
// keeps the old file). On failure shows the write-error box and resets the
// input record. 0 / -1.
int SaveOptions();

// Reads "opt.sys" into options, clamped. A missing file or one that is not 12
// bytes long gives the defaults, which are then written. 0 read, 1 defaults.
int LoadOptionsFile();
