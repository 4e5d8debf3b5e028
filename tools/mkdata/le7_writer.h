// The LE7 archive writer: builds an archive image from an in-memory folder tree, and packs,
// lists and unpacks archives on disk. The reader is the engine's own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Le7PackFile {
    std::string name; // Shift-JIS, no '\'
    std::vector<uint8_t> data;
};

struct Le7PackFolder {
    std::string name;
    std::vector<Le7PackFile> files;
    std::vector<Le7PackFolder> folders;
};

struct Le7PackOptions {
    // Store an entry LZSS-compressed where that is smaller than storing it as it is.
    bool compress = false;
};

// Builds the archive image: header, the complemented LZSS-compressed directory, then the entry
// data in directory order. 0, or -1 with `error` set (a name too long, empty or holding '\', or
// an archive beyond 4 GiB).
int BuildLe7(const Le7PackFolder& top, const Le7PackOptions& options, std::vector<uint8_t>& out,
             std::string* error);

// Reads a folder tree from disk: the folder's own name becomes the top folder's name; files and
// folders are taken in byte order of their names (UTF-8 names become Shift-JIS). Symbolic links
// and other special files are refused. 0 / -1.
int ReadPackTree(const std::string& folder, Le7PackFolder& out, std::string* error);

// mkdata pack: ReadPackTree + BuildLe7, written through a temporary file. 0 / -1.
int PackFolder(const std::string& folder, const std::string& archive, const Le7PackOptions& options,
               std::string* error);

struct Le7ListedFile {
    std::string path; // full path inside the archive, '\' separators, as stored
    uint32_t size = 0;
};

// Every file of an archive in directory order. 0 / -1.
int ListArchive(const std::string& archive, std::vector<Le7ListedFile>& out, std::string* error);

// The most an unpack writes in all: an archive whose entries add up to more is refused before
// anything is written (many entries may share one small stream that expands a thousandfold).
constexpr uint64_t kUnpackTotalLimit = 512ull << 20;

// mkdata unpack: writes every file under `folder` (as folder/TOP/SUB/NAME). Refused before
// anything is written: a damaged archive, entries adding up past `limit`, a name given twice in
// one folder, and any name that would not reach the disk exactly as stored ("", ".", "..", a
// '\' or '/', bytes that do not convert to UTF-8 and back). Entries are expanded straight into
// temporaries, renamed into place once all are complete; a failure before that removes every
// temporary and folder the unpack made. (Only a rename refused midway, by a disk changed under
// the tool, can leave the files renamed before it.) 0 / -1.
int UnpackArchive(const std::string& archive, const std::string& folder, std::string* error,
                  uint64_t limit = kUnpackTotalLimit);
