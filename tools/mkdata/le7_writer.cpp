#include "tools/mkdata/le7_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/data/code_page.h"
#include "engine/data/file.h"
#include "engine/data/le7_archive.h"
#include "engine/data/lzss.h"
#include "engine/data/sjis.h"

namespace {

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
    out[at + 2] = static_cast<uint8_t>(v >> 16);
    out[at + 3] = static_cast<uint8_t>(v >> 24);
}

bool CheckName(const std::string& name, std::string* error) {
    if (name.empty() || name.size() > 255) {
        if (error) *error = "name empty or longer than 255 bytes: \"" + name + "\"";
        return false;
    }
    if (name.find('\0') != std::string::npos || *FindCharSjis(name.c_str(), '\\') != 0) {
        if (error) *error = "name holds a '\\' or NUL: \"" + name + "\"";
        return false;
    }
    return true;
}

// One entry's data as it goes into the archive.
struct Blob {
    uint8_t storage;
    uint32_t size;
    std::vector<uint8_t> stored; // empty when stored as it is (the source is used then)
    const std::vector<uint8_t>* source;
    uint64_t StoredSize() const { return storage ? stored.size() : source->size(); }
};

class Builder {
  public:
    Builder(const Le7PackOptions& options, std::string* error) : options_(options), error_(error) {}

    // Appends the folder's directory bytes with offsets relative to the data area; collects
    // the entries' blobs in the same order.
    bool Folder(const Le7PackFolder& folder) {
        if (!CheckName(folder.name, error_)) return false;
        const size_t at = dir_.size();
        dir_.resize(at + kLe7FolderHeaderSize, 0);
        dir_[at] = static_cast<uint8_t>(folder.name.size());
        dir_.insert(dir_.end(), folder.name.begin(), folder.name.end());
        const size_t filesStart = dir_.size();
        for (const Le7PackFile& f : folder.files)
            if (!File(f)) return false;
        const size_t foldersStart = dir_.size();
        for (const Le7PackFolder& sub : folder.folders)
            if (!Folder(sub)) return false;
        const uint64_t fileBlock = foldersStart - filesStart;
        const uint64_t folderBlock = dir_.size() - foldersStart;
        if (fileBlock > UINT32_MAX || folderBlock > UINT32_MAX) return Fail("directory too large");
        PutU32(dir_, at + 4, static_cast<uint32_t>(fileBlock));
        PutU32(dir_, at + 8, static_cast<uint32_t>(folderBlock));
        return true;
    }

    bool Finish(std::vector<uint8_t>& out) {
        const uint64_t expanded = dir_.size();
        // Offsets are written as if the directory were stored expanded.
        const uint64_t dataStart = kLe7HeaderSize + expanded;
        if (dataStart + dataSize_ > UINT32_MAX) return Fail("archive larger than 4 GiB");
        for (size_t i = 0; i < offsetFields_.size(); i++)
            PutU32(dir_, offsetFields_[i], static_cast<uint32_t>(dataStart + blobStarts_[i]));
        std::vector<uint8_t> packed(LzssBound(dir_.size()));
        const int64_t n = CompressLzss(dir_.data(), dir_.size(), packed.data(), packed.size());
        if (n < 0) return Fail("cannot compress the directory");
        packed.resize(static_cast<size_t>(n));
        if (packed.size() > UINT32_MAX) return Fail("directory too large");
        const uint64_t total = kLe7HeaderSize + packed.size() + dataSize_;
        out.assign(static_cast<size_t>(total), 0);
        std::memcpy(out.data(), kLe7Magic, 4);
        PutU32(out, 4, static_cast<uint32_t>(packed.size()));
        PutU32(out, 8, static_cast<uint32_t>(expanded));
        size_t at = kLe7HeaderSize;
        for (uint8_t b : packed)
            out[at++] = static_cast<uint8_t>(~b);
        for (const Blob& b : blobs_) {
            const std::vector<uint8_t>& bytes = b.storage ? b.stored : *b.source;
            if (!bytes.empty()) std::memcpy(out.data() + at, bytes.data(), bytes.size());
            at += bytes.size();
        }
        return true;
    }

  private:
    bool File(const Le7PackFile& f) {
        if (!CheckName(f.name, error_)) return false;
        if (f.data.size() > UINT32_MAX - kLe7EntrySpare) return Fail("file too large: " + f.name);
        Blob blob{0, static_cast<uint32_t>(f.data.size()), {}, &f.data};
        if (options_.compress && !f.data.empty()) {
            std::vector<uint8_t> packed(LzssBound(f.data.size()));
            const int64_t n = CompressLzss(f.data.data(), f.data.size(), packed.data(), packed.size());
            if (n < 0) return Fail("cannot compress " + f.name);
            if (static_cast<uint64_t>(n) < f.data.size()) {
                packed.resize(static_cast<size_t>(n));
                blob.storage = 1;
                blob.stored = std::move(packed);
            }
        }
        const size_t at = dir_.size();
        dir_.resize(at + kLe7FileHeaderSize, 0);
        dir_[at] = static_cast<uint8_t>(f.name.size());
        dir_[at + 1] = blob.storage;
        PutU32(dir_, at + 4, blob.size);
        PutU32(dir_, at + 8, static_cast<uint32_t>(blob.StoredSize()));
        dir_.insert(dir_.end(), f.name.begin(), f.name.end());
        offsetFields_.push_back(at + 12);
        blobStarts_.push_back(dataSize_);
        dataSize_ += blob.StoredSize();
        blobs_.push_back(std::move(blob));
        return true;
    }

    bool Fail(const std::string& why) {
        if (error_) *error_ = why;
        return false;
    }

    const Le7PackOptions& options_;
    std::string* error_;
    std::vector<uint8_t> dir_;
    std::vector<size_t> offsetFields_;
    std::vector<uint64_t> blobStarts_;
    std::vector<Blob> blobs_;
    uint64_t dataSize_ = 0;
};

std::string BaseName(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// File names on disk are UTF-8; in the archive they are Shift-JIS.
std::string ArchiveName(const std::string& diskName) {
    return FromUtf8String(diskName);
}
std::string DiskName(const std::string& archiveName) {
    return ToUtf8String(archiveName);
}

int ReadTree(const std::string& path, const std::string& name, Le7PackFolder& out, int depth,
             std::string* error) {
    if (depth > 64) {
        if (error) *error = "folders nested too deeply: " + path;
        return -1;
    }
    out.name = ArchiveName(name);
    DIR* d = ::opendir(path.c_str());
    if (!d) {
        if (error) *error = "cannot read folder " + path + ": " + std::strerror(errno);
        return -1;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string child = path + "/" + n;
        struct stat st;
        if (::lstat(child.c_str(), &st) != 0) {
            if (error) *error = "cannot read " + child + ": " + std::strerror(errno);
            return -1;
        }
        if (S_ISDIR(st.st_mode)) {
            out.folders.emplace_back();
            if (ReadTree(child, n, out.folders.back(), depth + 1, error) != 0) return -1;
        } else if (S_ISREG(st.st_mode)) {
            std::string bytes;
            if (ReadWholeFile(child, bytes, UINT32_MAX - kLe7EntrySpare) != 0) {
                if (error) *error = "cannot read " + child;
                return -1;
            }
            out.files.push_back(
                Le7PackFile{ArchiveName(n), std::vector<uint8_t>(bytes.begin(), bytes.end())});
        } else {
            if (error) *error = "not a plain file or folder: " + child;
            return -1;
        }
    }
    return 0;
}

void ListFolder(const Le7Folder& folder, const std::string& prefix, std::vector<Le7ListedFile>& out) {
    const std::string here = prefix + folder.name + "\\";
    for (const Le7FileEntry& f : folder.files)
        out.push_back(Le7ListedFile{here + f.name, f.size});
    for (const Le7Folder& sub : folder.folders)
        ListFolder(sub, here, out);
}

bool SafeComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Makes `path` a real folder (not a link), creating it when missing.
bool EnsureFolder(const std::string& path, std::string* error) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        if (error) *error = "cannot create folder " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = "not a folder: " + path;
        return false;
    }
    return true;
}

struct Planned {
    std::vector<std::string> parts; // folder names, then the file name (disk names)
    const Le7FileEntry* entry;
};

bool Plan(const Le7Folder& folder, std::vector<std::string> parts, std::vector<Planned>& out,
          std::string* error) {
    const std::string name = DiskName(folder.name);
    if (!SafeComponent(name)) {
        if (error) *error = "refused folder name \"" + name + "\"";
        return false;
    }
    parts.push_back(name);
    for (const Le7FileEntry& f : folder.files) {
        const std::string fileName = DiskName(f.name);
        if (!SafeComponent(fileName)) {
            if (error) *error = "refused file name \"" + fileName + "\"";
            return false;
        }
        std::vector<std::string> p = parts;
        p.push_back(fileName);
        out.push_back(Planned{std::move(p), &f});
    }
    for (const Le7Folder& sub : folder.folders)
        if (!Plan(sub, parts, out, error)) return false;
    return true;
}

} // namespace

int BuildLe7(const Le7PackFolder& top, const Le7PackOptions& options, std::vector<uint8_t>& out,
             std::string* error) {
    Builder builder(options, error);
    if (!builder.Folder(top)) return -1;
    return builder.Finish(out) ? 0 : -1;
}

int ReadPackTree(const std::string& folder, Le7PackFolder& out, std::string* error) {
    out = Le7PackFolder{};
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = "not a folder: " + folder;
        return -1;
    }
    return ReadTree(folder, BaseName(folder), out, 0, error);
}

int PackFolder(const std::string& folder, const std::string& archive, const Le7PackOptions& options,
               std::string* error) {
    Le7PackFolder tree;
    if (ReadPackTree(folder, tree, error) != 0) return -1;
    std::vector<uint8_t> image;
    if (BuildLe7(tree, options, image, error) != 0) return -1;
    return WriteFileAtomic(archive, image.data(), image.size(), error);
}

int ListArchive(const std::string& archive, std::vector<Le7ListedFile>& out, std::string* error) {
    out.clear();
    Le7Reader reader;
    if (reader.Open(archive, error) != 0) return -1;
    ListFolder(reader.Directory()->top, "", out);
    return 0;
}

int UnpackArchive(const std::string& archive, const std::string& folder, std::string* error) {
    Le7Reader reader;
    if (reader.Open(archive, error) != 0) return -1;
    std::vector<Planned> plan;
    if (!Plan(reader.Directory()->top, {}, plan, error)) return -1;
    // Read every entry first, so a damaged entry leaves nothing half unpacked.
    std::vector<CBuffer> contents(plan.size());
    for (size_t i = 0; i < plan.size(); i++) {
        if (reader.ReadEntry(*plan[i].entry, contents[i]) != 0) {
            if (error) *error = "cannot read entry " + plan[i].parts.back();
            return -1;
        }
    }
    if (!EnsureFolder(folder, error)) return -1;
    for (size_t i = 0; i < plan.size(); i++) {
        std::string path = folder;
        for (size_t k = 0; k + 1 < plan[i].parts.size(); k++) {
            path += "/" + plan[i].parts[k];
            if (!EnsureFolder(path, error)) return -1;
        }
        path += "/" + plan[i].parts.back();
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (error) *error = "refusing to replace " + path;
            return -1;
        }
        if (WriteFileAtomic(path, contents[i].data, contents[i].size, error) != 0) return -1;
    }
    return 0;
}
