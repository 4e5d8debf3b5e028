// The LE7 archive reader.
//
// File layout (little-endian): "LE-7", S (stored directory size), E (expanded directory size),
// 4 unused bytes, then S directory bytes stored complemented, which after complementing are an
// LZSS stream expanding to E bytes, then the entry data. An entry's data lies at
// (entry offset + S - E): offsets are written as if the directory were stored uncompressed.
//
// The expanded directory is one folder entry (the top folder) with everything nested inside:
//   folder entry: u8 L, 3 unused, u32 F (bytes of its file entries), u32 G (bytes of its
//                 sub-folder entries), L name bytes; then F bytes of file entries, then G bytes
//                 of sub-folder entries.
//   file entry:   u8 N, u8 storage (0 stored, 1 LZSS), 2 unused, u32 size, u32 stored size,
//                 u32 offset, N name bytes.
//
// Paths are the top folder, sub-folders and file name joined by '\'; the case of ASCII letters
// is ignored. Every length, count and offset is checked when the directory is read; a damaged
// archive is refused as a whole.
//
// Threads: the shared open archive (OpenArchive ...) belongs to the main thread. Other threads
// read through an Le7Reader of their own; parsed directories are cached, immutable and shared.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/buffer.h"
#include "engine/data/file.h"

// The game's archive names.
inline constexpr const char kArchiveData[] = "DATA.LE7";
inline constexpr const char kArchiveData2[] = "DATA2.LE7";
inline constexpr const char kArchiveData3[] = "DATA3.LE7";
inline constexpr const char kArchiveData4[] = "DATA4.LE7";

inline constexpr char kLe7Magic[4] = {'L', 'E', '-', '7'};
constexpr size_t kLe7HeaderSize = 16;
constexpr size_t kLe7FolderHeaderSize = 12;
constexpr size_t kLe7FileHeaderSize = 16;
// Spare bytes behind every entry read, so a text entry can be terminated in place.
constexpr size_t kLe7EntrySpare = 4;

struct Le7FileEntry {
    std::string name;      // as stored
    std::string upperName; // ASCII letters upper-cased, for look-ups
    uint8_t storage = 0;
    uint32_t size = 0;
    uint32_t storedSize = 0;
    uint32_t offset = 0;
    uint64_t dataPosition = 0; // file position of the data
};

struct Le7Folder {
    std::string name;
    std::string upperName;
    std::vector<Le7FileEntry> files;
    std::vector<Le7Folder> folders;
};

// A parsed, checked directory. Immutable once built.
struct Le7Directory {
    uint32_t storedSize = 0;   // S
    uint32_t expandedSize = 0; // E
    int64_t correction = 0;    // S - E
    Le7Folder top;

    // The entry at `path` (any case, '\' separators), or null. Follows the archive's walk:
    // the top folder must match; among sibling folders of one name the first holding the path
    // wins.
    const Le7FileEntry* Find(std::string_view path) const;
};

// Parses an archive image's header and directory. `fileSize` is the archive's size, against
// which every entry is checked. 0, or -1 with `error` set ("LE7 DATA TYPE ERR!" for a wrong
// magic).
int ParseLe7Directory(const uint8_t* header, size_t headerSize, const uint8_t* storedDirectory,
                      uint64_t fileSize, Le7Directory& out, std::string* error);

// A reader of one archive file with its own file position; safe to use from any one thread.
constexpr int kLe7WrongMagic = -3;

class Le7Reader {
  public:
    // Opens the archive at `path` (a file path, not a bare archive name) and reads its
    // directory, from the cache when the file is unchanged. 0, -1 (`error` says why), or
    // kLe7WrongMagic when the file is not an LE7 archive.
    int Open(const std::string& path, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return directory_ != nullptr; }

    const Le7Directory* Directory() const { return directory_.get(); }
    const Le7FileEntry* Find(std::string_view path) const;

    // Reads one entry's bytes (expanded when stored with LZSS) into `out`, which owns a block of
    // size + 4 bytes (the spare bytes zeroed). 0 / -1.
    int ReadEntry(const Le7FileEntry& entry, CBuffer& out);
    // Find + ReadEntry. 0, -1 on a read failure, -2 when the path is not in the archive.
    int Load(std::string_view path, CBuffer& out);

  private:
    CFile file_;
    std::shared_ptr<const Le7Directory> directory_;
};

// Where the game's archives live ("dt" beside the executable); start-up sets it. A name with a
// '/' in it is taken as a path of its own.
void SetArchiveFolder(const std::string& folder);
std::string ArchivePath(const char* name);

// Reads and checks the header and directory of an open archive file. 0 / -1 / kLe7WrongMagic.
int ReadArchiveDirectory(CFile& file, Le7Directory& out, std::string* error);

// How many directories have been expanded and parsed so far (the cache's effect shows here).
uint64_t ArchiveDirectoryReads();

// Forgets every cached directory (tests that rewrite an archive in place use it; the cache also
// notices a changed size or time).
void ClearArchiveCache();

// ---- The shared open archive (main thread) -------------------------------------------------

struct Le7ArchiveState {
    Le7Reader reader;
    std::string openName; // empty when none is open
};
extern Le7ArchiveState le7Archive;

// Opens a game archive by name (kArchiveData ...). 0 at once when that archive is already
// open; otherwise closes the open one and opens this one. Failure: -1, after the open-failure
// message unless `quiet`.
int OpenArchive(const char* name, bool quiet);
// Closes the open archive and forgets its name.
void CloseArchive();
void CloseArchiveAtExit();
// Name of the open archive, or null.
const char* OpenArchiveName();

// Reads an entry of the open archive into an owned block of size + 4 bytes (out.size is the
// entry's size). 0, -1 on a read failure, -2 when the path is not in the archive or none is open.
int ReadArchiveEntryByPath(const char* path, CBuffer& out);
// Whether `path` names a file of the archive, without reading it: its file entry, or null when
// it is absent (or no archive is open). The first form asks the shared open archive, the second
// a reader of the caller's own.
const Le7FileEntry* ArchiveEntryExists(const char* path);
const Le7FileEntry* ArchiveEntryExists(const Le7Reader& reader, const char* path);

// Reads one entry of a named archive into `target`: from the open archive when that is the one
// named, else through a reader of its own (the open archive is left as it is, and no open
// message is shown). The target's old data is released (a borrowed block is dropped). With
// `terminate` a NUL follows the data. A missing entry shows the missing-entry message (system
// text 6); an archive with the wrong magic shows "LE7 DATA TYPE ERR!". 0, or -1 with the target
// unchanged.
int LoadArchiveFile(const char* path, CBuffer& target, const char* archiveName, bool terminate);

// The same for any thread: always through a reader of its own, no messages. 0, -1 on a failure,
// -2 when the path is not in the archive.
int LoadArchiveFileFrom(const char* archiveName, const char* path, CBuffer& target, bool terminate,
                        std::string* error = nullptr);

// The image loaders' check of an entry's header against the entry's size. ".v12": u16 palette
// count at 4, u16 frame count at 6, frame offsets from 8, then 768-byte palettes. ".vha": u16
// frame count at 4, frame offsets from 8. ".vh": u16 width at 4, u16 height at 6, the pixels
// from 8. 0 / -1.
enum class Le7ImageKind { V12, Vha, Vh };
int CheckImageHeader(Le7ImageKind kind, const uint8_t* bytes, size_t size);
