/*
 * Turns the dataset manifest into packed archives. Each non-font entry is made by
 * BuildDatasetEntry from generated text, pictures, sounds or arena platoons, while a second thread
 * builds the fonts. BuildDatasetArchives collects every entry's bytes by manifest index, slots in
 * the font builder's files by upper-cased name, then packs each archive's files with compression.
 * BuildDataset creates the target folder and writes each archive, and RunBuildCommand is the
 * command-line front end that reports the result. Non-font entries are built one after another on
 * the calling thread.
 */
#include "tools/mkdata/dataset.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "engine/data/file.h"
#include "tools/mkdata/arena_data.h"
#include "tools/mkdata/font_build.h"
#include "tools/mkdata/image_encode.h"
#include "tools/mkdata/le7_writer.h"
#include "tools/mkdata/placeholder_art.h"
#include "tools/mkdata/sound_gen.h"
#include "tools/mkdata/ui_sheets.h"
#include "tools/mkdata/effect_sheet.h"

namespace {

using art::Canvas8;

// Copies the characters only; no terminating zero is added.
std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Passes the address of error so the encoder can fill it on failure.
bool EncodeSheet(const V12Sheet& sheet, std::vector<uint8_t>& out, std::string& error) {
    return EncodeV12(sheet, out, &error);
}

// The logo: a framed plate with the program's name.
V12Sheet LogoSheet(const ManifestEntry& e) {
    // The canvas starts filled with the first hue, and two white outlines one pixel apart make a
    // two-pixel border.
    Canvas8 c(e.width, e.height, art::kFirstHue);
    c.Outline(0, 0, e.width, e.height, art::kWhite);
    c.Outline(1, 1, e.width - 2, e.height - 2, art::kWhite);
    const std::string name = "MORVELGRISK3";
    // The name is centred across the width using its measured width at scale 2 and sits 16 pixels
    // above the middle; the subtitle at scale 1 sits 8 pixels below it.
    c.Text((e.width - art::TextWidth(name, 2)) / 2, e.height / 2 - 16, name, art::kWhite, 2);
    const std::string sub = "PLACEHOLDER DATA";
    c.Text((e.width - art::TextWidth(sub, 1)) / 2, e.height / 2 + 8, sub, art::kGreyFirst + 180, 1);
    V12Sheet sheet;
    sheet.palettes.push_back(art::StandardPalette());
    sheet.frames.push_back(V12Frame{e.width, e.height, 0, std::move(c.pixels)});
    return sheet;
}

// An arrow pointer whose tip lies at (tx, ty) of a w by h frame, labelled with its number.
V12Frame PointerFrame(int w, int h, int tx, int ty, int number) {
    // Every pixel starts at -1, and only the arrow and its label are drawn over that.
    Canvas8 c(w, h, -1);
    // Row r is r / 2 + 1 pixels wide: row 0 is 1 pixel and row 19 is 10. The black pixel just
    // right of each row forms the slanted edge.
    for (int r = 0; r < 20; ++r) { // a right triangle below and right of the tip
        c.Fill(tx, ty + r, r / 2 + 1, 1, art::kWhite);
        c.Put(tx + r / 2 + 1, ty + r, art::kBlack);
    }
    // A 12-pixel black line closes the bottom of the triangle, one row under its last row.
    c.Fill(tx, ty + 20, 12, 1, art::kBlack);
    // The label sits 14 pixels right of the tip, clear of the widest triangle row.
    c.Text(tx + 14, ty + 4, std::to_string(number), art::kWhite, 1);
    return V12Frame{w, h, 0, std::move(c.pixels)};
}

// The cursor sheet with the hot spots the frame loop draws it by.
V12Sheet CursorSheet(int frames) {
    V12Sheet sheet;
    sheet.palettes.push_back(art::StandardPalette());
    for (int i = 0; i < frames; ++i) {
        // Frame 12 is a smaller 66 by 50 pointer with its tip at the centre, (33, 25).
        if (i == 12) {
            sheet.frames.push_back(PointerFrame(66, 50, 33, 25, i));
        } else if (i >= 16 && i <= 23) {
            // The big cursors: a ring centred in a 48 by 48 frame.
            Canvas8 c(48, 48, -1);
            c.Outline(4, 4, 40, 40, art::kWhite);
            // The inner ring's hue follows the frame index modulo kHueCount.
            c.Outline(5, 5, 38, 38, static_cast<int16_t>(art::kFirstHue + i % art::kHueCount));
            // A 4 by 4 white dot covering pixels 22..25 marks the middle of the 48-pixel frame.
            c.Fill(22, 22, 4, 4, art::kWhite);
            c.Text(8, 8, std::to_string(i), art::kWhite, 1);
            sheet.frames.push_back(V12Frame{48, 48, 0, std::move(c.pixels)});
        } else if (i >= 26) {
            // The menu pointer: a hand-sized arrow pointing right.
            Canvas8 c(40, 24, -1);
            // Column x is 20 - x pixels tall and centred on row 12. Column 0 covers rows 2..21 and
            // column 19 covers only row 12, so the tip is at (35, 12).
            for (int x = 0; x < 20; ++x)
                c.Fill(x + 16, 12 - (20 - x) / 2, 1, 20 - x, art::kWhite);
            // The 14 by 8 stem covers rows 8..15, level with the arrowhead's middle.
            c.Fill(2, 8, 14, 8, static_cast<int16_t>(art::kFirstHue + 3));
            // Labels count from 0, so frame 26 reads "0".
            c.Text(3, 9, std::to_string(i - 26), art::kWhite, 1);
            sheet.frames.push_back(V12Frame{40, 24, 0, std::move(c.pixels)});
        } else {
            // Every other index (0-11, 13-15, 24 and 25) gets a 208 by 192 pointer with its tip at
            // (102, 96).
            sheet.frames.push_back(PointerFrame(208, 192, 102, 96, i));
        }
    }
    return sheet;
}

V12Sheet FigureSheet(const ManifestEntry& e) {
    V12Sheet sheet;
    sheet.palettes.push_back(art::StandardPalette());
    // The screens place a unit's frame by the middle of its box (the battle field's ground point,
    // the rows' figures left of their cards): the figure stands there with room around it.
    constexpr int kFigureW = 48, kFigureH = 64;
    // Facing cycles 0..7 with the frame index, and the index itself is passed as the figure's
    // number. Each 48 by 64 figure is centred in the entry's box; a 96 by 96 box, for example,
    // places it at (24, 16).
    for (int i = 0; i < e.frames; ++i)
        sheet.frames.push_back(art::PlacedFrame(art::FigureFrame(kFigureW, kFigureH, e.param, i % 8, i), e.width,
                                                e.height, (e.width - kFigureW) / 2, (e.height - kFigureH) / 2));
    return sheet;
}

// Numbered boxes of the entry's size, except the frames the manifest sizes on their own.
V12Sheet BoxSheet(const ManifestEntry& e) {
    // Starts from the uniform numbered sheet and then replaces only the frames the manifest sizes
    // or places on their own.
    V12Sheet sheet = art::NumberedSheet(e.frames, e.width, e.height, e.param);
    for (int f = 0; f < e.frames; ++f) {
        const FrameSize size = ManifestFrameSize(e, f);
        // A frame whose own size differs is redrawn at that size, still labelled with its index.
        if (size.w != e.width || size.h != e.height)
            sheet.frames[static_cast<size_t>(f)] =
                art::NumberedFrame(size.w, size.h, e.param, std::to_string(f));
        const PlacedBox box = ManifestPlacedBox(e, f);
        // A positive box width means a placed box. The box-sized numbered frame is set at (box.x,
        // box.y) inside a frame of the frame's own size, replacing any resize done just above.
        if (box.w > 0)
            sheet.frames[static_cast<size_t>(f)] = art::PlacedFrame(
                art::NumberedFrame(box.w, box.h, e.param, std::to_string(f)), size.w, size.h, box.x, box.y);
    }
    return sheet;
}

// Light halos stamped into the battle field's light map: levels falling from 6 at the centre.
V12Sheet HaloSheet(const ManifestEntry& e) {
    // Frames outside 5..9 stay numbered boxes.
    V12Sheet sheet = art::NumberedSheet(e.frames, e.width, e.height, e.param);
    constexpr int kW = 648, kH = 432;
    // The f < e.frames check keeps entries with fewer than ten frames from indexing past the
    // sheet.
    for (int f = 5; f <= 9 && f < e.frames; ++f) {
        V12Frame fr{kW, kH, 0, std::vector<int16_t>(static_cast<size_t>(kW) * kH, -1)};
        // Frames 5 to 9 get radii 260, 230, 200, 170 and 140.
        const int radius = 260 - 30 * (f - 5); // frame 5 the widest, 9 the dimmest
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // dy is scaled by 3/2, so the halo is an ellipse that is 1.5 times wider than it
                // is tall.
                const int dx = x - kW / 2, dy = (y - kH / 2) * 3 / 2;
                const int d2 = dx * dx + dy * dy;
                // Pixels on or beyond the radius keep the -1 they started with.
                if (d2 >= radius * radius) continue;
                // The level climbs while the distance is below (6 - level) * radius / 6, compared
                // squared to stay in integers. For radius 260 and a distance of 100: 100 < 216.7
                // gives 2, 100 < 173.3 gives 3, 100 < 130 gives 4, and 100 < 86.7 fails, so the
                // level is 4. The centre reaches 6.
                int level = 1;
                while (level < 6 && d2 * 36 < (6 - level) * (6 - level) * radius * radius)
                    ++level;
                fr.pixels[static_cast<size_t>(y) * kW + x] = static_cast<int16_t>(level);
            }
        sheet.frames[static_cast<size_t>(f)] = std::move(fr);
    }
    return sheet;
}

// Returns the text after the last backslash, or the whole path when there is none.
std::string FileName(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? std::string(slash + 1) : std::string(path);
}

// The unsigned char cast keeps toupper's argument in its valid range for bytes above 127.
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Writes every line from 0 to kSysTextLineCount - 1. A line that no row names reads "-", and when
// several rows name the same line the last one wins. Lines are joined by CRLF, with none after the
// last.
std::string SysTextFile() {
    std::string text = "; MorvelGrisk3 system texts\r\n";
    for (int line = 0; line < kSysTextLineCount; ++line) {
        const char* t = "-";
        // Scans every row for each line, so the work grows with lines times rows.
        for (const SysTextRow& r : SysTextRows())
            if (r.line == line) t = r.text;
        text += t;
        if (line + 1 < kSysTextLineCount) text += "\r\n";
    }
    return text;
}

// Each text number from 0 to kLangTextCount - 1 becomes one zero-terminated string, so a text's
// position in the file is fixed by its number. Language 1 picks the Japanese column, and any other
// value picks English.
std::vector<uint8_t> LangFile(int language) {
    std::vector<uint8_t> out;
    // "Text" in katakana, Shift-JIS.
    static constexpr char kJapaneseText[] = "\x83\x65\x83\x4c\x83\x58\x83\x67";
    for (int n = 0; n < kLangTextCount; ++n) {
        std::string t;
        for (const LangTextRow& r : LangTextRows())
            if (r.number == n) t = language == 1 ? r.japanese : r.english;
        // A number with no row, or with an empty text, becomes the word followed by its number; in
        // English, text 12 reads "Text 12".
        if (t.empty())
            t = (language == 1 ? std::string(kJapaneseText) : std::string("Text ")) + std::to_string(n);
        out.insert(out.end(), t.begin(), t.end());
        out.push_back(0);
    }
    return out;
}

// List 0 gives the forbidden names. List 1 joins each of the 16 beginnings to the 8 men's endings,
// and any other list uses the women's endings; either way that makes 128 names, the first being
// "Al" + "ric" = "Alric".
std::string NameListFile(int list) {
    static constexpr const char* kFirst[] = {"Al", "Bor", "Cel", "Dan", "Er",  "Fin", "Gal", "Hal",
                                             "Ir", "Jor", "Kel", "Lor", "Mar", "Nor", "Or",  "Per"};
    static constexpr const char* kMen[] = {"ric", "wen", "dan", "mar", "ton", "gar", "vin", "rek"};
    static constexpr const char* kWomen[] = {"ia", "ena", "ine", "wyn", "elle", "ara", "ise", "ora"};
    std::string text;
    if (list == 0) {
        // Names the player may not give a soldier.
        for (const char* n : {"ADMIN", "NULL", "NONE", "SYSTEM", "UNKNOWN"}) {
            text += n;
            text += "\r\n";
        }
    } else {
        for (const char* a : kFirst)
            for (const char* b : (list == 1 ? kMen : kWomen)) {
                text += a;
                text += b;
                text += "\r\n";
            }
    }
    // Every branch adds at least one name, so the text always ends in CRLF before these two bytes
    // are dropped.
    text.resize(text.size() - 2); // no line end after the last name
    return text;
}

std::string StaffRollFile() {
    // The roll ends with a line holding only "#".
    std::string text = "- Staff -\r\n\r\n";
    for (const char* role : {"Direction", "Programming", "Pictures", "Music", "Sound", "Texts", "Testing"}) {
        text += role;
        text += "\r\n  Placeholder Name\r\n\r\n";
    }
    text += "Thank you for playing\r\n#";
    return text;
}

// Clears out first, so a failure leaves no bytes from an earlier call. Text kinds always succeed,
// while picture, sound and platoon kinds return the builder's or encoder's result.
bool BuildDatasetEntry(const ManifestEntry& e, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    switch (e.kind) {
    case EntryKind::Version:
        // The version entry puts both parameters on one line; 3 and 1, for example, give "3
        // 1\r\n".
        out = Bytes(std::to_string(e.param) + " " + std::to_string(e.param2) + "\r\n");
        return true;
    case EntryKind::SysText:
        out = Bytes(SysTextFile());
        return true;
    case EntryKind::LangFile:
        out = LangFile(e.param);
        return true;
    case EntryKind::NameList:
        out = Bytes(NameListFile(e.param));
        return true;
    case EntryKind::StaffRoll:
        out = Bytes(StaffRollFile());
        return true;
    case EntryKind::Logo:
        return EncodeSheet(LogoSheet(e), out, error);
    case EntryKind::Cursor:
        return EncodeSheet(CursorSheet(e.frames), out, error);
    case EntryKind::V12Boxes:
        return EncodeSheet(BoxSheet(e), out, error);
    case EntryKind::V12Figure:
        return EncodeSheet(FigureSheet(e), out, error);
    case EntryKind::HaloSheet:
        return EncodeSheet(HaloSheet(e), out, error);
    case EntryKind::MesBox:
        return EncodeSheet(MesBoxSheet(), out, error);
    case EntryKind::EffectSheet:
        return EncodeSheet(EffectSheet(e.frames), out, error);
    case EntryKind::VhaBoxes:
        return EncodeVha(art::NumberedVhaSheet(e.frames, e.width, e.height, e.param), out, &error);
    case EntryKind::VhBackdrop:
        return EncodeVh(e.width, e.height, art::Backdrop(e.width, e.height, e.param, FileName(e.path)), out,
                        &error);
    case EntryKind::VhColours:
        return EncodeVh(e.width, e.height, art::ColourField(e.width, e.height), out, &error);
    case EntryKind::Sound:
    case EntryKind::Music:
        out = MakePlaceholderSound(e.path, e.param, e.kind == EntryKind::Music, &error);
        // The entry's path is prefixed only when the sound could not be made.
        if (out.empty()) error = std::string(e.path) + ": " + error;
        return !out.empty();
    case EntryKind::ArenaPlatoon:
        if (!BuildArenaPlatoon(e.param, e.param2, out, error)) {
            error = std::string(e.path) + ": " + error;
            return false;
        }
        return true;
    case EntryKind::FontSheet:
    case EntryKind::FontWidths:
        // Font kinds are refused here. BuildDatasetArchives skips them and takes their bytes from
        // the font builder instead.
        error = std::string(e.path) + ": made by the font builder";
        return false;
    }
    // Reached only for a kind value that none of the cases above covers.
    error = "unknown entry kind";
    return false;
}

bool BuildDatasetArchives(std::vector<DatasetArchiveImage>& out, std::string& error) {
    out.clear();
    const auto& manifest = DatasetManifest();

    // The fonts take the longest: they are made on a thread of their own meanwhile.
    std::vector<FontFileImage> fonts;
    std::string fontError;
    bool fontsOk = false;
    // The lambda captures fonts, fontError and fontsOk by reference, and they are read only after
    // the join below.
    std::thread fontThread([&] { fontsOk = BuildFontFiles(DefaultFontSources(), fonts, fontError); });

    // Holds one byte vector per manifest entry, at the same index.
    std::vector<std::vector<uint8_t>> bytes(manifest.size());
    std::string entryError;
    bool entriesOk = true;
    // Stops at the first failed entry, yet the font thread is still joined before any return.
    for (size_t i = 0; i < manifest.size() && entriesOk; ++i) {
        const EntryKind k = manifest[i].kind;
        if (k == EntryKind::FontSheet || k == EntryKind::FontWidths) continue;
        entriesOk = BuildDatasetEntry(manifest[i], bytes[i], entryError);
    }
    // The join comes before either error return, so the thread never outlives the locals it
    // writes.
    fontThread.join();
    if (!entriesOk) {
        error = entryError;
        return false;
    }
    if (!fontsOk) {
        error = "fonts: " + fontError;
        return false;
    }
    // Names are matched upper-cased, so the builder's names and the manifest's paths may differ in
    // case.
    std::map<std::string, std::vector<uint8_t>*> fontByName;
    for (FontFileImage& f : fonts)
        fontByName[Upper(f.entry)] = &f.bytes;
    for (size_t i = 0; i < manifest.size(); ++i) {
        const EntryKind k = manifest[i].kind;
        if (k != EntryKind::FontSheet && k != EntryKind::FontWidths) continue;
        auto it = fontByName.find(Upper(manifest[i].path));
        if (it == fontByName.end()) {
            error = std::string(manifest[i].path) + ": the font builder did not make it";
            return false;
        }
        // The font file is moved, not copied, into the entry's slot.
        bytes[i] = std::move(*it->second);
    }

    // Each manifest entry goes into the archive whose name equals its archive field. It is stored
    // under the file name after its last backslash, and its bytes are moved in.
    for (const DatasetArchive& a : DatasetArchives()) {
        Le7PackFolder top;
        top.name = a.topFolder;
        for (size_t i = 0; i < manifest.size(); ++i) {
            if (std::strcmp(manifest[i].archive, a.name) != 0) continue;
            top.files.push_back(Le7PackFile{FileName(manifest[i].path), std::move(bytes[i])});
        }
        Le7PackOptions options;
        options.compress = true;
        DatasetArchiveImage image;
        image.name = a.name;
        // A nonzero result means failure. The archives already made are dropped, so out ends up
        // either complete or empty.
        if (BuildLe7(top, options, image.bytes, &error) != 0) {
            error = std::string(a.name) + ": " + error;
            out.clear();
            return false;
        }
        out.push_back(std::move(image));
    }
    return true;
}

int BuildDataset(const std::string& folder, std::string& error) {
    // The folder first, so a target that cannot be made fails before the work.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // An existing path that is not a folder raises no error code, so is_directory is what catches
    // it.
    if (ec || !std::filesystem::is_directory(folder)) {
        error = "cannot create " + folder + (ec ? ": " + ec.message() : std::string());
        return -1;
    }
    std::vector<DatasetArchiveImage> images;
    if (!BuildDatasetArchives(images, error)) return -1;
    for (const DatasetArchiveImage& image : images) {
        const std::string path = folder + "/" + image.name;
        // Archives are written one at a time. A failure stops the loop, and the archives already
        // written stay on disk.
        if (WriteFileAtomic(path, image.bytes.data(), image.bytes.size(), &error) != 0) {
            error = path + ": " + error;
            return -1;
        }
    }
    return 0;
}

int RunBuildCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    // Returns -1 for wrong usage, 1 for a failed build and 0 for success. Exactly one non-empty
    // argument, the target folder, is accepted.
    if (args.size() != 1 || args[0].empty()) return -1;
    std::string error;
    if (BuildDataset(args[0], error) != 0) {
        std::fprintf(err, "mkdata build: %s\n", error.c_str());
        return 1;
    }
    // The count comes from the manifest's archive list, which equals the number written once the
    // build has succeeded.
    std::fprintf(out, "mkdata build: wrote %zu archives into %s\n", DatasetArchives().size(),
                 args[0].c_str());
    return 0;
}
