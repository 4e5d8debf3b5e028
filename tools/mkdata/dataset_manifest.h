// The manifest of the placeholder data set: one row for every entry of the four archives, with
// what it holds (kind, frame count, frame size) and what in the game reads it. The builders in
// dataset.cpp make each entry from its row; the data-set tests load every row back through the
// game's own loaders. Code that starts reading a new entry adds its row here.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class EntryKind {
    Version,   // "MAJOR MINOR" text
    SysText,   // the system text lines
    LangFile,  // a ".lang" file (param 0 English, 1 Japanese)
    NameList,  // a name list (param 0 refused names, 1 men's, 2 women's)
    Logo,      // the start-up logo sheet
    Cursor,    // the mouse cursor sheet
    V12Boxes,  // numbered box frames of one size
    V12Figure, // a character sheet: figures facing the eight directions in turn
    VhaBoxes,  // numbered direct-colour frames of one size
    VhBackdrop,
    VhColours,   // a picture read as a colour set
    Sound,       // a generated tone, ".wav" or ".ogg" by the name
    Music,       // a looping generated tune
    FontSheet,   // made by the font builder
    FontWidths,  // a ".pff" advance table, made by the font builder
    MesBox,      // the message-box parts sheet (ui_sheets.h)
    EffectSheet, // the battle field's effect pictures (effect_sheet.h)
    StaffRoll,   // the staff roll's lines, the last one '#'
    // Battle field drawing: numbered boxes whose frames 5-9 are light halos of 648 x 432 (palette
    // indices are light levels 1..6, brightest in the middle; frame 5 the widest).
    HaloSheet,
    // A built-in arena platoon file (param: the platoon number 1..19, param2: the ladder 0 or 1).
    ArenaPlatoon,
};

struct ManifestEntry {
    const char* archive; // "DATA.LE7" ...
    const char* path;    // as the game names it
    EntryKind kind;
    int frames; // picture frames (0 when not a sheet, or fixed by the builder)
    int width;  // frame size (0: varies or not a picture)
    int height;
    int param;  // hue of a picture, language or list number, version major
    int param2; // version minor
    const char* usedBy;
};

// The size of one frame of a sheet: the entry's size, except the few frames whose drawing fixes
// their own (the weapon rows' grade bar pieces and stars).
struct FrameSize {
    int w, h;
};
FrameSize ManifestFrameSize(const ManifestEntry& e, int frame);
// A box frame drawn at (x, y) inside its frame, the rest transparent; w 0 for a frame that is
// the box itself.
struct PlacedBox {
    int x = 0, y = 0, w = 0, h = 0;
};
PlacedBox ManifestPlacedBox(const ManifestEntry& e, int frame);

// Every entry, grouped by archive in archive order.
const std::vector<ManifestEntry>& DatasetManifest();

// The four archives in order, and the top folder each one holds.
struct DatasetArchive {
    const char* name;
    const char* topFolder;
};
const std::vector<DatasetArchive>& DatasetArchives();

// The texts of the language files: number, English, Japanese (Shift-JIS) and the conversions
// its caller supplies ("" none, "d" one integer, "s" one text ...). Numbers not listed read as
// a numbered placeholder without conversions.
struct LangTextRow {
    int number;
    const char* english;
    const char* japanese;
    const char* conversions;
};
const std::vector<LangTextRow>& LangTextRows();
// Adds a table's rows to rows; a row without a Japanese text uses its English one in both files.
void AppendLangTextRows(std::vector<LangTextRow>& rows, std::span<const LangTextRow> table);
// How many strings each language file holds.
constexpr int kLangTextCount = 1000;

// The lines of the system text file, and the conversions each line's caller supplies.
struct SysTextRow {
    int line;
    const char* text;
    const char* conversions;
};
const std::vector<SysTextRow>& SysTextRows();
constexpr int kSysTextLineCount = 16;
