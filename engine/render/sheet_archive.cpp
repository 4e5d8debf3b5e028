/*
 * Loads V12, VHA and VH pictures out of archive entries through one shared helper. Each public
 * loader first empties its object, then hands LoadPicture a lambda that parses the entry's bytes
 * into that object. LoadPicture reads the entry, checks its header length, runs the lambda, and on
 * damage shows a notice and fills *error.
 */
#include "engine/render/sheet_archive.h"

#include "engine/data/buffer.h"
#include "engine/data/data_message.h"
#include "engine/data/le7_archive.h"

namespace {

// Returns 0 or -1; a read failure only fills *error, while a damaged picture also raises a notice.
template <class Load>
int LoadPicture(const char* path, const char* archiveName, Le7ImageKind kind, std::string* error, Load load) {
    CBuffer bytes;
    if (path == nullptr || archiveName == nullptr || LoadArchiveFile(path, bytes, archiveName, false) != 0) {
        if (error != nullptr) *error = std::string("cannot read ") + (path != nullptr ? path : "(no path)");
        return -1;
    }
    // An entry too short for its own header is as damaged as one whose rows run wrong.
    std::string why;
    // The header check runs first, so the parser only sees entries long enough for their header; a
    // parser failing without a reason gets a generic one.
    if (CheckImageHeader(kind, bytes.data, bytes.size) != 0)
        why = "shorter than its header says";
    else if (load(bytes.data, bytes.size, &why) != 0 && why.empty())
        why = "cannot be read";
    if (!why.empty()) {
        const std::string text = std::string(path) + ": damaged picture (" + why + ")";
        ShowDataMessage(DataMessageKind::Notice, "Message", text.c_str());
        if (error != nullptr) *error = text;
        return -1;
    }
    return 0;
}

} // namespace

int LoadV12FromArchive(CV12& sheet, const char* path, const char* archiveName, std::string* error) {
    sheet.Release();
    return LoadPicture(
        path, archiveName, Le7ImageKind::V12, error,
        [&](const uint8_t* d, uint32_t n, std::string* e) { return sheet.LoadFromMemory(d, n, e); });
}

int LoadVhaFromArchive(CVHA& sheet, const char* path, const char* archiveName, std::string* error) {
    sheet.Release();
    return LoadPicture(
        path, archiveName, Le7ImageKind::Vha, error,
        [&](const uint8_t* d, uint32_t n, std::string* e) { return sheet.LoadFromMemory(d, n, e); });
}

int LoadVhFromArchive(CSurface& surface, const char* path, const char* archiveName, std::string* error) {
    surface.Free();
    return LoadPicture(path, archiveName, Le7ImageKind::Vh, error,
                       [&](const uint8_t* d, uint32_t n, std::string* e) {
                           // LoadVh returns only a status, so the reason is written here.
                           if (surface.LoadVh(d, n) == 0) return 0;
                           if (e != nullptr) *e = "size does not match its width and height";
                           return -1;
                       });
}
