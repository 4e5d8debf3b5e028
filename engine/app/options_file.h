// Reading and writing "opt.sys", the 12-byte options record beside the executable.
#pragma once

#include <cstddef>

#include "engine/app/options.h"

// Puts a record's fields into their valid ranges: the save slot (bits 3-6) at
// most 4, the language (bits 14-16) English or Japanese (anything else reads as
// English), the two spare bytes zero. Returns true when something changed.
bool ClampOptions(OptionsRecord& record);

// The box shown whenever a file of the player's (options, saves) cannot be written: the
// system message box with system text line 5.
void ShowWriteErrorBox();

// Writes options to "opt.sys" (through a temporary file, so a failed write
// keeps the old file). On failure shows the write-error box, resets the input
// record and clears the scene command. 0 / -1.
int SaveOptions();

// The options record read from "opt.sys" (size bytes of it; a short file keeps
// the defaults for what it lacks), every field held to the values the game can use.
OptionsRecord OptionsFromFile(const void* bytes, size_t size);

// Reads "opt.sys" into options (a short file is read as far as it goes and left
// as it is), or writes the defaults when it cannot be opened. 0 read, 1 defaults
// written, -1 defaults kept but not written.
int LoadOptionsFile();
