// The start-up's data loading: the options file, the system data and the scene pictures, run
// on the data set the build made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/data/data_message.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/data/le7_archive.h"
#include "engine/app/options.h"
#include "engine/platform/audio.h"
#include "engine/platform/headless.h"
#include "engine/render/alpha_font.h"
#include "engine/render/pf_font.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/app/runtime.h"
#include "engine/sound/sound.h"
#include "engine/app/startup.h"
#include "engine/app/system_data.h"
#include "engine/app/options_file.h"
#include "engine/data/text_lines.h"
#include "engine/app/user_paths.h"
#include "tools/mkdata/le7_writer.h"
#include "tools/mkdata/placeholder_art.h"

namespace fs = std::filesystem;

namespace {

// The build's own data set; the built-set fixture reads its archives from here, and the
// missing-sound case copies its first system sound out of the DATA.LE7 here.
const std::string kBuiltData = std::string(MG_BINARY_DIR) + "/dt";

// These are the texts the data-message hook reported, in order. Both fixtures clear the list in
// SetUp, so each test checks only its own messages.
std::vector<std::string> messages;
// This is the hook given to SetDataMessageHook. A null text is stored as an empty string, so any
// recorded entry can be printed.
void RecordMessage(DataMessageKind, const char*, const char* text) {
    messages.push_back(text ? text : "");
}

// Only the four named fields are set; Same compares every byte, spare bytes included, so records
// compared with it should come from here or DefaultOptions.
OptionsRecord Record(uint32_t flags, uint32_t counter, uint8_t music, uint8_t effects) {
    OptionsRecord r;
    r.flags = flags;
    r.counter = counter;
    r.musicVolume = music;
    r.effectVolume = effects;
    return r;
}

bool Same(const OptionsRecord& a, const OptionsRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The executable folder is pointed at a fresh temporary folder, so LoadOptionsFile reads and
// writes opt.sys only there. TearDown unhooks the recorder and deletes the folder.
class StartupOptions : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/mg_sysdata_XXXXXX";
        folder_ = ::mkdtemp(pattern);
        ASSERT_EQ(SetExeFolder(folder_.c_str()), 0);
        messages.clear();
        SetDataMessageHook(RecordMessage);
    }
    void TearDown() override {
        SetDataMessageHook(nullptr);
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing during TearDown.
        fs::remove_all(folder_, ec);
    }
    std::string OptPath() const { return folder_ + "/opt.sys"; }
    std::string folder_;
};

// OptionsFromFile takes the stored bytes and how many there are; each field lying past that size
// takes its default. Size 9, for example, covers flags (4), counter (4) and music (1), so only the
// effect volume falls back. A slot of 15 is held to 4, and an unknown language 5 clears the
// language bits. Other flag bits such as 0x20400 pass unchanged.
TEST(StartupOptionsRecord, ShortOrOutOfRangeRecordsAreHeldToUsableValues) {
    const OptionsRecord d = DefaultOptions();
    // flags: slot in bits 3-6 (0-4 used), language in bits 14-16 (0-1 used).
    const struct {
        const char* name;
        OptionsRecord stored;
        size_t size;
        OptionsRecord expected;
    } kCases[] = {
        {"whole and valid", Record(0x4003 | (2u << 3), 77, 10, 20), 12,
         Record(0x4003 | (2u << 3), 77, 10, 20)},
        {"empty file", Record(0, 0, 0, 0), 0, d},
        {"flags only", Record(0x1, 5, 1, 1), 4, Record(0x1, d.counter, d.musicVolume, d.effectVolume)},
        {"no effect volume", Record(0x3, 9, 30, 1), 9, Record(0x3, 9, 30, d.effectVolume)},
        {"slot beyond the five", Record(0x3 | (15u << 3), 0, 1, 2), 12, Record(0x3 | (4u << 3), 0, 1, 2)},
        {"unknown language", Record(0x3 | (5u << 14), 0, 1, 2), 12, Record(0x3, 0, 1, 2)},
        {"other bits kept", Record(0x20400 | (1u << 14), 0, 1, 2), 12, Record(0x20400 | (1u << 14), 0, 1, 2)},
    };
    for (const auto& c : kCases) {
        OptionsRecord got = OptionsFromFile(&c.stored, c.size);
        EXPECT_TRUE(Same(got, c.expected))
            << c.name << ": flags " << std::hex << got.flags << " counter " << got.counter << " volumes "
            << int(got.musicVolume) << "/" << int(got.effectVolume);
    }
    // The two spare bytes always read back as zero.
    uint8_t raw[12] = {3, 0, 0, 0, 0, 0, 0, 0, 9, 9, 0xff, 0xff};
    // The stored spare bytes are 0xff, yet they must not reach the record.
    OptionsRecord got = OptionsFromFile(raw, sizeof raw);
    EXPECT_EQ(got.zero[0], 0);
    EXPECT_EQ(got.zero[1], 0);
}

// With no file, LoadOptionsFile returns 1 and sets the defaults. It writes a 12-byte file holding
// exactly the default record, and reports no data message.
TEST_F(StartupOptions, MissingOptionsFileIsWrittenWithTheDefaults) {
    // The options are zeroed first, so matching the defaults proves the load set them.
    options = Record(0, 0, 0, 0);
    EXPECT_EQ(LoadOptionsFile(), 1);
    EXPECT_TRUE(Same(options, DefaultOptions()));
    std::ifstream in(OptPath(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 12u);
    const OptionsRecord d = DefaultOptions();
    EXPECT_EQ(std::memcmp(bytes.data(), &d, 12), 0);
    EXPECT_TRUE(messages.empty());
}

// Three bytes fall short of even the 4-byte flags field. Yet the flags read as 1 and the volumes
// come out 255 and 220. The return of 0 means the file was read, and it stays 3 bytes long.
TEST_F(StartupOptions, ShortOptionsFileIsReadAndLeftAlone) {
    {
        std::ofstream out(OptPath(), std::ios::binary);
        const char three[3] = {0x01, 0x00, 0x00}; // music on, effects off
        out.write(three, 3);
    }
    // Every field starts at a non-default value, so a field the load skipped would show.
    options = Record(0xffffffff, 5, 5, 5);
    EXPECT_EQ(LoadOptionsFile(), 0);
    EXPECT_EQ(options.flags, 1u);
    EXPECT_EQ(options.musicVolume, 255);
    EXPECT_EQ(options.effectVolume, 220);
    EXPECT_EQ(fs::file_size(OptPath()), 3u);
}

// The executable folder now names folders that do not exist, so writing opt.sys fails. The load
// returns -1 and keeps the defaults, then shows one box with the sixth system-text line, at index
// 5.
TEST_F(StartupOptions, UnwritableFolderKeepsTheDefaultsAndSaysSo) {
    HeadlessReset();
    ASSERT_EQ(SetExeFolder((folder_ + "/missing/folder").c_str()), 0);
    // These are CRLF-separated lines, and only the sixth matters here.
    const std::string lines = "a\r\nb\r\nc\r\nd\r\ne\r\nCANNOT WRITE\r\n";
    systemText.SplitLines(lines.data(), lines.size());
    options = Record(0, 0, 0, 0);
    EXPECT_EQ(LoadOptionsFile(), -1);
    EXPECT_TRUE(Same(options, DefaultOptions()));
    const auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "CANNOT WRITE");
    // The failed write must not create the missing folders or leave a partial file.
    EXPECT_TRUE(fs::is_empty(folder_)) << "nothing may be left behind";
    // systemText is global, so it is cleared before later tests run.
    systemText.Clear();
}

// Before each test: headless audio, empty sound slots, the system-data hooks installed, the
// archive folder set to the built data, and sys.txt loaded as the system text. TearDown frees the
// scene data and closes audio and archive.
class SystemDataOnBuiltSet : public testing::Test {
  protected:
    void SetUp() override {
        HeadlessReset();
        OpenAudio(AudioBackend::Headless);
        ResetSoundSlots();
        InstallSystemData();
        SetArchiveFolder(kBuiltData);
        messages.clear();
        SetDataMessageHook(RecordMessage);
        // The loaders take their message texts from systemText, so it must be loaded before any of
        // them runs.
        ASSERT_EQ(systemText.LoadLines("DATA\\sys.txt", kArchiveData), 0);
    }
    void TearDown() override {
        ReleaseSceneData();
        SetDataMessageHook(nullptr);
        // Tests install their own scene lambdas, and clearing the hook keeps one test's scene out
        // of the next.
        gameLoopHooks.sceneMode = nullptr;
        ResetSoundSlots();
        CloseAudio();
        CloseArchive();
    }
};

// One LoadSystemData call fills every global font, picture and system sound, then closes the
// archive. Afterwards InitRenderTablesWithFonts builds each text font's palettes from its glyph
// sheet.
TEST_F(SystemDataOnBuiltSet, LoadsEverySystemPictureFontAndSound) {
    // On failure the first data message is printed as the reason.
    ASSERT_EQ(LoadSystemData(), 0) << (messages.empty() ? "" : messages[0]);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(OpenArchiveName(), nullptr) << "the archive is closed afterwards";
    for (int i = 0; i < kAlphaFontCount; ++i)
        EXPECT_EQ(alphaFonts[i].FrameCount(), kAlphaGlyphCount) << "Latin font " << i;
    EXPECT_EQ(numberFont.FrameCount(), 240);
    EXPECT_EQ(kanaFont.FrameCount(), 87);
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(pfFonts[f].glyphSheet.FrameCount(), 1500) << "text font " << f;
        EXPECT_GT(pfFonts[f].advance[static_cast<uint8_t>('W')], 0) << "text font " << f;
    }
    // The fixed adjustments after measuring.
    EXPECT_EQ(kanaGlyphWidths[63], 10);
    EXPECT_EQ(kanaGlyphWidths[86], 14);
    EXPECT_GT(alphaGlyphWidths[0][0], 0);
    EXPECT_GE(sysImage.FrameCount(), 24);
    EXPECT_GE(cursorImage.FrameCount(), 24);
    EXPECT_GT(mesBoxImage.FrameCount(), 0);
    EXPECT_GT(effectImage.FrameCount(), 0);
    EXPECT_GT(addMainVha.FrameCount(), 0);
    // Sound slots 0 through 44, 45 in all, are the system sounds; a handle of 0 means the slot is
    // empty.
    for (int n = 0; n <= 44; ++n)
        EXPECT_NE(soundHandles[n].load(), 0) << "system sound " << n;

    // The font palettes are built from the glyph sheets and switched on.
    ASSERT_EQ(InitRenderTablesWithFonts(), 0);
    for (int f = 0; f < 2; ++f) {
        // Each text font's paletteBase must point at the first entry of its own palette table.
        EXPECT_EQ(pfFonts[f].paletteBase, &fontPalettes[f][0][0]);
        EXPECT_EQ(fontPalettes[f][7][1], 0x1064) << "the shadow palette";
    }
}

// LoadBaseMapData asks gameLoopHooks.sceneMode for the scene and picks the backdrop by it. The
// base phase gets hue 5, while the area map and the title both get hue 9. Each load also fills the
// scene and character sheets and the three name lists, and ReleaseSceneData empties them.
TEST_F(SystemDataOnBuiltSet, BaseMapDataPicksTheBackdropOfTheScene) {
    // It is static so the capture-less lambda, which becomes the hook's function pointer, can read
    // it.
    static int32_t scene = 0;
    gameLoopHooks.sceneMode = [] { return scene; };
    // Pixel (1, 1) of a placeholder backdrop is its hue at level 6.
    const struct {
        int32_t scene;
        int hue;
    } kCases[] = {{kSceneBasePhase, 5}, {kSceneAreaMap, 9}, {kSceneTitle, 9}};
    for (const auto& c : kCases) {
        scene = c.scene;
        ASSERT_EQ(LoadBaseMapData(), 0) << "scene " << c.scene;
        ASSERT_EQ(sceneSurfaces[0].width, 960);
        ASSERT_EQ(sceneSurfaces[1].width, 960);
        ASSERT_EQ(sceneSurfaces[1].height, 540);
        // One row stride plus one indexes pixel (1, 1): one row down, one column in.
        EXPECT_EQ(sceneSurfaces[1].pixels[sceneSurfaces[1].RowStride() + 1], art::HueColour(c.hue, 6))
            << "scene " << c.scene;
        EXPECT_GT(sceneVha.FrameCount(), 0);
        EXPECT_GT(chrGrpVha.FrameCount(), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_GT(nameLists[i].Count(), 0) << "name list " << i;
    }
    ReleaseSceneData();
    // Releasing frees the backdrop surface, leaving its pixel pointer null.
    EXPECT_EQ(sceneSurfaces[1].pixels, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nameLists[i].Count(), 0);
}

// LoadCommonPictures loads a 256-wide height-colour picture, character sheets 1 to 9 with more
// than 40 frames each, and kyotenImage.
TEST_F(SystemDataOnBuiltSet, CommonPicturesLoadTheHeroAndSoldierSheets) {
    ASSERT_EQ(LoadCommonPictures(), 0);
    EXPECT_EQ(heightColourPicture.width, 256);
    for (int i = 1; i <= 9; ++i)
        EXPECT_GT(chrImages[i].FrameCount(), 40) << "sheet " << i;
    EXPECT_GT(kyotenImage.FrameCount(), 0);
}

// With no scene hook the loader refuses and returns -1. It writes the hook's name to stderr,
// leaves the backdrop unallocated and the archive closed.
TEST_F(SystemDataOnBuiltSet, BaseMapDataWithoutTheSceneHookLoadsNothing) {
    gameLoopHooks.sceneMode = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadBaseMapData(), -1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("gameLoopHooks.sceneMode"), std::string::npos);
    EXPECT_EQ(sceneSurfaces[1].pixels, nullptr);
    EXPECT_EQ(OpenArchiveName(), nullptr);
}

// With an empty archive folder every loader returns -1 rather than crashing. The scene hook is
// set, so LoadBaseMapData gets past its hook check to the missing archive.
TEST_F(SystemDataOnBuiltSet, MissingArchiveFailsTheLoadersWithoutACrash) {
    gameLoopHooks.sceneMode = [] { return kSceneBasePhase; };
    char pattern[] = "/tmp/mg_nodata_XXXXXX";
    const std::string empty = ::mkdtemp(pattern);
    SetArchiveFolder(empty);
    EXPECT_EQ(LoadSystemData(), -1);
    EXPECT_EQ(LoadBaseMapData(), -1);
    EXPECT_EQ(LoadCommonPictures(), -1);
    EXPECT_EQ(LoadStartupData(), -1);
    fs::remove_all(empty);
}

// Small archives of our own in a folder of their own: DATA.LE7 and DATA2.LE7 with the version
// entries a case asks for, and whatever system sounds it copies from the built set.
class SystemDataOnSmallSet : public testing::Test {
  protected:
    void SetUp() override {
        HeadlessReset();
        OpenAudio(AudioBackend::Headless);
        ResetSoundSlots();
        const std::string data = ArchivePath(kArchiveData);
        // sizeof kArchiveData counts the name's terminating NUL, which here stands for the
        // separator before it, so cutting that many characters leaves the folder. A path no longer
        // than that gives an empty folder.
        oldFolder_ =
            data.size() > sizeof kArchiveData ? data.substr(0, data.size() - sizeof kArchiveData) : "";
        char pattern[] = "/tmp/mg_smallset_XXXXXX";
        folder_ = ::mkdtemp(pattern);
        SetArchiveFolder(folder_);
        messages.clear();
        SetDataMessageHook(RecordMessage);
        // Line 7 names the archive twice.
        const std::string sys = "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nBad version: %s (%s)\r\n";
        ASSERT_EQ(systemText.SplitLines(sys.data(), sys.size()), 0);
    }
    void TearDown() override {
        SetDataMessageHook(nullptr);
        systemText.Clear();
        ResetSoundSlots();
        CloseAudio();
        CloseArchive();
        // Puts the earlier archive folder back, so later tests read from where they did before.
        SetArchiveFolder(oldFolder_);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Writes archive `name` with top folder `top` holding `files`.
    void WriteArchive(const char* name, const char* top, std::vector<Le7PackFile> files) {
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_EQ(BuildLe7(Le7PackFolder{top, std::move(files), {}}, Le7PackOptions{}, image, &error), 0)
            << error;
        std::ofstream out(folder_ + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_TRUE(out.good());
    }
    static Le7PackFile Text(const char* name, const std::string& text) {
        // The entry holds the text's bytes with no terminating NUL.
        return Le7PackFile{name, std::vector<uint8_t>(text.begin(), text.end())};
    }
    // Every recorded box must carry the game's caption, and their texts are returned in order.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : HeadlessMessageBoxes()) {
            EXPECT_EQ(box.caption, "MorvelGrisk3");
            texts.push_back(box.text);
        }
        return texts;
    }
    std::string folder_;
    std::string oldFolder_;
};

// DATA.LE7 needs major 180 with minor at least 26, and DATA2.LE7 needs major 179 with minor at
// least 14. Any other major, or a missing or unreadable entry, fails. A failure shows one box with
// the archive name in both %s places, reports no data message, and stops before sound 0 loads. Two
// passing entries go on to the sounds, where the missing DATA\se00 becomes the one data message.
TEST_F(SystemDataOnSmallSet, AVersionThatDoesNotFitStopsWithTheBoxNamingItsArchive) {
    struct Case {
        const char* what;
        const char* dataVersion;  // null: no entry
        const char* data2Version; // null: no entry
        const char* namedArchive; // null: the versions pass
    };
    const Case cases[] = {
        {"data minor below 26", "180 25", "179 14", "DATA.LE7"},
        {"data major above", "181 30", "179 14", "DATA.LE7"},
        {"data major below", "179 99", "179 14", "DATA.LE7"},
        {"data without numbers", "v180", "179 14", "DATA.LE7"},
        {"data entry missing", nullptr, "179 14", "DATA.LE7"},
        {"data2 minor below 14", "180 26", "179 13", "DATA2.LE7"},
        {"data2 major above", "180 26", "180 14", "DATA2.LE7"},
        {"data2 entry missing", "180 26", nullptr, "DATA2.LE7"},
        {"both exact", "180 26", "179 14", nullptr},
        {"both newer minors", "180 31\r\n", "179 20", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The box record is reset so each case sees only its own box.
        HeadlessReset();
        messages.clear();
        std::vector<Le7PackFile> data = {Text("sys.txt", "x")}, data2 = {Text("other.txt", "x")};
        if (c.dataVersion) data.push_back(Text("ver.txt", c.dataVersion));
        if (c.data2Version) data2.push_back(Text("ver.txt", c.data2Version));
        WriteArchive(kArchiveData, "DATA", data);
        WriteArchive(kArchiveData2, "DATA2", data2);
        // The rewritten archives replace any the reader may hold from the previous case.
        ClearArchiveCache();

        // Neither set holds sounds, so even passing versions end the load, at the sounds.
        EXPECT_EQ(LoadSystemData(), -1);
        if (c.namedArchive) {
            const std::string expected =
                std::string("Bad version: ") + c.namedArchive + " (" + c.namedArchive + ")";
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{expected});
            EXPECT_TRUE(messages.empty()) << messages[0];
            EXPECT_EQ(soundHandles[0].load(), 0) << "nothing past the version check is loaded";
        } else {
            EXPECT_TRUE(BoxTexts().empty());
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find("DATA\\se00"), std::string::npos) << messages[0];
        }
    }
}

// A start-up that cannot load a system sound stops, and says which one: the archive reader is
// quiet for sounds, so without this box the game would end with no word at all.
TEST_F(SystemDataOnSmallSet, AMissingSystemSoundIsNamedInABoxAndEndsTheLoad) {
    // The first system sound of the built set, under its own name; the second is left out.
    CBuffer se00;
    const std::string built = kBuiltData + "/DATA.LE7";
    std::string name = "se00.ogg";
    // The built set may hold the sound as .ogg or .wav, so .ogg is tried first. The entry keeps
    // the extension it was found under.
    if (LoadArchiveFileFrom(built.c_str(), "DATA\\se00.ogg", se00, false) != 0) {
        name = "se00.wav";
        ASSERT_EQ(LoadArchiveFileFrom(built.c_str(), "DATA\\se00.wav", se00, false), 0);
    }
    WriteArchive(kArchiveData, "DATA",
                 {Text("ver.txt", "180 26"),
                  Le7PackFile{name, std::vector<uint8_t>(se00.data, se00.data + se00.size)}});
    WriteArchive(kArchiveData2, "DATA2", {Text("ver.txt", "179 14")});

    // se00 loads and se01 is absent, so the load stops there. One data message names se01 by base
    // name with both extensions, no box appears, and the archive is closed on the way out.
    EXPECT_EQ(LoadSystemData(), -1);
    EXPECT_NE(soundHandles[0].load(), 0) << "the sound that is there loads";
    EXPECT_EQ(soundHandles[1].load(), 0);
    EXPECT_EQ(messages,
              std::vector<std::string>{"The system sound DATA\\se01 (.ogg or .wav) could not be loaded."});
    EXPECT_TRUE(BoxTexts().empty()) << "no version box";
    EXPECT_EQ(OpenArchiveName(), nullptr);
}

// The game's title is the game's own: the system data leaves it unset, so the start-up check
// names it when the game forgets to set it instead of running a stand-in.
TEST(SystemDataHooks, TheTitleIsLeftToTheGameAndNamedWhenMissing) {
    // Both hook tables are global, so they are saved here and restored at the end for other tests.
    const GameLoopHooks savedLoop = gameLoopHooks;
    const StartupHooks savedStartup = startupHooks;
    // Emptied first, so every hook set afterwards comes from InstallSystemData.
    gameLoopHooks = GameLoopHooks{};
    InstallSystemData();
    EXPECT_EQ(gameLoopHooks.runTitle, nullptr);
    EXPECT_NE(gameLoopHooks.loadCommonPictures, nullptr);
    EXPECT_NE(startupHooks.drawLogo, nullptr);
    // MissingEngineHooks names every required hook still unset, and the unset runTitle must be
    // among them.
    const std::vector<std::string> missing = MissingEngineHooks();
    EXPECT_NE(std::find(missing.begin(), missing.end(), "gameLoopHooks.runTitle"), missing.end());
    gameLoopHooks = savedLoop;
    startupHooks = savedStartup;
}

} // namespace
