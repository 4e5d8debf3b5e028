/*
 * Tests the platoon file code: building a file from the soldiers and items in the global game
 * state, packing and unpacking records, checking their contents, and reading the owner name and
 * strength from a file's header. SetUp clears gameState, fixes the clock and a nonzero transfer
 * id, and gives node 10 three soldiers and node 11 two, so Build, Pack and GoodRecord can turn
 * that state into file bytes or a decoded record. HandMadePlatoonFile builds a file from the
 * format's rules without the packer, and table-driven cases damage files or records one field at a
 * time. Tests that install global hooks, archive folders or message hooks undo them before they
 * end.
 */
#include "army/platoon_file.h"

#include "army/army_setup.h"
#include "army/field_hooks.h"
#include "army/game_state.h"
#include "engine/render/render_tables.h"
#include "engine/sound/sound.h"
#include "engine/data/buffer.h"
#include "engine/platform/headless.h"
#include "engine/app/random.h"
#include "engine/app/user_paths.h"
#include "engine/data/data_message.h"
#include "engine/data/le7_archive.h"
#include "tools/mkdata/le7_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the buffer's first size bytes into a vector, so packed outputs can be compared with ==
// and damaged by index.
Bytes ToBytes(const CBuffer& b) {
    return Bytes(b.data, b.data + b.size);
}

// Overwrites chrTable[slot] and makes it child k of node; level is set to the slot so each unit's
// bytes differ and the memcmp checks cannot pass by matching the wrong slot.
void AddSoldier(int slot, int node, int k, int type, uint16_t force, int weapon, int magic) {
    CChr& c = gameState.chrTable[slot];
    std::memset(&c, 0, sizeof c);
    c.index = uint16_t(slot);
    c.type = uint8_t(type);
    c.node = uint16_t(node);
    c.cachedForce = force;
    c.level = uint8_t(slot);
    c.weapon = uint16_t(weapon);
    c.magicWeapon = uint16_t(magic);
    std::snprintf(c.name, sizeof c.name, "Soldier%d", slot);
    CPlaNode& n = gameState.plaNodeTable[node];
    n.children[k] = uint16_t(slot);
    // The child count written is k + 1, so soldiers must be added in child order: node 10 ends
    // with a count of 3 after k = 0, 1, 2. The low value 6 set in SetUp is kept.
    n.info = uint16_t(6 | ((k + 1) << kNodeChildShift));
    // A weapon index of 0 means no weapon, and item 0 is left untouched. The kind varies with the
    // slot (slot 3 gets 21, slot 4 gets 22).
    if (weapon) {
        CItem& it = gameState.itemTable[weapon];
        it.kind = uint16_t(21 + slot % 3);
        it.owner = uint16_t(slot);
        it.flags = kItemInUse;
        std::snprintf(it.name, sizeof it.name, "Blade%d", weapon);
    }
    if (magic) {
        CItem& it = gameState.itemTable[magic];
        it.kind = 97;
        it.owner = uint16_t(slot);
        it.flags = kItemInUse;
        std::strcpy(it.name, "Viper Ring");
    }
}

class PlatoonFileTest : public ::testing::Test {
  protected:
    // Each test gets its own temporary folder named after it, so files saved under the same name
    // in different tests never meet.
    void SetUp() override {
        HeadlessReset();
        HeadlessSetClockUs(123'456'000);
        dir_ = fs::temp_directory_path() /
               ("mg_pla_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // With no strength hook installed, a platoon's strength is the sum of its soldiers'
        // cachedForce: 100 + 200 + 300 = 600 for node 10, and 50 + 60 = 110 for node 11.
        SetSquadStrengthHook(nullptr);
        std::memset(&gameState, 0, sizeof gameState);
        // A nonzero transfer id lets the round-trip test show that the id is not copied into a
        // platoon file.
        SetTransferId(0x1122334455667788ull);
        for (int node : {10, 11}) {
            gameState.plaNodeTable[node].index = uint16_t(node);
            gameState.plaNodeTable[node].info = 6;
        }
        // Slot 7 holds no soldier, but item 7 is soldier 4's magic weapon; soldier 5 has a magic
        // item but no weapon, and soldier 8 has neither.
        AddSoldier(3, 10, 0, 3, 100, 5, 0);
        AddSoldier(4, 10, 1, 4, 200, 6, 7);
        AddSoldier(5, 10, 2, 5, 300, 0, 8);
        AddSoldier(6, 11, 0, 6, 50, 9, 0);
        AddSoldier(8, 11, 1, 1, 60, 0, 0);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Writes the bytes to a file in the test folder, replacing any earlier file of that name, and
    // returns its path for the loaders.
    std::string Save(const std::string& name, const Bytes& b) const {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return p.string();
    }
    // Builds a file with node 10 as the first platoon and node2 as the second; 0 means a
    // one-platoon file. The returned size must match the buffer and exceed the header.
    Bytes Build(int node2) {
        CBuffer out;
        int size = BuildPlatoonFile(out, "Owner", 10, node2);
        EXPECT_GT(size, int(kPlaHeaderSize));
        EXPECT_EQ(size_t(size), out.size);
        return ToBytes(out);
    }
    // Packs a record directly, damaged or not, without going through the game state. The owner is
    // copied into a zeroed 64-byte field of at most 63 characters, so it always ends in a zero.
    Bytes Pack(const PlaRecord& r, uint8_t type, const char* owner = "Owner") {
        char field[64] = {};
        std::strncpy(field, owner, 63);
        CBuffer out;
        EXPECT_GT(PackPlatoonFile(out, r, type, 77, field), 0);
        return ToBytes(out);
    }
    // Builds a file from the game state and unpacks it from a memory image; the first
    // sizeof(PlaRecord) bytes of the raw output are the record.
    PlaRecord GoodRecord(int platoons) {
        PlaRecord r;
        CBuffer raw;
        Bytes file = Build(platoons == 2 ? 11 : 0);
        CBuffer image;
        image.Reserve(uint32_t(file.size()), false);
        std::memcpy(image.data, file.data(), file.size());
        EXPECT_EQ(UnpackPlatoonFile(nullptr, raw, PlatoonFileType(platoons - 1), &image), 1);
        std::memcpy(&r, raw.data, sizeof r);
        return r;
    }

    fs::path dir_;
};

// Loads each kind from a saved file, then from a memory image of the same bytes, and requires the
// two records to be byte-identical.
TEST_F(PlatoonFileTest, BothKindsRoundTrip) {
    for (int platoons : {1, 2}) {
        SCOPED_TRACE(platoons);
        Bytes file = Build(platoons == 2 ? 11 : 0);
        EXPECT_EQ(file[0], platoons == 2 ? kPlaTypeTwo : kPlaTypeOne);
        std::string path = Save(platoons == 2 ? "a.pla2" : "a.pla1", file);
        PlaRecord r;
        ASSERT_EQ(LoadPlatoonRecord(path.c_str(), platoons - 1, r, false, nullptr), 1);
        EXPECT_STREQ(r.owner, "Owner");
        EXPECT_EQ(r.platoonCount, platoons);
        // The game's transfer id (0x11223344'55667788 here) never leaves in a platoon file.
        EXPECT_EQ(r.transferIdHigh, 0u);
        EXPECT_EQ(r.transferIdLow, 0u);
        EXPECT_EQ(r.soldiers[0], 3);
        EXPECT_EQ(r.strength[0], 600);
        // The record keeps platoon 1's soldiers in units 0 to 4 and platoon 2's from unit 5; the
        // weapon and magic arrays are indexed the same way, so units[1] is slot 4 and units[5] is
        // slot 6.
        EXPECT_EQ(std::memcmp(&r.units[1], &gameState.chrTable[4], sizeof(CChr)), 0);
        EXPECT_EQ(std::memcmp(&r.weapons[1], &gameState.itemTable[6], sizeof(CItem)), 0);
        EXPECT_EQ(std::memcmp(&r.magicWeapons[2], &gameState.itemTable[8], sizeof(CItem)), 0);
        EXPECT_EQ(r.weapons[2].kind, 0); // soldier 5 has no weapon
        if (platoons == 2) {
            EXPECT_EQ(r.soldiers[1], 2);
            // 50 + 60 from node 11's two soldiers.
            EXPECT_EQ(r.strength[1], 110);
            EXPECT_EQ(std::memcmp(&r.units[5], &gameState.chrTable[6], sizeof(CChr)), 0);
            EXPECT_EQ(std::memcmp(&r.weapons[5], &gameState.itemTable[9], sizeof(CItem)), 0);
        } else {
            EXPECT_EQ(r.soldiers[1], 0);
            EXPECT_EQ(r.units[5].index, 0);
        }
        // The same bytes load from a memory image.
        CBuffer image;
        image.Reserve(uint32_t(file.size()), false);
        std::memcpy(image.data, file.data(), file.size());
        PlaRecord fromImage;
        ASSERT_EQ(LoadPlatoonRecord(nullptr, platoons - 1, fromImage, false, &image), 1);
        EXPECT_EQ(std::memcmp(&fromImage, &r, sizeof r), 0);
    }
}

// The hook's 70000 for node 10 does not fit in 16 bits and is stored clamped to 0xFFFF; node 11
// gets the hook's 5 instead of its force sum.
TEST_F(PlatoonFileTest, StrengthComesFromTheInstalledHook) {
    SetSquadStrengthHook([](int node) -> uint32_t { return node == 10 ? 70000u : 5u; });
    PlaRecord r = GoodRecord(2);
    EXPECT_EQ(r.strength[0], 0xFFFF); // kept within 16 bits
    EXPECT_EQ(r.strength[1], 5);
    SetSquadStrengthHook(nullptr);
}

// The strength written is the squad force sum the game installs at start: it counts the
// soldiers in order up to the first one down (the stand-in before it counts every soldier).
TEST_F(PlatoonFileTest, StrengthIsTheSquadForceOfTheFunctionTheGameInstalls) {
    // All soldiers are up except slot 8, so node 10 counts all three and node 11 stops at slot 8,
    // leaving only slot 6's 50.
    for (int slot : {3, 4, 5, 6})
        gameState.chrTable[slot].hp = 10;
    gameState.chrTable[8].hp = 0; // second soldier of node 11 is down
    ResetFieldHooks();
    InstallArmyHooks();
    PlaRecord r = GoodRecord(2);
    EXPECT_EQ(r.strength[0], 100 + 200 + 300);
    EXPECT_EQ(r.strength[1], 50);
    // With slot 4 down, node 10 counts only slot 3 and stops at the soldier after it: 100.
    gameState.chrTable[4].hp = 0; // now the second soldier of node 10 is down too
    r = GoodRecord(2);
    EXPECT_EQ(r.strength[0], 100);
    // SetUp resets only the strength hook, so the render steps, music binding and field hooks
    // touched through InstallArmyHooks are cleared here before the test leaves.
    SetSquadStrengthHook(nullptr);
    ClearRenderStartupSteps();
    BindCurrentMusic(nullptr);
    ResetFieldHooks();
}

// Stores v little-endian: the lowest byte goes at b[at].
void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// s must be between 1 and 31, since a 32-bit shift is undefined; it is only called with 13 and 7.
uint32_t RotateLeft(uint32_t v, int s) {
    return (v << s) | (v >> (32 - s));
}

// A platoon file put together by hand from the format's rules and the program's constants
// (the 8-byte table, the seed mixes, the weights), sharing no code with the packer: the body is
// an LZSS stream of literals (a flag byte 0xFF before every eight bytes) holding the record's
// first 120 bytes, the rest of the record expanding to zeros. With `expandsTo` set the stream
// goes on with references, each repeating the zero written just before, until it has expanded
// to that many bytes.
struct HandMadePlatoonFile {
    // Indexed by (tableStart + i) % 8 for body byte i, so a different start scrambles the body
    // with a different sequence.
    static constexpr uint8_t kTable[8] = {0x3A, 0xC5, 0x71, 0x9E, 0x2D, 0xE8, 0x56, 0xB3};
    // Written to header offsets 12 and 16; their low bytes XOR into the body key, 0x78 ^ 0xF0 =
    // 0x88 for these defaults.
    uint32_t seed1 = 0x12345678, seed2 = 0x9ABCDEF0;
    uint8_t tableStart = 6;
    bool chainFromTheEnd = false; // the wrong direction, for a damaged variant
    // Added to the check words as stored, after they are computed, so a value of 1 or -1 leaves
    // the stored word one off.
    int32_t checkAError = 0, checkBError = 0;
    uint32_t expandsTo = 0; // 0: the literals only

    // References of 3..18 bytes, one bit each in flag bytes of their own (clear: a reference).
    static void AppendZeroReferences(Bytes& body, uint32_t written, uint32_t until) {
        int inGroup = 8;
        while (written < until) {
            uint32_t left = until - written;
            uint32_t length = std::min<uint32_t>(18, left);
            // Keeps the final reference at 3 bytes or more: with 20 left this writes 17 and then
            // 3, not 18 and then 2.
            if (left - length > 0 && left - length < 3) length = left - 3; // the last one needs 3
            if (inGroup == 8) {
                body.push_back(0x00);
                inGroup = 0;
            }
            // Output byte n sits at ring position (4078 + n) mod 4096; for written = 120 this
            // gives (4078 + 119) & 4095 = 101, which is record byte 119, a zero.
            const uint32_t from = (4078 + written - 1) & 4095; // the byte just written, a zero
            body.push_back(uint8_t(from));
            body.push_back(uint8_t(((from >> 4) & 0xF0) | (length - 3)));
            ++inGroup;
            written += length;
        }
    }

    // Owner "Ann" at byte 0 and little-endian words at 64, 68, 72 and 112; bytes 120 onward of the
    // record are left to expand to zeros.
    static Bytes RecordStart() {
        Bytes r(120, 0);
        std::memcpy(r.data(), "Ann", 3);
        r[63] = 1;                  // one platoon
        PutLe32(r, 64, 0xCAFEBABE); // transfer id, high word
        PutLe32(r, 68, 0x01234567); // low word
        PutLe32(r, 72, 0x0BADF00D); // random word
        r[112] = 0x02;              // strength of platoon 1: 0x0102
        r[113] = 0x01;
        return r;
    }

    // Builds the literal stream and any zero references, computes both check words around the byte
    // scrambling, chains each byte to its neighbour, and puts the 96-byte header in front.
    Bytes Make() const {
        const Bytes record = RecordStart();
        Bytes body;
        for (size_t i = 0; i < record.size(); i++) {
            if (i % 8 == 0) body.push_back(0xFF);
            body.push_back(record[i]);
        }
        if (expandsTo) AppendZeroReferences(body, uint32_t(record.size()), expandsTo);
        // 120 literals in 15 groups of 8, each group led by one 0xFF flag: 15 + 120 = 135.
        const uint32_t size = uint32_t(body.size()); // 135 for the literals alone
        const uint8_t key = uint8_t(seed1 & 0xFF) ^ uint8_t(seed2 & 0xFF);
        uint32_t checkA = seed1 ^ RotateLeft(seed2, 13);
        uint32_t checkB = seed2 + RotateLeft(seed1, 7);
        for (uint32_t i = 0; i < size; i++) {
            // Check A weights each plain byte by (i % 13) + 1 before scrambling; check B weights
            // each scrambled byte by i + 1 after it.
            checkA += body[i] * ((i % 13) + 1);
            body[i] = uint8_t(~body[i]) ^ key ^ kTable[(tableStart + i) % 8];
            checkB += body[i] * (i + 1);
        }
        if (chainFromTheEnd) {
            // The damaged variant starts at size - 2 and XORs each byte with the already chained
            // byte after it. The normal path below uses the unchained next byte.
            for (uint32_t i = size - 1; i-- > 0;)
                body[i] ^= body[i + 1];
        } else {
            // A copy is taken so that each byte is XORed with the next byte's scrambled value, not
            // with its chained one; the last byte stays unchained.
            const Bytes scrambled = body;
            for (uint32_t i = 0; i + 1 < size; i++)
                body[i] = scrambled[i] ^ scrambled[i + 1];
        }
        // Header fields: type, version 1, a zero byte 2, the table start, both check words, both
        // seeds, the body size, the raw size 6760, a fixed word at 28 and the owner at 32.
        Bytes file(96 + body.size(), 0);
        file[0] = kPlaTypeOne;
        file[1] = 1;
        file[3] = tableStart;
        PutLe32(file, 4, checkA + uint32_t(checkAError));
        PutLe32(file, 8, checkB + uint32_t(checkBError));
        PutLe32(file, 12, seed1);
        PutLe32(file, 16, seed2);
        PutLe32(file, 20, size);
        PutLe32(file, 24, 6760);
        PutLe32(file, 28, 0x55AA55AA);
        std::memcpy(file.data() + 32, "Ann", 3);
        std::copy(body.begin(), body.end(), file.begin() + 96);
        return file;
    }
};

TEST_F(PlatoonFileTest, AHandMadeFileLoads) {
    const Bytes file = HandMadePlatoonFile{}.Make();
    // 96 header bytes plus the 135-byte literal body.
    ASSERT_EQ(file.size(), 96u + 135u);
    CBuffer image;
    ASSERT_EQ(image.Reserve(uint32_t(file.size()), false), 0);
    std::memcpy(image.data, file.data(), file.size());
    CBuffer raw;
    ASSERT_EQ(UnpackPlatoonFile(nullptr, raw, kPlaTypeOne, &image), 1);
    Bytes expected = HandMadePlatoonFile::RecordStart();
    // The unpacked raw image is the 120 hand-written bytes followed by zeros up to the full raw
    // size.
    expected.resize(kPlaRawSize, 0);
    EXPECT_TRUE(Bytes(raw.data, raw.data + kPlaRawSize) == expected);

    const std::string path = Save("hand.pla1", file);
    PlaRecord r;
    ASSERT_EQ(LoadPlatoonRecord(path.c_str(), 0, r, false, nullptr), 1);
    EXPECT_STREQ(r.owner, "Ann");
    EXPECT_EQ(r.transferIdHigh, 0xCAFEBABEu);
    EXPECT_EQ(r.transferIdLow, 0x01234567u);
    EXPECT_EQ(r.strength[0], 0x0102);
    char name[64];
    int strength = 0, soldiers = -1;
    ASSERT_EQ(ReadPlatoonFileInfo(path.c_str(), name, sizeof name, 0, &strength, &soldiers), 1);
    EXPECT_STREQ(name, "Ann");
    EXPECT_EQ(strength, 0x0102);
    // The hand-made record sets no soldier counts, so the header info reports 0 soldiers while
    // still reading the strength at byte 112.
    EXPECT_EQ(soldiers, 0);

    // Each part of the hand-made integrity, got wrong, makes the file invalid.
    struct Case {
        const char* what;
        HandMadePlatoonFile maker;
    };
    // Each variant changes one input to Make and leaves the rest at the defaults.
    HandMadePlatoonFile reversed, offA, offB, otherStart;
    reversed.chainFromTheEnd = true;
    offA.checkAError = 1;
    offB.checkBError = -1;
    otherStart.tableStart = 7;
    const Case cases[] = {{"chain run from the end", reversed},
                          {"check word A one off", offA},
                          {"check word B one off", offB},
                          {"table start of another file", otherStart}};
    for (const Case& c : cases) {
        Bytes damaged = c.maker.Make();
        // otherStart scrambles its body with start 7 but claims 6 in its header, so the reader
        // must detect that the body and header do not agree.
        if (c.maker.tableStart != 6) damaged[3] = 6; // the header keeps the start the others use
        CBuffer damagedImage;
        damagedImage.Reserve(uint32_t(damaged.size()), false);
        std::memcpy(damagedImage.data, damaged.data(), damaged.size());
        EXPECT_EQ(UnpackPlatoonFile(nullptr, raw, kPlaTypeOne, &damagedImage), 0) << c.what;
    }
}

// A stream that expands to more than one record is not one the packer wrote: it is refused,
// not taken as its first 6,760 bytes, by every reader of platoon files.
TEST_F(PlatoonFileTest, ABodyThatExpandsPastOneRecordIsRefused) {
    struct Case {
        const char* what;
        uint32_t expandsTo;
        int result;
    };
    const Case cases[] = {
        {"exactly one record", kPlaRawSize, 1},
        {"one byte more", kPlaRawSize + 1, 0},
        {"two records", 2 * kPlaRawSize, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandMadePlatoonFile maker;
        maker.expandsTo = c.expandsTo;
        const Bytes file = maker.Make();
        // Keeps every file under the size limit, so a refusal can only come from the expansion and
        // not from the file's length.
        ASSERT_LE(file.size(), kPlaMaxFileSize);
        CBuffer image;
        ASSERT_EQ(image.Reserve(uint32_t(file.size()), false), 0);
        std::memcpy(image.data, file.data(), file.size());
        CBuffer raw;
        EXPECT_EQ(UnpackPlatoonFile(nullptr, raw, kPlaTypeOne, &image), c.result);
        const std::string path = Save("long.pla1", file);
        EXPECT_EQ(UnpackPlatoonFile(path.c_str(), raw, kPlaTypeOne, nullptr), c.result);
        PlaRecord r;
        // Filling the record with 0x5A shows whether a refused load wrote into it.
        std::memset(&r, 0x5A, sizeof r);
        EXPECT_EQ(LoadPlatoonRecord(path.c_str(), 0, r, false, nullptr), c.result);
        EXPECT_EQ(LoadPlatoonRecord(nullptr, 0, r, false, &image), c.result);
        char name[64];
        int strength = -1, soldiers = -1;
        EXPECT_EQ(ReadPlatoonFileInfo(path.c_str(), name, sizeof name, 0, &strength, &soldiers), c.result);
        if (c.result == 1) {
            EXPECT_STREQ(r.owner, "Ann");
            EXPECT_EQ(r.strength[0], 0x0102);
        } else {
            EXPECT_EQ(uint8_t(r.owner[0]), 0x5A) << "a refused record is not handed out";
        }
    }
}

TEST_F(PlatoonFileTest, DamagedFilesAreInvalid) {
    const Bytes good = Build(0);
    // Offset of the first body byte, just past the header.
    const size_t body = kPlaHeaderSize;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"type", [](Bytes& f) { f[0] = kPlaTypeTwo; }},
        {"version", [](Bytes& f) { f[1] = 2; }},
        {"byte 2", [](Bytes& f) { f[2] = 1; }},
        {"body size", [](Bytes& f) { f[20] ^= 1; }},
        {"raw size", [](Bytes& f) { f[24] ^= 1; }},
        {"check word A", [](Bytes& f) { f[4] ^= 1; }},
        {"check word B", [](Bytes& f) { f[8] ^= 0x80; }},
        {"seed", [](Bytes& f) { f[13] ^= 4; }},
        {"first body byte", [&](Bytes& f) { f[body] ^= 0x01; }},
        {"middle body byte", [&](Bytes& f) { f[body + (f.size() - body) / 2] ^= 0x20; }},
        {"last body byte", [](Bytes& f) { f.back() ^= 0x80; }},
        {"one byte short", [](Bytes& f) { f.pop_back(); }},
        {"one byte more", [](Bytes& f) { f.push_back(0); }},
        {"header only", [](Bytes& f) { f.resize(96); }},
        {"longer than any platoon file", [](Bytes& f) { f.resize(kPlaMaxFileSize + 1); }},
    };
    // Every damage must be refused both from a saved file and from a memory image of the same
    // bytes.
    for (const Case& c : cases) {
        Bytes f = good;
        c.damage(f);
        std::string path = Save("d.pla1", f);
        CBuffer out;
        EXPECT_EQ(UnpackPlatoonFile(path.c_str(), out, kPlaTypeOne, nullptr), 0) << c.what;
        CBuffer image;
        image.Reserve(uint32_t(f.size()), false);
        std::memcpy(image.data, f.data(), f.size());
        EXPECT_EQ(UnpackPlatoonFile(nullptr, out, kPlaTypeOne, &image), 0) << c.what << " (image)";
    }
    // A ".pla1" offered where two platoons are expected fails on its type.
    PlaRecord r;
    // Index 1 asks for a two-platoon file, and the type byte of this file says one.
    EXPECT_EQ(LoadPlatoonRecord(Save("e.pla1", good).c_str(), 1, r, false, nullptr), 0);
    // Short memory images are refused before their header is read.
    for (uint32_t size : {0u, 1u, 50u, 96u}) {
        CBuffer image;
        // At least one byte is reserved so that a size of 0 still has a buffer behind it; size is
        // then set by hand. 96 is a header with no body.
        image.Reserve(size ? size : 1, true);
        image.size = size;
        CBuffer out;
        EXPECT_EQ(UnpackPlatoonFile(nullptr, out, kPlaTypeOne, &image), 0) << size;
    }
    // A default buffer holds no image at all.
    CBuffer none;
    CBuffer out;
    EXPECT_EQ(UnpackPlatoonFile(nullptr, out, kPlaTypeOne, &none), 0);
    EXPECT_EQ(UnpackPlatoonFile((dir_ / "missing.pla1").c_str(), out, kPlaTypeOne, nullptr), 0);
}

TEST_F(PlatoonFileTest, RecordsWithBadContentAreRefused) {
    struct Case {
        const char* what;
        int platoons;
        std::function<void(PlaRecord&)> damage;
    };
    const Case cases[] = {
        {"six soldiers", 1, [](PlaRecord& r) { r.soldiers[0] = 6; }},
        {"second platoon count in a .pla1", 1, [](PlaRecord& r) { r.soldiers[1] = 1; }},
        {"no second platoon in a .pla2", 2, [](PlaRecord& r) { r.soldiers[1] = 0; }},
        {"second platoon of six", 2, [](PlaRecord& r) { r.soldiers[1] = 6; }},
        {"item kind 188 in a used slot", 1, [](PlaRecord& r) { r.weapons[0].kind = 188; }},
        {"item kind 188 in an empty slot", 1, [](PlaRecord& r) { r.weapons[17].kind = 188; }},
        {"magic item kind 188", 2, [](PlaRecord& r) { r.magicWeapons[19].kind = 188; }},
        {"character type", 1, [](PlaRecord& r) { r.units[2].type = 87; }},
        {"skill id", 2, [](PlaRecord& r) { r.units[6].skillId[2] = 83; }},
        {"statistics slot", 1, [](PlaRecord& r) { r.units[0].statsSlot = 22; }},
        {"soldier name without end", 1, [](PlaRecord& r) { std::memset(r.units[1].name, 'x', 24); }},
        {"owner without end", 1, [](PlaRecord& r) { std::memset(r.owner, 'o', 63); }},
    };
    // Each case checks that the good record passes ValidatePlaRecord (nullptr means no fault
    // found), that the damaged one does not, and that packing the damaged record gives a file the
    // loader refuses without writing into out.
    for (const Case& c : cases) {
        PlaRecord r = GoodRecord(c.platoons);
        EXPECT_EQ(ValidatePlaRecord(r, c.platoons - 1), nullptr) << c.what << ": the good record";
        c.damage(r);
        EXPECT_NE(ValidatePlaRecord(r, c.platoons - 1), nullptr) << c.what;
        std::string path = Save("v.pla", Pack(r, PlatoonFileType(c.platoons - 1)));
        PlaRecord out;
        std::memset(&out, 0x5A, sizeof out);
        EXPECT_EQ(LoadPlatoonRecord(path.c_str(), c.platoons - 1, out, false, nullptr), 0) << c.what;
        EXPECT_EQ(out.owner[0], 0x5A) << c.what << ": a refused record is not handed out";
    }
}

TEST_F(PlatoonFileTest, FileInfoCutsAndCleansOwnerNamesAlike) {
    struct Case {
        const char* what;
        std::string owner;
        std::string shown;
    };
    // The info reader cuts owner names to 31 bytes, as the forty-character case shows.
    const std::string forty(40, 'N');
    std::string sjis(30, 'a');
    // Cutting at 31 bytes would keep only the first byte of the pair at bytes 30 and 31, so the
    // name shown stops after the 30 'a's.
    sjis += "\x82\xa0\x82\xa2"; // a two-byte character straddles byte 31
    const Case cases[] = {
        {"plain", "Owner", "Owner"},
        {"forty characters", forty, std::string(31, 'N')},
        {"colour mark-up", "$1Red$- Baron", "Red Baron"},
        {"pair at the cut", sjis, std::string(30, 'a')},
    };
    for (const Case& c : cases) {
        PlaRecord r = GoodRecord(1);
        std::memset(r.owner, 0, sizeof r.owner);
        // At most 62 bytes are copied, so the owner keeps a zero end; passing r.owner to Pack
        // makes the header name match the record.
        std::memcpy(r.owner, c.owner.data(), std::min<size_t>(c.owner.size(), 62));
        std::string path = Save("i.pla1", Pack(r, kPlaTypeOne, r.owner));
        char name[64];
        int strength = -1;
        int soldiers = -1;
        ASSERT_EQ(ReadPlatoonFileInfo(path.c_str(), name, sizeof name, 0, &strength, &soldiers), 1) << c.what;
        EXPECT_EQ(std::string(name), c.shown) << c.what;
        EXPECT_EQ(strength, 600);
        EXPECT_EQ(soldiers, 3);
    }
    // A header name that is not the record's owner makes the file invalid.
    PlaRecord r = GoodRecord(2);
    std::string path = Save("j.pla2", Pack(r, kPlaTypeTwo, "Someone else"));
    char name[64];
    int strength = 0;
    int soldiers = 0;
    // The header name and the record owner must agree, or the info read fails.
    EXPECT_EQ(ReadPlatoonFileInfo(path.c_str(), name, sizeof name, 1, &strength, &soldiers), 0);
    std::string good = Save("k.pla2", Pack(r, kPlaTypeTwo, "Owner"));
    ASSERT_EQ(ReadPlatoonFileInfo(good.c_str(), name, sizeof name, 1, &strength, &soldiers), 1);
    // 600 + 110 from both platoons, and 3 + 2 soldiers.
    EXPECT_EQ(strength, 710);
    EXPECT_EQ(soldiers, 5);
    // Index 0 asks for a one-platoon file, and this file is of the two-platoon type.
    EXPECT_EQ(ReadPlatoonFileInfo(good.c_str(), name, sizeof name, 0, &strength, &soldiers), 0);
}

// Packing at the same clock gives the same bytes and leaves randState with the same x and w, even
// after randState is zeroed in between; a different clock changes the output.
TEST_F(PlatoonFileTest, PackingReseedsTheMainGeneratorFromTheClock) {
    PlaRecord r = GoodRecord(1);
    HeadlessSetClockUs(5'000'000);
    Bytes first = Pack(r, kPlaTypeOne);
    RandState after = randState;
    randState = RandState{};
    HeadlessSetClockUs(5'000'000);
    Bytes again = Pack(r, kPlaTypeOne);
    EXPECT_EQ(first, again);
    EXPECT_EQ(after.x, randState.x);
    EXPECT_EQ(after.w, randState.w);
    HeadlessSetClockUs(6'000'000);
    EXPECT_NE(Pack(r, kPlaTypeOne), first);
}

TEST_F(PlatoonFileTest, OwnerFieldIsTakenAsText) {
    PlaRecord r = GoodRecord(1);
    CBuffer out;
    // The literal "Bo" is shorter than the 64-byte owner field, and the rest of the field must
    // come out zero.
    ASSERT_GT(PackPlatoonFile(out, r, kPlaTypeOne, 1, "Bo"), 0); // a short literal is not read past
    PlaFileHeader h;
    std::memcpy(&h, out.data, sizeof h);
    EXPECT_STREQ(h.owner, "Bo");
    for (size_t i = 2; i < sizeof h.owner; ++i)
        EXPECT_EQ(h.owner[i], 0) << i;
    // A null owner gives an empty name.
    ASSERT_GT(PackPlatoonFile(out, r, kPlaTypeOne, 1, nullptr), 0);
    std::memcpy(&h, out.data, sizeof h);
    EXPECT_EQ(h.owner[0], 0);
}

TEST_F(PlatoonFileTest, RecordThatDoesNotCompressIsNotWritten) {
    PlaRecord r;
    // Random bytes from a fixed seed do not shrink under compression, and then no file is written
    // and -1 is returned.
    std::mt19937 gen(11);
    auto* raw = reinterpret_cast<uint8_t*>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        raw[i] = uint8_t(gen());
    CBuffer out;
    EXPECT_EQ(PackPlatoonFile(out, r, kPlaTypeOne, 1, "Bo"), -1);
}

TEST_F(PlatoonFileTest, OversizedSquadsAndMissingEntries) {
    CPlaNode& n = gameState.plaNodeTable[10];
    // A child count of 6 is more than a squad may hold.
    n.info = uint16_t(6 | (6 << kNodeChildShift));
    CBuffer out;
    EXPECT_EQ(BuildPlatoonFile(out, "Owner", 10, 0), -1);
    // Node 0 gives no platoon to build.
    EXPECT_EQ(BuildPlatoonFile(out, "Owner", 0, 0), -1);
    PlaRecord r;
    // No archive has been set up in this test, so the built-in entry cannot be read.
    EXPECT_EQ(LoadPlatoonRecord("DATA\\arena99.pla1", 0, r, true, nullptr), 0);
}

std::vector<std::string> platoonDataMessages;
// Records each message as caption|text, so the test can require the list to stay empty.
void CollectPlatoonDataMessage(DataMessageKind, const char* caption, const char* text) {
    platoonDataMessages.push_back(std::string(caption) + "|" + text);
}

// The built-in opponents are read from the main archive without a word to the player (the
// callers show their own message), and whatever archive a screen has open stays open.
TEST_F(PlatoonFileTest, BuiltInEntriesAreReadQuietlyBesideTheOpenArchive) {
    // The good folder has a DATA archive holding the hand-made file and a DATA3 archive with one
    // text entry; the damaged folder has the same DATA3 but a DATA archive of 12 unreadable bytes.
    const fs::path good = dir_ / "good", damaged = dir_ / "damaged";
    fs::create_directories(good);
    fs::create_directories(damaged);
    auto write = [](const fs::path& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    Bytes archive;
    std::string error;
    ASSERT_EQ(BuildLe7(Le7PackFolder{"DATA", {{"arena01.pla1", HandMadePlatoonFile{}.Make()}}, {}}, {},
                       archive, &error),
              0)
        << error;
    write(good / "DATA.LE7", archive);
    ASSERT_EQ(BuildLe7(Le7PackFolder{"DATA3", {{"x.txt", Bytes{'x'}}}, {}}, {}, archive, &error), 0) << error;
    write(good / "DATA3.LE7", archive);
    write(damaged / "DATA.LE7", Bytes{'N', 'O', 'P', 'E', 0, 0, 0, 0, 0, 0, 0, 0});
    fs::copy_file(good / "DATA3.LE7", damaged / "DATA3.LE7");

    // The destructor runs even when an ASSERT returns early, so the archive, folder and message
    // hook are always put back.
    struct Restore {
        ~Restore() {
            CloseArchive();
            SetArchiveFolder("dt");
            SetDataMessageHook(nullptr);
        }
    } restore;
    platoonDataMessages.clear();
    SetDataMessageHook(&CollectPlatoonDataMessage);
    struct Case {
        const char* what;
        fs::path folder;
        const char* entry;
        int result;
    };
    const Case cases[] = {
        {"an entry there", good, "DATA\\arena01.pla1", 1},
        {"an entry missing", good, "DATA\\arena99.pla1", 0},
        {"an archive of the wrong kind", damaged, "DATA\\arena01.pla1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetArchiveFolder(c.folder.string());
        // Each case runs with no archive open and with DATA3 open, and whichever it was must still
        // be the state afterwards.
        for (bool withOpenArchive : {false, true}) {
            CloseArchive();
            if (withOpenArchive) {
                ASSERT_EQ(OpenArchive(kArchiveData3, false), 0);
            }
            PlaRecord r;
            std::memset(&r, 0, sizeof r);
            EXPECT_EQ(LoadPlatoonRecord(c.entry, 0, r, true, nullptr), c.result);
            if (c.result == 1) {
                EXPECT_STREQ(r.owner, "Ann");
            }
            EXPECT_EQ(platoonDataMessages, std::vector<std::string>{});
            if (withOpenArchive) {
                ASSERT_NE(OpenArchiveName(), nullptr);
                EXPECT_STREQ(OpenArchiveName(), kArchiveData3);
            } else {
                EXPECT_EQ(OpenArchiveName(), nullptr);
            }
        }
    }
}

TEST(CleanOwnerName, MarkupAndCuts) {
    struct Case {
        const char* in;
        size_t cut;
        const char* out;
    };
    const Case cases[] = {
        // Mark-up is stripped as drawn text strips it: "$" and the byte after it.
        {"$0Gold$-", 31, "Gold"}, {"A$G12B", 31, "AB"}, {"50$", 31, "50"},        {"$$1x", 31, "1x"},
        {"abcdef", 3, "abc"},     {"", 31, ""},         {"Ab$Xc$$d", 31, "Abcd"},
    };
    for (const Case& c : cases) {
        char out[64];
        CleanOwnerName(out, sizeof out, c.in, c.cut);
        EXPECT_STREQ(out, c.out) << c.in;
    }
    // A 3-byte buffer holds 2 characters and the zero end, even though the cut allows 31.
    char tiny[3];
    CleanOwnerName(tiny, sizeof tiny, "abcdef", 31);
    EXPECT_STREQ(tiny, "ab");
}

} // namespace
