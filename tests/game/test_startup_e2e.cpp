// The whole program, headless and scripted, on the data set the build made: it starts, shows
// its logo, reaches the scene cycle and ends cleanly; missing, damaged and wrong-version data
// end it with the right message and leave nothing broken behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>

#include "game_run.h"
#include "tools/mkdata/placeholder_art.h"

using namespace gamerun;

namespace {

// Answers the window question, presses F8 in the first frames of the scene cycle (the title's
// language question), then lets the script run out, which closes the window.
const char kLogoScript[] = "@0 answer no\n"
                           "@3 key f8 down\n"
                           "@4 key f8 up\n";

// Counts the "[message box]" markers the headless run writes to standard error, one per box shown;
// each new search starts one past the last hit, so markers that sit side by side are all counted.
int MessageBoxCount(const std::string& err) {
    int n = 0;
    for (size_t at = err.find("[message box]"); at != std::string::npos;
         at = err.find("[message box]", at + 1))
        ++n;
    return n;
}

// The files a run may leave: anything else (a temporary, a half-written file) is a fault.
void ExpectOnlyEntries(const RunFolder& folder, std::set<std::string> allowed) {
    // These two names, morvelgrisk3 and dt, are always allowed, so callers list only the files the
    // run itself may write.
    allowed.insert("morvelgrisk3");
    allowed.insert("dt");
    for (const std::string& name : folder.Entries())
        EXPECT_TRUE(allowed.count(name)) << "unexpected file left in the run folder: " << name;
}

// A run counts as crashed when it did not exit normally, or when a sanitizer report appears in
// standard error even though the status is 0.
void ExpectNoCrash(const RunResult& r) {
    EXPECT_TRUE(r.exited) << "killed or crashed; standard error:\n" << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

} // namespace

TEST(StartupEndToEnd, ShowsTheLogoReachesTheSceneCycleAndExitsCleanly) {
    RunFolder folder;
    // The first frame presented, kept as a picture: the start-up's logo.
    const RunResult r = RunHeadless(folder, "@0 shot " + folder.path() + "/logo.bmp\n" + kLogoScript);
    ExpectNoCrash(r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(MessageBoxCount(r.err), 1) << "only the window question is asked:\n" << r.err;

    // F8 is read by the scene cycle's frame loops: the shot proves the title was reached. The
    // first frame presented is the start-up's logo.
    const Picture cycle = ReadBmp(folder.path() + "/scr_shot.bmp");
    ASSERT_EQ(cycle.width, 960);
    ASSERT_EQ(cycle.height, 540);
    const Picture shot = ReadBmp(folder.path() + "/logo.bmp");
    ASSERT_EQ(shot.width, 960);
    ASSERT_EQ(shot.height, 540);
    // The expected colours are the placeholder art's 15-bit palette entries expanded to 8 bits per
    // channel and compared with tolerance 0, so any drift in drawing or conversion fails.
    const Rgb white = Expand15(art::PaletteColour15(art::kWhite));
    const Rgb plate = Expand15(art::PaletteColour15(art::kFirstHue));
    const Rgb black{0, 0, 0};
    const struct {
        int x, y;
        Rgb colour;
    } kPixels[] = {{370, 230, white}, {589, 329, white}, {375, 235, plate},
                   {585, 325, plate}, {369, 230, black}, {370, 330, black}};
    for (const auto& p : kPixels)
        EXPECT_TRUE(Near(shot.At(p.x, p.y), p.colour, 0)) << "(" << p.x << ", " << p.y << ")";

    // A first start writes the options with their defaults.
    std::ifstream opt(folder.path() + "/opt.sys", std::ios::binary);
    // Reads the whole file as bytes; if the file is missing the vector is empty and the size check
    // fails.
    std::vector<char> bytes((std::istreambuf_iterator<char>(opt)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 12u);
    const unsigned char kDefaults[12] = {0x07, 0x24, 0x02, 0x00, 0, 0, 0, 0, 255, 220, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), kDefaults, 12), 0);
    // Besides the options file, only the two pictures may remain: the F8 shot and the one the
    // script asked for.
    ExpectOnlyEntries(folder, {"opt.sys", "scr_shot.bmp", "logo.bmp"});
}

TEST(StartupEndToEnd, MissingMainArchiveEndsQuietlyWithMinusOne) {
    RunFolder folder;
    // Without the main archive the run writes nothing at all, not even the options file; status
    // 255 is the start-up's -1 seen as an exit code.
    fs::remove(folder.Data("DATA.LE7"));
    const RunResult r = RunHeadless(folder, kLogoScript);
    ExpectNoCrash(r);
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_EQ(MessageBoxCount(r.err), 1) << "nothing beyond the window question:\n" << r.err;
    ExpectOnlyEntries(folder, {});
}

TEST(StartupEndToEnd, DamagedMainArchiveIsNamedInAMessage) {
    const struct {
        const char* name;
        void (*damage)(const std::string& path);
    } kDamages[] = {
        {"cut in half", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) / 2); }},
        {"empty", [](const std::string& p) { fs::resize_file(p, 0); }},
        {"wrong magic",
         [](const std::string& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // Opening with in and out does not truncate the file, so only the first four bytes
             // change and the rest of the archive stays as built.
             f.write("XXXX", 4);
         }},
        {"directory sizes out of range",
         [](const std::string& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(4);
             // Overwrites the eight bytes after the first four, the place this case's name gives
             // to the directory sizes; the rest of the file is left untouched.
             f.write("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8);
         }},
    };
    // Each case gets a fresh run folder, so one kind of damage never carries into the next. Every
    // kind must end with status 255, leave no file behind, and give a message holding the damaged
    // archive's full path.
    for (const auto& d : kDamages) {
        SCOPED_TRACE(d.name);
        RunFolder folder;
        d.damage(folder.Data("DATA.LE7"));
        const RunResult r = RunHeadless(folder, kLogoScript);
        ExpectNoCrash(r);
        EXPECT_EQ(r.status, 255) << r.err;
        EXPECT_NE(r.err.find(folder.Data("DATA.LE7")), std::string::npos)
            << "the message names the archive:\n"
            << r.err;
        ExpectOnlyEntries(folder, {});
    }
}

TEST(StartupEndToEnd, WrongVersionStopsWithTheVersionMessage) {
    const struct {
        const char* archive;
        const char* entry;
        const char* text;
        bool passes;
    } kCases[] = {
        {"DATA.LE7", "DATA\\ver.txt", "180 25", false},   {"DATA.LE7", "DATA\\ver.txt", "181 30", false},
        {"DATA.LE7", "DATA\\ver.txt", "180", false},      {"DATA.LE7", "DATA\\ver.txt", "", false},
        {"DATA.LE7", "DATA\\ver.txt", "180 27", true},    {"DATA2.LE7", "DATA2\\ver.txt", "179 13", false},
        {"DATA2.LE7", "DATA2\\ver.txt", "178 20", false}, {"DATA2.LE7", "DATA2\\ver.txt", "179 99", true},
    };
    // Both archives have passing and failing texts; the empty text and the single-number text fail
    // too. Each case rewrites the one entry in a copy of the built archive placed in a fresh run
    // folder.
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.entry) + " = \"" + c.text + "\"");
        RunFolder folder;
        ASSERT_TRUE(
            RewriteEntry(BuiltDataFolder() + "/" + c.archive, c.entry, c.text, folder.Data(c.archive)));
        const RunResult r = RunHeadless(folder, kLogoScript);
        ExpectNoCrash(r);
        // The version failure leads to the orderly shut-down.
        EXPECT_EQ(r.status, 0);
        const std::string message = std::string("The data file ") + c.archive + " is of the wrong version";
        // A passing version must reach the scene cycle, which the F8 shot's existence proves; a
        // failing one must name the archive in the version message and never write the shot.
        if (c.passes) {
            EXPECT_EQ(r.err.find("wrong version"), std::string::npos) << r.err;
            EXPECT_TRUE(fs::exists(folder.path() + "/scr_shot.bmp")) << r.err;
        } else {
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(folder.path() + "/scr_shot.bmp")) << "the scene cycle must not start";
        }
    }
}

TEST(StartupEndToEnd, ExistingOptionsAreReadAndKept) {
    RunFolder folder;
    // Japanese, slot 3, music off, effects on; volumes 10 and 20.
    const unsigned char stored[12] = {0x12, 0x40, 0x00, 0x00, 5, 0, 0, 0, 10, 20, 0, 0};
    // Written before the run, so the start-up finds an existing options file instead of writing
    // defaults, and the file must come out byte for byte the same.
    std::ofstream(folder.path() + "/opt.sys", std::ios::binary)
        .write(reinterpret_cast<const char*>(stored), 12);
    const RunResult r = RunHeadless(folder, kLogoScript);
    ExpectNoCrash(r);
    EXPECT_EQ(r.status, 0);
    std::ifstream opt(folder.path() + "/opt.sys", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(opt)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(std::memcmp(bytes.data(), stored, 12), 0) << "the start-up only reads an existing file";
}

TEST(StartupEndToEnd, UnusableSystemSoundStopsTheStartUpNamingIt) {
    RunFolder folder;
    // Only the sound entry's content is replaced. The check looks for the entry name without its
    // extension, so the message passes whether or not it names one.
    ASSERT_TRUE(RewriteEntry(BuiltDataFolder() + "/DATA.LE7", "DATA\\se07.ogg", "not a sound at all",
                             folder.Data("DATA.LE7")));
    const RunResult r = RunHeadless(folder, kLogoScript);
    ExpectNoCrash(r);
    EXPECT_EQ(r.status, 0) << "the orderly shut-down follows";
    EXPECT_NE(r.err.find("DATA\\se07"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder.path() + "/scr_shot.bmp")) << "the scene cycle must not start";
}

TEST(StartupEndToEnd, MissingSecondArchiveStopsWithItsVersionMessage) {
    RunFolder folder;
    // A missing second archive is reported as a wrong version of it, not as a missing file. Unlike
    // the main archive, it ends through the orderly shut-down with status 0.
    fs::remove(folder.Data("DATA2.LE7"));
    const RunResult r = RunHeadless(folder, kLogoScript);
    ExpectNoCrash(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("The data file DATA2.LE7 is of the wrong version"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(folder.path() + "/scr_shot.bmp"));
    // Unlike a missing main archive, opt.sys may remain here, because the start-up gets as far as
    // the options before it checks the second archive.
    ExpectOnlyEntries(folder, {"opt.sys"});
}
