/*
 * Tests saving and loading the game state, the save check sum and the play-time clock.
 * FillNoisyState builds a state that passes validation, and SealedRaw seals it with its own check.
 * The state is written either by SaveGame or by the test's own WriteImage, which LZSS-packs the
 * bytes, XOR-chains them from a seed and puts a header with two sums in front. LoadGame then reads
 * it back into the global gameState. Each damaged file must make LoadGame return 1 and leave
 * gameState byte-identical, and PlayTimeTest drives the headless clock through UpdatePlayTime and
 * FormatPlayTime.
 */
#include "army/save_game.h"

#include "army/game_state.h"
#include "army/game_tables.h"
#include "army/session_state.h"
#include "engine/data/buffer.h"
#include "engine/data/lzss.h"
#include "engine/platform/headless.h"
#include "engine/app/user_paths.h"
#include "file_size_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A state with every opaque byte, free slot and counter filled with noise,
// and a few used slots that pass validation.
void FillNoisyState(GameState& s, uint32_t seed) {
    // Every byte, padding included, comes from a seeded generator, so a round trip that drops or
    // moves any byte changes the result; the assignments after this set only the fields a load
    // checks.
    std::mt19937 gen(seed);
    auto* raw = reinterpret_cast<uint8_t*>(&s);
    for (size_t i = 0; i < sizeof s; ++i)
        raw[i] = uint8_t(gen());
    // A load refuses a state whose versionMark differs or whose loadGuard is nonzero (see the
    // "guard byte set" and "version word" cases).
    s.versionMark = kGameStateVersion;
    s.loadGuard = 0;
    s.unitCount = 3;
    s.currentStage = 5;
    s.heroSquads[0] = 7;
    s.heroSquads[1] = 8;
    s.arenaPlace[0] = 20;
    s.arenaPlace[1] = 3;
    // Saved counts and indices stay noisy but within what the game writes.
    s.effectCount = int32_t(gen() % (kEffectPoolEntries + 1));
    // This reads the stage table for currentStage, so it must come after currentStage is set
    // above.
    s.areaNumber = uint8_t(gen() % (GetStage(s.currentStage).areaCount + 1));
    s.sealCount = uint8_t(gen() % (kMaxSeals + 1) | (gen() % (kMaxSeals + 1)) << 4);
    s.areaMapByte = uint8_t(gen() % (kMaxSealLevel + 1));
    s.stageGridByte = uint8_t(gen() % kStageGridRoom);
    s.storyStep = uint8_t(gen() % (kLastStoryStep + 1));
    s.fieldLayer = 0;
    for (int tab = 0; tab < 4; ++tab)
        s.listSort[tab] = uint16_t(gen() % (kLastListSortKey[tab] + 1));
    // From index 1 on, zeroing index and clearing kItemInUse frees every slot, so only the hero,
    // squad and item set below are in use.
    for (int i = 1; i < kChrSlots; ++i)
        s.chrTable[i].index = 0;
    for (int i = 1; i < kPlaNodes; ++i)
        s.plaNodeTable[i].index = 0;
    for (int i = 1; i < kItemSlots; ++i)
        s.itemTable[i].flags &= uint8_t(~kItemInUse);
    // The used records point at each other: hero 2 sits in squad node 7 (also heroSquads[0]), the
    // squad lists child 2 and item 3 is owned by unit 2.
    CChr& hero = s.chrTable[2];
    hero.index = 2;
    hero.type = 2;
    hero.node = 7;
    hero.weapon = 3;
    hero.magicWeapon = 0;
    hero.statsSlot = 4;
    hero.carriedItemKind = 0;
    hero.attackTarget = 0;
    hero.blastArmer = 0;
    // Two open skill slots are packed into the flags beside the hero type bit.
    hero.flags = kChrHeroType | (2u << kChrOpenSlotsShift);
    for (auto& id : hero.skillId)
        id = 61;
    std::strcpy(hero.name, "Miko");
    CPlaNode& squad = s.plaNodeTable[7];
    squad.index = 7;
    squad.parent = 6;
    // Packs the parent 6 in the low bits and a child count of 1 at kNodeChildShift.
    squad.info = uint16_t(6 | (1 << kNodeChildShift));
    squad.children[0] = 2;
    CItem& item = s.itemTable[3];
    item.kind = 11;
    item.owner = 2;
    item.flags = kItemInUse;
    std::strcpy(item.name, "Naginata");
    s.playSeconds = 1234;
    // Left zero so that SealedRaw and WriteImage sum the state with this field cleared.
    s.saveCheck = 0;
}

// An independent writer of save files, so the tests can build damaged ones
// whose check values are nonetheless right.
Bytes WriteImage(const Bytes& raw, uint8_t seed, uint32_t rawCheckOverride = 0, bool overrideRaw = false) {
    // LzssBound sizes the output for the worst case, and the buffer is trimmed to the packed
    // length n afterwards.
    Bytes packed(LzssBound(raw.size()));
    int64_t n = CompressLzss(raw.data(), raw.size(), packed.data(), packed.size());
    EXPECT_GT(n, 0);
    packed.resize(size_t(n));
    Bytes body(packed.size());
    // Each body byte is the previous body byte XOR the packed byte, starting from the seed, e.g.
    // seed 0x5C and packed 0x10, 0x01 give 0x4C, 0x4D; flipping one body byte therefore spoils two
    // packed bytes when unchained.
    body[0] = uint8_t(seed ^ packed[0]);
    for (size_t i = 1; i < packed.size(); ++i)
        body[i] = uint8_t(body[i - 1] ^ packed[i]);
    // The raw check covers the state's share of the bytes (zero-filled when they are fewer).
    GameState probe;
    // Copying at most sizeof probe bytes into a zeroed state gives short streams trailing zeros
    // and ignores the extra bytes of long ones.
    std::memset(&probe, 0, sizeof probe);
    std::memcpy(&probe, raw.data(), std::min(raw.size(), sizeof probe));
    probe.saveCheck = 0;
    uint32_t rawCheck =
        overrideRaw ? rawCheckOverride : SumSaveBytes(&probe, sizeof probe, probe.playSeconds);
    SaveFileHeader h{};
    h.magic = kSaveMagic;
    h.version = kSaveVersion;
    // rawSize is always the real state size, whatever raw.size() is, so the stream-length cases
    // differ only in what unpacking yields.
    h.rawSize = kGameStateSize;
    h.rawCheck = rawCheck;
    // The body check is seeded with the same seed as the XOR chain, so it stays right for every
    // image built here.
    h.bodyCheck = SumSaveBytes(body.data(), body.size(), seed);
    h.bodySize = uint32_t(body.size());
    h.seed = seed;
    Bytes file(sizeof h + body.size());
    std::memcpy(file.data(), &h, sizeof h);
    std::copy(body.begin(), body.end(), file.begin() + sizeof h);
    return file;
}

// The state's bytes with saveCheck holding the state's own check, as a save writes them.
Bytes SealedRaw(const GameState& s) {
    GameState copy;
    std::memcpy(&copy, &s, sizeof copy);
    // saveCheck lies inside the summed bytes, so it is zeroed first and the sum never depends on
    // its own old value.
    copy.saveCheck = 0;
    copy.saveCheck = SumSaveBytes(&copy, sizeof copy, copy.playSeconds);
    const auto* p = reinterpret_cast<const uint8_t*>(&copy);
    return Bytes(p, p + sizeof copy);
}

class SaveGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The clock starts at 10 s, and playClockRef 0 makes the first clock reading only set the
        // reference.
        HeadlessReset();
        HeadlessSetClockUs(10'000'000);
        playClockRef = 0;
        // The gtest random seed and test name give each test its own folder, which is emptied
        // first and removed in TearDown.
        dir_ = fs::temp_directory_path() /
               ("mg_save_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Slot files are then read and written under dir_, where SlotFile looks for them.
        ASSERT_EQ(SetExeFolder(dir_.c_str()), 0);
        state_ = std::make_unique<GameState>();
        FillNoisyState(*state_, 7);
        // gameState holds the noisy state of seed 7, while state_ keeps a copy that tests can seal
        // or alter.
        std::memcpy(&gameState, state_.get(), sizeof gameState);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path SlotFile(int slot) const { return dir_ / ("save_mg3_" + std::to_string(slot) + ".dat"); }
    void WriteSlot(int slot, const Bytes& bytes) const {
        std::ofstream(SlotFile(slot), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Bytes ReadSlot(int slot) const {
        std::ifstream in(SlotFile(slot), std::ios::binary);
        // A missing file reads as an empty byte vector.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    Bytes Snapshot() const {
        const auto* p = reinterpret_cast<const uint8_t*>(&gameState);
        return Bytes(p, p + sizeof gameState);
    }

    fs::path dir_;
    std::unique_ptr<GameState> state_;
};

TEST_F(SaveGameTest, RoundTripKeepsEveryByte) {
    // Slots 1, 5, 11 and 15 are the ends of both valid ranges checked in
    // MissingFileAndUnknownSlots.
    for (int slot : {1, 5, 11, 15}) {
        FillNoisyState(*state_, uint32_t(slot));
        std::memcpy(&gameState, state_.get(), sizeof gameState);
        CBuffer image;
        ASSERT_EQ(SaveGame(slot, &image), 0);
        // The image SaveGame hands back matches the file byte for byte.
        EXPECT_EQ(Bytes(image.data, image.data + image.size), ReadSlot(slot));
        Bytes saved = Snapshot(); // the save wrote version, save id and check into the state
        EXPECT_NE(gameState.saveCheck, 0u);
        EXPECT_LE(gameState.saveId, 0x7FFFFFFFu);
        std::memset(&gameState, 0, sizeof gameState);
        ASSERT_EQ(LoadGame(slot), 0) << slot;
        Bytes loaded = Snapshot();
        // After a load saveCheck is 0; everything else comes back bit for bit.
        std::memset(saved.data() + offsetof(GameState, saveCheck), 0, 4);
        EXPECT_EQ(loaded, saved) << slot;
    }
}

TEST_F(SaveGameTest, DamagedFilesAreRefusedAndLeaveTheGameAlone) {
    const Bytes good = SealedRaw(*state_);
    const Bytes goodFile = WriteImage(good, 0x5C);
    struct Case {
        const char* what;
        std::function<Bytes()> make;
    };
    auto patched = [&](size_t offset, uint8_t value) {
        Bytes f = goodFile;
        f[offset] = value;
        return f;
    };
    const Case cases[] = {
        {"header only", [&] { return Bytes(goodFile.begin(), goodFile.begin() + 32); }},
        {"too short", [&] { return Bytes(goodFile.begin(), goodFile.begin() + 20); }},
        {"one byte more",
         [&] {
             Bytes f = goodFile;
             f.push_back(0);
             return f;
         }},
        {"larger than any save",
         [&] {
             Bytes f = goodFile;
             f.resize(kSaveMaxFileSize + 1);
             return f;
         }},
        {"bad magic", [&] { return patched(0, 0x32); }},
        {"bad version", [&] { return patched(2, 212); }},
        {"bad raw size", [&] { return patched(4, 0x89); }},
        {"stored size mismatch", [&] { return patched(16, uint8_t(goodFile[16] + 1)); }},
        {"first body byte", [&] { return patched(32, uint8_t(goodFile[32] ^ 0x01)); }},
        {"middle body byte",
         [&] { return patched(goodFile.size() / 2, uint8_t(goodFile[goodFile.size() / 2] ^ 0x40)); }},
        {"last body byte", [&] { return patched(goodFile.size() - 1, uint8_t(goodFile.back() ^ 0x80)); }},
        {"state byte flipped, chain repaired",
         [&] {
             // The raw check comes from the unflipped state and the body check is recomputed, so
             // only the state's own sum can catch this flip.
             Bytes raw = good;
             raw[0x200] ^= 0x10; // inside a free unit slot
             GameState probe;
             std::memcpy(&probe, good.data(), sizeof probe);
             uint32_t original = probe.saveCheck;
             return WriteImage(raw, 0x5C, original, true);
         }},
        {"raw check of the header differs", [&] { return WriteImage(good, 0x5C, 12345, true); }},
        {"play time zero",
         [&] {
             GameState s;
             std::memcpy(&s, state_.get(), sizeof s);
             s.playSeconds = 0;
             return WriteImage(SealedRaw(s), 0x11);
         }},
        {"guard byte set",
         [&] {
             GameState s;
             std::memcpy(&s, state_.get(), sizeof s);
             s.loadGuard = 1;
             return WriteImage(SealedRaw(s), 0x11);
         }},
        {"version word of the state",
         [&] {
             GameState s;
             std::memcpy(&s, state_.get(), sizeof s);
             s.versionMark = 210;
             return WriteImage(SealedRaw(s), 0x11);
         }},
        {"stream expands past the state",
         [&] {
             // The extra bytes unpack past kGameStateSize, and the next case unpacks 8 bytes short
             // of it.
             Bytes raw = good;
             raw.resize(raw.size() + 100, 0xAB);
             return WriteImage(raw, 0x22);
         }},
        {"stream ends before the state does",
         [&] {
             Bytes raw(good.begin(), good.end() - 8);
             return WriteImage(raw, 0x22);
         }},
        {"unit type out of the table",
         [&] {
             GameState s;
             std::memcpy(&s, state_.get(), sizeof s);
             s.chrTable[2].type = 200;
             return WriteImage(SealedRaw(s), 0x33);
         }},
        {"item kind out of the table",
         [&] {
             GameState s;
             std::memcpy(&s, state_.get(), sizeof s);
             s.itemTable[3].kind = 188;
             return WriteImage(SealedRaw(s), 0x33);
         }},
    };
    // The independent writer's good file loads, so the cases below fail for their own reason.
    WriteSlot(2, goodFile);
    // The good file has to load, or each refusal below could come from the writer rather than the
    // damage.
    ASSERT_EQ(LoadGame(2), 0);

    for (const Case& c : cases) {
        std::memcpy(&gameState, state_.get(), sizeof gameState);
        // turnNumber differs from every file's state, so even a partial copy into gameState
        // changes the snapshot.
        gameState.turnNumber = 4242;
        const Bytes before = Snapshot();
        WriteSlot(3, c.make());
        EXPECT_EQ(LoadGame(3), 1) << c.what;
        EXPECT_TRUE(Snapshot() == before) << c.what << ": the game in memory changed";
    }
}

// A load that fails loses nothing: the game in memory and the session's run-time records stay
// as they were (every caller starts a new game on failure, which clears both); a good load
// starts a clean session.
TEST_F(SaveGameTest, AFailedLoadKeepsTheSessionAndAGoodOneClearsIt) {
    ASSERT_EQ(SaveGame(1), 0);
    // Slot 3 holds 40 bytes of filler and slot 4 has no file, covering a damaged and a missing
    // save.
    WriteSlot(3, Bytes(40, 0x5A));
    for (int slot : {3, 4}) { // damaged, missing
        SCOPED_TRACE(slot);
        // The session records get values other than the ones a good load leaves (0, and -1 for
        // sceneCommand), so it is clear whether a load touched them.
        campaignFlags = kCampaignResume | kCampaignUnsaved;
        areaMapResult = 6;
        sceneCommand = 2;
        sideForce[1] = 77;
        armySummary.units = 9;
        EXPECT_EQ(LoadGame(slot), 1);
        EXPECT_EQ(campaignFlags, kCampaignResume | kCampaignUnsaved);
        EXPECT_EQ(areaMapResult, 6);
        EXPECT_EQ(sceneCommand, 2);
        EXPECT_EQ(sideForce[1], 77u);
        EXPECT_EQ(armySummary.units, 9);
    }
    ASSERT_EQ(LoadGame(1), 0);
    EXPECT_EQ(campaignFlags, 0u);
    EXPECT_EQ(areaMapResult, 0);
    EXPECT_EQ(sceneCommand, -1);
    EXPECT_EQ(sideForce[1], 0u);
    EXPECT_EQ(armySummary.units, 0);
}

TEST_F(SaveGameTest, MissingFileAndUnknownSlots) {
    const Bytes before = Snapshot();
    EXPECT_EQ(LoadGame(4), 1);
    // Valid slots are 1 to 5 and 11 to 15; every other number, negatives included, is refused
    // without touching the state.
    for (int slot : {0, 6, 10, 16, -1}) {
        EXPECT_FALSE(IsSaveSlot(slot)) << slot;
        EXPECT_EQ(LoadGame(slot), 1) << slot;
    }
    for (int slot : {1, 2, 3, 4, 5, 11, 12, 13, 14, 15})
        EXPECT_TRUE(IsSaveSlot(slot)) << slot;
    EXPECT_TRUE(Snapshot() == before);
    // Saving to an invalid slot returns 1 and creates no file.
    EXPECT_EQ(SaveGame(7), 1);
    EXPECT_FALSE(fs::exists(SlotFile(7)));
}

TEST_F(SaveGameTest, SaveMadeInTheFirstSecondLoads) {
    // A state with playSeconds 0 is refused on load (the "play time zero" case), so a save made
    // before the first whole second must still store 1.
    gameState.playSeconds = 0;
    playClockRef = 0; // the clock's first reading only sets the reference
    ASSERT_EQ(SaveGame(2), 0);
    std::memset(&gameState, 0, sizeof gameState);
    ASSERT_EQ(LoadGame(2), 0);
    EXPECT_EQ(gameState.playSeconds, 1u);
}

TEST_F(SaveGameTest, LoadNeverLowersThePlayTime) {
    struct Case {
        uint32_t saved, current, expected;
    };
    // The loaded time is the larger of the saved and current values, e.g. 500 over 100 stays 500,
    // and 100 over 0 gives 100.
    const Case cases[] = {{100, 500, 500}, {500, 100, 500}, {100, 0, 100}};
    for (const Case& c : cases) {
        state_->playSeconds = c.saved;
        // Each case writes a freshly sealed image of state_ with its own playSeconds.
        WriteSlot(1, WriteImage(SealedRaw(*state_), 9));
        gameState.playSeconds = c.current;
        ASSERT_EQ(LoadGame(1), 0);
        EXPECT_EQ(gameState.playSeconds, c.expected) << c.saved << " over " << c.current;
        EXPECT_EQ(gameState.saveCheck, 0u);
    }
}

TEST_F(SaveGameTest, PreparedImageIsCheckedThenWrittenAsItIs) {
    const Bytes valid = WriteImage(SealedRaw(*state_), 0x77);
    CBuffer prepared;
    ASSERT_EQ(prepared.Reserve(uint32_t(valid.size()), false), 0);
    std::memcpy(prepared.data, valid.data(), valid.size());
    CBuffer out;
    // A prepared image is checked, then written unchanged and also copied into out.
    ASSERT_EQ(SaveGame(12, &out, &prepared), 0);
    EXPECT_EQ(ReadSlot(12), valid);
    EXPECT_EQ(Bytes(out.data, out.data + out.size), valid);

    // A damaged download never replaces the save already in the slot.
    prepared.data[prepared.size / 2] ^= 0xFF;
    EXPECT_EQ(SaveGame(12, nullptr, &prepared), 1);
    EXPECT_EQ(ReadSlot(12), valid);
}

TEST_F(SaveGameTest, WriteFailureReportsAndKeepsWhatWasThere) {
    // A directory at the slot path makes the final rename fail; the failure shows a "Message" box
    // and leaves no .tmp file behind.
    fs::create_directories(SlotFile(3)); // a folder where the file should go: the rename fails
    EXPECT_EQ(SaveGame(3), 1);
    EXPECT_TRUE(fs::is_directory(SlotFile(3)));
    auto boxes = HeadlessMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Message");
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A write that fails part way (here at the process's file size limit, as on a full disk) leaves
// the slot's old save byte for byte and no temporary behind.
TEST_F(SaveGameTest, AWriteFailingPartWayKeepsTheOldSaveByteForByte) {
    ASSERT_EQ(SaveGame(3), 0);
    const Bytes old = ReadSlot(3);
    ASSERT_GT(old.size(), 1000u);
    // A changed turn makes the new image differ from the old one, so the check after the limit is
    // lifted can tell them apart.
    gameState.turnNumber += 5; // a new save differs from the old
    int saved = 0;
    {
        // The limit lasts only for this scope, so the retry below runs without it.
        const FileSizeLimit limit(old.size() / 2);
        ASSERT_TRUE(limit.Active());
        saved = SaveGame(3);
    }
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(ReadSlot(3) == old);
    auto boxes = HeadlessMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().caption, "Message");
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    // With room again the new save replaces the old.
    EXPECT_EQ(SaveGame(3), 0);
    EXPECT_FALSE(ReadSlot(3) == old);
}

TEST(SumSaveBytes, EveryChangeOfTheSumIsSeen) {
    const uint32_t numbers[] = {0, 1, 2, 255, 0x80000000u, 0xFFFFFFFFu};
    uint8_t block[64];
    for (int i = 0; i < 64; ++i)
        block[i] = uint8_t(i * 7);
    for (uint32_t n : numbers) {
        // For each multiplier, raising one byte at the start, middle or end has to change the sum.
        uint32_t base = SumSaveBytes(block, sizeof block, n);
        for (int i : {0, 31, 63}) {
            uint8_t keep = block[i];
            block[i] = uint8_t(keep + 1);
            EXPECT_NE(SumSaveBytes(block, sizeof block, n), base) << "number " << n << " byte " << i;
            block[i] = keep;
        }
        uint8_t one = 1;
        // With a single byte of 1 the sum's low bit has to be set for every number, even or zero
        // included.
        EXPECT_EQ(SumSaveBytes(&one, 1, n) & 1u, 1u) << "multiplier of " << n << " must be odd";
        // A zero-length block sums to 0 whatever the number.
        EXPECT_EQ(SumSaveBytes(block, 0, n), 0u);
    }
    EXPECT_NE(SumSaveBytes(block, sizeof block, 1), SumSaveBytes(block, sizeof block, 2));
}

class PlayTimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HeadlessReset();
        HeadlessSetClockUs(50'000'000);
        // The clock starts at 50 s; playClockRef counts milliseconds, so the first call sets it to
        // 50,000.
        playClockRef = 0;
        gameState.playSeconds = 0;
    }
};

TEST_F(PlayTimeTest, ClockAddsWholeSecondsAndKeepsTheRest) {
    UpdatePlayTime(); // first call only starts the clock
    EXPECT_EQ(gameState.playSeconds, 0u);
    EXPECT_EQ(playClockRef, 50'000u);
    HeadlessAdvanceClockUs(2'500'000);
    UpdatePlayTime();
    EXPECT_EQ(gameState.playSeconds, 2u);
    // 2,500 ms adds 2 s and moves the reference by only 2,000 ms, so the next 600 ms makes 1,100
    // ms and adds 1 s more.
    EXPECT_EQ(playClockRef, 52'000u); // rounded down to a whole second
    HeadlessAdvanceClockUs(600'000);
    UpdatePlayTime();
    EXPECT_EQ(gameState.playSeconds, 3u);
}

TEST_F(PlayTimeTest, ClockWrapAndCeiling) {
    // The reference sits 1,500 ms before the 31-bit wrap and the clock reads 2,500 ms after it:
    // 4,001 ms, or 4 whole seconds.
    playClockRef = 0x7FFFFFFFu - 1500; // 31-bit clock about to wrap
    HeadlessSetClockUs(int64_t(2500) * 1000);
    UpdatePlayTime();
    EXPECT_EQ(gameState.playSeconds, 4u); // 1500 ms before the wrap and 2500 after
    // Adding 9 s to 0xFFFFFFFE stops at 0xFFFFFFFF instead of wrapping.
    gameState.playSeconds = 0xFFFFFFFEu;
    HeadlessAdvanceClockUs(9'000'000);
    UpdatePlayTime();
    EXPECT_EQ(gameState.playSeconds, 0xFFFFFFFFu);
}

TEST_F(PlayTimeTest, Format) {
    struct Case {
        uint32_t seconds;
        const char* text;
    };
    // 3725 s is 1 h 2 min 5 s, and 360000 s shows that hours go past 99 without a cap.
    const Case cases[] = {{3725, "PlayTime 1:02:05"},
                          {0, "PlayTime 0:00:00"},
                          {59, "PlayTime 0:00:59"},
                          {360000, "PlayTime 100:00:00"}};
    for (const Case& c : cases) {
        playClockRef = 0;
        gameState.playSeconds = c.seconds;
        char out[64];
        EXPECT_STREQ(FormatPlayTime(out, sizeof out), c.text);
    }
}

} // namespace
