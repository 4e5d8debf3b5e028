/*
 * Keeps exeDir as a folder with no trailing slash, either taken from the executable's own path or
 * set directly. User file names are then joined onto it, optionally under a subfolder chosen by
 * extension. MakeUserFilePath writes into one shared static buffer.
 */
#include "engine/app/user_paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/platform/platform.h"
#include "engine/app/runtime.h"

namespace {
char userPathBuffer[kPathMax];

const char* FolderForExtension(const char* ext) {
    struct Entry {
        const char* ext;
        const char* folder;
    };
    // The match is exact and case-sensitive, so "Le7" or "dg" get no subfolder.
    static const Entry kTable[] = {{"le7", "dt"}, {"LE7", "dt"}, {"dll", "dt"}, {"DG", "DG"}};
    for (const auto& e : kTable)
        if (std::strcmp(ext, e.ext) == 0) return e.folder;
    return nullptr;
}
} // namespace

int SetExeFolder(const char* folder) {
    if (!folder) return -1;
    size_t n = std::strlen(folder);
    // The check n > 1 keeps a lone "/" as the root; for example, "/opt/game//" becomes
    // "/opt/game".
    while (n > 1 && folder[n - 1] == '/')
        --n; // no trailing separator
    // The bound n >= size leaves room for the terminating NUL.
    if (n == 0 || n >= sizeof exeDir) return -1;
    std::memcpy(exeDir, folder, n);
    exeDir[n] = '\0';
    exeDirLength = int32_t(n);
    return 0;
}

int GetExeFolder() {
    std::string path = PlatformExecutablePath();
    size_t slash = path.rfind('/');
    // For "/game" the slash sits at index 0, so the folder is "/". A path with no slash at all
    // falls back to ".".
    if (slash == std::string::npos || SetExeFolder(slash == 0 ? "/" : path.substr(0, slash).c_str()) != 0) {
        SetExeFolder(".");
        return -1;
    }
    return 0;
}

bool FormatUserFilePath(char* out, size_t size, const char* name, int plain) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (!name) return false;
    std::string n(name);
    for (char& c : n)
        if (c == '\\') c = '/';
    const char* folder = nullptr;
    if (plain == 0) {
        // The extension starts after the first dot of the original name, so "a.b.le7" looks up
        // "b.le7" and gets no subfolder.
        const char* dot = std::strchr(name, '.');
        if (dot) folder = FolderForExtension(dot + 1);
    }
    int len = folder ? std::snprintf(out, size, "%s/%s/%s", exeDir, folder, n.c_str())
                     : std::snprintf(out, size, "%s/%s", exeDir, n.c_str());
    // A truncated or failed format leaves "" and returns false, so opening the path fails.
    if (len < 0 || size_t(len) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

const char* MakeUserFilePath(const char* name, int plain) {
    // The result is not checked; on failure the buffer already holds "".
    FormatUserFilePath(userPathBuffer, sizeof userPathBuffer, name, plain);
    return userPathBuffer;
}
