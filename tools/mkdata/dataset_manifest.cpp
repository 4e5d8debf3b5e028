#include "tools/mkdata/dataset_manifest.h"

#include <cstdio>

#include "army/game_tables.h"
#include "engine/sound/sound.h"
#include "tools/mkdata/effect_sheet.h"

namespace {

constexpr const char* kData = "DATA.LE7";
constexpr const char* kData2 = "DATA2.LE7";
constexpr const char* kData3 = "DATA3.LE7";
constexpr const char* kData4 = "DATA4.LE7";

// Battle field drawing: a unit sheet's frame count by how the type animates: one looping cycle of
// 96, twelve directions of 8 frames for standing, walking and attacking (288), or eight (192).
int UnitSheetFrames(int type) {
    if (type >= 0 && type < kChrTypeCount && (kChrTypeRows[static_cast<size_t>(type)].flags & kTypeLoopAnim))
        return 96;
    return (type < 6 || type > 56) ? 288 : 192;
}

// Names are kept alive for the manifest's lifetime.
const char* Keep(std::vector<std::string>& store, std::string s) {
    store.push_back(std::move(s));
    return store.back().c_str();
}

std::vector<ManifestEntry> MakeManifest() {
    static std::vector<std::string> names;
    names.reserve(512);
    std::vector<ManifestEntry> m;
    auto add = [&](const char* archive, const char* path, EntryKind kind, int frames, int w, int h, int p,
                   int p2, const char* usedBy) {
        m.push_back({archive, path, kind, frames, w, h, p, p2, usedBy});
    };

    // ---- DATA.LE7 ----
    add(kData, "DATA\\ver.txt", EntryKind::Version, 0, 0, 0, 180, 26, "start-up version check");
    add(kData, "DATA\\sys.txt", EntryKind::SysText, 0, 0, 0, 0, 0, "start-up texts and failure messages");
    add(kData, "DATA\\logo.v12", EntryKind::Logo, 1, 220, 100, 0, 0, "start-up logo at (370, 230)");

    add(kData, "DATA\\FONT_TAKE3.V12", EntryKind::FontSheet, 1500, 880, 20, 0, 0, "English text font glyphs");
    add(kData, "DATA\\pf_TAKE3.pff", EntryKind::FontWidths, 0, 0, 0, 0, 0, "English text font advances");
    add(kData, "DATA\\FONT_TAKE4.V12", EntryKind::FontSheet, 1500, 880, 20, 1, 0,
        "Japanese text font glyphs");
    add(kData, "DATA\\pf_TAKE4.pff", EntryKind::FontWidths, 0, 0, 0, 1, 0, "Japanese text font advances");
    for (int i = 0; i < 13; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\font_alf%02d.v12", i);
        add(kData, Keep(names, name), EntryKind::FontSheet, 69, 0, 0, 0, 0, "Latin heading fonts");
    }
    add(kData, "DATA\\font_num.v12", EntryKind::FontSheet, 240, 0, 0, 0, 0, "number font, 20 styles");
    add(kData, "DATA\\font_kana.v12", EntryKind::FontSheet, 87, 0, 0, 0, 0, "kana font");

    add(kData, "DATA\\sys.v12", EntryKind::V12Boxes, 40, 64, 32, 0, 0,
        "system sprites: buttons, marks, frames");
    add(kData, "DATA\\curs.v12", EntryKind::Cursor, 34, 0, 0, 0, 0,
        "mouse cursor (0-15, 24, 25: tip at (102, 96); 12: tip at (33, 25); 16-23: 48x48 centred; "
        "26-33 menu pointer) and click sparkles (0, 1)");
    // UI toolkit: the message-box sprites and the help pages' icons.
    add(kData, "DATA\\mes_box.v12", EntryKind::MesBox, 16, 0, 0, 3, 0,
        "message box sprites (6 highlight tile, 7-10 corners, 11 ornament, 14-15 window, 4-5 extra buttons)");
    add(kData, "DATA\\help.vha", EntryKind::VhaBoxes, 16, 20, 20, 11, 0, "help page icons ($G n)");
    // The battle field's effects: frames 0-626 of 128 x 128 (shots 24-95, hit flashes 498 and
    // 508, the sparkle 602, the warp-in 614).
    add(kData, "DATA\\effect.v12", EntryKind::EffectSheet, effectart::kFrameCount, effectart::kFrameSize,
        effectart::kFrameSize, 0, 0, "battle field effects (effectImage)");

    for (int n = 0; n <= 44; ++n) {
        // Every fifth system sound is a WAV, so the loader's ".wav" fall-back is exercised.
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\se%02d.%s", n, n % 5 == 4 ? "wav" : "ogg");
        add(kData, Keep(names, name), EntryKind::Sound, 0, 0, 0, n, 0, "system sounds (slots 0-44)");
    }
    add(kData, "DATA\\TITLE_se.ogg", EntryKind::Sound, 0, 0, 0, 67, 0, "title sound (slot 67)");
    add(kData, "DATA\\change.ogg", EntryKind::Sound, 0, 0, 0, 68, 0, "change sound (slot 68)");
    int slot = 69;
    for (const char* s : battleSoundTable) // the battle set the title loads on a worker
        add(kData, s, EntryKind::Sound, 0, 0, 0, slot++, 0, "battle sound set (slots 69-122)");

    add(kData, "DATA\\KYOTEN.VH", EntryKind::VhBackdrop, 1, 960, 540, 5, 0, "base phase backdrop");
    add(kData, "DATA\\TENI.VH", EntryKind::VhBackdrop, 1, 960, 540, 9, 0, "area map backdrop");
    add(kData, "DATA\\kyoten.vha", EntryKind::VhaBoxes, 12, 160, 80, 6, 0, "scene panels (sceneVha)");
    add(kData, "DATA\\chr_grp.vha", EntryKind::VhaBoxes, 100, 64, 64, 7, 0, "portraits and their frame");
    add(kData, "DATA\\KOUTEISA_DG.VH", EntryKind::VhColours, 1, 256, 256, 0, 0,
        "terrain colour sets (64 sets of 1024 colours)");
    add(kData, "DATA\\kyoten.v12", EntryKind::V12Boxes, 64, 64, 48, 8, 0, "base phase sprites");
    add(kData, "DATA\\pl01.v12", EntryKind::V12Figure, UnitSheetFrames(1), 48, 64, 0, 0, "first hero");
    add(kData, "DATA\\pl02.v12", EntryKind::V12Figure, UnitSheetFrames(2), 48, 64, 1, 0, "second hero");
    for (int i = 3; i <= 9; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\chr%02d.v12", i);
        add(kData, Keep(names, name), EntryKind::V12Figure, UnitSheetFrames(i), 48, 64, i, 0,
            "soldier sheets");
    }

    // The battle field: its panels and sprites, the stage floors and the monster sheets.
    add(kData, "DATA\\main.vha", EntryKind::VhaBoxes, 40, 96, 64, 11, 0, "battle field panels (sceneVha)");
    add(kData, "DATA\\dg.v12", EntryKind::HaloSheet, 64, 48, 48, 12, 0,
        "battle field sprites and marks; frames 5-9 the light halos");
    add(kData, "DATA\\map_obj.v12", EntryKind::V12Boxes, 64, 48, 48, 13, 0, "field objects");
    for (int i = 1; i <= 13; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\YUKA%02d.VH", i);
        add(kData, Keep(names, name), EntryKind::VhBackdrop, 1, 128, 128, 14 + i, 0, "stage floor pictures");
    }
    for (int n = 1; n <= 77; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "DATA\\mon%02d.v12", n);
        add(kData, Keep(names, name), EntryKind::V12Figure, UnitSheetFrames(n + 9), 48, 64, n + 9, 0,
            "monster sheets (type = number + 9)");
    }

    // ---- DATA2.LE7 ----
    add(kData2, "DATA2\\ver.txt", EntryKind::Version, 0, 0, 0, 179, 14, "start-up version check");
    for (int t = 0; t < kMusicTrackCount; ++t)
        add(kData2, musicTable[t], EntryKind::Music, 0, 0, 0, t, 0, "music tracks");

    // ---- DATA3.LE7 ----
    add(kData3, "DATA3\\lang_eng.lang", EntryKind::LangFile, 0, 0, 0, 0, 0, "English texts");
    add(kData3, "DATA3\\lang_jp.lang", EntryKind::LangFile, 0, 0, 0, 1, 0, "Japanese texts");
    add(kData3, "DATA3\\name_fuka.txt", EntryKind::NameList, 0, 0, 0, 0, 0, "names the player may not use");
    add(kData3, "DATA3\\name_man.txt", EntryKind::NameList, 0, 0, 0, 1, 0, "men's names");
    add(kData3, "DATA3\\name_woman.txt", EntryKind::NameList, 0, 0, 0, 2, 0, "women's names");

    // ---- DATA4.LE7 ----
    add(kData4, "DATA4\\ADD_MAIN.VHA", EntryKind::VhaBoxes, 16, 96, 64, 10, 0, "added main pictures");
    return m;
}

} // namespace

const std::vector<ManifestEntry>& DatasetManifest() {
    static const std::vector<ManifestEntry> manifest = MakeManifest();
    return manifest;
}

const std::vector<DatasetArchive>& DatasetArchives() {
    static const std::vector<DatasetArchive> archives = {
        {kData, "DATA"}, {kData2, "DATA2"}, {kData3, "DATA3"}, {kData4, "DATA4"}};
    return archives;
}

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
        {602, "The shrine heals the squad.",
         "\xe2K\x82\xcc\x97\xcd\x82\xc5\x95\x94\x91\xe0\x82\xaa\x89\xf1\x95\x9c\x82\xb5\x82\xbd\x81"
         "B",
         ""},
        {603, "The shrine restores the squad's SP.",
         "\xe2K\x82\xcc\x97\xcd\x82\xc5\x95\x94\x91\xe0\x82\xccSP\x82\xaa\x89\xf1\x95\x9c\x82\xb5\x82\xbd\x81"
         "B",
         ""},
        {612, "%s split in two!", "%s\x82\xaa\x95\xaa\x97\xf4\x82\xb5\x82\xbd\x81I", "s"},
        {619, "Leave the field", "\x90\xed\x8f\xea\x82\xa9\x82\xe7\x93P\x91\xde\x82\xb7\x82\xe9", ""},
        {620, "Help", "\x83w\x83\x8b\x83v", ""},
    };
    return rows;
}

const std::vector<SysTextRow>& SysTextRows() {
    static const std::vector<SysTextRow> rows = {
        {0, "MorvelGrisk3", ""},
        {1, "Start-up", ""},
        {2, "Loading...", ""},
        {3, "The data file %s could not be opened.\\nPlease check that it is in place:\\n%s", "ss"},
        {4, "Saving...", ""},
        {5, "The file could not be written.\\nPlease check the free space and the folder's permissions.", ""},
        {6, "An entry of the game data is missing.\\nPlease install the game again.", ""},
        {7, "The data file %s is of the wrong version.\\nPlease install %s again.", "ss"},
    };
    return rows;
}
