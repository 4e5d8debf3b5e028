/*
 * Reads LE7 archives. Their header is followed by a directory stored bit-inverted and
 * LZSS-compressed, and their entries are stored plain (storage 0) or LZSS-compressed (storage 1).
 * ParseLe7Directory checks the header, inverts and expands the directory, and builds a Le7Folder
 * tree through DirectoryParser, checking every read and every entry's data against the file size.
 * Le7Reader::Open caches these trees by path, file identity and modification time, so reopening an
 * unchanged archive parses nothing. The global le7Archive keeps one open archive for OpenArchive,
 * ReadArchiveEntryByPath and LoadArchiveFile; other archives are read through a temporary reader,
 * and failures go to ShowDataMessage or an error string.
 */
#include "engine/data/le7_archive.h"

#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

#include "engine/data/data_message.h"
#include "engine/data/lzss.h"
#include "engine/data/sjis.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"

Le7ArchiveState le7Archive;

namespace {

// Bounds the recursion of DirectoryParser::Folder, so a directory of deeply nested folders cannot
// use up the stack.
constexpr int kMaxFolderDepth = 64;

// Little-endian 32-bit read; p must have 4 readable bytes.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The most bytes an LZSS stream of `stored` bytes can expand to: a flag byte and eight
// 18-byte references per 17 stream bytes.
uint64_t MaxExpansion(uint64_t stored) {
    // E.g. 34 stored bytes allow at most (2 + 1) * 144 = 432 bytes; the + 1 covers a stream
    // shorter than 17 bytes.
    return (stored / 17 + 1) * 144;
}

// The upper-case form is kept beside each name for the case-blind comparison in Find.
std::string UpperName(const uint8_t* bytes, size_t length) {
    std::string s(reinterpret_cast<const char*>(bytes), length);
    ToUpperAsciiSjis(s.data());
    return s;
}

// Directory parse over the expanded bytes; every read is checked against `end`.
class DirectoryParser {
  public:
    // `dir` points at the expanded directory, which must outlive the parser.
    DirectoryParser(const uint8_t* dir, int64_t correction, uint64_t fileSize)
        : dir_(dir), correction_(correction), fileSize_(fileSize) {}

    // Parses the folder entry at `pos`, which must end by `end`; returns its end or 0.
    size_t Folder(size_t pos, size_t end, int depth, Le7Folder& out) {
        if (depth > kMaxFolderDepth) return Fail("folders nested too deeply");
        // Every caller passes pos < end, so these unsigned subtractions cannot wrap.
        if (end - pos < kLe7FolderHeaderSize) return Fail("folder entry cut off");
        const uint8_t* h = dir_ + pos;
        // The layout read here: the name length in byte 0, the byte size of the file entries at 4,
        // the byte size of the sub-folders at 8, and the name right after the header.
        const size_t nameLength = h[0];
        const uint64_t fileBlock = ReadU32(h + 4);
        const uint64_t folderBlock = ReadU32(h + 8);
        if (end - pos - kLe7FolderHeaderSize < nameLength) return Fail("folder name cut off");
        out.name.assign(reinterpret_cast<const char*>(h + kLe7FolderHeaderSize), nameLength);
        out.upperName = UpperName(h + kLe7FolderHeaderSize, nameLength);
        const size_t a = pos + kLe7FolderHeaderSize + nameLength;
        // Both blocks come from 32-bit fields held in 64 bits, so their sum cannot overflow.
        // Together they must fit between the name and `end`.
        if (fileBlock + folderBlock > end - a) return Fail("folder blocks run past their folder");
        const size_t filesEnd = a + static_cast<size_t>(fileBlock);
        const size_t foldersEnd = filesEnd + static_cast<size_t>(folderBlock);
        size_t p = a;
        // File entries must exactly fill the file block; an entry whose header or name crosses
        // filesEnd fails.
        while (p < filesEnd) {
            Le7FileEntry entry;
            p = File(p, filesEnd, entry);
            if (!p) return 0;
            out.files.push_back(std::move(entry));
        }
        p = filesEnd;
        while (p < foldersEnd) {
            Le7Folder sub;
            p = Folder(p, foldersEnd, depth + 1, sub);
            if (!p) return 0;
            out.folders.push_back(std::move(sub));
        }
        // Returns the end of this folder's blocks, which the caller's loop uses as the start of
        // the next entry.
        return foldersEnd;
    }

    const std::string& Error() const { return error_; }

  private:
    // Reads the storage kind at byte 1, the size at 4, the stored size at 8 and the data offset at
    // 12.
    size_t File(size_t pos, size_t end, Le7FileEntry& out) {
        if (end - pos < kLe7FileHeaderSize) return Fail("file entry cut off");
        const uint8_t* h = dir_ + pos;
        const size_t nameLength = h[0];
        if (end - pos - kLe7FileHeaderSize < nameLength) return Fail("file name cut off");
        out.name.assign(reinterpret_cast<const char*>(h + kLe7FileHeaderSize), nameLength);
        out.upperName = UpperName(h + kLe7FileHeaderSize, nameLength);
        out.storage = h[1];
        out.size = ReadU32(h + 4);
        out.storedSize = ReadU32(h + 8);
        out.offset = ReadU32(h + 12);
        // The stored offset plus the correction (stored minus expanded directory size) gives the
        // position in the file. Computing it in 64 bits keeps a negative result visible.
        const int64_t position = static_cast<int64_t>(out.offset) + correction_;
        // Keeps size + kLe7EntrySpare within 32 bits for the allocation in ReadEntry.
        if (out.size > UINT32_MAX - kLe7EntrySpare) return Fail("entry too large: " + out.name);
        if (position < 0) return Fail("entry data before the archive start: " + out.name);
        out.dataPosition = static_cast<uint64_t>(position);
        // Only storage kinds 0 and 1 are checked against the file; other kinds are kept here and
        // refused later by ReadEntry.
        if (out.storage <= 1) {
            const uint64_t bytes = out.storage == 0 ? out.size : out.storedSize;
            // A plain entry needs `size` bytes in the file, a compressed one needs `storedSize`.
            if (out.dataPosition + bytes > fileSize_)
                return Fail("entry data past the archive end: " + out.name);
            if (out.storage == 1 && out.size > MaxExpansion(out.storedSize))
                return Fail("entry size impossible for its stored size: " + out.name);
        }
        return pos + kLe7FileHeaderSize + nameLength;
    }

    // Keeps only the first reason given; the 0 it returns unwinds every enclosing Folder loop.
    size_t Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return 0;
    }

    const uint8_t* dir_;
    int64_t correction_;
    uint64_t fileSize_;
    std::string error_;
};

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Counts directory parses, not cache hits; ArchiveDirectoryReads reports it.
std::atomic<uint64_t> directoryReads{0};

// Parsed directories by archive path; an entry is used only while the file's identity, size
// and modification time are unchanged.
struct CacheEntry {
    dev_t device;
    ino_t inode;
    off_t size;
    // The modification time is kept in nanoseconds, so a rewrite within the same second is still
    // noticed.
    int64_t mtimeNs;
    std::shared_ptr<const Le7Directory> directory;
};
std::mutex cacheMutex;
// Guarded by cacheMutex. It is keyed by the path string as passed to Open, so two spellings of one
// file get two entries.
std::map<std::string, CacheEntry> directoryCache;

std::mutex folderMutex;
// Guarded by folderMutex; ArchivePath puts bare names inside this folder.
std::string archiveFolder = "dt";

} // namespace

const Le7FileEntry* Le7Directory::Find(std::string_view path) const {
    // Upper-cases the path the same way entry names were, then cuts it at its first NUL.
    std::string upper(path);
    ToUpperAsciiSjis(upper.data());
    upper.resize(std::strlen(upper.c_str()));
    // One step of the walk: the folder's name and '\' must start the path; then the rest names
    // either a file of this folder or a path inside one of its sub-folders.
    struct Walk {
        static const Le7FileEntry* In(const Le7Folder& folder, std::string_view p) {
            // The path must begin with this folder's name and a '\'. A lookup therefore starts
            // with the top folder's own name, e.g. "DATA\A.BIN" when the top folder is named
            // "DATA".
            if (p.size() <= folder.upperName.size() ||
                p.compare(0, folder.upperName.size(), folder.upperName) != 0 ||
                p[folder.upperName.size()] != '\\')
                return nullptr;
            const std::string_view rest = p.substr(folder.upperName.size() + 1);
            const std::string restText(rest);
            // FindCharSjis points at the terminator when `rest` holds no further '\'; in that case
            // `rest` names a file of this folder.
            if (*FindCharSjis(restText.c_str(), '\\') == 0) {
                for (const Le7FileEntry& f : folder.files)
                    if (f.upperName == rest) return &f;
                return nullptr;
            }
            // Otherwise each sub-folder is tried in turn, and the first one that holds the path
            // wins.
            for (const Le7Folder& sub : folder.folders)
                if (const Le7FileEntry* found = In(sub, rest)) return found;
            return nullptr;
        }
    };
    return Walk::In(top, upper);
}

int ParseLe7Directory(const uint8_t* header, size_t headerSize, const uint8_t* storedDirectory,
                      uint64_t fileSize, Le7Directory& out, std::string* error) {
    // A wrong signature returns kLe7WrongMagic rather than -1, so callers can show its own notice.
    if (headerSize < kLe7HeaderSize) {
        SetError(error, "archive header cut off");
        return -1;
    }
    if (std::memcmp(header, kLe7Magic, 4) != 0) {
        SetError(error, "LE7 DATA TYPE ERR!");
        return kLe7WrongMagic;
    }
    // The header holds the stored directory size at 4 and the expanded size at 8.
    const uint32_t stored = ReadU32(header + 4);
    const uint32_t expanded = ReadU32(header + 8);
    if (kLe7HeaderSize + static_cast<uint64_t>(stored) > fileSize) {
        SetError(error, "archive directory runs past the file end");
        return -1;
    }
    // The expanded size must hold at least the top folder's header and stay within what `stored`
    // bytes can expand to, which also caps the allocation below.
    if (expanded < kLe7FolderHeaderSize || expanded > MaxExpansion(stored)) {
        SetError(error, "archive directory size impossible");
        return -1;
    }
    directoryReads.fetch_add(1, std::memory_order_relaxed);
    std::vector<uint8_t> plain(stored);
    // The directory is stored bit-inverted, so each byte is complemented before expansion.
    for (uint32_t i = 0; i < stored; i++)
        plain[i] = static_cast<uint8_t>(~storedDirectory[i]);
    std::vector<uint8_t> dir(expanded);
    const int64_t n = ExpandLzss(plain.data(), plain.size(), dir.data(), dir.size());
    // Anything other than exactly `expanded` bytes counts as damage.
    if (n != static_cast<int64_t>(expanded)) {
        SetError(error, "archive directory damaged");
        return -1;
    }
    out = Le7Directory{};
    out.storedSize = stored;
    out.expandedSize = expanded;
    // E.g. a stored size of 100 and an expanded size of 300 give -200, which DirectoryParser adds
    // to every entry offset.
    out.correction = static_cast<int64_t>(stored) - static_cast<int64_t>(expanded);
    DirectoryParser parser(dir.data(), out.correction, fileSize);
    // On failure `out` is reset, so a caller never sees a half-built tree.
    if (!parser.Folder(0, dir.size(), 0, out.top)) {
        SetError(error, "archive directory damaged: " + parser.Error());
        out = Le7Directory{};
        return -1;
    }
    return 0;
}

int ReadArchiveDirectory(CFile& file, Le7Directory& out, std::string* error) {
    if (!file.IsOpen()) {
        SetError(error, "archive not open");
        return -1;
    }
    uint8_t header[kLe7HeaderSize];
    // Seek returns the new position, hence the comparison with 0. The directory follows the header
    // and is read from where this read stops.
    if (file.Seek(0) != 0 || file.Read(header, sizeof header) != 0) {
        SetError(error, "archive header cut off");
        return -1;
    }
    if (std::memcmp(header, kLe7Magic, 4) != 0) {
        SetError(error, "LE7 DATA TYPE ERR!");
        return kLe7WrongMagic;
    }
    // Size reports 0 when fstat fails, and that then fails the bound below.
    const uint64_t fileSize = static_cast<uint64_t>(file.Size());
    const uint32_t stored = ReadU32(header + 4);
    if (kLe7HeaderSize + static_cast<uint64_t>(stored) > fileSize) {
        SetError(error, "archive directory runs past the file end");
        return -1;
    }
    std::vector<uint8_t> storedDirectory(stored);
    if (file.Read(storedDirectory.data(), stored) != 0) {
        SetError(error, "archive directory cut off");
        return -1;
    }
    // ParseLe7Directory repeats the magic and size checks on the bytes read here.
    return ParseLe7Directory(header, sizeof header, storedDirectory.data(), fileSize, out, error);
}

uint64_t ArchiveDirectoryReads() {
    return directoryReads.load();
}

void ClearArchiveCache() {
    std::lock_guard<std::mutex> lock(cacheMutex);
    directoryCache.clear();
}

// The cache is checked under the lock. On a miss the lock is released for the parse, so two
// threads opening the same new archive may both parse it, and the later store replaces the earlier
// one.
int Le7Reader::Open(const std::string& path, std::string* error) {
    Close();
    if (file_.Open(path.c_str(), kFileRead, true) != 0) {
        SetError(error, "cannot open " + path);
        return -1;
    }
    struct stat st;
    // fstat on the open descriptor ties the cache check to the file actually opened, not to
    // whatever the path names later.
    if (::fstat(file_.Descriptor(), &st) != 0) {
        SetError(error, "cannot open " + path);
        file_.Close();
        return -1;
    }
    const int64_t mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    {
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto it = directoryCache.find(path);
        if (it != directoryCache.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
            it->second.size == st.st_size && it->second.mtimeNs == mtimeNs) {
            // A cache hit shares the cached tree; the file stays open for ReadEntry.
            directory_ = it->second.directory;
            return 0;
        }
    }
    auto dir = std::make_shared<Le7Directory>();
    const int r = ReadArchiveDirectory(file_, *dir, error);
    // On failure the file is closed, so IsOpen reports false; r may be kLe7WrongMagic.
    if (r != 0) {
        file_.Close();
        return r;
    }
    directory_ = dir;
    std::lock_guard<std::mutex> lock(cacheMutex);
    directoryCache[path] = CacheEntry{st.st_dev, st.st_ino, st.st_size, mtimeNs, directory_};
    return 0;
}

void Le7Reader::Close() {
    directory_.reset();
    file_.Close();
}

const Le7FileEntry* Le7Reader::Find(std::string_view path) const {
    return directory_ ? directory_->Find(path) : nullptr;
}

int Le7Reader::ReadEntry(const Le7FileEntry& entry, CBuffer& out) {
    // Entries with a storage kind above 1 are not read.
    if (!file_.IsOpen() || entry.storage > 1) return -1;
    if (file_.Seek(static_cast<int64_t>(entry.dataPosition)) != static_cast<int64_t>(entry.dataPosition))
        return -1;
    CBuffer data;
    // Adds kLe7EntrySpare zero-filled bytes after the data. The size is set back to entry.size
    // below, which leaves these bytes outside the buffer's size, where a terminator can go.
    if (data.Reserve(entry.size + static_cast<uint32_t>(kLe7EntrySpare), true) != 0) return -1;
    if (entry.storage == 0) {
        if (file_.Read(data.data, entry.size) != 0) return -1;
    } else {
        CBuffer stored;
        if (stored.Reserve(entry.storedSize, false) != 0) return -1;
        if (file_.Read(stored.data, entry.storedSize) != 0) return -1;
        // The expansion must yield exactly entry.size bytes, so a damaged stream fails instead of
        // leaving zeros in the result.
        if (ExpandLzss(stored.data, entry.storedSize, data.data, entry.size) !=
            static_cast<int64_t>(entry.size))
            return -1;
    }
    data.size = entry.size;
    // `out` changes only on success; its old block is released by the move.
    out = std::move(data);
    return 0;
}

int Le7Reader::Load(std::string_view path, CBuffer& out) {
    const Le7FileEntry* entry = Find(path);
    // -2 tells a missing entry apart from a read failure (-1).
    if (!entry) return -2;
    return ReadEntry(*entry, out);
}

void SetArchiveFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(folderMutex);
    archiveFolder = folder;
}

std::string ArchivePath(const char* name) {
    // A name with a folder of its own ('\' or '/') is used as given. A bare name goes into the
    // archive folder, e.g. "a.le7" becomes "dt/a.le7" with the default folder.
    const std::string n = ToNativePath(name);
    if (n.find('/') != std::string::npos) return n;
    std::lock_guard<std::mutex> lock(folderMutex);
    return archiveFolder.empty() ? n : archiveFolder + "/" + n;
}

int OpenArchive(const char* name, bool quiet) {
    if (!name) return -1;
    // Compares against the name as passed, not the resolved path.
    if (le7Archive.reader.IsOpen() && le7Archive.openName == name) return 0;
    CloseArchive();
    const std::string path = ArchivePath(name);
    std::string error;
    const int r = le7Archive.reader.Open(path, &error);
    // A wrong signature shows this notice even when quiet is set.
    if (r == kLe7WrongMagic) ShowDataMessage(DataMessageKind::Notice, "Message", "LE7 DATA TYPE ERR!");
    if (r != 0) {
        if (!quiet) {
            // The message text is game data; before the system texts are loaded (or when
            // they lack it) a built-in text still names the archive.
            const char* format =
                systemText.Count() > 3 ? systemText.Get(3) : "Cannot open the archive\n%s\n(%s)";
            char text[3136];
            FormatText(text, format, {path, path});
            ShowDataMessage(DataMessageKind::ArchiveStop, "MorvelGrisk3", text);
        }
        return -1;
    }
    // The name is recorded only on success, so OpenArchiveName and the early return above only
    // ever see an open archive.
    le7Archive.openName = name;
    return 0;
}

void CloseArchive() {
    le7Archive.reader.Close();
    le7Archive.openName.clear();
}

void CloseArchiveAtExit() {
    CloseArchive();
}

const char* OpenArchiveName() {
    return le7Archive.reader.IsOpen() ? le7Archive.openName.c_str() : nullptr;
}

int ReadArchiveEntryByPath(const char* path, CBuffer& out) {
    // Returns -2, as for a missing entry, when no archive is open.
    if (!path || !le7Archive.reader.IsOpen()) return -2;
    return le7Archive.reader.Load(path, out);
}

const Le7FileEntry* ArchiveEntryExists(const char* path) {
    return ArchiveEntryExists(le7Archive.reader, path);
}

const Le7FileEntry* ArchiveEntryExists(const Le7Reader& reader, const char* path) {
    return path ? reader.Find(path) : nullptr;
}

int LoadArchiveFile(const char* path, CBuffer& target, const char* archiveName, bool terminate) {
    if (!path || !archiveName) return -1;
    CBuffer data;
    int r;
    // The global reader is reused when the named archive is the one already open. Otherwise a
    // temporary reader opens it, and it closes when it goes out of scope.
    if (le7Archive.reader.IsOpen() && le7Archive.openName == archiveName) {
        r = le7Archive.reader.Load(path, data);
    } else {
        Le7Reader reader;
        const int opened = reader.Open(ArchivePath(archiveName));
        if (opened == kLe7WrongMagic)
            ShowDataMessage(DataMessageKind::Notice, "Message", "LE7 DATA TYPE ERR!");
        // Any open failure, a wrong signature included, comes back as -1 and leaves `target`
        // untouched.
        if (opened != 0) return -1;
        r = reader.Load(path, data);
    }
    if (r == -2) {
        // A missing entry shows system text 6 and still returns -1.
        ShowDataMessage(DataMessageKind::Notice, "Message", systemText.Get(6));
        return -1;
    }
    if (r != 0) return -1;
    if (terminate) data.data[data.size] = 0; // within the spare bytes
    target = std::move(data);
    return 0;
}

int LoadArchiveFileFrom(const char* archiveName, const char* path, CBuffer& target, bool terminate,
                        std::string* error) {
    if (!archiveName || !path) return -1;
    Le7Reader reader;
    if (reader.Open(ArchivePath(archiveName), error) != 0) return -1;
    CBuffer data;
    const int r = reader.Load(path, data);
    // Returns -2 or -1 as Load does, with the reason written to `error` instead of a message box.
    if (r == -2) SetError(error, std::string("not in the archive: ") + path);
    if (r == -1) SetError(error, std::string("cannot read ") + path);
    if (r != 0) return r;
    if (terminate) data.data[data.size] = 0;
    target = std::move(data);
    return 0;
}

// Checks only that the sizes in the header claim no more bytes than `size` holds: 8 header bytes
// plus what the 16-bit fields at 4 and 6 imply.
int CheckImageHeader(Le7ImageKind kind, const uint8_t* bytes, size_t size) {
    if (!bytes || size < 8) return -1;
    uint64_t need = 8;
    switch (kind) {
    case Le7ImageKind::V12:
        // E.g. 2 at offset 4 and 10 at offset 6 need 8 + 40 + 1536 = 1584 bytes.
        need += 4ull * ReadU16(bytes + 6) + 768ull * ReadU16(bytes + 4);
        break;
    case Le7ImageKind::Vha:
        need += 4ull * ReadU16(bytes + 4);
        break;
    case Le7ImageKind::Vh:
        // E.g. 16 and 8 need 8 + 2 * 16 * 8 = 264 bytes. The products are computed in 64 bits, so
        // they cannot overflow.
        need += 2ull * ReadU16(bytes + 4) * ReadU16(bytes + 6);
        break;
    }
    return need <= size ? 0 : -1;
}
