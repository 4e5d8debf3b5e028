/*
 * Packs an in-memory folder tree into an LE7 archive image, reads such a tree from disk, lists an
 * archive's files and unpacks an archive to disk. Builder walks the tree depth-first. For each
 * folder it appends a header, then its files' headers, then its subfolders to one directory
 * buffer, collecting each file's data blob in the same order. Finish then fills in the data
 * offsets, compresses and complements the directory, and lays out header, directory and blobs.
 * Unpacking runs in two passes: Plan checks every name and the total size against the reader's
 * directory before the disk is touched, then Unpacker creates the folders, writes temporaries
 * through folder descriptors and renames them into place.
 */
#include "tools/mkdata/le7_writer.h"

#include <algorithm>
#include <set>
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
#include "engine/platform/atomic_file.h"

namespace {

// Writes v little-endian into four bytes that must already exist at out[at], since indexing does
// not grow the vector; 0x12345678 becomes 78 56 34 12.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
    out[at + 2] = static_cast<uint8_t>(v >> 16);
    out[at + 3] = static_cast<uint8_t>(v >> 24);
}

// The length must fit the one-byte length field of a header (1 to 255). The NUL test comes first
// because the '\' search runs on c_str() and would stop at an embedded NUL; FindCharSjis yields a
// position whose byte is 0 when it finds no '\'.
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
    // 0 when the bytes go in as they are, 1 when `stored` holds the LZSS stream; it is copied into
    // the entry header.
    uint8_t storage;
    // The expanded size, written into the header whatever the storage.
    uint32_t size;
    std::vector<uint8_t> stored; // empty when stored as it is (the source is used then)
    // Points at the caller's Le7PackFile data, so the tree passed to Folder must outlive the
    // Builder until Finish has copied the bytes.
    const std::vector<uint8_t>* source;
    uint64_t StoredSize() const { return storage ? stored.size() : source->size(); }
};

// Use it by calling Folder once on the top folder and then Finish. dir_ holds the directory
// exactly as it will be before compression, and each file's blob is queued in directory order.
class Builder {
  public:
    Builder(const Le7PackOptions& options, std::string* error) : options_(options), error_(error) {}

    // Appends the folder's directory bytes with offsets relative to the data area; collects
    // the entries' blobs in the same order.
    bool Folder(const Le7PackFolder& folder) {
        // A folder header is zero-filled, with byte 0 the name length and bytes 4..7 and 8..11 the
        // byte sizes of its file block and subfolder block; the name follows the header. `at` is
        // an index rather than a pointer, so it stays valid while the recursion below grows dir_.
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
        // The block sizes are known only after the recursion, so they are patched in last. Two
        // files named "a" and "bc" give a file block of 2 * kLe7FileHeaderSize + 3.
        const uint64_t fileBlock = foldersStart - filesStart;
        const uint64_t folderBlock = dir_.size() - foldersStart;
        if (fileBlock > UINT32_MAX || folderBlock > UINT32_MAX) return Fail("directory too large");
        PutU32(dir_, at + 4, static_cast<uint32_t>(fileBlock));
        PutU32(dir_, at + 8, static_cast<uint32_t>(folderBlock));
        return true;
    }

    // Must run after Folder has succeeded. The offset fields stay zero until here, because no blob
    // position is known before the directory's full size is.
    bool Finish(std::vector<uint8_t>& out) {
        const uint64_t expanded = dir_.size();
        // Offsets are written as if the directory were stored expanded.
        const uint64_t dataStart = kLe7HeaderSize + expanded;
        if (dataStart + dataSize_ > UINT32_MAX) return Fail("archive larger than 4 GiB");
        // Index i of offsetFields_ and of blobStarts_ belong to the same file, since File pushes
        // both together. With a 100-byte directory, a blob starting at relative 40 gets
        // kLe7HeaderSize + 140.
        for (size_t i = 0; i < offsetFields_.size(); i++)
            PutU32(dir_, offsetFields_[i], static_cast<uint32_t>(dataStart + blobStarts_[i]));
        std::vector<uint8_t> packed(LzssBound(dir_.size()));
        const int64_t n = CompressLzss(dir_.data(), dir_.size(), packed.data(), packed.size());
        if (n < 0) return Fail("cannot compress the directory");
        packed.resize(static_cast<size_t>(n));
        // The directory's compressed and expanded sizes both go into 32-bit header fields, and the
        // expanded size is already bounded by the 4 GiB check above.
        if (packed.size() > UINT32_MAX) return Fail("directory too large");
        const uint64_t total = kLe7HeaderSize + packed.size() + dataSize_;
        out.assign(static_cast<size_t>(total), 0);
        std::memcpy(out.data(), kLe7Magic, 4);
        PutU32(out, 4, static_cast<uint32_t>(packed.size()));
        PutU32(out, 8, static_cast<uint32_t>(expanded));
        size_t at = kLe7HeaderSize;
        // The directory bytes are stored bitwise complemented.
        for (uint8_t b : packed)
            out[at++] = static_cast<uint8_t>(~b);
        // Blobs follow the directory back to back in the order File queued them, which is the
        // order their offsets were computed in.
        for (const Blob& b : blobs_) {
            const std::vector<uint8_t>& bytes = b.storage ? b.stored : *b.source;
            if (!bytes.empty()) std::memcpy(out.data() + at, bytes.data(), bytes.size());
            at += bytes.size();
        }
        return true;
    }

  private:
    // Appends one file header plus name to dir_ and queues its blob. The size limit leaves
    // kLe7EntrySpare below the 32-bit maximum, the same bound ReadTree reads with.
    bool File(const Le7PackFile& f) {
        if (!CheckName(f.name, error_)) return false;
        if (f.data.size() > UINT32_MAX - kLe7EntrySpare) return Fail("file too large: " + f.name);
        Blob blob{0, static_cast<uint32_t>(f.data.size()), {}, &f.data};
        if (options_.compress && !f.data.empty()) {
            std::vector<uint8_t> packed(LzssBound(f.data.size()));
            const int64_t n = CompressLzss(f.data.data(), f.data.size(), packed.data(), packed.size());
            if (n < 0) return Fail("cannot compress " + f.name);
            // Compression is kept only when strictly smaller, so a 10-byte file that packs to 12
            // bytes (or to 10) stays as it is and its blob keeps pointing at the source.
            if (static_cast<uint64_t>(n) < f.data.size()) {
                packed.resize(static_cast<size_t>(n));
                blob.storage = 1;
                blob.stored = std::move(packed);
            }
        }
        // The file header holds the name length at byte 0, storage at byte 1, expanded size at
        // 4..7, stored size at 8..11 and the data offset at 12..15, which Finish fills in.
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

    // Held by reference: the options passed to the constructor must outlive the Builder.
    const Le7PackOptions& options_;
    std::string* error_;
    std::vector<uint8_t> dir_;
    // Positions inside dir_ of each file's offset field, waiting for Finish.
    std::vector<size_t> offsetFields_;
    // Each blob's start relative to the beginning of the data area.
    std::vector<uint64_t> blobStarts_;
    std::vector<Blob> blobs_;
    // Running sum of stored sizes; it gives the next blob's start and the data area's length.
    uint64_t dataSize_ = 0;
};

// Trailing slashes are dropped first, so "data/pack/" gives "pack" and a path with no slash is
// returned whole. The size test keeps a lone "/" as "/".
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

// Fills `out` recursively and returns 0 or -1 with `error` set. Nesting beyond 64 levels is
// refused so a deep tree cannot exhaust the stack.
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
    // Sorting the UTF-8 disk names makes the archive's order independent of the order readdir
    // returns.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string child = path + "/" + n;
        struct stat st;
        // lstat does not follow links, so a symbolic link lands in the refusing branch below
        // instead of being packed as its target.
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

// Produces paths that start with the top folder's name and use '\' separators, files before
// subfolders as in the directory. A top "data" holding "a.bin" and a folder "img" with "b" yields
// "data\a.bin" then "data\img\b".
void ListFolder(const Le7Folder& folder, const std::string& prefix, std::vector<Le7ListedFile>& out) {
    const std::string here = prefix + folder.name + "\\";
    for (const Le7FileEntry& f : folder.files)
        out.push_back(Le7ListedFile{here + f.name, f.size});
    for (const Le7Folder& sub : folder.folders)
        ListFolder(sub, here, out);
}

// The name as it is written to disk. Refused: an empty name, ".", "..", and any name that the
// conversion to a disk path would change into something else: a '\' (the game's separator, which
// the game's own paths turn into '/'), a '/', a NUL, or bytes that do not convert to UTF-8 and
// back unchanged. What is checked here is exactly what is written.
bool DiskComponent(const std::string& archiveName, const char* what, std::string& disk, std::string* error) {
    // Cleared first so a refused name leaves `disk` empty.
    disk.clear();
    bool ok = !archiveName.empty() && archiveName.find('\0') == std::string::npos &&
              *FindCharSjis(archiveName.c_str(), '\\') == 0;
    if (ok) {
        disk = ToUtf8String(archiveName);
        ok = disk != "." && disk != ".." &&
             disk.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
             FromUtf8String(disk) == archiveName;
    }
    // The message shows the name in UTF-8, converted even when the conversion is what failed.
    if (!ok && error) *error = std::string("refused ") + what + " name \"" + ToUtf8String(archiveName) + "\"";
    return ok;
}

// What an unpack creates: folders (parents before children) and files, each in a folder of
// the list (index -1 is the target folder itself).
struct PlannedFolder {
    // Index into UnpackPlan::folders, or -1 for the target folder.
    int parent;
    std::string name;
};
struct PlannedFile {
    int folder;
    std::string name;
    // Points into the reader's directory, so the reader must stay open until the plan has been
    // carried out.
    const Le7FileEntry* entry;
};
struct UnpackPlan {
    std::vector<PlannedFolder> folders;
    std::vector<PlannedFile> files;
    // The sum of expanded sizes. It is 64-bit so that many 32-bit sizes cannot wrap it.
    uint64_t total = 0;
};

// Appends the folder before recursing, so a parent's index is always below its children's;
// Unpacker relies on that to open each parent first. Nesting beyond 64 levels is refused. The top
// folder's name is checked only here, and every other name is also checked by its parent.
bool Plan(const Le7Folder& folder, int parent, UnpackPlan& plan, int depth, std::string* error) {
    if (depth > 64) {
        if (error) *error = "folders nested too deeply";
        return false;
    }
    std::string name;
    if (!DiskComponent(folder.name, "folder", name, error)) return false;
    const int self = static_cast<int>(plan.folders.size());
    plan.folders.push_back(PlannedFolder{parent, name});
    // One set for files and subfolders alike, so a file and a folder with the same disk name in
    // one folder are refused too.
    std::set<std::string> seen;
    auto unique = [&](const std::string& n) {
        if (seen.insert(n).second) return true;
        if (error) *error = "name given twice in folder \"" + name + "\": \"" + n + "\"";
        return false;
    };
    for (const Le7FileEntry& f : folder.files) {
        std::string fileName;
        if (!DiskComponent(f.name, "file", fileName, error) || !unique(fileName)) return false;
        plan.total += f.size;
        plan.files.push_back(PlannedFile{self, std::move(fileName), &f});
    }
    for (const Le7Folder& sub : folder.folders) {
        std::string subName;
        if (!DiskComponent(sub.name, "folder", subName, error) || !unique(subName)) return false;
        if (!Plan(sub, self, plan, depth + 1, error)) return false;
    }
    return true;
}

// Carries out a plan relative to open folder descriptors, so every name lands exactly where it
// was checked and no link on the way is followed. Files are written to temporaries first and
// renamed into place only when every one is complete; on any failure everything it made is
// removed again.
class Unpacker {
  public:
    // Holds references to the plan and the open archive; both must outlive it.
    Unpacker(const UnpackPlan& plan, CFile& archive, std::string* error)
        : plan_(plan), archive_(archive), error_(error) {}
    // Rolls back whenever Run did not reach the end, including an early return on failure.
    // Descriptors are closed after the rollback because the rollback needs them.
    ~Unpacker() {
        if (!done_) RollBack();
        for (int fd : folderFds_)
            if (fd >= 0) ::close(fd);
        if (targetFd_ >= 0) ::close(targetFd_);
    }

    // An existing target is accepted, but it is removed on rollback only if this call created it.
    // O_NOFOLLOW makes a symbolic link in the target's place fail to open.
    bool Run(const std::string& target) {
        if (::mkdir(target.c_str(), 0755) == 0) {
            createdTarget_ = target;
        } else if (errno != EEXIST) {
            return Fail("cannot create folder " + target + ": " + std::strerror(errno));
        }
        targetFd_ = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (targetFd_ < 0) return Fail("not a folder: " + target);
        for (const PlannedFolder& f : plan_.folders)
            if (!MakeFolder(f)) return false;
        temps_.resize(plan_.files.size());
        // All files are written to temporaries before any rename, so a failure in this loop leaves
        // the visible tree unchanged.
        for (size_t i = 0; i < plan_.files.size(); i++)
            if (!WriteFile(plan_.files[i], temps_[i])) return false;
        for (size_t i = 0; i < temps_.size(); i++) {
            std::string why;
            if (temps_[i].Rename(&why) != 0) return Fail(why);
        }
        // Set before syncing: once the renames are done there is nothing to roll back, and sync
        // results are not checked.
        done_ = true;
        for (int fd : folderFds_)
            SyncFolder(fd);
        SyncFolder(targetFd_);
        return true;
    }

  private:
    // Indexes folderFds_ by plan position. That works because MakeFolder pushes one descriptor per
    // planned folder in plan order, and parents come first.
    int FolderFd(int index) const { return index < 0 ? targetFd_ : folderFds_[static_cast<size_t>(index)]; }

    // A folder that already exists is reused. Only the ones made here go into created_, so a
    // rollback never removes folders that were there before.
    bool MakeFolder(const PlannedFolder& f) {
        const int parent = FolderFd(f.parent);
        if (::mkdirat(parent, f.name.c_str(), 0755) == 0)
            created_.push_back(PlannedFolder{f.parent, f.name});
        else if (errno != EEXIST)
            return Fail("cannot create folder " + f.name + ": " + std::strerror(errno));
        // Opening with O_NOFOLLOW through the parent's descriptor means a symbolic link put in the
        // folder's place is refused rather than followed.
        const int fd = ::openat(parent, f.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return Fail("not a folder: " + f.name);
        folderFds_.push_back(fd);
        return true;
    }

    bool WriteFile(const PlannedFile& f, CAtomicFile& out) {
        const int folder = FolderFd(f.folder);
        struct stat st;
        // An existing folder, link or special file under the name is refused. A missing name or a
        // plain file goes on to be replaced.
        if (::fstatat(folder, f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
            return Fail("refusing to replace " + f.name + ": not a plain file");
        std::string why;
        if (out.Begin(folder, f.name, &why) != 0) return Fail(why);
        const Le7FileEntry& e = *f.entry;
        const std::string damaged = "cannot read entry " + f.name;
        // Only storage 0 and 1 are handled; anything else counts as a damaged entry.
        if (e.storage > 1 || archive_.Seek(static_cast<int64_t>(e.dataPosition)) < 0) return Fail(damaged);
        bool written = true;
        // Records a write failure so it can be told apart from damaged data when the expansion
        // stops early.
        auto sink = [&](const uint8_t* bytes, size_t count) {
            written = out.Write(bytes, count, &why) == 0;
            return written;
        };
        if (e.storage == 0) {
            // The buffer is never larger than the entry, so an empty entry allocates nothing and
            // the loop does not run. A 150000-byte entry is read as 65536, 65536 and 18928 bytes.
            std::vector<uint8_t> chunk(std::min<size_t>(e.size, 64 * 1024));
            for (uint32_t left = e.size; left > 0;) {
                const size_t n = std::min<size_t>(left, chunk.size());
                if (archive_.Read(chunk.data(), n) != 0) return Fail(damaged);
                if (!sink(chunk.data(), n)) return Fail(why);
                left -= static_cast<uint32_t>(n);
            }
        } else {
            // The stored stream is read whole (the directory check keeps it inside the archive);
            // its expansion goes straight to the file.
            if (e.storedSize > kUnpackTotalLimit) return Fail(damaged);
            std::vector<uint8_t> stored(e.storedSize);
            if (archive_.Read(stored.data(), stored.size()) != 0) return Fail(damaged);
            // The result must equal the header's expanded size. A short or long stream is reported
            // as damage, unless the sink failed first.
            const int64_t n = ExpandLzssStream(stored.data(), stored.size(), e.size, sink);
            if (!written) return Fail(why);
            if (n != static_cast<int64_t>(e.size)) return Fail(damaged);
        }
        if (out.Finish(&why) != 0) return Fail(why);
        return true;
    }

    // Temporaries go first so the created folders are empty again. Removal runs in reverse
    // creation order so children go before parents, since AT_REMOVEDIR removes only empty folders.
    void RollBack() {
        temps_.clear();
        for (size_t i = created_.size(); i-- > 0;)
            ::unlinkat(FolderFd(created_[i].parent), created_[i].name.c_str(), AT_REMOVEDIR);
        if (!createdTarget_.empty()) ::rmdir(createdTarget_.c_str());
    }

    bool Fail(const std::string& why) {
        if (error_) *error_ = why;
        return false;
    }

    const UnpackPlan& plan_;
    CFile& archive_;
    std::string* error_;
    int targetFd_ = -1;
    // Set only when Run's mkdir created the target itself.
    std::string createdTarget_;
    std::vector<int> folderFds_;
    // Only folders this run made, with their parent's plan index, in creation order.
    std::vector<PlannedFolder> created_;
    std::vector<CAtomicFile> temps_;
    bool done_ = false;
};

} // namespace

// Returns 0 or -1. On failure `out` may have been left partly assigned.
int BuildLe7(const Le7PackFolder& top, const Le7PackOptions& options, std::vector<uint8_t>& out,
             std::string* error) {
    Builder builder(options, error);
    if (!builder.Folder(top)) return -1;
    return builder.Finish(out) ? 0 : -1;
}

// stat rather than lstat, so the top folder may itself be reached through a link, while everything
// beneath it is checked with lstat. `out` is reset first so entries from an earlier use do not
// remain.
int ReadPackTree(const std::string& folder, Le7PackFolder& out, std::string* error) {
    out = Le7PackFolder{};
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = "not a folder: " + folder;
        return -1;
    }
    return ReadTree(folder, BaseName(folder), out, 0, error);
}

// The whole image is built in memory before anything is written to `archive`.
int PackFolder(const std::string& folder, const std::string& archive, const Le7PackOptions& options,
               std::string* error) {
    Le7PackFolder tree;
    if (ReadPackTree(folder, tree, error) != 0) return -1;
    std::vector<uint8_t> image;
    if (BuildLe7(tree, options, image, error) != 0) return -1;
    return WriteFileAtomic(archive, image.data(), image.size(), error);
}

// `out` is cleared first, so a failed open leaves it empty.
int ListArchive(const std::string& archive, std::vector<Le7ListedFile>& out, std::string* error) {
    out.clear();
    Le7Reader reader;
    if (reader.Open(archive, error) != 0) return -1;
    ListFolder(reader.Directory()->top, "", out);
    return 0;
}

// Names, duplicates and the total size are all checked by Plan before a second handle reads the
// entry data. The reader stays alive until Run ends because the plan points into its directory.
int UnpackArchive(const std::string& archive, const std::string& folder, std::string* error, uint64_t limit) {
    Le7Reader reader;
    if (reader.Open(archive, error) != 0) return -1;
    UnpackPlan plan;
    if (!Plan(reader.Directory()->top, -1, plan, 0, error)) return -1;
    if (plan.total > limit) {
        if (error)
            *error = "the entries add up to " + std::to_string(plan.total) + " bytes, more than the " +
                     std::to_string(limit) + " an unpack writes";
        return -1;
    }
    CFile data;
    if (data.Open(archive.c_str(), kFileRead) != 0) {
        if (error) *error = "cannot open " + archive;
        return -1;
    }
    Unpacker unpacker(plan, data, error);
    return unpacker.Run(folder) ? 0 : -1;
}
