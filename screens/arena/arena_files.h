// The player's platoon files for the arena: the folder "pla" beside the executable (made when
// missing) and the folders under it, the listing of the files of a file tournament, and the
// in-game picker that chooses the folder to load from and confirms the file a save replaces.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Lists the files of arenaPathBuffer that match the pattern ("*.pla1" / "*.pla2", the case of
// the extension ignored) into arenaFileList and the bracket, at most 16: regular files only
// (a folder or FIFO is never opened), dot-files skipped, a name that would not fit the 260-byte
// path skipped, files that are not valid platoon files of the kind the pick count asks for
// skipped. Each gets a random key; two or more are sorted by descending key. The count, or -1 when
// memory ran out.
int ListPlatoonFiles(const char* pattern);

// The "pla" folder under the executable's folder, made when missing, into out (no final '/').
// 0, or -1 when it cannot be made or is not a folder, or the path does not fit.
int EnsurePlatoonFolder(char* out, size_t size);
// The names of the folders directly under `folder` (dot-folders skipped), sorted, at most `limit`.
std::vector<std::string> ListSubfolders(const char* folder, size_t limit);
// Sets arenaPathBuffer to `folder` with a final '/'. false (buffer unchanged) when it does not fit.
bool SetArenaFolder(const char* folder);
// The path of a saved platoon file: "<pla>/<name>.pla1|2". false when it does not fit.
bool FormatPlatoonSavePath(char* out, size_t size, const char* folder, const char* name, int platoons);
// Whether a regular file (or anything else) already stands at path.
bool PathExists(const char* path);
// Writes a platoon file image through a temporary name and a rename. 0 / -1.
int WritePlatoonFile(const char* path, const void* data, size_t size);

// The system's write-error line in a message dialog (sound 18). 0, or -1 window closing.
int ShowPlatoonWriteError();
// The load picker: "pla" itself, then the folders under it, as a choice dialog; the chosen one
// goes into arenaPathBuffer. 1 chosen, 0 cancelled (or no "pla" folder could be made; the write
// error is shown), -1 window closing.
int PickPlatoonFolder();
// The save confirmation: when a file stands at path, an OK/CANCEL question. 1 go on (write),
// 0 cancelled, -1 window closing.
int ConfirmPlatoonOverwrite(const char* path);
