// Text tables: a text file split into NUL-terminated lines (line files) or strings (".lang"
// files), looked up by number.
//
// Line files: Shift-JIS, lines ended by CR LF (a lone CR ends a line too; a lone LF is an
// ordinary character). A line starting with ';' is a comment and dropped. Backslash and 'n'
// stand for a line feed. After the last line end there is one more line.
// ".lang" files: a run of NUL-terminated strings, string i being text i; bytes after the last
// NUL do not form a string.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/data/buffer.h"

class CTextLines {
  public:
    CTextLines() = default;
    CTextLines(const CTextLines&) = delete;
    CTextLines& operator=(const CTextLines&) = delete;
    ~CTextLines() { Clear(); }

    // Loads and splits a line file from an archive: 0 / -1.
    int LoadLines(const char* fileName, const char* archiveName);
    // The same over bytes already in memory (a NUL ends the text early).
    int SplitLines(const void* bytes, size_t size);
    // Takes a ".lang" image: 0 / -1.
    int SetStrings(const void* bytes, size_t size);

    // Text `index`; " " when the table is not loaded or the index is out of range.
    const char* Get(int index) const;
    void Clear();

    int Count() const { return count_; }
    const CBuffer& Data() const { return data_; }

  private:
    CBuffer data_;
    std::vector<const char*> lines_;
    int32_t count_ = 0;
};

// The byte length of the run of comment lines at the start of `text`.
size_t SkipCommentLines(const char* text);

// Loads a ".lang" file of "DATA3.LE7" into langText: 0 / -1 (langText is empty then).
int LoadLanguage(const char* fileName);

extern CTextLines langText;     // the chosen language file, one text per number
extern CTextLines systemText;   // "DATA\sys.txt": start-up and failure messages
extern CTextLines nameLists[3]; // [0] names the player may not use, [1] men's, [2] women's names
