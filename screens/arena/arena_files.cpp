/*
 * Handles the arena's platoon files on disk: it makes sure a "pla" folder exists beside exeDir,
 * lists its subfolders for a choice dialog whose result goes into arenaPathBuffer, and lists the
 * matching files found from arenaPathBuffer into arenaFileList with one arenaBracket entry each.
 * File paths are built from the folder prefix in arenaPathBuffer, so the folder must be set before
 * listing. The save helpers format a target path, ask before replacing an existing file and write
 * through WriteFileAtomic.
 */
#include "screens/arena/arena_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "army/field/field_state.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/data/file.h"
#include "engine/data/text_lines.h"
#include "engine/ui/dialogs.h"
#include "engine/ui/ui_draw.h"
#include "screens/arena/arena_state.h"

namespace {

bool IsRegularFile(const char* path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as one.
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The owner field of a file's header holds a name of at most 31 bytes when the game wrote it; a
// longer one is not the owner the record names, so the file is not listed.
bool HeaderOwnerFits(const char* path) {
    CFile file;
    PlaFileHeader header;
    // A file that cannot be opened or whose header cannot be read in full is treated as not
    // fitting and is not listed.
    if (file.Open(path, kFileRead) != 0 || file.Read(&header, sizeof header) != 0) return false;
    return ::strnlen(header.owner, sizeof header.owner) <= static_cast<size_t>(kPlaOwnerCut);
}

} // namespace

int ListPlatoonFiles(const char* pattern) {
    // The list is cleared and the bracket reset before searching, so a failed or empty search
    // leaves no stale files.
    std::memset(arenaFileList, 0, sizeof arenaFileList);
    if (ResetArenaBracket() != 0) return -1;
    CFileFind find;
    // No pattern or no match returns 0.
    if (!pattern || find.FindFirst(pattern, arenaPathBuffer) != 0) return 0;
    // A pick count of 2 or more reads the second platoon of each file.
    const int platoonIndex = versusState.selection[kSelPickCount] >= 2 ? 1 : 0;
    const size_t folderLength = std::strlen(arenaPathBuffer);
    int count = 0;
    do {
        ArenaFileEntry& file = arenaFileList[count];
        const std::string& name = find.Name();
        // Skipped names leave count unchanged, so the slot is reused; continue in a do-while still
        // evaluates FindNext.
        if (folderLength + name.size() + 1 > sizeof file.path) continue;
        std::memcpy(file.path, arenaPathBuffer, folderLength);
        std::memcpy(file.path + folderLength, name.c_str(), name.size() + 1);
        if (!IsRegularFile(file.path)) continue;
        // The modulo gives 0 to 2147483637, so keys run from 10 to 2147483647 and fit an int32_t.
        file.key = static_cast<int32_t>(RandNext(randState) % 2147483638u + 10);
        // Written before the file is checked; a rejected file's entry is overwritten by the next
        // accepted one or cleared below.
        arenaBracket[count] = SortEntry{count, file.key, count};
        const int r = ReadPlatoonFileInfo(file.path, file.owner, sizeof file.owner, platoonIndex,
                                          &file.strength, &file.soldiers);
        // A read result of -1 aborts the whole listing rather than skipping the file.
        if (r == -1) return -1;
        // A file of an empty squad reads as valid, but no match could be fought with it.
        if (r == 0 || file.soldiers <= 0 || !HeaderOwnerFits(file.path)) continue;
        ++count;
    } while (count < kArenaFileMax && find.FindNext() == 0);
    // A refused file may have left its path in the next slot.
    if (count < kArenaFileMax) arenaFileList[count] = ArenaFileEntry{};
    // Entries past the accepted files are cleared so no rejected file's entry remains in the
    // bracket.
    for (int i = count; i < arenaBracket.capacity; ++i)
        arenaBracket[i] = SortEntry{};
    ArenaBracketCount() = count;
    // The last index is 0 both for one file and for none.
    ArenaBracketLast() = count > 0 ? count - 1 : 0;
    // Only two or more entries need ordering; the sort is given the last index, count - 1.
    if (count >= 2) arenaBracket.SortDescending(count - 1);
    return count;
}

int EnsurePlatoonFolder(char* out, size_t size) {
    const int n = std::snprintf(out, size, "%s/pla", exeDir);
    // A truncated path is never used: out is emptied and -1 returned.
    if (n < 0 || static_cast<size_t>(n) >= size) {
        if (size) out[0] = 0;
        return -1;
    }
    if (IsFolder(out)) return 0;
    if (::mkdir(out, 0755) == 0) return 0;
    // If mkdir fails because the path appeared meanwhile, it still succeeds as long as that path
    // is now a folder.
    return errno == EEXIST && IsFolder(out) ? 0 : -1;
}

std::vector<std::string> ListSubfolders(const char* folder, size_t limit) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder);
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        // Skips ".", ".." and every hidden name.
        if (e->d_name[0] == '.') continue;
        std::string path = std::string(folder) + "/" + e->d_name;
        if (IsFolder(path.c_str())) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    // Sorting before cutting keeps the alphabetically first names when there are more than limit.
    if (names.size() > limit) names.resize(limit);
    return names;
}

bool SetArenaFolder(const char* folder) {
    const size_t n = std::strlen(folder);
    const bool slash = n > 0 && folder[n - 1] == '/';
    // Room for the name, a slash when missing and the terminator: "a/pla" needs 7 bytes.
    if (n + (slash ? 0 : 1) + 1 > sizeof arenaPathBuffer) return false;
    std::memcpy(arenaPathBuffer, folder, n);
    if (!slash) arenaPathBuffer[n] = '/';
    arenaPathBuffer[n + (slash ? 0 : 1)] = 0;
    return true;
}

bool FormatPlatoonSavePath(char* out, size_t size, const char* folder, const char* name, int platoons) {
    // Any platoon count other than 2 gives the ".pla1" extension.
    const int n = std::snprintf(out, size, "%s/%s.pla%d", folder, name, platoons == 2 ? 2 : 1);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        if (size) out[0] = 0;
        return false;
    }
    return true;
}

bool PathExists(const char* path) {
    struct stat st {};
    // lstat does not follow links, so even a dangling link counts as existing.
    return ::lstat(path, &st) == 0;
}

int WritePlatoonFile(const char* path, const void* data, size_t size) {
    return WriteFileAtomic(path, data, size);
}

int ShowPlatoonWriteError() {
    constexpr int kSystemTextWriteError = 5;
    PlayUiSound(18);
    const char* text = systemText.Get(kSystemTextWriteError);
    // Only a dialog result of -1 is passed on; any other choice gives 0.
    return MessageDialog(0, text ? text : "", kDialogOk, kBackdropNone, 0, 0) == -1 ? -1 : 0;
}

int PickPlatoonFolder() {
    char pla[kArenaPathSize];
    // Without a "pla" folder the write error is shown and the picker reports cancel, or -1 on
    // window closing.
    if (EnsurePlatoonFolder(pla, sizeof pla) != 0) return ShowPlatoonWriteError() == -1 ? -1 : 0;
    // "pla" first, then the first folders under it by name, as many as fit on the screen above
    // the back button.
    const std::vector<std::string> folders = ListSubfolders(pla, ChoiceEntriesShown(1) - 1);
    const char* texts[kChoiceEntryMax];
    texts[0] = "pla";
    // The "pla/" labels are kept in shown because texts only points into them during the dialog.
    std::vector<std::string> shown;
    shown.reserve(folders.size());
    for (const std::string& f : folders)
        shown.push_back("pla/" + f);
    for (size_t i = 0; i < shown.size(); ++i)
        texts[i + 1] = shown[i].c_str();
    ChoiceDialogArgs args;
    args.texts = texts;
    args.count = static_cast<int>(shown.size() + 1);
    args.cancelSound = 1;
    args.extraKind = 1;
    PlayUiSound(6);
    const int r = ChoiceDialog(args);
    if (r == -1) return -1;
    // Choice 1 is "pla" itself and choice k is folders[k - 2]: choice 3 selects the second
    // subfolder.
    if (r < 1 || r > args.count) return 0;
    std::string folder = pla;
    if (r > 1) folder += "/" + folders[static_cast<size_t>(r - 2)];
    return SetArenaFolder(folder.c_str()) ? 1 : 0;
}

int ConfirmPlatoonOverwrite(const char* path) {
    if (!PathExists(path)) return 1;
    char text[kArenaPathSize + 64];
    const char* name = std::strrchr(path, '/');
    // Only the last path component is shown in the question.
    std::snprintf(text, sizeof text, "%s\nOK?", name ? name + 1 : path);
    const int r = MessageDialog(0, text, kDialogOkCancel, kBackdropDim, 3, 1);
    if (r == -1) return -1;
    // Dialog result 0 is OK, answered with 1 so the caller writes.
    return r == 0 ? 1 : 0;
}
