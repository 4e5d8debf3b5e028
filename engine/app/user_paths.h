// Paths of the files kept beside the executable.
#pragma once
#include <cstddef>

// Fills exeDir and exeDirLength with the real folder of the running executable. 0, or -1 when
// it cannot be found or does not fit (exeDir is then ".").
int GetExeFolder();
// Sets exeDir to a folder (tests, tools). 0, or -1 when it does not fit (exeDir unchanged).
int SetExeFolder(const char* folder);

// The path of a user file: exeDir/FOLDER/name when the extension (the characters after the
// first '.') is "le7", "LE7" or "dll" (folder "dt") or "DG" (folder "DG") and plain is 0, else
// exeDir/name. '\' in the name becomes '/'. The result lives in one static buffer valid until the
// next call; it is "" when the path would not fit, so opening it fails cleanly.
const char* MakeUserFilePath(const char* name, int plain);

// The same into a caller's buffer; false (and "" in out) when it does not fit.
bool FormatUserFilePath(char* out, size_t size, const char* name, int plain);
