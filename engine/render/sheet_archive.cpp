#include "engine/render/sheet_archive.h"

#include "engine/data/buffer.h"
#include "engine/data/data_message.h"
#include "engine/data/le7_archive.h"

namespace {

template <class Load>
int LoadPicture(const char* path, const char* archiveName, Le7ImageKind kind, std::string* error, Load load) {
    CBuffer bytes;
    if (path == nullptr || archiveName == nullptr ||
        LoadImageFromArchive(path, archiveName, kind, bytes) != 0) {
        if (error != nullptr) *error = std::string("cannot read ") + (path != nullptr ? path : "(no path)");
        return -1;
    }
    std::string why;
    if (load(bytes.data, bytes.size, &why) != 0) {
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
                           if (surface.LoadVh(d, n) == 0) return 0;
                           if (e != nullptr) *e = "size does not match its width and height";
                           return -1;
                       });
}
