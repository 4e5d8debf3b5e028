// Opening the files a user controls (options, saves, input scripts): anything that is not a
// plain file is refused at once, so a FIFO cannot block start-up and a device or folder is not
// read as an endless or empty file.
#pragma once
#include <cstddef>
#include <string>

// Opens `path` with open(2) `flags` (and `mode` when creating) without blocking, refuses what is
// not a plain file, and hands back the descriptor in blocking mode with close-on-exec set.
// The descriptor, or -1 (`error` says why).
int OpenRegularFile(const char* path, int flags, unsigned mode = 0644, std::string* error = nullptr);

// Reads a whole plain file of at most `limit` bytes into `out`. 0 / -1 (`error` says why:
// missing, not a plain file, larger than the limit, a read error).
int ReadRegularFile(const std::string& path, size_t limit, std::string& out, std::string* error = nullptr);
