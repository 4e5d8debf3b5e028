/*
 * Describes every entry of the generated data set and the text tables the language and system
 * files are built from. MakeManifest lists the entries archive by archive, each with its kind,
 * frame count, default frame size, two kind-specific numbers (p and p2) and a note of its use.
 * DatasetManifest builds that list once and caches it, and DatasetArchives names the four archives
 * with their folder prefixes. LangTextRows joins a fixed table with the rows of the screen text
 * modules in a fixed order. ManifestFrameSize and ManifestPlacedBox give per-frame exceptions to
 * an entry's default size, taken from two small tables.
 */
#include "tools/mkdata/dataset_manifest.h"

#include <cstdio>
#include <cstring>

#include "army/game_tables.h"
#include "engine/sound/sound.h"
#include "tools/mkdata/effect_sheet.h"
#include "tools/mkdata/army_list_texts.h"
#include "tools/mkdata/army_screen_texts.h"
#include "tools/mkdata/field_texts.h"
#include "tools/mkdata/item_action_texts.h"
#include "tools/mkdata/map_screen_texts.h"
#include "tools/mkdata/online_screen_texts.h"
#include "tools/mkdata/arena_data.h"

namespace {

// The four archive names. Each manifest entry's archive field and the DatasetArchives list use
// these same constants.
constexpr const char* kData = "DATA.LE7";
constexpr const char* kData2 = "DATA2.LE7";
constexpr const char* kData3 = "DATA3.LE7";
constexpr const char* kData4 = "DATA4.LE7";

// Battle field drawing: a unit sheet's frame count by how the type animates: one looping cycle of
// 96, twelve directions of 8 frames for standing, walking and attacking (288), or eight (192).
int UnitSheetFrames(int type) {
    // A type inside the type table that has the looping flag gets one 96-frame cycle. A type
    // outside 0..kChrTypeCount-1 skips this test and falls through to the direction counts.
    if (type >= 0 && type < kChrTypeCount && (kChrTypeRows[static_cast<size_t>(type)].flags & kTypeLoopAnim))
        return 96;
    // Without the looping flag, types below 6 or above 56 get 288 frames and the rest get 192. For
    // example, type 3 (chr03) gives 288, type 10 (mon01) gives 192 and type 57 (mon48) gives 288.
    return (type < 6 || type > 56) ? 288 : 192;
}

// Names are kept alive for the manifest's lifetime.
const char* Keep(std::vector<std::string>& store, std::string s) {
    // The string is moved in, and the returned c_str() points at the element inside the vector,
    // not at the argument.
    store.push_back(std::move(s));
    return store.back().c_str();
}

// Builds the whole entry list in archive order: DATA.LE7 first, then DATA2, DATA3 and DATA4.
// Within each archive, entries keep the order of the add calls.
std::vector<ManifestEntry> MakeManifest() {
    // Static so that the built names outlive this call and stay valid for as long as the cached
    // manifest that points at them.
    static std::vector<std::string> names;
    // Reserving 512 keeps every Keep pointer stable. The loops below make 193 Keep calls (13
    // heading fonts, 45 system sounds, 7 soldier sheets, 13 floors, 77 monster sheets and 38 arena
    // platoons), so more looped names need a larger reserve.
    names.reserve(512);
    std::vector<ManifestEntry> m;
    // The argument order is archive, path, kind, frames, width, height, p, p2, usedBy, matching
    // ManifestEntry's aggregate order. What p and p2 mean depends on the kind: a sound slot, a
    // language or list index, an arena number and ladder, and so on.
    auto add = [&](const char* archive, const char* path, EntryKind kind, int frames, int w, int h, int p,
                   int p2, const char* usedBy) {
        // The entry only stores the path pointer, so every path must be a literal or a Keep
        // result.
        m.push_back({archive, path, kind, frames, w, h, p, p2, usedBy});
    };

    // ---- DATA.LE7 ----
    add(kData, "DATA\\ver.txt", EntryKind::Version, 0, 0, 0, 180, 26, "start-up version check");
    add(kData, "DATA\\sys.txt", EntryKind::SysText, 0, 0, 0, 0, 0, "start-up texts and failure messages");
    // A single 220 x 100 frame.
    add(kData, "DATA\\logo.v12", EntryKind::Logo, 1, 220, 100, 0, 0, "start-up logo at (370, 230)");

    // The font sheets and their advance files pair up through p: 0 for the English font and 1 for
    // the Japanese one.
    add(kData, "DATA\\FONT_TAKE3.V12", EntryKind::FontSheet, 1500, 880, 20, 0, 0, "English text font glyphs");
    add(kData, "DATA\\pf_TAKE3.pff", EntryKind::FontWidths, 0, 0, 0, 0, 0, "English text font advances");
    add(kData, "DATA\\FONT_TAKE4.V12", EntryKind::FontSheet, 1500, 880, 20, 1, 0,
        "Japanese text font glyphs");
    add(kData, "DATA\\pf_TAKE4.pff", EntryKind::FontWidths, 0, 0, 0, 1, 0, "Japanese text font advances");
    // Thirteen heading font sheets, font_alf00 to font_alf12, each of 69 frames. Their sizes are
    // left 0, so ManifestFrameSize returns {0, 0} for them.
    for (int i = 0; i < 13; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\font_alf%02d.v12", i);
        add(kData, Keep(names, name), EntryKind::FontSheet, 69, 0, 0, 0, 0, "Latin heading fonts");
    }
    // 240 frames make 20 styles of 12 glyphs each.
    add(kData, "DATA\\font_num.v12", EntryKind::FontSheet, 240, 0, 0, 0, 0, "number font, 20 styles");
    add(kData, "DATA\\font_kana.v12", EntryKind::FontSheet, 87, 0, 0, 0, 0, "kana font");

    // The default size of a sys.v12 frame is 64 x 32. Frames 0, 1, 2, 3, 9 and 21 take their own
    // sizes from kSizedFrames.
    add(kData, "DATA\\sys.v12", EntryKind::V12Boxes, 40, 64, 32, 0, 0,
        "system sprites: buttons, marks, frames");
    // The frame count of 34 covers cursor frames 0 to 33, the highest index named in the note.
    add(kData, "DATA\\curs.v12", EntryKind::Cursor, 34, 0, 0, 0, 0,
        "mouse cursor (0-15, 24, 25: tip at (102, 96); 12: tip at (33, 25); 16-23: 48x48 centred; "
        "26-33 menu pointer) and click sparkles (0, 1)");
    // UI toolkit: the message-box sprites and the help pages' icons.
    add(kData, "DATA\\mes_box.v12", EntryKind::MesBox, 16, 0, 0, 3, 0,
        "message box sprites (6 highlight tile, 7-10 corners, 11 ornament, 14-15 window, 4-5 extra buttons)");
    // A help page icon is a 20 x 20 box among 16 frames.
    add(kData, "DATA\\help.vha", EntryKind::VhaBoxes, 16, 20, 20, 11, 0, "help page icons ($G n)");
    // The battle field's effects: frames 0-626 of 128 x 128 (shots 24-95, hit flashes 498 and
    // 508, the sparkle 602, the warp-in 614).
    add(kData, "DATA\\effect.v12", EntryKind::EffectSheet, effectart::kFrameCount, effectart::kFrameSize,
        effectart::kFrameSize, 0, 0, "battle field effects (effectImage)");

    // Forty-five system sounds, se00 to se44, where p is the slot number.
    for (int n = 0; n <= 44; ++n) {
        // Every fifth system sound is a WAV, so the loader's ".wav" fall-back is exercised.
        char name[32];
        // Numbers whose remainder by 5 is 4 take ".wav": 4, 9, 14 and so on up to 44, which is 9
        // of the 45 names.
        std::snprintf(name, sizeof name, "DATA\\se%02d.%s", n, n % 5 == 4 ? "wav" : "ogg");
        add(kData, Keep(names, name), EntryKind::Sound, 0, 0, 0, n, 0, "system sounds (slots 0-44)");
    }
    // Slots 45 to 66 get no entry here. Title and change take slots 67 and 68.
    add(kData, "DATA\\TITLE_se.ogg", EntryKind::Sound, 0, 0, 0, 67, 0, "title sound (slot 67)");
    add(kData, "DATA\\change.ogg", EntryKind::Sound, 0, 0, 0, 68, 0, "change sound (slot 68)");
    // Battle sounds take consecutive slots from 69, one per battleSoundTable entry. The range
    // 69-122 in the note holds only when that table has 54 entries.
    int slot = 69;
    for (const char* s : battleSoundTable) // the battle set the title loads on a worker
        add(kData, s, EntryKind::Sound, 0, 0, 0, slot++, 0, "battle sound set (slots 69-122)");

    // Full-screen backdrops are one 960 x 540 frame.
    add(kData, "DATA\\KYOTEN.VH", EntryKind::VhBackdrop, 1, 960, 540, 5, 0, "base phase backdrop");
    add(kData, "DATA\\TENI.VH", EntryKind::VhBackdrop, 1, 960, 540, 9, 0, "area map backdrop");
    add(kData, "DATA\\kyoten.vha", EntryKind::VhaBoxes, 12, 160, 80, 6, 0, "scene panels (sceneVha)");
    add(kData, "DATA\\chr_grp.vha", EntryKind::VhaBoxes, 100, 64, 64, 7, 0, "portraits and their frame");
    // One 256 x 256 frame holds 65,536 values, which is the 64 sets of 1024 colours in the note.
    add(kData, "DATA\\KOUTEISA_DG.VH", EntryKind::VhColours, 1, 256, 256, 0, 0,
        "terrain colour sets (64 sets of 1024 colours)");
    add(kData, "DATA\\kyoten.v12", EntryKind::V12Boxes, 64, 64, 48, 8, 0, "base phase sprites");
    // The heroes are types 1 and 2, so each gets 288 frames unless its type loops.
    add(kData, "DATA\\pl01.v12", EntryKind::V12Figure, UnitSheetFrames(1), 128, 128, 0, 0, "first hero");
    add(kData, "DATA\\pl02.v12", EntryKind::V12Figure, UnitSheetFrames(2), 128, 128, 1, 0, "second hero");
    // Soldier sheets chr03 to chr09 use type = file number and p = type. Types 3 to 5 get 288
    // frames and types 6 to 9 get 192, unless the type loops.
    for (int i = 3; i <= 9; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\chr%02d.v12", i);
        add(kData, Keep(names, name), EntryKind::V12Figure, UnitSheetFrames(i), 128, 128, i, 0,
            "soldier sheets");
    }

    // Name entry, story pages, hints, help menu, give-up and seal sounds.
    add(kData, "DATA\\NAMEENTRY.VH", EntryKind::VhBackdrop, 1, 960, 540, 3, 0, "name entry page");
    add(kData, "DATA\\GH_RENKETU.VH", EntryKind::VhBackdrop, 1, 960, 540, 4, 0, "hero pair page");
    // Eight full-screen hint pages packed as boxes of one sheet.
    add(kData, "DATA\\grp_help.v12", EntryKind::V12Boxes, 8, 960, 540, 2, 0, "hint pages 0-7");
    // All eleven one-shot sounds share p 83, as does v_kami01 further down, so p does not tell
    // these files apart.
    for (const char* voice :
         {"DATA\\v_kami02.ogg", "DATA\\v_kami03.ogg", "DATA\\v_kami04.ogg", "DATA\\v_kami05.ogg",
          "DATA\\v_kami06.ogg", "DATA\\v_kami08.ogg", "DATA\\v_kami11.ogg", "DATA\\v_kami12.ogg",
          "DATA\\muon.ogg", "DATA\\ca_hv.ogg", "DATA\\fuuin.ogg"})
        add(kData, voice, EntryKind::Sound, 0, 0, 0, 83, 0, "story voices and event sounds (one-shots)");

    // Title, settings and base phase: the title pictures, the prologue and intro images, and the
    // sprite sheets every later screen draws from.
    add(kData, "DATA\\title01.vh", EntryKind::VhBackdrop, 1, 960, 540, 12, 0, "title picture");
    add(kData, "DATA\\op.vh", EntryKind::VhBackdrop, 1, 960, 540, 13, 0, "prologue backdrop");
    add(kData, "DATA\\op2.vh", EntryKind::VhBackdrop, 1, 960, 540, 14, 0, "new-game intro backdrop");
    add(kData, "DATA\\title.v12", EntryKind::V12Boxes, 4, 640, 360, 12, 0,
        "prologue image (0 Japanese, 1 other) and intro image (2, 3)");
    // 152 frames with a 48 x 32 default. Frames 53, 56, 57 and 73 to 75 take their sizes from
    // kSizedFrames.
    add(kData, "DATA\\main.v12", EntryKind::V12Boxes, 152, 48, 32, 1, 0,
        "main sprites: title prompt 13, cursors 16-20 and 36, tab icons 53, seal mark 56; army screens' "
        "badges 37-51, marks 84-92, icons, stars and row pictures (the grade star 73 9 x 9, the grade "
        "bar's end 74 3 x 22 and piece 75 2 x 22); job icons 62 + type up to 148; "
        "the battle HUD highlight's corner pieces 150 (upper left) and 151 (lower right)");
    add(kData, "DATA\\sys_eff.v12", EntryKind::V12Boxes, 64, 64, 64, 3, 0, "system effects of the cursors");

    // The battle field: its panels and sprites, the stage floors and the monster sheets.
    add(kData, "DATA\\main.vha", EntryKind::VhaBoxes, 40, 96, 64, 11, 0, "battle field panels (sceneVha)");
    // This sheet's kind is HaloSheet rather than V12Boxes, because frames 5 to 9 hold the light
    // halos.
    add(kData, "DATA\\dg.v12", EntryKind::HaloSheet, 64, 48, 48, 12, 0,
        "battle field sprites and marks; frames 5-9 the light halos");
    add(kData, "DATA\\map_obj.v12", EntryKind::V12Boxes, 64, 48, 48, 13, 0, "field objects");
    // Floors YUKA01 to YUKA13 are 128 x 128, with p running from 15 to 27.
    for (int i = 1; i <= 13; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\YUKA%02d.VH", i);
        add(kData, Keep(names, name), EntryKind::VhBackdrop, 1, 128, 128, 14 + i, 0, "stage floor pictures");
    }
    // Monster sheets mon01 to mon77 map to types 10 to 86. mon01 to mon47 (types 10 to 56) get 192
    // frames and mon48 to mon77 (types 57 to 86) get 288, unless the type loops. Types at or past
    // kChrTypeCount skip the loop test.
    for (int n = 1; n <= 77; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\mon%02d.v12", n);
        add(kData, Keep(names, name), EntryKind::V12Figure, UnitSheetFrames(n + 9), 128, 128, n + 9, 0,
            "monster sheets (type = number + 9)");
    }
    // Area map, hub and battle result: the hub and result pictures, the result panels, the first
    // visit's voice.
    add(kData, "DATA\\HAZAMA.VH", EntryKind::VhBackdrop, 1, 960, 540, 15, 0, "hub backdrop");
    add(kData, "DATA\\RESULT.VH", EntryKind::VhBackdrop, 1, 960, 540, 16, 0, "battle result backdrop");
    // Four boxes, each as wide as the screen and 58 pixels high.
    add(kData, "DATA\\RESULT.VHA", EntryKind::VhaBoxes, 4, 960, 58, 17, 0,
        "battle result panels: 0 header, 1-2 experience rows, 3 found items");
    add(kData, "DATA\\v_kami01.ogg", EntryKind::Sound, 0, 0, 0, 83, 0, "first visit voice (one-shot)");
    // The arena: the bracket page and the built-in platoons of the two ladders.
    add(kData, "DATA\\ARENA.VH", EntryKind::VhBackdrop, 1, 960, 540, 18, 0, "arena bracket page");
    // Builds 38 names, arena01.pla1 to arena19.pla2. p is the platoon number 1-19. p2 is the
    // ladder as 0 or 1, while the file suffix is that ladder plus one.
    for (int ladder = 0; ladder < 2; ++ladder)
        for (int n = 1; n <= 19; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "DATA\\arena%02d.pla%d", n, ladder + 1);
            add(kData, Keep(names, name), EntryKind::ArenaPlatoon, 0, 0, 0, n, ladder,
                "arena ladder platoons");
        }

    // ---- DATA2.LE7 ----
    add(kData2, "DATA2\\ver.txt", EntryKind::Version, 0, 0, 0, 179, 14, "start-up version check");
    // One entry per music track, with p = track index and the path taken from musicTable in the
    // same order.
    for (int t = 0; t < kMusicTrackCount; ++t)
        add(kData2, musicTable[t], EntryKind::Music, 0, 0, 0, t, 0, "music tracks");

    // ---- DATA3.LE7 ----
    add(kData3, "DATA3\\lang_eng.lang", EntryKind::LangFile, 0, 0, 0, 0, 0, "English texts");
    add(kData3, "DATA3\\lang_jp.lang", EntryKind::LangFile, 0, 0, 0, 1, 0, "Japanese texts");
    // p runs 0, 1, 2 over the three lists, the numbering NameListFile takes.
    add(kData3, "DATA3\\name_fuka.txt", EntryKind::NameList, 0, 0, 0, 0, 0, "names the player may not use");
    add(kData3, "DATA3\\name_man.txt", EntryKind::NameList, 0, 0, 0, 1, 0, "men's names");
    add(kData3, "DATA3\\name_woman.txt", EntryKind::NameList, 0, 0, 0, 2, 0, "women's names");

    // The staff roll of the endings.
    add(kData3, "DATA3\\staff.txt", EntryKind::StaffRoll, 0, 0, 0, 0, 0, "staff roll lines, '#' ends");

    // ---- DATA4.LE7 ----
    add(kData4, "DATA4\\ADD_MAIN.VHA", EntryKind::VhaBoxes, 16, 96, 64, 10, 0, "added main pictures");
    // Returned by value. DatasetManifest keeps the only cached copy.
    return m;
}

} // namespace

// The function-local static is built on first use and exactly once, even when called from several
// threads. The returned reference stays valid until program exit.
const std::vector<ManifestEntry>& DatasetManifest() {
    static const std::vector<ManifestEntry> manifest = MakeManifest();
    return manifest;
}

// Pairs each archive name with the folder that prefixes its entries' paths, in the same order as
// the manifest.
const std::vector<DatasetArchive>& DatasetArchives() {
    static const std::vector<DatasetArchive> archives = {
        {kData, "DATA"}, {kData2, "DATA2"}, {kData3, "DATA3"}, {kData4, "DATA4"}};
    return archives;
}

// Each row is copied, so filling in a missing Japanese text never touches the source table. Rows
// are only appended: a number already present is not checked for or removed, and an empty table
// adds nothing.
void AppendLangTextRows(std::vector<LangTextRow>& rows, std::span<const LangTextRow> table) {
    for (LangTextRow row : table) {
        // A row with no Japanese text reuses the English pointer, so both languages show the same
        // text. For example, {620, "Help", nullptr, ""} becomes {620, "Help", "Help", ""}.
        if (!row.japanese) row.japanese = row.english;
        rows.push_back(row);
    }
}

// Each row holds a number, the English text, the Japanese text and a string with one letter per
// format argument. For example, row 125 has "sdsdd" for its %s %d %s %d %d. Rows are grouped by
// screen, not sorted by number.
const std::vector<LangTextRow>& LangTextRows() {
    // No screen reads a language text yet; screens add their numbers here as they arrive.
    static const std::vector<LangTextRow> rows = {
        // Text entry: the confirmation of a typed name.
        {772, "Is \"%s\" all right?",
         "\x81u%s\x81v\x82\xc5\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81H", "s"},
        // The battle field: objects, splits and the pause menu.
        {588, "The gate is closed. Defeat the guardians of this area first.",
         "\x96\xe5\x82\xcd\x95\xc2\x82\xb4\x82\xb3\x82\xea\x82\xc4\x82\xa2\x82\xe9\x81"
         "B\x90\xe6\x82\xc9\x82\xb1\x82\xcc\x83G\x83\x8a\x83"
         "A\x82\xcc\x8e\xe7\x8c\xec\x8e\xd2\x82\xf0\x93|\x82\xbb\x82\xa4\x81"
         "B",
         ""},
        // The battle log when a unit falls, and when a fallen hero's squad leaves the field.
        {589, "%s has fallen.", "%s has fallen.", "s"},
        {590, "%s withdraws from the field.", "%s withdraws from the field.", "s"},
        {595, "This is the way back to the base.",
         "\x82\xb1\x82\xb1\x82\xa9\x82\xe7\x8b\x92\x93_\x82\xd6\x96\xdf\x82\xea\x82\xdc\x82\xb7\x81"
         "B",
         ""},
        {598, "Heroes cannot break a treasure chest. Let a soldier open it.",
         "\x89p\x97Y\x82\xcd\x95\xf3\x94\xa0\x82\xf0\x89\xf3\x82\xb9\x82\xc8\x82\xa2\x81"
         "B\x95\xba\x8em\x82\xc9\x8aJ\x82\xaf\x82\xb3\x82\xb9\x82\xe6\x82\xa4\x81"
         "B",
         ""},
        {599, "An ambush! Monsters burst out of the box!",
         "\x91\xd2\x82\xbf\x95\x9a\x82\xb9\x82\xbe\x81I\x94\xa0\x82\xa9\x82\xe7\x96\x82\x95\xa8\x82\xaa\x8c"
         "\xbb\x82\xea\x82\xbd\x81I",
         ""},
        {600, "A guardian awakes from the box!",
         "\x94\xa0\x82\xcc\x8e\xe7\x8c\xec\x8e\xd2\x82\xaa\x96\xda\x8ao\x82\xdf\x82\xbd\x81I", ""},
        {602, "The shrine heals %s.",
         "\xe2K\x82\xcc\x97\xcd\x82\xc5%s\x82\xaa\x89\xf1\x95\x9c\x82\xb5\x82\xbd\x81"
         "B",
         "s"},
        {603, "The shrine restores the SP of %s.",
         "\xe2K\x82\xcc\x97\xcd\x82\xc5%s\x82\xccSP\x82\xaa\x89\xf1\x95\x9c\x82\xb5\x82\xbd\x81"
         "B",
         "s"},
        {612, "%s split in two!", "%s\x82\xaa\x95\xaa\x97\xf4\x82\xb5\x82\xbd\x81I", "s"},
        {619, "Leave the field", "\x90\xed\x8f\xea\x82\xa9\x82\xe7\x93P\x91\xde\x82\xb7\x82\xe9", ""},
        {620, "Help", "\x83w\x83\x8b\x83v", ""},
        // Name entry, records, treasure missions, story events, hints, help and system menus, export.
        {0, "Enter the name of the first hero.", "Enter the name of the first hero.", ""},
        {1, "Enter the name of the second hero.", "Enter the name of the second hero.", ""},
        {2, "Enter the soldier's new name.", "Enter the soldier's new name.", ""},
        {3, "Enter the weapon's new name.", "Enter the weapon's new name.", ""},
        {4, "Enter the magic weapon's new name.", "Enter the magic weapon's new name.", ""},
        {5, "-", "-", ""},
        {6, "Hero of the Sword", "Hero of the Sword", ""},
        {7, "Hero of the Staff", "Hero of the Staff", ""},
        {8, "Warrior", "Warrior", ""},
        {9, "Valkyrie", "Valkyrie", ""},
        {10, "Shooter", "Shooter", ""},
        {11, "That name cannot be used.", "That name cannot be used.", ""},
        {12, "Begin the campaign with these two names?", "Begin the campaign with these two names?", ""},
        {13, "Enter both names again?", "Enter both names again?", ""},
        {14, "-", "-", ""},
        {27, "The file could not be written.\nPlease check the folder's permissions.",
         "The file could not be written.\nPlease check the folder's permissions.", ""},
        {50, "Choose", "Choose", ""},
        {71, "The first way", "The first way", ""},
        {72, "The second way", "The second way", ""},
        {86, "Hero Squad", "Hero Squad", ""},
        {89, "Leader", "Leader", ""},
        {90, "Front", "Front", ""},
        {91, "Middle", "Middle", ""},
        {92, "Rear", "Rear", ""},
        {93, "Hero", "Hero", ""},
        {94, "Calm", "Calm", ""},
        {95, "Brave", "Brave", ""},
        {96, "Wild", "Wild", ""},
        {97, "Steady", "Steady", ""},
        {218, "Seal items", "Seal items", ""},
        {219, "The seal of %s is placed!", "The seal of %s is placed!", "s"},
        {220, "The first seal.\nThe story goes on.", "The first seal.\nThe story goes on.", ""},
        {221, "The second seal.\nThe story goes on.", "The second seal.\nThe story goes on.", ""},
        {222, "The third seal.\nThe story goes on.", "The third seal.\nThe story goes on.", ""},
        {223, "The fourth seal.\nThe story goes on.", "The fourth seal.\nThe story goes on.", ""},
        {224, "The fifth seal glows.\nThe story goes on.", "The fifth seal glows.\nThe story goes on.", ""},
        {225, "The sixth seal.\nThe story goes on.", "The sixth seal.\nThe story goes on.", ""},
        {226, "The end of the road.\nThe story goes on.", "The end of the road.\nThe story goes on.", ""},
        {227, "The light returns.\nThe story goes on.", "The light returns.\nThe story goes on.", ""},
        {228, "Interlude.\nThe story goes on.", "Interlude.\nThe story goes on.", ""},
        {229, "The last battle.\nThe story goes on.", "The last battle.\nThe story goes on.", ""},
        {230, "The god of the tower.\nThe story goes on.", "The god of the tower.\nThe story goes on.", ""},
        {231, "The final seal.\nThe story goes on.", "The final seal.\nThe story goes on.", ""},
        {232, "The seals are whole.", "The seals are whole.", ""},
        {233, "And the world goes on.", "And the world goes on.", ""},
        {234, "Caption 1", "Caption 1", ""},
        {235, "Caption 2", "Caption 2", ""},
        {236, "Caption 3", "Caption 3", ""},
        {237, "Caption 4", "Caption 4", ""},
        {238, "Caption 5", "Caption 5", ""},
        {239, "Caption 6", "Caption 6", ""},
        {240, "Caption 7", "Caption 7", ""},
        {241, "Caption 8", "Caption 8", ""},
        {242, "Caption 9", "Caption 9", ""},
        {243, "Caption 10", "Caption 10", ""},
        {244, "Caption 11", "Caption 11", ""},
        {258, "Morvel Grisk", "Morvel Grisk", ""},
        {268, "Nag. KUSANAGI", "Nag. KUSANAGI", ""},
        {293, "Belzemorv", "Belzemorv", ""},
        {320, "Zodiaclows", "Zodiaclows", ""},
        {342, "Meteor Strike", "Meteor Strike", ""},
        {374, "Ring of Gods", "Ring of Gods", ""},
        {613, "This area was never reached before.\nNothing is known of this monster.",
         "This area was never reached before.\nNothing is known of this monster.", ""},
        {614, "-", "-", ""},
        {615, "Compare the squads", "Compare the squads", ""},
        {616, "Hear the tower's story again?", "Hear the tower's story again?", ""},
        {626, "Save", "Save", ""},
        {627, "Give up the campaign", "Give up the campaign", ""},
        {628, "Save transfer", "Save transfer", ""},
        {629, "Save to the system file", "Save to the system file", ""},
        {630, "Back to the saved state", "Back to the saved state", ""},
        {635, "Hint 635.", "Hint 635.", ""},
        {636, "The first area: move your squads toward the enemy.",
         "The first area: move your squads toward the enemy.", ""},
        {637, "Click here to give orders.", "Click here to give orders.", ""},
        {638, "Hint 638.", "Hint 638.", ""},
        {639, "Volunteers have joined the army.\nPut them into the second squad.",
         "Volunteers have joined the army.\nPut them into the second squad.", ""},
        {640, "Fill the second squad first;\nthe other squads open after that.",
         "Fill the second squad first;\nthe other squads open after that.", ""},
        {641, "A hero has fallen.", "A hero has fallen.", ""},
        {642, "You found a spare item.\nEquip it in the base.",
         "You found a spare item.\nEquip it in the base.", ""},
        {643, "A new squad is ready.\nThe army's squads are listed here.",
         "A new squad is ready.\nThe army's squads are listed here.", ""},
        {644, "The army has reached a camp between the areas.\nThe game is saved here.",
         "The army has reached a camp between the areas.\nThe game is saved here.", ""},
        {645, "Rest and look after the army,\nthen go on to the next area.",
         "Rest and look after the army,\nthen go on to the next area.", ""},
        {646, "Hold Shift to speed the battle up.", "Hold Shift to speed the battle up.", ""},
        {647, "Hint 647.", "Hint 647.", ""},
        {648, "Hint 648.", "Hint 648.", ""},
        {649, "This is the list of your army.", "This is the list of your army.", ""},
        {650, "Here you end the turn.", "Here you end the turn.", ""},
        {651, "Squads can be formed anew.", "Squads can be formed anew.", ""},
        {652, "Soldiers grow as they fight.", "Soldiers grow as they fight.", ""},
        {653, "Items are still lying on the field.\nPick them up before you leave.",
         "Items are still lying on the field.\nPick them up before you leave.", ""},
        {654, "Stages cleared once give their goals again.", "Stages cleared once give their goals again.",
         ""},
        {655, "The heroes were beaten.\nMake the army stronger before the next battle.",
         "The heroes were beaten.\nMake the army stronger before the next battle.", ""},
        {656, "The arena is open.\nYour squads can measure themselves against each other there.",
         "The arena is open.\nYour squads can measure themselves against each other there.", ""},
        {658, "More contests can now be fought in the arena.",
         "More contests can now be fought in the arena.", ""},
        {659, "This is a weapon's row:\nits name, its grade and its values.",
         "This is a weapon's row:\nits name, its grade and its values.", ""},
        {660, "Open a soldier's status page.", "Open a soldier's status page.", ""},
        {661, "These are the soldier's stats.", "These are the soldier's stats.", ""},
        {662, "These are the soldier's skills.", "These are the soldier's skills.", ""},
        {663, "Hint 663.", "Hint 663.", ""},
        {664, "The soldier's equipment.", "The soldier's equipment.", ""},
        {665, "Rename the soldier here.", "Rename the soldier here.", ""},
        {666, "The soldier's items.", "The soldier's items.", ""},
        {667, "A seal now stands on the map.\nEvery seal placed brings the tower nearer.",
         "A seal now stands on the map.\nEvery seal placed brings the tower nearer.", ""},
        {668, "The soldier's name has awakened a special appearance!",
         "The soldier's name has awakened a special appearance!", ""},
        {669, "A new seal is placed.", "A new seal is placed.", ""},
        {670, "The way to the tower opens further.", "The way to the tower opens further.", ""},
        {675, "Blade", "Blade", ""},
        {676, "Storm", "Storm", ""},
        {677, "Iron", "Iron", ""},
        {678, "Steel", "Steel", ""},
        {679, "Fang", "Fang", ""},
        {680, "Wolf", "Wolf", ""},
        {681, "Dragon", "Dragon", ""},
        {682, "Knight", "Knight", ""},
        {683, "Lord", "Lord", ""},
        {684, "Sword", "Sword", ""},
        {685, "Flame", "Flame", ""},
        {686, "Thunder", "Thunder", ""},
        {687, "Angel", "Angel", ""},
        {688, "Saint", "Saint", ""},
        {689, "Dawn", "Dawn", ""},
        {690, "Star", "Star", ""},
        {691, "Moon", "Moon", ""},
        {692, "Hawk", "Hawk", ""},
        {693, "Arrow", "Arrow", ""},
        {694, "Eagle", "Eagle", ""},
        {695, "Wind", "Wind", ""},
        {696, "Shot", "Shot", ""},
        {697, "Eye", "Eye", ""},
        {703, "How to play", "How to play", ""},
        {704, "Treasure hints", "Treasure hints", ""},
        {705, "System", "System", ""},
        {706, "-", "-", ""},
        {707, "Export soldiers (CSV)", "Export soldiers (CSV)", ""},
        {709, "How to play, page 1.", "How to play, page 1.", ""},
        {710, "How to play, page 2.", "How to play, page 2.", ""},
        {711, "How to play, page 3.", "How to play, page 3.", ""},
        {712, "How to play, page 4.", "How to play, page 4.", ""},
        {713, "How to play, page 5.", "How to play, page 5.", ""},
        {714, "Treasure hints, page 1.", "Treasure hints, page 1.", ""},
        {715, "Treasure hints, page 2.", "Treasure hints, page 2.", ""},
        {716, "Treasure hints, page 3.", "Treasure hints, page 3.", ""},
        {717, "Treasure hints, page 4.", "Treasure hints, page 4.", ""},
        {723, "The boss of this stage was beaten.\nHear its story again?",
         "The boss of this stage was beaten.\nHear its story again?", ""},
        {724, "-", "-", ""},
        {725, "The ring and the crystals are yours.", "The ring and the crystals are yours.", ""},
        {726, "All six seals are placed!", "All six seals are placed!", ""},
        {728, "Thank you for playing.", "Thank you for playing.", ""},
        {730, "-", "-", ""},
        {731, "Treasure mission complete: %s\nReward: %s", "Treasure mission complete: %s\nReward: %s", "ss"},
        {732, "First Steps", "First Steps", ""},
        {733, "Second Stage", "Second Stage", ""},
        {734, "Equipped", "Equipped", ""},
        {735, "Read the Hints", "Read the Hints", ""},
        {736, "Twenty-Two", "Twenty-Two", ""},
        {737, "Ladder Winner", "Ladder Winner", ""},
        {738, "Onward", "Onward", ""},
        {739, "Enhanced", "Enhanced", ""},
        {740, "Ten Thousand", "Ten Thousand", ""},
        {741, "Deep Forest", "Deep Forest", ""},
        {742, "Old Ruins", "Old Ruins", ""},
        {743, "Six Stages", "Six Stages", ""},
        {744, "Dark Keep", "Dark Keep", ""},
        {745, "Fire Peak", "Fire Peak", ""},
        {746, "Sky Road", "Sky Road", ""},
        {747, "Last Tower", "Last Tower", ""},
        {748, "Every treasure mission is done!\nGrand reward: %s",
         "Every treasure mission is done!\nGrand reward: %s", "s"},
        {752, "Go back to the state saved in the system file?",
         "Go back to the state saved in the system file?", ""},
        {753, "The game was saved.", "The game was saved.", ""},
        {754, "Give up this campaign and start again?", "Give up this campaign and start again?", ""},
        {769, "Send the Grisk world high score to the ranking?",
         "Send the Grisk world high score to the ranking?", ""},
        // Title, settings and base phase.
        {15, "Rosalind", "\x83\x8d\x83U\x83\x8a\x83\x93\x83h", ""},
        {16, "Melchior", "\x83\x81\x83\x8b\x83L\x83I\x81[\x83\x8b", ""},
        {17, "End this turn and go to the area map?", "End this turn and go to the area map?", ""},
        {28, "Open the soldier list once before you end the turn.",
         "Open the soldier list once before you end the turn.", ""},
        {125, "Equip %s (weight %d) to %s: free weight %d of WP %d.",
         "Equip %s (weight %d) to %s: free weight %d of WP %d.", "sdsdd"},
        {135, "Put every magic weapon down?", "Put every magic weapon down?", ""},
        {155, "You hold more than %d weapons.\nSell some before you end the turn.",
         "You hold more than %d weapons.\nSell some before you end the turn.", "d"},
        {184, "Reserve", "Reserve", ""},
        {185, "By squad", "By squad", ""},
        {186, "By force and rank", "By force and rank", ""},
        {187, "By force", "By force", ""},
        {188, "By job and rank", "By job and rank", ""},
        {189, "By job and force", "By job and force", ""},
        {190, "Take volunteers", "Take volunteers", ""},
        {191, "By squad", "By squad", ""},
        {192, "By squad force", "By squad force", ""},
        {193, "By HP and SP", "By HP and SP", ""},
        {194, "Take everyone out", "Take everyone out", ""},
        {195, "Fill the squads", "Fill the squads", ""},
        {196, "There are no soldiers to form squads with.", "There are no soldiers to form squads with.", ""},
        {197, "Take every soldier out of the squads?", "Take every soldier out of the squads?", ""},
        {198, "Put the reserve soldiers into the squads?", "Put the reserve soldiers into the squads?", ""},
        {200, "Move where? (force %d, %s, %s)", "Move where? (force %d, %s, %s)", "dss"},
        {206, "By force", "By force", ""},
        {207, "Unequipped first", "Unequipped first", ""},
        {208, "By class", "By class", ""},
        {209, "Unequipped by class", "Unequipped by class", ""},
        {210, "Still growing first", "Still growing first", ""},
        {211, "By name", "By name", ""},
        {212, "By force", "By force", ""},
        {213, "Unequipped first", "Unequipped first", ""},
        {214, "Still growing first", "Still growing first", ""},
        {215, "By name", "By name", ""},
        {216, "Put every magic weapon down", "Put every magic weapon down", ""},
        {749, "The battle goes on.", "The battle goes on.", ""},
    };
    // The army screens' texts follow.
    static const std::vector<LangTextRow> withArmyScreens = [] {
        // Runs once, on the first call. It copies the fixed rows and then appends each module's
        // rows in this order, so the arena rows end up last.
        std::vector<LangTextRow> r = rows;
        // The army screens' texts are appended first, directly after the fixed rows.
        AppendArmyScreenTexts(r);
        // The army list screens and the squad editor.
        AppendArmyListTexts(r);
        // The item actions' texts and the item kinds' language names (rows already given kept).
        AppendItemActionTexts(r);
        // The map screens' and the online screens' texts.
        AppendMapScreenTexts(r);
        AppendOnlineScreenTexts(r);
        // The field texts come after the online screens' texts and before the arena texts.
        AppendFieldTexts(r);
        // The arena's texts (they follow, so their numbers replace placeholders above).
        AppendArenaTexts(r);
        return r;
    }();
    // Only the combined table is handed out. The fixed table alone is never returned.
    return withArmyScreens;
}

// The system texts have no Japanese column: each row is a number, one text and its format-argument
// letters. For example, "ss" for the two %s of rows 3 and 7.
const std::vector<SysTextRow>& SysTextRows() {
    // These texts write "\\n", which in C++ is a backslash followed by n (two characters) and not
    // a line break. The language rows above use a real "\n".
    static const std::vector<SysTextRow> rows = {
        {0, "Please wait...", ""},
        {1, "Start-up", ""},
        {2, "Loading...", ""},
        {3, "The data file %s could not be opened.\\nPlease check that it is in place:\\n%s", "ss"},
        {4, "Saving...", ""},
        {5, "The file could not be written.\\nPlease check the free space and the folder's permissions.", ""},
        {6, "An entry of the game data is missing.\\nPlease install the game again.", ""},
        {7, "The data file %s is of the wrong version.\\nPlease install %s again.", "ss"},
    };
    // Built once on the first call, like the language table.
    return rows;
}

namespace {

// A size exception for one frame of one file, matched by path text and frame index.
struct SizedFrame {
    const char* path;
    int frame;
    FrameSize size;
};

// The weapon rows' grade bar is an end piece, a 2-pixel piece repeated every 2 pixels and the end
// piece again, with stars 9 pixels apart over it.
constexpr SizedFrame kSizedFrames[] = {
    {"DATA\\main.v12", 73, {9, 9}},  // grade star
    {"DATA\\main.v12", 74, {3, 22}}, // grade bar end
    {"DATA\\main.v12", 75, {2, 22}}, // grade bar piece
    // Marks drawn in front of a label leave the label its room: the dialog buttons' icons 14
    // pixels in with the label at 50, the switches' on and off marks, the missions' done and
    // open symbols 36 and 44 pixels before their names.
    {"DATA\\sys.v12", 1, {32, 32}},
    {"DATA\\sys.v12", 2, {32, 32}},
    {"DATA\\sys.v12", 3, {32, 32}},
    {"DATA\\sys.v12", 21, {40, 32}},
    // The settings panel's picture fills the panel, whose outside closes it on a click; the
    // game-mode mark in front of "Game Quit".
    {"DATA\\sys.v12", 0, {450, 473}},
    {"DATA\\sys.v12", 9, {48, 32}},
    // The panel tabs' icon in front of their counters.
    {"DATA\\main.v12", 53, {24, 24}},
    // The side marks: seal marks 18 pixels apart, the HUD's hero rows 26 apart, and in front of
    // the force on a stat card's 21-pixel row.
    {"DATA\\main.v12", 56, {16, 16}},
    {"DATA\\main.v12", 57, {16, 16}},
    // The pedestal under a unit's figure: a frame of the figures' size (see below).
    {"DATA\\kyoten.v12", 17, {128, 128}},
};

// The pedestal stands under the figure's feet, in the middle of its frame like the figure: the
// soldier rows draw both 56 pixels left of the row, beside the panel tabs' counters.
struct PlacedFrameBox {
    const char* path;
    int frame;
    PlacedBox box;
};
// The only placed box is the pedestal, frame 17 of kyoten.v12. Its size override to 128 x 128 in
// kSizedFrames matches the figure frames.
constexpr PlacedFrameBox kPlacedBoxes[] = {
    {"DATA\\kyoten.v12", 17, {40, 90, 48, 16}},
};

} // namespace

FrameSize ManifestFrameSize(const ManifestEntry& e, int frame) {
    for (const SizedFrame& f : kSizedFrames)
        if (f.frame == frame && std::strcmp(f.path, e.path) == 0) return f.size;
    // With no exception listed, the size is the entry's own width and height, which is {0, 0} for
    // entries added with no size.
    return FrameSize{e.width, e.height};
}

// Uses the same text-and-frame search over kPlacedBoxes. Only kyoten.v12 frame 17 has a box, and
// every other frame gets a default-constructed PlacedBox.
PlacedBox ManifestPlacedBox(const ManifestEntry& e, int frame) {
    for (const PlacedFrameBox& f : kPlacedBoxes)
        if (f.frame == frame && std::strcmp(f.path, e.path) == 0) return f.box;
    return PlacedBox{};
}
