// The placeholder data set: every manifest entry is in the archives the build made, and the
// game's own loaders accept it with the frames and sizes the manifest promises; the build is
// reproducible and writes nothing half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "army/platoon_file.h"
#include "engine/app/image_globals.h"
#include "engine/data/buffer.h"
#include "engine/data/le7_archive.h"
#include "engine/platform/audio.h"
#include "engine/render/image_sheet.h"
#include "engine/render/pf_font.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/app/system_data.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/app/version_check.h"
#include "tools/mkdata/dataset.h"
#include "tools/mkdata/le7_writer.h"
#include "tools/mkdata/mkdata_commands.h"
#include "tools/mkdata/placeholder_art.h"

namespace fs = std::filesystem;

namespace {

const std::string kBuiltData = std::string(MG_BINARY_DIR) + "/dt";

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bytes of one entry of one of the built archives.
std::vector<uint8_t> Entry(const char* archive, const char* path) {
    Le7Reader reader;
    if (reader.Open(kBuiltData + "/" + archive) != 0) return {};
    CBuffer data;
    if (reader.Load(path, data) != 0) return {};
    return std::vector<uint8_t>(data.data, data.data + data.size);
}

// `text` through the game's formatter with `args` (an initializer list cannot be built from a
// vector: the arguments are spread by their count, up to eight; more leave `ok` as it was).
template <size_t... I>
std::string FormatSpread(const char* text, const std::vector<TextArg>& args, bool* ok,
                         std::index_sequence<I...>) {
    char out[8192];
    FormatText(out, text, {args[I]...}, ok);
    return out;
}
template <size_t... N>
std::string FormatArgs(const char* text, const std::vector<TextArg>& args, bool* ok,
                       std::index_sequence<N...>) {
    std::string out;
    ((args.size() == N ? (void)(out = FormatSpread(text, args, ok, std::make_index_sequence<N>{})) : (void)0),
     ...);
    return out;
}

// Whether the game's formatter takes `text` with arguments of exactly the kinds of `conversions`
// ('d' a number, 's' a text): it reports a match, and every argument shows in the result, in
// order (it drops arguments the text does not ask for).
::testing::AssertionResult TakesExactly(const char* text, const std::string& conversions) {
    std::vector<std::string> marks;
    marks.reserve(conversions.size()); // the text arguments point into these
    std::vector<TextArg> args;
    for (size_t i = 0; i < conversions.size(); ++i) {
        if (conversions[i] == 'd') {
            args.emplace_back(static_cast<int>(97531 + i));
            marks.push_back(std::to_string(97531 + i));
        } else {
            marks.push_back("<arg " + std::to_string(i) + ">");
            args.emplace_back(marks.back());
        }
    }
    bool ok = false;
    const std::string shown = FormatArgs(text, args, &ok, std::make_index_sequence<9>{});
    if (!ok)
        return ::testing::AssertionFailure() << "\"" << text << "\" does not take \"" << conversions << "\"";
    size_t at = 0;
    for (const std::string& mark : marks) {
        at = shown.find(mark, at);
        if (at == std::string::npos)
            return ::testing::AssertionFailure()
                   << "\"" << text << "\" takes less than \"" << conversions << "\"";
        at += mark.size();
    }
    return ::testing::AssertionSuccess();
}

class TempFolder {
  public:
    TempFolder() {
        char pattern[] = "/tmp/mg_dataset_XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

} // namespace

TEST(Dataset, EveryManifestEntryLoadsThroughTheGameLoaders) {
    for (const ManifestEntry& e : DatasetManifest()) {
        SCOPED_TRACE(std::string(e.archive) + " " + e.path);
        const std::vector<uint8_t> bytes = Entry(e.archive, e.path);
        ASSERT_FALSE(bytes.empty()) << "missing from the built archive";
        switch (e.kind) {
        case EntryKind::Logo:
        case EntryKind::Cursor:
        case EntryKind::V12Boxes:
        case EntryKind::V12Figure:
        case EntryKind::MesBox:
        case EntryKind::EffectSheet:
        case EntryKind::FontSheet: {
            CV12HF sheet;
            std::string error;
            ASSERT_EQ(sheet.LoadFromMemory(bytes.data(), bytes.size(), &error), 0) << error;
            EXPECT_EQ(sheet.FrameCount(), e.frames);
            if (e.width > 0)
                for (int f = 0; f < sheet.FrameCount(); ++f) {
                    const FrameSize size = ManifestFrameSize(e, f);
                    EXPECT_EQ(sheet.Frame(f)->width, size.w) << "frame " << f;
                    EXPECT_EQ(sheet.Frame(f)->height, size.h) << "frame " << f;
                }
            break;
        }
        case EntryKind::HaloSheet: {
            // The halos are index maps of light levels 1..6 that the field stamps centred on a
            // unit; the other frames are boxes.
            CV12HF sheet;
            std::string error;
            ASSERT_EQ(sheet.LoadFromMemory(bytes.data(), bytes.size(), &error), 0) << error;
            ASSERT_EQ(sheet.FrameCount(), e.frames);
            for (int f = 5; f <= 9; ++f) {
                std::vector<uint8_t> map(648 * 432, 0);
                sheet.DrawIndices(map.data(), 648, SurfaceView{nullptr, 0, 0, 648, 432, 0}, 0, 0, f);
                EXPECT_EQ(map[216 * 648 + 324], 6) << "frame " << f;
                EXPECT_EQ(map[0], 0) << "frame " << f;
                for (uint8_t level : map)
                    ASSERT_LE(level, 6);
            }
            break;
        }
        case EntryKind::VhaBoxes: {
            CVHA sheet;
            std::string error;
            ASSERT_EQ(sheet.LoadFromMemory(bytes.data(), bytes.size(), &error), 0) << error;
            EXPECT_EQ(sheet.FrameCount(), e.frames);
            for (int f = 0; f < sheet.FrameCount(); ++f) {
                EXPECT_EQ(sheet.Frame(f)->width, e.width);
                EXPECT_EQ(sheet.Frame(f)->height, e.height);
            }
            break;
        }
        case EntryKind::VhBackdrop:
        case EntryKind::VhColours: {
            CSurface surface;
            ASSERT_EQ(surface.LoadVh(bytes.data(), bytes.size()), 0);
            EXPECT_EQ(surface.width, e.width);
            EXPECT_EQ(surface.height, e.height);
            break;
        }
        case EntryKind::FontWidths: {
            CPfFont font;
            EXPECT_EQ(font.LoadAdvances(bytes.data(), bytes.size()), 0);
            EXPECT_GT(font.advance[static_cast<uint8_t>('A')], 0);
            break;
        }
        case EntryKind::ArenaPlatoon: {
            // The arena's built-in platoons pass the game's own platoon-file checks.
            CBuffer image;
            ASSERT_EQ(image.Reserve(uint32_t(bytes.size()), false), 0);
            std::memcpy(image.data, bytes.data(), bytes.size());
            PlaRecord record;
            ASSERT_EQ(LoadPlatoonRecord(nullptr, e.param2, record, false, &image), 1);
            EXPECT_EQ(record.soldiers[0], 5);
            EXPECT_EQ(record.soldiers[1], e.param2 == 1 ? 5 : 0);
            break;
        }
        case EntryKind::Version:
            EXPECT_EQ(ParseVersionText(bytes.data(), bytes.size(), e.param, e.param2), 0);
            break;
        case EntryKind::Sound:
        case EntryKind::Music: {
            std::string error;
            auto sound = DecodeSoundImage(bytes.data(), bytes.size(), false, &error);
            ASSERT_NE(sound, nullptr) << error;
            EXPECT_GT(sound->pcm.size(), 0u);
            break;
        }
        case EntryKind::SysText:
        case EntryKind::LangFile:
        case EntryKind::NameList:
        case EntryKind::StaffRoll: {
            CTextLines lines;
            if (e.kind == EntryKind::LangFile)
                ASSERT_EQ(lines.SetStrings(bytes.data(), bytes.size()), 0);
            else
                ASSERT_EQ(lines.SplitLines(bytes.data(), bytes.size()), 0);
            EXPECT_GT(lines.Count(), 0);
            // The staff roll stops at its '#' line.
            if (e.kind == EntryKind::StaffRoll) {
                EXPECT_EQ(lines.Get(lines.Count() - 1)[0], '#');
            }
            break;
        }
        }
    }
}

TEST(Dataset, ArchivesHoldNothingTheManifestDoesNotList) {
    std::set<std::string> listed;
    for (const ManifestEntry& e : DatasetManifest())
        listed.insert(Upper(e.archive) + ":" + Upper(e.path));
    size_t found = 0;
    for (const DatasetArchive& a : DatasetArchives()) {
        std::vector<Le7ListedFile> files;
        std::string error;
        ASSERT_EQ(ListArchive(kBuiltData + "/" + a.name, files, &error), 0) << error;
        for (const Le7ListedFile& f : files) {
            EXPECT_TRUE(listed.count(Upper(a.name) + ":" + Upper(f.path))) << a.name << " " << f.path;
            ++found;
        }
    }
    EXPECT_EQ(found, listed.size()) << "two manifest rows name the same entry";
}

TEST(Dataset, SystemTextLinesTakeExactlyTheirCallersConversions) {
    const std::vector<uint8_t> bytes = Entry("DATA.LE7", "DATA\\sys.txt");
    CTextLines lines;
    ASSERT_EQ(lines.SplitLines(bytes.data(), bytes.size()), 0);
    // What the start-up and the archive layer pass: line 3 the archive path twice, line 7 the
    // archive name twice, lines 5 and 6 nothing.
    const struct {
        int line;
        const char* conversions;
    } kCallers[] = {{3, "ss"}, {5, ""}, {6, ""}, {7, "ss"}};
    for (const auto& c : kCallers)
        EXPECT_TRUE(TakesExactly(lines.Get(c.line), c.conversions)) << "line " << c.line;
    for (int i = 0; i < lines.Count(); ++i) {
        std::string expected;
        for (const SysTextRow& r : SysTextRows())
            if (r.line == i) expected = r.conversions;
        EXPECT_TRUE(TakesExactly(lines.Get(i), expected)) << "line " << i;
    }
    // The version text names the archive and formats cleanly.
    bool ok = false;
    char shown[512];
    FormatText(shown, lines.Get(7), {"DATA2.LE7", "DATA2.LE7"}, &ok);
    const std::string text = shown;
    EXPECT_TRUE(ok);
    EXPECT_NE(text.find("DATA2.LE7"), std::string::npos);
    EXPECT_NE(text.find('\n'), std::string::npos) << "\\n in a line file stands for a line feed";
}

TEST(Dataset, LanguageFilesHoldEveryNumberWithItsConversions) {
    for (const char* path : {"DATA3\\lang_eng.lang", "DATA3\\lang_jp.lang"}) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = Entry("DATA3.LE7", path);
        CTextLines texts;
        ASSERT_EQ(texts.SetStrings(bytes.data(), bytes.size()), 0);
        ASSERT_EQ(texts.Count(), kLangTextCount);
        for (int n = 0; n < kLangTextCount; ++n) {
            std::string expected;
            for (const LangTextRow& r : LangTextRows())
                if (r.number == n) expected = r.conversions;
            ASSERT_TRUE(TakesExactly(texts.Get(n), expected)) << "text " << n;
            ASSERT_STRNE(texts.Get(n), " ") << "text " << n << " is missing";
        }
    }
}

namespace {

// The text as the game formats it with these arguments into a window-sized buffer.
std::string DatasetShownText(const char* text, std::initializer_list<TextArg> args, bool* ok) {
    char shown[512];
    FormatText(shown, text, args, ok);
    return shown;
}

} // namespace

// Texts whose arguments come in an order the callers fix read rightly with those arguments, in
// both language files: the battle result after a won ladder match (the platoons per side, the
// place left, the place taken: a player only ever challenges the place just above his own) and
// after an online rank rise (the platoons per side, the old rank, the new one), the equipment
// swap question (the unit that takes the item, then its owner) and the squads panel's move
// prompt (the unit's force, its squad's name, its name).
TEST(Dataset, TextsReadRightlyWithTheirCallersArguments) {
    using Format = std::string (*)(const char* text, bool* ok);
    struct Case {
        int number;
        Format format;
        const char* expected;
    };
    const Case cases[] = {
        {33,
         [](const char* t, bool* ok) {
             return DatasetShownText(t, {1, 20, 19}, ok);
         },
         "Arena (1 platoon): you rose from place 20 to place 19!"},
        {33,
         [](const char* t, bool* ok) {
             return DatasetShownText(t, {2, 2, 1}, ok);
         },
         "Arena (2 platoon): you rose from place 2 to place 1!"},
        {34,
         [](const char* t, bool* ok) {
             return DatasetShownText(t, {1, 12, 5}, ok);
         },
         "Online arena (1 platoon): rank 12 -> 5"},
        {131,
         [](const char* t, bool* ok) {
             return DatasetShownText(t, {"Ann", "Bob"}, ok);
         },
         "Give this weapon to Ann, taking it from Bob?"},
        {133,
         [](const char* t, bool* ok) {
             return DatasetShownText(t, {"Ann", "Bob"}, ok);
         },
         "Give this magic weapon to Ann, taking it from Bob?"},
        {200,
         [](const char* t, bool* ok) {
             return DatasetShownText(t, {1234, "1st Squad", "Ann"}, ok);
         },
         "Move where? (force 1234, 1st Squad, Ann)"},
    };
    for (const char* path : {"DATA3\\lang_eng.lang", "DATA3\\lang_jp.lang"}) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = Entry("DATA3.LE7", path);
        CTextLines texts;
        ASSERT_EQ(texts.SetStrings(bytes.data(), bytes.size()), 0);
        for (const Case& c : cases) {
            bool ok = false;
            EXPECT_EQ(c.format(texts.Get(c.number), &ok), c.expected) << "text " << c.number;
            EXPECT_TRUE(ok) << "text " << c.number;
        }
    }
}

TEST(Dataset, TheFieldsPromptsAndLinesHaveTheirOwnWording) {
    // The battle field shows these at the end of an area, on the way on, when leaving, when items
    // are found and in its log: none may be the placeholder filler "Text <n>".
    const std::vector<uint8_t> bytes = Entry("DATA3.LE7", "DATA3\\lang_eng.lang");
    CTextLines texts;
    ASSERT_EQ(texts.SetStrings(bytes.data(), bytes.size()), 0);
    for (int n : {39,  151, 152, 157, 580, 581, 582, 584, 586, 587, 591, 592,
                  593, 594, 596, 597, 601, 606, 607, 608, 609, 610, 611, 618}) {
        const std::string text = texts.Get(n);
        EXPECT_NE(text, "Text " + std::to_string(n)) << "text " << n << " has no wording";
    }
}

TEST(Dataset, NameListsAreNonEmptyAndDistinct) {
    const char* kLists[] = {"DATA3\\name_fuka.txt", "DATA3\\name_man.txt", "DATA3\\name_woman.txt"};
    std::set<std::string> all;
    for (const char* path : kLists) {
        const std::vector<uint8_t> bytes = Entry("DATA3.LE7", path);
        CTextLines lines;
        ASSERT_EQ(lines.SplitLines(bytes.data(), bytes.size()), 0);
        ASSERT_GT(lines.Count(), 1) << path;
        for (int i = 0; i < lines.Count(); ++i) {
            EXPECT_GT(std::strlen(lines.Get(i)), 1u) << path << " line " << i;
            EXPECT_TRUE(all.insert(lines.Get(i)).second) << "repeated name " << lines.Get(i);
        }
    }
}

// The logo as the start-up draws it: frame 0 at (370, 230) of the cleared screen.
TEST(Dataset, LogoDrawsItsOutlinedPlateAtTheStartUpPosition) {
    const std::vector<uint8_t> bytes = Entry("DATA.LE7", "DATA\\logo.v12");
    CV12HF logo;
    ASSERT_EQ(logo.LoadFromMemory(bytes.data(), bytes.size()), 0);
    std::vector<uint16_t> screen(960 * 540, 0);
    const SurfaceView view{screen.data(), 0, 0, 960, 540, 1920};
    logo.Draw(view, view, kLogoX, kLogoY, 0);
    auto at = [&](int x, int y) { return screen[static_cast<size_t>(y) * 960 + x]; };
    const uint16_t white = art::PaletteColour15(art::kWhite);
    const uint16_t plate = art::PaletteColour15(art::kFirstHue);
    EXPECT_EQ(at(370, 230), white);
    EXPECT_EQ(at(589, 329), white);
    EXPECT_EQ(at(375, 235), plate);
    EXPECT_EQ(at(369, 230), 0);
    EXPECT_EQ(at(370, 330), 0);
}

// The frame loop draws the cursor at the pointer less a fixed offset per shape: the tip of
// each frame must sit exactly there.
TEST(Dataset, CursorFramesHaveTheirTipsWhereTheFrameLoopPutsThem) {
    const std::vector<uint8_t> bytes = Entry("DATA.LE7", "DATA\\curs.v12");
    CV12HF cursor;
    ASSERT_EQ(cursor.LoadFromMemory(bytes.data(), bytes.size()), 0);
    ASSERT_GE(cursor.FrameCount(), 24);
    const struct {
        int first, last, tipX, tipY;
    } kShapes[] = {{0, 11, 102, 96}, {12, 12, 33, 25}, {13, 15, 102, 96}, {16, 23, 24, 24}};
    for (const auto& s : kShapes)
        for (int f = s.first; f <= s.last; ++f) {
            std::vector<uint16_t> px(400 * 400, 0x0001);
            const SurfaceView view{px.data(), 0, 0, 400, 400, 800};
            const int px0 = 200, py0 = 200; // the pointer
            cursor.Draw(view, view, px0 - s.tipX, py0 - s.tipY, f);
            EXPECT_NE(px[py0 * 400 + px0], 0x0001) << "frame " << f << " draws nothing at the pointer";
            if (f < 16 || f > 23) {
                // Nothing above or left of the tip of an arrow.
                EXPECT_EQ(px[(py0 - 1) * 400 + px0], 0x0001) << "frame " << f;
                EXPECT_EQ(px[py0 * 400 + px0 - 1], 0x0001) << "frame " << f;
            }
        }
}

// Marks and icons that the screens draw in front of a label: the placeholder frame must end
// before the label starts and stay within the height the row gives it, or it covers the text.
TEST(Dataset, IconsLeaveTheirLabelsRoom) {
    const struct {
        const char* sheet;
        int frame;
        int room;   // pixels from the icon's left edge to the label
        int height; // pixels the row leaves the icon
        const char* where;
    } kIcons[] = {
        {"DATA\\sys.v12", 1, 50 - 14, 40 - 4, "dialog button: icon at +14, label at +50"},
        {"DATA\\sys.v12", 3, 50 - 14, 40 - 4, "dialog button: icon at +14, label at +50"},
        {"DATA\\sys.v12", 1, 48 - 12, 40 - 6, "treasure mission done: symbol at x + 12, name at x + 48"},
        {"DATA\\sys.v12", 21, 48 - 4, 40, "treasure mission open: symbol at x + 4, name at x + 48"},
        {"DATA\\sys.v12", 2, 101 - 56, 38 - 4, "settings switch off: mark at x + 56 of a 101-wide control"},
        {"DATA\\sys.v12", 9, 437 - 385, 36, "settings in game mode: mark at x 385, \"Game Quit\" at 437"},
        {"DATA\\main.v12", 53, 213 - 2 * 9 - 169, 40, "panel tab: icon at +169, a two-digit count ending at +213"},
        {"DATA\\main.v12", 56, 18, 64 - 38, "seal marks 18 apart; the HUD's hero rows at y 38 and 64"},
        {"DATA\\main.v12", 56, 309 - 290, 21 - 2, "stat card: player mark at +290, force at +309"},
        {"DATA\\main.v12", 57, 309 - 290, 21 - 2, "stat card: enemy mark at +290, force at +309"},
    };
    for (const auto& icon : kIcons) {
        SCOPED_TRACE(std::string(icon.where) + ", frame " + std::to_string(icon.frame));
        const std::vector<uint8_t> bytes = Entry("DATA.LE7", icon.sheet);
        CV12HF sheet;
        ASSERT_EQ(sheet.LoadFromMemory(bytes.data(), bytes.size()), 0);
        ASSERT_LT(icon.frame, sheet.FrameCount());
        EXPECT_LE(sheet.Frame(icon.frame)->width, icon.room);
        EXPECT_LE(sheet.Frame(icon.frame)->height, icon.height);
    }
}

// The soldier rows draw a unit's pedestal and its figure 56 pixels left of the row (x 266), beside
// the soldiers tab's counter, whose limit ends at x 243 (two digits from x 225): each row picture
// leaves those columns of its frame clear.
TEST(Dataset, RowFiguresLeaveThePanelCounterRoom) {
    constexpr int kClearColumns = 243 - (266 - 56) + 1;
    const struct {
        const char* sheet;
        int frame; // -1: every frame
    } kPictures[] = {{"DATA\\kyoten.v12", 17}, {"DATA\\pl01.v12", -1}, {"DATA\\pl02.v12", -1},
                     {"DATA\\chr03.v12", -1}, {"DATA\\chr09.v12", -1}};
    for (const auto& p : kPictures) {
        SCOPED_TRACE(p.sheet);
        const std::vector<uint8_t> bytes = Entry("DATA.LE7", p.sheet);
        CV12HF sheet;
        ASSERT_EQ(sheet.LoadFromMemory(bytes.data(), bytes.size()), 0);
        const int first = p.frame < 0 ? 0 : p.frame, last = p.frame < 0 ? sheet.FrameCount() - 1 : p.frame;
        ASSERT_LE(last, sheet.FrameCount() - 1);
        for (int f = first; f <= last; ++f) {
            const SheetFrame* frame = sheet.Frame(f);
            std::vector<uint16_t> px(static_cast<size_t>(frame->width) * frame->height, 0x0001);
            const SurfaceView view{px.data(), 0, 0, frame->width, frame->height, frame->width * 2};
            sheet.Draw(view, view, 0, 0, f);
            int left = frame->width;
            for (int y = 0; y < frame->height; ++y)
                for (int x = 0; x < left; ++x)
                    if (px[static_cast<size_t>(y) * frame->width + x] != 0x0001) left = x;
            ASSERT_LT(left, frame->width) << "frame " << f << " draws nothing";
            ASSERT_GE(left, kClearColumns) << "frame " << f;
        }
    }
}

// The settings panel's picture is the panel: a click outside its rectangle (255, 33, 450, 473)
// closes it, so the picture shows exactly where that is.
TEST(Dataset, SettingsPanelPictureFillsThePanel) {
    const std::vector<uint8_t> bytes = Entry("DATA.LE7", "DATA\\sys.v12");
    CV12HF sheet;
    ASSERT_EQ(sheet.LoadFromMemory(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(sheet.Frame(0)->width, 450);
    EXPECT_EQ(sheet.Frame(0)->height, 473);
}

TEST(Dataset, SoundSetsLoadCompletelyFromTheBuiltArchives) {
    InstallSystemData(); // the archive-backed sound source
    SetArchiveFolder(kBuiltData);
    OpenAudio(AudioBackend::Headless);
    ResetSoundSlots();
    ASSERT_EQ(LoadSoundSet(0), 0);
    ASSERT_EQ(LoadSoundSet(1), 0);
    for (int slot = 0; slot <= 44; ++slot)
        EXPECT_NE(soundHandles[slot].load(), 0) << "system slot " << slot;
    for (int slot = 67; slot <= 122; ++slot)
        EXPECT_NE(soundHandles[slot].load(), 0) << "slot " << slot;
    ResetSoundSlots();
    CloseAudio();
}

// mkdata build makes its folder and writes the same bytes as the build the build system ran,
// from the same sources.
TEST(Dataset, BuildCommandIsReproducibleAndRefusesBadTargets) {
    TempFolder tmp;
    std::FILE* sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    const std::string nested = tmp.path() + "/a/b/dt";
    ASSERT_EQ(RunMkdata({"build", nested}, sink, sink), 0);
    for (const DatasetArchive& a : DatasetArchives()) {
        const std::vector<uint8_t> bytes = ReadFile(nested + "/" + a.name);
        EXPECT_FALSE(bytes.empty()) << a.name;
        EXPECT_TRUE(bytes == ReadFile(kBuiltData + "/" + a.name)) << a.name << " differs";
    }

    EXPECT_EQ(RunMkdata({"build"}, sink, sink), 2);
    EXPECT_EQ(RunMkdata({"build", "x", "y"}, sink, sink), 2);

    // A target below a plain file cannot be made: failure, and nothing written anywhere.
    const std::string blocker = tmp.path() + "/file";
    std::ofstream(blocker) << "x";
    EXPECT_EQ(RunMkdata({"build", blocker + "/dt"}, sink, sink), 1);
    EXPECT_EQ(fs::file_size(blocker), 1u);
    // An archive name taken by a folder cannot be replaced: failure, and no temporary left.
    const std::string taken = tmp.path() + "/taken";
    fs::create_directories(taken + "/DATA.LE7");
    EXPECT_EQ(RunMkdata({"build", taken}, sink, sink), 1);
    for (const auto& f : fs::directory_iterator(taken))
        EXPECT_EQ(f.path().filename(), "DATA.LE7") << "left behind: " << f.path();
    std::fclose(sink);
}
